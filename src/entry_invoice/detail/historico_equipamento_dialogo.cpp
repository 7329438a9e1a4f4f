/*
 * Edits one row of the invoice's equipment history: an asset and a remark on it. The controls are
 * bound to the data source handed in by the owner, so what is typed goes into the row being
 * edited. The asset comes in by its typed code or through the search button, and both paths end in
 * DBEdit4Exit, which accepts a code only if a cost row of this invoice names the asset, and then
 * fills ID_BEM and DESCRICAO.
 */
#include "entry_invoice/detail/historico_equipamento_dialogo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo(
    TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Detalhes Histórico do Equipamento"));
    resize(520, 260);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetBounds(0, 40, 520, 220);
    DBEdit4 = forms::CampoRotulado(p, "DBEdit4", "Bem", linhas, "CODIGO_BEM", 8, 4, 100);
    b_equipamento = new ui::SpeedButton(p, QStringLiteral("b_equipamento"), QStringLiteral("..."));
    b_equipamento->SetBounds(110, 20, 24, 22);
    DBText5 = new ui::DBText(p, QStringLiteral("DBText5"), linhas, QStringLiteral("DESCRICAO"));
    DBText5->SetBounds(138, 20, 360, 22);
    auto* lbObs = new ui::Label(p, QStringLiteral("lbObservacoes"), QStringLiteral("Observações"));
    lbObs->SetBounds(8, 48, 120, 16);
    DBMemo1 = new ui::DBMemo(p, QStringLiteral("DBMemo1"), linhas, QStringLiteral("OBSERVACOES"));
    DBMemo1->SetBounds(8, 64, 500, 140);
    // The remark's column holds 512 characters; a tab is part of the text.
    DBMemo1->SetMaxLength(512);
    DBMemo1->SetWantTabs(true);
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    b_equipamento->OnClick = [this] { b_equipamentoClick(); };
    forms::LigaF3(DBEdit4, b_equipamento);
}

void TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::FormShow()
{
    // Set ahead of the base FormShow, so that it is already in place when the base code runs.
    FirstTabField = DBEdit4;
    TF_DetailGrid2::FormShow();
}

void TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::b_equipamentoClick()
{
    if (DBEdit4->CanFocus())
        DBEdit4->SetFocus();
    // The statement goes in before its parameter, since :NOTA belongs to this text. DISTINCT keeps
    // an asset with several cost rows on the invoice from being offered once per cost row.
    forms::F_PesquisaGlobal->Query->SQL().SetText(
        QStringLiteral("SELECT DISTINCT B.CODIGO_BEM \"Código\", B.DESCRICAO \"Descrição\", B.ID_BEM \"Código Identificador\" "
                       "FROM VORNA_FIS.BEM B JOIN VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O ON O.ID_BEM = B.ID_BEM "
                       "WHERE O.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND UPPER(B.DESCRICAO) LIKE UPPER(:WordSearch)"));
    forms::F_PesquisaGlobal->Query->ParamByName(u"NOTA").SetAsFloat(nota_.Chave());
    forms::F_PesquisaGlobal->ResultField = 1;
    forms::F_PesquisaGlobal->WordSearch = true;
    const QVariant codigo = forms::F_PesquisaGlobal->Open();
    if (codigo.isNull())
        return;
    // Setting the field by code is not the user leaving the edit, so DBEdit4Exit is called by hand
    // to look up ID_BEM and the description for the chosen code.
    MainTable->FieldByName(u"CODIGO_BEM").SetValue(codigo);
    DBEdit4Exit();
}

void TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::DBEdit4Exit()
{
    // The user may also leave the edit while no row is being changed; then nothing is looked up or
    // written.
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    // EXISTS tests for a cost row without joining it, so an asset charged three times still gives
    // one row.
    const std::vector<QVariant> bem = PrimeiraLinha(
        QStringLiteral("SELECT B.ID_BEM, B.DESCRICAO FROM VORNA_FIS.BEM B WHERE B.CODIGO_BEM = :CODIGO_BEM AND EXISTS ("
                       "SELECT 1 FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O WHERE O.ID_BEM = B.ID_BEM "
                       "AND O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL)"),
        {{"CODIGO_BEM", DBEdit4->Text().trimmed()}, {"SEQUENCIAL", nota_.Chave()}});
    if (bem.empty()) {
        ui::MessageDlg(QStringLiteral("Bem Inválido! Não existe lançamento para o mesmo nesta nota !"), ui::mtInformation,
                       ui::mbOK);
        if (DBEdit4->CanFocus())
            DBEdit4->SetFocus();
        // Abort must leave the method: with no asset found, bem is empty and bem[0] below would
        // read outside it.
        ne::Abort();
    }
    // ID_BEM is the column that gets stored; DESCRICAO comes from a join and is set only so that
    // DBText5 shows the new asset at once.
    linha.FieldByName(u"ID_BEM").SetValue(bem[0]);
    linha.FieldByName(u"DESCRICAO").SetValue(bem[1]);
}

} // namespace ne::entry_invoice
