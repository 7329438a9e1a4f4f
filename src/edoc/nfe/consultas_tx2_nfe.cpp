/*
 * Supplies the SQL that reads one note, bound as :ID_NOTA, for its NF-e; the queries that feed the
 * XML return their fields as text under quoted aliases such as "vNF_W16". Small helpers turn
 * column names into pieces of a SELECT, and the constants and Referencias() join those pieces into
 * whole statements; nothing is run here. The main query takes flags such as :existeCST900 as
 * binds, so they must be known before it. The reference queries depend on one another through rows
 * of VORNA.CLAUSULA_IN, so their order counts. The constants are built at start-up from top to
 * bottom, so a piece must stand above the statement that uses it.
 */
#include "edoc/nfe/consultas_tx2_nfe.h"

#include <QStringList>

namespace ne::edoc::nfe::consultas {
namespace {

// A value with two decimals and a point, as the layout writes amounts.
QString Valor(const QString& expressao)
{
    // The point in the mask is literal, so the text does not follow the session's decimal
    // separator as a D in the mask would. FM drops the padding, and the 0 before the point keeps a
    // leading zero: 1234.5 gives 1234.50 and .5 gives 0.50. TO_CHAR rounds to the two decimals.
    // NULL stays NULL, so a caller that needs a figure wraps the expression in NVL first, and a
    // number wider than the mask comes out as # signs.
    return QStringLiteral("TO_CHAR(%1, 'FM9999999999990.00')").arg(expressao);
}

// A total of the note: "0" when the note has none.
QString Total(const char* coluna, const char* campo)
{
    // The alias is quoted because Oracle would otherwise turn it to upper case, and the field name
    // with its layout number has to come back exactly as written. A NULL column gives '0' while a
    // stored zero goes through Valor and gives '0.00'. Total("VALOR_FRETE", "vFrete_W08") with
    // 12.3 in the column returns 12.30 under "vFrete_W08". The column is read from V, so the piece
    // fits a query that has the note's view under that alias.
    return QStringLiteral("CASE WHEN V.%1 IS NULL THEN '0' ELSE %2 END AS \"%3\"")
        .arg(QLatin1String(coluna), Valor(QStringLiteral("V.") + QLatin1String(coluna)), QLatin1String(campo));
}

// True from the technical note's start for the note's company, model and
// environment.
QString EmVigor(const char* codigo, const char* versao)
{
    // The code goes in as a quoted text and the version as a bare number, so EmVigor("2020.006",
    // "1.10") passes '2020.006' and 1.10. The start is compared with the database's clock, not
    // with the issue date of the note. If the function returns NULL the comparison is unknown, a
    // CASE WHEN around it takes its other branch, and the field is left out. A query that uses
    // this piece must bind :EMPRESA, :MODELO_DOC and :AMBIENTE.
    return QStringLiteral("SYSDATE >= VORNA_PDV.DATAVIGENCIANOTATECNICA('%1', :EMPRESA, :MODELO_DOC, %2, :AMBIENTE)")
        .arg(QLatin1String(codigo), QLatin1String(versao));
}

// Keys a reference query skips when an earlier one already wrote them.
QString NaoListada(const QString& chave)
{
    // The piece begins with AND, so it goes after an existing WHERE clause and before the ORDER
    // BY. The IS NOT NULL in the subquery is needed because one NULL in a NOT IN list makes the
    // test unknown and would drop every row. A NULL on the left is dropped in the same way once
    // the list holds a key; queries that also return notes without a key therefore pass NVL(key, '
    // '), which compares as a plain blank.
    return QStringLiteral(" AND %1 NOT IN (SELECT CI.CARACTER FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 33 "
                          "AND CI.CARACTER IS NOT NULL)")
        .arg(chave);
}

// A total of the note under the consumption-tax reform, from its items'
// sums (RT): written only while the reform is in force for the note and
// `quando` holds (by default, an item carries IBS/CBS).
QString TotalReforma(const QString& valor, const char* campo, const char* quando = "RT.ITENS_IBS_CBS > 0")
{
    // There is no ELSE, so outside the reform, or when the condition fails, the field comes back
    // NULL instead of zero. RT is joined with a LEFT JOIN: a note without items has NULL counts,
    // the comparison is unknown and the field is NULL too. The condition is joined by AND without
    // parentheses, so one made of an OR has to bring its own, or it would escape the test of
    // :REFORMA_TRIBUTARIA_ATIVA.
    return QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND %1 THEN %2 END AS \"%3\"")
        .arg(QLatin1String(quando), valor, QLatin1String(campo));
}

// Writes one sum of RT as a reform total; `soma` must be a column alias that
// kSomasReformaTributaria defines. The condition decides whether the field exists, the sum only
// its figure. A note whose single item has CST 620 counts in both ITENS_IBS_CBS and ITENS_MONO,
// while the regular sums skip it: "vIBSUF_W41" is written as 0.00 and "vIBSMono_W58" with the
// item's value.
QString SomaReforma(const char* soma, const char* campo, const char* quando = "RT.ITENS_IBS_CBS > 0")
{
    // NVL stands inside Valor because a SUM whose CASE matched no item is NULL, and the field
    // would then vanish although its group is written. For VALOR_IS the text is
    // TO_CHAR(NVL(RT.VALOR_IS, 0), mask), put under the condition RT.ITENS_IS > 0.
    return TotalReforma(Valor(QStringLiteral("NVL(RT.%1, 0)").arg(QLatin1String(soma))), campo, quando);
}

// The IBS/CBS groups of the totals: the regular items' base, deferral, tax
// given back, values and presumed credits (under a suspensive condition
// apart); the monophasic items' own, withheld and previously withheld
// values; the credits reversed; the selective tax; and the note's total
// with the taxes charged on top of it (IS, IBS, CBS).
const QString kTotaisReformaTributaria = QStringList{
    SomaReforma("VALOR_IS", "vIS_W33", "RT.ITENS_IS > 0"),
    SomaReforma("BASE_IBS_CBS", "vBCIBSCBS_W35"),
    SomaReforma("DIFERIMENTO_IBS_UF", "vDif_W38"),
    SomaReforma("DEVOLVIDO_IBS_UF", "vDevTrib_W39"),
    SomaReforma("IBS_UF", "vIBSUF_W41"),
    SomaReforma("DIFERIMENTO_IBS_MUN", "vDif_W43"),
    SomaReforma("DEVOLVIDO_IBS_MUN", "vDevTrib_W44"),
    SomaReforma("IBS_MUN", "vIBSMun_W46"),
    TotalReforma(Valor(QStringLiteral("NVL(RT.IBS_UF, 0) + NVL(RT.IBS_MUN, 0)")), "vIBS_W47"),
    SomaReforma("CRED_PRES_IBS", "vCredPres_W48"),
    SomaReforma("CRED_PRES_COND_SUS_IBS", "vCredPresCondSus_W49"),
    SomaReforma("DIFERIMENTO_CBS", "vDif_W53"),
    SomaReforma("DEVOLVIDO_CBS", "vDevTrib_W54"),
    SomaReforma("CBS", "vCBS_W56"),
    SomaReforma("CRED_PRES_CBS", "vCredPres_W56a"),
    SomaReforma("CRED_PRES_COND_SUS_CBS", "vCredPresCondSus_W56b"),
    SomaReforma("IBS_MONO", "vIBSMono_W58", "RT.ITENS_MONO > 0"),
    SomaReforma("CBS_MONO", "vCBSMono_W59", "RT.ITENS_MONO > 0"),
    SomaReforma("IBS_MONO_RETEN", "vIBSMonoReten_W59a", "RT.ITENS_MONO > 0"),
    SomaReforma("CBS_MONO_RETEN", "vCBSMonoReten_W59b", "RT.ITENS_MONO > 0"),
    SomaReforma("IBS_MONO_RET", "vIBSMonoRet_W59c", "RT.ITENS_MONO > 0"),
    SomaReforma("CBS_MONO_RET", "vCBSMonoRet_W59d", "RT.ITENS_MONO > 0"),
    SomaReforma("ESTORNO_IBS", "vIBSEstCred_W59f", "RT.ITENS_ESTORNO > 0"),
    SomaReforma("ESTORNO_CBS", "vCBSEstCred_W59g", "RT.ITENS_ESTORNO > 0"),
    TotalReforma(Valor(QStringLiteral("NVL(V.VALOR_TOTAL, 0) + NVL(RT.VALOR_IS, 0) + NVL(RT.IBS_UF, 0) + "
                                      "NVL(RT.IBS_MUN, 0) + NVL(RT.CBS, 0)")),
                 "vNFTot_W60"),
}.join(QStringLiteral(",\n    "));

// The items' sums the reform's totals are made of; an item of CST 620 is
// monophasic and one of 800 only transfers a credit, so neither adds to the
// regular groups, nor one of 811 that adjusts a competence.
const QString kSomasReformaTributaria = QStringLiteral(R"(
  LEFT JOIN (SELECT I.ID_NOTA_FISCAL,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL THEN 1 ELSE 0 END) AS ITENS_IBS_CBS,
                    SUM(CASE WHEN I.CST_IS IS NOT NULL THEN 1 ELSE 0 END) AS ITENS_IS,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN 1 ELSE 0 END) AS ITENS_MONO,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL
                                  AND (I.VALOR_ESTORNO_CREDITO_IBS > 0 OR I.VALOR_ESTORNO_CREDITO_CBS > 0)
                             THEN 1 ELSE 0 END) AS ITENS_ESTORNO,
                    SUM(CASE WHEN I.CST_IS IS NOT NULL THEN I.VALOR_IS END) AS VALOR_IS,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') THEN I.BASE_IBS_CBS END) AS BASE_IBS_CBS,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') AND I.PERCENTUAL_DIFERIMENTO_IBS_UF > 0
                             THEN I.VALOR_DIFERIMENTO_IBS_UF END) AS DIFERIMENTO_IBS_UF,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') AND I.PERCENTUAL_DIFERIMENTO_IBS_MUN > 0
                             THEN I.VALOR_DIFERIMENTO_IBS_MUN END) AS DIFERIMENTO_IBS_MUN,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') AND I.PERCENTUAL_DIFERIMENTO_CBS > 0
                             THEN I.VALOR_DIFERIMENTO_CBS END) AS DIFERIMENTO_CBS,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') AND I.VALOR_DEVOLVIDO_IBS_UF > 0
                             THEN I.VALOR_DEVOLVIDO_IBS_UF END) AS DEVOLVIDO_IBS_UF,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') AND I.VALOR_DEVOLVIDO_IBS_MUN > 0
                             THEN I.VALOR_DEVOLVIDO_IBS_MUN END) AS DEVOLVIDO_IBS_MUN,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') AND I.VALOR_DEVOLVIDO_CBS > 0
                             THEN I.VALOR_DEVOLVIDO_CBS END) AS DEVOLVIDO_CBS,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') THEN I.VALOR_IBS_UF END) AS IBS_UF,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') THEN I.VALOR_IBS_MUN END) AS IBS_MUN,
                    SUM(CASE WHEN I.CST_IBS_CBS NOT IN ('620', '800', '811') THEN I.VALOR_CBS END) AS CBS,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN I.VALOR_IBS_MONO END) AS IBS_MONO,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN I.VALOR_CBS_MONO END) AS CBS_MONO,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN I.VALOR_IBS_MONO_RETEN END) AS IBS_MONO_RETEN,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN I.VALOR_CBS_MONO_RETEN END) AS CBS_MONO_RETEN,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN I.VALOR_IBS_MONO_RET END) AS IBS_MONO_RET,
                    SUM(CASE WHEN I.CST_IBS_CBS = '620' THEN I.VALOR_CBS_MONO_RET END) AS CBS_MONO_RET,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL THEN I.VALOR_ESTORNO_CREDITO_IBS END) AS ESTORNO_IBS,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL THEN I.VALOR_ESTORNO_CREDITO_CBS END) AS ESTORNO_CBS,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL AND I.CODIGO_CRED_PRES_IBS_CBS IS NOT NULL
                                  AND I.ALIQUOTA_CRED_PRES_IBS > 0
                                  AND NVL(I.CRED_PRES_CONDICAO_SUSPENSIVA, 0) = 0
                             THEN I.VALOR_CRED_PRES_IBS END) AS CRED_PRES_IBS,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL AND I.CODIGO_CRED_PRES_IBS_CBS IS NOT NULL
                                  AND I.ALIQUOTA_CRED_PRES_IBS > 0
                                  AND I.CRED_PRES_CONDICAO_SUSPENSIVA = 1
                             THEN I.VALOR_CRED_PRES_IBS END) AS CRED_PRES_COND_SUS_IBS,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL AND I.CODIGO_CRED_PRES_IBS_CBS IS NOT NULL
                                  AND I.ALIQUOTA_CRED_PRES_CBS > 0
                                  AND NVL(I.CRED_PRES_CONDICAO_SUSPENSIVA, 0) = 0
                             THEN I.VALOR_CRED_PRES_CBS END) AS CRED_PRES_CBS,
                    SUM(CASE WHEN I.CST_IBS_CBS IS NOT NULL AND I.CODIGO_CRED_PRES_IBS_CBS IS NOT NULL
                                  AND I.ALIQUOTA_CRED_PRES_CBS > 0
                                  AND I.CRED_PRES_CONDICAO_SUSPENSIVA = 1
                             THEN I.VALOR_CRED_PRES_CBS END) AS CRED_PRES_COND_SUS_CBS
               FROM VORNA_NFE.VW_ITEM_NFE2 I
              WHERE I.ID_NOTA_FISCAL = :ID_NOTA
              GROUP BY I.ID_NOTA_FISCAL) RT ON RT.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL)");

