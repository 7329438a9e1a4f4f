#pragma once
// "Importação de XML CTe 3.00 e NFe 4.00": the import form that turns one
// received NF-e 4.00 or CT-e 3.00/4.00 into a new incoming invoice. It reads
// the document once (ExecutaWS binds it, CarregaDadosNotaFiscal loads the
// header, supplier, payables, advances and references into memory tables)
// and writes nothing to the database before "&Importar". Every message,
// question and modal form goes through the form's prompt service, so the
// unattended import runs the same road without a watcher.
#include "xml_import/documento_importado.h"
#include "xml_import/fonte_mapeamento.h"
#include "xml_import/ibs_cbs.h"
#include "xml_import/importacao_pendente.h"
#include "xml_import/titulo_adiantamento_v3.h"

#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "forms/detail_grid.h"
#include "platform/ui/controls.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ne {
class Decimal;
}
namespace ne::data {
class DataSet;
class DataSource;
class Field;
class Database;
class MemTable;
class Params;
class Query;
class SequenceBlock;
}
namespace ne::ui {
class DBGrid;
class DateEdit;
class PromptService;
}

namespace ne::xml_import {

class TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
// The tax situations one save looks up, each once.
class SituacoesDaGravacao;
struct ValoresDoItem;
// The values of an item row that its cost lines split.
ValoresDoItem ValoresDe(data::DataSet& item);

// The form while it exists, written by whoever creates it.
extern TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* F_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
// True only while the unattended multi CT-e import drives the form.
extern bool vImportacaoMultiCTe;
// "NFe" or "CTe": the kind of the document being imported.
extern QString vTipoDocumentoXML;
// Set by a save just before its commit: the detail form is driven by an import.
extern bool vImportacaoXML;
// The close after the last save failed: the invoice is stored, to be reviewed.
extern bool vImportacaoComInconsistencia;

class TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo : public forms::TF_DetailGrid5 {
public:
    // `prompts`: who answers the form's messages; none: the dialog service.
    explicit TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(QWidget* owner = nullptr, ui::PromptService* prompts = nullptr);
    ~TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo() override;

    // ---- inputs, set by the creator
    double CodigoEmpresa = 0;
    QString UfEmpresa;
    QString nEspecie;  // "NFE", otherwise a CT-e
    QString nChaveAcesso;
    // The workbench's opening of the stored invoice for review; none when
    // no workbench made the form.
    entry_invoice::AberturaNotaImportada abreNotaImportada;
    double codigo_fornecedor = 0;
    double MultiCte_CONTA = 0;
    double MultiCte_OBJETO_CUSTO = 0;
    QString MultiCte_DESCR_CONTA_CONTABIL_MC;
    QString MultiCte_DESCR_OBJETO_CUSTO_MC;
    QVariant SeqCategoriaEntrada;

    // XMLDocument1: the document's text as received.
    void DefineXML(std::string recebido);
    // Shows, above the items, why the document is not shown authorised by
    // SEFAZ (ConfereParaImportacao's warning); nothing for an empty text.
    void MarcaNaoVerificado(const QString& aviso);
    const xml::Document* XMLDocument1() const { return documento_.get(); }

    // Parses and binds the document ("NFE" or a CT-e) and reads it once;
    // sets CNPJEmitente and CNPJDestinatario. The parser's error reaches the caller.
    void ExecutaWS(const QString& sEspecie);
    // Loads the bound document into the form (header, supplier, payables,
    // advances, references). "Entidade não cadastrada" stops it.
    void CarregaDadosNotaFiscal();
    // Keeps the received document with the invoice, inside the save's work.
    void gravaXMLNotaEntrada(double sequencialNotaEntrada);

    const DocumentoImportado& Documento() const { return lido_; }
    QString CNPJEmitente;
    QString CNPJDestinatario;

    // ---- state of the load
    bool Confere = false;
    double codFornec = 0;
    double codFornecNf = 0;
    double IdEntidade = 0;
    double IdCidadeEntidade = 0;
    QString UF;
    QString UfDestinatario;
    QString NomeRemetente;
    int NaturezaEstabelecimento = 0;
    QString NaturezaEstabelecimentoDescricao;
    int EnquadramentoCliente = 0;
    QString EnquadramentoClienteDescricao;
    int EnquadramentoFornecedor = 0;
    QString EnquadramentoFornecedorDescricao;
    double nValotTotalNF = 0;
    int vCategoriaServico = 0;
    bool vTributacaoIBSCBS = false;

