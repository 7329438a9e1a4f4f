// The date box at the keyboard: a document date typed as clerks type it.
#include "platform/data/memtable.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/translation.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace ne::ui {
namespace {

using namespace ne::data;

// An invoice header with its issue date and a field to Tab to.
class TF_Emissao : public Form {
public:
    explicit TF_Emissao(QWidget* owner) : Form(owner, "F_Emissao")
    {
        // The form passes itself as owner to the dataset, the data source and both controls, so
        // the raw pointers below stay usable for as long as the form lives.
        resize(360, 120);
        Q_Nota = new MemTable(this);
        Q_Nota->AddFieldDef("DATA_EMISSAO", ftDateTime);
        Q_Nota->CreateDataSet();
        DS_Nota = new DataSource(this);
        DS_Nota->SetDataSet(Q_Nota);
        dbDataEmissao = new DBDateEdit(this, "dbDataEmissao", DS_Nota, "DATA_EMISSAO");
        dbDataEmissao->SetBounds(10, 10, 100, 22);
        // Serie is created after the date box, and Qt's default tab order follows creation, so Tab
        // from the box lands here.
        Serie = new Edit(this, "Serie");
        Serie->SetBounds(10, 50, 100, 22);
    }
    MemTable* Q_Nota;
    DataSource* DS_Nota;
    DBDateEdit* dbDataEmissao;
    Edit* Serie;
};

class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        form = MakeForm<TF_Emissao>();
        form->Q_Nota->Append(); // a new invoice: no issue date yet
        testing::Activate(form.get());
    }
    DBDateEdit* Box() const { return form->dbDataEmissao; }
    // Reads the dataset field and not the box, so a test can tell a date that was stored from one
    // that is merely displayed.
    QVariant Stored() const { return form->Q_Nota->FieldByName(u"DATA_EMISSAO").Value(); }
    void TypeDate(const QString& text) const
    {
        testing::TypeInto(form.get(), "dbDataEmissao", text);
    }
    // Pending events run first, because a focus change that is still queued would otherwise make
    // the answer premature.
    bool FocusStayed() const
    {
        QApplication::processEvents();
        return Box()->hasFocus();
    }

    // Declared before the form, so it is destroyed after it: a dialog raised while the form goes
    // down still meets the script.
    testing::ScriptedDialogs dialogs;
    FormPtr<TF_Emissao> form;
};

TEST_F(DateEditTest, AnEmptyDateShowsAnEmptyBox)
{
    EXPECT_TRUE(Box()->text().isEmpty());
    EXPECT_TRUE(Box()->IsEmpty());
    testing::Screenshot(form.get(), "date_edit_empty");
    // The value is set on the field with no key pressed, so the box must pick it up through its
    // data source.
    form->Q_Nota->FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(Box()->text(), QStringLiteral("14/12/2026"));
}

