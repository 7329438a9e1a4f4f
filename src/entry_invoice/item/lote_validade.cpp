/*
 * Lists, edits and stores the batches of one invoice item and compares their total with the item's
 * quantity. `Abre` loads the list for the current item; edits go into a cached dataset whose post
 * and delete events write them out through `GravaLote`, and the total is then read back from the
 * tables. New rows come from a product search and `AdicionaProduto`, while leaving a grid column
 * can post the row being typed. `permiteInserir_`, `ClickAdiciona` and `saindoDaColuna_` carry
 * state between clicks, dataset events and column changes. A refused post shows its message and
 * calls `Abort`, which cuts off the steps after it.
 */
#include "entry_invoice/item/lote_validade.h"

#include "core/global_forms.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/consultas_abas.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/record/consulta.h"
#include "forms/detail_grid.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <QItemSelectionModel>

#include <utility>
#include <QScopeGuard>

namespace ne::entry_invoice {
namespace {

// The item's own batches and those transferred to it (with the transferred
// quantity).
const QString kSelectLotes = QStringLiteral(R"(SELECT /*PRG #1757*/ PR.CODIGO_PRODUTO, PR.DESCRICAO,
  U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA, LV.ID_LOTE_VALIDADE, LV.SEQUENCIAL_ITEM_ENTRADA, LV.SEQUENCIAL_PRODUTO,
  LV.QUANTIDADE, LV.DATA_VALIDADE, LV.NUMERO_LOTE_FABRICA, LV.DOCUMENTO, LV.REFERENCIA, LV.ID_ITEM_COMPRA,
  LV.ID_DEVOLUCAO_CLIENTE_ITEM, LV.ETIQUETA_IMPRESSA, LV.REFERENCIA2
  FROM VORNA_MAT.LOTE_VALIDADE LV
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = LV.SEQUENCIAL_PRODUTO
  LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = PR.UNIDADE
 WHERE LV.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA
   AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.LOTE_VALIDADE_TRANSFERENCIA T
                    WHERE T.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE AND T.SEQUENCIAL_ITEM_ENTRADA = LV.SEQUENCIAL_ITEM_ENTRADA)
UNION ALL
SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO, U.DESCRICAO, LV.ID_LOTE_VALIDADE,
  NVL(LV.SEQUENCIAL_ITEM_ENTRADA, LVT.SEQUENCIAL_ITEM_ENTRADA), LV.SEQUENCIAL_PRODUTO, LVT.QUANTIDADE,
  LV.DATA_VALIDADE, LV.NUMERO_LOTE_FABRICA, LV.DOCUMENTO, LV.REFERENCIA, LV.ID_ITEM_COMPRA,
  LV.ID_DEVOLUCAO_CLIENTE_ITEM, LV.ETIQUETA_IMPRESSA, LV.REFERENCIA2
  FROM VORNA_MAT.LOTE_VALIDADE LV
  JOIN VORNA_MAT.LOTE_VALIDADE_TRANSFERENCIA LVT ON LVT.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = LV.SEQUENCIAL_PRODUTO
  LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = PR.UNIDADE
 WHERE LVT.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA
 ORDER BY 4)");


} // namespace

