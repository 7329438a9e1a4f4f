#pragma once
// The e-document manager windows: one tab per kind of document, the
// operations panel, the progress log, the state of the NF-e service and the
// emission mode, the certificate band and the EPEC alert. TF_eDoc reaches
// SEFAZ through the company's e-document manager server; TF_eDoc_Nativo
// through the fiscal components (caminhos_janela.cpp). Each is handed out by
// the kernel's factory and shown modally by one opening operation; the
// caller frees it.
//
// TF_eDocBase is the frame both paths share (gerenciador_janela.cpp): the
// pages, the operation buttons and their enabling, the mode group, the
// progress log and the selection. Each kind's tab lives in files of its own
// (aba_nfe_janela.cpp, aba_dfe_janela.cpp, aba_nfse_janela.cpp, cte_*,
// mdfe_*): its page's layout, its lists and the handlers that gather what
// its roads need. What only needs the frame reaches it through IQuadroEdoc.
//
// The window keeps no certificate or manager password: the kernel reads them
// at each call.
#include "edoc/janelas/operacoes_edoc.h"
#include "edoc/preferencias_impressao.h"
#include "edoc/cte/cancelamento_cte.h"
#include "edoc/cte/modos_cte.h"
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/i_implements_edoc.h"
#include "edoc/janelas/quadro_edoc.h"
#include "edoc/janelas/status_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/mdfe/documentos_mdfe.h"
#include "edoc/nfe/cancelamento_nfe.h"
#include "edoc/nfe/envio_nfe.h"
#include "forms/single_forms.h"
#include "platform/ui/form_busy.h"
#include "platform/ui/prompts.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ne::data {
class DataSet;
class DataSource;
class Query;
}
namespace ne::ui {
class CheckBox;
class ComboBox;
class DBGrid;
class DBText;
class GroupBox;
class Label;
class Memo;
class PageControl;
class Panel;
class RichMemo;
class SpeedButton;
class TabSheet;
class Timer;
}

namespace ne::edoc::impressao {
class IDocumentoAuxiliar;
}
namespace ne::edoc::mdfe {
class IEventosMDFe;
struct MDFeSelecionado;
}
namespace ne::edoc::cte_impressao {
class IDacte;
}

namespace ne::edoc::janelas {

class ImpressoesCTe;

// The kernel's NF-e service-status roads of the component path, per kind
// ("nfe", "nfce"): the status text, as the SEFAZ status reader gives it.
class IStatusServicoComponente {
public:
    virtual ~IStatusServicoComponente() = default;
    struct Status {
        QString codigo;   // cStat, "107" in operation
        QString motivo;
        QString ambiente; // "0" production, "1" homologation
        bool emOperacao = false;
    };
    // Raises when SEFAZ cannot be reached or does not answer in time.
    virtual Status Consulta(const QString& tipo, double codigoEmpresa, const QString& modo) = 0;
    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("consulta de status do serviço pelos componentes fiscais.");
    }
};

// The kernel's NF-e roads of the NFS-e tab: send and resolve the ticked
// service notes through the manager server.
class IRoadsNFSeJanela {
public:
    virtual ~IRoadsNFSeJanela() = default;
    // `impressora`: the user's printer of e-documents, "" none.
    virtual void Envia(const std::vector<double>& idsNotas, double codigoEmpresa, const QString& impressora,
                       ui::RoadLog& log) = 0;
    virtual void Resolve(const std::vector<double>& idsNotas, double codigoEmpresa, ui::RoadLog& log) = 0;
    static QString RoadDescription(const QString&) { return QStringLiteral("envio e resolução de NFS-e."); }
};

class TF_eDocBase : public forms::TF_Single_Form5, public IImplementsEdoc, public IResolveEpec, public IQuadroEdoc {
public:
    explicit TF_eDocBase(bool caminhoServidor, QWidget* owner, const QString& name);
    ~TF_eDocBase() override;

    // ---- IImplementsEdoc
    void parametroControleDataFaturamento(int parametro, const QString& data, int codigoEmpresa) override;
    void gerenciarRomaneio() override;
    void gerenciarCTe() override;
    void gerenciarMDFe() override;
    void gerenciarViagem() override;
    void gerenciarNFSe(int chaveClausulaIn) override;
    void gerenciarOrdemCompra(int idOrdemCompra) override;
    TNFe gerenciarNFe(int idNotaFiscal) override;
    void fncSetIdentificador(const QString& identificador) override { vIdentificador = identificador; }
    void fncSetEmitenteCTe(double emitente) override { FEmitente_CTe = emitente; }
    data::Query* selecionarNFe() override;
    data::Query* selecionarCTe() override;

