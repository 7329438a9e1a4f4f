// The integration services of the enterprise application: the log of every
// call made to a configured web API, the token validity of a service that
// authenticates with one, the card columns of the sales orders and their
// payment species, the card-transaction history of an order, and the
// sources the reclassification webhook reads (product receptions, entry
// current-account rows of shipped items and their batches).
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::server {
namespace {

// The ALTERs extend tables that have to exist by then, since adding a column to a missing table
// fails, and adding the same column twice fails too. Existing rows get null in the new columns, so
// readers have to expect null in VALIDADE_TOKEN, PONTEIRO_INTEGRACAO or RESOLVE_AUTOMATICO. The
// log's index starts with resource and key and ends with the resolve flag: a search needs the
// first two to narrow down to one key's rows before the flag picks out the pending ones.
// ID_TIPO_ITEM_EFD has the width of the key of VORNA_FIS.TIPO_ITEM_EFD, but no foreign key ties
// them.
const SchemaRegistrar kIntegracao({
    QStringLiteral("VORNA_MAT"),
    900,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_API ADD VALIDADE_TOKEN DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_RECURSO ADD PONTEIRO_INTEGRACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_RECURSO ADD ULTIMA_MENSAGEM VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_RECURSO ADD FREQUENCIA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_RECURSO ADD ID_JOB NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_RECURSO ADD RESOLVE_AUTOMATICO NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.INTEGRACAO_LOG (
            ID_INTEGRACAO_LOG NUMBER(12) NOT NULL,
            ID_INTEGRACAO_RECURSO NUMBER(10) NOT NULL,
            TIMESTAMP_LOG DATE,
            IDENTIFICADOR VARCHAR2(200),
            CHAVE VARCHAR2(100),
            SITUACAO VARCHAR2(100),
            JSON_ENVIO CLOB,
            JSON_RETORNO CLOB,
            MENSAGEM_RETORNO CLOB,
            RESOLVE_INTEGRACAO NUMBER(1),
            ID_RESOLVE_INTEGRACAO NUMBER(12),
            PRIMARY KEY (ID_INTEGRACAO_LOG)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_INTEGRACAO_LOG START WITH 1"),
        // The pending rows of a key are what each new call of it resolves:
        // reached without reading the key's whole history.
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_INTEGRACAO_LOG_RECURSO ON VORNA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_RECURSO, CHAVE, RESOLVE_INTEGRACAO)"),
        // Movement types by their classification ('R' a reclassification).
        QStringLiteral("ALTER TABLE VORNA_MAT.TIPO_MOVIMENTACAO ADD CLASSIFICACAO VARCHAR2(1)"),
        // Materials by their EFD item type (the stock items of the SPED).
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD ID_TIPO_ITEM_EFD NUMBER(4)"),
    },
    {},
    {},
});

// The two item types go in the list after the table's creation, apart from the last list, where
// kIntegracaoVen keeps its demo rows. The key is numeric, so the SPED codes written 00 and 04 are
// held as 0 and 4, and a comparison with the two-character text has to allow for the lost zero.
// Since nothing enforces the link from MATERIAL.ID_TIPO_ITEM_EFD, a material may carry a type with
// no row here, and an inner join would drop that material.
const SchemaRegistrar kIntegracaoFis({
    QStringLiteral("VORNA_FIS"),
    900,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_ITEM_EFD (
            ID_TIPO_ITEM_EFD NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_TIPO_ITEM_EFD)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, DESCRICAO) VALUES (0, 'Mercadoria para Revenda')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, DESCRICAO) VALUES (4, 'Produto Acabado')"),
    },
    {},
});

