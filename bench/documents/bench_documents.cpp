// Document models: a 200-row .docx and .odt model of 40 placeholders, a third
// of them split over several runs, filled into 200 copies, each beside a plain
// libzip copy of the same package 200 times (copies per second); a report
// model of 200 load lists with 5 notes each to a PDF beside the same report
// built in C++ over the same queries (pages per second); and the office
// suite's conversion of one filled copy to PDF, when soffice is there.
#include "support/office_files.h"
#include "support/stand_in_db.h"

#include "core/routine_query.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/office/office_fill.h"
#include "platform/office/office_suite.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/page_sink.h"
#include "platform/report/report_fonts.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "printing/documents/execucao_relatorio.h"
#include "printing/documents/modelo_documento.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <zip.h>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

constexpr int kLinhas = 200;
constexpr int kColunas = 40;

// Pads to two digits, so 3 gives CAMPO_03. The models and the rows both take their names from
// here, which keeps placeholder and value matching.
QString Coluna(int c) { return QStringLiteral("CAMPO_%1").arg(c, 2, 10, QLatin1Char('0')); }

// One paragraph per placeholder; every third is split over three runs.
QList<QList<QByteArray>> Paragrafos() {
    // The outer list holds paragraphs, the inner one the runs of each paragraph.
    QList<QList<QByteArray>> paragrafos;
    for (int c = 0; c < kColunas; ++c) {
        const QByteArray nome = Coluna(c).toUtf8();
        // True for 0, 3, ... 39, that is 14 of the 40 columns. Column 0 becomes the runs "Valor de
        // CAMPO_00: <<CAM", "PO_00" and ">> fim.", so the filler has to join the text of three
        // runs to recognise the name.
        if (c % 3 == 0)
            paragrafos.append({"Valor de " + nome + ": <<" + nome.left(3), nome.mid(3), ">> fim."});
        else
            paragrafos.append({"Valor de " + nome + ": <<" + nome + ">> fim."});
    }
    return paragrafos;
}

QByteArray ModeloDocx() {
    QByteArray corpo;
    for (const auto& runs : Paragrafos())
        corpo += testing::DocxParagraph(runs);
    return testing::MakeDocx(corpo);
}

// Same paragraphs as the .docx model, so the two formats are measured on equal content.
QByteArray ModeloOdt() {
    QByteArray corpo;
    for (const auto& spans : Paragrafos())
        corpo += testing::OdtParagraph(spans);
    return testing::MakeOdt(corpo);
}

// One row of values per copy, each with a value for every placeholder. The ampersand in the text
// is deliberate work for the filler, since it must be escaped in the package's XML.
QList<office::FillRow> Linhas() {
    QList<office::FillRow> linhas;
    for (int r = 0; r < kLinhas; ++r) {
        office::FillRow linha;
        for (int c = 0; c < kColunas; ++c)
            linha.push_back({Coluna(c), QStringLiteral("linha %1 & coluna %2").arg(r).arg(c)});
        linhas.push_back(linha);
    }
    return linhas;
}

