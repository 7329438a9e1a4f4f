// What the printing of notes on pre-printed paper forms reads: the report
// layouts the users design for their forms, the layout each order category
// prints its notes with; and what the tax authority's reserved box of a
// note's conference copy shows.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kLayoutNotaFiscalVornaFis({
    QStringLiteral("VORNA_FIS"),
    990,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.LAYOUT_NOTA_FISCAL (
            ID_LAYOUT_NOTA_FISCAL NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(40),
            LAYOUT BLOB,
            PRIMARY KEY (ID_LAYOUT_NOTA_FISCAL)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 1"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD ID_LAYOUT_NOTA_FISCAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD INFORMACOES_ADICIONAIS_FISCO VARCHAR2(2000)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
