// The webhooks connection and the reclassification webhook against a
// loopback webhooks API over TLS with the test authority: the address, the
// answers and their log rows on the module's own connection, refusals,
// time-outs, the document posted and the closing road's client.
#include "payments_fixture.h"

#include "entry_invoice/closing/fechamento_nota.h"
#include "payments/reclassificacao.h"
#include "payments/webhooks_conexao.h"
#include "platform/ui/prompts.h"

#include "core/road_registry.h"

#include <QElapsedTimer>

namespace ne::payments {
namespace {

using test::CannedReply;
using test::LoopbackService;

const QString kErroFormato = QStringLiteral(
    "Atenção Json fora do padrão esperado pelo Quorvane ERP! Campos esperados: status e message, por favor verifique!");

class WebhooksTest : public testing::PaymentsTest {
protected:
    WebhooksTest()
    {
        AtivaServico(fake.BaseUrl().toString() + u'/', QStringLiteral("x/y"));
    }
    void AtivaServico(const QString& url, const QString& servico)
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(url);
        p.CreateParam(data::ftString, QStringLiteral("servico")).SetAsString(servico);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url, USUARIO = ' integra ', "
                                            "SENHA = 'S3gr3d0-w3bh00k' WHERE ID_INTEGRACAO_API = 50"),
                             p);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = :servico "
                                            "WHERE ID_INTEGRACAO_RECURSO = 50"),
                             p);
    }
    // Posts {"a":1} with letter I (logged under `letra`) and key 77; the
    // text raised, or the result prefixed with "=".
    QString Posta(const QString& modo = QStringLiteral("N"), const QString& letra = QStringLiteral("I"),
                  const QString& operacao = QStringLiteral("I"), int* status = nullptr)
    {
        TConexao conexao;
        int codigo = 0;
        try {
            const QString r = conexao.RequestJson(QStringLiteral("QuorvaneWebhooks"), operacao, QStringLiteral("x/y"),
                                                  QStringLiteral("77"), ordered_json{{"a", 1}}, codigo, letra, modo);
            if (status)
                *status = codigo;
            return u'=' + r;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    QStringList Log()
    {
        return Rows(QStringLiteral("SELECT ID_INTEGRACAO_LOG, IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO, "
                                   "NVL(ID_RESOLVE_INTEGRACAO, 0) FROM VORNA_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"));
    }
    QString UltimaMensagem()
    {
        return Scalar(QStringLiteral("SELECT ULTIMA_MENSAGEM FROM VORNA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 50"))
            .toString();
    }
    void NenhumSegredoNoLog()
    {
        const QString tudo = Rows(QStringLiteral("SELECT JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO FROM VORNA_MAT.INTEGRACAO_LOG"))
                                 .join(u'\n');
        EXPECT_FALSE(tudo.contains(u"S3gr3d0")) << tudo.toStdString();
        EXPECT_FALSE(tudo.contains(u"Basic ")) << tudo.toStdString();
    }

    LoopbackService fake{(testing::PaymentsApp(), LoopbackService::Transport::Https)};
};

TEST_F(WebhooksTest, AnAcceptedPostGoesToOneAddressWithBasicAuthAndIsLoggedConcluded)
{
    fake.On("POST", QStringLiteral("/x/y"), CannedReply{.body = R"({"status":"OK","message":""})"});
    int status = 0;
    EXPECT_EQ(Posta(QStringLiteral("N"), QStringLiteral("I"), QStringLiteral("I"), &status), QStringLiteral("=OK"));
    EXPECT_EQ(status, 200);
    ASSERT_EQ(fake.Requests().size(), 1);
    const test::ReceivedRequest& r = fake.Requests().first();
    EXPECT_EQ(r.path, QStringLiteral("/x/y"));
    EXPECT_EQ(r.body, R"({"a":1})");
    EXPECT_EQ(r.headers.value("authorization"), "Basic " + QByteArray("integra:S3gr3d0-w3bh00k").toBase64());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("1|INCLUSÃO|77|Integração Concluida|0|0")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT JSON_ENVIO FROM VORNA_MAT.INTEGRACAO_LOG")).toString(), QStringLiteral(R"({"a":1})"));
    EXPECT_EQ(UltimaMensagem(), QStringLiteral("Integração OK"));
    NenhumSegredoNoLog();

    // Any other mode returns the whole answer.
    EXPECT_EQ(Posta(QStringLiteral("S")), QStringLiteral(R"(={"status":"OK","message":""})"));
}

TEST_F(WebhooksTest, LetterGSendsNothingAndEndsWithTheFormatError)
{
    EXPECT_EQ(Posta(QStringLiteral("N"), QStringLiteral("G"), QStringLiteral("G")), kErroFormato);
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("1|CONSULTA|77|Integração Pendente (Cliente)|1|0")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MENSAGEM_RETORNO FROM VORNA_MAT.INTEGRACAO_LOG")).toString(), kErroFormato);
}

TEST_F(WebhooksTest, AnAnswerInErrorRaisesItsMensagemAfterTwoLogRows)
{
    fake.On("POST", QStringLiteral("/x/y"), CannedReply{.body = R"({"status":"Erro","mensagem":"falhou"})"});
    EXPECT_EQ(Posta(), QStringLiteral("falhou"));
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("1|INCLUSÃO|77|Integração Concluida|0|0"),
                                  QStringLiteral("2|INCLUSÃO|77|Integração Pendente (Cliente)|1|0")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT JSON_RETORNO FROM VORNA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = 2")).toString(),
              RetornaJsonErro(QStringLiteral("falhou")));
}

