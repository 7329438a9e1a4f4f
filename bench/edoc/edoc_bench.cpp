// The fiscal documents of the inbox at volume: the DANFE of a 990-item NF-e
// (pages per second and the process's peak memory); the same DANFE as a PDF
// in memory beside the report engine's listing of 2 000 rows written the same
// way (same writer, resolution and compression), with what a page of each
// holds and the ratio of their pages per second; and a distribution
// answer of 50 documents unpacked and stored (documents per second), on the
// backend NE_TEST_BACKEND names.
#include "edoc/danfe.h"
#include "fakes/sefaz_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/sefaz_answers.h"
#include "platform/report/listing.h"
#include "platform/report/page_sink.h"
#include "support/stand_in_db.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ne;

namespace {

// Reads the file on each call, so the benchmarks call it before their loops.
QByteArray Amostra()
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray ComItens(const QByteArray& xml, int itens)
{
    // The first item is the pattern. Its closing tag is searched from the item's own start, and
    // the 6 takes in "</det>" itself.
    const qsizetype inicio = xml.indexOf("<det nItem=\"1\"");
    const qsizetype fim = xml.indexOf("</det>", inicio) + 6;
    const QByteArray item = xml.mid(inicio, fim - inicio);
    QByteArray todos;
    // replace() changes its object in place, so each turn works on a copy and the pattern keeps
    // its number 1 for the next.
    for (int i = 1; i <= itens; ++i)
        todos += QByteArray(item).replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(i) + "\"");
    // Everything from the first item to the end of the last is swapped for the copies, so the
    // sample's other items disappear. The note's totals stay as they were, since only the layout
    // is of interest.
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
        // Counts page objects in the raw PDF. The character after "/Page" must not be an s, which
        // leaves out the "/Pages" tree nodes; Latin-1 maps each byte to one character, so
        // compressed streams do no harm. Reading and counting are inside the measured time.
        paginas += QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    }
    rusage uso{};
    // ru_maxrss is in kilobytes on Linux, hence the division by 1024. It is the peak of the whole
    // process so far, and this benchmark is registered first so that the others do not raise it.
    getrusage(RUSAGE_SELF, &uso);
    state.counters["pages"] = benchmark::Counter(double(paginas) / double(state.iterations()));
    state.counters["pages/s"] = benchmark::Counter(double(paginas), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = benchmark::Counter(double(uso.ru_maxrss) / 1024.0);
}
BENCHMARK(BM_Danfe990Itens)->Unit(benchmark::kMillisecond)->Iterations(3);

// 990 items that differ as a real note's do: code, description, quantity and
// values per item; NCM, CFOP, unit and rate repeated.
QByteArray ItensDistintos(int itens)
{
    const QByteArray xml = Amostra();
    const qsizetype inicio = xml.indexOf("<det nItem=\"1\"");
    const qsizetype fim = xml.indexOf("</det>", inicio) + 6;
    const QByteArray item = xml.mid(inicio, fim - inicio);
    QByteArray todos;
    // Each search text must match the sample exactly, as replace() leaves the item unchanged
    // without a word when it finds nothing. Item 1 becomes code 141400007, "FOGAO 603 W LOTE 1",
    // quantity 2.5000, value 1013.11 and ICMS 172.21. The cents run from 10 to 98, so they keep
    // two digits.
    for (int i = 1; i <= itens; ++i) {
        const QByteArray n = QByteArray::number(i);
        todos += QByteArray(item)
                     .replace("nItem=\"1\"", "nItem=\"" + n + "\"")
                     .replace("<cProd>0141400002", "<cProd>" + QByteArray::number(141400000 + i * 7))
                     .replace("FOGAO 1800 W", "FOGAO " + QByteArray::number(600 + i * 3) + " W LOTE " + n)
                     .replace("<qCom>700.0000", "<qCom>" + QByteArray::number(i % 97 + 1) + ".5000")
                     .replace("<vProd>39021.85", "<vProd>" + QByteArray::number(1000 + i * 13) + "." +
                                                     QByteArray::number(10 + i % 89))
                     .replace("<vICMS>7695.11", "<vICMS>" + QByteArray::number(170 + i * 2) + ".21");
    }
    return xml.left(inicio) + todos + xml.mid(xml.lastIndexOf("</det>") + 6);
}