    // The progress log: black progress, green success, red errors.
    void exibirLog(const QString& texto, ui::LogColor cor = ui::LogColor::Black) override;
    void exibirFalhaComunicacao(bool exibir, const QString& texto);
    void habilitaBotoes(bool habilitar, bool manterExtras) override;
    // The status button's road of the visible tab.
    void AtualizaStatus();
    // The mode list closed on an item.
    void MudaModo();
    void TrataIndicadoresContingencia();
    void HabilitarControleContingenciaEPEC(bool habilitar);
    void btnContingenciaClick();
    int formaEmissaoAtual() const;
    void copiaChaveAcesso();
    // The document of the incoming invoice imported from a DF-e the window
    // was opened on, by `tipo`: "Imprimir", "Visualizar" or "Exportar".
    void gerenciarDocumentoImportado(const QString& tipo);
    // ---- IResolveEpec: the NF-e resolve of this window's road, the notes
    // given becoming the selection its checks read.
    void ResolveNotasEpec(const std::vector<double>& idsNotas) override;

    // "Documentos": the CT-e tabs' transport documents, the other tabs'
    // duplicatas and bank slips.
    void ImprimeDocumentosDaAbaAtiva();
    // The CT-e and trip tabs' prints (cte_impressao_janela.cpp, through the
    // frame's interface; their buttons in cte_botoes_janela.cpp): "Documentos"
    // opens the transport-document print form on the ticked CT-e and, once
    // it closes, has the letters printed billed.
    void documentosCTe();
    // "Averbar Seguro" of the CT-e and trip tabs, and the endorsement after a
    // send, resolve or cancellation: the CT-e of `ids` with the insurer, then
    // the pending cancellations; the caller ticks its CT-e again.
    ui::Button* btnAverbarSeguro = nullptr;
    void CriaBotoesCTeImpressao();
    // The tab's own buttons: "Averbar Seguro" on both CT-e tabs, and
    // "Desfazer Manifestação" on the trip tab.
    void MostraBotoesCTeImpressao(ui::TabSheet* aba);
    void btnAverbarSeguroClick();
    // After each CT-e road (send, resolve, cancellation) and on the button:
    // the insurer's endorsement of the CT-e it operated.
    void averbarSeguroCTe(const std::vector<double>& ids);
    // Undoes the invoicing of the ticked CT-e in typing.
    ui::Button* btnDesfazerManifestacao = nullptr;
    void btnDesfazerManifestacaoClick();

    // ---- IQuadroEdoc
    bool CaminhoServidor() const override { return caminhoServidor_; }
    bool AbaRomaneio() const override;
    bool AbaNFSe() const override;
    QWidget* Janela() override { return this; }
    void LimpaProgresso() override;
    // The DACTE of the window's road for the active company's CT-e.
    std::unique_ptr<cte_impressao::IDacte> DacteDaJanela() override;
    ui::RoadLog& Log() override { return *log_; }
    ui::FormBusy& Ocupado() { return ocupado_; }
    // The time limits of the status calls; the installation's by default.
    void DefineLimites(LimitesManager limites) { limites_ = limites; }
    // The point of sale's coupon road the holder of the window calls (after
    // its setarParametrosEDocNFCe), with the window's environment and path.
    cupom::CupomEdoc& Cupom();

