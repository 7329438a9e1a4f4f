#include "entry_invoice/item/detalhe_do_item.h"

#include "core/u_vorna_db.h"

namespace ne::entry_invoice {

QString DetalheDoItemSemFormulario::ValidaAlmoxarifado(double almoxarifado, double, double)
{
    return core::BuscaCampo(QStringLiteral("VORNA_MAT.ALMOXARIFADO"), QStringLiteral("NOME"),
                            QStringLiteral("CODIGO_ALMOXARIFADO"), {}, almoxarifado)
        .toString();
}

} // namespace ne::entry_invoice
