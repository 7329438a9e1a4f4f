#pragma once
// The module's application object.
//
// The module lives inside a host process: the QApplication may belong to the
// host, so this object only adds what the module's windows need on top of it:
//   - the exception handler (OnException) that errors reaching the event loop
//     go to; EAbort never reaches it;
//   - a hidden main window, created on demand, that owns the application's
//     global forms and parents the dialogs;
//   - ProcessMessages for long operations that repaint while they work;
//   - the hourglass / database-wait cursor.
//
// Detach takes all of it out of the host's application again, so that a host
// that unloads the module goes on without meeting the module's code.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ne::ui {

class Form;

// Handler of an error that reached the event loop. `message` is the
// exception's text (what()).
using ExceptionEvent = std::function<void(QObject* sender, const std::exception& error)>;

class Application {
public:
    // The one application object. Creates a QApplication when the process has
    // none (tests, the stand-in host create their own first).
    static Application& Instance();

    // Handler for errors that reach the event loop. Unset: the message is shown
    // in an error message box.
    ExceptionEvent OnException;

    // Routes an error to OnException (or the default message); never raises.
    // EAbort is ignored, and so is an unattended road's PromptFailure (its
    // report holds the message). When OnException itself fails, the original message is still
    // shown through the default handler, so a broken handler (for example a
    // server that is down while translating) never hides the first error.
    void HandleException(QObject* sender, std::exception_ptr error);
    // The default handling: an error message box with the message, without
    // the statement a database error carries (data::UserMessage).
    void ShowException(const std::exception& error);

    // The hidden main window; created on first use (the module needs a window
    // handle only when a form or dialog asks for one).
    QWidget* MainWindow();
    bool HasMainWindow() const { return main_window_ != nullptr; }

    // Lets pending events (paints, posted messages) run. Beware re-entrancy:
    // clicks queued by the user run here too.
    void ProcessMessages();

    // Application-owned forms: created through CreateForm, freed by
    // FreeOwnedForms (the module's shut-down) in reverse creation order.
    void AdoptForm(Form* form);
    void ReleaseForm(Form* form);
    void FreeOwnedForms();

    // Message box in the classic Windows manner: flags are MB_* below; the
    // answer is an ID* value (same numbers as ModalResult).
    int MessageBox(const QString& text, const QString& caption, unsigned flags);

    // A plain object of the module's inside the host's application: a timer
    // or a connection on the host's objects that runs the module's code takes
    // it as its context, so that it goes when the module detaches.
    QObject* Anchor();

    // Everything the module put into the host's application goes: the forms
    // still open (and their hotkeys and timers), the hidden main window, the
    // event filter, the anchor and the exception handler; deletions already
    // asked for run now, while the module's code is still loaded. The module
    // shutting down (LibExit) calls it; Attach puts the event filter back for
    // a module started again.
    void Detach();
    void Attach();

    // Full path of the executable and its folder (where beside-the-exe
    // settings files live).
    QString ExeName() const;
    QString ExeDir() const;

    ~Application();

private:
    Application();

    std::unique_ptr<QObject> router_;
    std::unique_ptr<QObject> anchor_;
    std::unique_ptr<QWidget> main_window_;
    std::vector<QPointer<Form>> owned_forms_;
};

inline Application& App() { return Application::Instance(); }

// Windows-style message box flags and answers.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Cursor shown during an operation; restores the previous one on scope exit.
class WaitCursor {
public:
    enum Kind { Hourglass, SqlWait };
    explicit WaitCursor(Kind kind = Hourglass);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Sound of a refused key or value.
void Beep();

} // namespace ne::ui
