/*
 * Drives a numeric edit box with real key events and checks its text, its parsed value, its
 * selection and whether the focus may leave it. The fixture builds a new form before a test, with
 * a second edit as the place for the focus to go. Tests type through a small key script, then
 * press Tab and let pending events run, which sets off the checks made on leaving the box. Refusal
 * messages go to a scripted dialog service, so their texts must be expected before the keys that
 * raise them are sent.
 */
#include "platform/ui/num_edit.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace ne::ui {
namespace {

// A form with the numeric box and a second edit to move the focus to.
class NumForm : public Form {
public:
    explicit NumForm(QWidget* owner = nullptr) : Form(owner, "F_Num")
    {
        resize(400, 120);
        Num = new TNumEdit(this, "Num");
        Num->SetBounds(10, 10, 300, 24);
        Other = new Edit(this, "Other");
        Other->SetBounds(10, 50, 300, 24);
    }
    TNumEdit* Num;
    Edit* Other;
};

class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this comes
        // ahead of the form.
        App();
        form = MakeForm<NumForm>();
        testing::Activate(form.get());
    }
    void Focus() const
    {
        form->Num->SetFocus();
        // Lets the focus change and whatever it queued finish, so the box has its focused text and
        // selection before keys arrive.
        QApplication::processEvents();
    }
    // Types a key script: plain characters, plus <Home> <End> <Left> <Right> <BS>.
    void Type(const QString& keys) const
    {
        for (int i = 0; i < keys.size(); ++i) {
            // In "12<Left>-3" the '<' at 2 finds its '>' at 7, so the name is the four characters
            // between them. Setting i to 7 lets the loop step on to the minus. Every '<' in a
            // script needs its '>', and a name not listed here is sent as Backspace.
            if (keys.at(i) == QLatin1Char('<')) {
                const int close = keys.indexOf(QLatin1Char('>'), i);
                const QString name = keys.mid(i + 1, close - i - 1);
                const Qt::Key key = name == "Home"    ? Qt::Key_Home
                                    : name == "End"   ? Qt::Key_End
                                    : name == "Left"  ? Qt::Key_Left
                                    : name == "Right" ? Qt::Key_Right
                                                      : Qt::Key_Backspace;
                QTest::keyClick(form->Num, key);
                i = close;
            } else {
                QTest::keyClicks(form->Num, QString(keys.at(i)));
            }
        }
    }
    // Declared before the form, so it is destroyed after it and the script is still in place while
    // the form is torn down.
    testing::ScriptedDialogs dialogs;
    FormPtr<NumForm> form;
};

// The text and the value are stated apart because they can differ: a lone "-" stays in the box as
// text but reads as 0.
struct TypingCase {
    const char* keys;
    int decimals;
    const char* text;
    double value;
};

TEST_F(NumEditTest, TypingFollowsTheNumberRules)
{
    const TypingCase cases[] = {
        {"1234,5", 2, "1234,5", 1234.5},
        {"12.34", 2, "12,34", 12.34},          // a dot enters the decimal separator
        {"1,234", 2, "1,23", 1.23},            // no third decimal at the end
        {"12,3", 0, "123", 123},               // no separator without decimals
        {"5-", 2, "-5", -5},                   // minus toggles the sign
        {"5--", 2, "5", 5},
        {"-", 2, "-", 0},                      // all selected: the minus replaces it
        {"12<Left>-3", 2, "-132", -132},       // the caret keeps its place among the digits
        {"5-<Home>7", 2, "-5", -5},            // nothing before the sign
        {"123<Left><Left>,", 1, "1,2", 1.2},   // separator cuts to the decimals it allows
        {"12,3<Home>,4", 2, "12,43", 12.43},   // second separator jumps behind the first
        {"1,23<Left>9", 2, "1,29", 1.29},      // full decimals: the new digit takes the last place
        {"12<BS>", 2, "1", 1},
    };
    // The order matters: decimals and value are set first, then taking the focus selects the whole
    // text, so the first key replaces the old content. In "12,3<Home>,4" the second separator
    // moves the caret from the start to just after the comma, and the 4 lands before the 3, giving
    // 12,43.
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.keys);
        form->Num->SetDecimals(c.decimals);
        form->Num->SetValue(0);
        Focus();
        Type(QString::fromUtf8(c.keys));
        EXPECT_EQ(form->Num->text().toStdString(), c.text);
        EXPECT_DOUBLE_EQ(form->Num->Value(), c.value);
        // Moves the focus away so that the next case enters the box anew. Without it the box would
        // see no focus change, and its text would not be selected for the next script to replace.
        form->Other->SetFocus();
        QApplication::processEvents();
    }
}

