// Which tax types are withheld at source and how their payables are raised:
// GERA_TITULO_PAGAR 1 gives a payable of its own to the tax authority
// (configured per company in TIPO_IMPOSTO_TITULO), CONSIDERA_VALOR_FINANCEIRO
// 1 also takes it off the supplier's payables.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesVornaFis({
    QStringLiteral("VORNA_FIS"),
    105,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD GERA_TITULO_PAGAR NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.TIPO_IMPOSTO ADD CONSIDERA_VALOR_FINANCEIRO NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_IMPOSTO_TITULO (
            CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_FORNECEDOR NUMBER(8),
            PRIMARY KEY (CODIGO_TIPO_IMPOSTO, CODIGO_EMPRESA)))"),
    },
    {
        // INSS is withheld and paid with the payroll; IRRF gets a payable of its own.
        QStringLiteral("UPDATE VORNA_FIS.TIPO_IMPOSTO SET RETENCAO_FONTE = 1, GERA_TITULO_PAGAR = 0, "
                       "CONSIDERA_VALOR_FINANCEIRO = 0 WHERE CODIGO_TIPO_IMPOSTO = 7"),
        QStringLiteral("UPDATE VORNA_FIS.TIPO_IMPOSTO SET RETENCAO_FONTE = 1, GERA_TITULO_PAGAR = 1, "
                       "CONSIDERA_VALOR_FINANCEIRO = 1 WHERE CODIGO_TIPO_IMPOSTO = 6"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_IMPOSTO_TITULO (CODIGO_TIPO_IMPOSTO, CODIGO_EMPRESA) VALUES (6, 1)"),
    },
    {},
});

} // namespace
} // namespace ne::server
