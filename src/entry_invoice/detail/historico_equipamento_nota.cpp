/*
 * Builds the equipment history tab of the invoice form: the query with its update statements, the
 * read-only grid, three buttons and the edit dialog. Rows are changed only through the dialog,
 * which shares the tab's data source, and the query's own events supply the keys of a new row and
 * refuse an asset the invoice has no cost row for. Each button action ends in Reabre, so the grid
 * shows what the database holds.
 */
#include "entry_invoice/detail/historico_equipamento_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/historico_equipamento_dialogo.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

// The order of creation matters: the grid and the dialog both receive DS_HistoricoEquip, so the
// query and its source must exist before them.
HistoricoEquipamentoNota::HistoricoEquipamentoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    // The LEFT JOIN keeps a history row in the grid even when its asset is not found in BEM; code
    // and description are then null.
    Q_HistoricoEquip = forms::NovaConsulta(&form, QStringLiteral("Q_HistoricoEquip"),
                                    QStringLiteral("SELECT H.*, B.CODIGO_BEM, B.DESCRICAO, SUBSTR(H.OBSERVACOES, 1, 50) "
                                                   "OBSERVACAO FROM VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO H "
                                                   "LEFT JOIN VORNA_FIS.BEM B ON B.ID_BEM = H.ID_BEM "
                                                   "WHERE H.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                                   "ORDER BY H.ID_HISTORICO_NOTA_EQUIPAMENTO"));
    Q_HistoricoEquip->SetCachedUpdates(true);
    // The select joins BEM and adds a computed column, so the writing statements name just the
    // table's own columns. The update leaves the invoice key alone: a row can change its asset,
    // not its invoice. The OLD_ parameter finds the row by the key it had when it was read.
    forms::Atualizacao(*Q_HistoricoEquip,
                QStringLiteral("INSERT INTO VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO (ID_HISTORICO_NOTA_EQUIPAMENTO, "
                               "SEQUENCIAL_NOTA_ENTRADA, ID_BEM, OBSERVACOES) VALUES (:ID_HISTORICO_NOTA_EQUIPAMENTO, "
                               ":SEQUENCIAL_NOTA_ENTRADA, :ID_BEM, :OBSERVACOES)"),
                QStringLiteral("UPDATE VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO SET ID_BEM = :ID_BEM, OBSERVACOES = "
                               ":OBSERVACOES WHERE ID_HISTORICO_NOTA_EQUIPAMENTO = :OLD_ID_HISTORICO_NOTA_EQUIPAMENTO"),
                QStringLiteral("DELETE FROM VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO WHERE ID_HISTORICO_NOTA_EQUIPAMENTO = "
                               ":OLD_ID_HISTORICO_NOTA_EQUIPAMENTO"));
    DS_HistoricoEquip = forms::FonteDe(&form, Q_HistoricoEquip);
    // Both keys are set as soon as the row is inserted, before the user types. The sequence number
    // is drawn at that moment, so a row given up later leaves a gap in the numbering.
    Q_HistoricoEquip->AfterInsert = [this](data::DataSet& q) {
        q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        q.FieldByName(u"ID_HISTORICO_NOTA_EQUIPAMENTO")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_HISTORICO_NOTA_EQUIPAMENTO")));
    };
    // Only an asset the invoice's items were charged to has a history here.
    Q_HistoricoEquip->BeforePost = [this](data::DataSet& q) {
        // Checked again at the post although DBEdit4Exit checks the typed code, because a row can
        // be posted with no asset at all. A null ID_BEM equals nothing in SQL, so no row comes
        // back, the scalar is null and the post is refused.
        if (Escalar(QStringLiteral("SELECT O.ID_BEM FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O "
                                   "WHERE O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND O.ID_BEM = :ID_BEM"),
                    {{"SEQUENCIAL_NOTA_ENTRADA", form_.Chave()}, {"ID_BEM", q.FieldByName(u"ID_BEM").Value()}})
                .isNull()) {
            ui::MessageDlg(QStringLiteral("Bem Inválido! Não existe lançamentos para o mesmo nesta nota !"),
                           ui::mtInformation, ui::mbOK);
            // The dialog is created further down in this constructor; the pointer is read only
            // when a row is posted, by which time it is set.
            ui::DBEdit* bem = F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo->DBEdit4;
            if (bem->CanFocus())
                bem->SetFocus();
            ne::Abort();
        }
        q.FieldByName(u"OBSERVACAO").SetValue(q.FieldByName(u"OBSERVACOES").AsString().left(40));
    };

    QWidget* aba = form.tbsHistoricoBem;
    // Buttons are 80 wide with a gap of 4, so each x is the previous one plus 84: 4, 88, 172.
    const auto botao = [aba](const char* nome, const char* texto, int x) {
        auto* b = new ui::SpeedButton(aba, QString::fromLatin1(nome), QString::fromLatin1(texto),
                                      QStringLiteral("%1 registro ").arg(QString::fromLatin1(texto)));
        b->SetBounds(x, 4, 80, 22);
        return b;
    };
    b_AdicionaHistorico = botao("b_AdicionaHistorico", "Adiciona", 4);
    b_ModificaHist = botao("b_ModificaHist", "Modifica", 88);
    b_ExcluiHistorico = botao("b_ExcluiHistorico", "Exclui", 172);
    view_HistoricoEquip = new ui::DBGrid(aba, QStringLiteral("view_HistoricoEquip"), DS_HistoricoEquip);
    view_HistoricoEquip->SetBounds(4, 30, 1160, 200);
    view_HistoricoEquip->SetReadOnly(true);
    view_HistoricoEquip->AddColumn(QStringLiteral("CODIGO_BEM"), QStringLiteral("Bem"), 100);
    view_HistoricoEquip->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300);
    view_HistoricoEquip->AddColumn(QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), 400);
    F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo =
        new TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo(form, DS_HistoricoEquip);
    b_AdicionaHistorico->OnClick = [this] {
        if (!b_AdicionaHistorico->Enabled())
            return;
        // The header is saved first because the new row refers to the invoice by its key; Reabre
        // then loads the rows for that key before the dialog inserts into the query.
        GravaCabecalho(form_);
        Reabre();
        F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo->NovoRegistro(*Q_HistoricoEquip);
        Reabre();
    };
    // An empty list has no current row to edit, so the click does nothing; the delete button
    // follows the same rule.
    b_ModificaHist->OnClick = [this] {
        if (!b_ModificaHist->Enabled() || Q_HistoricoEquip->IsEmpty())
            return;
        F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo->AlteraRegistro(*Q_HistoricoEquip);
        Reabre();
    };
    // Going through the button's Click gives the double click the same checks on the enabled state
    // and on an empty list.
    view_HistoricoEquip->OnDblClick = [this] { b_ModificaHist->Click(); };
    b_ExcluiHistorico->OnClick = [this] {
        if (!b_ExcluiHistorico->Enabled() || Q_HistoricoEquip->IsEmpty())
            return;
        F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo->ExcluiRegistro(*Q_HistoricoEquip);
        Reabre();
    };
}

void HistoricoEquipamentoNota::Reabre()
{
    forms::ReabrePorNota(*Q_HistoricoEquip, form_.Chave());
}

} // namespace ne::entry_invoice
