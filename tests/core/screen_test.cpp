// Whole screens switched between editable and read-only by control kind, a
// control focused on its tab, tool-bar buttons ordered by tag.
#include "core/u_vorna_screen.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"
#include "platform/ui/num_edit.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::ui;

// A screen with one control of each kind the helpers tell apart, inside a
// group box, plus a second panel holding a single edit.
class TelaCompleta : public Form {
public:
    // Builds the controls inside Grupo, so a helper that is given the screen has to go down one
    // level to find them. The helpers tell them apart by class, so each kind appears here once.
    TelaCompleta() : Form(nullptr, QStringLiteral("F_Tela"))
    {
        resize(600, 400);
        Grupo = new GroupBox(this, QStringLiteral("Grupo"));
        Grupo->SetBounds(0, 0, 600, 300);
        E_Edit = new Edit(Grupo, QStringLiteral("E_Edit"));
        E_Mask = new MaskEdit(Grupo, QStringLiteral("E_Mask"), QStringLiteral("99/99;0;_"));
        E_DBEdit = new DBEdit(Grupo, QStringLiteral("E_DBEdit"));
        E_Num = new TNumEdit(Grupo, QStringLiteral("E_Num"));
        E_Valor = new DBNumEdit(Grupo, QStringLiteral("E_Valor"));
        M_Memo = new Memo(Grupo, QStringLiteral("M_Memo"));
        M_DBMemo = new DBMemo(Grupo, QStringLiteral("M_DBMemo"));
        B_Botao = new Button(Grupo, QStringLiteral("B_Botao"), QStringLiteral("&OK"));
        SB_Rapido = new SpeedButton(Grupo, QStringLiteral("SB_Rapido"));
        CB_Check = new CheckBox(Grupo, QStringLiteral("CB_Check"));
        CB_DBCheck = new DBCheckBox(Grupo, QStringLiteral("CB_DBCheck"), QStringLiteral("Ativo"));
        RG_Radio = new RadioGroup(Grupo, QStringLiteral("RG_Radio"), {}, {QStringLiteral("A"), QStringLiteral("B")});
        RG_DBRadio = new DBRadioGroup(Grupo, QStringLiteral("RG_DBRadio"), {}, {QStringLiteral("S"), QStringLiteral("N")});
        C_Combo = new ComboBox(Grupo, QStringLiteral("C_Combo"));
        C_DBCombo = new DBComboBox(Grupo, QStringLiteral("C_DBCombo"));
        C_Lookup = new DBLookupComboBox(Grupo, QStringLiteral("C_Lookup"));
        D_Data = new DateEdit(Grupo, QStringLiteral("D_Data"));
        D_DBData = new DBDateEdit(Grupo, QStringLiteral("D_DBData"));
        G_Grade = new DBGrid(Grupo, QStringLiteral("G_Grade"));
        L_Rotulo = new Label(Grupo, QStringLiteral("L_Rotulo"), QStringLiteral("Rótulo"));
        // A container with exactly one control. HabilitaComponentes reaches the edit inside it,
        // while HabilitaEdicaoTela does not, and each test checks its own side.
        Sozinho = new Panel(this, QStringLiteral("Sozinho"));
        E_Sozinho = new Edit(Sozinho, QStringLiteral("E_Sozinho"));
    }
    GroupBox* Grupo;
    Edit* E_Edit;
    MaskEdit* E_Mask;
    DBEdit* E_DBEdit;
    TNumEdit* E_Num;
    DBNumEdit* E_Valor;
    Memo* M_Memo;
    DBMemo* M_DBMemo;
    Button* B_Botao;
    SpeedButton* SB_Rapido;
    CheckBox* CB_Check;
    DBCheckBox* CB_DBCheck;
    RadioGroup* RG_Radio;
    DBRadioGroup* RG_DBRadio;
    ComboBox* C_Combo;
    DBComboBox* C_DBCombo;
    DBLookupComboBox* C_Lookup;
    DateEdit* D_Data;
    DBDateEdit* D_DBData;
    // Held as a plain Control because the tests only ask whether it is enabled.
    Control* G_Grade;
    Label* L_Rotulo;
    Panel* Sozinho;
    Edit* E_Sozinho;
};

// Tells whether a control is locked, by whatever means its kind has: the read-only flag for edits,
// memos and date edits. The control must not be null, because the last line uses it without a
// check.
bool SomenteLeitura(Control* c)
{
    if (auto* e = dynamic_cast<Edit*>(c)) return e->ReadOnly();
    if (auto* m = dynamic_cast<Memo*>(c)) return m->ReadOnly();
    if (auto* d = dynamic_cast<DateEdit*>(c)) return d->ReadOnly();
    // A control that is none of the three kinds above counts as locked when its widget lets mouse
    // events pass through. It can then still be enabled, which is why the tests check Enabled
    // separately.
    return c->Widget()->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// The Base role is the background Qt paints behind entry text, so this is the colour the user sees
// in a field.
QColor Cor(Control* c) { return c->Widget()->palette().color(QPalette::Base); }

class Screen : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, and Qt needs its application object
    // before any widget exists. This member must therefore stay above tela.
    struct ComAplicacao {
        ComAplicacao() { App(); }
    } aplicacao;  // before the first widget
    TelaCompleta tela;
};