// The listing's own benchmark page: code, name and value of generated rows.
class LinhasGeradas : public report::RowSource {
public:
    // The cursor counts from 1, and the end is reached once it passes the total, so a total of
    // zero has no rows. Rows are computed when asked for, which keeps data access out of the
    // listing's time.
    explicit LinhasGeradas(int total) : total_(total) {}
    void First() override { linha_ = 1; }
    void Next() override { ++linha_; }
    bool Eof() const override { return linha_ > total_; }
    QStringList FieldNames() const override
    {
        return {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("VALOR")};
    }
    // Any name other than CODIGO and NOME gets the value, 34.70 for row 2, so a new column needs
    // its own test here.
    QVariant Value(const QString& campo) const override
    {
        if (campo == u"CODIGO")
            return linha_;
        if (campo == u"NOME")
            return QStringLiteral("Fornecedor de matéria-prima %1").arg(linha_);
        return linha_ * 17.35;
    }

private:
    int total_;
    int linha_ = 1;
};

int Listagem(report::PageSink& destino)
{
    // Declared before the report that is given its address, so the rows outlive it. The result of
    // Render is what PdfNaMemoria takes as the number of pages.
    LinhasGeradas linhas(2000);
    report::ListingReport listagem;
    listagem.Build({{QStringLiteral("Código"), QStringLiteral("CODIGO"), 20, Qt::AlignRight, Qt::AlignRight, {}},
                    {QStringLiteral("Nome"), QStringLiteral("NOME"), 90, Qt::AlignLeft, Qt::AlignLeft, {}},
                    {QStringLiteral("Valor"), QStringLiteral("VALOR"), 30, Qt::AlignRight, Qt::AlignRight,
                     QStringLiteral("#,##0.00")}},
                   &linhas);
    listagem.SetReportTitle(QStringLiteral("Listagem de fornecedores"));
    return listagem.Render(destino);
}

// Filled from two sides: PdfNaMemoria sets the page count during the run and MedianaReporter the
// times afterwards, both in seconds per iteration. Zero means not measured, and ImprimeRazao then
// prints nothing.
struct Pagina {
    double segundos = 0;  // median of the repetitions, CPU
    double real = 0;      // the same, wall clock
    int paginas = 0;
};
std::map<std::string, Pagina> paginas;  // "danfe", "listagem"

// Both documents pass through this one function, so sink, buffer and closing are the same and only
// desenho differs. It draws on the sink and returns its number of pages, which must be equal in
// each iteration, as the last one stands for all in the rate.
template <typename Desenho>
void PdfNaMemoria(benchmark::State& state, const std::string& nome, Desenho desenho)
{
    int total = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report::PdfSink sink(buffer, QStringLiteral("bench"));
        total = desenho(sink);
        // The document has to be closed before its size is read or its bytes are copied. The
        // buffer is declared before the sink so that it outlives it.
        sink.End();
        bytes = buffer.size();
        // NE_BENCH_PDF names a folder that keeps the last PDF, to look at.
        if (const QString pasta = qEnvironmentVariable("NE_BENCH_PDF"); !pasta.isEmpty()) {
            // This writing falls inside the measured time, so figures from a run with the variable
            // set are not comparable with the others.
            QFile arquivo(pasta + u'/' + QString::fromStdString(nome) + QStringLiteral(".pdf"));
            if (arquivo.open(QIODevice::WriteOnly))
                arquivo.write(buffer.data());
        }
    }
    state.counters["pages"] = total;
    state.counters["pdf_bytes"] = double(bytes);
    state.counters["pages/s"] = benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Each repetition stores the same count again under the key that MedianaReporter also uses.
    paginas[nome].paginas = total;
}

