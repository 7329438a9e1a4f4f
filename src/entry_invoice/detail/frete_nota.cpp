/*
 * Keeps the list of invoices carried by a freight invoice and runs its add and delete buttons. The
 * constructor ties a cached query to a read-only grid and to the dialog that edits its rows, and
 * Reabre reloads the query for the form's current key. Adding saves the header, reloads, lets the
 * dialog work on the query and reloads again. Before a row is posted, the entry dates of the two
 * invoices are compared, and a refusal by the user calls ne::Abort.
 */
#include "entry_invoice/detail/frete_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/frete_dialogo.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// Each link has two invoice keys: SEQUENCIAL_NOTA_FRETE is the freight invoice and
// SEQUENCIAL_NOTA_ENTRADA the carried one. The parameter has the second name but filters the
// first: with freight invoice 90 carrying 41 and 42, passing 90 returns two rows. The left join
// keeps a carried invoice in the list even when its supplier isn't found.
const QString kSelectFrete = QStringLiteral(R"(SELECT F.*, N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_ENTRADA, N.VALOR_TOTAL,
  FO.RAZAO_SOCIAL, FO.CODIGO_FORNECEDOR
  FROM VORNA_MAT.FRETE_NOTA_ENTRADA F
  JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = F.SEQUENCIAL_NOTA_ENTRADA
  LEFT JOIN VORNA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR
 WHERE F.SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY F.SEQUENCIAL_FRETE_NOTA_ENTRADA)");

} // namespace

FreteNota::FreteNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    Q_Frete_Nota = forms::NovaConsulta(&form, QStringLiteral("Q_Frete_Nota"), kSelectFrete);
    Q_Frete_Nota->SetCachedUpdates(true);
    // The select joins three tables, so the statements are given by hand and touch only the link
    // table; the number, supplier and value columns are never written. The update can change the
    // carried invoice but not the freight invoice a link belongs to.
    forms::Atualizacao(*Q_Frete_Nota,
                QStringLiteral("INSERT INTO VORNA_MAT.FRETE_NOTA_ENTRADA (SEQUENCIAL_FRETE_NOTA_ENTRADA, "
                               "SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA) VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, "
                               ":SEQUENCIAL_NOTA_FRETE, :SEQUENCIAL_NOTA_ENTRADA)"),
                QStringLiteral("UPDATE VORNA_MAT.FRETE_NOTA_ENTRADA SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                               "WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"),
                QStringLiteral("DELETE FROM VORNA_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = "
                               ":OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"));
    DS_Frete_Nota = forms::FonteDe(&form, Q_Frete_Nota);
    // A new row gets its own key and the freight side here, leaving the carried side to the
    // dialog. The handlers capture `this`, so this object must stay in place for as long as the
    // query and buttons can fire them.
    Q_Frete_Nota->AfterInsert = [this](data::DataSet& q) {
        q.FieldByName(u"SEQUENCIAL_FRETE_NOTA_ENTRADA")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_FRETE_NOTA_ENTRADA")));
        q.FieldByName(u"SEQUENCIAL_NOTA_FRETE").SetValue(form_.Chave());
    };
    Q_Frete_Nota->BeforePost = [this](data::DataSet&) { ConfirmaDataEntrada(); };

    QWidget* aba = form.tbsRateioFrete;
    B_Adiciona_Nota = new ui::SpeedButton(aba, QStringLiteral("B_Adiciona_Nota"), QStringLiteral("Adiciona"),
                                          QStringLiteral("Adiciona registro "));
    B_Adiciona_Nota->SetBounds(4, 4, 80, 22);
    B_Exclui_Nota = new ui::SpeedButton(aba, QStringLiteral("B_Exclui_Nota"), QStringLiteral("Exclui"),
                                        QStringLiteral("Exclui registro "));
    B_Exclui_Nota->SetBounds(88, 4, 80, 22);
    view_FreteNota = new ui::DBGrid(aba, QStringLiteral("view_FreteNota"), DS_Frete_Nota);
    view_FreteNota->SetBounds(4, 30, 1160, 200);
    view_FreteNota->SetReadOnly(true);
    view_FreteNota->AddColumn(QStringLiteral("ESPECIE"), QStringLiteral("Esp."), 50);
    view_FreteNota->AddColumn(QStringLiteral("NOTA_ENTRADA"), QStringLiteral("Nota Entrada"), 90);
    view_FreteNota->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Série"), 50);
    view_FreteNota->AddColumn(QStringLiteral("CODIGO_FORNECEDOR"), QStringLiteral("Fornecedor"), 80);
    view_FreteNota->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 300);
    view_FreteNota->AddColumn(QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor"), 100)
        .SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    // The dialog binds its edits to this data source, so the source has to exist first.
    F_Nota_Entrada_Frete_Novo = new TF_Nota_Entrada_Frete_Novo(form, DS_Frete_Nota);
    B_Adiciona_Nota->OnClick = [this] { B_Adiciona_NotaClick(); };
    B_Exclui_Nota->OnClick = [this] { B_Exclui_NotaClick(); };
}

void FreteNota::Reabre()
{
    forms::ReabrePorNota(*Q_Frete_Nota, form_.Chave());
}

void FreteNota::B_Adiciona_NotaClick()
{
    if (!B_Adiciona_Nota->Enabled())
        return;
    // The links refer to the header's key, so the header is saved before the query is reopened and
    // a row inserted.
    GravaCabecalho(form_);
    Reabre();
    F_Nota_Entrada_Frete_Novo->NovoRegistro(*Q_Frete_Nota);
    // Reading again fills in the joined columns, such as series and value, which the dialog
    // doesn't set.
    Reabre();
}

void FreteNota::B_Exclui_NotaClick()
{
    if (!B_Exclui_Nota->Enabled() || !Q_Frete_Nota->Active() || Q_Frete_Nota->IsEmpty())
        return;
    F_Nota_Entrada_Frete_Novo->ExcluiRegistro(*Q_Frete_Nota);
    Reabre();
}

void FreteNota::ConfirmaDataEntrada()
{
    // The entry date is read from the database by the key just chosen, because the dialog puts the
    // key in the row but not that invoice's date.
    const std::vector<QVariant> carregada =
        PrimeiraLinha(QStringLiteral("SELECT N.NOTA_ENTRADA, N.DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA N "
                                     "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                      {{"SEQUENCIAL", Q_Frete_Nota->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value()}});
    // With no such invoice there is no date to compare, and the post goes on without a question.
    if (carregada.empty())
        return;
    data::Query& nota = *form_.MainTable;
    const QDate entrada = carregada[1].toDate();
    // Only the days are compared: 10/03 at 08:00 and 10/03 at 17:30 pass silently, while 10/03 and
    // 11/03 bring up the question.
    if (entrada == nota.FieldByName(u"DATA_ENTRADA").AsDateTime().date())
        return;
    const QString data = QStringLiteral("dd/MM/yyyy");
    if (ui::MessageDlg(QStringLiteral("A nota entrada %1 a qual irá fazer o rateio possui data entrada %2 diferente da "
                                      "nota do frete %3, deseja prosseguir ?")
                           .arg(carregada[0].toString(), entrada.toString(data),
                                nota.FieldByName(u"DATA_EMISSAO").AsDateTime().date().toString(data)),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        ne::Abort();
}

} // namespace ne::entry_invoice