// The object is a child of the tab and goes with it, but `form` is kept as a reference and has to
// outlive it. The dataset is built before its data source and the data source before the grid,
// because each takes the previous one.
LotesValidadeItem::LotesValidadeItem(ui::TabSheet* aba, forms::TF_DetailGrid2& form, std::function<void()> gravaItem)
    : QObject(aba), form_(form), gravaItem_(std::move(gravaItem))
{
    // The list is a union over joined tables, so the statements that write a row back are spelled
    // out below. The item parameter occurs in both halves of the union under one name and is set
    // once, in `Abre`.
    Q_LoteValidade = ConsultaDaAba(this, QStringLiteral("Q_LoteValidade"),
                                 kSelectLotes);
    // Changes stay in the dataset's cache until `GravaLote` applies them, which lets the post and
    // delete events decide when the database is touched.
    Q_LoteValidade->SetCachedUpdates(true);
    Upd_LoteValidade = new data::UpdateSql(this);
    // Product code, description and unit name are in the dataset but not in this statement: they
    // belong to the joined tables and serve the display only. A new editable column has to be
    // added to the select, to this insert and to the update below.
    Upd_LoteValidade->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
        "DATA_VALIDADE, NUMERO_LOTE_FABRICA, DOCUMENTO, REFERENCIA, REFERENCIA2) VALUES (:ID_LOTE_VALIDADE, "
        ":SEQUENCIAL_ITEM_ENTRADA, :SEQUENCIAL_PRODUTO, :QUANTIDADE, :DATA_VALIDADE, :NUMERO_LOTE_FABRICA, :DOCUMENTO, "
        ":REFERENCIA, :REFERENCIA2)")});
    // The item key is left out of the SET list, so editing a row does not move the batch to
    // another item. The row is found by the batch id it had before the edit.
    Upd_LoteValidade->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_MAT.LOTE_VALIDADE SET SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO, QUANTIDADE = :QUANTIDADE, "
        "DATA_VALIDADE = :DATA_VALIDADE, NUMERO_LOTE_FABRICA = :NUMERO_LOTE_FABRICA, DOCUMENTO = :DOCUMENTO, "
        "REFERENCIA = :REFERENCIA, REFERENCIA2 = :REFERENCIA2 WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE")});
    Upd_LoteValidade->SetDeleteSQL(
        {QStringLiteral("DELETE FROM VORNA_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE")});
    Q_LoteValidade->SetUpdateObject(Upd_LoteValidade);
    // The formats belong to the fields of the opened dataset, so they are applied after each open,
    // including the reopen in `AdicionaProduto` and the one after the server generates batches.
    Q_LoteValidade->AfterOpen = [](data::DataSet& lotes) {
        lotes.FieldByName(u"QUANTIDADE").SetDisplayFormat(QStringLiteral("###,###,##0.000"));
        lotes.FieldByName(u"DATA_VALIDADE").SetEditMask(QStringLiteral("!99/99/0000;1;_"));
    };
    // The grid appends nothing of its own before "Adiciona" allowed it.
    Q_LoteValidade->BeforeInsert = [this](data::DataSet&) {
        if (!permiteInserir_)
            Abort();
    };
    Q_LoteValidade->BeforePost = [this](data::DataSet&) { BeforePostLote(); };
    Q_LoteValidade->AfterPost = [this](data::DataSet&) { AfterPostLote(); };
    // A deletion is written as soon as it happens, also when it comes from the column exit or from
    // `AfterPostLote` dropping a row without product. Writing comes before the total, which is
    // read from the tables and would still count the deleted batch otherwise.
    Q_LoteValidade->AfterDelete = [this](data::DataSet&) {
        GravaLote();
        MostraTotal();
    };
    DS_LoteValidade = new data::DataSource(this);
    DS_LoteValidade->SetDataSet(Q_LoteValidade);
    // Each quantity is converted by the package function before the sum, since the batches may be
    // of products in different units. For a transferred batch the transferred quantity counts, and
    // an item without batches gives 0 instead of null.
    Q_TotalLote = ConsultaDaAba(this, QStringLiteral("Q_TotalLote"),
                                 QStringLiteral(R"(SELECT /*PRG #1757*/ NVL(SUM(Q), 0) QUANTIDADE FROM (
  SELECT VORNA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(LV.SEQUENCIAL_PRODUTO, LV.QUANTIDADE) Q
    FROM VORNA_MAT.LOTE_VALIDADE LV WHERE LV.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA
  UNION ALL
  SELECT VORNA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(LV.SEQUENCIAL_PRODUTO, LVT.QUANTIDADE)
    FROM VORNA_MAT.LOTE_VALIDADE LV
    JOIN VORNA_MAT.LOTE_VALIDADE_TRANSFERENCIA LVT ON LVT.ID_LOTE_VALIDADE = LV.ID_LOTE_VALIDADE
   WHERE LVT.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA) T)"));

    auto* barra = new ui::Panel(aba, QStringLiteral("Panel1"));
    barra->SetBounds(0, 0, 1010, 34);
    b_AdicionaLote = new ui::Button(barra, QStringLiteral("b_AdicionaLote"), QStringLiteral("Adiciona"),
                                    QStringLiteral("Adiciona um novo registro"));
    b_AdicionaLote->SetBounds(4, 4, 80, 26);
    b_ModificaLote = new ui::Button(barra, QStringLiteral("b_ModificaLote"), QStringLiteral("Modifica"),
                                    QStringLiteral("Edita o registro corrente"));
    b_ModificaLote->SetBounds(88, 4, 80, 26);
    b_ExcluiLote = new ui::Button(barra, QStringLiteral("b_ExcluiLote"), QStringLiteral("Exclui"),
                                  QStringLiteral("Exclui o registro corrente"));
    b_ExcluiLote->SetBounds(172, 4, 80, 26);
    DBText2 = new ui::Label(barra, QStringLiteral("DBText2"));
    DBText2->SetBounds(600, 9, 400, 16);
    DBGrid2 = new ui::DBGrid(aba, QStringLiteral("DBGrid2"), DS_LoteValidade);
    DBGrid2->SetBounds(0, 36, 1010, 150);
    // The four columns that come from the batch id and the product are read-only; the other six
    // can be typed and are the ones the update statement stores. The titles are more than display
    // text: `BeforePostLote` finds the column of a refusal by comparing its caption.
    for (auto [campo, titulo, largura, leitura] :
         {std::tuple{"ID_LOTE_VALIDADE", "Nº Lote", 60, true}, {"CODIGO_PRODUTO", "Código", 70, true},
          {"DESCRICAO", "Produto", 220, true}, {"DESCRICAO_UNIDADE_MEDIDA", "Unidade", 80, true},
          {"QUANTIDADE", "Qtde", 80, false}, {"DATA_VALIDADE", "Validade", 90, false},
          {"NUMERO_LOTE_FABRICA", "N° Lote Fábrica", 110, false}, {"DOCUMENTO", "At./Cert.", 80, false},
          {"REFERENCIA", "Pureza", 70, false}, {"REFERENCIA2", "Germinação", 92, false}})
        DBGrid2->AddColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), largura).SetReadOnly(leitura);

    b_AdicionaLote->OnClick = [this] { b_AdicionaLoteClick(); };
    b_ModificaLote->OnClick = [this] { b_ModificaLoteClick(); };
    b_ExcluiLote->OnClick = [this] { b_ExcluiLoteClick(); };
    // The grid's menu and keys do what the buttons do, while they may.
    PopupMenu3 = new ui::PopupMenu(&form_, QStringLiteral("PopupMenu3"));
    Adiciona2 = PopupMenu3->AddItem(QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"), QStringLiteral("Ins"), [this] {
        if (b_AdicionaLote->Enabled())
            b_AdicionaLoteClick();
    });
    Exclui2 = PopupMenu3->AddItem(QStringLiteral("Exclui2"), QStringLiteral("Exclui"), QStringLiteral("Ctrl+Del"), [this] {
        if (b_ExcluiLote->Enabled())
            b_ExcluiLoteClick();
    });
    DBGrid2->SetPopupMenu(PopupMenu3);
    // The signal reports moves of the current cell, so a move within the same column is filtered
    // out, as is the first selection, which has no previous cell. Going from quantity to validity
    // in one row runs the exit of quantity; going down one row in quantity runs nothing. The
    // connection is to the selection model the grid has now, so replacing the grid's model later
    // would lose it.
    QObject::connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& atual, const QModelIndex& anterior) {
                         if (!anterior.isValid() || atual.column() == anterior.column())
                             return;
                         if (const ui::GridColumn* coluna = DBGrid2->Model()->ColumnAt(anterior.column()))
                             ui::RunHandler(DBGrid2, [this, coluna] { DBGrid2ColExit(*coluna); });
                     });
}

