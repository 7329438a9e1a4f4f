#pragma once
// "Detalhes Distribuição Financeira": one line of the invoice's financial
// distribution, its amount, destination (commitment, or ledger account under
// the unified chart), cost object and ledger account, with what the invoice
// has distributed and what remains.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
class Params;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// The conditions a cost line's destination meets, shared by the line's post
// check and the dialog's lookups: the cost object `objeto` (a column or a
// parameter) is one the connected user may charge; the commitment `empenho`
// belongs to an expense ('D') or non-operating ('I') group.
QString ObjetoDoUsuario(const QString& objeto);
QString EmpenhoDeDespesa(const QString& empenho);
// The server's answer on what the invoice's references restrict its
// accounts to (1: those of the invoices it refers to; 2: the stock-expense
// accounts of its items; any other: nothing).
int NotaReferenciada(double chave);
// The condition that restriction puts on the account (alias `conta`), for
// the invoice `nota` (a parameter); `empresaDoGrupo` is the
// condition on the company (alias G) of the material groups' accounts.
QString ContaDaReferencia(int referenciada, const QString& conta, const QString& nota, const QString& empresaDoGrupo);

class TF_Nota_Entrada_Detalhe_Custo_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Custo_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas,
                                       data::DataSource* totais);

    ui::Panel* pnValor;
    ui::DBEdit* DBEdit4;
    ui::DBText* DBText5;
    ui::DBText* DBText4;
    ui::GroupBox* grpDestino;
    ui::Label* Label2;
    ui::DBEdit* DBEdit2;
    ui::SpeedButton* b_empenho;
    ui::DBEdit* DBEdit1;
    ui::SpeedButton* b_ObjetoCusto;
    ui::Panel* Panel1;
    ui::DBEdit* DBEdit3;
    ui::SpeedButton* b_ContaContabil;

    int plano_contas_unificado = 0;
    // False until a show put the focus on the value; the code checks wait
    // for it so that opening a line does not run them.
    bool vchecaFormShow = false;

    // Under the unified chart: the account the commitment's number names
    // decides the cost object: its single linked one (filled in and locked),
    // a choice among the linked ones, or none when it has no cost centre.
    void verifica_conta_contabil(const QVariant& codigoEmpenho);
    void DBEdit2Exit();
    void DBEdit1Exit();
    void DBEdit3Exit();
    void b_empenhoClick();
    void b_ObjetoCustoClick();
    void b_ContaContabilClick();

protected:
    void FormShow() override;

private:
    // Each condition below adds to `valores` the values of the parameters
    // it names.
    // The accounts of the invoice's company or of a company it is a branch of.
    QString EscopoEmpresa(const QString& c, data::Params& valores) const;
    // The active financial expense commitments (alias E) the line may take:
    // under the unified chart, the numbers of the company's last-level
    // accounts; otherwise those the company charges to a cost object of the user.
    QString EmpenhosPermitidos(data::Params& valores) const;
    // The cost objects (alias O) of the user the line may take; without the
    // unified chart, those the company charges the line's commitment to.
    QString ObjetosPermitidos(data::Params& valores) const;
    // The ledger account the commitment and cost object propose, limited,
    // on an invoice that refers to documents, to the accounts its references
    // allow; the account check follows. Not under the unified chart, where
    // the commitment is the account.
    void PropoeConta();
    // The invoice's company or a company it is a branch of, as a condition on `coluna`.
    QString EmpresaOuMatriz(const QString& coluna, data::Params& valores) const;
    // What the invoice's references restrict the account (alias C) to.
    QString ContaDaNotaReferenciada(const QString& empresaDoGrupo, data::Params& valores) const;
    TF_Nota_Entrada_Detalhe_Novo& nota_;
    // The commitment when the line was shown or its field entered.
    QVariant empenhoAnterior_;
};

} // namespace ne::entry_invoice
