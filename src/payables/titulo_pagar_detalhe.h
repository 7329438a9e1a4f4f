#pragma once
// TF_Titulo_Pagar_Detalhe ("Título a Pagar"): the edit window of one payable.
// It edits the payable record's dataset in place: the document fields, the
// charges and discounts with the net amount of the day, and the buttons that
// split the payable into instalments and open its payment methods.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/util/decimal.h"

#include <functional>
#include <memory>
#include <vector>

namespace ne::payments {
class ListaModalidadesTitulo;
}

namespace ne::payables {

class TituloPagar;
class TF_GerarParcelasContasPagar;
class AbaAnexos;
class AbaHistoricoPagamento;
class AbasConsultaTitulo;
class AbaOcorrencias;
class DistribuicaoCustoTitulo;
class FavorecidoTitulo;

class TF_Titulo_Pagar_Detalhe : public forms::TF_DetailGrid2 {
public:
    TF_Titulo_Pagar_Detalhe(QWidget* owner, TituloPagar& titulo);
    ~TF_Titulo_Pagar_Detalhe() override;

    TituloPagar& Titulo;
    // A payable of the invoice road (the origin is fixed, the instalments
    // are offered while it is entered).
    bool AtivaOuDesativa = false;
    // The list's change of a stored payable: no instalments from it.
    bool v_bloqueia_parcela = false;
    // The payable's invoice is closed (or follows the carrier's plan): the
    // payable is only looked at, its cost rows and payment methods changed.
    bool v_nota_entrada_fechado = false;
    // The invoice's road that opened the window: "Adiciona",
    // "AdicionaImpostoRetido", "Modifica" or empty.
    QString flag;
    // 'S' when the invoice road proposed the new payable's due date; without
    // a proposal the user types it.
    QString InsereDataVencimentoTitulo;
    // The user may change the cost split of an endorsed or approved payable.
    bool altera_distribuicao = false;
    int plano_contas_unificado = 0;
    // Whether the payables list is on screen (its own Altera opened the
    // window) rather than working for an invoice's buttons.
    std::function<bool()> ListaNaTela;
    // Instalments were made since the window was shown: the list looks for
    // its payables again when the window closes.
    bool gerou_parcela = false;
    std::function<void()> PesquisaAposParcelas;
    // "SIM": the caller only looks at the payable's attachments.
    QString tela_aprovacao_titulo_chamou;
    // The user closed the window answering No to saving its changes: the
    // invoice road removes a payable it stored before the window opened.
    bool nao_gravou = false;

    // What happened to the payable: its payments, occurrences and attachments.
    ui::PageControl* PageControl1;
    ui::TabSheet* TabSheet1;    // Documento
    ui::PageControl* pgcObservacao;
    ui::TabSheet* TabSheet3;    // Histórico Pagamento
    ui::TabSheet* TabSheet5;    // Ocorrências
    ui::TabSheet* tabAnexos;    // Anexos
    AbaHistoricoPagamento* HistoricoPagamento;
    AbaOcorrencias* Ocorrencias;
    AbaAnexos* Anexos;

