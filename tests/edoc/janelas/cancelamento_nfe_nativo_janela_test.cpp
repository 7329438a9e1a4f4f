// A clerk cancels an authorised note of the demo's load list 9060 through
// the native-engine window: the note ticked with the mouse, Cancela pressed
// from the keyboard, the question answered, the justification typed in the
// dialog; the loopback SEFAZ registers the event and only that note is
// cancelled, with the event's protocol and processed XML.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/nfe_componente/envio_componente_fixture.h"

#include "core/u_vorna_db.h"
#include "fakes/sefaz_fake.h"
#include "fakes/sefaz_regras.h"
#include "fakes/test_pki.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using nfe::testing::Executa;
using ui::testing::WhileModal;

// The scene is set up inside out: the lambda given to WhileModal plays while gerenciarRomaneio
// holds the window open, and the test body goes on once the lambda has closed it. The ticked
// note's id comes out through cancelada, and the loop at the end compares each note of the list
// with it.
TEST(CancelamentoNFeNativoJanelaTest, ATickedAuthorisedLoadListNoteIsCancelledAtSefazFromTheKeyboard)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake sefaz;
    sefaz.UseForThisProcess();
    QTemporaryDir pasta;
    const ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    const ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    const nfe::testing::ServicosDeTeste servicos;
    // 'N' goes with the native window and 'M' with the manager server one, so this has to be
    // stored before CriaGerenciadorEdoc chooses; the cast to TF_eDoc_Nativo below proves the
    // choice.
    Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'");
    Executa(db, "UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
    // Every note of the load list authorised under the company's certificate.
    const QStringList ids = test::Rows(db, "SELECT N.ID_NOTA_FISCAL FROM VORNA_NFE.NOTA_FISCAL N "
                                           "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                           "WHERE S.SEQUENCIAL_ROMANEIO = 9060 ORDER BY N.ID_NOTA_FISCAL");
    // Two notes at the least: one is cancelled through grid row 1, the second row, and another has
    // to remain to show that it was left alone.
    ASSERT_GE(ids.size(), 2);
    for (const QString& id : ids) {
        // The key has 44 digits: 6 + 14 of the CNPJ + 5 + 9 + 1 + 8 make the first 43, and
        // DigitoChave gives the last. An id of 9000650 becomes number 009000650 and, shifted by
        // 10000000, code 19000650. The remainders keep both within their widths, since padding
        // never shortens a longer number.
        const qlonglong n = id.toLongLong();
        // The key's code differs from the number, and its check digit is right.
        const QString chave43 = QStringLiteral("422612") + test::TestPki::Get().cnpj + QStringLiteral("55001") +
                                QStringLiteral("%1").arg(n % 1000000000, 9, 10, QLatin1Char('0')) + QStringLiteral("1") +
                                QStringLiteral("%1").arg((n + 10000000) % 100000000, 8, 10, QLatin1Char('0'));
        const QString chave = chave43 + QString::number(test::regras::DigitoChave(chave43));
        Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CHAVE_ACESSO = :C, "
                    "NUMERO_PROTOCOLO = '142000000000001' WHERE ID_NOTA_FISCAL = :ID",
                {{"C", chave}, {"ID", id.toDouble()}});
    }
    // Slot 14 carries the load list numbers the window works on. It is emptied first so that an
    // entry left by earlier use cannot bring other notes into the grid.
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    // The pointer is a second view of the object g holds, valid while g lives.
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    QString cancelada;
    // This has to come before gerenciarRomaneio, which does not return until the window is closed.
    // An ASSERT in here leaves the lambda alone, not the test, so the body checks cancelada again
    // afterwards.
    WhileModal([&] {
        // Clearing all ticks first makes the clicked row the sole selection, whatever the window
        // ticks when it opens.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVRomaneio, 1, 0);
        // The window itself says which note the click selected, as the grid's order need not be
        // that of the ids.
        data::Query* selecao = janela->selecionarNFe();
        selecao->First();
        ASSERT_FALSE(selecao->Eof());
        cancelada = selecao->FieldByName(u"ID_NOTA_FISCAL").AsString();

        // The answers are armed before the key press, because the press does not return until the
        // question and the justification dialog have been dealt with.
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrYes);
        WhileModal([&] {
            QWidget* dialogo = QApplication::activeModalWidget();
            ASSERT_NE(dialogo, nullptr);
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Mercadoria devolvida pelo cliente"));
            ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        // The space bar presses the button that has the focus, so no mouse click starts the
        // cancellation.
        janela->btnCancela->setFocus();
        QTest::keyClick(janela->btnCancela, Qt::Key_Space);
        // Counted right after the key press returned, with the window still open: the event has
        // gone out by then, and on failure the window's log is printed.
        EXPECT_EQ(sefaz.RequestsOf("NFeRecepcaoEventoUF").size(), 1) << janela->Log().Texts().join('\n').toStdString();
        EXPECT_TRUE(janela->btnCancela->Enabled()) << "the buttons come back after the cancellation";
        ui::testing::Screenshot(janela, "edoc_nativo_cancelamento_romaneio");
        janela->Close();
    });
    g->gerenciarRomaneio();

    // Stays empty if the lambda stopped early; without this check the loop below would take every
    // note as one to be left alone.
    ASSERT_FALSE(cancelada.isEmpty());
    const QList<test::SefazRequest> eventos = sefaz.RequestsOf("NFeRecepcaoEventoUF");
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_TRUE(eventos[0].body.contains("<xJust>Mercadoria devolvida pelo cliente</xJust>"));
    for (const QString& id : ids) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id.toDouble());
        const std::vector<QVariant> l = db.SelectRow(
            QStringLiteral("SELECT SITUACAO, JUSTIFICATIVA_CANCELAMENTO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO "
                           "FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
            params);
        if (id != cancelada) {
            EXPECT_EQ(l[0].toString(), "A") << id.toStdString();
            continue;
        }
        EXPECT_EQ(l[0].toString(), "C") << id.toStdString();
        EXPECT_EQ(l[1].toString(), "Mercadoria devolvida pelo cliente");
        EXPECT_FALSE(l[2].toString().isEmpty());
        EXPECT_TRUE(l[3].toString().contains("<procEventoNFe")) << l[3].toString().toStdString();
    }
}

