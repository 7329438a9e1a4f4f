// Webhook posts through the integration REST layer (the request over TLS
// plus its log statements on the module's own connection) beside a bare
// QNetworkAccessManager loop posting the same body to the same loopback
// service, on the backend NE_TEST_BACKEND names, and beside the same loop
// with a new manager (a new TLS handshake) for every post, as the layer
// makes. The ratios of the items-per-second figures are the layer's cost.
#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"
#include "payments/webhooks_conexao.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"

#include "platform/data/params.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

const QByteArray kResposta = R"({"status":"OK","message":"ok"})";

struct Mundo {
    Mundo()
    {
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-PAYMENTS-BENCH");
        server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-PAYMENTS-BENCH"));
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        fake.On("POST", QStringLiteral("/webhooks/reclassificacao"), test::CannedReply{.body = kResposta});
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(fake.BaseUrl().toString());
        db.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url, USUARIO = 'integra', "
                                       "SENHA = 'bench' WHERE ID_INTEGRACAO_API = 50"),
                        p);
    }
    test::StandInDb db;
    test::LoopbackService fake{test::LoopbackService::Transport::Https};
};

Mundo& TheWorld()
{
    static Mundo mundo;
    return mundo;
}

payments::ordered_json Documento()
{
    return payments::ordered_json{{"documento", "Reclassificacao"}, {"operacao", "insert"}, {"id_integracao", 8840}};
}

void BM_WebhookPeloServico(benchmark::State& state)
{
    TheWorld();
    payments::TConexao conexao;
    const payments::ordered_json documento = Documento();
    for (auto _ : state) {
        int status = 0;
        const QString r = conexao.RequestJson(QStringLiteral("QuorvaneWebhooks"), QStringLiteral("I"),
                                              QStringLiteral("/webhooks/reclassificacao"), QStringLiteral("8840"),
                                              documento, status, QStringLiteral("I"), QStringLiteral("N"));
        if (r != u"OK")
            state.SkipWithError(r.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

// `novoACadaPost`: a manager (and so a TLS handshake) per post, as the
// layer makes; otherwise one manager whose connection stays open.
void PostsSozinhos(benchmark::State& state, bool novoACadaPost)
{
    Mundo& mundo = TheWorld();
    auto manager = std::make_unique<QNetworkAccessManager>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(test::TestPki::Get().caPem));
    const QByteArray corpo = QByteArray::fromStdString(Documento().dump());
    for (auto _ : state) {
        if (novoACadaPost)
            manager = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(QUrl(mundo.fake.BaseUrl().toString() + QStringLiteral("/webhooks/reclassificacao")));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> reply(manager->post(request, corpo));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (reply->readAll() != kResposta)
            state.SkipWithError("unexpected answer");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QNetworkAccessManagerSozinho(benchmark::State& state)
{
    PostsSozinhos(state, false);
}

void BM_QNetworkAccessManagerNovoACadaPost(benchmark::State& state)
{
    PostsSozinhos(state, true);
}

BENCHMARK(BM_WebhookPeloServico)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_QNetworkAccessManagerSozinho)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_QNetworkAccessManagerNovoACadaPost)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
