#pragma once
// The bank register (VORNA_FIN.BANCO) as the payment methods need it: the
// bank's number and name and its electronic-payment file settings, and the
// bar-code types of the bank's slips with the rules that cut them. Opened
// from the "Cadastrar Bancos" buttons of the payment-method form.
#include "payments/leiaute_boleto.h"

#include "forms/detail_grid.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

namespace ne::payments {

// A bank's number is its key in the clearing system and what payment rows,
// accounts and slip layouts refer to: once stored it does not change.
// Deleting a bar-code type takes its rules with it, in one transaction,
// only after the user said yes.
void ExcluiTipoCodBar(double idTipoCodBar);
// Copies a bar-code type with its rules to another bank in one transaction;
// the copy is not the destination's default. The new type's key.
double CopiaTipoCodBar(double idTipoCodBarOrigem, double codigoBancoDestino);
// Whether another type of the bank is already its default.
bool ExisteTipoCodBarPadrao(double codigoBanco, double idTipoCodBar);

class TF_TipoCodBar;

class TF_Banco_Detalhe : public forms::TF_DetailGrid2 {
public:
    explicit TF_Banco_Detalhe(QWidget* owner);

    data::DataSource* DS_MainTable;
    ui::DBEdit* DBEdit1;               // CODIGO_BANCO
    ui::DBEdit* DBEditNome;            // NOME
    ui::DBEdit* DBEditHomePage;        // HOME_PAGE
    ui::DBCheckBox* chkCorrespondente; // BANCO_CORRESPONDENTE
    ui::DBEdit* edtRemessa;            // REMESSA_PAGAMENTO_ELETRONICO
    ui::DBEdit* edtRetorno;            // RETORNO_PAGAMENTO_ELETRONICO
    ui::DBComboBox* cbLeiaute;         // LEIAUTE_PAGFOR
    ui::DBEdit* edtCodigoISPB;         // CODIGO_ISPB
    ui::DBEdit* edtNumeroInicial;      // NUMERO_INICIAL_REMESSA_PAGFOR
    // bar-code types of the bank
    data::Query* Q_TipoCodBar;
    data::DataSource* DS_TipoCodBar;
    ui::DBGrid* DBGrid1;
    ui::Button* bt_AdicionaTpCodBar;
    ui::Button* bt_ModificaTpCodBar;
    ui::Button* bt_ExcluirTpCodBar;
    TF_TipoCodBar* F_TipoCodBar;

    void Novo() override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void LigaTabela();
    void AbreTipos();
    // A bank being inserted is stored first: its types refer to it.
    void GravaBancoAntes();
    void ExcluiTipo();
};

// The browse of the banks ("Banco") with new, change and delete.
class TF_Banco : public ui::Form {
public:
    explicit TF_Banco(QWidget* owner);

    data::Query* Q_Banco;
    data::DataSource* DS_Banco;
    ui::DBGrid* DBGrid1;
    ui::Button* B_Novo;
    ui::Button* B_Altera;
    ui::Button* B_Exclui;
    TF_Banco_Detalhe* F_Banco_Detalhe;

protected:
    void FormShow() override;
};

// One bar-code type: its description and whether it is the bank's default,
// and its cutting rules.
class TF_TipoCodBar : public forms::TF_DetailGrid2 {
public:
    explicit TF_TipoCodBar(QWidget* owner);

    data::DataSource* DS_MainTable;
    ui::DBText* dbCodigo;        // ID_TIPO_CODBAR
    ui::DBEdit* dbDescricaoTipo; // DESCRICAO
    ui::DBCheckBox* Chk_Padrao;  // CODIGO_BARRA_PADRAO
    data::Query* Q_Config_Boleto;
    ui::DBGrid* DBGridCampos;
    // The bank a new type belongs to.
    double CodigoBanco = 0;

    void Novo() override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void LigaTabela();
};

// The check of a rule's column before it is stored: a column of the
// payment-method row, or the message the user sees.
std::optional<QString> VerificaNomeCampo(const QString& nomeCampo);

} // namespace ne::payments