// The monophasic fuel ICMS withheld for the next stages (CST 15) and
// withheld before (CST 61), added up from the items (MI).
const QString kSomasIcmsMonofasico = QStringLiteral(R"(
  LEFT JOIN (SELECT I.ID_NOTA_FISCAL,
                    SUM(CASE WHEN SUBSTR(I.CST_ICMS, 2, 2) = '15' THEN 1 ELSE 0 END) AS ITENS_RETEN,
                    SUM(CASE WHEN SUBSTR(I.CST_ICMS, 2, 2) = '15' THEN I.QBCMONORETEN END) AS QUANTIDADE_RETEN,
                    SUM(CASE WHEN SUBSTR(I.CST_ICMS, 2, 2) = '15' THEN I.VICMSMONORETEN END) AS VALOR_RETEN,
                    SUM(CASE WHEN SUBSTR(I.CST_ICMS, 2, 2) = '61' THEN 1 ELSE 0 END) AS ITENS_RET,
                    SUM(CASE WHEN SUBSTR(I.CST_ICMS, 2, 2) = '61' THEN I.QBCMONORET END) AS QUANTIDADE_RET,
                    SUM(CASE WHEN SUBSTR(I.CST_ICMS, 2, 2) = '61' THEN I.VICMSMONORET END) AS VALOR_RET
               FROM VORNA_NFE.VW_ITEM_NFE2 I
              WHERE I.ID_NOTA_FISCAL = :ID_NOTA
              GROUP BY I.ID_NOTA_FISCAL) MI ON MI.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL)");

// The issuer's ICMS base and value are left at zero for a simplified-regime
// issuer (unless an item has CST 900) and for monophasic fuel.
const QString kIcmsZerado = QStringLiteral("(V.CRT_EMIT = 1 AND :existeCST900 = 0) OR :existeCSTMonofasica = 1");

// Kept in one place so that the length test and the value written cannot drift apart in kTagsNFe:
// 14 characters fill "CNPJ_E02", fewer fill "CPF_E03". It is joined into that statement while the
// constants are being built, so it has to stay above it; below it, it would still be empty at that
// moment.
const QString kSoNumeroDest = QStringLiteral("VORNA.SO_NUMERO(V.DOCUMENTO_DEST)");

// The vehicle and its trailer go on the note inside the issuer's state (and
// on exports) unless the company sends them only inside the issuer's
// municipality.
QString EnviaPlaca(const char* coluna)
{
    // With :NAO_ENVIA_TRANSP at 0 a plate goes out when issuer and recipient share the state or
    // DESTINO_OPERACAO is 3; with 1 they must share the municipality as well. From one town to
    // another of the same state the plate is thus sent with 0 and held back with 1, and inside one
    // town it is sent with both. The outer parentheses keep the OR under the IS NOT NULL test, so
    // an empty plate column is refused on either road.
    return QStringLiteral("V.%1 IS NOT NULL AND ((:NAO_ENVIA_TRANSP = 0 AND (V.DESTINO_OPERACAO = 3 OR "
                          "V.UF_DEST = V.UF_EMIT)) OR (V.UF_DEST = V.UF_EMIT AND V.MUNICIPIO_DEST = V.MUNICIPIO_EMIT))")
        .arg(QLatin1String(coluna));
}

// A plate as SEFAZ takes it, the state of the equipment with it and the
// cargo carrier registration (RNTC) the equipment runs under.
QString Placa(const char* coluna, const char* campoPlaca, const char* campoUF, const char* campoRNTC)
{
    // The cleaned plate is for the XML field alone: abc-1d23 becomes ABC1D23. The lookups of the
    // state and the RNTC below use the column as stored, so they match the equipment's plate as it
    // was typed, not this form.
    const QString placa =
        QStringLiteral("UPPER(REPLACE(REPLACE(REPLACE(V.%1, '-', ''), '.', ''), ' ', ''))").arg(QLatin1String(coluna));
    // One condition guards the three fields, so the state and the RNTC are not written for a plate
    // that is held back. MAX makes the subquery return a single row: several equipment rows with
    // one plate would otherwise raise an error, and a plate without equipment gives NULL. The
    // arguments fill %1 to %6 in order: condition, cleaned plate, plate field, stored column,
    // state field, RNTC field. %1 and %4 appear several times, so a new placeholder must take a
    // new number.
    return QStringLiteral("CASE WHEN %1 THEN %2 END AS \"%3\",\n    CASE WHEN %1 THEN "
                          "VORNA_FRO.PKG_EQUIPAMENTO.UF_PLACA(V.%4) END AS \"%5\",\n    CASE WHEN %1 THEN "
                          "(SELECT MAX(TRIM(EQ.RNTC)) FROM VORNA_FRO.EQUIPAMENTO EQ WHERE EQ.NUMERO_PLACA = V.%4) "
                          "END AS \"%6\"")
        .arg(EnviaPlaca(coluna), placa, QLatin1String(campoPlaca), QLatin1String(coluna), QLatin1String(campoUF),
             QLatin1String(campoRNTC));
}