// Posting or deleting here runs the whole event chain of the dataset, which can move the grid's
// column again; `saindoDaColuna_` turns such nested calls into no-ops. The guard resets the flag
// even when `Abort` leaves the method.
void LotesValidadeItem::DBGrid2ColExit(const ui::GridColumn& coluna)
{
    data::Query& lote = *Q_LoteValidade;
    // A refusal that puts the grid back on its column is no new exit.
    if (saindoDaColuna_ || !lote.Active() || lote.IsEmpty())
        return;
    saindoDaColuna_ = true;
    const auto volta = qScopeGuard([this] { saindoDaColuna_ = false; });
    const QString campo = coluna.FieldName();
    const bool editando = lote.State() == data::dsEdit || lote.State() == data::dsInsert;
    if (campo == u"NUMERO_LOTE_FABRICA" || campo == u"REFERENCIA2") {
        // Without a product code the row cannot become a batch. One still being inserted is only
        // cancelled, while one already in the dataset has to be deleted, and the abort keeps the
        // post below from running.
        if (lote.FieldByName(u"CODIGO_PRODUTO").IsNull()) {
            if (lote.State() == data::dsInsert)
                lote.Cancel();
            else
                lote.Delete();
            Abort();
        }
        if (editando)
            lote.Post();
    } else if ((campo == u"QUANTIDADE" || campo == u"DATA_VALIDADE") && lote.State() == data::dsEdit &&
               !lote.FieldByName(u"DATA_VALIDADE").IsNull() && !lote.FieldByName(u"QUANTIDADE").IsNull() &&
               !lote.FieldByName(u"NUMERO_LOTE_FABRICA").AsString().trimmed().isEmpty()) {
        lote.Post();
    }
}

