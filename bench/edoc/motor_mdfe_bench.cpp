// A manifest of 1 000 documents through the native MDF-e engine, from its
// TX2 to the written and signed MDF-e, and on to the schema-checked one
// (manifests per second), beside the plain baseline of pugixml writing the
// same tree and xmlsec, called directly with the key read once, signing it,
// with no conversion and no validation; the ratios end the report.
#include "../ratios.h"
#include "assinatura_plana.h"
#include "edoc/nativo/escritor_mdfe.h"
#include "edoc/nativo/escritor_nfe.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <pugixml.hpp>

#include <benchmark/benchmark.h>

#include <sstream>

using namespace ne;
using namespace ne::edoc::nativo;

namespace {

constexpr const char* kPastaEsquemas = NE_SAMPLES_DIR "/../schemas";
constexpr int kDocumentos = 1000;

const net::ClientCertificate& Certificado()
{
    // The test authority is made as the program starts, on a clock that may
    // run ahead of the process's own: the validity is not what is measured.
    static const net::ClientCertificate certificado = net::ClientCertificate::Load(
        test::TestPki::Get().clientPfx, test::TestPki::Get().password, QDateTime::currentDateTime().addDays(1));
    return certificado;
}

// The bare fixture of the engine's tests with 1 000 NF-e unloaded in its town.
const QStringList& TX2()
{
    static const QStringList texto = [] {
        QFile arquivo(QStringLiteral(NE_MDFE_FIXTURES_DIR "/simples.tx2"));
        arquivo.open(QIODevice::ReadOnly);
        const QString chave43 = QStringLiteral("4226121122233300018158001000008030100123457");
        QString t = QString::fromUtf8(arquivo.readAll())
                        .replace(QStringLiteral("@CHAVE@"), chave43 + QString::number(DigitoVerificadorChave(chave43)))
                        .replace(QStringLiteral("@NUMERO@"), QStringLiteral("8030"))
                        .replace(QStringLiteral("@CODIGO@"), QStringLiteral("00123457"))
                        .replace(QStringLiteral("@DV@"), QString::number(DigitoVerificadorChave(chave43)))
                        .replace(QStringLiteral("@FORMA@"), QStringLiteral("1"))
                        .replace(QStringLiteral("qNFe_71=1"), QStringLiteral("qNFe_71=%1").arg(kDocumentos));
        QStringList linhas = t.split(u'\n');
        const int depois = int(linhas.indexOf(QStringLiteral("salvarinfNFe"))) + 1;
        QStringList documentos;
        for (int i = 1; i < kDocumentos; ++i)
            documentos << QStringLiteral("incluirinfNFe")
                       << QStringLiteral("chNFe_58=4226121122233300018155001%1").arg(i, 19, 10, QLatin1Char('0'))
                       << QStringLiteral("salvarinfNFe");
        for (int i = documentos.size() - 1; i >= 0; --i)
            linhas.insert(depois, documentos[i]);
        return linhas;
    }();
    return texto;
}

void Prepara()
{
    MDFeEscrito mdfe = EscreveMDFe300(TX2(), &Certificado());
    AssinaMDFe(mdfe, Certificado());
    ValidaMDFe300(mdfe);
}

void BM_MotorMDFe(benchmark::State& state)
{
    Prepara();
    for (auto _ : state) {
        MDFeEscrito mdfe = EscreveMDFe300(TX2(), &Certificado());
        AssinaMDFe(mdfe, Certificado());
        ValidaMDFe300(mdfe);
        benchmark::DoNotOptimize(mdfe.xml.data());
    }
    state.counters["MDF-e/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The road to the signed manifest alone, as the baseline goes.
void BM_MotorMDFeAssinado(benchmark::State& state)
{
    Prepara();
    for (auto _ : state) {
        MDFeEscrito mdfe = EscreveMDFe300(TX2(), &Certificado());
        AssinaMDFe(mdfe, Certificado());
        benchmark::DoNotOptimize(mdfe.xml.data());
    }
    state.counters["MDF-e/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The same tree copied by pugixml, written out and signed.
void BM_PugixmlEXmlsec(benchmark::State& state)
{
    Prepara();
    const QByteArray escrito = EscreveMDFe300(TX2(), &Certificado()).xml;
    pugi::xml_document arvore;
    arvore.load_buffer(escrito.constData(), size_t(escrito.size()));
    const bench::AssinaturaPlana assinatura(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    for (auto _ : state) {
        pugi::xml_document copia;
        copia.append_copy(arvore.document_element());
        std::ostringstream saida;
        copia.print(saida, "", pugi::format_raw | pugi::format_no_declaration);
        benchmark::DoNotOptimize(assinatura.Assina(QByteArray::fromStdString(saida.str()), "infMDFe").data());
    }
    state.counters["MDF-e/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_MotorMDFe)->Name("MotorMDFe1000/docs")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MotorMDFeAssinado)->Name("MotorMDFeAssinado1000/docs")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PugixmlEXmlsec)->Name("PugixmlEXmlsec1000/docs")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("NE_EDOC_PASTA_ESQUEMAS", kPastaEsquemas);
    benchmark::Initialize(&argc, argv);
    ne::bench::RatioReport report(
        {{"MotorMDFeAssinado1000", "PugixmlEXmlsec1000", 1.5}, {"MotorMDFe1000", "PugixmlEXmlsec1000", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
