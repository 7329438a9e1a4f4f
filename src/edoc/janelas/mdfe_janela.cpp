// The MDF-e tab of the manager windows: the manifests the caller listed (or
// those of the load list or trip on the other tabs), its layout, and on the
// server path Envia, Resolve and the mode list through the
// manifests' roads, with the issuer's manager connection (the component
// path's are in mdfe_nativo_janela.cpp).
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "edoc/janelas/construcao_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "forms/form_building.h"
#include "edoc/mdfe/roads_mdfe.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

// The columns of both lists: what the grid shows and what the MDF-e
// actions read from the current row.
const QString kColunasMDFe = QStringLiteral(
    "M.ID_MDFE, M.CODIGO_EMPRESA, NVL(M.MODELO_CODIGO_DOCUMENTO, '58') MODELO_CODIGO_DOCUMENTO, "
    "'MDF' ESPECIE, M.SERIE, M.NUMERO_MDFE, M.SITUACAO_MDFE, M.SITUACAO_FECHAMENTO, M.FORMA_EMISSAO, M.CHAVE_ACESSO, "
    "M.EMITENTE_CNPJ, M.EMITENTE_ID_ENTIDADE, M.EMITENTE_RAZAO_SOCIAL, M.SEQUENCIAL_ROMANEIO, M.ID_CTE_VIAGEM, "
    "M.DATA_EMISSAO, M.PLACA_VEICULO, M.TOTAL_VALOR_MERCADORIA_TRANSP, NVL(M.TOTAL_QUANTIDADE_CTE, 0) + "
    "NVL(M.TOTAL_QUANTIDADE_CT, 0) + NVL(M.TOTAL_QUANTIDADE_NFE, 0) + NVL(M.TOTAL_QUANTIDADE_NF, 0) "
    "TOTAL_QUANTIDADE_DOC, M.USUARIO_CRIACAO, M.USUARIO_CANCELAMENTO, M.DATA_CANCELAMENTO, "
    "SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO, "
    "SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(M.FORMA_EMISSAO), 1, 100) MODO, "
    "SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE(M.TIPO_EMITENTE), 1, 100) DESCRICAO_TIPO_EMITENTE, "
    "'' LINHA_DIGITAVEL ");

// The closed MDF-e of a load list (through its master load list, when it
// has one) or of a CT-e trip; none ticked.
const QString kSelectMDFe =
    QStringLiteral("SELECT 0 SEL, ") + kColunasMDFe +
    QStringLiteral("FROM VORNA_FIS.MDFE M WHERE M.SITUACAO_FECHAMENTO = 'F' AND (M.SEQUENCIAL_ROMANEIO = "
                   "NVL((SELECT R.SEQUENCIAL_ROMANEIO_MESTRE FROM VORNA_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = "
                   ":SEQUENCIAL_ROMANEIO), :ROMANEIO) OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM) ORDER BY M.NUMERO_MDFE");

// The closed manifests the caller put under key 16, all ticked.
const QString kSelectMDFeListados =
    QStringLiteral("SELECT 1 SEL, ") + kColunasMDFe +
    QStringLiteral("FROM VORNA_FIS.MDFE M WHERE M.ID_MDFE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI "
                   "WHERE CI.CHAVE = 16) AND M.SITUACAO_FECHAMENTO = 'F' ORDER BY M.NUMERO_MDFE");

bool TemManifesto(const data::Query* q)
{
    return q && q->Active() && !q->IsEmpty();
}

} // namespace

void TF_eDocBase::MontaAbaMDFe()
{
    Q_MDFe = forms::NovaConsulta(this, QStringLiteral("Q_MDFe"), kSelectMDFe);
    // The ticks live in the list only; nothing is written back.
    Q_MDFe->SetCachedUpdates(true);
    construcao::FormataValores(*Q_MDFe);
    DS_MDFe = forms::FonteDe(this, Q_MDFe);
    DBTVMDFe = construcao::GradeLista(TabSheetMDFe, "DBTVMDFe", DS_MDFe,
                                      {{"MODELO_CODIGO_DOCUMENTO", "Mod", 45},
                                       {"ESPECIE", "Esp", 45},
                                       {"SERIE", "Série", 45},
                                       {"NUMERO_MDFE", "Documento", 80},
                                       {"ID_MDFE", "ID", 0},
                                       {"DESCRICAO_SITUACAO", "Situação", 120},
                                       {"MODO", "Modo", 150},
                                       {"DESCRICAO_TIPO_EMITENTE", "Tipo MDFe", 390},
                                       {"EMITENTE_ID_ENTIDADE", "Entidade", 0},
                                       {"EMITENTE_RAZAO_SOCIAL", "Emitente", 200},
                                       {"PLACA_VEICULO", "Placa", 80},
                                       {"DATA_EMISSAO", "Emissão", 80},
                                       {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor Carga", 90},
                                       {"USUARIO_CRIACAO", "Usuário Criação", 110},
                                       {"TOTAL_QUANTIDADE_DOC", "Qtd Doc.", 70},
                                       {"USUARIO_CANCELAMENTO", "Usuário Cancelamento", 130},
                                       {"DATA_CANCELAMENTO", "Data Cancelamento", 120},
                                       {"CHAVE_ACESSO", "Chave Acesso", 310}});
}

void TF_eDocBase::VerificaMDFeRomaneioViagem(double sequencialRomaneio, double idViagem)
{
    Q_MDFe->Close();
    Q_MDFe->ParamByName(u"SEQUENCIAL_ROMANEIO").SetAsFloat(sequencialRomaneio);
    Q_MDFe->ParamByName(u"ROMANEIO").SetAsFloat(sequencialRomaneio);
    Q_MDFe->ParamByName(u"ID_CTE_VIAGEM").SetAsFloat(idViagem);
    Q_MDFe->Open();
    // Once shown for a load list the tab stays, empty for one without
    // manifests.
    if (TemManifesto(Q_MDFe))
        TabSheetMDFe->SetTabVisible(true);
}

void TF_eDocBase::AoEntrarAbaMDFe()
{
    Q_MDFe->Close();
    Q_MDFe->Open();
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnEncerra, btnExporta})
        c->SetVisible(true);
    // The trip tab's CT-e buttons would act on CT-e this tab does not show.
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnComprovante, btnDocumentos, btnTermoCompromisso,
                                                              btnInutiliza, BtnCertificados, btnAverbarSeguro,
                                                              btnDesfazerManifestacao})
        c->SetVisible(false);
    // The server prints a manifest without a preview.
    btnPreview->SetVisible(!caminhoServidor_);
    PosicionaImpressao(QStringLiteral("DAMDFE"), true);
    btnExportaRomaneioExcel->SetVisible(false);
    if (TemManifesto(Q_MDFe))
        TrocaTipoDocumento(TipoDocumento::MDFe, Q_MDFe->FieldByName(u"CODIGO_EMPRESA").AsFloat(),
                           Q_MDFe->FieldByName(u"EMITENTE_CNPJ").AsString());
}

