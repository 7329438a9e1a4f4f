/*
 * Edits the processes attached to one retention of an invoice item, in a grid over a query with
 * cached updates. The constructor builds the query, its write statements, its event handlers and
 * the controls; FormShow binds the item, company and type and opens the query. Adding a row fills
 * its keys in AfterInsert, then EscolheProcesso puts the chosen suspension in it, and the user
 * types the value. Post passes the check in BeforePost and then reaches the database through the
 * handler shared with Delete, so the form has no save button.
 */
#include "entry_invoice/item/processos_previdencia.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/consultas_abas.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

namespace ne::entry_invoice {
namespace {

// The item's rows with their process; a process shows when it is of the
// company that the invoice company is a branch of (not an affiliate), or of
// the invoice company itself when it is nobody's branch.
const QString kSelectProcessos = QStringLiteral(R"(SELECT IEP.ID_ITEM_ENTRADA_PROCESSO, IEP.SEQUENCIAL_ITEM_ENTRADA, IEP.TIPO,
  IEP.ID_REINF_PROCESSO_SUSPENSAO, IEP.VALOR, P.NUMERO_PROCESSO, P.CODIGO_TIPO_PROCESSO,
  TP.DESCRICAO DESCRICAO_TIPO_PROCESSO, S.CODIGO_SUSPENSAO, S.CODIGO_INDICATIVO_SUSPENSAO,
  I.DESCRICAO DESCRICAO_INDICATIVO_SUSPENSAO, S.DATA_DECISAO
  FROM VORNA_MAT.ITEM_ENTRADA_PROCESSO IEP
  LEFT JOIN VORNA_FIS.REINF_PROCESSO_SUSPENSAO S ON S.ID_REINF_PROCESSO_SUSPENSAO = IEP.ID_REINF_PROCESSO_SUSPENSAO
  LEFT JOIN VORNA_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO
  LEFT JOIN VORNA_FIS.V_REINF_TIPO_PROCESSO TP ON TP.CODIGO = P.CODIGO_TIPO_PROCESSO
  LEFT JOIN VORNA_FIS.V_REINF_INDICATIVO_SUSPENSAO I ON I.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO
 WHERE IEP.SEQUENCIAL_ITEM_ENTRADA = :sequencial_item_entrada AND IEP.TIPO = :tipo
   AND (P.ID_REINF_PROCESSO IS NULL
        OR P.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F
                                 WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa AND NVL(F.COLIGADA, 0) = 0)
        OR (P.CODIGO_EMPRESA = :codigo_empresa
            AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa
                               AND NVL(F.COLIGADA, 0) = 0 AND F.CODIGO_EMPRESA <> :codigo_empresa)))
 ORDER BY IEP.ID_ITEM_ENTRADA_PROCESSO)");

} // namespace

QString TipoProcessoPrevidencia(int tipo)
{
    // Any value other than 0 gives "A", not just 1.
    return tipo == 0 ? QStringLiteral("P") : QStringLiteral("A");
}

