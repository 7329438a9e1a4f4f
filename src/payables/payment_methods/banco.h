#pragma once
// The bank register (VORNA_FIN.BANCO) as the payment methods need it: the
// bank's number and name and its electronic-payment file settings, and the
// bar-code types of the bank's slips with the rules that cut them. Opened
// from the "Cadastrar Bancos" buttons of the payment-method form.
#include "payables/payment_methods/leiaute_boleto.h"

#include "payables/payment_methods/detalhe_cadastro.h"

#include "forms/detail_grid.h"
#include "forms/single_forms.h"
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
// Whether an account of the bank had its bank slips homologated, itself or
// as the correspondent of a homologated account.
bool BancoPossuiHomologacao(double codigoBanco);

class TF_TipoCodBar;
class TF_Config_Boleto;
class TF_Banco_Detalhe_Extrato_Bancario;

class TF_Banco_Detalhe : public TF_Detalhe_Cadastro {
public:
    explicit TF_Banco_Detalhe(QWidget* owner);

    ui::DBEdit* DBEdit1;               // CODIGO_BANCO
    ui::DBEdit* DBEditNome;            // NOME
    ui::DBEdit* DBEditHomePage;        // HOME_PAGE
    ui::DBCheckBox* chkCorrespondente; // BANCO_CORRESPONDENTE
    ui::DBEdit* edtRemessa;            // REMESSA_PAGAMENTO_ELETRONICO
    ui::DBEdit* edtRetorno;            // RETORNO_PAGAMENTO_ELETRONICO
    ui::DBComboBox* cbLeiaute;         // LEIAUTE_PAGFOR
    ui::DBEdit* edtCodigoISPB;         // CODIGO_ISPB
    ui::DBEdit* edtNumeroInicial;      // NUMERO_INICIAL_REMESSA_PAGFOR
    ui::DBEdit* edtVersaoArquivo;      // VERSAO_LEIAUTE_ARQUIVO_PAGFOR
    ui::DBEdit* edtVersaoLote;         // VERSAO_LEIAUTE_LOTE_PAGFOR
    ui::DBEdit* edtDensidade;          // DENSIDADE_GRAVACAO_PAGFOR
    ui::PageControl* pgBanco;
    // cheque: a sample whose elements open their print positions
    std::vector<ui::Button*> botoesCheque;
    ui::DBEdit* edtQuantidadeCheques;  // QUANTIDADE_CHEQUES
    ui::DBEdit* edtQuantidadeLinhas;   // QUANTIDADE_LINHAS
    ui::DBEdit* edtLargura;            // LARGURA
    ui::DBEdit* edtDigitoImpressora;   // DIGITO_IMPRESSORA_CHEQUE
    // statement texts mapped to bank histories
    data::Query* Q_HistConcBanco;
    ui::DBGrid* DBGrid3;
    ui::Button* b_adiciona;
    ui::Button* b_modifica;
    ui::Button* b_exclui;
    TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario;
    // financial products
    data::Query* Q_ProdutoFinanceiro;
    ui::DBGrid* DBGridProdutos;
    ui::Button* b_adicionaProduto;
    ui::Button* b_excluiProduto;
    // bar-code types of the bank
    data::Query* Q_TipoCodBar;
    data::DataSource* DS_TipoCodBar;
    ui::DBGrid* DBGrid1;
    ui::Button* bt_AdicionaTpCodBar;
    ui::Button* bt_ModificaTpCodBar;
    ui::Button* bt_ExcluirTpCodBar;
    ui::Button* b_copiaTpCodBar;
    TF_TipoCodBar* F_TipoCodBar;

protected:
    void FormCreate() override;
    void LigaEventos() override;
    void MostraRegistro() override;

private:
    void AbreTipos();
    // A bank being inserted is stored first: its types refer to it.
    void GravaBancoAntes();
    void ExcluiTipo();
    void CopiaTipo();
    void CriaAbaCheque(ui::TabSheet* aba);
    // Name and "Banco Correspondente" of a stored bank, editable unless the
    // bank has a homologated bank-slip account.
    void HabilitaDadosBanco(bool habilitado);
    void CriaAbaExtrato(ui::TabSheet* aba);
    void CriaAbaProdutos(ui::TabSheet* aba);
    void AbreExtratoEProdutos();
    void AdicionaProduto();
    void ExcluiProduto();
};

// The print position of one element of the bank's cheque ("Linha",
// "Coluna" and, for the year and the due date, what is printed).
class TF_Detalhe_Banco_Cheque : public forms::TF_Single_Form {
public:
    struct Elemento {
        const char* botao;      // the sample's text
        const char* legenda;    // the dialog's caption
        const char* linha;
        const char* coluna;
    };
    TF_Detalhe_Banco_Cheque(QWidget* owner, data::DataSource* banco, const Elemento& elemento);

    ui::DBEdit* edtLinha;
    ui::DBEdit* edtColuna;

protected:
    void FormShow() override;
    void B_SairClick() override;
};

// "Banco Extrato Bancário": one text of the bank's statement and the bank
// histories a credit and a debit of it are posted with.
class TF_Banco_Detalhe_Extrato_Bancario : public TF_Detalhe_Cadastro {
public:
    explicit TF_Banco_Detalhe_Extrato_Bancario(QWidget* owner);

    ui::DBRadioGroup* rgFormaBusca;   // FORMA_BUSCA_HIST_BANCARIO
    ui::DBEdit* DBEdit1;              // HISTORICO_CORRESPONDENTE
    ui::DBEdit* DBEdit2;              // CODIGO_HISTORICO_BANCARIO
    ui::SpeedButton* b_banco;
    ui::DBText* lblCredito;           // DESC_HIST_CRE
    ui::DBEdit* DBEdit3;              // CODIGO_HISTORICO_BANCARIO_DEB
    ui::SpeedButton* b_bancoDeb;
    ui::DBText* lblDebito;            // DESC_HIST_DEB
    ui::DBCheckBox* chkAtualiza;      // ATUALIZA_EXTRATO

protected:
    void FormCreate() override;

private:
    // The history's check when its code is left: it must exist and be of
    // the movement kind ('C' credit, 'D' debit).
    void HistoricoExit(ui::DBEdit* edit, const char16_t* coluna, const char16_t* descricao, const QString& tipo);
    void PesquisaHistorico(ui::DBEdit* edit, const char16_t* coluna, const QString& tipo);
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
class TF_TipoCodBar : public TF_Detalhe_Cadastro {
public:
    explicit TF_TipoCodBar(QWidget* owner);

    ui::DBText* dbCodigo;        // ID_TIPO_CODBAR
    ui::DBEdit* dbDescricaoTipo; // DESCRICAO
    ui::DBCheckBox* Chk_Padrao;  // CODIGO_BARRA_PADRAO
    data::Query* Q_Config_Boleto;
    ui::DBGrid* DBGridCampos;
    ui::Button* bt_Adiciona;
    ui::Button* bt_Modifica;
    ui::Button* bt_Excluir;
    TF_Config_Boleto* F_Config_Boleto;
    // The bank a new type belongs to.
    double CodigoBanco = 0;

protected:
    void FormCreate() override;
    void LigaEventos() override;
    void MostraRegistro() override;

private:
    void AbreCampos();
    void ChamaCadastroConfigBoleto(ui::Button* botao);
};

// The check of a rule's column before it is stored: a column of the
// payment-method row, or the message the user sees.
std::optional<QString> VerificaNomeCampo(const QString& nomeCampo);

} // namespace ne::payments
