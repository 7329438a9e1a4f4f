#pragma once
// Form: the window every screen of the module derives from.
//
// A form is written as a C++ class: its constructor declares the components
// (name, caption, hint, shortcut, handler), its behaviour lives in handlers
// named after the component and the event. The life of a form:
//
//   auto* f = Form::Create<TF_Filtro>(owner);        // constructor, then OnCreate
//   Form::CreateForm(F_Erro, App().MainWindow());     // global set BEFORE OnCreate
//   FormPtr<TF_Login> dlg = MakeForm<TF_Login>();     // create per use, freed on scope exit
//   if (dlg->ShowModal() == mrOk) ...
//
// Hooks: override the virtual FormCreate/FormShow/FormActivate/FormClose/
// FormCloseQuery/FormDestroy/FormKeyDown/FormKeyPress and call the base
// version where the base's work must run first ("inherited"). The events
// OnShow, OnClose, ... are plain data bound to those virtuals by default, so a
// form can detach and restore them (the view-only lock removes OnShow).
//
// Owner: the widget passed to the constructor. Another form or the
// application's main window frees the form together with itself (Free runs
// the owned forms' OnDestroy first); nullptr means no owner: whoever created
// it frees it (FormPtr does).
//
// Modal protocol: ShowModal returns the ModalResult. Setting ModalResult to a
// non-zero value while the form is modal closes it once the current handler
// returns (OnCloseQuery and OnClose can refuse); Close() on a modal form sets
// mrCancel. A modeless Close() asks OnCloseQuery, then OnClose decides (Hide by
// default, Free, or None to stay open). CloseAction::Free releases the form
// once it has closed: only for forms that nobody else frees (not a FormPtr).

#include "platform/ui/component.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <type_traits>
#include <vector>

namespace ne::ui {

class PopupMenu;
class TranslationTable;

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class CloseAction { None, Hide, Free, Minimize };
enum class FormPosition { Designed, ScreenCenter, OwnerCenter };
enum class FormWindowState { Normal, Maximized, Minimized };
enum class FormBorderStyle { Sizeable, Single, Dialog, None };
// Buttons of the title bar, combined with |: the system menu (with the close
// button), minimise, maximise.
enum BorderIcon : int { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

class Form : public QDialog, public Component {
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr, const QString& name = {});
    ~Form() override;

    // Construct, then run OnCreate (a constructor cannot dispatch to the
    // derived handlers).
    template <class F, class... Args>
    static F* Create(QWidget* owner, Args&&... args)
    {
        static_assert(std::is_base_of_v<Form, F>);
        F* form = new F(owner, std::forward<Args>(args)...); // owned by `owner` or the caller
        form->RunCreate();
        return form;
    }
    // Classic CreateForm: the global refers to the new form before its create
    // handler runs, so handlers (and what they call) may already use it.
    template <class F, class... Args>
    static F* CreateForm(F*& global, QWidget* owner, Args&&... args)
    {
        global = new F(owner, std::forward<Args>(args)...);
        global->RunCreate();
        return global;
    }

    // Runs OnDestroy, frees the forms this one owns (their OnDestroy too), then
    // deletes the form. Safe to call once; the pointer is dangling afterwards.
    void Free();
    // Free once the current event is over (from the form's own handlers).
    void Release();

    // ---- modal protocol
    int ShowModal();
    bool IsModal() const { return in_modal_; }
    int ModalResult() const { return modal_result_; }
    void SetModalResult(int result);

    void Show();
    void Hide() { QDialog::hide(); }
    void Close();
    // Close once the event loop runs again: a form that refuses to open posts
    // this from its create handler and closes as soon as it is shown.
    void PostClose();

    // ---- appearance
    QString Caption() const override { return windowTitle(); }
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    void SetPosition(FormPosition position) { position_ = position; }
    FormPosition Position() const { return position_; }
    void SetWindowState(FormWindowState state);
    FormWindowState WindowState() const { return window_state_; }
    FormBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(FormBorderStyle style);
    void SetBorderIcons(int icons);
    void SetClientSize(int width, int height) { resize(width, height); }
    void SetColor(const QColor& color);

    // ---- keys and focus
    // Form sees every key before the focused control (OnKeyDown/OnKeyPress).
    bool KeyPreview() const { return key_preview_; }
    void SetKeyPreview(bool on) { key_preview_ = on; }
    QWidget* ActiveControl() const;
    // nullptr takes the focus away from the current control, so its pending
    // exit handler runs now (before a save reads the fields).
    void SetActiveControl(QWidget* control);
    // Focus to the next (or previous) focusable control in tab order: Enter as Tab.
    void SelectNext(bool forward = true);

    // Popup menu of the whole form: its shortcuts work anywhere on the form.
    void SetPopupMenu(PopupMenu* menu);
    PopupMenu* GetPopupMenu() const { return popup_menu_; }

    // ---- components
    // Every component owned by the form, in creation order.
    std::vector<Component*> Components() const;
    Component* FindComponent(const QString& name) const;

    // ---- translation: the form's table (if any) follows the session language
    void SetTranslations(TranslationTable* table);
    TranslationTable* Translations() const { return translations_; }

    // ---- events (bound to the virtual handlers by default)
    NotifyEvent OnCreate;
    NotifyEvent OnShow;
    NotifyEvent OnActivate;
    NotifyEvent OnDestroy;
    std::function<void(CloseAction& action)> OnClose;
    std::function<void(bool& canClose)> OnCloseQuery;
    KeyEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

    QObject* AsObject() override { return this; }

    // Internal: run by the application's key filter for forms with KeyPreview.
    // Returns true when the form swallowed the key.
    bool PreviewKeyDown(int& key, Qt::KeyboardModifiers modifiers, QObject* target);
    bool PreviewKeyPress(QChar& key, QObject* target);

    // Internal: components register here on construction.
    void RegisterComponent(Component* component);

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormClose(CloseAction& action) {}
    virtual void FormCloseQuery(bool& canClose) {}
    virtual void FormDestroy() {}
    virtual void FormKeyDown(int& key, Qt::KeyboardModifiers modifiers) {}
    virtual void FormKeyPress(QChar& key) {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void RunCreate();
    // Closing as the modal loop does it: close query, OnClose, then leave.
    void CheckModalClose();
    bool AskCloseQuery();
    void ApplyPlacement();

    int modal_result_ = mrNone;
    bool in_modal_ = false;
    bool modal_check_pending_ = false;
    bool destroying_ = false;
    bool key_preview_ = false;
    FormPosition position_ = FormPosition::Designed;
    FormWindowState window_state_ = FormWindowState::Normal;
    FormBorderStyle border_style_ = FormBorderStyle::Sizeable;
    PopupMenu* popup_menu_ = nullptr;
    TranslationTable* translations_ = nullptr;
    std::vector<QPointer<QObject>> components_;
};

// A form created for one use and freed (with OnDestroy) when the pointer goes.
struct FormFree {
    void operator()(Form* form) const
    {
        if (form) form->Free();
    }
};
template <class F>
using FormPtr = std::unique_ptr<F, FormFree>;

template <class F, class... Args>
FormPtr<F> MakeForm(QWidget* owner = nullptr, Args&&... args)
{
    return FormPtr<F>(Form::Create<F>(owner, std::forward<Args>(args)...));
}

// The form a widget belongs to (its window), or nullptr.
Form* ParentForm(QWidget* widget);

// A list or dialog that Esc leaves the way its exit button does, wherever the
// focus is: the form sees the key first and runs `leave`.
void LeaveOnEscape(Form& form, std::function<void()> leave);

} // namespace ne::ui
