#pragma once
// TF_Titulo_Pagar_Detalhe_Modalidade ("Modalidade de Pagamento"): one
// payment-method row of a payable, edited in place on the rows' dataset.
// At the top the paying bank, its payment kind and the value; below, the
// payee and one sub-tab per family of payment kinds (credit, bank slip, tax,
// vehicle tax, bill with collection bar code, PIX, DDA, cheque), shown as
// the screen rules of the bank say. The rules, codes and checks live in
// plain functions (regras_tela, formas_lancamento, codigo_barras,
// chave_pix, leiaute_boleto); the handlers here only apply them.
#include "payables/payment_methods/regras_tela.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "payables/payment_methods/detalhe_cadastro.h"

#include "forms/detail_grid.h"
#include "platform/data/memtable.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <map>

namespace ne::payments {

class LeitorCodigoBarras;

class TF_Titulo_Pagar_Detalhe_Modalidade : public TF_Detalhe_Cadastro {
public:
    TF_Titulo_Pagar_Detalhe_Modalidade(QWidget* owner, const TituloPagar& titulo);
    ~TF_Titulo_Pagar_Detalhe_Modalidade() override;

    // paying bank, kind, value
    ui::Panel* pnlBanco;
    ui::DBEdit* DBEdit2;              // CODIGO_BANCO_MODALIDADE
    ui::SpeedButton* SpeedButton6;
    ui::SpeedButton* SpeedButton7;    // "Cadastrar Bancos"
    ui::DBText* DBTextBanco;          // BANCO_MODALIDADE
    ui::ComboBox* cbFormaLancamento;  // the bank's payment kinds
    ui::DBEdit* DBEdit1;              // VALOR
    // payee
    ui::Panel* pnlFavorecido;
    ui::DBEdit* DBEditFavorecido;     // RAZAO_SOCIAL_FAVORECIDO
    ui::Panel* pnlDadosFavorecido;
    ui::DBRadioGroup* rgTipoPessoa;   // TIPO_PESSOA_FAVORECIDO
    ui::DBEdit* DBEditCnpjCpf;        // CNPJ_CPF_FAVORECIDO
    // sub-tabs of the payment families
    ui::PageControl* pgFormaLancamento;
    std::map<SubAba, ui::TabSheet*> abas;
    // credit
    ui::DBEdit* dbeCodBancoForn;      // CODIGO_BANCO_FORNECEDOR
    ui::DBText* lblBancoCredito;      // BANCO_CREDITO
    ui::DBEdit* dbAgForn;
    ui::DBEdit* dbDigAgForn;
    ui::DBEdit* dbCcForn;
    ui::DBEdit* dbDigCcForn;
    ui::DBEdit* dbeCamaraCompensacao; // CODIGO_COMPENSACAO
    ui::DBEdit* dbeFinalidade;        // FINALIDADE_DOC
    // the bank's own lists of the same columns, where it has them
    ui::DBRadioGroup* rgCamaraCompensacao;  // CODIGO_COMPENSACAO
    ui::DBRadioGroup* rgTipoConta;          // TIPO_CONTA
    ui::DBRadioGroup* rgIndicativoFormaPagamento;  // INDICATIVO_FORMA_PAGAMENTO (Sicoob, Safra)
    ui::DBRadioGroup* rgSafraTipoDocumento;        // TIPO_DOCUMENTO (Safra)
    ui::DBRadioGroup* rgFinalidade;         // FINALIDADE_DOC
    // the purposes of the banks that keep them as data
    // each the bank's rows of its view and the list that shows them
    struct ListaDoBanco {
        data::Query* consulta;
        data::DataSource* fonte;
        ui::DBLookupComboBox* combo;
    };
    ListaDoBanco finalidadeDoc;    // FINALIDADE_DOC
    ListaDoBanco compTipoServico;  // COMP_TIPO_SERVICO
    ListaDoBanco finalidadeTed;    // FINALIDADE_TED
    // Bradesco PAGFOR: balance-check hour, document kind, DOC/TED type
    ui::Panel* pnlPagfor;
    ui::DBEdit* dbeHoraConsulta;            // HORA_CONSULTA_SALDO
    ui::DBRadioGroup* rgTipoDocumento;      // TIPO_DOCUMENTO
    ui::DBRadioGroup* rgTipoDocTed;         // CAMPO_LIVRE
    ui::RadioGroup* rgFinalidadeTitulo;     // the payable's FINALIDADE_DOC
    // Citibank branch
    ui::Panel* pnlCitibank;
    ui::DBEdit* dbeFilialCitiBank;          // CODIGO_FILIAL
    ui::SpeedButton* psqFilialCitiBank;
    ui::Label* lblFilialCitiBank;
    // INSS payment code (HSBC federal taxes)
    ui::Panel* pnlObservacao;               // Santander credits: the payable's OBSERVACAO_PAGFOR
    ui::Memo* memoObservacao;
    ui::Panel* pnlInss;
    ui::DBEdit* dbeInss;                    // CODIGO_PARAMETRO_PAG_INSS
    ui::SpeedButton* SpeedButton9;          // its search
    ui::DBText* lblDescricaoInss;           // DESCRICAO_PARAMETRO_PAG_INSS
    // bank slip
    ui::DBEdit* dbtCodBancoBoleto;    // CODIGO_BANCO_FORNECEDOR
    ui::Label* lblBancoBoleto;
    ui::DBEdit* dbtTipoCodBar;        // ID_TIPO_CODBAR
    ui::Label* lblTipoCodBar;
    ui::RadioGroup* rgTipoLayout;     // "Código de Barra" / "Linha Digitável"
    ui::Label* lblCodBar;
    ui::Edit* edtCodBar;              // the code as typed or read, not stored as such
    ui::SpeedButton* btnApagaCodBar;
    ui::DBEdit* dbeValorDocumento;    // VALOR_DOCUMENTO
    ui::DBDateEdit* dbeVencimentoBoleto;  // DATA_VENCIMENTO_BOLETO
    ui::DBDateEdit* dbePagamentoBoleto;   // DATA_PAGAMENTO_BOLETO
    // the fields the slip's layout cut, as the user corrects them
    data::MemTable* Q_Grid;
    data::DataSource* DS_Grid;
    ui::DBGrid* DBGridBoleto;
    // tax without bar code
    ui::DBRadioGroup* rgTipoContribuinte;  // TIPO_CONTRIBUINTE
    ui::DBEdit* dbeIdContribuinte;
    ui::DBEdit* dbeNomeContribuinte;
    ui::DBEdit* dbeCodReceita;
    ui::DBEdit* dbeReferencia;
    ui::Label* lblExercicio;
    ui::DBEdit* dbeExercicio;
    ui::Panel* pnlFGTS;
    ui::DBEdit* dbeIdFgts;
    ui::DBEdit* dbeLacre;            // NUMERO_LACRE_CONECT_SOCIAL
    ui::DBEdit* dbeDigitoLacre;      // DIGITO_LACRE_CONECT_SOCIAL
    ui::DBEdit* dbeParcelaTributo;   // NUMERO_PARCELA_NOTIFICACAO
    ui::DBEdit* dbeReceitaBruta;     // VALOR_RECEITA_BRUTA_ACUMULADA
    ui::DBEdit* dbeInscricaoEstadual;
    ui::DBEdit* dbeDividaAtiva;      // CODIGO_DIVIDA_ATIVA
    ui::DBEdit* dbeOutrasEntidades;  // VALOR_OUTRAS_ENTIDADES
    ui::DBEdit* dbeHonorario;        // VALOR_HONORARIO
    ui::DBEdit* dbtCodigoPagamento;  // CODIGO_PARAMETRO_PAG_INSS
    ui::SpeedButton* psqCodigoPagamento;
    ui::DBText* lblDescricaoPagamento;  // DESCRICAO_PARAMETRO_PAG_INSS
    ui::SpeedButton* psqCodPagGPSUnb;   // the GPS codes, for the revenue code
    ui::DBEdit* dbeTipoDocUnb;          // TIPO_DOCUMENTO
    ui::SpeedButton* psqTipoDocUnb;
    ui::DBRadioGroup* rgFinalidadeTributo;  // FINALIDADE_DOC
    ui::DBLookupComboBox* cbFinalidadeTributo;  // FINALIDADE_DOC, of Sicoob, Sofisa, Banrisul, Sicredi
    QString SQL_TipoDocUnb;
    // vehicle tax
    ui::DBEdit* dbeTipoContribuinteIpva;
    ui::DBEdit* dbeIdContribuinteIpva;
    ui::DBEdit* dbeNomeContribuinteIpva;
    ui::DBEdit* dbeCodReceitaIpva;
    ui::DBEdit* dbeExercicioIpva;
    ui::DBEdit* dbeRenavam;
    ui::DBEdit* dbeNovoRenavam;
    ui::DBEdit* dbeUf;
    ui::DBEdit* dbeMunicipio;
    ui::DBEdit* dbePlaca;
    ui::DBRadioGroup* rgParcelaIpva;  // NUMERO_PARCELA_NOTIFICACAO
    // bills and taxes with a collection bar code
    ui::RadioGroup* rgTipoLayoutTributos;
    ui::DBCheckBox* chkPagamentoFgts;  // PAGAMENTO_FGTS (Sicoob, Sofisa, Banrisul, Sicredi)
    ui::DBEdit* edtCodBarraTributo;   // CODIGO_BARRA_BOLETO
    ui::DBEdit* edtLinDig[4];         // LINHA_DIGITAVEL_BLOCO1 to 4
    ui::DBDateEdit* edtDataVencimentoTributo;  // DATA_VENCIMENTO_BOLETO
    ui::Button* btnLimpaCodBarraTributo;
    ui::Button* btnLimpaLinhaTributo;
    // What the clerk types, the code or the line, by the " Tipo Lay-Out "
    // choice; the due date is locked when the code carries one.
    void SetarLeiauteCtaTriComCodigoBarra();
    ui::DBDateEdit* edtDataPagamentoTributo;   // DATA_PAGAMENTO_BOLETO
    ui::DBEdit* edtValorTributo;      // VALOR
    // PIX
    ui::DBRadioGroup* rgTipoChave;    // TIPO_CHAVE
    ui::DBEdit* memoChave;            // CHAVE_PIX
    ui::DBRadioGroup* rgTipoContaPix; // TIPO_CONTA
    ui::DBMemo* memoQRCode;           // PIX_QRCODE
    // DDA and cheque
    ui::DBEdit* dbeRastreamento;      // CODIGO_RASTREAMENTO
    ui::DBEdit* DBEdit115;            // CODIGO_BANCO_FORNECEDOR
    ui::SpeedButton* SpeedButton4;
    ui::DBText* lblBancoDDA;          // BANCO_CREDITO
    ui::DBEdit* dbAgFornDDA;
    ui::DBEdit* dbDigAgFornDDA;
    ui::DBEdit* dbCcFornDDA;
    ui::DBEdit* dbDigCcFornDDA;
    ui::DBRadioGroup* cxDBRadioGroup10;  // TIPO_CONTA
    ui::DBRadioGroup* cxDBRadioGroup18;  // TIPO_DOCUMENTO
    // Bar-code parts of a tracked bill of another bank than Bradesco.
    ui::Panel* Panel14;
    ui::DBEdit* dbeMoedaDDA;
    ui::DBEdit* dbeCampoLivreDDA;
    ui::DBEdit* dbeDigitoDDA;
    ui::DBEdit* dbeReconhecimentoDivida;
    ui::DBEdit* dbeMotivoAlegacao;
    // The payee's bank name; the bar-code parts show for a bill of another bank.
    void DBEdit115Exit();
    ui::DBEdit* dbeInstrucao;         // INSTRUCAO
    ui::DBEdit* dbAgFornOP;           // the payment order's agency and digit
    ui::DBEdit* dbDigAgFornOP;
    ui::DBEdit* dbeHoraConsultaOP;    // HORA_CONSULTA_SALDO
    // the supplier's register takes the row's account or PIX key
    ui::SpeedButton* B_AtualizaCadForn;
    // serial bar-code reader
    ui::SpeedButton* B_Leitor;
    ui::Label* lblLeitor;

