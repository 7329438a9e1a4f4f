#pragma once
// The invoice's payables as the financial tab lists them: its own payables
// at their amount and the titles linked to it (advances and the like) at the
// amount each settles of it, and which of the change and delete buttons the
// current one allows.
#include "entry_invoice/record/titulos_pagar_sql.h"

#include <QString>

namespace ne::data {
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

struct BotoesTituloPagar {
    bool modifica = false;
    bool exclui = false;
};
// A withheld tax's payable is changed but never deleted on its own; a
// fixed-asset ICMS credit note has no payables to change.
BotoesTituloPagar RegraBotoesTituloPagar(bool listaVazia, bool impostoRetido, bool creditoIcmsAtivoPermanente);
// The rule for the current payable of the form's list; nothing allowed on an
// invoice another road generated.
BotoesTituloPagar BotoesDoTituloAtual(const TF_Nota_Entrada_Detalhe_Novo& form);

// The list's columns, footer, number formats, button state per row, popup
// menu and double click.
void MontaListaTitulosPagar(TF_Nota_Entrada_Detalhe_Novo& form);
// The menu of the invoice's payables grids: "Adiciona", "Modifica" and
// "Exclui" click the due-date buttons when they are on.
void MenuTitulosPagar(TF_Nota_Entrada_Detalhe_Novo& form, ui::DBGrid& grade);

// The customer receivables offset against the invoice's payables, on the
// sheet "Título a Receber Compensados": each with what is still open of it
// and what the settlement of the offset compensated. The statement is the
// payables road's; the list and its grid are laid out on first use.
data::Query& TitulosCompensadosDaNota(TF_Nota_Entrada_Detalhe_Novo& form);
// Reads the invoice's offset receivables again.
void ReabreTitulosCompensados(TF_Nota_Entrada_Detalhe_Novo& form);

} // namespace ne::entry_invoice
