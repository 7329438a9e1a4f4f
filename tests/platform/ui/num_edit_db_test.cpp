// An amount typed into a box over a NUMBER(15,2) column is stored exactly as
// shown, and one that does not fit the column is refused by name. Runs on the
// backend the environment names (SQLite, and PostgreSQL in CI).
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/db_controls.h"
#include "support/test_database.h"
#include "support/ui_testing.h"
#include "with_application.h"

#include <QApplication>
#include <QTest>

namespace ne::ui {
namespace {

// Both branches must keep the same precision and scale, because the tests assert 15 and 2 for
// FRETE and 12 and 4 for QUANTIDADE whatever the backend. The single row has ID 1, which Reread
// selects by, and amounts of 0, which the first refusal is checked against.
void CreateInvoiceTotals(test::TestDatabase& database)
{
    data::Connection& connection = database.Conn();
    if (database.backend() == test::Backend::SQLite) {
        connection.Execute("CREATE TABLE TOTAIS_NOTA (ID INTEGER, FRETE NUMBER(15,2), QUANTIDADE NUMERIC(12,4))", {});
        connection.Execute("INSERT INTO TOTAIS_NOTA VALUES (1, 0, 0)", {});
    } else {
        // Unquoted house SQL names are upper case on PostgreSQL.
        connection.Execute("CREATE TABLE public.\"TOTAIS_NOTA\" (\"ID\" integer, \"FRETE\" numeric(15,2), "
                           "\"QUANTIDADE\" numeric(12,4))",
                           {});
        connection.Execute("INSERT INTO public.\"TOTAIS_NOTA\" VALUES (1, 0, 0)", {});
    }
}

// The totals of one invoice, as the detail form edits them.
class TF_Totais : public Form {
public:
    // The query is only described here, not opened, so the form can be built without reading the
    // table; SetUp opens it. The names given to the controls matter: ReplaceText and findChild
    // look the boxes up by them.
    explicit TF_Totais(QWidget* owner) : Form(owner, "F_Totais")
    {
        resize(420, 110);
        Q_Totais = new data::Query(this);
        Q_Totais->SetDatabaseName(QStringLiteral("Data_Base"));
        Q_Totais->SQL().SetText(QStringLiteral("SELECT ID, FRETE, QUANTIDADE FROM TOTAIS_NOTA"));
        auto* update = new data::UpdateSql(this);
        // The row is found by ID alone, so changed amounts do not keep it from matching. Both
        // amounts are written by the one statement, so it has to name every column that a box can
        // edit.
        update->SetModifySQL({QStringLiteral("UPDATE TOTAIS_NOTA SET FRETE = :FRETE, QUANTIDADE = :QUANTIDADE "
                                             "WHERE ID = :OLD_ID")});
        Q_Totais->SetUpdateObject(update);
        DS_Totais = new data::DataSource(this);
        DS_Totais->SetDataSet(Q_Totais);
        // This box and DBEditFrete below share the data source and the FRETE column, so a test can
        // put either control through the same input and check the same field.
        DBFrete = new DBNumEdit(this, "DBFrete", DS_Totais, "FRETE");
        DBFrete->SetBounds(10, 10, 120, 22);
        DBQuantidade = new DBNumEdit(this, "DBQuantidade", DS_Totais, "QUANTIDADE");
        DBQuantidade->SetBounds(10, 40, 120, 22);
        // Older windows edit amounts in a plain data-aware edit.
        DBEditFrete = new DBEdit(this, "DBEditFrete", DS_Totais, "FRETE");
        DBEditFrete->SetBounds(10, 70, 120, 22);
    }
    data::Query* Q_Totais;
    data::DataSource* DS_Totais;
    DBNumEdit* DBFrete;
    DBNumEdit* DBQuantidade;
    DBEdit* DBEditFrete;
};

// GoogleTest builds a new fixture for each test, so every test creates its own table and form and
// none depends on amounts left by another.
class NumEditOverColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table has to exist before the form's query is opened two steps further on.
        CreateInvoiceTotals(database);
        form = MakeForm<TF_Totais>();
        form->Q_Totais->Open();
        // Refusals that name the column quote this label, so the expected texts say 'Frete' and
        // not FRETE.
        form->Q_Totais->FieldByName(u"FRETE").SetDisplayLabel(QStringLiteral("Frete"));
        testing::Activate(form.get());
    }
    // Reads through a second query, so the result comes from the table and not from the form's
    // edited row; call it after Post. The column name goes straight into the SQL text, since an
    // identifier cannot be a bound parameter, so pass only a literal column name.
    double Reread(const char* column) const
    {
        data::Query again;
        again.SetDatabaseName(QStringLiteral("Data_Base"));
        again.SQL().SetText(QStringLiteral("SELECT %1 FROM TOTAIS_NOTA WHERE ID = 1").arg(QLatin1String(column)));
        again.Open();
        return again.Fields(0).AsFloat();
    }

