// The one-page customer layouts through their print exports: each page
// against a journal written from its form's page map, the item limits at
// their edge, the company routing, the set-up dialog once per engine object,
// the mark of a printed invoice, and the PDF of a page.
#include "printing_fixture.h"

#include "support/report_pdf.h"
#include "support/text_form_pdf.h"

#include "core/routine_query.h"

#include "platform/data/query.h"

namespace ne::test {
namespace {

using ui::testing::ScriptedDialogs;

const QString kMaisItens = QStringLiteral("A nota possui mais itens que o permitido!");

struct Layout {
    const char* exportacao;
    const char* golden;
    int limite;
    bool observacaoConta;  // the observation's slices count in the limit with the items
    bool visualiza = false;  // the layout turns the preview on
};

const Layout kLayouts[] = {
    {"ex_imprime_nota_entrada_marqueb", "marqueb", 20, true},
    {"ex_imprime_nota_entrada_marqueb_eastmere", "marqueb_eastmere", 20, true},
    {"ex_imprime_nota_entrada_marqueb_northbay", "marqueb_northbay", 20, true},
    {"ex_ImpressaoNotaEntradaTolvarine", "tolvarine", 13, true},
    {"ex_imprime_nota_entrada_dulvano", "dulvano", 20, true},
    {"ex_ImprimeNotaEntradaOstiva", "ostiva", 20, true},
    {"ex_imprime_nota_entrada_hastmerCP", "hastmer_cp", 13, false},
    {"ex_imprime_nota_entrada_tevrin", "tevrin", 13, false},
    {"ex_imprime_nota_entrada_krennal", "krennal", 11, false, true},
    {"ex_imprime_nota_entrada_pandrel", "pandrel", 20, false, true},
};

bool MostraSetupAposAbrir(const Layout& layout)
{
    return QLatin1String(layout.golden) == QLatin1String("tevrin");
}

class EachLayout : public PrintingTest, public ::testing::WithParamInterface<Layout> {};

std::vector<ItemDeTeste> Itens(int quantidade)
{
    return std::vector<ItemDeTeste>(static_cast<std::size_t>(quantidade));
}

TEST_P(EachLayout, PrintsItsPageMapMarksTheInvoiceAndShowsTheSetupOnce)
{
    const Layout& layout = GetParam();
    NotaDeTeste nota;
    nota.usoInterno = QStringLiteral("I");  // HastmerCP prints the invoice's own number
    CriaNota(nota);
    ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup();
    if (MostraSetupAposAbrir(layout))
        dialogs.ExpectPrinterSetup();

    EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), nota.chave), QString());
    EXPECT_EQ(Diario(), Golden(QString::fromLatin1(layout.golden)));
    EXPECT_EQ(motor.ClosedJobs(), 1);
    EXPECT_EQ(motor.Tag(), 1);
    EXPECT_TRUE(errosDoMotor.isEmpty()) << errosDoMotor.join(u'\n').toStdString();
    EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    EXPECT_EQ(paginasVisualizadas, layout.visualiza ? 1 : 0);

    // The same engine object again: no set-up dialog at the end.
    if (MostraSetupAposAbrir(layout))
        dialogs.ExpectPrinterSetup();
    EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), nota.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), 2);
    EXPECT_EQ(Diario(), Golden(QString::fromLatin1(layout.golden)));
}

TEST_P(EachLayout, TheItemLimitAtItsEdge)
{
    const Layout& layout = GetParam();
    motor.SetTag(1);
    ScriptedDialogs dialogs;
    auto setupAposAbrir = [&] {
        if (MostraSetupAposAbrir(layout))
            dialogs.ExpectPrinterSetup();
    };

    NotaDeTeste noLimite;
    noLimite.chave = 7101;
    noLimite.itens = Itens(layout.limite);
    noLimite.observacao.clear();
    CriaNota(noLimite);
    setupAposAbrir();
    EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), noLimite.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), 1);
    EXPECT_EQ(UsoInterno(noLimite.chave), QStringLiteral("I"));

    // One line more: with an item, or (where the observation counts) with
    // one slice of observation.
    NotaDeTeste acima;
    acima.chave = 7102;
    acima.itens = Itens(layout.observacaoConta ? layout.limite : layout.limite + 1);
    acima.observacao = layout.observacaoConta ? QStringLiteral("uma linha") : QString();
    CriaNota(acima);
    setupAposAbrir();
    dialogs.Expect(kMaisItens);
    EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), acima.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), 1);
    EXPECT_FALSE(motor.TrabalhoAberto());
    EXPECT_TRUE(motor.Journal().empty());
    EXPECT_EQ(UsoInterno(acima.chave), QString());

    if (!layout.observacaoConta) {
        // The observation does not count: the limit of items prints with one.
        NotaDeTeste comObservacao;
        comObservacao.chave = 7103;
        comObservacao.itens = Itens(layout.limite);
        CriaNota(comObservacao);
        setupAposAbrir();
        EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), comObservacao.chave), QString());
        EXPECT_EQ(UsoInterno(comObservacao.chave), QStringLiteral("I"));
    }
    // The refused job left the engine free: the next print works.
    setupAposAbrir();
    EXPECT_EQ(Imprime(QString::fromLatin1(layout.exportacao), noLimite.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), layout.observacaoConta ? 2 : 3);
}

