/*
 * Drives data-aware controls on a form and checks the binding in both directions, from field to
 * control and back. Each control is tied through DS_Nota to one field of the in-memory Q_Nota,
 * while Q_Empresa feeds the list of the lookup combo. The fixture posts one filled record and
 * activates the form, so a test begins in browse state and can take dsEdit as proof that something
 * edited the record. Typed text reaches its field when the focus leaves or the record is posted,
 * which is why tests move the focus and process events before they read a field.
 */
#include "platform/data/memtable.h"
#include "platform/ui/db_controls.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <stdexcept>

namespace ne::ui {
namespace {

using namespace ne::data;

// An invoice header edited through data-aware controls.
class TF_Nota : public Form {
public:
    explicit TF_Nota(QWidget* owner) : Form(owner, "F_Nota")
    {
        resize(420, 260);
        Q_Nota = new MemTable(this);
        // Nine characters is room for the digits of a masked number without its separators, which
        // the mask test relies on.
        Q_Nota->AddFieldDef("NUMERO_NOTA", ftString, 9);
        Q_Nota->AddFieldDef("SITUACAO", ftString, 1);
        Q_Nota->AddFieldDef("ATIVA", ftString, 1);
        Q_Nota->AddFieldDef("CODIGO_EMPRESA", ftInteger);
        Q_Nota->AddFieldDef("VALOR_TOTAL", ftFloat);
        Q_Nota->CreateDataSet();
        DS_Nota = new DataSource(this);
        DS_Nota->SetDataSet(Q_Nota);

        Q_Empresa = new MemTable(this);
        Q_Empresa->AddFieldDef("CODIGO", ftInteger);
        Q_Empresa->AddFieldDef("NOME", ftString, 40);
        Q_Empresa->CreateDataSet();
        // The order of these rows is the order of the combo's list: index 0 is Matriz with code 1,
        // index 1 is Filial Sul with code 2.
        for (auto [codigo, nome] : {std::pair{1, "Matriz"}, std::pair{2, "Filial Sul"}}) {
            Q_Empresa->Append();
            Q_Empresa->FieldByName(u"CODIGO").SetValue(codigo);
            Q_Empresa->FieldByName(u"NOME").SetValue(QString(nome));
            Q_Empresa->Post();
        }
        DS_Empresa = new DataSource(this);
        DS_Empresa->SetDataSet(Q_Empresa);

        DBEdit1 = new DBEdit(this, "DBEdit1", DS_Nota, "NUMERO_NOTA");
        DBEdit1->SetBounds(10, 10, 200, 24);
        Outro = new Edit(this, "Outro");
        Outro->SetBounds(10, 40, 200, 24);
        // "S" is the value stored for a ticked box and "N" the one for a cleared box.
        DBCheckBox1 = new DBCheckBox(this, "DBCheckBox1", "Ativa", DS_Nota, "ATIVA", "S", "N");
        DBCheckBox1->SetBounds(10, 70, 200, 24);
        // Captions and stored values pair up by position: "F" in the field selects index 1, shown
        // as Fechada.
        DBRadioGroup1 = new DBRadioGroup(this, "DBRadioGroup1", "Situação", {"Aberta", "Fechada"}, {"A", "F"},
                                         DS_Nota, "SITUACAO");
        DBRadioGroup1->SetBounds(220, 10, 180, 90);
        DBLookupEmpresa = new DBLookupComboBox(this, "DBLookupEmpresa", DS_Nota, "CODIGO_EMPRESA");
        // The field keeps the CODIGO while the combo shows the NOME found for it, so a stored 2
        // appears as "Filial Sul".
        DBLookupEmpresa->SetListSource(DS_Empresa, "CODIGO", "NOME");
        DBLookupEmpresa->SetBounds(10, 110, 200, 24);
        DBValor = new DBNumEdit(this, "DBValor", DS_Nota, "VALOR_TOTAL");
        DBValor->SetBounds(10, 140, 200, 24);
    }
    MemTable* Q_Nota;
    DataSource* DS_Nota;
    MemTable* Q_Empresa;
    DataSource* DS_Empresa;
    DBEdit* DBEdit1;
    Edit* Outro;
    DBCheckBox* DBCheckBox1;
    DBRadioGroup* DBRadioGroup1;
    DBLookupComboBox* DBLookupEmpresa;
    DBNumEdit* DBValor;
};

class DBControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        form = MakeForm<TF_Nota>();
        DataSet& nota = *form->Q_Nota;
        nota.Append();
        nota.FieldByName(u"NUMERO_NOTA").SetValue(QString("123"));
        nota.FieldByName(u"SITUACAO").SetValue(QString("F"));
        nota.FieldByName(u"ATIVA").SetValue(QString("S"));
        nota.FieldByName(u"CODIGO_EMPRESA").SetValue(2);
        nota.FieldByName(u"VALOR_TOTAL").SetValue(1234.5);
        // Posting leaves the record in browse state, which the tests on starting or refusing an
        // edit depend on.
        nota.Post();
        testing::Activate(form.get());
    }
    // Declared before the form and so destroyed after it, which keeps the dialog script in place
    // while the form is torn down.
    testing::ScriptedDialogs dialogs;
    FormPtr<TF_Nota> form;
};