TEST_F(WebhooksTest, AnswersTheConnectionCannotReadAreFailures)
{
    struct Case {
        const char* nome;
        CannedReply resposta;
        QString esperado;
    };
    const Case cases[] = {
        {"403 with a body", {.status = 403, .contentType = "text/plain", .body = "Forbidden"}, QStringLiteral("=Forbidden")},
        {"empty 403", {.status = 403, .contentType = "text/plain", .body = "  "},
         u'=' + RetornaJsonErro(QStringLiteral("403 : Permissão negada"))},
        {"not JSON", {.contentType = "text/plain", .body = "status message ok"},
         QStringLiteral("A resposta do serviço não é um objeto JSON.")},
        {"no status nor message", {.body = R"({"ok":true})"}, kErroFormato},
        {"no member status", {.body = R"({"message":"status"})"}, QStringLiteral(R"(={"message":"status"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        fake.On("POST", QStringLiteral("/x/y"), c.resposta);
        EXPECT_EQ(Posta(), c.esperado);
    }
    const QStringList log = Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].contains(u"|Integração Pendente (Cliente)|")) << log[0].toStdString();
    NenhumSegredoNoLog();
}

TEST_F(WebhooksTest, AClosedPortAndAnUntrustedServerAreLoggedAsRefused)
{
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "untrusted certificate" : "closed port");
        Exec("DELETE FROM VORNA_MAT.INTEGRACAO_LOG");
        if (tls)
            qputenv("NE_INTEGRACAO_CA_BUNDLE", "/etc/ssl/certs/ca-certificates.crt");
        else
            AtivaServico(QStringLiteral("https://127.0.0.1:%1").arg(LoopbackService::ClosedPort()), QStringLiteral("x/y"));
        fake.On("POST", QStringLiteral("/x/y"), CannedReply{.body = R"({"status":"OK","message":""})"});
        EXPECT_FALSE(Posta().startsWith(u'='));
        const QStringList log = Log();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].endsWith(u"|Conexão Recusada (Servidor não está online)|1|0")) << log[0].toStdString();
        EXPECT_EQ(UltimaMensagem(), QStringLiteral("Não Houve Integração"));
    }
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(WebhooksTest, AServiceThatHangsIsGivenUpAtTheLimit)
{
    fake.On("POST", QStringLiteral("/x/y"), CannedReply{.hang = true});
    TConexao conexao;
    conexao.LimitaTempo(std::chrono::milliseconds(300));
    QElapsedTimer relogio;
    relogio.start();
    int status = 0;
    EXPECT_THROW(conexao.RequestJson(QStringLiteral("QuorvaneWebhooks"), QStringLiteral("I"), QStringLiteral("x/y"),
                                     QStringLiteral("77"), ordered_json::object(), status, QStringLiteral("I"),
                                     QStringLiteral("N")),
                 std::runtime_error);
    EXPECT_LT(relogio.elapsed(), 3000);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("1|INCLUSÃO|77|Integração Pendente (Cliente)|1|0")});
}

TEST_F(WebhooksTest, ARedirectIsNotFollowed)
{
    LoopbackService outro(LoopbackService::Transport::Https);
    outro.On("POST", QStringLiteral("/x/y"), CannedReply{.body = R"({"status":"OK","message":""})"});
    fake.On("POST", QStringLiteral("/x/y"),
            CannedReply{.status = 302,
                        .body = "",
                        .headers = {{"Location", QStringLiteral("https://localhost:%1/x/y").arg(outro.BaseUrl().port()).toUtf8()}}});
    EXPECT_EQ(Posta(), u'=' + RetornaJsonErro(QStringLiteral("302 : Resposta vazia do servidor")));
    EXPECT_TRUE(outro.Requests().isEmpty());
}