TEST_F(PrintingTest, WithoutAScreenTheLimitMessageIsReportedAndThePrintReturns)
{
    // The fixture is a caller without a display: nobody scripts the message.
    NotaDeTeste acima;
    acima.chave = 7150;
    acima.itens = Itens(21);
    CriaNota(acima);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_marqueb"), acima.chave), QString());
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find(kMaisItens.toStdString()), std::string::npos) << reported;
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_FALSE(motor.TrabalhoAberto());
    EXPECT_EQ(UsoInterno(acima.chave), QString());
}

INSTANTIATE_TEST_SUITE_P(Layouts, EachLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.golden); });

TEST_F(PrintingTest, RoutedCompaniesPrintOnTheirSiteForm)
{
    struct Rota {
        const char* exportacao;
        int empresa;
        const char* golden;
    };
    const Rota rotas[] = {
        {"ex_imprime_nota_entrada_marqueb", 4, "marqueb_eastmere"},
        {"ex_imprime_nota_entrada_marqueb", 5, "marqueb_northbay"},
        {"ex_imprime_nota_entrada_dulvano", 3, "nesvik"},
        {"ex_ImprimeNotaEntradaOstiva", 3, "nesvik"},
    };
    motor.SetTag(1);
    double chave = 7200;
    for (const Rota& rota : rotas) {
        SCOPED_TRACE(std::string(rota.exportacao) + " " + std::to_string(rota.empresa));
        NotaDeTeste nota;
        nota.chave = ++chave;
        nota.empresa = rota.empresa;
        CriaNota(nota);
        const int fechados = motor.ClosedJobs();
        EXPECT_EQ(Imprime(QString::fromLatin1(rota.exportacao), nota.chave), QString());
        // One page, the site's, printed once; then the routing layout stops silently.
        EXPECT_EQ(motor.ClosedJobs(), fechados + 1);
        EXPECT_EQ(Diario(), Golden(QString::fromLatin1(rota.golden)));
        EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    }
}

TEST_F(PrintingTest, AKeyWithoutInvoicePrintsNothingAndLeavesNoJobOpen)
{
    motor.SetTag(1);
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_marqueb"), 999999), QString());
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_FALSE(motor.TrabalhoAberto());
}

// A supplier's invoice has no client for a client's form: the export says
// why, and no page, job or printed mark is left.
TEST_F(PrintingTest, AClientFormForAnInvoiceWithoutClientSaysWhyAndPrintsNothing)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    CriaNota(nota);
    Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 7001"));
    const QString erro = Imprime(QStringLiteral("ex_imprime_nota_entrada_marqueb"), nota.chave);
    EXPECT_TRUE(erro.contains(QStringLiteral("A nota de entrada 7001 não tem cliente"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("nada foi impresso"))) << erro.toStdString();
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_FALSE(motor.TrabalhoAberto());
    EXPECT_TRUE(motor.Journal().empty());
    EXPECT_EQ(UsoInterno(nota.chave), QString()) << "not marked as printed";
}

TEST_F(PrintingTest, TevrinCancelledAtTheFirstSetupPrintsNothing)
{
    NotaDeTeste nota;
    CriaNota(nota);
    ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup(false);
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_tevrin"), nota.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_FALSE(motor.TrabalhoAberto());
    EXPECT_EQ(UsoInterno(nota.chave), QString());
}

TEST_F(PrintingTest, ASetupCancelledAtThePagesEndPrintsNothingButMarks)
{
    NotaDeTeste nota;
    CriaNota(nota);
    ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup(false);
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_marqueb"), nota.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_TRUE(motor.Journal().empty());
    EXPECT_EQ(motor.Tag(), 1);
    EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
}

