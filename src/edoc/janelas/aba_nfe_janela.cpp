// The NF-e tabs of the manager windows: the one note the caller opens, the
// notes of the load lists it listed (with their trip and manifests brought
// along) and the settlement notes of a cattle purchase order. Their lists,
// their layout and the entries that open them.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "core/u_vorna_db.h"
#include "edoc/janelas/construcao_janela.h"
#include "forms/form_building.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "core/u_vorna_export.h"
#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/mdfe/monitoramento_viagem.h"
#include "edoc/nfe/cancelamento_nfe.h"
#include "platform/util/abort.h"
#include "platform/ui/menu.h"

#include <QApplication>
#include <QClipboard>

#include <algorithm>

namespace ne::edoc::janelas {
namespace {

using construcao::Reabre;
using construcao::TemLinha;

// The note of the NF-e tab with its view row; outside the installations of
// country 5860 only what the view lets a window list.
const QString kSelectNFe = QStringLiteral(
    "SELECT 1 SEL, N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.SITUACAO, N.FORMA_EMISSAO, N.CHAVE_ACESSO, "
    "N.NUMERO_DOCUMENTO, N.SERIE, N.ID_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO, N.VALOR_TOTAL, N.ORIGEM, "
    "N.SEQUENCIAL_NOTA, N.USUARIO_CRIACAO, N.USUARIO_CANCELAMENTO, N.TIPO_DOCUMENTO, V.CNPJ_EMIT, "
    "DECODE(N.TIPO_DOCUMENTO, 1, 'Saída', 'Entrada') TIPO, "
    "SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA, "
    "SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, "
    "N.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(N.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO, "
    "N.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(N.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS') "
    "PROTOCOLO_CANCELAMENTO, DECODE(N.MODELO, '65', 1, 0) IS_NFCE "
    "FROM VORNA_NFE.NOTA_FISCAL N JOIN VORNA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
    "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND (V.VISUALIZAR = 1 OR "
    "(SELECT C.CODIGO_PAIS_EMPRESA FROM VORNA.CONFIG_VORNA C FETCH FIRST 1 ROWS ONLY) = 5860)");

// The order a note delivers is the one it is sent on behalf of, when it
// has one, else its own. An order sent again after a failed delivery
// belongs to a load list only once its first attempt was closed naming that
// load list for the redelivery; until then its note stays off the list.
QString PedidoNaLista(const QString& s, const QString& p)
{
    return QStringLiteral("(NVL(%2.REENTREGA, 0) <> 1 OR EXISTS (SELECT 1 FROM VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS CE "
                          "WHERE CE.SEQUENCIAL_PEDIDO = %2.SEQUENCIAL_PEDIDO AND CE.SEQUENCIAL_ROMANEIO_REENTREGA = "
                          "%1.SEQUENCIAL_ROMANEIO AND CE.SITUACAO = 'F'))")
        .arg(s, p);
}

// The exit notes of the load lists the caller listed under key 14, with
// whether each is a redelivery and how many redeliveries the list holds.
const QString kSelectRomaneio =
    QStringLiteral(
        "SELECT DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0) SEL, N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.SITUACAO, "
        "N.FORMA_EMISSAO, N.SERIE, N.NUMERO_DOCUMENTO, N.NOME_DEST, N.VALOR_TOTAL, N.CHAVE_ACESSO, "
        "TO_CHAR(N.DATA_SAIDA_ENTRADA, 'dd/mm/yyyy') DATA_SAIDA_ENTRADA, S.SEQUENCIAL_ROMANEIO, "
        "S.SEQUENCIAL_NOTA_SAIDA, S.SEQUENCIAL_PEDIDO, DECODE(P.REENTREGA, 1, 'Sim', 'Não') REENTREGA, "
        "(SELECT COUNT(*) FROM VORNA_MAT.NOTA_SAIDA S2 JOIN VORNA_NFE.NOTA_FISCAL N2 ON N2.ID_NOTA_FISCAL = "
        "S2.ID_NOTA_FISCAL JOIN VORNA_VEN.PEDIDO P2 ON P2.SEQUENCIAL_PEDIDO = NVL(S2.SEQ_PEDIDO_CONTA_ORDEM, "
        "S2.SEQUENCIAL_PEDIDO) "
        "WHERE S2.SEQUENCIAL_ROMANEIO IN (SELECT CI2.NUMERO FROM VORNA.CLAUSULA_IN CI2 WHERE CI2.CHAVE = 14) "
        "AND P2.REENTREGA = 1 AND ") +
    PedidoNaLista(QStringLiteral("S2"), QStringLiteral("P2")) +
    QStringLiteral(
        ") QTDE_REENTREGA, SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA, "
        "(SELECT COUNT(*) FROM VORNA_FIN.TITULO_RECEBER T JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RT "
        "ON RT.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER WHERE RT.SEQUENCIAL_NOTA_SAIDA = "
        "S.SEQUENCIAL_NOTA_SAIDA AND T.DATA_BAIXA IS NULL AND NOT EXISTS (SELECT 1 FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
        "B WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)) QUANTIDADE_BOLETOS_PENDENTES, "
        "SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, "
        "N.MODELO, N.ESPECIE, N.CATEGORIA, N.ID_ENTIDADE_DEST, ED.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, "
        "N.DATA_EMISSAO, N.USUARIO_CRIACAO CRIACAO, N.TIPO_DOCUMENTO, S.PESO_BRUTO, "
        "TR.RAZAO_SOCIAL NOME_TRANSPORTADORA, '' LINHA_DIGITAVEL, "
        "(SELECT EC.DESCRICAO FROM VORNA_FIN.ESPECIE_COBRANCA EC WHERE EC.ID_ESPECIE_COBRANCA = "
        "NVL((SELECT MAX(T.ID_ESPECIE_COBRANCA) FROM VORNA_FIN.TITULO_RECEBER T JOIN "
        "VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER "
        "WHERE RT.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA), P.ID_ESPECIE_COBRANCA)) ESPECIE_COBRANCA, "
        "(SELECT MAX(T.CODIGO_BANCO) FROM VORNA_FIN.TITULO_RECEBER T JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RT "
        "ON RT.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER WHERE RT.SEQUENCIAL_NOTA_SAIDA = "
        "S.SEQUENCIAL_NOTA_SAIDA) BANCO "
        "FROM VORNA_MAT.NOTA_SAIDA S JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
        "LEFT JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NVL(S.SEQ_PEDIDO_CONTA_ORDEM, S.SEQUENCIAL_PEDIDO) "
        "LEFT JOIN VORNA_VEN.ENTIDADE ED ON ED.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
        "LEFT JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = S.SEQUENCIAL_TRANSPORTADORA "
        "WHERE S.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 14) AND ") +
    PedidoNaLista(QStringLiteral("S"), QStringLiteral("P")) +
    QStringLiteral(" ORDER BY S.SEQUENCIAL_ROMANEIO, N.NUMERO_DOCUMENTO");

// The notes of a cattle purchase order's settlements: the entry notes of
// the settlements ("E") and the return exit note a settlement gave
// animals back on ("S").
QString ColunasOrdemCompra(const char* tipo)
{
    return QStringLiteral(
               "SELECT DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0) SEL, '%1' TIPO, N.MODELO, N.ESPECIE, N.SERIE, "
               "N.NUMERO_DOCUMENTO, SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA, "
               "SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.CATEGORIA, "
               "N.ID_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO, TO_CHAR(N.DATA_SAIDA_ENTRADA, 'dd/mm/yyyy') "
               "DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, N.USUARIO_CRIACAO CRIACAO, N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, "
               "N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO ")
        .arg(QLatin1String(tipo));
}

const QString kSelectOrdemCompra =
    ColunasOrdemCompra("E") +
    QStringLiteral("FROM VORNA_PEC.ACERTO A JOIN VORNA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.ID_ACERTO = A.ID_ACERTO "
                   "JOIN VORNA_NFE.NOTA_FISCAL N ON N.SEQUENCIAL_NOTA = ANF.SEQUENCIAL_NOTA_ENTRADA "
                   "WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO AND NVL(ANF.TIPO_NOTA, 'F') IN ('F', 'P') "
                   "UNION ") +
    ColunasOrdemCompra("S") +
    QStringLiteral("FROM VORNA_PEC.ACERTO A JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = "
                   "A.SEQ_NOTA_SAIDA_DEVOLUCAO JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
                   "WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO ORDER BY TIPO, ID_NOTA_FISCAL");

// The company asks for the ICMS collection guide of its cattle purchases
// and the order has one: its settlement notes may not be cancelled.
bool ExisteGuiaRecolhimento(double idOrdemCompra, double codigoEmpresa)
{
    const std::vector<QVariant> guia = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT NVL((SELECT P.INFORMAR_GUIA_RECOLHIMENTO FROM VORNA_PEC.PARAMETRO_ORDEM_COMPRA_GADO P "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA), 0), (SELECT COUNT(G.NUMERO_GUIA) FROM "
                       "VORNA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS G WHERE G.ID_ORDEM_COMPRA_GADO = :ORDEM) FROM DUAL"),
        {{"EMPRESA", codigoEmpresa}, {"ORDEM", idOrdemCompra}});
    return guia.size() == 2 && guia[0].toInt() == 1 && guia[1].toInt() > 0;
}

// The buttons come back however a road ends: a refusal (a Stop) or a
// failure leaves the window usable.
class BotoesDeVolta {
public:
    explicit BotoesDeVolta(TF_eDocBase& janela) : janela_(janela) { janela_.habilitaBotoes(false, false); }
    ~BotoesDeVolta() { janela_.habilitaBotoes(true, false); }
    BotoesDeVolta(const BotoesDeVolta&) = delete;
    BotoesDeVolta& operator=(const BotoesDeVolta&) = delete;

private:
    TF_eDocBase& janela_;
};

// The status shown follows the last answer: a road that could not reach
// the service (refused, no answer) leaves its failure under "Situação
// SEFAZ" instead of an old "Serviço em operação".
class StatusPelaUltimaResposta {
public:
    explicit StatusPelaUltimaResposta(TF_eDocBase& janela) : janela_(janela), antes_(janela.Log().Lines().size()) {}
    ~StatusPelaUltimaResposta()
    {
        const std::vector<ui::LogLine>& linhas = janela_.Log().Lines();
        for (std::size_t i = linhas.size(); i > antes_; --i) {
            const ui::LogLine& linha = linhas[i - 1];
            if (linha.color == ui::LogColor::Red &&
                (linha.text.contains(QStringLiteral("Falha na conexão")) ||
                 linha.text.contains(QStringLiteral("não respondeu em")))) {
                janela_.lblSefaz->SetCaption(linha.text.trimmed());
                return;
            }
        }
    }
    StatusPelaUltimaResposta(const StatusPelaUltimaResposta&) = delete;
    StatusPelaUltimaResposta& operator=(const StatusPelaUltimaResposta&) = delete;

private:
    TF_eDocBase& janela_;
    std::size_t antes_;
};

} // namespace

void TF_eDocBase::MontaAbasNFe()
{
    Q_NFe = forms::NovaConsulta(this, QStringLiteral("Q_NFe"), kSelectNFe);
    Q_NFe->SetCachedUpdates(true);
    Q_Romaneio = forms::NovaConsulta(this, QStringLiteral("Q_Romaneio"), kSelectRomaneio);
    Q_OrdemCompra = forms::NovaConsulta(this, QStringLiteral("Q_OrdemCompra"), kSelectOrdemCompra);
    // The ticks live in the lists only; nothing is written back.
    for (data::Query* lista : {Q_Romaneio, Q_OrdemCompra})
        lista->SetCachedUpdates(true);
    for (data::Query* lista : {Q_NFe, Q_Romaneio, Q_OrdemCompra})
        construcao::FormataValores(*lista);
    // Moving to another load list brings its trip and manifest along.
    Q_Romaneio->AfterScroll = [this](data::DataSet& d) {
        if (!isVisible() || d.ControlsDisabled() || d.IsEmpty())
            return;
        const double romaneio = d.FieldByName(u"SEQUENCIAL_ROMANEIO").AsFloat();
        if (romaneio == v_sequencial_romaneio_selecionado)
            return;
        v_sequencial_romaneio_selecionado = romaneio;
        CarregaViagemRomaneio(romaneio);
        VerificaMDFeRomaneioViagem(romaneio, 0);
    };
    DS_NFE = forms::FonteDe(this, Q_NFe);
    DS_Romaneio = forms::FonteDe(this, Q_Romaneio);
    DS_OrdemCompra = forms::FonteDe(this, Q_OrdemCompra);

    const auto textosNFe = construcao::CamposDoDocumento(
        TabSheetNFe, DS_NFE,
        {{"ID", "ID_NOTA_FISCAL"}, {"Tipo", "TIPO"}, {"Documento", "NUMERO_DOCUMENTO"},
         {"Entidade", "ID_ENTIDADE_DEST"}, {"Razão Social", "NOME_DEST"}, {"Data Emissão", "DATA_EMISSAO"},
         {"Valor", "VALOR_TOTAL"}, {"Chave de Acesso", "CHAVE_ACESSO"}, {"Situação", "SITUACAO_NOTA"},
         {"Modo", "MODO"}, {"Protocolo", "PROTOCOLO"}, {"Feito por", "USUARIO_CRIACAO"}},
        QStringLiteral("txtNFe"));
    txtChaveAcesso = textosNFe[7];
    auto* menuChave = new ui::PopupMenu(this, QStringLiteral("ppChaveAcesso"));
    menuChave->AddItem(QStringLiteral("CopiarChaveAcesso1"), QStringLiteral("Copiar Chave Acesso"), {},
                       [this] { copiaChaveAcesso(); });
    txtChaveAcesso->SetPopupMenu(menuChave);
    GroupCancelamento = new ui::GroupBox(TabSheetNFe, QStringLiteral("GroupCancelamento"), QStringLiteral("Cancelamento"));
    GroupCancelamento->SetBounds(8, 160, 860, 48);
    // The box's title takes its top line: the fields go under it.
    construcao::CamposDoDocumento(GroupCancelamento, DS_NFE,
                                  {{"Protocolo", "PROTOCOLO_CANCELAMENTO"}, {"Feito por", "USUARIO_CANCELAMENTO"}},
                                  QStringLiteral("txtCanc"), 22);

    DBTVRomaneio = construcao::GradeLista(TabSheetRomaneio, "DBTVRomaneio", DS_Romaneio,
                                          {{"MODELO", "Mod", 45},
                                           {"ESPECIE", "Esp", 45},
                                           {"SERIE", "Série", 45},
                                           {"NUMERO_DOCUMENTO", "Documento", 80},
                                           {"SEQUENCIAL_ROMANEIO", "Romaneio", 75},
                                           {"SITUACAO_NOTA", "Situação", 120},
                                           {"MODO", "Modo", 150},
                                           {"SEQUENCIAL_PEDIDO", "Pedido", 75},
                                           {"REENTREGA", "Reentrega", 75},
                                           {"CODIGO_ENTIDADE_DEST", "Destinatário", 85},
                                           {"NOME_DEST", "Razão Social", 200},
                                           {"DATA_EMISSAO", "Emissão", 80},
                                           {"DATA_SAIDA_ENTRADA", "Movimento", 80},
                                           {"VALOR_TOTAL", "Valor Total", 90},
                                           {"ESPECIE_COBRANCA", "Esp. Cob", 110},
                                           {"BANCO", "Banco", 55},
                                           {"CATEGORIA", "Categoria", 70},
                                           {"CRIACAO", "Usuário Criação", 110},
                                           {"QUANTIDADE_BOLETOS_PENDENTES", "Boletos Pendentes", 110},
                                           {"ID_NOTA_FISCAL", "ID", 0},
                                           {"CHAVE_ACESSO", "Chave de Acesso", 310},
                                           {"PESO_BRUTO", "Peso Bruto", 85},
                                           {"NOME_TRANSPORTADORA", "Transportadora", 200}});
    DBTVOrdemCompra = construcao::GradeLista(TabSheetOrdemCompra, "DBTVOrdemCompra", DS_OrdemCompra,
                                             {{"TIPO", "Tipo", 40},
                                              {"MODELO", "Mod", 45},
                                              {"ESPECIE", "Esp", 45},
                                              {"SERIE", "Série", 45},
                                              {"NUMERO_DOCUMENTO", "Documento", 80},
                                              {"SITUACAO_NOTA", "Situação", 120},
                                              {"MODO", "Modo", 150},
                                              {"CATEGORIA", "Categoria", 70},
                                              {"ID_ENTIDADE_DEST", "Fornecedor", 80},
                                              {"NOME_DEST", "Razão Social", 220},
                                              {"DATA_EMISSAO", "Emissão", 80},
                                              {"DATA_SAIDA_ENTRADA", "Movimento", 80},
                                              {"VALOR_TOTAL", "Valor Total", 90},
                                              {"CRIACAO", "Usuário Criação", 110},
                                              {"ID_NOTA_FISCAL", "ID", 0},
                                              {"CHAVE_ACESSO", "Chave Acesso", 310}});
    btnObservacoesRomaneio = construcao::BotaoObservacoes(TabSheetRomaneio, "btnObservacoesRomaneio");
    btnObservacoesCompraGado = construcao::BotaoObservacoes(TabSheetOrdemCompra, "btnObservacoesCompraGado");
    btnObservacoesRomaneio->OnClick = [this] { observacoes(); };
    btnObservacoesCompraGado->OnClick = [this] { observacoes(); };
    CriaBotaoDesfazerFaturamento();
}

TNFe TF_eDocBase::gerenciarNFe(int idNotaFiscal)
{
    TNFe resultado;
    MostraSomente(TabSheetNFe);
    btnExportaRomaneioExcel->SetVisible(false);
    Panel4->SetVisible(false);
    btnComprovante->SetVisible(true);
    Reabre(*Q_NFe, u"ID_NOTA_FISCAL", idNotaFiscal);
    dfe_ = AbreNotaDestinada(idNotaFiscal);
    const auto lerResultado = [&] {
        if (TemLinha(Q_NFe)) {
            resultado.id_nota = int(Q_NFe->FieldByName(u"ID_NOTA_FISCAL").AsInteger());
            resultado.situacao = Q_NFe->FieldByName(u"SITUACAO").AsString();
            resultado.descricao_situacao = Q_NFe->FieldByName(u"SITUACAO_NOTA").AsString();
        }
    };
    if (!TemLinha(Q_NFe) && !dfe_)
        AvisoNadaEncontrado();
    if (dfe_) {
        MostraNotaDestinada();
        ShowGerenciador();
        lerResultado();
    } else if (TemLinha(Q_NFe)) {
        GroupCancelamento->SetVisible(Q_NFe->FieldByName(u"SITUACAO").AsString() == u"C");
        const double empresa = Q_NFe->FieldByName(u"CODIGO_EMPRESA").AsFloat();
        PreparaNFe(empresa);
        V_ExistGuiaRecolhimento = false;
        if (Q_NFe->FieldByName(u"ORIGEM").AsString() == u"FE") {
            const std::vector<QVariant> ordem = forms::PrimeiraLinhaDosNomeados(
                QStringLiteral("SELECT A.ID_ORDEM_COMPRA_GADO FROM VORNA_PEC.ACERTO A JOIN VORNA_PEC.ACERTO_NOTA_FISCAL "
                               "ANF ON ANF.ID_ACERTO = A.ID_ACERTO WHERE ANF.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                {{"NOTA", Q_NFe->FieldByName(u"SEQUENCIAL_NOTA").Value()}});
            if (!ordem.empty() && !ordem[0].isNull())
                V_ExistGuiaRecolhimento = ExisteGuiaRecolhimento(ordem[0].toDouble(), empresa);
        }
        ShowGerenciador();
        lerResultado();
    } else {
        ListaVazia();
    }
    V_ExistGuiaRecolhimento = false;
    return resultado;
}

void TF_eDocBase::AoEntrarAbaRomaneio()
{
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnComprovante, btnDocumentos, btnTermoCompromisso,
                                                              btnPreview, btnExporta, btnInutiliza})
        c->SetVisible(true);
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{btnEncerra, BtnCertificados, btnAverbarSeguro, btnDesfazerManifestacao})
        c->SetVisible(false);
    // The load list's notes print as DANFE on both roads.
    PosicionaImpressao(QStringLiteral("DANFE"));
    btnExportaRomaneioExcel->SetVisible(true);
    if (TemLinha(Q_Romaneio))
        TrocaTipoDocumento(TipoDocumento::NFe, Q_Romaneio->FieldByName(u"CODIGO_EMPRESA").AsFloat(), {});
}

