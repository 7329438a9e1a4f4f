/*
 * Puts Preview and Print on a tool bar and lets one click run at a time. The derived constructor
 * assigns both OnClick handlers; FormCreate then moves them into the Evento fields and leaves
 * guarded wrappers in their place, so it has to run after that constructor. TF_Print_Form adds
 * Exit, a popup menu and a permission check at show time.
 */
#include "forms/print_form.h"

#include "forms/edit_protocol.h"

#include "core/u_vorna_log.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include <QScopeGuard>

#include <algorithm>


namespace ne::forms {

TF_Print_FormBase::TF_Print_FormBase(QWidget* owner, const QString& name, const QString& hintVisualiza,
                                     const QString& hintImprime)
    : Form(owner, name)
{
    SetCaption(QStringLiteral("Relatorio"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetKeyPreview(true);

    ToolBar1 = new ui::ToolBar(this, QStringLiteral("ToolBar1"));
    ToolBar1->SetAlign(ui::Align::Top);
    B_Visualiza = new ui::Button(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"), hintVisualiza);
    B_Imprime = new ui::Button(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), hintImprime);
    // The buttons are as wide as their captions need, so none is cut or
    // touches its edges.
    int largura = ToolBar1->ButtonSize().width();
    for (const ui::Button* botao : {B_Visualiza, B_Imprime})
        largura = std::max(largura, botao->sizeHint().width());
    // Starting from a width of 60, with hints of 72 and 65, the bar gets 72. Buttons added later
    // by a derived form are not measured.
    ToolBar1->SetButtonSize(largura, ToolBar1->ButtonSize().height());
}

void TF_Print_FormBase::FormCreate()
{
    ui::App().ProcessMessages();
    // The derived form's constructor gave the buttons their handlers.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    // The Evento field is read at click time, so a handler put there later still runs guarded,
    // while one assigned to OnClick later replaces the guard.
    B_Visualiza->OnClick = [this] { Guarded(EventoVisualizaFilho); };
    B_Imprime->OnClick = [this] { Guarded(EventoImprimeFilho); };
    BotaoClicado = false;
}

void TF_Print_FormBase::Guarded(const ui::NotifyEvent& handler)
{
    SetActiveControl(nullptr);  // a pending exit check runs first
    if (BotaoClicado)
        return;
    // One flag serves both buttons: while a preview runs, a click on Print is dropped too. The
    // scope guard comes after the early return, so a dropped click cannot clear the running one's
    // flag, and it clears the flag even when the handler throws.
    BotaoClicado = true;
    const auto clear = qScopeGuard([this] { BotaoClicado = false; });
    if (handler)
        handler();
}

void TF_Print_FormBase::B_ConfiguraClick()
{
    PrintDialog1.Execute();
}

void TF_Print_FormBase::B_SairClick()
{
    Close();
}

TF_Print_Form::TF_Print_Form(QWidget* owner, const QString& name)
    : TF_Print_FormBase(owner, name, QStringLiteral("Exibe o relatório no vídeo"), QStringLiteral("Imprime o relatório"))
{
    ToolButton1 = ToolBar1->AddSeparator(QStringLiteral("ToolButton1"));
    B_Sair = new ui::Button(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"));
    B_Sair->OnClick = [this] { B_SairClick(); };

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Visualiza1 = PopupMenu1->AddItem(QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"), QStringLiteral("Ctrl+L"));
    Imprime1 = PopupMenu1->AddItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"));
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"));
    SetPopupMenu(PopupMenu1);
}

void TF_Print_Form::FormShow()
{
    // The permission is looked up under the form's own name, so a derived form that passes another
    // name is checked under that one.
    const bool permitido = core::VerificaPermissao(QStringLiteral("print"), Name());
    B_Imprime->SetEnabled(permitido);
    B_Visualiza->SetEnabled(permitido);
}

void TF_Print_Form::FormKeyPress(QChar& key)
{
    TeclaEnter(*this, key, {});
}

} // namespace ne::forms
