/*
 * Builds, on first request, the query and read-only grid of receivables offset against one
 * invoice, and hangs both on the detail form. The query is a named child of the form, and that
 * name is how a later call finds it instead of building a second list. ReabreTitulosCompensados
 * goes through the same lookup, so it works whether or not the sheet was laid out before, then
 * binds the invoice's key and reads. Until that call the query has no invoice and the grid is
 * empty.
 */
#include "payables/compensados_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/titulos_pagar_nota.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

namespace ne::payables {
namespace {

// A receivable offset against the invoice more than once under one
// settlement shows once; what its offset compensated is what the invoice
// settlement received for it within that settlement, each receipt once.
const QString kTitulosCompensados = QStringLiteral(
    "SELECT DISTINCT RC.SEQUENCIAL_TITULO_RECEBER, RC.NUMERO_TITULO, RC.DATA_EMISSAO, RC.DATA_VENCIMENTO, RC.VALOR, "
    "RC.MORA_DIARIA, RC.MULTA, I.CIFRA, VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(RC.SEQUENCIAL_TITULO_RECEBER) VALOR_ABERTO, "
    "NVL((SELECT SUM(RF.VALOR_LIQUIDO) FROM VORNA_FIN.RECEBIMENTO_FATURA RF WHERE RF.ID_RECEBIMENTO_FATURA IN ("
    "SELECT BE.ID_RECEBIMENTO_FATURA FROM VORNA_FIN.TRANSACAO_BAIXAS_EFETUADAS BE "
    "JOIN VORNA_FIN.TRANSACAO_TITULO_RECEBER TT ON TT.ID_TRANSACAO_TITULO_RECEBER = BE.ID_TRANSACAO_TITULO_RECEBER "
    "JOIN VORNA_FIN.TRANSACAO_RECEBER_PAGAR RP ON RP.ID_TRANSACAO_RECEBER_PAGAR = TT.ID_TRANSACAO_RECEBER_PAGAR "
    "WHERE TT.SEQUENCIAL_TITULO_RECEBER = RC.SEQUENCIAL_TITULO_RECEBER "
    "AND RP.ID_TRANSACAO_LIQUIDACAO = C.ID_TRANSACAO_LIQUIDACAO)), 0) VALOR_COMPENSADO "
    "FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO C "
    "JOIN VORNA_FIN.TITULO_RECEBER RC ON RC.SEQUENCIAL_TITULO_RECEBER = C.SEQUENCIAL_TITULO_RECEBER "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = RC.CODIGO_INDICE "
    "WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA ORDER BY RC.DATA_VENCIMENTO");

} // namespace

data::Query& TitulosCompensadosDaNota(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& form)
{
    // The object name is the whole memory of the first call: it must stay the same here and in the
    // creation below, or each call would add another query and another grid to the sheet.
    if (auto* q = form.findChild<data::Query*>(QStringLiteral("Q_Titulo_Compensacao")))
        return *q;
    data::Query* q = entry_invoice::NovaConsulta(&form, QStringLiteral("Q_Titulo_Compensacao"), kTitulosCompensados);
    // The formats are set on the query's fields at each opening, so they hold again after a reopen
    // for another invoice.
    q->AfterOpen = [](data::DataSet& d) {
        for (const char16_t* c : {u"VALOR", u"VALOR_ABERTO", u"MULTA", u"MORA_DIARIA", u"VALOR_COMPENSADO"})
            d.FieldByName(c).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    auto* grade = new ui::DBGrid(form.tbsTituloReceber, QStringLiteral("view_TitulosCompensados"),
                                 entry_invoice::FonteDe(q, q));
    grade->SetAlign(ui::Align::Client);
    grade->SetReadOnly(true);
    grade->AddColumn(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Vencimento"), 90);
    grade->AddColumn(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), QStringLiteral("Chave"), 70);
    grade->AddColumn(QStringLiteral("NUMERO_TITULO"), QStringLiteral("Título"), 110);
    // The currency comes through an outer join, so a receivable without an index stays listed with
    // this cell blank.
    grade->AddColumn(QStringLiteral("CIFRA"), QStringLiteral("Moeda"), 60);
    grade->AddColumn(QStringLiteral("MORA_DIARIA"), QStringLiteral("Mora Diária"), 90);
    grade->AddColumn(QStringLiteral("MULTA"), QStringLiteral("Multa"), 80);
    grade->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 100);
    grade->AddColumn(QStringLiteral("VALOR_ABERTO"), QStringLiteral("Valor Aberto"), 110);
    grade->AddColumn(QStringLiteral("VALOR_COMPENSADO"), QStringLiteral("Valor Compensado"), 130);
    // The footer adds up the three amounts; the fine and the daily interest are left without a
    // total.
    for (const char* soma : {"VALOR", "VALOR_ABERTO", "VALOR_COMPENSADO"})
        grade->Column(QString::fromLatin1(soma))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("#,##0.00"));
    // The same menu as the payables beside it.
    entry_invoice::MenuTitulosPagar(form, *grade);
    // The query is returned still closed on first use, since its invoice parameter has not been
    // bound here.
    return *q;
}

void ReabreTitulosCompensados(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& form, double sequencialNotaEntrada)
{
    data::Query& q = TitulosCompensadosDaNota(form);
    // Closed before the parameter changes, so that Open runs the statement again for the new
    // invoice rather than keeping the rows of the previous one.
    q.Close();
    q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencialNotaEntrada);
    q.Open();
}

} // namespace ne::payables
