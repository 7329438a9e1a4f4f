// A batch of 50 CT-e of layout 3.00 through the manager client against the
// manager server fake: the batch posted and read back, its consultation's 50
// answer lines read into return records (CT-e per second); beside a bare
// QNetworkAccessManager loop posting the same batch and asking the same
// consultation of the same fake.
#include "edoc/cte/tx2_cte.h"
#include "edoc/manager_cliente.h"
#include "edoc/tx2.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

// One ServidorBench holds the batch text, the fake server, the configured client and the
// ready-made requests, and both benchmarks share it. Each iteration posts the batch and then asks
// for it by its number. The first benchmark does so through the client and reads each answer line
// into a record; the second sends prepared bytes and only counts line breaks. Both end in CT-e per
// second.
constexpr int kCTes = 50;
const QString kLote = QStringLiteral("7777");
// Both benchmarks ask for this one list of columns, so the fake has the same answer to build for
// each.
const QString kCampos = QStringLiteral(
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,dtCancelamento,dtAutorizacao,nct,serie,nprotcanc,"
    "xmlcteautorizado");

// The demo's 3.00 CT-e written once from the stand-in, then numbered 50
// times over: the batch's text as the send posts it.
QString Lote()
{
    // The database lives only while the CT-e is written; the text returned does not depend on it.
    test::StandInDb banco;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    edoc::cte::TCTe cte;
    cte.id_cte = 7604;
    edoc::cte::MontarTX2CTe(cte, edoc::cte::CaminhoCTe::Servidor, log);
    // The batch header appears once, ahead of the lines of all the CT-e.
    QStringList texto{edoc::tx2::kFormato, QStringLiteral("incluirenviCTe"), QStringLiteral("idLote=") + kLote,
                      QStringLiteral("versao=3.00"), QStringLiteral("salvarenviCTe")};
    for (int i = 0; i < kCTes; ++i) {
        // The first 34 characters of the original key are kept and the index fills the last 10, so
        // copy 7 ends in 0000000007. The key keeps its 44 digits and no two copies share one.
        const QString chave = cte.chave_acesso.left(34) + QString::number(i).rightJustified(10, u'0');
        // The line is taken by value: changing it leaves the original CT-e intact for the next
        // copy. Only the key and the number are replaced, the number running from 9000 to 9049.
        for (QString linha : *cte.CTe) {
            if (linha.startsWith(QStringLiteral("id_3=")))
                linha = QStringLiteral("id_3=CTe") + chave;
            else if (linha.startsWith(QStringLiteral("nCT_12=")))
                linha = QStringLiteral("nCT_12=") + QString::number(9000 + i);
            texto << linha;
        }
    }
    return edoc::tx2::Texto(texto);
}

struct ServidorBench {
    // The members with initializers are ready before this body runs, so the fake can already be
    // asked for its host and port. The group, user, password and CNPJ set here must match those
    // the fake was built with.
    ServidorBench()
    {
        edoc::ConfiguracaoManager c;
        c.host = servidor.Host();
        c.porta = servidor.Porta();
        c.grupo = QStringLiteral("SERRA_AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = QStringLiteral("bench");
        c.delimitador = QStringLiteral("|");
        c.cnpj = QStringLiteral("11222333000181");
        cliente.Configura(c);
        cliente.DefineLimites({5000, 30000});
        filtro = edoc::FiltroConsulta({{QStringLiteral("lote"), kLote}});
        const QByteArray base = servidor.Host().toUtf8() + ':' + servidor.Porta().toUtf8();
        envia = QUrl(QString::fromUtf8(base + "/ManagerAPIWeb/cte/envia"));
        // The query is already encoded when it is joined to the address, so it is read with
        // fromEncoded; treating it as plain text could encode it a second time. Building it here
        // keeps that cost out of the plain loop.
        consulta = QUrl::fromEncoded(base + "/ManagerAPIWeb/cte/consulta?" +
                                         edoc::ConsultaManager({{QStringLiteral("Campos"), kCampos},
                                                                {QStringLiteral("Visao"), QStringLiteral("TspdCTe")},
                                                                {QStringLiteral("Filtro"), filtro, true}}),
                                     QUrl::StrictMode);
        cookie = edoc::CookieManager(c);
        corpo = edoc::FormularioManager({{QStringLiteral("arquivo"), lote}});
    }
    // Members are initialized in the order they are declared: the batch is written, and its
    // database closed, before the fake is created.
    const QString lote = Lote();
    test::ManagerServidorFake servidor{QStringLiteral("11222333000181"), QStringLiteral("SERRA_AZUL"),
                                       QStringLiteral("integra"), QStringLiteral("bench")};
    edoc::ClienteManager cliente;
    QString filtro;
    QUrl envia;
    QUrl consulta;
    QByteArray cookie;
    QByteArray corpo;
};

ServidorBench& Servidor()
{
    static ServidorBench servidor;
    return servidor;
}

void BM_LoteCTeServidor(benchmark::State& state)
{
    ServidorBench& s = Servidor();
    for (auto _ : state) {
        // The post must come first, since the consultation filters by the number of the batch just
        // sent. Each iteration sends the same batch again.
        s.cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/envia"), {{QStringLiteral("arquivo"), s.lote}});
        const QString resposta = s.cliente.Get(QStringLiteral("/ManagerAPIWeb/cte/consulta"),
                                               {{QStringLiteral("Campos"), kCampos},
                                                {QStringLiteral("Visao"), QStringLiteral("TspdCTe")},
                                                {QStringLiteral("Filtro"), s.filtro, true}});
        int autorizados = 0;
        // Each line is copied because remove changes it in place. A record whose situation is A
        // adds 1, so a whole batch gives exactly 50.
        for (QString linha : resposta.split(u'\n'))
            autorizados += edoc::LerRetornoConsulta(linha.remove(u'\r'), 1, QStringLiteral("|"), edoc::AbaManager::CTe)
                               .situacao == u"A";
        if (autorizados != kCTes)
            state.SkipWithError("the batch did not come back whole");
    }
    state.SetItemsProcessed(state.iterations() * kCTes);
}
BENCHMARK(BM_LoteCTeServidor)->UseRealTime();

QByteArray Espera(QNetworkReply* reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, so the loop is entered only while
    // it is still pending. The reply stays with the caller, who must free it.
    if (!reply->isFinished())
        loop.exec();
    return reply->readAll();
}

void BM_QNetworkAccessManagerLote(benchmark::State& state)
{
    ServidorBench& s = Servidor();
    QNetworkAccessManager manager;
    for (auto _ : state) {
        QNetworkRequest post(s.envia);
        post.setRawHeader("Cookie", s.cookie);
        post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // The manager leaves finished replies to its caller; the unique_ptr frees this one at the
        // end of the iteration.
        std::unique_ptr<QNetworkReply> enviado(manager.post(post, s.corpo));
        Espera(enviado.get());
        QNetworkRequest get(s.consulta);
        get.setRawHeader("Cookie", s.cookie);
        std::unique_ptr<QNetworkReply> lido(manager.get(get));
        // Fifty lines separated by line breaks hold 49 of them, with none after the last. An empty
        // answer counts zero and is reported as an error.
        if (Espera(lido.get()).count('\n') != kCTes - 1)
            state.SkipWithError("the batch did not come back whole");
    }
    state.SetItemsProcessed(state.iterations() * kCTes);
}
BENCHMARK(BM_QNetworkAccessManagerLote)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The batch and the fake are built here, once the application object exists and before any
    // benchmark is timed.
    Servidor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
