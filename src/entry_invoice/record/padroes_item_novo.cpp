/*
 * Prepares the starting values of a new invoice item in two steps. OrigemNovoItem::DaNota reads
 * the stored invoice, its category, the two country codes and the item with the highest key into a
 * plain struct; PreencheNovoItem then writes that struct and the fixed defaults into the item's
 * row, with no query of its own. The struct is all that passes between them, so a caller may also
 * fill it by other means. The two IPI rules decide from country codes alone, and a new item
 * follows only the first of them. The row is filled here but not posted.
 */
#include "entry_invoice/record/padroes_item_novo.h"

#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"

namespace ne::entry_invoice {
namespace {

// Amounts, rates, bases and release switches a new item starts at zero: the
// item form computes them, or the user releases and types them.
constexpr const char16_t* kZerados[] = {
    u"VALOR_UNITARIO_ITEM", u"PERCENTUAL_DESCONTO_ITEM", u"VALOR_DESCONTO_ITEM", u"VALOR_MERCADORIA",
    u"APLICACAO_DIRETA", u"VALOR_BASE_DEPRECIACAO_BEM", u"VIDA_UTIL_BEM", u"TAXA_DEPRECIACAO_BEM",
    u"VALOR_DEPRECIACAO_ACUMULADA", u"VALOR_BASE_CIAP_BEM", u"VALOR_ORIGINAL_CIAP_BEM", u"GERAR_CIAP_BEM",
    u"CREDITA_ICMS_ST", u"BASE_CALCULO_ICMS_ST", u"ALIQUOTA_ICMS_ST", u"ALIQUOTA_REDUCAO_ICMS_ST", u"VALOR_ICMS_ST",
    u"DESPESAS_ACESSORIAS", u"TRIBUTACAO_ALTERADA_MANUAL", u"ALIQUOTA_PERCENTUAL_PIS", u"ALIQUOTA_PERCENTUAL_COFINS",
    u"CREDITO_PRESUMIDO_PIS_COFINS", u"VALOR_PIS_NFE", u"VALOR_COFINS_NFE", u"BASE_CALCULO_PIS",
    u"BASE_CALCULO_COFINS", u"VALOR_ISS", u"ALIQUOTA_ISS", u"BASE_CALCULO_ISS", u"BASE_CALCULO_IMPORTACAO",
    u"VALOR_IMPOSTO_IMPORTACAO", u"DESPESAS_ADUANEIRAS", u"IOF", u"DESTACA_IPI_BASE_CALCULO_ICMS", u"DESCONTO_NOTA",
    u"VALOR_ICMS_ST_RETIDO", u"IMPRIME_OBS_LIVROS", u"IMPORT_VALOR_ADICIONAL_RENOV", u"NAO_CONSIDERA_DESCONTO",
    u"LIBERADO_VALOR_ICMS_NFE1", u"LIBERADO_VALOR_IPI_NFE1", u"LIBERADO_VALOR_PIS_NFE1",
    u"LIBERADO_VALOR_COFINS_NFE1", u"LIBERADO_VALOR_ISS1", u"LIBERA_RETENCAO_PRINCIPAL", u"LIBERA_RETENCAO_ADICIONAL",
    u"BASE_DIFERENCIAL_ALIQUOTA", u"LIBERA_BASE_DIF_ALIQUOTA", u"ICMS_DIFERIDO", u"ALIQUOTA_DESONERACAO",
    u"VALOR_DESONERACAO", u"LIBERA_VALOR_DESONERACAO1", u"VALOR_ICMS_DESTACADO_NFE", u"ALIQUOTA_ESTADO_ORIGEM",
    u"VALOR_DIFERENCIAL_ALIQUOTA", u"QBCMONORETEN", u"ADREMICMSRETEN", u"VICMSMONORETEN", u"QBCMONORET",
    u"ADREMICMSRET", u"VICMSMONORET", u"PERCENTUAL_DESTINO", u"BASE_CALCULO_FCP_ST", u"ALIQUOTA_CALCULO_FCP_ST",
    u"VALOR_FCP_ST", u"BASE_CALCULO_FCP_ST_RET", u"ALIQUOTA_CALCULO_FCP_ST_RET", u"VALOR_FCP_ST_RET",
    u"LIBERADO_BASE_CALCULO_IBS_CBS", u"LIBERADO_DIFERIMENTO_IBS_UF", u"LIBERADO_VALOR_IBS_UF",
    u"LIBERADO_DIFERIMENTO_IBS_MUN", u"LIBERADO_VALOR_IBS_MUN", u"LIBERADO_DIFERIMENTO_CBS", u"LIBERADO_VALOR_CBS",
    u"PREV_POSSUI_CONTRIBUICAO"};

// Depreciation is computed, the intermediary's route is by sea and the
// import is on the company's own account until said otherwise.
constexpr const char16_t* kUm[] = {u"CALCULAR_DEPRECIACAO", u"TPVIA_TRANSPORTE_INTERMEDIARIO",
                                   u"IMPORT_TIPO_INTERMEDIADOR"};

// Reason 9 of the ad-rem ICMS reduction: none.
constexpr int kSemMotivoReducaoAdRem = 9;
// PIS/COFINS code of an entry without credit, until the rules say otherwise.
constexpr const char* kCstPisCofinsSemCredito = "70";

} // namespace

// An invoice or last item that is not found leaves the struct's initial values: no category, no
// import, country codes 0 and null codes to copy.
OrigemNovoItem OrigemNovoItem::DaNota(double sequencialNotaEntrada)
{
    OrigemNovoItem origem;
    // The values are read by position below, so the order of this column list and the indexes 0 to
    // 6 must change together. The left joins keep the invoice's row when it has no category or its
    // company has no country.
    const std::vector<QVariant> nota = LinhaDaChave(
        QStringLiteral("SELECT C.SEQUENCIAL_CATEGORIA_ENTRADA, C.CREDITA_ICMS, C.CREDITA_IPI, "
                       "C.CREDITA_DIFERENCIAL_ALIQUOTA, NVL(C.IMPORTACAO, 0), P.CODIGO_PAIS, "
                       "(SELECT CF.CODIGO_PAIS_EMPRESA FROM VORNA.CONFIG_VORNA CF) "
                       "FROM VORNA_MAT.NOTA_ENTRADA N "
                       "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                       "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_FIS.PAIS P ON P.ID_PAIS = E.ID_PAIS "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    if (!nota.empty()) {
        // The category's own key tells whether the left join found one. The credit columns cannot
        // tell it, since they may be null in a category that exists.
        origem.temCategoria = !nota[0].isNull();
        origem.creditaIcms = nota[1];
        origem.creditaIpi = nota[2];
        origem.creditaDiferencialAliquota = nota[3];
        origem.importacao = nota[4].toInt() == 1;
        origem.codigoPais = nota[5].toInt();
        origem.codigoPaisEmpresa = nota[6].toInt();
    }
    // The last item is the one with the highest key, whatever its position on the document. Its
    // two codes may be null independently of each other.
    const std::vector<QVariant> ultimo = LinhaDaChave(
        QStringLiteral("SELECT CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA FROM VORNA_MAT.ITEM_ENTRADA "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL ORDER BY SEQUENCIAL_ITEM_ENTRADA DESC "
                       "FETCH FIRST 1 ROWS ONLY"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    if (!ultimo.empty()) {
        origem.cfopUltimoItem = ultimo[0];
        origem.cstIcmsUltimoItem = ultimo[1];
    }
    return origem;
}

// For a new item the value-added-tax configuration is enough by itself: countries 55 and 5860 give
// true, 55 with any other configuration gives false, and a company country other than 55 gives
// true.
bool IpiEstrangeiroNoNovoItem(int codigoPais, int codigoPaisEmpresa)
{
    return codigoPaisEmpresa == kPaisEmpresaIva || codigoPais != kPaisBrasil;
}

// Here the same configuration excludes the code instead: countries 1 and 5860 give false, where
// the rule for a new item gives true. The caller checks that the item has no IPI code yet, because
// this rule does not see the item.
bool IpiEstrangeiroNaAlteracao(int codigoPais, int codigoPaisEmpresa)
{
    return codigoPais != kPaisBrasil && codigoPaisEmpresa != kPaisEmpresaIva;
}

// Writes straight into the row's fields, so the row must already be in insert or edit state. The
// columns set one by one are not in the two lists, so no later loop overwrites them.
bool PreencheNovoItem(data::DataSet& item, const OrigemNovoItem& origem)
{
    const auto grava = [&item](const char16_t* coluna, const QVariant& valor) { item.FieldByName(coluna).SetValue(valor); };
    // Without a category the invoice credits its ICMS and not its IPI.
    grava(u"CREDITA_ICMS", origem.temCategoria ? origem.creditaIcms : QVariant(1));
    grava(u"CREDITA_IPI", origem.temCategoria ? origem.creditaIpi : QVariant(0));
    grava(u"CREDITA_PIS", 0);
    grava(u"CREDITA_COFINS", 0);
    for (const char16_t* coluna : kZerados)
        grava(coluna, 0);
    for (const char16_t* coluna : kUm)
        grava(coluna, 1);
    grava(u"MOTREDADREM", kSemMotivoReducaoAdRem);
    // Without a category this stores null, not zero, unlike the ICMS and IPI credits above.
    grava(u"CREDITA_DIFERENCIAL_ALIQUOTA", origem.creditaDiferencialAliquota);
    if (origem.importacao)
        grava(u"TIPO_DI", 0);  // an import declaration, not the simplified one
    const bool copiaCfop = !origem.cfopUltimoItem.isNull();
    if (copiaCfop)
        grava(u"CODIGO_NATUREZA_OPERACAO", origem.cfopUltimoItem);
    // Copied independently of the CFOP: a last item with only an ICMS code passes it on, and the
    // method still returns false.
    if (!origem.cstIcmsUltimoItem.isNull())
        grava(u"CODIGO_SITUACAO_TRIBUTARIA", origem.cstIcmsUltimoItem);
    grava(u"SITUACAO_TRIBUTARIA_PIS", QString::fromLatin1(kCstPisCofinsSemCredito));
    grava(u"SITUACAO_TRIBUTARIA_COFINS", QString::fromLatin1(kCstPisCofinsSemCredito));
    if (IpiEstrangeiroNoNovoItem(origem.codigoPais, origem.codigoPaisEmpresa))
        grava(u"SITUACAO_TRIBUTARIA_IPI", QString::fromLatin1(kCstIpiEstrangeiro));
    return copiaCfop;
}

} // namespace ne::entry_invoice