TEST_F(NumEditTest, ValueReadsDigitsAndTheFirstSeparatorOnly)
{
    // Dots are skipped and the first comma starts the decimals, while a later comma is ignored
    // without ending the number: "1,2,3" reads as 1.23. A sign without digits, or with zeros,
    // gives 0.
    const std::pair<const char*, double> cases[] = {
        {"1.234,5", 1234.5}, {"-", 0}, {"-0", 0}, {"-0,00", 0}, {"abc", 0}, {"1,2,3", 1.23}, {"-7,5", -7.5},
    };
    for (const auto& [text, value] : cases) {
        form->Num->setText(QString::fromUtf8(text)); // as a paste would leave it
        EXPECT_DOUBLE_EQ(form->Num->Value(), value) << text;
    }
}

TEST_F(NumEditTest, ShowsSeparatorsOnlyWithoutFocus)
{
    form->Num->SetValue(1234.5);
    EXPECT_EQ(form->Num->DisplayText().toStdString(), "1.234,50");
    form->Num->SetShowSeparator(false);
    EXPECT_EQ(form->Num->DisplayText().toStdString(), "1234,50");
    form->Num->SetShowSeparator(true);
    Focus();
    // Separators are switched on again, yet the focused text has none: the thousands dots belong
    // to the display form, and editing works on the bare number, selected in full.
    EXPECT_EQ(form->Num->text().toStdString(), "1234,50");
    EXPECT_EQ(form->Num->selectedText().toStdString(), "1234,50");
    testing::Screenshot(form.get(), "num_edit");
}

TEST_F(NumEditTest, OutOfRangeKeepsTheFocusAndSkipsTheExitHandler)
{
    int exits = 0;
    int outOfRange = 0;
    form->Num->OnExit = [&] { ++exits; };
    form->Num->OnOutOfRange = [&] { ++outOfRange; };
    form->Num->SetMinValue(1);
    form->Num->SetMaxValue(100);
    Focus();
    // 150 is above the maximum of 100, so Tab must leave the focus where it was, call the
    // out-of-range handler once and hold back the exit handler.
    Type("150");
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->Num->hasFocus());
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(form->Num->selectedText().toStdString(), "150");

    // Works because the refused text was left selected: typing replaces 150 by 50 instead of
    // extending it to 15050.
    Type("50");
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->Other->hasFocus());
    EXPECT_EQ(exits, 1);
}

TEST_F(NumEditTest, ZeroRangeAcceptsEveryValue)
{
    // No limits are set in this test, so the range keeps its starting values and even -99999 may
    // leave the box.
    Focus();
    Type("99999-");
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->Other->hasFocus());
    EXPECT_DOUBLE_EQ(form->Num->Value(), -99999);
}

TEST_F(NumEditTest, LettersAndNegativesAreRefusedWithAMessageNamingTheBox)
{
    form->Num->SetDisplayLabel("ICMS ST");
    form->Num->SetAllowNegative(false);
    // Queued before typing because the messages come up during the key clicks. The text for 'B' is
    // only the start of the message, so a part is enough to match.
    dialogs.Expect("'A' não é aceito em 'ICMS ST': digite apenas números.")
        .Expect("'B' não é aceito em 'ICMS ST'")
        .Expect("O valor de 'ICMS ST' não pode ser negativo.");
    Focus();
    Type("46002AB-");
    EXPECT_EQ(form->Num->text().toStdString(), "46002");
    dialogs.VerifyDone();

    // Setting the text goes round the key filter, so the sign has to be checked again when the box
    // is left.
    form->Num->setText("-5"); // pasted
    dialogs.Expect("O valor de 'ICMS ST' não pode ser negativo.");
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->Num->hasFocus());
}

TEST_F(NumEditTest, AValueBeyondThePrecisionIsRefusedAndTheFocusStays)
{
    form->Num->SetDisplayLabel("Frete");
    // Precision counts all digits: 15 less the 2 decimals leaves 13 before the comma. The twenty
    // digits can be typed, and are refused on Tab.
    form->Num->SetPrecision(15);
    dialogs.Expect("O valor 12345678901234567890 não cabe em 'Frete': são aceitos até 13 dígitos antes da vírgula "
                   "e 2 depois.");
    Focus();
    Type("12345678901234567890");
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->Num->hasFocus());
    EXPECT_EQ(form->Num->text().toStdString(), "12345678901234567890") << "the typed text is kept to be mended";

    Type("1234567890123,45"); // thirteen digits fit, exactly as typed
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(form->Other->hasFocus());
    // Compared as Decimal, so that all fifteen digits are checked exactly and not through a
    // double.
    EXPECT_EQ(form->Num->DecimalValue(), Decimal::Parse(u"1234567890123.45"));
    EXPECT_EQ(form->Num->DisplayText().toStdString(), "1.234.567.890.123,45");

    form->Num->setText("2,345"); // pasted with a decimal too many: rounded half-up on leaving
    Focus();
    QTest::keyClick(form->Num, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(form->Num->text().toStdString(), "2,35");
}

} // namespace
} // namespace ne::ui
