#pragma once
// The items of one incoming invoice as the detail form and the item form
// edit them: Q_Item_Entrada over VORNA_MAT.ITEM_ENTRADA with the names the
// item form shows (material, unit, warehouse, CFOP, tax codes, credit base
// and type) and the header values each item's cost reads, in cached updates
// written by its update object. Whatever writes the items (the item form, the
// deletion, an importer, the recalculation) brings the stored invoice up to
// date in the same transaction: its totals from the items and its generated
// tax lines, so an error leaves items, totals and tax lines as they were.
#include <QObject>
#include <QStringList>

#include <functional>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}

namespace ne::entry_invoice {

class ItensNotaEntrada : public QObject {
public:
    explicit ItensNotaEntrada(QObject* owner = nullptr);

    data::Query* Q_Item_Entrada;
    data::UpdateSql* UPD_Item_Entrada;
    data::DataSource* DS_Item_Entrada;

    // The invoice's discount is the sum of its item discounts (the header's
    // discount field is locked while items carry their own).
    bool DescontoPelosItens = false;

    // A new item takes the defaults a user's new item starts with
    // (padroes_item_novo.h); the detail form asks for them, an importer that
    // fills every column itself does not.
    bool ComPadroesDeNovoItem = false;
    // After a new item took its defaults: whether the
    // CFOP of the invoice's last item was copied into it, which the item
    // form then checks as if it had been typed.
    std::function<void(bool cfopCopiado)> AposPadroesNovoItem;

    // Opens the invoice's items.
    void Abre(double sequencialNotaEntrada);

    // The stored invoice after a write of its stored items: the totals that
    // are the items' sums (ICMS-ST, freight, import tax, monophasic ICMS,
    // FCP-ST, IBS and CBS; the discount too, with `descontoPelosItens`), the
    // invoice total, and the generated tax lines rebuilt; the tax lines
    // typed by hand stay. Runs in the caller's transaction.
    static void AtualizaNotaPelosItens(double sequencialNotaEntrada, bool descontoPelosItens);
    // The generated tax lines of the invoice rebuilt from its stored items.
    static void RegeneraTributacao(double sequencialNotaEntrada);
    // The header columns AtualizaNotaPelosItens writes.
    static const QStringList& TotaisPelosItens();
};

} // namespace ne::entry_invoice
