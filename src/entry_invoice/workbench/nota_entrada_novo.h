#pragma once
// TF_Nota_Entrada_Novo ("Notas Entrada"): the module's main window, which
// Ex_F_Nota_Entrada_Novo opens. A company box and a search bar over three
// tabs: the incoming invoices (the invoice record, filtered by period and
// state), the XML inbox of documents addressed to the company and the multi
// CT-e documents. The window owns the invoice record that the detail form,
// the item form and the importers edit.
#include "entry_invoice/record/nota_entrada.h"
#include "entry_invoice/workbench/caixa_entrada.h"
#include "entry_invoice/workbench/dados_xml_roads.h"
#include "entry_invoice/workbench/pesquisa_notas.h"

#include "forms/entry_grid.h"

#include "platform/report/text_print.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <QColor>

#include <array>
#include <exception>

namespace ne::data {
class DataSet;
class DataSource;
class Query;
class StoredProc;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

enum class SituacaoNaSefaz;
struct DocumentoMultiCte;

// The inbox and multi CT-e actions (download, import, manifestation ...).
class IAcoesDocumentosRecebidos {
public:
    virtual ~IAcoesDocumentosRecebidos() = default;
    virtual void Executa(const QString& acao) = 0;

    static QString RoadDescription(const QString& acao)
    {
        return QStringLiteral("a ação \"") + acao + QStringLiteral("\" dos documentos recebidos não faz parte desta "
                                                                    "versão do módulo.");
    }
};

class TF_Nota_Entrada_Novo : public forms::TF_EntryGrid2 {
public:
    explicit TF_Nota_Entrada_Novo(QWidget* owner = nullptr);

    // One state box: its list parameter, the procedure's code for its caption
    // and colour, and the invoice state drawn in that colour.
    struct CaixaSituacao {
        ui::CheckBox* caixa;
        const char* parametro;
        const char* codigoTela;
        const char* situacao;
    };

    NotaEntrada* Nota;
    data::Query* Q_Nota_Entrada;
    data::Query* Q_Empresa;
    data::DataSource* DS_Empresa;
    data::Query* Q_NotaEntradaParametro;
    data::Query* Q_ConfigVorna;
    data::Query* qryFluxoEntrada;
    data::Query* Q_ImportaXML;
    data::DataSource* DS_ImportaXML;
    data::Query* Q_MultiCTE;
    data::DataSource* DS_MultiCTE;
    // The sales parameters of the multi CT-e import of the selected company.
    data::Query* Q_ParametroMultiCte;
    data::StoredProc* SP_DESCRICAO_SITUACAO_TELAS;

    ui::Button* btnLocaliza;
    ui::Button* BtneDoc;
    ui::MenuItem* eDoc1;
    ui::MenuItem* ImportaXML1;
    // The print of the current invoice on the configured layout.
    ui::Button* b_imprime_nota;
    ui::MenuItem* ImprimeNota1;
    ui::MenuItem* ExecutaConsulta1;
    // The search bar's own menu: leave the workbench, or the search key kept for it.
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem* Sair2;
    ui::MenuItem* Localizar1;
    // The workbench's own print engine: its set-up dialog is shown once.
    report::TextPrintEngine RDprint;
    ui::Panel* pnEmpresa;
    ui::Label* lbEmpresa;
    ui::DBLookupComboBox* Combo_Empresa;
    ui::Label* lbCampo;
    ui::ComboBox* ComboCampo;
    ui::Label* lbOperador;
    ui::ComboBox* ComboOperador;
    ui::Label* lbConteudo;
    ui::Edit* Word_Search;
    ui::Button* btnPesquisaEmitente;
    ui::Label* lbEmitente;
    ui::PageControl* pgPrincipal;
    ui::TabSheet* tsNotasEntrada;
    ui::TabSheet* tsImportacaoXML;
    ui::TabSheet* tsMultiCte;
    ui::Panel* pnFiltroNotas;
    ui::Label* lbPeriodoEntrada;
    ui::DateEdit* DataInicialEd;
    ui::DateEdit* DataFinalEd;
    ui::GroupBox* gbSituacao;
    ui::CheckBox* CkbAbertas;
    ui::CheckBox* CkbAdvertencia;
    ui::CheckBox* CkbDivergentes;
    ui::CheckBox* CkbCanceladas;
    ui::CheckBox* CkbDenegadas;
    ui::CheckBox* CkbFechadas;
    ui::CheckBox* ChkAgAnalise;
    ui::CheckBox* ChkAnalisado;
    ui::DBGrid* grd_NotasEntrada;
    ui::Button* btn_ExportaExcelNotaEntrada;
    ui::Label* lbPeriodoEmissao;
    ui::DateEdit* cxDataInicial;
    ui::DateEdit* cxDataFinal;
    ui::DBGrid* grd_ImportacaoXml;
    ui::Button* btnExportaExcel;
    // The inbox's actions, ticks, ignored view and result log.
    ui::Button* b_mde;
    ui::Button* btnImportarManual;
    ui::Button* b_importa_nota;  // "Gerar Nota Entrada"
    ui::Button* btnArquivoRTM;
    ui::Button* btnExportarXML;
    ui::Button* btnIgnorarImportacao;
    ui::Button* btnDesfazerIgnorarImportacao;
    ui::Button* btnForcarDownloadXML;
    ui::Button* btnConsultarSefaz;
    ui::Button* b_SelecionarTodos;
    ui::Button* b_DesmarcarTodos;
    ui::Button* b_InverterSelecao;
    ui::CheckBox* cbExibiDocumentosImportacaoXmllgnorada;
    ui::RichMemo* redtResultado;
    ui::Label* lbPeriodoMultiCTE;
    ui::DateEdit* cxDataInicialMultiCTE;
    ui::DateEdit* cxDataFinalMultiCTE;
    ui::DBGrid* grd_MultiCTE;
    ui::Button* btnImportarMultiCTE;
    ui::Button* btnPosicinarInconcistencia;
    ui::Panel* pnAguardeMultiCTe;  // "Aguarde, criando nota!"

