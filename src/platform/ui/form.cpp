/*
 * Runs a window from construction to deletion: binds its events to virtual handlers, places it,
 * handles focus and keys, and closes it. A modal close goes from SetModalResult through a zero
 * timer to CheckModalClose, whose done() ends the exec() inside ShowModal; a modeless one runs
 * straight through in Close. The window's close button joins either path through closeEvent.
 * in_modal_ picks the path, modal_result_ carries the outcome and destroying_ marks a form already
 * being freed. Free runs OnDestroy while the object is still whole; Release puts Free off to the
 * event loop.
 */
#include "platform/ui/form.h"

#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/translation.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace ne::ui {

Form::Form(QWidget* owner, const QString& name) : QDialog(owner), Component(ControlKind::Form)
{
    setObjectName(name.isEmpty() ? QString::fromLatin1(metaObject()->className()) : name);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    if (owner && App().HasMainWindow() && owner == App().MainWindow()) App().AdoptForm(this);

    // The lambdas look up the virtual when the event fires, not now, so overrides in a derived
    // class are reached once its constructor has finished.
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnActivate = [this] { FormActivate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnClose = [this](CloseAction& action) { FormClose(action); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers modifiers) { FormKeyDown(key, modifiers); };
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

Form::~Form()
{
    App().ReleaseForm(this);
    // Datasets and controls go in creation order below: unbind the controls
    // first so a closing dataset does not repaint half-deleted ones.
    for (Component* c : AllControls(this))
        if (auto* bound = dynamic_cast<DataBound*>(c)) bound->SetDataSource(nullptr);
}

void Form::RunCreate()
{
    if (OnCreate) OnCreate();
}

void Form::Free()
{
    // A destroy handler that calls Free again returns here, so OnDestroy runs once and the form is
    // not deleted twice.
    if (destroying_) return;
    destroying_ = true;
    // The form's own destroy handler sees its components still alive; forms it
    // owns follow, each with its handler, before Qt deletes the children.
    try {
        if (OnDestroy) OnDestroy();
    } catch (...) {
        // A failing destroy handler is reported, and the owned forms and this one are still freed.
        App().HandleException(this, std::current_exception());
    }
    const QObjectList owned = children(); // Free removes each from the list
    for (QObject* child : owned)
        if (auto* form = dynamic_cast<Form*>(child)) form->Free();
    delete this; // the form frees itself, as the classic Free does
}

void Form::Release()
{
    // The form is the timer's context: if it is deleted before the timer fires, Qt drops the call,
    // so a second Release does no harm.
    QTimer::singleShot(0, this, [this] { Free(); });
}

void Form::RegisterComponent(Component* component)
{
    component->owner_ = this;
    // Held as a QPointer, which turns null when the component is deleted; the lookups below skip
    // such entries.
    components_.emplace_back(component->AsObject());
}

std::vector<Component*> Form::Components() const
{
    std::vector<Component*> out;
    for (const QPointer<QObject>& o : components_)
        if (o) out.push_back(ComponentOf(o.data()));
    return out;
}

Component* Form::FindComponent(const QString& name) const
{
    // The match is exact and case-sensitive; with duplicate names the first one registered wins.
    for (const QPointer<QObject>& o : components_)
        if (o && o->objectName() == name) return ComponentOf(o.data());
    return nullptr;
}

void Form::SetTranslations(TranslationTable* table)
{
    translations_ = table;
    if (table) table->Apply();
}

// ------------------------------------------------------------ modal protocol

int Form::ShowModal()
{
    if (in_modal_) throw std::logic_error("O formulário já está aberto em modo modal.");
    // Clears the result of an earlier showing, so a form can be shown again.
    modal_result_ = mrNone;
    // Set before exec() shows the window, so an OnShow handler can already end the dialog through
    // SetModalResult.
    in_modal_ = true;
    setModal(true);
    ApplyPlacement();
    const QPointer<Form> alive = this; // a close handler may free the form (CloseAction::Free)
    const int result = exec();
    if (!alive) return result;
    in_modal_ = false;
    setModal(false);
    return result;
}

void Form::SetModalResult(int result)
{
    modal_result_ = result;
    // Outside a modal run the value is only stored. Several calls before the timer fires share one
    // check, which uses the last value: mrOk then mrCancel closes with 2.
    if (!in_modal_ || result == mrNone || modal_check_pending_) return;
    // The form closes once the running handler is done, as the modal loop
    // checks its result between messages.
    modal_check_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        modal_check_pending_ = false;
        CheckModalClose();
    });
}

bool Form::AskCloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    return canClose;
}

void Form::CheckModalClose()
{
    // Tested again because a handler may have put the result back to mrNone after the check was
    // queued, which calls off the close.
    if (!in_modal_ || modal_result_ == mrNone) return;
    try {
        if (!AskCloseQuery()) {
            // A refusal forgets the result; the next non-zero SetModalResult queues a new check.
            modal_result_ = mrNone;
            return;
        }
        CloseAction action = CloseAction::Hide;
        if (OnClose) OnClose(action);
        if (action == CloseAction::None) {
            modal_result_ = mrNone;
            return;
        }
        // Makes exec() return the result, so mrYes comes out of ShowModal as 6. Hide and Minimize
        // both end here in a modal run.
        done(modal_result_);
        if (action == CloseAction::Free) Release();
    } catch (...) {
        // A failing close handler keeps the form open, the error is shown.
        modal_result_ = mrNone;
        App().HandleException(this, std::current_exception());
    }
}

void Form::Show()
{
    ApplyPlacement();
    QDialog::show();
    raise();
}

