#pragma once
// TF_Titulo_Pagar_Detalhe_Modalidade ("Modalidade de Pagamento"): one
// payment-method row of a payable, edited in place on the rows' dataset. The
// paying bank, the payment kind and its value, the payee and its account, the
// bank slip (typed line or bar code), the tax slip and the PIX key.
#include "payments/titulo_pagar_modalidade.h"

#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

namespace ne::payments {

class TF_Titulo_Pagar_Detalhe_Modalidade : public forms::TF_DetailGrid2 {
public:
    TF_Titulo_Pagar_Detalhe_Modalidade(QWidget* owner, const TituloPagar& titulo);

    data::DataSource* DS_MainTable;
    // paying bank and kind
    ui::DBEdit* DBEdit2;          // CODIGO_BANCO_MODALIDADE
    ui::SpeedButton* SpeedButton6;
    ui::DBText* DBTextBanco;      // BANCO_MODALIDADE
    ui::DBEdit* DBEditModalidade; // MODALIDADE_PAGAMENTO
    ui::DBEdit* DBEditDescricao;  // DESCRICAO_MODALIDADE
    ui::DBEdit* DBEdit1;          // VALOR
    // payee
    ui::DBEdit* DBEditFavorecido; // RAZAO_SOCIAL_FAVORECIDO
    ui::DBRadioGroup* rgTipoPessoa; // TIPO_PESSOA_FAVORECIDO
    ui::DBEdit* DBEditCnpjCpf;    // CNPJ_CPF_FAVORECIDO
    ui::DBEdit* DBEditBancoFornecedor;   // CODIGO_BANCO_FORNECEDOR
    ui::DBEdit* DBEditAgencia;    // CODIGO_AGENCIA_FORNECEDOR
    ui::DBEdit* DBEditDigitoAgencia;
    ui::DBEdit* DBEditConta;      // CONTA_CORRENTE_FORNECEDOR
    ui::DBEdit* DBEditDigitoConta;
    // slip
    ui::DBEdit* ed_Codigo_Barra;  // CODIGO_BARRA_BOLETO
    ui::DBEdit* ed_Linha_Digitavel; // LINHA_DIGITAVEL_BOLETO

    // The paying bank's layout setting, read when the bank is chosen.
    QString leiaute_pagfor;

    void Novo() override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void DBEdit2Exit();
    void MainTableBeforePost();

    TituloPagar titulo_;
};

} // namespace ne::payments
