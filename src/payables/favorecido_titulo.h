#pragma once
// The payee and currency pieces of the payable's window: the tab
// "Favorecido" (a supplier the payable's supplier pays through, chosen among
// its beneficiary accounts), the exchange rate of a payable in a foreign
// currency, and the tab "Conversão" that shows the currency conversion the
// payable took part in.
#include <QString>
#include <QVariant>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBEdit;
class DBGrid;
class Label;
class SpeedButton;
class TabSheet;
}

namespace ne::payables {

class TF_Titulo_Pagar_Detalhe;

class FavorecidoTitulo {
public:
    FavorecidoTitulo(TF_Titulo_Pagar_Detalhe& form, ui::TabSheet* abaFavorecido, ui::TabSheet* abaConversao);

    ui::DBEdit* edtFavorecido;  // CODIGO_FAVORECIDO
    ui::SpeedButton* btnFavorecido;
    ui::Label* lblCNPJ;
    ui::DBEdit* edtCgcFavorecido;
    data::Query* Q_ConversaoOrigem;
    data::Query* Q_ConversaoDestino;
    ui::DBGrid* dbg_Origem;
    ui::DBGrid* dbg_Destino;
    ui::TabSheet* tbs_Conversao;

    void btnFavorecidoClick();
    // Checks the payee against the supplier's beneficiary accounts and shows
    // its name and account; refuses one that is none of them.
    void edtFavorecidoExit();
    // The caption and edit mask of the payee's tax number.
    void MostraDocumento(const QString& tipoPessoa);
    // The payable's exchange rate and the index's quotation of its emission
    // date, written into the row being entered.
    void AtualizaCotacao();
    // The conversion the payable belongs to; the tab shows only then.
    void AbreConversao();
    // Before a save: the payee's account, and no new payee on an approved
    // payable whose species needs approval.
    void VerificaAntesDeGravar();

private:
    data::Query& Titulo() const;
    TF_Titulo_Pagar_Detalhe& form_;
};

} // namespace ne::payables
