#pragma once
// The tab "Documentos Relacionados" around its list: the kind of document the
// invoice relates (chosen while it relates none), the manual apportionment of
// its value over related incoming invoices, the grid's columns and sums; and
// two small lists the form's other roads read: the CT-e freight letter the
// invoice names, and the supplier advances still open for reimbursement.
#include <QObject>
#include <QString>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBCheckBox;
class DBLookupComboBox;
class DBText;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class AbaDocumentosRelacionados : public QObject {
public:
    explicit AbaDocumentosRelacionados(TF_Nota_Entrada_Detalhe_Novo& form);

    // The kinds: "NE" incoming invoice, "NS" outgoing invoice, "RG" cattle
    // reception, "NP" producer invoice, "CT" CT-e.
    data::Query* Q_TipoDocRelacionados;
    ui::DBLookupComboBox* dbcomboTipo;
    ui::DBCheckBox* checkRateioManual;
    // The CT-e and its freight letter, shown in the group "Carta Frete".
    data::Query* Q_CartaFrete;
    // The supplier's advance and contract payables still to offset.
    data::Query* Qr_Ressarcimento;

    // What the show sets without writing the invoice: the lists, the kind
    // locked while lines exist, the apportionment column and the letter.
    // `editavel`: the tab's lines may be changed (the invoice's state and
    // category allow it).
    void FormShow(bool editavel);
    // The kind and the apportionment can change only while the invoice
    // relates nothing; answers whether they can now.
    bool HabilitaTipo(bool editavel);
    // After every add, change and delete of a line: with lines the kind and
    // the apportionment are locked; without them the kind is free again.
    void AjustaControles(bool editavel);
    // Only an incoming-invoice relation is apportioned by hand.
    void dbcomboTipoCloseUp();
    void checkRateioManualClick();
    // The columns the kind calls for: a CT-e is dated by its issue, the
    // invoices by their entry; the freight of outgoing invoices counts where
    // the company closes freight by billing.
    void MostraColunasDoTipo();
    // Reads the supplier group's open advance balance again (nothing
    // without a supplier CNPJ).
    void AbreRessarcimento();

private:
    QString Tipo() const;
    void AbreCartaFrete();
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
