#pragma once
// Helpers for tests that drive windows the way a user does. Test programs
// only: this header needs GoogleTest and Qt Test, the library never includes it.
//
//   ne::ui::testing::ScriptedDialogs dialogs;          // unscripted dialog = failure
//   dialogs.Expect("Deseja excluir", ne::ui::mrYes);
//   ne::ui::testing::WhileModal([&] {
//       TypeInto(form, "Usuario", "maria");
//       ClickButton(form, "B_OK");
//   });
//   form->ShowModal();
//   ne::ui::testing::Screenshot(form, "login");          // PNG when NE_SCREENSHOTS is set

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "support/test_output.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ne::ui::testing {

inline void AddTestFailure(const QString& failure)
{
    ADD_FAILURE() << failure.toStdString();
}

// A dialog script whose failures are test failures.
class ScriptedDialogs : public DialogScript {
public:
    ScriptedDialogs() : DialogScript(AddTestFailure) {}
};

// A road's prompt script (prompts.h) whose failures are test failures.
class ScriptedPrompts : public PromptScript {
public:
    ScriptedPrompts() : PromptScript(AddTestFailure) {}
};

// Whether the collected errors include EAbort, the silent cancel a handler
// uses after it told the user.
enum class Aborts { Skip, Collect };

// Sends the errors the application's handler receives to `erros`, by their
// message, until the handler is set again.
inline void CollectErrors(QStringList& erros, Aborts aborts = Aborts::Skip)
{
    App().OnException = [&erros, aborts](QObject*, const std::exception& error) {
        if (aborts == Aborts::Collect || !dynamic_cast<const ne::EAbort*>(&error))
            erros << QString::fromUtf8(error.what());
    };
}

// A fixture's collector of the application's errors: collects while it
// lives and leaves the application without a handler afterwards.
class ErrorCollector {
public:
    explicit ErrorCollector(QStringList& erros, Aborts aborts = Aborts::Skip)
    {
        App();
        CollectErrors(erros, aborts);
    }
    ~ErrorCollector() { App().OnException = nullptr; }
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;
};

// Folder of the test outputs (screenshots, PDFs).
inline QString OutputDir()
{
    return ne::testing::TestOutputDir();
}

// Writes <output>/<name>.png of the widget when NE_SCREENSHOTS is set; returns
// the file written ("" when screenshots are off). The widget is drawn as it
// stands, without showing it or running the event loop: a screenshot taken
// before a modal form opens neither fires its show handlers nor runs the
// steps WhileModal has queued for it.
inline QString Screenshot(QWidget* widget, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("NE_SCREENSHOTS")) return {};
    const QString file = QDir(OutputDir()).filePath(name + QStringLiteral(".png"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    widget->ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(widget->grab().save(file)) << "screenshot not written: " << file.toStdString();
    return file;
}

// A list as a clerk reads it: each column's caption shown whole (bold, with
// a little room), and the last column ending inside the list, not cut off.
// A wide grid the clerk scrolls sideways is checked with Scrolls.
enum class LastColumn { Inside, Scrolls };
inline void ExpectColumnsShownWhole(QTableView* grid, LastColumn lastColumn = LastColumn::Inside)
{
    QHeaderView* header = grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int last = -1;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString caption = grid->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(i), metrics.horizontalAdvance(caption) + 8)
            << grid->objectName().toStdString() << ": caption " << caption.toStdString() << " cut";
        last = i;
    }
    if (last >= 0 && lastColumn == LastColumn::Inside)
        EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), grid->viewport()->width())
            << grid->objectName().toStdString() << ": the last column is cut off";
}

// The values of the list's column of that caption shown whole in their cells.
inline void ExpectCellsShownWhole(QTableView* grid, const QString& caption)
{
    QAbstractItemModel* model = grid->model();
    int column = -1;
    for (int i = 0; i < model->columnCount() && column < 0; ++i)
        if (model->headerData(i, Qt::Horizontal).toString() == caption)
            column = i;
    ASSERT_GE(column, 0) << "no column " << caption.toStdString();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString value = model->index(row, column).data().toString();
        EXPECT_GE(grid->horizontalHeader()->sectionSize(column), grid->fontMetrics().horizontalAdvance(value) + 8)
            << grid->objectName().toStdString() << ": " << value.toStdString() << " cut in " << caption.toStdString();
    }
}

// Makes the form the active window so focus and key events behave as on a
// desktop.
inline void Activate(QWidget* form)
{
    if (!form->isVisible()) form->show();
    QApplication::setActiveWindow(form);
    form->activateWindow();
    (void)QTest::qWaitForWindowActive(form, 1000);
}

namespace detail {

// Runs the steps in the first modal form, waiting for it to show up to the
// deadline: the event loop may run before ShowModal does.
inline void RunInModalForm(std::shared_ptr<const std::function<void()>> steps, QDeadlineTimer deadline, int delayMs)
{
    QTimer::singleShot(delayMs, [steps, deadline] {
        auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
        if (!form) {
            if (deadline.hasExpired())
                ADD_FAILURE() << "no modal form showed";
            else
                RunInModalForm(steps, deadline, 10);
            return;
        }
        Activate(form);
        (*steps)();
        QApplication::processEvents();
        if (form->isVisible() && form->IsModal() && form->ModalResult() == mrNone) {
            ADD_FAILURE() << "the modal form " << form->objectName().toStdString() << " was left open";
            form->done(mrCancel);
        }
    });
}

} // namespace detail

// Runs `steps` once the modal form that is about to open is showing; call it
// just before ShowModal. The steps must close the form (a button with a
// modal result, Esc, Close()); if they do not, the form is closed with Cancel
// and the test fails, as it does when no modal form shows within 5 seconds.
inline void WhileModal(std::function<void()> steps)
{
    detail::RunInModalForm(std::make_shared<const std::function<void()>>(std::move(steps)), QDeadlineTimer(5000), 0);
}

