#pragma once
// The export invoices tab ("Invoices"): the export invoices over which the
// incoming invoice's expense is apportioned, one line per invoice with the
// share of the expense, edited in place in the grid. The invoice is chosen
// through its lookup (the line's number is never typed); each line is
// stored as soon as it is posted or deleted.
namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class InvoicesExportacaoNota {
public:
    explicit InvoicesExportacaoNota(TF_Nota_Entrada_Detalhe_Novo& form);

    data::Query* Q_NotaEntradaInvoice;
    data::DataSource* DS_NotaEntradaInvoice;
    data::Query* Q_Invoice;
    ui::DBGrid* grd_NotaEntradaInvoice;
    // The lookup of the line's export invoice (F3 in the grid presses it).
    ui::SpeedButton* b_PesquisaInvoice;

    // A new line, focused in the grid, for the user to choose its invoice.
    void Adiciona();
    // The grid's current line, once the user confirmed.
    void Exclui();
    void NUMERO_INVOICEButtonClick();
    void Reabre();

private:
    void ChecaLinha();
    // Posted and deleted lines go to the database at once.
    void Grava();
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
