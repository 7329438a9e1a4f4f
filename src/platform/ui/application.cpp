#include "platform/ui/application.h"

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/prompts.h"
#include "platform/ui/translation.h"

#include "platform/data/types.h"
#include "platform/util/abort.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QList>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace ne::ui {

namespace {

// Gives the classic platform's event semantics to every control: the form's
// key preview, the controls' key, focus, double-click and popup-menu events,
// and the docking of aligned children.
class EventRouter : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: return OnKey(receiver, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut: return OnFocus(receiver, static_cast<QFocusEvent*>(event));
        case QEvent::MouseButtonDblClick: return OnDoubleClick(receiver);
        case QEvent::ContextMenu: return OnContextMenu(receiver, static_cast<QContextMenuEvent*>(event));
        case QEvent::Resize:
            if (auto* w = qobject_cast<QWidget*>(receiver)) RealignChildren(w);
            return false;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (auto* c = dynamic_cast<Control*>(receiver); c && c->GetAlign() != Align::None)
                if (QWidget* parent = c->Widget()->parentWidget()) RealignChildren(parent);
            return false;
        default: return false;
        }
    }

private:
    static Control* NearestControl(QObject* receiver)
    {
        for (QObject* o = receiver; o; o = o->parent()) {
            if (dynamic_cast<Form*>(o)) return nullptr;
            if (auto* c = dynamic_cast<Control*>(o)) return c;
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return nullptr;
        }
        return nullptr;
    }

    bool OnKey(QObject* receiver, QKeyEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || replaying_) return false;
        // A key a child ignored travels up to its parents: handle it once. A
        // new key may reuse the address of the last one, so the same object
        // reaching the same widget again, or one with another time stamp or
        // key, is a new key.
        if (event == last_event_ && last_receiver_ && widget != last_receiver_
            && widget->isAncestorOf(last_receiver_) && event->timestamp() == last_timestamp_
            && event->key() == last_key_)
            return false;
        last_event_ = event;
        last_receiver_ = widget;
        last_timestamp_ = event->timestamp();
        last_key_ = event->key();

        Form* form = ParentForm(widget);
        Control* control = NearestControl(receiver);
        bool swallowed = false;
        auto guarded = [&](const std::function<void()>& step) {
            try {
                step();
            } catch (...) {
                swallowed = true; // an error in a key handler drops the key
                App().HandleException(receiver, std::current_exception());
            }
        };

        int key = event->key();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (form && form->KeyPreview())
            guarded([&] { swallowed = swallowed || form->PreviewKeyDown(key, modifiers, receiver); });
        if (swallowed) return true;
        if (control && control->OnKeyDown) {
            guarded([&] { control->OnKeyDown(key, modifiers); });
            if (swallowed || key == 0) return true;
        }

        // Tab and Shift+Tab move to the next field, and Delete edits in place:
        // none is a character typed, so a control's filter of the characters
        // it takes (digits only, say) cannot hold the clerk in the field.
        const QString text = event->text();
        if (text.isEmpty() || MovesFocus(widget, event) || event->key() == Qt::Key_Delete) return false;
        QChar ch = text.at(0);
        // Ctrl+letter is its control character (Ctrl+A is 1), however the
        // window system spells its text: a filter of letters leaves it alone.
        if ((modifiers & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            ch = QChar(event->key() - Qt::Key_A + 1);
        const QChar typed = ch;
        if (form && form->KeyPreview())
            guarded([&] { swallowed = swallowed || form->PreviewKeyPress(ch, receiver); });
        if (swallowed || ch.isNull()) return true;
        if (control && control->OnKeyPress) {
            guarded([&] { control->OnKeyPress(ch); });
            if (swallowed || ch.isNull()) return true;
        }
        if (ch != typed) {
            // A handler changed the character: the control receives the new one.
            QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(ch));
            replaying_ = true;
            QApplication::sendEvent(receiver, &replaced);
            replaying_ = false;
            return true;
        }
        return false;
    }

    // A Tab the widget does not take as text (only an editor that wants tabs does).
    static bool MovesFocus(const QWidget* widget, const QKeyEvent* event)
    {
        if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) return false;
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->tabChangesFocus();
        if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->tabChangesFocus();
        return true;
    }

    bool OnFocus(QObject* receiver, QFocusEvent* event)
    {
        // Focus that leaves or returns with the window (a dialog opened, a
        // menu shown) is not an exit from the control.
        const Qt::FocusReason reason = event->reason();
        if (refocusing_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason)
            return false;
        auto* control = dynamic_cast<Control*>(receiver);
        if (!control) return false;
        if (event->lostFocus()) {
            bool canExit = false; // a check that fails keeps the focus too
            RunHandler(receiver, [&] { canExit = control->CanExit(); });
            if (!canExit) {
                // Take the focus back before the next control sees it arrive.
                refocusing_ = true;
                control->Widget()->setFocus(Qt::OtherFocusReason);
                refocusing_ = false;
                return true;
            }
        }
        RunHandler(receiver, event->gotFocus() ? control->OnEnter : control->OnExit);
        return false;
    }

    static bool OnDoubleClick(QObject* receiver)
    {
        Control* control = NearestControl(receiver);
        if (!control || !control->OnDblClick) return false;
        RunHandler(receiver, control->OnDblClick);
        return false;
    }

    static bool OnContextMenu(QObject* receiver, QContextMenuEvent* event)
    {
        for (QObject* o = receiver; o; o = o->parent()) {
            if (auto* form = dynamic_cast<Form*>(o)) {
                if (!form->GetPopupMenu()) return false;
                form->GetPopupMenu()->Popup(event->globalPos());
                return true;
            }
            if (auto* c = dynamic_cast<Control*>(o); c && c->GetPopupMenu()) {
                c->GetPopupMenu()->Popup(event->globalPos());
                return true;
            }
        }
        return false;
    }

    QEvent* last_event_ = nullptr;
    QPointer<QWidget> last_receiver_;
    quint64 last_timestamp_ = 0;
    int last_key_ = 0;
    bool replaying_ = false;
    bool refocusing_ = false;
};