// A control of the form by its component name; fails the test when missing.
template <class T = QWidget>
T* Find(QWidget* form, const QString& name)
{
    T* found = FindByName<T>(form, name);
    EXPECT_NE(found, nullptr) << "no control " << name.toStdString() << " of the expected type";
    return found;
}

// Focuses the control (as a click would) and types the text key by key.
inline void TypeInto(QWidget* form, const QString& name, const QString& text)
{
    QWidget* control = Find(form, name);
    if (!control) return;
    FocusControl(control);
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : control;
    QTest::keyClicks(target, text);
}

// Clears the line edit and types the text, as a user selecting the old
// value does. An exit handler may send the focus on: the field is clicked
// again, a few times at most.
inline void ReplaceText(QWidget* form, const QString& name, const QString& text)
{
    auto* field = Find<QLineEdit>(form, name);
    ASSERT_NE(field, nullptr);
    for (int attempt = 0; attempt < 3 && QApplication::focusWidget() != field; ++attempt) {
        FocusControl(field);
        QApplication::processEvents();
    }
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Presses a key in the control that has the focus (or the form).
inline void PressKey(QWidget* form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
    QTest::keyClick(target, key, modifiers);
}

// Clicks a button with the mouse (a disabled button does nothing, as for a user).
inline void ClickButton(QWidget* form, const QString& name)
{
    auto* button = Find<QAbstractButton>(form, name);
    if (!button) return;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks the tab of `page` in its tab widget with the mouse, as a user
// changing tabs does.
inline void ClickTab(QTabWidget* tabs, QWidget* page)
{
    const int index = tabs->indexOf(page);
    ASSERT_GE(index, 0) << "no tab of " << page->objectName().toStdString();
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    QApplication::processEvents();
}

// Clicks (or double-clicks) the cell of a grid with the mouse.
inline void ClickCell(QAbstractItemView* grid, int row, int column, bool doubleClick = false)
{
    const QModelIndex cell = grid->model()->index(row, column);
    ASSERT_TRUE(cell.isValid()) << "no cell " << row << "," << column;
    grid->scrollTo(cell);
    const QPoint centre = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    if (doubleClick)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QApplication::processEvents();
}

// Chooses the item of a closed combo box with the arrow keys, as a user
// without the mouse does: Home, then Down until the text matches (case
// aside). Fails when no item matches.
inline void ChooseWithKeys(QComboBox* combo, const QString& text)
{
    FocusControl(combo);
    QApplication::processEvents();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int step = 0; step < combo->count(); ++step) {
        if (combo->currentText().compare(text, Qt::CaseInsensitive) == 0)
            return;
        QTest::keyClick(combo, Qt::Key_Down);
    }
    if (combo->currentText().compare(text, Qt::CaseInsensitive) != 0)
        ADD_FAILURE() << "no item \"" << text.toStdString() << "\" in " << combo->objectName().toStdString();
}

namespace detail {

inline void RunInNewWindow(const QWidgetList& open, QPointer<QWidget> opener, bool hadOpener,
                           std::shared_ptr<const std::function<void(QWidget*)>> steps, QDeadlineTimer deadline)
{
    QTimer::singleShot(10, [open, opener, hadOpener, steps, deadline] {
        QWidget* top = QApplication::activeModalWidget();
        if (top && !open.contains(top) && top->isVisible()) {
            Activate(top);
            (*steps)(top);
            QApplication::processEvents();
            // A window the steps could not close is closed here, so that a
            // refusal fails the test instead of hanging it.
            auto* form = dynamic_cast<Form*>(top);
            if (form && form->isVisible() && form->IsModal() && form->ModalResult() == mrNone) {
                ADD_FAILURE() << "the modal form " << form->objectName().toStdString() << " was left open";
                form->done(mrCancel);
            }
        } else if (deadline.hasExpired() || (hadOpener && (!opener || !opener->isVisible()))) {
            // The click opened nothing (a message refused it, say), and the
            // window it was made in has gone since.
            ADD_FAILURE() << "no new modal window opened";
        } else {
            RunInNewWindow(open, opener, hadOpener, steps, deadline);
        }
    });
}

} // namespace detail

// Runs `steps` in the next modal window that opens, one not on screen now:
// the dialog that a click inside a modal form opens. Call it just before the
// click; the steps get the window and must close it (a form left open is
// closed with Cancel and the test fails).
inline void InNextModal(std::function<void(QWidget*)> steps)
{
    QWidgetList open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) open << window;
    QWidget* opener = QApplication::activeModalWidget();
    detail::RunInNewWindow(open, opener, opener != nullptr, std::make_shared<const std::function<void(QWidget*)>>(std::move(steps)),
                           QDeadlineTimer(5000));
}

// While it lives, fails the test for every modal form that opens over
// `window` and closes it with Cancel: for steps after which no window of
// the module may be left waiting (a lookup or notice the test does not
// drive would otherwise hang it).
class NoModalOver {
public:
    explicit NoModalOver(QWidget* window) : window_(window)
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* top = dynamic_cast<Form*>(QApplication::activeModalWidget());
            if (!top || top == window_ || !top->isVisible() || !top->IsModal() || top->ModalResult() != mrNone) return;
            ADD_FAILURE() << "the window " << top->objectName().toStdString() << " (\"" << top->windowTitle().toStdString()
                          << "\") opened over " << (window_ ? window_->objectName().toStdString() : std::string());
            top->done(mrCancel);
        });
        timer_.start();
    }

private:
    QPointer<QWidget> window_;
    QTimer timer_;
};

} // namespace ne::ui::testing