// A referenced note D without a usable key goes as a paper or a producer
// note, named by its issuer: the company for its own notes, else the
// partner it was typed with. The joins give EM, PA and the model MD.
const QString kEmitenteReferencia = QStringLiteral(
    "\n  LEFT JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = D.CODIGO_EMPRESA"
    "\n  LEFT JOIN VORNA_VEN.ENTIDADE PA ON PA.ID_ENTIDADE = D.ID_ENTIDADE_DEST"
    "\n  LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = D.ID_MODELO_DOCUMENTO_EFD");

// Picks one column from the company (EM) or from the partner (PA) according to who issued the
// referenced note D. The two tables name the same fact differently, as with CGC and CPF_CNPJ,
// hence the two parameters. It works only in a query that appends kEmitenteReferencia, which joins
// both aliases.
QString DoEmitente(const char* daEmpresa, const char* doParceiro)
{
    // A NULL in EMITENTE counts as 1, the company's own note; any other value goes to the partner.
    // Oracle's CASE does not mix text and number in its branches, so the two columns given must be
    // of one kind. The joins are LEFT JOINs: a missing company or partner row gives NULL here and
    // keeps the note in the result.
    return QStringLiteral("CASE WHEN NVL(D.EMITENTE, 1) = 1 THEN EM.%1 ELSE PA.%2 END")
        .arg(QLatin1String(daEmpresa), QLatin1String(doParceiro));
}

// SEFAZ takes a referenced note's series as a number: "0" for a series that
// holds anything but digits.
QString SerieSoDigitos(const QString& coluna)
{
    // TRANSLATE deletes the digits and keeps the rest; the leading x is there because Oracle takes
    // an empty third argument as NULL and would return NULL for any text. Nothing left has a NULL
    // length, which NVL makes 0. So 001 passes and TO_NUMBER drops its zeros to give 1, B1 leaves
    // B with length 1 and gives 0, and a blank series gives 0. CASE reaches TO_NUMBER only after
    // both tests, so a series with letters raises no conversion error.
    return QStringLiteral("CASE WHEN TRIM(%1) IS NULL OR NVL(LENGTH(TRANSLATE(TRIM(%1), 'x0123456789', 'x')), 0) > 0 "
                          "THEN '0' ELSE TO_CHAR(TO_NUMBER(TRIM(%1))) END")
        .arg(coluna);
}

// The fields a paper or producer reference shares.
struct CamposNotaSemChave {
    // These hold SQL expressions over D, EM and PA, not values read from a note. NotaSemChave
    // fills them by position and all are QString, so a changed order here compiles without a
    // warning and puts, say, the series into the number's field.
    QString cUF, AAMM, documento, serie, nNF;
};

// Gives the expressions that ReferenciaPapel and ReferenciaProdutor share, so that both read
// state, month, document, series and number from the note D in the same way. The query around them
// needs D as the referenced note and the joins of kEmitenteReferencia.
CamposNotaSemChave NotaSemChave()
{
    // The first two digits of a Brazilian municipality code are its state, so 3550308 gives 35.
    // The month of issue is written year first: a note of March 2024 gives 2403. The series passes
    // through SerieSoDigitos because this field takes digits, and the number is turned to text
    // without a mask, so it carries no leading zeros.
    return {QStringLiteral("SUBSTR(") + DoEmitente("CODIGO_MUNICIPIO", "CODIGO_MUNICIPIO") + QStringLiteral(", 1, 2)"),
            QStringLiteral("TO_CHAR(D.DATA_EMISSAO, 'YYMM')"),
            QStringLiteral("VORNA.SO_NUMERO(") + DoEmitente("CGC", "CPF_CNPJ") + QStringLiteral(")"),
            SerieSoDigitos(QStringLiteral("D.SERIE")),
            QStringLiteral("TO_CHAR(D.NUMERO_DOCUMENTO)")};
}

// A paper note (model 1) referenced when `quando` holds.
QString ReferenciaPapel(const QString& quando)
{
    // The five expressions are fetched once and each is put under the same condition below, so a
    // paper reference is either written whole or left out whole, apart from a value that is itself
    // NULL in the database.
    const CamposNotaSemChave c = NotaSemChave();
    // Without an ELSE the column is NULL when the condition fails. That lets one query return the
    // columns of a reference by key, a paper note and a producer note side by side, with each row
    // filling the group that applies to it.
    const QString campo = QStringLiteral("CASE WHEN %1 THEN %2 END AS \"%3\"");
    // The condition is set directly between WHEN and THEN, so here it may hold an OR without harm.
    // The model is a fixed SQL text, '01' with its quotes, whatever model the note D has. The
    // pieces are joined with commas but end without one, so the caller adds its own before the
    // next column.
    return QStringList{campo.arg(quando, c.cUF, QStringLiteral("cUF_BA04")),
                       campo.arg(quando, c.AAMM, QStringLiteral("AAMM_BA05")),
                       campo.arg(quando, c.documento, QStringLiteral("CNPJ_BA06")),
                       campo.arg(quando, QStringLiteral("'01'"), QStringLiteral("mod_BA07")),
                       campo.arg(quando, c.serie, QStringLiteral("serie_BA08")),
                       campo.arg(quando, c.nNF, QStringLiteral("nNF_BA09"))}
        .join(QStringLiteral(",\n       "));
}

// A producer note referenced when `quando` holds, of the model `modelo`
// ("04", or "01" for a producer's common note): a document longer than 11
// digits is a CNPJ, and a producer without state registration is "ISENTO".
QString ReferenciaProdutor(const QString& quando, const QString& modelo)
{
    // Starts from the same five expressions as the paper note; what differs is the split of the
    // document into CNPJ and CPF, the state registration and the model, which the caller chooses.
    const CamposNotaSemChave c = NotaSemChave();
    // Refers to the member of the local `c`, which lives until the function returns; the
    // expression is used four times below, twice as the length tested and twice as the value.
    const QString& documento = c.documento;
    // %1 is the condition, %2 the expression and %3 the alias. The three go in with one call of
    // arg, so text inserted for one is not searched again for the placeholders of the others.
    const QString campo = QStringLiteral("CASE WHEN %1 THEN %2 END AS \"%3\"");
    // The length test is appended to the condition with AND and no parentheses, so a condition
    // that holds an OR must come in parentheses; those passed here are plain AND chains. A
    // document of 14 characters fills "CNPJ_BA13" and one of 11 "CPF_BA14"; a NULL document has no
    // length and fills neither. `modelo` is an SQL expression, so a fixed model brings its own
    // quotes, as in '04', and a CASE can be passed as well.
    return QStringList{
        campo.arg(quando, c.cUF, QStringLiteral("cUF_BA11")),
        campo.arg(quando, c.AAMM, QStringLiteral("AAMM_BA12")),
        campo.arg(quando + QStringLiteral(" AND LENGTH(") + documento + QStringLiteral(") > 11"), documento,
                  QStringLiteral("CNPJ_BA13")),
        campo.arg(quando + QStringLiteral(" AND LENGTH(") + documento + QStringLiteral(") <= 11"), documento,
                  QStringLiteral("CPF_BA14")),
        campo.arg(quando,
                  QStringLiteral("NVL(VORNA.SO_NUMERO(") + DoEmitente("INSCRICAO_ESTADUAL", "RG_INSCRICAO") +
                      QStringLiteral("), 'ISENTO')"),
                  QStringLiteral("IE_BA15")),
        campo.arg(quando, modelo, QStringLiteral("mod_BA16")),
        campo.arg(quando, c.serie, QStringLiteral("serie_BA17")),
        campo.arg(quando, c.nNF, QStringLiteral("nNF_BA18"))}
        .join(QStringLiteral(",\n       "));
}

// A returned note SEFAZ knows by its key: an NF-e or CT-e, authorised or a
// third party's.
const QString kDevolvidaEletronica =
    QStringLiteral("(D.CHAVE_ACESSO IS NOT NULL AND NVL(MD.CODIGO, '55') IN ('55', '57'))");
// The company's own note needs situation A, while a third party's note (EMITENTE 0) is referred to
// by key in any situation this test sees. The OR stands in parentheses because the text is later
// followed by AND SUBSTR(...) and combined with another OR. An own note with a key and situation F
// fails here and fails the two conditions below as well, so the return query's WHERE leaves it
// out.
const QString kDevolvidaPorChave =
    kDevolvidaEletronica + QStringLiteral(" AND (D.SITUACAO = 'A' OR NVL(D.EMITENTE, 1) = 0)");
// NOT applies to the whole parenthesised test: no key, or a model other than 55 and 57. NVL on the
// model keeps that test from being unknown, since NOT of unknown is still unknown and the note
// would match nothing. With EMITENTE 0 such a note goes to the producer group.
const QString kDevolvidaTerceiroSemChave =
    QStringLiteral("NOT ") + kDevolvidaEletronica + QStringLiteral(" AND NVL(D.EMITENTE, 1) = 0");
