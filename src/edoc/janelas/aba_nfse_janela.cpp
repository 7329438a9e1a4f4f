// The NFS-e tab of the manager windows: the service notes the caller
// listed, their layout, the entry that opens them, and Envia and Resolve
// handing the ticked notes to the kernel's roads (registered in
// roads_nfse_janela.cpp).
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/road_registry.h"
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

namespace ne::edoc::janelas {
namespace {

using construcao::Reabre;
using construcao::TemLinha;

// The service notes the caller listed under its key.
const QString kSelectNFSe = QStringLiteral(
    "SELECT DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0) SEL, N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.SITUACAO, "
    "N.NUMERO_DOCUMENTO, N.NOME_DEST, N.VALOR_TOTAL, "
    "SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA "
    "FROM VORNA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL IN "
    "(SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = :ID_NOTA_FISCAL) ORDER BY N.NUMERO_DOCUMENTO");

} // namespace

void TF_eDocBase::MontaAbaNFSe()
{
    Q_NFSe = forms::NovaConsulta(this, QStringLiteral("Q_NFSe"), kSelectNFSe);
    // The ticks live in the list only; nothing is written back.
    Q_NFSe->SetCachedUpdates(true);
    construcao::FormataValores(*Q_NFSe);
    DS_NFSe = forms::FonteDe(this, Q_NFSe);
    DBTVNFSe = construcao::GradeLista(TabSheetNFSe, "DBTVNFSe", DS_NFSe,
                                      {{"ID_NOTA_FISCAL", "ID", 70},
                                       {"NUMERO_DOCUMENTO", "Documento", 80},
                                       {"NOME_DEST", "Razão Social", 220},
                                       {"VALOR_TOTAL", "Valor", 90},
                                       {"SITUACAO_NOTA", "Situação", 160}});
}

void TF_eDocBase::gerenciarNFSe(int chaveClausulaIn)
{
    MostraSomente(TabSheetNFSe);
    btnExportaRomaneioExcel->SetVisible(false);
    btnComprovante->SetVisible(false);
    Reabre(*Q_NFSe, u"ID_NOTA_FISCAL", chaveClausulaIn);
    Panel4->SetVisible(true);
    if (!TemLinha(Q_NFSe)) {
        ListaVazia();
        return;
    }
    AbreParametros(Q_NFSe->FieldByName(u"CODIGO_EMPRESA").AsFloat());
    if (!CaminhoPapel(0))
        VerificaVencimentoCertificado(QStringLiteral("nfse"));
    comboModo->SetItems({QStringLiteral("Normal")});
    comboModo->SetItemIndex(0);
    ShowGerenciador();
}

void TF_eDocBase::PreparaStatusNFSe()
{
    if (!btnAtualizaStatus->Enabled())
        return;
    // The city's service has no status to ask: the tab shows production in
    // its only mode.
    btnAtualizaStatus->SetEnabled(false);
    pnlStatusComunicacaoManager->SetVisible(false);
    lblAmbiente->SetCaption(QStringLiteral("Produção"));
    comboModo->SetItemIndex(0);
    comboModo->SetEnabled(false);
    itemModo_ = 0;
    GroupBoxMotivoContingencia->SetVisible(false);
    lblSefaz->SetCaption(QStringLiteral("-"));
    lblScan->SetCaption(QStringLiteral("-"));
    TimerAtualizaStatus->SetEnabled(false);
}

void TF_eDocBase::RoadNFSe(bool envio)
{
    // The kernel's road checks the service notes itself (typing, at most
    // 50) and warns.
    data::Query* selecao = selecionarNFe();
    std::vector<double> ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    if (!ids.empty())
        PreparaStatusNFSe();
    habilitaBotoes(false, false);
    if (envio) {
        // The printer only while the user prints through the manager and
        // chose one other than its default (the first).
        const QString impressora = CheckUtilizaImpressaoEdoc->Checked() && ComboBoxImpressoras->ItemIndex() > 0
                                       ? ComboBoxImpressoras->Text()
                                       : QString();
        core::Road<IRoadsNFSeJanela>::Get().Envia(ids, EmpresaAtiva(), impressora, *log_);
    } else {
        core::Road<IRoadsNFSeJanela>::Get().Resolve(ids, EmpresaAtiva(), *log_);
    }
    habilitaBotoes(true, false);
    Reabre(*Q_NFSe, u"ID_NOTA_FISCAL", Q_NFSe->ParamByName(u"ID_NOTA_FISCAL").Value());
}

} // namespace ne::edoc::janelas
