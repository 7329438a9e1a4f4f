// The demo CT-e 4.00 through the native engine: from its rows on the
// stand-in to the TX2 (kept with the CT-e) and the written, signed and
// schema-checked CT-e (CT-e per second); the engine's part alone from the
// finished TX2; and the plain baseline of xmlsec signing the finished XML.
#include "edoc/cte/escritor_cte.h"
#include "edoc/cte/tx2_cte.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

using namespace ne;
using namespace ne::edoc::cte;

namespace {

// The national packages kept beside the samples.
constexpr const char* kPastaEsquemas = NE_SAMPLES_DIR "/../schemas";
constexpr int kCTe = 7601;

test::StandInDb& Banco()
{
    static test::StandInDb banco;
    return banco;
}

const net::ClientCertificate& Certificado()
{
    // The test authority is made by openssl as the program starts, on a
    // clock that may run ahead of the process's own: the validity is not
    // what is measured.
    static const net::ClientCertificate certificado = net::ClientCertificate::Load(
        test::TestPki::Get().clientPfx, test::TestPki::Get().password, QDateTime::currentDateTime().addDays(1));
    return certificado;
}

QStringList TX2()
{
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    TCTe cte;
    cte.id_cte = kCTe;
    MontarTX2CTe(cte, CaminhoCTe::Componente, log);
    return *cte.CTe;
}

// The database, the test authority and the schemas are made or read once,
// before any measurement.
void Prepara()
{
    Banco();
    CTeEscrito cte = EscreveCTe400(TX2());
    AssinaCTe(cte, Certificado());
    ValidaCTe400(cte);
}

void BM_CTeDasLinhasAoAssinadoEValidado(benchmark::State& state)
{
    Prepara();
    for (auto _ : state) {
        CTeEscrito cte = EscreveCTe400(TX2());
        AssinaCTe(cte, Certificado());
        ValidaCTe400(cte);
        benchmark::DoNotOptimize(cte.xml.data());
    }
    state.counters["CT-e/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The engine's own part: the finished TX2 to the signed, checked CT-e.
void BM_MotorCTeDoTX2AoAssinadoEValidado(benchmark::State& state)
{
    Prepara();
    const QStringList tx2 = TX2();
    for (auto _ : state) {
        CTeEscrito cte = EscreveCTe400(tx2);
        AssinaCTe(cte, Certificado());
        ValidaCTe400(cte);
        benchmark::DoNotOptimize(cte.xml.data());
    }
    state.counters["CT-e/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BaseXmlsecAssinaCTePronto(benchmark::State& state)
{
    Prepara();
    const QByteArray pronto = EscreveCTe400(TX2()).xml;
    for (auto _ : state)
        benchmark::DoNotOptimize(net::SignEnveloped(pronto, "infCte", Certificado()).data());
    state.counters["CT-e/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_CTeDasLinhasAoAssinadoEValidado)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotorCTeDoTX2AoAssinadoEValidado)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaseXmlsecAssinaCTePronto)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("NE_EDOC_PASTA_ESQUEMAS", kPastaEsquemas);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
