// The workbench over 100 000 incoming invoices, as a user meets it: opened,
// the period widened, a state box ticked, a search by the issuer's name. Each
// step is timed up to the first page painted, next to the same SQL (the
// form's text and parameters after the step) with its first page painted in
// a plain table (the target) and opened as a plain query up to its first
// row. Every step checks that the list read only its first pages.
//
// On the backend NE_TEST_BACKEND names (sqlite by default; postgres with
// NE_TEST_PG).
#include "support/stand_in_db.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "support/ui_testing.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "../pagina_simples.h"
#include "../ratios.h"

#include <memory>
#include <string>

using namespace ne;
using entry_invoice::TF_Nota_Entrada_Novo;

namespace {

constexpr int kNotas = 100'000;

// The stand-in database of the run with 100 000 invoices of company 1 over
// the last 400 days, in every state, from the three demo suppliers.
test::StandInDb& Banco()
{
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<test::StandInDb>();
    slot->Conn().Session().company = 1;
    data::Connection& conn = slot->Conn();
    conn.Begin();
    if (!slot->IsPostgres()) {
        const std::string insert =
            "INSERT INTO \"VORNA_MAT__NOTA_ENTRADA\" (\"SEQUENCIAL_NOTA_ENTRADA\", \"CODIGO_FORNECEDOR\", "
            "\"CODIGO_EMPRESA\", \"NOTA_ENTRADA\", \"SERIE\", \"ESPECIE\", \"DATA_EMISSAO\", \"DATA_ENTRADA\", "
            "\"VALOR_TOTAL\", \"ORIGEM\", \"SITUACAO\", \"SEQUENCIAL_CATEGORIA_ENTRADA\", \"CODIGO_INDICE\", "
            "\"ID_MODELO_DOCUMENTO_EFD\") VALUES (?1, ?2, 1, ?3, '1', 'NFE', ?4, ?4, ?5, 'M', ?6, 1, 1, 55)";
        const QString estados = QStringLiteral("ADVFCRLO");
        const QDate hoje = QDate::currentDate();
        for (int i = 1; i <= kNotas; ++i)
            conn.Execute(insert, {double(100000 + i), double(101 + i % 3), double(200000 + i),
                                  QDateTime(hoje.addDays(-(i % 400)), QTime(0, 0)), i * 1.25,
                                  QString(estados.at(i % estados.size()))});
    } else {
        conn.Execute("INSERT INTO \"VORNA_MAT\".\"NOTA_ENTRADA\" (\"SEQUENCIAL_NOTA_ENTRADA\", \"CODIGO_FORNECEDOR\", "
                     "\"CODIGO_EMPRESA\", \"NOTA_ENTRADA\", \"SERIE\", \"ESPECIE\", \"DATA_EMISSAO\", \"DATA_ENTRADA\", "
                     "\"VALOR_TOTAL\", \"ORIGEM\", \"SITUACAO\", \"SEQUENCIAL_CATEGORIA_ENTRADA\", \"CODIGO_INDICE\", "
                     "\"ID_MODELO_DOCUMENTO_EFD\") SELECT 100000 + i, 101 + i % 3, 1, 200000 + i, '1', 'NFE', "
                     "current_date - (i % 400), current_date - (i % 400), i * 1.25, 'M', "
                     "substr('ADVFCRLO', i % 8 + 1, 1), 1, 1, 55 FROM generate_series(1, 100000) i",
                     {});
    }
    conn.Commit();
    // A server that has seen its tables, as a production one has.
    if (slot->IsPostgres())
        conn.Execute("ANALYZE", {});
    return *slot;
}

using Bancada = std::unique_ptr<TF_Nota_Entrada_Novo, ui::FormFree>;

// The workbench shown, not yet painted.
Bancada MostraBancada()
{
    Bancada bancada(dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria()));
    bancada->Show();
    return bancada;
}

// The workbench shown and painted, for a step that starts from it.
Bancada AbreBancada()
{
    Bancada bancada = MostraBancada();
    (void)bancada->grab();
    return bancada;
}

void Pinta(TF_Nota_Entrada_Novo& bancada)
{
    QApplication::processEvents();
    benchmark::DoNotOptimize(bancada.grab());
}

enum class Passo { Abre, Periodo, Situacao, Nome };