TF_Nota_Entrada_Detalhe_Item_Processos::TF_Nota_Entrada_Detalhe_Item_Processos(QWidget* owner,
                                                                               double sequencialItemEntrada,
                                                                               const QString& tipo,
                                                                               double codigoEmpresa)
    : Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Processos")),
      FSequencialItemEntrada(sequencialItemEntrada), FTipo(tipo), FCodigoEmpresa(codigoEmpresa)
{
    SetCaption(QStringLiteral("Valores não retidos por Processos Administrativos/Judiciais"));
    resize(860, 360);
    qryItemProcesso = ConsultaDaAba(this, QStringLiteral("qryItemProcesso"), kSelectProcessos);
    // Changes wait in the cache until ApplyUpdates. The select is a join, so the write statements
    // for the one table behind it are given by hand in updItemProcesso.
    qryItemProcesso->SetCachedUpdates(true);
    updItemProcesso = new data::UpdateSql(this);
    // Just the table's own five columns are written; the process number, descriptions and date in
    // the row come from the joins and are for display.
    updItemProcesso->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, SEQUENCIAL_ITEM_ENTRADA, TIPO, "
        "ID_REINF_PROCESSO_SUSPENSAO, VALOR) VALUES (:ID_ITEM_ENTRADA_PROCESSO, :SEQUENCIAL_ITEM_ENTRADA, :TIPO, "
        ":ID_REINF_PROCESSO_SUSPENSAO, :VALOR)")});
    // The item and the type are left out because a row never moves to another item or retention.
    // The OLD_ parameter carries the key as it was read.
    updItemProcesso->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_MAT.ITEM_ENTRADA_PROCESSO SET ID_REINF_PROCESSO_SUSPENSAO = :ID_REINF_PROCESSO_SUSPENSAO, "
        "VALOR = :VALOR WHERE ID_ITEM_ENTRADA_PROCESSO = :OLD_ID_ITEM_ENTRADA_PROCESSO")});
    updItemProcesso->SetDeleteSQL({QStringLiteral(
        "DELETE FROM VORNA_MAT.ITEM_ENTRADA_PROCESSO WHERE ID_ITEM_ENTRADA_PROCESSO = :OLD_ID_ITEM_ENTRADA_PROCESSO")});
    qryItemProcesso->SetUpdateObject(updItemProcesso);
    qryItemProcesso->AfterOpen = [](data::DataSet& d) {
        // Twenty digits shown as 7.2.4.1.2.4, stored without the dots.
        d.FieldByName(u"NUMERO_PROCESSO").SetEditMask(QStringLiteral("9999999\\.99\\.9999\\.9\\.99\\.9999;0;_"));
    };
    // The columns the user never sees are filled as soon as the row is opened, so the insert has
    // its key and owner whatever is chosen later.
    qryItemProcesso->AfterInsert = [this](data::DataSet& d) {
        d.FieldByName(u"ID_ITEM_ENTRADA_PROCESSO")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_ITEM_ENTRADA_PROCESSO")));
        d.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").SetValue(FSequencialItemEntrada);
        d.FieldByName(u"TIPO").SetValue(FTipo);
    };
    // A process chosen needs the value it leaves not withheld.
    qryItemProcesso->BeforePost = [](data::DataSet& d) {
        // The number is filled by EscolheProcesso, so it tells whether a process was chosen. With
        // a number and a value of 0 the post is refused; with 0.01 it goes through. A row without
        // a number is not checked here.
        if (d.FieldByName(u"VALOR").AsFloat() <= 0 && !d.FieldByName(u"NUMERO_PROCESSO").AsString().isEmpty()) {
            ui::MessageDlg(QStringLiteral("O valor retido não foi informado"), ui::mtError, ui::mbOK);
            // Ends the Post before AfterPost, so nothing of the refused row is written.
            Abort();
        }
    };
    const auto grava = [this](data::DataSet&) {
        // CommitUpdates comes after the transaction has ended: if ApplyUpdates throws, it is not
        // reached and the changes stay pending in the cache.
        qryItemProcesso->GetDatabase().InOneTransaction([this] { qryItemProcesso->ApplyUpdates(); });
        qryItemProcesso->CommitUpdates();
    };
    // Post and Delete share the handler, so each change is stored on its own and Sair has nothing
    // left to save but a row still being edited.
    qryItemProcesso->AfterPost = grava;
    qryItemProcesso->AfterDelete = grava;
    auto* ds = new data::DataSource(this);
    ds->SetDataSet(qryItemProcesso);

    auto* barra = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    barra->SetBounds(0, 0, 860, 36);
    b_add_obj_custo_empenho = new ui::Button(barra, QStringLiteral("b_add_obj_custo_empenho"), QStringLiteral("Adiciona"));
    b_add_obj_custo_empenho->SetBounds(4, 4, 90, 28);
    b_processo = new ui::Button(barra, QStringLiteral("b_processo"), QStringLiteral("Processo..."));
    b_processo->SetBounds(98, 4, 90, 28);
    b_exc_obj_custo_empenho = new ui::Button(barra, QStringLiteral("b_exc_obj_custo_empenho"), QStringLiteral("Exclui"));
    b_exc_obj_custo_empenho->SetBounds(192, 4, 90, 28);
    B_Sair = new ui::Button(barra, QStringLiteral("B_Sair"), QStringLiteral("Sair"));
    B_Sair->SetBounds(766, 4, 90, 28);
    grdProcessosItemEntrada = new ui::DBGrid(this, QStringLiteral("grdProcessosItemEntrada"), ds);
    grdProcessosItemEntrada->SetBounds(0, 38, 860, 320);
    // The first entry spells out std::tuple so that the list's element type can be deduced; the
    // braces after it convert to that type. The captions have accents and are read as UTF-8. These
    // columns are read-only because EscolheProcesso fills them; VALOR, added below, is the one the
    // user types.
    for (auto [campo, titulo, largura] :
         {std::tuple{"NUMERO_PROCESSO", "Processo", 170}, {"DESCRICAO_TIPO_PROCESSO", "Tipo", 100},
          {"CODIGO_INDICATIVO_SUSPENSAO", "Código Indicativo", 110},
          {"DESCRICAO_INDICATIVO_SUSPENSAO", "Indicativo de Suspensão", 230}, {"DATA_DECISAO", "Data Decisão", 90}})
        grdProcessosItemEntrada->AddColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), largura)
            .SetReadOnly(true);
    grdProcessosItemEntrada->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor Retido"), 100);
    grdProcessosItemEntrada->Column(QStringLiteral("VALOR"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("R$ ,0.00"));
    grdProcessosItemEntrada->SetFooterVisible(true);

    b_add_obj_custo_empenho->OnClick = [this] { b_add_obj_custo_empenhoClick(); };
    b_exc_obj_custo_empenho->OnClick = [this] { b_exc_obj_custo_empenhoClick(); };
    b_processo->OnClick = [this] { EscolheProcesso(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
}

void TF_Nota_Entrada_Detalhe_Item_Processos::FormShow()
{
    Form::FormShow();
    // The query is closed before its parameters change and opened afterwards, so showing the form
    // again reads the rows afresh.
    qryItemProcesso->Close();
    qryItemProcesso->ParamByName(u"sequencial_item_entrada").SetAsFloat(FSequencialItemEntrada);
    qryItemProcesso->ParamByName(u"codigo_empresa").SetAsFloat(FCodigoEmpresa);
    qryItemProcesso->ParamByName(u"tipo").SetAsString(FTipo);
    qryItemProcesso->Open();
}

double TF_Nota_Entrada_Detalhe_Item_Processos::valorTotalDosProcessos()
{
    // Before the first FormShow the query is closed, and the total is 0 rather than an error.
    if (!qryItemProcesso->Active())
        return 0;
    // Summed as Decimal so that cents add up exactly: 0.10 and 0.20 give 0.30, where a double sum
    // would give 0.30000000000000004. The conversion to double comes once, at the end.
    Decimal total;
    // The loop walks the form's own query, so the current row is no longer the user's when it
    // ends.
    qryItemProcesso->First();
    while (!qryItemProcesso->Eof()) {
        total = total + qryItemProcesso->FieldByName(u"VALOR").AsDecimal();
        qryItemProcesso->Next();
    }
    return total.ToDouble();
}

void TF_Nota_Entrada_Detalhe_Item_Processos::b_add_obj_custo_empenhoClick()
{
    // A row still being edited is posted first, which runs its check and stores it. If the check
    // refuses it, no new row is appended.
    if (qryItemProcesso->State() == data::dsEdit || qryItemProcesso->State() == data::dsInsert)
        qryItemProcesso->Post();
    qryItemProcesso->Append();
    EscolheProcesso();
}

void TF_Nota_Entrada_Detalhe_Item_Processos::EscolheProcesso()
{
    // The answer is the suspension's id, the first column of the list; the other columns are there
    // to recognise the process by.
    const QVariant suspensao = forms::F_PesquisaGlobal5->Open(
        QStringLiteral(R"(SELECT S.ID_REINF_PROCESSO_SUSPENSAO "ID", P.NUMERO_PROCESSO "Numero Processo",
  I.DESCRICAO "Indicativo Suspensão", DECODE(P.CODIGO_TIPO_PROCESSO, 1, 'Administrativo', 'Judicial') "Tipo Processo",
  P.INICIO_VALIDADE "Inicio Validade", P.FIM_VALIDADE "Fim Validade"
  FROM VORNA_FIS.REINF_PROCESSO_SUSPENSAO S
  JOIN VORNA_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO
  LEFT JOIN VORNA_FIS.V_REINF_INDICATIVO_SUSPENSAO I ON I.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO)"),
        1, 2, 1, forms::pgWordSearch);
    if (suspensao.isNull()) {
        // Giving up the search cancels the pending edit as a whole: a row just appended by
        // b_add_obj_custo_empenhoClick disappears, and a value typed into an existing row is lost
        // too.
        if (qryItemProcesso->State() == data::dsEdit || qryItemProcesso->State() == data::dsInsert)
            qryItemProcesso->Cancel();
        return;
    }
    // The search answers just the id, so what the grid shows of the process is read here. The
    // aliases match those of kSelectProcessos, because the loop below copies by name.
    auto q = core::ConsultaDataBase(QStringLiteral(R"(SELECT P.NUMERO_PROCESSO,
  TP.DESCRICAO DESCRICAO_TIPO_PROCESSO, S.CODIGO_SUSPENSAO, S.CODIGO_INDICATIVO_SUSPENSAO,
  I.DESCRICAO DESCRICAO_INDICATIVO_SUSPENSAO, S.DATA_DECISAO, P.CODIGO_TIPO_PROCESSO
  FROM VORNA_FIS.REINF_PROCESSO_SUSPENSAO S
  JOIN VORNA_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO
  LEFT JOIN VORNA_FIS.V_REINF_TIPO_PROCESSO TP ON TP.CODIGO = P.CODIGO_TIPO_PROCESSO
  LEFT JOIN VORNA_FIS.V_REINF_INDICATIVO_SUSPENSAO I ON I.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO
 WHERE S.ID_REINF_PROCESSO_SUSPENSAO = :suspensao)"));
    q->ParamByName(u"suspensao").SetAsFloat(suspensao.toDouble());
    q->Open();
    // From the add button the row is already in insert; from the process button it may be at rest
    // and must be put in edit before a field is set.
    if (qryItemProcesso->State() != data::dsEdit && qryItemProcesso->State() != data::dsInsert)
        qryItemProcesso->Edit();
    // Of the fields set here this is the one the write statements store. The rest keep the grid
    // right until the next open reads them through the joins. The row is not posted, since the
    // value must still be typed.
    qryItemProcesso->FieldByName(u"ID_REINF_PROCESSO_SUSPENSAO").SetValue(suspensao);
    for (const char* coluna : {"NUMERO_PROCESSO", "DESCRICAO_TIPO_PROCESSO", "CODIGO_SUSPENSAO",
                               "CODIGO_INDICATIVO_SUSPENSAO", "DESCRICAO_INDICATIVO_SUSPENSAO", "DATA_DECISAO",
                               "CODIGO_TIPO_PROCESSO"})
        qryItemProcesso->FieldByName(QString::fromLatin1(coluna))
            .SetValue(q->FieldByName(QString::fromLatin1(coluna)).Value());
}

void TF_Nota_Entrada_Detalhe_Item_Processos::b_exc_obj_custo_empenhoClick()
{
    if (qryItemProcesso->IsEmpty())
        return;
    // AfterDelete writes the deletion to the database at once, with no question to the user here.
    qryItemProcesso->Delete();
    grdProcessosItemEntrada->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Item_Processos::B_SairClick()
{
    // Leaving stores a pending row. When BeforePost refuses it, Close is not reached and the form
    // stays open for the value to be typed.
    if (qryItemProcesso->State() == data::dsEdit || qryItemProcesso->State() == data::dsInsert)
        qryItemProcesso->Post();
    Close();
}

} // namespace ne::entry_invoice