    // Members are destroyed in reverse order, so the form goes first and the database last. Keep
    // the database declared above the form, whose query works on it.
    test::TestDatabase database;
    testing::ScriptedDialogs dialogs;
    FormPtr<TF_Totais> form;
};

TEST_F(NumEditOverColumn, TheColumnsPrecisionAndScaleReachTheBox)
{
    const data::Field& frete = form->Q_Totais->FieldByName(u"FRETE");
    EXPECT_EQ(frete.Precision(), 15);
    EXPECT_EQ(frete.Scale(), 2);
    EXPECT_EQ(form->DBFrete->Precision(), 15);
    EXPECT_EQ(form->DBFrete->Decimals(), 2);
    EXPECT_EQ(form->DBQuantidade->Precision(), 12);
    EXPECT_EQ(form->DBQuantidade->Decimals(), 4);
}

TEST_F(NumEditOverColumn, WhatIsShownIsStoredAndWhatDoesNotFitIsRefusedByName)
{
    // NUMBER(15,2) leaves 15 - 2 = 13 digits before the comma, and the typed amount has 20. The
    // message is announced before the Tab key, because leaving the box is what brings it up.
    dialogs.Expect("O valor 12345678901234567890 não cabe em 'Frete': são aceitos até 13 dígitos antes da vírgula");
    testing::ReplaceText(form.get(), "DBFrete", "12345678901234567890");
    testing::PressKey(form.get(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->DBFrete->hasFocus());
    EXPECT_EQ(form->Q_Totais->FieldByName(u"FRETE").AsFloat(), 0.0) << "nothing written";
    dialogs.VerifyDone();

    // Thirteen digits before the comma and two after fill the column exactly. Fifteen significant
    // digits also survive a trip through a double, so the reread value can be compared for
    // equality.
    testing::ReplaceText(form.get(), "DBFrete", "9876543210123,45");
    testing::PressKey(form.get(), Qt::Key_Tab);
    testing::ReplaceText(form.get(), "DBQuantidade", "1,2345");
    testing::PressKey(form.get(), Qt::Key_Tab);
    QApplication::processEvents();
    // The amount was typed without points; the grouping appears in the display text once the box
    // has been left.
    EXPECT_EQ(form->DBFrete->DisplayText().toStdString(), "9.876.543.210.123,45");
    form->Q_Totais->Post();
    EXPECT_EQ(Reread("FRETE"), 9876543210123.45);
    EXPECT_EQ(Reread("QUANTIDADE"), 1.2345);
}

// A null amount shows empty and stays null through a visit; a box checked on
// leaving takes what is typed and refuses by its caption what is no number,
// or is negative where that is refused; an emptied box stores null.
TEST_F(NumEditOverColumn, ANullAmountShowsEmptyAndABoxCheckedOnLeavingRefusesByCaption)
{
    data::Query& totais = *form->Q_Totais;
    // The row is put in edit state first, then the field is cleared through the dataset, so the
    // box has to follow a change that was not typed into it.
    totais.Edit();
    totais.FieldByName(u"FRETE").Clear();
    EXPECT_EQ(form->DBFrete->text(), QString());
    EXPECT_EQ(form->DBFrete->DisplayText(), QString());
    ui::FocusControl(form->DBFrete);
    QApplication::processEvents();
    EXPECT_EQ(form->DBFrete->text(), QString()) << "the focus does not make it 0";
    // Nothing was typed during this visit, so leaving must not turn the empty text into a stored
    // 0.
    testing::PressKey(form.get(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(totais.FieldByName(u"FRETE").IsNull());

    form->DBFrete->SetCheckedOnExit(true);
    form->DBFrete->SetAllowNegative(false);
    // In "1.234,5" the comma parts the decimals and the point groups thousands, giving 1234.5. In
    // "99.5" a single digit follows the point, so it cannot be grouping and is read as the decimal
    // mark, giving 99.5.
    const struct {
        const char* digitado;
        const char* mensagem;  // empty: taken
        // Compared only for rows that are taken; the 0 in refused rows is a filler.
        double guardado;
    } casos[] = {
        {"12a", "O campo \"Frete\" aceita somente números: \"12a\" não é um número válido.", 0},
        {"-3", "O campo \"Frete\" não aceita valor negativo.", 0},
        {"1.234,5", "", 1234.5},
        {"99.5", "", 99.5},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        if (*caso.mensagem)
            dialogs.Expect(QString::fromUtf8(caso.mensagem));
        testing::ReplaceText(form.get(), "DBFrete", QString::fromUtf8(caso.digitado));
        testing::PressKey(form.get(), Qt::Key_Tab);
        QApplication::processEvents();
        dialogs.VerifyDone();
        // Focus stays in the box exactly when a message was expected, and moves on when the amount
        // was taken.
        EXPECT_EQ(form->DBFrete->hasFocus(), *caso.mensagem != 0);
        if (!*caso.mensagem) {
            EXPECT_EQ(totais.FieldByName(u"FRETE").AsFloat(), caso.guardado);
        }
    }
    // The field holds 99.5 from the last row, so finding null afterwards proves that the emptied
    // box was written.
    testing::ReplaceText(form.get(), "DBFrete", QString());
    testing::PressKey(form.get(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(totais.FieldByName(u"FRETE").IsNull()) << "an emptied box stores null";
}

TEST_F(NumEditOverColumn, APlainEditOverTheColumnKeepsTheSameRules)
{
    const std::pair<const char*, const char*> refused[] = {
        {"12345678901234567890", "O valor 12345678901234567890 não cabe em 'Frete'"},
        {"46002ABC", "'46002ABC' não é um valor numérico válido"},
    };
    for (const auto& [typed, message] : refused) {
        SCOPED_TRACE(typed);
        dialogs.Expect(QString::fromUtf8(message));
        testing::ReplaceText(form.get(), "DBEditFrete", QString::fromUtf8(typed));
        testing::PressKey(form.get(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(form->DBEditFrete->hasFocus());
        dialogs.VerifyDone();
    }
    // The points group thousands and the comma parts the decimals. The third decimal, 1, does not
    // reach the table: 1.234.567,891 is stored as 1234567.89.
    testing::ReplaceText(form.get(), "DBEditFrete", "1.234.567,891");
    testing::PressKey(form.get(), Qt::Key_Tab);
    form->Q_Totais->Post();
    EXPECT_EQ(Reread("FRETE"), 1234567.89) << "rounded half-up to the column's scale";
}

// A digit past the column's decimals is refused as it is typed, in the
// amount box checked on leaving and in a plain edit: 10,005 would otherwise
// be stored 10,01 without a word.
TEST_F(NumEditOverColumn, ADigitPastTheColumnsDecimalsIsRefusedAtTheKeyboard)
{
    form->DBFrete->SetCheckedOnExit(true);
    // Here "fica" is the text left in the box after typing. For "10,005" the final 5 is refused,
    // leaving "10,00". In "12345.678" five digits stand before the point, so it parts the decimals
    // and the 8 is refused.
    const struct {
        const char* caixa;
        const char* digitado;
        const char* fica;
        double guardado;
    } casos[] = {
        {"DBFrete", "10,005", "10,00", 10.0},
        {"DBEditFrete", "10,005", "10,00", 10.0},
        {"DBEditFrete", "1.234,5", "1.234,5", 1234.5},
        {"DBFrete", "1.234,56", "1.234,56", 1234.56},
        // A point that cannot be grouping thousands parts the decimals.
        {"DBFrete", "12345.678", "12345.67", 12345.67},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.caixa) + " " + caso.digitado);
        // Both kinds of box are found as QLineEdit, so one loop drives either by name.
        auto* caixa = form->findChild<QLineEdit*>(QString::fromLatin1(caso.caixa));
        ASSERT_NE(caixa, nullptr);
        ui::FocusControl(caixa);
        QApplication::processEvents();
        caixa->selectAll();
        // Real key clicks are needed, since the refusal happens digit by digit. The selection made
        // just before lets the first key replace the old text.
        QTest::keyClicks(caixa, QString::fromUtf8(caso.digitado));
        // Checked before Tab, because leaving the box may reformat its text.
        EXPECT_EQ(caixa->text(), QString::fromUtf8(caso.fica));
        testing::PressKey(form.get(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(form->Q_Totais->FieldByName(u"FRETE").AsFloat(), caso.guardado);
    }
    // No row announces a message: a digit refused at the keyboard is dropped without a dialog.
    dialogs.VerifyDone();
}

// "7.125" may still be on its way to "7.125,00" while it is typed; left so,
// its point parts the decimals and the box refuses it by name instead of
// storing 7,13. The focus stays and nothing is written.
TEST_F(NumEditOverColumn, AnAmountWithAPointAndMoreDecimalsThanTheColumnIsRefusedOnLeaving)
{
    form->DBFrete->SetCheckedOnExit(true);
    form->Q_Totais->Edit();
    // A starting value of 5 differs from anything typed below, so an unwanted write would show.
    form->Q_Totais->FieldByName(u"FRETE").SetAsFloat(5);
    for (const char* caixa : {"DBFrete", "DBEditFrete"}) {
        // Three digits after the point could still be a thousands group, so "7.125" stays whole.
        // The 6 of "7.1256" is refused, so both inputs reach the Tab key as 7.125 and bring the
        // same message.
        for (const char* digitado : {"7.125", "7.1256"}) {
            SCOPED_TRACE(std::string(caixa) + " " + digitado);
            auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(caixa));
            ASSERT_NE(edit, nullptr);
            ui::FocusControl(edit);
            QApplication::processEvents();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(digitado));
            EXPECT_EQ(edit->text(), QStringLiteral("7.125")) << "a fourth decimal is refused at the keyboard";
            dialogs.Expect(QStringLiteral("O valor 7.125 tem mais casas decimais do que 'Frete' guarda: são aceitas 2 "
                                          "depois da vírgula."));
            testing::PressKey(form.get(), Qt::Key_Tab);
            QApplication::processEvents();
            dialogs.VerifyDone();
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_DOUBLE_EQ(form->Q_Totais->FieldByName(u"FRETE").AsFloat(), 5.0);
            // The refused box still has the focus, so it is retyped in place. The comma now
            // settles that the point groups thousands: "7.125,5" gives 7125.5.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("7.125,5"));
            testing::PressKey(form.get(), Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_DOUBLE_EQ(form->Q_Totais->FieldByName(u"FRETE").AsFloat(), 7125.5) << "the point grouped thousands";
            // Puts back the 5 that the next pass expects to find untouched after its refusal.
            form->Q_Totais->FieldByName(u"FRETE").SetAsFloat(5);
        }
    }
}

} // namespace
} // namespace ne::ui
