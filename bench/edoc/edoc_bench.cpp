// The fiscal documents of the inbox at volume: the DANFE of a 990-item NF-e
// (pages per second and the process's peak memory), and a distribution
// answer of 50 documents unpacked and stored (documents per second), on the
// backend NE_TEST_BACKEND names.
#include "edoc/danfe.h"
#include "fakes/sefaz_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/sefaz_answers.h"
#include "support/stand_in_db.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace ne;

namespace {

QByteArray Amostra()
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray ComItens(const QByteArray& xml, int itens)
{
    const qsizetype inicio = xml.indexOf("<det nItem=\"1\"");
    const qsizetype fim = xml.indexOf("</det>", inicio) + 6;
    const QByteArray item = xml.mid(inicio, fim - inicio);
    QByteArray todos;
    for (int i = 1; i <= itens; ++i)
        todos += QByteArray(item).replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(i) + "\"");
    return xml.left(inicio) + todos + xml.mid(xml.lastIndexOf("</det>") + 6);
}

void BM_Danfe990Itens(benchmark::State& state)
{
    const QByteArray xml = ComItens(Amostra(), 990);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("danfe.pdf"));
    qint64 paginas = 0;
    for (auto _ : state) {
        edoc::ExportarDanfe(xml, pdf);
        QFile f(pdf);
        f.open(QIODevice::ReadOnly);
        paginas += QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.counters["pages"] = benchmark::Counter(double(paginas) / double(state.iterations()));
    state.counters["pages/s"] = benchmark::Counter(double(paginas), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = benchmark::Counter(double(uso.ru_maxrss) / 1024.0);
}
BENCHMARK(BM_Danfe990Itens)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Distribuicao50Documentos(benchmark::State& state)
{
    test::StandInDb banco;
    const QByteArray nfe = Amostra();
    std::vector<test::PackedDocument> documentos;
    for (int i = 0; i < 50; ++i)
        documentos.push_back({QStringLiteral("%1").arg(i + 1, 15, 10, QChar(u'0')), QStringLiteral("procNFe_v4.00.xsd"),
                              nfe});
    const QByteArray resposta =
        test::SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"), documentos);
    qint64 armazenados = 0;
    for (auto _ : state) {
        const net::RetornoDistribuicao lido = net::LerRetornoDistribuicao(resposta);
        data::Database& db = banco.Db();
        db.StartTransaction();
        for (const net::DocumentoDistribuido& d : lido.documentos) {
            data::Params p;
            p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(d.nsu);
            p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(d.xml));
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, TIPO_CONSULTA, ARQUIVO_XML) "
                                      "VALUES (VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, 'NFE', :XML)"),
                       p);
            ++armazenados;
        }
        db.Rollback();
    }
    state.counters["docs/s"] = benchmark::Counter(double(armazenados), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Distribuicao50Documentos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
