// The edit protocol of the edit bases driven through the demo register: new,
// alter, delete, consult, the one-transaction save, the view-only lock and
// the unsaved-changes question.
#include "forms_fixture.h"

#include "platform/ui/translation.h"
#include "platform/util/abort.h"

#include <QApplication>

namespace ne::forms::demo {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// Selects the whole text of the field and types over it.
void ReplaceText(QWidget* form, const QString& name, const QString& text)
{
    TypeInto(form, name, QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

class DetailGridTest : public FormsTest {
protected:
    DetailGridTest()
    {
        browse = std::make_unique<Q_Banco>(nullptr);
        browse->Open();
        edit = ui::MakeForm<TF_Banco_Detalhe>();
        edit->OnCommit = [this](short operacao) {
            commits << operacao;
            EXPECT_TRUE(db.InTransaction()) << "the hook runs inside the save's transaction";
        };
    }
    std::unique_ptr<Q_Banco> browse;
    ui::FormPtr<TF_Banco_Detalhe> edit;
    QList<short> commits;
};

TEST_F(DetailGridTest, NovoThenGravaWritesTheRowInOneTransaction)
{
    WhileModal([&] {
        TypeInto(edit.get(), "DBCodigo", "341");
        TypeInto(edit.get(), "DBNome", "Itau");
        ui::testing::Screenshot(edit.get(), "forms_detail_grid5");
        ClickButton(edit.get(), "B_Grava");
    });
    edit->NovoRegistro(*browse);
    EXPECT_EQ(NomeDoBanco(341), QStringLiteral("Itau"));
    EXPECT_EQ(commits, QList<short>{0});
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(browse->UpdatesPending());
    EXPECT_EQ(browse->State(), data::dsBrowse);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DetailGridTest, NovoButtonSavesAndStartsTheNextRecordOnTheSameForm)
{
    WhileModal([&] {
        TypeInto(edit.get(), "DBCodigo", "341");
        TypeInto(edit.get(), "DBNome", "Itau");
        ClickButton(edit.get(), "B_Novo");
        EXPECT_EQ(browse->State(), data::dsInsert);
        EXPECT_EQ(edit->focusWidget(), edit->DBCodigo) << "the show handler runs again";
        TypeInto(edit.get(), "DBCodigo", "33");
        TypeInto(edit.get(), "DBNome", "Santander");
        ClickButton(edit.get(), "B_Grava");
    });
    edit->NovoRegistro(*browse);
    EXPECT_EQ(NomeDoBanco(341), QStringLiteral("Itau"));
    EXPECT_EQ(NomeDoBanco(33), QStringLiteral("Santander"));
}

TEST_F(DetailGridTest, RefusedSaveKeepsTheFormInEditWithTheValuesAndWritesNothing)
{
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 104.0));
    edit->OnCommit = [&](short) { throw std::runtime_error("webhook recusado"); };
    WhileModal([&] {
        ReplaceText(edit.get(), "DBNome", "Caixa");
        ClickButton(edit.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_TRUE(edit->isVisible()) << "the form stays open";
        EXPECT_EQ(browse->State(), data::dsEdit);
        EXPECT_EQ(browse->FieldByName(u"NOME").AsString(), QStringLiteral("Caixa"));
        EXPECT_EQ(edit->DBNome->text(), QStringLiteral("Caixa"));
        // The constraint case: a key that another row has.
        edit->OnCommit = [](short) {};
        ReplaceText(edit.get(), "DBCodigo", "237");
        ClickButton(edit.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_EQ(browse->State(), data::dsEdit);
        EXPECT_EQ(browse->FieldByName(u"CODIGO_BANCO").AsInteger(), 237);
        // Giving up: the question, and No discards the change.
        dialogs.Expect("Dados alterados. Deseja gravar o registro?", ui::mrNo);
        ClickButton(edit.get(), "B_Sair");
    });
    edit->AlteraRegistro(*browse);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("webhook recusado"));
    EXPECT_EQ(NomeDoBanco(104), QStringLiteral("Caixa Econômica"));
    EXPECT_EQ(NomeDoBanco(237), QStringLiteral("Bradesco"));
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(browse->UpdatesPending());
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 104.0)) << "the row is in the list with its stored values";
    EXPECT_EQ(browse->FieldByName(u"NOME").AsString().toStdString(), "Caixa Econômica");
}

TEST_F(DetailGridTest, SaveJoinsTheCallersTransactionAndLeavesItsCommitToIt)
{
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    db.StartTransaction();
    edit->MainTable = browse.get();
    browse->Edit();
    browse->FieldByName(u"NOME").SetValue(QStringLiteral("Banco do Brasil S.A."));
    edit->Grava();
    EXPECT_TRUE(db.InTransaction()) << "the caller's transaction is still open";
    EXPECT_EQ(NomeDoBanco(1), QStringLiteral("Banco do Brasil S.A."));
    db.Rollback();
    EXPECT_EQ(NomeDoBanco(1), QStringLiteral("Banco do Brasil"));
}

