#pragma once
// The write-off of an invoice's divergences as the company chooses it: done
// by the user at once (the write-off's date, user and reason shown on the
// checking tab), or asked of the approvers of the workflow, whose answer to
// the request locks the invoice while it is pending or seen ("Vistado") and
// gives it back when it is refused or there is none. "Reabrir Divergências"
// validates the invoice again and reads the answer again; it files nothing.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Panel;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// What the workflow's answer does to an open invoice.
enum class EfeitoWorkflow { Bloqueia, Libera, Nenhum };
// `situacao`: the request's text ("Pendente", "Vistado", "Aprovado",
// "Reprovado"), empty without a request.
EfeitoWorkflow EfeitoDaResposta(const QString& situacao);

class WorkflowNota : public QObject {
public:
    // `aba`: the checking sheet that shows the write-off panels.
    WorkflowNota(TF_Nota_Entrada_Detalhe_Novo& form, QWidget* aba);

    ui::Panel* Panel36;       // the direct write-off
    ui::Panel* pnlWorkflow;   // the request to the approvers
    data::Query* qryWorkflow;
    data::DataSource* dsWorkflow;

    // Shows the panel of the company's way and applies the answer.
    void verificaWorkflow();
    // b_reabrir: the validation again, then the answer again.
    void b_reabrirClick();

private:
    bool PeloWorkflow() const;
    // Everything but New, Save, Exit and b_reabrir off, until the answer frees it.
    void Bloqueia();
    void Libera();

    TF_Nota_Entrada_Detalhe_Novo& form_;
    // The controls the lock switched off, given back by the unlock.
    std::vector<QPointer<QWidget>> bloqueados_;
};

} // namespace ne::entry_invoice