    // ---- layout (names as the users' manuals call them)
    ui::PageControl* PageControl1;
    ui::TabSheet *TabSheetNFe, *TabSheetCTe, *TabSheetNFSe, *TabSheetRomaneio, *TabSheetOrdemCompra, *TabSheetViagem,
        *TabSheetMDFe, *TabSheetDFe;
    ui::Panel *Panel1, *Panel4, *pnlGerenciador, *pnlStatusComunicacaoManager, *Pnl_Impressao,
        *pnlVerificaCertificado, *pnlAlerta;
    ui::Memo* MemoMensagemFalhaComunicacao;
    ui::GroupBox *GroupBoxProgresso, *GroupBoxEdoc, *GroupBoxMotivoContingencia, *GroupCancelamento;
    ui::RichMemo* RichProgresso;
    ui::Label *lblAmbiente, *lblSefaz, *lblScan, *Label22, *LblDanfeDacte, *Label15, *Label17, *lblInfoCertificado,
        *lblInfoDataCertificado, *lblTextoDocumentosPendentes, *lblResultado;
    ui::ComboBox *comboModo, *ComboBoxMotivoContingencia, *ComboBoxImpressoras, *cmbImpressoras;
    ui::CheckBox* CheckUtilizaImpressaoEdoc;
    ui::Button *btnEnvia, *btnResolve, *btnCancela, *btnImprime, *btnPreview, *btnReenvia, *btnExporta, *btnInutiliza,
        *btnDocumentos, *BtnCertificados, *btnComprovante, *btnEncerra, *BtnMonitoramento, *btnTermoCompromisso,
        *btnAtualizaStatus, *btnContingencia, *btnImprimeNota, *btnLayoutsFormulario, *BtnCancelaIntegral, *BtnCancelaFormulario,
        *btnComprovantePy, *btnDocumentosPy,
        *btnExportaRomaneioExcel;
    // Under the MDF-e grid; hidden, as the installations have it.
    ui::Button* btnInserirCondutor = nullptr;
    ui::SpeedButton *b_InverterSelecao, *b_DesmarcarTodos, *b_SelecionarTodos;
    ui::Timer *TimerAtualizaStatus, *TimerStandBy;
    data::Query *Q_NFe, *Q_NotasDestinadas, *Q_Parametros, *Q_ParametrosVendas, *Q_Romaneio, *Q_OrdemCompra, *Q_NFSe,
        *Q_NFeSelecionada, *Q_InsereSelecao, *Q_Cte, *Q_Viagem, *Q_MDFe;
    // The ticked CT-e of the CT-e or trip tab (key 1), made at the first use.
    data::Query* Q_CTeSelecionado = nullptr;
    data::DataSource *DS_NFE, *DS_NotasDestinadas, *DS_Romaneio, *DS_OrdemCompra, *DS_NFSe, *DS_Cte, *DS_Viagem,
        *DS_MDFe;
    ui::DBGrid *DBTVRomaneio, *DBTVOrdemCompra, *DBTVNFSe, *DBTVCTe, *DBTVViagem, *DBTVMDFe;
    ui::DBText* txtChaveAcesso;

    // ---- state the operations share
    QString vIdentificador;
    double FEmitente_CTe = 0;
    // The operations' shared state (the manager out of reach, the billing
    // day) and the company's e-document settings.
    EstadoOperacoes operacoes_;
    ConfiguracaoEdocEmpresa configuracao_;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    bool V_ExistGuiaRecolhimento = false;
    int V_QtdeReentradaSelecionado = 0;
    // The load list the load-list tab is on, and the CT-e trip (and its load
    // list) whose documents the trip tab shows.
    double v_sequencial_romaneio_selecionado = 0;
    double v_id_viagem_romaneio = 0;
    double v_sequencial_romaneio_viagem = 0;
    // The trip whose manifests the MDF-e tab shows after the clerk moved on
    // the trip list.
    double v_sequencial_viagem_selecionada = 0;
    bool dfe_ = false;

    // The selection buttons on the visible list.
    void MarcaTodos();
    void DesmarcaTodos();
    void InverteMarcacao();
    // The active list and its company.
    data::Query* queryAtiva() const;
    double EmpresaAtiva() const;
    // The kind of document the active page lists.
    TipoDocumento TipoAbaAtiva() const;

