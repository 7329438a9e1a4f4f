// The error dialog as the user meets it: an error of a button's handler is
// translated by the server and shown, its technical text copied from the
// menu; the accounting-inconsistency report of "CTB_ONLINE" errors.
#include "module_fixture.h"

#include "core/error_dialog.h"

#include "server/vorna_fis/pkg_inconsistencia_contabil.h"

#include "platform/data/types.h"
#include "platform/report/printing.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPrinter>

#include <stdexcept>

namespace {

using namespace ne::core;
using namespace ne::ui;
using ne::test::ExpectNoModalForm;
namespace ui_test = ne::ui::testing;

// A form whose button fails the way a save does.
class TF_Teste : public Form {
public:
    explicit TF_Teste(QWidget* owner) : Form(owner, "F_Teste")
    {
        B_Grava = new Button(this, "B_Grava", "&Grava");
        B_Grava->OnClick = [this] { throw std::runtime_error(falha.toStdString()); };
    }
    Button* B_Grava;
    QString falha;
};

class ErrorDialog : public ne::test::ModuleOverStandIn {
protected:
    // Clicks B_Grava failing with `message`; `whileShown` runs while the
    // dialog that opens is showing.
    void Fail(const QString& message, std::function<void()> whileShown = {})
    {
        auto form = MakeForm<TF_Teste>();
        form->falha = message;
        form->Show();
        if (whileShown)
            ui_test::WhileModal(std::move(whileShown));
        else
            ExpectNoModalForm();
        ui_test::ClickButton(form.get(), "B_Grava");
        QApplication::processEvents(); // the check of a form that should not open
    }
    long long Rows(const QString& where = QStringLiteral("1 = 1"))
    {
        ne::data::Params none;
        const auto row = host.Db().SelectRow(
            "SELECT COUNT(*) FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO WHERE " + where, none);
        return row.at(0).toLongLong();
    }
};

TEST_F(ErrorDialog, ShowsTheServersWordsAndCopiesBothTexts)
{
    ASSERT_NE(F_Erro, nullptr);
    const QString duplicada =
        QStringLiteral("ORA-00001: unique constraint (VORNA_MAT.PK_NOTA_ENTRADA) violated\nSQL: INSERT ...");
    QString shown;
    Fail(duplicada, [&] {
        shown = F_Erro->Memo1->Text();
        EXPECT_EQ(F_Erro->Caption(), QStringLiteral("Mensagem"));
        ui_test::Screenshot(F_Erro, "core_error_dialog");
        F_Erro->Copiarinformaestcnicas1->Click();
        ui_test::ClickButton(F_Erro, "SpeedButton1");
    });
    EXPECT_EQ(shown, QStringLiteral("Registro já cadastrado: já existe um registro com a mesma chave."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\n") + shown
                  + QStringLiteral("\n\n****** Mensagem Técnica ******\n") + duplicada + QStringLiteral("\n"));

    // A second error replaces both texts; lower-case "ctb_online" is an
    // ordinary error; Enter (the menu's "Fechar") closes the dialog.
    Fail(QStringLiteral("Falha ctb_online no lote"), [&] {
        shown = F_Erro->Memo1->Text();
        F_Erro->Copiarinformaestcnicas1->Click();
        ui_test::PressKey(F_Erro, Qt::Key_Return);
    });
    EXPECT_EQ(shown, QStringLiteral("Falha ctb_online no lote"));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_FALSE(copied.contains(QStringLiteral("ORA-00001"))) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith(QStringLiteral("****** Mensagem Técnica ******\nFalha ctb_online no lote\n")));
}

TEST_F(ErrorDialog, AServerThatCannotTranslateStillLetsTheUserSeeTheError)
{
    // The connection is gone and the module cannot connect by itself.
    Module().ReleaseHandle();
    Module().SetParams({QStringLiteral("SERVER NAME=")});
    const QString longa = QStringLiteral("Falha ao gravar o item: ") + QString(5000, u'x');
    QString shown, technical;
    Fail(longa, [&] {
        shown = F_Erro->Memo1->Text();
        technical = F_Erro->sMensagemTecnica;
        ui_test::ClickButton(F_Erro, "SpeedButton1");
    });
    EXPECT_EQ(shown, longa);
    EXPECT_TRUE(technical.startsWith(longa));
    EXPECT_TRUE(technical.contains(QStringLiteral("Mensagem não traduzida pelo servidor"))) << technical.toStdString();
    Module().AdoptHandle(&host.Conn());
}

// A statement the database refuses reaches the dialog: the clerk reads the
// reason only, whether the server translates it or cannot; the statement is
// in the technical information the menu copies.
TEST_F(ErrorDialog, ARefusedStatementShowsItsReasonAndKeepsTheSqlInTheTechnicalText)
{
    ASSERT_NE(F_Erro, nullptr);
    const QString sql = QStringLiteral("SELECT 1 FROM DUAL WHERE :TEXTO = 'NOTA'");
    auto form = MakeForm<TF_Teste>();
    // The host's own connection: it still works while the module's is gone.
    form->B_Grava->OnClick = [&] {
        ne::data::Params params;
        params.CreateParam(ne::data::ftString, QStringLiteral("TEXTO"))
            .SetAsString(QStringLiteral("NO") + QChar(u'\0') + QStringLiteral("TA"));
        host.Db().SelectRow(sql, params);
    };
    form->Show();
    for (const bool servidorTraduz : {true, false}) {
        SCOPED_TRACE(servidorTraduz ? "translated" : "server cannot translate");
        if (!servidorTraduz) {
            Module().ReleaseHandle();
            Module().SetParams({QStringLiteral("SERVER NAME=")});
        }
        int vezes = 0;
        QString shown, technical;
        ui_test::NoModalOver nenhumOutro(F_Erro);
        ui_test::WhileModal([&] {
            ++vezes;
            shown = F_Erro->Memo1->Text();
            technical = F_Erro->sMensagemTecnica;
            ui_test::ClickButton(F_Erro, "SpeedButton1");
        });
        ui_test::ClickButton(form.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_EQ(vezes, 1);
        EXPECT_TRUE(shown.contains(QStringLiteral("caractere nulo"))) << shown.toStdString();
        for (const char* tecnico : {"SELECT", "FROM", "WHERE", "DUAL", "SQL:"})
            EXPECT_FALSE(shown.contains(QString::fromLatin1(tecnico), Qt::CaseInsensitive))
                << tecnico << " in: " << shown.toStdString();
        EXPECT_TRUE(technical.contains(QStringLiteral("caractere nulo"))) << technical.toStdString();
        EXPECT_TRUE(technical.contains(QStringLiteral("FROM DUAL WHERE"), Qt::CaseInsensitive))
            << technical.toStdString();
    }
    Module().AdoptHandle(&host.Conn());
}

TEST_F(ErrorDialog, AnUnattendedRoadGetsTheMessageInItsReportInsteadOfTheDialog)
{
    ASSERT_NE(F_Erro, nullptr);
    QStringList reported;
    UnattendedPrompts prompts([&](const QString& line) { reported << line; });
    ScopedPrompts scope(prompts);
    Fail(QStringLiteral("Falha ao gravar o item")); // no dialog opens
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("Falha ao gravar o item"))) << reported[0].toStdString();
}

