#include "entry_invoice/workbench/historico_manifesto.h"

#include "core/data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

namespace ne::entry_invoice {
namespace {

// The events as the inbox names them; a cancelled disagreement has no name
// of its own in the history.
const QString kSelectHistorico = QStringLiteral(
    "SELECT H.*, CASE WHEN H.EVENTO IN ('1', 'CO') THEN 'Confirmação da Operação' "
    "WHEN H.EVENTO IN ('2', 'CC') THEN 'Ciência da Operação' WHEN H.EVENTO IN ('3', 'DO') THEN 'Desconhecimento' "
    "WHEN H.EVENTO IN ('4', 'OR') THEN 'Operação não Realizada' WHEN H.EVENTO = 'X' THEN 'Desacordo' END DESCR_EVENTO "
    "FROM VORNA_NFE.HISTORICO_MANIFESTO H WHERE H.CHAVE_ACESSO = :CHAVE "
    "ORDER BY H.DATA_EVENTO DESC, H.ID_HISTORICO_MANIFESTO DESC");

} // namespace

TF_HistoricoManifesto::TF_HistoricoManifesto(QWidget* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_HistoricoManifesto"))
{
    SetCaption(QStringLiteral("Histórico de Manifestação do Destinatário"));
    resize(990, 520);
    B_Novo->SetVisible(false);
    B_Grava->SetCaption(QStringLiteral("&Sincronizar"));
    B_Grava->SetHint(QStringLiteral("Envia Ciencia da Operação para verificar situação da nota"));

    Q_Historico = new data::Query(this);
    Q_Historico->setObjectName(QStringLiteral("Q_Historico"));
    Q_Historico->SetDatabaseName(core::AliasBanco());
    Q_Historico->SQL().SetText(kSelectHistorico);
    // Edits of the grid are kept in memory and never applied.
    Q_Historico->SetCachedUpdates(true);
    DS_Historico = new data::DataSource(this);
    DS_Historico->SetDataSet(Q_Historico);

    // Docked from the bottom in this order: the answer, then its title.
    mmRetorno = new ui::DBMemo(this, QStringLiteral("mmRetorno"), DS_Historico, QStringLiteral("WEBSERVICE_RETORNO"));
    mmRetorno->SetAlign(ui::Align::Bottom);
    mmRetorno->SetHeight(180);
    mmRetorno->SetReadOnly(true);
    mmRetorno->SetFixedPitch(true);
    pnRetorno = new ui::Panel(this, QStringLiteral("pnRetorno"));
    pnRetorno->SetCaption(QStringLiteral("   Retorno Web Service"));
    pnRetorno->SetAlign(ui::Align::Bottom);
    pnRetorno->SetHeight(22);

    grdHistorico = new ui::DBGrid(this, QStringLiteral("grdHistorico"), DS_Historico);
    grdHistorico->SetAlign(ui::Align::Client);
    grdHistorico->AddColumn(QStringLiteral("CHAVE_ACESSO"), QStringLiteral("Chave"), 370);
    grdHistorico->AddColumn(QStringLiteral("DESCR_EVENTO"), QStringLiteral("Evento"), 170);
    grdHistorico->AddColumn(QStringLiteral("DATA_EVENTO"), QStringLiteral("Data Evento"), 150)
        .SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    grdHistorico->AddColumn(QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 90);
    grdHistorico->AddColumn(QStringLiteral("JUSTIFICATIVA"), QStringLiteral("Justificativa"), 200);
}

void TF_HistoricoManifesto::Mostra(QWidget* owner, const QString& chave, bool sincronizar)
{
    ui::FormPtr<TF_HistoricoManifesto> form(ui::Form::Create<TF_HistoricoManifesto>(owner));
    form->B_Grava->SetVisible(sincronizar);
    form->Abre(chave);
    form->ShowModal();
}

void TF_HistoricoManifesto::Abre(const QString& chave)
{
    Q_Historico->Close();
    Q_Historico->ParamByName(u"CHAVE").SetAsString(chave);
    Q_Historico->Open();
}

// Reads the history again; nothing is sent from here.
void TF_HistoricoManifesto::B_GravaClick()
{
    Abre(Q_Historico->ParamByName(u"CHAVE").AsString());
}

} // namespace ne::entry_invoice
