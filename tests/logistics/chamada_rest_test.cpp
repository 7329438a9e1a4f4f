// The call frame without a database: situations and texts by status, the
// identifier's kind word, the key search, addresses built from data, the
// planned times, and the REST client's redirects, limits and refusals.
#include "logistics/chamada_rest.h"

#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"
#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Set only where the compiler reports AddressSanitizer; MemoriaKb then counts in another way. The
// two conditions are nested because a preprocessor without __has_feature could not parse the call,
// not even behind a false condition on the same line.
#define NE_UNDER_ASAN 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <gtest/gtest.h>

namespace ne::logistics {
namespace {

using test::CannedReply;
using test::LoopbackService;

// Qt keeps a reference to argc and uses argv for as long as the application lives, so all of them
// are static. The first call builds the one application a process may have, and later calls return
// the same one.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "chamada_rest_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(SituacaoIntegracao, StatusGivesSituationAndResolveFlag)
{
    // The rows sit on the edges of the ranges: 299 still counts as done, 414 is the client's and
    // 415 is unknown, 511 is the server's and 512 is unknown. 999 stands apart as a failure, while
    // 0 and 1000 are unknown. Among these rows only the 2xx ones give a resolve flag of 0.
    const struct {
        int status;
        const char* situacao;
        int resolve;
    } casos[] = {{200, "Integração Concluida", 0},          {299, "Integração Concluida", 0},
                 {302, "Integração Pendente (Cliente)", 1}, {414, "Integração Pendente (Cliente)", 1},
                 {415, "ERRO DESCONHECIDO", 1},             {500, "Integração Pendente (Servidor)", 1},
                 {511, "Integração Pendente (Servidor)", 1}, {512, "ERRO DESCONHECIDO", 1},
                 {999, "Integração Pendente (Falha)", 1},   {0, "ERRO DESCONHECIDO", 1},
                 {1000, "ERRO DESCONHECIDO", 1}};
    for (const auto& c : casos) {
        EXPECT_EQ(SituacaoPorStatus(c.status), QString::fromUtf8(c.situacao)) << c.status;
        EXPECT_EQ(ResolvePorStatus(c.status), c.resolve) << c.status;
    }
}

TEST(SituacaoIntegracao, IdentifierCarriesTheKindWord)
{
    // The kinds 0, 1 and 2 append INCLUSÃO, ALTERAÇÃO and CONSULTA after a space. With an empty
    // identifier the space is dropped too, so the word stands alone.
    EXPECT_EQ(IdentificadorLog(QStringLiteral("BuscarVeiculo Placa: RQW2B34"), 2),
              QStringLiteral("BuscarVeiculo Placa: RQW2B34 CONSULTA"));
    EXPECT_EQ(IdentificadorLog(QString(), 0), QStringLiteral("INCLUSÃO"));
    EXPECT_EQ(IdentificadorLog(QStringLiteral("x"), 1), QStringLiteral("x ALTERAÇÃO"));
}

TEST(SituacaoIntegracao, ClientErrorTextsAndTheSendButtonsMapping)
{
    EXPECT_EQ(TextoStatusRetorno(404), QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API"));
    EXPECT_EQ(TextoStatusRetorno(401), QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API"));
    EXPECT_EQ(TextoStatusRetorno(403), QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet"));
    EXPECT_EQ(TextoStatusRetorno(415), QStringLiteral("Falha de Comunicação"));
    // Outside the client errors there is no text of its own; the empty result is what lets
    // TextoFalhaEnvio fall back on the caller's text.
    EXPECT_TRUE(TextoStatusRetorno(500).isEmpty());
    EXPECT_TRUE(TextoStatusRetorno(201).isEmpty());
    EXPECT_EQ(TextoFalhaEnvio(404, QStringLiteral("x")), QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API"));
    // With the last argument false the status is not translated, and even a 404 shows the text
    // passed in.
    EXPECT_EQ(TextoFalhaEnvio(404, QStringLiteral("x"), false), QStringLiteral("x"));
    // An aborted operation gives nothing to show, although other texts without a mapping are
    // passed through.
    EXPECT_EQ(TextoFalhaEnvio(0, QStringLiteral("OPERATION ABORTED")), QString());
    EXPECT_EQ(TextoFalhaEnvio(500, QStringLiteral("falhou")), QStringLiteral("falhou"));
}

TEST(BuscaCampoJson, FindsTheFirstNonEmptyValueDepthFirst)
{
    // The key is compared without regard to case or surrounding spaces, and numbers and booleans
    // come back as text. An empty value does not end the search, so the fifth row from the end
    // gives "9". An array at the top gives nothing, and neither does the last row, where an array
    // of plain numbers stands beside the key.
    const struct {
        const char* json;
        const char* chave;
        const char* esperado;
    } casos[] = {
        {R"({"data": {"codigo": "12"}})", "codigo", "12"},
        {R"({"data": [{"codigo": "12"}]})", "codigo", "12"},
        {R"({"data": [{"CODIGO": "12"}]})", "codigo", "12"},
        {R"({" codigo ": 7})", "codigo", "7"},
        {R"({"data": []})", "codigo", ""},
        {R"({"a": {"codigo": ""}, "codigo": "9"})", "codigo", "9"},
        {R"({"success": true})", "success", "true"},
        {R"([{"codigo": "12"}])", "codigo", ""},
        {"não é json", "codigo", ""},
        {R"({"data": [1, 2], "codigo": "3"})", "codigo", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(BuscaCampoJson(QString::fromUtf8(c.json), QString::fromUtf8(c.chave)), QString::fromUtf8(c.esperado)) << c.json;
}

TEST(EnderecoDeDados, ValuesArePercentEncodedAndDecimalsUsePoints)
{
    // Encoding works on the UTF-8 bytes, so "ã" becomes two groups, %C3%A3, and a space becomes
    // %20.
    EXPECT_EQ(SegmentoUrl(QStringLiteral("São José")), QStringLiteral("S%C3%A3o%20Jos%C3%A9"));
    EXPECT_EQ(SegmentoUrl(QStringLiteral("RQW-2B34")), QStringLiteral("RQW-2B34"));
    // The slash, question mark and hash are encoded as well; otherwise a value could add a path
    // segment or start a query.
    EXPECT_EQ(SegmentoUrl(QStringLiteral("1/2?x=#")), QStringLiteral("1%2F2%3Fx%3D%23"));
    // Each occurrence of the marker is replaced, with the value already encoded.
    EXPECT_EQ(SubstituiMarcador(QStringLiteral("https://h/r/:id/s/:id"), QStringLiteral(":id"), QStringLiteral("a b")),
              QStringLiteral("https://h/r/a%20b/s/a%20b"));
    EXPECT_EQ(TextoDecimal(QStringLiteral("1234,5")), QStringLiteral("1234.5"));
}

TEST(EnderecoDeDados, PlannedTimesCarryTheLocalOffset)
{
    const QDate dia(2026, 12, 17);
    const QTime hora(8, 30, 0, 5);
    // The zones are fixed offsets in seconds, -3 * 3600 being -10800, so the result does not
    // depend on the machine's own zone. The 5 milliseconds must be written as three digits, "005",
    // and UTC ends in "Z" and not in "+00:00".
    EXPECT_EQ(HoraComFuso(QDateTime(dia, hora, QTimeZone(-3 * 3600))),
              QStringLiteral("2026-12-17T08:30:00.005-03:00"));
    EXPECT_EQ(HoraComFuso(QDateTime(dia, hora, QTimeZone(3600))),
              QStringLiteral("2026-12-17T08:30:00.005+01:00"));
    EXPECT_EQ(HoraComFuso(QDateTime(dia, hora, QTimeZone::utc())), QStringLiteral("2026-12-17T08:30:00.005Z"));
}

// A REST client and a loopback HTTPS service whose authority the client is told to accept, with a
// short time limit so that a hanging answer costs little.
class ClienteRestTest : public ::testing::Test {
protected:
    ClienteRestTest()
    {
        // The client is a member and already exists when this runs, so the settings take effect
        // only because it reads them when a call is made.
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "1500");
    }
    ~ClienteRestTest() override
    {
        qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
        qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
    }
    // The application before the fake: its server needs one.
    QCoreApplication& app_ = App();
    LoopbackService servico{LoopbackService::Transport::Https};
    ClienteRest cliente;
};

TEST_F(ClienteRestTest, CredentialsFollowARedirectOnlyToTheSameHost)
{
    // The same fake reached as "localhost" is another host for the client.
    QUrl outro = servico.BaseUrl();
    // The port stays the same and only the host's name changes, so the check depends on the name
    // in the address and not on where it leads.
    outro.setHost(QStringLiteral("localhost"));
    // The chain is /a to /b on the same host by a relative address, then to /c under the other
    // name by a full one. One call thus shows both the kept and the dropped credentials.
    servico.On("GET", QStringLiteral("/a"), CannedReply{302, "text/plain", {}, {{"Location", "/b"}}});
    servico.On("GET", QStringLiteral("/b"), CannedReply{302, "text/plain", {}, {{"Location", outro.toString().toUtf8() + "/c"}}});
    servico.On("GET", QStringLiteral("/c"), CannedReply{200, "application/json", R"({"ok":1})"});
    cliente.DefineAutorizacao("Bearer segredo");
    cliente.DefineCabecalhos({{"X-App-Trafegus", "123"}});
    ClienteRest::Resposta r;
    // An exception is turned into a failure that tells how many requests arrived, and the checks
    // below still run on an empty answer.
    try {
        r = cliente.Executa("GET", servico.BaseUrl().toString() + QStringLiteral("/a"), "{}");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << " after " << servico.Requests().size();
    }
    EXPECT_EQ(r.status, 200);
    // The requests are read by index afterwards, so their number has to be right first.
    ASSERT_EQ(servico.Requests().size(), 3);
    EXPECT_EQ(servico.Requests()[1].headers.value("authorization"), "Bearer segredo");
    EXPECT_FALSE(servico.Requests()[2].headers.contains("authorization"));
    // The application code is an extra header and not the standard authorization, yet it
    // identifies the company as well and must stay behind.
    EXPECT_FALSE(servico.Requests()[2].headers.contains("x-app-trafegus"));
}

TEST_F(ClienteRestTest, AHangIsCutAtTheLimitAndAClosedPortIsRefused)
{
    servico.On("POST", QStringLiteral("/h"), CannedReply{.hang = true});
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_THROW(cliente.Executa("POST", servico.BaseUrl().toString() + QStringLiteral("/h"), "{}"), net::ENetError);
    // The limit is 1500 ms; the check allows four times that for a slow machine, yet still fails
    // if the client waits for the service.
    EXPECT_LT(relogio.elapsed(), 6000);
    // No answer arrived, so the kept one has status 0.
    EXPECT_EQ(cliente.Ultima().status, 0);
    const QString fechado = QStringLiteral("https://127.0.0.1:%1/x").arg(LoopbackService::ClosedPort());
    EXPECT_THROW(cliente.Executa("GET", fechado, "{}"), net::ENetError);
}

TEST_F(ClienteRestTest, AServerOutsideTheAuthoritiesIsRefused)
{
    // Without the bundle the client does not know the test authority. The connection breaks before
    // HTTP begins, which is why the service has no request to show.
    qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
    servico.On("GET", QStringLiteral("/x"), CannedReply{200, "application/json", "{}"});
    EXPECT_THROW(cliente.Executa("GET", servico.BaseUrl().toString() + QStringLiteral("/x"), "{}"), net::ENetError);
    EXPECT_TRUE(servico.Requests().isEmpty());
}

// What each trip service is sent to prove who the company is (Trafegus' basic
// authorization with its application code, the bearer token of PathFind and
// Ravex, Ravex's password login, PathFind's JSON login) goes over plain HTTP
// only when the installation allows it: otherwise nothing is sent and no
// answer is kept.
// A call without credentials goes over plain HTTP as asked.
TEST_F(ClienteRestTest, CredentialsOfEachServiceCrossPlainHttpOnlyWhenAllowed)
{
    LoopbackService plain{LoopbackService::Transport::Http};
    // One way of proving who the company is. The flag credenciais says whether plain HTTP must be
    // refused, and conteudo is what the caller declares about the body.
    struct Caso {
        const char* nome;
        QByteArray autorizacao;
        net::HeaderList cabecalhos;
        QByteArray corpo;
        QByteArray tipo;
        bool credenciais;
        ClienteRest::Corpo conteudo = ClienteRest::Corpo::Comum;
    };
    // The credentials sit in a header in the first two cases and in the body in the next two. The
    // form login is passed as Comum and must be refused all the same, so the client has to
    // recognise it unaided; the JSON login is declared with ComSenha. The last case shows that an
    // ordinary body is not held back.
    const Caso casos[] = {
        {"trafegus", net::BasicAuthorization(QStringLiteral("integra-t"), QStringLiteral("S3nh4-Tr4fegus")),
         {{"X-App-Trafegus", "123"}}, R"({"viagem":{}})", "application/json", true},
        {"bearer", net::BearerAuthorization(QStringLiteral("tok-ravex-1")), {}, R"({"a":1})", "application/json", true},
        {"password login", {}, {}, "password=S3nh4-R4vex&username=user-x&grant_type=password",
         "application/x-www-form-urlencoded", true},
        {"json login", {}, {}, R"({"operationCode":"7","userCode":"user-p","uuid":"S3nh4-P4thf1nd"})",
         "application/json", true, ClienteRest::Corpo::ComSenha},
        {"no credentials", {}, {}, R"({"a":1})", "application/json", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (LoopbackService* s : {&plain, &servico})
            s->On("POST", QStringLiteral("/api"), CannedReply{200, "application/json", R"({"ok":1})"});
        // One client serves all the cases, so empty values must clear what the case before had
        // set. Otherwise the last case would still carry credentials and be refused.
        cliente.DefineAutorizacao(c.autorizacao);
        cliente.DefineCabecalhos(c.cabecalhos);
        // Checks that exactly one more request arrived than there were before, with body and
        // headers unchanged. A header that was not sent reads as empty, so for the cases without
        // authorization this also proves that none was added.
        const auto chegou = [&](const LoopbackService& s, qsizetype antes) {
            ASSERT_EQ(s.Requests().size(), antes + 1);
            const test::ReceivedRequest& r = s.Requests().last();
            EXPECT_EQ(r.body, c.corpo);
            EXPECT_EQ(r.headers.value("authorization"), c.autorizacao);
            for (const auto& cabecalho : c.cabecalhos)
                EXPECT_EQ(r.headers.value(cabecalho.first.toLower()), cabecalho.second);
        };
        const QString emClaro = plain.BaseUrl().toString() + QStringLiteral("/api");
        {
            // The setting lives in a block of its own, so it has ended before the opposite one is
            // made below.
            const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
            const qsizetype antes = plain.Requests().size();
            if (c.credenciais) {
                try {
                    cliente.Executa("POST", emClaro, c.corpo, c.tipo, c.conteudo);
                    // Reached only when the call did not throw.
                    ADD_FAILURE() << "sent over plain HTTP";
                } catch (const net::ENetError& e) {
                    EXPECT_TRUE(e.Message().contains(QStringLiteral("sem criptografia"))) << e.Message().toStdString();
                    // Each password in the table starts with "S3nh4" and the token with
                    // "tok-ravex", so two searches cover the secrets of all the cases.
                    EXPECT_FALSE(e.Message().contains(u"S3nh4") || e.Message().contains(u"tok-ravex"));
                }
                EXPECT_EQ(plain.Requests().size(), antes) << "refused before anything was sent";
                // The case before ended with a 200 on this same client, so a 0 here shows that the
                // old answer was dropped and cannot be taken for this call's.
                EXPECT_EQ(cliente.Ultima().status, 0);
            } else {
                EXPECT_EQ(cliente.Executa("POST", emClaro, c.corpo, c.tipo, c.conteudo).status, 200);
                chegou(plain, antes);
            }
        }
        if (c.credenciais) {
            // The same call goes through once the setting allows it, so the refusal above came
            // from the setting and not from the request.
            const ne::testing::ScopedEnv permitida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "S");
            const qsizetype antes = plain.Requests().size();
            EXPECT_EQ(cliente.Executa("POST", emClaro, c.corpo, c.tipo, c.conteudo).status, 200);
            chegou(plain, antes);
        }
        // With plain HTTP forbidden again, the encrypted service must still receive the
        // credentials untouched.
        const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
        const qsizetype antes = servico.Requests().size();
        EXPECT_EQ(cliente.Executa("POST", servico.BaseUrl().toString() + QStringLiteral("/api"), c.corpo, c.tipo, c.conteudo).status, 200);
        chegou(servico, antes);
    }
}

// The memory the process holds, in KiB: its resident size; under
// AddressSanitizer, which keeps freed blocks resident in quarantine for a
// while, the heap blocks still allocated.
long MemoriaKb()
{
#ifdef NE_UNDER_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the number of resident pages, turned into KiB by the page size: with
    // pages of 4096 bytes, 2500 pages are 2500 * 4 = 10000 KiB. A file that cannot be opened or
    // has too few fields gives 0.
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
#endif
}

// A trip of many exchanges on one client: the memory it takes stays what the
// first exchanges took, whatever the number of sends.
TEST_F(ClienteRestTest, FiveHundredSendsKeepTheMemoryFlat)
{
    servico.On("POST", QStringLiteral("/envio"), CannedReply{200, "application/json", R"({"id":"1"})"});
    cliente.DefineAutorizacao("Bearer segredo");
    const QString endereco = servico.BaseUrl().toString() + QStringLiteral("/envio");
    const QByteArray corpo(2000, 'x');
    // A failed ASSERT leaves only this lambda, so it ends the batch at the first bad answer and
    // the test goes on to its measurement.
    const auto envia = [&](int vezes) {
        for (int i = 0; i < vezes; ++i)
            ASSERT_EQ(cliente.Executa("POST", endereco, corpo).status, 200);
    };
    envia(100); // the connection, the secure session and the allocator's pools
    const long antes = MemoriaKb();
    envia(400);
    const long depois = MemoriaKb();
    // The limit is 32 MiB over 400 sends, about 82 KiB for each, which leaves room for the
    // allocator's own movement. Memory that shrinks gives a negative growth and passes.
    EXPECT_LT(depois - antes, 32 * 1024) << antes << " KiB before, " << depois << " KiB after";
    // Puts the growth in the test report, so a slow rise can be seen before it reaches the limit.
    RecordProperty("growth_kb", int(depois - antes));
}

} // namespace
} // namespace ne::logistics