TEST_F(DateEditTest, TypedDatesAreReadOnLeaving)
{
    // Two-digit years: the fifty years before the current one and the
    // forty-nine after it.
    const int firstYear = QDate::currentDate().year() - 50;
    // Padding keeps the leading zero that a bare number loses: 2005 % 100 is 5 and has to be typed
    // as "05". With a current year of 2026 the window runs from 1976, typed "76", to 2075, typed
    // "75".
    const QString firstYy = QString::number(firstYear % 100).rightJustified(2, u'0');
    const QString lastYy = QString::number((firstYear + 99) % 100).rightJustified(2, u'0');
    struct Case {
        QString typed;
        Qt::Key leaveWith; // Key_unknown: a click on the next field
        QDate date;
    };
    // Day comes before month, so "5/3/2024" is the fifth of March. Separators may be slashes, dots
    // or absent, and six digits without separators carry a two-digit year.
    const Case cases[] = {
        {"14122026", Qt::Key_Tab, {2026, 12, 14}},
        {"14/12/2026", Qt::Key_Tab, {2026, 12, 14}},
        {"14/12/2026", Qt::Key_Return, {2026, 12, 14}},
        {"14/12/2026", Qt::Key_unknown, {2026, 12, 14}},
        {"5/3/2024", Qt::Key_Tab, {2024, 3, 5}},
        {"14.12.2026", Qt::Key_Tab, {2026, 12, 14}},
        {"141226", Qt::Key_Tab, {2026, 12, 14}},
        {"01/01/" + firstYy, Qt::Key_Tab, {firstYear, 1, 1}},
        {"31/12/" + lastYy, Qt::Key_Tab, {firstYear + 99, 12, 31}},
        {"29/02/2028", Qt::Key_Tab, {2028, 2, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Several rows expect the same 14 December 2026, so the field is emptied first; otherwise
        // a row could pass on the date left by the one before it.
        form->Q_Nota->FieldByName(u"DATA_EMISSAO").Clear();
        TypeDate(c.typed);
        if (c.leaveWith == Qt::Key_unknown) QTest::mouseClick(form->Serie, Qt::LeftButton);
        else testing::PressKey(form.get(), c.leaveWith);
        QApplication::processEvents();
        // Three results are compared: the date the box has read, its text rewritten with two-digit
        // day and month, and the field, which holds that day at midnight.
        EXPECT_EQ(Box()->Date(), c.date);
        EXPECT_EQ(Box()->text(), c.date.toString(u"dd/MM/yyyy"));
        EXPECT_EQ(Stored().toDateTime(), QDateTime(c.date, QTime(0, 0)));
        // The next row has to enter the box anew, whichever key or click ended this one.
        form->Serie->SetFocus();
        QApplication::processEvents();
    }
}

TEST_F(DateEditTest, WhatIsNoDateIsRefusedWithItsReasonAndTheFocusStays)
{
    // The rows are a day February lacks, seven digits that fit neither the six-digit nor the
    // eight-digit form, a thirteenth month, and a real date below the 1900 limit, which gets a
    // message of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"31/02/2026", "'31/02/2026' não é uma data válida."},
        {"1412202", "'1412202' não é uma data válida."},
        {"14/13/2026", "'14/13/2026' não é uma data válida."},
        {"15/09/1752", "A data 15/09/1752 é anterior a 01/01/1900"},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        // The answer is queued before the key is pressed, because the message appears while the
        // Tab is being handled.
        dialogs.Expect(QString::fromUtf8(message));
        TypeDate(QString::fromUtf8(typed));
        testing::PressKey(form.get(), Qt::Key_Tab);
        EXPECT_TRUE(FocusStayed());
        EXPECT_FALSE(Stored().isValid()) << "nothing stored";
        // The selection matters to the next step: the digits typed there replace the refused text
        // instead of being added to it.
        EXPECT_EQ(Box()->selectedText(), QString::fromUtf8(typed)) << "the text waits to be typed over";
        dialogs.VerifyDone();
        // Typed over, the text is accepted.
        QTest::keyClicks(Box(), "14122026");
        testing::PressKey(form.get(), Qt::Key_Tab);
        EXPECT_FALSE(FocusStayed());
        EXPECT_EQ(Box()->Date(), QDate(2026, 12, 14));
        // Empties the field again, so the next row's check that nothing was stored does not see
        // this row's accepted date.
        form->Q_Nota->FieldByName(u"DATA_EMISSAO").Clear();
    }
}

TEST_F(DateEditTest, AnEmptiedBoxStoresNullAndATextTypedButNotLeftIsPosted)
{
    // The box is not left after typing, so Post itself has to fetch the pending text from it.
    TypeDate("14122026");
    form->Q_Nota->Post(); // Grava from a tool button that takes no focus
    EXPECT_EQ(Stored().toDateTime(), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));

    Box()->SetFocus();
    QApplication::processEvents();
    Box()->selectAll();
    QTest::keyClick(Box(), Qt::Key_Delete);
    testing::PressKey(form.get(), Qt::Key_Tab);
    // Post had ended the editing, so dsEdit here shows that deleting the text opened the record
    // again.
    EXPECT_EQ(form->Q_Nota->State(), dsEdit);
    EXPECT_FALSE(Stored().isValid());
    EXPECT_TRUE(Box()->IsEmpty());

    TypeDate("31/02/2026");
    // A date refused during Post reaches the caller as a DataError, and the field stays null.
    EXPECT_THROW(form->Q_Nota->Post(), DataError);
    EXPECT_FALSE(Stored().isValid());
    // The refused text is removed so that the box has nothing left to refuse when the form closes.
    Box()->selectAll();
    QTest::keyClick(Box(), Qt::Key_Delete);
}

