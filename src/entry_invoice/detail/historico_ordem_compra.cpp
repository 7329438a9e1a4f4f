/*
 * Answers the "Histórico OC" button with a modal, view-only dialog about the material of the
 * current invoice item. HistoricoOrdemCompraNota loads the items of the invoice's purchase orders
 * for that material and lends their data source to the dialog, whose upper grid shows them.
 * AbreNotas then fills the lower grid with the invoices recorded against one order that carry the
 * same material. The item query must be open before the dialog is created and used, since the
 * dialog's keys are read from its current row.
 */
#include "entry_invoice/detail/historico_ordem_compra.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

namespace ne::entry_invoice {

// Null except while the dialog is in use; b_Historico_OCClick sets it through CreateForm and
// clears it again when it ends.
TF_Nota_Entrada_Detalhe_OC_Novo* F_Nota_Entrada_Detalhe_OC_Novo = nullptr;

namespace {

// Amounts show two decimals and quantities four: 12.5 appears as 12.50 in one and as 12.5000 UN in
// the other.
const QString kMascaraValor = QStringLiteral("#,###,###,##0.00");
const QString kMascaraQuantidade = QStringLiteral("#,###,###,##0.0000 UN");

// Works on the fields of an open query, which is why the callers run it after each Open and not
// once in a constructor.
void Formata(data::Query& q, std::initializer_list<const char16_t*> colunas, const QString& mascara)
{
    for (const char16_t* coluna : colunas)
        q.FieldByName(coluna).SetDisplayFormat(mascara);
}

} // namespace

// The form does not own itensOrdemCompra: the source belongs to the caller and must outlive the
// form, as DBText3 and the upper grid read from it.
TF_Nota_Entrada_Detalhe_OC_Novo::TF_Nota_Entrada_Detalhe_OC_Novo(QWidget* owner, data::DataSource* itensOrdemCompra)
    : Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_OC_Novo"))
{
    SetCaption(QStringLiteral("Notas de Entrada vinculadas ao Item da Ordem de Compra"));
    SetPosition(ui::FormPosition::ScreenCenter);
    resize(1000, 480);
    auto* lbMaterial = new ui::Label(this, QStringLiteral("lbMaterial"), QStringLiteral("Material"));
    lbMaterial->SetBounds(8, 8, 60, 16);
    DBText3 = new ui::DBText(this, QStringLiteral("DBText3"), itensOrdemCompra, QStringLiteral("CODIGO_DESCRICAO_MATERIAL"));
    DBText3->SetBounds(70, 6, 600, 20);
    DBText3->SetFontBold(true);

    grdItensOrdemCompra = new ui::DBGrid(this, QStringLiteral("grdItensOrdemCompra"), itensOrdemCompra);
    grdItensOrdemCompra->SetBounds(4, 32, 992, 150);
    grdItensOrdemCompra->SetReadOnly(true);
    // The names on the left are column aliases of Q_ItensOrdemCompra, some of them computed there
    // (ORDEM_COMPRA, QUANTIDADE_SALDO, VALOR_IMPOSTOS), so an alias renamed in that select has to
    // be renamed here too.
    forms::AdicionaColunas(*grdItensOrdemCompra, {{"ORDEM_COMPRA", "Ordem Compra", 110},
                                           {"QUANTIDADE", "Quantidade", 110},
                                           {"QUANTIDADE_RECEBIDA", "Recebida", 110},
                                           {"QUANTIDADE_SALDO", "Saldo", 110},
                                           {"VALOR_UNITARIO", "Valor Unitário", 100},
                                           {"FRETE", "Frete", 70},
                                           {"VALOR_IMPOSTOS", "Impostos", 70},
                                           {"DESCONTO_VALOR", "Desconto", 76},
                                           {"ACRESCIMO_VALOR", "Acréscimo", 80},
                                           {"VALOR_TOTAL", "Valor Total", 90}});

    // ORDEM_COMPRA_ENTREGUE links orders to invoices, and the join to ITEM_ENTRADA keeps only
    // invoices with the material. An invoice with two items of that material gives two rows. The
    // partner is the supplier's name or, where there is none, the customer's, hence both LEFT
    // JOINs. DECODE ends with N.SITUACAO itself, so a code outside the list is shown as it is
    // instead of as null.
    Q_Notas = forms::NovaConsulta(
        this, QStringLiteral("Q_Notas"),
        QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_EMISSAO, "
                       "N.DATA_ENTRADA, NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) PARCEIRO, I.QUANTIDADE, I.VALOR_UNITARIO, "
                       "I.VALOR_TOTAL, DECODE(N.SITUACAO, 'A', 'ABERTA', 'D', 'DIVERGÊNCIAS', 'V', 'ADVERTÊNCIAS', "
                       "'F', 'FECHADA', 'O', 'AGUARDANDO ANÁLISE', 'L', 'ANALISADA', 'C', 'CANCELADA', 'R', 'RECUSADA', "
                       "N.SITUACAO) SITUACAO "
                       "FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E "
                       "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA_ENTRADA "
                       "JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
                       "AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL "
                       "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                       "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
                       "WHERE E.ANO_ORDEM_COMPRA = :ANO_ORDEM_COMPRA AND E.NUMERO_ORDEM_COMPRA = :NUMERO_ORDEM_COMPRA "
                       "ORDER BY N.DATA_ENTRADA, N.NOTA_ENTRADA, I.SEQUENCIAL_ITEM_ENTRADA"));
    grdNotas = new ui::DBGrid(this, QStringLiteral("grdNotas"), forms::FonteDe(this, Q_Notas));
    grdNotas->SetBounds(4, 188, 992, 248);
    grdNotas->SetReadOnly(true);
    forms::AdicionaColunas(*grdNotas, {{"NOTA_ENTRADA", "Nota", 80},
                                {"SERIE", "Série", 44},
                                {"ESPECIE", "Espécie", 60},
                                {"DATA_EMISSAO", "Emissão", 84},
                                {"DATA_ENTRADA", "Entrada", 84},
                                {"PARCEIRO", "Fornecedor", 226},
                                {"QUANTIDADE", "Quantidade", 110},
                                {"VALOR_UNITARIO", "Valor Unitário", 100},
                                {"VALOR_TOTAL", "Valor Total", 90},
                                {"SITUACAO", "Situação", 90}});
    // The select has no filter on SITUACAO, so the footer's total also takes in cancelled and
    // refused invoices. The sum needs its own mask, as Formata reaches only the fields.
    grdNotas->Column(QStringLiteral("VALOR_TOTAL"))->SetSummary(ui::SummaryKind::Sum, kMascaraValor);
    grdNotas->SetFooterVisible(true);

