#pragma once
// The bases of every window that is neither a browse nor an edit form: the
// white tool-bar strip with its Exit button (TF_Global_Form/TF_Single_Form and
// the newer TF_Global_Form5/TF_Single_Form5), the read-only query form
// TF_Consult_Form5, and the two OK/Cancel dialog bases TFilter and TFilter5.
//
// Derived forms declare their components in their constructor and call the
// base's handlers (FormCreate, FormShow, B_SairClick ...) from theirs.
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::forms {

// The tool-bar strip every base form has at its top.
struct BarraFerramentas {
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
};
// White panel of 37 pixels docked at the top, a 5-pixel spacer, the button
// row and the bottom line; buttons of `buttonWidth` by 26 pixels.
BarraFerramentas MontaBarraFerramentas(ui::Form* form, int buttonWidth = 67);
// The same bar put into the form's own members of those names.
template <class F>
void TakeBarra(F* form, int buttonWidth = 67)
{
    const BarraFerramentas barra = MontaBarraFerramentas(form, buttonWidth);
    form->Panel_ToolBar = barra.Panel_ToolBar;
    form->Panel_TopToolBar = barra.Panel_TopToolBar;
    form->ToolBar1 = barra.ToolBar1;
    form->Bevel_Panel = barra.Bevel_Panel;
}

// "&OK" and "&Cancela" of a dialog's bar, closing it with their results.
struct BotoesConfirmacao {
    ui::SpeedButton* B_OK;
    ui::SpeedButton* B_Cancela;
};
BotoesConfirmacao MontaBotoesConfirmacao(ui::Form* form, ui::ToolBar* barra);

// The window of the lookup dialogs: caption "Pesquisa ", centred, OK,
// Cancela and a hidden Tabela on the bar, and the empty search panel on top
// for the dialog's own search controls.
struct MolduraPesquisa {
    ui::SpeedButton* B_OK;
    ui::SpeedButton* B_Cancela;
    ui::SpeedButton* B_Tabela;
    ui::Panel* Panel1;
};
MolduraPesquisa MontaMolduraPesquisa(ui::Form* form, ui::ToolBar* barra);
template <class F>
void TakeMolduraPesquisa(F* form)
{
    TakeBarra(form);
    const MolduraPesquisa moldura = MontaMolduraPesquisa(form, form->ToolBar1);
    form->B_OK = moldura.B_OK;
    form->B_Cancela = moldura.B_Cancela;
    form->B_Tabela = moldura.B_Tabela;
    form->Panel1 = moldura.Panel1;
}

// The rows found, under the search panel: a read-only grid over a query on
// "Data_Base". Made after the search controls so they come first in tab order.
struct GradePesquisa {
    data::Query* Query;
    data::DataSource* DataSource1;
    ui::DBGrid* DBGrid1;
};
GradePesquisa MontaGradePesquisa(ui::Form* form);
template <class F>
void TakeGradePesquisa(F* form)
{
    const GradePesquisa grade = MontaGradePesquisa(form);
    form->Query = grade.Query;
    form->DataSource1 = grade.DataSource1;
    form->DBGrid1 = grade.DBGrid1;
}

class TF_Global_Form : public ui::Form {
public:
    explicit TF_Global_Form(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form"));
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;

    virtual void B_SairClick() { Close(); }

protected:
    void FormCreate() override;
};

class TF_Single_Form : public TF_Global_Form {
public:
    explicit TF_Single_Form(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form"));
    ui::PopupMenu* PopupMenu3;
    ui::MenuItem* Sair1;
    ui::Button* B_Sair;

    void B_SairClick() override;

protected:
    void FormKeyPress(QChar& key) override;
};

class TF_Global_Form5 : public ui::Form {
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form5"));
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Panel* Panel_Separator_1;

protected:
    void FormCreate() override;
};

class TF_Single_Form5 : public TF_Global_Form5 {
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form5"));
    ui::Button* B_Sair;
    ui::PopupMenu* PopupMenu3;
    ui::MenuItem* Sair1;

    virtual void B_SairClick() { Close(); }

protected:
    void FormKeyPress(QChar& key) override;
};

class TF_Consult_Form5 : public TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Consult_Form5"));
    ui::Bevel* ToolButton1;
    ui::Button* b_detalhe;
    ui::Button* b_grafico;
    ui::Button* b_imprime;
    ui::Button* B_Localiza;

    // Takes the focus away from the current control, so its exit check runs
    // before a derived form searches.
    virtual void B_LocalizaClick() { SetActiveControl(nullptr); }
    // Orders the grid's query by the clicked column (always ascending).
    void CliqueTitulo(data::Query& dataSet, const QString& fieldName);
};

// OK/Cancel dialog of the older generation.
class TFilter : public ui::Form {
public:
    explicit TFilter(QWidget* owner = nullptr, const QString& name = QStringLiteral("Filter"));
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* B_OK;
    ui::Button* B_Cancela;

    virtual void B_OKClick() { SetModalResult(ui::mrOk); }
    virtual void B_CancelaClick() { SetModalResult(ui::mrCancel); }

protected:
    void FormKeyPress(QChar& key) override;
};

// OK/Cancel dialog of the newer generation: both buttons first take the focus
// away from the current control, so its exit check runs.
class TFilter5 : public ui::Form {
public:
    explicit TFilter5(QWidget* owner = nullptr, const QString& name = QStringLiteral("Filter5"));
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* SpeedButton2;
    ui::Button* SpeedButton1;

    virtual void SpeedButton2Click();
    virtual void SpeedButton1Click();

protected:
    void FormKeyPress(QChar& key) override;
};

} // namespace ne::forms
