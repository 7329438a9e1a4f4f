/*
 * Computes an item's unit cost by turning item rows into LinhaCusto values and handing
 * CustoUnitarioCadeia three lookups: the invoice that complements a given one, the invoice it
 * complements, and the item's row in an invoice. The header values are copied into the item row
 * first, because LinhaDe reads them from there. The invoice being costed uses the row in memory,
 * with its unsaved values, while other invoices of the chain are read from the database.
 * AtualizaBaseDepreciacaoBem reads the resulting VALOR_UNITARIO, so it belongs after the cost.
 */
#include "entry_invoice/item/custo_unitario_item.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/util/decimal.h"

#include <optional>

namespace ne::entry_invoice {
namespace {

// The columns of an item row that its cost reads, from any dataset on it.
LinhaCusto LinhaDe(const data::DataSet& linha)
{
    // Each column is looked up by name, so any dataset passed in must have them all, including the
    // header totals with the _NOTA ending. A credit flag counts only when it is exactly 1.
    auto d = [&](const char* nome) { return linha.FieldByName(QString::fromLatin1(nome)).AsDecimal(); };
    auto b = [&](const char* nome) { return linha.FieldByName(QString::fromLatin1(nome)).AsInteger() == 1; };
    LinhaCusto l;
    l.quantidadeUnd = d("QUANTIDADE_UND");
    l.valorMercadoria = d("VALOR_MERCADORIA");
    l.valorDesconto = d("VALOR_DESCONTO_ITEM");
    l.totalProdutosNota = d("TOTAL_PRODUTOS_NOTA");
    l.descontosNota = d("DESCONTOS_NOTA");
    l.despesasNota = d("DESPESAS_ACESSORIAS_NOTA");
    // Freight is the item's own value, unlike the discount and expenses above, which are invoice
    // totals. FRETE_NOTA is not read here.
    l.frete = d("VALOR_FRETE");
    l.valorIpi = d("VALOR_IPI");
    l.aliquotaIpi = d("IPI");
    l.aliquotaIcms = d("ICMS");
    l.reducaoIcms = d("REDUCAO_ICMS");
    l.valorPis = d("VALOR_PIS_NFE");
    l.valorCofins = d("VALOR_COFINS_NFE");
    l.valorIcmsSt = d("VALOR_ICMS_ST");
    l.valorIcmsStRetido = d("VALOR_ICMS_ST_RETIDO");
    l.valorDifal = d("VALOR_DIFERENCIAL_ALIQUOTA");
    l.creditaIpi = b("CREDITA_IPI");
    l.creditaIcms = b("CREDITA_ICMS");
    l.creditaPis = b("CREDITA_PIS");
    l.creditaCofins = b("CREDITA_COFINS");
    l.creditaIcmsSt = b("CREDITA_ICMS_ST");
    l.creditaDifal = b("CREDITA_DIFERENCIAL_ALIQUOTA");
    return l;
}

// The invoices of a complement chain: the one that complements the given
// invoice, or the one it complements, of the same partner.
std::optional<NotaCadeia> NotaDaCadeia(const NotaCadeia& nota, bool complemento)
{
    // Invoices are linked by number and series, not by their sequential key. If invoice 520 names
    // 500 as its complement, complemento = true leads from 500 to 520 and false leads from 520
    // back to 500. The partner must match as well, since different suppliers can use the same
    // number and series; devolucao of the starting invoice says whether the supplier or the client
    // column is compared. The company condition applies to the starting invoice, and the one found
    // brings its own company in the result.
    const QString sql = complemento ? QStringLiteral(R"(SELECT /*PRG #1757*/ NE2.SEQUENCIAL_NOTA_ENTRADA, NE2.CODIGO_EMPRESA,
  CASE WHEN NVL(C.DEVOLUCAO, 0) = 0 THEN NE2.CODIGO_FORNECEDOR ELSE NE2.CODIGO_CLIENTE END COD_CLI_FOR,
  NVL(C.DEVOLUCAO, 0) DEVOLUCAO
  FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_MAT.NOTA_ENTRADA NE2 ON NE2.NOTA_COMPLEMENTO = NE.NOTA_ENTRADA AND NE2.SERIE_COMPLEMENTO = NE.SERIE
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = NE2.SEQUENCIAL_CATEGORIA_ENTRADA
 WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NE.CODIGO_EMPRESA = :empresa
   AND CASE WHEN :devolucao = 0 THEN NE2.CODIGO_FORNECEDOR ELSE NE2.CODIGO_CLIENTE END = :cli_for
 ORDER BY NE2.SEQUENCIAL_NOTA_ENTRADA)")
                                    : QStringLiteral(R"(SELECT /*PRG #1757*/ NE.SEQUENCIAL_NOTA_ENTRADA, NE.CODIGO_EMPRESA,
  CASE WHEN NVL(C.DEVOLUCAO, 0) = 0 THEN NE.CODIGO_FORNECEDOR ELSE NE.CODIGO_CLIENTE END COD_CLI_FOR,
  NVL(C.DEVOLUCAO, 0) DEVOLUCAO
  FROM VORNA_MAT.NOTA_ENTRADA NE2
  JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.NOTA_ENTRADA = NE2.NOTA_COMPLEMENTO AND NE.SERIE = NE2.SERIE_COMPLEMENTO
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = NE.SEQUENCIAL_CATEGORIA_ENTRADA
 WHERE NE2.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NE2.CODIGO_EMPRESA = :empresa
   AND CASE WHEN :devolucao = 0 THEN NE.CODIGO_FORNECEDOR ELSE NE.CODIGO_CLIENTE END = :cli_for
 ORDER BY NE.SEQUENCIAL_NOTA_ENTRADA)");
    auto query = core::ConsultaDataBase(sql);
    query->ParamByName(u"sequencial_nota_entrada").SetAsFloat(nota.sequencial);
    query->ParamByName(u"empresa").SetAsFloat(nota.empresa);
    query->ParamByName(u"devolucao").SetAsInteger(nota.devolucao);
    query->ParamByName(u"cli_for").SetAsFloat(nota.parceiro);
    query->Open();
    // No linked invoice is an ordinary outcome, told apart by nullopt. When several match, the
    // ordering makes the lowest sequential the one taken.
    if (query->IsEmpty())
        return std::nullopt;
    // The values follow the order of the SELECT columns: sequential, company, partner, devolucao.
    // Both statements must keep that order, and the result can serve as the starting invoice of a
    // further lookup.
    return NotaCadeia{query->Fields(0).AsFloat(), query->Fields(1).AsFloat(), query->Fields(2).AsFloat(),
                      int(query->Fields(3).AsInteger())};
}

std::optional<LinhaCusto> LinhaDaNota(double sequencialNota, double material)
{
    // The aliases give the header totals the same names as the copies on the form's row, so
    // LinhaDe works on both. If the material occurs in several items of the invoice, only the one
    // with the lowest SEQUENCIAL_ITEM_ENTRADA is used.
    auto query = core::ConsultaDataBase(QStringLiteral(R"(SELECT /*PRG #1757*/ I.*,
  N.CODIGO_INDICE, N.DATA_EMISSAO, N.TOTAL_PRODUTOS TOTAL_PRODUTOS_NOTA, N.DESCONTOS DESCONTOS_NOTA,
  N.DESPESAS_ACESSORIAS DESPESAS_ACESSORIAS_NOTA, N.FRETE FRETE_NOTA
  FROM VORNA_MAT.ITEM_ENTRADA I JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND I.CODIGO_MATERIAL = :codigo_material
 ORDER BY I.SEQUENCIAL_ITEM_ENTRADA)"));
    query->ParamByName(u"sequencial_nota_entrada").SetAsFloat(sequencialNota);
    query->ParamByName(u"codigo_material").SetAsFloat(material);
    query->Open();
    if (query->IsEmpty())
        return std::nullopt;
    return LinhaDe(*query);
}

} // namespace

CustoUnitarioCalculado CalculaCustoUnitarioItem(data::DataSet& item, const data::DataSet& nota, RegraCusto regra)
{
    const auto daNota = [&nota](const char16_t* coluna) { return nota.FieldByName(coluna).Value(); };
    // The item's copies of the header values its cost shares.
    item.FieldByName(u"CODIGO_EMPRESA").SetValue(daNota(u"CODIGO_EMPRESA"));
    // These copies must come before the cost: the lookup below reads the totals from the item row,
    // and would otherwise use those of an earlier header state.
    item.FieldByName(u"TOTAL_PRODUTOS_NOTA").SetValue(daNota(u"TOTAL_PRODUTOS"));
    item.FieldByName(u"DESCONTOS_NOTA").SetValue(daNota(u"DESCONTOS"));
    item.FieldByName(u"DESPESAS_ACESSORIAS_NOTA").SetValue(daNota(u"DESPESAS_ACESSORIAS"));
    item.FieldByName(u"FRETE_NOTA").SetValue(daNota(u"FRETE"));

    const double sequencial = nota.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    // With a sequential of 0 the category is not looked up and devolucao is 0, so the partner is
    // the supplier.
    const int devolucao =
        sequencial == 0 ? 0
                        : core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"),
                                           QStringLiteral("NVL(DEVOLUCAO, 0)"),
                                           QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                                           int(nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger()))
                              .toInt();
    // The partner is read from the column that devolucao selects, the same choice the chain
    // queries make, so both sides compare like with like.
    const NotaCadeia cadeia{sequencial, nota.FieldByName(u"CODIGO_EMPRESA").AsFloat(),
                            nota.FieldByName(devolucao != 0 ? u"CODIGO_CLIENTE" : u"CODIGO_FORNECEDOR").AsFloat(),
                            devolucao};
    const double material = item.FieldByName(u"CODIGO_MATERIAL").AsFloat();
    // The lookups hold the item row by reference, so they are valid only during this call.
    const FontesCusto fontes{
        [](const NotaCadeia& n) { return NotaDaCadeia(n, true); },
        [](const NotaCadeia& n) { return NotaDaCadeia(n, false); },
        [&item, sequencial, material](const NotaCadeia& n) -> std::optional<LinhaCusto> {
            // The invoice being costed counts with the row in hand.
            if (n.sequencial == sequencial)
                return LinhaDe(item);
            // Other invoices of the chain are matched by material alone, as their items have keys
            // of their own.
            return LinhaDaNota(n.sequencial, material);
        },
    };
    data::Field& custo = item.FieldByName(u"VALOR_UNITARIO");
    CustoUnitarioCalculado r;
    // The old cost has to be read before the field is overwritten. The new one is read back from
    // the field, so the caller compares two values as the field holds them.
    r.anterior = custo.AsFloat();
    custo.SetAsDecimal(CustoUnitarioCadeia(cadeia, fontes, regra));
    r.novo = custo.AsFloat();
    return r;
}

// The existing base is kept only if it is neither null nor zero and the caller reports the item's
// values unchanged; in any other case it is overwritten, even if it had been typed. A unit cost of
// 1000 with a CIAP credit of 180 gives 820.
void AtualizaBaseDepreciacaoBem(data::DataSet& item, bool valoresDoItemInalterados)
{
    data::Field& base = item.FieldByName(u"VALOR_BASE_DEPRECIACAO_BEM");
    if (!base.IsNull() && base.AsFloat() != 0 && valoresDoItemInalterados)
        return;
    base.SetValue(item.FieldByName(u"VALOR_UNITARIO").AsFloat() - item.FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat());
}

} // namespace ne::entry_invoice
