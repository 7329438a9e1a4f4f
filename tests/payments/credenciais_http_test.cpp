// Every payment client that proves who the company is (the webhooks API and
// the card checkout with basic or bearer authorization, the PIX PSP with its
// client secret and then its token) sends that proof only encrypted: over an
// http:// address the call fails before anything is sent, with the reason
// the clerk reads and no success logged, unless the installation allows it;
// over https:// it goes as always.
#include "payments_fixture.h"

#include "payments/checkout_conexao.h"
#include "payments/pix_cd_loc.h"
#include "payments/pix_psp_itau.h"
#include "payments/webhooks_conexao.h"
#include "support/scoped_env.h"

#include <functional>

namespace ne::payments {
namespace {

using test::CannedReply;
using test::LoopbackService;

// What a call ended with: the failure the caller reads, or none.
struct Resultado {
    bool falhou = false;
    QString texto;
};

class CredenciaisHttpTest : public testing::PaymentsTest {
protected:
    CredenciaisHttpTest()
    {
        Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET USUARIO = 'integra', SENHA = 'S3gr3d0-w3bh00k' "
                            "WHERE ID_INTEGRACAO_API = 50"));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN) "
                            "VALUES (60, 'Checkout Cartão', NULL, 'loja', 'Cl13nt-S3cr3t', 'b34r3r-ch3ck0ut')"));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                            "NOME_RECURSO, STORED_PROCEDURE) VALUES (61, 60, 'CriarLinkPagamento', 'v1/links')"));
        for (LoopbackService* servico : {&plain, &tls}) {
            servico->On("POST", QStringLiteral("/x/y"), CannedReply{.body = R"({"status":"OK","message":""})"});
            servico->On("POST", QStringLiteral("/v1/links"), CannedReply{.body = "{}"});
            servico->On("POST", QStringLiteral("/api/jwt"),
                        CannedReply{.body = R"({"access_token":"tok-psp","expires_in":3600})"});
            servico->On("GET", QStringLiteral("/cob/1"), CannedReply{.body = "{}"});
        }
    }
    void Url(int api, const QUrl& base)
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(base.toString() + u'/');
        p.CreateParam(data::ftInteger, QStringLiteral("id")).SetAsInteger(api);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url WHERE ID_INTEGRACAO_API = :id"), p);
    }
    Resultado Webhook(const QUrl& base)
    {
        Url(50, base);
        try {
            TConexao conexao;
            int status = 0;
            conexao.RequestJson(QStringLiteral("QuorvaneWebhooks"), QStringLiteral("I"), QStringLiteral("x/y"),
                                QStringLiteral("77"), ordered_json{{"a", 1}}, status, QStringLiteral("I"),
                                QStringLiteral("N"));
            return {};
        } catch (const std::exception& e) {
            return {true, QString::fromUtf8(e.what())};
        }
    }
    Resultado Checkout(const QUrl& base, TAutenticacao autenticacao)
    {
        Url(60, base);
        TQuorvaneCheckoutConn conexao;
        int status = 0;
        QString retorno;
        const QString r = conexao.RequestJson(QStringLiteral("60"), QStringLiteral("I"), QStringLiteral("v1/links"),
                                              QStringLiteral("CriarLinkPagamento"), QStringLiteral("6001"),
                                              ordered_json{{"a", 1}}, QString(), status, retorno, QStringLiteral("I"),
                                              autenticacao, false, true);
        return {r != u"OK", r};
    }
    // The PSP of bank 341 in its sandbox: no client certificate.
    std::unique_ptr<pix::PixPSPItau> Psp(const QUrl& base)
    {
        auto psp = std::make_unique<pix::PixPSPItau>(
            &loc, pix::HostsItau{base.toString(), base.toString(), base.toString()});
        psp->caBundle = test::TestPki::Get().caPem;
        psp->SetClientID(QStringLiteral("cliente-341"));
        psp->SetClientSecret(QStringLiteral("S3gr3d0-psp"));
        return psp;
    }
    template <class F>
    static Resultado Pix(F chamada)
    {
        try {
            chamada();
            return {};
        } catch (const std::exception& e) {
            return {true, QString::fromUtf8(e.what())};
        }
    }
    int Concluidas()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.INTEGRACAO_LOG WHERE SITUACAO = 'Integração Concluida'"))
            .toInt();
    }

    pix::PixCDLoc loc;
    LoopbackService plain{(testing::PaymentsApp(), LoopbackService::Transport::Http)};
    LoopbackService tls{LoopbackService::Transport::Https};
};

