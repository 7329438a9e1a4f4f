// PathFind through the trip form: the login token and its reuse, the loading
// confirmation's body, the release and its query, the revert and its
// refusal, each with its state and log row.
#include "monitoramento_fixture.h"

#include <QDateTime>

namespace ne::logistics {
namespace {

using test::CannedReply;
using test::ReceivedRequest;

// Clicks the trip form's buttons against an HTTP fake and checks what each click leaves behind:
// the requests the fake recorded, the trip's state, the memo lines and the rows of the integration
// log. The constructor points API row 542 at the fake and sets the company's layout to P before a
// form is opened. The database and the fake are members, so each test starts with its own pair.
// Within one test they are shared: a token stored by one click serves the next, and a canned reply
// stays until it is replaced.
class PathFindTest : public testing::MonitoramentoTest {
protected:
    PathFindTest()
    {
        Api(542, fake.service.BaseUrl(), QStringLiteral("user-p"), QStringLiteral("uuid-S3cr3t"), QStringLiteral("P"));
    }
    // The token kept on the API row, its authentication last logged `minutos` ago.
    void TokenGuardado(const QString& token, int minutos)
    {
        // Token and age live in different rows: the token on API row 542, the time of its last
        // authentication in the pointer of resource 5421. Both have to be set for a stored token
        // to count as fresh or stale.
        Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET TOKEN = :t WHERE ID_INTEGRACAO_API = 542"), {{QStringLiteral("t"), token}});
        Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :p WHERE ID_INTEGRACAO_RECURSO = 5421"),
             {{QStringLiteral("p"), QDateTime::currentDateTime().addSecs(-60 * minutos)}});
    }
    QStringList Linhas(TF_IntegracaoMonitoramentoViagens& f) { return f.memoRetorno->Lines(); }

    test::PathFindFake fake;
};

TEST_F(PathFindTest, SendConfirmsTheLoadingAndRequestsTheRelease)
{
    auto form = Form();
    form->btn_EnviaClick();
    const QStringList linhas = Linhas(*form);
    EXPECT_TRUE(linhas.contains(QStringLiteral("Integração Monitoramento de Viagens.."))) << linhas.join(u'\n').toStdString();
    const auto& pedidos = fake.service.Requests();
    // Asserted, not expected, because the lines below index the three requests: login, loading
    // confirmation, release.
    ASSERT_EQ(pedidos.size(), 3);
    EXPECT_EQ(pedidos[0].path, QStringLiteral("/login"));
    EXPECT_EQ(pedidos[0].body, R"({"operationCode":"OP1","userCode":"user-p","uuid":"uuid-S3cr3t"})");
    EXPECT_EQ(pedidos[1].body, R"([{"idRoute":"4711","pois":["10","11"]}])");
    // The bearer comes from the login's answer, so the login has to be finished before the
    // confirmation is built.
    EXPECT_EQ(pedidos[1].headers.value("authorization"), "Bearer tok-pathfind-1");
    EXPECT_EQ(pedidos[2].path, QStringLiteral("/routes/4711/release"));
    EXPECT_EQ(Estado(), QStringLiteral("2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TOKEN FROM VORNA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 542")).toString(),
              QStringLiteral("tok-pathfind-1"));
    const QString log = TodoLog();
    // The two bars in a row are an empty request column: the login's body, which holds the uuid,
    // is not written to the log.
    EXPECT_TRUE(log.contains(QStringLiteral("Atualização Token INCLUSÃO|Integração Concluida||")));
    EXPECT_TRUE(log.contains(QStringLiteral("Confirmação de Careregamento Concluído INCLUSÃO")));
    EXPECT_FALSE(log.contains(QStringLiteral("uuid-S3cr3t")));
    EXPECT_FALSE(log.contains(QStringLiteral("tok-pathfind-1")));

    // Resolve in state 2 asks whether the release is done: "DONE" releases the trip.
    form->btnCorrigeClick();
    EXPECT_EQ(Estado(), QStringLiteral("3"));
    // Both clicks together cost one login.
    EXPECT_EQ(fake.tokenRequests, 1);
}

TEST_F(PathFindTest, TheTokenIsReusedForTwoHoursAfterItsLastLogRow)
{
    // One minute on each side of the 120-minute limit: 119 minutes reuse the token, 121 ask for a
    // new one.
    const struct {
        int minutos;
        int pedidosDeToken;
    } casos[] = {{119, 0}, {121, 1}};
    for (const auto& c : casos) {
        // The fake lives through both passes, so its counter has to start again for each case.
        fake.tokenRequests = 0;
        TokenGuardado(QStringLiteral("tok-pathfind-1"), c.minutos);
        auto form = Form();
        // Autenticacao is called directly, with no button click before it, so the test sets these
        // two fields itself.
        form->vErro = false;
        form->actionButton = QStringLiteral("Envia");
        EXPECT_TRUE(form->Autenticacao(542, QStringLiteral("Authenticate")));
        EXPECT_EQ(fake.tokenRequests, c.pedidosDeToken) << c.minutos;
        // The stored token and the one the fake hands out have the same text, so this holds in
        // both cases; the counter above is what tells reuse from a new login.
        EXPECT_EQ(form->Rest().Autorizacao(), "Bearer tok-pathfind-1");
    }
}

