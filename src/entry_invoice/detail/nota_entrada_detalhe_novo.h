#pragma once
// TF_Nota_Entrada_Detalhe_Novo ("Detalhes Nota Entrada"): the edit window of
// one incoming invoice. It edits in place the workbench's current invoice
// row (the invoice record's Q_Nota_Entrada), which the workbench hands over
// for a new invoice (insert state) or an existing one (edit state). The
// workbench creates it once and shows every invoice on the same instance, so
// whatever belongs to one invoice lives in EstadoNota and is reset at every
// show.
//
// The header holds the company, partner, category, document and totals; the
// tabs below hold the items, taxes, payables, checking, related documents
// and the category's extra tabs. The window is locked in the states 'F',
// 'C', 'R' and 'O'. Saving validates the invoice on the server and derives
// its state from the open divergences.
#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/regras_tela.h"
#include "entry_invoice/record/contexto_edicao.h"
#include "entry_invoice/record/estado_nota.h"
#include "entry_invoice/record/titulos_roads.h"

#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

class BoletimNota;
class NumeracaoCategoria;
class VinculosNota;
class ObservacoesNota;
class CopiasAnexos;
class ComissaoNota;
class ContabilNota;
class DocumentoFiscalNota;
class NotaEntrada;
class ItensNotaEntrada;
class AbaItensNota;
class FechamentoNota;
class DivergenciasNota;
class TF_Consulta_Divergencia_Detalhe_Novo;
class TransporteNota;
class ConferenciaNota;
class WorkflowNota;
class DetalhesNota;

// What the form knows of the invoice it shows; every show starts afresh. The
// invoice's business state is the record's (estado_nota.h); what is here is
// about showing and editing it.
struct EstadoNota : EstadoNegocioNota {
    int GERAR_ITEM_ENTRADA = 0;
    double codigo_fornecedor_pesquisa_lupa = 0;
    QVariant vIDEntidade;
    int utiliza_workflow = 0;
    int plano_contas_unificado = 0;
    bool nao_gravou_detalhe = false;
    int v_larguracoluna = 193;
    bool vSelecao = false;
    int SincronizaTecnoSpeed = 0;
    bool V_Carrega_CPF_CNPJ = false;
    QString V_Ressarcimento_Automatico = QStringLiteral("N");
    // Category values the other windows read.
    bool v_atualiza_boletim = false;
    // The company numbers the document: species, series and number are not typed.
    bool numeracaoPelaEmpresa = false;
    double valor_total_invoice = 0;
};

class TF_Nota_Entrada_Detalhe_Novo : public forms::TF_DetailGrid2, public IDetalheNotaEntrada {
public:
    TF_Nota_Entrada_Detalhe_Novo(QWidget* owner, NotaEntrada& nota);
    ~TF_Nota_Entrada_Detalhe_Novo() override;

    NotaEntrada& Nota;
    EstadoNota Estado;
    // Set by the divergence and the tax-operation checks; opens the checking
    // tab at the next show, which then clears it.
    bool encontrouDivergencia = false;
    // The list of open divergences a validation that does not close shows.
    TF_Consulta_Divergencia_Detalhe_Novo* F_Consulta_Divergencia_Detalhe_Novo;
    // The webhook's time limit inside the save.
    std::chrono::milliseconds TempoLimiteWebhook{10000};
    // The document model, series, energy tab and the access key's check at SEFAZ.
    DocumentoFiscalNota* Documento = nullptr;
    // Modality, carrier and cities of the transport tab.
    TransporteNota* Transporte = nullptr;
    // The checking tab's comparison with the physical reception.
    ConferenciaNota* Conferencia = nullptr;
    // The divergences' write-off panels and the approval workflow's lock.
    WorkflowNota* Workflow = nullptr;
    // Whether an importer drives the form, and the invoice it closes; set by
    // the importer after the form exists, cleared at every show.
    ModoImportacao Importacao;
    // Commission closings and the expense contract's instalment.
    ComissaoNota* Comissao = nullptr;
    // The occurrence bulletins of a return.
    BoletimNota* Boletim = nullptr;
    // The species, series and number the category proposes.
    NumeracaoCategoria* Numeracao = nullptr;
    // The reception, cattle and fuel orders the invoice settles.
    VinculosNota* Vinculos = nullptr;
    // The remarks and the tax authority's information.
    ObservacoesNota* Observacoes = nullptr;
    // The accounting commitment and cost object.
    ContabilNota* Contabil = nullptr;
    // Copies of the attachments opened from the invoice, removed at close.
    CopiasAnexos* CopiasDosAnexos = nullptr;
    // The lists of detail rows in the tabs, with their dialogs and the tab change.
    std::unique_ptr<DetalhesNota> Detalhes;