// The counterpart of the condition above for EMITENTE 1 or NULL, so a returned note without a
// usable key goes either to the producer group or to the paper group, not to both. A change to the
// NVL default here must be made in DoEmitente and in the other conditions too, or the group and
// the issuer named in it would disagree.
const QString kDevolvidaPropriaPapel =
    QStringLiteral("NOT ") + kDevolvidaEletronica + QStringLiteral(" AND NVL(D.EMITENTE, 1) = 1");

} // namespace

// Selecting from DUAL gives one row with two flags of 0 or 1, even for a note without items. The
// first says whether an item has CST 900, the second whether one has 002, 015 or 053; kTagsNFe has
// binds of the same meaning, :existeCST900 and :existeCSTMonofasica, so this is read before it.
// The codes are compared with all three characters. CST 61 is not among them: it does not zero the
// ICMS base, and its totals come from MI.
const QString kExisteCST = QStringLiteral(R"(SELECT
    CASE WHEN EXISTS (SELECT 1 FROM VORNA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA
        AND I.CST_ICMS = '900') THEN 1 ELSE 0 END,
    CASE WHEN EXISTS (SELECT 1 FROM VORNA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA
        AND I.CST_ICMS IN ('002', '015', '053')) THEN 1 ELSE 0 END
  FROM DUAL)");

// The columns have no aliases and one of them is an expression, so a reader that goes by position
// depends on this order: a new column belongs at the end. The LEFT JOINs return the note even when
// its company has no row in one of the parameter tables, and those columns are then NULL. The
// transport setting alone has a default, 0, because a comparison with NULL would be true neither
// for 0 nor for 1.
const QString kDadosNota = QStringLiteral(R"(SELECT N.CODIGO_EMPRESA, P.VERSAO_XML, P.ENVIA_HASH_RESP_TECNICO, E.UF,
       N.CHAVE_ACESSO, N.DATA_EMISSAO, NVL(PV.NAO_ENVIAR_TRANSP_OP_INTERMUN, 0), PV.TIPO_PESSOA
  FROM VORNA_NFE.NOTA_FISCAL N
  LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA)");

namespace {

// A moment of the note as SEFAZ reads it, with the offset of the issuer's
// state: the issue and the entry into contingency are written alike.
QString MomentoDaNotaSefaz(const QString& coluna)
{
    // The T is joined in as text between two masks, giving for example 2024-03-05T14:07:09-03:00.
    // The offset is only attached; the hour is not converted, so the column must already hold the
    // issuer's local time. UE is the issuer's state in kTagsNFe, and a state without an offset
    // takes -03:00. Oracle joins NULL as empty, so a NULL moment would give T-03:00: the
    // contingency date is therefore asked for only when the emission form is not 1.
    return QStringLiteral("TO_CHAR(%1, 'YYYY-MM-DD') || 'T' || TO_CHAR(%1, 'HH24:MI:SS') || NVL(UE.FUSO_HORARIO, '-03:00')")
        .arg(coluna);
}

} // namespace

