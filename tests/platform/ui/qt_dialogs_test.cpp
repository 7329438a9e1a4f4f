// The real dialogs, answered at the keyboard, and Qt's own texts in the
// session language.
#include "platform/ui/dialogs.h"
#include "platform/ui/translation.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace ne::ui {
namespace {

// Presses `key` where the focus is in the message box once it shows.
void PressInMessageBox(Qt::Key key, QString& defaultCaption)
{
    // MessageDlg blocks, so the key press is scheduled beforehand and runs inside the dialog's own
    // event loop. If the box isn't the active modal widget yet, the function schedules itself
    // again. The string is captured by reference and must outlive the dialog.
    QTimer::singleShot(0, [key, &defaultCaption] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            PressInMessageBox(key, defaultCaption);
            return;
        }
        testing::Activate(box);
        // Read before the key is sent, because the key closes the box.
        defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, key);
    });
}

TEST(QtMessageDialog, EnterPressesTheDefaultButtonAndEscTheNoOrCancelButton)
{
    App();
    struct Case {
        MsgDlgButtons buttons;
        int defaultButton;
        Qt::Key key;
        int answer;
        const char* defaultCaption;
    };
    // Without a default button (0) the first one, Yes, takes Enter. Esc ignores the default: with
    // Yes as default it still answers No, or Cancel where that button exists.
    const Case cases[] = {
        {mbYesNo, mrNo, Qt::Key_Return, mrNo, "&Não"},
        {mbYesNo, 0, Qt::Key_Return, mrYes, "&Sim"},
        {mbYesNo, mrYes, Qt::Key_Escape, mrNo, "&Sim"},
        {mbYesNoCancel, mrNo, Qt::Key_Enter, mrNo, "&Não"},
        {mbYesNoCancel, mrYes, Qt::Key_Escape, mrCancel, "&Sim"},
        {mbOKCancel, mrCancel, Qt::Key_Return, mrCancel, "Cancelar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        QString defaultCaption;
        // Must come before MessageDlg, which doesn't return until the key has been pressed.
        PressInMessageBox(c.key, defaultCaption);
        const int answer = MessageDlg(
            QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"), mtConfirmation,
            c.buttons, c.defaultButton);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(defaultCaption, QString::fromUtf8(c.defaultCaption));
    }
}

// Qt's standard texts as a freshly made button box shows them.
QString SaveButtonText()
{
    // A new box each time, so its texts are looked up in the language in force now. The '&' marks
    // the shortcut letter and is removed to compare the bare word.
    QDialogButtonBox box(QDialogButtonBox::Save);
    return box.button(QDialogButtonBox::Save)->text().remove(u'&');
}

TEST(QtLanguage, QtsOwnTextsFollowTheSessionLanguageUntilTheModuleLeaves)
{
    App();
    // The host's locale and text are kept, as they depend on the machine and can't be written down
    // as constants.
    const QLocale hostLocale;
    const QString hostSave = SaveButtonText();

    AdoptQtLanguage(Language::Portuguese);
    EXPECT_EQ(SaveButtonText(), QStringLiteral("Salvar"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
    // Built after the language was adopted, so it takes the new default locale; the month's name
    // appears on one of its tool buttons.
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 14));
    QStringList captions;
    for (const auto* button : calendar.findChildren<QToolButton*>()) captions << button->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("dezembro"))) << captions.join(u' ').toStdString();

    AdoptQtLanguage(Language::Spanish); // a language change replaces it
    EXPECT_EQ(SaveButtonText(), QStringLiteral("Guardar"));

    // One release after two adoptions must lead back to the host's language, not to Portuguese.
    ReleaseQtLanguage();
    EXPECT_EQ(SaveButtonText(), hostSave);
    EXPECT_EQ(QLocale(), hostLocale);
}

} // namespace
} // namespace ne::ui
