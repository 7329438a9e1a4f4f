// The edit protocol of the edit bases driven through the demo register: new,
// alter, delete, consult, the one-transaction save, the view-only lock and
// the unsaved-changes question, over both generations, then what each
// generation does on its own.
#include "forms_fixture.h"

#include "platform/ui/db_grid.h"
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
    // An empty text types nothing: this call is here to give the named field the focus, which the
    // next two lines rely on when they send their keys to the focus widget.
    TypeInto(form, name, QString());
    // Without the selection the new text would be added to the stored one: "Caixa" has to take the
    // place of "Caixa Econômica", not join it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// The typed suite below instantiates this fixture once per form class, and the two aliases further
// down fix the class for tests of a single generation. In a TYPED_TEST the base class depends on
// the template parameter, hence the `this->` before inherited members.
template <class Form>
class DetailGridTest : public FormsTest {
protected:
    DetailGridTest()
    {
        // The edit form works on the current row of this dataset, so a test that alters or deletes
        // first calls Locate on it and then passes it to the form.
        browse = std::make_unique<Q_Banco>(nullptr);
        browse->Open();
        edit = ui::MakeForm<Form>();
        // Records the operation code of a save or delete: 0 arrives after a new record, 1 after a
        // deletion. A test that assigns its own OnCommit loses both this record and the
        // transaction check.
        edit->OnCommit = [this](short operacao) {
            commits << operacao;
            EXPECT_TRUE(db.InTransaction()) << "the hook runs inside the save's transaction";
        };
    }
    // Keeps the screenshots of the two instantiations apart: "forms_detail_grid2" and
    // "forms_detail_grid5".
    static QString Geracao() { return std::is_same_v<Form, TF_Banco_Detalhe2> ? "2" : "5"; }
    // Bank 104 renamed and saved while the connection is lost (`perdeConexao`
    // runs after the typing): the loss is reported, the form keeps the user's
    // value in edit, and the user then gives up.
    void GravaSemConexao(const std::function<void()>& perdeConexao)
    {
        ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 104.0));
        // The steps are handed over before the form opens, because AlteraRegistro returns once the
        // modal form has closed. Checks on the open form therefore belong in the lambda, checks on
        // the outcome after the call.
        ui::testing::WhileModal([&] {
            ReplaceText(edit.get(), "DBNome", "Caixa");
            perdeConexao();
            ui::testing::ClickButton(edit.get(), "B_Grava");
            // Lets events queued by the click run first, so that the checks see the form as the
            // failed save leaves it.
            QApplication::processEvents();
            EXPECT_TRUE(edit->isVisible()) << "the form stays open";
            EXPECT_EQ(browse->State(), data::dsEdit);
            EXPECT_EQ(edit->DBNome->text(), QStringLiteral("Caixa"));
            // The answer has to be waiting before the click, since the question comes up while the
            // click is being handled. No gives up the change, which is the one way out here
            // without a connection.
            dialogs.Expect("Dados alterados", ui::mrNo);
            ui::testing::ClickButton(edit.get(), "B_Sair");
        });
        edit->AlteraRegistro(*browse);
        // Exactly one report: neither the undo of the failed save nor the closing with No may add
        // a second error, although both run with the connection gone.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.")))
            << errors[0].toStdString();
    }
    // Members are destroyed in reverse order, so the form declared after this dataset goes before
    // it.
    std::unique_ptr<Q_Banco> browse;
    ui::FormPtr<Form> edit;
    QList<short> commits;
};

using BothGenerations = ::testing::Types<TF_Banco_Detalhe2, TF_Banco_Detalhe>;
TYPED_TEST_SUITE(DetailGridTest, BothGenerations);

// NovoRegistro starts an insert on `browse`, the typed texts reach the row through the data
// controls, and B_Grava saves and closes the form, which lets the call return. The row is then
// read back from the table.
TYPED_TEST(DetailGridTest, NovoThenGravaWritesTheRowInOneTransaction)
{
    WhileModal([&] {
        TypeInto(this->edit.get(), "DBCodigo", "341");
        TypeInto(this->edit.get(), "DBNome", "Itau");
        ui::testing::Screenshot(this->edit.get(), "forms_detail_grid" + this->Geracao());
        ClickButton(this->edit.get(), "B_Grava");
    });
    this->edit->NovoRegistro(*this->browse);
    EXPECT_EQ(this->NomeDoBanco(341), QStringLiteral("Itau"));
    // One entry means that the hook ran once for the save. The hook has itself checked that a
    // transaction was open at that moment; the next line checks that it has ended since.
    EXPECT_EQ(this->commits, QList<short>{0});
    EXPECT_FALSE(this->db.InTransaction());
    EXPECT_FALSE(this->browse->UpdatesPending());
    EXPECT_EQ(this->browse->State(), data::dsBrowse);
    // An exception raised while a button click is handled ends up in `errors` and does not come
    // out of NovoRegistro, so a reported failure would go unnoticed without this check.
    EXPECT_TRUE(this->errors.isEmpty()) << this->errors.join('\n').toStdString();
}

