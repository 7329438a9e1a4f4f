#pragma once
// The import data of the item: its import declaration with the customs
// clearance, the exporter, the import values and the import intermediary
// with its transport route.
#include <QString>
#include <QVariant>

namespace ne::ui {
class DBDateEdit;
class DBEdit;
class DBRadioGroup;
class DBText;
class Label;
class SpeedButton;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

// The company name and entity of an active supplier by the code typed; both
// null when the code is no active supplier.
struct FornecedorAtivo {
    QVariant razaoSocial, entidade;
};
FornecedorAtivo BuscaFornecedorAtivo(const QString& codigo);

class GrupoImportacao {
public:
    explicit GrupoImportacao(ImpostosDoItem& item);

    ui::DBRadioGroup* cxDBRadioGroup2;  // TIPO_DI
    ui::DBEdit *DBEdit62, *DBEdit63, *DBEdit66, *DBEdit67, *DBEdtExportador;
    ui::DBDateEdit *cxDBDateEdit1, *cxDBDateEdit2;
    ui::SpeedButton *B_UF_Desembaracao, *B_exportador, *b_Intermediador;
    ui::DBText *DBTxtUfDesembaraco, *DBTxtEsportador, *DBTxtIntermediador;
    ui::DBEdit *DBEditBaseImportacao, *DBEditDespesasAduaneiras, *DBEditImpostoImportacao, *DBEditIof;
    ui::DBRadioGroup *rgViaTransporteIntermediador, *rgTipoIntermediador;
    ui::DBEdit *DBEValorAdicionalRenovacao, *DBIntermediador;
    ui::Label *lbValorAdicionalRenovacao, *lbIntermediador;

    // The route and the intermediary's kind show their fields; called by the
    // show and by their clicks.
    void MostraIntermediador();
    // The intermediary's kind shows or clears the intermediary; the route
    // shows or zeroes the merchant-navy renewal.
    void MostraTipoIntermediador();
    void MostraViaTransporte();
    void DBEdit66Exit();
    void DBEdtExportadorExit();
    void DBIntermediadorExit();

private:
    ImpostosDoItem& item_;
};

} // namespace ne::entry_invoice