TEST_F(CredenciaisHttpTest, NoClientSendsItsCredentialsOverPlainHttpUnlessTheInstallationAllowsIt)
{
    loc.ambiente = pix::Ambiente::Teste;
    loc.timeOutMs = 5000;
    struct Caso {
        const char* nome;
        std::function<Resultado(const QUrl&)> chama;
        QByteArray caminho;
        QByteArray levado;  // what the server reads of the credential
        QStringList segredos;  // never in the text the clerk reads
    };
    const Caso casos[] = {
        {"webhooks", [this](const QUrl& base) { return Webhook(base); }, "/x/y",
         "Basic " + QByteArray("integra:S3gr3d0-w3bh00k").toBase64(),
         {QStringLiteral("S3gr3d0-w3bh00k"), QString::fromLatin1(QByteArray("integra:S3gr3d0-w3bh00k").toBase64())}},
        {"checkout basic", [this](const QUrl& base) { return Checkout(base, TAutenticacao::BASIC); }, "/v1/links",
         "Basic " + QByteArray("loja:Cl13nt-S3cr3t").toBase64(),
         {QStringLiteral("Cl13nt-S3cr3t"), QString::fromLatin1(QByteArray("loja:Cl13nt-S3cr3t").toBase64())}},
        {"checkout bearer", [this](const QUrl& base) { return Checkout(base, TAutenticacao::OAUTH2); }, "/v1/links",
         "Bearer b34r3r-ch3ck0ut", {QStringLiteral("b34r3r-ch3ck0ut")}},
        {"pix client secret",
         [this](const QUrl& base) { return Pix([&] { Psp(base)->VerificarAutenticacao(); }); }, "/api/jwt",
         "client_secret=S3gr3d0-psp", {QStringLiteral("S3gr3d0-psp")}},
        {"pix token",
         [this](const QUrl& base) {
             return Pix([&] {
                 Psp(base)->TransmitirHttp("GET", base.toString() + QStringLiteral("/cob/1"), {}, "application/json",
                                           QStringLiteral("t0k3n-psp"));
             });
         },
         "/cob/1", "Bearer t0k3n-psp", {QStringLiteral("t0k3n-psp")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto levou = [&](const test::ReceivedRequest& r) {
            return r.path == QString::fromLatin1(c.caminho) &&
                   (r.headers.value("authorization") == c.levado || r.body.contains(c.levado));
        };
        {
            const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
            const int concluidas = Concluidas();
            const qsizetype antes = plain.Requests().size();
            const Resultado r = c.chama(plain.BaseUrl());
            EXPECT_TRUE(r.falhou) << "reported as done";
            EXPECT_TRUE(r.texto.contains(QStringLiteral("sem criptografia"))) << r.texto.toStdString();
            for (const QString& segredo : c.segredos)
                EXPECT_FALSE(r.texto.contains(segredo)) << r.texto.toStdString();
            EXPECT_EQ(plain.Requests().size(), antes) << "refused before anything was sent";
            EXPECT_EQ(Concluidas(), concluidas) << "no success logged";
        }
        {
            const ne::testing::ScopedEnv permitida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
            const qsizetype antes = plain.Requests().size();
            const Resultado r = c.chama(plain.BaseUrl());
            EXPECT_FALSE(r.falhou) << r.texto.toStdString();
            ASSERT_EQ(plain.Requests().size(), antes + 1);
            EXPECT_TRUE(levou(plain.Requests().last()));
        }
        {
            const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
            const qsizetype antes = tls.Requests().size();
            const Resultado r = c.chama(tls.BaseUrl());
            EXPECT_FALSE(r.falhou) << r.texto.toStdString();
            ASSERT_EQ(tls.Requests().size(), antes + 1);
            EXPECT_TRUE(levou(tls.Requests().last()));
        }
    }
}

// A refusal of the checkout keeps the status it came with in the error
// document the caller reads, instead of one fixed code for every failure.
TEST_F(CredenciaisHttpTest, TheCheckoutsRefusalsKeepTheirOwnStatus)
{
    const ne::testing::ScopedEnv permitida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    Url(60, plain.BaseUrl());
    for (const int status : {401, 422, 500}) {
        SCOPED_TRACE(status);
        const QString caminho = QStringLiteral("v1/recusa%1").arg(status);
        plain.On("POST", u'/' + caminho,
                 CannedReply{.status = status, .body = R"({"message":"recusado"})"});
        TQuorvaneCheckoutConn conexao;
        int devolvido = 0;
        QString retorno;
        const QString r = conexao.RequestJson(QStringLiteral("60"), QStringLiteral("I"), caminho,
                                              QStringLiteral("CriarLinkPagamento"), QStringLiteral("6001"),
                                              ordered_json{{"a", 1}}, QString(), devolvido, retorno,
                                              QStringLiteral("I"), TAutenticacao::BASIC, false, true);
        EXPECT_EQ(devolvido, status);
        const ordered_json erro = ordered_json::parse(r.toStdString(), nullptr, false);
        ASSERT_TRUE(erro.is_object()) << r.toStdString();
        EXPECT_EQ(erro.value("errorCode", ""), std::to_string(status));
        EXPECT_EQ(erro.value("status", ""), "Erro");
        EXPECT_NE(erro.value("message", "").find("recusado"), std::string::npos) << r.toStdString();
    }
    // A service without its address: the refusal is the client's own, 500.
    Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = NULL WHERE ID_INTEGRACAO_API = 60"));
    TQuorvaneCheckoutConn conexao;
    int devolvido = 0;
    QString retorno;
    const QString r = conexao.RequestJson(QStringLiteral("60"), QStringLiteral("I"), QStringLiteral("v1/links"),
                                          QStringLiteral("CriarLinkPagamento"), QStringLiteral("6001"),
                                          ordered_json{{"a", 1}}, QString(), devolvido, retorno, QStringLiteral("I"),
                                          TAutenticacao::BASIC, false, true);
    EXPECT_EQ(ordered_json::parse(r.toStdString(), nullptr, false).value("errorCode", ""), "500") << r.toStdString();
}

} // namespace
} // namespace ne::payments