// One call of NovoRegistro yields two rows: B_Novo saves 341 and begins the next insert while the
// same modal loop goes on, and B_Grava saves 33 and ends it.
TYPED_TEST(DetailGridTest, NovoButtonSavesAndStartsTheNextRecordOnTheSameForm)
{
    WhileModal([&] {
        TypeInto(this->edit.get(), "DBCodigo", "341");
        TypeInto(this->edit.get(), "DBNome", "Itau");
        ClickButton(this->edit.get(), "B_Novo");
        // This shows that the next record has begun, not that the first was stored; that is
        // settled by reading 341 back after the form has closed.
        EXPECT_EQ(this->browse->State(), data::dsInsert);
        EXPECT_EQ(this->edit->focusWidget(), this->edit->DBCodigo) << "the show handler runs again";
        TypeInto(this->edit.get(), "DBCodigo", "33");
        TypeInto(this->edit.get(), "DBNome", "Santander");
        ClickButton(this->edit.get(), "B_Grava");
    });
    this->edit->NovoRegistro(*this->browse);
    EXPECT_EQ(this->NomeDoBanco(341), QStringLiteral("Itau"));
    EXPECT_EQ(this->NomeDoBanco(33), QStringLiteral("Santander"));
}

// Two refusals in one sitting, first from the commit hook and then from the table's key. After
// both, the dataset must be back in edit with the typed values while the table keeps the old ones.
TYPED_TEST(DetailGridTest, RefusedSaveKeepsTheFormInEditWithTheValuesAndWritesNothing)
{
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 104.0));
    // The hook runs after the row has been written and before the commit, so its exception makes
    // the save undo a write that already took place.
    this->edit->OnCommit = [&](short) { throw std::runtime_error("webhook recusado"); };
    WhileModal([&] {
        ReplaceText(this->edit.get(), "DBNome", "Caixa");
        ClickButton(this->edit.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_TRUE(this->edit->isVisible()) << "the form stays open";
        EXPECT_EQ(this->browse->State(), data::dsEdit);
        EXPECT_EQ(this->browse->FieldByName(u"NOME").AsString(), QStringLiteral("Caixa"));
        EXPECT_EQ(this->edit->DBNome->text(), QStringLiteral("Caixa"));
        // The constraint case: a key that another row has.
        this->edit->OnCommit = [](short) {};
        // Bank 237 is Bradesco, so the write itself fails this time; the hook has just been
        // replaced by an empty one and cannot be the cause. The name typed earlier is still in the
        // form as well.
        ReplaceText(this->edit.get(), "DBCodigo", "237");
        ClickButton(this->edit.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_EQ(this->browse->State(), data::dsEdit);
        EXPECT_EQ(this->browse->FieldByName(u"CODIGO_BANCO").AsInteger(), 237);
        // Giving up: the question, and No discards the change.
        this->dialogs.Expect("Dados alterados. Deseja gravar o registro?", ui::mrNo);
        ClickButton(this->edit.get(), "B_Sair");
    });
    this->edit->AlteraRegistro(*this->browse);
    // One error for each refused save. The size is asserted because the next line indexes the
    // list.
    ASSERT_EQ(this->errors.size(), 2);
    EXPECT_EQ(this->errors[0], QStringLiteral("webhook recusado"));
    // Read from the table: neither the refused name nor the refused key got there. The checks
    // after these look at the dataset, which has to agree again after the answer No.
    EXPECT_EQ(this->NomeDoBanco(104), QStringLiteral("Caixa Econômica"));
    EXPECT_EQ(this->NomeDoBanco(237), QStringLiteral("Bradesco"));
    EXPECT_FALSE(this->db.InTransaction());
    EXPECT_FALSE(this->browse->UpdatesPending());
    // The edited row had held key 237 until the user gave up, so finding it under 104 shows that
    // the old key came back together with the old name.
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 104.0)) << "the row is in the list with its stored values";
    EXPECT_EQ(this->browse->FieldByName(u"NOME").AsString().toStdString(), "Caixa Econômica");
}

