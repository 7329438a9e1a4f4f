#pragma once
// The unit cost of a stored invoice's items again, by its key and without
// any window: once an imported invoice is validated, the item cost rule
// gives every item its cost for the average cost, when the tax codes of the
// invoice say that its cost carries taxes. Each item then goes through the
// item checks, and the items are written with the totals and tax lines that
// follow in one unit of work (the caller's transaction when one is open).
// The detail form, the close road and the XML import run it alike.
#include "entry_invoice/closing/itens_fechamento.h"

#include <QString>

#include <functional>
#include <optional>

namespace ne::ui {
class PromptService;
}

namespace ne::entry_invoice {

// What the caller knows better than the stored invoice; every member may
// stay unset.
struct EntradaCustoMedio {
    // The invoice's values the item checks read, as the caller's record
    // shows them; unset: those of the stored invoice.
    std::optional<DadosItensFechamento> dadosDaNota;
    // The invoice's discount is the sum of its item discounts (the detail
    // form's discount field is locked); unset: so when an item carries a
    // discount of its own.
    std::optional<bool> descontoPelosItens;
    // The stock quantity of the items is typed by hand; unset: as the
    // category and the billing method say.
    std::optional<bool> informarQtdeAuxMovEstoque;
    // The multi CT-e import drives the road (see DadosItensFechamento).
    bool importacaoMultiCte = false;
    // Each item's key, before its checks run: a list on screen stands on the
    // item a refusal is about.
    std::function<void(double sequencialItem)> aoVerificar;
    // Puts the focus on the item form's edit of a refused column.
    std::function<void(const QString& coluna)> foca;
};

// Nothing is written when the invoice has no items, or its cost carries no
// taxes: the first item stands for the invoice (an IPI, ICMS or ICMS-ST, or
// PIS/COFINS charged, or a code not registered, carries them). A refused item raises (its message through `prompts`: the silent
// abort after it when watched, its text when nobody is) and nothing is
// written; the caller's transaction stays open for it to roll back.
void AtualizaCustoMedioUnitario(double sequencialNotaEntrada, ui::PromptService& prompts,
                                const EntradaCustoMedio& entrada = {});

} // namespace ne::entry_invoice