    // ---- datasets
    data::DataSource* DS_Nota;
    data::Query* Q_Parametros;
    data::Query* Q_Categoria;
    data::Query* Q_Item_Entrada;
    data::DataSource* DS_Item_Entrada;
    data::Query* Q_Ordem_Compra_Entregue;
    data::DataSource* DS_Ordem_Compra_Entregue;
    data::Query* Q_Titulo_Pagar;
    data::DataSource* DS_Titulo_Pagar;
    data::Query* q_DocumentosRelacionados;
    data::DataSource* DS_DocumentosRelacionados;
    data::Query* Q_Compra;
    data::DataSource* DS_Compra;

    // ---- header
    ui::Panel* Panel1;
    ui::Panel* pnTopoEsquerdo;
    // The groups the category chooses, one under the other.
    ui::Panel* pnDireito;
    ui::Label* lbEmpresa;
    ui::DBEdit* DBEdit5;
    ui::SpeedButton* b_empresa;
    ui::DBText* DBTextEmpresa;
    ui::Label* lbCategoria;
    ui::DBEdit* DBEdit28;
    ui::SpeedButton* b_categoria;
    ui::DBText* DBTextCategoria;
    ui::Label* lbParceiro;
    ui::DBEdit* DBEdit1;
    ui::DBEdit* DBEdtCNPJPessoa;
    ui::SpeedButton* b_fornecedor;
    ui::DBText* DBTextParceiro;
    ui::Label* lbModelo;
    ui::DBEdit* DBEdtModeloDocumento;
    ui::Label* lbEspecie;
    ui::DBEdit* DBEdtEspecie;
    ui::Label* lbSerie;
    ui::DBEdit* DBEdtSerie;
    ui::Label* lbNumero;
    ui::DBNumEdit* DBEdit4;
    ui::DBEdit* DBEdit25;
    ui::Label* lbA;
    ui::DBEdit* DBEdit30;
    ui::Label* lbEmissao;
    ui::DBDateEdit* DBDateEdit1;
    ui::Label* lbEntrada;
    ui::DBDateEdit* DBDateEntrada;
    ui::Label* lbMoeda;
    ui::DBEdit* DBEdit31;
    ui::SpeedButton* b_moeda;
    ui::DBText* DBTextMoeda;
    ui::Label* lbNFOrigem;
    ui::DBEdit* dbNFOrigem;
    ui::SpeedButton* b_NF_Origem;
    ui::Label* lbSerieOrigem;
    ui::DBEdit* dbSerieOrigem;
    ui::Label* lbPropriedade;
    ui::DBEdit* DBEdit32;
    ui::SpeedButton* b_propriedade;
    ui::DBText* DBTextPropriedade;
    ui::Panel* panel_Solicitante;
    ui::DBEdit* DBEdit11;
    ui::SpeedButton* b_solicitante;
    ui::DBText* DBTextSolicitante;
    ui::Label* lbChaveAcesso;
    ui::DBEdit* DBEdit_ChaveAcessoNFe;
    ui::Label* lbSituacao;
    ui::DBText* DBTextSituacao;
    ui::GroupBox* GroupBox1;        // "Ordem Compra"
    ui::SpeedButton* b_add_ordem;
    ui::SpeedButton* b_exclui_ordem;
    ui::GroupBox* grpBoletim;       // "Boletim Ocorrência"
    ui::SpeedButton* SpeedButton8;
    ui::SpeedButton* SpeedButton9;
    ui::GroupBox* GRB_RegraFinanceira;
    ui::GroupBox* grpOrdemAbastecimento;
    ui::GroupBox* grpContratoDespesas;
    ui::DBEdit* edtContrato;
    ui::SpeedButton* btnContrato;
    ui::DBEdit* edtParcela;
    ui::SpeedButton* btnParcela;
    ui::DBDateEdit* edtDataVencimento;
    ui::DBText* txtContrato;  // the contract's description
    ui::DBText* txtValor;     // the instalment's value
    ui::GroupBox* grpCartaFrete;
    ui::GroupBox* groupOrdemCompraAnimais;
    ui::SpeedButton* btnAdicionaOc;
    ui::SpeedButton* btnExcluiOc;
    ui::Panel* PnRecepcao;
    ui::Panel* PnlContaCorrente;
    ui::Panel* Pnl_FechamentoComissaEntidade;
    ui::Label* lblFechamentoComissao;
    ui::Label* lblUFDestino;
    ui::DBEdit* DBEditUFDestino;

