#pragma once
// TF_Titulo_Pagar_Detalhe_Custo ("Distribuição Financeira"): one cost row of
// a payable: its amount, commitment (a ledger account under the unified
// chart), cost object, remark and accounting history, with searches limited
// to what the user may charge, and the checks a row passes before it is
// stored.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/util/decimal.h"

#include <QVariant>

namespace ne::payables {

class DistribuicaoCustoTitulo;
class TF_Titulo_Pagar_Detalhe;

// The ledger account of a commitment in the payable's company.
struct ContaDoEmpenho {
    int possuiCentroCusto = 0;  // 1: the account is charged to cost objects
    int possuiObjetoCusto = 0;  // objects linked to the account
    QVariant codigoObjetoCusto; // the single linked object
    QVariant descricaoObjeto;
    QVariant codigoContaContabil;
    QVariant conta;
};

class TF_Titulo_Pagar_Detalhe_Custo : public forms::TF_DetailGrid2 {
public:
    TF_Titulo_Pagar_Detalhe_Custo(TF_Titulo_Pagar_Detalhe& titulo, DistribuicaoCustoTitulo& custo);

    int plano_contas_unificado = 0;
    ui::Label* lblDistribuido;
    ui::Label* lblADistribuir;
    ui::DBEdit* DBEdit1;      // VALOR
    ui::GroupBox* grpDestino;
    ui::Label* lblEmpenho;
    ui::DBEdit* DBEdit3;      // CODIGO_EMPENHO
    ui::SpeedButton* b_empenho;
    ui::DBEdit* DBEdit2;      // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* b_objeto;
    ui::Label* L_Conta_Contabil;
    ui::DBMemo* DBMemo1;      // OBSERVACAO
    ui::Panel* pnlHistorico;
    ui::DBEdit* DBEdit4;      // CODIGO_HISTORICO
    ui::SpeedButton* btn_historico;

    // The account facts of the commitment and the cost object they allow.
    ContaDoEmpenho verifica_conta_contabil(const QVariant& codigoEmpenho);
    // The checks of a row about to be stored (message and silent abort).
    void VerificaLinha();
    // Shows what is distributed and what remains.
    void MostraTotais(const Decimal& distribuido, const Decimal& aDistribuir);

    void b_empenhoClick();
    void DBEdit3Exit();
    void b_objetoClick();
    void DBEdit2Exit();
    void btn_historicoClick();
    void DBEdit4Exit();
    void B_GravaClick() override;

protected:
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;

private:
    data::Query& Linha() const;
    QVariant Empresa() const;
    bool Unificado() const { return plano_contas_unificado == 1; }
    void MostraContaContabil();
    void HabilitaObjeto(bool habilitado);
    // The row's checks, in the order VerificaLinha runs them.
    struct Destino;
    bool ObjetoDaConta(const Destino& d, bool doUsuario) const;
    bool LigadoAoEmpenho(const Destino& d, bool doUsuario, const QVariant& objeto) const;
    void VerificaPermitidoAoUsuario(const Destino& d, bool maisObjetos);
    void VerificaEmpenhoDoObjeto(const Destino& d, bool maisObjetos);
    void VerificaPrazoMinimo(const Destino& d);
    void VerificaContaUnificada(const Destino& d);
    void VerificaDestinoDaNota(const Destino& d);
    TF_Titulo_Pagar_Detalhe& titulo_;
    DistribuicaoCustoTitulo& custo_;
    ContaDoEmpenho conta_;
};

} // namespace ne::payables