    B_Sair = new ui::Button(this, QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    B_Sair->SetBounds(906, 444, 90, 28);
    B_Sair->OnClick = [this] { SetModalResult(ui::mrCancel); };
}

// Closes before binding, so that the three new values take effect together at the next Open. The
// order key has two parts, year and number, and both are needed because the select compares both.
void TF_Nota_Entrada_Detalhe_OC_Novo::AbreNotas(const QVariant& anoOrdemCompra, const QVariant& numeroOrdemCompra,
                                                const QVariant& codigoMaterial)
{
    Q_Notas->Close();
    Q_Notas->ParamByName(u"ANO_ORDEM_COMPRA").SetValue(anoOrdemCompra);
    Q_Notas->ParamByName(u"NUMERO_ORDEM_COMPRA").SetValue(numeroOrdemCompra);
    Q_Notas->ParamByName(u"CODIGO_MATERIAL").SetValue(codigoMaterial);
    Q_Notas->Open();
    Formata(*Q_Notas, {u"VALOR_UNITARIO", u"VALOR_TOTAL"}, kMascaraValor);
    Formata(*Q_Notas, {u"QUANTIDADE"}, kMascaraQuantidade);
}

// Made a QObject child of the form, so it is destroyed with the form and takes its query and
// source along. The form's b_Historico_OC must already exist, because its click handler is set
// here.
HistoricoOrdemCompraNota::HistoricoOrdemCompraNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), form_(form)
{
    // The balance treats a null as zero: 100 ordered with nothing received yet gives 100, with 30
    // received 70, and with 120 received -20, as nothing holds it at zero. The two taxes are
    // summed the same way, so one missing tax does not turn the whole sum into null.
    Q_ItensOrdemCompra = forms::NovaConsulta(
        this, QStringLiteral("Q_ItensOrdemCompra"),
        QStringLiteral("SELECT IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA, IC.CODIGO_MATERIAL, "
                       "M.DESCRICAO NOME_MATERIAL, IC.QUANTIDADE, IC.QUANTIDADE_RECEBIDA, IC.UNIDADE, IC.VALOR_UNITARIO, "
                       "IC.VALOR_FRETE FRETE, NVL(IC.VALOR_ICMS_ST, 0) + NVL(IC.VALOR_IPI, 0) VALOR_IMPOSTOS, "
                       "IC.VALOR_DESCONTO DESCONTO_VALOR, IC.VALOR_ACRESCIMO ACRESCIMO_VALOR, IC.VALOR_TOTAL, "
                       "IC.ANO_ORDEM_COMPRA || '/' || IC.NUMERO_ORDEM_COMPRA ORDEM_COMPRA, "
                       "NVL(IC.QUANTIDADE, 0) - NVL(IC.QUANTIDADE_RECEBIDA, 0) QUANTIDADE_SALDO, "
                       "IC.CODIGO_MATERIAL || ' - ' || M.DESCRICAO CODIGO_DESCRICAO_MATERIAL "
                       "FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E "
                       "JOIN VORNA_MAT.ITEM_COMPRA IC ON IC.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA "
                       "AND IC.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA "
                       "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = IC.CODIGO_MATERIAL "
                       "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND IC.CODIGO_MATERIAL = :CODIGO_MATERIAL "
                       "ORDER BY IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA"));
    DS_ItensOrdemCompra = forms::FonteDe(this, Q_ItensOrdemCompra);
    form.b_Historico_OC->OnClick = [this] { b_Historico_OCClick(); };
}

