#pragma once
// "Titulo Adiantamento" of the XML import: the supplier's open advances, of
// which the clerk ticks those to offset against the document being
// imported. Each settled one becomes an advance row of the import's
// payables, capped at the document's total; nothing is written to the
// database. The titles already among the payables are not listed.
#include "forms/single_forms.h"

#include "platform/ui/controls.h"

#include <QVariant>

namespace ne::data {
class MemTable;
class Query;
}
namespace ne::ui {
class DBGrid;
class PromptService;
}

namespace ne::xml_import {

// An advance offset against the imported document, as a row of its payables.
struct LinhaAdiantamento {
    QVariant fornecedor, razaoSocial, numero, valor, sequencial, vencimento, aprovado, sequencialTitulo;
};
// Appends the advance row (remark "Adiantamento") to the import's payables.
void InsereAdiantamento(data::MemTable& titulos, const LinhaAdiantamento& linha);

class TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 : public forms::TF_Single_Form {
public:
    // `lista`: the import's open advances; `titulos`: its payables.
    TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3(QWidget* owner, data::Query& lista, data::MemTable& titulos,
                                                  ui::PromptService& prompts);

    double rVALOR_TOTAL = 0;
    ui::DBGrid* DBGrid1;
    ui::Button* btnAdicionaVencimento;

    double somaValorAbertoSelecionado();
    void btnAdicionaVencimentoClick();

protected:
    void FormShow() override;

private:
    bool JaNosTitulos(double sequencialTitulo) const;
    data::Query& lista_;
    data::MemTable& titulos_;
    ui::PromptService& prompts_;
};

} // namespace ne::xml_import
