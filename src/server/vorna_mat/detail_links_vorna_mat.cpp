// What the cost lines and the referenced documents of an incoming invoice
// read in the materials schema beyond the window's own tables: the
// stock-expense account of each material group per company (an invoice that
// refers to its stock items charges only those accounts), what a reference
// row shows of a cattle reception, and the exit invoices of the demo load lists.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailLinksVornaMat({
    QStringLiteral("VORNA_MAT"),
    125,
    {
        // CONTA_DESPESA_ESTOQUE: the number (CONTA) of the ledger account.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.GRUPO_CONTA_CONTABIL (
            CODIGO_FAMILIA NUMBER(6) NOT NULL,
            CODIGO_GRUPO NUMBER(6) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CONTA_DESPESA_ESTOQUE NUMBER(10),
            PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPRESA)))"),
        // A reference to a producer invoice names the cattle reception it
        // came with; the row keeps what the window showed of it.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD ID_RECEBIMENTO_GADO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD DESCRICAO_FORNECEDOR VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD DESCRICAO_NOTA VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD VALOR_FRETE NUMBER(15,2)"),
    },
    {},
    {
        // Three sales of company 1 on load list 7001 (one cancelled), one on
        // its transshipment 7002 and one on 7003, which no carrier of ours drove.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, SEQUENCIAL_ROMANEIO) VALUES (2, 1, 5502, '1', 'NFE', 501, 'A',
            TRUNC(SYSDATE) - 6, 7001))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, SEQUENCIAL_ROMANEIO) VALUES (3, 1, 5503, '1', 'NFE', 501, 'A',
            TRUNC(SYSDATE) - 6, 7001))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, SEQUENCIAL_ROMANEIO) VALUES (4, 1, 5504, '1', 'NFE', 501, 'C',
            TRUNC(SYSDATE) - 6, 7001))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, SEQUENCIAL_ROMANEIO) VALUES (5, 1, 5505, '1', 'NFE', 501, 'A',
            TRUNC(SYSDATE) - 5, 7002))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, SEQUENCIAL_ROMANEIO) VALUES (6, 1, 5506, '1', 'NFE', 501, 'A',
            TRUNC(SYSDATE) - 4, 7003))"),
    },
});

} // namespace
} // namespace ne::server