    // ---- totals
    ui::Panel* Panel3;
    // The tax reform's IBS/CBS totals, shown while the reform is in force
    // for the invoice's issue date.
    ui::Panel* pnlIbsCbs;
    ui::Image* imgChaveValidaSefaz;
    ui::DBNumEdit *edtBaseIbsCbs, *edtValorIbs, *edtValorCbs;
    ui::DBNumEdit* DBEdit7;   // products
    ui::DBNumEdit* DBEdit8;   // discounts
    ui::DBNumEdit* DBEdit9;   // accessory expenses
    ui::DBNumEdit* DBEdit6;   // freight
    ui::DBNumEdit* DBEdit26;  // ICMS substitution
    ui::DBNumEdit* DBEdit27;  // IPI
    ui::DBNumEdit* DBEdit29;  // services
    ui::DBNumEdit* Edt_VAlorFCPST;
    ui::DBNumEdit* DBEdit10;  // invoice total

    // ---- action buttons
    ui::SpeedButton* b_conferir_nota;
    ui::SpeedButton* b_baixar;
    ui::SpeedButton* b_reabrir;
    ui::SpeedButton* btnProtocolo;
    ui::SpeedButton* b_EnviarAnalise;
    ui::MenuItem* FecharNota1;
    ui::MenuItem* BaixarDivergncias1;
    ui::MenuItem* ReabrirDivergncias1;
    ui::MenuItem* Protocolo1;

    // ---- tabs
    ui::PageControl* PageControl1;
    ui::TabSheet* TabSheetItens;
    ui::TabSheet* TabSheetImpostos;
    ui::TabSheet* tbsFinanceiro;
    ui::TabSheet* TabSheetConferencia;
    ui::TabSheet* tbsDocumentosRelacionados;
    ui::TabSheet* tbsHistoricoBem;
    ui::TabSheet* tbsInvoices;
    ui::TabSheet* tbsRateioFrete;
    ui::TabSheet* tbsGTA;
    ui::TabSheet* tbsTituloReceber;
    ui::Panel* pnlPageControl2;
    ui::PageControl* PageControl2;
    ui::TabSheet* tbsTransporte;
    ui::TabSheet* tbsContabil;
    ui::TabSheet* tbsEnergia;

    // items tab
    ui::Panel* Panel7;
    ui::SpeedButton* b_add_item;
    ui::SpeedButton* b_modifica_item;
    ui::SpeedButton* b_exclui_item;
    ui::SpeedButton* b_MarcarTodos;
    ui::SpeedButton* b_DesmarcarTodos;
    ui::SpeedButton* b_Historico_OC;
    ui::GroupBox* GroupBox2;
    ui::ComboBox* cbCampoPesq;
    ui::Edit* edtPesq;
    ui::DBGrid* grdItens;
    // taxes tab
    ui::Panel* Panel8;
    ui::Edit* Edit1;
    ui::SpeedButton* SpeedButton1;
    ui::Label* Label32;
    ui::SpeedButton* b_gera_tributacao;
    ui::GroupBox* GrIcmsIpi;
    ui::GroupBox* GrOutrosImpostos;
    ui::SpeedButton* b_modifica_tributacao;
    ui::SpeedButton* b_del_tributacao;
    // financial tab
    ui::GroupBox* GrCusto;
    ui::Panel* pnDistribuicaoFinanceiraTopo;
    ui::Edit* Edit2;
    ui::SpeedButton* SpeedButton2;
    ui::Label* Label39;
    ui::SpeedButton* SpeedButton3;
    ui::SpeedButton* b_ModificaCusto;
    ui::SpeedButton* b_ExcluiCusto;
    ui::GroupBox* GrTitulo;
    ui::SpeedButton* b_add_vencimento;
    ui::SpeedButton* b_modifica_vencimento;
    ui::SpeedButton* b_exclui_vencimento;
    ui::DBGrid* grdTitulos;
    // checking tab
    ui::GroupBox* grpRecepcaoFisica;
    ui::DBGrid* grdDivergencias;
    // related documents tab
    ui::Panel* Panel22;
    ui::DBGrid* grdDocumentosRelacionados;
    // export invoices tab
    ui::SpeedButton* SpeedButton4;
    ui::SpeedButton* SpeedButton6;
    // transport tab
    ui::Panel* PnlTransporte;
    ui::Panel* PnlQuantVol;
    ui::DBEdit* DBEdit14;  // plate
    ui::DBEdit* DBEdit15;  // plate state

