// The cattle purchases an incoming invoice may refer to: the purchase order
// of a lot (TIPO_FRETE 'C': the buyer pays the freight), the receptions of
// its animals at the plant with the freight each cost, and the producer
// invoices the ranchers issued for it.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Builds three tables tied together only by ID_ORDEM_COMPRA_GADO, then fills them with demo rows.
// No foreign key backs that link, so the database accepts a reception or producer invoice whose
// order doesn't exist; a reception must still carry an order number, while an invoice may leave it
// null. Freight is kept per reception, so an order's freight is a sum: order 82 costs 420.00 +
// 380.00 = 800.00. Scripts 126 and 130 add columns to the order and invoice tables, so these must
// exist first. Demo dates count back from the day of loading, which keeps each order no later than
// its receptions.
const SchemaRegistrar kCattleReceptionsVornaPec({
    QStringLiteral("VORNA_PEC"),
    125,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ORDEM_COMPRA_GADO (
            ID_ORDEM_COMPRA_GADO NUMBER(10) NOT NULL,
            ID_ENTIDADE NUMBER(10),
            TIPO_FRETE VARCHAR2(1),
            DATA_EMISSAO DATE,
            PRIMARY KEY (ID_ORDEM_COMPRA_GADO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.RECEBIMENTO_GADO (
            ID_RECEBIMENTO_GADO NUMBER(10) NOT NULL,
            ID_ORDEM_COMPRA_GADO NUMBER(10) NOT NULL,
            DATA_EMISSAO DATE,
            VALOR_FRETE NUMBER(15,2),
            PRIMARY KEY (ID_RECEBIMENTO_GADO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.NOTA_FISCAL_PRODUTOR (
            ID_NOTA_FISCAL_PRODUTOR NUMBER(10) NOT NULL,
            ID_ORDEM_COMPRA_GADO NUMBER(10),
            ID_ENTIDADE NUMBER(10),
            NUMERO_NOTA_FISCAL_PRODUTOR NUMBER(10),
            SERIE VARCHAR2(3),
            ESPECIE VARCHAR2(5),
            DATA_EMISSAO DATE,
            VALOR_TOTAL NUMBER(15,2),
            PRIMARY KEY (ID_NOTA_FISCAL_PRODUTOR)))"),
    },
    {},
    {
        // Two lots of rancher 601 with freight on the buyer (one received
        // twice) and one the rancher delivered himself.
        QStringLiteral("INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, TIPO_FRETE, "
                       "DATA_EMISSAO) VALUES (81, 601, 'C', TRUNC(SYSDATE) - 12)"),
        QStringLiteral("INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, TIPO_FRETE, "
                       "DATA_EMISSAO) VALUES (82, 601, 'C', TRUNC(SYSDATE) - 8)"),
        QStringLiteral("INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, TIPO_FRETE, "
                       "DATA_EMISSAO) VALUES (83, 601, 'F', TRUNC(SYSDATE) - 8)"),
        QStringLiteral("INSERT INTO VORNA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, DATA_EMISSAO, "
                       "VALOR_FRETE) VALUES (811, 81, TRUNC(SYSDATE) - 10, 850.00)"),
        QStringLiteral("INSERT INTO VORNA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, DATA_EMISSAO, "
                       "VALOR_FRETE) VALUES (821, 82, TRUNC(SYSDATE) - 7, 420.00)"),
        QStringLiteral("INSERT INTO VORNA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, DATA_EMISSAO, "
                       "VALOR_FRETE) VALUES (822, 82, TRUNC(SYSDATE) - 6, 380.00)"),
        QStringLiteral("INSERT INTO VORNA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO, DATA_EMISSAO, "
                       "VALOR_FRETE) VALUES (831, 83, TRUNC(SYSDATE) - 6, 0)"),
        QStringLiteral(R"(INSERT INTO VORNA_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO,
            ID_ENTIDADE, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, ESPECIE, DATA_EMISSAO, VALOR_TOTAL)
            VALUES (901, 81, 601, 3301, '1', 'NFP', TRUNC(SYSDATE) - 11, 42500.00))"),
        QStringLiteral(R"(INSERT INTO VORNA_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO,
            ID_ENTIDADE, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, ESPECIE, DATA_EMISSAO, VALOR_TOTAL)
            VALUES (902, 82, 601, 3302, '1', 'NFP', TRUNC(SYSDATE) - 8, 21300.00))"),
        QStringLiteral(R"(INSERT INTO VORNA_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO,
            ID_ENTIDADE, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, ESPECIE, DATA_EMISSAO, VALOR_TOTAL)
            VALUES (903, 83, 601, 3303, '1', 'NFP', TRUNC(SYSDATE) - 8, 18000.00))"),
    },
});

} // namespace
} // namespace ne::server