// Returns the single-valued fields of the note in one row, or no row when VISUALIZAR is not 1.
// Code, emission form and check digit are cut from the 44-digit key: positions 36 to 43, 35 and
// 44. The FCP has its own field, so it is taken out of the ICMS: 100.00 with 10.00 of FCP gives
// vICMS 90.00 and vFCP 10.00. "CNPJ_E02" is a blank, not NULL, for a foreign recipient or one
// without a document. kIcmsZerado goes in after an OR, so it must remain true for zero.
const QString kTagsNFe = QStringLiteral(R"(SELECT '4.00' AS "versao_A02",
    'NFe' || V.CHAVE_ACESSO AS "ID_A03",
    SUBSTR(V.CHAVE_ACESSO, 1, 2) AS "cUF_B02",
    SUBSTR(V.CHAVE_ACESSO, 36, 8) AS "cNF_B03",
    V.NATUREZA_OPERACAO AS "natOp_B04",
    NVL(V.MODELO, '55') AS "mod_B06",
    V.SERIE AS "serie_B07",
    TO_CHAR(V.NUMERO_DOCUMENTO) AS "nNF_B08",
    )") + MomentoDaNotaSefaz(QStringLiteral("V.DATA_EMISSAO")) + QStringLiteral(R"( AS "dhEmi_B09",
    TO_CHAR(V.TIPO_DOCUMENTO) AS "tpNF_B11",
    TO_CHAR(V.DESTINO_OPERACAO) AS "idDest_B11a",
    V.MUNICIPIO_EMIT AS "cMunFG_B12",
    '1' AS "tpImp_B21",
    NVL(TO_CHAR(NF.FORMA_EMISSAO), SUBSTR(V.CHAVE_ACESSO, 35, 1)) AS "tpEmis_B22",
    SUBSTR(V.CHAVE_ACESSO, 44, 1) AS "cDV_B23",
    TO_CHAR(NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2)) AS "tpAmb_B24",
    TO_CHAR(V.FINALIDADE) AS "finNFe_B25",
    TO_CHAR(V.CONSUMIDOR_FINAL) AS "indFinal_B25a",
    CASE WHEN V.FINALIDADE IN (2, 3) THEN '0' ELSE '9' END AS "indPres_B25b",
    CASE WHEN V.FINALIDADE NOT IN (2, 3) AND )") + EmVigor("2020.006", "1.10") + QStringLiteral(R"(
        THEN CASE WHEN V.TIPO_DOCUMENTO = 1 THEN TO_CHAR(NVL(V.UTILIZA_INTERMEDIADOR, 0)) ELSE '0' END
    END AS "indIntermed_b25c",
    '0' AS "procEmi_B26",
    'NE 4.00' AS "verProc_B27",
    CASE WHEN NVL(NF.FORMA_EMISSAO, 1) <> 1 THEN )") + MomentoDaNotaSefaz(QStringLiteral("NF.CONTINGENCIA_DATA")) +
                                        QStringLiteral(R"( END AS "dhCont_B28",
    CASE WHEN NVL(NF.FORMA_EMISSAO, 1) <> 1 THEN NF.CONTINGENCIA_JUSTIFICATIVA END AS "xJust_B29",
    CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND G.TIPO_ENTE_GOV > 0 THEN TO_CHAR(G.TIPO_ENTE_GOV) END
        AS "tpEnteGov_B32",
    CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND G.TIPO_ENTE_GOV > 0
         THEN TO_CHAR(NVL(G.PERCENTUAL_REDUTOR, 0), 'FM990.0000') END AS "pRedutor_B33",
    CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND G.TIPO_ENTE_GOV > 0
         THEN TO_CHAR(NVL(NF.TIPO_OPERACAO_COMPRA_GOV, 1)) END AS "tpOperGov_B34",
    CASE WHEN PV.TIPO_PESSOA = 'F' THEN NULL ELSE VORNA.SO_NUMERO(V.CNPJ_EMIT) END AS "CNPJ_C02",
    CASE WHEN PV.TIPO_PESSOA = 'F' THEN VORNA.SO_NUMERO(V.CNPJ_EMIT) END AS "CPF_C02a",
    V.RAZAO_SOCIAL_EMIT AS "xNome_C03",
    V.FANTASIA_EMIT AS "xFant_C04",
    V.ENDERECO_EMIT AS "xLgr_C06",
    V.NUMERO_EMIT AS "nro_C07",
    V.BAIRRO_EMIT AS "xBairro_C09",
    V.MUNICIPIO_EMIT AS "cMun_C10",
    V.CIDADE_EMIT AS "xMun_C11",
    V.UF_EMIT AS "UF_C12",
    VORNA.SO_NUMERO(V.CEP_EMIT) AS "CEP_C13",
    '1058' AS "cPais_C14",
    'BRASIL' AS "xPais_C15",
    VORNA.SO_NUMERO(V.IE_EMIT) AS "IE_C17",
    TO_CHAR(V.CRT_EMIT) AS "CRT_C21",
    CASE WHEN V.DOCUMENTO_DEST IS NULL OR V.UF_DEST = 'EX' THEN ' '
         WHEN LENGTH()") + kSoNumeroDest + QStringLiteral(R"() = 14 THEN )") + kSoNumeroDest +
                                        QStringLiteral(R"( END AS "CNPJ_E02",
    CASE WHEN V.UF_DEST <> 'EX' AND LENGTH()") + kSoNumeroDest + QStringLiteral(R"() < 14 THEN )") + kSoNumeroDest +
                                        QStringLiteral(R"( END AS "CPF_E03",
    CASE WHEN V.UF_DEST = 'EX' THEN V.DOCUMENTO_DEST END AS "idEstrangeiro_E03a",
    CASE WHEN P.IDENTIFICACAO_AMBIENTE_NFE = 2 THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'
         ELSE V.NOME_DEST END AS "xNome_E04",
    V.ENDERECO_DEST AS "xLgr_E06",
    V.NUMERO_DEST AS "nro_E07",
    V.BAIRRO_DEST AS "xBairro_E09",
    CASE WHEN V.UF_DEST = 'EX' THEN '9999999' ELSE V.MUNICIPIO_DEST END AS "cMun_E10",
    CASE WHEN V.UF_DEST = 'EX' THEN 'EXTERIOR' ELSE V.CIDADE_DEST END AS "xMun_E11",
    V.UF_DEST AS "UF_E12",
    VORNA.SO_NUMERO(V.CEP_DEST) AS "CEP_E13",
    TO_CHAR(NVL(V.PAIS_DEST, 1058)) AS "cPais_E14",
    NVL(V.NOME_PAIS_DEST, 'BRASIL') AS "xPais_E15",
    TO_CHAR(CASE WHEN V.UF_DEST = 'EX' OR V.IE_DEST IS NULL THEN 9 ELSE V.INDICADOR_IE_DEST END)
        AS "indIEDest_E16a",
    CASE WHEN V.IE_DEST IS NOT NULL AND V.INDICADOR_IE_DEST NOT IN (2, 9) AND V.UF_DEST <> 'EX'
         THEN VORNA.SO_NUMERO(V.IE_DEST) END AS "IE_E17",
    SUBSTR(TRIM(V.EMAIL_DEST), 1, 60) AS "email_E19",
    CASE WHEN V.BASE_ICMS IS NULL OR )") + kIcmsZerado + QStringLiteral(R"( THEN '0' ELSE )") +
                                        Valor(QStringLiteral("V.BASE_ICMS")) + QStringLiteral(R"( END AS "vBC_W03",
    CASE WHEN V.VALOR_ICMS IS NULL OR )") + kIcmsZerado + QStringLiteral(R"( THEN '0' ELSE )") +
                                        Valor(QStringLiteral("V.VALOR_ICMS - NVL(V.VALOR_FCP, 0)")) +
                                        QStringLiteral(R"( END AS "vICMS_W04",
    '0.00' AS "vICMSDeson_W04a",
    )") + Total("VALOR_FCP", "vFCP_W04h") + QStringLiteral(R"(,
    '0.00' AS "vBCST_W05",
    )") + Valor(QStringLiteral("NVL(V.VALOR_ICMS_ST, 0) - NVL(V.VALOR_FCP_ST, 0) - NVL(V.VALOR_FCP_ST_RETIDO, 0)")) +
                                        QStringLiteral(R"( AS "vST_W06",
    )") + QStringList{Total("VALOR_FCP_ST", "vFCPST_W06a"), Total("VALOR_FCP_ST_RETIDO", "vFCPSTRet_W06b"),
                      Total("VALOR_PRODUTOS", "vProd_W07"), Total("VALOR_FRETE", "vFrete_W08"),
                      Total("VALOR_SEGURO", "vSeg_W09"), Total("VALOR_DESCONTO", "vDesc_W10"),
                      Total("VALOR_II", "vII_W11"), Total("VALOR_IPI", "vIPI_W12"),
                      Total("VALOR_IPI_DEVOLVIDO", "vIPIDevol_W12a"), Total("VALOR_PIS", "vPIS_W13"),
                      Total("VALOR_COFINS", "vCOFINS_W14"), Total("VALOR_OUTRAS_DESPESAS", "vOutro_W15"),
                      Total("VALOR_TOTAL", "vNF_W16"), Total("VALOR_TRIBUTOS", "vTotTrib_W16a")}
                                            .join(QStringLiteral(",\n    ")) +
                                        QStringLiteral(R"(,
    CASE WHEN :existeCSTMonofasica = 1 THEN )") + Valor(QStringLiteral("NVL(V.BASE_ICMS, 0)")) +
                                        QStringLiteral(R"( END AS "qBCMono_W06b1",
    CASE WHEN :existeCSTMonofasica = 1 THEN )") + Valor(QStringLiteral("NVL(V.VALOR_ICMS, 0)")) +
                                        QStringLiteral(R"( END AS "vICMSMono_W06c",
    CASE WHEN MI.ITENS_RETEN > 0 THEN )") + Valor(QStringLiteral("NVL(MI.QUANTIDADE_RETEN, 0)")) +
                                        QStringLiteral(R"( END AS "qBCMonoReten_W06d1",
    CASE WHEN MI.ITENS_RETEN > 0 THEN )") + Valor(QStringLiteral("NVL(MI.VALOR_RETEN, 0)")) +
                                        QStringLiteral(R"( END AS "vICMSMonoReten_W06e",
    CASE WHEN MI.ITENS_RET > 0 THEN )") + Valor(QStringLiteral("NVL(MI.QUANTIDADE_RET, 0)")) +
                                        QStringLiteral(R"( END AS "qBCMonoRet_W06f1",
    CASE WHEN MI.ITENS_RET > 0 THEN )") + Valor(QStringLiteral("NVL(MI.VALOR_RET, 0)")) +
                                        QStringLiteral(R"( END AS "vICMSMonoRet_W06g",
    )") + kTotaisReformaTributaria + QStringLiteral(R"(,
    TO_CHAR(V.MODALIDADE_FRETE) AS "modFrete_X02",
    CASE WHEN LENGTH(VORNA.SO_NUMERO(V.CNPJ_TRANSP)) = 14 THEN VORNA.SO_NUMERO(V.CNPJ_TRANSP) END AS "CNPJ_X04",
    CASE WHEN LENGTH(VORNA.SO_NUMERO(V.CNPJ_TRANSP)) < 14 THEN VORNA.SO_NUMERO(V.CNPJ_TRANSP) END AS "CPF_X05",
    V.NOME_TRANSP AS "xNome_X06",
    VORNA.SO_NUMERO(V.IE_TRANSP) AS "IE_X07",
    V.UF_TRANSP AS "UF_X10",
    )") + Placa("PLACA_VEICULO", "placa_X19", "UF_X20", "RNTC_X21") + QStringLiteral(",\n    ") +
                                        Placa("PLACA_REBOQUE", "placa_X23", "UF_X24", "RNTC_X25") +
                                        QStringLiteral(R"(,
    V.INFORMACOES_COMPLEMENTARES AS "infCpl_Z03",
    V.CNPJ_RESP_TECNICO AS "CNPJ_ZD02",
    V.CONTATO_RESP_TECNICO AS "XCONTATO_ZD04",
    V.EMAIL_RESP_TECNICO AS "email_ZD05",
    V.FONE_RESP_TECNICO AS "fone_ZD06",
    CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 AND )") + EmVigor("2020.005", "1.20") + QStringLiteral(R"(
         THEN LPAD(TO_CHAR(P.ID_CSRT_RESP_TECNICO), 2, '0') END AS "idCSRT_ZD08",
    CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 AND )") + EmVigor("2020.005", "1.20") + QStringLiteral(R"(
         THEN :hashCSRT END AS "hashCSRT_ZD09",
    :impressora_edoc AS "impressora",
    V.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.VW_NFE2 V
  LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA
  LEFT JOIN VORNA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = V.CODIGO_EMPRESA
  LEFT JOIN VORNA_MAT.ESTADO UE ON UE.UF = V.UF_EMIT
  LEFT JOIN VORNA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL
  LEFT JOIN VORNA_NFE.ENTIDADE_COMPRA_GOVERNAMENTAL G ON G.ID_ENTIDADE = NF.ID_ENTIDADE_DEST)") +
                                        kSomasReformaTributaria + kSomasIcmsMonofasico + QStringLiteral(R"(
 WHERE V.ID_NOTA_FISCAL = :ID_NOTA AND V.VISUALIZAR = 1)");

