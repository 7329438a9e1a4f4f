/*
 * Widens the item's INSERT and UPDATE statements with the tax columns by splicing text into them
 * at fixed markers. One list of names feeds both statements, so a column added to it is written by
 * both. Each name serves as column and as bind parameter, except where the dataset's name differs
 * from the stored one. The statements passed in must follow the expected layout to the space, or
 * the call throws.
 */
#include "entry_invoice/record/colunas_impostos_item.h"

#include <stdexcept>

namespace ne::entry_invoice {
namespace {

// Finds where to splice: the first or the last occurrence of the marker, as the caller asks. The
// search is case-sensitive and exact, line breaks and spaces included.
int Posicao(const QString& sql, const QString& marca, bool ultima)
{
    const int posicao = ultima ? int(sql.lastIndexOf(marca)) : int(sql.indexOf(marca));
    // Stops here rather than passing -1 on as an insertion point; a missing marker means the
    // statement's text was laid out differently, not that the data is bad.
    if (posicao < 0)
        throw std::logic_error("instrução do item sem " + marca.toStdString());
    return posicao;
}

// The dataset's name of the exemption's release switch is an alias of the
// stored column the XML import writes too.
QString ColunaGravada(const QString& campo)
{
    return campo == QLatin1String("LIBERA_VALOR_DESONERACAO1") ? QStringLiteral("LIBERA_VALOR_DESONERACAO") : campo;
}

} // namespace

// The list is filled once, on the first call, and lives until the program ends, so the returned
// reference stays valid. A name listed here must not already be in the statements being widened,
// or the column would be written twice, and whoever runs them has to supply a parameter of that
// name.
const QStringList& ColunasImpostosItem()
{
    static const QStringList colunas = [] {
        QStringList c;
        for (const char* coluna : {
                 // PIS/COFINS deductions
                 "POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS",
                 "DEDUZ_ICMS_BASE_COFINS", "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS",
                 // DIFAL and the transport document's split
                 "FORMA_CALCULO_DIFAL", "BASE_DIFERENCIAL_ALIQUOTA", "LIBERA_BASE_DIF_ALIQUOTA",
                 "DIFAL_BASE_ICMS_DESTINO", "DIFAL_ALIQUOTA_ICMS_DESTINO", "DIFAL_ALIQUOTA_INTERESTADUAL",
                 "DIFAL_PERCENTUAL_PARTILHA", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "DIFAL_PERCENTUAL_POBREZA",
                 "DIFAL_VALOR_COMBATE_POBREZA", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_VALOR_ICMS_INICIO",
                 // retained ST and FCP
                 "BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO",
                 "BASE_CALCULO_FCP_ST", "ALIQUOTA_CALCULO_FCP_ST", "VALOR_FCP_ST", "BASE_CALCULO_FCP_ST_RET",
                 "ALIQUOTA_CALCULO_FCP_ST_RET", "VALOR_FCP_ST_RET",
                 // exempted ICMS and the book remarks
                 "ALIQUOTA_DESONERACAO", "VALOR_DESONERACAO", "LIBERA_VALOR_DESONERACAO1", "MOTIVO_DESONERACAO_ICMS",
                 "COD_AJUSTE_ICMS_DESONERADO", "POSSUI_RESOLUCAO_ICMS_SEFAZ", "IMPRIME_OBS_LIVROS",
                 "IMPRIME_OBS_CST_ICMS_NOTA", "DESC_CST_OBS_ICMS", "IMPRIME_OBS_ALIQUOTA_ICMS",
                 "IMPRIME_OBS_ALIQUOTA_REDUCAO", "IMPRIME_OBS_BASE_CALCULO_ICMS", "IMPRIME_OBS_VALOR_ICMS",
                 // import
                 "TIPO_DI", "NUMERO_DI", "NUMERO_ACDRAW", "DATA_REGISTRO_DI", "UF_DESEMBARACO",
                 "UF_DESEMBARACO_DESCRICAO", "LOCAL_DESEMBARACO", "DATA_DESEMBARACO", "CODIGO_FORNECEDOR_EXPORTADOR",
                 "RAZAO_FORNECEDOR_EXPORTADOR", "ID_ENTIDADE_EXPORTADOR", "BASE_CALCULO_IMPORTACAO",
                 "DESPESAS_ADUANEIRAS", "VALOR_IMPOSTO_IMPORTACAO", "IOF", "TPVIA_TRANSPORTE_INTERMEDIARIO",
                 "IMPORT_VALOR_ADICIONAL_RENOV", "IMPORT_TIPO_INTERMEDIADOR", "IMPORT_ID_ENTIDADE_INTER",
                 "NOME_INTERMEDIADOR",
                 // monophasic fuel
                 "QBCMONORETEN", "VICMSMONORETEN", "QBCMONORET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF",
                 "LIBERA_QBCMONORETEN", "LIBERA_VICMSMONORETEN", "LIBERA_QBCMONORET", "LIBERA_VICMSMONORET",
                 // IBS/CBS
                 "CST_IBS_CBS", "DESCRICAO_ST_IBSCBS", "ID_CCLASSTRIB_IBS_CBS", "CCLASS_TRIB", "NOME_CCLASS_TRIB",
                 "BASE_CALCULO_IBS_CBS", "ALIQUOTA_IBS_UF", "PERC_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF",
                 "VALOR_IBS_UF_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "VALOR_IBS_UF",
                 "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN",
                 "VALOR_IBS_MUN_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_IBS_MUN",
                 "VALOR_IBS", "ALIQUOTA_CBS", "PERC_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS_DEVOLVIDO",
                 "ALIQUOTA_REDUCAO_CBS", "ALIQUOTA_EFETIVA_CBS", "VALOR_CBS", "ALIQUOTA_IBS_UF_GOV",
                 "VALOR_IBS_UF_GOV", "ALIQUOTA_IBS_MUN_GOV", "VALOR_IBS_MUN_GOV", "ALIQUOTA_CBS_GOV", "VALOR_CBS_GOV",
                 "LIBERADO_BASE_CALCULO_IBS_CBS", "LIBERADO_VALOR_IBS_UF", "LIBERADO_DIFERIMENTO_IBS_UF",
                 "LIBERADO_VALOR_IBS_MUN", "LIBERADO_DIFERIMENTO_IBS_MUN", "LIBERADO_VALOR_CBS",
                 "LIBERADO_DIFERIMENTO_CBS",
                 // social-security retention
                 "PREV_POSSUI_CONTRIBUICAO", "CODIGO_TIPO_IMPOSTO", "DESCRICAO_TIPO_IMPOSTO", "CODIGO_TIPO_SERVICO",
                 "DESCRICAO_TIPO_SERVICO", "PREV_BASE_CALCULO", "PREV_ALIQUOTA", "PREV_RETENCAO_PRINCIPAL",
                 "LIBERA_RETENCAO_PRINCIPAL", "PREV_RETENCAO_SUBCONTRATADO", "PREV_VALOR_PROCESSO_PRINCIPAL",
                 "PREV_TOTAL_PRINCIPAL", "PREV_BASE_15_ANOS", "PREV_BASE_20_ANOS", "PREV_BASE_25_ANOS",
                 "PREV_ALIQUOTA_15_ANOS", "PREV_ALIQUOTA_20_ANOS", "PREV_ALIQUOTA_25_ANOS", "PREV_RETENCAO_ADICIONAL",
                 "LIBERA_RETENCAO_ADICIONAL", "PREV_VALOR_PROCESSO_ADICIONAL", "PREV_TOTAL_ADICIONAL",
                 "PREV_TOTAL_GERAL", "PERMITIR_ALIQUOTAS_DIVERSAS",
                 // value-added tax abroad, the remittance note
                 "IVA_INCISO", "IVA_CAIXA", "NOTA_REMESSA"})
            c << QString::fromLatin1(coluna);
        return c;
    }();
    return colunas;
}

// Takes a statement such as "INSERT INTO T (A)\n  VALUES (:A)" and, for a column X, returns
// "INSERT INTO T (A, X)\n  VALUES (:A, :X)".
QString InsertComImpostos(const QString& insert)
{
    QString colunas, valores;
    for (const QString& c : ColunasImpostosItem()) {
        // Columns and values grow in the same pass, so they pair up by position. Only the column
        // name is translated: LIBERA_VALOR_DESONERACAO receives the parameter
        // :LIBERA_VALOR_DESONERACAO1, which keeps the dataset's name.
        colunas += QStringLiteral(", ") + ColunaGravada(c);
        valores += QStringLiteral(", :") + c;
    }
    QString sql = insert;
    // The last parenthesis must be the one closing the VALUES list; a function call inside the
    // list does no harm, but a parenthesis after it would draw the values there.
    sql.insert(Posicao(sql, QStringLiteral(")"), true), valores);
    // The position is searched again in the text already changed, so the first insertion calls for
    // no offset. The added values hold no parenthesis and cannot be mistaken for this marker.
    sql.insert(Posicao(sql, QStringLiteral(")\n  VALUES ("), false), colunas);
    return sql;
}

// Adds the assignments at the end of the SET list. Each starts with a comma, so the statement must
// already assign at least one column of its own.
QString UpdateComImpostos(const QString& update)
{
    QString atribuicoes;
    for (const QString& c : ColunasImpostosItem())
        atribuicoes += QStringLiteral(", %1 = :%2").arg(ColunaGravada(c), c);
    QString sql = update;
    // Taking the last match passes over a WHERE in a subquery of the SET list. The main WHERE must
    // start its line after a single space, with no later line starting the same way.
    sql.insert(Posicao(sql, QStringLiteral("\n WHERE "), true), atribuicoes);
    return sql;
}

} // namespace ne::entry_invoice