TEST_F(ErrorDialog, TheSilentAbortShowsNothing)
{
    auto form = MakeForm<Form>();
    ExpectNoModalForm();
    RunHandler(form.get(), [] { ne::Abort(); });
    QApplication::processEvents();
}

ne::server::InconsistenciaContabil Inconsistencia(const QString& documento, const QString& descricao)
{
    ne::server::InconsistenciaContabil row;
    row.codigoEmpresa = 1;
    row.data = QDateTime(QDate(2026, 3, 2), QTime());
    row.chave = QStringLiteral("NE-") + documento;
    row.especie = QStringLiteral("NFE");
    row.documento = documento;
    row.descricaoErro = descricao;
    return row;
}

TEST_F(ErrorDialog, AccountingErrorsOpenTheInconsistencyReportAndClearOnlyThisSessionsRows)
{
    // Nothing pending: no window, and the clearing still runs.
    Fail(QStringLiteral("CTB_ONLINE"));
    EXPECT_EQ(Rows(), 0);

    // A row some other session left: it stays.
    ne::data::Params none;
    host.Db().ExecSQL("INSERT INTO VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE, DOCUMENTO) "
                      "VALUES (2, 'OUTRA', 'OUTRA')",
                      none);
    auto& session = host.Conn().Session();
    ne::server::RegistraInconsistenciaContabil(session, Inconsistencia("1201", "Conta contábil não informada"));
    ne::server::RegistraInconsistenciaContabil(session, Inconsistencia("1202", QStringLiteral("Histórico padrão sem conta de contrapartida. ").repeated(12)));

    const QString pdf = ui_test::OutputDir() + QStringLiteral("/core_inconsistencias.pdf");
    QFile::remove(pdf);
    ne::report::SetPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    int rows = 0;
    QString footer, caption;
    Fail(QStringLiteral("ORA-20100: CTB_ONLINE: documento não contabilizado"), [&] {
        auto* form = F_ProcessarContabilizacaoInconsistencia;
        ASSERT_NE(form, nullptr);
        caption = form->Caption();
        rows = form->cxGrid1->RowCount();
        footer = form->cxGrid1->FooterText("CODIGO_EMPRESA");
        EXPECT_EQ(form->cxGrid1->CellText(1, "DESCRICAO").size(), 250);
        ui_test::Screenshot(form, "core_inconsistencias");
        ui_test::ClickButton(form, "B_Imprime");
        ui_test::ClickButton(form, "B_Sair");
    });
    ne::report::SetPrinterFactory({});
    EXPECT_EQ(caption, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(rows, 3); // this session's two and the row left before
    EXPECT_EQ(footer, QStringLiteral("Total: 3"));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Rows("CHAVE = 'OUTRA'"), 1);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_FALSE(Module().InTransaction());
}

TEST_F(ErrorDialog, AccountingErrorsInsideTheCallersTransactionLeaveItsWorkAlone)
{
    Module().StartTransaction();
    ne::data::Params none;
    Module().ExecSQL("INSERT INTO VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE) VALUES (3, 'MINHA')",
                     none);
    ne::server::RegistraInconsistenciaContabil(host.Conn().Session(), Inconsistencia("77", "Sem centro de custo"));
    int rows = 0;
    Fail(QStringLiteral("CTB_ONLINE"), [&] {
        rows = F_ProcessarContabilizacaoInconsistencia->cxGrid1->RowCount();
        ui_test::ClickButton(F_ProcessarContabilizacaoInconsistencia, "B_Sair");
    });
    EXPECT_EQ(rows, 2);
    ASSERT_TRUE(Module().InTransaction());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Rows("CHAVE = 'MINHA'"), 1);
    Module().Rollback();
}

} // namespace
