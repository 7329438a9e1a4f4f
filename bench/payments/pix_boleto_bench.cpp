// BR Codes built per second (and with their QR image); PIX locations
// created at the loopback PSP over mutual TLS beside a bare
// QNetworkAccessManager loop posting the same body with the same client
// certificate (a new manager a post, as the client makes); and the
// inclusion of 200 titles at the loopback slip service beside the same
// bare loop posting their bodies. The ratios are the clients' cost.
#include "fakes/plugboleto_fake.h"
#include "fakes/psp_fake.h"
#include "fakes/test_pki.h"
#include "payments/pix_brcode.h"
#include "payments/pix_psp_itau.h"
#include "payments/plugboleto.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"

#include "platform/data/query.h"
#include "platform/net/client_certificate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

using namespace ne;
using namespace ne::payments;

namespace {

// The lambda fills the receiver once, on the first call, and later calls return the same object.
// Both BR Code benchmarks use it, and MundoPix copies its receiver data.
pix::PixCDLoc& Recebedor()
{
    static pix::PixCDLoc loc = [] {
        pix::PixCDLoc l;
        l.recebedor.SetNome(QStringLiteral("Frigorífico Serra Azul Ltda"));
        l.recebedor.SetCidade(QStringLiteral("Chapecó"));
        l.recebedor.SetCEP(QStringLiteral("89801000"));
        return l;
    }();
    return loc;
}

void BM_BrCodeDinamico(benchmark::State& state)
{
    const QString location = QStringLiteral("pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    // DoNotOptimize counts the returned code as used, so the compiler cannot drop the call whose
    // time is measured.
    for (auto _ : state)
        benchmark::DoNotOptimize(Recebedor().GerarQRCodeDinamico(location, {}, 870.0));
    state.SetItemsProcessed(state.iterations());
}

void BM_BrCodeComImagemQr(benchmark::State& state)
{
    const QString location = QStringLiteral("pix.example.com.br/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
    // The code text is built anew in each pass before its image, so the image alone costs roughly
    // this figure less that of BM_BrCodeDinamico.
    for (auto _ : state)
        benchmark::DoNotOptimize(pix::ImagemQrCode(Recebedor().GerarQRCodeDinamico(location, {}, 870.0), 4));
    state.SetItemsProcessed(state.iterations());
}

// Members are destroyed in reverse order, so the client, which is given the address of `loc`, goes
// before `loc` and before the fake it talks to. Keep `cliente` declared last.
struct MundoPix {
    test::PspFake psp;
    pix::PixCDLoc loc;
    std::unique_ptr<pix::PixPSPItau> cliente;
    MundoPix()
    {
        // Only the receiver is copied. The environment is set on this object's own `loc`, so the
        // shared one behind Recebedor() stays as it was.
        loc.recebedor = Recebedor().recebedor;
        loc.ambiente = pix::Ambiente::Producao;
        // All three addresses are the fake's, so requests stay on the loopback even though the
        // environment is set to Producao.
        cliente = std::make_unique<pix::PixPSPItau>(
            &loc, pix::HostsItau{psp.Url(), psp.Url(), psp.Url(), test::TestPki::Get().caPem});
        cliente->SetClientID(QStringLiteral("cliente-341"));
        cliente->SetClientSecret(QStringLiteral("segredo do cliente +&="));
        // The bare loop loads this same PFX and password, so both sides present the same identity
        // in the handshake.
        cliente->SetArquivoPFX(test::TestPki::Get().clientPfx);
        cliente->SetSenhaPFX(test::TestPki::Get().password);
    }
};

// A function-local static is built on the first call, which comes after main has created the
// QCoreApplication. At namespace scope it would be built before main.
MundoPix& Pix()
{
    static MundoPix mundo;
    return mundo;
}

void BM_LocationPeloCliente(benchmark::State& state)
{
    // The endpoint is made before the loop, so only CriarLocation is timed.
    pix::EndPointLoc ep(*Pix().cliente);
    for (auto _ : state)
        if (!ep.CriarLocation({}))
            state.SkipWithError("location recusada");
    state.SetItemsProcessed(state.iterations());
}

// A POST with a new manager each time (a TLS handshake a request).
int PostSozinho(const QUrl& url, const QByteArray& corpo, const QList<QPair<QByteArray, QByteArray>>& headers,
                const net::ClientCertificate* certificado)
{
    // The manager lives for one call, so no connection is left open for the next post to reuse.
    QNetworkAccessManager manager;
    QNetworkRequest pedido(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // This replaces the CA list in the local copy of the configuration, so the fake's certificate
    // is checked against the test CA and the process default is untouched.
    tls.setCaCertificates(QSslCertificate::fromPath(test::TestPki::Get().caPem));
    // The PIX loop passes a certificate for mutual TLS. The slip loop passes null and sends its
    // identification in headers instead.
    if (certificado) {
        tls.setLocalCertificate(certificado->Certificate());
        tls.setPrivateKey(certificado->Key());
    }
    pedido.setSslConfiguration(tls);
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    for (const auto& [nome, valor] : headers)
        pedido.setRawHeader(nome, valor);
    // The reply is declared after the manager and so is deleted first. A reply still alive when
    // its manager goes would be deleted by it as a child, and then again by this pointer.
    std::unique_ptr<QNetworkReply> resposta(manager.post(pedido, corpo));
    QEventLoop loop;
    // The post runs asynchronously, so the quit connection has to be in place before the loop
    // starts waiting.
    QObject::connect(resposta.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP answer the attribute is an invalid QVariant and the result is 0, which fails
    // the caller's comparison with 201.
    return resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void BM_LocationQNetworkAccessManagerSozinho(benchmark::State& state)
{
    pix::EndPointLoc ep(*Pix().cliente);
    ep.CriarLocation({});  // a token for the bare loop to carry
    // Loaded once, outside the loop, so that reading the PFX is not part of the figure.
    const auto certificado = net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    const QUrl url(Pix().psp.Url() + QStringLiteral("/pix_recebimentos/v2/loc"));
    // The token is read once, after the client's call above, and each post of the run carries it.
    const QList<QPair<QByteArray, QByteArray>> headers{{"Authorization", "Bearer " + Pix().psp.TokenAtual()}};
    for (auto _ : state)
        if (PostSozinho(url, "{\"tipoCob\" : \"cob\"}", headers, &certificado) != 201)
            state.SkipWithError("location recusada");
    state.SetItemsProcessed(state.iterations());
}

struct MundoBoleto {
    test::StandInDb db;
    test::PlugBoletoFake servico;
    boleto::ConfiguracaoPlugBoleto config;
    MundoBoleto()
    {
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-PAYMENTS-BENCH");
        server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-PAYMENTS-BENCH"));
        config.urlApiHomologacao = config.urlPdfHomologacao = servico.Url();
        config.cnpjSoftwareHouse = QString::fromLatin1(test::PlugBoletoFake::CnpjSh());
        config.tokenSoftwareHouse = QString::fromLatin1(test::PlugBoletoFake::TokenSh());
        config.cnpjCedentePadrao = QStringLiteral("11222333000181");
        config.rede.caBundle = test::TestPki::Get().caPem;
        // A single arg() replaces each %1, so i = 0 gives key 10000 with numbers B10000 and
        // N10000, and i = 199 gives key 10199.
        for (int i = 0; i < 200; ++i)
            db.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                                           "CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, "
                                           "NUMERO_TITULO_BANCO, SEQ_CONTA_CORRENTE_DEFAULT, DESCONTO_ABATIMENTO, "
                                           "VALOR_MULTA, DIAS_PROTESTO) VALUES (%1, 2, 501, 'B%1', TRUNC(SYSDATE), "
                                           "TRUNC(SYSDATE) + 30, 100.5, 'N%1', 2, 0, 2.01, 0)")
                                .arg(10000 + i));
    }
};

MundoBoleto& Boleto()
{
    static MundoBoleto mundo;
    return mundo;
}

void BM_Inclusao200TitulosPeloCliente(benchmark::State& state)
{
    MundoBoleto& m = Boleto();
    data::Query titulos, observacoes;
    titulos.SetDatabase(&m.db.Db());
    observacoes.SetDatabase(&m.db.Db());
    observacoes.SQL().SetText(QStringLiteral("SELECT 'Não receber após o vencimento.' OBSERVACAO_BOLETO FROM DUAL"));
    // The lower bound matches the first key inserted by MundoBoleto. The two certificate columns
    // are constants, zero days and a null date, since the title table is not asked for them.
    titulos.SQL().SetText(QStringLiteral(
        "SELECT SEQUENCIAL_TITULO_RECEBER, ID_INTEGRACAO_PLUGBOLETO, NUMERO_TITULO_BANCO, SEQ_CONTA_CORRENTE_DEFAULT, "
        "DESCONTO_ABATIMENTO, VALOR_MULTA, DIAS_PROTESTO, VALOR, 0 certificado_boleto_dias_aviso, "
        "CAST(NULL AS DATE) certificado_boleto_vencimento FROM VORNA_FIN.TITULO_RECEBER "
        "WHERE SEQUENCIAL_TITULO_RECEBER >= 10000 ORDER BY SEQUENCIAL_TITULO_RECEBER"));
    boleto::PlugBoleto cliente(m.db.Db(), m.config);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass must start with titles that have no integration id. The update comes before
        // the reopening so that the query reads the cleared values, and both stay outside the
        // timed part.
        m.db.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL"));
        titulos.Close();
        titulos.Open();
        state.ResumeTiming();
        cliente.IncluirBoletos(titulos, observacoes, [](const QString&, const QColor&) {});
    }
    // An item is a title, not a pass: three iterations count as 600 items, the same unit as in the
    // bare loop.
    state.SetItemsProcessed(state.iterations() * 200);
}

void BM_Inclusao200TitulosQNetworkAccessManagerSozinho(benchmark::State& state)
{
    MundoBoleto& m = Boleto();
    const QUrl url(m.servico.Url() + QStringLiteral("/api/v1/boletos/lote"));
    const QList<QPair<QByteArray, QByteArray>> headers{{"cnpj-sh", test::PlugBoletoFake::CnpjSh()},
                                                        {"token-sh", test::PlugBoletoFake::TokenSh()},
                                                        {"cnpj-cedente", "11222333000181"}};
    // One request per title, with a one-element array as its body, from N0 to N199, and no client
    // certificate.
    for (auto _ : state)
        for (int i = 0; i < 200; ++i)
            PostSozinho(url, "[{\"TituloNossoNumero\":\"N" + QByteArray::number(i) + "\"}]", headers, nullptr);
    state.SetItemsProcessed(state.iterations() * 200);
}

} // namespace

// The two BR Code benchmarks do no network work, so they keep the library's default timing and its
// own choice of iteration count.
BENCHMARK(BM_BrCodeDinamico);
BENCHMARK(BM_BrCodeComImagemQr);
// Most of an exchange is spent waiting, which CPU time would miss, so the rates are taken from
// wall-clock time.
BENCHMARK(BM_LocationPeloCliente)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_LocationQNetworkAccessManagerSozinho)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Each pass already covers 200 titles, so the count is fixed at three passes instead of being left
// to a minimum time.
BENCHMARK(BM_Inclusao200TitulosPeloCliente)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Inclusao200TitulosQNetworkAccessManagerSozinho)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A main of its own is needed because the network managers and event loops require a
// QCoreApplication that exists before the first benchmark runs.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
