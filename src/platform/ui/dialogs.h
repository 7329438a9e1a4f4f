#pragma once
// The dialog service: every message box, input box and file/folder picker of
// the module goes through here.
//
// In the application the requests are shown as Qt dialogs with Portuguese
// buttons ("Sim", "Não", "OK", "Cancelar"). A test installs a DialogScript:
// each dialog is answered by the next scripted entry whose text it contains; a
// dialog nobody scripted (or one that does not match the next entry) is
// reported as a failure showing its text and answered with Cancel/No, and
// entries still unanswered when the script ends are reported too.
//
//   if (MessageDlg("Deseja excluir registro?", mtConfirmation, mbYes | mbNo) != mrYes) return;
//   ShowMessage("Arquivo gerado.");
//   QString valor; if (!InputQuery("Operador", "", valor)) return;
//   auto files = OpenFiles({.title = "Abrir", .filter = "XML (*.xml)", .multiSelect = true});

#include "platform/ui/form.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace ne::ui {

enum MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
};
using MsgDlgButtons = unsigned;
inline constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;

// One request to the user.
struct DialogRequest {
    // Form: a road's modal form, asked only of a test's script by the prompt
    // service (prompts.h); the dialog service itself never shows one.
    enum class Kind { Message, Input, OpenFile, SaveFile, SelectFolder, PrinterSetup, Form };
    Kind kind = Kind::Message;
    QString caption;          // window title ("" = the application's)
    QString text;             // message or prompt
    MsgDlgType type = mtInformation;
    MsgDlgButtons buttons = mbOK;
    int defaultButton = 0;    // ModalResult of the default button, 0 = first
    // Input: the default value. Pickers: the initial file name or folder.
    QString value;
    QString filter;           // pickers: "XML (*.xml);;Todos (*.*)"
    QString defaultExt;       // save: appended when the name has none
    QString initialDir;
    bool multiSelect = false; // open
    bool overwritePrompt = true; // save: ask before replacing a file
};

struct DialogAnswer {
    DialogAnswer(int result = mrCancel, QString value = {}, QStringList files = {})
        : result(result), value(std::move(value)), files(std::move(files)) {}
    int result;               // ModalResult: mrOk, mrYes, mrNo, mrCancel...
    QString value;            // input text, chosen file or folder
    QStringList files;        // open with multiSelect
    int copies = 1;           // printer set-up: the copies asked for
};

// Shows (or answers) dialogs. The Qt provider is the default.
class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual DialogAnswer Ask(const DialogRequest& request) = 0;
    // Whether the station has a printer to offer in the printer dialog (the
    // system's list); where it has none, prints offer a PDF instead.
    virtual bool PrinterInstalled();
};

// The provider in use; SetDialogProvider(nullptr) restores the Qt one.
DialogProvider& Dialogs();
// Returns the provider it replaces (nullptr: the Qt one), for the caller to
// put back.
DialogProvider* SetDialogProvider(DialogProvider* provider);
// Sends a request to the current provider.
DialogAnswer AskUser(const DialogRequest& request);

// ---- the classic calls

// The request MessageDlgCaption sends (no buttons: OK).
DialogRequest MessageRequest(const QString& caption, const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                             int defaultButton = 0);
int MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int defaultButton = 0);
// Same with a window caption of its own (".:: Advertência ::.").
int MessageDlgCaption(const QString& caption, const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                      int defaultButton = 0);
void ShowMessage(const QString& text);
// false when cancelled; `value` holds the default and receives the answer.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The typed text, or `defaultValue` when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

struct FileDialogOptions {
    QString title;
    QString filter;
    QString defaultExt;
    QString initialDir;
    QString fileName;
    bool multiSelect = false;
    bool overwritePrompt = true;
};
// Chosen files (one unless multiSelect); nullopt when cancelled.
std::optional<QStringList> OpenFiles(const FileDialogOptions& options);
std::optional<QString> OpenFile(const FileDialogOptions& options);
// Chosen file with the default extension added; nullopt when cancelled.
std::optional<QString> SaveFile(const FileDialogOptions& options);
// Folder picker (edit box, no new-folder button).
std::optional<QString> SelectFolder(const QString& caption, const QString& root = {});
// Printer set-up; false when cancelled.
bool PrinterSetup();
// The printer dialog: the printer chosen (its name; empty: the default one)
// and the copies; nullopt when cancelled or when no printer is installed
// (the dialog says so).
struct PrinterChoice {
    QString printer;
    int copies = 1;
};
std::optional<PrinterChoice> ChoosePrinter();

// ---- no one to answer
//
// A caller without a display, where a dialog would wait for ever, answers
// through the unattended prompt service (prompts.h) instead.

// ---- scripted answers for tests

class DialogScript : public DialogProvider {
public:
    using Reporter = std::function<void(const QString& failure)>;
    // Installs itself as the provider; `reporter` receives each failure (a test
    // framework's "add failure"). Without one, failures print and abort, so a
    // forgotten reporter never lets a test pass.
    explicit DialogScript(Reporter reporter = {});
    ~DialogScript() override; // reports unanswered entries, restores the provider

    // The next dialog is a message whose text contains `textPart`; it is
    // answered with `result`.
    DialogScript& Expect(const QString& textPart, int result = mrOk);
    // Input box whose prompt or caption contains `textPart`; answered with
    // `value` (mrOk) or cancelled when `result` is mrCancel.
    DialogScript& ExpectInput(const QString& textPart, const QString& value, int result = mrOk);
    // File/folder picker of that kind; empty `files` cancels it.
    DialogScript& ExpectFile(DialogRequest::Kind kind, const QStringList& files);
    DialogScript& ExpectPrinterSetup(bool ok = true, const QString& printer = {}, int copies = 1);
    // The station the script stands for has a printer unless told otherwise.
    void SetPrinterInstalled(bool installed) { printerInstalled_ = installed; }
    bool PrinterInstalled() override { return printerInstalled_; }

    // Every request seen, answered or not (tests read captions, types, buttons).
    const std::vector<DialogRequest>& Seen() const { return seen_; }
    int Pending() const { return static_cast<int>(entries_.size()); }
    // Reports entries still pending now and forgets them.
    void VerifyDone();

    DialogAnswer Ask(const DialogRequest& request) override;

protected:
    // Queues the next expected request of that kind.
    DialogScript& Queue(DialogRequest::Kind kind, const QString& textPart, DialogAnswer answer);

private:
    struct Entry {
        DialogRequest::Kind kind;
        QString textPart;
        DialogAnswer answer;
    };
    void Fail(const QString& failure);
    Reporter reporter_;
    std::deque<Entry> entries_;
    std::vector<DialogRequest> seen_;
    DialogProvider* previous_;
    bool printerInstalled_ = true;
};

// Text of a request for failure messages ("Mensagem [Confirmação]: ...").
QString DescribeRequest(const DialogRequest& request);

} // namespace ne::ui
