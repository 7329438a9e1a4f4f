// The transport documents of the CT-e selected in a manager, over the demo's
// CT-e: the contract per CT-e filled through key 17, the declaration of the
// payer, the freight letters and refuelling left to the manager.
#include "printing/documents/impressao_documentos_cte.h"

#include "core/u_vorna_db.h"
#include "modelos_teste.h"
#include "platform/data/connection.h"
#include "platform/office/office_suite.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "support/office_files.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ne;
using namespace ne::printing;
namespace of = ne::testing;

namespace {

// The manager's side, as the form calls it.
class GerenciadorDuplo : public IDocumentosDoGerenciador {
public:
    // Each call is logged as the document's name plus the flag as a number: "carta 1" when asked
    // to print, "carta 0" for a preview. The tests compare these texts, so both the order and the
    // number of calls count.
    void imprimeCartaFrete(bool imprimir) override { chamadas << QStringLiteral("carta %1").arg(imprimir); }
    void previewAbastecimentoViagem(bool imprimir) override {
        chamadas << QStringLiteral("abastecimento %1").arg(imprimir);
    }
    QStringList chamadas;
};

class ImpressaoDocumentosCteTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        ui::App();
        // Records the path in place of launching a program, and answers true so that the run takes
        // the document as opened. The paths keep the order in which the form opened them.
        office::SetDocumentOpener([this](const QString& path) {
            abertos_ << path;
            return true;
        });
    }
    void TearDown() override {
        // The form closes while the recording opener is still installed. The opener must then be
        // taken out, because it captures this fixture and would otherwise outlive it.
        form_.reset();
        office::SetDocumentOpener({});
    }

    // The manager selects the CT-e and opens the form.
    void Abre(const QList<int>& ctes) {
        // Key 16 holds the selected CT-e. Clearing it first makes the selection exactly the given
        // list, and the rows are in place before the form is made and FormShow is called by hand.
        core::LimpaClausulaIn(16);
        for (int cte : ctes)
            core::InsereClausulaIn(16, cte);
        form_ = ui::MakeForm<TF_eDocImpressaoDocumentos>(nullptr, gerenciador_);
        form_->FormShow();
    }
    // Sets all four boxes, not just the wanted ones, because they can already be ticked when the
    // form opens; a false argument clears its box.
    void Marca(bool contrato, bool declaracao, bool carta, bool abastecimento) {
        form_->chkContrato->SetChecked(contrato);
        form_->chkDeclaracao->SetChecked(declaracao);
        form_->chkCartaFrete->SetChecked(carta);
        form_->chkAbastecimento->SetChecked(abastecimento);
    }
    // A .docx is a zip whose main text is word/document.xml. The result is still XML, so a search
    // only matches text that no tag interrupts.
    static QString Corpo(const QString& docx) {
        return QString::fromUtf8(of::ZipEntry(of::ReadFileBytes(docx), "word/document.xml"));
    }
    // The database refuses to put that CT-e under key 17 (as a full or
    // broken session table would).
    void RecusaNaChave17(int idCte) {
        // A trigger body takes no bound parameters, so the id is joined into the SQL text. Coming
        // from an int, it holds digits only and needs no quoting.
        const std::string id = std::to_string(idCte);
        // The two databases need different triggers: on PostgreSQL CLAUSULA_IN is a view, hence
        // INSTEAD OF and a function, while on the other it is a table that accepts a BEFORE INSERT
        // trigger. Both test key and number, so the same CT-e can still be stored under key 16.
        if (db_.IsPostgres()) {
            db_.Conn().Execute(R"(CREATE FUNCTION "VORNA".recusa_chave_17() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW."CHAVE" = 17 AND NEW."NUMERO" = )" + id + R"( THEN
        RAISE EXCEPTION 'chave 17 recusada';
    END IF;
    RETURN NEW;
END $$)", {});
            // Before the view's own writer, which triggers of the same event follow by name.
            db_.Conn().Execute(R"(CREATE TRIGGER a_recusa_chave_17 INSTEAD OF INSERT ON "VORNA"."CLAUSULA_IN"
FOR EACH ROW EXECUTE FUNCTION "VORNA".recusa_chave_17())", {});
        } else {
            // ABORT undoes only the refused insert, so rows written earlier stay as they were.
            db_.Conn().Execute(R"(CREATE TEMP TRIGGER "RECUSA_CHAVE_17" BEFORE INSERT ON "VORNA__CLAUSULA_IN"
WHEN NEW."CHAVE" = 17 AND NEW."NUMERO" = )" + id + R"( BEGIN SELECT RAISE(ABORT, 'chave 17 recusada'); END)", {});
        }
    }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogs_;
    GerenciadorDuplo gerenciador_;
    QStringList abertos_;
    ui::FormPtr<TF_eDocImpressaoDocumentos> form_;
};

