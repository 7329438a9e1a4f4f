#pragma once
// The transit guide of live animals (tab "Guia de Trânsito Animal"): a
// company that sends the guide with its documents records, on an invoice
// that brings live animals, the guide's number, series and issuing state.
// The tab exists only for such invoices.
namespace ne::ui {
class DBEdit;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class GuiaTransitoNota {
public:
    explicit GuiaTransitoNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::DBEdit* edtNumeroGTA;
    ui::DBEdit* edtSerieGTA;
    ui::DBEdit* edtUFGTA;
    ui::SpeedButton* b_UFGTa;

    // An item's material is a live animal and the company sends the guide.
    bool ExigeGTA() const;
    // The tab is shown exactly when the invoice needs the guide.
    void AtualizaAba();
    void b_UFGTaClick();
    void edtUFGTAExit();

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
