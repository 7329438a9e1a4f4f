#pragma once
// The report parameter forms: the user fills the filters of a derived form and
// presses Preview or Print. The derived form gives B_Visualiza and B_Imprime
// their click handlers in its constructor; the base keeps those handlers and
// runs them behind a guard, so a second click while one is running is
// ignored (reports take a while and users click again).
//
// TF_Print_Form is the older generation (fixed Portuguese texts, buttons
// enabled by the print permission); TF_Print_Form5, the newer one, adds the
// preview and the exports (forms/print_form5.h).
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

namespace ne::forms {

class TF_Print_FormBase : public ui::Form {
public:
    ui::ToolBar* ToolBar1;
    ui::Button* B_Visualiza;
    ui::Button* B_Imprime;

    bool BotaoClicado = false;
    ui::NotifyEvent EventoVisualizaFilho;
    ui::NotifyEvent EventoImprimeFilho;

    // The printer dialog: the printer and copies it chose serve the print
    // that follows (ShowModal-style Execute; false when cancelled).
    report::PrintDialog PrintDialog1;

    // Printer dialog, for a configure button of a derived form.
    void B_ConfiguraClick();
    void B_SairClick();

protected:
    // Makes the tool bar with the Preview and Print buttons; the generation
    // adds the rest of its buttons after them.
    TF_Print_FormBase(QWidget* owner, const QString& name, const QString& hintVisualiza, const QString& hintImprime);

    void FormCreate() override;

private:
    void Guarded(const ui::NotifyEvent& handler);
};

class TF_Print_Form : public TF_Print_FormBase {
public:
    explicit TF_Print_Form(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form"));

    ui::Bevel* ToolButton1;  // divider before Exit
    ui::Button* B_Sair;
    // Entries for the derived form to give handlers; none in the base.
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Visualiza1;
    ui::MenuItem* Imprime1;
    ui::MenuItem* N1;
    ui::MenuItem* Sair1;

protected:
    // Preview and Print only for users with the print permission on this form.
    void FormShow() override;
    // Enter moves to the next control; in a grid, to the next column.
    void FormKeyPress(QChar& key) override;
};

} // namespace ne::forms