int g_argc = 1;
char g_arg0[] = "notaentrada";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

Application& Application::Instance()
{
    static Application instance;
    return instance;
}

static bool& OwnsQApplication()
{
    static bool owns = false;
    return owns;
}

Application::Application()
{
    if (!QApplication::instance()) {
        // Tests and tools without a host: the module brings its own.
        new QApplication(g_argc, g_argv); // lives until the process ends
        OwnsQApplication() = true;
    }
    Attach();
}

void Application::Attach()
{
    if (router_) return;
    router_ = std::make_unique<EventRouter>();
    qApp->installEventFilter(router_.get());
}

Application::~Application()
{
    // With our own QApplication this runs at process exit, when Qt's
    // per-thread state is already gone and destroying a window that once had
    // a native handle crashes: the window and the filter go with the process.
    if (OwnsQApplication()) {
        (void)main_window_.release();
        (void)router_.release();
        (void)anchor_.release();
        return;
    }
    // Inside a host that unloads the module without shutting it down first.
    Detach();
}

QObject* Application::Anchor()
{
    if (!anchor_) anchor_ = std::make_unique<QObject>();
    return anchor_.get();
}

void Application::Detach()
{
    OnException = nullptr;
    if (!QApplication::instance()) {
        // The host's application has gone first, and everything on it with it.
        (void)main_window_.release();
        (void)router_.release();
        (void)anchor_.release();
        return;
    }
    // The forms the application owns (the multi-select lookup lives until the
    // module unloads) go while the list they leave is alive; then those that
    // nobody owns and are still open, a modeless workbench for one.
    FreeOwnedForms();
    QList<QPointer<Form>> open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<Form*>(window)) open << form;
    for (const QPointer<Form>& form : open)
        if (form) form->Free(); // a form frees the forms it owns: those pointers are null by now
    main_window_.reset();
    ReleaseQtLanguage();
    if (router_) qApp->removeEventFilter(router_.get());
    router_.reset();
    anchor_.reset(); // with it the timers and connections that had it as context
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Application::HandleException(QObject* sender, std::exception_ptr error)
{
    // Nothing may leave: the callers are Qt's event handlers. Showing fails
    // only when nobody can answer (an unattended road's dialogs raise), and
    // then the text has gone to that road's report already.
    const auto show = [this](const std::exception& e) {
        try {
            ShowException(e);
        } catch (...) {
        }
    };
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const PromptFailure&) {
        return; // an unattended road stopped; its report holds the message
    } catch (const std::exception& e) {
        if (!OnException) {
            show(e);
            return;
        }
        try {
            OnException(sender, e);
        } catch (const EAbort&) {
        } catch (const PromptFailure&) {
            // The handler's message met an unattended road: reported there.
        } catch (...) {
            // The handler failed (for example the server that translates the
            // message is down): the user still sees the original message.
            show(e);
        }
    } catch (...) {
        show(std::runtime_error("Erro desconhecido."));
    }
}

void Application::ShowException(const std::exception& error)
{
    // The box speaks to the clerk: a refused statement's SQL is no part of it.
    QString text = ne::data::UserMessage(error);
    if (text.isEmpty()) text = QStringLiteral("Erro sem mensagem.");
    MessageDlg(text, mtError, mbOK);
}

QWidget* Application::MainWindow()
{
    if (!main_window_) {
        main_window_ = std::make_unique<QWidget>();
        main_window_->setObjectName(QStringLiteral("Application"));
        main_window_->setWindowTitle(QApplication::applicationName());
    }
    return main_window_.get();
}

void Application::ProcessMessages()
{
    QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Application::AdoptForm(Form* form)
{
    owned_forms_.emplace_back(form);
}

void Application::ReleaseForm(Form* form)
{
    owned_forms_.erase(std::remove(owned_forms_.begin(), owned_forms_.end(), form), owned_forms_.end());
}

void Application::FreeOwnedForms()
{
    while (!owned_forms_.empty()) {
        QPointer<Form> form = owned_forms_.back();
        owned_forms_.pop_back();
        if (form) form->Free();
    }
}

int Application::MessageBox(const QString& text, const QString& caption, unsigned flags)
{
    MsgDlgButtons buttons = mbOK;
    switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = mbOKCancel; break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = mbYesNo; break;
    default: break;
    }
    MsgDlgType type = mtCustom;
    switch (flags & 0xF0) {
    case MB_ICONERROR: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case MB_ICONINFORMATION: type = mtInformation; break;
    default: break;
    }
    int defaultButton = 0;
    if (flags & MB_DEFBUTTON2) defaultButton = (buttons & mbNo) ? mrNo : mrCancel;
    return MessageDlgCaption(caption, text, type, buttons, defaultButton);
}

QString Application::ExeName() const
{
    return QCoreApplication::applicationFilePath();
}

QString Application::ExeDir() const
{
    return QCoreApplication::applicationDirPath();
}

WaitCursor::WaitCursor(Kind kind)
{
    QApplication::setOverrideCursor(kind == SqlWait ? Qt::BusyCursor : Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void Beep()
{
    QApplication::beep();
}

} // namespace ne::ui
