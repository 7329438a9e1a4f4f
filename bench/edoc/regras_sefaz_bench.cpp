// The loopback SEFAZ's own form and business checks of a signed lot of 50
// notes of 30 items (editing characters, then every rule family of each
// note), beside the national schema validation the same SEFAZ runs on the
// same lot (parse and validate, the schema read once): the checks must not
// weigh on the e-document tests beside what they already pay.
#include "../ratios.h"

#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "fakes/sefaz_regras.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"

#include <QCoreApplication>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace ne;
using namespace ne::edoc::nativo;

namespace {

// One signed lot is built on first use and shared by two benchmarks that only read it.
// BM_RegrasDoSefaz runs the editing-character check over the whole envelope and then the rules
// over each note cut from it; BM_EsquemaDoLote parses and validates the same envelope with
// libxml2. Both report notes per second, and main pairs them in the ratio report.
constexpr const char* kPastaEsquemas = NE_SAMPLES_DIR "/../schemas";
constexpr int kNotas = 50;
constexpr int kItens = 30;

// The signed lot as the engine sends it, and its notes.
struct Lote {
    QByteArray enviNFe;
    // Each entry is a slice of enviNFe from its opening to its closing NFe tag, so the rules see
    // the same signed bytes that the envelope carries.
    std::vector<QByteArray> notas;
};

const Lote& LoteAssinado()
{
    // Writing, signing and wrapping happen once, on the first call, which both benchmarks make
    // before their timed loop.
    static const Lote lote = [] {
        QStringList tx2{QStringLiteral("NumLote=1"), QStringLiteral("Formato=tx2")};
        for (int numero = 1; numero <= kNotas; ++numero)
            tx2 << NotaTX2(numero, 3, std::vector<ItemDeTeste>(kItens, {kIcmsNormal00, QStringLiteral("01")}), {});
        std::vector<NotaNFe> notas =
            EscreveNotasNFe(LerLoteTX2(tx2.join(QStringLiteral("\r\n")), LeiauteEscrita::NFe400().Dicionario()));
        const net::ClientCertificate certificado =
            net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
        AssinaNotas(notas, certificado);
        Lote l;
        l.enviNFe = EnvelopeEnviNFe(QStringLiteral("1"), false, notas);
        // The search ends when indexOf returns -1. The 6 is the length of the closing tag: a note
        // opening at 200 whose closing tag starts at 900 gives fim = 906, a slice of 706 bytes,
        // and the next search starts at 906. The space after "<NFe" makes the match a tag that has
        // attributes.
        for (qsizetype inicio = 0; (inicio = l.enviNFe.indexOf("<NFe ", inicio)) >= 0;) {
            const qsizetype fim = l.enviNFe.indexOf("</NFe>", inicio) + 6;
            l.notas.push_back(l.enviNFe.mid(inicio, fim - inicio));
            inicio = fim;
        }
        return l;
    }();
    return lote;
}

test::regras::Contexto Contexto()
{
    test::regras::Contexto c;
    c.servico = QStringLiteral("NFeAutorizacao");
    // The CNPJ comes from the same test PKI whose certificate signed the lot, so signer and
    // context agree.
    c.cnpjCertificado = test::TestPki::Get().cnpj;
    // Every key asked about is answered as having no EPEC registered.
    c.epecRegistrado = [](const QString&) { return false; };
    return c;
}

void BM_RegrasDoSefaz(benchmark::State& state)
{
    const Lote& lote = LoteAssinado();
    const test::regras::Contexto contexto = Contexto();
    for (auto _ : state) {
        benchmark::DoNotOptimize(test::regras::CaracteresDeEdicao(lote.enviNFe));
        for (const QByteArray& nota : lote.notas)
            benchmark::DoNotOptimize(test::regras::Nota(nota, contexto));
    }
    // The constant 50 is multiplied by the iterations and divided by the time: a lot checked in 20
    // ms reads as 2,500 notes per second.
    state.counters["notas/s"] = benchmark::Counter(double(kNotas), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EsquemaDoLote(benchmark::State& state)
{
    const Lote& lote = LoteAssinado();
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(
        QFile::encodeName(QString::fromUtf8(kPastaEsquemas) + u'/' + kPacoteNFe + QStringLiteral("/enviNFe_v4.00.xsd"))
            .constData());
    // The schema is parsed once, outside the timing. It does not depend on the parser context,
    // which can be freed straight away.
    xmlSchemaPtr esquema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!esquema)
        throw std::runtime_error("enviNFe schema unreadable");
    for (auto _ : state) {
        // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it parses.
        xmlDocPtr doc = xmlReadMemory(lote.enviNFe.constData(), int(lote.enviNFe.size()), "enviNFe.xml", nullptr,
                                      XML_PARSE_NONET);
        xmlSchemaValidCtxtPtr validacao = xmlSchemaNewValidCtxt(esquema);
        // Zero means valid. A lot that could not be parsed arrives as a null document and gives
        // -1, so the check below covers that case as well.
        const int resultado = xmlSchemaValidateDoc(validacao, doc);
        xmlSchemaFreeValidCtxt(validacao);
        xmlFreeDoc(doc);
        if (resultado != 0)
            state.SkipWithError("the lot does not validate");
    }
    xmlSchemaFree(esquema);
    state.counters["notas/s"] = benchmark::Counter(double(kNotas), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("RegrasDoSefaz50/lote", BM_RegrasDoSefaz)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EsquemaDoLote50/lote", BM_EsquemaDoLote)->UseRealTime()->Unit(benchmark::kMillisecond);
    ne::bench::RatioReport report({{"RegrasDoSefaz50", "EsquemaDoLote50", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
