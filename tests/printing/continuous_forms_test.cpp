// The continuous-form layouts: each page map against a journal written from
// its form, and the page breaks at the edges of each form's item lines,
// with the carried-forward and brought-forward totals and the starred boxes
// of a continued page.
#include "printing_fixture.h"

#include "support/report_pdf.h"
#include "support/text_form_pdf.h"

namespace ne::test {
namespace {

using ui::testing::ScriptedDialogs;

// The items are value-initialised, so they keep the fixture's default amounts. A full page of 25
// carries 25.000,00, which makes a default item 1.000,00 and lets the carried totals below be read
// as a count of items.
std::vector<ItemDeTeste> Itens(int quantidade)
{
    return std::vector<ItemDeTeste>(static_cast<std::size_t>(quantidade));
}

// 140 characters: two observation lines of 130.
const QString kObservacao140 = QString(130, u'A') + QString(10, u'B');

struct Pagina {
    const char* nome;
    const char* exportacao;
    int itens;
    QString observacao;
    int paginas;
    std::vector<const char*> presentes;
    std::vector<const char*> ausentes;
};

class ContinuousForms : public PrintingTest {
protected:
    // The note must exist before the export runs, since the print receives nothing but its key.
    // The result is what Imprime gives back, an empty string when there is nothing to report.
    QString ImprimeNota(const char* exportacao, const NotaDeTeste& nota)
    {
        CriaNota(nota);
        return Imprime(QString::fromLatin1(exportacao), nota.chave);
    }
};

TEST_F(ContinuousForms, EachFormsPageMapOnItsGolden)
{
    const struct {
        const char* exportacao;
        const char* golden;
    } layouts[] = {
        {"ex_imprime_nota_entrada_marqueb_continuo", "marqueb_continuo"},
        {"ex_imprime_nota_entrada_marqueb_southvale", "marqueb_southvale"},
        {"ex_imprime_nota_entrada_marqueb_westfold", "marqueb_westfold"},
        {"ex_ImpressaoNotaEntradaGrelvinport", "grelvinport"},
    };
    // One note serves the four layouts, so the goldens differ by form and not by data.
    NotaDeTeste nota;
    CriaNota(nota);
    ScriptedDialogs dialogs;
    // A single set-up dialog is scripted for four prints. The first print asks and leaves the
    // engine's tag at 1, and the next three find that tag and go straight on. The other tests set
    // the tag to 1 themselves, so they need no such script.
    dialogs.ExpectPrinterSetup();
    int fechados = 0;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.golden);
        EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), nota.chave), QString());
        EXPECT_EQ(Diario(), Golden(QString::fromLatin1(layout.golden)));
        // The engine is shared by the four prints, so its count of closed jobs must grow by
        // exactly one per layout. A job left open or closed twice would show here.
        EXPECT_EQ(motor.ClosedJobs(), ++fechados);
        EXPECT_TRUE(errosDoMotor.isEmpty()) << errosDoMotor.join(u'\n').toStdString();
        // The mark is already "I" after the first layout, and the later prints show that a marked
        // note can be printed again.
        EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    }
    // The set-up dialog only for the engine's first print.
    EXPECT_EQ(motor.Tag(), 1);
}