    // The paying bank's layout setting, read when the bank is chosen.
    QString leiaute_pagfor;
    // The screen as the rules last left it.
    const Tela& TelaAtual() const { return tela_; }
    const LeitorCodigoBarras& Leitor() const { return *leitor_; }

    void Grava() override;
    // Applies the screen rules of the row's bank and kind.
    void MostraFormaLancamento();
    // Cuts the slip code by its bar-code type's rules into the row.
    void SetarCodBarraBoleto();
    // Shows the fields of the row's bar-code type and layout with the row's
    // values; and writes the grid's values back (the current line, or all).
    void AtualizaGridBoleto();
    void SetaValorCampoBoleto(bool todosCampos);
    // A code read by the serial reader, routed to the code field of the kind.
    void RecebeCodigoLido(const QString& codigo);

protected:
    void FormCreate() override;
    void LigaEventos() override;
    void MostraRegistro() override;

private:
    void CriaAbas();
    void CriaAbaCredito(ui::TabSheet* aba);
    void CriaAbaDDA(ui::TabSheet* dda);
    // The lists are made before the controls that show them, so that they
    // go before them when the form is destroyed.
    void CriaConsultas();
    void CriaListasCredito(ui::TabSheet* aba);
    void CriaGruposConta(ui::TabSheet* aba);
    void CriaGruposBanco(ui::TabSheet* aba);
    void CriaListasDoBanco(ui::TabSheet* aba);
    void CriaPainelPagfor(ui::TabSheet* aba);
    void CriaPainelCitibank(ui::TabSheet* aba);
    void CriaPainelObservacao(ui::TabSheet* aba);
    void CriaPainelInss(ui::TabSheet* aba);
    // Shows the credit sub-tab's lists and panels of the row's bank.
    void MostraCamposCredito();
    // The credit sub-tab's lists as tall as their items, one under the
    // other, and the panels below them.
    void DispoeListasCredito(bool listasDoBanco);
    // To the same holder, the payable's short purpose list stands in for the row's.
    void MostraFinalidadeTitulo();
    void BancoFavorecidoExit();
    void FilialCitiBankExit();
    void CamaraCompensacaoClick();
    void CriaAbaBoleto(ui::TabSheet* aba);
    void CriaAbaTributo(ui::TabSheet* aba);
    void CriaAbaIpva(ui::TabSheet* aba);
    // The vehicle tax's instalments and registry numbers of the row's bank.
    void MostraCamposIpva();
    void CriaAbaContas(ui::TabSheet* aba);
    void CriaAbaPix(ui::TabSheet* aba);
    // Opens the serial reader with the workstation's settings.
    void ConfiguraLeitorCodBar();

