// A clerk voids unused numbers from the manager windows' Inutiliza button:
// through the manager server window (the checks refusing what is wrong, the
// operation picked with the mouse, a rejection and an unreadable answer
// keeping the typed range), the service notes' numbers always at the
// server, and through the native-engine window against the loopback SEFAZ;
// the CT-e and MDF-e tabs only say why they void nothing here.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/janelas/inutilizacao_edoc_janela.h"
#include "edoc/nfe/envio_nfe_componente.h"
#include "edoc/nfe_componente/envio_componente_fixture.h"
#include "empresa_no_servidor.h"
#include "entry_invoice/workbench/clerk_actions.h"

#include "core/u_vorna_db.h"
#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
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

// Qt hands back the topmost modal widget, and the cast gives null both when none is open and when
// the topmost one is another kind of window. The tests use it both ways: inside the inner
// WhileModal to reach the dialog, and after the button's click has returned to show that the
// manager window is on top again.
TF_Inutilizacao_eDoc* DialogoAberto()
{
    return dynamic_cast<TF_Inutilizacao_eDoc*>(QApplication::activeModalWidget());
}

void DigitaFaixa(QWidget* dialogo, const QString& serie, const QString& inicial, const QString& final_,
                 const QString& motivo)
{
    // The four fields are replaced on each call, so nothing of an earlier attempt stays behind.
    // The operation list is not touched here: it keeps whatever the test chose before.
    ui::testing::ReplaceText(dialogo, QStringLiteral("edtSerie"), serie);
    ui::testing::ReplaceText(dialogo, QStringLiteral("edtFaixaInicial"), inicial);
    ui::testing::ReplaceText(dialogo, QStringLiteral("edtFaixaFinal"), final_);
    ui::testing::ReplaceText(dialogo, QStringLiteral("edtMotivo"), motivo);
}

// "&Inutilizar" clicked and the question answered Yes; `resposta` is the
// box that follows.
void Inutiliza(QWidget* dialogo, const QString& resposta)
{
    // The script has to exist before the click, because the question and the box that follows are
    // answered while the click's handler is still running. It ends with this function, so the
    // answers of one attempt cannot serve the next.
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"), ui::mrYes);
    dialogs.Expect(resposta);
    ui::testing::ClickButton(dialogo, QStringLiteral("B_Grava"));
}

// The ids of the ranges the dialog lists.
QStringList Listadas(data::Query& lista)
{
    // This walks the dialog's own dataset, not a copy, and leaves it past the last row. Starting
    // from First() makes a second call count from the top again.
    QStringList ids;
    for (lista.First(); !lista.Eof(); lista.Next())
        ids << lista.FieldByName(u"ID_INUTILIZACAO_NFE").AsString();
    return ids;
}

// "series|first|last|reason|protocol|operation|XML" of the ranges voided
// by the tests (the demo's are numbered far above them).
QStringList Faixas(data::Database& db)
{
    // A row reads like "1|91|91|Numeracao falha|<protocol>|0|sem XML". The protocol sits in the
    // middle, so the tests compare the start and the end of the line; the XML is reduced to a
    // present or absent mark for the same reason.
    return test::Rows(db, "SELECT SERIE || '|' || NUMERO_INICIAL || '|' || NUMERO_FINAL || '|' || MOTIVO || '|' || "
                          "NUMERO_PROTOCOLO || '|' || INDICADOR_OPERACAO || '|' || "
                          "CASE WHEN XML IS NULL THEN 'sem XML' ELSE 'com XML' END "
                          "FROM VORNA_MAT.INUTILIZACAO_NFE WHERE NUMERO_INICIAL < 1000 ORDER BY ID_INUTILIZACAO_NFE");
}