// Both new columns have to exist before the demo rows of kIntegracaoVen run, because its species
// 70 fills them: TIPO_INTEGRACAO_API 1 and ID_INTEGRACAO_API 70, the key of the service inserted
// there. Species that were already stored keep null in both. The titles table is keyed by the
// pair, so one order may have several titles and one title several orders, while the same pair
// can't be stored twice.
const SchemaRegistrar kIntegracaoFin({
    QStringLiteral("VORNA_FIN"),
    900,
    {
        // A species paid through a web API (TIPO_INTEGRACAO_API 1: the card checkout).
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD TIPO_INTEGRACAO_API NUMBER(2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD ID_INTEGRACAO_API NUMBER(10)"),
        // The receivable titles an order was invoiced into.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO)))"),
    },
    {},
    {},
});

// The demo rows reach into other schemas: they need INTEGRACAO_API and INTEGRACAO_RECURSO in
// VORNA_MAT and the species columns that kIntegracaoFin adds. They go from the service to its
// resources, the species, the order and its history, so each row's references are already there.
// STORED_PROCEDURE holds a URL path here, and resources 71 to 75 share one path as 76 to 78 share
// another, so only NOME_RECURSO tells those operations apart. The order's 1234.50 is written as a
// literal, not summed from items: ATUALIZA_PERC_PRE_AUTORIZACAO would replace it with the items'
// total, or with 0 if the order has none.
const SchemaRegistrar kIntegracaoVen({
    QStringLiteral("VORNA_VEN"),
    900,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD NUMERO_PEDIDO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD DATA_EMISSAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD DATA_ENTREGA DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD DATA_ALTERACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD ID_LINK VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD URL_LINK VARCHAR2(500)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD ORDER_NUMBER_LINK VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD CARTAO_SITUACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD PERCENTUAL_PRE_AUTORIZACAO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD VALOR_PRE_AUTORIZACAO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO ADD VALOR_UNITARIO NUMBER(17,6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO ADD PESO_MEDIO_ESTOQUE NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO ADD EMBALAGEM VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO ADD SEQ_CONTA_CORRENTE_ENTRADA NUMBER(12)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD CODIGO_UNIDADE_PESO VARCHAR2(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD CODIGO_UNIDADE_MEDIDA VARCHAR2(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD SEQUENCIAL_PRODUTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD CODIGO_ALMOXARIFADO NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_RECEPCAO_PRODUTO ADD SEQUENCIAL_PRODUTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_RECEPCAO_PRODUTO ADD PESO NUMBER(15,4)"),
        // Stock movements by product; an order item points at the entry it left from.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTA_CORRENTE_PRODUTO (
            SEQ_CONTA_CORRENTE NUMBER(12) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10),
            CODIGO_ALMOXARIFADO NUMBER(6),
            DOCUMENTO NUMBER(12),
            OPERACAO VARCHAR2(1),
            QUANTIDADE NUMBER(15,4),
            QUANTIDADE2 NUMBER(15,4),
            ID_TIPO_MOVIMENTACAO NUMBER(10),
            ID_PESAGEM_DESOSSA NUMBER(12),
            PRIMARY KEY (SEQ_CONTA_CORRENTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (
            ID_HISTORICO_TRANSACAO_CARTAO NUMBER(12) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            OPERACAO VARCHAR2(1),
            DATA DATE,
            DATA_EVENTO DATE,
            VIGENCIA_AUTORIZACAO DATE,
            VALOR NUMBER(15,2),
            STATUS NUMBER(2),
            LINK_PREAUTORIZACAO VARCHAR2(500),
            BANDEIRA VARCHAR2(30),
            CODIGO_AUTORIZACAO VARCHAR2(30),
            PRIMARY KEY (ID_HISTORICO_TRANSACAO_CARTAO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO START WITH 1"),
        QStringLiteral("CREATE INDEX VORNA_VEN.IX_HISTORICO_CARTAO_PEDIDO ON VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (SEQUENCIAL_PEDIDO)"),
    },
    {},
    {
        // The card acquirer's checkout: the service with its nine resources
        // (the token renewed at the first operation), a species paid by link
        // and one order whose link was created and is waiting for payment.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA)
            VALUES (70, 'Checkout Cielo', 'https://checkout.example.invalid/', NULL, NULL))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (71, 70, 'CriarLinkPagamento', 'api/public/v1/products'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (72, 70, 'AtualizarLinkPagamento', 'api/public/v1/products'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (73, 70, 'ConsultarLinkPagamento', 'api/public/v1/products'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (74, 70, 'ExcluirLinkPagamento', 'api/public/v1/products'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (75, 70, 'ConsultarPagamentoIDLink', 'api/public/v1/products'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (76, 70, 'ConsultarPagamentoCheckoutOrderNumber', 'api/public/v2/orders'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (77, 70, 'CapturarTransacao', 'api/public/v2/orders'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (78, 70, 'CancelarTransacao', 'api/public/v2/orders'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            VALUES (79, 70, 'Token', 'api/public/v2/token'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API, ID_INTEGRACAO_API)
            VALUES (70, 'CARTÃO DE CRÉDITO (LINK)', 'CT', 1, 70))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, DATA_PEDIDO, DATA_EMISSAO,
            ID_ESPECIE_COBRANCA, SITUACAO, ID_LINK, URL_LINK, CARTAO_SITUACAO, PERCENTUAL_PRE_AUTORIZACAO, VALOR_PRE_AUTORIZACAO)
            VALUES (7001, 1, 7001, TRUNC(SYSDATE) - 1, TRUNC(SYSDATE) - 1, 70, 'E', 'b6a3c1d2-demo', 'https://pagamento.example.invalid/demo7001',
            'P', 100, 1234.50))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO,
            DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, LINK_PREAUTORIZACAO)
            VALUES (VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, 7001, 'A', SYSDATE - 1, SYSDATE - 1, SYSDATE + 14, 1234.50, 1,
            'https://pagamento.example.invalid/demo7001'))"),
    },
});

// Production tables the reclassification webhook reads: a production table
// (TABELA_PCP, operation 'C' a reclassification), its production orders and
// items, the entry batches it made, the boning weighings of an order, and the
// stock movements a table posted (CONTA_CORRENTE_PRODUTO by DOCUMENTO).
const SchemaRegistrar kIntegracaoPcp({
    QStringLiteral("VORNA_PCP"),
    900,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.TABELA_PCP (
            ID_TABELA_PCP NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            DATA_CRIACAO DATE,
            OPERACAO VARCHAR2(1),
            PRIMARY KEY (ID_TABELA_PCP)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.ORDEM_PRODUCAO (
            ID_ORDEM_PRODUCAO NUMBER(10) NOT NULL,
            ID_TABELA_PCP NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10),
            PRIMARY KEY (ID_ORDEM_PRODUCAO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.ITEM_TABELA_PCP (
            ID_ITEM_TABELA_PCP NUMBER(10) NOT NULL,
            ID_TABELA_PCP NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10),
            PRIMARY KEY (ID_ITEM_TABELA_PCP)))"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD ID_TABELA_PCP NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD SEQUENCIAL_PRODUTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD CODIGO_ALMOXARIFADO NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD PESO NUMBER(15,4)"),
    },
    {},
    {},
});

// A weighing is the step between a stock movement and production:
// CONTA_CORRENTE_PRODUTO.ID_PESAGEM_DESOSSA has the type of this key, and ID_ORDEM_PRODUCAO that
// of the key of VORNA_PCP.ORDEM_PRODUCAO, which in turn carries its ID_TABELA_PCP. These links
// cross schemas by value only, with no foreign key, so their types have to be kept alike by hand.
// ID_ORDEM_PRODUCAO may be null, and an inner join to the orders leaves such a weighing out.
const SchemaRegistrar kIntegracaoPec({
    QStringLiteral("VORNA_PEC"),
    900,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.PESAGEM_DESOSSA (
            ID_PESAGEM_DESOSSA NUMBER(12) NOT NULL,
            ID_ORDEM_PRODUCAO NUMBER(10),
            PESO NUMBER(15,4),
            PRIMARY KEY (ID_PESAGEM_DESOSSA)))"),
    },
    {},
    {},
});

// VORNA_VEN.PKG_PEDIDO, the part the card checkout calls: the share of the
// order that is pre-authorised on the card (100 % of its items' value unless
// the order says otherwise) and the notice of a payment link, queued for the
// customer in VORNA.NOTIFICACAO.
const PackageRegistrar kPkgPedido([](ne::data::ServerRegistry& registry) {
    // Takes the order's key as its first argument and stores both the percentage and the amount on
    // the order. The amount is a snapshot: a later change to the items or to the percentage
    // doesn't reach it until this runs again, and BUSCA_VALOR_PRE_AUTORIZACAO returns whatever was
    // stored last. A key with no order updates no row and raises no error here.
    registry.AddProcedure(QStringLiteral("VORNA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO"), [](ne::data::ServerCall& call) {
        ne::data::Database& db = call.Db();
        ne::data::Params p;
        // One parameter serves both places where the statement names :pedido, the items' subquery
        // and the outer WHERE; its name has to stay the placeholder's.
        p.CreateParam(ne::data::ftFloat, QStringLiteral("pedido")).SetAsFloat(call.ArgFloat(0));
        // The right-hand sides of an UPDATE see the row as it was before, so the default of 100
        // has to be repeated in the amount; it can't rely on the percentage set just ahead of it.
        // Items of 2 x 10.00 and 3 x 5.50 total 36.50: a null percentage becomes 100 and gives
        // 36.50, while 50 gives 18.25. A stored 0 is not null, so it stays and gives 0. The inner
        // NVL turns the null sum of an order without items into 0. Rounding comes last, on the
        // whole total, because unit prices have six decimals and the amount has two.
        db.ExecSQL(QStringLiteral(
                       "UPDATE VORNA_VEN.PEDIDO SET PERCENTUAL_PRE_AUTORIZACAO = NVL(PERCENTUAL_PRE_AUTORIZACAO, 100), "
                       "VALOR_PRE_AUTORIZACAO = ROUND((SELECT NVL(SUM(I.QUANTIDADE * I.VALOR_UNITARIO), 0) "
                       "FROM VORNA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = :pedido) "
                       "* NVL(PERCENTUAL_PRE_AUTORIZACAO, 100) / 100, 2) WHERE SEQUENCIAL_PEDIDO = :pedido"),
                   p);
    });
    // Only reads the stored amount and computes nothing, so ATUALIZA_PERC_PRE_AUTORIZACAO has to
    // run first whenever the items or the percentage have changed; otherwise the caller gets the
    // earlier figure.
    registry.AddFunction(QStringLiteral("VORNA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO"), [](ne::data::ServerCall& call) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftFloat, QStringLiteral("pedido")).SetAsFloat(call.ArgFloat(0));
        // The query selects a single column, so the first element of the row is the amount.
        // Another column placed ahead of it would change what the function returns.
        const std::vector<QVariant> linha = call.Db().SelectRow(
            QStringLiteral("SELECT VALOR_PRE_AUTORIZACAO FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :pedido"), p);
        // An unknown order gives an empty row, and front() on an empty vector is undefined
        // behaviour, hence the test. The caller then receives an invalid QVariant rather than 0,
        // which keeps a missing order distinct from an amount of zero.
        return linha.empty() ? QVariant() : linha.front();
    });
    // Queues a row and sends nothing itself: ENVIADO starts at 0. The link has to be on the order
    // before this call, because the message copies URL_LINK as text, and a link changed afterwards
    // doesn't alter a notice already queued. There is no check for an earlier notice, so calling
    // it twice for one order queues two.
    registry.AddProcedure(QStringLiteral("VORNA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO"), [](ne::data::ServerCall& call) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftFloat, QStringLiteral("pedido")).SetAsFloat(call.ArgFloat(0));
        // Selecting from the order rather than inserting plain values means that a key with no
        // order queues nothing and raises no error. The subject shows NUMERO_PEDIDO and falls back
        // to the key when that is null, as it may be on orders stored before the column was added.
        // TABELA and CHAVE lead back to the source row: for the demo order they are
        // 'VORNA_VEN.PEDIDO' and '7001', the key turned to text by TO_CHAR.
        call.Db().ExecSQL(QStringLiteral(
                              "INSERT INTO VORNA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                              "USUARIO_CRIACAO, TIPO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
                              "SELECT VORNA.SQ_NOTIFICACAO.NEXTVAL, 1, SYSDATE, USER, 'E', "
                              "'Link de pagamento do pedido ' || NVL(NUMERO_PEDIDO, SEQUENCIAL_PEDIDO), "
                              "'Pague o seu pedido pelo link: ' || URL_LINK, 0, 'VORNA_VEN.PEDIDO', "
                              "TO_CHAR(SEQUENCIAL_PEDIDO), CODIGO_EMPRESA FROM VORNA_VEN.PEDIDO "
                              "WHERE SEQUENCIAL_PEDIDO = :pedido"),
                          p);
    });
});

} // namespace
} // namespace ne::server