TEST_F(ContinuousForms, PageBreaksAtTheEdgesOfEachForm)
{
    const Pagina casos[] = {
        // Marqueb's continuous form: 25 item lines, 28 to 52.
        {"continuo 25", "ex_imprime_nota_entrada_marqueb_continuo", 25, {}, 1,
         {"1:52:2 - |2001|\n"},
         {"A TRANSPORTAR"}},
        {"continuo 26", "ex_imprime_nota_entrada_marqueb_continuo", 26, {}, 2,
         {"1:52:2 - |2001|\n", "1:53:10 - |A TRANSPORTAR....           25.000,00|\n",
          "1:57:17 - |********|\n", "1:63:99 - |*|\n", "1:65:126 - |**|\n", "1:67:151 - |********|\n",
          "2:4:147 expandido |000123|\n", "2:84:147 expandido |000123|\n",
          "2:28:10 - |DE TRANSPORTE....           25.000,00|\n", "2:29:2 - |2001|\n",
          "2:57:145 - |  1.500,00|\n"},
         {"2:57:17 - |********|", "1:57:145 - |  1.500,00|", "2:30:2"}},
        // The last item and a two-line observation do not fit: the item moves.
        {"continuo 24 + observation", "ex_imprime_nota_entrada_marqueb_continuo", 24, kObservacao140, 2,
         {"1:50:2 - |2001|\n", "1:51:10 - |A TRANSPORTAR....           23.000,00|\n",
          "2:28:10 - |DE TRANSPORTE....           23.000,00|\n", "2:29:2 - |2001|\n",
          "2:30:11 - |AAAAAAAAAA", "2:31:11 - |BBBBBBBBBB|\n"},
         {"1:51:2 "}},
        {"continuo 23 + observation", "ex_imprime_nota_entrada_marqueb_continuo", 23, kObservacao140, 1,
         {"1:50:2 - |2001|\n", "1:51:11 - |AAAA", "1:52:11 - |BBBBBBBBBB|\n"},
         {"A TRANSPORTAR"}},
        // 60 items: 25, 24 and 11 on three pages.
        {"continuo 60", "ex_imprime_nota_entrada_marqueb_continuo", 60, {}, 3,
         {"2:52:2 - |2001|\n", "2:53:10 - |A TRANSPORTAR....           49.000,00|\n",
          "3:28:10 - |DE TRANSPORTE....           49.000,00|\n", "3:39:2 - |2001|\n"},
         {"3:40:2 "}},
        // Southvale: 24 item lines, 28 to 51.
        {"southvale 24", "ex_imprime_nota_entrada_marqueb_southvale", 24, {}, 1, {"1:51:1 - |2001|\n"},
         {"A TRANSPORTAR"}},
        {"southvale 25", "ex_imprime_nota_entrada_marqueb_southvale", 25, {}, 2,
         {"1:52:10 - |A TRANSPORTAR....           24.000,00|\n", "1:53:18 - |********|\n",
          "1:60:92 - |*|\n", "1:62:119 - |**|\n", "2:28:10 - |DE TRANSPORTE....           24.000,00|\n",
          "2:29:1 - |2001|\n"},
         {}},
        {"southvale 23 + observation", "ex_imprime_nota_entrada_marqueb_southvale", 23, kObservacao140, 2,
         {"1:50:10 - |A TRANSPORTAR....           22.000,00|\n", "2:29:1 - |2001|\n", "2:30:10 - |AAAA",
          "2:31:10 - |BBBBBBBBBB|\n"},
         {}},
        // Westfold: 25 item lines, 26 to 50, and the number at 69/108 on the last page.
        {"westfold 25", "ex_imprime_nota_entrada_marqueb_westfold", 25, {}, 1,
         {"1:50:2 - |2001|\n", "1:69:108 - |000123|\n"},
         {"A TRANSPORTAR"}},
        {"westfold 26", "ex_imprime_nota_entrada_marqueb_westfold", 26, {}, 2,
         {"1:51:10 - |A TRANSPORTAR....           25.000,00|\n", "1:52:19 - |********|\n",
          "1:58:99 - |*|\n", "1:60:126 - |**|\n", "2:26:10 - |DE TRANSPORTE....           25.000,00|\n",
          "2:27:2 - |2001|\n", "2:69:108 - |000123|\n", "1:3:147 expandido |000123|\n",
          "2:83:147 expandido |000123|\n"},
         {"1:69:108"}},
        // Grelvinport: 32 item lines, 24 to 55; the stub's client and total on the last page.
        {"grelvinport 32", "ex_ImpressaoNotaEntradaGrelvinport", 32, {}, 1, {"1:55:2 - |2001|\n"},
         {"A TRANSPORTAR"}},
        {"grelvinport 33", "ex_ImpressaoNotaEntradaGrelvinport", 33, {}, 2,
         {"1:56:10 - |A TRANSPORTAR....           32.000,00|\n", "1:59:150 - |********|\n",
          "1:68:55 - |*****|\n", "1:83:147 comp12 |000123|\n",
          "2:24:10 - |DE TRANSPORTE....           32.000,00|\n", "2:25:2 - |2001|\n",
          "2:83:35 - |Cliente:  00000801 - Frigorífico Teste Ltda|\n", "2:83:100 - |Valor Total: 1.550,00|\n",
          "2:83:147 comp12 |000123|\n"},
         {"1:83:35", "1:83:100"}},
        {"grelvinport 28 + 4 observation lines", "ex_ImpressaoNotaEntradaGrelvinport", 28, QString(520, u'x'), 1,
         {"1:51:2 - |2001|\n", "1:52:11 - |x", "1:55:11 - |x"},
         {"A TRANSPORTAR"}},
        {"grelvinport 29 + 4 observation lines", "ex_ImpressaoNotaEntradaGrelvinport", 29, QString(520, u'x'), 2,
         {"1:52:10 - |A TRANSPORTAR....           28.000,00|\n", "2:25:2 - |2001|\n", "2:26:11 - |x",
          "2:29:11 - |x"},
         {"2:30:11"}},
        // No items: the header and the totals, no observation.
        {"continuo no items", "ex_imprime_nota_entrada_marqueb_continuo", 0, QStringLiteral("texto"), 1,
         {"1:4:147 expandido |000123|\n", "1:57:145 - |  1.500,00|\n"},
         {"texto"}},
    };
    // The tag stands as it does after a first print, so no set-up dialog opens, and none is
    // scripted here.
    motor.SetTag(1);
    double chave = 7400;
    for (const Pagina& caso : casos) {
        SCOPED_TRACE(caso.nome);
        NotaDeTeste nota;
        // Each case gets a key of its own, 7401 onwards, because the notes of all the cases go
        // into the same database and the mark is read back by key.
        nota.chave = ++chave;
        nota.itens = Itens(caso.itens);
        nota.observacao = caso.observacao;
        EXPECT_EQ(ImprimeNota(caso.exportacao, nota), QString());
        // The page count belongs to the job just printed, although the cases share one engine.
        EXPECT_EQ(motor.PageCount(), caso.paginas);
        ConfereDiario(caso.presentes, caso.ausentes);
        EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    }
}

