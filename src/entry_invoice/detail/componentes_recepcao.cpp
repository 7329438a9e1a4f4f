/*
 * Builds the single SQL statement that compares the components of an invoice's composite products,
 * and settles the text and colours of the reception's cells. Each source becomes a SELECT of one
 * shape through Fonte, directly or by way of Boletins and Ajustes; MontaSql stacks them with UNION
 * ALL and sums them per product and component. The value of a Coluna is both the index into kNomes
 * and the number in the Q and P aliases, so enum and names must change together. The cell
 * functions keep no state and depend on their arguments alone.
 */
#include "entry_invoice/detail/componentes_recepcao.h"

#include <QStringList>

#include <cmath>

namespace ne::entry_invoice {
namespace {

// The compared figures, in the order every source lists them: pieces and
// kilos of each column pair, then the adjustments' pieces and kilos.
enum Coluna { kNota, kRecepcao, kRefaturamento, kDevolucao, kComplemento, kAjusteEntrada, kAjusteSaida, kColunas };
// In the order of Coluna, since MontaSql indexes it by the enum's value. A name becomes the tail
// of the result's columns: index 2 gives QTDE_REFATURAMENTO and PESO_REFATURAMENTO, which the
// component grid looks up by those exact names.
constexpr const char* kNomes[kColunas] = {"NOTA", "RECEPCAO", "REFATURAMENTO", "DEVOLUCAO", "COMPLEMENTO",
                                          "AJUSTE_ENTRADA", "AJUSTE_SAIDA"};

// Every component of an invoice's composite items, with the quantity the
// invoice says of it: the item's own list of parts or, without one, its
// product's composition times the item's quantity.
const QString kComponentes = QStringLiteral(
    "(SELECT I.SEQUENCIAL_NOTA_ENTRADA NOTA, I.CODIGO_MATERIAL PAI, C.CODIGO_MATERIAL COMPONENTE, "
    "NVL(C.QUANTIDADE, 0) QUANTIDADE FROM VORNA_MAT.ITEM_ENTRADA_COMPOSTO C "
    "JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = C.SEQUENCIAL_ITEM_ENTRADA "
    "WHERE C.CODIGO_MATERIAL IS NOT NULL "
    "UNION ALL "
    "SELECT I.SEQUENCIAL_NOTA_ENTRADA, I.CODIGO_MATERIAL, PC.CODIGO_MATERIAL, NVL(I.QUANTIDADE, 0) * NVL(CO.QUANTIDADE, 0) "
    "FROM VORNA_MAT.ITEM_ENTRADA I "
    "JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
    "JOIN VORNA_VEN.COMPOSICAO CO ON CO.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "
    "JOIN VORNA_VEN.PRODUTO PC ON PC.SEQUENCIAL_PRODUTO = CO.SEQUENCIAL_PRODUTO_COMPONENTE "
    "WHERE NOT EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA_COMPOSTO X "
    "WHERE X.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA))");

// The invoice's pairs of product and component the other sources are read for.
const QString kPares = QStringLiteral("(SELECT DISTINCT K.PAI, K.COMPONENTE FROM ") + kComponentes +
                       QStringLiteral(" K WHERE K.NOTA = :SEQUENCIAL_NOTA_ENTRADA) KP");

// One source: its pieces and kilos go into `coluna`, zeros into the others.
QString Fonte(Coluna coluna, const QString& pai, const QString& componente, const QString& pecas, const QString& quilos,
              const QString& origem)
{
    // UNION ALL matches columns by position, so every source must list all seven pairs in the same
    // order. For kRecepcao, which is 1, the list runs "0 Q0, 0 P0, pieces Q1, kilos P1, 0 Q2, 0
    // P2" and so on up to P6; the zeros leave the other sums untouched.
    QStringList valores;
    for (int c = 0; c < kColunas; ++c) {
        valores << (c == coluna ? pecas : QStringLiteral("0")) + QStringLiteral(" Q%1").arg(c);
        valores << (c == coluna ? quilos : QStringLiteral("0")) + QStringLiteral(" P%1").arg(c);
    }
    return QStringLiteral("SELECT ") + pai + QStringLiteral(" PAI, ") + componente + QStringLiteral(" COMPONENTE, ") +
           valores.join(u", ") + QStringLiteral(" FROM ") + origem;
}

// A return bulletin's goods counted as one of the component's figures.
QString Boletins(Coluna coluna, const QString& quais)
{
    // `quais` lands inside the join's ON clause and must be a complete condition on B. The
    // bulletin's items are tied to the component through PRODUTO, as they carry a product key and
    // not a material code. Because kPares is DISTINCT, a component listed twice under one product
    // does not count the same bulletin item twice.
    return Fonte(coluna, QStringLiteral("KP.PAI"), QStringLiteral("KP.COMPONENTE"), QStringLiteral("NVL(BI.QUANTIDADE, 0)"),
                 QStringLiteral("NVL(BI.PESO, 0)"),
                 kPares + QStringLiteral(" JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV B ON B.SEQUENCIAL_NOTA_ENTRADA = "
                                         ":SEQUENCIAL_NOTA_ENTRADA AND ") +
                     quais +
                     QStringLiteral(" JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI "
                                    "ON BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV "
                                    "JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = BI.SEQUENCIAL_PRODUTO "
                                    "AND P.CODIGO_MATERIAL = KP.COMPONENTE"));
}

// The reception's adjustments of one type, 'E' or 'S', for each component. Both pieces and weight
// are passed on here; MontaSql later keeps one of the two, by the component's unit.
QString Ajustes(Coluna coluna, const char* tipo)
{
    return Fonte(coluna, QStringLiteral("KP.PAI"), QStringLiteral("KP.COMPONENTE"), QStringLiteral("NVL(A.QUANTIDADE, 0)"),
                 QStringLiteral("NVL(A.PESO, 0)"),
                 kPares + QStringLiteral(" JOIN VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE A "
                                         "ON A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                         "AND A.CODIGO_MATERIAL = KP.COMPONENTE AND A.TIPO = '") +
                     QString::fromLatin1(tipo) + QStringLiteral("'"));
}

QString MontaSql()
{
    // Ends in an open ON clause, so each source that appends it goes on with AND to say whether
    // the received material is the component itself or its product.
    const QString recepcaoDaNota = QStringLiteral(
        " JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "JOIN VORNA_VEN.RECEPCAO_PRODUTO_ITEM R ON R.ID_RECEPCAO_PRODUTO = N.ID_RECEPCAO_PRODUTO");
    // Sources that share a Coluna add up: reception is fed by three of them. With a composition of
    // 4 per product, 3 loose components and 2 whole products received give 3 + 2 * 4 = 11. The two
    // Boletins conditions exclude each other, so no bulletin counts as both re-invoiced and
    // received; the NVL to 'I' keeps a bulletin without an operation among the received ones.
    const QStringList fontes = {
        // What the invoice says of each component.
        Fonte(kNota, QStringLiteral("K.PAI"), QStringLiteral("K.COMPONENTE"), QStringLiteral("K.QUANTIDADE"),
              QStringLiteral("K.QUANTIDADE"),
              kComponentes + QStringLiteral(" K WHERE K.NOTA = :SEQUENCIAL_NOTA_ENTRADA")),
        // The component received by itself.
        Fonte(kRecepcao, QStringLiteral("KP.PAI"), QStringLiteral("KP.COMPONENTE"), QStringLiteral("NVL(R.QUANTIDADE, 0)"),
              QStringLiteral("NVL(R.PESO, 0)"),
              kPares + recepcaoDaNota + QStringLiteral(" AND R.CODIGO_MATERIAL = KP.COMPONENTE")),
        // The product received whole, each component by its composition.
        Fonte(kRecepcao, QStringLiteral("KP.PAI"), QStringLiteral("KP.COMPONENTE"),
              QStringLiteral("NVL(R.QUANTIDADE, 0) * NVL(CO.QUANTIDADE, 0)"),
              QStringLiteral("NVL(R.QUANTIDADE, 0) * NVL(CO.QUANTIDADE, 0)"),
              kPares + recepcaoDaNota +
                  QStringLiteral(" AND R.CODIGO_MATERIAL = KP.PAI "
                                 "JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = KP.PAI "
                                 "JOIN VORNA_VEN.COMPOSICAO CO ON CO.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO "
                                 "JOIN VORNA_VEN.PRODUTO PC ON PC.SEQUENCIAL_PRODUTO = CO.SEQUENCIAL_PRODUTO_COMPONENTE "
                                 "AND PC.CODIGO_MATERIAL = KP.COMPONENTE")),
        // Re-invoiced returns, and returns that went through the reception.
        Boletins(kRefaturamento, QStringLiteral("B.OPERACAO = 'R'")),
        Boletins(kRecepcao, QStringLiteral("NVL(B.OPERACAO, 'I') <> 'R' AND B.GERA_RECEPCAO_FISICA = 1")),
        // The composite items of the invoice's complements.
        Fonte(kComplemento, QStringLiteral("K.PAI"), QStringLiteral("K.COMPONENTE"), QStringLiteral("K.QUANTIDADE"),
              QStringLiteral("K.QUANTIDADE"),
              QStringLiteral("VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_MAT.NOTA_ENTRADA NC "
                             "ON NC.NOTA_COMPLEMENTO = N.NOTA_ENTRADA AND NC.SERIE_COMPLEMENTO = N.SERIE "
                             "AND NC.CODIGO_EMPRESA = N.CODIGO_EMPRESA JOIN ") +
                  kComponentes +
                  QStringLiteral(" K ON K.NOTA = NC.SEQUENCIAL_NOTA_ENTRADA "
                                 "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA")),
        // The return invoices the company issued for the invoice's returns.
        Fonte(kDevolucao, QStringLiteral("KP.PAI"), QStringLiteral("KP.COMPONENTE"), QStringLiteral("NVL(S.QUANTIDADE, 0)"),
              QStringLiteral("NVL(S.PESO, 0)"),
              kPares + QStringLiteral(" JOIN VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO E "
                                      "ON E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
                                      "JOIN VORNA_MAT.NOTA_DEVOLUCAO D ON D.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO "
                                      "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = D.SEQUENCIAL_NOTA_SAIDA "
                                      "AND NS.SITUACAO = 'I' "
                                      "JOIN VORNA_VEN.ITEM_SAIDA_PRODUTO S ON S.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA "
                                      "JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = S.SEQUENCIAL_PRODUTO "
                                      "AND P.CODIGO_MATERIAL = KP.COMPONENTE")),
        Ajustes(kAjusteEntrada, "E"),
        Ajustes(kAjusteSaida, "S"),
    };
    // Kilos only of what is sold by the kilo; an adjustment of such a
    // component is its weight, of any other its pieces.
    QStringList somas;
    // Gives twelve sums: two for each of the first five figures and one for each adjustment.
    for (int c = 0; c < kColunas; ++c) {
        const QString nome = QString::fromLatin1(kNomes[c]);
        if (c == kAjusteEntrada || c == kAjusteSaida) {
            // The first arg() fills both places of %1 and the next fills %2. For c = 5 this reads
            // X.P5 or X.Q5 under the name QTDE_AJUSTE_ENTRADA, so despite its name the column
            // holds kilos when the unit is KG.
            somas << QStringLiteral("SUM(CASE WHEN M.UNIDADE = 'KG' THEN X.P%1 ELSE X.Q%1 END) QTDE_%2").arg(c).arg(nome);
        } else {
            somas << QStringLiteral("SUM(X.Q%1) QTDE_%2").arg(c).arg(nome)
                  << QStringLiteral("SUM(CASE WHEN M.UNIDADE = 'KG' THEN X.P%1 ELSE 0 END) PESO_%2").arg(c).arg(nome);
        }
    }
    // Description and unit go through MAX because they are not in the GROUP BY. UNION ALL, unlike
    // UNION, keeps equal rows: two receptions of 5 pieces stay 10. The join to MATERIAL is an
    // inner one, so a component without a material row is left out.
    return QStringLiteral("SELECT X.PAI CODIGO_MATERIAL_PAI, X.COMPONENTE CODIGO_MATERIAL, MAX(M.DESCRICAO) DESCRICAO, "
                          "MAX(M.UNIDADE) UNIDADE, ") +
           somas.join(u", ") + QStringLiteral(" FROM (") + fontes.join(u" UNION ALL ") +
           QStringLiteral(") X JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = X.COMPONENTE "
                          "WHERE X.PAI IS NOT NULL GROUP BY X.PAI, X.COMPONENTE ORDER BY X.PAI, X.COMPONENTE");
}

} // namespace

// The reference stays valid for the whole run, as it points to a static string.
const QString& SqlComponentesRecepcao()
{
    // Built on the first call and reused afterwards; the text is the same for every invoice, which
    // enters only as a parameter.
    static const QString sql = MontaSql();
    return sql;
}

// Turns 12.5 into "12.50", then "12,50%", and pads it with three spaces on the left. A longer text
// is not cut, since rightJustified only pads.
QString TextoTolerancia(const QVariant& tolerancia)
{
    // Only a missing tolerance is blank; a tolerance of zero still reads "0,00%".
    if (tolerancia.isNull() || !tolerancia.isValid())
        return {};
    return (QString::number(tolerancia.toDouble(), 'f', 2).replace(u'.', u',') + u'%').rightJustified(9);
}

// Two rules applied in turn: the disregarded line first, for whichever column, then the weight
// difference. The second sets the text colour again, so on a disregarded line that cell keeps the
// strike but may be red, or white on the focused row.
EstiloRecepcao EstiloCelulaRecepcao(const QString& coluna, const QVariant& desconsiderar, const QVariant& diferencaPeso,
                                    bool focada)
{
    EstiloRecepcao estilo;
    if (desconsiderar.toString() == u"1") {
        estilo.riscado = true;
        estilo.texto = Qt::black;
    }
    if (coluna.compare(u"DIFERENCA_PESO", Qt::CaseInsensitive) == 0) {
        // std::round takes halves away from zero: -0.4 becomes zero and is not missing, -0.5
        // becomes -1 and is. A null difference converts to 0 and so stays black.
        const bool faltou = std::round(diferencaPeso.toDouble()) < 0;
        estilo.negrito = faltou && !focada;
        // Focus is tested before the shortfall, which is why a negative difference on the focused
        // row is white and not bold.
        estilo.texto = focada ? QColor(Qt::white) : faltou ? QColor(Qt::red) : QColor(Qt::black);
        if (focada)
            estilo.fundo = QColor(0x0A, 0x24, 0x6A);
    }
    return estilo;
}

} // namespace ne::entry_invoice