// The transit guides of the receptions of the cattle purchase whose
// settlement produced the note (its entry note, a note returning that entry
// note or one complementing it), when the livestock parameters send them
// and the settlement's entry note carries live animals (with guides
// registered per slaughter lot all of them, else those of receptions put in
// slaughter pens); then the guide typed on the note, then the one typed on
// its exit note. The writer takes the first.
const QString kTagsGTA = QStringLiteral(R"(SELECT '1' AS "tpGuia_ZF05", G.UF AS "UFGuia_ZF06",
    G.SERIE AS "serieGuia_ZF07", G.NUMERO AS "nGuia_ZF08", G.ID_NOTA_FISCAL AS "id_nota"
  FROM (SELECT 1 AS ORDEM, GT.UF_GTA AS UF, GT.SERIE_GTA AS SERIE, GT.NUMERO_GTA AS NUMERO, S.ID_NOTA_FISCAL
          FROM (SELECT N.ID_NOTA_FISCAL, N.ID_NOTA_FISCAL AS ID_ENTRADA FROM VORNA_NFE.NOTA_FISCAL N
                 WHERE N.ID_NOTA_FISCAL = :ID_NOTA
                UNION ALL
                SELECT R.ID_NOTA_FISCAL, R.ID_NOTA_FISCAL_DEVOLVIDA FROM VORNA_NFE.NOTA_FISCAL_DEVOLUCAO R
                 WHERE R.ID_NOTA_FISCAL = :ID_NOTA
                UNION ALL
                SELECT N.ID_NOTA_FISCAL, N.ID_NOTA_FISCAL_COMPLEMENTADA FROM VORNA_NFE.NOTA_FISCAL N
                 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.ID_NOTA_FISCAL_COMPLEMENTADA IS NOT NULL) S
          JOIN VORNA_NFE.NOTA_FISCAL E ON E.ID_NOTA_FISCAL = S.ID_ENTRADA
          JOIN VORNA_PEC.ACERTO_NOTA_FISCAL AN ON AN.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA
          JOIN VORNA_PEC.ACERTO A ON A.ID_ACERTO = AN.ID_ACERTO
          JOIN VORNA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = A.ID_ORDEM_COMPRA_GADO
          JOIN VORNA_PEC.PARAMETROS PP ON PP.CODIGO_EMPRESA = O.CODIGO_EMPRESA
          JOIN VORNA_PEC.RECEBIMENTO_GADO R ON R.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO
          JOIN VORNA_PEC.GTA GT ON GT.ID_RECEBIMENTO_GADO = R.ID_RECEBIMENTO_GADO
         WHERE PP.ENVIA_GTA_XML = 1 AND GT.NUMERO_GTA IS NOT NULL
           AND EXISTS (SELECT 1 FROM VORNA_NFE.ITEM_NOTA I
                         JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
                         JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL
                        WHERE I.ID_NOTA_FISCAL = E.ID_NOTA_FISCAL AND CF.ANIMAL_VIVO = 1)
           AND (PP.CADASTRAR_GTA_LOTE_ABATE = 1
                OR EXISTS (SELECT 1 FROM VORNA_PEC.ITEM_RECEBIMENTO_GADO IR
                            WHERE IR.ID_RECEBIMENTO_GADO = R.ID_RECEBIMENTO_GADO AND IR.ID_CURRAL_ABATE IS NOT NULL))
        UNION ALL
        SELECT 2 AS ORDEM, V.UF_GTA, V.SERIE_GTA, V.NUMERO_GTA, V.ID_NOTA_FISCAL
          FROM VORNA_NFE.VW_NFE2 V
         WHERE V.ID_NOTA_FISCAL = :ID_NOTA AND V.NUMERO_GTA IS NOT NULL
        UNION ALL
        SELECT 3 AS ORDEM, NS.UF_GTA, NS.SERIE_GTA, NS.NUMERO_GTA, NS.ID_NOTA_FISCAL
          FROM VORNA_MAT.NOTA_SAIDA NS
         WHERE NS.ID_NOTA_FISCAL = :ID_NOTA AND NS.NUMERO_GTA IS NOT NULL) G
 ORDER BY G.ORDEM, G.NUMERO)");

// The place the goods are delivered to, when not the recipient's address.
const QString kEntrega = QStringLiteral(R"(SELECT
    CASE WHEN L.UF = 'EX' THEN ' ' WHEN LENGTH(VORNA.SO_NUMERO(L.CPF_CNPJ)) = 14 THEN VORNA.SO_NUMERO(L.CPF_CNPJ) END
        AS "CNPJ_G02",
    CASE WHEN L.UF <> 'EX' AND LENGTH(VORNA.SO_NUMERO(L.CPF_CNPJ)) < 14 THEN VORNA.SO_NUMERO(L.CPF_CNPJ) END
        AS "CPF_G02a",
    L.NOME AS "xNome_G02b", L.ENDERECO AS "xLgr_G03", L.NUMERO AS "nro_G04", L.BAIRRO AS "xBairro_G06",
    CASE WHEN L.UF = 'EX' THEN '9999999' ELSE L.CODIGO_MUNICIPIO END AS "cMun_G07",
    CASE WHEN L.UF = 'EX' THEN 'EXTERIOR' ELSE L.CIDADE END AS "xMun_G08",
    L.UF AS "UF_G09", VORNA.SO_NUMERO(L.CEP) AS "CEP_G10",
    TO_CHAR(NVL(P.CODIGO_BACEN, 1058)) AS "cPais_G11", NVL(P.DESCRICAO, 'BRASIL') AS "xPais_G12",
    CASE WHEN L.RG_INSCRICAO IS NOT NULL AND NVL(L.INDICADOR_IE, 1) NOT IN (2, 9) AND L.UF <> 'EX'
         THEN VORNA.SO_NUMERO(L.RG_INSCRICAO) END AS "IE_G15",
    N.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_VEN.ENTIDADE L ON L.ID_ENTIDADE = N.ID_ENTIDADE_ENTREGA
  LEFT JOIN VORNA_FIS.PAIS P ON P.ID_PAIS = L.ID_PAIS
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA)");

// The net value is worked out here from the same two columns: 1000 with a discount of 50 gives
// 1000.00, 50.00 and 950.00. A NULL discount counts as zero, but a NULL original value leaves both
// it and the net value NULL. The view is the one kDuplicatas reads by instalment, so a note with
// several instalments returns several rows here, lowest NDUP first; a writer of one invoice group
// needs just one of them.
const QString kFatura = QStringLiteral(R"(SELECT F.NFAT AS "nFat_Y03", )") + Valor(QStringLiteral("F.VORIG")) +
                        QStringLiteral(R"( AS "vOrig_Y04", )") + Valor(QStringLiteral("NVL(F.VDESC, 0)")) +
                        QStringLiteral(R"( AS "vDesc_Y05", )") + Valor(QStringLiteral("F.VORIG - NVL(F.VDESC, 0)")) +
                        QStringLiteral(R"( AS "vLiq_Y06", F.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.VW_FATURA2 F
 WHERE F.ID_NOTA_FISCAL = :ID_NOTA
 ORDER BY F.NDUP)");

// A single instalment due on the issue date is a cash sale: no instalment.
const QString kDuplicatas = QStringLiteral(R"(SELECT
    LPAD(TO_CHAR((SELECT COUNT(*) FROM VORNA_NFE.VW_FATURA2 X WHERE X.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL
        AND (X.NDUP < F.NDUP OR (X.NDUP = F.NDUP AND (X.DVENC < F.DVENC
            OR (X.DVENC = F.DVENC AND X.VDUP < F.VDUP))))) + 1), 3, '0') AS "nDup_Y08",
    TO_CHAR(F.DVENC, 'YYYY-MM-DD') AS "dVenc_Y09",
    )") + Valor(QStringLiteral("F.VDUP")) + QStringLiteral(R"( AS "vDup_Y10",
    F.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.VW_FATURA2 F
 WHERE F.ID_NOTA_FISCAL = :ID_NOTA
   AND (TRUNC(F.DVENC) > TRUNC(F.DATA_EMISSAO)
        OR (SELECT COUNT(*) FROM VORNA_NFE.VW_FATURA2 X WHERE X.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL) > 1)
 ORDER BY F.NDUP, F.DVENC, F.VDUP)");

// The boarding place of an export: the foreign trade of the note's order,
// or what a note typed by hand with an export operation holds (a
// complementary note, or a normal one whose order category exports). A note
// whose order ships in a container invoice of an 'FE' sales order has none.
const QString kExportacao = QStringLiteral(R"(SELECT X.UF_EMBARQUE AS "UFSaidaPais_ZA02",
    X.LOCAL_EMBARQUE AS "xLocExporta_ZA03", X.LOCAL_DESPACHO AS "xLocDespacho_ZA04", X.ID_NOTA_FISCAL AS "id_nota"
  FROM (SELECT 1 AS ORDEM, C.UF_EMBARQUE, C.LOCAL_EMBARQUE, C.LOCAL_DESPACHO, C.ID_NOTA_FISCAL
          FROM VORNA_NFE.VW_COMERCIO_EXTERIOR2 C
         WHERE C.ID_NOTA_FISCAL = :ID_NOTA
        UNION ALL
        SELECT 2 AS ORDEM, N.UF_EMBARQUE, N.LOCAL_EMBARQUE, N.LOCAL_DESPACHO, N.ID_NOTA_FISCAL
          FROM VORNA_NFE.NOTA_FISCAL N
         WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.ORIGEM = 'A' AND N.NATUREZA_OPERACAO LIKE '7%'
           AND (N.FINALIDADE_EMISSAO = 2
                OR (NVL(N.FINALIDADE_EMISSAO, 1) = 1 AND N.LOCAL_EMBARQUE IS NOT NULL AND EXISTS (
                    SELECT 1 FROM VORNA_MAT.NOTA_SAIDA S
                      JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
                      JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO
                     WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND CP.SUB_OPERACAO = 'EXP')))) X
 WHERE NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA S
                     JOIN VORNA_VEN.FATURA_CONTAINER F ON F.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
                     JOIN VORNA_VEN.INVOICE I ON I.ID_INVOICE = F.ID_INVOICE
                     JOIN VORNA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
                    WHERE S.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL AND O.TIPO_ORDEM = 'FE')
 ORDER BY X.ORDEM)");

