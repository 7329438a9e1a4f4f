// The drivers' stub list over the demo load lists: the manager's headless
// run (pending stubs, into a PDF whose bar codes a scanner reads back) and
// the window driven by a clerk.
#include "printing/relacao_canhotos.h"
#include "printing/relatorios_expedicao.h"
#include "hoje.h"

#include "core/u_vorna_db.h"
#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/num_edit.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace ne::printing {
namespace {

using ne::report::test::OutputPath;
using ne::report::test::PdfPageCount;

using teste::Hoje;

// The texts of every page, one a line.
QString TextosDe(const std::vector<report::PageModel>& paginas)
{
    QStringList textos;
    for (const report::PageModel& pagina : paginas)
        textos += pagina.Texts();
    return textos.join(u'\n');
}

class RelacaoCanhotos : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        ui::App();
    }

    // What the window sends to the screen.
    std::vector<report::PageModel> Visualizadas(const std::function<void()>& acao)
    {
        report::PageCollector coletor;
        const report::ScreenDevice anterior =
            report::SetScreenDevice([&coletor](report::Report& r) { r.Render(coletor); });
        acao();
        report::SetScreenDevice(anterior);
        return coletor.TakePages();
    }

    test::StandInDb db_;
};

// Manager-style: the pending stubs of the load list only; the cancelled note
// and the one whose stub came back are left out, the note keyed by hand on
// the load list is in. Each stub's bar code reads back as the note's key.
TEST_F(RelacaoCanhotos, ManagersRunListsThePendingStubsWithReadableKeys)
{
    struct Caso {
        int romaneio;
        std::vector<const char*> notas;
        std::vector<const char*> ausentes;
        std::vector<int> notasDosCodigos;  // the notes whose stub bar codes are read
    };
    for (const Caso& c : {Caso{7101, {"71011"}, {"71012", "71022"}, {71011}},
                          Caso{7102, {"71021", "71090"}, {"71022", "71011"}, {71021, 71090}}}) {
        SCOPED_TRACE(c.romaneio);
        const QString diario = OutputPath(QStringLiteral("canhotos_%1.txt").arg(c.romaneio));
        ExecucaoCanhotos execucao{1, c.romaneio, Hoje(), {SaidaRelatorio::Tipo::Diario, diario, {}}};
        EXPECT_EQ(ImprimeRelacaoCanhotos(execucao), 1);
        QFile arquivo(diario);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(arquivo.readAll());
        for (const char* fixo : {"Relação de Canhotos", "DATA DE RECEBIMENTO", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                                 "JOÃO CARLOS MOTORISTA", "QUORVANE Software", "Página 1 de 1"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(fixo))) << fixo;
        for (const char* nota : c.notas)
            EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - ") + QLatin1String(nota))) << nota;
        for (const char* nota : c.ausentes)
            EXPECT_FALSE(texto.contains(QLatin1String(nota))) << nota;
        EXPECT_FALSE(texto.contains(QStringLiteral("Nota Cancelada")));

        const QString pdf = OutputPath(QStringLiteral("canhotos_%1.pdf").arg(c.romaneio));
        execucao.saida = {SaidaRelatorio::Tipo::Pdf, pdf, {}};
        ImprimeRelacaoCanhotos(execucao);
        ASSERT_EQ(PdfPageCount(pdf), 1);
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty())
            GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
        const QString png = pdf.chopped(4);
        ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                    {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png}),
                  0);
        QProcess leitor;
        leitor.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png + QStringLiteral(".png")});
        ASSERT_TRUE(leitor.waitForFinished(30000));
        QStringList lidas = QString::fromLatin1(leitor.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        lidas.sort();
        QStringList esperadas;
        for (int nota : c.notasDosCodigos)
            esperadas << core::BuscaCampo(QStringLiteral("VORNA_MAT.NOTA_SAIDA"), QStringLiteral("CHAVE_ACESSO"),
                                          QStringLiteral("NOTA_SAIDA"), QString(), nota)
                             .toString();
        EXPECT_EQ(lidas, esperadas);
    }
}

// The window with pending stubs unticked lists every note of the filters:
// the stubs are hidden, but a cancelled note shows its stub marked.
TEST_F(RelacaoCanhotos, WindowWithoutPendingOnlyListsEveryNoteAndMarksCancelledOnes)
{
    auto form = ui::MakeForm<TF_RRelacaoCanhotoMotorista>();
    form->show();
    ui::testing::Activate(form.get());
    ui::testing::ReplaceText(form.get(), QStringLiteral("edtRomaneio"), QStringLiteral("7101"));
    ui::testing::PressKey(form.get(), Qt::Key_Tab);
    EXPECT_TRUE(form->txtRomaneio->Caption().endsWith(QStringLiteral(" - QJT4E51"))) << form->txtRomaneio->Caption().toStdString();
    const auto paginas = Visualizadas([&] { ui::testing::ClickButton(form.get(), QStringLiteral("B_Visualiza")); });
    const QString texto = TextosDe(paginas);
    EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - 71011")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - 71012")));
    EXPECT_FALSE(texto.contains(QStringLiteral("71021")));
    EXPECT_EQ(texto.count(QStringLiteral("Nota Cancelada")), 1);
    EXPECT_EQ(texto.count(QStringLiteral("DATA DE RECEBIMENTO")), 1) << "only the cancelled note's stub shows";

    // Every load list of the day, each under its own heading, in order.
    ui::testing::ReplaceText(form.get(), QStringLiteral("edtRomaneio"), QStringLiteral("0"));
    ui::testing::PressKey(form.get(), Qt::Key_Tab);
    EXPECT_EQ(form->txtRomaneio->Caption(), QStringLiteral("<Todos>"));
    const QString todos = TextosDe(
        Visualizadas([&] { ui::testing::ClickButton(form.get(), QStringLiteral("B_Visualiza")); }));
    const qsizetype a = todos.indexOf(QStringLiteral("Colar Canhoto - 71011"));
    const qsizetype b = todos.indexOf(QStringLiteral("Colar Canhoto - 71021"));
    const qsizetype c = todos.indexOf(QStringLiteral("Colar Canhoto - 71031"));
    EXPECT_TRUE(a >= 0 && a < b && b < c) << todos.toStdString();
    EXPECT_EQ(todos.count(QStringLiteral("Motorista")), 3);
}

TEST_F(RelacaoCanhotos, FinalDateBeforeInitialDateStopsWithAWarning)
{
    auto form = ui::MakeForm<TF_RRelacaoCanhotoMotorista>();
    form->show();
    ui::testing::Activate(form.get());
    form->edtDataFinal->SetDate(QDate::currentDate().addDays(-1));
    ui::testing::ScriptedDialogs dialogos;
    dialogos.Expect("ATENÇÃO! A Data Final deve ser maior ou igual a Data Inicial", ui::mrOk);
    const auto paginas = Visualizadas([&] { ui::testing::ClickButton(form.get(), QStringLiteral("B_Visualiza")); });
    EXPECT_TRUE(paginas.empty());
}

} // namespace
} // namespace ne::printing
