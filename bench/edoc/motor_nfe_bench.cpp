// The native NF-e engine at volume: a 50-note lot of 30-item notes from its
// TX2 text to the validated, signed enviNFe (notes per second), beside the
// plain baseline of the same finished XML: each note signed by xmlsec called
// directly (the key read once), the signed lot parsed by libxml2 and validated
// against the national schema, its output byte for byte the engine's;
// and the engine's two phases the baseline does not have.
#include "assinatura_plana.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/leiaute_escrita.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/lote_tx2.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <stdexcept>

using namespace ne;
using namespace ne::edoc::nativo;

namespace {

// The national packages kept beside the samples.
constexpr const char* kPastaEsquemas = NE_SAMPLES_DIR "/../schemas";
constexpr int kNotas = 50;
constexpr int kItens = 30;

QString Lote()
{
    QStringList tx2{QStringLiteral("NumLote=1"), QStringLiteral("Formato=tx2")};
    for (int numero = 1; numero <= kNotas; ++numero)
        tx2 << NotaTX2(numero, 3, std::vector<ItemDeTeste>(kItens, {kIcmsNormal00, QStringLiteral("01")}), {});
    return tx2.join(QStringLiteral("\r\n"));
}

const net::ClientCertificate& Certificado()
{
    static const net::ClientCertificate certificado =
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    return certificado;
}

void BM_MotorTx2ParaEnviNFeAssinadoEValidado(benchmark::State& state)
{
    const QString tx2 = Lote();
    for (auto _ : state) {
        const LoteTX2 lote = LerLoteTX2(tx2, LeiauteEscrita::NFe400().Dicionario());
        std::vector<NotaNFe> notas = EscreveNotasNFe(lote);
        AssinaNotas(notas, Certificado());
        const QByteArray enviNFe = EnvelopeEnviNFe(QStringLiteral("1"), false, notas);
        ValidaEnviNFe(enviNFe, notas);
        benchmark::DoNotOptimize(enviNFe.data());
    }
    state.counters["notas/s"] = benchmark::Counter(double(kNotas), benchmark::Counter::kIsIterationInvariantRate);
}

// The engine's own work beyond the baseline's, phase by phase: the TX2 read,
// and the notes written from it (keys checked, every value fitted to its type).
void BM_MotorSoLeituraDoTx2(benchmark::State& state)
{
    const QString tx2 = Lote();
    for (auto _ : state)
        benchmark::DoNotOptimize(LerLoteTX2(tx2, LeiauteEscrita::NFe400().Dicionario()).documentos.size());
    state.counters["notas/s"] = benchmark::Counter(double(kNotas), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MotorSoEscritaDasNotas(benchmark::State& state)
{
    const LoteTX2 lote = LerLoteTX2(Lote(), LeiauteEscrita::NFe400().Dicionario());
    for (auto _ : state)
        benchmark::DoNotOptimize(EscreveNotasNFe(lote).size());
    state.counters["notas/s"] = benchmark::Counter(double(kNotas), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BaseXmlsecELibxml2DoXmlPronto(benchmark::State& state)
{
    // The finished notes, unsigned, as the baseline starts from them.
    const std::vector<NotaNFe> prontas = EscreveNotasNFe(LerLoteTX2(Lote(), LeiauteEscrita::NFe400().Dicionario()));
    const bench::AssinaturaPlana assinatura(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    std::vector<NotaNFe> doMotor = prontas;
    AssinaNotas(doMotor, Certificado());
    if (assinatura.Assina(prontas.front().xml, "infNFe") != doMotor.front().xml) {
        state.SkipWithError("the baseline does not sign as the engine does");
        return;
    }
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(
        QFile::encodeName(QString::fromUtf8(kPastaEsquemas) + QStringLiteral("/") + kPacoteNFe +
                          QStringLiteral("/enviNFe_v4.00.xsd"))
            .constData());
    xmlSchemaPtr esquema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!esquema)
        throw std::runtime_error("enviNFe schema unreadable");
    for (auto _ : state) {
        QByteArray enviNFe = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                             "<indSinc>0</indSinc>";
        for (const NotaNFe& nota : prontas)
            enviNFe += assinatura.Assina(nota.xml, "infNFe");
        enviNFe += "</enviNFe>";
        xmlDocPtr doc = xmlReadMemory(enviNFe.constData(), int(enviNFe.size()), "enviNFe.xml", nullptr, XML_PARSE_NONET);
        xmlSchemaValidCtxtPtr validacao = xmlSchemaNewValidCtxt(esquema);
        const int resultado = xmlSchemaValidateDoc(validacao, doc);
        xmlSchemaFreeValidCtxt(validacao);
        xmlFreeDoc(doc);
        if (resultado != 0)
            state.SkipWithError("the baseline lot does not validate");
    }
    xmlSchemaFree(esquema);
    state.counters["notas/s"] = benchmark::Counter(double(kNotas), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_MotorTx2ParaEnviNFeAssinadoEValidado)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaseXmlsecELibxml2DoXmlPronto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotorSoLeituraDoTx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotorSoEscritaDasNotas)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("NE_EDOC_PASTA_ESQUEMAS", kPastaEsquemas);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
