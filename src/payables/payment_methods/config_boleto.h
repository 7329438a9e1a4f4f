#pragma once
// The editors of a bar-code type's cutting rules: one rule (which column
// of the payment-method row takes which digits of the bar code or of the
// typeable line), and the copy of a whole type with its rules to another
// bank.
#include "payables/payment_methods/detalhe_cadastro.h"

#include "forms/detail_grid.h"
#include "forms/single_forms.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/num_edit.h"

namespace ne::payments {

// "Detalhes Pagamento Eletrônico": one rule, on the type dialog's rules.
class TF_Config_Boleto : public TF_Detalhe_Cadastro {
public:
    explicit TF_Config_Boleto(QWidget* owner);

    ui::DBEdit* DBEditOrdem;       // ORDEM
    ui::DBEdit* DBEdit2;           // NOME_CAMPO
    ui::SpeedButton* B_Campo;
    ui::DBEdit* DBEditDescricao;   // DESCRICAO
    ui::DBEdit* DBEditPosicao;     // POSICAO
    ui::DBEdit* DBEditTamanho;     // TAMANHO
    ui::DBRadioGroup* rgTipo;      // TIPO: 0 bar code, 1 typeable line

protected:
    void FormCreate() override;

private:
    void DBEdit2Exit();
};

// The search over the columns a rule may fill.
QString SqlColunasModalidade();

// "Copiar Configuração do Boleto de um Banco para Outro".
class TF_Copia_Config_Boleto : public forms::TFilter {
public:
    explicit TF_Copia_Config_Boleto(QWidget* owner);

    ui::Label* L_BancoOrigem;
    ui::Label* L_TipoCodBarOrigem;
    ui::TNumEdit* edtBanco;
    ui::SpeedButton* b_banco;
    ui::Label* lblBancoDestino;
    double codigoBancoOrigem = 0;
    double idTipoCodBarOrigem = 0;

    void B_OKClick() override;

private:
    void edtBancoExit();
};

} // namespace ne::payments
