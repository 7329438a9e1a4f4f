#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_export.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/cte/modos_cte.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/impressao/formulario.h"
#include "edoc/janelas/boletos_janela.h"
#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/janelas/config_nfe.h"
#include "edoc/janelas/construcao_janela.h"
#include "edoc/janelas/cte_impressao_janela.h"
#include "edoc/cte/inutilizacao_cte.h"
#include "edoc/cte/servidor_cte.h"
#include "edoc/janelas/inutilizacao_cte_janela.h"
#include "edoc/janelas/inutilizacao_edoc_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/mdfe/monitoramento_viagem.h"
#include "edoc/janelas/status_edoc.h"
#include "edoc/log_edoc.h"
#include "edoc/nfe/envio_nfe_componente.h"
#include "forms/form_building.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/office/print_spool.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QKeyEvent>

#include <algorithm>

namespace ne::edoc::janelas {
namespace {

using construcao::Botao;
using construcao::Reabre;
using construcao::Rotulo;
using construcao::TemLinha;

// Keeps Esc with an open drop-down list: the window's Esc shortcut (Sair)
// must not take it, so the list alone closes.
class EscFechaSoLista final : public QObject {
public:
    explicit EscFechaSoLista(QWidget* lista) : QObject(lista) { lista->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            event->accept();
        return QObject::eventFilter(watched, event);
    }
};

// A status line is read whole: a text wider than its label is drawn in a
// smaller font (down to 6 points) and kept whole in the tooltip.
class TextoInteiro final : public QObject {
public:
    explicit TextoInteiro(QLabel* rotulo) : QObject(rotulo), normal_(rotulo->font()) { rotulo->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* rotulo = static_cast<QLabel*>(watched);
            QFont fonte = normal_;
            while (QFontMetrics(fonte).horizontalAdvance(rotulo->text()) > rotulo->width() && fonte.pointSizeF() > 6)
                fonte.setPointSizeF(fonte.pointSizeF() - 0.5);
            if (fonte != rotulo->font())
                rotulo->setFont(fonte);
            if (rotulo->toolTip() != rotulo->text())
                rotulo->setToolTip(rotulo->text());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QFont normal_;
};

// The company's manager settings the window shows; the password is not
// among them (the kernel reads it per call).
const QString kSelectParametros = QStringLiteral(
    "SELECT P.CODIGO_EMPRESA, P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, NVL(P.QTD_DIAS_NOTIFICACAO, 50) "
    "QTD_DIAS_NOTIFICACAO, NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) IDENTIFICACAO_AMBIENTE_NFE, "
    "NVL(P.ATIVA_CONTROLE_EPEC, 0) ATIVA_CONTROLE_EPEC, NVL(P.CONTROLE_EPEC_INTERVALO, 0) CONTROLE_EPEC_INTERVALO, "
    "P.IMPRESSORAS_EDOC, E.UF, E.CIDADE FROM VORNA_NFE.PARAMETROS P "
    "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

const QString kSelectParametrosVendas = QStringLiteral(
    "SELECT NVL(P.UTILIZA_NFE, 0) UTILIZA_NFE, NVL(P.PERMITE_CONTIGENCIA_FSDA, 1) PERMITE_CONTIGENCIA_FSDA, "
    "P.ID_DOCUMENTO_TERMO_COMPROMISSO FROM VORNA_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA");

// The ticked notes, listed under key 1.
const QString kSelectNFeSelecionada = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, N.SERIE, N.NUMERO_DOCUMENTO, N.SITUACAO, N.CHAVE_ACESSO, N.FORMA_EMISSAO, "
    "N.TIPO_DOCUMENTO, N.CODIGO_EMPRESA, N.SEQUENCIAL_NOTA, TO_CHAR(N.DATA_SAIDA_ENTRADA, 'dd/mm/yyyy') "
    "DATA_SAIDA_ENTRADA, S.SEQUENCIAL_ROMANEIO, S.SEQUENCIAL_PEDIDO, DECODE(P.REENTREGA, 1, 'Sim', 'Não') REENTREGA, "
    "0 CTE_IMPORTADO_TERCEIRO, S.SEQUENCIAL_NOTA_SAIDA "
    "FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
    "LEFT JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NVL(S.SEQ_PEDIDO_CONTA_ORDEM, S.SEQUENCIAL_PEDIDO) "
    "WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "ORDER BY N.DATA_CRIACAO, N.SERIE, N.NUMERO_DOCUMENTO");

// The ticked notes go into the selection list in blocks of bound values, so
// that a load list of thousands of notes takes a few statements, not one
// round trip per note.
constexpr int kBlocoSelecao = 200;

QString InsercaoEmBloco(int quantos)
{
    QStringList partes;
    for (int i = 0; i < quantos; ++i)
        partes << QStringLiteral("SELECT 1, :N%1 FROM DUAL").arg(i);
    return QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) ") + partes.join(QStringLiteral(" UNION ALL "));
}

} // namespace

// ------------------------------------------------------------------ layout

TF_eDocBase::TF_eDocBase(bool caminhoServidor, QWidget* owner, const QString& name)
    : TF_Single_Form5(owner, name), caminhoServidor_(caminhoServidor)
{
    SetCaption(QStringLiteral("Gerenciador e-Doc"));
    // Room for the tabs, the selection and alert bands and the whole
    // manager group (printing preference included) below the operations.
    SetClientSize(880, 680);

    Q_Parametros = forms::NovaConsulta(this, QStringLiteral("Q_Parametros"), kSelectParametros);
    Q_ParametrosVendas = forms::NovaConsulta(this, QStringLiteral("Q_ParametrosVendas"), kSelectParametrosVendas);
    Q_NFeSelecionada = forms::NovaConsulta(this, QStringLiteral("Q_NFeSelecionada"), kSelectNFeSelecionada);
    Q_InsereSelecao = forms::NovaConsulta(this, QStringLiteral("Q_InsereSelecao"), InsercaoEmBloco(kBlocoSelecao));

    MontaPaginas();
    MontaLinhaSelecao();
    MontaFaixasAviso();
    MontaBotoesOperacoes();
    MontaProgresso();
    MontaGrupoGerenciador();
    MontaImpressaoFormulario();
    MontaTemporizadores();
    // Every road of the window answers to whoever watches; its lines land in
    // the log and are painted at once.
    log_ = CriaLogEdoc(ui::InteractivePrompts(), ui::RoadLog::ToRichMemo(*RichProgresso));
    LigaBotoes();
    CriaBotoesCTeImpressao();
    CriaBotoesEventosMDFe();
    CriaBotoesDocumentosMDFe();
    DispoeBotoesOperacoes();
    MostraBoletosPendentes();
    // Only an invoice imported from a DF-e shows its page.
    TabSheetDFe->SetTabVisible(false);
}

void TF_eDocBase::MontaPaginas()
{
    auto* panel2 = new ui::Panel(this, QStringLiteral("Panel2"));
    panel2->SetAlign(ui::Align::Top);
    panel2->SetHeight(250);
    PageControl1 = new ui::PageControl(panel2, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::Align::Client);
    PageControl1->OnChange = [this] { PreparaAbaEscolhida(); };
    // The pages in the order the users know them; each kind's tab lays out
    // its own page (aba_nfe_janela.cpp, cte_janela.cpp, aba_nfse_janela.cpp,
    // mdfe_janela.cpp, aba_dfe_janela.cpp).
    const struct {
        ui::TabSheet* TF_eDocBase::*aba;
        const char* nome;
        const char* titulo;
    } paginas[] = {{&TF_eDocBase::TabSheetNFe, "TabSheetNFe", "NFe"},
                   {&TF_eDocBase::TabSheetCTe, "TabSheetCTe", "CTe"},
                   {&TF_eDocBase::TabSheetNFSe, "TabSheetNFSe", "NFSe"},
                   {&TF_eDocBase::TabSheetRomaneio, "TabSheetRomaneio", "Romaneio"},
                   {&TF_eDocBase::TabSheetOrdemCompra, "TabSheetOrdemCompra", "Ordem de Compra"},
                   {&TF_eDocBase::TabSheetViagem, "TabSheetViagem", "Viagem"},
                   {&TF_eDocBase::TabSheetMDFe, "TabSheetMDFe", "MDFe"},
                   {&TF_eDocBase::TabSheetDFe, "TabSheetDFe", " DFe "}};
    for (const auto& pagina : paginas)
        this->*pagina.aba = new ui::TabSheet(PageControl1, QString::fromUtf8(pagina.nome), QString::fromUtf8(pagina.titulo));
    MontaAbasNFe();
    MontaAbaDFe();
    MontaAbasCTe();
    MontaAbaMDFe();
    MontaAbaNFSe();
}

void TF_eDocBase::MontaLinhaSelecao()
{
    Panel4 = new ui::Panel(this, QStringLiteral("Panel4"));
    Panel4->SetAlign(ui::Align::Top);
    Panel4->SetHeight(30);
    b_SelecionarTodos = new ui::SpeedButton(Panel4, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = new ui::SpeedButton(Panel4, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = new ui::SpeedButton(Panel4, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"));
    btnExportaRomaneioExcel = Botao(Panel4, "btnExportaRomaneioExcel", "Exportar para Excel", 0, 2, 140);
    btnExportaRomaneioExcel->SetVisible(false);
    // The selection row: three selection buttons, then the load list's
    // export a little apart, left-aligned.
    auto* linhaSelecao = new QHBoxLayout(Panel4);
    linhaSelecao->setContentsMargins(4, 2, 4, 3);
    linhaSelecao->setSpacing(4);
    for (QWidget* botao : std::initializer_list<QWidget*>{b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao}) {
        botao->setFixedSize(120, 25);
        linhaSelecao->addWidget(botao, 0, Qt::AlignTop);
    }
    linhaSelecao->addSpacing(4);
    btnExportaRomaneioExcel->setFixedSize(140, 25);
    linhaSelecao->addWidget(btnExportaRomaneioExcel, 0, Qt::AlignTop);
    linhaSelecao->addStretch(1);
    b_SelecionarTodos->OnClick = [this] { MarcaTodos(); };
    b_DesmarcarTodos->OnClick = [this] { DesmarcaTodos(); };
    b_InverterSelecao->OnClick = [this] { InverteMarcacao(); };
    btnExportaRomaneioExcel->OnClick = [this] { btnExportaRomaneioExcelClick(); };
}

void TF_eDocBase::MontaFaixasAviso()
{
    pnlAlerta = new ui::Panel(this, QStringLiteral("pnlAlerta"));
    pnlAlerta->SetAlign(ui::Align::Top);
    pnlAlerta->SetHeight(28);
    pnlAlerta->SetColor(QColor(255, 255, 180));
    btnContingencia = new ui::Button(pnlAlerta, QStringLiteral("btnContingencia"), QStringLiteral("!"),
                                     QStringLiteral("Visualizar e Transmitir Documentos EPEC não Autorizados"));
    btnContingencia->SetBounds(4, 2, 28, 24);
    btnContingencia->OnClick = [this] { btnContingenciaClick(); };
    lblTextoDocumentosPendentes = Rotulo(pnlAlerta, "lblTextoDocumentosPendentes", TextoPendentesEpec(0), 40, 6, 500);
    lblTextoDocumentosPendentes->SetFontColor(Qt::red);
    lblTextoDocumentosPendentes->SetFontBold(true);

    pnlVerificaCertificado = new ui::Panel(this, QStringLiteral("pnlVerificaCertificado"));
    pnlVerificaCertificado->SetAlign(ui::Align::Top);
    pnlVerificaCertificado->SetHeight(22);
    lblInfoCertificado = Rotulo(pnlVerificaCertificado, "lblInfoCertificado", {}, 4, 2, 460);
    lblInfoCertificado->SetFontBold(true);
    Rotulo(pnlVerificaCertificado, "lbDataCertificado", QStringLiteral("Data Certificado"), 480, 2, 100);
    // Room for the date and time the manager server answers.
    lblInfoDataCertificado = Rotulo(pnlVerificaCertificado, "lblInfoDataCertificado", {}, 585, 2, 150);
}

void TF_eDocBase::MontaBotoesOperacoes()
{
    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::Align::Client);
    // Each button's width; DispoeBotoesOperacoes places them.
    Label15 = Rotulo(Panel1, "Label15", QStringLiteral("Operações"), 0, 0);
    LblDanfeDacte = Rotulo(Panel1, "LblDanfeDacte", QStringLiteral("DANFE"), 0, 0);
    Label17 = Rotulo(Panel1, "Label17", QStringLiteral("Extras"), 0, 0);
    btnEnvia = Botao(Panel1, "btnEnvia", "Envia", 0, 0);
    btnResolve = Botao(Panel1, "btnResolve", "Resolve", 0, 0);
    btnCancela = Botao(Panel1, "btnCancela", "Cancela", 0, 0);
    btnImprime = Botao(Panel1, "btnImprime", "Imprime", 0, 0);
    btnPreview = Botao(Panel1, "btnPreview", "Preview", 0, 0);
    btnReenvia = Botao(Panel1, "btnReenvia", "Reenvia Email", 0, 0, 95);
    btnExporta = Botao(Panel1, "btnExporta", "Exporta XML", 0, 0, 90);
    btnInutiliza = Botao(Panel1, "btnInutiliza", "Inutiliza", 0, 0);
    btnDocumentos = Botao(Panel1, "btnDocumentos", "Documentos", 0, 0, 95);
    BtnCertificados = Botao(Panel1, "BtnCertificados", "Certificados", 0, 0, 90);
    btnComprovante = Botao(Panel1, "btnComprovante", "Comprovantes", 0, 0, 102);
    btnEncerra = Botao(Panel1, "btnEncerra", "Encerra", 0, 0);
    btnEncerra->SetVisible(false);
    BtnMonitoramento = Botao(Panel1, "BtnMonitoramento", "Monitoramento", 0, 0, 100);
    BtnMonitoramento->SetVisible(false);  // only where the company monitors its trips
    btnTermoCompromisso = Botao(Panel1, "btnTermoCompromisso", "Termo Compromisso", 0, 0, 132);
}

void TF_eDocBase::MontaProgresso()
{
    pnlGerenciador = new ui::Panel(Panel1, QStringLiteral("pnlGerenciador"));
    pnlGerenciador->setFixedSize(872, 230);
    pnlStatusComunicacaoManager = new ui::Panel(pnlGerenciador, QStringLiteral("pnlStatusComunicacaoManager"));
    pnlStatusComunicacaoManager->SetBounds(0, 0, 872, 230);
    pnlStatusComunicacaoManager->SetVisible(false);
    MemoMensagemFalhaComunicacao = new ui::Memo(pnlStatusComunicacaoManager, QStringLiteral("MemoMensagemFalhaComunicacao"));
    MemoMensagemFalhaComunicacao->SetAlign(ui::Align::Client);
    MemoMensagemFalhaComunicacao->SetReadOnly(true);
    MemoMensagemFalhaComunicacao->SetFontColor(Qt::red);
    GroupBoxProgresso = new ui::GroupBox(pnlGerenciador, QStringLiteral("GroupBoxProgresso"), QStringLiteral("Progresso"));
    GroupBoxProgresso->SetBounds(0, 0, 470, 230);
    RichProgresso = new ui::RichMemo(GroupBoxProgresso, QStringLiteral("RichProgresso"));
    RichProgresso->SetBounds(6, 18, 458, 180);
    RichProgresso->setReadOnly(true);
    lblResultado = Rotulo(GroupBoxProgresso, "lblResultado", {}, 6, 204, 458);
}

void TF_eDocBase::MontaGrupoGerenciador()
{
    GroupBoxEdoc = new ui::GroupBox(pnlGerenciador, QStringLiteral("GroupBoxEdoc"), QStringLiteral("Gerenciador e-Doc"));
    GroupBoxEdoc->SetBounds(476, 0, 394, 230);
    // The manager group is a form of captions and values: the captions in
    // one column, the values beside them, each row at its own height so
    // that the rows stay put when the contingency reason comes and goes.
    auto* grade = new QGridLayout(GroupBoxEdoc);
    grade->setContentsMargins(5, 0, 4, 4);
    grade->setHorizontalSpacing(2);
    grade->setVerticalSpacing(0);
    // The caption column holds the longest caption a contingency service
    // gives the second status row, clear of its value.
    const int larguraLegenda =
        std::max(105, QFontMetrics(GroupBoxEdoc->font()).horizontalAdvance(QStringLiteral("Situação SVC-AN")) + 8);
    const int larguraValor = 274 - (larguraLegenda - 105);
    grade->setColumnMinimumWidth(0, larguraLegenda);
    const auto legenda = [&](const char* nome, const QString& texto, int linha) {
        ui::Label* l = Rotulo(GroupBoxEdoc, nome, texto, 0, 0, larguraLegenda);
        l->setFixedWidth(larguraLegenda);
        grade->addWidget(l, linha, 0, Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    const auto valor = [&](const char* nome, int linha) {
        ui::Label* l = Rotulo(GroupBoxEdoc, nome, {}, 0, 0, larguraValor);
        // The whole status line is fitted to this width (TextoInteiro).
        l->setFixedWidth(larguraValor);
        grade->addWidget(l, linha, 1, Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    enum Linha { kAmbiente, kModo, kSefaz, kScan, kMotivo, kImpressao, kImpressoras, kResto };
    const int alturas[] = {18, 30, 22, 22, 58, 24, 26};
    for (int linha = kAmbiente; linha < kResto; ++linha)
        grade->setRowMinimumHeight(linha, alturas[linha]);
    grade->setRowStretch(kResto, 1);
    legenda("lbAmbiente", QStringLiteral("Ambiente"), kAmbiente);
    lblAmbiente = valor("lblAmbiente", kAmbiente);
    legenda("lbModo", QStringLiteral("Modo"), kModo);
    comboModo = new ui::ComboBox(GroupBoxEdoc, QStringLiteral("comboModo"));
    comboModo->setFixedSize(120, 23);
    comboModo->SetItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"), QStringLiteral("EPEC")});
    comboModo->SetItemIndex(0);
    comboModo->OnCloseUp = [this] { MudaModo(); };
    // Esc on the open list closes the list, not the window.
    new EscFechaSoLista(comboModo->view());
    btnAtualizaStatus = new ui::Button(GroupBoxEdoc, QStringLiteral("btnAtualizaStatus"), QStringLiteral("Atualiza"),
                                       QStringLiteral("Consulta e Atualiza Status Serviço"));
    btnAtualizaStatus->setFixedSize(80, 24);
    btnAtualizaStatus->OnClick = [this] { AtualizaStatus(); };
    auto* linhaModo = new QHBoxLayout;
    linhaModo->setSpacing(7);
    linhaModo->addWidget(comboModo);
    linhaModo->addWidget(btnAtualizaStatus);
    linhaModo->addStretch(1);
    grade->addLayout(linhaModo, kModo, 1);
    legenda("lbSefaz", QStringLiteral("Situação SEFAZ"), kSefaz);
    lblSefaz = valor("lblSefaz", kSefaz);
    Label22 = legenda("lbScan", QStringLiteral("Situação SCAN"), kScan);
    lblScan = valor("lblScan", kScan);
    for (ui::Label* status : {lblSefaz, lblScan})
        new TextoInteiro(status);
    // The reason's box keeps its room while hidden.
    auto* lugarMotivo = new QWidget(GroupBoxEdoc);
    lugarMotivo->setFixedSize(306, 50);
    grade->addWidget(lugarMotivo, kMotivo, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    GroupBoxMotivoContingencia = new ui::GroupBox(lugarMotivo, QStringLiteral("GroupBoxMotivoContingencia"),
                                                  QStringLiteral("Motivo Contingência"));
    GroupBoxMotivoContingencia->SetBounds(0, 0, 306, 50);
    GroupBoxMotivoContingencia->SetVisible(false);
    ComboBoxMotivoContingencia = new ui::ComboBox(GroupBoxMotivoContingencia, QStringLiteral("ComboBoxMotivoContingencia"),
                                                  ui::ComboBox::Style::Editable);
    ComboBoxMotivoContingencia->SetBounds(8, 20, 290, 23);
    new EscFechaSoLista(ComboBoxMotivoContingencia->view());
    legenda("lbImpressao", QStringLiteral("Impressão"), kImpressao);
    MontaImpressaoGerenciador(*grade, kImpressao, kImpressoras);
}

void TF_eDocBase::MontaImpressaoGerenciador(QGridLayout& grade, int linhaImpressao, int linhaImpressoras)
{
    CheckUtilizaImpressaoEdoc = new ui::CheckBox(GroupBoxEdoc, QStringLiteral("CheckUtilizaImpressaoEdoc"),
                                                 QStringLiteral("Utilizar Gerenciador eDoc"));
    CheckUtilizaImpressaoEdoc->setFixedSize(200, 20);
    ComboBoxImpressoras = new ui::ComboBox(GroupBoxEdoc, QStringLiteral("ComboBoxImpressoras"));
    ComboBoxImpressoras->setFixedSize(200, 23);
    new EscFechaSoLista(ComboBoxImpressoras->view());
    ComboBoxImpressoras->SetVisible(false);
    grade.addWidget(ComboBoxImpressoras, linhaImpressoras, 1, Qt::AlignLeft | Qt::AlignVCenter);
    CheckUtilizaImpressaoEdoc->OnClick = [this] {
        ComboBoxImpressoras->SetVisible(caminhoServidor_ && CheckUtilizaImpressaoEdoc->Checked());
        ComboBoxImpressoras->Clear();
        if (!CheckUtilizaImpressaoEdoc->Checked() || !TemLinha(Q_Parametros))
            return;
        for (const QString& p : Q_Parametros->FieldByName(u"IMPRESSORAS_EDOC").AsString().split(u';'))
            if (!p.trimmed().isEmpty())
                ComboBoxImpressoras->AddItem(p.trimmed());
        // The saved printer, else the first (the manager's default).
        ComboBoxImpressoras->SetText(preferencias_.impressora);
        if (ComboBoxImpressoras->ItemIndex() < 0 && !ComboBoxImpressoras->Items().isEmpty())
            ComboBoxImpressoras->SetItemIndex(0);
    };
    ComboBoxImpressoras->OnCloseUp = [this] { preferencias_.impressora = ComboBoxImpressoras->Text(); };
    // The components print on a printer of this workstation; the choice
    // stays with the station, not with the user.
    cmbImpressoras = new ui::ComboBox(GroupBoxEdoc, QStringLiteral("cmbImpressoras"));
    cmbImpressoras->setFixedSize(200, 23);
    // The station's printer list and the manager's printing choice share
    // the row: each path shows its own.
    grade.addWidget(CheckUtilizaImpressaoEdoc, linhaImpressao, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grade.addWidget(cmbImpressoras, linhaImpressao, 1, Qt::AlignLeft | Qt::AlignVCenter);
    cmbImpressoras->SetItems(ListaImpressorasEDoc(office::CupsSpool().Printers()));
    FNomeImpressora = LeImpressoraEDoc();
    selecionarImpressoraPadrao();
    cmbImpressoras->OnCloseUp = [this] { gravarImpressoraPadrao(); };
    cmbImpressoras->SetVisible(!caminhoServidor_);
    CheckUtilizaImpressaoEdoc->SetVisible(caminhoServidor_);
}

void TF_eDocBase::MontaImpressaoFormulario()
{
    Pnl_Impressao = new ui::Panel(this, QStringLiteral("Pnl_Impressao"));
    Pnl_Impressao->SetAlign(ui::Align::Bottom);
    Pnl_Impressao->SetHeight(60);
    Pnl_Impressao->SetVisible(false);
    auto* operacoesFormulario = new ui::GroupBox(Pnl_Impressao, QStringLiteral("GroupBoxOperacoes"),
                                                 QStringLiteral("Operações"));
    operacoesFormulario->SetBounds(8, 2, 180, 54);
    btnImprimeNota = Botao(operacoesFormulario, "btnImprimeNota", "Imprime", 8, 20);
    // The forms' layouts are designed by the same clerks who print on them.
    btnLayoutsFormulario = Botao(operacoesFormulario, "btnLayoutsFormulario", "Layouts", 92, 20);
    btnLayoutsFormulario->OnClick = [this] {
        Road(QStringLiteral("layouts"), [this] { impressao::MostraLayoutsNotaFiscal(this); });
    };
    auto* cancelamentoFormulario = new ui::GroupBox(Pnl_Impressao, QStringLiteral("GroupBoxCancelamentoFormulario"),
                                                    QStringLiteral("Cancelamento"));
    cancelamentoFormulario->SetBounds(196, 2, 180, 54);
    BtnCancelaIntegral = Botao(cancelamentoFormulario, "BtnCancelaIntegral", "Integral", 8, 20);
    BtnCancelaFormulario = Botao(cancelamentoFormulario, "BtnCancelaFormulario", "Formulário", 92, 20);
    btnImprimeNota->OnClick = [this] { Road(QStringLiteral("formulário"), [this] { imprimirNotasFormulario(); }); };
    BtnCancelaIntegral->OnClick = [this] { Road(QStringLiteral("cancela integral"), [this] { cancelarImpressao(0); }); };
    BtnCancelaFormulario->OnClick = [this] {
        Road(QStringLiteral("cancela formulário"), [this] { cancelarImpressao(1); });
    };
    // The companies printing on paper get the same receipts and documents
    // as those issuing electronically.
    auto* extrasFormulario = new ui::GroupBox(Pnl_Impressao, QStringLiteral("GroupBoxExtrasFormulario"),
                                              QStringLiteral("Extras"));
    extrasFormulario->SetBounds(384, 2, 180, 54);
    btnComprovantePy = Botao(extrasFormulario, "btnComprovantePy", "Comprovante", 8, 20);
    btnDocumentosPy = Botao(extrasFormulario, "btnDocumentosPy", "Documentos", 92, 20);
    btnComprovantePy->OnClick = [this] {
        if (btnComprovante->OnClick)
            btnComprovante->OnClick();
    };
    btnDocumentosPy->OnClick = [this] {
        if (btnDocumentos->OnClick)
            btnDocumentos->OnClick();
    };
}

void TF_eDocBase::MontaTemporizadores()
{
    TimerAtualizaStatus = new ui::Timer(this, QStringLiteral("TimerAtualizaStatus"), 180000, false);
    TimerAtualizaStatus->OnTimer = [this] {
        btnAtualizaStatus->SetEnabled(true);
        TimerAtualizaStatus->SetEnabled(false);
    };
    TimerStandBy = new ui::Timer(this, QStringLiteral("TimerStandBy"), 60000, false);
    TimerStandBy->OnTimer = [this] {
        // A tick during a road counts once, after it.
        ocupado_.ExecutaOuAdia(QStringLiteral("epec"), [this] { TrataIndicadoresContingencia(); });
    };
}

void TF_eDocBase::LigaBotoes()
{
    btnEnvia->OnClick = [this] { EnviaDaAbaAtiva(); };
    btnResolve->OnClick = [this] { ResolveDaAbaAtiva(); };
    btnCancela->OnClick = [this] { CancelaDaAbaAtiva(); };
    btnImprime->OnClick = [this] { btnImprimeClick(); };
    btnPreview->OnClick = [this] { btnPreviewClick(); };
    btnExporta->OnClick = [this] { Road(QStringLiteral("exporta"), [this] { exportarXmlFacade(); }); };
    btnReenvia->OnClick = [this] { Road(QStringLiteral("reenvia"), [this] { reenviarEmailFacade(); }); };
    btnInutiliza->OnClick = [this] { InutilizaNumeracao(); };
    BtnCertificados->OnClick = [this] { BtnCertificadosClick(); };
    btnDocumentos->OnClick = [this] { ImprimeDocumentosDaAbaAtiva(); };
    btnComprovante->OnClick = [this] { NaoDisponivel(QStringLiteral("comprovantes pelo gerenciador.")); };
    BtnMonitoramento->OnClick = [this] { BtnMonitoramentoClick(); };
    btnTermoCompromisso->OnClick = [this] { btnTermoCompromissoClick(); };
}

void TF_eDocBase::DispoeBotoesOperacoes()
{
    // The groups' captions over their two rows; Averbar Seguro stands with
    // the extras and Desfazer Manifestação with the operations, where the
    // CT-e tabs show them.
    auto* quadro = new QVBoxLayout(Panel1);
    quadro->setContentsMargins(4, 6, 4, 0);
    quadro->setSpacing(2);
    auto* grupos = new QGridLayout;
    grupos->setContentsMargins(7, 0, 0, 0);
    grupos->setHorizontalSpacing(29);
    // The rows keep their height when a tab shows none of their buttons,
    // so that the log below stays put.
    grupos->setVerticalSpacing(0);
    grupos->setRowMinimumHeight(0, 16);
    grupos->setRowMinimumHeight(1, 28);
    grupos->setRowMinimumHeight(2, 28);
    // The print group keeps the width of its two rows, so that the extras
    // stand in one place on every tab that shows the operations.
    grupos->setColumnMinimumWidth(1, 210);
    const auto linha = [&](int fila, int grupo, std::initializer_list<QWidget*> botoes) {
        auto* l = new QHBoxLayout;
        l->setSpacing(4);
        for (QWidget* b : botoes) {
            b->setFixedSize(b->size());
            l->addWidget(b, 0, Qt::AlignTop);
        }
        l->addStretch(1);
        grupos->addLayout(l, fila, grupo);
        return l;
    };
    const std::initializer_list<QWidget*> rotulos{Label15, LblDanfeDacte, Label17};
    int grupo = 0;
    for (QWidget* rotulo : rotulos)
        grupos->addWidget(rotulo, 0, grupo++, Qt::AlignLeft | Qt::AlignTop);
    linha(1, 0, {btnEnvia, btnResolve, btnCancela});
    linhaImpressao_ = linha(1, 1, {btnImprime, btnPreview});
    linhaExtras_ = linha(1, 2, {btnReenvia, btnExporta, btnInutiliza});
    linha(2, 0, {btnEncerra, btnDesfazerManifestacao});
    linha(2, 1, {BtnMonitoramento, btnTermoCompromisso});
    linha(2, 2, {btnDocumentos, BtnCertificados, btnComprovante, btnAverbarSeguro});
    grupos->setColumnStretch(3, 1);
    quadro->addLayout(grupos);
    quadro->addWidget(pnlGerenciador, 0, Qt::AlignLeft | Qt::AlignTop);
    quadro->addStretch(1);
}

TF_eDocBase::~TF_eDocBase() = default;

cupom::CupomEdoc& TF_eDocBase::Cupom()
{
    if (!cupom_)
        cupom_ = std::make_unique<cupom::CupomEdoc>();
    cupom_->ambiente = lblAmbiente->Caption();
    cupom_->caminhoComponente = !caminhoServidor_;
    return *cupom_;
}

// ------------------------------------------------------------------ the log

void TF_eDocBase::exibirLog(const QString& texto, ui::LogColor cor)
{
    log_->Write(texto, cor);
}

void TF_eDocBase::NaoDisponivel(const QString& oque)
{
    exibirLog(core::MensagemFuncaoIndisponivel(oque), ui::LogColor::Red);
}

void TF_eDocBase::Road(const QString& nome, const std::function<void()>& passos)
{
    auto vez = ocupado_.Inicia();
    if (!vez) {
        exibirLog(QStringLiteral("Aguarde o término da operação em andamento."), ui::LogColor::Red);
        return;
    }
    // Clicks the station queued while the road waited (on SEFAZ, the
    // manager) are delivered before the road lets go: they find it busy and
    // are not run a minute later as if just made.
    struct DescartaCliquesDaEspera {
        ~DescartaCliquesDaEspera() { QCoreApplication::processEvents(); }
    } const descarta;
    Q_UNUSED(nome);
    const ui::ScopedPrompts escopo(*log_);
    try {
        passos();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
        habilitaBotoes(true, true);
    }
}

void TF_eDocBase::exibirFalhaComunicacao(bool exibir, const QString& texto)
{
    const TextoFalha f = FormataFalhaComunicacao(texto);
    MemoMensagemFalhaComunicacao->SetText(f.texto);
    QFont fonte = MemoMensagemFalhaComunicacao->font();
    fonte.setPointSize(f.tamanho);
    fonte.setBold(f.centralizado);
    MemoMensagemFalhaComunicacao->setFont(fonte);
    pnlStatusComunicacaoManager->SetVisible(exibir);
    GroupBoxProgresso->SetVisible(!exibir);
    GroupBoxEdoc->SetVisible(!exibir);
    habilitaBotoes(!exibir, exibir);
}

void TF_eDocBase::habilitaBotoes(bool habilitar, bool manterExtras)
{
    // While the manager was out of reach at opening the operations stay off;
    // the extras still serve.
    if (habilitar && operacoes_.semControle) {
        habilitar = false;
        manterExtras = true;
    }
    // The remarks of the load-list and cattle-purchase tabs wait for the
    // operation like the other buttons; they are extras.
    for (ui::Button* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta,
                          btnInutiliza, btnEncerra, btnAtualizaStatus, btnObservacoesRomaneio, btnDocumentos,
                          btnTermoCompromisso, btnObservacoesCompraGado, btnComprovante})
        if (b)
            b->SetEnabled(habilitar);
    if (manterExtras)
        for (ui::Button* b : {btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso, btnObservacoesCompraGado,
                              btnComprovante})
            if (b)
                b->SetEnabled(true);
}

// ------------------------------------------------------------------ opening

void TF_eDocBase::parametroControleDataFaturamento(int parametro, const QString& data, int codigoEmpresa)
{
    operacoes_.dataFaturamento.parametro = parametro;
    operacoes_.dataFaturamento.data = data;
    operacoes_.dataFaturamento.codigoEmpresa = codigoEmpresa;
}

void TF_eDocBase::MostraSomente(ui::TabSheet* aba)
{
    for (ui::TabSheet* t : {TabSheetNFe, TabSheetCTe, TabSheetNFSe, TabSheetRomaneio, TabSheetOrdemCompra,
                            TabSheetViagem, TabSheetMDFe, TabSheetDFe})
        t->SetTabVisible(t == aba);
    PageControl1->SetActivePage(aba);
}

void TF_eDocBase::AbreParametros(double codigoEmpresa)
{
    Reabre(*Q_Parametros, u"CODIGO_EMPRESA", codigoEmpresa);
    Reabre(*Q_ParametrosVendas, u"CODIGO_EMPRESA", codigoEmpresa);
    configuracao_.Le(*Q_Parametros, *Q_ParametrosVendas);
    if (TemLinha(Q_Parametros))
        lblAmbiente->SetCaption(Q_Parametros->FieldByName(u"IDENTIFICACAO_AMBIENTE_NFE").AsInteger() == 1
                                    ? QStringLiteral("Produção")
                                    : QStringLiteral("Homologação"));
    ComboBoxMotivoContingencia->Clear();
    for (const QString& m : MotivosContingencia(configuracao_.motivosContingencia))
        ComboBoxMotivoContingencia->AddItem(m);
    ComboBoxMotivoContingencia->SetItemIndex(-1);
}

bool TF_eDocBase::CaminhoPapel(double codigoEmpresa)
{
    Q_UNUSED(codigoEmpresa);
    const bool papel = !TemLinha(Q_ParametrosVendas) || Q_ParametrosVendas->FieldByName(u"UTILIZA_NFE").AsInteger() != 1;
    if (papel) {
        Panel1->SetVisible(false);
        pnlVerificaCertificado->SetVisible(false);
        Pnl_Impressao->SetVisible(true);
        habilitaControlesImpressao(true);
    } else {
        Panel1->SetVisible(true);
        Pnl_Impressao->SetVisible(false);
        pnlVerificaCertificado->SetVisible(true);
    }
    return papel;
}

void TF_eDocBase::CarregaModos()
{
    const int atual = comboModo->ItemIndex();
    comboModo->SetItems(ModosNFe(configuracao_.servicoContingencia));
    comboModo->SetItemIndex(atual < 0 ? 0 : atual);
    // FS-DA stays listed, grey and out of reach, where the company does not
    // allow it.
    comboModo->SetItemColor(1, configuracao_.permiteContingenciaFSDA ? QColor() : QColor(Qt::gray));
    comboModo->SetItemEnabled(1, configuracao_.permiteContingenciaFSDA);
}

void TF_eDocBase::ModoPeloServidor(const QString& modoServidor, TipoDocumento tipo)
{
    if (const std::optional<int> item = ItemDoModoTipo(tipo, modoServidor))
        comboModo->SetItemIndex(*item);
    itemModo_ = comboModo->ItemIndex();
    GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() > 0);
}

void TF_eDocBase::PreparaNFe(double codigoEmpresa)
{
    AbreParametros(codigoEmpresa);
    BtnMonitoramento->SetVisible(mdfe::LeMonitoramentoEmpresa(codigoEmpresa).sistemaMonitoramento);
    if (!CaminhoPapel(codigoEmpresa)) {
        CarregaModos();
        VerificaVencimentoCertificado(QStringLiteral("nfe"));
    }
}

void TF_eDocBase::ListaVazia()
{
    ui::MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), ui::mtWarning, ui::mbOK);
}

int TF_eDocBase::ShowGerenciador()
{
    return ShowModal();
}

void TF_eDocBase::FormShow()
{
    TF_Single_Form5::FormShow();
    pnlAlerta->SetVisible(false);
    pnlAlerta->SetEnabled(false);
    CarregaPreferenciasUsuario();
    if (dfe_) {
        GroupBoxEdoc->SetVisible(false);
        return;
    }
    BtnCertificados->SetVisible(PageControl1->ActivePage() == TabSheetNFe && TemLinha(Q_NFe) &&
                                Q_NFe->FieldByName(u"ORIGEM").AsString() == u"A" &&
                                Q_NFe->FieldByName(u"SITUACAO").AsString() == u"A");
    btnTermoCompromisso->SetVisible(PageControl1->ActivePage() == TabSheetRomaneio);
    CarregaModoAtual();
    HabilitarControleContingenciaEPEC(true);
}

void TF_eDocBase::CarregaPreferenciasUsuario()
{
    ComboBoxImpressoras->Clear();
    preferencias_ = PreferenciasImpressao::DoUsuario();
    CheckUtilizaImpressaoEdoc->SetChecked(preferencias_.utilizaGerenciador);
    ComboBoxImpressoras->SetVisible(caminhoServidor_ && preferencias_.utilizaGerenciador);
}

void TF_eDocBase::selecionarImpressoraPadrao()
{
    cmbImpressoras->SetItemIndex(-1);
    const QStringList nomes = cmbImpressoras->Items();
    for (int i = nomes.size() - 1; i >= 0; --i)
        if (nomes[i] == FNomeImpressora) {
            cmbImpressoras->SetItemIndex(i);
            return;
        }
}

void TF_eDocBase::gravarImpressoraPadrao()
{
    FNomeImpressora = cmbImpressoras->Text();
    if (!GravaImpressoraEDoc(FNomeImpressora))
        exibirLog(QStringLiteral("Não foi possível gravar a impressora escolhida no arquivo eDOC.ini da pasta "
                                 "temporária."),
                  ui::LogColor::Red);
}

void TF_eDocBase::GravaPreferenciasUsuario()
{
    preferencias_.utilizaGerenciador = CheckUtilizaImpressaoEdoc->Checked();
    // A printer left unchosen keeps the one stored.
    if (preferencias_.utilizaGerenciador && !ComboBoxImpressoras->Text().isEmpty())
        preferencias_.impressora = ComboBoxImpressoras->Text();
    preferencias_.Grava();
}

void TF_eDocBase::FormCloseQuery(bool& canClose)
{
    // The close is never refused; a preference that cannot be stored is
    // said in the log.
    canClose = true;
    try {
        GravaPreferenciasUsuario();
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

void TF_eDocBase::FormClose(ui::CloseAction& action)
{
    TimerStandBy->SetEnabled(false);
    TimerAtualizaStatus->SetEnabled(false);
    RichProgresso->Clear();
    // The caller frees the window when its entry returns.
    action = ui::CloseAction::Hide;
}

// ------------------------------------------------------------------ lists

data::Query* TF_eDocBase::queryAtiva() const
{
    for (data::Query* q : {Q_NFe, Q_Romaneio, Q_OrdemCompra, Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe})
        if (TemLinha(q))
            return q;
    if (vIdentificador == IdentificadorNotaEntrada() && TemLinha(Q_NotasDestinadas))
        return Q_NotasDestinadas;
    return nullptr;
}

double TF_eDocBase::EmpresaAtiva() const
{
    const data::Query* q = queryAtiva();
    return q ? q->FieldByName(u"CODIGO_EMPRESA").AsFloat() : 0;
}

namespace {

data::Query* ListaDaAba(const TF_eDocBase& j)
{
    // The trip, CT-e and MDF-e tabs come beside a list; their buttons work
    // on the page the user is on.
    ui::TabSheet* ativa = j.PageControl1->ActivePage();
    if (ativa == j.TabSheetViagem)
        return j.Q_Viagem;
    if (ativa == j.TabSheetMDFe)
        return j.Q_MDFe;
    if (ativa == j.TabSheetCTe)
        return j.Q_Cte;
    if (j.TabSheetOrdemCompra->TabVisible())
        return j.Q_OrdemCompra;
    if (j.TabSheetRomaneio->TabVisible())
        return j.Q_Romaneio;
    if (j.TabSheetNFSe->TabVisible())
        return j.Q_NFSe;
    return nullptr;
}

} // namespace

void TF_eDocBase::MarcaTodos()
{
    data::Query* lista = ListaDaAba(*this);
    if (!lista)
        return;
    // Read again (its parameters kept), so that the ticks fall on what the
    // database holds now.
    lista->Close();
    lista->Open();
    if (lista == Q_Romaneio && PerguntaPrimeiras(lista->RecordCount()) &&
        ui::MessageDlg(kPerguntaPrimeiras, ui::mtConfirmation, ui::mbYesNo) == ui::mrYes) {
        MarcaPrimeiras(*lista, kMaximoNFeEnvio);
        return;
    }
    MarcaLinhas(*lista, 1);
}

void TF_eDocBase::DesmarcaTodos()
{
    if (data::Query* lista = ListaDaAba(*this))
        MarcaLinhas(*lista, 0);
}

void TF_eDocBase::InverteMarcacao()
{
    if (data::Query* lista = ListaDaAba(*this))
        InverteLinhas(*lista);
}

void TF_eDocBase::InsereSelecao(const std::vector<double>& ids)
{
    for (size_t inicio = 0; inicio < ids.size(); inicio += kBlocoSelecao) {
        const int quantos = int(std::min<size_t>(kBlocoSelecao, ids.size() - inicio));
        data::Query* q = Q_InsereSelecao;
        std::unique_ptr<data::Query> resto;
        if (quantos != kBlocoSelecao) {
            resto.reset(forms::NovaConsulta(nullptr, QStringLiteral("Q_InsereSelecaoResto"), InsercaoEmBloco(quantos)));
            q = resto.get();
        }
        for (int i = 0; i < quantos; ++i)
            q->ParamByName(QStringLiteral("N%1").arg(i)).SetAsFloat(ids[inicio + size_t(i)]);
        q->ExecSQL();
    }
}

data::Query* TF_eDocBase::selecionarNFe()
{
    // The selection list is refilled whole or not at all, in one
    // transaction of its own when the caller has none.
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
    db.InOneTransaction([&] {
        core::LimpaClausulaIn(1);
        core::LimpaClausulaIn(10);
        V_QtdeReentradaSelecionado = 0;
        if (TabSheetNFe->TabVisible() && TemLinha(Q_NFe)) {
            core::InsereClausulaIn(1, Q_NFe->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
        } else if (TabSheetNFSe->TabVisible() || TabSheetOrdemCompra->TabVisible() || TabSheetRomaneio->TabVisible()) {
            const Marcadas m = LeMarcadas(*ListaDaAba(*this));
            if (TabSheetRomaneio->TabVisible())
                V_QtdeReentradaSelecionado = m.reentregas;
            InsereSelecao(m.ids);
        }
    });
    Reabre(*Q_NFeSelecionada);
    return Q_NFeSelecionada;
}

bool TF_eDocBase::AbaRomaneio() const
{
    return TabSheetRomaneio->TabVisible();
}

bool TF_eDocBase::AbaNFSe() const
{
    return TabSheetNFSe->TabVisible();
}

void TF_eDocBase::documentosNotas()
{
    DocumentosDasNotas(*this);
}

TipoDocumento TF_eDocBase::TipoAbaAtiva() const
{
    ui::TabSheet* ativa = PageControl1->ActivePage();
    if (ativa == TabSheetCTe || ativa == TabSheetViagem)
        return TipoDocumento::CTe;
    if (ativa == TabSheetMDFe)
        return TipoDocumento::MDFe;
    if (ativa == TabSheetNFSe)
        return TipoDocumento::NFSe;
    return TipoDocumento::NFe;
}

// ------------------------------------------------------------------ tab switch

void TF_eDocBase::PosicionaImpressao(const QString& rotulo)
{
    PosicionaImpressao(rotulo, !caminhoServidor_);
}

void TF_eDocBase::PosicionaImpressao(const QString& rotulo, bool previewPrimeiro)
{
    LblDanfeDacte->SetCaption(rotulo);
    linhaImpressao_->removeWidget(btnImprime);
    linhaImpressao_->removeWidget(btnPreview);
    linhaImpressao_->insertWidget(0, previewPrimeiro ? btnPreview : btnImprime, 0, Qt::AlignTop);
    linhaImpressao_->insertWidget(1, previewPrimeiro ? btnImprime : btnPreview, 0, Qt::AlignTop);
}

void TF_eDocBase::CarregaModosTipo(TipoDocumento tipo)
{
    Label22->SetCaption(QStringLiteral("Situação SCAN"));
    switch (tipo) {
    case TipoDocumento::NFe:
        comboModo->SetItems(caminhoServidor_ ? ModosNFe(configuracao_.servicoContingencia) : ModosNFeComponente(configuracao_.uf));
        if (!caminhoServidor_ && !ServicoContingenciaComponente(configuracao_.uf).isEmpty())
            Label22->SetCaption(QStringLiteral("Situação ") + ServicoContingenciaComponente(configuracao_.uf));
        break;
    case TipoDocumento::CTe:
        comboModo->SetItems(caminhoServidor_ ? ModosCTe() : ModosCTeComponente(configuracao_.uf));
        // lblScan tells the virtual authoriser the state falls back on.
        if (!caminhoServidor_ && !cte::ServicoContingenciaCTeUF(configuracao_.uf).isEmpty())
            Label22->SetCaption(QStringLiteral("Situação ") + cte::ServicoContingenciaCTeUF(configuracao_.uf));
        break;
    case TipoDocumento::MDFe:
        comboModo->SetItems(ModosMDFe());
        break;
    case TipoDocumento::NFSe:
        comboModo->SetItems({QStringLiteral("Normal")});
        break;
    }
    comboModo->SetItemIndex(0);
    // FS-DA (second on the NF-e list of the server and on both CT-e lists)
    // stays listed, grey and out of reach, where the company does not allow
    // it.
    const bool temFsda = comboModo->Items().size() > 1 && comboModo->Items().at(1) == u"FS-DA";
    if (temFsda) {
        comboModo->SetItemColor(1, configuracao_.permiteContingenciaFSDA ? QColor() : QColor(Qt::gray));
        comboModo->SetItemEnabled(1, configuracao_.permiteContingenciaFSDA);
    }
}

void TF_eDocBase::TrocaTipoDocumento(TipoDocumento tipo, double codigoEmpresa, const QString& cnpj)
{
    if (tipoModos_ == TipoDocumento::NFe && tipo != TipoDocumento::NFe)
        itemModoNFe_ = comboModo->ItemIndex();
    Road(QStringLiteral("aba"), [&] {
        const bool outroTipo = tipo != tipoModos_;
        // The company's settings read again keep the reason the user chose.
        const QString motivo = ComboBoxMotivoContingencia->Text();
        AbreParametros(codigoEmpresa);
        ComboBoxMotivoContingencia->SetText(motivo);
        ConectaDocumento(codigoEmpresa, cnpj);
        if (outroTipo) {
            // Another kind's service: its status is asked again, not shown
            // from the last one.
            lblSefaz->SetCaption({});
            lblScan->SetCaption({});
        }
        CarregaModosTipo(tipo);
        tipoModos_ = tipo;
        if (tipo == TipoDocumento::NFe) {
            // The NF-e mode the user left with.
            comboModo->SetItemIndex(itemModoNFe_ >= 0 && itemModoNFe_ < comboModo->Items().size() ? itemModoNFe_ : 0);
            itemModo_ = comboModo->ItemIndex();
            GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() > 0);
            TrataIndicadoresContingencia();
            return;
        }
        itemModo_ = 0;
        GroupBoxMotivoContingencia->SetVisible(false);
        TrataIndicadoresContingencia();
        // The component path asks SEFAZ itself for the CT-e only.
        if (caminhoServidor_ || tipo == TipoDocumento::CTe)
            ConsultaStatusDocumento(tipo);
    });
}

void TF_eDocBase::PreparaAbaEscolhida()
{
    // Only the user's change: the openings choose their page themselves.
    if (!isVisible() || dfe_)
        return;
    ui::TabSheet* ativa = PageControl1->ActivePage();
    // Each kind's page sets its own buttons, print label and mode list.
    if (ativa == TabSheetViagem)
        AoEntrarAbaViagem();
    else if (ativa == TabSheetRomaneio)
        AoEntrarAbaRomaneio();
    else if (ativa == TabSheetMDFe)
        AoEntrarAbaMDFe();
}

void TF_eDocBase::ConsultaStatusDocumento(TipoDocumento tipo)
{
    NaoDisponivel(tipo == TipoDocumento::MDFe ? QStringLiteral("status do serviço de MDF-e pelos componentes fiscais.")
                                              : QStringLiteral("status do serviço de CT-e pelos componentes fiscais."));
}

// ------------------------------------------------------------------ dispatch

bool TF_eDocBase::AcaoPorTipo(const QString& acao)
{
    if (TipoAbaAtiva() == TipoDocumento::MDFe) {
        RoadMDFe(acao == u"envio");
        return true;
    }
    if (TipoAbaAtiva() == TipoDocumento::CTe) {
        RoadCTe(acao == u"envio");
        return true;
    }
    if (!TabSheetNFSe->TabVisible())
        return false;
    RoadNFSe(acao == u"envio");
    return true;
}

void TF_eDocBase::ExigeControle(const QString& operacao)
{
    VerificaControleDataFaturamento();
    // Without the manager's mode at opening nothing the server holds is
    // known for sure.
    if (operacoes_.semControle)
        ui::Stop(*log_,
                 QStringLiteral("Atenção! \"Não poder ser efetuado %1\"! Processo sem Controle.").arg(operacao),
                 ui::mtWarning);
}

void TF_eDocBase::EnviaDaAbaAtiva()
{
    Road(QStringLiteral("envia"), [this] {
        // On the component path a coupon is sent by its point of sale,
        // which knows the sale it belongs to.
        if (!caminhoServidor_ && TipoAbaAtiva() == TipoDocumento::NFe && FIs_NFCe()) {
            log_->Ask({.text = QStringLiteral("Atenção! Operação não permitida. O envio de documento NFC-e deve ser "
                                              "feito pelo PDV!"),
                       .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
            return;
        }
        ExigeControle(QStringLiteral("o Envio do Documento Fiscal"));
        if (!AcaoPorTipo(QStringLiteral("envio")))
            EnviaNotas();
    });
}

bool TF_eDocBase::FIs_NFCe() const
{
    return TabSheetNFe->TabVisible() && TemLinha(Q_NFe) && Q_NFe->FieldByName(u"IS_NFCE").AsInteger() == 1;
}

void TF_eDocBase::ResolveDaAbaAtiva()
{
    Road(QStringLiteral("resolve"), [this] {
        // A coupon left in processing is settled at its point of sale too.
        if (!caminhoServidor_ && TipoAbaAtiva() == TipoDocumento::NFe && FIs_NFCe()) {
            log_->Ask({.text = QStringLiteral("Atenção! Operação não permitida. Resolver documento NFC-e deve ser "
                                              "feito pelo PDV!"),
                       .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
            return;
        }
        ExigeControle(QStringLiteral("o Evento de Resolver"));
        if (!AcaoPorTipo(QStringLiteral("resolução")))
            ResolveNotas();
    });
}

void TF_eDocBase::CancelaDaAbaAtiva()
{
    Road(QStringLiteral("cancela"), [this] {
        ExigeControle(QStringLiteral("o Cancelamento do Documento Fiscal"));
        if (TipoAbaAtiva() == TipoDocumento::CTe) {
            CancelaCTe();
            return;
        }
        if (TipoAbaAtiva() == TipoDocumento::MDFe) {
            CancelaMDFe();
            return;
        }
        // The other kinds' cancellations are roads of their own.
        if (TipoAbaAtiva() != TipoDocumento::NFe && TipoAbaAtiva() != TipoDocumento::NFSe) {
            NaoDisponivel(QStringLiteral("cancelamento de documentos pelo gerenciador."));
            return;
        }
        CancelaNotas();
    });
}

void TF_eDocBase::ImprimeDocumentosDaAbaAtiva()
{
    Road(QStringLiteral("documentos"), [this] {
        switch (TipoAbaAtiva()) {
        case TipoDocumento::CTe:
            documentosCTe();
            break;
        case TipoDocumento::MDFe:
            NaoDisponivel(QStringLiteral("documentos do MDF-e pelo gerenciador."));
            break;
        default:
            documentosNotas();
        }
    });
}

void TF_eDocBase::InutilizaNumeracao()
{
    RichProgresso->Clear();
    Road(QStringLiteral("inutiliza"), [this] {
        if (TipoAbaAtiva() == TipoDocumento::MDFe) {
            log_->Ask({.text = QStringLiteral("Falta Desenvolver!"), .icon = ui::mtWarning, .buttons = ui::mbOK,
                       .unattended = ui::mrOk});
            return;
        }
        if (TipoAbaAtiva() == TipoDocumento::CTe) {
            // The manager server's CT-e voiding is a dialog of its own.
            if (caminhoServidor_) {
                const double empresa = EmpresaAtiva() != 0 ? EmpresaAtiva() : core::EmpresaAtual();
                log_->ShowModal(
                    QStringLiteral("Inutilização CTe"),
                    [&] {
                        TF_Inutilizacao_CTe dialogo(this, empresa, FEmitente_CTe);
                        return dialogo.ShowModal();
                    },
                    ui::mrCancel);
                return;
            }
            log_->Ask({.text = cte::kAvisoNormaTecnicaInutilizacaoCTe,
                       .icon = ui::mtError,
                       .buttons = ui::mbOK,
                       .unattended = ui::mrOk});
            return;
        }
        const bool servico = TabSheetNFSe->TabVisible() && PageControl1->ActivePage() == TabSheetNFSe;
        // The company of the listed documents; the session's when none is listed.
        const double empresa = EmpresaAtiva() != 0 ? EmpresaAtiva() : core::EmpresaAtual();
        log_->ShowModal(
            QStringLiteral("Inutilização"),
            [&] {
                TF_Inutilizacao_eDoc dialogo(this, empresa, servico, nfe::ComponenteNFeDaEmpresa);
                return dialogo.ShowModal();
            },
            ui::mrCancel);
    });
}

// ------------------------------------------------------------------ status and modes

int TF_eDocBase::formaEmissaoAtual() const
{
    return CodigoFormaEmissao(caminhoServidor_ ? comboModo->ItemIndex() : -1, comboModo->Text());
}

void TF_eDocBase::AtualizaStatus()
{
    const QVariant pais = core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    if (!pais.isNull() && pais.toInt() == 5860)
        return;
    Road(QStringLiteral("status"), [this] {
        switch (TipoAbaAtiva()) {
        case TipoDocumento::NFSe:
            PreparaStatusNFSe();
            return;
        case TipoDocumento::CTe:
        case TipoDocumento::MDFe:
            ConsultaStatusDocumento(TipoAbaAtiva());
            return;
        case TipoDocumento::NFe:
            break;
        }
        ConsultaStatusNFe();
    });
}

void TF_eDocBase::MudaModo()
{
    // The list closed on the mode in force (Esc, a click outside): nothing
    // was chosen, so nothing is asked.
    if (comboModo->ItemIndex() == itemModo_)
        return;
    if (TipoAbaAtiva() == TipoDocumento::MDFe) {
        MudaModoMDFe();
        return;
    }
    if (TipoAbaAtiva() == TipoDocumento::CTe) {
        MudaModoCTe();
        return;
    }
    if (!configuracao_.permiteContingenciaFSDA && comboModo->ItemIndex() == 1 &&
        (caminhoServidor_ || comboModo->Text() == u"FS-DA")) {
        comboModo->SetItemIndex(0);
        ui::MessageDlg(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), ui::mtWarning,
                       ui::mbOK);
        return;
    }
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        comboModo->SetItemIndex(itemModo_);
        return;
    }
    Road(QStringLiteral("modo"), [this] {
        const QString modo =
            caminhoServidor_ && comboModo->ItemIndex() == 1 ? QStringLiteral("FS-DA") : comboModo->Text();
        try {
            RichProgresso->Clear();
            exibirLog(QStringLiteral("Solicitando alteração de modo ..."));
            EnviaModo(modo);
            itemModo_ = comboModo->ItemIndex();
            GroupBoxMotivoContingencia->SetVisible(modo.toUpper() != u"NORMAL");
            ui::MessageDlg(MensagemModoAlterado(modo, !caminhoServidor_), ui::mtInformation, ui::mbOK);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
            ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo "
                                          "Progresso!\n") +
                               QString::fromUtf8(e.what()),
                           ui::mtError, ui::mbOK);
            // The refused mode is not the one in force.
            comboModo->SetItemIndex(itemModo_);
            GroupBoxMotivoContingencia->SetVisible(itemModo_ > 0);
            ConsultaStatusNFe();
            return;
        }
        HabilitarControleContingenciaEPEC(true);
    });
}

void TF_eDocBase::HabilitarControleContingenciaEPEC(bool habilitar)
{
    const std::optional<ControleEpec> controle = LeControleEpec(configuracao_.ativaControleEpec, configuracao_.intervaloControleEpec);
    if (!controle) {
        TimerStandBy->SetEnabled(false);
        // Warned, the timer off; the window opens all the same.
        ui::MessageDlg(kEpecSemIntervalo, ui::mtWarning, ui::mbOK);
        return;
    }
    if (controle->ativo)
        TimerStandBy->SetInterval(controle->intervaloMs);
    TimerStandBy->SetEnabled(habilitar && controle->ativo);
    if (controle->ativo)
        TrataIndicadoresContingencia();
}

void TF_eDocBase::TrataIndicadoresContingencia()
{
    // The alert counts NF-e; the CT-e and MDF-e tabs list another kind's
    // modes, so it waits for the user to come back to an NF-e tab.
    if (TipoAbaAtiva() == TipoDocumento::CTe || TipoAbaAtiva() == TipoDocumento::MDFe) {
        pnlAlerta->SetVisible(false);
        pnlAlerta->SetEnabled(false);
        return;
    }
    if (formaEmissaoAtual() != 1 || configuracao_.ativaControleEpec != 1)
        return;
    lblTextoDocumentosPendentes->SetCaption(TextoPendentesEpec(0));
    pnlAlerta->SetVisible(false);
    pnlAlerta->SetEnabled(false);
    const std::vector<QVariant> linha = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.NOTA_FISCAL N WHERE N.CODIGO_EMPRESA = :EMPRESA "
                       "AND N.CHAVE_ACESSO IS NOT NULL AND SUBSTR(N.CHAVE_ACESSO, 21, 2) = '55' "
                       "AND N.SITUACAO = 'P' AND N.FORMA_EMISSAO = 4"),
        {{"EMPRESA", EmpresaAtiva()}});
    const int pendentes = linha.empty() ? 0 : linha[0].toInt();
    lblTextoDocumentosPendentes->SetCaption(TextoPendentesEpec(pendentes));
    pnlAlerta->SetVisible(pendentes > 0);
    pnlAlerta->SetEnabled(pendentes > 0);
}

void TF_eDocBase::btnContingenciaClick()
{
    if (comboModo->Text().compare(u"Normal", Qt::CaseInsensitive) != 0) {
        ui::MessageDlg(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por "
                                      "Favor Verifique"),
                       ui::mtWarning, ui::mbOK);
        return;
    }
    Road(QStringLiteral("epec"), [this] {
        // The banner counts what the list left in EPEC, also when the list
        // ended on a failure.
        struct Recontagem {
            TF_eDocBase& janela;
            ~Recontagem()
            {
                try {
                    janela.TrataIndicadoresContingencia();
                } catch (const std::exception&) {
                }
            }
        } const recontagem{*this};
        core::Road<IListaEpec>::Get().Abre(*this, EmpresaAtiva());
    });
}

void TF_eDocBase::VerificaVencimentoCertificado(const QString& tipo)
{
    // The server path reads the date from the manager server with its mode
    // (CarregaModoAtual).
    Q_UNUSED(tipo);
    lblInfoCertificado->SetCaption({});
}

void TF_eDocBase::MostraAvisoCertificado(std::optional<QDate> validade)
{
    const QDate hoje = core::DataHoraServidor().date();
    const int dias = validade ? int(hoje.daysTo(*validade)) : 0;
    const AvisoCertificado aviso = AvisoVencimentoCertificado(validade, dias, configuracao_.diasAvisoCertificado);
    lblInfoCertificado->SetCaption(aviso.texto);
    lblInfoCertificado->SetFontColor(aviso.vermelho ? QColor(Qt::red) : QColor(Qt::black));
    lblInfoDataCertificado->SetCaption(validade ? validade->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lblInfoDataCertificado->SetFontColor(aviso.vermelho ? QColor(Qt::red) : QColor(Qt::black));
}

// ------------------------------------------------------------------ factory

namespace {

template <class Janela>
class FabricaJanela final : public IFabricaGerenciadorEdoc {
public:
    std::unique_ptr<IImplementsEdoc> Cria(const ParametrosEdoc&, int idTransportadora) override
    {
        auto janela = std::make_unique<Janela>(ui::App().MainWindow());
        janela->fncSetEmitenteCTe(idTransportadora);
        return janela;
    }
};

} // namespace

void RegistraJanelasEdoc()
{
    RegistraStatusComponentes();
    RegistraRoadsNFSe();
    core::Road<IFabricaGerenciadorEdoc>::Register(std::make_shared<FabricaJanela<TF_eDoc>>(), kGerenciadorServidor);
    core::Road<IFabricaGerenciadorEdoc>::Register(std::make_shared<FabricaJanela<TF_eDoc_Nativo>>(),
                                                  kGerenciadorComponentes);
}

namespace {
[[maybe_unused]] const bool kJanelasRegistradas = (RegistraJanelasEdoc(), true);
}

} // namespace ne::edoc::janelas