TEST_F(Screen, HabilitaComponentesSwitchesEachKindItsWay)
{
    // False locks and true releases, but the means differ: some kinds turn read-only, others are
    // disabled and a few are left alone.
    ne::core::HabilitaComponentes(&tela, false);
    // Single-line and data-aware edits stay enabled but read-only.
    for (Control* c : std::initializer_list<Control*>{tela.E_Edit, tela.E_DBEdit, tela.E_Sozinho}) {
        // Read-only without being disabled: the user can still go into the field, select its text
        // and copy it. E_Sozinho shows that the second panel is searched too.
        EXPECT_TRUE(c->Enabled()) << c->Name().toStdString();
        EXPECT_TRUE(SomenteLeitura(c)) << c->Name().toStdString();
    }
    for (Control* c : std::initializer_list<Control*>{
             tela.E_Mask, tela.E_Num, tela.E_Valor, tela.M_Memo, tela.M_DBMemo, tela.B_Botao, tela.SB_Rapido,
             tela.CB_Check, tela.CB_DBCheck, tela.RG_Radio, tela.RG_DBRadio, tela.C_Lookup, tela.D_Data,
             tela.D_DBData, tela.G_Grade})
        EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
    // These kinds are not switched. The group box in particular must stay enabled, since Qt
    // disables all children of a disabled widget, and the read-only edits inside it would then be
    // dead as well.
    for (Control* c : std::initializer_list<Control*>{tela.C_Combo, tela.C_DBCombo, tela.L_Rotulo, tela.Grupo})
        EXPECT_TRUE(c->Enabled()) << c->Name().toStdString();

    ne::core::HabilitaComponentes(&tela, true);
    EXPECT_FALSE(tela.E_Edit->ReadOnly());
    EXPECT_TRUE(tela.G_Grade->Enabled());
    EXPECT_TRUE(tela.M_Memo->Enabled());
}