TEST_F(DBControlsTest, ControlsShowTheCurrentRecord)
{
    EXPECT_EQ(form->DBEdit1->text().toStdString(), "123");
    EXPECT_TRUE(form->DBCheckBox1->Checked());
    EXPECT_EQ(form->DBRadioGroup1->ItemIndex(), 1);
    EXPECT_EQ(form->DBLookupEmpresa->Text().toStdString(), "Filial Sul");
    EXPECT_DOUBLE_EQ(form->DBValor->Value(), 1234.5);
    // A lookup combo also answers to the plain combo box kind, so code that selects controls by
    // kind finds it.
    EXPECT_TRUE(form->DBLookupEmpresa->IsA(ControlKind::ComboBox));
    testing::Screenshot(form.get(), "db_controls");
}

TEST_F(DBControlsTest, TypingEditsTheRecordAndLeavingWritesTheField)
{
    int exits = 0;
    // The handler checks the field from inside the exit event, which pins the order: the text is
    // written first and OnExit runs afterwards.
    form->DBEdit1->OnExit = [&] {
        ++exits;
        // The field already holds what was typed when the exit check runs.
        EXPECT_EQ(form->Q_Nota->FieldByName(u"NUMERO_NOTA").AsString().toStdString(), "1239");
    };
    testing::TypeInto(form.get(), "DBEdit1", "9");
    form->DBEdit1->end(false);
    // The focus is still in the box here: typing alone puts the record into edit state, before the
    // field is written.
    EXPECT_EQ(form->Q_Nota->State(), dsEdit);
    form->Outro->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(exits, 1);
    form->Q_Nota->Post();
    EXPECT_EQ(form->Q_Nota->FieldByName(u"NUMERO_NOTA").AsString().toStdString(), "1239");
}

TEST_F(DBControlsTest, AFieldTakingOnlyDigitsIsEmptiedWithDeleteAndLeftWithTab)
{
    // Setting the key to a null character swallows it. Character 8 is Backspace and is let
    // through. This filter would also stop Delete and Tab if they were offered to it as
    // characters, so the steps below show that they are not.
    form->DBEdit1->OnKeyPress = [](QChar& key) {
        if (!key.isDigit() && key != QChar(8))
            key = QChar();
    };
    int exits = 0;
    form->DBEdit1->OnExit = [&] { ++exits; };
    form->DBEdit1->SetFocus();
    QApplication::processEvents();
    form->DBEdit1->selectAll();
    QTest::keyClick(form->DBEdit1, Qt::Key_Delete);
    QTest::keyClicks(form->DBEdit1, "0a40");
    QTest::keyClick(form->DBEdit1, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->Outro);
    EXPECT_EQ(exits, 1);
    // The letter in "0a40" was dropped and the digits around it kept. The leading zero survives
    // because the field is a string.
    EXPECT_EQ(form->Q_Nota->FieldByName(u"NUMERO_NOTA").AsString().toStdString(), "040");
    QTest::keyClick(form->Outro, Qt::Key_Backtab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->DBEdit1);
    // Ctrl+A comes as its control character, whatever text the key carries:
    // a filter letting it through selects the field to type it over.
    form->DBEdit1->OnKeyPress = [](QChar& key) {
        // This filter stops printable characters that are not digits. The control character of
        // Ctrl+A is not printable, so it passes.
        if (key.isPrint() && !key.isDigit())
            key = QChar();
    };
    // Clears any selection first, so that Ctrl+A has to make it. Without a selection the 7 would
    // be added to "040" and give "0407".
    form->DBEdit1->end(false);
    QTest::keyClick(form->DBEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->DBEdit1, "7");
    EXPECT_EQ(form->DBEdit1->text().toStdString(), "7");
}

TEST_F(DBControlsTest, AMaskedFieldShowsEachTypedCharacterOnceInItsPlace)
{
    // Stored without the literals, shown with them, while the record is edited and after.
    form->Q_Nota->FieldByName(u"NUMERO_NOTA").SetEditMask(QStringLiteral("999.999.999;0;_"));
    form->DBEdit1->SetFocus();
    form->DBEdit1->selectAll();
    QTest::keyClick(form->DBEdit1, Qt::Key_Delete);
    QTest::keyClicks(form->DBEdit1, "123456789");
    form->Outro->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(form->Q_Nota->FieldByName(u"NUMERO_NOTA").AsString(), QStringLiteral("123456789"));
    // The display is checked while the record is still being edited, so the test stops here if
    // that state has been lost.
    ASSERT_EQ(form->Q_Nota->State(), dsEdit);
    EXPECT_EQ(form->DBEdit1->displayText(), QStringLiteral("123.456.789"));
    form->DBEdit1->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(form->DBEdit1->displayText(), QStringLiteral("123.456.789"));
    // Text() leaves out the separators that displayText() shows, matching what the field stores.
    EXPECT_EQ(form->DBEdit1->Text(), QStringLiteral("123456789"));
}