    int BancoModalidade() const;
    // The paying bank's rules for the row's bank and payment kind.
    RegrasBanco RegrasDoBancoDaLinha() const;
    void PreencheFormasLancamento();
    void FormaLancamentoChange();
    void DBEdit2Exit();
    void SugereBancoFavorecido();
    void MostraCamposTributo();
    void CodigoPagamentoExit();
    void CodigoPagamentoHsbcExit();
    void PesquisaCodigoPagamentoINSS(ui::DBEdit* codigo);
    void BancoBoletoExit();
    void TipoCodBarExit();
    void CodBarExit();
    // The grid's current field into the row.
    void CopiaCampoBoleto();
    // A refused code leaves the focus in `foco` (the code edit when null).
    void CodBarraTributoExit(QWidget* foco = nullptr);
    void LinhaDigitavelTributoExit(int bloco);
    void ChavePixExit();
    // Banrisul's PIX: the payee's account is typed only for "Dados Bancários".
    void ContaBanrisulPelaChave();
    void AplicaValores(const std::vector<Atribuicao>& valores);
    // A new row of a payable with a separate payee takes that payee's data.
    void PreencheFavorecidoDoTitulo();
    // The locks that hold whatever the rules show: a separate payee's data,
    // a closed invoice's row.
    void AplicaBloqueios();
    void B_AtualizaCadFornClick();
    // The port settings dialog, for this showing only.
    void B_LeitorClick();
    void MainTableBeforePost();
    void VerificaPix();
    // Shows a refusal, puts the focus on `foco` and stops the event.
    [[noreturn]] void Recusa(const QString& mensagem, QWidget* foco, ui::MsgDlgType tipo);

    TituloPagar titulo_;
    Tela tela_;
    QString modalidadeAplicada_;
    std::vector<QString> codigosForma_;
    bool preenchendoFormas_ = false;
    bool preenchendoGrade_ = false;
    double novoCodBanco_ = 0;
    std::unique_ptr<LeitorCodigoBarras> leitor_;
};

} // namespace ne::payments
