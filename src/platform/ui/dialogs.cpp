/*
 * Turns each question to the user into a DialogRequest, hands it to the provider in force and
 * translates the DialogAnswer back into a result code, a text, a file name or an empty optional.
 * AskUser is the path the helpers share, and it looks the provider up at each call: the one set
 * with SetDialogProvider, or the Qt dialogs when none is set. DialogScript is a provider too:
 * while it lives it takes the place of the previous one and answers from a queue of expected
 * dialogs, in order. Rules that must hold for whichever provider answers, such as the file
 * extension and the overwrite question, therefore sit in the helpers and not in the Qt dialogs.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ne::ui {

namespace {

// The texts are UTF-8 literals, so callers convert them with QString::fromUtf8. mtCustom has no
// name and gives "", so callers treat that type apart.
const char* TypeName(MsgDlgType type)
{
    switch (type) {
    case mtWarning: return "Aviso";
    case mtError: return "Erro";
    case mtInformation: return "Informação";
    case mtConfirmation: return "Confirmação";
    case mtCustom: break;
    }
    return "";
}

// The modal window comes first: a dialog opened from another dialog has to belong to that one, or
// it could open behind the window that blocks input.
QWidget* DialogParent()
{
    if (QWidget* active = QApplication::activeModalWidget()) return active;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return App().MainWindow();
}

// The real dialogs, with Portuguese buttons.
class QtDialogs : public DialogProvider {
public:
    // A Form request leaves the switch and gets a default-constructed answer.
    DialogAnswer Ask(const DialogRequest& r) override
    {
        switch (r.kind) {
        case DialogRequest::Kind::Message: return Message(r);
        case DialogRequest::Kind::Input: return Input(r);
        case DialogRequest::Kind::OpenFile: return Open(r);
        case DialogRequest::Kind::SaveFile: return Save(r);
        case DialogRequest::Kind::SelectFolder: return Folder(r);
        case DialogRequest::Kind::PrinterSetup: return Printer();
        case DialogRequest::Kind::Form: break; // the prompt service runs forms itself
        }
        return {};
    }

private:
    static DialogAnswer Message(const DialogRequest& r)
    {
        QMessageBox box(DialogParent());
        box.setText(r.text);
        // A caption in the request wins; without one the type names the box, so an mtError message
        // is titled "Erro", and mtCustom uses the application's name.
        box.setWindowTitle(!r.caption.isEmpty() ? r.caption
                                                 : (r.type == mtCustom ? QApplication::applicationName()
                                                                       : QString::fromUtf8(TypeName(r.type))));
        switch (r.type) {
        case mtWarning: box.setIcon(QMessageBox::Warning); break;
        case mtError: box.setIcon(QMessageBox::Critical); break;
        case mtInformation: box.setIcon(QMessageBox::Information); break;
        case mtConfirmation: box.setIcon(QMessageBox::Question); break;
        case mtCustom: break;
        }
        struct Choice {
            MsgDlgBtn button;
            const char* caption;
            int result;
            QMessageBox::ButtonRole role;
        };
        // The order of this table matters: the first requested entry becomes the default button
        // when the request names no other.
        static const Choice choices[] = {
            {mbYes, "&Sim", mrYes, QMessageBox::YesRole},
            {mbNo, "&Não", mrNo, QMessageBox::NoRole},
            {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
            {mbCancel, "Cancelar", mrCancel, QMessageBox::RejectRole},
            {mbAbort, "&Abortar", mrAbort, QMessageBox::RejectRole},
            {mbRetry, "&Repetir", mrRetry, QMessageBox::AcceptRole},
            {mbIgnore, "&Ignorar", mrIgnore, QMessageBox::AcceptRole},
            {mbAll, "&Todos", mrAll, QMessageBox::AcceptRole},
        };
        // Pairs each button with its result code, because exec() gives no usable code for buttons
        // added with a text of their own.
        std::vector<std::pair<QAbstractButton*, int>> made;
        for (const Choice& c : choices) {
            if (!(r.buttons & c.button)) continue;
            QPushButton* b = box.addButton(QString::fromUtf8(c.caption), c.role);
            made.emplace_back(b, c.result);
            // The first button made is the default until the requested one turns up. With mbYesNo
            // and mrNo, "Sim" is set first and "Não" then replaces it; a defaultButton that is not
            // among the buttons leaves "Sim".
            if (made.size() == 1 || c.result == r.defaultButton) box.setDefaultButton(b);
            // Esc and the window's close button mean Cancel; No takes that part just when Cancel
            // is not offered, so a Yes/No/Cancel box never reads Esc as No.
            if (c.result == mrCancel || (c.result == mrNo && !(r.buttons & mbCancel))) box.setEscapeButton(b);
        }
        box.exec();
        for (const auto& [button, result] : made)
            if (box.clickedButton() == button) return {result};
        // Reached when the box ended without one of its buttons being clicked: the mildest answer
        // on offer, Cancel before No, and mrOk when neither was offered.
        return {(r.buttons & mbCancel) ? mrCancel : (r.buttons & mbNo ? mrNo : mrOk)};
    }

    static DialogAnswer Input(const DialogRequest& r)
    {
        QInputDialog dialog(DialogParent());
        dialog.setWindowTitle(r.caption);
        dialog.setLabelText(r.text);
        dialog.setTextValue(r.value);
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Cancelar"));
        if (dialog.exec() != QDialog::Accepted) return {mrCancel};
        return {mrOk, dialog.textValue()};
    }

    static DialogAnswer Open(const DialogRequest& r)
    {
        QFileDialog dialog(DialogParent(), r.caption, r.initialDir, r.filter);
        dialog.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!r.value.isEmpty()) dialog.selectFile(r.value);
        // An accepted dialog with an empty selection counts as cancelled, so first() below has an
        // element to return.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {mrCancel};
        return {mrOk, dialog.selectedFiles().first(), dialog.selectedFiles()};
    }

    static DialogAnswer Save(const DialogRequest& r)
    {
        QFileDialog dialog(DialogParent(), r.caption, r.initialDir, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt adds the suffix to a name typed without one; SaveFile repeats the step for answers
        // that come from another provider.
        dialog.setDefaultSuffix(r.defaultExt);
        // The overwrite question goes through the service (see SaveFile).
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!r.value.isEmpty()) dialog.selectFile(r.value);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {mrCancel};
        return {mrOk, dialog.selectedFiles().first(), dialog.selectedFiles()};
    }

    static DialogAnswer Folder(const DialogRequest& r)
    {
        QFileDialog dialog(DialogParent(), r.caption, r.initialDir);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ReadOnly, true); // no new folders
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {mrCancel};
        // The folder travels in value alone; files stays empty, and SelectFolder reads just value.
        return {mrOk, dialog.selectedFiles().first()};
    }

    static DialogAnswer Printer()
    {
        // With no printer the user is told why, and the caller sees the same mrCancel as when the
        // user backs out. This warning is shown directly, not through the provider, so a
        // DialogScript never meets it.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            QMessageBox::warning(DialogParent(), QStringLiteral("Impressora"),
                                 QStringLiteral("Nenhuma impressora instalada. Instale uma impressora para imprimir."));
            return {mrCancel};
        }
        QPrinter printer;
        QPrintDialog dialog(&printer, DialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return {mrCancel};
        // The QPrinter ends with this call; its name and number of copies are what the caller
        // gets.
        DialogAnswer answer(mrOk, printer.printerName());
        answer.copies = std::max(1, printer.copyCount());
        return answer;
    }
};

QtDialogs& QtProvider()
{
    static QtDialogs provider;
    return provider;
}

// Null means the Qt dialogs. The pointer is not owned: whoever sets a provider keeps it alive
// until another replaces it.
DialogProvider* g_provider = nullptr;

} // namespace

bool DialogProvider::PrinterInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

DialogProvider& Dialogs()
{
    return g_provider ? *g_provider : QtProvider();
}

// Returns the provider replaced, null for the Qt dialogs, so that the caller can put it back
// later.
DialogProvider* SetDialogProvider(DialogProvider* provider)
{
    DialogProvider* previous = g_provider;
    g_provider = provider;
    return previous;
}

DialogAnswer AskUser(const DialogRequest& request)
{
    App(); // the application object exists before any dialog
    return Dialogs().Ask(request);
}

DialogRequest MessageRequest(const QString& caption, const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                             int defaultButton)
{
    DialogRequest r;
    r.kind = DialogRequest::Kind::Message;
    r.caption = caption;
    r.text = text;
    r.type = type;
    // An empty button set becomes OK, so that the box has a button to close it with.
    r.buttons = buttons ? buttons : mbOK;
    r.defaultButton = defaultButton;
    return r;
}

int MessageDlgCaption(const QString& caption, const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                      int defaultButton)
{
    return AskUser(MessageRequest(caption, text, type, buttons, defaultButton)).result;
}

int MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int defaultButton)
{
    // The empty caption lets the provider title the box from its type.
    return MessageDlgCaption({}, text, type, buttons, defaultButton);
}

void ShowMessage(const QString& text)
{
    MessageDlgCaption(QApplication::applicationName(), text, mtCustom, mbOK);
}

// `value` is both the text first shown and the result. It is left untouched on cancel; an accepted
// empty text is an answer like any other and returns true.
bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    DialogRequest r;
    r.kind = DialogRequest::Kind::Input;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    const DialogAnswer a = AskUser(r);
    if (a.result != mrOk) return false;
    value = a.value;
    return true;
}

// Cancelling and accepting the default unchanged give the same result; a caller that must tell
// them apart uses InputQuery.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue)
{
    QString value = defaultValue;
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

namespace {

DialogRequest FileRequest(DialogRequest::Kind kind, const FileDialogOptions& o)
{
    DialogRequest r;
    r.kind = kind;
    r.caption = o.title;
    r.filter = o.filter;
    r.defaultExt = o.defaultExt;
    r.initialDir = o.initialDir;
    r.value = o.fileName;
    r.multiSelect = o.multiSelect;
    r.overwritePrompt = o.overwritePrompt;
    return r;
}

} // namespace

// A returned list has at least one file, which OpenFile relies on.
std::optional<QStringList> OpenFiles(const FileDialogOptions& o)
{
    DialogAnswer a = AskUser(FileRequest(DialogRequest::Kind::OpenFile, o));
    if (a.result != mrOk) return std::nullopt;
    // A provider may fill in value alone; the list is then made from it.
    if (a.files.isEmpty() && !a.value.isEmpty()) a.files << a.value;
    if (a.files.isEmpty()) return std::nullopt;
    // Holds a provider to a single file even if it answered with several: {a, b} becomes {a}.
    if (!o.multiSelect) a.files = QStringList{a.files.first()};
    return a.files;
}

std::optional<QString> OpenFile(const FileDialogOptions& options)
{
    FileDialogOptions single = options;
    single.multiSelect = false;
    auto files = OpenFiles(single);
    if (!files) return std::nullopt;
    return files->first();
}

std::optional<QString> SaveFile(const FileDialogOptions& o)
{
    const DialogAnswer a = AskUser(FileRequest(DialogRequest::Kind::SaveFile, o));
    if (a.result != mrOk || a.value.isEmpty()) return std::nullopt;
    QString file = a.value;
    // Dots in defaultExt are dropped, so "pdf" and ".pdf" both turn "relatorio" into
    // "relatorio.pdf". A name that has a suffix, such as "nota.v2", stays as it is.
    if (!o.defaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + QString(o.defaultExt).remove(QLatin1Char('.'));
    // Asked after the extension is added, so the name tested is the one that will be written. Any
    // answer but Yes gives up the save without showing the file dialog again. A script has to
    // expect this message after the file entry.
    if (o.overwritePrompt && QFileInfo::exists(file) &&
        MessageDlg(QStringLiteral("O arquivo %1 já existe.\nDeseja substituí-lo?").arg(QFileInfo(file).fileName()),
                   mtConfirmation, mbYesNo) != mrYes)
        return std::nullopt;
    return file;
}

std::optional<QString> SelectFolder(const QString& caption, const QString& root)
{
    DialogRequest r;
    r.kind = DialogRequest::Kind::SelectFolder;
    r.caption = caption;
    r.initialDir = root;
    const DialogAnswer a = AskUser(r);
    if (a.result != mrOk || a.value.isEmpty()) return std::nullopt;
    return a.value;
}

bool PrinterSetup()
{
    return ChoosePrinter().has_value();
}

std::optional<PrinterChoice> ChoosePrinter()
{
    DialogRequest r;
    r.kind = DialogRequest::Kind::PrinterSetup;
    const DialogAnswer a = AskUser(r);
    if (a.result != mrOk)
        return std::nullopt;
    // Clamped here as well, because another provider may pass any number: a script's 0 copies
    // becomes 1.
    return PrinterChoice{a.value, std::max(1, a.copies)};
}

// ---------------------------------------------------------------- script

QString DescribeRequest(const DialogRequest& r)
{
    switch (r.kind) {
    case DialogRequest::Kind::Message: {
        QString head = QStringLiteral("mensagem");
        // An mtError request with caption "Nota" and text "Falha" reads: mensagem [Erro] "Nota":
        // Falha.
        if (r.type != mtCustom) head += QStringLiteral(" [%1]").arg(QString::fromUtf8(TypeName(r.type)));
        if (!r.caption.isEmpty()) head += QStringLiteral(" \"%1\"").arg(r.caption);
        return head + QStringLiteral(": ") + r.text;
    }
    // Both texts go into one arg() call, so a "%2" inside the caption is not taken for a
    // placeholder.
    case DialogRequest::Kind::Input: return QStringLiteral("entrada \"%1\": %2").arg(r.caption, r.text);
    case DialogRequest::Kind::OpenFile: return QStringLiteral("abrir arquivo \"%1\" (%2)").arg(r.caption, r.filter);
    case DialogRequest::Kind::SaveFile: return QStringLiteral("salvar arquivo \"%1\" (%2)").arg(r.caption, r.filter);
    case DialogRequest::Kind::SelectFolder: return QStringLiteral("escolher pasta \"%1\"").arg(r.caption);
    case DialogRequest::Kind::PrinterSetup: return QStringLiteral("configurar impressora");
    case DialogRequest::Kind::Form: return QStringLiteral("formulário: ") + r.text;
    }
    return {};
}

// Takes over as provider at once and remembers the one before, so scripts that overlap must end in
// the reverse order of their creation.
DialogScript::DialogScript(Reporter reporter) : reporter_(std::move(reporter)), previous_(SetDialogProvider(this)) {}

DialogScript::~DialogScript()
{
    // Entries not used up are reported before the previous provider returns.
    VerifyDone();
    SetDialogProvider(previous_);
}

DialogScript& DialogScript::Queue(DialogRequest::Kind kind, const QString& textPart, DialogAnswer answer)
{
    entries_.push_back({kind, textPart, std::move(answer)});
    return *this;
}

DialogScript& DialogScript::Expect(const QString& textPart, int result)
{
    return Queue(DialogRequest::Kind::Message, textPart, {result});
}

DialogScript& DialogScript::ExpectInput(const QString& textPart, const QString& value, int result)
{
    return Queue(DialogRequest::Kind::Input, textPart, {result, value});
}

// No files means the user cancels. value(0) gives an empty string on an empty list, where first()
// would not be allowed. The empty text part accepts any request of that kind.
DialogScript& DialogScript::ExpectFile(DialogRequest::Kind kind, const QStringList& files)
{
    return Queue(kind, {}, {files.isEmpty() ? mrCancel : mrOk, files.value(0), files});
}

DialogScript& DialogScript::ExpectPrinterSetup(bool ok, const QString& printer, int copies)
{
    DialogAnswer answer(ok ? mrOk : mrCancel, printer);
    answer.copies = copies;
    return Queue(DialogRequest::Kind::PrinterSetup, {}, answer);
}

void DialogScript::VerifyDone()
{
    while (!entries_.empty()) {
        // Copied and removed before it is reported, so each leftover is reported once, even when
        // VerifyDone is called by hand and then again by the destructor.
        const Entry e = entries_.front();
        entries_.pop_front();
        Fail(QStringLiteral("Diálogo esperado não apareceu: \"%1\"").arg(e.textPart));
    }
}

DialogAnswer DialogScript::Ask(const DialogRequest& request)
{
    // Recorded before any check, so unexpected dialogs are kept too.
    seen_.push_back(request);
    // The answer to a dialog that does not fit: Cancel if offered, else No, else mrCancel even on
    // a box with just OK. The input, file and printer helpers take either code as cancelled.
    const DialogAnswer refusal{(request.buttons & mbCancel) ? mrCancel : (request.buttons & mbNo) ? mrNo : mrCancel};
    if (entries_.empty()) {
        Fail(QStringLiteral("Diálogo não previsto: ") + DescribeRequest(request));
        return refusal;
    }
    const Entry e = entries_.front();
    // The caption counts for every kind but messages, since file and folder requests carry their
    // title there and no text.
    const bool textMatches = e.textPart.isEmpty() || request.text.contains(e.textPart) ||
                             (request.kind != DialogRequest::Kind::Message && request.caption.contains(e.textPart));
    // A mismatch leaves the entry at the front: the next dialog may still match it, and otherwise
    // VerifyDone reports it.
    if (e.kind != request.kind || !textMatches) {
        Fail(QStringLiteral("Diálogo diferente do esperado \"%1\": %2").arg(e.textPart, DescribeRequest(request)));
        return refusal;
    }
    entries_.pop_front();
    return e.answer;
}

void DialogScript::Fail(const QString& failure)
{
    // With a reporter the run goes on and the dialog gets its refusal; without one the first
    // failure ends the program.
    if (reporter_) {
        reporter_(failure);
        return;
    }
    std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
    std::abort();
}

} // namespace ne::ui
