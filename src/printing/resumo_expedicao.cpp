#include "printing/resumo_expedicao.h"

#include "core/routine_query.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"

#include <span>

namespace ne::printing {
namespace {

using report::Band;
using report::BandKind;
using report::DataField;
using report::Label;

constexpr double kLargura = 190;
const QString kPeso = QStringLiteral(",0.000");
const QString kUnidades = QStringLiteral("0.00");

// The items of the load lists of the IN list with key 0 that are dispatched
// or to be, with what the summary counts of each.
const QString kItens = QStringLiteral(R"(SELECT Y.*,
  CASE WHEN Y.PESO_BASE <> 0 THEN Y.PESO_BASE
       WHEN Y.TIPO_UNIDADE_MEDIDA = 'P' THEN Y.QUANTIDADE_PEDIDA
       ELSE NVL(Y.QUANTIDADE * Y.PESO_LIQUIDO, 0) END PESO,
  CASE WHEN Y.EXPEDIDO = 1 THEN Y.PESO_LOTES_RESTRICAO
       WHEN Y.TIPO_UNIDADE_MEDIDA = 'P' THEN ROUND(Y.ALOCADO * Y.QUANTIDADE_PEDIDA, 2)
       ELSE ROUND(Y.ALOCADO * Y.PESO_LIQUIDO, 2) END QTDE_QUILOS_RESTRICAO,
  CASE WHEN Y.EXPEDIDO = 1 THEN Y.LOTES_RESTRICAO ELSE Y.ALOCADO END QTDE_UNIDADE_RESTRICAO
FROM (SELECT PR.SEQUENCIAL_PRODUTO CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO, LI.CODIGO_LINHA,
  LI.DESCRICAO DESCRICAO_LINHA, PR.ESPECIE_VOLUME, PR.TIPO_UNIDADE_MEDIDA, NVL(PR.PESO_LIQUIDO, 0) PESO_LIQUIDO,
  NVL(I.EXPEDIDO, 0) EXPEDIDO, I.QUANTIDADE QUANTIDADE_PEDIDA,
  CASE WHEN I.EXPEDIDO = 1 THEN NVL(I.QUANTIDADE_EXPEDIDO, 0)
       WHEN PR.TIPO_UNIDADE_MEDIDA = 'P' THEN
            CASE WHEN NVL(PR.PESO_LIQUIDO, 0) = 0 THEN 0 ELSE ROUND(I.QUANTIDADE / PR.PESO_LIQUIDO, 2) END
       ELSE I.QUANTIDADE END QUANTIDADE,
  CASE WHEN PR.TIPO_UNIDADE_MEDIDA = 'U' AND NVL(I.MODO_EMBARQUE, ' ') <> 'L' AND :SO_LEITOR = 1
       THEN NVL(I.QUANTIDADE_PESO, 0)
       ELSE (SELECT NVL(SUM(IL.PESO), 0) FROM VORNA_VEN.ITEM_PEDIDO_LOTE IL
              WHERE IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO) END PESO_BASE,
  (SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE IL
     JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE_ENTRADA
     JOIN VORNA_VEN.LINHA_CLIENTE LC ON LC.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND LC.CODIGO_LINHA = PR.CODIGO_LINHA
    WHERE IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND )" "%1" R"() LOTES_RESTRICAO,
  (SELECT NVL(SUM(IL.PESO), 0) FROM VORNA_VEN.ITEM_PEDIDO_LOTE IL
     JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE_ENTRADA
     JOIN VORNA_VEN.LINHA_CLIENTE LC ON LC.CODIGO_CLIENTE = P.CODIGO_CLIENTE AND LC.CODIGO_LINHA = PR.CODIGO_LINHA
    WHERE IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO AND )" "%1" R"() PESO_LOTES_RESTRICAO,
  (SELECT NVL(SUM(EA.QUANTIDADE_ALOCADA), 0) FROM VORNA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP ER
     JOIN VORNA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP EA ON EA.ID_ESTOQUE = ER.ID_ESTOQUE
     JOIN VORNA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP EP ON EP.ID_ESTOQUE = ER.ID_ESTOQUE
    WHERE ER.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND ER.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO) ALOCADO
  FROM VORNA_VEN.PEDIDO P
  JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
  JOIN VORNA_VEN.LINHA LI ON LI.CODIGO_LINHA = PR.CODIGO_LINHA
 WHERE NVL(P.SITUACAO, ' ') NOT IN ('E', 'C')
   AND (P.ID_EQUIPE_VENDA IS NULL OR P.ID_EQUIPE_VENDA IN
        (SELECT EU.ID_EQUIPE_VENDA FROM VORNA_VEN.EQUIPE_VENDA_USUARIO EU WHERE EU.USUARIO = TRIM(USER)))
   AND P.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = :CHAVE)
   AND I.ROTULO IS NULL
   AND PR.TIPO_UNIDADE_MEDIDA IN ('U', 'P')) Y)");

// A batch counts as restricted for the customer's line: produced too long
// before it left, or the line sets no limit, or refuses no inspection
// number, or refuses the batch's.
const QString kRestricao = QStringLiteral(
    "((NVL(LC.LIMITE_DATA_PRODUCAO, 0) > 0 AND TRUNC(LE.DATA_PRODUCAO) < "
    "TRUNC(NVL(LE.DATA_SAIDA, SYSDATE)) - LC.LIMITE_DATA_PRODUCAO) "
    "OR NVL(LC.LIMITE_DATA_PRODUCAO, 0) = 0 "
    "OR NVL(SUBSTR(VORNA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(LC.CODIGO_CLIENTE, LC.CODIGO_LINHA), 1, 250), '0') = '0' "
    "OR ', ' || VORNA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(LC.CODIGO_CLIENTE, LC.CODIGO_LINHA) || ', ' "
    "LIKE '%, ' || TO_CHAR(LE.CODIGO_SIF) || ', %')");

// The summary's rows of pieces, or of everything packed otherwise.
QString SoPecas(bool pecas)
{
    return pecas ? QStringLiteral("X.ESPECIE_VOLUME = 'PC'") : QStringLiteral("NVL(X.ESPECIE_VOLUME, ' ') <> 'PC'");
}

QString Produtos(bool pecas)
{
    return QStringLiteral(
               "/*PRG #4630*/ SELECT X.CODIGO_PRODUTO, X.DESCRICAO_PRODUTO, SUM(X.QUANTIDADE) QUANTIDADE, "
               "SUM(X.PESO) PESO, SUM(X.QTDE_UNIDADE_RESTRICAO) QTDE_UNIDADE_RESTRICAO, "
               "SUM(X.QTDE_QUILOS_RESTRICAO) QTDE_QUILOS_RESTRICAO, "
               "SUM(SUM(X.QUANTIDADE)) OVER () QUANTIDADE_ACUMULADA, SUM(SUM(X.PESO)) OVER () PESO_ACUMULADO, "
               "SUM(SUM(X.QTDE_UNIDADE_RESTRICAO)) OVER () QTDE_UNIDADE_RESTRICAO_ACUMUL, "
               "SUM(SUM(X.QTDE_QUILOS_RESTRICAO)) OVER () QTDE_QUILOS_RESTRICAO_ACUMUL "
               "FROM (%1) X WHERE %2 GROUP BY X.CODIGO_PRODUTO, X.DESCRICAO_PRODUTO ORDER BY X.DESCRICAO_PRODUTO")
        .arg(kItens.arg(kRestricao), SoPecas(pecas));
}

QString Linhas(bool pecas)
{
    return QStringLiteral(
               "/*PRG #4630*/ SELECT X.CODIGO_LINHA, X.DESCRICAO_LINHA, SUM(X.QUANTIDADE) QUANTIDADE, "
               "SUM(X.PESO) PESO, SUM(SUM(X.QUANTIDADE)) OVER () QUANTIDADE_ACUMULADA, "
               "SUM(SUM(X.PESO)) OVER () PESO_ACUMULADO "
               "FROM (%1) X WHERE %2 GROUP BY X.CODIGO_LINHA, X.DESCRICAO_LINHA ORDER BY X.DESCRICAO_LINHA")
        .arg(kItens.arg(kRestricao), SoPecas(pecas));
}

std::unique_ptr<data::Query> Abre(const QString& sql, bool soLeitor)
{
    auto q = core::ConsultaDataBase(sql);
    // The printed load lists are the IN list with key 0.
    q->ParamByName(u"CHAVE").SetAsInteger(0);
    q->ParamByName(u"SO_LEITOR").SetAsInteger(soLeitor ? 1 : 0);
    q->Open();
    return q;
}

QFont Fonte(double pontos, bool negrito = false)
{
    QFont f = report::ReportFont();
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

Label& Rotulo(Band& banda, const QString& texto, double x, double y, double largura, bool direita = false,
              bool negrito = true)
{
    auto& l = banda.Add<Label>(QStringLiteral("%1_%2").arg(banda.Name()).arg(banda.Items().size()),
                               QRectF(x, y, largura, 4.5), texto);
    l.SetFont(Fonte(8, negrito));
    if (direita)
        l.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

DataField& Campo(Band& banda, const char* coluna, double x, double y, double largura, const QString& formato = {})
{
    auto& f = banda.Add<DataField>(QStringLiteral("%1_%2").arg(banda.Name(), QLatin1String(coluna)),
                                   QRectF(x, y, largura, 4.5), QString::fromLatin1(coluna), formato);
    f.SetFont(Fonte(8));
    if (!formato.isEmpty())
        f.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return f;
}

double Soma(data::Query& a, data::Query& b, const char16_t* campo)
{
    double total = 0;
    for (data::Query* q : {&a, &b})
        if (!q->IsEmpty())
            total += q->FieldByName(campo).AsFloat();
    return total;
}

const QString kQuantidade = QStringLiteral("0.##");

// A heading of a section; without a text, the section's kind ("Caixa" or
// "Peça").
struct Titulo {
    const char* texto;
    double x, y, largura;
    bool direita = false;
};

// A column of a section's rows or of its totals.
struct Coluna {
    const char* coluna;
    double x, largura;
    QString formato;
};

// What a section lists: its headings, its rows and its totals, framed or not,
// and its header's height (mm) while it has rows.
struct Secao {
    std::span<const Titulo> titulos;
    std::span<const Coluna> linha;
    std::span<const Coluna> total;
    bool moldura;
    double alturaCabecalho;
};

constexpr double kPixel = 25.4 / 96;

// By product: the totals beside those under restriction.
const Titulo kTitulosProduto[] = {
    {nullptr, 15, 4, 40},            {"TOTAL", 96, 4, 55, true},     {"TOTAL RESTRIÇÕES", 152, 4, 38, true},
    {"Produto", 0, 12.5, 14},        {"Descrição", 15, 12.5, 80},    {"Unidades", 96, 12.5, 25, true},
    {"Peso", 122, 12.5, 29, true},   {"Unidades", 152, 12.5, 16, true}, {"Peso", 169, 12.5, 21, true},
};
const Coluna kLinhaProduto[] = {
    {"CODIGO_PRODUTO", 0, 14, {}},
    {"DESCRICAO_PRODUTO", 15, 80, {}},
    {"QUANTIDADE", 96, 25, kQuantidade},
    {"PESO", 122, 29, kPeso},
    {"QTDE_UNIDADE_RESTRICAO", 152, 16, kQuantidade},
    {"QTDE_QUILOS_RESTRICAO", 169, 21, kPeso},
};
const Coluna kTotalProduto[] = {
    {"QUANTIDADE_ACUMULADA", 96, 25, kQuantidade},
    {"PESO_ACUMULADO", 122, 29, kPeso},
    {"QTDE_UNIDADE_RESTRICAO_ACUMUL", 152, 16, kQuantidade},
    {"QTDE_QUILOS_RESTRICAO_ACUMUL", 169, 21, kPeso},
};
const Secao kPorProduto{kTitulosProduto, kLinhaProduto, kTotalProduto, true, 79 * kPixel};

// By product line.
const Titulo kTitulosLinha[] = {
    {"Linha Produto", 0, 7, 60},
    {nullptr, 62, 7, 30},
    {"Total (Unidades)", 96, 7, 40, true},
    {"Total (Quilos)", 140, 7, 40, true},
};
const Coluna kLinhaLinha[] = {
    {"CODIGO_LINHA", 0, 14, {}},
    {"DESCRICAO_LINHA", 15, 80, {}},
    {"QUANTIDADE", 96, 40, kQuantidade},
    {"PESO", 140, 40, kPeso},
};
const Coluna kTotalLinha[] = {
    {"QUANTIDADE_ACUMULADA", 96, 40, kQuantidade},
    {"PESO_ACUMULADO", 140, 40, kPeso},
};
const Secao kPorLinha{kTitulosLinha, kLinhaLinha, kTotalLinha, false, 14};

// A grand total of the boxes' and pieces' sections: the sum of `campo`
// over both, under its column.
struct Total {
    const char16_t* campo;
    double x, largura;
    QString formato;
};
const Total kTotaisProduto[] = {
    {u"QUANTIDADE_ACUMULADA", 96, 25, kUnidades},
    {u"PESO_ACUMULADO", 122, 29, kPeso},
    {u"QTDE_UNIDADE_RESTRICAO_ACUMUL", 152, 16, kUnidades},
    {u"QTDE_QUILOS_RESTRICAO_ACUMUL", 169, 21, kPeso},
};
const Total kTotaisLinha[] = {
    {u"QUANTIDADE_ACUMULADA", 96, 40, kUnidades},
    {u"PESO_ACUMULADO", 140, 40, kPeso},
};

// The title: the load lists summed up.
void MontaTitulo(report::Report& r, const QString& romaneios)
{
    Band& titulo = r.AddBand(BandKind::Title, QStringLiteral("QRBand8"), 12);
    Rotulo(titulo, QStringLiteral("Romaneio (s)"), 0, 1, 30);
    auto& memo = titulo.Add<Label>(QStringLiteral("QRMemo1"), QRectF(32, 1, kLargura - 32, 4.5),
                                   QString(romaneios).replace(u',', QStringLiteral(", ")));
    memo.SetFont(Fonte(8));
    memo.SetStretch(true);
}

// One section per query: header, rows, footer with the totals.
report::SubReport& MontaSecao(Band& detalhe, std::vector<std::unique_ptr<report::DataSetRows>>& linhas,
                              data::Query& q, const QString& nome, const QString& tipo, const Secao& secao)
{
    report::SubReport& sub = detalhe.AddSubReport(nome);
    linhas.push_back(std::make_unique<report::DataSetRows>(q));
    sub.SetDataSource(linhas.back().get());
    const bool vazio = q.IsEmpty();
    Band& cab = sub.AddBand(BandKind::Title, nome + QStringLiteral("Header"), 16);
    std::vector<report::ReportItem*> titulos;
    for (const Titulo& t : secao.titulos)
        titulos.push_back(
            &Rotulo(cab, t.texto ? QString::fromUtf8(t.texto) : tipo, t.x, t.y, t.largura, t.direita));
    if (secao.moldura)
        titulos.push_back(&cab.Add<report::Shape>(nome + QStringLiteral("Frame"), QRectF(0, 0.5, kLargura, 19.5)));
    // A section without rows keeps a thin header and its footer.
    for (report::ReportItem* t : titulos)
        t->SetEnabled(!vazio);
    cab.SetHeight(vazio ? 5 * kPixel : secao.alturaCabecalho);
    Band& linha = sub.AddBand(BandKind::Detail, nome + QStringLiteral("Detail"), 4.5);
    Band& rodape = sub.AddBand(BandKind::Summary, nome + QStringLiteral("Footer"), 6);
    Rotulo(rodape, tipo == u"Caixa" ? QStringLiteral("Total Caixas:") : QStringLiteral("Total Peças:"), 60, 1, 34);
    for (const Coluna& c : secao.linha)
        Campo(linha, c.coluna, c.x, 0, c.largura, c.formato);
    for (const Coluna& c : secao.total)
        Campo(rodape, c.coluna, c.x, 1, c.largura, c.formato);
    return sub;
}

// The boxes' section, then the pieces' one when it has rows.
std::pair<report::SubReport*, report::SubReport*> MontaCaixasEPecas(
    Band& detalhe, std::vector<std::unique_ptr<report::DataSetRows>>& linhas, data::Query& caixa, data::Query& peca,
    const QString& nome, const Secao& secao)
{
    report::SubReport& caixas = MontaSecao(detalhe, linhas, caixa, nome + QStringLiteral("Caixa"),
                                           QStringLiteral("Caixa"), secao);
    report::SubReport& pecas = MontaSecao(detalhe, linhas, peca, nome + QStringLiteral("Peca"), QStringLiteral("Peça"),
                                          secao);
    pecas.SetVisible(!peca.IsEmpty());
    return {&caixas, &pecas};
}

// The grand total of both sections, following the last one that printed.
Band& MontaTotalGeral(report::Report& r, const QString& nome, std::pair<report::SubReport*, report::SubReport*> secoes,
                      data::Query& caixa, data::Query& peca, std::span<const Total> totais)
{
    Band& total = r.AddChildBand(nome, 7, (peca.IsEmpty() ? secoes.first : secoes.second)->FindBand(BandKind::Summary));
    Rotulo(total, QStringLiteral("Total:"), 60, 1, 34);
    std::vector<Label*> valores;
    for (const Total& t : totais)
        valores.push_back(&Rotulo(total, {}, t.x, 1, t.largura, true, false));
    total.OnBeforePrint = [&caixa, &peca, totais, valores](Band&, const report::PrintContext&) {
        for (std::size_t i = 0; i < totais.size(); ++i)
            valores[i]->SetCaption(report::FormatValue(Soma(caixa, peca, totais[i].campo), totais[i].formato));
        return true;
    };
    return total;
}

} // namespace

struct TF_Relatorio_Resumo_Expedicao::Secoes {
    std::vector<std::unique_ptr<report::DataSetRows>> linhas;
};

TF_Relatorio_Resumo_Expedicao::TF_Relatorio_Resumo_Expedicao(const QString& romaneios, bool porLinha)
    : secoes_(std::make_unique<Secoes>())
{
    SetTitle(QStringLiteral("Resumo por Produto"));
    SetReportTitle(QStringLiteral("Resumo por Produto"));
    Find<Label>(QStringLiteral("QRLabel4"))->SetCaption(QStringLiteral("Quorvane - Sistemas Corporativos"));

    Q_ProdutoCaixa = Abre(Produtos(false), true);
    Q_ProdutoPeca = Abre(Produtos(true), false);
    if (porLinha) {
        Q_LinhaCaixa = Abre(Linhas(false), false);
        Q_LinhaPeca = Abre(Linhas(true), false);
    }

    MontaTitulo(*this, romaneios);
    Band& detalhe = AddBand(BandKind::Detail, QStringLiteral("QRBand6"), 0);
    const auto produtos = MontaCaixasEPecas(detalhe, secoes_->linhas, *Q_ProdutoCaixa, *Q_ProdutoPeca,
                                            QStringLiteral("QRSubDetail"), kPorProduto);
    Band& totalProdutos = MontaTotalGeral(*this, QStringLiteral("QRChildBand2"), produtos, *Q_ProdutoCaixa,
                                          *Q_ProdutoPeca, kTotaisProduto);
    if (!porLinha)
        return;

    Band& tituloLinha = AddChildBand(QStringLiteral("QRChildBandLinha"), 8, &totalProdutos);
    Rotulo(tituloLinha, QStringLiteral("Resumo por Linha de Produto"), 0, 2, 100).SetFont(Fonte(10, true));
    const auto linhas = MontaCaixasEPecas(detalhe, secoes_->linhas, *Q_LinhaCaixa, *Q_LinhaPeca,
                                          QStringLiteral("QRSubDetailLinha"), kPorLinha);
    MontaTotalGeral(*this, QStringLiteral("QRChildBand1"), linhas, *Q_LinhaCaixa, *Q_LinhaPeca, kTotaisLinha);
}

TF_Relatorio_Resumo_Expedicao::~TF_Relatorio_Resumo_Expedicao() = default;

} // namespace ne::printing