    // What the configuration and the company's parameters say, read at
    // creation and show; the detail form and the inbox actions read them too.
    bool vAtivaCadNotaEntrada = true;
    QString SQLOriginalNotaEntrada;
    QString SQLOriginalImportaXML;
    QString SQLOriginalMultiCTE;
    QString vCalculoFaturamento;
    int tipo_emissor = 0;
    bool v_AprovacaoTituloPagar = false;
    bool vLimpaMemo = true;
    bool vAborta = false;
    bool vAtivaModoDesenvolvedor = false;
    // The entry category of the multi CT-e row being imported.
    double id_categoria_MultiCTe = 0;

    const std::array<CaixaSituacao, 8>& CaixasSituacao() const { return caixas_; }

    // The Localiza action: reloads the active tab.
    void btnLocalizaClick();
    void B_NovoClick();
    void B_AlteraClick() override;
    // Before an invoice opens: when an import stored it and did not finish,
    // the clerk is told what it still owes and may have it completed.
    void OfereceConclusaoDaImportacao();
    // An import stored the invoice: the list shows it whatever the filters
    // and the detail form opens on it.
    void AbreNotaImportada(double codigoEmpresa, double sequencialNotaEntrada);
    void B_ExcluiClick() override;
    void BtneDocClick();
    void b_imprime_notaClick();
    void pgPrincipalChange();
    void ComboCampoCloseUp();
    void Word_SearchChange();
    void Word_SearchExit();
    void btnPesquisaEmitenteClick();
    void Combo_EmpresaChange();
    void Combo_EmpresaCloseUp();

    // The inbox tab.
    void EscreveResultado(const QString& texto, CorResultado cor);
    // "Nenhuma nota foi selecionada para <acao>!" and how a note is chosen.
    void EscreveNenhumaMarcada(const QString& acao, bool soAutorizadas);
    int QtdeSelecionadas();
    int QtdeSelecionadasAutorizadas();
    // "Gerar Nota Entrada": the one authorised document ticked in the inbox,
    // checked at SEFAZ, becomes a new incoming invoice in the import form.
    void b_importa_notaClick();
    // Its steps: the ticked authorised key; SEFAZ's word on it (the answer
    // kept for the hand-over); a refusal for an unreadable or cancelled
    // state; the complete XML fetched when the inbox lacks it (false when it
    // could not be stored); a refusal for a cancellation the inbox knows or a
    // manifestation event that forbids an entry. Each refusal writes its line.
    QString ChaveAutorizadaMarcada();
    SituacaoNaSefaz ConsultaSituacaoNaSefaz(const QString& especie, double empresa, const QString& chave,
                                            QByteArray& resposta);
    bool RecusaSituacaoNaSefaz(SituacaoNaSefaz situacao, const QString& especie, const QString& chave,
                               double idRetorno);
    bool BaixaXmlPendente(const QString& chave, const QString& especie, const QString& temXml, double idRetorno);
    bool RecusaCanceladaNaCaixa(const QString& chave);
    bool RecusaEventoDoManifesto(const QString& evento, const QString& chave);
    // Hands one document to the import form; false when it was refused
    // (the log says why).
    bool GeraNotaEntradaXml(double empresa, const QString& chave, const QString& documento, const QString& especie,
                            const QByteArray& respostaSefaz = {});
    // The refusal for a key the company already has a finished invoice of
    // (its number and entry date); empty when it has none.
    static QString NotaDaChaveExistente(double empresa, const QString& chave);
    // The layout version of a stored document ("4.00"); a CT-e's root
    // versao. Stops with its own line for a GTV-e.
    QString VersaoLayoutXml(const QByteArray& xml, const QString& especie);
    static QString ValidaSituacaoCancelada(const QString& situacao);
    void MarcarTodos(int valor);
    void InverterSelecao();
    // A tick changed in the grid: NF-e and CT-e are never ticked together,
    // the new tick is undone when the others are of the other kind.
    void ValidaEspecieSelecionada(const QString& especie);
    bool validandoEspecie_ = false;
    void b_mdeClick();
    // The company's e-Doc settings of the XML inbox: one red line per missing
    // one, then an error; when all are set, the address connected to.
    void ConfiguraConexaoEDoc();
    // The manifestation history of the current document of the inbox, or of
    // the current invoice (`abaNotas`), which may read it again.
    void cxEditRepository1ButtonItem1PropertiesButtonClick(bool abaNotas);
    void btnImportarManualClick();
    void btnForcarDownloadXMLClick();
    // The NF-e and CT-e addressed to the company that SEFAZ has after the
    // last NSU read, lot by lot.
    void btnConsultarSefazClick();
    void MarcaIgnorado(bool ignorar);
    void btnArquivoRTMClick();
    void btnExportarXMLClick();
    void cbExibiDocumentosImportacaoXmllgnoradaClick();
    // "Importa XML": the "Dados XML" dialog for the company in the company box.
    void ImportaXML1Click();
    // The "Dados XML" dialog, made with the workbench and released with it.
    std::unique_ptr<IDadosXml> F_Dados_XML_Novo;

