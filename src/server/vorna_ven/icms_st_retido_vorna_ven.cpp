// The units of retained ICMS-ST that exit notes take from the items of
// incoming invoices which carried it: one row per exit note and item, with
// the units it used and the units the invoice still had free for it.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kIcmsStRetidoVornaVen({
    QStringLiteral("VORNA_VEN"),
    90,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTROLE_ICMSST_RETIDO (
            ID_CONTROLE_ICMSST_RETIDO NUMBER(12) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_SAIDA NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10) NOT NULL,
            UNIDADES_UTILIZADAS NUMBER(15,4),
            UNIDADES_DISPONIVEIS NUMBER(15,4),
            PRIMARY KEY (ID_CONTROLE_ICMSST_RETIDO)))"),
        QStringLiteral("CREATE INDEX VORNA_VEN.IX_CONTROLE_ICMSST_SAIDA ON VORNA_VEN.CONTROLE_ICMSST_RETIDO "
                       "(SEQUENCIAL_NOTA_SAIDA)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
