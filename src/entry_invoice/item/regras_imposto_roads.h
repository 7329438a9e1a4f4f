#pragma once
// What the XML import asks of the item's folder: the dialog that shows the
// automatic entry tax rules applied to an item. The item folder registers
// it when the library loads.
#include "core/road_registry.h"

#include <QString>

namespace ne::entry_invoice {

class IRegrasImpostoItem {
public:
    virtual ~IRegrasImpostoItem() = default;
    // Shows the ICMS, IPI and PIS/COFINS rules by key (0: none), modally.
    virtual void Mostra(double idIcms, double idIpi, double idPisCofins) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("regras de impostos do item"); }
};

} // namespace ne::entry_invoice
