// The e-document manager's text at volume: the answer lines of a 50-note
// consultation read into return records (lines per second), and the field
// lines of a 129-column TX2 header row (lines per second); the manager
// client's key consultations against the manager server fake beside a bare
// QNetworkAccessManager loop asking the same of the same fake, once with one
// manager whose connection stays open and once with a new manager per
// request, as the client makes (requests per second).
#include "edoc/manager_cliente.h"
#include "edoc/tx2.h"
#include "fakes/manager_servidor_fake.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

// Measures two text routines on input built before the timed loop, and three ways of sending one
// key consultation to a local fake server. The request benchmarks share the ServidorBench that
// Servidor() builds on its first call, which must come after main has made the application. It
// holds the fake, a client set up for it, and the URL and cookie for the hand-made requests. Each
// answer's first characters are checked, so a refused consultation is not counted as a good one.
QStringList Consulta50()
{
    QStringList linhas;
    for (int i = 0; i < 50; ++i)
        linhas << QStringLiteral("1352500000%1|4225051122233300018155001000001%2100001234%3|100|Autorizado o uso da NF-e|"
                                 "AUTORIZADA|S|compras@cliente.com.br||07/05/2025 10:20:30|%2|1||123456789<nfeProc>"
                                 "<NFe>%4</NFe></nfeProc>")
                      .arg(i, 5, 10, QLatin1Char('0'))
                      .arg(1000 + i)
                      .arg(i % 10)
                      .arg(QString(2000, u'x'));
    return linhas;
}

void BM_LinhasDeConsulta(benchmark::State& state)
{
    const QStringList linhas = Consulta50();
    const auto descricao = [](const QString& letra) { return letra; };
    for (auto _ : state)
        for (const QString& linha : linhas)
            benchmark::DoNotOptimize(edoc::LerRetornoConsulta(linha, 1, QStringLiteral("|"), edoc::AbaManager::NFe, descricao));
    state.SetItemsProcessed(state.iterations() * linhas.size());
}
BENCHMARK(BM_LinhasDeConsulta);

void BM_CamposTX2(benchmark::State& state)
{
    edoc::tx2::LinhaTX2 linha;
    // Columns 0, 7, 14 and so on up to 126 are null, 19 of the 129. The others carry a line break
    // and a trailing space, so the writer meets empty and untidy values too.
    for (int i = 0; i < 129; ++i)
        linha.emplace_back(QStringLiteral("campo%1_B%2").arg(i).arg(i % 30),
                           i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("valor %1\r\n segunda linha ").arg(i)));
    linha.emplace_back(QStringLiteral("id_nota"), 1);
    qint64 escritas = 0;
    for (auto _ : state) {
        QStringList saida;
        edoc::tx2::EscreveCampos(saida, linha);
        // The rate counts the lines that came out, not the columns that went in; saida starts
        // empty in each pass.
        escritas += saida.size();
        benchmark::DoNotOptimize(saida);
    }
    state.SetItemsProcessed(escritas);
}
BENCHMARK(BM_CamposTX2);


const QString kChaveBench = QStringLiteral("42250511222333000181550010000012344000012344");

// The configuration must repeat the company, group, user and password the fake is given in its
// initialiser below. The fake is declared before the client, so it is destroyed after it.
struct ServidorBench {
    ServidorBench()
    {
        test::DocumentoManager d;
        d.chave = kChaveBench;
        d.protocolo = QStringLiteral("135250000012345");
        d.numero = QStringLiteral("1234");
        servidor.Adiciona(d);
        edoc::ConfiguracaoManager c;
        c.host = servidor.Host();
        c.porta = servidor.Porta();
        c.grupo = QStringLiteral("SERRA_AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = QStringLiteral("bench");
        c.delimitador = QStringLiteral("|");
        c.cnpj = QStringLiteral("11222333000181");
        cliente.Configura(c);
        cliente.DefineLimites({5000, 10000});
        filtro = edoc::FiltroConsulta({{QStringLiteral("chave"), kChaveBench}});
        // Asks by hand for the same three fields, filter and limit of 1 as BM_RequisicoesManager.
        // The text is taken as already encoded, so filtro must come in URL form.
        url = QUrl::fromEncoded(servidor.Host().toUtf8() + ':' + servidor.Porta().toUtf8() +
                                    "/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio%2Cchave%2Ccstat&Filtro=" +
                                    filtro.toUtf8(),
                                QUrl::StrictMode);
        cookie = edoc::CookieManager(c);
    }
    test::ManagerServidorFake servidor{QStringLiteral("11222333000181"), QStringLiteral("SERRA_AZUL"),
                                       QStringLiteral("integra"), QStringLiteral("bench")};
    edoc::ClienteManager cliente;
    QString filtro;
    QUrl url;
    QByteArray cookie;
};

ServidorBench& Servidor()
{
    static ServidorBench servidor;
    return servidor;
}

void BM_RequisicoesManager(benchmark::State& state)
{
    ServidorBench& s = Servidor();
    const QStringList campos = {QStringLiteral("nprotenvio"), QStringLiteral("chave"), QStringLiteral("cstat")};
    // nprotenvio is the first field asked for, so a good answer opens with the stored protocol
    // 135250000012345.
    for (auto _ : state)
        if (!s.cliente.Consulta(QStringLiteral("nfe"), campos, {}, s.filtro, 1).startsWith(u"135"))
            state.SkipWithError("unexpected answer");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequisicoesManager)->UseRealTime();

void ConsultasSozinhas(benchmark::State& state, bool novoACadaPedido)
{
    ServidorBench& s = Servidor();
    auto manager = std::make_unique<QNetworkAccessManager>();
    for (auto _ : state) {
        // Dropping the old manager drops its open connection, so each request pays for a new one.
        // The previous reply, a child of that manager, was already deleted when its pass ended.
        if (novoACadaPedido)
            manager = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(s.url);
        request.setRawHeader("Cookie", s.cookie);
        std::unique_ptr<QNetworkReply> reply(manager->get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that is already finished will not signal again, and the loop would wait for
        // ever.
        if (!reply->isFinished())
            loop.exec();
        if (!reply->readAll().startsWith("135"))
            state.SkipWithError("unexpected answer");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QNetworkAccessManagerConsultas(benchmark::State& state)
{
    ConsultasSozinhas(state, false);
}
BENCHMARK(BM_QNetworkAccessManagerConsultas)->UseRealTime();

void BM_QNetworkAccessManagerNovoACadaConsulta(benchmark::State& state)
{
    ConsultasSozinhas(state, true);
}
BENCHMARK(BM_QNetworkAccessManagerNovoACadaConsulta)->UseRealTime();

} // namespace

// The event loops and network classes need a QCoreApplication alive before the first benchmark
// runs.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