    // ---- IContextoEdicaoNota
    bool NaTela() const override { return isVisible(); }
    bool ChaveAcessoHabilitada() const override { return DBEdit_ChaveAcessoNFe->Enabled(); }
    bool ChaveAcessoTravada() const override { return chaveDoDocumento_ && !ChaveAcessoHabilitada(); }
    bool FechamentoReabre() const override;
    bool ImportacaoXML() const override { return Importacao.importacaoXML; }
    QString ErroChaveAcessoSefaz() const override { return Estado.ErroChaveAcessoSefaz; }
    int NfeProdutorRural() const override { return Estado.vNFE_Produtor_Rural; }
    int PlanoContasUnificado() const override { return Estado.plano_contas_unificado; }
    int ContratoDespesa() const override { return Estado.contrato_despesa; }
    bool ValidaOrdemCompraAnimais() const override { return Estado.valida_ordem_compra_animais; }
    bool SemOrdensCompraAnimais() const override;
    bool ValidarEmissaoCompra() const override { return validar_emissao_compra(); }
    ContaContabilEmpenho VerificaContaContabil(const QVariant& codigoEmpenho) override;
    void Foca(CampoNota campo) override;
    void MostraAbaItens() override;

    // ---- IDetalheNotaEntrada
    void NovoRegistro(data::Query& nota) override { TF_DetailGridBase::NovoRegistro(nota); }
    void AlteraRegistro(data::Query& nota) override { TF_DetailGridBase::AlteraRegistro(nota); }
    void PreparaNovo() override;
    void PreparaAlteracao(const QVariant& idEntidade) override;
    void HabilitaFornecedorOuCliente(int devolucao) override;
    // An imported invoice whose key SEFAZ recognised shows a mark beside the key.
    void MostraChaveValidaSefaz(bool visivel) override;
    void BloqueiaCategoria() override;
    void BloqueiaEmpresa() override;

    // ---- screen lock, category, save
    void ativaDesativaTela(bool status);
    // Its steps: the close/reopen captions; which numbers are open before the
    // lock; the editing panels and tabs; the related documents, open where the
    // category lets them be typed; the locked look; the actions the invoice's
    // state allows; an imported invoice's fiscal data kept as received.
    void MostraLegendaFechar(bool fechar);
    std::vector<std::pair<ui::DBNumEdit*, bool>> NumerosAbertos();
    void HabilitaPaineisEdicao(bool status);
    void HabilitaDocumentosRelacionados();
    void PintaCamposTravados(bool status, const std::vector<std::pair<ui::DBNumEdit*, bool>>& numeros);
    void AplicaBloqueioSituacao(const BloqueioSituacao& bloqueio);
    void TravaDadosFiscaisImportados(const QString& situacao);
    // `foiEscolhida`: picked in the lookup, after which the partner's CNPJ
    // takes the focus; leaving the field by Tab goes on in the Tab order.
    void DBEdit28Exit(bool foiEscolhida = false);
    void b_categoriaClick();
    void AjustaCamposTransporte();
    void B_GravaClick() override;
    void B_NovoClick() override;
    void Verifica_Divergencia();
    // Steps of the save: a purchase without an order names its requester;
    // a changed invoice number is written to the audit log.
    void ExigeSolicitanteDaCompra();
    void AuditaNumeroAlterado();
    // The server validation and the state it gives ('D', 'V', 'F'), without the dialog.
    QString DefineSituacaoPelaValidacao();
    // The open divergences' list after a validation that did not close the invoice.
    void MostraDivergencias(const QString& situacao);
    // The reimbursement the supplier owes back: the open advance balance of
    // its group, asked for first where the company wants to be asked ('P').
    // Nothing changes where the company does not reimburse ('N').
    void CalculaRessarcimentoAutomatico();
    // The save, then the reclassification webhook still to be posted once
    // the save committed.
    void Grava() override;
    // The close and reopen road (fechamento.h).
    void b_conferir_notaClick();

