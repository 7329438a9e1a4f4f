#pragma once
// The invoice's payables as the financial tab lists them: its own payables
// at their amount and the titles linked to it (advances and the like) at the
// amount each settles of it, and which of the change and delete buttons the
// current one allows.
#include <QString>

namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// The invoice's payables (parameter SEQUENCIAL_NOTA_ENTRADA), by due date:
// every column of VORNA_FIN.V_TITULO_PAGAR, VALOR_TITULO (what settles the
// invoice) and VALOR_TOTAL (the sum of VALOR_TITULO over the payables of the
// same kind: own or linked).
QString SelectTitulosPagarNota();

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

} // namespace ne::entry_invoice
