// What the printing of the company's e-documents reads: whether the sales
// parameters print through a merged PDF instead of the printer, and whether
// a cancelled note still prints locally with the cancelled stamp; the
// taxable unit of an item, which the manager server is told about before it
// prints a note whose items are sold in another unit; the decimals of the
// quantities on the conference copies.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImpressaoVornaNfe({
    QStringLiteral("VORNA_NFE"),
    985,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD IMPRIME_DOCUMENTO_PDF NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD NFE_TARJA_CANCELADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.ITEM_NOTA ADD UNIDADE_TRIBUTAVEL VARCHAR2(6)"),
        // How many decimals the quantities of typed and returned notes show.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CASA_DECIMAL_QUANTIDADE_NFE NUMBER(1)"),
    },
    {
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 0, NFE_TARJA_CANCELADA = 0"),
    },
    {},
});

} // namespace
} // namespace ne::server