TEST_F(Screen, HabilitaEdicaoTelaLocksFieldsAndButtons)
{
    // The background a locked field takes, looked up by name as the helper's result is compared
    // with it below.
    const QColor menu = ColorFromName(QStringLiteral("clMenu"));
    // The flag is 0 to lock and 1 to release. Unlike HabilitaComponentes, this helper locks memos,
    // numeric and date fields without disabling them.
    ne::core::HabilitaEdicaoTela(&tela, 0);
    // Fields: read-only, painted, still enabled; memos keep their tab stop.
    for (Control* c : std::initializer_list<Control*>{tela.E_Edit, tela.E_DBEdit, tela.M_Memo, tela.M_DBMemo,
                                                       tela.E_Valor, tela.D_Data, tela.D_DBData, tela.C_Lookup,
                                                       tela.C_DBCombo}) {
        EXPECT_TRUE(SomenteLeitura(c)) << c->Name().toStdString();
        EXPECT_TRUE(c->Enabled()) << c->Name().toStdString();
        EXPECT_EQ(Cor(c), menu) << c->Name().toStdString();
    }
    // ClickFocus takes the locked edit out of the Tab order, though a click still reaches it. The
    // memo keeps its place in that order.
    EXPECT_EQ(tela.E_Edit->Widget()->focusPolicy(), Qt::ClickFocus);
    EXPECT_NE(tela.M_Memo->Widget()->focusPolicy(), Qt::ClickFocus);
    // Not a field of the list: a masked edit, a plain numeric edit, a plain combo.
    for (Control* c : std::initializer_list<Control*>{tela.E_Mask, tela.E_Num, tela.C_Combo})
        EXPECT_FALSE(SomenteLeitura(c)) << c->Name().toStdString();
    // Buttons, check boxes and the plain radio group are disabled outright, with no read-only
    // state in between.
    for (Control* c : std::initializer_list<Control*>{tela.B_Botao, tela.SB_Rapido, tela.CB_Check,
                                                       tela.CB_DBCheck, tela.RG_Radio})
        EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
    // The data-aware radio group is locked differently from the plain one: it stays enabled and
    // only stops taking the mouse.
    EXPECT_TRUE(tela.RG_DBRadio->Enabled());
    EXPECT_TRUE(SomenteLeitura(tela.RG_DBRadio));
    // The grid is left enabled, whereas HabilitaComponentes disables it.
    EXPECT_TRUE(tela.G_Grade->Enabled());
    // A panel with one control is a single control, not walked into.
    EXPECT_FALSE(tela.E_Sozinho->ReadOnly());

    // Releasing has to undo each part of the lock: the read-only state, the colour and the Tab
    // order. A field left in the menu colour would look locked while taking input.
    ne::core::HabilitaEdicaoTela(&tela, 1);
    for (Control* c : std::initializer_list<Control*>{tela.E_Edit, tela.M_Memo, tela.D_Data, tela.C_Lookup}) {
        EXPECT_FALSE(SomenteLeitura(c)) << c->Name().toStdString();
        EXPECT_EQ(Cor(c), QColor(Qt::white)) << c->Name().toStdString();
    }
    // StrongFocus accepts both Tab and click, so the edit is back in the Tab order.
    EXPECT_EQ(tela.E_Edit->Widget()->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(tela.B_Botao->Enabled());
}

TEST_F(Screen, HabilitaEdicaoCampoEnablesADisabledField)
{
    // The field starts disabled by other means, to show what each flag does to that state.
    tela.E_Edit->SetEnabled(false);
    ne::core::HabilitaCampo(tela.E_Edit, 0);
    EXPECT_FALSE(tela.E_Edit->Enabled());  // flag 0 leaves the enabled state alone
    ne::core::HabilitaCampo(tela.E_Edit, 1);
    // Flag 1 does more than lift the read-only state: it also enables a field that something else
    // had disabled.
    EXPECT_TRUE(tela.E_Edit->Enabled());
    ne::core::HabilitaCampo(tela.L_Rotulo, 0);  // not a field: nothing happens
    // A null control is accepted, so callers need no check of their own.
    ne::core::HabilitaCampo(nullptr, 0);
}

TEST_F(Screen, FocaControleShowsItsTab)
{
    Form form(nullptr, QStringLiteral("F_Abas"));
    auto* paginas = new PageControl(&form, QStringLiteral("PageControl1"));
    paginas->SetBounds(0, 0, 400, 300);
    auto* geral = new TabSheet(paginas, QStringLiteral("TS_Geral"), QStringLiteral("Geral"));
    auto* itens = new TabSheet(paginas, QStringLiteral("TS_Itens"), QStringLiteral("Itens"));
    new Edit(geral, QStringLiteral("E_Geral"));
    auto* quantidade = new Edit(itens, QStringLiteral("E_Quantidade"));
    // Qt gives the keyboard focus only within an active window, so the form must be activated
    // before the focus can be checked.
    ne::ui::testing::Activate(&form);
    // Starts on the other tab, so that the page change seen below can only be the work of
    // FocaControle.
    paginas->SetActivePage(geral);
    ne::core::FocaControle(quantidade);
    EXPECT_EQ(paginas->ActivePage(), itens);
    // A control on a hidden page cannot take the focus, so its page has to be brought forward
    // first.
    EXPECT_TRUE(quantidade->Focused());
}

TEST_F(Screen, ToolBarButtonsByTag)
{
    // The order of creation, the positions and the tags all disagree on purpose: only sorting by
    // tag gives the result below.
    Panel barra(nullptr, QStringLiteral("Panel_Botoes"));
    auto* terceiro = new Button(&barra, QStringLiteral("B_C"));
    auto* escondido = new Button(&barra, QStringLiteral("B_B"));
    auto* primeiro = new Button(&barra, QStringLiteral("B_A"));
    terceiro->SetBounds(200, 0, 30, 20);
    terceiro->SetTag(2);
    escondido->SetBounds(100, 0, 40, 20);
    escondido->SetTag(1);
    // Hidden although its tag lies between the other two: it must not take up room in the row.
    escondido->SetVisible(false);
    primeiro->SetBounds(300, 0, 50, 20);
    primeiro->SetTag(0);
    ne::core::OrganizaBotoesToolBar(&barra);
    EXPECT_EQ(primeiro->Left(), 0);
    // The button with tag 0 is 50 wide and starts at 0, so the next visible one starts at 50. Had
    // the hidden button's 40 been counted, it would start at 90.
    EXPECT_EQ(terceiro->Left(), 50);
    EXPECT_EQ(escondido->Left(), 100);  // hidden: not moved

    // A tool bar lays out its own items, so here the order of the items is checked instead of the
    // left edges. The button with tag 1 is added first and has to end up second.
    ToolBar toolBar(nullptr, QStringLiteral("ToolBar1"));
    auto* b = new Button(&toolBar, QStringLiteral("B_2"));
    auto* a = new Button(&toolBar, QStringLiteral("B_1"));
    b->SetTag(1);
    a->SetTag(0);
    ne::core::OrganizaBotoesToolBar(&toolBar);
    const std::vector<QWidget*> itens = toolBar.Items();
    // Guards the two indexed reads that follow.
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0], a->Widget());
    EXPECT_EQ(itens[1], b->Widget());
}

} // namespace
