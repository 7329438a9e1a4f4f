// The text print engine the host hands to the print exports: one job's
// journal, plain text, PDF, preview and printer from the same pages; refused
// positions; the set-up dialog and abandoned jobs.
#include "support/report_pdf.h"
#include "support/text_form_pdf.h"
#include "support/ui_testing.h"

#include "platform/report/page_viewer.h"
#include "platform/report/printing.h"
#include "platform/report/text_print.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::report::test {
namespace {

// A wide form at 20 characters and 8 lines per inch, as most invoice forms.
void SetUpWideForm(TextPrintEngine& engine)
{
    engine.SetTamanhoQteColunas(160);
    engine.SetTamanhoQteLinhas(86);
    engine.SetTamanhoQteLPP(TamanhoLPP::Oito);
    engine.SetFonteTamanhoPadrao(FonteTamanho::S20cpp);
    engine.PrintToPrinter = false;
}

TEST(TextPrint, JournalPlainTextAndPdfShowTheSameJob)
{
    TextPrintEngine engine;
    SetUpWideForm(engine);
    engine.Abrir();
    engine.Imp(6, 116, QStringLiteral("XX"));
    engine.ImpF(4, 117, QStringLiteral("000123"), expandido);
    engine.Imp(16, 1, QStringLiteral("00000101 - Frigorífico Sul"));
    engine.ImpF(16, 96, QStringLiteral("12.345.678/0001-95"), negrito | comp12);
    engine.Imp(16, 140, QStringLiteral("01/02/2026"));
    engine.Novapagina();
    engine.Imp(2, 10, QStringLiteral("segunda folha"));
    engine.Novapagina();
    engine.Fechar();

    EXPECT_FALSE(engine.TrabalhoAberto());
    EXPECT_EQ(engine.ClosedJobs(), 1);
    EXPECT_EQ(engine.PageCount(), 2);
    // By page, line and column, whatever the order of writing.
    EXPECT_EQ(engine.JournalText(), QStringLiteral("1:4:117 expandido |000123|\n"
                                                   "1:6:116 - |XX|\n"
                                                   "1:16:1 - |00000101 - Frigorífico Sul|\n"
                                                   "1:16:96 negrito+comp12 |12.345.678/0001-95|\n"
                                                   "1:16:140 - |01/02/2026|\n"
                                                   "2:2:10 - |segunda folha|\n"));
    const QStringList firstForm = engine.PlainText().split(u'\f').first().split(u'\n');
    ASSERT_GE(firstForm.size(), 16);
    EXPECT_EQ(firstForm[3].mid(116, 6), QStringLiteral("000123"));
    EXPECT_EQ(firstForm[15].mid(139), QStringLiteral("01/02/2026"));

    const QString pdf = OutputPath(QStringLiteral("text_engine.pdf"));
    engine.SavePdf(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 2);
    const QSizeF size = PdfPageSizePoints(pdf);
    // 160 columns at 20 per inch by 86 lines at 8 per inch, a quarter inch clear all round.
    EXPECT_NEAR(size.width(), (160.0 / 20 + 0.5) * 72, 0.5);
    EXPECT_NEAR(size.height(), (86.0 / 8 + 0.5) * 72, 0.5);
    // Each text starts at its cell: 3.6 points a column, 9 points a line.
    const std::vector<PdfWord> words = PdfWordsOnGrid(pdf, 1, 72.0 / 20, 72.0 / 8);
    EXPECT_EQ(PdfWordAt(words, 4, 117), QStringLiteral("000123"));
    EXPECT_EQ(PdfWordAt(words, 6, 116), QStringLiteral("XX"));
    EXPECT_EQ(PdfWordAt(words, 16, 1), QStringLiteral("00000101"));
    EXPECT_EQ(PdfWordAt(words, 16, 96), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(PdfWordAt(words, 16, 140), QStringLiteral("01/02/2026"));
    EXPECT_TRUE(PdfPageText(pdf, 2).contains(QStringLiteral("segunda folha")));
    SaveFirstPagePng(pdf);

    const QString journal = OutputPath(QStringLiteral("text_engine.journal"));
    engine.SaveJournal(journal);
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), engine.JournalText());
}