TYPED_TEST(DetailGridTest, SaveOnALostConnectionSaysSoAndKeepsTheUsersValues)
{
    if (!this->standIn.IsPostgres())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    // The break comes after the typing and before B_Grava, so the form is open and holds a changed
    // value when the save finds no connection.
    this->GravaSemConexao([&] { ASSERT_TRUE(this->standIn.BreakConnection()); });
    EXPECT_FALSE(this->db.InTransaction());
}

TYPED_TEST(DetailGridTest, ConnectionLostWhileSavingReportsTheLossNotTheFailedUndo)
{
    if (!this->standIn.IsPostgres())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    // The rows are written, then the session ends before the commit.
    this->edit->OnCommit = [&](short) { this->standIn.BreakConnection(); };
    // Nothing to do after the typing: the hook set above breaks the connection in the middle of
    // the save.
    this->GravaSemConexao([] {});
    // Nothing of the save reached the table.
    EXPECT_EQ(this->standIn.Reconnect()->Execute("UPDATE \"VORNA\".\"DEMO_BANCO\" SET \"NOME\" = \"NOME\" "
                                                 "WHERE \"NOME\" = 'Caixa'", {}),
              0);
}

TYPED_TEST(DetailGridTest, SaveJoinsTheCallersTransactionAndLeavesItsCommitToIt)
{
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 1.0));
    this->db.StartTransaction();
    // Grava is called here without showing the form, so the test sets the table and the edit state
    // that AlteraRegistro would otherwise prepare.
    this->edit->MainTable = this->browse.get();
    this->browse->Edit();
    this->browse->FieldByName(u"NOME").SetValue(QStringLiteral("Banco do Brasil S.A."));
    this->edit->Grava();
    EXPECT_TRUE(this->db.InTransaction()) << "the caller's transaction is still open";
    // The new name is visible before the commit because it is read inside the same transaction.
    EXPECT_EQ(this->NomeDoBanco(1), QStringLiteral("Banco do Brasil S.A."));
    // The caller's rollback takes the save with it: "Banco do Brasil S.A." becomes "Banco do
    // Brasil" again. A commit inside Grava would have made the new name permanent.
    this->db.Rollback();
    EXPECT_EQ(this->NomeDoBanco(1), QStringLiteral("Banco do Brasil"));
}

// Three rounds: No leaves the three banks, Yes deletes 237, and a delete that the server refuses
// has to end with the row back in the list and no open transaction.
TYPED_TEST(DetailGridTest, ExcluiAsksAndDeletesOrPutsTheRowBackWhenTheServerRefuses)
{
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 237.0));
    this->dialogs.Expect("Deseja excluir registro?", ui::mrNo);
    this->edit->ExcluiRegistro(*this->browse);
    EXPECT_EQ(this->Bancos(), 3);

    // No second Locate is needed: the answer No left 237 as the current row.
    this->dialogs.Expect("Deseja excluir registro?", ui::mrYes);
    this->edit->ExcluiRegistro(*this->browse);
    EXPECT_EQ(this->Bancos(), 2);
    // A single 1: the round answered with No did not reach the hook.
    EXPECT_EQ(this->commits, QList<short>{1});
    EXPECT_FALSE(this->browse->Locate("CODIGO_BANCO", 237.0));

    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 104.0));
    // Points the delete at a table that does not exist, which makes the server refuse it after the
    // user has already said Yes.
    this->browse->UPD_Banco->SetDeleteSQL({QStringLiteral("DELETE FROM VORNA.TABELA_QUE_NAO_EXISTE WHERE 1 = 1")});
    this->dialogs.Expect("Deseja excluir registro?", ui::mrYes);
    // The test calls ExcluiRegistro directly, not through a button, so the exception arrives here
    // and not in `errors`.
    EXPECT_ANY_THROW(this->edit->ExcluiRegistro(*this->browse));
    EXPECT_EQ(this->Bancos(), 2);
    EXPECT_TRUE(this->browse->Locate("CODIGO_BANCO", 104.0)) << "the refused row is back in the list";
    EXPECT_FALSE(this->db.InTransaction());
}

