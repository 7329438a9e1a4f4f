// Sales on behalf of an acquirer (remittance by account and order): the
// acquirer's own sale note each order of a load list must name before the
// load list's remittance may be invoiced, and the categories that demand it.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kAdquirenteVornaVen({
    QStringLiteral("VORNA_VEN"),
    990,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.NOTA_VENDA_ADQUIRENTE (
            ID_NOTA_VENDA_ADQUIRENTE NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_ROMANEIO NUMBER(10),
            CHAVE_ACESSO_NOTA_VENDA VARCHAR2(44),
            PRIMARY KEY (ID_NOTA_VENDA_ADQUIRENTE)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD EXIGIR_CHAVE_ADIQUIRENTE_ROMAN NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD DATA_FECHAMENTO_REMESSA DATE"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
