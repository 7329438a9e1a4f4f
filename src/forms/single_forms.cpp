/*
 * Builds the common window parts of the form bases: tool bar, confirm buttons, search frame and
 * result grid. The Monta functions create the parts and return them as plain structs of pointers.
 * The form classes grow by constructor chaining, from global to single to consult, each level
 * adding its buttons to the ToolBar1 that the first one prepared. Closing and confirming run
 * through button handlers, and the Enter key goes to the shared TeclaEnter.
 */
#include "forms/single_forms.h"

#include "core/data_module.h"

#include "forms/edit_protocol.h"
#include "forms/sql_markers.h"

#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"

namespace ne::forms {

// The heights depend on each other: of the panel's 37, the top strip takes 5 and the bevel 2,
// which leaves 30 for the tool bar and its buttons of 26. Raising the button height means raising
// the panel as well.
BarraFerramentas MontaBarraFerramentas(ui::Form* form, int buttonWidth)
{
    BarraFerramentas barra{};
    barra.Panel_ToolBar = new ui::Panel(form, QStringLiteral("Panel_ToolBar"));
    barra.Panel_ToolBar->SetAlign(ui::Align::Top);
    barra.Panel_ToolBar->SetHeight(37);
    barra.Panel_ToolBar->SetColor(Qt::white);
    barra.Panel_TopToolBar = new ui::Panel(barra.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    barra.Panel_TopToolBar->SetAlign(ui::Align::Top);
    barra.Panel_TopToolBar->SetHeight(5);
    barra.ToolBar1 = new ui::ToolBar(barra.Panel_ToolBar, QStringLiteral("ToolBar1"));
    barra.ToolBar1->SetAlign(ui::Align::Client);
    barra.ToolBar1->SetButtonSize(buttonWidth, 26);
    barra.Bevel_Panel = new ui::Bevel(barra.Panel_ToolBar, QStringLiteral("Bevel_Panel"));
    barra.Bevel_Panel->SetAlign(ui::Align::Bottom);
    barra.Bevel_Panel->SetHeight(2);
    return barra;
}

// The handlers keep the bare form pointer, so the buttons must not outlive the form. They set the
// modal result directly, without clearing the active control as TFilter5 does.
BotoesConfirmacao MontaBotoesConfirmacao(ui::Form* form, ui::ToolBar* barra)
{
    BotoesConfirmacao botoes{};
    botoes.B_OK = new ui::SpeedButton(barra, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    botoes.B_OK->OnClick = [form] { form->SetModalResult(ui::mrOk); };
    botoes.B_Cancela = new ui::SpeedButton(barra, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    botoes.B_Cancela->OnClick = [form] { form->SetModalResult(ui::mrCancel); };
    return botoes;
}

MolduraPesquisa MontaMolduraPesquisa(ui::Form* form, ui::ToolBar* barra)
{
    form->SetCaption(QStringLiteral("Pesquisa "));
    form->SetPosition(ui::FormPosition::ScreenCenter);
    form->resize(640, 420);
    const BotoesConfirmacao botoes = MontaBotoesConfirmacao(form, barra);
    // The values are matched by position, so reordering the fields of MolduraPesquisa breaks this
    // line. The two nulls are filled in just below.
    MolduraPesquisa moldura{botoes.B_OK, botoes.B_Cancela, nullptr, nullptr};
    moldura.B_Tabela = new ui::SpeedButton(barra, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    // Created hidden; a form that needs this button has to show it and give it a handler.
    moldura.B_Tabela->SetVisible(false);
    moldura.Panel1 = new ui::Panel(form, QStringLiteral("Panel1"));
    moldura.Panel1->SetAlign(ui::Align::Top);
    moldura.Panel1->SetHeight(64);
    return moldura;
}

GradePesquisa MontaGradePesquisa(ui::Form* form)
{
    GradePesquisa grade{};
    // The query gets its database alias here but no statement, and it is not opened: that is left
    // to the form using the grid. Query and data source have the form as owner; the struct just
    // carries their pointers.
    grade.Query = new data::Query(form);
    grade.Query->setObjectName(QStringLiteral("Query"));
    grade.Query->SetDatabaseName(core::AliasBanco());
    grade.DataSource1 = new data::DataSource(form);
    grade.DataSource1->SetDataSet(grade.Query);
    grade.DBGrid1 = new ui::DBGrid(form, QStringLiteral("DBGrid1"), grade.DataSource1);
    grade.DBGrid1->SetAlign(ui::Align::Client);
    grade.DBGrid1->SetReadOnly(true);
    return grade;
}

// ------------------------------------------------------------ older generation

TF_Global_Form::TF_Global_Form(QWidget* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("<Inserir um Título>"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetBorderStyle(ui::FormBorderStyle::Single);
    // Has to run before a button is placed, since the derived constructors put theirs on the
    // ToolBar1 it provides.
    TakeBarra(this, 70);
}

void TF_Global_Form::FormCreate()
{
    // The screen is repainted before the derived form's own creation work.
    ui::App().ProcessMessages();
}

TF_Single_Form::TF_Single_Form(QWidget* owner, const QString& name) : TF_Global_Form(owner, name)
{
    // Replaces the fixed border set by the base constructor, which has already run. The window can
    // be resized, but the icons below leave out maximize.
    SetBorderStyle(ui::FormBorderStyle::Sizeable);
    SetBorderIcons(ui::biSystemMenu | ui::biMinimize);
    SetKeyPreview(true);
    PopupMenu3 = new ui::PopupMenu(this, QStringLiteral("PopupMenu3"));
    // B_Sair does not exist yet at this point; the handler reads the field when the entry is used.
    // Going through its Click also means that Esc follows whatever handler a derived form gives
    // the button.
    Sair1 = PopupMenu3->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Salir"), QStringLiteral("Esc"),
                                [this] { B_Sair->Click(); });
    SetPopupMenu(PopupMenu3);
    B_Sair = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Cerra la pantalla"));
    B_Sair->OnClick = [this] { B_SairClick(); };
}

void TF_Single_Form::B_SairClick()
{
    // The base's step comes first, while the form is still open.
    TF_Global_Form::B_SairClick();
    Close();
}

void TF_Single_Form::FormKeyPress(QChar& key)
{
    TeclaEnter(*this, key, {ui::ControlKind::Grid});
}

// ------------------------------------------------------------ newer generation

TF_Global_Form5::TF_Global_Form5(QWidget* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("<Inserir um Título>"));
    SetPosition(ui::FormPosition::ScreenCenter);
    TakeBarra(this, 67);
    Panel_Separator_1 = new ui::Panel(Panel_ToolBar, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->SetAlign(ui::Align::Top);
    Panel_Separator_1->SetHeight(1);
    Panel_Separator_1->SetColor(Qt::white);
}

void TF_Global_Form5::FormCreate()
{
    // Pending events are handled here, before the creation work a derived form does after calling
    // this.
    ui::App().ProcessMessages();
}

TF_Single_Form5::TF_Single_Form5(QWidget* owner, const QString& name) : TF_Global_Form5(owner, name)
{
    SetBorderIcons(ui::biSystemMenu | ui::biMinimize);
    SetKeyPreview(true);
    B_Sair = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a tela"));
    B_Sair->OnClick = [this] { B_SairClick(); };
    PopupMenu3 = new ui::PopupMenu(this, QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"),
                                [this] { B_Sair->Click(); });
    SetPopupMenu(PopupMenu3);
}

void TF_Single_Form5::FormKeyPress(QChar& key)
{
    // The listed control kinds keep Enter for themselves. Memo joins Grid here, while
    // TF_Single_Form lists Grid alone.
    TeclaEnter(*this, key, {ui::ControlKind::Grid, ui::ControlKind::Memo});
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    ToolButton1 = ToolBar1->AddSeparator(QStringLiteral("ToolButton1"));
    // Of the buttons added here, just Localizar is wired. Detalhes and Imprime are visible without
    // a handler, so a derived form has to supply one or hide them, as the export dialog does;
    // Gráfico stays hidden until a form shows it.
    b_detalhe = new ui::SpeedButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                               QStringLiteral("Exibir detalhes do item selecionado"));
    b_grafico = new ui::SpeedButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                               QStringLiteral("Exibir o gráfico da consulta"));
    b_grafico->SetVisible(false);
    b_imprime = new ui::SpeedButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir os dados da consulta"));
    B_Localiza = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                QStringLiteral("Localiza um registro"));
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
}

void TF_Consult_Form5::CliqueTitulo(data::Query& dataSet, const QString& fieldName)
{
    // The field name is passed on unchanged; the marker mode is fixed here, so the caller cannot
    // choose another.
    OrdenaPorLinhas(dataSet, fieldName, MarcadorWhere::SemOrdenacao);
}

// ------------------------------------------------------------ dialog bases

TFilter::TFilter(QWidget* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Filter"));
    SetBorderStyle(ui::FormBorderStyle::Single);
    SetPosition(ui::FormPosition::ScreenCenter);
    SetKeyPreview(true);
    TakeBarra(this, 67);
    B_OK = new ui::SpeedButton(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    // The click goes through a method of the class, where MontaBotoesConfirmacao sets the modal
    // result in the handler itself.
    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    B_Cancela->OnClick = [this] { B_CancelaClick(); };
}

void TFilter::FormKeyPress(QChar& key)
{
    TeclaEnter(*this, key, {ui::ControlKind::Grid, ui::ControlKind::Memo});
}

TFilter5::TFilter5(QWidget* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Filter5"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetKeyPreview(true);
    TakeBarra(this, 67);
    // Mind the numbers: SpeedButton2 confirms and SpeedButton1 cancels, and the confirming one is
    // created first.
    SpeedButton2 = new ui::SpeedButton(ToolBar1, QStringLiteral("SpeedButton2"), QStringLiteral("&OK"));
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton1 = new ui::SpeedButton(ToolBar1, QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"));
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
}

void TFilter5::SpeedButton2Click()
{
    // Focus leaves the edited control first, so its pending exit check runs before the result is
    // set. With the two lines swapped, the dialog would already be marked as confirmed when that
    // check runs.
    SetActiveControl(nullptr);
    SetModalResult(ui::mrOk);
}

void TFilter5::SpeedButton1Click()
{
    // The exit check of the current control runs on cancelling too, so such a check must cope with
    // values the user is about to discard.
    SetActiveControl(nullptr);
    SetModalResult(ui::mrCancel);
}

void TFilter5::FormKeyPress(QChar& key)
{
    TeclaEnter(*this, key, {ui::ControlKind::Grid});
}

} // namespace ne::forms