void TF_eDocBase::gerenciarMDFe()
{
    MostraSomente(TabSheetMDFe);
    Panel4->SetVisible(true);
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnEncerra, btnPreview, btnExporta})
        c->SetVisible(true);
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnComprovante, btnInutiliza, btnDocumentos,
                                                              btnTermoCompromisso, BtnCertificados,
                                                              btnExportaRomaneioExcel})
        c->SetVisible(false);
    PosicionaImpressao(QStringLiteral("DAMDFE"), true);
    Q_MDFe->Close();
    Q_MDFe->SQL().SetText(kSelectMDFeListados);
    Q_MDFe->Open();
    if (!TemManifesto(Q_MDFe)) {
        ListaVazia();
        return;
    }
    const double empresa = Q_MDFe->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    AbreParametros(empresa);
    ConectaDocumento(empresa, Q_MDFe->FieldByName(u"EMITENTE_CNPJ").AsString());
    VerificaVencimentoCertificado(QStringLiteral("mdfe"));
    CarregaModosTipo(TipoDocumento::MDFe);
    tipoModos_ = TipoDocumento::MDFe;
    itemModo_ = 0;
    GroupBoxMotivoContingencia->SetVisible(false);
    ShowGerenciador();
}

void TF_eDocBase::ReselecionaMDFe(const std::vector<double>& ids)
{
    // A failure here only costs the ticks; the road's result is in the log.
    try {
        Q_MDFe->Close();
        Q_MDFe->Open();
        data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
        if (db.InTransaction())
            db.Rollback();
        MarcaNotas(*Q_MDFe, ids, QStringLiteral("ID_MDFE"));
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()));
    }
}

void TF_eDoc::RoadMDFe(bool envio)
{
    // The ticks by manifest id: series share their numbers.
    const std::vector<double> ids = LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids;
    mdfe::ContextoMDFe contexto{cliente_, *log_, mdfe::formaEmissaoMDFe(comboModo->ItemIndex()),
                                ComboBoxMotivoContingencia->Text(),
                                [this] { ConsultaStatusServidor(TipoDocumento::MDFe); }};
    habilitaBotoes(false, false);
    RichProgresso->Clear();
    const std::vector<mdfe::MDFeSelecionado> selecao = mdfe::LeMDFeSelecionados(ids);
    if (envio)
        mdfe::gerenciarEnvioMDFe(contexto, selecao);
    else
        mdfe::gerenciarResolveMDFe(contexto, selecao);
    habilitaBotoes(true, false);
    ReselecionaMDFe(ids);
}

void TF_eDoc::MudaModoMDFe()
{
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        comboModo->SetItemIndex(itemModo_);
        return;
    }
    const mdfe::FormaEmissaoMDFe forma = mdfe::formaEmissaoMDFe(comboModo->ItemIndex());
    mdfe::ContextoMDFe contexto{cliente_, *log_, forma, {}, {}};
    RichProgresso->Clear();
    try {
        mdfe::alterarModoMDFe(contexto, forma.descricao);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo "
                                      "Progresso!\n") +
                           QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
        comboModo->SetItemIndex(itemModo_);
        GroupBoxMotivoContingencia->SetVisible(itemModo_ > 0);
        ConsultaStatusServidor(TipoDocumento::MDFe);
        return;
    }
    itemModo_ = comboModo->ItemIndex();
    const bool contingencia = forma.codigo == 2;
    GroupBoxMotivoContingencia->SetVisible(contingencia);
    ui::MessageDlg(contingencia ? QStringLiteral("Modo de Emissão alterado com sucesso para Contingência \nInforme o "
                                                 "Motivo da Contingência.")
                                : QStringLiteral("Modo de Emissão alterado com sucesso para Normal"),
                   ui::mtInformation, ui::mbOK);
}

} // namespace ne::edoc::janelas