// The item is looked up through the form on each call, so the methods follow whichever record the
// form's main table is on. The main table must exist by then.
data::Query& LotesValidadeItem::Item() const
{
    return *form_.MainTable;
}

void LotesValidadeItem::Abre(bool geraSeVazio)
{
    const QVariant item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value();
    Q_LoteValidade->Close();
    Q_LoteValidade->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(item.toDouble());
    Q_LoteValidade->Open();
    // An item still being inserted has no row in the table yet. Batches are generated only for a
    // stored item, and only when the caller asks and the list is empty, so existing batches are
    // not added to.
    const bool armazenado = !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA "
                                                    "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                                     {{"ITEM", item}})
                                 .isNull();
    if (geraSeVazio && armazenado && Q_LoteValidade->IsEmpty()) {
        Q_LoteValidade->GetDatabase().InOneTransaction([&] {
            Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE(:ITEM, :MATERIAL); END;"),
                    {{"ITEM", item}, {"MATERIAL", Item().FieldByName(u"CODIGO_MATERIAL").Value()}});
        });
        // The procedure writes straight to the tables, so the open dataset does not show its rows
        // until it is read again.
        Q_LoteValidade->Close();
        Q_LoteValidade->Open();
    }
    MostraTotal();
}

void LotesValidadeItem::Fecha()
{
    Q_LoteValidade->Close();
    Q_TotalLote->Close();
}

