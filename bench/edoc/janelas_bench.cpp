// The manager window on a load list of 5 000 notes: Selecionar Todos,
// Inverter Seleção and selecionarNFe, in rows per second, and the opening
// of the list up to the window shown. Each pass walks the list once, so the
// rates stay flat as the list grows.
//
// On the backend NE_TEST_BACKEND names (sqlite by default; postgres with
// NE_TEST_PG).
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include "core/u_vorna_db.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "platform/data/params.h"
#include "platform/data/query.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

// Times single actions in the manager window over a list of 5 000 notes. Rodada prepares the
// application, the database and the window types, then has ComJanela open a new window for each
// pass and run one step inside it. The step's seconds become the pass's time and feed the
// rows-per-second counter. The opening benchmark uses ComJanela too, but with an empty step and
// the opening time instead.
constexpr int kNotas = 5000;
constexpr double kRomaneio = 8800;

test::StandInDb& Romaneio()
{
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<test::StandInDb>();
    data::Database& db = slot->Db();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'"));
    db.StartTransaction();
    for (int i = 1; i <= kNotas; ++i) {
        data::Params p;
        // Invoices take ids from 6000001 and outgoing notes from 7000001, so the two cannot be
        // mistaken for each other; :ID in the second insert joins them.
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(6000000 + i);
        p.CreateParam(data::ftFloat, QStringLiteral("S")).SetAsFloat(7000000 + i);
        p.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(i);
        p.CreateParam(data::ftFloat, QStringLiteral("R")).SetAsFloat(kRomaneio);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, "
                                  "SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, DATA_CRIACAO) "
                                  "VALUES (:ID, 1, 1, 'D', 1, :N, 'CLIENTE', 10, SYSDATE)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                  "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (:S, 1, :N, :R, 'D', :ID)"),
                   p);
    }
    db.Commit();
    return *slot;
}

// Opens the list in a component window and runs `passo` while it shows;
// answers the seconds the step took.
double ComJanela(const std::function<void(edoc::janelas::TF_eDocBase&)>& passo, double* abertura = nullptr)
{
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, kRomaneio);
    edoc::janelas::TF_eDoc_Nativo janela;
    double segundos = 0;
    QElapsedTimer relogio;
    ui::testing::WhileModal([&] {
        if (abertura)
            *abertura = double(relogio.nsecsElapsed()) / 1e9;
        QElapsedTimer t;
        t.start();
        passo(janela);
        segundos = double(t.nsecsElapsed()) / 1e9;
        janela.Close();
    });
    relogio.start();
    janela.gerenciarRomaneio();
    return segundos;
}

void Rodada(benchmark::State& state, const std::function<void(edoc::janelas::TF_eDocBase&)>& passo)
{
    ui::App();
    Romaneio();
    edoc::janelas::RegistraJanelasEdoc();
    double total = 0;
    for (auto _ : state) {
        const double s = ComJanela(passo);
        state.SetIterationTime(s);
        total += s;
    }
    // A plain value, already divided by the summed step times: three passes of 0.5 seconds give
    // 15000 / 1.5 = 10000 rows per second.
    state.counters["linhas_por_s"] = benchmark::Counter(double(kNotas) * double(state.iterations()) / total);
}

void BM_SelecionarTodos(benchmark::State& state)
{
    Rodada(state, [](edoc::janelas::TF_eDocBase& j) {
        ui::testing::ScriptedDialogs dialogs;
        // The answer must be lined up before the click, because the question comes up during it.
        // The reply is No, and the scripting is part of the timed step.
        dialogs.Expect(edoc::janelas::kPerguntaPrimeiras, ui::mrNo);
        j.b_SelecionarTodos->Click();
    });
}

void BM_InverterSelecao(benchmark::State& state)
{
    Rodada(state, [](edoc::janelas::TF_eDocBase& j) { j.b_InverterSelecao->Click(); });
}

void BM_SelecionarNFe(benchmark::State& state)
{
    // Nothing is clicked first, and the result must still hold all 5 000 notes; a shorter one
    // stops the program instead of giving a rate for less work.
    Rodada(state, [](edoc::janelas::TF_eDocBase& j) {
        if (j.selecionarNFe()->RecordCount() != kNotas)
            throw std::runtime_error("selection lost notes");
    });
}

void BM_GerenciarRomaneioAteMostrar(benchmark::State& state)
{
    ui::App();
    Romaneio();
    for (auto _ : state) {
        double abertura = 0;
        // The returned step time is ignored, as the step is empty; the opening time is reported in
        // its place.
        ComJanela([](edoc::janelas::TF_eDocBase&) {}, &abertura);
        state.SetIterationTime(abertura);
    }
}

// Manual time makes the library use the seconds given to SetIterationTime, which leaves out
// building and closing the window.
BENCHMARK(BM_SelecionarTodos)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverterSelecao)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelecionarNFe)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GerenciarRomaneioAteMostrar)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
