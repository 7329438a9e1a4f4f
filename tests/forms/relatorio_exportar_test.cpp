// The export dialog of the newer print forms, driven as a user does: choose
// the format, pick or type the path, save; the files are read back.
#include "support/report_pdf.h"

#include "forms/listagem.h"
#include "forms/print_form5.h"
#include "forms/relatorio_exportar.h"
#include "platform/data/memtable.h"
#include "support/ui_testing.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace ne::forms::test {
namespace {

using ui::testing::ClickButton;
using ui::testing::Find;

// The message expected when Save is pressed with an empty path.
const QString kSemCaminho =
    QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");

// A print form whose Export button opens the dialog over its query and listing.
class TF_Relatorio_Exporta : public TF_Print_Form5 {
public:
    // Fills the table first and then builds the listing over it, so the Export button has both a
    // data set and a report to hand to the dialog.
    explicit TF_Relatorio_Exporta(QWidget* owner) : TF_Print_Form5(owner, QStringLiteral("F_Relatorio_Exporta"))
    {
        // CODIGO is a text field on purpose: a code such as 00123 loses its leading zeros if the
        // export treats it as a number.
        tabela.AddFieldDef(QStringLiteral("CODIGO"), data::ftString, 10);
        tabela.AddFieldDef(QStringLiteral("NOME"), data::ftString, 40);
        tabela.CreateDataSet();
        const std::pair<const char*, const char*> registros[] = {{"00123", "Frigorífico Sul"},
                                                                 {"00124", "Granja Norte"}};
        for (const auto& [codigo, nome] : registros) {
            tabela.Append();
            tabela.FieldByName(u"CODIGO").SetValue(QString::fromLatin1(codigo));
            // The names hold accented letters in UTF-8, so they need fromUtf8, while the codes are
            // plain digits and fromLatin1 is enough for them.
            tabela.FieldByName(u"NOME").SetValue(QString::fromUtf8(nome));
            tabela.Post();
        }
        listagem.CriaRelatorio({&tabela, {{QStringLiteral("Código"), QStringLiteral("CODIGO"), 80},
                                          {QStringLiteral("Nome"), QStringLiteral("NOME"), 200}}});
        // The base form keeps Export hidden, so a form that offers it has to show it.
        B_Exportar->SetVisible(true);
        B_Exportar->OnClick = [this] { exportar_relatorio(&tabela, &listagem, 0); };
    }
    // Declared before the listing, which was given its address, so the table is destroyed after
    // the listing.
    data::MemTable tabela;
    TF_Listagem5 listagem;
};

// An xlsx file is a zip archive, and unzip -p writes one part of it to standard output. If the
// program can't run or the part is absent, the result is empty, so a check that something is
// missing needs another check that the data was read. The wait is limited to 30 seconds.
QByteArray XlsxPart(const QString& path, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, part});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

struct RelatorioExportar : ::testing::Test {
    RelatorioExportar() { form = ui::Form::Create<TF_Relatorio_Exporta>(nullptr); }
    // The form goes before the fixture's members do, so the scripted dialogs and the temporary
    // folder are still there while it closes.
    ~RelatorioExportar() override { form->Free(); }
    // Each test writes below its own temporary folder, which QTemporaryDir removes at the end, so
    // no test sees another's files.
    QString Path(const QString& name) const { return folder.path() + u'/' + name; }
    // Opens the dialog from the form's Export button and runs `steps` in it,
    // then leaves it with Exit. The dialog's creation lets pending events run,
    // so the steps wait for the dialog to be showing modally.
    void Exporta(std::function<void(ui::Form* dialog)> steps)
    {
        // Click doesn't return while the modal dialog is open, so the steps have to run from a
        // timer served by the dialog's own event loop. It looks for the dialog every 5 ms.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast gives null both when no modal window is active and when it is some other
            // window. In either case the next tick tries again.
            auto* dialog = dynamic_cast<TF_RelatorioExportar*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->IsModal())
                return;
            // Stopped before the steps, because they let events run and another tick would start
            // them a second time. The stopped timer is also the sign, after Click returns, that
            // the dialog was found.
            poll.stop();
            ui::testing::Activate(dialog);
            steps(dialog);
            ClickButton(dialog, QStringLiteral("B_Sair"));
            QApplication::processEvents();
            // A dialog still open here would keep Click from returning and hang the test run, so
            // it is reported and then closed by force.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the export dialog was left open";
                dialog->done(ui::mrCancel);
            }
        });
        poll.start();
        form->B_Exportar->Click();
        EXPECT_FALSE(poll.isActive()) << "the export dialog did not open";
    }

    QTemporaryDir folder;
    ui::testing::ScriptedDialogs dialogs;
    TF_Relatorio_Exporta* form;
};