// The step as the user takes it.
void Executa(TF_Nota_Entrada_Novo& bancada, Passo passo)
{
    switch (passo) {
    case Passo::Abre:
        return;
    case Passo::Periodo:
        bancada.DataInicialEd->SetDate(QDate::currentDate().addDays(-365));
        break;
    case Passo::Situacao:
        bancada.CkbFechadas->SetChecked(!bancada.CkbFechadas->Checked());
        break;
    case Passo::Nome:
        bancada.ComboCampo->SetItemIndex(int(entry_invoice::CampoPesquisa::NomeEmitente));
        bancada.ComboCampoCloseUp();
        bancada.Word_Search->SetText(QStringLiteral("CAMPO VERDE"));
        break;
    }
    bancada.btnLocaliza->Click();
}

bool SoPrimeirasPaginas(benchmark::State& state, TF_Nota_Entrada_Novo& bancada)
{
    data::Query& lista = *bancada.Q_Nota_Entrada;
    state.counters["fetched"] = lista.FetchedCount();
    if (lista.IsEmpty() || bancada.grd_NotasEntrada->View()->model()->rowCount() == 0) {
        state.SkipWithError("the first page shows no rows");
        return false;
    }
    if (lista.AllFetched()) {
        state.SkipWithError("the workbench read every row to show its first page");
        return false;
    }
    return true;
}

void Bancada_(benchmark::State& state, Passo passo)
{
    Banco();
    Bancada bancada = passo == Passo::Abre ? nullptr : AbreBancada();
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        // The open is painted once, by Pinta, as the plain table is.
        if (passo == Passo::Abre)
            bancada = MostraBancada();
        else
            Executa(*bancada, passo);
        Pinta(*bancada);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        if (!SoPrimeirasPaginas(state, *bancada))
            return;
        if (passo == Passo::Abre)
            bancada.reset();
    }
}

// The workbench's SQL text and parameters after the step, with its list's
// columns and size for the plain table.
struct ConsultaDaBancada {
    std::unique_ptr<data::Query> query = std::make_unique<data::Query>();
    std::vector<bench::ColunaSimples> colunas;
    QSize tamanho;
};

ConsultaDaBancada ConsultaDoPasso(Passo passo)
{
    test::StandInDb& banco = Banco();
    Bancada bancada = AbreBancada();
    Executa(*bancada, passo);
    ConsultaDaBancada consulta;
    consulta.query->SetDatabase(&banco.Db());
    consulta.query->SQL().Assign(bancada->Q_Nota_Entrada->SQL().Lines());
    consulta.query->GetParams().AssignValues(bancada->Q_Nota_Entrada->GetParams());
    consulta.colunas = bench::ColunasDaGrade(bancada->grd_NotasEntrada->Data());
    consulta.tamanho = bancada->grd_NotasEntrada->View()->size();
    return consulta;
}

void ConsultaSimples(benchmark::State& state, Passo passo)
{
    const ConsultaDaBancada consulta = ConsultaDoPasso(passo);
    data::Query& query = *consulta.query;
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        query.Open();
        benchmark::DoNotOptimize(query.Fields(0).AsFloat());
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        state.counters["fetched"] = query.FetchedCount();
        query.Close();
    }
}

void TabelaSimples(benchmark::State& state, Passo passo)
{
    ConsultaDaBancada consulta = ConsultaDoPasso(passo);
    bench::PintaPaginaSimples(state, *consulta.query, consulta.colunas, consulta.tamanho);
}

void Registra(const std::string& nome, void (*funcao)(benchmark::State&, Passo), Passo passo)
{
    const std::string backend = test::BackendName(test::TestBackend());
    benchmark::RegisterBenchmark((nome + '/' + backend).c_str(), funcao, passo)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::App();
    const std::pair<const char*, Passo> passos[] = {
        {"open", Passo::Abre}, {"period", Passo::Periodo}, {"stateBox", Passo::Situacao}, {"issuerName", Passo::Nome}};
    for (const auto& [nome, passo] : passos) {
        Registra(std::string("PlainQueryFirstRow/") + nome, ConsultaSimples, passo);
        Registra(std::string("PlainTableFirstPaintedPage/") + nome, TabelaSimples, passo);
        Registra(std::string("WorkbenchFirstPaintedPage/") + nome, Bancada_, passo);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReport report({{"WorkbenchFirstPaintedPage", "PlainTableFirstPaintedPage", 3},
                               {"WorkbenchFirstPaintedPage", "PlainQueryFirstRow", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
