// Preview of 50 authorised NF-e of a load list on the component road, from
// the click on Preview to the merged PDF handed to the viewer, beside drawing
// the same 50 DANFE with the renderer and merging them with qpdf directly.
// The viewer is a stand-in that only writes down the file.
//
// On the backend NE_TEST_BACKEND names (sqlite by default; postgres with
// NE_TEST_PG).
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include "core/u_vorna_db.h"
#include "edoc/danfe.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "platform/data/params.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

constexpr int kNotas = 50;
constexpr double kRomaneio = 9000749;

QByteArray Amostra()
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("sample NF-e missing");
    return f.readAll();
}

test::StandInDb& Romaneio()
{
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<test::StandInDb>();
    data::Database& db = slot->Db();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'"));
    const QString xml = QString::fromUtf8(Amostra());
    db.StartTransaction();
    for (int i = 1; i <= kNotas; ++i) {
        data::Params p;
        // Ids run from 6100001 to 6100050. The second insert uses the same value for the outgoing
        // note and for its link to the invoice.
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(6100000 + i);
        p.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(i);
        p.CreateParam(data::ftFloat, QStringLiteral("R")).SetAsFloat(kRomaneio);
        // The 25 fixed digits and the index padded to 19 make 44, so each note has its own key
        // although the XML is shared.
        p.CreateParam(data::ftString, QStringLiteral("C"))
            .SetAsString(QStringLiteral("4226121122233300018155001%1").arg(i, 19, 10, QLatin1Char('0')));
        p.CreateParam(data::ftString, QStringLiteral("X")).SetAsString(xml);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, "
                                  "SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, DATA_CRIACAO, "
                                  "CHAVE_ACESSO, ARQUIVO_NFE) VALUES (:ID, 1, 1, 'A', 1, :N, 'CLIENTE', 10, SYSDATE, "
                                  ":C, :X)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                  "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (:ID, 1, :N, :R, 'A', :ID)"),
                   p);
    }
    db.Commit();
    return *slot;
}

// The desktop's viewer: a program that only writes down what it was given.
struct Visualizador {
    // Puts an executable xdg-open in a temporary folder at the front of PATH, so it is found
    // before the system's own. It exits at once with success. The folder must last as long as the
    // previews, hence the static object in BM_PreviewNaJanela.
    Visualizador()
    {
        QFile programa(pasta.filePath(QStringLiteral("xdg-open")));
        programa.open(QIODevice::WriteOnly);
        programa.write("#!/bin/sh\nexit 0\n");
        programa.setPermissions(programa.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(pasta.path()) + ':' + qgetenv("PATH"));
    }
    QTemporaryDir pasta;
};

void BM_PreviewNaJanela(benchmark::State& state)
{
    ui::App();
    Romaneio();
    edoc::janelas::RegistraJanelasEdoc();
    static Visualizador visualizador;
    for (auto _ : state) {
        // Cleared first, or the number from the pass before would still be in the list.
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, kRomaneio);
        edoc::janelas::TF_eDoc_Nativo janela;
        double segundos = 0;
        // The step is handed over before gerenciarRomaneio() opens the window, and runs while it
        // shows. Only the Preview click is timed, not the opening or the selection. Close() ends
        // the modal window and lets gerenciarRomaneio() return.
        ui::testing::WhileModal([&] {
            janela.b_SelecionarTodos->Click();
            QElapsedTimer t;
            t.start();
            janela.btnPreview->Click();
            segundos = double(t.nsecsElapsed()) / 1e9;
            janela.Close();
        });
        janela.gerenciarRomaneio();
        state.SetIterationTime(segundos);
    }
}

void BM_RenderizaEJuntaComQpdf(benchmark::State& state)
{
    ui::App();
    const QByteArray xml = Amostra();
    for (auto _ : state) {
        QTemporaryDir pasta;
        QElapsedTimer t;
        t.start();
        // Builds the command qpdf --empty --pages 0.pdf to 49.pdf -- Danfe.pdf; the merged pages
        // follow the order of the arguments.
        QStringList argumentos{QStringLiteral("--empty"), QStringLiteral("--pages")};
        for (int i = 0; i < kNotas; ++i) {
            const QString pdf = pasta.filePath(QStringLiteral("%1.pdf").arg(i));
            edoc::ExportarDanfe(xml, pdf);
            argumentos << pdf;
        }
        argumentos << QStringLiteral("--") << pasta.filePath(QStringLiteral("Danfe.pdf"));
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), argumentos);
        // Waits up to two minutes. A qpdf that cannot start also lands here, since
        // waitForFinished() then answers false.
        if (!qpdf.waitForFinished(120000) || qpdf.exitCode() != 0)
            throw std::runtime_error("qpdf failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(BM_PreviewNaJanela)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderizaEJuntaComQpdf)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// The main this macro supplies makes no Qt application, so each benchmark calls ui::App() before
// it opens a window or draws.
BENCHMARK_MAIN();