// The carried amount is the sum of the totals written before the break,
// whatever their sign; a total of 0 or less prints nothing but still counts.
TEST_F(ContinuousForms, TheCarriedAmountSumsEveryTotalWritten)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    // With 26 items the break comes after the 25th. The carried amount is -200 + 0 + 23 x 1.000,00
    // = 22.800,00. Leaving the negative total out of the sum would give 23.000,00.
    nota.itens = Itens(26);
    nota.itens[0].valorTotal = -200;
    nota.itens[1].valorTotal = 0;
    nota.observacao.clear();
    EXPECT_EQ(ImprimeNota("ex_imprime_nota_entrada_marqueb_continuo", nota), QString());
    ConfereDiario({"1:53:10 - |A TRANSPORTAR....           22.800,00|\n"}, {"1:28:140 ", "1:29:140 "});
}

TEST_F(ContinuousForms, RoutedCompaniesAndMissingInvoices)
{
    motor.SetTag(1);
    double chave = 7500;
    for (const char* exportacao : {"ex_imprime_nota_entrada_marqueb_continuo", "ex_imprime_nota_entrada_marqueb_southvale",
                                   "ex_imprime_nota_entrada_marqueb_westfold"}) {
        SCOPED_TRACE(exportacao);
        // The company picks the layout, not the export called: companies 4 and 5 give the same
        // golden through all three exports. That makes six notes, each with a new key.
        for (const auto& [empresa, golden] : {std::pair{4, "marqueb_eastmere"}, std::pair{5, "marqueb_northbay"}}) {
            NotaDeTeste nota;
            nota.chave = ++chave;
            nota.empresa = empresa;
            // The count is taken anew before each print, because the print of the missing key at
            // the end of an outer round also closes a job.
            const int fechados = motor.ClosedJobs();
            EXPECT_EQ(ImprimeNota(exportacao, nota), QString());
            EXPECT_EQ(motor.ClosedJobs(), fechados + 1);
            EXPECT_EQ(Diario(), Golden(QString::fromLatin1(golden)));
            EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
        }
        // A key without invoice: an empty job closed, nothing marked, no message.
        EXPECT_EQ(Imprime(QString::fromLatin1(exportacao), 999999), QString());
        EXPECT_FALSE(motor.TrabalhoAberto());
        // The empty job has replaced the journal of the note printed before it.
        EXPECT_TRUE(motor.Journal().empty());
    }
}

TEST_F(ContinuousForms, AnUnreadableInvoiceIsToldAndNothingIsHalfPrinted)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    // The note is created first, so the failure below comes from the query and not from a key
    // without a row.
    CriaNota(nota);
    // The company's table gone: the company query and the invoice query fail.
    Executa(QStringLiteral("DROP TABLE VORNA_MAT.NOTA_ENTRADA"));
    ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Nota Fiscal não encontrada para impressão."));
    // A failed read returns a non-empty string as well as showing the message, unlike the key
    // without invoice in the test above, which returns an empty one.
    EXPECT_NE(Imprime(QStringLiteral("ex_ImpressaoNotaEntradaGrelvinport"), nota.chave), QString());
    EXPECT_FALSE(motor.TrabalhoAberto());
    // The job is dropped, not closed, so it does not count as printed.
    EXPECT_EQ(motor.ClosedJobs(), 0);
}

TEST_F(ContinuousForms, ThePdfOfAContinuedPage)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    nota.itens = Itens(26);
    EXPECT_EQ(ImprimeNota("ex_imprime_nota_entrada_marqueb_continuo", nota), QString());
    const QString pdf = report::test::OutputPath(QStringLiteral("nota_entrada_marqueb_continuo.pdf"));
    motor.SavePdf(pdf);
    EXPECT_EQ(report::test::PdfPageCount(pdf), 2);
    // 160 columns at 20 per inch, 88 lines at 8 per inch.
    const auto words = report::test::PdfWordsOnGrid(pdf, 2, 72.0 / 20, 72.0 / 8);
    EXPECT_EQ(report::test::PdfWordAt(words, 28, 10), QStringLiteral("DE"));
    EXPECT_EQ(report::test::PdfWordAt(words, 4, 147), QStringLiteral("000123"));
    report::test::SaveFirstPagePng(pdf);
}

} // namespace
} // namespace ne::test
