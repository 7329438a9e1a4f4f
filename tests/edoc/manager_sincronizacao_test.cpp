// The manager server's synchronisation request against its loopback server.
#include "edoc/manager_sincronizacao.h"

#include "fakes/manager_fake.h"

#include "platform/net/net_error.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

// Exercises the one call that asks the manager to synchronise documents, from the address and
// cookie it builds to the answer or error it gives back. A single Qt application is created on
// first use and kept for the whole process, with static argument variables because Qt refers to
// them while it lives. Each test gets its own loopback server, sets the kind of answer it should
// give and then makes the call. The last test also changes an environment variable and the
// process's message handler, so it has to put both in order before it ends.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "manager_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class ManagerTest : public ::testing::Test {
protected:
    AcessoManager Acesso(const QString& senha = QStringLiteral("s3nh@;x"))
    {
        AcessoManager a;
        a.host = fake.Host();
        a.porta = fake.Porta();
        a.cnpj = QStringLiteral("12345678000190");
        a.grupo = QStringLiteral("SERRA_AZUL");
        a.usuario = QStringLiteral("integra");
        a.senha = senha;
        return a;
    }
    // The application exists before the fake's server does.
    QCoreApplication& app = App();
    // The cookie carries the password with its separator encoded.
    test::ManagerFake fake{QStringLiteral("12345678000190"), QStringLiteral("SERRA_AZUL"), QStringLiteral("integra"),
                           QStringLiteral("s3nh%40%3Bx")};
};

TEST_F(ManagerTest, TheRequestCarriesTheCompanysCookieAndTheDfeDocument)
{
    fake.Responde(test::RespostaManager::Concluida);
    EXPECT_EQ(SincronizaDocumentosDestinados(Acesso()), QStringLiteral("137|Nenhum documento localizado|"));
    ASSERT_EQ(fake.Requests().size(), 1);
    EXPECT_EQ(fake.Requests()[0].path, QStringLiteral("/ManagerAPIWeb/nfe/envia"));
    // The body has one form field, arquivo, whose value is Documento=dfe; its inner = is escaped
    // so it is not read as a second separator.
    EXPECT_EQ(fake.Requests()[0].body, QByteArray("arquivo=Documento%3Ddfe"));
    fake.Responde(test::RespostaManager::MaisDocumentos);
    EXPECT_TRUE(SincronizaDocumentosDestinados(Acesso()).startsWith(QStringLiteral("138|")));
    // Other credentials: the manager's own refusal comes back as its answer.
    EXPECT_TRUE(SincronizaDocumentosDestinados(Acesso(QStringLiteral("errada"))).startsWith(QStringLiteral("EXCEPTION,")));
}

TEST_F(ManagerTest, AnHttpErrorOrNoServerFailsWithoutTheCredentials)
{
    fake.Responde(test::RespostaManager::Http500);
    // Gives the error's message, or an empty string when the call succeeds. Only network errors
    // are caught: another kind of exception would leave the lambda and fail the test.
    const auto falha = [](const AcessoManager& acesso) {
        try {
            SincronizaDocumentosDestinados(acesso);
        } catch (const net::ENetError& erro) {
            return erro.Message();
        }
        return QString();
    };
    const QString http = falha(Acesso());
    EXPECT_EQ(http, QStringLiteral("O gerenciador de documentos eletrônicos respondeu HTTP 500."));
    AcessoManager semServidor = Acesso();
    semServidor.porta = QStringLiteral("1");
    const QString conexao = falha(semServidor);
    EXPECT_TRUE(conexao.startsWith(QStringLiteral("Falha na conexão com 127.0.0.1:1"))) << conexao.toStdString();
    for (const QString& texto : {http, conexao}) {
        // The search is for the start of the password, which has no characters to escape, so it
        // would find both the plain and the encoded form.
        EXPECT_FALSE(texto.contains(QStringLiteral("s3nh"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("integra"))) << texto.toStdString();
    }
}

TEST(EnderecoManager, HttpsUnlessTheAddressNamesHttp)
{
    EXPECT_EQ(EnderecoManager(QStringLiteral("manager.local"), QStringLiteral("8080")).toString(),
              QStringLiteral("https://manager.local:8080"));
    EXPECT_EQ(EnderecoManager(QStringLiteral("http://manager.local"), QStringLiteral("8080")).toString(),
              QStringLiteral("http://manager.local:8080"));
    // The scheme is recognised whatever its case and comes back in lower case; an empty port is
    // accepted.
    EXPECT_EQ(EnderecoManager(QStringLiteral("HTTPS://manager.local"), QString()).scheme(), QStringLiteral("https"));
}

// What crosses the wire to a plain-HTTP server that records every request:
// the cookie with the password only when the address says http:// and the
// installation allows it, and then a log line that says so without it.
TEST_F(ManagerTest, TheCookieNeverCrossesPlainHttpUnlessTheInstallationAllowsIt)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture a local variable. It is cleared in case the test runs again in the same process.
    static QStringList linhas;
    linhas.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx,
                                                                const QString& msg) {
        if (QByteArray(ctx.category) == "ne.http")
            linhas << msg;
    });
    struct Caso {
        const char* nome;
        QString host;
        QByteArray permite;
        bool enviado;
    };
    const QString semEsquema = fake.Host().mid(int(qstrlen("http://")));
    // In the second case the installation gives permission but the address names no scheme, so the
    // client tries https against a plain server and no request is recorded. The third shows that
    // "sim" also counts as permission.
    for (const Caso& c : {Caso{"http:// not allowed", fake.Host(), "0", false},
                          Caso{"no scheme: https", semEsquema, "1", false},
                          Caso{"http:// allowed", fake.Host(), "sim", true}}) {
        SCOPED_TRACE(c.nome);
        qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", c.permite);
        const qsizetype antes = fake.Requests().size();
        AcessoManager acesso = Acesso();
        acesso.host = c.host;
        acesso.tempoLimiteMs = 5000;
        QString erro;
        try {
            SincronizaDocumentosDestinados(acesso);
        } catch (const net::ENetError& e) {
            erro = e.Message();
        }
        EXPECT_EQ(erro.isEmpty(), c.enviado) << erro.toStdString();
        EXPECT_EQ(fake.Requests().size(), antes + (c.enviado ? 1 : 0));
        EXPECT_FALSE(erro.contains(u"s3nh"));
    }
    // Both settings belong to the whole process. The old handler returns before the assertions,
    // which may leave the test early, and plain HTTP is allowed again because the other tests of
    // this fixture depend on it.
    qInstallMessageHandler(anterior);
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    ASSERT_EQ(linhas.size(), 1) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas[0].contains(u"não criptografada")) << linhas[0].toStdString();
    EXPECT_FALSE(linhas[0].contains(u"s3nh") || linhas[0].contains(u"integra")) << linhas[0].toStdString();
}

} // namespace
} // namespace ne::edoc