    // ---- memory tables
    data::MemTable* RxMemoryData;
    data::MemTable* RxMemoryDataAux;
    data::MemTable* RxMTitulos;
    data::MemTable* RxMemoryDocRelacionados;
    data::MemTable* RxMDistribuicaoCusto;
    data::MemTable* RxMDistribuicaoCustoAux;
    data::MemTable* RxMemoryOrdemCompra;
    data::MemTable* RxMemoryBO;
    data::MemTable* RxMemoryOcAnimais;
    data::MemTable* MemIBSCBS;
    data::MemTable* memIBSTotal;
    data::MemTable* MemIBSCBS_Cte;
    data::MemTable* Q_FormatoST;
    data::DataSource* DataSource;
    data::DataSource* Ds_Titulos;
    data::DataSource* DS_DocRelacionados;
    data::DataSource* DS_DistribuicaoCusto;
    data::DataSource* DS_OrdemCompra;
    data::DataSource* DS_BO;
    data::DataSource* DS_OcAnimais;
    data::DataSource* DS_memIBSTotal;
    data::DataSource* DS_FormatoST;
    data::Query* Q_Titulo_Adiantamento;
    data::DataSource* DS_Titulo_Adiantamento;
    data::Query* Q_Divergencia;
    data::DataSource* ds_Divergencia;

    // ---- controls
    ui::Panel* Panel_Dados;
    ui::Label* L_Documento;
    ui::Label* L_Remetente;
    ui::Label* L_Valor;
    ui::DateEdit* edt_DataEmi;
    ui::DateEdit* edt_Data;
    ui::Edit* edt_CategoriaEntrada;
    ui::Button* b_Pesquisa;
    ui::Label* lblCategoria;
    ui::Label* lbPreenchimento;
    ui::Label* lbVerificacao;
    ui::Button* btnPreview;
    ui::Panel* pnTopoDireito;
    ui::DBGrid* cxGrid1DBBandedTableView1;
    ui::Button* btn_ExportaExcelNotaEntrada;
    ui::Button* btnVisualizaRegrasImpostos;
    ui::Panel* pTituloPagar;
    ui::DBGrid* cxGrid2DBTableView1;
    ui::Button* sbInserirTitulo;
    ui::Button* sbExcluirTitulo;
    ui::GroupBox* GBDistribuicao;
    ui::DBGrid* cxGridDBDistribuicaoFinanceira;
    ui::Button* BIncluirDistribuicao;
    ui::Button* BExcluirDistribuicao;
    ui::GroupBox* grpDocReferenciados;
    ui::DBGrid* cxGridDBTableView1;
    ui::Panel* pnlDocRefNaoEncontrado;
    ui::Panel* pnlDocRefNaoEncontradoSaida;
    ui::Panel* pnlGerandoNota;

    // ---- entry category and item mapping
    double old_Categoria = 0;                // the category the rows were built for
    bool vImpostoEntradaAutomatico = false;
    QVariant vDataImpostoEntradaAutomatico;
    int vPermiteTrasporteInterestadual = 0;
    int vRealizaApontamentoRetornoNotaRemessa = 0;
    int vIdModalidadeTransporte = 0;
    int V_Categoria_CreditaICMS = 0;
    int V_Categoria_CreditaIPI = 0;
    bool permiteAlterarAliqPISCOFINS = false;
    int IdClassificacaoFiscal = 0;
    // The category's "auxiliary stock quantity" flag, read when an NF-e's
    // rows are built (0 until then): 1 when the clerk's stock quantity is
    // the one stored.
    double calcula_qtd = 0;
    // The CFOP rule of an NF-e row: its entry CFOPs begin with this digit.
    bool ExisteRegraNFE = false;
    QString SQLRegraCFOPNFE;
    QChar PrimeiroDigitoRegraCFOP;
    data::Query* q_CategoriaEntrada;

