/*
 * Builds the columns of the invoice's items grid from a constant table of bands, and adds a nested
 * level with the purchase-order items below each item. MontaGradeItens walks the table once, then
 * adjusts single columns and bands by name, so names in the table and in the functions must agree.
 * MostraBandasIbsCbs can be called later to switch the tax reform's bands. MontaNivelOrdensCompra
 * expects a data source whose columns are those selected by SqlItensOrdemCompraNota.
 */
#include "entry_invoice/detail/grade_itens.h"

#include "platform/ui/db_grid.h"

namespace ne::entry_invoice {

namespace {

// In these patterns a 0 is a digit that is always shown and a # one shown only when needed. A rate
// of 7.5 therefore has two decimals under kAliquota (7.50) and four under kAliquotaPisCofins
// (7.5000).
const char* const kValor = "###,###,##0.00";
const char* const kQuantidade = "###,###,##0.0000";
const char* const kAliquota = "#0.00";
const char* const kAliquotaPisCofins = "#0.0000";

// Describes a column both in the items grid and in the purchase-order level. The latter doesn't
// read `largura`, so its entries hold 0 there.
struct ColunaItem {
    const char* coluna;
    const char* titulo;
    int largura;
    const char* formato; // null: the field's own text
};

// An initializer_list doesn't own its elements. The lists in kBandas last because the table is
// initialised in place at namespace scope; a BandaItens filled from a temporary list would be left
// pointing at dead elements.
struct BandaItens {
    const char* nome;
    const char* titulo;
    std::initializer_list<ColunaItem> colunas;
};

// The order here is the order in which bands and columns are added. A new column needs a field of
// that name in the grid's data, and a renamed band must also be renamed in MontaGradeItens or
// MostraBandasIbsCbs where they mention it.
const BandaItens kBandas[] = {
    {"bndProduto", "Produto",
     {{"CODIGO_MATERIAL", "Código", 60, nullptr},
      {"CODIGO_MATERIAL_FORNECEDOR", "Cód. Fabricante", 105, nullptr},
      {"NOME_MATERIAL", "Nome", 230, nullptr}}},
    {"bndItem", "Valores do Item",
     {{"NOME_ALMOXARIFADO", "Almox.", 110, nullptr},
      // Shown where the company records returns against their remittance.
      {"NOTA_REMESSA", "Nota Remessa", 90, nullptr},
      {"QUANTIDADE_CONVERSAO", "Quantidade", 90, kQuantidade},
      {"UNIDADE_ENTRADA", "Und", 40, nullptr},
      // Wide enough for a price in thousands with its seven decimals.
      {"VALOR_UNITARIO_ITEM", "Unitário", 115, ",0.0000000"},
      {"VALOR_TOTAL", "Valor Total", 95, kValor},
      {"PERCENTUAL_DESCONTO_ITEM", "% Desconto", 85, ",0.00"},
      {"VALOR_DESCONTO_ITEM", "Desconto", 80, ",0.00"},
      {"PERCENTUAL_ACRESCIMO", "% Acréscimo", 90, kAliquota},
      {"VALOR_ACRESCIMO", "Acréscimo", 85, kValor},
      {"VALOR_UNITARIO", "Custo Médio", 115, "###,##0.0000000"},
      {"CODIGO_NATUREZA_OPERACAO", "CFOP", 50, nullptr},
      {"CODIGO_CONTA_CONTABIL", "Conta Contábil", 95, nullptr}}},
    {"bndIcms", "ICMS",
     {{"CODIGO_SITUACAO_TRIBUTARIA", "CST", 40, nullptr},
      {"BASE_CALCULO_ICMS", "Base", 90, kValor},
      {"ICMS", "Alíquota", 70, kQuantidade},
      {"REDUCAO_ICMS", "Redução", 72, kQuantidade},
      {"VALOR_ICMS_NFE", "Valor", 85, kValor},
      {"VALOR_ICMS_ISENTAS", "Isentas", 85, kValor},
      {"VALOR_ICMS_OUTRAS", "Outras", 85, kValor}}},
    {"bndSt", "ST",
     {{"BASE_CALCULO_ICMS_ST", "Base", 90, kValor},
      {"ALIQUOTA_ICMS_ST", "Alíquota", 65, kAliquota},
      {"ALIQUOTA_REDUCAO_ICMS_ST", "Redução", 72, kAliquota},
      {"VALOR_ICMS_ST", "Valor", 85, kValor}}},
    {"bndIpi", "IPI",
     {{"SITUACAO_TRIBUTARIA_IPI", "CST", 40, nullptr},
      {"BASE_CALCULO_IPI", "Base", 90, kValor},
      {"IPI", "Alíquota", 65, kAliquota},
      {"VALOR_IPI", "Valor", 85, kValor},
      {"VALOR_IPI_ISENTAS", "Isentas", 85, kValor},
      {"VALOR_IPI_OUTRAS", "Outras", 85, kValor}}},
    {"bndDifal", "DIFAL",
     {{"BASE_DIFERENCIAL_ALIQUOTA", "Base", 90, kValor},
      {"DIFERENCIAL_ALIQUOTA", "Alíquota", 65, kAliquota},
      {"VALOR_DIFERENCIAL_ALIQUOTA", "Valor", 85, kValor}}},
    {"bndPis", "PIS/PASEP",
     {{"SITUACAO_TRIBUTARIA_PIS", "CST", 40, nullptr},
      {"BASE_CALCULO_PIS", "Base", 90, kValor},
      {"ALIQUOTA_PERCENTUAL_PIS", "Alíquota", 65, kAliquotaPisCofins},
      {"VALOR_PIS_NFE", "Valor", 85, kValor}}},
    {"bndCofins", "COFINS",
     {{"SITUACAO_TRIBUTARIA_COFINS", "CST", 40, nullptr},
      {"BASE_CALCULO_COFINS", "Base", 90, kValor},
      {"ALIQUOTA_PERCENTUAL_COFINS", "Alíquota", 65, kAliquotaPisCofins},
      {"VALOR_COFINS_NFE", "Valor", 85, kValor}}},
    {"bndIbsCbs", "IBS e CBS",
     {{"CST_IBS_CBS", "CST", 40, nullptr},
      {"CCLASS_TRIB", "Classificação", 95, nullptr},
      {"BASE_CALCULO_IBS_CBS", "Base", 90, kValor}}},
    {"bndIbsUf", "IBS para a UF",
     {{"ALIQUOTA_IBS_UF", "Alíquota", 65, kAliquota},
      {"ALIQUOTA_REDUCAO_IBS_UF", "Redução", 72, kAliquota},
      {"PERC_DIFERIMENTO_IBS_UF", "Diferimento", 88, kAliquota},
      {"VALOR_IBS_UF", "Valor", 85, kValor}}},
    {"bndIbsMunicipio", "IBS para o Município",
     {{"ALIQUOTA_IBS_MUN", "Alíquota", 65, kAliquota},
      {"ALIQUOTA_REDUCAO_IBS_MUN", "Redução", 72, kAliquota},
      {"PERC_DIFERIMENTO_IBS_MUN", "Diferimento", 88, kAliquota},
      {"VALOR_IBS_MUN", "Valor", 85, kValor}}},
    {"bndCbs", "CBS",
     {{"ALIQUOTA_CBS", "Alíquota", 65, kAliquota},
      {"ALIQUOTA_REDUCAO_CBS", "Redução", 72, kAliquota},
      {"PERC_DIFERIMENTO_CBS", "Diferimento", 88, kAliquota},
      {"VALOR_CBS", "Valor", 85, kValor}}},
};

} // namespace

// Meant for a grid that doesn't have these columns yet: each call adds the whole set.
void MontaGradeItens(ui::DBGrid& grade)
{
    // The product's box ticks the items to delete.
    grade.AddColumn(QStringLiteral("SELECIONADO"), QStringLiteral("Sel."), 34).SetCheckBox(1, 0);
    for (const BandaItens& banda : kBandas) {
        const QString nome = QString::fromLatin1(banda.nome);
        grade.AddBand(nome, QString::fromUtf8(banda.titulo));
        for (const ColunaItem& c : banda.colunas) {
            // The titles have accented letters and are read as UTF-8; the field, band and format
            // strings are plain ASCII, for which Latin-1 gives the same text.
            ui::GridColumn& coluna = grade.AddColumn(QString::fromLatin1(c.coluna), QString::fromUtf8(c.titulo), c.largura);
            coluna.SetBand(nome);
            if (c.formato)
                coluna.SetDisplayFormat(QString::fromLatin1(c.formato));
        }
    }
    // The tick column is added before the loop so that it comes first, but its band is only
    // created inside the loop. That is why it joins bndProduto here and not where it is added.
    grade.Column(QStringLiteral("SELECIONADO"))->SetBand(QStringLiteral("bndProduto"));
    // Hidden by default; the caller has to show it for the companies that need it.
    grade.Column(QStringLiteral("NOTA_REMESSA"))->SetVisible(false);
    // The product stays in view while the user reads the taxes.
    grade.SetBandFixed(QStringLiteral("bndProduto"), true);
    // Runs last because the four bands must exist before they can be hidden.
    MostraBandasIbsCbs(grade, false);
}

void MostraBandasIbsCbs(ui::DBGrid& grade, bool visiveis)
{
    // Hiding a band leaves its columns in the grid, so showing it again needs no rebuilding. The
    // four names repeat those in kBandas; a fifth reform band would have to be added in both
    // places.
    for (const char* banda : {"bndIbsCbs", "bndIbsUf", "bndIbsMunicipio", "bndCbs"})
        grade.SetBandVisible(QString::fromLatin1(banda), visiveis);
}

const QString& SqlItensOrdemCompraNota()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Orders are matched by year and number together, and shown joined: 2024 and 153
    // give "2024/153". NVL keeps a missing tax from emptying the sum: an ICMS-ST of 12.50 with a
    // null IPI gives 12.50, not null. The rows include materials of the linked orders that the
    // invoice itself doesn't have.
    static const QString sql = QStringLiteral(
        "SELECT IC.CODIGO_MATERIAL, IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA, "
        "IC.ANO_ORDEM_COMPRA || '/' || IC.NUMERO_ORDEM_COMPRA ORDEM_COMPRA, "
        "IC.CODIGO_MATERIAL || ' - ' || M.DESCRICAO CODIGO_DESCRICAO_MATERIAL, IC.QUANTIDADE, "
        "IC.QUANTIDADE_RECEBIDA, IC.UNIDADE, IC.VALOR_UNITARIO, IC.VALOR_FRETE FRETE, "
        "NVL(IC.VALOR_ICMS_ST, 0) + NVL(IC.VALOR_IPI, 0) VALOR_IMPOSTOS, IC.VALOR_DESCONTO DESCONTO_VALOR, "
        "IC.VALOR_ACRESCIMO ACRESCIMO_VALOR, IC.VALOR_TOTAL "
        "FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E "
        "JOIN VORNA_MAT.ITEM_COMPRA IC ON IC.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA "
        "AND IC.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA "
        "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = IC.CODIGO_MATERIAL "
        "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "ORDER BY IC.CODIGO_MATERIAL, IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA");
    return sql;
}

void MontaNivelOrdensCompra(ui::DBGrid& grade, data::DataSource* ordens)
{
    // Item and order rows are linked by material alone. If material 70 is on two lines of the
    // invoice, both show the same order rows, so their quantities must not be added up across
    // lines.
    ui::GridLevel& nivel = grade.AddLevel(ordens, QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("CODIGO_MATERIAL"));
    // The names are the aliases of SqlItensOrdemCompraNota, not always the table's columns: FRETE,
    // for instance, is VALOR_FRETE there.
    const ColunaItem colunas[] = {{"ORDEM_COMPRA", "Ano/OC", 0, nullptr},
                                  {"ID_ITEM_COMPRA", "Ítem OC", 0, nullptr},
                                  {"CODIGO_DESCRICAO_MATERIAL", "Material", 0, nullptr},
                                  {"QUANTIDADE", "Qtd. Solicitada", 0, kQuantidade},
                                  {"QUANTIDADE_RECEBIDA", "Qtd. Recebida", 0, kQuantidade},
                                  {"UNIDADE", "Und", 0, nullptr},
                                  {"VALOR_UNITARIO", "Unitário", 0, "###,##0.0000"},
                                  {"FRETE", "Frete", 0, kValor},
                                  {"VALOR_IMPOSTOS", "Impostos", 0, kValor},
                                  {"DESCONTO_VALOR", "Desconto", 0, kValor},
                                  {"ACRESCIMO_VALOR", "Acréscimo", 0, kValor},
                                  {"VALOR_TOTAL", "Total", 0, kValor}};
    for (const ColunaItem& c : colunas) {
        ui::GridColumn& coluna = nivel.AddColumn(QString::fromLatin1(c.coluna), QString::fromUtf8(c.titulo));
        if (c.formato)
            coluna.SetDisplayFormat(QString::fromLatin1(c.formato));
    }
}

} // namespace ne::entry_invoice