TEST_F(PathFindTest, AReleaseAnsweredOtherThan202Fails)
{
    fake.service.OnPrefix("POST", QStringLiteral("/routes/"),
                          [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"({"status":"OK"})"}; });
    auto form = Form();
    form->btn_EnviaClick();
    // State 1 lies between the two steps: the loading was confirmed, the release was not accepted.
    // A 202 would have led to 2.
    EXPECT_EQ(Estado(), QStringLiteral("1"));
    EXPECT_TRUE(Linhas(*form).contains(QStringLiteral(R"(Atenção! Falha na Liberação da Viagem - {"status":"OK"})")));
    const QStringList log = Log();
    ASSERT_FALSE(log.isEmpty());
    // The identifier says the step is pending, while the situation follows the HTTP status, and
    // 200 reads as concluded. The request column holds the address instead of a body.
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Liberação de Viagem Pendente INCLUSÃO|Integração Concluida|Apenas url: ")));
}

TEST_F(PathFindTest, ARefusedRevertKeepsTheReleaseAndLeavesARow)
{
    // A revert applies to a released trip, so state 3 is written straight to the row instead of
    // being reached by a send and a resolve.
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '3' WHERE SEQUENCIAL_ROMANEIO = 7401"));
    fake.service.OnPrefix("POST", QStringLiteral("/routes/"),
                          [](const ReceivedRequest&) { return CannedReply{400, "application/json", R"({"status":"LOCKED"})"}; });
    auto form = Form();
    // Answers the confirmation question in place of the clerk.
    ui::PromptScript script;
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    form->DefinePrompts(&script);
    form->btnCancelaClick();
    EXPECT_EQ(Estado(), QStringLiteral("3"));
    EXPECT_TRUE(Linhas(*form).contains(QStringLiteral(R"(statuscode: 400 error: {"status":"LOCKED"})")));
    const QStringList log = Log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("Integração Pendente (Cliente)"))) << log.last().toStdString();
}

TEST_F(PathFindTest, CancelIsRefusedBeforeTheRelease)
{
    auto form = Form();
    ui::PromptScript script;
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    form->DefinePrompts(&script);
    form->btnCancelaClick();
    EXPECT_TRUE(Linhas(*form).contains(QStringLiteral("Atenção viagem não liberada!")));
    // The state is checked before any exchange: not even the login goes out.
    EXPECT_TRUE(fake.service.Requests().isEmpty());
}

TEST_F(PathFindTest, AnswersOfEveryKindLeaveThePendingRowTheirSituation)
{
    // The cases sit at the upper ends of the ranges: 414 still counts as the client's fault and
    // 415 is unknown, 511 still counts as the server's and 512 is unknown.
    const struct {
        int status;
        const char* situacao;
    } casos[] = {{414, "Integração Pendente (Cliente)"}, {415, "ERRO DESCONHECIDO"}, {500, "Integração Pendente (Servidor)"},
                 {511, "Integração Pendente (Servidor)"}, {512, "ERRO DESCONHECIDO"}};
    for (const auto& c : casos) {
        // Registered again in each pass so the answer carries that pass's status. The refused
        // confirmation ends the road, which is why its row is the last of the log below.
        fake.service.On("POST", QStringLiteral("/routes/loading"), [&](const ReceivedRequest&) {
            return CannedReply{c.status, "application/json", QByteArray(2500, 'x')};
        });
        auto form = Form();
        form->btn_EnviaClick();
        const QStringList log = Log();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("Confirmação de Careregamento Pendente INCLUSÃO|") + QString::fromUtf8(c.situacao)))
            << c.status << " " << log.last().left(120).toStdString();
        EXPECT_EQ(form->vStatusCode, c.status);
    }
    // A long answer is kept as its first 2 000 characters; the request whole.
    fake.service.On("POST", QStringLiteral("/routes/loading"),
                    [](const ReceivedRequest&) { return CannedReply{200, "text/plain", QByteArray(2500, 'x')}; });
    auto form = Form();
    form->btn_EnviaClick();
    // The filter on "Concluído" leaves out the five pending rows of the loop, so a single row is
    // expected.
    const QStringList texto = Rows(QStringLiteral("SELECT LENGTH(JSON_RETORNO), LENGTH(MENSAGEM_RETORNO), JSON_ENVIO FROM "
                                                  "VORNA_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR LIKE 'Confirmação de Careregamento Concluído%'"));
    EXPECT_EQ(texto, QStringList{QStringLiteral(R"(2000|2000|[{"idRoute":"4711","pois":["10","11"]}])")});
}

TEST_F(PathFindTest, NonJsonArrayAndClosedPortAreFailuresOfTheExchange)
{
    fake.service.On("POST", QStringLiteral("/routes/loading"),
                    [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"([1,2])"}; });
    auto form = Form();
    form->btn_EnviaClick();
    // A 200 is not enough here: with an array as its answer the confirmation does not count and
    // the trip keeps its first state.
    EXPECT_EQ(Estado(), QStringLiteral("0"));

    // The first send has just stored a fresh token. Clearing it forces a new login, so the closed
    // port is met at the login, the step whose failure is checked below.
    Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :u, TOKEN = NULL WHERE ID_INTEGRACAO_API = 542"),
         {{QStringLiteral("u"), QStringLiteral("https://127.0.0.1:%1").arg(test::LoopbackService::ClosedPort())}});
    auto fechado = Form();
    fechado->btn_EnviaClick();
    EXPECT_TRUE(fechado->memoRetorno->Lines().join(u'\n').contains(QStringLiteral("Erro ao executar")));
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Atualização Token Falha INCLUSÃO|Integração Pendente (Falha)")));
}

} // namespace
} // namespace ne::logistics