TEST_F(PrintingTest, HastmerPrintsTheNextNumberUntilTheInvoiceIsMarked)
{
    motor.SetTag(1);
    // Company 4 numbers by species 'NF' (the invoice itself is the highest, 123),
    // company 5 by the series of its parameters (none yet: 1), and a company
    // without parameters prints zeros.
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PARAMETROS (CODIGO_EMPRESA, CONTROLA_NUMERACAO_NOTA, ESPECIE, SERIE) "
                           "VALUES (4, 0, 'NF', '1')"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PARAMETROS (CODIGO_EMPRESA, CONTROLA_NUMERACAO_NOTA, ESPECIE, SERIE) "
                           "VALUES (5, 1, 'NF', '2')"));
    const struct {
        int empresa;
        const char* numero;
    } casos[] = {{4, "000124"}, {5, "000001"}, {3, "000000"}};
    double chave = 7300;
    for (const auto& caso : casos) {
        NotaDeTeste nota;
        nota.chave = ++chave;
        nota.empresa = caso.empresa;
        CriaNota(nota);
        EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_hastmerCP"), nota.chave), QString());
        for (int linha : {4, 62})
            EXPECT_TRUE(Diario().contains(QStringLiteral("1:%1:144 comp12 |%2|\n").arg(linha).arg(caso.numero)))
                << caso.empresa << "\n" << Diario().toStdString();
        // Marked now: a reprint shows the invoice's own number.
        EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_hastmerCP"), nota.chave), QString());
        EXPECT_TRUE(Diario().contains(QStringLiteral("1:4:144 comp12 |000123|\n")));
    }
}

TEST_F(PrintingTest, AnInvoiceWithoutCarrierPrintsTheDefaults)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    nota.comTransportadora = false;
    CriaNota(nota);
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_marqueb"), nota.chave), QString());
    const QString diario = Diario();
    for (const char* esperado : {"1:63:2 - |O Mesmo|\n", "1:63:95 - |2|\n", "1:63:100 comp12 |DVS|\n",
                                 "1:63:126 - |..-|\n"})
        EXPECT_TRUE(diario.contains(QString::fromUtf8(esperado))) << esperado << "\n" << diario.toStdString();
}

// The nature of operation is printed by its name; its description is the
// fiscal register's wording and may differ.
TEST_F(PrintingTest, TheNatureOfOperationPrintsByItsName)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    CriaNota(nota);
    Executa(QStringLiteral("UPDATE VORNA_MAT.NATUREZA_OPERACAO SET NOME = 'COMPRA P/ REVENDA' "
                           "WHERE CODIGO_NATUREZA_OPERACAO = '1102'"));
    EXPECT_EQ(Imprime(QStringLiteral("ex_ImprimeNotaEntradaOstiva"), nota.chave), QString());
    ConfereDiario({"1:11:12 - |COMPRA P/ REVENDA|\n"}, {"COMERCIALIZA"});
}

TEST_F(PrintingTest, AClientLayoutWithoutTheCallersInvoiceReportsItAndLeavesNoJobOpen)
{
    QObject semNota;
    NotaDeTeste nota;
    CriaNota(nota);
    ExportDe(QStringLiteral("ex_imprime_nota_entrada_krennal"))(&semNota, &motor, nota.chave);
    EXPECT_TRUE(QString::fromUtf8(UltimoErroDaExportacao()).contains(QStringLiteral("posicionada na nota")));
    EXPECT_FALSE(motor.TrabalhoAberto());
    EXPECT_EQ(UsoInterno(nota.chave), QString());
    // Without the host's engine object the export says so.
    ExportDe(QStringLiteral("ex_imprime_nota_entrada_marqueb"))(&dono, nullptr, nota.chave);
    EXPECT_TRUE(QString::fromUtf8(UltimoErroDaExportacao()).contains(QStringLiteral("objeto de impressão")));
}