void HistoricoOrdemCompraNota::b_Historico_OCClick()
{
    // Without a current item there is no material to look up, so the click ends quietly.
    data::Query& itens = *form_.Q_Item_Entrada;
    if (!itens.Active() || itens.IsEmpty())
        return;
    data::Query& q = *Q_ItensOrdemCompra;
    // The query may still be open if an earlier use ended in an exception before its final Close,
    // so it is closed before the new keys are bound.
    q.Close();
    q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(form_.Chave());
    q.ParamByName(u"CODIGO_MATERIAL").SetValue(itens.FieldByName(u"CODIGO_MATERIAL").Value());
    q.Open();
    Formata(q, {u"VALOR_UNITARIO", u"FRETE", u"VALOR_IMPOSTOS", u"ACRESCIMO_VALOR", u"DESCONTO_VALOR", u"VALOR_TOTAL"},
            kMascaraValor);
    Formata(q, {u"QUANTIDADE", u"QUANTIDADE_RECEBIDA", u"QUANTIDADE_SALDO"}, kMascaraQuantidade);
    auto* dialogo = ui::Form::CreateForm(F_Nota_Entrada_Detalhe_OC_Novo, &form_, DS_ItensOrdemCompra);
    // Frees the dialog and clears the global pointer however the method ends, also when AbreNotas
    // or ShowModal throws. On the normal path q.Close() runs first, so the query is already closed
    // when the dialog bound to it goes away.
    struct Libera {
        ~Libera()
        {
            F_Nota_Entrada_Detalhe_OC_Novo->Free();
            F_Nota_Entrada_Detalhe_OC_Novo = nullptr;
        }
    } libera;
    dialogo->AbreNotas(q.FieldByName(u"ANO_ORDEM_COMPRA").Value(), q.FieldByName(u"NUMERO_ORDEM_COMPRA").Value(),
                       q.FieldByName(u"CODIGO_MATERIAL").Value());
    dialogo->ShowModal();
    q.Close();
}

} // namespace ne::entry_invoice
