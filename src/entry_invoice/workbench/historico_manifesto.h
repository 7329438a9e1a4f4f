#pragma once
// "Histórico de Manifestação do Destinatário": the events recorded for one
// document, newest first, with the full answer of the service of the one
// chosen. What is typed into the grid stays on screen: the history is never
// changed here.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class DBMemo;
}

namespace ne::entry_invoice {

class TF_HistoricoManifesto : public forms::TF_DetailGrid5 {
public:
    explicit TF_HistoricoManifesto(QWidget* owner = nullptr);

    // Opened from the invoices tab the form offers "&Sincronizar", which
    // reads the history again; from the inbox it only shows it.
    static void Mostra(QWidget* owner, const QString& chave, bool sincronizar);

    data::Query* Q_Historico;
    data::DataSource* DS_Historico;
    ui::DBGrid* grdHistorico;
    ui::Panel* pnRetorno;
    ui::DBMemo* mmRetorno;

    void Abre(const QString& chave);
    void B_GravaClick() override;
};

} // namespace ne::entry_invoice