TEST_F(WebhooksTest, TwoFailuresThenASuccessResolveTheEarlierRows)
{
    fake.On("POST", QStringLiteral("/x/y"), CannedReply{.status = 500, .body = R"({"status":"Erro","message":"x"})"});
    Posta();
    Posta();
    fake.On("POST", QStringLiteral("/x/y"), CannedReply{.body = R"({"status":"OK","message":""})"});
    EXPECT_EQ(Posta(), QStringLiteral("=OK"));
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("1|INCLUSÃO|77|Integração Pendente (Servidor)|0|2"),
                                  QStringLiteral("2|INCLUSÃO|77|Integração Pendente (Servidor)|0|3"),
                                  QStringLiteral("3|INCLUSÃO|77|Integração Concluida|0|0")}));
    // The success resolved the pending rows, so the resource's pointer
    // stayed; the next one finds nothing pending and moves it.
    EXPECT_EQ(UltimaMensagem(), QStringLiteral("Integração com pendências"));
    EXPECT_EQ(Posta(), QStringLiteral("=OK"));
    EXPECT_EQ(UltimaMensagem(), QStringLiteral("Integração OK"));
}

TEST_F(WebhooksTest, WithoutAddressNothingIsSentNorLogged)
{
    Exec("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = NULL WHERE ID_INTEGRACAO_API = 50");
    EXPECT_EQ(Posta(), u'=' + RetornaJsonErro(QStringLiteral("URL API não informado.")));
    EXPECT_TRUE(Log().isEmpty());
    TReclassificacao r;
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("8840"), QStringLiteral("I"), QStringLiteral("NF"), QStringLiteral("N")),
              QStringLiteral("OK"));
    EXPECT_TRUE(fake.Requests().isEmpty());
}

// ------------------------------------------------------------------ reclassification

class ReclassificacaoTest : public WebhooksTest {
protected:
    ReclassificacaoTest()
    {
        AtivaServico(fake.BaseUrl().toString(), QStringLiteral("/webhooks/reclassificacao"));
        fake.On("POST", QStringLiteral("/webhooks/reclassificacao"), CannedReply{.body = R"({"status":"OK","message":"ok"})"});
        // The invoice of the whole carcass (material 9101) whose reception
        // was boned into two cuts (9102, 9103) in warehouse 3.
        Exec("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (9101, 'CARCACA', 4)");
        Exec("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (9102, 'PICANHA', 4)");
        Exec("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (9103, 'ALCATRA', 4)");
        Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) VALUES (9101, 9101, '9101', 'CARCACA')");
        Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) VALUES (9102, 9102, '9102', 'PICANHA')");
        Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) VALUES (9103, 9103, '9103', 'ALCATRA')");
        Exec("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) VALUES (9101, 9102, 1)");
        Exec("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) VALUES (9101, 9103, 1)");
        Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NOTA_ENTRADA, "
             "SERIE, DATA_ENTRADA, SITUACAO) VALUES (8840, 1, 111, 4321, '1', TO_DATE('2026-12-10 08:30:00', 'YYYY-MM-DD HH24:MI:SS'), 'A')");
        Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
             "QUANTIDADE, VALOR_TOTAL) VALUES (88401, 8840, 9101, 1, 1500)");
        Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA, SERIE, "
             "ID_ENTIDADE) VALUES (8840, 1, 4321, '1', 111)");
        Exec("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, "
             "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (1, 8840, 9103, 9103, 3, 2, 10.5)");
        Exec("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, "
             "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (2, 8840, 9102, 9102, 3, 1, 4.25)");
        Exec("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, "
             "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (3, 8840, 9102, 9102, 3, 1, 4.75)");
    }
};

TEST_F(ReclassificacaoTest, AnInvoicePostsItsMovesAsOneDocumentInMemberOrder)
{
    TReclassificacao r;
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("8840"), QStringLiteral("D"), QStringLiteral("NF"), QStringLiteral("N")),
              QStringLiteral("OK"));
    ASSERT_EQ(fake.Requests().size(), 1);
    EXPECT_EQ(fake.Requests().first().method, "POST");
    EXPECT_EQ(QString::fromUtf8(fake.Requests().first().body),
              QStringLiteral(R"({"documento":"Reclassificacao","operacao":"delete","id_integracao":8840,)"
                             R"("dados":{"codigo_empresa":1,"data":"2026-12-10 08:30:00","documento":"NE8840","itens":[)"
                             R"({"codigo_produto_origem":"9101","codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
                             R"("codigo_produto_destino":"9102","codigo_almoxarifado_destino":3,"id_endereco_destino":" ",)"
                             R"("quantidade":2,"peso":9},)"
                             R"({"codigo_produto_origem":"9101","codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
                             R"("codigo_produto_destino":"9103","codigo_almoxarifado_destino":3,"id_endereco_destino":" ",)"
                             R"("quantidade":1,"peso":10.5}]}})"));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("1|EXCLUSÃO|8840|Integração Concluida|0|0")});
}

