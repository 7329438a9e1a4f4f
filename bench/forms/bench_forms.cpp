// A browse window of the newer generation over 100 000 incoming invoices, as
// a user meets it: opened, filtered through the criteria dialog, ordered by a
// click on a column title. Each step is timed up to the first page painted on
// screen, next to the same SQL's first page painted in a plain table (the
// target) and opened as a plain query up to its first row, so the cost of the
// form shows as the difference. Every step also checks that the form read
// only the first pages of the rows it shows ("fetched" counter).
//
// On the backend NE_TEST_BACKEND names, as the tests (sqlite by default;
// postgres with NE_TEST_PG): one per run, since the forms find their database
// by its one alias.
#include "support/stand_in_db.h"

#include "forms/entry_grid.h"
#include "forms/filtro_global.h"

#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "support/ui_testing.h"

#include <QElapsedTimer>
#include <QHeaderView>

#include <benchmark/benchmark.h>

#include "../pagina_simples.h"
#include "../ratios.h"

#include <memory>
#include <string>
#include <utility>

using namespace ne;

namespace {

constexpr int kNotas = 100'000;
// "Fornecedor 4 Ltda", "Fornecedor 40 Ltda" .. "Fornecedor 499 Ltda": 111 of
// the 500 suppliers, a fifth of the list, spread over the whole table.
const QString kFiltroFornecedor = QStringLiteral("Fornecedor 4");
constexpr int kNotasFiltradas = kNotas / 500 * 111;

const QString kCriaTabela = QStringLiteral(
    "CREATE TABLE VORNA_MAT.BENCH_NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL, NUMERO_NOTA NUMBER(10), "
    "SERIE VARCHAR2(3), RAZAO_SOCIAL VARCHAR2(60), DATA_ENTRADA DATE, VALOR_TOTAL NUMBER(15,2), "
    "PRIMARY KEY (SEQUENCIAL_NOTA_ENTRADA))");

class TF_NotaBench : public forms::TF_EntryGrid5 {
public:
    explicit TF_NotaBench(QWidget* owner) : TF_EntryGrid5(owner, QStringLiteral("F_NotaBench"))
    {
        SetCaption(QStringLiteral("Notas de Entrada"));
        resize(900, 600);
        MainTable->SQL().SetText(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA, NUMERO_NOTA, SERIE, RAZAO_SOCIAL, "
                                                "DATA_ENTRADA, VALOR_TOTAL FROM VORNA_MAT.BENCH_NOTA_ENTRADA"));
        DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), DS_MainTable);
        DBGrid1->SetAlign(ui::Align::Client);
        DBGrid1->AddColumn(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), QStringLiteral("Sequencial"), 90);
        DBGrid1->AddColumn(QStringLiteral("NUMERO_NOTA"), QStringLiteral("Número"), 80);
        DBGrid1->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Série"), 50);
        DBGrid1->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Fornecedor"), 260);
        DBGrid1->AddColumn(QStringLiteral("DATA_ENTRADA"), QStringLiteral("Entrada"), 90);
        DBGrid1->AddColumn(QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor"), 100);
        DBGrid1->OnTitleClick = [this](ui::GridColumn& column) { CliqueTitulo(column); };
        Grid = DBGrid1;
    }
    ui::DBGrid* DBGrid1;
};

// The stand-in database of the run, filled once.
test::StandInDb& Notas()
{
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<test::StandInDb>();
    slot->Db().ExecSQL(kCriaTabela);
    data::Connection& conn = slot->Conn();
    conn.Begin();
    if (!slot->IsPostgres()) {
        const std::string insert = "INSERT INTO \"VORNA_MAT__BENCH_NOTA_ENTRADA\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
        for (int i = 1; i <= kNotas; ++i)
            conn.Execute(insert, {double(i), double(100000 + i), QStringLiteral("1"),
                                  QStringLiteral("Fornecedor %1 Ltda").arg(i % 500),
                                  QDateTime(QDate(2024, 1, 1).addDays(i % 365), QTime(10, 0)), i * 1.25});
    } else {
        conn.Execute("INSERT INTO \"VORNA_MAT\".\"BENCH_NOTA_ENTRADA\" SELECT i, 100000 + i, '1', 'Fornecedor ' || "
                     "(i % 500) || ' Ltda', timestamp '2024-01-01 10:00' + (i % 365) * interval '1 day', i * 1.25 "
                     "FROM generate_series(1, 100000) i",
                     {});
    }
    conn.Commit();
    return *slot;
}

// The form shown and its first page painted, as the user first sees it.
ui::FormPtr<TF_NotaBench> AbreNotas()
{
    auto form = ui::MakeForm<TF_NotaBench>();
    form->Show();
    (void)form->grab();
    return form;
}

// Paints the form now, as the screen would after the step.
void Pinta(TF_NotaBench& form)
{
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.grab());
}

// False (and the benchmark marked failed) when the form read every row of the
// list to show its first page, or painted none.
bool SoPrimeirasPaginas(benchmark::State& state, TF_NotaBench& form, int linhasDaLista)
{
    data::Query& query = *form.MainTable;
    state.counters["fetched"] = query.FetchedCount();
    if (query.IsEmpty() || form.DBGrid1->View()->model()->rowCount() == 0) {
        state.SkipWithError("the first page shows no rows");
        return false;
    }
    if (query.AllFetched() || query.FetchedCount() >= linhasDaLista) {
        state.SkipWithError("the form read every row to show its first page");
        return false;
    }
    return true;
}