    // The user changed the active page: its buttons, print label, mode
    // list, status and EPEC alert.
    void PreparaAbaEscolhida();
    // The user moved to the trip, load-list or MDF-e page: its buttons, its
    // print label and the mode list of its kind.
    void AoEntrarAbaViagem();
    void AoEntrarAbaRomaneio();
    void AoEntrarAbaMDFe();
    // The CT-e trip and the MDF-e of a load list, which bring the trip and
    // MDF-e tabs along when they have documents.
    void CarregaViagemRomaneio(double sequencialRomaneio);
    void VerificaMDFeRomaneioViagem(double sequencialRomaneio, double idViagem);
    // Moving to a CT-e of another trip on the trip tab brings that trip's
    // manifests along.
    void Q_ViagemAfterScroll(data::DataSet& viagens);
    // The load-list grid to a spreadsheet.
    void btnExportaRomaneioExcelClick();
    // "Observações" of the load-list and purchase-order tabs (the first
    // ticked note's remark) and of the trip tab (the first ticked CT-e's),
    // in the remarks editor; "Certificados" prints the sanitary certificate
    // of each ticked note (observacoes_janela.cpp).
    void observacoes();
    void btnObservacoesViagemClick();
    void BtnCertificadosClick();
    // "Documentos" of the NF-e tabs: the ticked invoices' duplicatas and
    // bank slips (boletos_janela.cpp, through the frame's interface).
    void documentosNotas();
    ui::Button *btnObservacoesRomaneio = nullptr, *btnObservacoesCompraGado = nullptr, *btnObservacoesViagem = nullptr;
    // "Desfazer Faturamento" of the load-list tab (desfazer_faturamento_janela.cpp):
    // the ticked orders' invoicing undone, each order on its own.
    ui::Button* btnDesfazer = nullptr;
    void CriaBotaoDesfazerFaturamento();
    void btnDesfazerClick();
    // The remarks row the editor shows, of the kind asked for.
    data::Query* Q_Observacoes = nullptr;
    data::DataSource* DS_Observacoes = nullptr;

protected:
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;
    void FormCloseQuery(bool& canClose) override;

public:
    // The user's printing preference (print through the manager server, and
    // on which of the company's printers): loaded at show, stored at close.
    void CarregaPreferenciasUsuario();
    void GravaPreferenciasUsuario();
    double IdEntidadeUsuario() const { return preferencias_.idEntidadeUsuario; }
    // The NF-e tab shows a consumer coupon (model 65).
    bool FIs_NFCe() const;

protected:

    // A road of the window's buttons: one at a time, its failure in red.
    void Road(const QString& nome, const std::function<void()>& passos);
    void NaoDisponivel(const QString& oque);
    // Envia, Resolve and Atualiza by the visible tab.
    void EnviaDaAbaAtiva();
    void ResolveDaAbaAtiva();
    // Cancela of the NF-e tabs: the selection check, the question, the
    // justification dialog and the path's road.
    void CancelaDaAbaAtiva();
    // The NF-e and NFS-e pages' part of it, on the ticked notes
    // (aba_nfe_janela.cpp).
    void CancelaNotas();
    // Imprime and Preview of the NF-e and NFS-e tabs; the other kinds say
    // they are not printed here yet.
    void btnImprimeClick();
    void btnPreviewClick();
    // Imprime of the paper-form panel: the ticked notes in typing on the
    // forms in the user's printer, after the clerk confirms the number of
    // the first blank form.
    void imprimirNotasFormulario();
    // "Integral" (0) and "Formulário" (1) of the paper-form panel: the
    // printed notes cancelled in the database after the cancellation
    // dialog, `imprime` telling the cancellation whether the form is
    // printed again.
    void cancelarImpressao(int imprime);
    // The paper-form panel's buttons; "Formulário" only on the load list's
    // tab.
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException = false) override;
    // The printer parameter of the manager's print requests.
    QString ImpressoraDoManager() const;
    // The ticked notes' ids for a print, warning when there are none.
    std::vector<double> NotasParaImprimir();
    // The DANFE of the window's road for the company's notes `ids`.
    virtual std::unique_ptr<impressao::IDocumentoAuxiliar> DocumentoAuxiliarNFe(double codigoEmpresa,
                                                                                const std::vector<double>& ids) = 0;
    // The service notes' print of the company, through its manager server.
    std::unique_ptr<impressao::IDocumentoAuxiliar> DocumentoAuxiliarNFSe(double codigoEmpresa);
    // Exporta XML and Reenvia Email of the NF-e, service-note, trip and
    // CT-e tabs: the selection check, the question, the folder, then the
    // road (email_janela.cpp); the NF-e's and the CT-e's differ by path.
    void exportarXmlFacade();
    // The buttons held, the folder asked, the log cleared, then `exporta`
    // into it: its failure shown and written red, else the folder in green.
    void ExportaNaPastaEscolhida(const std::function<void(const QString& pasta)>& exporta);
    void reenviarEmailFacade();
    virtual void ExportaXmlNFe(const std::vector<double>& idsNotas, const QString& pasta) = 0;
    virtual void ReenviaEmailNFe(const std::vector<double>& idsNotas) = 0;
    virtual void ExportaXmlCTe(const std::vector<double>& idsCte, const QString& pasta) = 0;
    virtual void ReenviaEmailCTe(const std::vector<double>& idsCte) = 0;
    // Inutiliza: the voiding dialog of the visible tab's numbers (NF-e or
    // NFS-e); CT-e and MDF-e say why they have none here.
    void InutilizaNumeracao();
    // Envia and Resolve by the page on show: the MDF-e, CT-e and service
    // notes' roads of their tabs. True when one of them took the click; else
    // the NF-e pages' EnviaNotas and ResolveNotas (aba_nfe_janela.cpp).
    bool AcaoPorTipo(const QString& acao);
    void EnviaNotas();
    void ResolveNotas();
    // The ticked service notes to the kernel's send (`envio`) or resolve, the
    // buttons held meanwhile, the list read again (aba_nfse_janela.cpp).
    void RoadNFSe(bool envio);
    // Envia, Resolve and Cancela: the load list's billing-date control,
    // then the refusal while the manager was out of reach at opening
    // (`operacao` names what is refused).
    void ExigeControle(const QString& operacao);
    void VerificaControleDataFaturamento();
    // The NFS-e tab's status: production, the one mode, no service to ask.
    void PreparaStatusNFSe();

    // The NF-e roads of the window's path, on the ticked notes.
    virtual void EnviaNFe(const nfe::PedidoNFe& pedido) = 0;
    virtual void ResolveNFe(const nfe::PedidoNFe& pedido) = 0;
    virtual void CancelaNFe(const nfe::PedidoCancelamentoNFe& pedido) = 0;
    // What the NF-e roads are handed: the ticked notes of the visible list
    // (Q_NFeSelecionada), its tab, the mode and the environment.
    nfe::PedidoNFe PedidoNFe(data::Query& selecao) const;
    // The list read again with the operated notes ticked.
    void ReselecionaNotas(const std::vector<double>& ids);

    virtual void ConsultaStatusNFe() = 0;
    // The status of the CT-e and MDF-e tabs; the component path has no
    // reader of them yet.
    virtual void ConsultaStatusDocumento(TipoDocumento tipo);
    // The manager connection for the company (and the issuer's CNPJ) of
    // the tab's documents.
    virtual void ConectaDocumento(double codigoEmpresa, const QString& cnpj)
    {
        Q_UNUSED(codigoEmpresa);
        Q_UNUSED(cnpj);
    }
    virtual void CarregaModoAtual() = 0;
    virtual void EnviaModo(const QString& modo) = 0;
    // Envia and Resolve of the MDF-e tab on its ticked manifests, and its
    // mode list's change, by the window's path.
    virtual void RoadMDFe(bool envio) = 0;
    virtual void MudaModoMDFe() = 0;
    // The list read again with the operated manifests ticked.
    void ReselecionaMDFe(const std::vector<double>& ids);
    // Imprime and Preview of the MDF-e tab; false when the window's path
    // draws no DAMDFE.
    virtual bool ImprimeMDFe(bool visualizar)
    {
        Q_UNUSED(visualizar);
        return false;
    }
    // Reenvia Email, Exporta XML and "Observações" of the MDF-e tab on its
    // ticked manifests (mdfe_documentos_janela.cpp), through the issuer's
    // manager connection where the window's path has one.
    std::vector<mdfe::ManifestoDocumentos> ManifestosMarcados() const;
    virtual const ClienteManager* ClienteMDFe() const { return nullptr; }
    void reenviarEmailMDFe();
    void exportarXmlMDFe();
    void CriaBotoesDocumentosMDFe();
    // The load-list grid's count of each note's slips still to be made, red
    // with a warning sign above 0.
    void MostraBoletosPendentes();

public:
    ui::Button* btnObservacaoMDFe = nullptr;
    void btnObservacaoMDFeClick();
    // "Monitoramento": the trips of the notes the last road listed, to the
    // delivery tracking; "Termo Compromisso": the commitment term of the
    // ticked load lists through the company's document model.
    void BtnMonitoramentoClick();
    void btnTermoCompromissoClick();