// An amount shows its display format also while the record is edited, and
// its plain edit text only while the clerk is in the box.
TEST_F(DBControlsTest, AnAmountIsShownFormattedWhileTheRecordIsEditedAndPlainWhileTyped)
{
    Field& valor = form->Q_Nota->FieldByName(u"VALOR_TOTAL");
    valor.SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    // A second control on the field that DBValor already shows. It is added after the form was
    // activated, so it has to be shown explicitly.
    auto* total = new DBEdit(form.get(), "DBTotal", form->DS_Nota, "VALOR_TOTAL");
    total->SetBounds(220, 140, 180, 24);
    total->show();
    form->Q_Nota->Edit();
    // The format is written with a comma for thousands and a point for decimals, and the result
    // uses Brazilian separators: 1530 becomes "1.530,00".
    const std::pair<double, const char*> mostrados[] = {{0, "0,00"}, {1530, "1.530,00"}, {1234.5, "1.234,50"}};
    for (const auto& [numero, texto] : mostrados) {
        valor.SetValue(numero);
        EXPECT_EQ(total->text(), QString::fromUtf8(texto));
    }
    total->SetFocus();
    QApplication::processEvents();
    // Entering the box replaces "1.234,50" with "1234,5", without the thousands separator or the
    // padding zero.
    EXPECT_EQ(total->text(), QStringLiteral("1234,5")) << "typed over as a plain number";
    total->selectAll();
    QTest::keyClicks(total, "400");
    form->Outro->SetFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 400);
    // Leaving the box stores 400 and brings the display format back, although the record is still
    // unposted.
    EXPECT_EQ(total->text(), QStringLiteral("400,00"));
}

TEST_F(DBControlsTest, RefusedValueKeepsTheFocusAndShowsTheError)
{
    // The validator throws for a value containing a zero, so typing "0" into the number is enough
    // to be refused.
    form->Q_Nota->FieldByName(u"NUMERO_NOTA").OnValidate = [](Field&, const QVariant& value) {
        if (value.toString().contains('0')) throw std::runtime_error("Número de nota inválido.");
    };
    dialogs.Expect("Número de nota inválido.");
    testing::TypeInto(form.get(), "DBEdit1", "0");
    // The move to Outro triggers the write and with it the refusal; processing the events lets the
    // focus settle before it is checked.
    form->Outro->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->DBEdit1->hasFocus());
}

TEST_F(DBControlsTest, ChoicesStoreTheirValues)
{
    form->DBCheckBox1->click();
    form->DBRadioGroup1->ItemButton(0)->click();
    form->DBLookupEmpresa->setCurrentIndex(0);
    // Qt emits activated for a choice made by the user but not for setCurrentIndex, so the test
    // emits it to stand for the click.
    emit form->DBLookupEmpresa->activated(0);
    // No control is left before the Post, so each choice must already be in the record or be
    // collected now.
    form->Q_Nota->Post();
    DataSet& nota = *form->Q_Nota;
    EXPECT_EQ(nota.FieldByName(u"ATIVA").AsString().toStdString(), "N");
    EXPECT_EQ(nota.FieldByName(u"SITUACAO").AsString().toStdString(), "A");
    EXPECT_EQ(nota.FieldByName(u"CODIGO_EMPRESA").AsInteger(), 1);
}

TEST_F(DBControlsTest, ReadOnlyFieldRefusesTyping)
{
    form->Q_Nota->FieldByName(u"NUMERO_NOTA").SetReadOnly(true);
    testing::TypeInto(form.get(), "DBEdit1", "7");
    // The refusal comes before any editing starts: the record does not even enter edit state.
    EXPECT_EQ(form->Q_Nota->State(), dsBrowse);
    EXPECT_EQ(form->Q_Nota->FieldByName(u"NUMERO_NOTA").AsString().toStdString(), "123");
}

TEST_F(DBControlsTest, ScrollingShowsTheOtherRecord)
{
    DataSet& nota = *form->Q_Nota;
    // The new record gets no CODIGO_EMPRESA, so the lookup has to drop the previous company and
    // show no selection, index -1.
    nota.Append();
    nota.FieldByName(u"NUMERO_NOTA").SetValue(QString("456"));
    nota.FieldByName(u"ATIVA").SetValue(QString("N"));
    nota.Post();
    EXPECT_EQ(form->DBEdit1->text().toStdString(), "456");
    EXPECT_FALSE(form->DBCheckBox1->Checked());
    EXPECT_EQ(form->DBLookupEmpresa->currentIndex(), -1);
    // Moving back without editing has to refresh the controls as well.
    nota.First();
    EXPECT_EQ(form->DBEdit1->text().toStdString(), "123");
}

} // namespace
} // namespace ne::ui