// Where the forms put what the goldens' invoice does not reach: an amount
// whose words take two lines moves the payables down, payables beyond the
// form's places are not printed, side-by-side payables take a new line past
// the margin, and a typed observation keeps its lines after the items.
TEST_F(PrintingTest, PageDetailsBeyondTheGoldens)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    nota.titulosTit = 4;
    nota.observacao = QStringLiteral("primeira linha\nsegunda linha\nterceira");
    CriaNota(nota);
    // 987.654,32: the words need 95 characters.
    Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 987654.32 WHERE SEQUENCIAL_NOTA_ENTRADA = 7001"));
    Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'NUMERO-DO-TITULO-' || "
                           "NUMERO_TITULO WHERE SEQUENCIAL_NOTA_ENTRADA = 7001"));
    const struct {
        const char* exportacao;
        std::vector<const char*> presentes;
        std::vector<const char*> ausentes;
    } casos[] = {
        {"ex_imprime_nota_entrada_marqueb",
         {"1:27:14 - |NOVECENTOS E OITENTA E SETE MIL SEISCENTOS E CINQUENTA E QUATRO REAIS E TRINTA E|\n",
          "1:28:14 - | DOIS CENTAVOS|\n", "1:28:101 - |NUMERO-DO-TITULO-T-1|\n",
          "1:30:101 - |NUMERO-DO-TITULO-T-3|\n"},
         {"1:27:101", "NUMERO-DO-TITULO-T-4"}},
        {"ex_ImpressaoNotaEntradaTolvarine",
         {"1:18:1 - |NUMERO-DO-TITULO-T-1  03/04/2026  775,00|\n",
          "1:18:50 - |NUMERO-DO-TITULO-T-2  04/05/2026  775,00|\n",
          "1:18:99 - |NUMERO-DO-TITULO-T-3  05/06/2026  10,00|\n",
          "1:19:1 - |NUMERO-DO-TITULO-T-4  06/07/2026  10,00|\n"},
         {}},
        {"ex_imprime_nota_entrada_krennal",
         {"1:27:8 - |primeira linha|\n", "1:28:8 - |segunda linha|\n", "1:29:8 - |terceira|\n"},
         {}},
        {"ex_imprime_nota_entrada_tevrin",
         {"1:41:7 - |primeira linha\nsegunda linha\nterceira|\n"},
         {}},
    };
    ScriptedDialogs dialogs;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.exportacao);
        if (QLatin1String(caso.exportacao) == QLatin1String("ex_imprime_nota_entrada_tevrin"))
            dialogs.ExpectPrinterSetup();
        EXPECT_EQ(Imprime(QString::fromLatin1(caso.exportacao), nota.chave), QString());
        const QString diario = Diario();
        for (const char* presente : caso.presentes)
            EXPECT_TRUE(diario.contains(QString::fromUtf8(presente))) << presente << "\n" << diario.toStdString();
        for (const char* ausente : caso.ausentes)
            EXPECT_FALSE(diario.contains(QString::fromUtf8(ausente))) << ausente;
    }
}

TEST_F(PrintingTest, TheWorkbenchsInvoiceDatasetNamesTheClientAndCarrier)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    nota.comTransportadora = false;
    CriaNota(nota);
    // The workbench stands on the invoice; its client and carrier (the
    // invoice has none, the workbench's row names 801) head the page.
    QObject workbench;
    std::unique_ptr<data::Query> notas = core::ConsultaDataBase(
        QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA, CODIGO_CLIENTE, 801 SEQUENCIAL_TRANSPORTADORA "
                       "FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 7001"));
    notas->setObjectName(QStringLiteral("Q_Nota_Entrada"));
    notas->setParent(&workbench);
    notas->Open();
    ExportDe(QStringLiteral("ex_imprime_nota_entrada_pandrel"))(&workbench, &motor, nota.chave);
    notas->setParent(nullptr);
    EXPECT_EQ(QString::fromUtf8(UltimoErroDaExportacao()), QString());
    EXPECT_TRUE(Diario().contains(QStringLiteral("1:15:2 - |Cliente Teste Ltda|\n")));
    EXPECT_TRUE(Diario().contains(QStringLiteral("1:67:2 - |Transportes Ágil Ltda|\n")));
}

TEST_F(PrintingTest, ThePdfShowsTheInvoiceNumberAtItsCell)
{
    motor.SetTag(1);
    NotaDeTeste nota;
    CriaNota(nota);
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_marqueb"), nota.chave), QString());
    const QString pdf = report::test::OutputPath(QStringLiteral("nota_entrada_marqueb.pdf"));
    motor.SavePdf(pdf);
    EXPECT_EQ(report::test::PdfPageCount(pdf), 1);
    // 160 columns at 20 per inch, 86 lines at 8 per inch.
    const auto words = report::test::PdfWordsOnGrid(pdf, 1, 72.0 / 20, 72.0 / 8);
    EXPECT_EQ(report::test::PdfWordAt(words, 4, 117), QStringLiteral("000123"));
    EXPECT_EQ(report::test::PdfWordAt(words, 33, 11), QStringLiteral("CAIXA"));
    EXPECT_EQ(report::test::PdfWordAt(words, 59, 145 + 2), QStringLiteral("1.550,00"));
    report::test::SaveFirstPagePng(pdf);
}

} // namespace
} // namespace ne::test