void BM_DanfePdfNaMemoria(benchmark::State& state)
{
    // The note is built once outside the loop, so only the reading of its XML and the drawing are
    // timed.
    const QByteArray xml = ItensDistintos(990);
    PdfNaMemoria(state, "danfe", [&](report::PageSink& sink) { return edoc::DesenharDanfe(xml, sink); });
}
void BM_ListagemPdfNaMemoria(benchmark::State& state)
{
    PdfNaMemoria(state, "listagem", [](report::PageSink& sink) { return Listagem(sink); });
}
// The layout alone (pages made, nothing drawn): what of the time is the
// engine's and what the PDF writer's.
void BM_DanfeSoLayout(benchmark::State& state)
{
    const QByteArray xml = ItensDistintos(990);
    for (auto _ : state) {
        report::PageCounter contador;
        // Keeps the compiler from dropping a call whose result is otherwise unused. The difference
        // between this time and that of BM_DanfePdfNaMemoria is what the PDF writer costs.
        benchmark::DoNotOptimize(edoc::DesenharDanfe(xml, contador));
    }
}
BENCHMARK(BM_DanfeSoLayout)->Unit(benchmark::kMillisecond)->MinTime(0.5);
// The repetitions are what make the library produce a median row. Without them MedianaReporter
// would find nothing and the ratio would not be printed.
BENCHMARK(BM_DanfePdfNaMemoria)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_ListagemPdfNaMemoria)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// What a page holds, on average: texts, lines and boxes, fonts.
double ConteudoDaPagina(const char* nome, const std::vector<report::PageModel>& modelos)
{
    size_t textos = 0, linhas = 0, tracos = 0, outros = 0, caracteres = 0;
    // Gathered over all pages and not per page: fonts with the same description count once in the
    // whole document.
    std::set<QString> fontes;
    for (const report::PageModel& pagina : modelos)
        for (const report::DrawnItem& item : pagina.items) {
            switch (item.kind) {
            case report::DrawnItem::Kind::Text:
                ++textos;
                // A text broken over several lines counts once as a text and once for each line.
                linhas += size_t(item.lines.size());
                caracteres += size_t(item.text.size());
                fontes.insert(item.font.toString());
                break;
            case report::DrawnItem::Kind::Line:
            case report::DrawnItem::Kind::Rectangle:
            case report::DrawnItem::Kind::RoundedRectangle:
                ++tracos;
                break;
            default:
                ++outros;
            }
        }
    // At least 1, so a document without pages gives zeros and not a division by zero.
    const double n = double(std::max<size_t>(1, modelos.size()));
    std::printf("  %-9s %3zu pages; a page: %5.0f texts (%5.0f lines, %6.0f characters), %4.0f lines and boxes, "
                "%2.0f other items; %zu fonts\n",
                nome, modelos.size(), double(textos) / n, double(linhas) / n, double(caracteres) / n,
                double(tracos) / n, double(outros) / n, fontes.size());
    return double(textos) / n;
}

class MedianaReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, means and deviations are passed over, so one median row is left for
            // each repeated benchmark.
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            // The function name comes without the suffixes for minimum time and repetitions, so it
            // can be compared whole. Renaming either function means changing it here too, or its
            // times stay at zero.
            const std::string nome = run.run_name.function_name;
            const std::string chave = nome == "BM_DanfePdfNaMemoria"      ? "danfe"
                                      : nome == "BM_ListagemPdfNaMemoria" ? "listagem"
                                                                          : "";
            if (chave.empty())
                continue;
            // The multiplier is the number of units in a second, 1000 for milliseconds, so an
            // adjusted time of 250 ms is stored as 0.25 s.
            const double unidade = benchmark::GetTimeUnitMultiplier(run.time_unit);
            paginas[chave].segundos = run.GetAdjustedCPUTime() / unidade;
            paginas[chave].real = run.GetAdjustedRealTime() / unidade;
        }
    }
};