// Measures the filling alone: the model arrives ready made and the rows are built before the loop.
void Preenche(benchmark::State& state, const QByteArray& modelo, office::ModelFormat formato, const char* nome) {
    const QList<office::FillRow> linhas = Linhas();
    for (auto _ : state) {
        // A new folder per iteration, so the copies never meet those of the pass before. Creating
        // and removing it is measured, and CopiaSimples does the same, so the comparison stays
        // even.
        QTemporaryDir pasta;
        const QStringList copias = office::FillCopies(modelo, formato, QString::fromLatin1(nome), linhas, pasta.path());
        benchmark::DoNotOptimize(copias.size());
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
    // The value is given per iteration and the library scales it by the iterations: 10 iterations
    // in 4 seconds would show 200 * 10 / 4 = 500 copies per second.
    state.counters["copias/s"] = benchmark::Counter(double(kLinhas), benchmark::Counter::kIsIterationInvariantRate);
}

// The package rewritten entry by entry, as plain libzip does it: the floor
// of any filling.
void CopiaSimples(benchmark::State& state, const QByteArray& modelo) {
    for (auto _ : state) {
        QTemporaryDir pasta;
        for (int r = 0; r < kLinhas; ++r) {
            zip_error_t erro;
            zip_error_init(&erro);
            // The 0 tells libzip not to free the buffer. The bytes still belong to modelo, which
            // must stay alive until origem is discarded.
            zip_source_t* fonte = zip_source_buffer_create(modelo.constData(), zip_uint64_t(modelo.size()), 0, &erro);
            // On success the archive takes over fonte, so discarding origem also releases it.
            zip_t* origem = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
            const QByteArray caminho = QDir(pasta.path()).filePath(QStringLiteral("copia%1.zip").arg(r)).toUtf8();
            zip_t* destino = zip_open(caminho.constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
            const zip_int64_t entradas = zip_get_num_entries(origem, 0);
            for (zip_int64_t i = 0; i < entradas; ++i) {
                // Only describes where the entry's data comes from, start 0 and length -1 meaning
                // the whole entry. The bytes are read later, when destino is closed.
                zip_source_t* entrada = zip_source_zip(destino, origem, zip_uint64_t(i), 0, 0, -1);
                zip_file_add(destino, zip_get_name(origem, zip_uint64_t(i), 0), entrada, ZIP_FL_ENC_UTF_8);
            }
            // The copy is written here, reading from origem as it goes, so origem may be discarded
            // only afterwards.
            zip_close(destino);
            zip_discard(origem);
            zip_error_fini(&erro);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinhas);
    state.counters["copias/s"] = benchmark::Counter(double(kLinhas), benchmark::Counter::kIsIterationInvariantRate);
}

// The model is built in the call's argument, before the measured loop starts, here and in the
// three below.
void BM_DocxPreenchido(benchmark::State& state) { Preenche(state, ModeloDocx(), office::ModelFormat::Docx, "modelo.docx"); }
void BM_DocxCopiaLibzip(benchmark::State& state) { CopiaSimples(state, ModeloDocx()); }
void BM_OdtPreenchido(benchmark::State& state) { Preenche(state, ModeloOdt(), office::ModelFormat::Odt, "modelo.odt"); }
void BM_OdtCopiaLibzip(benchmark::State& state) { CopiaSimples(state, ModeloOdt()); }

// ---- report model ----------------------------------------------------------

const char* const kRelatorio = R"(<relatorio dados="ROMANEIOS">
  <pagina papel="A4" margens="15 15 15 15"/>
  <banda tipo="cabecalho" altura="10"><texto x="0" y="0" largura="180" altura="8" fonte="12" negrito="1">Romaneios</texto></banda>
  <banda tipo="detalhe" altura="7">
    <campo x="0" y="1" largura="40" altura="5" campo="ROMANEIO" negrito="1"/>
    <sub-relatorio dados="NOTAS">
      <banda tipo="detalhe" altura="5">
        <campo x="10" y="0" largura="40" altura="5" campo="NOTA"/>
        <campo x="60" y="0" largura="40" altura="5" campo="PESO" formato="#,##0.000" alinhamento="direita"/>
      </banda>
    </sub-relatorio>
  </banda>
  <banda tipo="rodape" altura="6"><sistema x="130" y="0" largura="50" altura="5" tipo="pagina-de" alinhamento="direita"/></banda>
</relatorio>)";

// Load lists and notes both live in CLAUSULA_IN, told apart by key 61 and key 62. The aliases must
// match the campo names in kRelatorio.
const char* const kMestre =
    "SELECT CARACTER AS ROMANEIO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 61 ORDER BY CARACTER";
// :ROMANEIO takes its value from the master's column of the same name, so the detail returns only
// the notes of the current load list.
const char* const kDetalhe =
    "SELECT DATA AS NOTA, NUMERO AS PESO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 62 AND CARACTER = :ROMANEIO ORDER BY NUMERO";

// Filled on the first call and kept for the whole run, so both report benchmarks read the same
// rows.
test::StandInDb& Banco() {
    static std::unique_ptr<test::StandInDb> banco;
    if (banco)
        return *banco;
    // BENCHMARK_MAIN creates no application object, so it is asked for here, ahead of the
    // database.
    ui::App();
    banco = std::make_unique<test::StandInDb>();
    data::Database& db = banco->Db();
    // One transaction around all the inserts, 200 load lists and 1000 notes, instead of a commit
    // for each row.
    db.StartTransaction();
    for (int m = 1; m <= 200; ++m) {
        // Zero padding (R0001 to R0200) makes the text order of the master query the same as the
        // numeric order.
        const QString romaneio = QStringLiteral("R%1").arg(m, 4, 10, QLatin1Char('0'));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (61, '%1')").arg(romaneio));
        // The weight is m * 10 + d, so list 12, note 3 gets 123. With d at most 5 the weights do
        // not repeat, and ordering by NUMERO gives a fixed sequence.
        for (int d = 1; d <= 5; ++d)
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER, NUMERO, DATA) VALUES "
                                      "(62, '%1', %2, TRUNC(SYSDATE) - %3)")
                           .arg(romaneio)
                           .arg(m * 10 + d)
                           .arg(d));
    }
    // The report's XML goes in as a blob parameter, which spares it any quoting inside the SQL.
    auto modelo = core::ConsultaDataBase(
        "INSERT INTO VORNA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO) "
        "VALUES (7601, 'Romaneios', 'R', 'romaneios.pdf', :MODELO)");
    modelo->ParamByName(u"MODELO").SetAsBlob(QByteArray(kRelatorio));
    modelo->ExecSQL();
    // The query is stored as text inside a quoted literal. That works because kMestre and kDetalhe
    // contain no single quote; one added there would have to be doubled. The name must equal the
    // dados attribute in kRelatorio.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, "
                              "NOME, COMANDO_SQL) VALUES (76011, 7601, 'ROMANEIOS', '%1')")
                   .arg(QString::fromLatin1(kMestre)));
    // ID_QUERY_MASTER points at 76011, the row above, and so makes NOTAS the detail of ROMANEIOS.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, "
                              "NOME, COMANDO_SQL, ID_QUERY_MASTER) VALUES (76012, 7601, 'NOTAS', '%1', 76011)")
                   .arg(QString::fromLatin1(kDetalhe)));
    db.Commit();
    return *banco;
}