    // The multi CT-e tab. The current row becomes a closed invoice with
    // nobody asked, or its "Erro" cell says why; the list is reloaded after.
    void btnImportarMultiCTEClick();
    // The unattended import of one CT-e of the current row.
    void ImportaMultiCTe(double empresa, const QString& chave, const QString& documento);
    // Its steps: the document as the import takes it (the company's state,
    // the tab's account and cost object); its stored XML, of a layout the
    // import reads; the import itself, with nobody asked.
    DocumentoMultiCte DocumentoDoMultiCte(double empresa, const QString& chave);
    void LeXmlMultiCte(DocumentoMultiCte& cte, const QString& chave);
    void ImportaMultiCTeSemUsuario(const DocumentoMultiCte& cte, const QString& chave);
    // Writes `mensagem` into the error column of the row with that integration
    // protocol (the table by the current row's kind), in a short transaction
    // of its own once any open unit of work has ended.
    void GravaLogErroMultiCTE(double protocoloIntegracao, const QString& mensagem);
    // The application's error handler while an import runs: the error goes
    // to the current row's error column.
    void NotificarErroMultiCTE(QObject* sender, const std::exception& erro);
    // Jumps from the current row to its invoice, or to its inbox document.
    void btnPosicinarInconcistenciaClick();
    void view_MultiCTEDblClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void FormClose(ui::CloseAction& action) override;

private:
    void MontaBarraDeBusca();
    void MontaAbaNotas();
    // The invoices tab, top to bottom: period and state boxes, the Excel
    // button, the list.
    void MontaFiltroNotas();
    void MontaRodapeNotas();
    void MontaGradeNotas();
    void MontaAbaImportacaoXML();
    void MontaAcoesImportacaoXML(ui::Panel* filtro, ui::Panel* lateral, ui::Panel* rodape);
    // The inbox actions of the company in the company box.
    CaixaEntrada CaixaDaEmpresa();
    // Keys and kinds of the ticked rows, in the list's order.
    struct Marcado {
        QString chave;
        QString especie;
        QString ultimoEvento;
        QString situacao;
    };
    std::vector<Marcado> Marcados();
    void MontaAbaMultiCTe();
    void CriaConsultasMultiCTe();
    // The current multi CT-e row's integration protocol, and whether it is a
    // complementary CT-e (its error column is in the other table).
    double protocoloMultiCTe_ = 0;
    bool complementarMultiCTe_ = false;
    void CriaConsultas();
    // The company of the parameter queries: the list's current one, or the
    // session's when the list shows "<Todas>".
    double EmpresaDosParametros() const;
    double EmpresaSelecionada() const;
    void AbreParametrosEmpresa();
    // What the invoice record reads of the window.
    void AtualizaContextoDaNota();
    // The list's display formats, after every open.
    void FormataNotas(data::DataSet& dados);
    void MostraCaixasDeAnalise(bool mostra);
    void AplicaSituacoesDaTela();
    void DefinePeriodoPadrao();
    // The period of a tab's boxes; refuses an empty box or an end before the start.
    std::pair<QDateTime, QDateTime> Periodo(ui::DateEdit* inicial, ui::DateEdit* final) const;
    // Refuses the tab's reload when the company box shows "<Todas>".
    void ExigeEmpresaSelecionada();
    // What the import forms call once they stored an invoice.
    AberturaNotaImportada AberturaDaNotaImportada();
    void RecarregaNotas();
    void RecarregaDocumentos(data::Query& query, const QString& sqlOriginal, AbaPesquisa aba, ui::DateEdit* inicial,
                             ui::DateEdit* final, ui::DBGrid* grade);
    void AbreListaDeNotas();
    // The list's optional blocks and parameter types, before it opens.
    void PreparaListaDeNotas();
    void SetNotaSuprimento(int valor);
    void AjustaColunas(ui::DBGrid* grade);
    bool PesquisaPorChave() const;

    std::array<CaixaSituacao, 8> caixas_;
    QString mascaraNumeroDocumento_;
};

// The one workbench, assigned before its creation handler runs.
extern TF_Nota_Entrada_Novo* F_Nota_Entrada_Novo;

} // namespace ne::entry_invoice
