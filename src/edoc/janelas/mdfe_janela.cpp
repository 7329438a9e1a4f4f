// The MDF-e tab of the manager windows: the manifests the caller listed,
// and on the server path Envia, Resolve and the mode list through the
// manifests' roads, with the issuer's manager connection (the component
// path's are in mdfe_nativo_janela.cpp).
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/mdfe/roads_mdfe.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

// The closed manifests the caller put under key 16, all ticked.
const QString kSelectMDFeListados = QStringLiteral(
    "SELECT 1 SEL, M.ID_MDFE, M.CODIGO_EMPRESA, NVL(M.MODELO_CODIGO_DOCUMENTO, '58') MODELO_CODIGO_DOCUMENTO, "
    "'MDF' ESPECIE, M.SERIE, M.NUMERO_MDFE, M.SITUACAO_MDFE, M.SITUACAO_FECHAMENTO, M.FORMA_EMISSAO, M.CHAVE_ACESSO, "
    "M.EMITENTE_CNPJ, M.SEQUENCIAL_ROMANEIO, M.ID_CTE_VIAGEM, M.DATA_EMISSAO, M.PLACA_VEICULO, "
    "M.TOTAL_VALOR_MERCADORIA_TRANSP, NVL(M.TOTAL_QUANTIDADE_CTE, 0) + NVL(M.TOTAL_QUANTIDADE_CT, 0) + "
    "NVL(M.TOTAL_QUANTIDADE_NFE, 0) + NVL(M.TOTAL_QUANTIDADE_NF, 0) TOTAL_QUANTIDADE_DOC, M.USUARIO_CRIACAO, "
    "M.USUARIO_CANCELAMENTO, M.DATA_CANCELAMENTO, "
    "SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO, "
    "SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(M.FORMA_EMISSAO), 1, 100) MODO, "
    "SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE(M.TIPO_EMITENTE), 1, 100) DESCRICAO_TIPO_EMITENTE, "
    "'' LINHA_DIGITAVEL FROM VORNA_FIS.MDFE M WHERE M.ID_MDFE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI "
    "WHERE CI.CHAVE = 16) AND M.SITUACAO_FECHAMENTO = 'F' ORDER BY M.NUMERO_MDFE");

bool TemManifesto(const data::Query* q)
{
    return q && q->Active() && !q->IsEmpty();
}

} // namespace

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
    PosicionaImpressao(QStringLiteral("DAMDFE"), 350);
    btnPreview->SetLeft(351);
    btnImprime->SetLeft(429);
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
