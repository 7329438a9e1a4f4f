// The native-engine manager sends what the clerk ticked on the load-list
// tab: two of the list's three notes ticked with the mouse, Envia pressed
// from the keyboard, the result lines read in the log; the loopback SEFAZ
// authorises them.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/nfe_componente/envio_componente_fixture.h"

#include "core/u_vorna_db.h"
#include "fakes/sefaz_fake.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using nfe::testing::Executa;

class EnvioNativoJanelaTest : public ::testing::Test {
protected:
    EnvioNativoJanelaTest()
    {
        RegistraJanelasEdoc();
        fake.UseForThisProcess();
        // No WHERE clause, so each company's row is switched to 'N'. The tests then cast what
        // CriaGerenciadorEdoc returns to TF_eDoc_Nativo, so this must run before they create it.
        Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'");
        servicos.inicioSincrono = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
    }

    // The comma expression calls ui::App() for its effect and stores true. Being the first member,
    // it runs before any other is built.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    nfe::testing::ServicosDeTeste servicos;
};

TEST_F(EnvioNativoJanelaTest, AClerkTicksTwoLoadListNotesAndSendsThemFromTheKeyboard)
{
    // The three notes share load list 4810 and pair up by index: i = 1 gives id 9300001 and number
    // 4811, i = 3 gives 9300003 and 4813. SEQUENCIAL_NOTA_SAIDA reuses the id.
    for (int i = 1; i <= 3; ++i) {
        nfe::testing::NotaEmDigitacao(db, 9300000 + i, 4810 + i);
        Executa(db,
                "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                "SITUACAO, ID_NOTA_FISCAL) VALUES (:S, 1, :N, 4810, 'D', :ID)",
                {{"S", 9300000 + i}, {"N", 4810 + i}, {"ID", 9300000 + i}});
    }
    // List 14 is emptied first so that it holds only 4810, the SEQUENCIAL_ROMANEIO of the rows
    // above.
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 4810.0);
    auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    // The receipt's wait runs with the window busy, its timers held for the end of the send.
    int esperasOcupadas = 0;
    // A click on Exporta XML the station queued while the send waited: it is
    // refused as the send ends, not replayed afterwards as a new question.
    servicos.duranteEspera = [&] {
        // Counts only the waits that find the window busy; compared at the end with the total
        // number of waits, it shows that the single wait was a busy one.
        esperasOcupadas += janela->Ocupado().Ocupado() ? 1 : 0;
        const QPointF ponto(5, 5);
        const QPointF global = janela->btnExporta->mapToGlobal(ponto);
        // postEvent queues the event and takes ownership of it, hence the bare new. sendEvent
        // would deliver the click at once, inside the wait, and nothing would be left pending for
        // the end of the send.
        QCoreApplication::postEvent(janela->btnExporta, new QMouseEvent(QEvent::MouseButtonPress, ponto, global,
                                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(janela->btnExporta, new QMouseEvent(QEvent::MouseButtonRelease, ponto, global,
                                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    };
    // Handed over before gerenciarRomaneio is called below, because that call holds the test until
    // the window closes; the clicks and checks happen in between.
    ui::testing::WhileModal([&] {
        ui::testing::ScriptedDialogs nenhuma;  // the queued click asks nothing
        // Starting with nothing ticked makes the two clicks below the whole selection, whatever
        // the window ticks by itself on opening.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVRomaneio, 0, 0);
        ui::testing::ClickCell(janela->DBTVRomaneio, 2, 0);
        data::Query* selecao = janela->selecionarNFe();
        QStringList ticadas;
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            ticadas << selecao->FieldByName(u"ID_NOTA_FISCAL").AsString();
        // Rows 0 and 2 are notes 4811 and 4813; checking here separates a ticking error from a
        // sending error.
        EXPECT_EQ(ticadas, (QStringList{"9300001", "9300003"}));

        janela->btnEnvia->setFocus();
        // Space presses the focused button, so the focus must be set first. The log is read
        // straight after, which relies on the send finishing within keyClick.
        QTest::keyClick(janela->btnEnvia, Qt::Key_Space);
        const QStringList linhas = janela->Log().Texts();
        // The log pads the note number to nine digits: 4811 shows as 000004811.
        for (const char* linha : {"NFe: 000004811 : Autorizado o uso da NF-e", "NFe: 000004813 : Autorizado o uso da NF-e"})
            EXPECT_TRUE(linhas.contains(QString::fromLatin1(linha))) << linhas.join(u'\n').toStdString();
        const auto verdes = std::count_if(janela->Log().Lines().begin(), janela->Log().Lines().end(),
                                          [](const ui::LogLine& l) { return l.color == ui::LogColor::Green; });
        // An exact count, so a green line for the unticked 4812 would fail it.
        EXPECT_EQ(verdes, 2);
        EXPECT_TRUE(janela->btnEnvia->Enabled()) << "the buttons come back after the send";
        // Delivers whatever is still queued while `nenhuma` is in scope, so a surviving click
        // would show up in Seen().
        QApplication::processEvents();
        EXPECT_TRUE(nenhuma.Seen().empty()) << "the queued click was replayed";
        ui::testing::Screenshot(janela, "edoc_nativo_envio_romaneio");
        janela->Close();
    });
    g->gerenciarRomaneio();

    const QStringList situacoes = test::Rows(db, "SELECT ID_NOTA_FISCAL, SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE "
                                                 "ID_NOTA_FISCAL BETWEEN 9300001 AND 9300003 ORDER BY ID_NOTA_FISCAL");
    // 9300002 keeps 'D' because it was never ticked.
    EXPECT_EQ(situacoes, (QStringList{"9300001|A", "9300002|D", "9300003|A"}));
    // Two notes but one request: both go in the same batch.
    EXPECT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1);
    EXPECT_EQ(servicos.esperas.size(), 1u) << "processed at the first receipt query";
    EXPECT_EQ(esperasOcupadas, 1);
}

// Resolve in EPEC mode is refused with its warning; the buttons come back,
// also once the clerk is back in Normal, and the note stays where it was.
TEST_F(EnvioNativoJanelaTest, AResolveRefusedInEpecModeGivesTheButtonsBack)
{
    nfe::testing::NotaEmDigitacao(db, 9300011, 4821);
    Executa(db,
            "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
            "SITUACAO, ID_NOTA_FISCAL) VALUES (9300011, 1, 4821, 4820, 'D', 9300011)");
    // Moves the note off the 'D' it starts with, so the final check for 'P' shows that the refused
    // Resolve wrote nothing.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 9300011");
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 4820.0);
    auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_GE(janela->comboModo->Items().indexOf("EPEC"), 0);
        janela->comboModo->SetText(QStringLiteral("EPEC"));
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVRomaneio, 0, 0);
        {
            // The expected warning is scripted before the click that raises it, and the block
            // limits the script to that one click.
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
            ui::testing::ClickButton(janela, QStringLiteral("btnResolve"));
        }
        for (ui::Button* b : {janela->btnEnvia, janela->btnResolve, janela->btnCancela, janela->btnImprime,
                              janela->btnExporta, janela->btnReenvia})
            EXPECT_TRUE(b->Enabled()) << b->objectName().toStdString();
        // The buttons are checked again because changing the mode could itself alter which are
        // enabled.
        janela->comboModo->SetText(QStringLiteral("Normal"));
        EXPECT_TRUE(janela->btnResolve->Enabled() && janela->btnEnvia->Enabled());
        janela->Close();
    });
    g->gerenciarRomaneio();
    EXPECT_EQ(test::Rows(db, "SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9300011"),
              QStringList{"P"});
}

} // namespace
} // namespace ne::edoc::janelas
