// What the additional remarks of the NF-e text read: the ICMS groups of the
// products, whose remarks each order category and destination region may
// print on the note, and the order-category settings that keep the tax
// summary off a note; a cattle purchase reads the rules of the livestock
// parameters' group for its return nature. The demo gives the beef ribs of exit note 97001 a
// group whose remark the client's return repeats.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kNfeTextoInformacoesVornaVen({
    QStringLiteral("VORNA_VEN"),
    1110,
    {
        // One rule of an ICMS group for an order category, a destination
        // region (VORNA_MAT.ESTADO.CODIGO_REGIAO_UF) and a tax situation.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_GRUPO_ICMS (
            SEQUENCIAL_ITEM_GRUPO_ICMS NUMBER(10) NOT NULL,
            SEQUENCIAL_GRUPO_ICMS NUMBER(10) NOT NULL,
            SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(6),
            DESTINO VARCHAR2(2),
            CODIGO_SITUACAO_TRIBUTARIA VARCHAR2(3),
            OBSERVACAO VARCHAR2(500),
            PRIMARY KEY (SEQUENCIAL_ITEM_GRUPO_ICMS)))"),
        // The rules a cattle purchase reads are chosen by the nature its
        // return would take.
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_GRUPO_ICMS ADD CODIGO_NATUREZA_OPERACAO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD SEQUENCIAL_GRUPO_ICMS NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD CALCULA_ICMS_SOBRE_FRETE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD CATEGORIA_SEROSA NUMBER(1)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET SEQUENCIAL_GRUPO_ICMS = 9753 WHERE SEQUENCIAL_PRODUTO = 9700"),
        // Inside the southern region the ribs sold keep a reduced base; a
        // sale to another region has a remark of its own.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_GRUPO_ICMS (SEQUENCIAL_ITEM_GRUPO_ICMS, SEQUENCIAL_GRUPO_ICMS,
            SEQUENCIAL_CATEGORIA_PEDIDO, DESTINO, CODIGO_SITUACAO_TRIBUTARIA, OBSERVACAO)
            VALUES (9753, 9753, 1, '4', '020', 'Base de cálculo do ICMS reduzida em 41,67% para carnes bovinas'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_GRUPO_ICMS (SEQUENCIAL_ITEM_GRUPO_ICMS, SEQUENCIAL_GRUPO_ICMS,
            SEQUENCIAL_CATEGORIA_PEDIDO, DESTINO, CODIGO_SITUACAO_TRIBUTARIA, OBSERVACAO)
            VALUES (9754, 9753, 1, '3', '000', 'Venda interestadual de carnes bovinas'))"),
        // The livestock group of company 1: cattle bought from a producer
        // inside the state defer their ICMS.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_GRUPO_ICMS (SEQUENCIAL_ITEM_GRUPO_ICMS, SEQUENCIAL_GRUPO_ICMS,
            CODIGO_NATUREZA_OPERACAO, OBSERVACAO)
            VALUES (9850, 9850, '1101', 'ICMS diferido na compra de gado para abate de produtor do estado'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_GRUPO_ICMS (SEQUENCIAL_ITEM_GRUPO_ICMS, SEQUENCIAL_GRUPO_ICMS,
            CODIGO_NATUREZA_OPERACAO, OBSERVACAO)
            VALUES (9851, 9850, '2101', 'Compra interestadual de gado para abate'))"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = 1 WHERE SEQUENCIAL_NOTA_SAIDA = 97001"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA,
            SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (97100, 97001, 9700, 10))"),
    },
});

} // namespace
} // namespace ne::server