// Save is pressed twice: with no path it gives the message and moves the focus to the path box,
// and after the file is picked it writes the sheet and asks whether to open it.
TEST_F(RelatorioExportar, ASpreadsheetPathIsPickedAndTheQuerySavedWithItsDigitTextsKept)
{
    const QString path = Path(QStringLiteral("notas.xlsx"));
    // Listed in the order in which the dialogs appear: the missing path, the file picker, then the
    // question, answered No so that no spreadsheet program starts.
    dialogs.Expect(kSemCaminho)
        .ExpectFile(ui::DialogRequest::Kind::SaveFile, {path})
        .Expect(QStringLiteral("Deseja visualizar a planilha?"), ui::mrNo);
    Exporta([&](ui::Form* dialog) {
        EXPECT_EQ(dialog->Caption(), QStringLiteral("Exportar"));
        auto* formato = Find<ui::ComboBox>(dialog, QStringLiteral("cxComboFormaExportar"));
        EXPECT_EQ(formato->Items(), (QStringList{"Excel", "PDF"}));
        EXPECT_EQ(formato->Text(), QStringLiteral("Excel"));
        auto* salvar = Find<ui::Button>(dialog, QStringLiteral("B_Localiza"));
        EXPECT_EQ(salvar->Caption(), QStringLiteral("&Salvar"));
        EXPECT_EQ(salvar->Hint(), QStringLiteral("Salvar"));
        EXPECT_FALSE(Find<ui::Button>(dialog, QStringLiteral("b_detalhe"))->Visible());
        EXPECT_FALSE(Find<ui::Button>(dialog, QStringLiteral("b_imprime"))->Visible());

        ClickButton(dialog, QStringLiteral("B_Localiza"));  // no path yet
        auto* caminho = Find<ui::Edit>(dialog, QStringLiteral("caminho"));
        EXPECT_EQ(QApplication::focusWidget(), caminho);
        ClickButton(dialog, QStringLiteral("b_arquivo"));
        EXPECT_EQ(caminho->Text(), path);
        ClickButton(dialog, QStringLiteral("B_Localiza"));
    });
    // Zero means that each scripted dialog really appeared.
    EXPECT_EQ(dialogs.Pending(), 0);
    const QByteArray sheet = XlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Also protects the next check: if the part couldn't be read, the count would be 0 and the
    // absence of a number would prove nothing.
    EXPECT_EQ(sheet.count("<row "), 3);  // titles and both records
    // A numeric cell would hold the value 123 itself. A text cell can hold just an index into the
    // shared strings, which is why the codes are looked for in that part.
    EXPECT_FALSE(sheet.contains("<v>123</v>"));  // "00123" is not a number
    const QByteArray texts = XlsxPart(path, QStringLiteral("xl/sharedStrings.xml"));
    // The title found is CODIGO, the field name, and not the listing's Código: the sheet is made
    // from the query's fields.
    for (const char* text : {"CODIGO", "00123", "00124", "Frigorífico Sul"})
        EXPECT_TRUE(texts.contains(text)) << text;
    EXPECT_TRUE(XlsxPart(path, QStringLiteral("xl/workbook.xml")).contains("Relatório"));
}

// The typed path already ends in .pdf, so a second extension would give notas.pdf.pdf, whose
// absence is checked below. The first Save writes the file, and the second finds it and asks.
TEST_F(RelatorioExportar, APdfPathGetsItsExtensionOnceAndAnExistingFileIsReplacedOnlyOnYes)
{
    const QString path = Path(QStringLiteral("notas.pdf"));
    // After No the script has no second success message, because the refused save must not export
    // again.
    dialogs.Expect(QStringLiteral("Relatório exportado com sucesso"))
        .Expect(QStringLiteral("Deseja sobrescrever o arquivo existente?"), ui::mrNo);
    Exporta([&](ui::Form* dialog) {
        Find<ui::ComboBox>(dialog, QStringLiteral("cxComboFormaExportar"))->SetText(QStringLiteral("PDF"));
        ui::testing::TypeInto(dialog, QStringLiteral("caminho"), path);
        ClickButton(dialog, QStringLiteral("B_Localiza"));
        ClickButton(dialog, QStringLiteral("B_Localiza"));  // again: the file is there now
    });
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".pdf")));
    // Must hold before the text of page 1 can be read.
    ASSERT_EQ(report::test::PdfPageCount(path), 1);
    const QString text = report::test::PdfPageText(path, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("00124")));
    EXPECT_TRUE(text.contains(QStringLiteral("Granja Norte")));
}

TEST_F(RelatorioExportar, AFolderThatDoesNotExistIsReportedAndNothingIsWritten)
{
    const QString path = Path(QStringLiteral("falta/notas"));
    // Only the end of the path is given, since the temporary folder has a new name on each run.
    // The typed path had no extension, so the .pdf in the message shows that it was added before
    // the failure.
    dialogs.Expect(QStringLiteral("falta/notas.pdf"));
    Exporta([&](ui::Form* dialog) {
        Find<ui::ComboBox>(dialog, QStringLiteral("cxComboFormaExportar"))->SetText(QStringLiteral("PDF"));
        ui::testing::TypeInto(dialog, QStringLiteral("caminho"), path);
        ClickButton(dialog, QStringLiteral("B_Localiza"));
    });
    EXPECT_EQ(dialogs.Pending(), 0);
    // The absent folder must not be created as a side effect of the attempt.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("falta"))));
}

} // namespace
} // namespace ne::forms::test