protected:

    // The events of the MDF-e tab's ticked manifests (mdfe_eventos_janela.cpp):
    // Cancela after its check, question and justification dialog; Encerra;
    // Inserir Condutor after the driver's search. The list is read again
    // with them ticked.
    void CriaBotoesEventosMDFe();
    void CancelaMDFe();
    void btnEncerraClick();
    void btnInserirCondutorClick();
    // `road` with the window's path to SEFAZ for the manifests' company.
    virtual void ComEventosMDFe(const std::function<void(mdfe::IEventosMDFe&)>& road) = 0;
    // `passos` on the ticked manifests, the buttons held (the server's status
    // asked first when `status`); a failure is an empty line and its text in red.
    void EventoNaSelecaoMDFe(bool status, const std::function<void(const std::vector<mdfe::MDFeSelecionado>&)>& passos);

    // The CT-e and trip tabs (cte_janela.cpp). Envia and Resolve on the
    // ticked CT-e, through the company's CT-e engine on the component path;
    // the server path has no CT-e roads yet.
    void RoadCTe(bool envio);
    void enviarCTe(data::Query& selecao);
    void resolverCTeSelecionados(data::Query& selecao);
    // The refusals of the ticked CT-e for a send ('E') or a resolve ('R').
    QStringList validarSelecaoCTe(data::Query& selecao, char operacao) const;
    // The mode chosen in the list, as the CT-e carries it.
    cte::FormaEmissaoCTe formaEmissaoCTe() const;
    void MudaModoCTe();
    // A tick changed on a CT-e list: the buttons by the kind of the last
    // CT-e ticked.
    void MarcacaoCTeMudou(data::DataSet& lista);
    // The visible CT-e list read again with the operated CT-e ticked.
    void ReselecionaCTe(const std::vector<double>& ids);
    // The server path's Envia and Resolve of the ticked CT-e and its mode
    // list's change (cte_servidor_janela.cpp); none on the component path.
    virtual void RoadCTeServidor(bool envio) { Q_UNUSED(envio); }
    virtual void MudaModoCTeServidor() {}
    // Cancela of the CT-e and trip tabs: the selection check, the question,
    // the justification dialog once and the path's road
    // (cte_cancelamento_janela.cpp).
    void CancelaCTe();
    virtual void CancelaCTeDoCaminho(const cte::PedidoCancelamentoCTe& pedido) = 0;
    // The CT-e of the trips the caller put under key 14.
    static QString SelectViagensListadas();
    // The CT-e or trip tab alone with its buttons, its list read; with CT-e
    // listed, their company's settings, certificate and mode list. False
    // when the list is empty.
    bool PreparaListaCTe(ui::TabSheet* aba, data::Query& lista);
    // The component path warns before the empty-list warning.
    virtual void AvisoNadaEncontrado() {}

    // Each kind's tab lays out its own page, its lists and their sources:
    // the NF-e's with the load-list and purchase-order pages
    // (aba_nfe_janela.cpp), the imported DF-e's (aba_dfe_janela.cpp), the
    // CT-e's with the trips' (cte_janela.cpp), the MDF-e's (mdfe_janela.cpp)
    // and the service notes' (aba_nfse_janela.cpp). The frame made the pages.
    void MontaAbasNFe();
    void MontaAbaDFe();
    void MontaAbasCTe();
    void MontaAbaMDFe();
    void MontaAbaNFSe();
    // The invoice the workbench imported from a DF-e under the note's id:
    // true when the window opens on it; then its page alone, with the
    // print, preview and export of the document it came from.
    bool AbreNotaDestinada(int idNotaFiscal);
    void MostraNotaDestinada();

    // The remarks editor on the remark of one document, `parametro` naming
    // its kind's id; the document's situation says whether it can be changed.
    void AbreObservacoes(const QString& parametro, double id, const QString& situacao);
    void MostraSomente(ui::TabSheet* aba);
    // The print label and the order of the print buttons of a tab: the
    // server path puts Imprime first, the components Preview (as every
    // path does on the MDF-e tab, `previewPrimeiro`).
    void PosicionaImpressao(const QString& rotulo);
    void PosicionaImpressao(const QString& rotulo, bool previewPrimeiro);

    // The window's construction in the order its bands stack: the pages,
    // the selection row, the alert and certificate bands, the operations'
    // buttons, the progress log and the manager group, the form-printing
    // band, the timers, then the buttons wired and laid out.
    void MontaPaginas();
    void MontaLinhaSelecao();
    void MontaFaixasAviso();
    void MontaBotoesOperacoes();
    void MontaProgresso();
    void MontaGrupoGerenciador();
    void MontaImpressaoGerenciador(QGridLayout& grade, int linhaImpressao, int linhaImpressoras);
    void MontaImpressaoFormulario();
    void MontaTemporizadores();
    void LigaBotoes();
    // The Operações, DANFE and Extras groups side by side, each a caption
    // over two rows of buttons; a hidden button leaves no gap and a group
    // with none shown takes no room.
    void DispoeBotoesOperacoes();
    QHBoxLayout* linhaImpressao_ = nullptr;
    QHBoxLayout* linhaExtras_ = nullptr;
    void CarregaModosTipo(TipoDocumento tipo);
    void AbreParametros(double codigoEmpresa);
    void PreparaNFe(double codigoEmpresa);
    virtual void CarregaModos();
    virtual void VerificaVencimentoCertificado(const QString& tipo);
    void MostraAvisoCertificado(std::optional<QDate> validade);
    void ModoPeloServidor(const QString& modoServidor, TipoDocumento tipo = TipoDocumento::NFe);
    void ListaVazia();
    void InsereSelecao(const std::vector<double>& ids);
    int ShowGerenciador();
    bool CaminhoPapel(double codigoEmpresa);

    bool caminhoServidor_;
    std::unique_ptr<ui::RoadLog> log_;
    std::unique_ptr<cupom::CupomEdoc> cupom_;
    ui::FormBusy ocupado_;
    std::optional<LimitesManager> limites_;
    int itemModo_ = 0;
    // The kind the mode list holds, and the NF-e mode chosen while the list
    // shows another kind's.
    TipoDocumento tipoModos_ = TipoDocumento::NFe;
    int itemModoNFe_ = 0;
    // The user moved to a tab of another kind: its company, connection,
    // mode list, status and alert.
    void TrocaTipoDocumento(TipoDocumento tipo, double codigoEmpresa, const QString& cnpj);
    // The user's printing preference, shown and edited in the manager group.
    PreferenciasImpressao preferencias_;
    // The component path's printer: the workstation's choice in eDOC.ini.
    QString FNomeImpressora;
    void selecionarImpressoraPadrao();
    void gravarImpressoraPadrao();
    // The CT-e tabs' prints, with the freight letters the last one printed.
    std::unique_ptr<ImpressoesCTe> impressoesCTe_;
};