TEST_F(DetailGridTest, ExcluiAsksAndDeletesOrPutsTheRowBackWhenTheServerRefuses)
{
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 237.0));
    dialogs.Expect("Deseja excluir registro?", ui::mrNo);
    edit->ExcluiRegistro(*browse);
    EXPECT_EQ(Bancos(), 3);

    dialogs.Expect("Deseja excluir registro?", ui::mrYes);
    edit->ExcluiRegistro(*browse);
    EXPECT_EQ(Bancos(), 2);
    EXPECT_EQ(commits, QList<short>{1});
    EXPECT_FALSE(browse->Locate("CODIGO_BANCO", 237.0));

    // Without the question, Retorno decides: No deletes nothing.
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 104.0));
    edit->ExcluiRegistro(*browse, false, ui::mrNo);
    EXPECT_EQ(Bancos(), 2);

    browse->UPD_Banco->SetDeleteSQL({QStringLiteral("DELETE FROM VORNA.TABELA_QUE_NAO_EXISTE WHERE 1 = 1")});
    EXPECT_ANY_THROW(edit->ExcluiRegistro(*browse, false, ui::mrYes));
    EXPECT_EQ(Bancos(), 2);
    EXPECT_TRUE(browse->Locate("CODIGO_BANCO", 104.0)) << "the refused row is back in the list";
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(DetailGridTest, ViewOnlyLockLocksEveryDataControlAndNovoRegistroUndoesIt)
{
    SetRight("NO_UPDATE", 1);
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        EXPECT_GT(edit->SavedObjectsCount(), 0);
        EXPECT_FALSE(edit->B_Grava->isEnabled());
        EXPECT_FALSE(edit->B_Novo->isEnabled());
        EXPECT_FALSE(edit->Grava1->Enabled());
        EXPECT_TRUE(edit->B_Sair->isEnabled());
        EXPECT_TRUE(edit->Sair1->Enabled());
        for (ui::DBEdit* control : {edit->DBCodigo, edit->DBNome, edit->DBAgencia})
            EXPECT_TRUE(control->isReadOnly()) << control->objectName().toStdString();
        TypeInto(edit.get(), "DBNome", "X");
        EXPECT_EQ(browse->FieldByName(u"NOME").AsString(), QStringLiteral("Banco do Brasil"));
        ClickButton(edit.get(), "B_Sair");  // nothing is asked
    });
    edit->AlteraRegistro(*browse);

    SetRight("NO_UPDATE", 0);
    WhileModal([&] {
        EXPECT_EQ(edit->SavedObjectsCount(), 0);
        EXPECT_TRUE(edit->B_Grava->isEnabled());
        EXPECT_FALSE(edit->DBNome->isReadOnly());
        EXPECT_EQ(edit->focusWidget(), edit->DBCodigo) << "the show handler is back";
        dialogs.Expect("Dados alterados", ui::mrNo);
        TypeInto(edit.get(), "DBCodigo", "7");
        ClickButton(edit.get(), "B_Sair");
    });
    edit->NovoRegistro(*browse);
    EXPECT_EQ(Bancos(), 3);
}

TEST_F(DetailGridTest, ClosingAsksOnlyWithChangesAndYesSaves)
{
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] { ClickButton(edit.get(), "B_Sair"); });  // no change, no question
    edit->AlteraRegistro(*browse);

    WhileModal([&] {
        TypeInto(edit.get(), "DBAgencia", "0001");
        dialogs.Expect("Dados alterados", ui::mrCancel);
        ui::testing::PressKey(edit.get(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(edit->isVisible()) << "Cancel keeps the form open";
        dialogs.Expect("Dados alterados", ui::mrYes);
        ui::testing::PressKey(edit.get(), Qt::Key_Escape);
    });
    edit->AlteraRegistro(*browse);
    EXPECT_EQ(Scalar("SELECT AGENCIA FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = 1").toString(), QStringLiteral("0001"));
}

TEST_F(DetailGridTest, PendingExitCheckRunsBeforeTheSaveAndCanStopIt)
{
    int checks = 0;
    edit->DBNome->OnExit = [&] {
        ++checks;
        EXPECT_FALSE(db.InTransaction());
        if (edit->DBNome->text().trimmed().isEmpty()) {
            ui::ShowMessage(QStringLiteral("Informe o nome."));
            ne::Abort();
        }
    };
    WhileModal([&] {
        TypeInto(edit.get(), "DBCodigo", "341");
        TypeInto(edit.get(), "DBNome", " ");
        dialogs.Expect("Informe o nome.");
        ClickButton(edit.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_EQ(edit->focusWidget(), edit->DBNome) << "the focus is back in the refused field";
        EXPECT_EQ(browse->State(), data::dsInsert);
        TypeInto(edit.get(), "DBNome", "Itau");
        ClickButton(edit.get(), "B_Grava");
    });
    edit->NovoRegistro(*browse);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(NomeDoBanco(341).trimmed(), QStringLiteral("Itau"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DetailGridTest, ConsultaDisablesSavingAndGivesTheStatesBack)
{
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        EXPECT_FALSE(edit->B_Grava->isEnabled());
        EXPECT_FALSE(edit->Novo1->Enabled());
        ClickButton(edit.get(), "B_Sair");
    });
    edit->ConsultaRegistro(*browse);
    EXPECT_TRUE(edit->B_Grava->isEnabled());
    EXPECT_TRUE(edit->Novo1->Enabled());
}

TEST_F(DetailGridTest, TextsFollowTheSessionLanguage)
{
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::English);
    EXPECT_EQ(edit->B_Novo->text(), QStringLiteral("&New"));
    EXPECT_EQ(edit->Sair1->Caption(), QStringLiteral("E&xit"));
    EXPECT_EQ(edit->B_Grava->text(), QStringLiteral("&Grava"));
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        TypeInto(edit.get(), "DBAgencia", "9");
        dialogs.Expect("Do you save record?", ui::mrNo);
        ClickButton(edit.get(), "B_Sair");
    });
    edit->AlteraRegistro(*browse);
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Portuguese);
    EXPECT_EQ(edit->B_Novo->text(), QStringLiteral("&Novo"));
}

} // namespace
} // namespace ne::forms::demo