// The query is closed and reopened on each call so that the sum reflects what is stored now. A row
// still being typed does not count until it has been posted and written.
Decimal LotesValidadeItem::Total()
{
    Q_TotalLote->Close();
    Q_TotalLote->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA")
        .SetAsFloat(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    Q_TotalLote->Open();
    return Q_TotalLote->FieldByName(u"QUANTIDADE").AsDecimal();
}

void LotesValidadeItem::MostraTotal()
{
    DBText2->SetCaption(QStringLiteral("Total do Lote: ") + FormatFloat(u"###,###,##0.000", Total().ToDouble()) +
                        QStringLiteral(" ") + Item().FieldByName(u"UNIDADE_ENTRADA").AsString());
}

void LotesValidadeItem::b_AdicionaLoteClick()
{
    // Set before the state check, so the flag changes even when the item is not in edit and
    // nothing else happens.
    ClickAdiciona = true;
    data::Query& item = Item();
    if (item.State() != data::dsEdit && item.State() != data::dsInsert)
        return;
    // The item is saved first because the new batch row carries its key and the total is compared
    // with its quantity.
    gravaItem_();
    permiteInserir_ = true;
    // Several unit boxes of the material: only the products in another unit.
    const int caixasUnitarias =
        Escalar(QStringLiteral("SELECT /*PRG #1757*/ COUNT(*) FROM VORNA_VEN.PRODUTO PR "
                               "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL "
                               "JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
                               "AND P.UNIDADE = M.UNIDADE AND P.QUANTIDADE_CAIXA = 1 "
                               "WHERE PR.CODIGO_MATERIAL = :MATERIAL"),
                {{"MATERIAL", item.FieldByName(u"CODIGO_MATERIAL").Value()}})
            .toInt();
    const QString sql =
        caixasUnitarias <= 1
            ? QStringLiteral("SELECT /*PRG #1757*/ P.CODIGO_PRODUTO \"Código\", P.DESCRICAO \"Descrição\", "
                             "U.DESCRICAO \"Unidade Medida\" FROM VORNA_VEN.PRODUTO P "
                             "LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = P.UNIDADE "
                             "WHERE P.CODIGO_MATERIAL = :material AND P.DESCRICAO LIKE :WordSearch")
            : QStringLiteral("SELECT /*PRG #1757*/ PR.CODIGO_PRODUTO \"Codigo\", PR.DESCRICAO \"Descrição\", "
                             "U.DESCRICAO \"Unidade Medida\" FROM VORNA_MAT.MATERIAL M "
                             "JOIN VORNA_VEN.PRODUTO PR ON PR.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
                             "LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = PR.UNIDADE "
                             "WHERE M.CODIGO_MATERIAL = :material AND M.UNIDADE <> PR.UNIDADE "
                             "AND PR.DESCRICAO LIKE :WordSearch");
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->Close();
    pesquisa.Query->SQL().SetText(sql);
    // Both statements name this parameter alike, so one binding serves either. Their first column
    // is the product code, which is what `AdicionaProduto` expects back.
    pesquisa.Query->ParamByName(u"material").SetAsFloat(item.FieldByName(u"CODIGO_MATERIAL").AsFloat());
    pesquisa.ResultField = 1;
    pesquisa.WordSearch = true;
    const QVariant produto = pesquisa.Open();
    if (!produto.isNull())
        AdicionaProduto(produto);
    // The quantity is what is typed next.
    if (!Q_LoteValidade->IsEmpty() && DBGrid2->CanFocus()) {
        DBGrid2->SetFocus();
        DBGrid2->SetSelectedColumn(*DBGrid2->Column(QStringLiteral("QUANTIDADE")));
    }
}

void LotesValidadeItem::AdicionaProduto(const QVariant& codigoProduto)
{
    permiteInserir_ = true;
    // The batch id is drawn from the sequence in the same query that reads the product. The
    // material is part of the condition, so a code belonging to another material finds no row and
    // nothing is appended.
    const std::vector<QVariant> produto = PrimeiraLinha(
        QStringLiteral("SELECT P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO, U.DESCRICAO, "
                       "VORNA_MAT.SQ_LOTE_VALIDADE.NEXTVAL FROM VORNA_VEN.PRODUTO P "
                       "LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = P.UNIDADE "
                       "WHERE P.CODIGO_PRODUTO = :CODIGO AND P.CODIGO_MATERIAL = :MATERIAL"),
        {{"CODIGO", codigoProduto}, {"MATERIAL", Item().FieldByName(u"CODIGO_MATERIAL").Value()}});
    if (produto.empty())
        return;
    data::Query& lotes = *Q_LoteValidade;
    lotes.Append();
    lotes.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").SetValue(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value());
    lotes.FieldByName(u"ID_LOTE_VALIDADE").SetValue(produto[4]);
    lotes.FieldByName(u"SEQUENCIAL_PRODUTO").SetValue(produto[0]);
    lotes.FieldByName(u"CODIGO_PRODUTO").SetValue(produto[1]);
    lotes.FieldByName(u"DESCRICAO").SetValue(produto[2]);
    lotes.FieldByName(u"DESCRICAO_UNIDADE_MEDIDA").SetValue(produto[3]);
    lotes.FieldByName(u"QUANTIDADE").SetValue(0);
    // The post runs `BeforePostLote` and `AfterPostLote`, so the batch is in the database before
    // the list is reloaded. The list is ordered by batch id, which is why the row with the newly
    // drawn number is looked for at the end.
    lotes.Post();
    lotes.Close();
    lotes.Open();
    lotes.Last();
    if (DBGrid2->CanFocus())
        DBGrid2->SetFocus();
}

void LotesValidadeItem::b_ModificaLoteClick()
{
    // From here on `BeforePostLote` passes false to the line check, so the checks that adding
    // leaves out apply again. This holds even if the list is empty and no edit starts.
    ClickAdiciona = false;
    if (!Q_LoteValidade->IsEmpty())
        Q_LoteValidade->Edit();
}

void LotesValidadeItem::b_ExcluiLoteClick()
{
    // The empty test comes first, so no confirmation is asked when there is nothing to delete. The
    // deletion itself is written by the after-delete event.
    if (Q_LoteValidade->IsEmpty() ||
        ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    Q_LoteValidade->Delete();
}

void LotesValidadeItem::BeforePostLote()
{
    data::Query& lote = *Q_LoteValidade;
    // A null date goes in as an invalid `QDateTime`, which lets the check tell a missing date from
    // a real one. The current time is taken from `DataHoraServidor` and handed in along with the
    // add flag.
    LinhaLote linha{lote.FieldByName(u"QUANTIDADE").AsDecimal(),
                    lote.FieldByName(u"DATA_VALIDADE").IsNull() ? QDateTime()
                                                                 : lote.FieldByName(u"DATA_VALIDADE").AsDateTime(),
                    lote.FieldByName(u"NUMERO_LOTE_FABRICA").AsString(),
                    !lote.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").IsNull()};
    const auto recusa = VerificaLinhaLote(linha, core::DataHoraServidor(), ClickAdiciona);
    if (!recusa)
        return;
    ui::MessageDlg(recusa->mensagem, ui::mtError, ui::mbOK);
    // Going back to the column is no exit of the one the grid was on.
    const bool saindo = std::exchange(saindoDaColuna_, true);
    if (!recusa->coluna.isEmpty())
        for (int i = 0; i < DBGrid2->ColumnCount(); ++i)
            if (DBGrid2->Columns(i).Caption() == recusa->coluna)
                DBGrid2->SetSelectedColumn(DBGrid2->Columns(i));
    saindoDaColuna_ = saindo;
    // Aborting in the before-post event stops the post, so the row stays as typed and nothing is
    // written.
    Abort();
}

// The cache is cleared only after the transaction has gone through. If applying fails, the
// exception skips `CommitUpdates` and the pending changes stay in the dataset.
void LotesValidadeItem::GravaLote()
{
    Q_LoteValidade->GetDatabase().InOneTransaction([this] { Q_LoteValidade->ApplyUpdates(); });
    Q_LoteValidade->CommitUpdates();
}

// The row is written before the total is compared, since the total comes from the tables. With an
// item of 100, batches of 60 and 40 pass, while 60 and 50 give 110 and bring the message; the
// abort then stops what follows the post, but `GravaLote` has already run.
void LotesValidadeItem::AfterPostLote()
{
    if (Q_LoteValidade->FieldByName(u"CODIGO_PRODUTO").IsNull()) {
        Q_LoteValidade->Delete();
        Abort();
    }
    GravaLote();
    MostraTotal();
    if (Total() > Item().FieldByName(u"QUANTIDADE_UND").AsDecimal()) {
        ui::MessageDlg(kLoteMaiorQueNota, ui::mtError, ui::mbOK);
        Abort();
    }
}

bool LotesValidadeItem::ConfereComItem()
{
    // Stricter than the check after each post, which refuses only an excess: batches adding up to
    // 90 for an item of 100 are accepted while typing and refused here.
    if (Total() == Item().FieldByName(u"QUANTIDADE_UND").AsDecimal())
        return true;
    ui::MessageDlg(kLoteDivergente, ui::mtError, ui::mbOK);
    return false;
}

void LotesValidadeItem::FinalizaAoFechar(double item)
{
    // A row still in edit goes through the usual checks, and a refusal aborts before the cleanup
    // below.
    if (Q_LoteValidade->State() == data::dsEdit || Q_LoteValidade->State() == data::dsInsert)
        Q_LoteValidade->Post();
    Q_LoteValidade->GetDatabase().InOneTransaction([item] {
        // The cleanup takes the item key from the caller, not from the form's current record. It
        // runs directly on the table, so an open list keeps showing the removed rows until it is
        // reopened; a batch whose quantity is null is not matched.
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM "
                               "AND QUANTIDADE = 0"),
                {{"ITEM", item}});
    });
}

} // namespace ne::entry_invoice