// Asks for the document list of four CT-e, each showing a different case. CO is missing for 64105,
// DE for the substituted 64103, and CA is there for 64101 only, while each of the four has two AB
// rows.
TEST_F(ImpressaoDocumentosCteTest, EachDocumentFollowsItsCteAndTheRulesOfItsKind) {
    // 1001 authorised, 1002 contingency, 1003 substituted, 1005 carried by an own branch.
    Abre({64101, 64102, 64103, 64105});
    QStringList linhas;
    for (const DocumentoCte& d : DocumentosDosCteSelecionados())
        linhas << QStringLiteral("%1 %2").arg(d.idCte).arg(d.tipo);
    // The order is compared too: by CT-e id, then by type, with repeated rows kept. That gives 5 +
    // 4 + 3 + 3 = 15 entries.
    EXPECT_EQ(linhas, (QStringList{"64101 AB", "64101 AB", "64101 CA", "64101 CO", "64101 DE",  //
                                   "64102 AB", "64102 AB", "64102 CO", "64102 DE",             //
                                   "64103 AB", "64103 AB", "64103 CO",                        //
                                   "64105 AB", "64105 AB", "64105 DE"}));
    // Each of the four kinds occurs at least once in the list above, and every box is expected to
    // be enabled and already ticked.
    for (ui::CheckBox* caixa : {form_->chkContrato, form_->chkDeclaracao, form_->chkCartaFrete, form_->chkAbastecimento})
        EXPECT_TRUE(caixa->Enabled() && caixa->Checked()) << caixa->objectName().toStdString();
    ui::testing::Screenshot(form_.get(), "impressao_documentos_cte");
}

// Contracts are filled one CT-e at a time through key 17, so the risk is a contract carrying the
// data of its neighbour. Each text must therefore hold its own number and neither of the other
// two.
TEST_F(ImpressaoDocumentosCteTest, ThreeContractsEachFilledWithItsOwnCteAndNamedByIt) {
    Abre({64101, 64102, 64103});
    Marca(true, false, false, false);
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    ASSERT_EQ(abertos_.size(), 3);
    // The file name carries the CT-e's id and the text its number: 64101 gives
    // contrato-64101.docx, which speaks of CT-e 1001.
    const QList<QPair<QString, QString>> esperados{{"contrato-64101.docx", "1001"},
                                                   {"contrato-64102.docx", "1002"},
                                                   {"contrato-64103.docx", "1003"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QFileInfo(abertos_[i]).fileName(), esperados[i].first);
        const QString corpo = Corpo(abertos_[i]);
        EXPECT_TRUE(corpo.contains("CT-e " + esperados[i].second + " série 1")) << corpo.toStdString();
        EXPECT_TRUE(corpo.contains("Transportes Rota Sul Ltda")) << corpo.toStdString();
        // A row left under key 17 from the CT-e before would show up here as a second number in
        // the text.
        for (int j = 0; j < 3; ++j) {
            if (j != i) {
                EXPECT_FALSE(corpo.contains("CT-e " + esperados[j].second)) << corpo.toStdString();
            }
        }
    }
    // Neither the freight letter nor the refuelling box was ticked, so the manager must not have
    // been called.
    EXPECT_TRUE(gerenciador_.chamadas.isEmpty());
    // The copies stay for the user until the form closes.
    form_.reset();
    EXPECT_FALSE(QFileInfo::exists(abertos_[0]));
}

// The refused CT-e is the second one selected, yet not even the contract of 64101 comes out: the
// check covers the selection before the first document is made.
TEST_F(ImpressaoDocumentosCteTest, AnUnauthorisedNormalCteStopsTheRunBeforeAnyDocument) {
    // Changes the emission form of 64102, which the demo keeps as a contingency CT-e, and does so
    // before the form opens.
    test::Executa("UPDATE VORNA_FIS.CTE SET FORMA_EMISSAO = 1 WHERE ID_CTE = 64102");
    Abre({64101, 64102});
    // The message names the CT-e by its number, 1002, and not by the id 64102 used in the
    // selection.
    dialogs_.Expect("O CT-e 1002 Não esta com situação Autorizada! Por favor Verifique.");
    form_->B_VisualizaClick(form_->B_Imprime);
    EXPECT_EQ(dialogs_.Seen().back().type, ui::mtWarning);
    EXPECT_TRUE(abertos_.isEmpty());
    EXPECT_TRUE(gerenciador_.chamadas.isEmpty());
}

