#include "entry_invoice/detail/workflow_nota.h"

#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/component.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/menu.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace ne::entry_invoice {

namespace {

const QColor kJanela(255, 255, 255);
const QColor kMenu(0xF0, 0xF0, 0xF0);

// The controls of the window itself, not those of the dialogs it owns.
std::vector<ui::Control*> ControlesDaJanela(QWidget& janela)
{
    std::vector<ui::Control*> controles;
    for (QWidget* w : janela.findChildren<QWidget*>())
        if (w->window() == &janela)
            if (auto* c = dynamic_cast<ui::Control*>(ui::ComponentOf(w)))
                controles.push_back(c);
    return controles;
}

// What the user types or picks: edits, memos, lists, radio groups, dates.
bool CampoDeDados(ui::Control& c)
{
    return dynamic_cast<ui::Edit*>(&c) || dynamic_cast<ui::Memo*>(&c) || dynamic_cast<ui::ComboBox*>(&c) ||
           dynamic_cast<ui::RadioGroup*>(&c) || dynamic_cast<ui::DateEdit*>(&c);
}

void Comuta(ui::Control& c, bool habilitado)
{
    c.SetEnabled(habilitado);
    if (CampoDeDados(c) && !dynamic_cast<ui::RadioGroup*>(&c))
        c.SetColor(habilitado ? kJanela : kMenu);
}

ui::DBText* Valor(QWidget* pai, const QString& rotulo, data::DataSource* fonte, const QString& coluna, int x,
                  int largura)
{
    auto* l = new ui::Label(pai, QStringLiteral("lb") + coluna, rotulo);
    l->SetBounds(x, 4, largura, 16);
    auto* t = new ui::DBText(pai, QStringLiteral("txt") + coluna, fonte, coluna);
    t->SetBounds(x, 22, largura, 20);
    return t;
}

} // namespace

EfeitoWorkflow EfeitoDaResposta(const QString& situacao)
{
    if (situacao == u"Pendente" || situacao == u"Vistado")
        return EfeitoWorkflow::Bloqueia;
    if (situacao.isEmpty() || situacao == u"Reprovado")
        return EfeitoWorkflow::Libera;
    return EfeitoWorkflow::Nenhum;
}