void Form::Close()
{
    if (in_modal_) {
        // Only queues the cancel: OnCloseQuery and OnClose run later in CheckModalClose, so the
        // form is still open when this returns.
        SetModalResult(mrCancel);
        return;
    }
    // A form that is not showing has nothing to close, so its close handlers do not run.
    if (!isVisible()) return;
    if (!AskCloseQuery()) return;
    CloseAction action = CloseAction::Hide;
    if (OnClose) OnClose(action);
    switch (action) {
    case CloseAction::None: return;
    // Hidden at once but deleted later, because handlers of this form may still be on the call
    // stack.
    case CloseAction::Free: QDialog::hide(); Release(); return;
    case CloseAction::Minimize: showMinimized(); return;
    case CloseAction::Hide: QDialog::hide(); return;
    }
}

void Form::PostClose()
{
    QTimer::singleShot(0, this, [this] { RunHandler(this, [this] { Close(); }); });
}

void Form::reject()
{
    // Esc does not close a form by itself: forms bind Esc through their menus.
}

void Form::closeEvent(QCloseEvent* event)
{
    // The window's close button goes through the same protocol as Close().
    if (destroying_) {
        event->accept();
        return;
    }
    // Keeps Qt from closing the window itself; Close() hides it only if the handlers agree.
    event->ignore();
    RunHandler(this, [this] { Close(); });
}

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // must not run OnShow again.
    if (event->spontaneous()) return;
    RunHandler(this, OnShow);
}

void Form::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The same event arrives when the window loses activation; only gaining it counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) RunHandler(this, OnActivate);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc are the form's own business (menus, key preview), not the
    // dialog's default/cancel buttons.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->ignore(); return;
    default: QDialog::keyPressEvent(event);
    }
}

bool Form::PreviewKeyDown(int& key, Qt::KeyboardModifiers modifiers, QObject*)
{
    if (OnKeyDown) OnKeyDown(key, modifiers);
    // A handler swallows a key by setting it to 0; PreviewKeyPress does the same with a null
    // character.
    return key == 0;
}

bool Form::PreviewKeyPress(QChar& key, QObject*)
{
    if (OnKeyPress) OnKeyPress(key);
    return key.isNull();
}

// ------------------------------------------------------------ appearance

void Form::SetWindowState(FormWindowState state)
{
    window_state_ = state;
    // On a hidden form the state waits for Show or ShowModal, which both apply the placement.
    if (isVisible()) ApplyPlacement();
}

void Form::SetBorderStyle(FormBorderStyle style)
{
    // Each style sets both hints, so a derived form can undo its base's style.
    border_style_ = style;
    const bool fixed = style == FormBorderStyle::Single || style == FormBorderStyle::Dialog;
    setWindowFlag(Qt::FramelessWindowHint, style == FormBorderStyle::None);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, fixed);
}

void Form::SetBorderIcons(int icons)
{
    // Only the buttons asked for, whatever the window system would add.
    setWindowFlag(Qt::CustomizeWindowHint, true);
    setWindowFlag(Qt::WindowTitleHint, true);
    // The close button follows the system menu bit: icons = 5 (1 | 4) gives system menu, close and
    // maximise, but no minimise.
    setWindowFlag(Qt::WindowSystemMenuHint, icons & biSystemMenu);
    setWindowFlag(Qt::WindowCloseButtonHint, icons & biSystemMenu);
    setWindowFlag(Qt::WindowMinimizeButtonHint, icons & biMinimize);
    setWindowFlag(Qt::WindowMaximizeButtonHint, icons & biMaximize);
}

void Form::SetColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void Form::ApplyPlacement()
{
    switch (window_state_) {
    case FormWindowState::Maximized: setWindowState(Qt::WindowMaximized); return;
    case FormWindowState::Minimized: setWindowState(Qt::WindowMinimized); return;
    case FormWindowState::Normal: break;
    }
    QRect area;
    if (position_ == FormPosition::ScreenCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    } else if (position_ == FormPosition::OwnerCenter && parentWidget() && parentWidget()->isVisible()) {
        area = parentWidget()->frameGeometry();
    }
    // Stays invalid for Designed, or for OwnerCenter without a visible parent, and the window is
    // then not moved. An 800x600 frame in a 1920x1040 area at 0,0 lands at 560,220.
    if (area.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}

// ------------------------------------------------------------ focus

QWidget* Form::ActiveControl() const
{
    QWidget* focus = focusWidget();
    // The form is not its own ancestor, so focus on the form itself counts as no active control.
    return focus && isAncestorOf(focus) ? focus : nullptr;
}

void Form::SetActiveControl(QWidget* control)
{
    if (control) {
        FocusControl(control);
        return;
    }
    if (QWidget* focus = ActiveControl()) focus->clearFocus();
}

void Form::SelectNext(bool forward)
{
    focusNextPrevChild(forward);
}

void Form::SetPopupMenu(PopupMenu* menu)
{
    popup_menu_ = menu;
    if (menu) menu->AttachTo(this);
}

Form* ParentForm(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* form = dynamic_cast<Form*>(w)) return form;
        // Stops at the first window that is not a form, even if that window has a form as its
        // parent.
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

void LeaveOnEscape(Form& form, std::function<void()> leave)
{
    form.SetKeyPreview(true);
    // Replaces the default binding, so the form's FormKeyDown override no longer runs. Keys other
    // than Esc pass through unchanged.
    form.OnKeyDown = [leave = std::move(leave)](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Escape)
            return;
        key = 0;
        leave();
    };
}

} // namespace ne::ui
