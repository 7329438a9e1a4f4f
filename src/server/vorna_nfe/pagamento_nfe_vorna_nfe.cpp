// What the payment groups of the company's NF-e read: the card acquirers a
// card payment species is tied to, the note's SEFAZ payment form and its
// description, the note's purpose and order category, the sales
// intermediary of an order category, the CNPJ and state of a bank branch
// (the payee of a bank slip); and the card transactions of the demo card
// sale, paid and pre-authorised for its note's total.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPagamentoNFe({
    QStringLiteral("VORNA_NFE"),
    999,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CREDENCIADORA_CARTAO (
            ID_CREDENCIADORA_CARTAO NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(60),
            CNPJ VARCHAR2(18),
            PRIMARY KEY (ID_CREDENCIADORA_CARTAO)))"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD FORMA_PGTO_SEFAZ VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DESC_MEIO_PAGAMENTO_SEFAZ VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD CNPJ_INTERMEDIADOR VARCHAR2(18)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD IDENTIFICACAO_PERFIL VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.AGENCIA ADD CNPJ VARCHAR2(18)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.AGENCIA ADD UF VARCHAR2(2)"),
    },
    {
        // The acquirer of the card checkout (TIPO_INTEGRACAO_API 1 of a species).
        QStringLiteral("INSERT INTO VORNA_FIN.CREDENCIADORA_CARTAO (ID_CREDENCIADORA_CARTAO, DESCRICAO, CNPJ) "
                       "VALUES (1, 'CIELO', '01027058000191')"),
    },
    {
        // The demo card sale: paid through the checkout's link, its latest
        // transaction pre-authorised for the note's total until two weeks on.
        QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = 70, ID_LINK = 'lnk-9000501', "
                       "ORDER_NUMBER_LINK = 'ord-9000501', CARTAO_SITUACAO = 'A' WHERE SEQUENCIAL_PEDIDO = 9000501"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = 70 WHERE SEQUENCIAL_PEDIDO = 9000501"),
        // The note names its sales note, as the payment queries reach it.
        QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = (SELECT MAX(S.SEQUENCIAL_NOTA_SAIDA) "
                       "FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = 9000501) "
                       "WHERE ID_NOTA_FISCAL = 9000501 AND SEQUENCIAL_NOTA IS NULL"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO,
            OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, LINK_PREAUTORIZACAO)
            SELECT VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, 9000501, 'A', SYSDATE - 2, SYSDATE - 2, SYSDATE + 13,
                   N.VALOR_TOTAL, 1, 'https://pagamento.example.invalid/demo9000501'
              FROM VORNA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = 9000501)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO,
            OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO)
            SELECT VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, 9000501, 'F', SYSDATE - 1, SYSDATE - 1, SYSDATE + 14,
                   N.VALOR_TOTAL, 7, 'Elo', '482913'
              FROM VORNA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = 9000501)"),
    },
});

} // namespace
} // namespace ne::server