void FiltraPorFornecedor(TF_NotaBench& form, QElapsedTimer& relogio)
{
    ui::testing::WhileModal([&] {
        auto* dialogo = dynamic_cast<forms::TF_FiltroGlobal2*>(QApplication::activeModalWidget());
        if (!dialogo)
            return;
        data::MemTable& criterios = *dialogo->Q_Criterio;
        criterios.EmptyTable();
        criterios.Append();
        criterios.FieldByName(u"CONECTOR").SetValue(QStringLiteral("E"));
        criterios.FieldByName(u"CAMPO").SetValue(QStringLiteral("RAZAO_SOCIAL"));
        criterios.FieldByName(u"OPERADOR").SetValue(QStringLiteral("CONTENDO"));
        criterios.FieldByName(u"VALOR1").SetValue(kFiltroFornecedor);
        criterios.Post();
        relogio.start();  // the user's OK
        dialogo->B_OK->Click();
    });
    form.B_Filtro->Click();
}

void ClicaTitulo(TF_NotaBench& form, int coluna)
{
    QHeaderView* header = form.DBGrid1->View()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(coluna) + 5, header->height() / 2));
}

// ------------------------------------------------------------------ the form

void BrowseOpen(benchmark::State& state)
{
    Notas();
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        auto form = AbreNotas();
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        if (!SoPrimeirasPaginas(state, *form, kNotas))
            return;
    }
}

void BrowseFilter(benchmark::State& state)
{
    Notas();
    auto form = AbreNotas();
    for (auto _ : state) {
        QElapsedTimer relogio;
        FiltraPorFornecedor(*form, relogio);
        Pinta(*form);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        if (!form->MainTable->SQL().Text().contains(QStringLiteral("LIKE"))) {
            state.SkipWithError("the filter was not applied");
            return;
        }
        if (!SoPrimeirasPaginas(state, *form, kNotasFiltradas))
            return;
    }
}

// Ordered by the supplier's name over the whole list: the database sorts all
// rows, the form still reads only what it paints.
void BrowseSortByTitle(benchmark::State& state)
{
    Notas();
    auto form = AbreNotas();
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        ClicaTitulo(*form, 3);
        Pinta(*form);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        if (!form->MainTable->SQL().Text().contains(QStringLiteral("ORDER BY"))) {
            state.SkipWithError("the title click did not order the list");
            return;
        }
        if (!SoPrimeirasPaginas(state, *form, kNotas))
            return;
    }
}

// ------------------------------------------------- the same SQL, plain query

enum class Passo { Abre, Filtra, Ordena };

// The form's SQL text and parameters after the step, taken from the form
// itself, with its grid's columns and its size for the plain table.
struct ConsultaDoForm {
    std::unique_ptr<data::Query> query;
    std::vector<bench::ColunaSimples> colunas;
    QSize tamanho;
};

ConsultaDoForm ConsultaDoPasso(test::StandInDb& db, Passo passo)
{
    auto form = AbreNotas();
    if (passo == Passo::Filtra) {
        QElapsedTimer naoUsado;
        FiltraPorFornecedor(*form, naoUsado);
    } else if (passo == Passo::Ordena) {
        ClicaTitulo(*form, 3);
    }
    auto query = std::make_unique<data::Query>();
    query->SetDatabase(&db.Db());
    query->SQL().Assign(form->MainTable->SQL().Lines());
    query->GetParams().AssignValues(form->MainTable->GetParams());
    return {std::move(query), bench::ColunasDaGrade(form->DBGrid1->Data()), form->DBGrid1->View()->size()};
}

void PlainFirstRow(benchmark::State& state, Passo passo)
{
    auto query = std::move(ConsultaDoPasso(Notas(), passo).query);
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        query->Open();
        benchmark::DoNotOptimize(query->Fields(0).AsFloat());
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        state.counters["fetched"] = query->FetchedCount();
        query->Close();
    }
}

void PlainTablePage(benchmark::State& state, Passo passo)
{
    ConsultaDoForm consulta = ConsultaDoPasso(Notas(), passo);
    bench::PintaPaginaSimples(state, *consulta.query, consulta.colunas, consulta.tamanho);
}

template <class... Args>
void Registra(const std::string& nome, Args&&... args)
{
    const std::string backend = test::BackendName(test::TestBackend());
    benchmark::RegisterBenchmark((nome + '/' + backend).c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::App();
    Registra("PlainQueryFirstRow/open", PlainFirstRow, Passo::Abre);
    Registra("PlainTableFirstPaintedPage/open", PlainTablePage, Passo::Abre);
    Registra("BrowseFirstPaintedPage/open", BrowseOpen);
    Registra("PlainQueryFirstRow/filter", PlainFirstRow, Passo::Filtra);
    Registra("PlainTableFirstPaintedPage/filter", PlainTablePage, Passo::Filtra);
    Registra("BrowseFirstPaintedPage/filter", BrowseFilter);
    Registra("PlainQueryFirstRow/sortByTitle", PlainFirstRow, Passo::Ordena);
    Registra("PlainTableFirstPaintedPage/sortByTitle", PlainTablePage, Passo::Ordena);
    Registra("BrowseFirstPaintedPage/sortByTitle", BrowseSortByTitle);
    benchmark::Initialize(&argc, argv);
    bench::RatioReport report({{"BrowseFirstPaintedPage", "PlainTableFirstPaintedPage", 3},
                               {"BrowseFirstPaintedPage", "PlainQueryFirstRow", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