// Renders into memory, so disk writes stay out of the figures. The buffer is declared before the
// sink that writes to it and therefore outlives it.
int ParaPdf(report::Report& relatorio) {
    QBuffer memoria;
    memoria.open(QIODevice::WriteOnly);
    report::PdfSink pdf(memoria, QStringLiteral("Romaneios"));
    return relatorio.Render(pdf);
}

void BM_RelatorioModelo(benchmark::State& state) {
    Banco();
    // The model is read once, outside the loop; what is measured is building the execution from it
    // and rendering, not loading the model.
    const printing::ModeloDocumento modelo = printing::LeModelo(7601);
    int paginas = 0;
    for (auto _ : state) {
        printing::ExecucaoRelatorio execucao(modelo, {});
        paginas = ParaPdf(execucao.Relatorio());
    }
    // The page count of the last iteration, shown so that both reports can be seen to have the
    // same length.
    state.counters["paginas"] = paginas;
    state.counters["paginas/s"] = benchmark::Counter(double(paginas), benchmark::Counter::kIsIterationInvariantRate);
}

// The same report written in C++: the same queries, master and detail, the
// same bands and items.
void BM_RelatorioEmCpp(benchmark::State& state) {
    Banco();
    int paginas = 0;
    for (auto _ : state) {
        auto mestre = core::ConsultaDataBase(QString::fromLatin1(kMestre));
        auto detalhe = core::ConsultaDataBase(QString::fromLatin1(kDetalhe));
        data::DataSource fonte;
        // Ties the detail to the master's current row. It is done before either query opens, so
        // :ROMANEIO has its source when the detail is opened.
        fonte.SetDataSet(mestre.get());
        detalhe->SetDataSource(&fonte);
        mestre->Open();
        detalhe->Open();
        // Both row adapters are declared before the report, which is handed their addresses, so
        // they are destroyed after it.
        report::DataSetRows linhasMestre(*mestre);
        report::DataSetRows linhasDetalhe(*detalhe);
        report::Report relatorio;
        // Margins, rectangles and heights repeat those of kRelatorio and must change with it, or
        // the two benchmarks stop drawing the same page. A4 is 210 mm wide, so margins of 15 leave
        // 180, the width of the title.
        relatorio.Page().margins = {15, 15, 15, 15};
        report::Band& cabecalho = relatorio.AddBand(report::BandKind::PageHeader, "cabecalho", 10);
        auto& titulo = cabecalho.Add<report::Label>("titulo", QRectF(0, 0, 180, 8), QStringLiteral("Romaneios"));
        titulo.SetFont(report::ReportFont(12, true));
        report::Band& banda = relatorio.AddBand(report::BandKind::Detail, "detalhe", 7);
        auto& romaneio = banda.Add<report::DataField>("romaneio", QRectF(0, 1, 40, 5), QStringLiteral("ROMANEIO"));
        romaneio.SetFont(report::ReportFont(9, true));
        report::SubReport& notas = banda.AddSubReport("notas");
        // The sub-report walks the detail rows, while the report itself gets the master rows
        // further down.
        notas.SetDataSource(&linhasDetalhe);
        report::Band& nota = notas.AddBand(report::BandKind::Detail, "nota", 5);
        nota.Add<report::DataField>("numero", QRectF(10, 0, 40, 5), QStringLiteral("NOTA")).SetFont(report::ReportFont(9));
        auto& peso = nota.Add<report::DataField>("peso", QRectF(60, 0, 40, 5), QStringLiteral("PESO"), QStringLiteral("#,##0.000"));
        peso.SetFont(report::ReportFont(9));
        peso.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        report::Band& rodape = relatorio.AddBand(report::BandKind::PageFooter, "rodape", 6);
        // Ends at 130 + 50 = 180, flush with the right margin.
        auto& pagina = rodape.Add<report::SystemData>("pagina", QRectF(130, 0, 50, 5), report::SystemData::Kind::PageNOfM);
        pagina.SetFont(report::ReportFont(9));
        pagina.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        relatorio.SetDataSource(&linhasMestre);
        paginas = ParaPdf(relatorio);
        // The data source is destroyed before the detail query, being declared after it, so the
        // detail must let go of it first.
        detalhe->SetDataSource(nullptr);
    }
    state.counters["paginas"] = paginas;
    state.counters["paginas/s"] = benchmark::Counter(double(paginas), benchmark::Counter::kIsIterationInvariantRate);
}

