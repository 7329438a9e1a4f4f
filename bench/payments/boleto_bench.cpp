// Bank slips per second, from the selection row to the stored PDF (200
// titles of the eight banks whose layouts are built: selection, filling, bar
// code, homologation check, PDF, its storage with the title), beside the same
// 200 pages written as plain text through a bare QPdfWriter. The ratio is what
// the slip costs. The slip form's send run of the same titles shows what the
// road adds: the server's number, the range check and the notice.
#include "payments/boleto/geracao.h"
#include "payments/boleto/impressao_boleto.h"
#include "payments/boleto/selecao.h"
#include "payments/integracao_rest.h"
#include "support/stand_in_db.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace ne;
using namespace ne::payments::boleto;

namespace {

constexpr int kTitulos = 200;

struct Mundo {
    test::StandInDb standIn;
    QTemporaryDir pasta;
    OpcoesGeracao opcoes;
    AvisosNotificacao avisos;
    Mundo()
    {
        opcoes.pasta = pasta.path();
        // The PIX request has its own benchmark; here the slip alone is measured.
        payments::Executa(standIn.Db(), QStringLiteral("UPDATE VORNA_FIN.PARAMETROS_COBRANCA SET QR_CODE_GERAR = 0"));
        // 200 titles, the demo's eight (one per bank) in turn.
        for (int i = 0; i < kTitulos; ++i) {
            payments::Executa(
                standIn.Db(),
                QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                               "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                               "CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, CODIGO_BANCO, "
                               "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA) "
                               "SELECT :novo, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, "
                               "DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, "
                               "CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, "
                               "MULTA FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :origem"),
                {{QStringLiteral("novo"), 70000 + i}, {QStringLiteral("origem"), 611 + i % 8}});
            payments::Executa(standIn.Db(),
                              QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :titulo)"),
                              {{QStringLiteral("titulo"), 70000 + i}});
        }
    }
    QList<QVariantMap> Linhas()
    {
        return SelecionaTitulosBoleto(standIn.Db(), TextoSelecao::Laser, OrigemSelecao::Titulos,
                                      {0, QDate::currentDate()});
    }
};

Mundo& TheMundo()
{
    static Mundo mundo;
    return mundo;
}

void BM_BoletosDaLinhaAoPdf(benchmark::State& state)
{
    Mundo& mundo = TheMundo();
    ui::UnattendedPrompts prompts;
    for (auto _ : state) {
        const auto gerados = GeraBoletos(mundo.standIn.Db(), prompts, mundo.Linhas(), {}, mundo.opcoes, mundo.avisos);
        if (gerados.size() != std::size_t(kTitulos))
            state.SkipWithError("slips missing");
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}

// The slip form's send run over the same 200 titles, each new: the server's
// number, the range check, the filling, the PDF, its storage in a
// transaction of its own and the notice queued (the merged print is left
// out: it is the station's printer's).
void BM_EnvioPeloFormulario(benchmark::State& state)
{
    Mundo& mundo = TheMundo();
    data::Database& db = mundo.standIn.Db();
    payments::Executa(db, QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 1 "
                                         "WHERE CODIGO_EMPRESA = 1"));
    ui::UnattendedPrompts prompts;
    for (auto _ : state) {
        state.PauseTiming();
        payments::Executa(db, QStringLiteral("DELETE FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                             "WHERE SEQUENCIAL_TITULO_RECEBER >= 70000"));
        state.ResumeTiming();
        TF_eDocImpressaoBoleto form(db, prompts);
        form.Faturamento = 1;
        form.EnviaBoletoApenasSeNaoExistir(true);
        if (!form.GerarBoleto(QStringLiteral("M"), QStringLiteral("N"), 0, QDate::currentDate(), {}, false, true,
                              false, false))
            state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}

// The same rows, one page each of their texts, one file per title.
void BM_TextoPuroQPdfWriter(benchmark::State& state)
{
    Mundo& mundo = TheMundo();
    for (auto _ : state) {
        for (const QVariantMap& linha : mundo.Linhas()) {
            const QString chave = linha.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toString();
            QPdfWriter pdf(mundo.pasta.filePath(QStringLiteral("texto_%1.pdf").arg(chave)));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&pdf);
            int y = 200;
            for (auto it = linha.cbegin(); it != linha.cend(); ++it, y += 180)
                painter.drawText(200, y, it.key() + QStringLiteral(": ") + it.value().toString());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}

} // namespace

BENCHMARK(BM_BoletosDaLinhaAoPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_EnvioPeloFormulario)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TextoPuroQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    // The notice composer of the send run is a window of the forms library.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