// The order's remark on an exit note, the early-slaughter incentive map of
// a cattle settlement's entry note, and for an exit note of an order with
// container invoices, as the company's export parameters ask, the value of
// the containers' coverage (with the connection's decimal separator) and
// "RCDC": "N" when a product of the note is classified 'SUB'.
const QString kObsCont = QStringLiteral(R"(SELECT R.XCAMPO AS "xCampo_Z05", R.XTEXTO AS "xTexto_Z06",
    R.ID_NOTA_FISCAL AS "id_nota"
  FROM (SELECT 1 AS ORDEM, 'Filial' AS XCAMPO, TRIM(V.OBS_CONT) AS XTEXTO, V.ID_NOTA_FISCAL
          FROM VORNA_NFE.VW_NFE2 V
         WHERE V.ID_NOTA_FISCAL = :ID_NOTA AND V.ORIGEM = 'F' AND TRIM(V.OBS_CONT) IS NOT NULL
        UNION ALL
        SELECT 2 AS ORDEM, 'Precoce_MS' AS XCAMPO,
               VORNA_PEC.PKG_ACERTO.NUMERO_MAPA_INCENTIVO_PRECOCE(N.CODIGO_EMPRESA, A.ID_ACERTO, 0) AS XTEXTO,
               N.ID_NOTA_FISCAL
          FROM VORNA_NFE.NOTA_FISCAL N
          JOIN VORNA_PEC.ACERTO_NOTA_FISCAL A ON A.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA
         WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 0
           AND VORNA_PEC.PKG_ACERTO.NUMERO_MAPA_INCENTIVO_PRECOCE(N.CODIGO_EMPRESA, A.ID_ACERTO, 0) IS NOT NULL
        UNION ALL
        SELECT 3 AS ORDEM, 'ValorContainer' AS XCAMPO, TO_CHAR(SUM(F.VALOR_COBERTURA), 'FM9999999999990D00') AS XTEXTO,
               N.ID_NOTA_FISCAL
          FROM VORNA_NFE.NOTA_FISCAL N
          JOIN VORNA_VEN.PARAMETROS_EXPORTACAO PE ON PE.CODIGO_EMPRESA = N.CODIGO_EMPRESA
          JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
          JOIN VORNA_VEN.FATURA_CONTAINER F ON F.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
         WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 1 AND PE.INCLUI_VALOR_CONTAINER_XML = 1
         GROUP BY N.ID_NOTA_FISCAL
        HAVING SUM(F.VALOR_COBERTURA) > 0
        UNION ALL
        SELECT 4 AS ORDEM, 'RCDC' AS XCAMPO,
               CASE WHEN EXISTS (SELECT 1 FROM VORNA_NFE.ITEM_NOTA I
                                   JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
                                  WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND P.TIPO_CLASSIFICACAO = 'SUB')
                    THEN 'N' ELSE 'S' END AS XTEXTO,
               N.ID_NOTA_FISCAL
          FROM VORNA_NFE.NOTA_FISCAL N
          JOIN VORNA_VEN.PARAMETROS_EXPORTACAO PE ON PE.CODIGO_EMPRESA = N.CODIGO_EMPRESA
         WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 1 AND PE.INCLUIR_RCDC = 1
           AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA S
                         JOIN VORNA_VEN.FATURA_CONTAINER F ON F.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
                        WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)) R
 ORDER BY R.ORDEM)");

// The parties allowed to fetch the XML, one row for each entry of the note. A document of 14
// characters fills the CNPJ and a shorter one the CPF, so one of the two is NULL; with no document
// both are, and the row still comes. The sort by ID_ENTIDADE gives the same order each time the
// XML is made from the same rows.
const QString kAutorizaXML = QStringLiteral(R"(SELECT
    CASE WHEN LENGTH(VORNA.SO_NUMERO(E.CPF_CNPJ)) = 14 THEN VORNA.SO_NUMERO(E.CPF_CNPJ) END AS "CNPJ_GA02",
    CASE WHEN LENGTH(VORNA.SO_NUMERO(E.CPF_CNPJ)) < 14 THEN VORNA.SO_NUMERO(E.CPF_CNPJ) END AS "CPF_GA03",
    A.ID_ENTIDADE AS "id_entidade"
  FROM VORNA_NFE.NOTA_FISCAL_AUTORIZA_XML A
  JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = A.ID_ENTIDADE
 WHERE A.ID_NOTA_FISCAL = :ID_NOTA
 ORDER BY A.ID_ENTIDADE)");