// The server-path window: status, modes and certificate through the
// company's e-document manager server.
class TF_eDoc final : public TF_eDocBase {
public:
    explicit TF_eDoc(QWidget* owner = nullptr);
    ClienteManager& Cliente() { return cliente_; }

protected:
    void EnviaNFe(const nfe::PedidoNFe& pedido) override { nfe::EnviarNFeServidor(pedido, *log_); }
    void ResolveNFe(const nfe::PedidoNFe& pedido) override { nfe::ResolverNFeServidor(pedido, *log_); }
    void CancelaNFe(const nfe::PedidoCancelamentoNFe& pedido) override { nfe::CancelarNFeServidor(pedido, *log_); }
    void ExportaXmlNFe(const std::vector<double>& idsNotas, const QString& pasta) override;
    void ReenviaEmailNFe(const std::vector<double>& idsNotas) override;
    void ExportaXmlCTe(const std::vector<double>& idsCte, const QString& pasta) override;
    void ReenviaEmailCTe(const std::vector<double>& idsCte) override;
    void ConsultaStatusNFe() override;
    // The server renders and prints; it is told the print option first.
    std::unique_ptr<impressao::IDocumentoAuxiliar> DocumentoAuxiliarNFe(double codigoEmpresa,
                                                                        const std::vector<double>& ids) override;
    void ConsultaStatusDocumento(TipoDocumento tipo) override;
    void ConectaDocumento(double codigoEmpresa, const QString& cnpj) override;
    void CarregaModoAtual() override;
    // Asked of the manager server for the view's kind ("nfe", "cte",
    // "nfse", "mdfe"); a failure is told and the view opens all the same.
    void VerificaVencimentoCertificado(const QString& tipo) override;
    void EnviaModo(const QString& modo) override;
    void RoadMDFe(bool envio) override;
    void MudaModoMDFe() override;
    void ComEventosMDFe(const std::function<void(mdfe::IEventosMDFe&)>& road) override;
    // Imprime and Preview: the manager server prints or renders the DAMDFE.
    bool ImprimeMDFe(bool visualizar) override;
    const ClienteManager* ClienteMDFe() const override { return &cliente_; }
    void RoadCTeServidor(bool envio) override;
    void MudaModoCTeServidor() override;
    void CancelaCTeDoCaminho(const cte::PedidoCancelamentoCTe& pedido) override;

private:
    // The active company's connection, when none is made yet.
    void Conecta();
    // The status query of a kind: the answer read into the labels and the
    // mode list, the failure panel, the three-minute timer.
    void ConsultaStatusServidor(TipoDocumento tipo);
    ClienteManager cliente_;
    // Company, CNPJ and reason of each settings failure already told.
    QSet<QString> falhasConfiguracaoAvisadas_;
};

