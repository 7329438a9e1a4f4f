#pragma once
// The invoice's remarks and, for an ICMS transfer, the additional
// information for the tax authority beside them, on a tab of their own.
#include <QObject>

namespace ne::ui {
class DBMemo;
class GroupBox;
class TabSheet;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class ObservacoesNota : public QObject {
public:
    explicit ObservacoesNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::TabSheet* tbsObservacoes;
    ui::GroupBox* grpObservacoes;
    ui::DBMemo* DBMemoObservacoes;
    ui::GroupBox* grpInformacoesfisco;
    ui::DBMemo* DBMemoInformacoesFisco;

    // The tax authority's group takes half the remarks' width, only for an ICMS transfer.
    void MostraInformacoesFisco(bool transferenciaIcms);

private:
    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