// The queries for the documents a note refers to, in the order they are meant to be run.
// NaoListada makes a later query skip the keys found under CHAVE 33 in VORNA.CLAUSULA_IN, so the
// keys written by one query must be stored there before the next runs. If a key is both among the
// returned notes and typed as a document, the earlier query writes it. Moving an entry therefore
// changes which query supplies a shared key.
const std::vector<ConsultaReferencia>& Referencias()
{
    // Built on the first call and kept, so the texts are joined once. Each entry holds the query's
    // name, its SQL and a flag; the flag is true for the queries that return "refNFe_BA02" and
    // false for the fiscal-printer coupons, which have no key. The first query carries no
    // NaoListada since no other comes before it. A new entry with a key column needs it, ahead of
    // its ORDER BY, and with NVL if the key may be NULL.
    static const std::vector<ConsultaReferencia> consultas{
        // The entry note of the same supplier this entry note complements: by
        // key; without one, a complementary note refers to it as a paper
        // note and an adjustment note as a producer note.
        {"Q_TagsNFeRefComplementoEntrada",
         QStringLiteral(R"(SELECT D.CHAVE_ACESSO AS "refNFe_BA02",
       )") + ReferenciaPapel(QStringLiteral("D.CHAVE_ACESSO IS NULL AND N.FINALIDADE_EMISSAO = 2")) +
             QStringLiteral(",\n       ") +
             ReferenciaProdutor(QStringLiteral("D.CHAVE_ACESSO IS NULL AND N.FINALIDADE_EMISSAO = 3"),
                                QStringLiteral("'04'")) +
             QStringLiteral(R"(,
       D.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_NFE.NOTA_FISCAL D ON D.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL_COMPLEMENTADA)") +
             kEmitenteReferencia + QStringLiteral(R"(
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 0 AND D.TIPO_DOCUMENTO = 0
   AND D.ID_ENTIDADE_DEST = N.ID_ENTIDADE_DEST
   AND (D.CHAVE_ACESSO IS NOT NULL OR N.FINALIDADE_EMISSAO IN (2, 3)))"),
         true},
        // The entry notes a normal exit note exports indirectly, once closed
        // or authorised.
        {"Q_nfRef_Exportacao_indireta",
         QStringLiteral(R"(SELECT E.CHAVE_ACESSO AS "refNFe_BA02", E.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_NFE.NOTA_FISCAL_EXPORTACAO_INDIRETA X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  JOIN VORNA_NFE.NOTA_FISCAL E ON E.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL_ENTRADA
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 1 AND NVL(N.FINALIDADE_EMISSAO, 1) = 1
   AND E.SITUACAO IN ('A', 'F') AND E.CHAVE_ACESSO IS NOT NULL)") +
             NaoListada(QStringLiteral("E.CHAVE_ACESSO")),
         true},
        // The notes a return gives back: by key those SEFAZ knows (an NF-e or a
        // CT-e); a third party's note without one as a producer note (model
        // 4 for a producer's note, else 1); the company's own paper notes as
        // paper notes. Its own NF-e not yet authorised is not referred to.
        {"Q_TagsNFeRefDevolucao",
         QStringLiteral("SELECT CASE WHEN ") + kDevolvidaPorChave +
             QStringLiteral(R"( AND SUBSTR(D.CHAVE_ACESSO, 21, 2) <> '57' THEN D.CHAVE_ACESSO END
           AS "refNFe_BA02",
       CASE WHEN )") + kDevolvidaPorChave +
             QStringLiteral(R"( AND SUBSTR(D.CHAVE_ACESSO, 21, 2) = '57' THEN D.CHAVE_ACESSO END AS "refCTe_BA19",
       )") + ReferenciaPapel(kDevolvidaPropriaPapel) + QStringLiteral(",\n       ") +
             ReferenciaProdutor(kDevolvidaTerceiroSemChave,
                                QStringLiteral("CASE WHEN D.ESPECIE = 'NFP' THEN '04' ELSE '01' END")) +
             QStringLiteral(R"(,
       D.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_NFE.NOTA_FISCAL_DEVOLUCAO R ON R.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  JOIN VORNA_NFE.NOTA_FISCAL D ON D.ID_NOTA_FISCAL = R.ID_NOTA_FISCAL_DEVOLVIDA)") +
             kEmitenteReferencia + QStringLiteral(R"(
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.FINALIDADE_EMISSAO = 4 AND NVL(D.SITUACAO, ' ') NOT IN ('C', 'R')
   AND NVL(MD.CODIGO, ' ') <> '2D' AND (NOT )") +
             kDevolvidaEletronica + QStringLiteral(" OR ") + kDevolvidaPorChave + QStringLiteral(")") +
             NaoListada(QStringLiteral("NVL(D.CHAVE_ACESSO, ' ')")) + QStringLiteral(" ORDER BY D.ID_NOTA_FISCAL"),
         true},
        // The documents typed on an entry note.
        {"Q_TagsNFeRefEntradaDocumentos",
         QStringLiteral(R"(SELECT R.CHAVE_ACESSO AS "refNFe_BA02", R.CHAVE_ACESSO AS "chave"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_NFE.NOTA_FISCAL_DOCUMENTO R ON R.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 0
   AND R.CHAVE_ACESSO NOT IN (SELECT D.CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL_DEVOLUCAO DV
       JOIN VORNA_NFE.NOTA_FISCAL D ON D.ID_NOTA_FISCAL = DV.ID_NOTA_FISCAL_DEVOLVIDA
      WHERE DV.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND D.CHAVE_ACESSO IS NOT NULL))") +
             NaoListada(QStringLiteral("R.CHAVE_ACESSO")) + QStringLiteral(" ORDER BY R.CHAVE_ACESSO"),
         true},
        // The documents typed on an exit note.
        {"Q_TagsNFeRefSaidaDocumentos",
         QStringLiteral(R"(SELECT R.CHAVE_ACESSO AS "refNFe_BA02", R.CHAVE_ACESSO AS "chave"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_NFE.NOTA_FISCAL_DOCUMENTO R ON R.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 1)") +
             NaoListada(QStringLiteral("R.CHAVE_ACESSO")) + QStringLiteral(" ORDER BY R.CHAVE_ACESSO"),
         true},
        // Returned fiscal-printer coupons.
        {"Q_TagsNFeRefECF",
         QStringLiteral(R"(SELECT C.MODELO AS "mod_BA21", LPAD(C.SERIE_ECF, 3, '0') AS "nECF_BA22",
       TO_CHAR(C.NUMERO_COO) AS "nCOO_BA23", C.SEQUENCIA AS "sequencia"
  FROM VORNA_NFE.NOTA_FISCAL_DEVOLUCAO_CUPOM C
 WHERE C.ID_NOTA_FISCAL = :ID_NOTA AND C.MODELO IN ('2D', '2B')
 ORDER BY C.SEQUENCIA)"),
         false},
        // Returned electronic coupons, by key.
        {"Q_TagsNFeRefCupom",
         QStringLiteral(R"(SELECT C.CHAVE_ACESSO AS "refNFe_BA02", C.SEQUENCIA AS "sequencia"
  FROM VORNA_NFE.NOTA_FISCAL_DEVOLUCAO_CUPOM C
 WHERE C.ID_NOTA_FISCAL = :ID_NOTA AND C.MODELO IN ('59', '65') AND C.CHAVE_ACESSO IS NOT NULL)") +
             NaoListada(QStringLiteral("C.CHAVE_ACESSO")) + QStringLiteral(" ORDER BY C.SEQUENCIA"),
         true},
        // The rural producers' notes an entry note takes in, from the
        // producer-note list and the entry's documents of type 'P' (a key
        // in both counts once; a document is the supplier's, model 4 unless
        // typed otherwise): by key when known, else the paper producer note
        // (model 6 written as 4) of the rural property's state, CNPJ and
        // registration when it has them, else of the producer's.
        {"Q_TagsNFeRefNotasProdutor",
         QStringLiteral(R"(SELECT X.CHAVE_ACESSO AS "refNFe_BA02",
       CASE WHEN X.CHAVE_ACESSO IS NULL THEN TO_CHAR(X.CODIGO_UF) END AS "cUF_BA11",
       CASE WHEN X.CHAVE_ACESSO IS NULL THEN TO_CHAR(X.DATA_EMISSAO, 'YYMM') END AS "AAMM_BA12",
       CASE WHEN X.CHAVE_ACESSO IS NULL AND LENGTH(X.DOCUMENTO) = 14 THEN X.DOCUMENTO END AS "CNPJ_BA13",
       CASE WHEN X.CHAVE_ACESSO IS NULL AND LENGTH(X.DOCUMENTO) < 14 THEN X.DOCUMENTO END AS "CPF_BA14",
       CASE WHEN X.CHAVE_ACESSO IS NULL THEN NVL(X.INSCRICAO, 'ISENTO') END AS "IE_BA15",
       CASE WHEN X.CHAVE_ACESSO IS NULL THEN LPAD(TO_CHAR(DECODE(X.MODELO, 6, 4, X.MODELO)), 2, '0') END
           AS "mod_BA16",
       CASE WHEN X.CHAVE_ACESSO IS NULL THEN )") + SerieSoDigitos(QStringLiteral("X.SERIE")) +
             QStringLiteral(R"( END AS "serie_BA17",
       CASE WHEN X.CHAVE_ACESSO IS NULL THEN TO_CHAR(X.NUMERO) END AS "nNF_BA18",
       X.ORDEM * 100000000 + X.SEQUENCIA AS "sequencia"
  FROM (SELECT 1 AS ORDEM, P.SEQUENCIA, P.CHAVE_ACESSO, NVL(UP.CODIGO_ORGAO_SEFAZ, P.CODIGO_UF) AS CODIGO_UF,
               P.DATA_EMISSAO,
               NVL(VORNA.SO_NUMERO(PR.CNPJ_PROPRIEDADE), VORNA.SO_NUMERO(P.DOCUMENTO_PRODUTOR)) AS DOCUMENTO,
               NVL(P.INSCRICAO_PRODUTOR, VORNA.SO_NUMERO(PR.INSCRICAO_PRODUTOR)) AS INSCRICAO,
               P.MODELO, P.SERIE, P.NUMERO
          FROM VORNA_NFE.NOTA_FISCAL_PRODUTOR P
          LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = P.ID_PROPRIEDADE_RURAL
          LEFT JOIN VORNA_MAT.ESTADO UP ON UP.UF = PR.UF
         WHERE P.ID_NOTA_FISCAL = :ID_NOTA
        UNION ALL
        SELECT 2 AS ORDEM, D.ID_NOTA_ENTRADA_DOCUMENTOS, D.CHAVE_ACESSO,
               NVL(UP.CODIGO_ORGAO_SEFAZ, UE.CODIGO_ORGAO_SEFAZ), D.DATA_EMISSAO,
               NVL(VORNA.SO_NUMERO(PR.CNPJ_PROPRIEDADE), VORNA.SO_NUMERO(E.CPF_CNPJ)),
               NVL(VORNA.SO_NUMERO(PR.INSCRICAO_PRODUTOR), VORNA.SO_NUMERO(E.RG_INSCRICAO)),
               NVL(D.NP_MODELO_DOCUMENTO_FISCAL, 4), D.SERIE, D.NUMERO_DOCUMENTO
          FROM VORNA_NFE.NOTA_FISCAL N
          JOIN VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D ON D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA AND D.TIPO = 'P'
          LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE_DEST
          LEFT JOIN VORNA_MAT.ESTADO UE ON UE.UF = E.UF
          LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = D.NP_ID_PROPRIEDADE_RURAL
          LEFT JOIN VORNA_MAT.ESTADO UP ON UP.UF = PR.UF
         WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.TIPO_DOCUMENTO = 0
           AND (D.CHAVE_ACESSO IS NULL OR D.CHAVE_ACESSO NOT IN (
                SELECT P2.CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL_PRODUTOR P2
                 WHERE P2.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND P2.CHAVE_ACESSO IS NOT NULL))) X
 WHERE 1 = 1)") +
             NaoListada(QStringLiteral("NVL(X.CHAVE_ACESSO, ' ')")) + QStringLiteral(" ORDER BY X.ORDEM, X.SEQUENCIA"),
         true},
        // A return of an indirect export: the entry notes of the returned note.
        {"Q_TagsNFeRefDevolucaoExportIndireta",
         QStringLiteral(R"(SELECT E.CHAVE_ACESSO AS "refNFe_BA02", E.ID_NOTA_FISCAL AS "id_nota"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_NFE.NOTA_FISCAL_DEVOLUCAO R ON R.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  JOIN VORNA_NFE.NOTA_FISCAL_EXPORTACAO_INDIRETA X ON X.ID_NOTA_FISCAL = R.ID_NOTA_FISCAL_DEVOLVIDA
  JOIN VORNA_NFE.NOTA_FISCAL E ON E.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL_ENTRADA
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND N.FINALIDADE_EMISSAO = 4 AND E.CHAVE_ACESSO IS NOT NULL)") +
             NaoListada(QStringLiteral("E.CHAVE_ACESSO")),
         true},
    };
    // The reference stays good until the program ends, and later calls return the same list, so a
    // caller may hold it without copying.
    return consultas;
}

// Each row holds an address, a letter for its source (D for the note's recipient, T for its
// carrier) and the note's number. UNION ALL keeps repeats: an address registered for both comes
// twice, once with D and once with T, so a sender that wants one message per address must filter
// them. Only addresses of type FA are read. A note without a carrier simply has no T rows, and
// without an ORDER BY the order of the rows is not fixed.
const QString kEmails = QStringLiteral(R"(SELECT M.EMAIL, 'D', N.NUMERO_DOCUMENTO
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = N.ID_ENTIDADE_DEST
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND M.TIPO_MAIL = 'FA'
UNION ALL
SELECT M.EMAIL, 'T', N.NUMERO_DOCUMENTO
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA
  JOIN VORNA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = T.ID_ENTIDADE
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND M.TIPO_MAIL = 'FA')");

// The answer lies in whether a row comes back: it does when the note has ORIGEM 'ES' and its entry
// category neither updates the stock on entry nor names a movement type for the cancellation. The
// stock flag must be exactly 'N'; a NULL does not match and gives no row. A note without a
// category is dropped by the join. The code and description returned serve to name the category
// found.
const QString kCategoriaEntrada = QStringLiteral(R"(SELECT C.SEQUENCIAL_CATEGORIA_ENTRADA, C.DESCRICAO
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.CATEGORIA
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND C.ATUALIZA_ESTOQUE_ENTRADA = 'N'
   AND C.TIPO_MOVIMENTACAO_CANCELAMENTO IS NULL AND N.ORIGEM = 'ES')");

} // namespace ne::edoc::nfe::consultas