    ui::DBEdit* DBEdit20;       // CODIGO_EMPRESA
    ui::Button* b_Empresa;
    ui::DBEdit* DBEdit13;       // CODIGO_EMPRESA_LOCAL ("Local")
    ui::Button* B_Local;
    ui::DBEdit* DBEdit15;       // CODIGO_ESPECIE
    ui::Button* B_Especie;
    ui::DBEdit* DBEdit1;        // NUMERO_TITULO
    ui::DBEdit* DBEdit2;        // CODIGO_FORNECEDOR
    ui::Button* b_Fornecedor;
    ui::DBText* DBTextFornecedor;
    ui::DBEdit* DBEdit4;        // CODIGO_INDICE ("Moeda")
    ui::Button* b_indice;
    ui::Label* Label45;         // "Cotação Dia"
    ui::DBText* DBText28;       // COTACAO_DIA
    ui::DBEdit* DBEdit10;       // CODIGO_BANCO
    ui::Button* b_Banco;
    ui::DBEdit* DBEdit11;       // NUMERO_TITULO_BANCO
    ui::DBEdit* DBEdit14;       // DESPESAS
    ui::DBEdit* dbEdtTaxaBoleto;  // TAXA_BOLETO
    ui::DBComboBox* DBComboBox1;  // DESC_TIPO_DESCONTO
    ui::DBMemo* edmObservacao;
    ui::DBMemo* edmObservacaoPagEletronico;
    ui::DBDateEdit* DBDateEdit1;  // DATA_EMISSAO
    ui::DBDateEdit* DBDateEdit2;  // DATA_VENCIMENTO_ORIGINAL
    ui::DBDateEdit* DBDateEdit3;  // DATA_VENCIMENTO
    ui::DBEdit* DBEdit7;        // VALOR
    ui::DBEdit* dbMultaPerc;    // JUROS_MULTA
    ui::DBEdit* DBEdit8;        // MULTA
    ui::DBEdit* dbMoraPerc;     // JUROS_MORA
    ui::DBEdit* DBEdit9;        // MORA_DIARIA
    ui::DBEdit* DBEdit12;       // VALOR_JUROS
    ui::DBEdit* AdrockDBCalcEdit4;  // DESCONTO
    ui::DBDateEdit* DBDateEdit4;    // DATA_DESCONTO
    ui::DBEdit* DBEdit16;       // DESCONTO_DIARIO
    ui::DBRadioGroup* RG_Origem;
    ui::Label* lblValorLiquido;
    ui::Button* b_parcela;
    // The contract of a contract payable and the enrolment of an academic
    // one, in the same place of the header, by the origin.
    ui::Label* Label40;
    ui::DBEdit* DBEdit18;        // ID_CONTRATO
    ui::Button* B_Contrato;
    ui::Label* lblDocumento;
    ui::DBEdit* dbdtDocumento;   // DOCUMENTO
    ui::Button* b_Matricula;
    void MostraCamposOrigem();
    // The sales order of a payable settled against the client's receivables.
    ui::Panel* pnlOrdemVenda;
    ui::DBEdit* edtOrdemExp;     // ID_ORDEM_VENDA
    ui::Button* btnOrdemVenda;
    ui::Label* lblOrdemVenda;
    void ExibeOrdemVenda();

    // Fills a new payable after its defaults (the invoice road's data).
    std::function<void(data::Query&)> PreencheNovo;
    void Novo() override;

    // The net amount if paid today, on the server's date.
    void Calcula_Valor_Liquido();
    // That net amount as the payable's row now gives it.
    Decimal ValorLiquidoCalculado();
    void b_parcelaClick();

    // The tabs of the cost split, the payee and the conversion (on
    // PageControl1), and the invoice's due-date list.
    ui::TabSheet* TabSheet2;      // "Distribuição Financeira"
    ui::TabSheet* tbFavorecido;
    ui::TabSheet* tbs_Conversao;
    ui::TabSheet* TabSheet4;      // "Modalidade Pagamento"
    payments::ListaModalidadesTitulo* Modalidades;
    ui::Button* SpeedButton6;     // "&Vencimentos"
    // The read-only tabs: the invoices or the compensation, the cancelled
    // electronic payments and settlements, the approval steps, the advances.
    std::unique_ptr<AbasConsultaTitulo> Consultas;
    std::unique_ptr<DistribuicaoCustoTitulo> Custo;
    std::unique_ptr<FavorecidoTitulo> Favorecido;
    // Receivables chosen to offset the invoice: stored with the payable.
    std::vector<double> compensacoes;
    void Grava() override;
    // The number and the species are asked for before the save.
    void B_GravaClick() override;
    // Saves the payable, its cost split checked, and starts the next one.
    void B_NovoClick() override;
    void PageControl1Change();
    // Origins other than "Outras Despesas" closed to an other-expenses or
    // forecast payable while the list is on screen.
    void desabilita_origem_avulso();

protected:
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;