WorkflowNota::WorkflowNota(TF_Nota_Entrada_Detalhe_Novo& form, QWidget* aba) : QObject(&form), form_(form)
{
    Panel36 = new ui::Panel(aba, QStringLiteral("Panel36"));
    Panel36->SetBounds(4, 2, 1160, 44);
    Valor(Panel36, QStringLiteral("Data da Baixa"), form.DS_Nota, QStringLiteral("DATA_BAIXA_DIVERGENCIA"), 8, 130);
    Valor(Panel36, QStringLiteral("Usuário"), form.DS_Nota, QStringLiteral("USUARIO_BAIXA_DIVERGENCIA"), 146, 130);
    Valor(Panel36, QStringLiteral("Justificativa"), form.DS_Nota, QStringLiteral("JUSTIFICATIVA_BAIXA_DIVERGEN"), 284,
          860);

    // The latest request is the one the approvers answer.
    qryWorkflow = new data::Query(this);
    qryWorkflow->setObjectName(QStringLiteral("qryWorkflow"));
    qryWorkflow->SetDatabaseName(core::AliasBanco());
    qryWorkflow->SQL().SetText(QStringLiteral(
        "SELECT W.DATA, W.USUARIO, CASE W.SITUACAO WHEN 'R' THEN 'Reprovado' WHEN 'A' THEN 'Aprovado' "
        "WHEN 'V' THEN 'Vistado' ELSE 'Pendente' END SITUACAO, W.JUSTIFICATIVA "
        "FROM VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW W WHERE W.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "ORDER BY W.ID_APROVACAO_DIVERG_WORKFLOW DESC"));
    dsWorkflow = new data::DataSource(this);
    dsWorkflow->SetDataSet(qryWorkflow);
    pnlWorkflow = new ui::Panel(aba, QStringLiteral("pnlWorkflow"));
    pnlWorkflow->SetBounds(4, 2, 1160, 44);
    Valor(pnlWorkflow, QStringLiteral("Data"), dsWorkflow, QStringLiteral("DATA"), 8, 130);
    Valor(pnlWorkflow, QStringLiteral("Usuário"), dsWorkflow, QStringLiteral("USUARIO"), 146, 130);
    Valor(pnlWorkflow, QStringLiteral("Situação"), dsWorkflow, QStringLiteral("SITUACAO"), 284, 100);
    Valor(pnlWorkflow, QStringLiteral("Justificativa"), dsWorkflow, QStringLiteral("JUSTIFICATIVA"), 392, 760);
    pnlWorkflow->SetVisible(false);
}

bool WorkflowNota::PeloWorkflow() const
{
    return Escalar(QStringLiteral("SELECT NVL(P.FORMA_BAIXAR_DIVERGENCIA, 0) FROM VORNA_MAT.NOTA_ENTRADA_PARAMETROS P "
                                  "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                   {{"EMPRESA", form_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value()}})
               .toInt() != 0;
}

void WorkflowNota::verificaWorkflow()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    if (!PeloWorkflow()) {
        f.b_reabrir->SetEnabled(false);
        f.b_reabrir->SetVisible(false);
        f.ReabrirDivergncias1->SetEnabled(false);
        Panel36->SetVisible(true);
        pnlWorkflow->SetVisible(false);
        return;
    }
    f.b_reabrir->SetVisible(true);
    Panel36->SetVisible(false);
    pnlWorkflow->SetVisible(true);
    qryWorkflow->Close();
    qryWorkflow->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(f.Chave());
    qryWorkflow->Open();
    // A closed invoice is past the workflow: its reopen is the close road's.
    if (FechamentoReabreNaSituacao(f.Situacao())) {
        f.b_reabrir->SetEnabled(false);
        return;
    }
    qryWorkflow->First();
    const QString resposta = qryWorkflow->IsEmpty() ? QString() : qryWorkflow->FieldByName(u"SITUACAO").AsString();
    switch (EfeitoDaResposta(resposta)) {
    case EfeitoWorkflow::Bloqueia: Bloqueia(); break;
    case EfeitoWorkflow::Libera: Libera(); break;
    case EfeitoWorkflow::Nenhum: break;
    }
}

void WorkflowNota::b_reabrirClick()
{
    const double chave = form_.Chave();
    form_.MainTable->GetDatabase().InOneTransaction([chave] {
        Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA); END;"),
                {{"SEQUENCIAL_NOTA", chave}});
    });
    verificaWorkflow();
}

void WorkflowNota::Bloqueia()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    f.FecharNota1->SetEnabled(false);
    f.BaixarDivergncias1->SetEnabled(false);
    f.ReabrirDivergncias1->SetEnabled(true);
    // While the approvers decide, the invoice only saves, starts another or leaves.
    for (ui::Control* c : ControlesDaJanela(f)) {
        const bool livre = c == f.B_Novo || c == f.B_Grava || c == f.B_Sair || c == f.b_reabrir;
        if (!c->Enabled() || livre || (!CampoDeDados(*c) && !dynamic_cast<ui::Button*>(c)))
            continue;
        Comuta(*c, false);
        if (std::find(bloqueados_.begin(), bloqueados_.end(), c->Widget()) == bloqueados_.end())
            bloqueados_.push_back(c->Widget());
    }
    f.b_reabrir->SetEnabled(true);
}

void WorkflowNota::Libera()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    f.FecharNota1->SetEnabled(true);
    f.BaixarDivergncias1->SetEnabled(true);
    f.ReabrirDivergncias1->SetEnabled(false);
    // What the lock took is given back; what the form's own rules closed stays closed.
    for (const QPointer<QWidget>& w : bloqueados_)
        if (w)
            if (auto* c = dynamic_cast<ui::Control*>(ui::ComponentOf(w)))
                Comuta(*c, true);
    bloqueados_.clear();
    f.ExibeChaveAcesso();
    f.b_reabrir->SetEnabled(false);
    const QString situacao = f.Situacao();
    f.b_baixar->SetEnabled((situacao == u"D" || situacao == u"V") &&
                           !(f.MainTable->State() == data::dsInsert && situacao == u"V"));
}

} // namespace ne::entry_invoice
