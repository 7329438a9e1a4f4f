#pragma once
// TF_Preview: the preview window of the module's reports. A caller creates it
// (owner: the application), calls Execute with its report and releases it;
// Preview() does the three steps. The pages are laid out when the page box
// first takes the focus, which happens as the window opens. A text print's
// job, laid out already, is shown with ExecutePages.
#include "platform/report/page_viewer.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/num_edit.h"

#include <functional>

namespace ne::report {

class Report;

class TF_Preview : public ui::Form {
public:
    explicit TF_Preview(QWidget* owner = nullptr);

    // Binds the report to the viewer and shows the window modally.
    void Execute(Report& report);
    // Binds without showing (Execute's first half).
    void SetReport(Report* report) { report_ = report; }
    // Shows pages laid out already, modally; Imprime prints the same pages
    // under `documentName` (or offers them as a PDF of that name).
    void ExecutePages(const QString& documentName, std::vector<PageModel> pages);

    PageViewer* ppViewer1;
    ui::Panel* Panel1;
    ui::Label* L_Status;
    ui::ToolBar* ToolBar1;
    ui::Button* B_Imprime;
    ui::Button* B_Sair;
    ui::Panel* Panel4;
    ui::Panel* Panel2;
    ui::SpeedButton* SpeedButton3;
    ui::SpeedButton* SpeedButton4;
    ui::SpeedButton* SpeedButton5;
    ui::SpeedButton* SpeedButton6;
    ui::TNumEdit* NumEdit1;
    ui::Panel* Panel3;
    ui::ComboBox* AdrockComboBox1;
    ui::PopupMenu* PopupMenu1;
    bool Executed = false;

    void FormShow() override;
    void B_ImprimeClick();
    void B_SairClick();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int& key, Qt::KeyboardModifiers modifiers);
    void AdrockComboBox1Change();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ProduceIfNeeded();

    Report* report_ = nullptr;
    QString documentName_;
    std::vector<PageModel> pages_;
};

extern TF_Preview* F_Preview;

// Creates F_Preview, runs Execute with the report and releases the window,
// also when the report fails; with a screen device set, the report goes to it
// instead (headless runs: the host without a display, tests).
void Preview(Report& report);

// What "show on the screen" does in place of the preview window.
using ScreenDevice = std::function<void(Report& report)>;
// Returns the device it replaces; an empty one restores the window.
ScreenDevice SetScreenDevice(ScreenDevice device);

} // namespace ne::report