    // Which controls may be used, decided again on every show: from the
    // payable's state, origin and approval, the road that opened the
    // window, the user's rights and the configuration.
    void HabilitaControles();
    // The show's rules, in the order HabilitaControles runs them.
    struct Habilitacao;
    Habilitacao LeHabilitacao();
    void RotulaDataEmissao();
    void MostraAbaDaNota(const QString& origem);
    void HabilitaTituloNovo(const Habilitacao& h);
    void HabilitaPelaAprovacao(const Habilitacao& h);
    void HabilitaDistribuicaoPeloDireito();
    void SegueEstradaDaNota(const Habilitacao& h);
    void HabilitaMoedaEEmpresa(const Habilitacao& h);
    void RotulaColunaEmpenho();
    void RestringeOrigensDeSistema(const Habilitacao& h);
    void RestringeAdiantamento(const Habilitacao& h);
    void FechaAlteracaoDaLista(const Habilitacao& h);
    void FechaTituloDeNotaFechada();
    void FechaPelaOrigem(const Habilitacao& h);
    void AtivaDesativaControle();
    // The local collection place and the company of a payable brought over
    // from the older billing system stay open to a correction.
    void HabilitaTituloMigrado();
    // The names beside the company and collection-place codes.
    void AtualizaNomesEmpresas();
    void habilita_origem_previsao();
    // The origin choices after an edit or a save.
    void AjustaOrigens();
    // The user changed the origin: an origin other than invoices, contracts
    // and advances unlinks the payable's invoices (asked first), at its save.
    void RG_OrigemClick();
    bool desvincula_notas = false;
    // The collection place set for the user and company of an invoice's
    // payable, which the user then cannot change.
    void SugereLocalCobranca();
    // The exchange-closing fields follow the currency.
    void AtualizaFechamentoCambio();
    // "Cotação Dia" for a currency other than the two of the configuration.
    void MostraCotacaoDia(bool leCotacao);

private:
    // The document fields' exit handlers.
    void LigaCamposDocumento();
    // LigaCamposDocumento's steps, one per group of the document's fields.
    void LigaEmpresas();
    void LigaFornecedor();
    void LigaBancoENumero();
    void LigaDatas();
    void LigaDescontos();
    void LigaContrato();
    void LigaEscolhas();
    void LigaOrdemVenda();
    void LigaTaxaBoleto();
    void LigaPesquisas();
    // "Empresa não permitida!" (an error) for a company the user may not use.
    void VerificaEmpresaPermitida(QWidget* campo, const QVariant& empresa);
    bool Editando() const;
    bool SomenteConsulta() const;
    void AplicaPercentuais();
    void ConverteValorPeloIndice();
    void AbreModalidades();
    void VerificaPrazoMinimoVencimento();
    // The constructor's steps, in the order the window is built.
    void MontaCabecalho(ui::Panel* p, data::DataSource* ds);
    void MontaValores(ui::TabSheet* d, data::DataSource* ds);
    void MontaOrdemVenda(ui::TabSheet* d, data::DataSource* ds);
    void MontaObservacoes(ui::TabSheet* d, data::DataSource* ds);
    void MontaAbasDoTitulo();
    void LigaCalculos();
    void MontaAbas();
    void CriaAbas();
    void OrdenaAbas();
    void LigaAtalhos();
    void LigaEventosTitulo();
    void MostraAbas();
    void VerificaRateioAoFechar(ui::CloseAction& action);
    void RestauraControles();
    void DBEdit4Exit();
    void DBEdit15Exit();
    TF_GerarParcelasContasPagar* parcelas_ = nullptr;
    bool gravou_ = false;
    QString origemAnterior_;
};

} // namespace ne::payables