TEST(InutilizacaoEdocJanelaTest, AClerkVoidsAnNFeRangeAtTheManagerServerOnceTheChecksPass)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    test::ManagerServidorFake& servidor = empresa.servidor;
    // Key 14 carries the load lists the window opens on. It is cleared first so that 9060 is the
    // one list in it.
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    // Two modal loops are nested here. The outer body runs while the manager window is shown; the
    // inner one must be handed over before btnInutiliza is clicked further down, because that
    // click does not return until the dialog has been left through B_Sair.
    WhileModal([&] {
        WhileModal([&] {
            TF_Inutilizacao_eDoc* dialogo = DialogoAberto();
            ASSERT_NE(dialogo, nullptr);
            EXPECT_EQ(dialogo->Caption(), "Inutilização");
            EXPECT_FALSE(dialogo->B_Novo->Visible());
            EXPECT_EQ(dialogo->B_Grava->Caption(), "&Inutilizar");
            // The list is read before anything is voided and serves as the baseline: after one
            // accepted range the dialog must show demo.size() + 1 rows.
            const QStringList demo = Listadas(*dialogo->Q_Inutilizacoes);
            EXPECT_TRUE(demo.contains("9000650") && demo.contains("9000651")) << demo.join(' ').toStdString();
            EXPECT_EQ(dialogo->cbOperacao->Text(), "1 - Saída");
            // The list starts on "1 - Saída", so the entry is picked to have a value that differs
            // from the default. Without that, the 0 recorded further down would prove nothing
            // about the clerk's choice.
            entry_invoice::testing::EscolheNaLista(dialogo->cbOperacao, QStringLiteral("0 - Entrada"));
            ASSERT_EQ(dialogo->cbOperacao->ItemIndex(), 0);
            dialogo->cbOperacao->SetFocus();
            QTest::keyClick(dialogo->cbOperacao, Qt::Key_Down);
            EXPECT_EQ(dialogo->cbOperacao->ItemIndex(), 0) << "keys do not change the operation";

            struct Caso {
                const char* serie;
                const char* inicial;
                const char* final_;
                const char* motivo;
                const char* recusa;
            };
            // The cases fix the limits. "Numero 14 char" has 14 characters and is refused, while
            // "Numeracao falha" has 15 and is accepted below, so 15 is enough whatever the message
            // says. A first number of 92 with a last of 91 is refused; 91 to 91, a range of one
            // number, passes.
            for (const Caso& caso : {
                     Caso{"1", "91", "91", "Numero 14 char",
                          "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
                     Caso{"1", "92", "91", "Numeracao falha",
                          "O campo faixa inicial não pode ser maior que o campo faixa final!"},
                     Caso{"", "91", "91", "Numeracao falha", "O Campo Série deve ser preenchido!"},
                     Caso{"1", "", "91", "Numeracao falha", "O Campo faixa inicial deve ser preenchido!"},
                 }) {
                DigitaFaixa(dialogo, caso.serie, caso.inicial, caso.final_, caso.motivo);
                Inutiliza(dialogo, QString::fromUtf8(caso.recusa));
            }
            // The count is taken after the four refusals and before the first good range, so it
            // shows that the checks run ahead of any request.
            EXPECT_TRUE(servidor.Inutilizacoes().isEmpty()) << "a refused range is never sent";

            // Picked after the range was begun, the exit does not count.
            entry_invoice::testing::EscolheNaLista(dialogo->cbOperacao, QStringLiteral("1 - Saída"));
            DigitaFaixa(dialogo, "1", "91", "91", "Numeracao falha");
            Inutiliza(dialogo, QStringLiteral("Inutilizacao de numero homologado"));
            ASSERT_EQ(servidor.Inutilizacoes().size(), 1);
            EXPECT_EQ(servidor.Inutilizacoes()[0].caminho, "/ManagerAPIWeb/nfe/inutiliza");
            const QStringList gravadas = Faixas(db);
            ASSERT_EQ(gravadas.size(), 1);
            EXPECT_TRUE(gravadas[0].startsWith("1|91|91|Numeracao falha|1422600")) << gravadas[0].toStdString();
            // The list stood on "1 - Saída" when this range was sent, yet 0 is recorded: the
            // operation is the one in force when the range was begun. The server's road leaves the
            // XML column null.
            EXPECT_TRUE(gravadas[0].endsWith("|0|sem XML")) << gravadas[0].toStdString();
            EXPECT_EQ(Listadas(*dialogo->Q_Inutilizacoes).size(), demo.size() + 1) << "the list read again";
            EXPECT_TRUE(dialogo->edtFaixaInicial->Text().isEmpty()) << "ready for the next range";

            // A rejection, even beside 102, and an answer without a comma keep
            // the range typed and record nothing.
            for (const auto& [resposta, mostrada] :
                 {std::pair{"142260000000099|102|,Rejeicao,Numero ja utilizado", "Numero ja utilizado"},
                  std::pair{"Servico do Manager indisponivel", "Servico do Manager indisponivel"}}) {
                // The answer is injected anew for both rounds. From the first one just the words
                // after the last comma reach the box, "Numero ja utilizado"; the second has no
                // comma and is shown whole.
                servidor.InjetaResposta("/ManagerAPIWeb/nfe/inutiliza", resposta);
                DigitaFaixa(dialogo, "1", "93", "94", "Numeracao pulada por falha");
                Inutiliza(dialogo, QStringLiteral("Problemas ao inutilizar faixa de numeração!\r") + mostrada);
                // Success empties the field and failure must not: the clerk can correct or repeat
                // 93 to 94 without typing it again.
                EXPECT_EQ(dialogo->edtFaixaInicial->Text(), "93");
            }
            // The one row is still the 91 range, so neither failed attempt left a record behind.
            EXPECT_EQ(Faixas(db).size(), 1);
            ui::testing::Screenshot(dialogo, "edoc_inutilizacao_servidor");
            ui::testing::ExpectColumnsShownWhole(dialogo->grdInutilizacoes);
            ui::testing::ClickButton(dialogo, QStringLiteral("B_Sair"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnInutiliza"));
        EXPECT_EQ(DialogoAberto(), nullptr) << "the dialog is released";
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// Service notes are voided at the manager server whatever road the
// company's NF-e take, and only the ranges of their series are listed.
TEST(InutilizacaoEdocJanelaTest, AServiceNoteRangeAlwaysGoesToTheServersNFSeVoiding)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    // With 'N' the company's NF-e leave the manager server's road. That makes the request found at
    // the server below the result of the note kind alone.
    Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    // The dialog is built directly, without a manager window. The factory passed here would supply
    // the NF-e engine; it fails the test when called, so a service range taking the wrong road is
    // noticed even if the rest goes well.
    TF_Inutilizacao_eDoc dialogo(nullptr, 1, true, [](double) -> std::unique_ptr<IComponenteNFe> {
        ADD_FAILURE() << "service notes never go through the NF-e engine";
        return nullptr;
    });
    WhileModal([&] {
        const QStringList listadas = Listadas(*dialogo.Q_Inutilizacoes);
        EXPECT_TRUE(listadas.contains("9000651"));
        EXPECT_FALSE(listadas.contains("9000650")) << "an NF-e series' range";
        DigitaFaixa(&dialogo, "3", "12", "12", "RPS descartado antes do envio");
        Inutiliza(&dialogo, QStringLiteral("Inutilizacao de numero homologado"));
        ui::testing::ClickButton(&dialogo, QStringLiteral("B_Sair"));
    });
    // ShowModal blocks until B_Sair is clicked, so the steps were handed to WhileModal before it.
    dialogo.ShowModal();
    ASSERT_EQ(empresa.servidor.Inutilizacoes().size(), 1);
    EXPECT_EQ(empresa.servidor.Inutilizacoes()[0].caminho, "/ManagerAPIWeb/nfse/inutiliza");
    const QStringList gravadas = Faixas(db);
    ASSERT_EQ(gravadas.size(), 1);
    EXPECT_TRUE(gravadas[0].startsWith("3|12|12|RPS descartado antes do envio|")) << gravadas[0].toStdString();
    // The test picks no operation, so the 1 recorded is the one the dialog starts with.
    EXPECT_TRUE(gravadas[0].endsWith("|1|sem XML")) << gravadas[0].toStdString();
}

// Through the native engine SEFAZ's answer is shown as code and reason and
// a homologated range is kept with its protocol and processed XML; on the
// CT-e and MDF-e tabs Inutiliza only says why it does nothing.
TEST(InutilizacaoEdocJanelaTest, TheNativeWindowVoidsAtSefazAndTheOtherKindsTabsSayWhy)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake sefaz;
    // The fake, the folders and the settings are in place before the window is created. Locals are
    // destroyed in reverse order, so the variable naming the folder is released before the
    // temporary directory itself is removed.
    sefaz.UseForThisProcess();
    QTemporaryDir pasta;
    const ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    const ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    const nfe::testing::ServicosDeTeste servicos;
    Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'");
    Executa(db, "UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
    // The company issues under the certificate the engine signs with.
    Executa(db, "UPDATE VORNA_FIS.EMPRESA SET CGC = :C WHERE CODIGO_EMPRESA = 1", {{"C", test::TestPki::Get().cnpj}});
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        WhileModal([&] {
            TF_Inutilizacao_eDoc* dialogo = DialogoAberto();
            ASSERT_NE(dialogo, nullptr);
            DigitaFaixa(dialogo, "1", "95", "97", "Numeracao pulada por falha do sistema");
            Inutiliza(dialogo, QStringLiteral("102 - "));
            ui::testing::ClickButton(dialogo, QStringLiteral("B_Sair"));
        });
        // The button is pressed from the keyboard here. keyClick returns once the dialog has been
        // closed, so the request count on the next line already covers the whole voiding.
        janela->btnInutiliza->setFocus();
        QTest::keyClick(janela->btnInutiliza, Qt::Key_Space);
        EXPECT_EQ(sefaz.RequestsOf("NFeInutilizacao").size(), 1) << janela->Log().Texts().join('\n').toStdString();

        // The two boxes are expected in the order of the loop below: MDF-e first, then CT-e.
        // Swapping the tabs without swapping the texts breaks the test.
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Falta Desenvolver!"));
        dialogs.Expect(QStringLiteral("serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma "
                                      "Técnica 2023.001"));
        for (ui::TabSheet* aba : {janela->TabSheetMDFe, janela->TabSheetCTe}) {
            janela->PageControl1->SetActivePage(aba);
            // The button is forced on so that Click reaches the handler whatever state the tab
            // change left it in; what is tested is the handler's answer.
            janela->btnInutiliza->SetEnabled(true);
            janela->btnInutiliza->Click();
        }
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarRomaneio();

    const QStringList gravadas = Faixas(db);
    ASSERT_EQ(gravadas.size(), 1);
    EXPECT_TRUE(gravadas[0].startsWith("1|95|97|Numeracao pulada por falha do sistema|")) << gravadas[0].toStdString();
    EXPECT_TRUE(gravadas[0].endsWith("|1|com XML")) << gravadas[0].toStdString();
    EXPECT_EQ(sefaz.RequestsOf("NFeInutilizacao").size(), 1) << "the other kinds' tabs send nothing";
}

} // namespace
} // namespace ne::edoc::janelas
