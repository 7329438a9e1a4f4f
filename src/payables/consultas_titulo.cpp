/*
 * Fills the read-only tabs that explain one payable: its invoices, its cancelled payments and
 * settlements, its approvals and the advances used on it. The constructor builds the tabs, queries
 * and grids once and opens nothing; Abre then binds the payable's key to the six queries, reopens
 * them and decides from their rows which tabs to show. For an advance, the invoice tab turns into
 * a compensation tab and AbreTotalAdiantamento works out how much of the advance is used up. The
 * statements share the parameter name CHAVE, which is what lets one helper reopen them all.
 */
#include "payables/consultas_titulo.h"

#include "payables/anexos_titulo.h"
#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"

#include "core/data_module.h"
#include "entry_invoice/record/copias_anexos.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

#include <algorithm>
#include <initializer_list>

namespace ne::payables {
namespace {

// The invoices a payable pays: its own invoice when no due-date link says
// otherwise, else every invoice linked to it with what each link pays; a
// payable of a cattle settlement pays the settlement's invoices, its advance
// taken off. Each with the purchase orders it delivered (the cattle order
// and the settlement's date for a settlement).
const QString kNotaEntrada = QStringLiteral(
    "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO, "
    "C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO DESC_CATEGORIA, N.VALOR_TOTAL, N.VALOR_TOTAL VALOR_PAGO, "
    "CASE WHEN T.ORIGEM = 'A' THEN T.VALOR ELSE 0 END ADIANTAMENTO, "
    "SUBSTR(VORNA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250) ORDEM_COMPRA "
    "FROM VORNA_FIN.TITULO_PAGAR T JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
    "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
    "WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V1 "
    "WHERE V1.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_PEC.ACERTO_FORMA_PAGAMENTO AP1 WHERE AP1.SEQUENCIAL_TITULO_PAGAR = :CHAVE) "
    "UNION ALL "
    "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO, "
    "C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO DESC_CATEGORIA, N.VALOR_TOTAL, V.VALOR_PAGO, "
    "(SELECT NVL(SUM(VA.VALOR_PAGO), 0) FROM VORNA_MAT.VENCIMENTOS_NOTA VA JOIN VORNA_FIN.TITULO_PAGAR TA "
    "ON TA.SEQUENCIAL_TITULO_PAGAR = VA.SEQUENCIAL_TITULO_PAGAR WHERE VA.SEQUENCIAL_NOTA_ENTRADA = "
    "N.SEQUENCIAL_NOTA_ENTRADA AND TA.ORIGEM = 'A') ADIANTAMENTO, "
    "SUBSTR(VORNA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250) ORDEM_COMPRA "
    "FROM VORNA_MAT.VENCIMENTOS_NOTA V JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA "
    "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
    "WHERE V.SEQUENCIAL_TITULO_PAGAR = :CHAVE "
    "AND NOT EXISTS (SELECT 1 FROM VORNA_PEC.ACERTO_FORMA_PAGAMENTO AP2 WHERE AP2.SEQUENCIAL_TITULO_PAGAR = :CHAVE) "
    "UNION ALL "
    "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO, "
    "C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO DESC_CATEGORIA, N.VALOR_TOTAL, N.VALOR_TOTAL VALOR_PAGO, "
    "NVL(A.VALOR_ADIANTAMENTO, 0) ADIANTAMENTO, "
    "A.ID_ORDEM_COMPRA_GADO || ' - ' || TO_CHAR(A.DATA_ACERTO, 'DD/MM/YYYY') ORDEM_COMPRA "
    "FROM VORNA_PEC.ACERTO A JOIN VORNA_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO "
    "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA "
    "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
    "WHERE A.ID_ACERTO IN (SELECT AP3.ID_ACERTO FROM VORNA_PEC.ACERTO_FORMA_PAGAMENTO AP3 "
    "WHERE AP3.SEQUENCIAL_TITULO_PAGAR = :CHAVE)");

// Looks from the advance's side: CHAVE is the advance, and the rows are the payables settled with
// it. The supplier is an outer join, so a payable with no matching supplier is still listed.
const QString kTipoBaixa = QStringLiteral(
    "SELECT P.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, F.RAZAO_SOCIAL, T.DATA_BAIXA, P.VALOR_PAGO "
    "FROM VORNA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
    "WHERE P.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE ORDER BY P.ID_PAGAMENTO_TIT_COM_ADIANTAMENTO");

// A return code outside the four listed gives a null text, as the CASE has no ELSE. A settlement
// date before 1900 is shown as blank instead of as a date. The outer join keeps a cancelled
// payment listed even when its payment mode row is gone.
const QString kCancelamentoPagFor = QStringLiteral(
    "SELECT H.SEQUENCIAL_PAGAMENTO, H.NUMERO_PAGAMENTO, H.DATA_PAGAMENTO, H.ID_TITULO_PAGAR_MODALIDADE, "
    "CASE H.RETORNO WHEN 'E' THEN 'Enviado' WHEN 'O' THEN 'OK' WHEN 'R' THEN 'Rejeitado' WHEN 'F' THEN 'Finalizado' "
    "END RETORNO, H.USUARIO_CANCELAMENTO, H.DATA_CANCELAMENTO, M.MODALIDADE_PAGAMENTO, "
    "CASE WHEN H.DATA_BAIXA < TO_DATE('01/01/1900', 'DD/MM/YYYY') THEN NULL ELSE H.DATA_BAIXA END DATA_BAIXA "
    "FROM VORNA_FIN.HISTORICO_CANCELAMENTO_PAGFOR H LEFT JOIN VORNA_FIN.TITULO_PAGAR_MODALIDADE M "
    "ON M.ID_TITULO_PAGAR_MODALIDADE = H.ID_TITULO_PAGAR_MODALIDADE "
    "WHERE H.SEQUENCIAL_TITULO_PAGAR = :CHAVE ORDER BY H.DATA_CANCELAMENTO DESC");

// The history is filtered by type 'P' as well as by document number, so rows of another type with
// the same number stay out. The newest cancellation comes first.
const QString kCancelamentoBaixa = QStringLiteral(
    "SELECT DATA_CRIACAO, USUARIO, DATA, VALOR FROM VORNA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA "
    "WHERE TIPO = 'P' AND ID_DOCUMENTO = :CHAVE ORDER BY DATA_CRIACAO DESC");

// The creation first, then every approval step in the order it was given.
const QString kAprovacao = QStringLiteral(
    "SELECT X.TIPO_DESCRICAO, X.USUARIO, X.DATA FROM ("
    "SELECT 0 ID, 'Criação' TIPO_DESCRICAO, T.USUARIO_CRIACAO USUARIO, T.DATA_CRIACAO DATA "
    "FROM VORNA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE "
    "UNION ALL "
    "SELECT A.ID_TITULO_PAGAR_APROVACAO ID, CASE A.TIPO WHEN 'V' THEN 'Visto' WHEN 'A' THEN 'Aprovação' "
    "WHEN 'R' THEN 'Redirecionada' WHEN 'N' THEN 'Não Aprovado' ELSE 'Pendente' END TIPO_DESCRICAO, A.USUARIO, A.DATA "
    "FROM VORNA_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = :CHAVE) X ORDER BY X.ID, X.DATA");

// The same link table read from the other side: CHAVE is the payable, and the rows are the
// advances that paid it. TOTAL_PAGO is one sum over all those links repeated on every row, so the
// footer can take it from whichever row is current. Advances of 300 and 200 give two rows, both
// with 500.
const QString kTitulosAdiantamento = QStringLiteral(
    "SELECT TP.SEQUENCIAL_TITULO_PAGAR, TP.NUMERO_TITULO, TP.VALOR, TP.DATA_BAIXA, TP.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, "
    "PTA.VALOR_PAGO, (SELECT SUM(P2.VALOR_PAGO) FROM VORNA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P2 "
    "WHERE P2.SEQUENCIAL_TITULO_PAGAR = :CHAVE) TOTAL_PAGO "
    "FROM VORNA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PTA "
    "JOIN VORNA_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = PTA.SEQUENCIAL_TITULO_ADIANTAMENTO "
    "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = TP.CODIGO_FORNECEDOR "
    "WHERE PTA.SEQUENCIAL_TITULO_PAGAR = :CHAVE ORDER BY PTA.ID_PAGAMENTO_TIT_COM_ADIANTAMENTO");

// One grid column as written in the brace lists below: field, heading, width. The lists fill the
// members by position, so their order here must not change. The pointers are meant for string
// literals, as nothing is copied.
struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
};

// Makes a query that is owned by the given object and ready to run but not opened. Its statement
// must name its key parameter CHAVE if it is to be used with Reabre.
data::Query* Consulta(QObject* dono, const char* nome, const QString& sql)
{
    auto* q = new data::Query(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(sql);
    return q;
}

// Joins a query to a new read-only grid that takes the room left in its parent. The data source is
// created as a child of the query, so it goes away with it and needs no field of its own. The grid
// is returned, but the callers here leave it to its parent.
ui::DBGrid* Grade(QWidget* pai, const char* nome, data::Query* consulta, std::initializer_list<Coluna> colunas)
{
    auto* fonte = new data::DataSource(consulta);
    fonte->SetDataSet(consulta);
    auto* grade = new ui::DBGrid(pai, QString::fromLatin1(nome), fonte);
    grade->SetAlign(ui::Align::Client);
    grade->SetReadOnly(true);
    // Field names are plain ASCII, while headings carry accents such as "Número" and so must be
    // decoded as UTF-8.
    for (const Coluna& c : colunas)
        grade->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    return grade;
}

// Points a query at another payable. It is closed first so that Open runs the statement with the
// new key. Setting CHAVE by name is enough even where a statement mentions it several times, as
// the invoice query does.
void Reabre(data::Query* consulta, double chave)
{
    consulta->Close();
    consulta->ParamByName(u"CHAVE").SetAsFloat(chave);
    consulta->Open();
}

// The conversion to double is for display; the sums are done in Decimal before they get here.
QString Dinheiro(const Decimal& valor)
{
    return FormatFloat(u"##,###,##0.00", valor.ToDouble());
}

} // namespace

// Builds all the tabs once for the life of the window. The queries stay closed until Abre supplies
// a payable, so the handlers installed at the end are in place before the first opening.
AbasConsultaTitulo::AbasConsultaTitulo(ui::PageControl* abas) : QObject(abas)
{
    TabSheet6 = new ui::TabSheet(abas, QStringLiteral("TabSheet6"), QStringLiteral("Nota Entrada"));
    TabSheet7 = new ui::TabSheet(abas, QStringLiteral("TabSheet7"), QStringLiteral("Histórico Cancelamento PagFor"));
    tabTitulosAdiantamento =
        new ui::TabSheet(abas, QStringLiteral("tabTitulosAdiantamento"), QStringLiteral("Títulos de Adiantamento"));
    tbHistoricoCancelamentoBaixa =
        new ui::TabSheet(abas, QStringLiteral("tbHistoricoCancelamentoBaixa"), QStringLiteral("Hist. Cancelamento Baixa"));
    tbsHistoricoAprovacao =
        new ui::TabSheet(abas, QStringLiteral("tbsHistoricoAprovacao"), QStringLiteral("Histórico Aprovação"));

    // The queries must exist before the grids below, since each grid's data source is attached to
    // its query at creation.
    Q_NotaEntrada = Consulta(this, "Q_NotaEntrada", kNotaEntrada);
    Q_TipoBaixa = Consulta(this, "Q_TipoBaixa", kTipoBaixa);
    Q_HistoricoCancelamentoPagFor = Consulta(this, "Q_HistoricoCancelamentoPagFor", kCancelamentoPagFor);
    Q_HistoricoCancelamento = Consulta(this, "Q_HistoricoCancelamento", kCancelamentoBaixa);
    Q_HistoricoAprovacao = Consulta(this, "Q_HistoricoAprovacao", kAprovacao);
    Q_TitulosAdiantamento = Consulta(this, "Q_TitulosAdiantamento", kTitulosAdiantamento);

    // An advance shows its totals and the payables it settled under its invoices.
    p_Total = new ui::Panel(TabSheet6, QStringLiteral("p_Total"));
    p_Total->SetAlign(ui::Align::Top);
    p_Total->SetHeight(26);
    lbValorTitulo = new ui::Label(p_Total, QStringLiteral("lbValorTitulo"));
    lbValorTitulo->SetBounds(8, 4, 200, 18);
    lbCompensado = new ui::Label(p_Total, QStringLiteral("lbCompensado"));
    lbCompensado->SetBounds(216, 4, 200, 18);
    lbRessarcido = new ui::Label(p_Total, QStringLiteral("lbRessarcido"));
    lbRessarcido->SetBounds(424, 4, 200, 18);
    lbSaldo = new ui::Label(p_Total, QStringLiteral("lbSaldo"));
    lbSaldo->SetBounds(632, 4, 200, 18);
    lbSaldo->SetFontBold(true);
    gbTipoBaixa = new ui::Panel(TabSheet6, QStringLiteral("gbTipoBaixa"));
    gbTipoBaixa->SetAlign(ui::Align::Bottom);
    gbTipoBaixa->SetHeight(100);
    Grade(gbTipoBaixa, "cxGridTipoBaixa", Q_TipoBaixa,
          {{"SEQUENCIAL_TITULO_PAGAR", "Chave", 70}, {"NUMERO_TITULO", "Número", 100}, {"RAZAO_SOCIAL", "Fornecedor", 260},
           {"DATA_BAIXA", "Data Baixa", 90}, {"VALOR_PAGO", "Valor Pago", 100}});
    auto* botoesNota = new ui::Panel(TabSheet6, QStringLiteral("pnlAnexosNotaEntrada"));
    botoesNota->SetAlign(ui::Align::Bottom);
    botoesNota->SetHeight(32);
    B_AnexosNotaEntrada = new ui::Button(botoesNota, QStringLiteral("B_AnexosNotaEntrada"), QStringLiteral(" &Anexos"),
                                         QStringLiteral("Anexos da nota de entrada e dos seus títulos"));
    B_AnexosNotaEntrada->SetBounds(4, 3, 100, 26);
    // Starts disabled because no invoice is loaded yet; the invoice query's own events turn it on.
    B_AnexosNotaEntrada->SetEnabled(false);
    B_AnexosNotaEntrada->OnClick = [this] { B_AnexosNotaEntradaClick(); };
    // Made before the attachment list, which receives it by reference and therefore needs it to
    // exist already.
    CopiasNota = new entry_invoice::CopiasAnexos(this);
    // The list is made with the window, before any click asks for it.
    ListaAnexosNota = new TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(TabSheet6->window(), *CopiasNota);
    Grade(TabSheet6, "cxGridDBTableView2", Q_NotaEntrada,
          {{"NOTA_ENTRADA", "Nota Entrada", 80}, {"ESPECIE", "Espécie", 50}, {"SERIE", "Série", 40},
           {"DATA_ENTRADA", "Data Entrada", 85}, {"DATA_EMISSAO", "Data Emissão", 85}, {"DESC_CATEGORIA", "Categoria", 180},
           {"VALOR_TOTAL", "Valor Total", 90}, {"VALOR_PAGO", "Valor Pago", 90},
           {"ADIANTAMENTO", "Valor Adiantamento", 130}, {"ORDEM_COMPRA", "Ordem Compra", 160}});
    Grade(TabSheet7, "DBGridCancelamentoPagFor", Q_HistoricoCancelamentoPagFor,
          {{"SEQUENCIAL_PAGAMENTO", "Chave", 60}, {"NUMERO_PAGAMENTO", "Número Pagamento", 110},
           {"DATA_PAGAMENTO", "Data Pagamento", 95}, {"MODALIDADE_PAGAMENTO", "Modalidade", 75}, {"RETORNO", "Retorno", 80},
           {"DATA_BAIXA", "Data Baixa", 85}, {"USUARIO_CANCELAMENTO", "Usuário", 90}, {"DATA_CANCELAMENTO", "Data", 120}});
    Grade(tbHistoricoCancelamentoBaixa, "DBGridCancelamentoBaixa", Q_HistoricoCancelamento,
          {{"DATA_CRIACAO", "Cancelamento", 130}, {"USUARIO", "Usuário", 100}, {"DATA", "Baixa", 90},
           {"VALOR", "Valor", 100}});
    Grade(tbsHistoricoAprovacao, "DBGridAprovacao", Q_HistoricoAprovacao,
          {{"TIPO_DESCRICAO", "Tipo", 120}, {"USUARIO", "Usuário", 120}, {"DATA", "Data", 130}});
    auto* rodape = new ui::Panel(tabTitulosAdiantamento, QStringLiteral("pnlTotalPagoAdiantamento"));
    rodape->SetAlign(ui::Align::Bottom);
    rodape->SetHeight(24);
    txtTotalPagoAdiantamento = new ui::Label(rodape, QStringLiteral("txtTotalPagoAdiantamento"));
    txtTotalPagoAdiantamento->SetBounds(8, 4, 300, 18);
    Grade(tabTitulosAdiantamento, "DBGridTitulosAdiantamento", Q_TitulosAdiantamento,
          {{"SEQUENCIAL_TITULO_PAGAR", "Chave", 70}, {"NUMERO_TITULO", "Número", 100}, {"VALOR", "Valor", 90},
           {"DATA_BAIXA", "Data Baixa", 90}, {"CODIGO_FORNECEDOR", "Fornecedor", 70}, {"RAZAO_SOCIAL", "Razão Social", 220},
           {"VALOR_PAGO", "Valor Pago", 90}});

    Q_HistoricoCancelamento->AfterOpen = [](data::DataSet& q) {
        q.FieldByName(u"VALOR").SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    };
    // Besides formatting the amounts, opening sets the attachment button: a payable without
    // invoices leaves nothing to open attachments for.
    Q_NotaEntrada->AfterOpen = [this](data::DataSet& q) {
        for (const char16_t* c : {u"VALOR_TOTAL", u"VALOR_PAGO", u"ADIANTAMENTO"})
            q.FieldByName(c).SetDisplayFormat(QStringLiteral(",0.00"));
        B_AnexosNotaEntrada->SetEnabled(!q.IsEmpty());
    };
    // Repeated on scroll, so the button follows the rows when the current one changes without a
    // reopen.
    Q_NotaEntrada->AfterScroll = [this](data::DataSet& q) { B_AnexosNotaEntrada->SetEnabled(!q.IsEmpty()); };
    Q_TipoBaixa->AfterOpen = [](data::DataSet& q) {
        q.FieldByName(u"VALOR_PAGO").SetDisplayFormat(QStringLiteral(",0.00"));
    };
    // TOTAL_PAGO is not a grid column, but it needs the format too: Abre puts its display text
    // straight into the footer label. The second section of the format writes negative amounts
    // with a leading minus.
    Q_TitulosAdiantamento->AfterOpen = [](data::DataSet& q) {
        for (const char16_t* c : {u"VALOR", u"VALOR_PAGO", u"TOTAL_PAGO"})
            q.FieldByName(c).SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    };
}

// Shows the attachments of the invoice on the current row, or a warning when there are none. The
// conditions are checked again here because the method is public and can be called without going
// through the button.
void AbasConsultaTitulo::B_AnexosNotaEntradaClick()
{
    if (!B_AnexosNotaEntrada->Enabled() || !Q_NotaEntrada->Active() || Q_NotaEntrada->IsEmpty())
        return;
    // Covers a call made while the list is absent; normally the constructor has already created
    // it.
    if (!ListaAnexosNota)
        ListaAnexosNota = new TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(TabSheet6->window(), *CopiasNota);
    // The result of Abre decides between the window and the warning, so an empty list is not
    // shown.
    if (ListaAnexosNota->Abre(Q_NotaEntrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat()))
        ListaAnexosNota->ShowModal();
    else
        ui::MessageDlg(QStringLiteral("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."), ui::mtWarning, ui::mbOK);
    // Runs after both outcomes, since the list's query may have been opened just to find out that
    // it is empty.
    ListaAnexosNota->Q_NotaEntradaAnexos->Close();
}

// Reloads the tabs for a payable. The origin 'A' marks an advance and switches on the totals panel
// and the list of settled payables; any other origin hides both, so nothing of a previously shown
// advance remains visible.
void AbasConsultaTitulo::Abre(double chave, double codigoEmpresa, const QString& origem)
{
    const bool adiantamento = origem == u"A";
    TabSheet6->SetCaption(adiantamento ? QStringLiteral("Compensação") : QStringLiteral("Nota Entrada"));
    p_Total->SetVisible(adiantamento);
    gbTipoBaixa->SetVisible(adiantamento);
    // All six are reopened before any tab is shown or hidden, as the decisions below depend on
    // whether the new rows are empty.
    for (data::Query* q : {Q_NotaEntrada, Q_TipoBaixa, Q_HistoricoCancelamentoPagFor, Q_HistoricoCancelamento,
                           Q_HistoricoAprovacao, Q_TitulosAdiantamento})
        Reabre(q, chave);
    // The payment history and the advances are hidden when empty. The invoice tab and the
    // settlement cancellations get no such test and stay as they are, even without rows.
    TabSheet7->SetTabVisible(!Q_HistoricoCancelamentoPagFor->IsEmpty());
    tabTitulosAdiantamento->SetTabVisible(!Q_TitulosAdiantamento->IsEmpty());
    // The total is a column of the rows, so it can be read only when there is at least one.
    // Without rows the label keeps its old text, which is not seen because its tab has just been
    // hidden.
    if (!Q_TitulosAdiantamento->IsEmpty())
        txtTotalPagoAdiantamento->SetCaption(QStringLiteral("Total Pago: ") +
                                             Q_TitulosAdiantamento->FieldByName(u"TOTAL_PAGO").DisplayText());
    // One approval step needs no history of its steps.
    const int passos = Escalar(codigoEmpresa > 0
                                   ? QStringLiteral("SELECT MAX(NVL(QTDE_APROVACAO_FINANCEIRA, 1)) FROM VORNA_FIN.PARAMETROS "
                                                    "WHERE CODIGO_EMPRESA = :EMPRESA")
                                   : QStringLiteral("SELECT MAX(NVL(QTDE_APROVACAO_FINANCEIRA, 1)) FROM VORNA_FIN.PARAMETROS "
                                                    "WHERE :EMPRESA = :EMPRESA"),
                               {{"EMPRESA", codigoEmpresa}})
                            .toInt();
    // With a company code of zero or less, the condition :EMPRESA = :EMPRESA holds for every row,
    // so the highest number of steps of any company counts; it also keeps the same parameter in
    // both statements. If no parameter row matches, MAX gives null, which reads as 0 and hides the
    // tab.
    tbsHistoricoAprovacao->SetTabVisible(passos > 1);
    if (adiantamento)
        AbreTotalAdiantamento(chave);
}

// What compensated an advance: the payables it settled by settlement type
// always; the invoices, the refunds and an occurrence of compensation only
// for an approved-or-pending advance charged to a commitment and not paying
// for a trip.
void AbasConsultaTitulo::AbreTotalAdiantamento(double chave)
{
    // One row carries everything needed, read below by position: 0 value, 1 and 3 sum and count of
    // due-date links, 2 payables settled with the advance, 4 invoice total, 5 refund, 6
    // eligibility, 7 cost rows with an existing commitment, 8 all cost rows, 9 occurrences. Adding
    // or moving a column in the SELECT means renumbering these indexes.
    const std::vector<QVariant> adiantamento = PrimeiraLinha(
        QStringLiteral("SELECT T.VALOR, "
                       "(SELECT NVL(SUM(V.VALOR_PAGO), 0) FROM VORNA_MAT.VENCIMENTOS_NOTA V "
                       "WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), "
                       "(SELECT NVL(SUM(P.VALOR_PAGO), 0) FROM VORNA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P "
                       "WHERE P.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR), "
                       "(SELECT COUNT(*) FROM VORNA_MAT.VENCIMENTOS_NOTA V2 "
                       "WHERE V2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), N.VALOR_TOTAL, "
                       "VORNA_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(T.SEQUENCIAL_TITULO_PAGAR), "
                       "CASE WHEN T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R' AND NOT EXISTS ("
                       " SELECT 1 FROM VORNA_VEN.ADIANTAMENTO_VIAGEM AV "
                       " WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) THEN 1 ELSE 0 END, "
                       "(SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR C JOIN VORNA_GER.EMPENHO E "
                       " ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), "
                       "(SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR C2 "
                       " WHERE C2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), "
                       "(SELECT COUNT(*) FROM VORNA_FIN.HISTORICO_OCORRENCIA H JOIN VORNA_FIN.PARAMETROS PA "
                       " ON PA.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND PA.OCORRENCIA_ADIANTAMENTO = H.ID_OCORRENCIA_PAGAR "
                       " WHERE H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) "
                       "FROM VORNA_FIN.TITULO_PAGAR T LEFT JOIN VORNA_MAT.NOTA_ENTRADA N "
                       "ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
                       "WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE"),
        {{"CHAVE", chave}});
    // Without a stored payable there is nothing to add up, and the labels are left as they were.
    if (adiantamento.empty())
        return;
    const Decimal valor = data::DecimalOfValue(adiantamento[0]);
    const Decimal vencimentos = data::DecimalOfValue(adiantamento[1]);
    // The flag is 1 for an advance whose approval status is not 'R' and which no trip advance
    // refers to. A null status is read as 'N' and therefore passes.
    const bool elegivel = adiantamento[6].toInt() == 1;
    // The count joins the commitment table, so a cost row pointing to a missing commitment does
    // not count here, although it does count in column 8.
    const bool comEmpenho = elegivel && adiantamento[7].toInt() > 0;
    // Starts from the payables settled with the advance, which count whatever the eligibility
    // says.
    Decimal compensado = data::DecimalOfValue(adiantamento[2]);
    Decimal ressarcido;
    if (comEmpenho) {
        // The links count first. Only when there are none does the advance's own invoice stand in,
        // limited to the advance's value: for an advance of 1000, an invoice of 700 adds 700 and
        // one of 1500 adds 1000. Counting the links, rather than testing their sum for zero, keeps
        // a link of zero value from triggering this.
        compensado += vencimentos;
        // An advance of one invoice without due-date links compensated that invoice.
        if (adiantamento[3].toInt() == 0 && !adiantamento[4].isNull())
            compensado += std::min(data::DecimalOfValue(adiantamento[4]), valor);
        // Outside this branch the refund stays at zero, so the balance ignores it.
        ressarcido = data::DecimalOfValue(adiantamento[5]);
    }
    // The company's occurrence of compensation settles what the invoices left.
    if (elegivel && adiantamento[8].toInt() > 0 && adiantamento[9].toInt() > 0)
        compensado += valor - vencimentos;
    // For an advance of 1000 with a commitment, links of 300 and no settled payables or refunds,
    // 300 is compensated and the balance is 700. If the occurrence exists, the 700 the links left
    // is added, making 1000 compensated and the balance 0.
    lbValorTitulo->SetCaption(QStringLiteral("Valor Título: ") + Dinheiro(valor));
    lbCompensado->SetCaption(QStringLiteral("Compensado: ") + Dinheiro(compensado));
    lbRessarcido->SetCaption(QStringLiteral("Ressarcido: ") + Dinheiro(ressarcido));
    // A refund lowers the balance just as compensation does: 1000 with 500 compensated and 100
    // refunded leaves 400.
    lbSaldo->SetCaption(QStringLiteral("Saldo: ") + Dinheiro(valor - (compensado + ressarcido)));
}

} // namespace ne::payables
