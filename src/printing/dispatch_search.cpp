/*
 * Rewrites the seal condition and the filter marker in the load-list SQL by exact text
 * replacement, with one branch per combination of the two boxes.
 */
#include "printing/dispatch_search.h"

#include "core/u_vorna_db.h"

namespace ne::printing {

namespace {

const QString kSemLacre = QStringLiteral("AND R.NUMERO_LACRE IS NULL");
// Contains kSemLacre whole, so a replacement of the plain text would also hit this one; each
// branch therefore deals with the commented form first.
const QString kSemLacreComentado = QStringLiteral("-- AND R.NUMERO_LACRE IS NULL");
const QString kComLacre = QStringLiteral("AND R.NUMERO_LACRE IS NOT NULL");
const QString kMarcaFiltro = QStringLiteral("/*FILTRO*/");

} // namespace

const QString kFiltroNaoExpedidos = QStringLiteral(
    " WHERE ((V.PEDIDOS = V.EXPEDIDOS AND V.TEM_ITEM_LOTE = 0) OR (V.EXPEDIDOS = 0 AND V.TEM_ITEM_LOTE = 0))");

bool FiltraPesquisaRomaneios(data::Query& query, bool naoExpedidos, bool expedidos)
{
    using core::SubstituiTextoSQL;
    if (naoExpedidos && !expedidos) {
        SubstituiTextoSQL(query, kSemLacreComentado, kSemLacre);
        SubstituiTextoSQL(query, kComLacre, kSemLacre);
        SubstituiTextoSQL(query, kMarcaFiltro, kFiltroNaoExpedidos);
    } else if (expedidos && !naoExpedidos) {
        // In the other order "-- AND R.NUMERO_LACRE IS NULL" would turn into "-- AND
        // R.NUMERO_LACRE IS NOT NULL", still a comment, and unsealed lists would stay in the
        // result.
        SubstituiTextoSQL(query, kSemLacreComentado, kComLacre);
        SubstituiTextoSQL(query, kSemLacre, kComLacre);
        SubstituiTextoSQL(query, kFiltroNaoExpedidos, kMarcaFiltro);
    } else if (naoExpedidos && expedidos) {
        // Every load list: the seal condition commented out once per line
        // (a replacement is never scanned again).
        SubstituiTextoSQL(query, kSemLacreComentado, kSemLacre);
        SubstituiTextoSQL(query, kSemLacre, kSemLacreComentado);
        SubstituiTextoSQL(query, kComLacre, kSemLacreComentado);
    } else {
        return false;
    }
    return true;
}

} // namespace ne::printing