    // Applies the category given; the first valid one builds the rows.
    void edt_CategoriaEntradaExit();
    void edt_CategoriaEntradaChange();
    void edt_DataChange();
    // The steps of the category's exit, in their order.
    // The typed category (its name shown beside it); none when not a number.
    std::optional<int> MostraCategoriaDigitada();
    // Opens the category; an unknown one is refused.
    void AbreCategoria(int categoria);
    void GuardaCategoria(int categoria);
    // The first valid category builds the rows; a failure leaves none.
    void MontaItensDaCategoria();
    void AplicaFlagsDaCategoria();
    void AjustaColunasDosItens(bool categoriaAberta);
    void MostraBandasEDistribuicaoDaCategoria();
    int FlagCategoria(const char16_t* campo) const;
    // Whether the automatic entry-tax rules map this invoice: by the entry
    // date against the configured start, whatever the category.
    void HabilitaDesabilitaImpostoEntradaAutomatico();
    void HabilitaDesabilitaColunasImpostoAuto();
    // Builds one row per item (an NF-e) or the freight row (a CT-e) in
    // document order through the grid's field checks. A failure leaves the
    // rows as far as they were built for its message; the caller clears them.
    void buscaDeParaCategoria();
    // The 1-based row the last mapping stopped at; 0 when it ran through.
    int LinhaInterrompida() const { return linhaInterrompida_; }
    void btnVisualizaRegrasImpostosClick();
    // The entry CFOP against the document's ("5..." takes "1..." and so on);
    // raises the document's message when they disagree.
    void validaCfopDePara();
    void validaCfopDePara(const QString& cfopDe, const QString& cfopPara);
    void montaRegraCfop();
    // The code chosen in the search of `tipo` (0 to 10); empty when cancelled.
    QString abrePesquisa(int tipo);
    void rxmDataProdutoChange();
    void AtualizaFatorConversao(const QString& codigoMaterial, const QString& unidadeDanfe);
    void validaUnidadeMedida(const QString& unidadeMedida);
    bool validaAlmoxarifadoMaterial(double almoxarifado, double material);
    // The stock quantity an item stores where the category decides it: the
    // material's purchase factor for the unit times the document quantity,
    // or, when the category lets the clerk give it, the converted quantity.
    double retornaQtd(double codigoMaterial, double produtoQtde, double qtdeConvertida, const QString& unidade);
    // Who answers the mapping's lookups; tests give a source of their own.
    std::function<std::unique_ptr<FonteMapeamento>(data::Database&, const ContextoMapeamento&)> CriaFonte;
    FonteMapeamento& Fonte();

    // ---- purchase orders of the supplier tied to the invoice
    ui::GroupBox* gbOrdemCompra;
    ui::DBGrid* view_OC;
    ui::Button* b_add_ordem;
    ui::Button* b_exclui_ordem;
    // The order keys (year "/" number), one a line: the list every statement binds.
    ui::Memo* Memo_OrdemCompra;
    int ordemCompraDireta = 0;
    void b_add_ordemClick();
    void b_exclui_ordemClick();
    void atualizaListaOrdensCompra();
    void verificaOrdemCompraDireta();
    bool categoriaExigeOrdemCompra(double categoria);
    QString retornaNumeroOrdem(const QString& chave);
    // After the category maps the rows: the orders the document cites join
    // the list.
    virtual void consolidaOrdensCompra();
    // Every mapped item checked again against its material, the bulletin and
    // the orders: name, units, warehouse, direct application, cost lines.
    void revalidaProdutosMapeados();
    // Cost lines of the current item proposed from the orders' split.
    void geraDistribuicaoOrdemCompra(double material);