TEST_F(DateEditTest, AFullBoxIsTypedOverWhereTheCursorStands)
{
    struct Case {
        std::vector<Qt::Key> moves; // from the box's end
        QString typed;
        QDate date;
    };
    // Every row starts from 14/12/2026. Home and "15" overwrite the day; two steps right put the
    // cursor before the slash, which "0" skips to turn month 12 into 02; two steps left from the
    // end let "30" replace the 26.
    const Case cases[] = {
        {{Qt::Key_Home}, "15", {2026, 12, 15}},
        {{Qt::Key_Home, Qt::Key_Right, Qt::Key_Right}, "0", {2026, 2, 14}}, // over the separator
        {{Qt::Key_Left, Qt::Key_Left}, "30", {2030, 12, 14}},
        {{}, "05012027", {2027, 1, 5}}, // at the end: a new date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        form->Q_Nota->FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        Box()->SetFocus();
        QApplication::processEvents();
        // End also drops any selection made on entering the box; with text selected, the first
        // digit would replace all of it.
        QTest::keyClick(Box(), Qt::Key_End);
        for (Qt::Key move : c.moves) QTest::keyClick(Box(), move);
        QTest::keyClicks(Box(), c.typed);
        testing::PressKey(form.get(), Qt::Key_Tab);
        EXPECT_EQ(Box()->Date(), c.date);
        EXPECT_EQ(Stored().toDateTime().date(), c.date);
    }
}

TEST_F(DateEditTest, UpAndDownStepADayFromToday)
{
    const QDate today = QDate::currentDate();
    Box()->SetFocus();
    QApplication::processEvents();
    // On an empty box the first Up gives today itself, not tomorrow. The second adds a day, and
    // two Downs then end on yesterday.
    QTest::keyClick(Box(), Qt::Key_Up);
    EXPECT_EQ(Box()->Date(), today);
    QTest::keyClick(Box(), Qt::Key_Up);
    EXPECT_EQ(Box()->Date(), today.addDays(1));
    QTest::keyClick(Box(), Qt::Key_Down);
    QTest::keyClick(Box(), Qt::Key_Down);
    EXPECT_EQ(Box()->Date(), today.addDays(-1));
    // The focus is still in the box, so a step is stored at once, without waiting for the box to
    // be left.
    EXPECT_EQ(Stored().toDateTime().date(), today.addDays(-1));
}

TEST_F(DateEditTest, TheCalendarOpensOnTheBoxsDateInPortuguese)
{
    const QDate today = QDate::currentDate();
    Box()->SetFocus();
    QApplication::processEvents();
    QTest::mouseClick(Box()->findChild<QToolButton*>("dbDataEmissao_Calendario"), Qt::LeftButton);
    QCalendarWidget* calendar = Box()->Calendar();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible());
    // The box is empty at this point, so the calendar falls back to today.
    EXPECT_EQ(calendar->selectedDate(), today);
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    QStringList buttons;
    // The month name is a caption on one of the calendar's inner tool buttons, so all their texts
    // are gathered and searched.
    for (const auto* button : calendar->findChildren<QToolButton*>()) buttons << button->text();
    EXPECT_TRUE(buttons.contains(portuguese.standaloneMonthName(today.month()))) << buttons.join(u' ').toStdString();
    testing::Screenshot(calendar->window(), "date_edit_calendar");

    // The keyboard picks the next day.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Keys go to whichever widget has the focus, asked for again each time, since the open
    // calendar takes it from the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(Box()->Date(), today.addDays(1));
    EXPECT_EQ(Stored().toDateTime().date(), today.addDays(1));
    EXPECT_TRUE(Box()->hasFocus());

    // With a date typed, Alt+Down opens on it; Esc closes without a pick.
    Box()->selectAll();
    QTest::keyClicks(Box(), "05032024");
    QTest::keyClick(Box(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(calendar->isVisible());
    // The typed digits had not been read by leaving the box, so opening the calendar must
    // interpret them itself.
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    testing::PressKey(form.get(), Qt::Key_Tab);
    // Esc left the typed text in place, and leaving with Tab then stores it.
    EXPECT_EQ(Stored().toDateTime().date(), QDate(2024, 3, 5));
}

} // namespace
} // namespace ne::ui