// One filled copy converted by the office suite (a process per copy).
void BM_SofficePorCopia(benchmark::State& state) {
    // Without the office suite the benchmark is reported as skipped and nothing is filled.
    if (office::SofficeProgram().isEmpty()) {
        state.SkipWithError("soffice não encontrado");
        return;
    }
    QTemporaryDir pasta;
    // Only the first row is used, giving a single copy, and it is filled outside the loop so that
    // only the conversion is measured.
    const QStringList copias = office::FillCopies(ModeloDocx(), office::ModelFormat::Docx, QStringLiteral("modelo.docx"),
                                                  Linhas().mid(0, 1), pasta.path());
    for (auto _ : state) {
        // The output and the suite's profile both sit in the temporary folder and go away with it.
        // The same two paths are passed on every iteration.
        const QString pdf = office::ConvertDocument(copias.first(), QStringLiteral("pdf"),
                                                    QDir(pasta.path()).filePath(QStringLiteral("pdf")),
                                                    QDir(pasta.path()).filePath(QStringLiteral("perfil")));
        benchmark::DoNotOptimize(pdf);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_DocxPreenchido)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxCopiaLibzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdtPreenchido)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdtCopiaLibzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioModelo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelatorioEmCpp)->Unit(benchmark::kMillisecond);
// A fixed count of three, because each iteration starts a process and the library would otherwise
// choose the number itself.
BENCHMARK(BM_SofficePorCopia)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