void TF_eDocBase::gerenciarRomaneio()
{
    MostraSomente(TabSheetRomaneio);
    btnExportaRomaneioExcel->SetVisible(true);
    btnComprovante->SetVisible(true);
    Panel4->SetVisible(true);
    struct LimpaChave14 {
        ~LimpaChave14()
        {
            try {
                core::LimpaClausulaIn(14);
            } catch (...) {
            }
        }
    } limpa;
    Reabre(*Q_Romaneio);
    if (!TemLinha(Q_Romaneio))
        return;
    PreparaNFe(Q_Romaneio->FieldByName(u"CODIGO_EMPRESA").AsFloat());
    v_sequencial_romaneio_selecionado = Q_Romaneio->FieldByName(u"SEQUENCIAL_ROMANEIO").AsFloat();
    CarregaViagemRomaneio(v_sequencial_romaneio_selecionado);
    VerificaMDFeRomaneioViagem(v_sequencial_romaneio_selecionado, 0);
    ShowGerenciador();
}

void TF_eDocBase::gerenciarOrdemCompra(int idOrdemCompra)
{
    MostraSomente(TabSheetOrdemCompra);
    btnExportaRomaneioExcel->SetVisible(false);
    btnComprovante->SetVisible(false);
    DBTVOrdemCompra->Columns(1).SetVisible(false);
    Reabre(*Q_OrdemCompra, u"ID_ORDEM_COMPRA_GADO", idOrdemCompra);
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
    Panel4->SetVisible(true);
    if (TemLinha(Q_OrdemCompra)) {
        const double empresa = Q_OrdemCompra->FieldByName(u"CODIGO_EMPRESA").AsFloat();
        PreparaNFe(empresa);
        // A slaughter day closed in the SIGSIF assessment keeps the order's
        // notes from being cancelled.
        const std::vector<QVariant> sigsif = forms::PrimeiraLinhaDosNomeados(
            QStringLiteral("SELECT COUNT(LA.ID_LOTE_ABATE) FROM VORNA_PEC.ACERTO A "
                           "JOIN VORNA_PEC.ACERTO_LOTE AL ON AL.ID_ACERTO = A.ID_ACERTO "
                           "JOIN VORNA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = AL.ID_LOTE_ABATE "
                           "JOIN VORNA_PCP.SIGSIF_APURACAO_ABATE S ON S.DATA_ABATE = LA.DATA "
                           "JOIN VORNA_PCP.SIGSIF_APURACAO_ABATE_LOTE SL ON SL.ID_SIGSIF_APURACAO_ABATE = "
                           "S.ID_SIGSIF_APURACAO_ABATE AND SL.ID_LOTE_ABATE = LA.ID_LOTE_ABATE "
                           "WHERE A.ID_ORDEM_COMPRA_GADO = :ORDEM AND S.FECHAMENTO_DATA IS NOT NULL "
                           "AND NVL(S.SITUACAO, 'X') <> 'A'"),
            {{"ORDEM", idOrdemCompra}});
        V_ValidaSigSifApuracaoFechamentoAbate = !sigsif.empty() && sigsif[0].toInt() > 0;
        V_ExistGuiaRecolhimento = ExisteGuiaRecolhimento(idOrdemCompra, empresa);
        ShowGerenciador();
    } else {
        AvisoNadaEncontrado();
        ListaVazia();
    }
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
}