TYPED_TEST(DetailGridTest, ViewOnlyLockLocksEveryDataControlAndNovoRegistroUndoesIt)
{
    // The right has to be set before AlteraRegistro, which opens the form locked when it finds the
    // update right withheld.
    this->SetRight("NO_UPDATE", 1);
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        // Locking saves the former states of the controls so that they can be given back; the
        // count falls to 0 once NovoRegistro has restored them.
        EXPECT_GT(this->edit->SavedObjectsCount(), 0);
        EXPECT_FALSE(this->edit->B_Grava->isEnabled());
        EXPECT_FALSE(this->edit->B_Novo->isEnabled());
        EXPECT_FALSE(this->edit->Grava1->Enabled());
        EXPECT_TRUE(this->edit->B_Sair->isEnabled());
        EXPECT_TRUE(this->edit->Sair1->Enabled());
        for (ui::DBEdit* control : {this->edit->DBCodigo, this->edit->DBNome, this->edit->DBAgencia})
            EXPECT_TRUE(control->isReadOnly()) << control->objectName().toStdString();
        // The key presses go to a read-only control, so the field keeps its value and, with
        // nothing changed, the form closes without a question.
        TypeInto(this->edit.get(), "DBNome", "X");
        EXPECT_EQ(this->browse->FieldByName(u"NOME").AsString(), QStringLiteral("Banco do Brasil"));
        ClickButton(this->edit.get(), "B_Sair");  // nothing is asked
    });
    this->edit->AlteraRegistro(*this->browse);

    this->SetRight("NO_UPDATE", 0);
    // The same form object is used again, now for a new record. What the lock switched off must be
    // on again, including the handler that puts the focus in DBCodigo.
    WhileModal([&] {
        EXPECT_EQ(this->edit->SavedObjectsCount(), 0);
        EXPECT_TRUE(this->edit->B_Grava->isEnabled());
        EXPECT_FALSE(this->edit->DBNome->isReadOnly());
        EXPECT_EQ(this->edit->focusWidget(), this->edit->DBCodigo) << "the show handler is back";
        this->dialogs.Expect("Dados alterados", ui::mrNo);
        // One typed digit is enough to count as a change, so closing asks; No drops the insert and
        // the table stays at three banks.
        TypeInto(this->edit.get(), "DBCodigo", "7");
        ClickButton(this->edit.get(), "B_Sair");
    });
    this->edit->NovoRegistro(*this->browse);
    EXPECT_EQ(this->Bancos(), 3);
}

TYPED_TEST(DetailGridTest, ClosingAsksOnlyWithChangesAndYesSaves)
{
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] { ClickButton(this->edit.get(), "B_Sair"); });  // no change, no question
    this->edit->AlteraRegistro(*this->browse);

    WhileModal([&] {
        TypeInto(this->edit.get(), "DBAgencia", "0001");
        // Each expectation answers one question, so the second Escape needs its own. Cancel leaves
        // the change in the form, and that same change is what Yes saves afterwards.
        this->dialogs.Expect("Dados alterados", ui::mrCancel);
        ui::testing::PressKey(this->edit.get(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(this->edit->isVisible()) << "Cancel keeps the form open";
        this->dialogs.Expect("Dados alterados", ui::mrYes);
        ui::testing::PressKey(this->edit.get(), Qt::Key_Escape);
    });
    this->edit->AlteraRegistro(*this->browse);
    EXPECT_EQ(this->Scalar("SELECT AGENCIA FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = 1").toString(), QStringLiteral("0001"));
}

TYPED_TEST(DetailGridTest, PendingExitCheckRunsBeforeTheSaveAndCanStopIt)
{
    int checks = 0;
    // The click on B_Grava comes while DBNome still has its exit check pending. The check must run
    // before the transaction opens, and its Abort must stop the save.
    this->edit->DBNome->OnExit = [&] {
        ++checks;
        EXPECT_FALSE(this->db.InTransaction());
        // The text is trimmed, so the single blank typed below counts as empty and is refused.
        if (this->edit->DBNome->text().trimmed().isEmpty()) {
            ui::ShowMessage(QStringLiteral("Informe o nome."));
            // Abort ends the save without an error of its own: the message box has told the user
            // already, and `errors` stays empty to the end.
            ne::Abort();
        }
    };
    WhileModal([&] {
        TypeInto(this->edit.get(), "DBCodigo", "341");
        TypeInto(this->edit.get(), "DBNome", " ");
        this->dialogs.Expect("Informe o nome.");
        ClickButton(this->edit.get(), "B_Grava");
        QApplication::processEvents();
        EXPECT_EQ(this->edit->focusWidget(), this->edit->DBNome) << "the focus is back in the refused field";
        EXPECT_EQ(this->browse->State(), data::dsInsert);
        TypeInto(this->edit.get(), "DBNome", "Itau");
        ClickButton(this->edit.get(), "B_Grava");
    });
    this->edit->NovoRegistro(*this->browse);
    // One check for each click on B_Grava; putting the focus back into the refused field must not
    // set off another.
    EXPECT_EQ(checks, 2);
    // TypeInto does not clear the field, so the blank from the refused attempt may still stand
    // beside "Itau"; hence the trim.
    EXPECT_EQ(this->NomeDoBanco(341).trimmed(), QStringLiteral("Itau"));
    EXPECT_TRUE(this->errors.isEmpty()) << this->errors.join('\n').toStdString();
}

TYPED_TEST(DetailGridTest, ConsultaDisablesSavingAndGivesTheStatesBack)
{
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        EXPECT_FALSE(this->edit->B_Grava->isEnabled());
        EXPECT_FALSE(this->edit->Novo1->Enabled());
        ClickButton(this->edit.get(), "B_Sair");
    });
    this->edit->ConsultaRegistro(*this->browse);
    // Consulting switches the save controls off for one showing. Once the form has closed they
    // must be on again, or the next use of the same form could not save.
    EXPECT_TRUE(this->edit->B_Grava->isEnabled());
    EXPECT_TRUE(this->edit->Novo1->Enabled());
}