    // ---- header checks
    void DBEdit5Exit();
    void b_empresaClick();
    // `porCnpj`: the partner was typed by its CNPJ.
    void DBEdit1Exit(bool porCnpj = false);
    void b_fornecedorClick();
    void b_NF_OrigemClick();
    void b_propriedadeClick();
    void DBEdit32Exit();
    void b_solicitanteClick();
    void DBEdit11Exit();
    void DBEdit31Exit();
    void b_moedaClick();
    void TotaisExit(ui::DBNumEdit* campo);
    void Valor_Total();
    // The products total and the expenses remember their value on entry; a
    // return whose value comes from its occurrence bulletins keeps the
    // products total and, once printed, its dates.
    void DBEdit7Enter();
    void DBEdit9Enter();
    void DataEntradaEnter();
    void DataEmissaoEnter();
    // The entry date decides the return's financial rule group, the issue
    // date the tax reform's fields.
    void DataEntradaExit();
    void DataEmissaoExit();
    bool novaDevolucaoFinanceira() const;
    void habilitaReformaTributaria();
    // A return with bulletins on the new return road is closed or reopened
    // only once the clerk chose how the client is paid back.
    void validaRegraFinanceira();

    // ---- tab helpers and shared lookups
    void Edit1Exit();
    void SpeedButton1Click();
    void AtualizaGradesTributacao();
    void cbCampoPesqChange();
    void edtPesqChange();
    void MarcaTodosItens(int valor);
    void AtualizaBotaoHistoricoOC();
    void SpeedButton2Click();
    void Edit2Exit();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton6Click();
    bool validar_emissao_compra() const;
    QString Observacao_Imposto(double cfop, double tipoImposto, double tipoTributacao, double codigoEmpresa) const;
    bool BoletimPedidoCartao(double sequencialNotaEntrada) const;
    static double ArredondaValor(int decimais, double valor);

    // The invoice's state as shown ('A', 'D', ...).
    QString Situacao() const;
    double Chave() const;

    // ---- the invoice's payables and the receivables offset against them
    // Reads again the lists `alterados` names: the payables, and the offset
    // receivables where the invoice shows them.
    void ReabreFinanceiro(const TitulosAlterados& alterados);
    // The offset receivables, laid out on the sheet tbsTituloReceber on
    // first use (titulos_pagar_nota.h); null until then.
    data::Query* Q_Titulo_Compensacao = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;
    void FormDestroy() override;

private:
    friend class BoletimNota;
    friend class ComissaoNota;
    friend class ContabilNota;
    friend class DocumentoFiscalNota;
    friend class TransporteNota;
    friend class NumeracaoCategoria;
    friend class VinculosNota;
    friend class WorkflowNota;
    void MontaCabecalho();
    void MontaPaineisCabecalho();
    void MontaLinhaEmpresa(QWidget* p);
    void MontaLinhaParceiro(QWidget* p);
    void MontaLinhaDocumento(QWidget* p);
    void MontaLinhaDatasEOrigem(QWidget* p);
    void MontaLinhaChave(QWidget* p);
    void MontaContratoDespesas(QWidget* p);
    void MontaColunaDireita();
    void MontaTotais();
    void MontaAbas();
    void MontaAbaItens();
    void MontaAbaImpostos();
    void MontaAbaFinanceiro();
    void MontaAbasMenores();
    void CriaConsultas();
    void LigaEventos();
    // An enabled field is white, a disabled one grey.
    static void HabilitaCampo(ui::Control* campo, bool habilitado);
    bool Editando() const;
    bool Inserindo() const;
    // A return that asks for bulletins and has one linked.
    bool BoletimBloqueiaProdutos() const;
    void GaranteEdicao();
    // Shows a refusal, returns the focus to the field that can take it, and
    // ends the action silently.
    [[noreturn]] void Recusa(const QString& mensagem, ui::Control* campo, int tipo = 1);
    void ReabreDetalhes();
    // The show's steps, in their order (exibicao.cpp); the configuration row
    // is read once per show.
    class Configuracao;
    void ReiniciaExibicao();
    void GuardaParceiroAnterior();
    void MostraAbasDaNota();
    void MostraAnaliseECompensacao();
    void AbreNaAbaItens(const QString& situacao);
    void MostraCamposOpcionais(const Configuracao& config);
    void HabilitaPelaOrigemECategoria();
    void MostraDistribuicaoCusto(const Configuracao& config);
    void AplicaFlagsDaCategoria();
    void GuardaTotaisAnteriores();
    void AjustaPaineisMostrados(const Configuracao& config, const QString& situacao);
    void GuardaDocumentoAnterior();
    void AplicaBloqueioDaAnalise();
    void MostraQuadros();
    void ArrumaCabecalhoEFoca();
    void AplicaCategoria(const CategoriaNota& categoria, const VisaoCategoria& visao);
    // Its steps: the category's flags on the state and the invoice; a new
    // invoice's document model; the value fields, open or zeroed and closed
    // for a fixed-asset credit; the destination state; the tax tabs.
    void CopiaCategoriaParaNota(const CategoriaNota& categoria, bool novo);
    void TrazModeloDocumentoCategoria();
    QList<ui::DBNumEdit*> CamposValoresNota() const;
    void AbreValoresNota();
    void ZeraValoresCreditoAtivo();
    void MostraUfDestino(bool visivel);
    void MostraAbasImpostos(const VisaoCategoria& visao);
    void LeFlagsCategoria();
    // The category flags both the show and the category exit copy.
    void CopiaFlagsCategoria(const CategoriaNota& categoria);
    // The first of the fields that can take the focus gets it.
    static void FocaPrimeiro(std::initializer_list<ui::Control*> campos);
    void AplicaPainelComissao();
    void AtualizaSolicitante();
    void HabilitaDesabilitaCampos();
    void ValidaParceiro(bool cliente);
    // Its steps: the partner's columns and register; whether the typed code
    // or CNPJ calls for loading it at all; the register of a CNPJ (the user
    // picks one of several); the partner written on the invoice, refused when
    // missing or inactive; a supplier's rural property offered when it has one.
    struct ColunasParceiro;
    static ColunasParceiro ColunasDoParceiro(bool cliente);
    bool ParceiroACarregar(bool cliente, const ColunasParceiro& colunas, double codigo, const QString& cnpj);
    std::vector<QVariant> ParceiroDoCnpj(const ColunasParceiro& colunas, const QString& selecao, const QString& cnpj);
    void GravaParceiroNaNota(const ColunasParceiro& colunas, const std::vector<QVariant>& parceiro);
    void OferecePropriedadeRural(const QVariant& entidade);
    // The partner code typed, or the one picked in the lookup.
    double CodigoParceiroDigitado() const;
    bool ParceiroCliente() const;
    void ExibePlacaVeiculo(bool visivel);
    // The access key is typed only for an electronic document the company does not issue.
    void ExibeChaveAcesso();
    // The electricity tab belongs to the energy bill models.
    void AjustaAbaEnergia();
    void GravaCabecalhoSeEditando();
    // A due-date button: the action on the payables road, then the lists it changed.
    void AcaoTitulos(TitulosAlterados (ITitulosPagarNota::*acao)(const TitulosDaNota&));
    // A notice that invoice `nota`'s lists changed elsewhere.
    void AvisoFinanceiro(double nota, const TitulosAlterados& alterados);
    // Set while a due-date button runs its road: the road's notice is not read.
    bool chamandoTitulos_ = false;