void TF_eDocBase::VerificaControleDataFaturamento()
{
    if (TabSheetRomaneio->TabVisible() && operacoes_.dataFaturamento.Ativo()) {
        // The billing day's control row is the same for every note: read
        // once, at the first note sent in normal mode.
        bool controleLido = false;
        std::optional<QString> situacaoControle;
        for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next()) {
            if (Q_Romaneio->FieldByName(u"FORMA_EMISSAO").AsInteger() != 1)
                continue;
            if (!controleLido) {
                situacaoControle = operacoes_.dataFaturamento.SituacaoDoDia();
                controleLido = true;
            }
            const Recusas r = VerificaDataFaturamento(situacaoControle, operacoes_.dataFaturamento.data,
                                                      Q_Romaneio->FieldByName(u"DATA_SAIDA_ENTRADA").AsString());
            if (!r.isEmpty())
                Stop(*log_, r.join(u'\n'));
        }
    }
}

void TF_eDocBase::EnviaNotas()
{
    data::Query* selecao = selecionarNFe();
    const Recusas recusas = ValidaSelecaoNFe(*selecao, OperacaoNFe::Envio, formaEmissaoAtual(),
                                             ComboBoxMotivoContingencia->Text());
    if (!recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    const nfe::PedidoNFe pedido = PedidoNFe(*selecao);
    const BotoesDeVolta botoes(*this);
    const StatusPelaUltimaResposta status(*this);
    try {
        EnviaNFe(pedido);
    } catch (...) {
        ReselecionaNotas(pedido.idsNotas);
        throw;
    }
    ReselecionaNotas(pedido.idsNotas);
    // The EPEC banner follows the notes that left processing.
    TrataIndicadoresContingencia();
}

void TF_eDocBase::ResolveNotas()
{
    data::Query* selecao = selecionarNFe();
    const Recusas recusas = ValidaSelecaoNFe(*selecao, OperacaoNFe::Resolve, formaEmissaoAtual(), {});
    if (!recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    const nfe::PedidoNFe pedido = PedidoNFe(*selecao);
    const BotoesDeVolta botoes(*this);
    const StatusPelaUltimaResposta status(*this);
    try {
        ResolveNFe(pedido);
    } catch (...) {
        ReselecionaNotas(pedido.idsNotas);
        throw;
    }
    ReselecionaNotas(pedido.idsNotas);
    // The EPEC banner follows the notes that left processing.
    TrataIndicadoresContingencia();
}

void TF_eDocBase::ResolveNotasEpec(const std::vector<double>& idsNotas)
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
    db.InOneTransaction([&] {
        core::LimpaClausulaIn(1);
        core::LimpaClausulaIn(10);
        InsereSelecao(idsNotas);
    });
    Reabre(*Q_NFeSelecionada);
    const Recusas recusas = ValidaSelecaoNFe(*Q_NFeSelecionada, OperacaoNFe::Resolve, formaEmissaoAtual(), {});
    if (!recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    ResolveNFe(PedidoNFe(*Q_NFeSelecionada));
}

nfe::PedidoNFe TF_eDocBase::PedidoNFe(data::Query& selecao) const
{
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = EmpresaAtiva();
    pedido.caminhoServidor = caminhoServidor_;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        pedido.idsNotas.push_back(selecao.FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    pedido.aba = TabSheetRomaneio->TabVisible()     ? nfe::AbaNFe::Romaneio
                 : TabSheetOrdemCompra->TabVisible() ? nfe::AbaNFe::OrdemCompra
                                                     : nfe::AbaNFe::NFe;
    if (pedido.aba == nfe::AbaNFe::Romaneio)
        pedido.sequencialRomaneio = v_sequencial_romaneio_selecionado;
    pedido.forma = {formaEmissaoAtual(), comboModo->Text()};
    pedido.motivoContingencia = ComboBoxMotivoContingencia->Text();
    pedido.ambiente = lblAmbiente->Caption();
    // The printer only while the user prints through the manager and chose
    // one other than its default (the first).
    if (CheckUtilizaImpressaoEdoc->Checked() && ComboBoxImpressoras->ItemIndex() > 0)
        pedido.impressora = ComboBoxImpressoras->Text();
    return pedido;
}

void TF_eDocBase::ReselecionaNotas(const std::vector<double>& ids)
{
    // A failure here only costs the ticks; the road's own result is in the
    // log already.
    try {
        data::Query* lista = queryAtiva();
        if (!lista)
            return;
        lista->Close();
        lista->Open();
        MarcaNotas(*lista, ids);
        if (lista == Q_NFe && TemLinha(Q_NFe))
            GroupCancelamento->SetVisible(Q_NFe->FieldByName(u"SITUACAO").AsString() == u"C");
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()));
    }
}

void TF_eDocBase::CancelaNotas()
{
    // Service notes go through the manager server on both windows.
    const bool servico = TabSheetNFSe->TabVisible();
    data::Query* selecao = selecionarNFe();
    const CancelamentoNFe checagem = VerificaSelecaoCancelamento(
        *selecao, formaEmissaoAtual(), {V_ValidaSigSifApuracaoFechamentoAbate, V_ExistGuiaRecolhimento});
    for (const QString& aviso : checagem.avisos)
        log_->Ask({.text = aviso, .icon = ui::mtInformation, .buttons = ui::mbOK, .unattended = ui::mrOk});
    if (!checagem.recusas.isEmpty())
        Stop(*log_, checagem.recusas.join(u'\n'), ui::mtWarning);
    if (log_->Ask({.text = QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;
    nfe::PedidoCancelamentoNFe pedido;
    pedido.codigoEmpresa = EmpresaAtiva();
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const double id = selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat();
        if (std::find(checagem.deixadasDeFora.begin(), checagem.deixadasDeFora.end(), id) ==
            checagem.deixadasDeFora.end())
            pedido.idsNotas.push_back(id);
    }
    log_->ShowModal(
        QStringLiteral("Cancelamento"),
        [&] {
            TF_eDocNFeCancelamento dialogo(
                this, {nfe::DocumentosCancelamento(pedido.idsNotas), TabSheetRomaneio->TabVisible()});
            const int resultado = dialogo.ShowModal();
            pedido.resposta = dialogo.Resposta();
            return resultado;
        },
        ui::mrCancel);
    if (!pedido.resposta.confirmado)
        return;
    const BotoesDeVolta botoes(*this);
    try {
        if (servico)
            nfe::CancelarNFSe(pedido, *log_);
        else
            CancelaNFe(pedido);
    } catch (...) {
        ReselecionaNotas(pedido.idsNotas);
        throw;
    }
    if (!servico)
        mdfe::MonitoramentoAposCancelamentoNFe(int(pedido.codigoEmpresa), pedido.idsNotas, *log_);
    ReselecionaNotas(pedido.idsNotas);
}

void TF_eDocBase::copiaChaveAcesso()
{
    if (TemLinha(Q_NFe))
        QApplication::clipboard()->setText(Q_NFe->FieldByName(u"CHAVE_ACESSO").AsString());
}

void TF_eDocBase::CarregaViagemRomaneio(double sequencialRomaneio)
{
    const std::vector<QVariant> viagem = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT VP.ID_CTE_VIAGEM FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP JOIN VORNA_MAT.NOTA_SAIDA S "
                       "ON S.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA JOIN VORNA_FIS.CTE C ON C.ID_CTE = "
                       "VP.ID_CTE WHERE S.SEQUENCIAL_ROMANEIO = :ROMANEIO ORDER BY VP.ID_CTE_VIAGEM "
                       "FETCH FIRST 1 ROWS ONLY"),
        {{"ROMANEIO", sequencialRomaneio}});
    if (viagem.empty() || viagem[0].isNull())
        return;
    v_id_viagem_romaneio = viagem[0].toDouble();
    v_sequencial_romaneio_viagem = sequencialRomaneio;
    Reabre(*Q_Viagem, u"SEQUENCIAL_ROMANEIO", sequencialRomaneio);
    if (TemLinha(Q_Viagem))
        TabSheetViagem->SetTabVisible(true);
}

void TF_eDocBase::btnExportaRomaneioExcelClick()
{
    if (!TemLinha(Q_Romaneio))
        return;
    Road(QStringLiteral("excel"), [this] { core::ExportaGridExcel(*DBTVRomaneio); });
}

} // namespace ne::edoc::janelas