TEST(TextPrint, RefusedPositionsGoToTheErrorEventAndAreNotWritten)
{
    TextPrintEngine engine;
    SetUpWideForm(engine);
    QStringList errors;
    engine.OnError = [&](const QString& message) { errors << message; };
    engine.Abrir();
    for (const auto& [line, column] : {std::pair{0, 1}, {1000, 1}, {1, 0}, {1, 161}, {1, 1000}})
        engine.Imp(line, column, QStringLiteral("x"));
    // The form length is not a limit; the last column is.
    engine.Imp(999, 160, QStringLiteral("y"));
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Erro #09 - (POSIÇÃO INVÁLIDA) Linha 0, Coluna 1"),
                                   QStringLiteral("Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1000, Coluna 1"),
                                   QStringLiteral("Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1, Coluna 0"),
                                   QStringLiteral("Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1, Coluna 161"),
                                   QStringLiteral("Erro #09 - (POSIÇÃO INVÁLIDA) Linha 1, Coluna 1000")}));
    EXPECT_EQ(engine.JournalText(), QStringLiteral("1:999:160 - |y|\n"));

    // Without an error event a refused write is simply not printed.
    engine.OnError = nullptr;
    engine.Imp(1, 200, QStringLiteral("z"));
    EXPECT_EQ(engine.Journal().size(), 1u);
}

TEST(TextPrint, ACancelledSetupAbandonsTheJob)
{
    ui::testing::ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup(true).ExpectPrinterSetup(false);
    TextPrintEngine engine;
    SetUpWideForm(engine);

    engine.Abrir();
    engine.Imp(1, 1, QStringLiteral("confirmado"));
    EXPECT_TRUE(engine.Setup());
    engine.Fechar();
    EXPECT_EQ(engine.ClosedJobs(), 1);
    EXPECT_EQ(engine.JournalText(), QStringLiteral("1:1:1 - |confirmado|\n"));

    engine.Abrir();
    engine.Imp(1, 1, QStringLiteral("cancelado"));
    EXPECT_FALSE(engine.Setup());
    engine.Imp(2, 1, QStringLiteral("depois do cancelamento"));
    engine.Fechar();
    EXPECT_EQ(engine.ClosedJobs(), 1);
    EXPECT_TRUE(engine.Journal().empty());
}

TEST(TextPrint, AJobLeftOpenDoesNotStopTheNextOne)
{
    TextPrintEngine engine;
    SetUpWideForm(engine);
    engine.Abrir();
    engine.Imp(22, 1, QStringLiteral("item do trabalho recusado"));

    engine.Abrir();
    engine.Imp(4, 1, QStringLiteral("nota seguinte"));
    engine.Fechar();
    EXPECT_EQ(engine.JournalText(), QStringLiteral("1:4:1 - |nota seguinte|\n"));

    engine.Abrir();
    engine.Imp(4, 1, QStringLiteral("abortada"));
    engine.Abortar();
    EXPECT_FALSE(engine.TrabalhoAberto());
    EXPECT_TRUE(engine.Journal().empty());
    engine.Fechar();  // nothing open: nothing happens
    EXPECT_EQ(engine.ClosedJobs(), 1);
}

TEST(TextPrint, FecharShowsThePreviewOrPrints)
{
    TextPrintEngine engine;
    SetUpWideForm(engine);
    engine.PrintToPrinter = true;
    std::vector<PageModel> previewed;
    engine.PreviewHandler = [&](const std::vector<PageModel>& pages) { previewed = pages; };

    engine.SetOpcoesPreviewPreview(true);
    engine.Abrir();
    engine.Imp(4, 117, QStringLiteral("000123"));
    engine.Fechar();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].Texts(), QStringList{QStringLiteral("000123")});

    // Without the preview the job goes to the printer; here one that prints
    // into a PDF file.
    const QString printed = OutputPath(QStringLiteral("text_engine_printer.pdf"));
    QFile::remove(printed);
    SetPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        return printer;
    });
    engine.SetOpcoesPreviewPreview(false);
    engine.Abrir();
    engine.Imp(4, 117, QStringLiteral("000456"));
    engine.Fechar();
    SetPrinterFactory(nullptr);
    EXPECT_EQ(PdfPageCount(printed), 1);
    EXPECT_TRUE(PdfPageText(printed, 1).contains(QStringLiteral("000456")));
    EXPECT_EQ(previewed[0].Texts(), QStringList{QStringLiteral("000123")});
}