// Freight letters are the manager's work, so a run with only that box ticked must finish even
// where no office program is found.
TEST_F(ImpressaoDocumentosCteTest, OnlyFreightLettersGoToTheManagerWithoutTheOfficeSuite) {
    QTemporaryDir vazia;
    // PATH points at an empty directory, and this has to happen before the form opens, since
    // Software is checked right after. The directory is declared first, so it is removed only
    // after PATH has been put back.
    of::ScopedEnv semPath("PATH", vazia.path().toUtf8());
    of::ScopedEnv semSoffice("NE_SOFFICE", "");
    Abre({64101});
    EXPECT_EQ(form_->Software, "NENHUM");
    Marca(false, false, true, false);
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Imprime);
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    // The button decides the flag: B_Imprime passes 1 and B_Visualiza passes 0, with one call for
    // each run.
    EXPECT_EQ(gerenciador_.chamadas, (QStringList{"carta 1", "carta 0"}));
    EXPECT_EQ(dialogs_.Seen().back().caption, ".:: Aviso ::.");
    EXPECT_TRUE(form_->CopiasDaUltimaExecucao().isEmpty());

    Marca(false, false, false, false);
    dialogs_.Expect("É Necessário Informar um Tipo de Documento!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    // Still the two calls from before: with no box ticked the run ends at the message.
    EXPECT_EQ(gerenciador_.chamadas.size(), 2);
}

TEST_F(ImpressaoDocumentosCteTest, TheDeclarationNamesThePayerAndSkipsTheSubstitutedCte) {
    Abre({64103, 64104, 64105});
    // Refuelling is ticked beside the declaration to show that one run can serve both the office
    // documents and the manager.
    Marca(false, true, false, true);
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    // 1003 was substituted by 1004: only 1004 and 1005 get one.
    ASSERT_EQ(abertos_.size(), 2);
    EXPECT_EQ(QFileInfo(abertos_[0]).fileName(), "declaracao-64104.odt");
    // An .odt is a zip too, but its text is in content.xml. The second file opened is the one of
    // 64105, which is CT-e 1005.
    const QString conteudo = QString::fromUtf8(of::ZipEntry(of::ReadFileBytes(abertos_[1]), "content.xml"));
    EXPECT_TRUE(conteudo.contains("Cooperativa Agroindustrial Vale do Itajaí é o tomador")) << conteudo.toStdString();
    EXPECT_TRUE(conteudo.contains("CT-e 1005")) << conteudo.toStdString();
    // Three CT-e are selected and the manager is still called once: refuelling is asked for per
    // run, not per CT-e.
    EXPECT_EQ(gerenciador_.chamadas, QStringList{"abastecimento 0"});
}

// The middle CT-e of three fails, which shows both that the run goes on afterwards and that the
// contract of 64101, already filled, is not repeated under the name of 64102.
TEST_F(ImpressaoDocumentosCteTest, ACteThatCannotGoUnderKey17IsSkippedAndTheOthersStillGetTheirOwn) {
    Abre({64101, 64102, 64103});
    // Set after the form is open; the refusal touches key 17 only, so the selection under key 16
    // remains complete.
    RecusaNaChave17(64102);
    Marca(true, false, false, false);
    dialogs_.Expect("Problemas ao buscar o modelo. Verifique o cadastro de modelos!");
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    // Both messages must appear in this order: the error for the skipped CT-e, then the usual end
    // of the run.
    const auto& vistos = dialogs_.Seen();
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].caption, ".:: Advertência ::.");
    EXPECT_EQ(vistos[0].type, ui::mtError);
    // Two of the three contracts were made, and the skipped one is not counted.
    EXPECT_EQ(form_->cont, 2);
    // Nothing of 1002 was written, not even filled with 1001 left under the key.
    ASSERT_EQ(abertos_.size(), 2);
    // Looks at the directory itself, since a file written but never opened would not be in
    // abertos_.
    EXPECT_EQ(QDir(QFileInfo(abertos_[0]).path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"contrato-64101.docx", "contrato-64103.docx"}));
    const QList<QPair<QString, QString>> esperados{{"contrato-64101.docx", "1001"}, {"contrato-64103.docx", "1003"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(QFileInfo(abertos_[i]).fileName(), esperados[i].first);
        const QString corpo = Corpo(abertos_[i]);
        EXPECT_TRUE(corpo.contains("CT-e " + esperados[i].second + " série 1")) << corpo.toStdString();
        EXPECT_FALSE(corpo.contains("CT-e 1002")) << corpo.toStdString();
        // With two entries, 1 - i is the other one: 0 looks for 1003 and 1 looks for 1001.
        EXPECT_FALSE(corpo.contains("CT-e " + esperados[1 - i].second)) << corpo.toStdString();
    }
}

