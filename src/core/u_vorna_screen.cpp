/*
 * Switches a screen's fields between editable and locked, brings focus to a control that may sit
 * on an inactive tab page, and arranges a bar's buttons by tag. The container walks share one step
 * that lists the nearest controls below a widget, and they call it again on each control found to
 * go deeper. The container passed in is not switched itself. Two locking styles exist: one works
 * mainly by enabling and disabling, the other by read-only state, tab stop and colour.
 */
#include "core/u_vorna_screen.h"

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <algorithm>
#include <map>

namespace ne::core {
namespace {

using ne::ui::Control;
using ne::ui::ControlKind;

// The descent stops at the first control on each branch and does not list what that control holds;
// callers ask again with its widget to get the next level.
void ColetaFilhos(QWidget* widget, std::vector<Control*>& filhos)
{
    for (QObject* objeto : widget->children()) {
        auto* filho = qobject_cast<QWidget*>(objeto);
        if (!filho)
            continue;
        if (auto* controle = dynamic_cast<Control*>(ne::ui::ComponentOf(filho)))
            filhos.push_back(controle);
        else
            ColetaFilhos(filho, filhos);  // Qt's own widget between a container and its controls
    }
}

std::vector<Control*> ControlesFilhos(QWidget* container)
{
    std::vector<Control*> filhos;
    // A null container gives an empty list, so the walks and the tool bar routine do nothing with
    // it.
    if (container)
        ColetaFilhos(container, filhos);
    return filhos;
}

bool EhCampoTexto(const Control& c) { return c.IsA(ControlKind::Edit) || c.IsA(ControlKind::Memo); }

// A single-line edit or a data-aware edit (a masked edit that is not
// data-aware, an amount box or a memo is another kind of edit).
bool EhEditSimples(const Control& c)
{
    return c.IsA(ControlKind::Edit) && c.Kind() != ControlKind::MaskEdit && !c.IsA(ControlKind::NumEdit);
}

bool EhAcionavel(const Control& c)
{
    return c.IsA(ControlKind::Button) || c.IsA(ControlKind::RadioGroup) || c.IsA(ControlKind::CheckBox) ||
           c.IsA(ControlKind::DateEdit) || c.Kind() == ControlKind::LookupCombo || c.IsA(ControlKind::Grid);
}

// Read-only without being disabled. Lists and radio groups have no such
// state of their own: they stop taking the mouse and the focus.
void DefineSomenteLeitura(Control& c, bool somenteLeitura)
{
    QWidget* w = c.Widget();
    if (auto* edit = dynamic_cast<ne::ui::Edit*>(&c))
        edit->SetReadOnly(somenteLeitura);
    else if (auto* memo = dynamic_cast<ne::ui::Memo*>(&c))
        memo->SetReadOnly(somenteLeitura);
    else if (auto* data = dynamic_cast<ne::ui::DateEdit*>(&c))
        data->SetReadOnly(somenteLeitura);
    else
        w->setAttribute(Qt::WA_TransparentForMouseEvents, somenteLeitura);
}

// Compares the exact kind, not IsA, so a kind missing from this list, such as MaskEdit, is left
// untouched by HabilitaEdicaoCampo.
bool EhCampoComutavel(const Control& c)
{
    switch (c.Kind()) {
    case ControlKind::Edit:
    case ControlKind::DBEdit:
    case ControlKind::Memo:
    case ControlKind::DBMemo:
    case ControlKind::DateEdit:
    case ControlKind::DBDateEdit:
    case ControlKind::CurrencyEdit:
    case ControlKind::LookupCombo:
    case ControlKind::DBComboBox:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace {

// Each container's controls are gathered once: gathering them again at every
// level made a deep screen cost twice as much per level.
void HabilitaFilhos(const std::vector<Control*>& filhos, bool habilitado)
{
    for (Control* filho : filhos) {
        const std::vector<Control*> netos = ControlesFilhos(filho->Widget());
        if (!netos.empty())
            HabilitaFilhos(netos, habilitado);
        // Must be tested first: a simple edit also passes EhCampoTexto and would otherwise be
        // disabled instead of made read-only.
        if (EhEditSimples(*filho))
            DefineSomenteLeitura(*filho, !habilitado);
        else if (EhCampoTexto(*filho) || EhAcionavel(*filho))
            filho->SetEnabled(habilitado);
    }
}

} // namespace

void HabilitaComponentes(QWidget* container, bool habilitado)
{
    HabilitaFilhos(ControlesFilhos(container), habilitado);
}

void HabilitaEdicaoTela(QWidget* container, int flag)
{
    for (Control* filho : ControlesFilhos(container)) {
        // Two or more inner controls make this a container, which is only walked through. With one
        // or none it is switched as a single field and its inside is not visited.
        if (ControlesFilhos(filho->Widget()).size() > 1) {
            HabilitaEdicaoTela(filho->Widget(), flag);
            continue;
        }
        switch (filho->Kind()) {
        case ControlKind::DBRadioGroup:
            if (flag == 0)
                DefineSomenteLeitura(*filho, true);
            break;
        case ControlKind::DateEdit:
        case ControlKind::DBDateEdit:
        case ControlKind::LookupCombo:
        case ControlKind::DBComboBox:
            HabilitaEdicaoCampo(filho, flag);
            break;
        default:
            if (EhCampoTexto(*filho))
                HabilitaEdicaoCampo(filho, flag);
            else if (filho->IsA(ControlKind::Button) || filho->Kind() == ControlKind::RadioGroup ||
                     filho->IsA(ControlKind::CheckBox))
                filho->SetEnabled(flag == 1);
        }
    }
}

// Any nonzero flag unlocks here, while HabilitaEdicaoTela enables buttons only for exactly 1: a
// flag of 2 opens the fields and disables the buttons.
void HabilitaEdicaoCampo(Control* controle, int flag)
{
    if (!controle || !EhCampoComutavel(*controle))
        return;
    if (flag != 0) {
        // Needed because HabilitaComponentes may have disabled the field; clearing read-only alone
        // would not bring it back.
        controle->SetEnabled(true);
        DefineSomenteLeitura(*controle, false);
        controle->SetTabStop(true);
        controle->SetColor(Qt::white);
        return;
    }
    DefineSomenteLeitura(*controle, true);
    // A locked memo stays in the Tab order; the other kinds leave it, which matters for those
    // whose lock only turns the mouse away.
    if (!controle->IsA(ControlKind::Memo))
        controle->SetTabStop(false);
    controle->SetColor(ne::ui::ColorFromName(QStringLiteral("clMenu")));
}

void FocaControle(Control* controle)
{
    if (!controle)
        return;
    std::vector<QWidget*> cadeia;  // from the control up to, not including, its form
    for (QWidget* w = controle->Widget(); w && !dynamic_cast<ne::ui::Form*>(w); w = w->parentWidget())
        cadeia.push_back(w);
    // Runs from the outermost widget inwards, because a control on a hidden page cannot take focus
    // until its pages are active. The innermost widget able to take focus keeps it.
    for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it) {
        if (auto* aba = dynamic_cast<ne::ui::TabSheet*>(*it); aba && aba->Owner())
            aba->Owner()->SetActivePage(aba);
        if (ne::ui::CanFocus(*it))
            (*it)->setFocus();
    }
}

void OrganizaBotoesToolBar(QWidget* toolBar)
{
    const std::vector<Control*> controles = ControlesFilhos(toolBar);
    std::vector<Control*> ordem;  // visible controls, left to right
    // Tags count only from 0 to the number of controls minus one: with three controls tagged 0, 2
    // and 5, the last is not placed in the order. Of two equal tags only the first control found
    // is considered, even if it is hidden.
    for (int tag = 0; tag < int(controles.size()); ++tag) {
        const auto achado = std::find_if(controles.begin(), controles.end(),
                                         [tag](const Control* c) { return c->Tag() == tag; });
        if (achado != controles.end() && (*achado)->Visible())
            ordem.push_back(*achado);
    }
    if (auto* barra = dynamic_cast<ne::ui::ToolBar*>(toolBar)) {
        // The tool bar places its buttons itself: give it the order.
        std::map<const Control*, int> posicao;
        for (int i = 0; i < int(ordem.size()); ++i)
            posicao[ordem[i]] = i;
        // Controls outside the order all share the rank after the last one, so they sort behind
        // the ordered buttons.
        const auto rank = [&posicao](const Control* c) {
            const auto it = posicao.find(c);
            return it == posicao.end() ? int(posicao.size()) : it->second;
        };
        barra->SortButtons([&rank](Control* a, Control* b) { return rank(a) < rank(b); });
        return;
    }
    // Packs the controls without gaps: widths 80 and 60 give left positions 0 and 80. Those
    // outside the order keep their position.
    int esquerda = 0;
    for (Control* c : ordem) {
        c->SetLeft(esquerda);
        esquerda += c->Width();
    }
}

} // namespace ne::core
