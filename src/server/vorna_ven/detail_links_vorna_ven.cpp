// The sales documents an incoming invoice links to beyond its own tables:
// the export invoices whose expenses it carries (with the containers they
// ship in; a cancelled container takes its invoice out of the lookup), and
// the load lists (romaneios) of the exit invoices a freight invoice refers
// to, with the carrier that drove each and the master list of a transshipment.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailLinksVornaVen({
    QStringLiteral("VORNA_VEN"),
    125,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTAINER (
            ID_CONTAINER NUMBER(10) NOT NULL,
            ID_INVOICE NUMBER(10),
            NUMERO_CONTAINER VARCHAR2(20),
            SITUACAO VARCHAR2(1),
            PRIMARY KEY (ID_CONTAINER)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ROMANEIO (
            SEQUENCIAL_ROMANEIO NUMBER(10) NOT NULL,
            DATA DATE,
            PLACA_VEICULO VARCHAR2(10),
            UF_PLACA VARCHAR2(2),
            SEQUENCIAL_TRANSPORTADORA NUMBER(8),
            SEQUENCIAL_ROMANEIO_MESTRE NUMBER(10),
            TRANSBORDO_CARGA NUMBER(1),
            PRIMARY KEY (SEQUENCIAL_ROMANEIO)))"),
    },
    {},
    {
        // Two more export invoices of company 1: one shipping in an open
        // container, one whose container was cancelled.
        QStringLiteral("INSERT INTO VORNA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO) "
                       "VALUES (2, 1, 'EXPORTAÇÃO MIÚDOS - XANGAI')"),
        QStringLiteral("INSERT INTO VORNA_VEN.INVOICE (ID_INVOICE, NUMERO_INVOICE, ID_ORDEM_VENDA) "
                       "VALUES (2, 'SA-2026/032', 2)"),
        QStringLiteral("INSERT INTO VORNA_VEN.INVOICE (ID_INVOICE, NUMERO_INVOICE, ID_ORDEM_VENDA) "
                       "VALUES (3, 'SA-2026/029', 2)"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTAINER (ID_CONTAINER, ID_INVOICE, NUMERO_CONTAINER, SITUACAO) "
                       "VALUES (1, 2, 'MSCU4411223', 'A')"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTAINER (ID_CONTAINER, ID_INVOICE, NUMERO_CONTAINER, SITUACAO) "
                       "VALUES (2, 3, 'MSCU4400017', 'C')"),
        // Load list 7001 driven by the demo carrier, 7002 a transshipment of
        // it, 7003 by no carrier of ours.
        QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA, "
                       "SEQUENCIAL_TRANSPORTADORA, TRANSBORDO_CARGA) VALUES (7001, TRUNC(SYSDATE) - 6, 'RQW2B34', 'SC', 1, 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA, "
                       "SEQUENCIAL_TRANSPORTADORA, SEQUENCIAL_ROMANEIO_MESTRE, TRANSBORDO_CARGA) "
                       "VALUES (7002, TRUNC(SYSDATE) - 5, 'MKD1C22', 'PR', 1, 7001, 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA, "
                       "SEQUENCIAL_TRANSPORTADORA, TRANSBORDO_CARGA) VALUES (7003, TRUNC(SYSDATE) - 4, 'ABC1D23', 'PR', NULL, 0)"),
    },
});

} // namespace
} // namespace ne::server
