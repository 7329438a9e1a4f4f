/*
 * Lays out the grid of an invoice's payables, keeps its buttons in step with the current row, and
 * builds a second grid for offset receivables when it is first asked for. MontaListaTitulosPagar
 * hooks the query's events, so it has to run before the list is opened for the number formats to
 * apply to that opening. Both grids share one menu that clicks the form's own buttons, so the
 * rules set on those buttons hold for menu and double click too.
 */
#include "entry_invoice/detail/titulos_pagar_nota.h"

#include "entry_invoice/detail/comissao_nota.h"
#include "entry_invoice/detail/custo_nota.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "core/road_registry.h"
#include "entry_invoice/record/titulos_roads.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

namespace ne::entry_invoice {

// Pure rule, kept apart from the form so it can be applied to any list. A row of a withheld tax
// gives {true, false}; an empty list gives both false.
BotoesTituloPagar RegraBotoesTituloPagar(bool listaVazia, bool impostoRetido, bool creditoIcmsAtivoPermanente)
{
    if (listaVazia || creditoIcmsAtivoPermanente)
        return {};
    return {true, !impostoRetido};
}

BotoesTituloPagar BotoesDoTituloAtual(const TF_Nota_Entrada_Detalhe_Novo& form)
{
    data::Query& titulos = *form.Q_Titulo_Pagar;
    // Checked first, so an invoice of origin "R" gets no buttons whatever its list holds.
    if (form.MainTable->FieldByName(u"ORIGEM").AsString() == u"R")
        return {};
    // vazia guards the field read below: the tax link is looked at only when there is a current
    // row.
    const bool vazia = !titulos.Active() || titulos.IsEmpty();
    return RegraBotoesTituloPagar(vazia, !vazia && !titulos.FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull(),
                                  form.Estado.v_credito_icms_ativo_permanente != 0);
}

void MontaListaTitulosPagar(TF_Nota_Entrada_Detalhe_Novo& f)
{
    ui::DBGrid& grade = *f.grdTitulos;
    // Editing goes through the buttons and never through the cells.
    grade.SetReadOnly(true);
    grade.AddColumn(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Vencimento"), 100);
    grade.AddColumn(QStringLiteral("NUMERO_TITULO"), QStringLiteral("Título"), 140);
    grade.AddColumn(QStringLiteral("CIFRA"), QStringLiteral("Moeda"), 60);
    grade.AddColumn(QStringLiteral("MORA_DIARIA"), QStringLiteral("Mora Diária"), 100);
    grade.AddColumn(QStringLiteral("MULTA"), QStringLiteral("Multa"), 100);
    // The titles' amount is the one column with a footer total.
    grade.AddColumn(QStringLiteral("VALOR_TITULO"), QStringLiteral("Valor"), 120)
        .SetSummary(ui::SummaryKind::Sum, QStringLiteral("#,##0.00"));
    grade.SetFooterVisible(true);

    // Runs at each opening. The list also covers amounts the grid has no column for, such as
    // VALOR_PAGO and DESPESAS.
    f.Q_Titulo_Pagar->AfterOpen = [](data::DataSet& q) {
        for (const char16_t* valor : {u"VALOR", u"VALOR_TITULO", u"VALOR_PAGO", u"VALOR_TOTAL", u"DESPESAS",
                                      u"ABATIMENTO", u"DESCONTO", u"MULTA", u"MORA_DIARIA"})
            q.FieldByName(valor).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    // The buttons follow the payable the user is on, under the same rule the
    // financial distribution and the expense contract apply.
    f.Q_Titulo_Pagar->AfterScroll = [&f](data::DataSet&) {
        // Scrolling can happen before the invoice itself is open, when its state cannot be read.
        // In state "F" the buttons are left as they are.
        if (!f.MainTable->Active() || f.Situacao() == u"F")
            return;
        // The parts of the form may not exist yet, hence the pointer tests. Comissao runs last, so
        // it has the final word on a button both of them set.
        if (f.Detalhes && f.Detalhes->Custo)
            f.Detalhes->Custo->AtualizaBotoesTitulos();
        if (f.Comissao)
            f.Comissao->controlaBotoesTitulosPagar();
    };

    // The menu takes the form's button pointers now, so the buttons must already exist.
    MenuTitulosPagar(f, grade);
    grade.OnDblClick = [&f] {
        if (f.b_modifica_vencimento->Enabled())
            f.b_modifica_vencimento->Click();
    };
}

void MenuTitulosPagar(TF_Nota_Entrada_Detalhe_Novo& f, ui::DBGrid& grade)
{
    // Enabled is asked at the moment of the click, so the menu follows the button's later changes.
    // The inner lambda copies the pointer because it outlives this function.
    const auto clicaSeHabilitado = [](ui::Button* botao) {
        return [botao] {
            if (botao->Enabled())
                botao->Click();
        };
    };
    forms::MenuDaGrade(grade, "PopupMenu3",
                {{"Adiciona3", "Adiciona", "Ins", clicaSeHabilitado(f.b_add_vencimento)},
                 {"Modifica3", "Modifica", "Enter", clicaSeHabilitado(f.b_modifica_vencimento)},
                 {"Exclui3", "Exclui", "Ctrl+Del", clicaSeHabilitado(f.b_exclui_vencimento)}});
}

// Builds the query and its grid but does not open the query; ReabreTitulosCompensados does that.
data::Query& TitulosCompensadosDaNota(TF_Nota_Entrada_Detalhe_Novo& form)
{
    // Later calls end here. Without this test each call would add another query and grid to the
    // sheet.
    if (form.Q_Titulo_Compensacao)
        return *form.Q_Titulo_Compensacao;
    data::Query* q = forms::NovaConsulta(&form, QStringLiteral("Q_Titulo_Compensacao"),
                                         core::Road<ITitulosPagarNota>::Get().SelectTitulosCompensados());
    // Set before the query is handed out, so the first opening is already formatted.
    q->AfterOpen = [](data::DataSet& d) {
        for (const char16_t* c : {u"VALOR", u"VALOR_ABERTO", u"MULTA", u"MORA_DIARIA", u"VALOR_COMPENSADO"})
            d.FieldByName(c).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    auto* grade =
        new ui::DBGrid(form.tbsTituloReceber, QStringLiteral("view_TitulosCompensados"), forms::FonteDe(q, q));
    grade->SetAlign(ui::Align::Client);
    grade->SetReadOnly(true);
    forms::AdicionaColunas(*grade, {{"DATA_VENCIMENTO", "Vencimento", 90},
                                    {"SEQUENCIAL_TITULO_RECEBER", "Chave", 70},
                                    {"NUMERO_TITULO", "Título", 110},
                                    {"CIFRA", "Moeda", 60},
                                    {"MORA_DIARIA", "Mora Diária", 90},
                                    {"MULTA", "Multa", 80},
                                    {"VALOR", "Valor", 100},
                                    {"VALOR_ABERTO", "Valor Aberto", 110},
                                    {"VALOR_COMPENSADO", "Valor Compensado", 130}});
    // Fines and daily interest get no total, only the three amounts.
    for (const char* soma : {"VALOR", "VALOR_ABERTO", "VALOR_COMPENSADO"})
        grade->Column(QString::fromLatin1(soma))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("#,##0.00"));
    // The same menu as the payables beside it.
    MenuTitulosPagar(form, *grade);
    form.Q_Titulo_Compensacao = q;
    return *q;
}

void ReabreTitulosCompensados(TF_Nota_Entrada_Detalhe_Novo& form)
{
    // Fetching the query through the accessor means the first call also lays the grid out.
    forms::ReabrePorNota(TitulosCompensadosDaNota(form), form.Chave());
}

} // namespace ne::entry_invoice