// With a report template the contract goes to the preview or the printer and no longer to an
// office copy. Both ways are run over the same two CT-e, and each page must show only its own.
TEST_F(ImpressaoDocumentosCteTest, AReportContractIsPreviewedAndPrintedOncePerCteFromKey17) {
    // The company's contract kept as a report template instead of a .docx.
    auto modelo = core::ConsultaDataBase("UPDATE VORNA.MODELO_DOCUMENTO SET TIPO = 'R', MODELO = :MODELO "
                                         "WHERE ID_MODELO_DOCUMENTO = 9002");
    // The template is bound as a blob, so its quotes never meet the SQL. Its two fields print the
    // CT-e's number and the subcontractor, which the checks at the end look for.
    modelo->ParamByName(u"MODELO").SetAsBlob(QByteArray(R"(<relatorio titulo="Contrato">
  <pagina papel="A4" orientacao="retrato" margens="15 15 15 15"/>
  <banda tipo="detalhe" altura="8">
    <texto x="0" y="0" largura="40" altura="6">Contrato do CT-e</texto>
    <campo x="40" y="0" largura="20" altura="6" campo="NUMERO_CTE"/>
    <campo x="60" y="0" largura="120" altura="6" campo="SUBCONTRATADO"/>
  </banda>
</relatorio>)"));
    modelo->ExecSQL();
    Abre({64101, 64102});
    Marca(true, false, false, false);

    // Renders the report to a PDF and reads back the text of its first page. It is called inside
    // the preview callback because the report is only lent for that call.
    auto texto = [](report::Report& relatorio, const QString& nome) {
        const QString pdf = report::test::OutputPath(nome);
        report::test::RenderPdf(relatorio, pdf);
        return report::test::PdfPageText(pdf, 1);
    };
    QStringList vistos;
    // Stands in for the preview window. The size of the list numbers the files, so the first is
    // visto0 and the second visto1; the former device is put back after the run.
    const report::ScreenDevice antes = report::SetScreenDevice([&](report::Report& relatorio) {
        vistos << texto(relatorio, QStringLiteral("cte_contrato_relatorio_visto%1.pdf").arg(vistos.size()));
    });
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Visualiza);
    report::SetScreenDevice(antes);

    QStringList impressos;
    report::SetPrinterFactory([&impressos] {
        // The path is added before the printer is set up, so back() is the file of this printer.
        // One printer is made per CT-e, which the size check below relies on.
        impressos << report::test::OutputPath(QStringLiteral("cte_contrato_relatorio_impresso%1.pdf").arg(impressos.size()));
        // Removes the file of an earlier run, so that the text read later can only come from this
        // one.
        QFile::remove(impressos.back());
        auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
        impressora->setOutputFormat(QPrinter::PdfFormat);
        impressora->setOutputFileName(impressos.back());
        return impressora;
    });
    dialogs_.Expect("Processo Concluído!");
    form_->B_VisualizaClick(form_->B_Imprime);
    // The factory refers to the local list impressos and must be gone before the test returns.
    report::SetPrinterFactory({});

    // No office copy: the report path makes no file of the model's name.
    EXPECT_TRUE(abertos_.isEmpty());
    ASSERT_EQ(vistos.size(), 2);
    ASSERT_EQ(impressos.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString proprio = i == 0 ? "Contrato do CT-e 1001" : "Contrato do CT-e 1002";
        const QString outro = i == 0 ? "1002" : "1001";
        const QString impresso = report::test::PdfPageText(impressos[i], 1);
        // The previewed and the printed page go through the same checks. The other CT-e is
        // searched by its bare number, so it may not appear anywhere on the page.
        for (const QString& pagina : {vistos[i], impresso}) {
            EXPECT_TRUE(pagina.contains(proprio)) << pagina.toStdString();
            EXPECT_TRUE(pagina.contains("Transportes Rota Sul Ltda")) << pagina.toStdString();
            EXPECT_FALSE(pagina.contains(outro)) << pagina.toStdString();
        }
    }
}

} // namespace