TEST(TextPrint, WithoutAPrinterTheClosedJobIsOfferedAsAPdfNamedAfterTheDocument)
{
    const QString saved = OutputPath(QStringLiteral("text_engine_no_printer.pdf"));
    QFile::remove(saved);
    ui::testing::ScriptedDialogs dialogs;
    dialogs.SetPrinterInstalled(false);
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {saved});
    TextPrintEngine engine;
    SetUpWideForm(engine);
    engine.PrintToPrinter = true;
    engine.DocumentName = QStringLiteral("Nota de entrada 4521");

    engine.Abrir();
    engine.Imp(4, 117, QStringLiteral("004521"));
    // Nothing to set up: the set-up neither asks nor abandons the job.
    EXPECT_TRUE(engine.Setup());
    engine.Fechar();

    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0].value, QStringLiteral("Nota de entrada 4521.pdf"));
    EXPECT_EQ(PdfPageCount(saved), 1);
    EXPECT_TRUE(PdfPageText(saved, 1).contains(QStringLiteral("004521")));
    // The same page as the form's own PDF.
    EXPECT_EQ(PdfPageSizePoints(saved), PdfPageSizePoints([&] {
                  const QString form = OutputPath(QStringLiteral("text_engine_no_printer_form.pdf"));
                  engine.SavePdf(form);
                  return form;
              }()));
}

// The preview of a closed job is the reports' own: its pages, and Imprime
// (or Ctrl+P) prints them, here without a printer as the PDF offered under
// the document's name.
TEST(TextPrint, ThePreviewWindowShowsTheClosedJobsPagesAndPrintsThem)
{
    const QString saved = OutputPath(QStringLiteral("text_engine_preview.pdf"));
    QFile::remove(saved);
    ui::testing::ScriptedDialogs dialogs;
    dialogs.SetPrinterInstalled(false);
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {})  // the clerk cancels: nothing is written
        .ExpectFile(ui::DialogRequest::Kind::SaveFile, {saved});
    TextPrintEngine engine;
    SetUpWideForm(engine);
    engine.DocumentName = QStringLiteral("Nota de entrada 4521");
    engine.SetOpcoesPreviewPreview(true);
    engine.Abrir();
    engine.ImpF(4, 117, QStringLiteral("000123"), expandido);
    engine.Imp(16, 1, QStringLiteral("00000101 - Frigorífico Sul"));
    engine.Novapagina();
    engine.Imp(2, 10, QStringLiteral("segunda folha"));
    engine.Novapagina();
    int pagesShown = 0;
    ui::testing::WhileModal([&] {
        auto* form = dynamic_cast<ui::Form*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Visualização"));
        auto* viewer = form->findChild<PageViewer*>();
        ASSERT_NE(viewer, nullptr);
        pagesShown = viewer->PageCount();
        ui::testing::Screenshot(form, QStringLiteral("text_engine_preview"));
        ui::testing::ClickButton(form, QStringLiteral("B_Imprime"));
        EXPECT_FALSE(QFile::exists(saved));
        ui::testing::PressKey(form, Qt::Key_P, Qt::ControlModifier);
        ui::testing::ClickButton(form, QStringLiteral("B_Sair"));
    });
    engine.Fechar();
    EXPECT_EQ(pagesShown, 2);
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    EXPECT_EQ(dialogs.Seen()[1].value, QStringLiteral("Nota de entrada 4521.pdf"));
    EXPECT_EQ(PdfPageCount(saved), 2);
    EXPECT_TRUE(PdfPageText(saved, 1).contains(QStringLiteral("000123")));
    EXPECT_TRUE(PdfPageText(saved, 2).contains(QStringLiteral("segunda folha")));
}

} // namespace
} // namespace ne::report::test