void ImprimeRazao()
{
    const Pagina& danfe = paginas["danfe"];
    const Pagina& listagem = paginas["listagem"];
    // A filter on the command line can leave out either benchmark, and its zeros would end up as
    // divisors below.
    if (danfe.segundos <= 0 || listagem.segundos <= 0 || danfe.paginas == 0 || listagem.paginas == 0)
        return;
    std::printf("\nDANFE of 990 items beside the listing of 2 000 rows, PDF in memory (medians):\n");
    double textosDanfe = 0, textosListagem = 0;
    {
        // The pages are drawn once more into a collector, outside the measured runs, to count what
        // they hold. The block frees the DANFE's page models before the listing's are made.
        report::PageCollector coletor;
        edoc::DesenharDanfe(ItensDistintos(990), coletor);
        textosDanfe = ConteudoDaPagina("DANFE", coletor.Pages());
    }
    {
        report::PageCollector coletor;
        Listagem(coletor);
        textosListagem = ConteudoDaPagina("listing", coletor.Pages());
    }
    // Pages of one document over the seconds of one iteration: 60 pages in 0.25 s would be 240 a
    // second. A ratio above 1 means the DANFE is the faster of the two.
    const double cpuDanfe = danfe.paginas / danfe.segundos, cpuListagem = listagem.paginas / listagem.segundos;
    const double realDanfe = danfe.paginas / danfe.real, realListagem = listagem.paginas / listagem.real;
    std::printf("  pages/s CPU:  %.0f vs %.0f, %.2fx (goal >= 1.00)\n", cpuDanfe, cpuListagem, cpuDanfe / cpuListagem);
    std::printf("  pages/s real: %.0f vs %.0f, %.2fx\n", realDanfe, realListagem, realDanfe / realListagem);
    // A DANFE page holds about three times the listing's texts: the same
    // work a text is the ratio of texts per second.
    std::printf("  texts/s CPU:  %.0f vs %.0f, %.2fx\n", cpuDanfe * textosDanfe, cpuListagem * textosListagem,
                cpuDanfe * textosDanfe / (cpuListagem * textosListagem));
}

void BM_Distribuicao50Documentos(benchmark::State& state)
{
    // Built before the loop, so opening the database is not part of the measured time.
    test::StandInDb banco;
    const QByteArray nfe = Amostra();
    std::vector<test::PackedDocument> documentos;
    // The numbers run from 000000000000001 to 000000000000050 in fifteen digits, and all 50
    // documents carry the same XML.
    for (int i = 0; i < 50; ++i)
        documentos.push_back({QStringLiteral("%1").arg(i + 1, 15, 10, QChar(u'0')), QStringLiteral("procNFe_v4.00.xsd"),
                              nfe});
    // Status 138 is the answer that has documents. It is packed once here, so the loop measures
    // the unpacking and not the packing.
    const QByteArray resposta =
        test::SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"), documentos);
    qint64 armazenados = 0;
    for (auto _ : state) {
        const net::RetornoDistribuicao lido = net::LerRetornoDistribuicao(resposta);
        data::Database& db = banco.Db();
        // One transaction holds the 50 inserts and is rolled back at the end, so each iteration
        // finds the table as the first did and can insert the same keys again.
        db.StartTransaction();
        for (const net::DocumentoDistribuido& d : lido.documentos) {
            data::Params p;
            // The sequence number goes in as the key because it differs from document to document,
            // while the key inside the XML is the same in all of them.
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
    MedianaReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Runs last because it needs the medians of both documents, which the reporter has only after
    // all repetitions are done.
    ImprimeRazao();
    return 0;
}