TEST_F(ReclassificacaoTest, OnlyEqualCodesIsAMissingItemAndAnUnknownIdIsNothing)
{
    Exec("UPDATE VORNA_VEN.ITEM_RECEPCAO_PRODUTO SET SEQUENCIAL_PRODUTO = 9101, CODIGO_MATERIAL = 9101");
    TReclassificacao r;
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("8840"), QStringLiteral("I"), QStringLiteral("NF"), QStringLiteral("N")),
              QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: 8840"));
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("abc"), QStringLiteral("I"), QStringLiteral("NF"), QStringLiteral("N")),
              QStringLiteral("OK"));
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(ReclassificacaoTest, ALoadListCarriesItsFirstOrderAndTheItemsOfBoth)
{
    Exec("INSERT INTO VORNA_VEN.CONTA_CORRENTE_PRODUTO (SEQ_CONTA_CORRENTE, SEQUENCIAL_PRODUTO) VALUES (501, 9101)");
    for (int pedido : {7701, 7702}) {
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
                            "VALUES (:PEDIDO, :EMPRESA, 770, TO_DATE(:EMISSAO, 'YYYY-MM-DD'))"),
             ne::test::Valores({{"PEDIDO", pedido},
                                {"EMPRESA", pedido == 7701 ? 2 : 1},
                                {"EMISSAO", pedido == 7701 ? QStringLiteral("2026-12-05") : QStringLiteral("2026-12-04")}}));
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                            "QUANTIDADE, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (:PEDIDO, :PEDIDO, 9101, 1, 501)"),
             ne::test::Valores({{"PEDIDO", pedido}}));
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                            "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (:PEDIDO, :PEDIDO, :PRODUTO, 3, 20)"),
             ne::test::Valores({{"PEDIDO", pedido}, {"PRODUTO", pedido == 7701 ? 9102 : 9103}}));
    }
    bool cabecalho = false;
    bool itens = false;
    const ordered_json d = TReclassificacao::Documento(standIn.Db(), 770, QStringLiteral("FAT"), QStringLiteral("insert"),
                                                       QStringLiteral("770"), cabecalho, itens);
    ASSERT_TRUE(itens);
    EXPECT_EQ(d["dados"]["documento"], "ROM770");
    EXPECT_EQ(d["dados"]["codigo_empresa"], 1) << "the earliest order comes first";
    ASSERT_EQ(d["dados"]["itens"].size(), 2u);
    EXPECT_EQ(d["dados"]["itens"][0]["codigo_produto_origem"], "9102");
    EXPECT_EQ(d["dados"]["itens"][0]["codigo_produto_destino"], "9101");
    EXPECT_EQ(d["dados"]["itens"][1]["codigo_produto_origem"], "9103");
}