    // ---- the category's panels: occurrence bulletins, expense contract, cattle orders
    ui::GroupBox* gbBoletimOcorrencia;
    ui::DBGrid* view_BoletimOcorrencia;
    ui::Button* btnAdicionaBO;
    ui::Button* btnExcluiBO;
    ui::GroupBox* GRB_RegraFinanceira;
    ui::RadioGroup* cxDB_RegraFinanceira;  // "Reembolso" R, "Compensação" C
    ui::GroupBox* gbContratoDespesas;
    ui::Edit* edtContrato;
    ui::Button* btnContrato;
    ui::Label* txtContrato;
    ui::Edit* edtParcela;
    ui::Button* btnParcela;
    ui::Label* txtValor;
    ui::DateEdit* edtDataVencimento;
    ui::GroupBox* gbOrdemCompraAnimais;
    ui::DBGrid* view_OrdCompAnimais;
    ui::Button* btnAdicionaOcAnimais;
    ui::Button* btnExcluiOcAnimais;
    int solicita_boletim_ocorrencia = 0;
    int contrato_despesa = 0;
    int ordem_compra_animais = 0;
    double ClienteBOCodigo = 0;
    QString ClienteBOCnpj;
    QString NumeroTitulo;
    double SeqTituloPagar = 0;
    // The workbench's chosen instalment number.
    QString v_numero_titulo;
    void limpaDadosCategoria();
    void aplicaOpcoesCategoria();
    bool usaNovaDevolucaoFinanceira();
    bool boletimVendaCartao(double sequencialNotaEntrada);
    void btnAdicionaBOClick();
    void btnExcluiBOClick();
    void btnAdicionaOcAnimaisClick();
    void btnExcluiOcAnimaisClick();
    void btnContratoClick();
    void edtContratoExit();
    void btnParcelaClick();
    void edtParcelaExit();
    void edtDataVencimentoExit();
    void b_PesquisaClick();

    // ---- cost lines of direct-application items
    void BIncluirDistribuicaoClick();
    void BExcluirDistribuicaoClick();
    void cxGrid5DBCodigoContaContabilPropertiesButtonClick();
    void cxGrid5DBCodObjetoCustoPropertiesButtonClick();
    double ValorTotalDistribuicaoDespesa();
    void RateiaCustoOrdemCompra();
    void RateiaCustoMultiCte();
    void RateiaCustoFrete();
    // The cost lines follow the current item: shown and filtered to its
    // material when it is of direct application, hidden otherwise.
    void MostraDistribuicaoDoItem();
    double CodigoProdutoAux = 0;
    // The search of an item-grid column (its button, F3): the code chosen
    // goes into the current row through the column's checks.
    void PesquisaDaColuna(const QString& campo);

    // ---- payables
    // The CT-e's payables rebuilt at each confirmation of the category: the
    // bill or the carrier's plan, after the advance rows kept.
    void geraTitulosAutomaticos();
    double totalAdiantamentos() const;
    void sbInserirTituloClick();
    void sbExcluirTituloClick();

    // ---- IBS/CBS
    // The reform's fields of the item row being edited, from det `item` (0-based).
    void carregaIBSCBSItem(int item);
    void carregaIBSCBSTotal();

    // ---- divergences and export
    // The company's import divergences of today, in the preview window.
    void B_NovoClick() override;
    // The items grid to a spreadsheet file; nothing without items.
    void btn_ExportaExcelNotaEntradaClick();

    // ---- referenced documents
    // Red for a reference not found or an entry invoice not closed, blue for
    // an outgoing invoice not authorised; and the note under the grid that
    // says which (a CT-e only).
    void AtualizaAvisosReferencias();

    // "&Importar": the checks, then the invoice and everything attached to it
    // in one unit of work, then the close by its key and the confirmation of
    // receipt. A failure before the commit leaves nothing and the form as it
    // was; one after it says what was stored.
    void B_GravaClick() override;
    // The invoice the last save stored; 0 before.
    double SequencialGravado() const { return sequencialGravado_; }
    // The document's number as the save's checks name it.
    QString nNF;
    // Called with the name of each write step before it runs, and after the
    // commit with those of the steps the invoice owes ("fechamento",
    // "fechamento gravado", "backup", "confirmacao", "confirmacao
    // respondida"): tests make a step fail or stop there.
    std::function<void(const QString& etapa)> AntesDaEtapa;
    // Who writes what the clerk taught (supplier product codes, then units
    // and code mappings), with the keys drawn for them. Empty: the save's
    // own, which reads the tables once and keeps its writes in memory;
    // tests put beside it a reference that reads the tables row by row.
    struct Aprendizado {
        std::function<void(data::SequenceBlock& produtos)> produtosFornecedor;
        std::function<void(data::SequenceBlock& cfop, data::SequenceBlock& icms, data::SequenceBlock& ipi,
                           data::SequenceBlock& pisCofins)>
            unidadesECodigos;
    };
    Aprendizado AprendizadoSubstituto;
    void gravaDocumentosReferenciados(double sequencialNotaEntrada, data::SequenceBlock& chaves);
    // "&DANFE": the manager server's PDF of the document, in the desktop's viewer.
    void btnPreviewClick();
    // Called once the invoice's steps after the commit ran, before the
    // closing messages: the import dialog readies itself for the next
    // document. A failure there is reported as a step after the commit; the
    // invoice stays stored.
    std::function<void()> DepoisDoCommit;
    // The import dialog's move of the file it took from a folder to the
    // backup folder: a step the invoice owes until it succeeds.
    std::function<void()> MoveArquivoParaBackup;