TYPED_TEST(DetailGridTest, EnterMovesToTheNextFieldAndWalksTheColumnsOfAGrid)
{
    // A grid is added at run time, over the same dataset, so that one form shows both meanings of
    // Enter: next field in an edit, next column in a grid.
    auto* grid = new ui::DBGrid(this->edit.get(), QStringLiteral("DBGridContas"), this->browse->DS_Banco);
    grid->SetBounds(10, 140, 300, 50);
    grid->AddColumn(QStringLiteral("CODIGO_BANCO"));
    grid->AddColumn(QStringLiteral("NOME"));
    ASSERT_TRUE(this->browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        // An empty text just moves the focus to DBCodigo. Nothing is changed, so B_Sair at the end
        // asks no question.
        TypeInto(this->edit.get(), "DBCodigo", "");
        ui::testing::PressKey(this->edit.get(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), this->edit->DBNome);
        ui::FocusControl(grid);
        // Starts on the last of the two columns: the first Enter wraps to CODIGO_BANCO, the second
        // goes on to NOME.
        grid->SetSelectedColumn(*grid->Column(QStringLiteral("NOME")));
        ui::testing::PressKey(this->edit.get(), Qt::Key_Return);
        EXPECT_EQ(grid->SelectedColumn(), grid->Column(QStringLiteral("CODIGO_BANCO"))) << "the last column wraps";
        ui::testing::PressKey(this->edit.get(), Qt::Key_Return);
        EXPECT_EQ(grid->SelectedColumn(), grid->Column(QStringLiteral("NOME")));
        EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus stays in the grid";
        ClickButton(this->edit.get(), "B_Sair");
    });
    this->edit->AlteraRegistro(*this->browse);
}

// ------------------------------------------------------------ older generation

using DetailGrid2Test = DetailGridTest<TF_Banco_Detalhe2>;

