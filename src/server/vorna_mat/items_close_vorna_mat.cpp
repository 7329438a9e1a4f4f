// What the items, close and reopen of an incoming invoice read and write in
// the materials schema: the return documents an invoice may be tied to, the
// users who may write divergences off, and the settings of the close road;
// with the configuration and finance settings it reads.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemsCloseVornaMat({
    QStringLiteral("VORNA_MAT"),
    80,
    {
        // An item's increase over its price, as a rate and as an amount.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD PERCENTUAL_ACRESCIMO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_ACRESCIMO NUMBER(15,2)"),
        // The company's own invoices that incoming invoices refer to (returns,
        // freight of deliveries). An invoice that enters goods a customer gave
        // back is tied to the return document, and through it to the exit
        // invoice's NF-e.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_SAIDA (
            SEQUENCIAL_NOTA_SAIDA NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            NOTA_SAIDA NUMBER(10) NOT NULL,
            SERIE VARCHAR2(3),
            ESPECIE VARCHAR2(5),
            CODIGO_CLIENTE NUMBER(8),
            CODIGO_FORNECEDOR NUMBER(8),
            SEQUENCIAL_ROMANEIO NUMBER(10),
            SITUACAO VARCHAR2(1),
            DATA_EMISSAO DATE,
            CHAVE_ACESSO VARCHAR2(44),
            ID_NOTA_FISCAL NUMBER(10),
            SEQUENCIAL_PEDIDO NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_NOTA_SAIDA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_DEVOLUCAO (
            ID_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_SAIDA NUMBER(10),
            PRIMARY KEY (ID_NOTA_DEVOLUCAO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO (
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ID_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO)))"),
        // 1: writing divergences off needs the login of a user listed below.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD PERMITE_BAIXAR_DIVERGENCIA_NE NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            USUARIO VARCHAR2(30) NOT NULL,
            PRIMARY KEY (CODIGO_EMPRESA, USUARIO)))"),
        // 1: the document's state at SEFAZ is queried before a close.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD VALIDA_SITUACAO_NE_FECHAMENTO NUMBER(1)"),
        // 2: divergences of the physical reception cannot be written off.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD VERSAO_CONTROLE_ESTOQUE NUMBER(1)"),
        // A payable's approval: 'N' pending, 'V' endorsed, 'A' approved, 'R'
        // not approved; endorsed and approved payables keep the invoice closed.
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD SITUACAO_APROVACAO VARCHAR2(1) DEFAULT 'N'"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_TITULO ADD NECESSITA_APROVACAO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD APROVA_TITULO_FECHAMENTO_NOTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD PERMITE_APROVACAO_CRIADOR NUMBER(1)"),
        // An item's share of the invoice's accessory expenses, and whether the
        // invoice discount stays out of its ICMS base (1).
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ACRESCIMO_NOTA NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD NAO_CONSIDERA_DESCONTO NUMBER(1)"),
        // A reception's processing ends with the close of its invoice.
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD DATA_FIM_PROCESSO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD USUARIO_FIM_PROCESSO VARCHAR2(30)"),
    },
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET VALIDA_SITUACAO_NE_FECHAMENTO = 0, VERSAO_CONTROLE_ESTOQUE = 1"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET PERMITE_BAIXAR_DIVERGENCIA_NE = 0"),
        QStringLiteral("INSERT INTO VORNA_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (CODIGO_EMPRESA, USUARIO) VALUES (1, 'SUPERVISOR')"),
    },
});

} // namespace
} // namespace ne::server