    ui::PromptService& Prompts() const { return *prompts_; }

protected:
    // How the bound text becomes the form's document; the forms of the
    // earlier layouts read through their own bindings.
    virtual DocumentoImportado LeDocumentoRecebido(xml::Document& documento, TipoDocumento tipo);
    // Whether the load offers the supplier's open advances; the forms of the
    // earlier layouts never did, so their payables are the document's own.
    virtual bool OfereceAdiantamentosNaCarga() const { return true; }
    // Whether the automatic entry-tax rules may map this form's invoices;
    // the oldest form always left the codes to the clerk.
    virtual bool AdmiteImpostoEntradaAutomatico() const { return true; }
    // Whether a rule that cannot be applied is told item by item while the
    // rows go on being built, the import then closing unsaved (the NF-e 3.10
    // form); otherwise the first failure stops the mapping.
    virtual bool RegraFalhaSegueMapeando() const { return false; }

    // What the save of a form does its own way. The defaults are the current
    // layouts'; the forms of the earlier layouts set theirs at creation.
    struct RegrasGravacao {
        // Before the text of each message of the checks.
        QString prefixoAviso;
        // A refusal of the writes names the document's number before its text;
        // otherwise it carries `prefixoAviso`.
        bool falhaComNumero = true;
        // The category's own requirements (orders, expense contract, cattle
        // orders, bulletins), the payables' other supplier and the closed
        // state of a CT-e's references.
        bool verificaExigenciasDaCategoria = true;
        // The "Para" columns checked one at a time over all rows, not row by
        // row; no CFOP direction check then.
        bool camposPorColuna = false;
        // A CFOP "Para" needs its four digits.
        bool cfopComQuatroDigitos = false;
        // The cost lines of direct-application items must add up to them
        // before the save; otherwise the clerk gives them before the close.
        bool verificaDistribuicao = true;
        // A return's items need their quantity too.
        bool quantidadeNaDevolucao = false;
        // The freight's origin and destination cities in the header.
        bool cidadesDoFrete = true;
        // An item's tax bases still zero are written as its net value.
        bool basesZeradasPeloLiquido = false;
        // The invoice's tax lines built by the server with the items.
        bool geraTributacaoItens = false;
        // The box quantities of the transfer orders the invoice receives.
        bool atualizaCaixasTransferencia = true;
        // An advance linked to the invoice is refused when the invoice has no
        // total, or when what its payables already settle exceeds it.
        bool confereAdiantamentosVinculados = true;
        // The earlier CT-e layouts also carry paper notes without a key: each
        // is linked to the producer note it is, or stored as the CT-e
        // describes it; a key that names no NF-e of the company is not kept,
        // and the invoice's kind of references is left as it is.
        bool referenciasEmPapel = false;
        // The payables and the cost lines of a direct-application material
        // agree with the document when they do in whole reais (halves to the
        // even real), not to the cent.
        bool totaisEmReais = false;
        // What follows the commit: the invoice closed and its receipt
        // confirmed; or opened for review; or only the note that
        // direct-application items wait for their cost lines.
        enum class Conclusao { FechaEConfirma, AbreParaRevisao, AvisaAplicacaoDireta };
        Conclusao conclusao = Conclusao::FechaEConfirma;
        // The words of a failure before the commit: "Erro ao importar nota N - "
        // and its text; "Importação não realizada!", two returns and its text;
        // or its own text alone.
        enum class Falha { ComNumero, NaoRealizada, Propria };
        Falha falha = Falha::ComNumero;
    };
    RegrasGravacao regrasGravacao_;
    // The earlier layouts' forms tell a refused input (an unknown creditor of
    // a payable, an unknown entry category) in a message box of its own and
    // then stop quietly, rather than as an error; they also judge the
    // creditors of the payables their load builds.
    bool recusasEmCaixa_ = false;
    // The oldest form judges a company CFOP by the supplier's state alone
    // and refuses it as "CFOP inválido.".
    bool cfopPelaUf_ = false;
    // A company CFOP of the wrong direction is refused in a warning box, in
    // the document's own words, rather than as a failure naming the note.
    bool direcaoCfopEmAviso_ = false;
    // The earlier layouts' forms propose an item's cost lines from the
    // purchase requests of the orders listed, splitting its goods alone
    // (no IPI, no withheld ST), each line by its own share.
    bool rateioDaMercadoria_ = false;
    // The earlier layouts' order list is the clerk's: giving the category
    // again keeps the orders picked by hand.
    bool ordensFicamNaCategoria_ = false;
    // The earlier layouts build their rows with the document's values as
    // they stand: the IPI does not grow an item's net value nor its PIS
    // base, and a CT-e component without parameters is taken as IPI "053".
    // Their material search shows code and name only, and their cost
    // object search reads the account of the head company too.
    bool mapeamentoAnterior_ = false;
    // The oldest form has no cost grid: its cost lines come from the orders
    // when the invoice is saved, so its material search writes the code
    // alone and the grid is never shown.
    bool custoSoNaGravacao_ = false;
    // The oldest form's material change: the material's own unit, no factor
    // asked for it (only for the document's unit), and the other rows are
    // not refreshed when a code is typed. Its factor gives the stock quantity
    // alone: that form keeps no purchase quantity.
    bool trocaProdutoSimples_ = false;
    // The oldest form shows no rate columns: its ICMS, IPI and PIS/COFINS
    // codes leave the rates the document gave as they are.
    bool aliquotasPeloCodigo_ = true;
    // The earlier forms take, from a direct purchase order, only its
    // application: the warehouse stays the material's own, and a material
    // whose warehouse is not the company's gets neither from the orders.
    bool ordemDiretaPeloAlmoxarifadoDoMaterial_ = false;
    // The category's interstate-transport exception lets any entry CFOP of
    // the right kind through; the earlier forms do not know it.
    bool excecaoTransporteInterestadual_ = true;
    // The NF-e 3.10 form stores an item's stock quantity as its category
    // decides (`retornaQtd`); the others store the converted quantity.
    bool quantidadeEstoquePelaCategoria_ = false;
    // The listed orders as a condition on I.ANO_ORDEM_COMPRA and
    // I.NUMERO_ORDEM_COMPRA, each key bound into `p`; "(1 = 0)" when none.
    QString ListaOrdens(data::Params& p) const;
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;

private:
    // The clerk's work on the loaded document (dates, category, the rows of
    // the grids), to tell at closing whether anything would be lost.
    QVariantList EstadoDoTrabalho() const;
    std::optional<QVariantList> estadoCarregado_;
    bool importacaoConcluida_ = false;
    QString PrefixoFalha() const;
    void ConcluiRevisao(double sequencial);
    void VerificaAntesDaGravacao();
    void VerificaReferenciasCTe();
    void VerificaGrade();
    void VerificaCustoPorMaterial();
    void VerificaTitulos();
    void VerificaEntidade();
    void Etapa(const QString& nome);
    void GravaCabecalho(double sequencial, double senha);
    // GravaCabecalho's steps: the key checked under the table's lock, then the insert's values.
    void RecusaChaveRepetida(data::Database& db, const QString& chave);
    void ParametrosDoCabecalho(data::Params& p, double sequencial, double senha, const QString& chave);
    void ParametrosDaReforma(data::Params& p);
    void GravaOrdensAnimais(double sequencial);
    void GravaBoletins(double sequencial);
    void AprendeProdutosFornecedor(data::SequenceBlock& chaves);
    void AprendeUnidadesECodigos(data::SequenceBlock& cfop, data::SequenceBlock& icms, data::SequenceBlock& ipi,
                                 data::SequenceBlock& pisCofins);
    void AgrupaItens();
    // The steps of folding one material's rows: the row that opens the
    // folded item, each row added to it, and the folded item's totals.
    struct GrupoItens;
    void AbreItemAgrupado(bool cte);
    void SomaAoItemAgrupado(GrupoItens& grupo, bool cte);
    void FechaItemAgrupado(GrupoItens& grupo);
    // An item row's taxes as the save stores them.
    struct TributosGravados {
        QString ipiPara, icmsPara, cofinsPara;
        double mercadoria = 0;
        double aliqIpi = 0, baseIpi = 0, valorIpi = 0;
        double aliqIcms = 0, baseIcms = 0, valorIcms = 0, baseSt = 0;
        int creditaSt = 0;
        double aliqPis = 0, basePis = 0, valorPis = 0, aliqCofins = 0, baseCofins = 0, valorCofins = 0;
        int creditaPisCofins = 0;
    };
    TributosGravados TributosDoItem(SituacoesDaGravacao& situacoes, bool cte);
    void ParametrosDoItem(data::Params& p, const TributosGravados& t, double sequencial, double chave, bool ibsCbs);
    bool GravaItens(double sequencial, data::SequenceBlock& chaves, data::SequenceBlock& chavesParametro);
    bool gravaParametrosCte(const data::Params& item, data::SequenceBlock& chaves);
    void GravaCustos(double sequencial, data::SequenceBlock& chaves, data::SequenceBlock& despesas);
    void GravaDespesaViagem(double linha, data::SequenceBlock& despesas);
    bool CategoriaComViagem() const;
    int LinhasComViagem();
    void GravaOrdensCompra(double sequencial);
    void GravaTitulos(double sequencial, data::SequenceBlock& chaves);
    QVariant EmpresaLocalDosTitulos() const;
    std::vector<std::pair<QDate, int>> TitulosPorVencimento();
    void VerificaFornecedorDoTitulo(const QVariant& fornecedor);
    void VinculaAdiantamento(double sequencial, double chaveTitulo);
    QVariant EspecieDosTitulos();
    void InsereTitulo(double sequencial, double chaveTitulo, const QVariant& especie, const QDate& vencimento,
                      const QVariant& fornecedor, int posicao, const QVariant& empresaLocal);
    void GeraCustoDoTitulo(double sequencial, double chaveTitulo, const QDate& vencimento, bool aprovado);
    // An advance row linked to the invoice: refused past what its total allows.
    void ConfereAdiantamentoVinculado(double sequencial) const;
    // The key the invoice is stored under.
    QString ChaveGravada() const;
    // The steps the invoice will owe once its unit of work commits.
    QStringList EtapasDepoisDoCommit() const;
    // Runs the steps the stored invoice owes.
    ResultadoConclusao ConcluiEtapas(double sequencial);
    void AbreNotaGravada(double sequencial);
    void DepoisDaGravacao(double sequencial);
    void RetomaImportacao(double sequencial);
    double sequencialGravado_ = 0;
    double codigoClienteGravacao_ = 0;
    double valorTotalGravado_ = 0;
    double ultimoAlmoxarifado_ = 0;