// The component-path window: status through the kernel's SEFAZ road.
class TF_eDoc_Nativo final : public TF_eDocBase {
public:
    // Raises what LeConfiguracaoNFe raises for a bad nfeConfig.ini.
    explicit TF_eDoc_Nativo(QWidget* owner = nullptr);
    int FIntervaloConsultaSefaz = 5000;
    int FNumeroTentativas = 2;

protected:
    void EnviaNFe(const nfe::PedidoNFe& pedido) override;
    void ResolveNFe(const nfe::PedidoNFe& pedido) override;
    // Through the company's NF-e engine, made for this cancellation.
    void CancelaNFe(const nfe::PedidoCancelamentoNFe& pedido) override;
    void ExportaXmlNFe(const std::vector<double>& idsNotas, const QString& pasta) override;
    void ReenviaEmailNFe(const std::vector<double>& idsNotas) override;
    void ExportaXmlCTe(const std::vector<double>& idsCte, const QString& pasta) override;
    void ReenviaEmailCTe(const std::vector<double>& idsCte) override;
    void ConsultaStatusNFe() override;
    // The DANFE drawn here from the stored XML, on the user's printer.
    std::unique_ptr<impressao::IDocumentoAuxiliar> DocumentoAuxiliarNFe(double codigoEmpresa,
                                                                        const std::vector<double>& ids) override;
    void CarregaModoAtual() override {}
    void EnviaModo(const QString& modo) override;
    void AvisoNadaEncontrado() override;
    void VerificaVencimentoCertificado(const QString& tipo) override;
    void CarregaModos() override;
    // Through the company's CT-e engine, made for this cancellation.
    void CancelaCTeDoCaminho(const cte::PedidoCancelamentoCTe& pedido) override;
    // The MDF-e tab through the company's MDF-e engine (mdfe_nativo_janela.cpp).
    void RoadMDFe(bool envio) override;
    void MudaModoMDFe() override;
    void ComEventosMDFe(const std::function<void(mdfe::IEventosMDFe&)>& road) override;
    bool ImprimeMDFe(bool visualizar) override;
    // The CT-e's and the MDF-e's through the company's engine of the kind
    // (cte_status_janela.cpp, mdfe_nativo_janela.cpp); the other kinds as
    // the base window has them.
    void ConsultaStatusDocumento(TipoDocumento tipo) override;
    void ConsultaStatusCTe();
    void ConsultaStatusMDFe();

public:
    // Called for each manifest a send authorised, with its id: its e-mail,
    // quiet but for failures.
    std::function<void(double idMdfe)> EmailMDFeAutorizado = [this](double id) { EnviaEmailMDFeAutorizado(id); };
    void EnviaEmailMDFeAutorizado(double idMdfe);

private:
    // The normal service into lblSefaz and, when it is not running, the
    // state's contingency service into lblScan.
    void StatusNormalEContingencia();
    // Raises, saying what is missing, when the company's parameters give no
    // component (no certificate).
    void ExigeComponenteConfigurado();
    bool CertificadoNFeVencido();
    // The request with this window's receipt waits from nfeConfig.ini.
    nfe::PedidoNFe ComEsperasDoRecibo(nfe::PedidoNFe pedido) const;
};

// Registers both windows with the kernel's manager factory, and the
// component path's status road and the NFS-e tab's roads (done when the
// library loads; tests call it again after unregistering).
void RegistraJanelasEdoc();
void RegistraStatusComponentes();
void RegistraRoadsNFSe();

} // namespace ne::edoc::janelas