TEST_F(ReclassificacaoTest, ProductionTablesOfReclassificationAndOfBoning)
{
    Exec("UPDATE VORNA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 5 WHERE CODIGO_MATERIAL = 9101");
    // A reclassification table: the order's carcass became batches of picanha.
    Exec("INSERT INTO VORNA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) "
         "VALUES (500, 1, TO_DATE('2026-12-11 07:00:00', 'YYYY-MM-DD HH24:MI:SS'), 'C')");
    Exec("INSERT INTO VORNA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (501, 500, 9101)");
    Exec("INSERT INTO VORNA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (502, 500, 9102)");
    for (const auto& [lote, peso] : {std::pair{503, QVariant(30)}, std::pair{504, QVariant(12.5)}})
        Exec(QStringLiteral("INSERT INTO VORNA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, "
                            "CODIGO_ALMOXARIFADO, PESO) VALUES (:LOTE, 500, 9102, 4, :PESO)"),
             ne::test::Valores({{"LOTE", lote}, {"PESO", peso}}));
    // A boning table: the alcatra weighed out of the carcass's order.
    Exec("INSERT INTO VORNA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) "
         "VALUES (600, 2, TO_DATE('2026-12-12 07:00:00', 'YYYY-MM-DD HH24:MI:SS'), 'D')");
    Exec("INSERT INTO VORNA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (601, 600, 9101)");
    Exec("INSERT INTO VORNA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO) VALUES (602, 601, 8)");
    Exec("INSERT INTO VORNA_MAT.TIPO_MOVIMENTACAO (ID_TIPO_MOVIMENTACAO, DESCRICAO, CLASSIFICACAO) VALUES (9900, 'RECLASSIFICACAO', 'R')");
    Exec("INSERT INTO VORNA_VEN.CONTA_CORRENTE_PRODUTO (SEQ_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, OPERACAO, "
         "QUANTIDADE, QUANTIDADE2, ID_TIPO_MOVIMENTACAO, ID_PESAGEM_DESOSSA) VALUES (603, 9103, 600, 'S', 1, 1, 9900, 602)");
    struct Case {
        const char* tipo;
        double id;
        const char* documento;
        const char* item;  // the one item, as posted
    };
    const Case cases[] = {
        {"OP", 500, "OP500",
         R"({"codigo_produto_origem":"9101","codigo_almoxarifado_origem":4,"id_endereco_origem":" ","codigo_produto_destino":"9102","codigo_almoxarifado_destino":4,"id_endereco_destino":" ","quantidade":2,"peso":42.5})"},
        {"EP", 600, "EP600",
         R"({"codigo_produto_origem":"9103","codigo_almoxarifado_origem":5,"id_endereco_origem":" ","codigo_produto_destino":"9101","codigo_almoxarifado_destino":5,"id_endereco_destino":" ","quantidade":1,"peso":8})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo);
        bool cabecalho = false;
        bool itens = false;
        const ordered_json d = TReclassificacao::Documento(standIn.Db(), c.id, QString::fromLatin1(c.tipo),
                                                           QStringLiteral("insert"), QString::number(c.id), cabecalho, itens);
        ASSERT_TRUE(itens);
        EXPECT_EQ(d["dados"]["documento"], c.documento);
        ASSERT_EQ(d["dados"]["itens"].size(), 1u);
        EXPECT_EQ(d["dados"]["itens"][0].dump(), c.item);
    }
    // The boning table is no reclassification table.
    bool cabecalho = true;
    bool itens = true;
    TReclassificacao::Documento(standIn.Db(), 600, QStringLiteral("OP"), QStringLiteral("insert"), QStringLiteral("600"),
                                cabecalho, itens);
    EXPECT_FALSE(cabecalho);
}

// The closing road's client: posts after the commit, within its limit, and
// what it logged stays when the host's later work is rolled back.
TEST_F(ReclassificacaoTest, TheClosingRoadPostsThroughTheClientAndTheLogSurvivesARollback)
{
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA_COMPOSTO (ID_ITEM_ENTRADA_COMPOSTO, SEQUENCIAL_ITEM_ENTRADA) VALUES (8840, 88401)");
    QStringList avisos;
    ui::UnattendedPrompts prompts([&avisos](const QString& linha) { avisos << linha; });
    QString envia = QStringLiteral("S");
    // On the server the log goes its own way while the host's unit of work
    // is still open; the embedded file has one writer at a time, so there
    // the host's work comes after the post.
    if (standIn.IsPostgres())
        standIn.Db().StartTransaction();
    entry_invoice::EnviaWebhookReclassificacao(8840, QStringLiteral("I"), envia, std::chrono::milliseconds(10000), prompts);
    if (!standIn.IsPostgres())
        standIn.Db().StartTransaction();
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'desfeita' WHERE SEQUENCIAL_NOTA_ENTRADA = 8840");
    standIn.Db().Rollback();
    EXPECT_EQ(envia, QStringLiteral("N")) << avisos.join(u'\n').toStdString();
    ASSERT_EQ(fake.Requests().size(), 1);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("1|INCLUSÃO|8840|Integração Concluida|0|0")});

    // A service that hangs is given up at the road's limit.
    fake.On("POST", QStringLiteral("/webhooks/reclassificacao"), CannedReply{.hang = true});
    envia = QStringLiteral("S");
    QElapsedTimer relogio;
    relogio.start();
    const QString resposta = core::Road<entry_invoice::IReclassificacaoWebhook>::Get().Post_Reclassificacao(
        QStringLiteral("8840"), QStringLiteral("I"), QStringLiteral("NF"), QStringLiteral("N"),
        std::chrono::milliseconds(400));
    EXPECT_TRUE(resposta.contains(u"tempo limite")) << resposta.toStdString();
    EXPECT_LT(relogio.elapsed(), 3000);
}

} // namespace
} // namespace ne::payments