    void CriaTabelas();
    // CriaTabelas' steps, and one in-memory table (with its source when `fonte` is given).
    void CriaTabelasItens();
    void CriaTabelaTitulos();
    void CriaTabelasDocumentosECusto();
    void CriaListasAuxiliares();
    void CriaConsultas();
    data::MemTable* NovaTabela(const char* nome, data::DataSource** fonte = nullptr, const char* nomeFonte = nullptr);
    void MontaTela();
    // MontaTela's steps, in the order the controls are made.
    void MontaCabecalho();
    void MontaDocumentosReferenciados(ui::Panel* pnInferior);
    void MontaFinanceiro(ui::Panel* pnInferior);
    void MontaItens();
    void LeFornecedor();
    void OfereceAdiantamentos();
    void InsereTitulo(const QString& numero, const QDate& vencimento, const QVariant& valor, int aprovado,
                      int sequencial);
    void CarregaReferencias();
    // The advance rows, kept aside while the payables are rebuilt.
    std::vector<LinhaAdiantamento> Adiantamentos() const;

    void LigaVerificacoes();
    // LigaVerificacoes' steps, one per column or group of the item grid.
    void LigaNovaLinha(data::MemTable& t);
    void LigaMaterial(data::MemTable& t);
    void LigaUnidadeEFator(data::MemTable& t);
    void LigaCfop(data::MemTable& t);
    void LigaIcmsIpi(data::MemTable& t);
    void LigaPisCofins(data::MemTable& t);
    void LigaReducao(data::MemTable& t);
    // The item grid's column `coluna` read-only or typed into.
    void SomenteLeitura(const char* coluna, bool leitura);
    [[noreturn]] void RecusaCodigo(const QString& texto, const QString& titulo);
    void MapeiaItemNFe(std::size_t indice);
    // The steps of an NF-e item's row: the document's quantities and values,
    // the supplier's product, then each tax's codes, then (learned codes
    // only) the document's tax values.
    void PreencheValoresDoItem(const ItemDocumento& item, std::size_t indice);
    std::optional<MaterialFornecedor> ProdutoDoFornecedor(const ItemDocumento& item);
    void MapeiaIcmsDoItem(const ItemDocumento& item, const std::optional<QString>& cfopAprendido);
    void MapeiaIpiDoItem(const ItemDocumento& item, const std::optional<MaterialFornecedor>& produto,
                         const std::optional<QString>& cfopAprendido);
    void MapeiaPisCofinsDoItem(const ItemDocumento& item);
    void CopiaImpostosDoDocumento(const ItemDocumento& item);
    void MapeiaFreteCTe();
    void MapeiaLinhaFrete(int indice, const QString& nome, const ne::Decimal& valor);
    void AplicaRegraIcms(bool copiaRetidos);
    void AplicaRegraIpi();
    void AplicaRegraPisCofins();
    // Runs one rule step, its failures named by the tax (see RegraFalhaSegueMapeando).
    void ComRegras(const QString& imposto, const std::function<void()>& passo);
    bool regraFalhou_ = false;
    // The close discards the import without offering to save it.
    bool descartaAoFechar_ = false;
    bool CfopPermitido(const QString& cfop, const QString& cfopDe);
    // Whether the category's interstate-transport exception applies.
    bool ExcecaoTransporteInterestadual();
    QDate DataEntrada() const;
    int Enquadramento() const;
    QString EnquadramentoDescricao() const;
    QString UfDestinoRegra() const;
    void CarregaIbsCbsDaLinha(int item);
    void MontaPaineis(ui::Panel* topo);
    void LigaOrdensEPaineis();
    void LigaDistribuicao();
    void LigaBotoesDaGrade();
    // Direct application and warehouse of a material by the orders listed
    // (or, without orders, the company's warehouses): false when no rule gives a row.
    bool AplicacaoPelasOrdens(const QString& material, int& aplicacao, double& almoxarifado);
    // Posts a new line of the current item with the values given.
    void InsereLinhaCusto(const QVariant& conta, const QString& descricaoConta, const QVariant& objeto,
                          const QString& descricaoObjeto, double valor, int idItem, const QString& material,
                          double almoxarifado);
    void EscreveNaLinhaDeCusto(const char16_t* campo, const QString& codigo);
    QString PesquisaSimples(const QString& sql, int resultado, int coluna, const data::Params& p);
    QString executaPesquisa(const QString& sql, int colunaPesquisa, const data::Params& parametros);
    // The lists of abrePesquisa that read the form: materials (of the listed
    // orders, of the bulletin), entry CFOPs, cost objects of the line's account.
    QString PesquisaMaterial();
    QString PesquisaCfop();
    QString PesquisaObjetoCusto();

    ui::PromptService* prompts_;
    std::unique_ptr<FonteMapeamento> fonte_;
    // The item row's fields by name, found once: the mapping writes them for every item.
    std::unordered_map<const char16_t*, data::Field*> camposItem_;
    data::Field& CampoItem(data::DataSet& linha, const char16_t* nome);
    CamposIbsCbsLigados camposIbsCbs_;
    // Whether the reform's taxes apply to the load under way, decided at its
    // first item for its category (carregaIBSCBSItem).
    QVariant categoriaIbsCbsCarga_;
    bool tributacaoIbsCbsCarga_ = false;
    bool mapeando_ = false;
    ItemDocumento itemAtual_;
    int linhaInterrompida_ = 0;
    bool tributacaoMapeamento_ = false;
    int devolucaoCategoria_ = 0;
    QString descricaoCategoria_;
    std::unique_ptr<xml::Document> documento_;
    DocumentoImportado lido_;
    int contadorTitulos_ = 1;
};

} // namespace ne::xml_import
