#pragma once
// The close and reopen button of the detail form (b_conferir_nota): the one
// close road of the module (closing/fechamento_nota.h) run on the invoice on
// screen, with the clerk answering. The window's pending edits are saved
// with the close, in its transaction; then the form shows the row as saved,
// its state, divergences, buttons and lock.
#include "entry_invoice/closing/fechamento_nota.h"

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// The road's context for the invoice on screen: the clerk's prompts, the
// form's import mode, edit context and business state, its unit-cost pass.
ContextoFechamento ContextoDaTela(TF_Nota_Entrada_Detalhe_Novo& form);

class FechamentoNota {
public:
    explicit FechamentoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form) {}

    void Executa();

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