TEST_F(DetailGrid2Test, OnlyTheMenuEntriesFollowTheSessionLanguage)
{
    EXPECT_EQ(edit->B_Novo->toolTip(), QStringLiteral("Grava e insere um novo registro"));
    EXPECT_EQ(edit->B_Grava->toolTip(), QStringLiteral("Grava e fecha a tela"));
    EXPECT_EQ(edit->B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    // The language changes after the form was made, so the captions checked next have been updated
    // on a living form.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::English);
    EXPECT_EQ(edit->Novo1->Caption(), QStringLiteral("&New"));
    EXPECT_EQ(edit->Sair1->Caption(), QStringLiteral("E&xit"));
    EXPECT_EQ(edit->Adiciona1->Caption(), QStringLiteral("&Adds"));
    EXPECT_EQ(edit->Exclui1->Caption(), QStringLiteral("&Delete"));
    EXPECT_EQ(edit->B_Novo->text(), QStringLiteral("&Novo")) << "buttons stay Portuguese";
    EXPECT_EQ(edit->B_Sair->text(), QStringLiteral("&Sair"));
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    // ... and so do the questions.
    WhileModal([&] {
        TypeInto(edit.get(), "DBAgencia", "9");
        dialogs.Expect("Dados alterados. Deseja gravar o registro?", ui::mrNo);
        ClickButton(edit.get(), "B_Sair");
    });
    edit->AlteraRegistro(*browse);
    dialogs.Expect("Deseja excluir registro?", ui::mrNo);
    edit->ExcluiRegistro(*browse);
    // The dispatcher is shared by the whole process, so Portuguese is put back for the tests that
    // follow. The line below also checks that the menu follows the way back.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Portuguese);
    EXPECT_EQ(edit->Novo1->Caption(), QStringLiteral("&Novo"));
    EXPECT_EQ(Bancos(), 3);
}

TEST_F(DetailGrid2Test, GravaItselfRunsThePendingExitCheckOfADataEdit)
{
    // A derived form that saves from its own handler still gets the check.
    QStringList checked;
    // Reads the dataset field and not the control, so the recorded value shows that the typed text
    // had reached the row by the time the check ran.
    edit->DBNome->OnExit = [&] { checked << browse->FieldByName(u"NOME").AsString(); };
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 237.0));
    WhileModal([&] {
        ReplaceText(edit.get(), "DBNome", "Bradesco S.A.");
        edit->Grava();
        EXPECT_EQ(QApplication::focusWidget(), edit->DBNome) << "the focus is back in the edit";
        // Grava has saved everything, so closing asks nothing, and it must not run the exit check
        // again: `checked` holds one entry.
        ClickButton(edit.get(), "B_Sair");
    });
    edit->AlteraRegistro(*browse);
    EXPECT_EQ(checked, QStringList{QStringLiteral("Bradesco S.A.")}) << "the check sees the typed value, once";
    EXPECT_EQ(NomeDoBanco(237), QStringLiteral("Bradesco S.A."));
}

// ------------------------------------------------------------ newer generation

using DetailGrid5Test = DetailGridTest<TF_Banco_Detalhe>;

// With `false` as second argument no question is shown and the third argument stands for the
// answer: mrNo leaves three banks, mrYes leaves two.
TEST_F(DetailGrid5Test, ExcluiWithoutTheQuestionTakesRetornoAsTheAnswer)
{
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 104.0));
    edit->ExcluiRegistro(*browse, false, ui::mrNo);
    EXPECT_EQ(Bancos(), 3);
    edit->ExcluiRegistro(*browse, false, ui::mrYes);
    EXPECT_EQ(Bancos(), 2);
    EXPECT_EQ(NomeDoBanco(104), QString());
}

TEST_F(DetailGrid5Test, ClosingRunsThePendingExitCheckBeforeTheQuestion)
{
    // The check completes the branch number; the saved row shows it ran first.
    edit->DBAgencia->OnExit = [&] {
        browse->FieldByName(u"AGENCIA").SetValue(browse->FieldByName(u"AGENCIA").AsString().rightJustified(4, u'0'));
    };
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        TypeInto(edit.get(), "DBAgencia", "12");
        dialogs.Expect("Dados alterados", ui::mrYes);
        ui::testing::PressKey(edit.get(), Qt::Key_Escape);
    });
    edit->AlteraRegistro(*browse);
    EXPECT_EQ(Scalar("SELECT AGENCIA FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = 1").toString(), QStringLiteral("0012"));
}

TEST_F(DetailGrid5Test, TextsFollowTheSessionLanguage)
{
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::English);
    EXPECT_EQ(edit->B_Novo->text(), QStringLiteral("&New"));
    EXPECT_EQ(edit->Sair1->Caption(), QStringLiteral("E&xit"));
    // B_Grava keeps its Portuguese caption in this generation even in English, unlike B_Novo and
    // the menu entry above.
    EXPECT_EQ(edit->B_Grava->text(), QStringLiteral("&Grava"));
    ASSERT_TRUE(browse->Locate("CODIGO_BANCO", 1.0));
    WhileModal([&] {
        TypeInto(edit.get(), "DBAgencia", "9");
        // Here the questions are translated too, while the older generation keeps asking in
        // Portuguese.
        dialogs.Expect("Do you save record?", ui::mrNo);
        ClickButton(edit.get(), "B_Sair");
    });
    edit->AlteraRegistro(*browse);
    dialogs.Expect("Do you delete record?", ui::mrNo);
    edit->ExcluiRegistro(*browse);
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Portuguese);
    EXPECT_EQ(edit->B_Novo->text(), QStringLiteral("&Novo"));
}

} // namespace
} // namespace ne::forms::demo