    // ---- items, close and divergences (itens_aba.h, fechamento.h, divergencias_nota.h)
    friend class AbaItensNota;
    friend class FechamentoNota;
    friend ContextoFechamento ContextoDaTela(TF_Nota_Entrada_Detalhe_Novo& form);
    friend class DivergenciasNota;
    ItensNotaEntrada* itensNota_;
    std::unique_ptr<AbaItensNota> abaItens_;
    std::unique_ptr<DivergenciasNota> divergencias_;

    bool gravaBloqueadaPelaAnalise_ = false;
    // The CNPJ field is the partner edit in use in the running exit.
    bool parceiroPorCnpj_ = false;
    // The document is electronic and issued by the partner: it carries an access key.
    bool chaveDoDocumento_ = false;
    // An imported invoice keeps the key of its XML.
    bool ImportadaEmEdicao() const;
    // The header's fields as a clerk reads them: row by row, left to right,
    // the fields' column before the groups' one. Tab follows this order and a
    // new invoice starts in the first of them that takes the focus.
    std::vector<QWidget*> CamposCabecalhoEmOrdemDeLeitura() const;
    void OrdenaTabulacaoCabecalho();
    // Which of the category's groups show, and where: one under the other,
    // the header as tall as its taller column (`alturaCampos` for the fields').
    void MostraGruposCategoria(const VisaoCategoria& visao);
    void ArrumaColunaDireita(int alturaCampos);
    // What the record held when the show ended: leaving a new invoice that
    // still holds it asks nothing, as nothing was typed.
    std::vector<QVariant> valoresMostrados_;
    void GuardaValoresMostrados();
    bool NadaDigitadoDesdeAExibicao() const;
};

// The one detail form, owned by the workbench.
extern TF_Nota_Entrada_Detalhe_Novo* F_Nota_Entrada_Detalhe_Novo;

} // namespace ne::entry_invoice
