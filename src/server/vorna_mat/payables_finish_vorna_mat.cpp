// The purchase orders an invoice delivered, as one text for the payable's
// list of invoices; and the payments agreed in a purchase process, each due
// a payment form's days after the invoice's emission.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesFinishVornaMat({
    QStringLiteral("VORNA_MAT"),
    225,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.FORMA_PAGAMENTO (
            ID_FORMA_PAGAMENTO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            DIAS NUMBER(4),
            PRIMARY KEY (ID_FORMA_PAGAMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.PAGAMENTO_COMPRA (
            ID_PAGAMENTO_COMPRA NUMBER(10) NOT NULL,
            CODIGO_FORNECEDOR NUMBER(10) NOT NULL,
            ANO_PROCESSO NUMBER(4) NOT NULL,
            NUMERO_PROCESSO NUMBER(10) NOT NULL,
            DATA_VENCIMENTO DATE,
            ID_FORMA_PAGAMENTO NUMBER(10),
            PRIMARY KEY (ID_PAGAMENTO_COMPRA)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_MAT.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, DIAS) VALUES (1, 'À VISTA', 0)"),
        QStringLiteral("INSERT INTO VORNA_MAT.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, DIAS) VALUES (28, '28 DDL', 28)"),
    },
    {},
});

const PackageRegistrar kPkgOrdemCompraEntregue([](ne::data::ServerRegistry& registry) {
    // "2024/77", "2024/77, 2024/80", or the first and the last with "..."
    // between them for three or more.
    registry.AddMacro(
        QStringLiteral("VORNA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA"),
        QStringLiteral("(SELECT CASE WHEN COUNT(*) = 0 THEN NULL "
                       "WHEN COUNT(*) = 1 THEN MIN(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) "
                       "WHEN COUNT(*) = 2 THEN MIN(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) || ', ' || "
                       "MAX(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) "
                       "ELSE MIN(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) || ', ..., ' || "
                       "MAX(OE.ANO_ORDEM_COMPRA || '/' || OE.NUMERO_ORDEM_COMPRA) END "
                       "FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE OE WHERE OE.SEQUENCIAL_NOTA_ENTRADA = ($1))"),
        ne::data::ftString);
});

} // namespace
} // namespace ne::server