// A note authorised without its protocol: the cancellation event fails the
// schema check before anything leaves, so the note stays authorised as it
// was, with no justification stored, and the window stays usable.
TEST(CancelamentoNFeNativoJanelaTest, AnEventRefusedByTheSchemaBeforeLeavingKeepsTheNoteAuthorised)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake sefaz;
    sefaz.UseForThisProcess();
    QTemporaryDir pasta;
    const ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    const ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    const nfe::testing::ServicosDeTeste servicos;
    Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'");
    Executa(db, "UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
    const QStringList ids = test::Rows(db, "SELECT N.ID_NOTA_FISCAL FROM VORNA_NFE.NOTA_FISCAL N "
                                           "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                           "WHERE S.SEQUENCIAL_ROMANEIO = 9060 ORDER BY N.ID_NOTA_FISCAL");
    ASSERT_GE(ids.size(), 1);
    // The query sorts by id, so front() is the lowest; the click on row 0 below relies on the grid
    // showing that note first.
    const QString id = ids.front();
    // Same layout as in the test above, with a fixed code of 12345678. The check digit is worked
    // out here too, which leaves the absent protocol as the reason for the refusal.
    const QString chave43 = QStringLiteral("422612") + test::TestPki::Get().cnpj + QStringLiteral("55001") +
                            QStringLiteral("%1").arg(id.toLongLong() % 1000000000, 9, 10, QLatin1Char('0')) +
                            QStringLiteral("1") + QStringLiteral("%1").arg(12345678, 8, 10, QLatin1Char('0'));
    // The justification is set to null along with the protocol, so anything found in it at the end
    // was stored by this run.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CHAVE_ACESSO = :C, NUMERO_PROTOCOLO = NULL, "
                "JUSTIFICATIVA_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = :ID",
            {{"C", chave43 + QString::number(test::regras::DigitoChave(chave43))}, {"ID", id.toDouble()}});
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVRomaneio, 0, 0);
        ui::testing::ScriptedDialogs dialogs;
        // Listed in the order they appear: the question, answered yes, then the error message once
        // the event has been refused.
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrYes)
            .Expect(QStringLiteral("Ocorreu um erro durante o cancelamento da NFe."));
        WhileModal([&] {
            QWidget* dialogo = QApplication::activeModalWidget();
            ASSERT_NE(dialogo, nullptr);
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Mercadoria devolvida pelo cliente"));
            ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
        const QString log = janela->Log().Texts().join('\n');
        // Each fragment proves something different: the first that the clerk is told the note
        // remains authorised, the second that the schema was what stopped the event.
        EXPECT_TRUE(log.contains(QStringLiteral("não foi enviado; ela continua autorizada"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Rejeição de esquema"))) << log.toStdString();
        EXPECT_TRUE(janela->btnCancela->Enabled() && janela->btnEnvia->Enabled() && janela->btnResolve->Enabled());
        janela->Close();
    });
    g->gerenciarRomaneio();

    EXPECT_TRUE(sefaz.RequestsOf("NFeRecepcaoEventoUF").isEmpty()) << "nothing left for SEFAZ";
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id.toDouble());
    const std::vector<QVariant> nota = db.SelectRow(
        QStringLiteral("SELECT SITUACAO, JUSTIFICATIVA_CANCELAMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
        params);
    ASSERT_EQ(nota.size(), 2u);
    EXPECT_EQ(nota[0].toString(), "A");
    EXPECT_TRUE(nota[1].isNull() || nota[1].toString().isEmpty()) << "no justification of a cancellation never sent";
}

} // namespace
} // namespace ne::edoc::janelas
