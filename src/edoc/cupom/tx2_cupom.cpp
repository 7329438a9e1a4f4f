// The coupon's TX2 text: the header (issuer, consumer or rural property,
// remarks, technical contact), the totals, the items, the payments and the
// intermediary, the printer and e-mail lines.
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/cupom/tx2_comum_cupom.h"

#include "edoc/nfe/pagamento_tx2_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"
#include "platform/util/decimal.h"

#include <QHash>

#include <algorithm>

namespace ne::edoc::cupom {
namespace {

using Registro = QHash<QString, QVariant>;

// The rows of a SELECT, each by its columns' names as the statement lists them.
std::vector<Registro> Le(data::Database& banco, const QString& sql, const QStringList& nomes, const data::Params& params)
{
    // The names list pairs with the SELECT by position, not by any alias in the statement, so the
    // two must be changed together: a column added in the middle of only one of them shifts every
    // later value to the wrong name.
    std::vector<Registro> registros;
    for (const std::vector<QVariant>& linha : banco.SelectRows(sql, params)) {
        Registro r;
        // The shorter side ends the pairing. A column beyond the names is dropped, and a name
        // beyond the columns gets no entry, which T and D later read just as they read a null.
        for (int i = 0; i < nomes.size() && i < int(linha.size()); ++i)
            r.insert(nomes[i], linha[size_t(i)]);
        registros.push_back(std::move(r));
    }
    return registros;
}

// Reads a column as text. Null and a name that is not in the row both give an empty string, so a
// misspelled column name raises no error and simply looks like an empty column.
QString T(const Registro& r, const char* nome)
{
    const QVariant v = r.value(QLatin1String(nome));
    return v.isNull() ? QString() : v.toString();
}

// Reads a column as a number for sums and comparisons. Null or an absent name gives the default
// Decimal, so callers that must tell null from zero test the QVariant itself or go through
// FmtOuNulo.
Decimal D(const Registro& r, const char* nome)
{
    const QVariant v = r.value(QLatin1String(nome));
    return v.isNull() ? Decimal() : data::DecimalOfValue(v);
}

// A column's value in the layout's decimals; null stays null (no line).
QVariant FmtOuNulo(const Registro& r, const char* nome, int casas)
{
    // Unlike Fmt over D, this keeps null apart from zero: a stored 0 is still written with its
    // decimals, while a null column yields a null value.
    return r.value(QLatin1String(nome)).isNull() ? QVariant() : Fmt(D(r, nome), casas);
}

// Turns empty text into a null value, so that the field is left out. Only a zero-length text
// counts: a text of blanks passes as content, which is why many callers trim first.
QVariant NuloSeVazio(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

// The phone of the layout: the digits padded to 12, without the first.
QString Fone(const QString& fone)
{
    // Ten digits such as 1133334444 are padded to 001133334444 and lose the first character,
    // giving 01133334444; eleven digits come out unchanged. Longer numbers are not cut to size,
    // they only lose their first digit. An empty phone gives eleven zeros, so the result is not
    // empty even when the input is.
    return Digitos(fone).rightJustified(12, u'0').mid(1);
}

// Codes whose item writes the tax substitution fields N18 and N21 to N23 in IcmsItem. The entries
// are matched whole, as three characters, so a bare two-digit CST would match none of them.
const std::initializer_list<const char*> kSt = {"010", "030", "070", "110", "130", "170", "190",
                                                "201", "202", "210", "230", "270", "290", "900"};
// Codes that may carry the base reduction in PREDBC_N14. Being listed is not enough: the item's
// reduction rate must also differ from zero.
const std::initializer_list<const char*> kReducao = {"020", "051", "070", "090", "120", "151", "170",
                                                     "190", "220", "251", "270", "290", "900"};
// Codes that may carry the relieved value in VICMSDESON_N28A. No Simples Nacional code is here, so
// an item with one of those does not write that field.
const std::initializer_list<const char*> kDesoneracao = {"020", "030", "040", "041", "050", "070", "090",
                                                         "120", "130", "140", "141", "150", "170", "190",
                                                         "220", "230", "240", "241", "250", "270", "290"};
// Used by Totais to pick the items that count in the substitution base; the item's own fields go
// by kSt instead.
const std::initializer_list<const char*> kBaseSt = {"010", "030", "070", "090", "110", "130", "170", "190",
                                                    "201", "202", "210", "230", "270", "290", "900"};

// Whether the code by itself calls for a relief reason: an origin digit from 0 to 8 followed by
// 30, 40, 41 or 51. So 040 and 151 pass, while 020 fails on its ending and 940 on its first digit.
bool MotivoDesoneracao(const QString& codigo)
{
    const QString fim = codigo.right(2);
    // The size test has to stay first: it keeps at(0) from being reached with an empty code.
    return codigo.size() == 3 && codigo.at(0) >= u'0' && codigo.at(0) <= u'8' &&
           (fim == u"30" || fim == u"40" || fim == u"41" || fim == u"51");
}

// The brand of a card description as the point of sale names it ("ALELO
// REFEICAO", "CARTAO VISA CREDITO"): the first word, or pair of words,
// that is a brand of the layout's list; "99" when none is.
QString BandeiraDaDescricao(const QString& descricao)
{
    // Upper case and the skipping of empty parts make the search indifferent to letter case and to
    // doubled spaces.
    const QStringList palavras = descricao.toUpper().split(u' ', Qt::SkipEmptyParts);
    // The leftmost match wins, and at each position the pair is tried before the single word, so a
    // two-word brand is not cut down to a brand that is only its first word. CARTAO VISA CREDITO
    // is tried as CARTAO VISA, CARTAO, VISA CREDITO and then VISA.
    for (qsizetype i = 0; i < palavras.size(); ++i)
        for (const qsizetype n : {2, 1}) {
            // At the last word no pair fits, so only the single word is tried there.
            if (i + n > palavras.size())
                continue;
            const QString codigo = nfe::CodigoBandeiraCartao(palavras.mid(i, n).join(u' '));
            // The code 99 is read as no match, so the search goes on to the next words instead of
            // stopping at it.
            if (codigo != u"99")
                return codigo;
        }
    return QStringLiteral("99");
}

// Writes one record and closes it with the coupon's id. The fields are taken by value, so the id
// is appended to a copy and the caller's record stays as it was.
void Escreve(QStringList& linhas, tx2::LinhaTX2 campos, double idCupom)
{
    campos.emplace_back(QStringLiteral("ID_CUPOM"), idCupom);
    tx2::EscreveCampos(linhas, campos);
}

// Names of the item SELECT in LeCupomTx2, in exactly its order. The rest of the code reads items
// by these names, so a new column goes in at the same place in both.
const QStringList kColunasItem = {
    "SEQUENCIAL_INS", "CODIGO_BARRA", "CODIGO_PRODUTO", "DESCRICAO", "CODIGO_NCM", "CODIGO_CEST",
    "CODIGO_BENEFICIO_ICMS", "CODIGO_NATUREZA_OPERACAO", "CODIGO_UNIDADE_MEDIDA", "QUANTIDADE", "VALOR_UNITARIO",
    "VALOR_BRUTO", "ICMS_CST", "ORIGEM", "ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_VALOR", "VALOR_DESONERACAO_BENEFICIO",
    "ICMS_MODALIDADE", "ICMS_ST_MARGEM_LUCRO", "ICMS_ST_BASE_CALCULO", "ICMS_ST_VALOR", "ICMS_ALIQUOTA_REDUCAO",
    "IPI_CST", "IPI_BASE_CALCULO", "IPI_ALIQUOTA", "IPI_VALOR", "PIS_CST", "PIS_BASE_CALCULO", "PIS_ALIQUOTA",
    "PIS_VALOR", "COFINS_CST", "COFINS_BASE_CALCULO", "COFINS_ALIQUOTA", "COFINS_VALOR", "VALOR_DESCONTO",
    "VALOR_DESCONTO_VENDA", "VALOR_ACRESCIMO", "VALOR_ACRESCIMO_VENDA", "VALOR_APROXIMADO_TRIBUTOS",
    "VALOR_TOTAL_TRIBUTOS", "VALOR_TOTAL", "CST_IS", "CCLASS_TRIB_IS", "BASE_IS", "ALIQUOTA_IS", "VALOR_IS",
    "CST_IBS_CBS", "CCLASS_TRIB", "BASE_IBS_CBS", "ALIQUOTA_IBS_UF", "VALOR_IBS_UF", "ALIQUOTA_IBS_MUN",
    "VALOR_IBS_MUN", "ALIQUOTA_CBS", "VALOR_CBS"};

// The item's selective tax is recognised by its CST alone, not by its value: an item with the CST
// and a zero value still writes the group, and a value without a CST is ignored in the sums and in
// the fields.
bool Seletivo(const Registro& i)
{
    return !T(i, "CST_IS").isEmpty();
}

// The same rule for IBS/CBS: the CST decides, whatever the values are. It is also passed as a
// function pointer to the totals, so items and totals choose by one test.
bool ComIbsCbs(const Registro& i)
{
    return !T(i, "CST_IBS_CBS").isEmpty();
}

// The reform's totals, written by the component path while the reform is in
// force for the coupon and an item carries IBS/CBS: the selective tax, the
// IBS of the state and of the municipality, the CBS, and the coupon's total
// with them charged on top. A coupon has no deferral, tax given back,
// presumed credit or monophasic fuel: those totals are zero or absent.
void AcrescentaTotaisReforma(tx2::LinhaTX2& t, const std::vector<Registro>& itens, const Decimal& valorNota)
{
    if (std::none_of(itens.begin(), itens.end(), ComIbsCbs))
        return;
    // Sums a column over the items that pass the given test, so an amount left in a column of an
    // item without the matching CST does not reach the totals.
    const auto soma = [&](const char* coluna, bool (*quais)(const Registro&)) {
        Decimal total;
        for (const Registro& i : itens)
            if (quais(i))
                total += D(i, coluna);
        return total;
    };
    const QVariant zero = QStringLiteral("0.00");
    const Decimal seletivo = soma("VALOR_IS", Seletivo);
    const Decimal ibsUf = soma("VALOR_IBS_UF", ComIbsCbs);
    const Decimal ibsMun = soma("VALOR_IBS_MUN", ComIbsCbs);
    const Decimal cbs = soma("VALOR_CBS", ComIbsCbs);
    // The selective tax total appears only when some item has that tax, while the IBS and CBS
    // totals below are written even at zero.
    if (std::any_of(itens.begin(), itens.end(), Seletivo))
        t.emplace_back("vIS_W33", Fmt(seletivo, 2));
    t.emplace_back("vBCIBSCBS_W35", Fmt(soma("BASE_IBS_CBS", ComIbsCbs), 2));
    t.emplace_back("vDif_W38", zero);
    t.emplace_back("vDevTrib_W39", zero);
    t.emplace_back("vIBSUF_W41", Fmt(ibsUf, 2));
    t.emplace_back("vDif_W43", zero);
    t.emplace_back("vDevTrib_W44", zero);
    t.emplace_back("vIBSMun_W46", Fmt(ibsMun, 2));
    // The two parts are added before rounding, so this total is rounded once and not built from
    // the two rounded values written above.
    t.emplace_back("vIBS_W47", Fmt(ibsUf + ibsMun, 2));
    t.emplace_back("vCredPres_W48", zero);
    t.emplace_back("vCredPresCondSus_W49", zero);
    t.emplace_back("vDif_W53", zero);
    t.emplace_back("vDevTrib_W54", zero);
    t.emplace_back("vCBS_W56", Fmt(cbs, 2));
    t.emplace_back("vCredPres_W56a", zero);
    t.emplace_back("vCredPresCondSus_W56b", zero);
    // The note value already computed by Totais plus the new taxes: 100.00 with selective tax
    // 2.00, state IBS 0.10, municipal IBS 0.00 and CBS 0.90 gives 103.00.
    t.emplace_back("vNFTot_W60", Fmt(valorNota + seletivo + ibsUf + ibsMun + cbs, 2));
}

// The item's selective tax and IBS/CBS (UB) and its value with what is
// charged on it (VB01), for the component path under the reform.
void AcrescentaReformaItem(tx2::LinhaTX2& it, const Registro& i, const Decimal& valorItem)
{
    // Every field is appended in either case, with a null value when the item lacks the group, so
    // the record's sequence of fields does not depend on the item.
    const bool seletivo = Seletivo(i);
    it.emplace_back("CSTIS_UB02", seletivo ? QVariant(T(i, "CST_IS")) : QVariant());
    it.emplace_back("cClassTribIS_UB03", seletivo ? NuloSeVazio(T(i, "CCLASS_TRIB_IS")) : QVariant());
    it.emplace_back("vBCIS_UB04", seletivo ? Fmt(D(i, "BASE_IS"), 2) : QVariant());
    it.emplace_back("pIS_UB05", seletivo ? Fmt(D(i, "ALIQUOTA_IS"), 4) : QVariant());
    it.emplace_back("vIS_UB09", seletivo ? Fmt(D(i, "VALOR_IS"), 2) : QVariant());
    const bool ibsCbs = ComIbsCbs(i);
    // Within a group that is present a null column is written as zero, since D turns null into a
    // number. The field is null only when the item has no IBS/CBS at all.
    const auto valor = [&](const char* coluna, int casas) { return ibsCbs ? Fmt(D(i, coluna), casas) : QVariant(); };
    it.emplace_back("CST_UB13", ibsCbs ? QVariant(T(i, "CST_IBS_CBS")) : QVariant());
    it.emplace_back("cClassTrib_UB14", ibsCbs ? NuloSeVazio(T(i, "CCLASS_TRIB")) : QVariant());
    it.emplace_back("vBC_UB16", valor("BASE_IBS_CBS", 2));
    it.emplace_back("pIBSUF_UB18", valor("ALIQUOTA_IBS_UF", 4));
    it.emplace_back("vIBSUF_UB35", valor("VALOR_IBS_UF", 2));
    it.emplace_back("pIBSMun_UB37", valor("ALIQUOTA_IBS_MUN", 4));
    it.emplace_back("vIBSMun_UB54", valor("VALOR_IBS_MUN", 2));
    it.emplace_back("vIBS_UB85", ibsCbs ? Fmt(D(i, "VALOR_IBS_UF") + D(i, "VALOR_IBS_MUN"), 2) : QVariant());
    it.emplace_back("pCBS_UB56", valor("ALIQUOTA_CBS", 4));
    it.emplace_back("vCBS_UB69", valor("VALOR_CBS", 2));
    // The taxes are added under the same two tests that decide whether their groups are written,
    // so the item's value agrees with its fields. An item of 50.00 with selective tax 1.00, IBS
    // 0.05 and CBS 0.45 gives 51.50; one with neither CST keeps 50.00.
    Decimal cobrado = valorItem;
    if (seletivo)
        cobrado += D(i, "VALOR_IS");
    if (ibsCbs)
        cobrado += D(i, "VALOR_IBS_UF") + D(i, "VALOR_IBS_MUN") + D(i, "VALOR_CBS");
    it.emplace_back("vItem_VB01", Fmt(cobrado, 2));
}

// The totals record: sums of the coupon's items in the layout's decimals.
tx2::LinhaTX2 Totais(const Registro& c, const std::vector<Registro>& itens, const QString& versaoXml, bool reforma)
{
    // Only the exact text 3.10 leaves the FCP and returned IPI totals out; any other version, an
    // empty one included, writes them as zero.
    const bool regra310 = versaoXml == u"3.10";
    // Sums a column over the items. Without a list every item counts; with one, only those whose
    // ICMS code is in it, so a base stored on an item whose group does not carry it stays out of
    // the total. Null columns add nothing.
    const auto soma = [&](const char* coluna, std::initializer_list<const char*> lista = {}) {
        Decimal total;
        for (const Registro& i : itens)
            if (lista.size() == 0 || Em(T(i, "ICMS_CST"), lista))
                total += D(i, coluna);
        return total;
    };
    const bool existeCst900 =
        std::any_of(itens.begin(), itens.end(), [](const Registro& i) { return T(i, "ICMS_CST") == u"900"; });
    // Regime 1 of the issuer is what the VBC rule below treats as Simples Nacional.
    const bool simples = T(c, "E_RT") == u"1";
    tx2::LinhaTX2 t;
    t.reserve(24);
    // The base is written as zero when no item has one, or when the issuer is in the Simples and
    // no item uses code 900. With a single 900 item of base 80.00 and the other items on 102, the
    // total is 80.00, because 102 is not among the codes with a rate.
    t.emplace_back("VBC_W03", soma("ICMS_BASE_CALCULO").Sign() == 0 || (simples && !existeCst900)
                                  ? QVariant(QStringLiteral("0.00"))
                                  : Fmt(soma("ICMS_BASE_CALCULO", kCodigosComAliquota), 2));
    t.emplace_back("VICMS_W04", Fmt(soma("ICMS_VALOR", kCodigosComAliquota), 2));
    t.emplace_back("VBCST_W05", Fmt(soma("ICMS_ST_BASE_CALCULO", kBaseSt), 2));
    t.emplace_back("VST_W06", Fmt(soma("ICMS_ST_VALOR"), 2));
    t.emplace_back("VFCPST_W06A", regra310 ? QVariant() : QVariant(QStringLiteral("0.00")));
    t.emplace_back("VFCPSTRET_W06B", regra310 ? QVariant() : QVariant(QStringLiteral("0.00")));
    t.emplace_back("VPROD_W07", Fmt(soma("VALOR_BRUTO"), 2));
    // A point of sale imports nothing: the IPI counts once, in its own total.
    t.emplace_back("VII_W11", QStringLiteral("0.00"));
    t.emplace_back("VIPI_W12", Fmt(soma("IPI_VALOR"), 2));
    t.emplace_back("VIPIDEVOL_W12A", regra310 ? QVariant() : QVariant(QStringLiteral("0.00")));
    t.emplace_back("VPIS_W13", Fmt(soma("PIS_VALOR"), 2));
    t.emplace_back("VCOFINS_W14", Fmt(soma("COFINS_VALOR"), 2));
    t.emplace_back("VOUTRO_W15", Fmt(soma("VALOR_ACRESCIMO") + soma("VALOR_ACRESCIMO_VENDA"), 2));
    t.emplace_back("VDESC_W10", Fmt(soma("VALOR_DESCONTO") + soma("VALOR_DESCONTO_VENDA"), 2));
    // Discounts go off, and substitution, surcharges and IPI go on top. Gross 100.00, discounts
    // 5.00 and 3.00, substitution 4.00, surcharge 1.00 and IPI 2.00 give 99.00. FechamentoItem
    // uses the same terms for one item, so a change here has to be made there too, or the items
    // stop adding up to the note.
    const Decimal valorNota = soma("VALOR_BRUTO") - soma("VALOR_DESCONTO") - soma("VALOR_DESCONTO_VENDA") +
                              soma("ICMS_ST_VALOR") + soma("VALOR_ACRESCIMO") + soma("VALOR_ACRESCIMO_VENDA") +
                              soma("IPI_VALOR");
    t.emplace_back("VNF_W16", Fmt(valorNota, 2));
    // The choice is made item by item: the approximate taxes when above zero, otherwise the item's
    // total taxes. Items with 3.00 approximate, and with none approximate but 2.00 total, give
    // 5.00. FechamentoItem repeats this choice, so the total matches the items.
    Decimal tributos;
    for (const Registro& i : itens)
        tributos += D(i, "VALOR_APROXIMADO_TRIBUTOS").Sign() > 0 ? D(i, "VALOR_APROXIMADO_TRIBUTOS")
                                                                  : D(i, "VALOR_TOTAL_TRIBUTOS");
    t.emplace_back("VTOTTRIB_W16A", Fmt(tributos, 2));
    t.emplace_back("VICMSDESON_W04A", Fmt(soma("VALOR_DESONERACAO_BENEFICIO"), 2));
    t.emplace_back("VFCP_W04H", regra310 ? QVariant() : QVariant(QStringLiteral("0.00")));
    t.emplace_back("VFRETE_W08", QStringLiteral("0.00"));
    t.emplace_back("VSEG_W09", QStringLiteral("0.00"));
    // The reform's totals take the unrounded note value, not the text written in VNF_W16.
    if (reforma)
        AcrescentaTotaisReforma(t, itens, valorNota);
    t.emplace_back("MODFRETE_X02", 9);
    return t;
}

// The product group (I) of an item: codes, description, NCM, units,
// quantities and prices.
void ProdutoItem(tx2::LinhaTX2& it, const Registro& i, int numero, bool leiaute3, bool homologacao)
{
    // The number is the item's position in the coupon's text, counted from 1 by Itens, and not a
    // stored sequence.
    it.emplace_back("NITEM_H02", numero);
    // In layout 3 neither this field nor CEANTRIB_I12 below carries the product's bar code.
    it.emplace_back("CEAN_I03", leiaute3 ? QVariant(QString()) : NuloSeVazio(T(i, "CODIGO_BARRA")));
    it.emplace_back("CPROD_I02", T(i, "CODIGO_PRODUTO"));
    // In the test environment only the first item gives up its description for the fixed notice;
    // the others keep theirs.
    it.emplace_back("XPROD_I04", homologacao && numero == 1
                                      ? QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                                      : T(i, "DESCRICAO"));
    const QString ncm = T(i, "CODIGO_NCM");
    // Dots go and the code is padded on the left to eight digits: 0101.21.00 becomes 01012100, and
    // so does 1012100 with its leading zero lost. The code 99 is kept as it is, and a missing NCM
    // comes out as eight zeros. The copy is needed because remove changes the string in place.
    it.emplace_back("NCM_I05", ncm.trimmed() == u"99" ? ncm : QString(ncm).remove(u'.').trimmed().rightJustified(8, u'0'));
    // Padded to seven digits in the same way, so 100100 becomes 0100100. Unlike the NCM, an empty
    // CEST gives no field instead of zeros.
    it.emplace_back("CEST_I05C", T(i, "CODIGO_CEST").isEmpty()
                                     ? QVariant()
                                     : QVariant(T(i, "CODIGO_CEST").remove(u'.').trimmed().rightJustified(7, u'0')));
    it.emplace_back("CBENEF_I05F", leiaute3 ? QVariant() : NuloSeVazio(T(i, "CODIGO_BENEFICIO_ICMS")));
    it.emplace_back("CFOP_I08", T(i, "CODIGO_NATUREZA_OPERACAO"));
    it.emplace_back("UCOM_I09", T(i, "CODIGO_UNIDADE_MEDIDA"));
    // Quantity goes with four decimals and unit price with two, while the gross value is the
    // stored one. It is not recomputed here, so it need not equal the product of the two rounded
    // numbers.
    it.emplace_back("QCOM_I10", FmtOuNulo(i, "QUANTIDADE", 4));
    it.emplace_back("VUNCOM_I10A", FmtOuNulo(i, "VALOR_UNITARIO", 2));
    it.emplace_back("VPROD_I11", FmtOuNulo(i, "VALOR_BRUTO", 2));
    it.emplace_back("CEANTRIB_I12", leiaute3 ? QVariant() : NuloSeVazio(T(i, "CODIGO_BARRA")));
    // The taxable unit, quantity and price repeat the commercial ones, so a change to one set
    // should be carried to the other.
    it.emplace_back("UTRIB_I13", T(i, "CODIGO_UNIDADE_MEDIDA"));
    it.emplace_back("QTRIB_I14", FmtOuNulo(i, "QUANTIDADE", 4));
    it.emplace_back("VUNTRIB_I14A", FmtOuNulo(i, "VALOR_UNITARIO", 2));
}

// The ICMS group (N) of an item, by its code's groups: origin, own
// operation, relief, tax substitution and the Simples Nacional credit.
void IcmsItem(tx2::LinhaTX2& it, const Registro& i, bool leiaute3)
{
    // One three-character code drives the whole group. Each field tests it against its own list,
    // so a code that is in no list leaves the group without values instead of failing.
    const QString cst = T(i, "ICMS_CST");
    const bool simplesCst = Em(cst, kCodigosSimples);
    // Origin 9 is written as 0; other origins go as stored.
    it.emplace_back("ORIG_N11", Em(cst, kCodigosComOrigem) ? QVariant(T(i, "ORIGEM") == u"9" ? QStringLiteral("0") : T(i, "ORIGEM"))
                                               : QVariant());
    // The layout takes the CST without its origin digit: 060 gives 60. Simples codes are kept out
    // because their last two digits are not a CST: 102 would turn into 02. They go whole into
    // CSOSN_N12A below, so an item does not fill both fields.
    it.emplace_back("CST_N12", Em(cst, kCodigosComOrigem) && !simplesCst ? QVariant(cst.right(2)) : QVariant());
    const bool icms = Em(cst, kCodigosComAliquota);
    it.emplace_back("MODBC_N13", icms ? QVariant(T(i, "ORIGEM")) : QVariant());
    it.emplace_back("VBC_N15", icms ? FmtOuNulo(i, "ICMS_BASE_CALCULO", 2) : QVariant());
    it.emplace_back("PICMS_N16", icms ? FmtOuNulo(i, "ICMS_ALIQUOTA", 2) : QVariant());
    it.emplace_back("VICMS_N17", icms ? FmtOuNulo(i, "ICMS_VALOR", 2) : QVariant());
    // This asks only whether the column holds a value, and zero counts. The relieved value in N28A
    // is stricter and must be above zero.
    const bool temDesoneracao = !i.value(QStringLiteral("VALOR_DESONERACAO_BENEFICIO")).isNull();
    it.emplace_back("VICMSDESON_N28A", !leiaute3 && Em(cst, kDesoneracao) && D(i, "VALOR_DESONERACAO_BENEFICIO").Sign() > 0
                                           ? FmtOuNulo(i, "VALOR_DESONERACAO_BENEFICIO", 2)
                                           : QVariant());
    // The reason can come in two ways, both needing a relief value that is not null and a layout
    // other than 3: the ICMS code calls for one by itself, or the item has both a benefit code and
    // a modality.
    it.emplace_back("MOTDESICMS_N28",
                    !leiaute3 && ((MotivoDesoneracao(cst) && temDesoneracao) ||
                                  (!T(i, "CODIGO_BENEFICIO_ICMS").isEmpty() && temDesoneracao &&
                                   !T(i, "ICMS_MODALIDADE").isEmpty()))
                        ? tx2::ValorTexto(i.value(QStringLiteral("ICMS_MODALIDADE")))
                        : QVariant());
    const bool st = Em(cst, kSt);
    it.emplace_back("MODBCST_N18", st ? tx2::ValorTexto(i.value(QStringLiteral("ICMS_MODALIDADE"))) : QVariant());
    // Of the substitution codes, only 201 and 202 carry the margin; a code such as 010 fills the
    // other substitution fields without it.
    it.emplace_back("PMVAST_N19", cst == u"201" || cst == u"202" ? FmtOuNulo(i, "ICMS_ST_MARGEM_LUCRO", 2) : QVariant());
    it.emplace_back("VBCST_N21", st ? FmtOuNulo(i, "ICMS_ST_BASE_CALCULO", 2) : QVariant());
    it.emplace_back("PICMSST_N22", st ? FmtOuNulo(i, "ICMS_ALIQUOTA", 2) : QVariant());
    it.emplace_back("VICMSST_N23", st ? FmtOuNulo(i, "ICMS_ST_VALOR", 2) : QVariant());
    // A zero reduction rate is left out instead of being written as 0.00, even for a code that
    // admits a reduction.
    it.emplace_back("PREDBC_N14", Em(cst, kReducao) && D(i, "ICMS_ALIQUOTA_REDUCAO").Sign() != 0
                                      ? FmtOuNulo(i, "ICMS_ALIQUOTA_REDUCAO", 2)
                                      : QVariant());
    it.emplace_back("CSOSN_N12A", simplesCst ? QVariant(cst) : QVariant());
    // The Simples credit goes only with these three codes, and a zero rate or value leaves its
    // field out. For 900 the same rate and value columns are also written as the own operation's
    // N16 and N17; 101 and 201 do not fill those.
    const bool credito = cst == u"101" || cst == u"201" || cst == u"900";
    it.emplace_back("PCREDSN_N29", credito && D(i, "ICMS_ALIQUOTA").Sign() != 0
                                       ? tx2::ValorTexto(i.value(QStringLiteral("ICMS_ALIQUOTA")))
                                       : QVariant());
    it.emplace_back("VCREDICMSSN_N30", credito && D(i, "ICMS_VALOR").Sign() != 0
                                           ? tx2::ValorTexto(i.value(QStringLiteral("ICMS_VALOR")))
                                           : QVariant());
}

// The IPI group (O) of an item.
void IpiItem(tx2::LinhaTX2& it, const Registro& i, bool ehNfce)
{
    // An item without IPI has no IPI group: one with only its framing code
    // is refused by the schema.
    const bool ipi = !ehNfce && D(i, "IPI_VALOR").Sign() > 0;
    // All the fields of the group hang on the same test, so the group is either written with its
    // CST, base, rate and value or has no values at all.
    it.emplace_back("CENQ_O06", ipi ? QVariant(QStringLiteral("999")) : QVariant());
    // Keeps the last two characters, as with the ICMS CST; a code that already has two is
    // unchanged.
    it.emplace_back("CST_O09", ipi ? QVariant(T(i, "IPI_CST").right(2)) : QVariant());
    it.emplace_back("VBC_O10", ipi ? FmtOuNulo(i, "IPI_BASE_CALCULO", 2) : QVariant());
    it.emplace_back("PIPI_O13", ipi ? tx2::ValorTexto(i.value(QStringLiteral("IPI_ALIQUOTA"))) : QVariant());
    it.emplace_back("VIPI_O14", ipi ? FmtOuNulo(i, "IPI_VALOR", 2) : QVariant());
}

// The PIS (Q) and COFINS (S) groups of an item.
void ContribuicoesItem(tx2::LinhaTX2& it, const Registro& i)
{
    // One routine serves both taxes: the prefix picks the item's columns, and the other arguments
    // name the layout's fields, which are numbered differently in Q and S.
    const auto contribuicao = [&](const char* prefixo, const char* cstQ, const char* baseQ, const char* aliqQ,
                                  const char* valorQ, const char* qbc, const char* vAliq, bool quantidadeCruza) {
        const QString p = QLatin1String(prefixo);
        // The pointer from qPrintable lives only until the end of the full expression, so it can
        // be passed straight to a call like this one but must not be kept in a variable.
        const QString codigo = T(i, qPrintable(p + QStringLiteral("_CST")));
        // Codes 03, 04 and 06 to 09 have no base or rate; any other code does. So 01 writes base,
        // rate and value, 06 writes only its CST, and 49 or 99 falls in with 01.
        const bool comBase = codigo == u"01" || codigo == u"02" ||
                             !(codigo == u"03" || codigo == u"04" || codigo == u"06" || codigo == u"07" ||
                               codigo == u"08" || codigo == u"09");
        // Code 03, charged by quantity, has a value but no percentage base.
        const bool comValor = comBase || codigo == u"03";
        it.emplace_back(cstQ, NuloSeVazio(codigo));
        it.emplace_back(baseQ, comBase ? FmtOuNulo(i, qPrintable(p + QStringLiteral("_BASE_CALCULO")), 2) : QVariant());
        it.emplace_back(aliqQ, comBase ? FmtOuNulo(i, qPrintable(p + QStringLiteral("_ALIQUOTA")), 2) : QVariant());
        it.emplace_back(valorQ, comValor ? FmtOuNulo(i, qPrintable(p + QStringLiteral("_VALOR")), 2) : QVariant());
        // Only code 03 appends these two fields. For the other codes they are absent from the
        // record altogether, not present with a null value.
        if (codigo == u"03") {
            // The PIS quantity goes through ValorTexto and the COFINS one is rounded to two
            // decimals; the last argument of the calls below makes that choice.
            it.emplace_back(qbc, quantidadeCruza ? tx2::ValorTexto(i.value(QStringLiteral("QUANTIDADE")))
                                                 : FmtOuNulo(i, "QUANTIDADE", 2));
            it.emplace_back(vAliq, FmtOuNulo(i, qPrintable(p + QStringLiteral("_VALOR")), 2));
        }
    };
    contribuicao("PIS", "CST_Q06", "VBC_Q07", "PPIS_Q08", "VPIS_Q09", "QBCPROD_Q10", "VALIQPROD_Q11", true);
    contribuicao("COFINS", "CST_S06", "VBC_S07", "PCOFINS_S08", "VCOFINS_S11", "QBCPROD_S09", "VALIQPROD_S10", false);
}

// The item's closing fields: the tax reform's groups, discount, other
// charges, total indicator and approximate taxes.
void FechamentoItem(tx2::LinhaTX2& it, const Registro& i, bool reforma)
{
    // Each of the two amounts joins the item's own part with the part coming from the sale, the
    // same pairs that Totais adds into VDESC_W10 and VOUTRO_W15.
    const Decimal desconto = D(i, "VALOR_DESCONTO") + D(i, "VALOR_DESCONTO_VENDA");
    const Decimal acrescimo = D(i, "VALOR_ACRESCIMO") + D(i, "VALOR_ACRESCIMO_VENDA");
    // The value passed on is the item's share of the note before the new taxes. Gross 50.00,
    // discount 5.00, surcharge 1.00, substitution 2.00 and IPI 0.00 make 48.00, to which the
    // reform's taxes are then added.
    if (reforma)
        AcrescentaReformaItem(it, i,
                              D(i, "VALOR_BRUTO") - desconto + acrescimo + D(i, "ICMS_ST_VALOR") + D(i, "IPI_VALOR"));
    // A zero discount or surcharge is left out of the item, whereas the totals write it as 0.00.
    it.emplace_back("VDESC_I17", desconto.Sign() == 0 ? QVariant() : Fmt(desconto, 2));
    it.emplace_back("VOUTRO_I17A", acrescimo.Sign() == 0 ? QVariant() : Fmt(acrescimo, 2));
    it.emplace_back("INDTOT_I17B", 1);
    it.emplace_back("VTOTTRIB_M02", Fmt(D(i, "VALOR_APROXIMADO_TRIBUTOS").Sign() > 0 ? D(i, "VALOR_APROXIMADO_TRIBUTOS")
                                                                                      : D(i, "VALOR_TOTAL_TRIBUTOS"),
                                        2));
}

// One item record: product, ICMS by its code's groups, IPI, PIS, COFINS.
tx2::LinhaTX2 Item(const Registro& i, int numero, bool leiaute3, bool homologacao, bool ehNfce, bool reforma)
{
    tx2::LinhaTX2 it;
    it.reserve(64);
    // The helpers append to one shared record, so their order here is the order of the fields in
    // the text.
    ProdutoItem(it, i, numero, leiaute3, homologacao);
    IcmsItem(it, i, leiaute3);
    IpiItem(it, i, ehNfce);
    ContribuicoesItem(it, i);
    FechamentoItem(it, i, reforma);
    return it;
}

// The coupon's times are the server's clock: SEFAZ reads them as the
// issuing state's clock shows that instant, at that state's offset.
QVariant NoFusoDoEstado(data::Database& banco, const Registro& c, const QString& emissao)
{
    // The zone is looked up by the issuer's state, not by the client's or the rural property's.
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("UF")).SetAsString(T(c, "E_UF"));
    const std::vector<QVariant> linha =
        banco.SelectRow(QStringLiteral("SELECT FUSO_HORARIO FROM VORNA_MAT.ESTADO WHERE UF = :UF"), params);
    const QString fuso = linha.empty() ? QString() : linha.front().toString().trimmed();
    // The first 19 characters are the date and time down to the second, without any offset that
    // follows. The conversion is tried only when the state has a zone; if it is missing or the
    // conversion gives nothing, the whole text goes through DataHoraSefazNoFuso instead.
    const QString escrita = fuso.isEmpty() ? QString() : DataHoraSefazDoServidor(emissao.left(19), fuso);
    return escrita.isEmpty() ? QVariant(DataHoraSefazNoFuso(emissao)) : QVariant(escrita);
}

// Gives the emission time for the header. A coupon without one returns its column untouched,
// before the state's zone is even queried.
QVariant EmissaoNoFusoDoEstado(data::Database& banco, const Registro& c)
{
    const QString emissao = T(c, "DHEMI");
    if (emissao.isEmpty())
        return c.value(QStringLiteral("DHEMI"));
    return NoFusoDoEstado(banco, c, emissao);
}

// A coupon issued in contingency says since when and why, as SEFAZ requires
// of every form but the normal one: since its point of sale went into
// contingency (never after the coupon itself), else since the coupon; the
// clerk's reason, else its point of sale's, else the setting's. A reason too
// short for SEFAZ is kept, said to be the contingency's.
struct ContingenciaCupom {
    // When the contingency began, in the state's clock; null when neither the point of sale nor
    // the coupon has a time.
    QVariant entrada;
    // The reason, at most 256 characters; null when none of the three sources has one.
    QVariant motivo;
};
// Settles the start and the reason separately, each with its own chain of fallbacks. Identificacao
// writes the result only when the kind of emission is not the normal one.
ContingenciaCupom ContingenciaDoCupom(data::Database& banco, const Registro& c, const QString& motivoCaixa,
                                      const QString& motivoConfigurado)
{
    const QString emissao = T(c, "DHEMI");
    const QString pdv = T(c, "PDV_CONTINGENCIA_DATA");
    // Times are compared as text, which works because year, month, day and time stand in
    // fixed-width order, so both must keep that form in their first 19 characters. With a coupon
    // of 10:05, a point of sale that went in at 09:50 the same day gives 09:50; one marked 10:20
    // gives way to the coupon's 10:05.
    const QString desde = !pdv.isEmpty() && (emissao.isEmpty() || pdv.left(19) <= emissao.left(19)) ? pdv : emissao;
    // Simplifying first makes a reason of nothing but blanks count as missing, so the next source
    // gets its turn.
    QString motivo = motivoCaixa.simplified();
    if (motivo.isEmpty())
        motivo = T(c, "PDV_CONTINGENCIA_MOTIVO").simplified();
    if (motivo.isEmpty())
        motivo = motivoConfigurado.simplified();
    // Under 15 characters the fixed prefix goes in front. It has 25 characters, so Sem rede, with
    // 8, becomes 33, and even a single letter passes the minimum.
    if (!motivo.isEmpty() && motivo.size() < 15)
        motivo = QStringLiteral("Emitida em contingência: ") + motivo;
    return {desde.isEmpty() ? QVariant() : NoFusoDoEstado(banco, c, desde),
            motivo.isEmpty() ? QVariant() : QVariant(motivo.left(256))};
}

// What the writer knows of the coupon before it writes a line: its header
// row, its items and what follows from them, and on the component path the
// reform, the government purchase and the delivery place.
struct CupomTx2 {
    // Kept as a double because the id is bound to the queries as a float; it is turned into a
    // whole number where it has to appear as digits.
    double id = 0;
    bool nfce = true;  // sent as NFC-e; otherwise as NF-e
    // The header row, read by the names in kColunasCabecalho.
    Registro c;
    // In the order that numbers them in the text.
    std::vector<Registro> itens;
    // Two layout versions live side by side: the first rules the coupon sent as NF-e, the second
    // the one sent as NFC-e. The typed document sits in cpf even when it is a CNPJ of 14 digits.
    QString versaoXml, versaoNfce, cpf;
    // The first is true for any NFC-e and for an NF-e in 3.10 or 4.00, and brings in the fields
    // those layouts added. An anonymous coupon has its document typed as eleven zeros.
    bool moderno = false, anonimo = false, homologacao = false;
    // The first means a property with its own CNPJ, which replaces the typed document; the second,
    // wider, is enough for the address to be the property's.
    bool rural = false, temPropriedade = false, exterior = false;
    // Stays false on the server path, so no reform field is written there.
    bool reforma = false;
    // Both stay empty unless the component path fills them, and only the first row of each is
    // written.
    std::vector<Registro> governo, entrega;
};

// Names for the header SELECT below, in its order. The prefixes tell apart columns that repeat
// across tables. CLI_UF is the state on the client's own record, while CLI_CIDADE_UF is that of
// the city found through the client's postcode.
const QStringList kColunasCabecalho = {
    "CHAVE_ACESSO", "SENHA_CHAVE_ACESSO", "CODIGO_MODELO_DOCUMENTO", "SERIE", "SERIE_NFE", "NUMERO_CUPOM",
    "NUMERO_DOCUMENTO", "DHEMI", "DEMI", "TIPO_EMISSAO_NFCE", "CPF", "C_IE", "OBSERVACOES", "EMAIL", "VALOR_TROCO",
    "CODIGO_EMPRESA", "MODELO", "VERSAO_XML", "VERSAO_XML_NFCE", "AMB", "CNPJ_RESP_TECNICO", "NOME_RESP_TECNICO",
    "EMAIL_RESP_TECNICO", "FONE_RESP_TECNICO", "E_CGC", "E_RAZAO", "E_FANTASIA", "E_ENDERECO", "E_NUMERO",
    "E_BAIRRO", "E_CIDADE", "E_UF", "E_CEP", "E_FONE", "E_IE", "E_RT", "E_IBGE", "CLI_RAZAO", "CLI_ENDERECO",
    "CLI_NUMERO", "CLI_BAIRRO", "CLI_CIDADE", "CLI_UF", "CLI_CEP", "CLI_FONE", "CLI_IE", "CLI_TIPO", "CLI_SUFRAMA",
    "CLI_IBGE", "CLI_CIDADE_UF", "CLI_NAO_CONTRIBUINTE", "PR_CNPJ", "PR_ENDERECO", "PR_NUMERO", "PR_BAIRRO",
    "PR_CEP", "PR_FONE", "PR_IBGE", "PR_CIDADE", "PR_UF", "CAT_INTERMEDIADOR", "CAT_CNPJ", "CAT_PERFIL",
    "DESC_MEIO_PAGAMENTO_SEFAZ", "PDV_CONTINGENCIA_DATA", "PDV_CONTINGENCIA_MOTIVO"};

// The coupon's header and items; a coupon that is not there stops the text.
CupomTx2 LeCupomTx2(data::Database& banco, double id, bool nfce, const data::Params& pid)
{
    // Every table besides the coupon comes in by LEFT JOIN, so a coupon without client, property
    // or category still returns its row with those columns null. Cities are reached through the
    // postcode, so a postcode that is not in the table leaves the municipality code null.
    const auto cabecalhos = Le(
        banco,
        QStringLiteral(
            "SELECT C.CHAVE_ACESSO, C.SENHA_CHAVE_ACESSO, C.CODIGO_MODELO_DOCUMENTO, C.SERIE, C.SERIE_NFE, "
            "C.NUMERO_CUPOM, C.NUMERO_DOCUMENTO, VORNA_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO), "
            "TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS'), "
            "C.TIPO_EMISSAO_NFCE, C.CPF, C.INSCRICAO_ESTADUAL, C.OBSERVACOES, C.EMAIL, C.VALOR_TROCO, "
            "C.CODIGO_EMPRESA, M.CODIGO, P.VERSAO_XML, P.VERSAO_XML_NFCE, P.IDENTIFICACAO_AMBIENTE_NFCE, "
            "P.CNPJ_RESP_TECNICO, P.NOME_RESP_TECNICO, P.EMAIL_RESP_TECNICO, P.FONE_RESP_TECNICO, "
            "E.CGC, E.RAZAO_SOCIAL, E.NOME_FANTASIA, E.ENDERECO, E.NUMERO, E.BAIRRO, E.CIDADE, E.UF, E.CEP, E.FONE, "
            "E.INSCRICAO_ESTADUAL, E.REGIME_TRIBUTARIO, CIE.CODIGO_MUNICIPIO_IBGE, "
            "CLI.RAZAO_SOCIAL, CLI.ENDERECO, CLI.NUMERO, CLI.BAIRRO, CLI.CIDADE, CLI.UF, CLI.CEP, CLI.FONE, "
            "CLI.INSCRICAO_ESTADUAL, CLI.TIPO_PESSOA, CLI.SUFRAMA, CIC.CODIGO_MUNICIPIO_IBGE, CIC.UF, "
            "ENT.NAO_CONTRIBUINTE_ICMS, "
            "PR.CNPJ_PROPRIEDADE, PR.ENDERECO, PR.NUMERO, PR.BAIRRO, PR.CEP, PR.TELEFONE, "
            "CIP.CODIGO_MUNICIPIO_IBGE, CIP.DESCRICAO, CIP.UF, "
            "CAT.UTILIZA_INTERMEDIADOR, CAT.CNPJ_INTERMEDIADOR, CAT.IDENTIFICACAO_PERFIL, "
            "C.DESC_MEIO_PAGAMENTO_SEFAZ, "
            "CASE WHEN PDV.CONTINGENCIA_DATA IS NOT NULL THEN TO_CHAR(PDV.CONTINGENCIA_DATA, 'YYYY-MM-DD') || 'T' || "
            "TO_CHAR(PDV.CONTINGENCIA_DATA, 'HH24:MI:SS') END, PDV.CONTINGENCIA_MOTIVO "
            "FROM VORNA_PDV.CUPOM C "
            "LEFT JOIN VORNA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_PDV.CEP CEE ON CEE.CEP = E.CEP "
            "LEFT JOIN VORNA_PDV.CIDADE CIE ON CIE.CODIGO_CIDADE = CEE.CODIGO_CIDADE "
            "LEFT JOIN VORNA_PDV.CLIENTE CLI ON CLI.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
            "LEFT JOIN VORNA_PDV.CEP CEC ON CEC.CEP = CLI.CEP "
            "LEFT JOIN VORNA_PDV.CIDADE CIC ON CIC.CODIGO_CIDADE = CEC.CODIGO_CIDADE "
            "LEFT JOIN VORNA_PDV.ENTIDADE ENT ON ENT.ID_ENTIDADE = CLI.ID_ENTIDADE "
            "LEFT JOIN VORNA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL "
            "LEFT JOIN VORNA_PDV.CEP CEP ON CEP.CEP = PR.CEP "
            "LEFT JOIN VORNA_PDV.CIDADE CIP ON CIP.CODIGO_CIDADE = CEP.CODIGO_CIDADE "
            "LEFT JOIN VORNA_PDV.CATEGORIA_PEDIDO CAT ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO "
            "LEFT JOIN VORNA_PDV.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD "
            "LEFT JOIN VORNA_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
            "AND PDV.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
            "WHERE C.ID_CUPOM = :ID"),
        kColunasCabecalho, pid);
    if (cabecalhos.empty())
        throw std::runtime_error(QStringLiteral("Cupom %1 não encontrado.").arg(qlonglong(id)).toStdString());
    CupomTx2 cupom;
    cupom.id = id;
    cupom.nfce = nfce;
    // Only the first row is kept, should a join return more than one.
    cupom.c = cabecalhos.front();
    // The final ordering sets the item numbers written in the text. The second key settles items
    // with the same sequence, so that regenerating the text numbers them alike.
    cupom.itens = Le(banco,
                     QStringLiteral("SELECT I.SEQUENCIAL_INS, I.CODIGO_BARRA, PRD.CODIGO_PRODUTO, PRD.DESCRICAO, "
                                    "CF.CODIGO_NCM, CF.CODIGO_CEST, I.CODIGO_BENEFICIO_ICMS, "
                                    "I.CODIGO_NATUREZA_OPERACAO, PRD.CODIGO_UNIDADE_MEDIDA, I.QUANTIDADE, "
                                    "I.VALOR_UNITARIO, I.VALOR_BRUTO, I.ICMS_CST, I.ORIGEM, I.ICMS_BASE_CALCULO, "
                                    "I.ICMS_ALIQUOTA, I.ICMS_VALOR, I.VALOR_DESONERACAO_BENEFICIO, "
                                    "I.ICMS_MODALIDADE, I.ICMS_ST_MARGEM_LUCRO, I.ICMS_ST_BASE_CALCULO, "
                                    "I.ICMS_ST_VALOR, I.ICMS_ALIQUOTA_REDUCAO, I.IPI_CST, I.IPI_BASE_CALCULO, "
                                    "I.IPI_ALIQUOTA, I.IPI_VALOR, I.PIS_CST, I.PIS_BASE_CALCULO, I.PIS_ALIQUOTA, "
                                    "I.PIS_VALOR, I.COFINS_CST, I.COFINS_BASE_CALCULO, I.COFINS_ALIQUOTA, "
                                    "I.COFINS_VALOR, I.VALOR_DESCONTO, I.VALOR_DESCONTO_VENDA, I.VALOR_ACRESCIMO, "
                                    "I.VALOR_ACRESCIMO_VENDA, I.VALOR_APROXIMADO_TRIBUTOS, "
                                    "I.VALOR_TOTAL_TRIBUTOS, I.VALOR_TOTAL, I.CST_IS, I.CCLASS_TRIB_IS, "
                                    "I.BASE_IS, I.ALIQUOTA_IS, I.VALOR_IS, I.CST_IBS_CBS, I.CCLASS_TRIB, "
                                    "I.BASE_IBS_CBS, I.ALIQUOTA_IBS_UF, I.VALOR_IBS_UF, I.ALIQUOTA_IBS_MUN, "
                                    "I.VALOR_IBS_MUN, I.ALIQUOTA_CBS, I.VALOR_CBS "
                                    "FROM VORNA_PDV.CUPOM_ITEM I "
                                    "LEFT JOIN VORNA_PDV.PRODUTO PRD ON PRD.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                    "LEFT JOIN VORNA_PDV.CLASSIFICACAO_FISCAL CF "
                                    "ON CF.ID_CLASSIFICACAO_FISCAL = PRD.ID_CLASSIFICACAO_FISCAL "
                                    "WHERE I.ID_CUPOM = :ID ORDER BY I.SEQUENCIAL_INS, I.ID_CUPOM_ITEM"),
                     kColunasItem, pid);
    const Registro& c = cupom.c;
    cupom.versaoXml = T(c, "VERSAO_XML");
    cupom.versaoNfce = T(c, "VERSAO_XML_NFCE");
    // An NFC-e counts whatever its version; an NF-e only in these two layouts.
    cupom.moderno = nfce || cupom.versaoXml == u"3.10" || cupom.versaoXml == u"4.00";
    cupom.cpf = T(c, "CPF");
    cupom.anonimo = cupom.cpf == u"00000000000";
    cupom.homologacao = T(c, "AMB") == u"2";
    cupom.rural = !T(c, "PR_CNPJ").isEmpty();
    // An address alone is enough to use the property as the recipient's place, and a CNPJ alone is
    // too, even when the property's address is empty.
    cupom.temPropriedade = !T(c, "PR_ENDERECO").isEmpty() || cupom.rural;
    cupom.exterior = T(c, "CLI_UF") == u"EX";
    return cupom;
}

// When technical note 2020.006 is in force for the coupon's company, model
// and environment, by the note's version.
class Vigencia {
public:
    // Takes today's date from the caller, so the checks follow the server's clock. A coupon
    // without a model is looked up as model 65. The database is held by reference and must outlive
    // this object; the rest is copied.
    Vigencia(data::Database& banco, const Registro& c, QString letra, QDate hoje)
        : banco_(banco), empresa_(c.value(QStringLiteral("CODIGO_EMPRESA")).toDouble()),
          modelo_(T(c, "MODELO").isEmpty() ? QStringLiteral("65") : T(c, "MODELO")), letra_(std::move(letra)),
          hoje_(hoje)
    {
    }

    // Asks the database when the given version of the note starts, with a new query at each call.
    // No row or a null result gives an invalid date, which EmVigor takes as not in force.
    QDateTime Data(double versao) const
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CODIGO")).SetAsString(QStringLiteral("2020.006"));
        p.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa_);
        p.CreateParam(data::ftString, QStringLiteral("MODELO")).SetAsString(modelo_);
        p.CreateParam(data::ftFloat, QStringLiteral("VERSAO")).SetAsFloat(versao);
        p.CreateParam(data::ftString, QStringLiteral("AMBIENTE")).SetAsString(letra_);
        const auto linha = banco_.SelectRow(
            QStringLiteral("SELECT VORNA_PDV.DATAVIGENCIANOTATECNICA(:CODIGO, :EMPRESA, :MODELO, :VERSAO, :AMBIENTE) "
                           "FROM DUAL"),
            p);
        return linha.empty() ? QDateTime() : linha.front().toDateTime();
    }

    // A note dated on or before 01/01/2021 (the fallback of a note without
    // a date of its own) never counts as in force.
    bool EmVigor(double versao) const
    {
        const QDateTime data = Data(versao);
        // Only the day is compared with today, so a version starting at 14:00 already counts from
        // the morning of that day. The validity test covers a missing date.
        return data.isValid() && data > QDateTime(QDate(2021, 1, 1), QTime(0, 0)) && hoje_ >= data.date();
    }

private:
    // Not owned; it is used in each call of Data.
    data::Database& banco_;
    double empresa_;
    QString modelo_;
    // The letter of the environment, H being the test one; a version can have a different start in
    // each environment.
    QString letra_;
    QDate hoje_;
};

// The component path's reading beyond the server path's: the reform in
// force on the coupon's day (a failed query counts as not), the government
// purchase of the client and the delivery place.
void LeDoComponente(data::Database& banco, CupomTx2& cupom, const data::Params& pid)
{
    // Only this query is guarded. An error in the two reads further down reaches the caller and
    // stops the text.
    try {
        const auto linha = banco.SelectRow(
            QStringLiteral("SELECT VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA("
                           "TRUNC(DATA_EMISSAO)) FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            pid);
        cupom.reforma = !linha.empty() && linha.front().toInt() == 1;
    } catch (const std::exception&) {
        cupom.reforma = false;
    }
    // The government purchase is read only under the reform. The inner joins mean that a coupon
    // without a client, or with a client that is no government entity, gives no row.
    if (cupom.reforma)
        cupom.governo = Le(banco,
                           QStringLiteral("SELECT G.TIPO_ENTE_GOV, G.PERCENTUAL_REDUTOR, C.TIPO_OPERACAO_COMPRA_GOV "
                                          "FROM VORNA_PDV.CUPOM C JOIN VORNA_PDV.CLIENTE CLI ON CLI.CODIGO_CLIENTE = "
                                          "C.CODIGO_CLIENTE JOIN VORNA_NFE.ENTIDADE_COMPRA_GOVERNAMENTAL G "
                                          "ON G.ID_ENTIDADE = CLI.ID_ENTIDADE WHERE C.ID_CUPOM = :ID AND G.TIPO_ENTE_GOV > 0"),
                           {"TIPO_ENTE_GOV", "PERCENTUAL_REDUTOR", "TIPO_OPERACAO"}, pid);
    // The delivery place is read whether or not the reform is in force.
    cupom.entrega = Le(banco,
                       QStringLiteral("SELECT L.CPF_CNPJ, L.NOME, L.ENDERECO, L.NUMERO, L.COMPLEMENTO, L.BAIRRO, "
                                      "CI.CODIGO_MUNICIPIO_IBGE, CI.DESCRICAO, CI.UF, L.CEP, L.FONE, L.EMAIL, "
                                      "L.INSCRICAO_ESTADUAL FROM VORNA_PDV.CUPOM_LOCAL_ENTREGA L "
                                      "LEFT JOIN VORNA_PDV.CEP CE ON CE.CEP = L.CEP "
                                      "LEFT JOIN VORNA_PDV.CIDADE CI ON CI.CODIGO_CIDADE = CE.CODIGO_CIDADE "
                                      "WHERE L.ID_CUPOM = :ID"),
                       {"CPF_CNPJ", "NOME", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "IBGE", "CIDADE", "UF", "CEP",
                        "FONE", "EMAIL", "IE"},
                       pid);
}

// The nature of operation: the one carrying the largest value, by its code
// and name.
QString NaturezaDaOperacao(data::Database& banco, const std::vector<Registro>& itens)
{
    QString natureza;
    Decimal maior;
    bool achou = false;
    QHash<QString, Decimal> porNatureza;
    // Items are added up by code first, so the winner has the largest sum and not the largest
    // single item: 5102 with 30.00 and 25.00 beats 5405 with 40.00.
    for (const Registro& i : itens)
        porNatureza[T(i, "CODIGO_NATUREZA_OPERACAO")] += D(i, "VALOR_TOTAL");
    // The flag lets the first code in even when its sum is zero or negative, so a coupon with
    // items always gets a nature. On equal sums the code met first in the hash's own order stays.
    for (auto it = porNatureza.cbegin(); it != porNatureza.cend(); ++it)
        if (!achou || maior < it.value()) {
            maior = it.value();
            natureza = it.key();
            achou = true;
        }
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("CODIGO")).SetAsString(natureza);
    const auto nome = banco.SelectRow(QStringLiteral("SELECT NOME FROM VORNA_PDV.NATUREZA_OPERACAO "
                                                     "WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO"),
                                      p);
    // When the name is not found the text ends in the joining blank, which Identificacao trims
    // away.
    return natureza.left(60) + u' ' + (nome.empty() ? QString() : nome.front().toString());
}

// A field taken from a header column, shaped as the layout wants it.
struct CampoDaColuna {
    const char* campo;
    // Null for a field with a fixed value; its form then receives a null value and ignores it.
    const char* coluna;
    // Shapes the column's value. The choice of form also decides what happens to an empty column:
    // left out, written empty or padded.
    QVariant (*forma)(const QVariant&);
};

// Gives null as empty text, so the forms below need not test for it.
QString TextoDaColuna(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// An empty column becomes empty text here, not a null value; TextoOuNulo is the form for fields
// that should vanish when empty.
QVariant ComoTexto(const QVariant& v) { return TextoDaColuna(v); }
QVariant Aparado(const QVariant& v) { return TextoDaColuna(v).trimmed(); }
QVariant TextoOuNulo(const QVariant& v) { return NuloSeVazio(TextoDaColuna(v)); }
QVariant SoDigitos(const QVariant& v) { return Digitos(TextoDaColuna(v)); }
// Puts back leading zeros lost in storage: thirteen digits get one 0 in front. An empty column
// gives fourteen zeros.
QVariant Cnpj(const QVariant& v) { return Digitos(TextoDaColuna(v)).rightJustified(14, u'0'); }
// A street number is always given: a blank one becomes SN. The recipient and the delivery place
// use S/N instead.
QVariant NumeroOuSN(const QVariant& v)
{
    const QString numero = TextoDaColuna(v).trimmed();
    return numero.isEmpty() ? QStringLiteral("SN") : numero;
}
QVariant CepSemHifen(const QVariant& v) { return TextoDaColuna(v).remove(u'-'); }
QVariant FoneDoLeiaute(const QVariant& v) { return Fone(TextoDaColuna(v)); }
// This form and the next ignore their argument; they serve the fields without a column.
QVariant Brasil(const QVariant&) { return QStringLiteral("1058"); }
QVariant NomeBrasil(const QVariant&) { return QStringLiteral("BRASIL"); }

void EscreveColunas(tx2::LinhaTX2& h, const Registro& c, std::initializer_list<CampoDaColuna> campos)
{
    // A field with no column gets a null value instead of a lookup, since QLatin1String of a null
    // pointer would not name anything in the row. Fields are appended in the order listed.
    for (const CampoDaColuna& f : campos)
        h.emplace_back(QLatin1String(f.campo), f.forma(f.coluna ? c.value(QLatin1String(f.coluna)) : QVariant()));
}

// The identification group: key, version, numbering, emission, kind of
// emission and environment; on the component path the government purchase.
void Identificacao(tx2::LinhaTX2& h, data::Database& banco, const CupomTx2& cupom, const Vigencia& vigencia,
                   const ContingenciaCupom& contingencia)
{
    const Registro& c = cupom.c;
    const bool nfce = cupom.nfce;
    const bool moderno = cupom.moderno;
    const QString chave = T(c, "CHAVE_ACESSO");
    // Runs its own query, for the name of the nature of operation.
    const QString natureza = NaturezaDaOperacao(banco, cupom.itens);
    h.emplace_back("ID_A03", (nfce ? QStringLiteral("NFCE") : QStringLiteral("NFE")) + chave);
    h.emplace_back("VERSAO_A02", nfce ? cupom.versaoNfce : cupom.versaoXml);
    // The first two digits of an IBGE municipality code are its state: 3550308 gives 35.
    h.emplace_back("CUF_B02", T(c, "E_IBGE").left(2));
    // Without a stored code the coupon's id takes its place, converted to an integer first so that
    // a large one is not written with an exponent.
    h.emplace_back("CNF_B03", T(c, "SENHA_CHAVE_ACESSO").isEmpty() ? QString::number(qlonglong(cupom.id))
                                                                     : T(c, "SENHA_CHAVE_ACESSO"));
    h.emplace_back("NATOP_B04", natureza.trimmed());
    QVariant indicadorPagamento;
    // Only layout 3.10 has this payment indicator, so the function is not called for the others.
    if (cupom.versaoXml == u"3.10") {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(cupom.id);
        const auto linha = banco.SelectRow(QStringLiteral("SELECT VORNA_PDV.RETORNA_FORMA_PGTO_NFCE(:ID) FROM DUAL"), p);
        indicadorPagamento = linha.empty() ? QVariant() : tx2::ValorTexto(linha.front());
    }
    h.emplace_back("INDPAG_B05", indicadorPagamento);
    h.emplace_back("MOD_B06", NuloSeVazio(T(c, "CODIGO_MODELO_DOCUMENTO")));
    // The series and the number come from different columns according to how the coupon is sent,
    // so the two lines must switch together.
    h.emplace_back("SERIE_B07", nfce ? T(c, "SERIE") : T(c, "SERIE_NFE"));
    h.emplace_back("NNF_B08", nfce ? T(c, "NUMERO_CUPOM") : T(c, "NUMERO_DOCUMENTO"));
    // Just one of the two emission fields is filled: the newer layouts take the time in the
    // issuer's state with its offset, the older one the plain date and time.
    h.emplace_back("DHEMI_B09", moderno ? EmissaoNoFusoDoEstado(banco, c) : QVariant());
    h.emplace_back("DEMI_B09", moderno ? QVariant() : c.value(QStringLiteral("DEMI")));
    h.emplace_back("TPNF_B11", 1);
    h.emplace_back("IDDEST_B11A", moderno ? QVariant(1) : QVariant());
    h.emplace_back("CMUNFG_B12", T(c, "E_IBGE"));
    h.emplace_back("TPIMP_B21", nfce ? 4 : 1);
    const QVariant tipoEmissao = tx2::ValorTexto(c.value(QStringLiteral("TIPO_EMISSAO_NFCE")));
    h.emplace_back("TPEMIS_B22", tipoEmissao);
    // The 44th and last character of the access key is its check digit; a shorter key gives an
    // empty value.
    h.emplace_back("CDV_B23", chave.mid(43, 1));
    h.emplace_back("TPAMB_B24", tx2::ValorTexto(c.value(QStringLiteral("AMB"))));
    h.emplace_back("FINNFE_B25", QStringLiteral("1"));
    h.emplace_back("INDFINAL_B25A", moderno ? QVariant(QStringLiteral("1")) : QVariant());
    h.emplace_back("INDPRES_B25B", moderno ? QVariant(QStringLiteral("1")) : QVariant());
    // Written only once version 1.10 of the note is in force, with 0 for a sale without a category
    // setting. AjustaIntermediador later finds this line by name in the finished text, so renaming
    // the field has to be done there as well.
    h.emplace_back("INDINTERMED_B25C", moderno && vigencia.EmVigor(1.10)
                                           ? QVariant(T(c, "CAT_INTERMEDIADOR").isEmpty() ? QStringLiteral("0")
                                                                                           : T(c, "CAT_INTERMEDIADOR"))
                                           : QVariant());
    h.emplace_back("PROCEMI_B26", 0);
    h.emplace_back("VERPROC_B27", 0);
    // Start and reason go only with a kind of emission other than 1. An empty kind is treated as
    // normal and writes neither.
    const QString forma = tipoEmissao.toString().trimmed();
    if (moderno && !forma.isEmpty() && forma != u"1") {
        h.emplace_back("DHCONT_B28", contingencia.entrada);
        h.emplace_back("XJUST_B29", contingencia.motivo);
    }
    // Not empty only on the component path under the reform, so the version of the note plays no
    // part here. A missing kind of operation is written as 1.
    if (!cupom.governo.empty()) {
        const Registro& g = cupom.governo.front();
        h.emplace_back("tpEnteGov_B32", T(g, "TIPO_ENTE_GOV"));
        h.emplace_back("pRedutor_B33", Fmt(D(g, "PERCENTUAL_REDUTOR"), 4));
        h.emplace_back("tpOperGov_B34", T(g, "TIPO_OPERACAO").isEmpty() ? QStringLiteral("1") : T(g, "TIPO_OPERACAO"));
    }
}

// The issuer: the company of the coupon.
void Emitente(tx2::LinhaTX2& h, const Registro& c)
{
    // The trade name is the one field left out when empty; the forms of the others write empty or
    // padded text instead.
    EscreveColunas(h, c,
                   {{"CNPJ_C02", "E_CGC", Cnpj},
                    {"XNOME_C03", "E_RAZAO", ComoTexto},
                    {"XFANT_C04", "E_FANTASIA", TextoOuNulo},
                    {"XLGR_C06", "E_ENDERECO", Aparado},
                    {"NRO_C07", "E_NUMERO", NumeroOuSN},
                    {"XBAIRRO_C09", "E_BAIRRO", Aparado},
                    {"CMUN_C10", "E_IBGE", ComoTexto},
                    {"XMUN_C11", "E_CIDADE", Aparado},
                    {"UF_C12", "E_UF", ComoTexto},
                    {"CEP_C13", "E_CEP", CepSemHifen},
                    {"CPAIS_C14", nullptr, Brasil},
                    {"XPAIS_C15", nullptr, NomeBrasil},
                    {"FONE_C16", "E_FONE", FoneDoLeiaute},
                    {"IE_C17", "E_IE", SoDigitos},
                    {"CRT_C21", "E_RT", tx2::ValorTexto}});
}

// The recipient: the consumer by the typed document, or the rural
// property's holder; an anonymous consumer has only the registration lines.
void Destinatario(tx2::LinhaTX2& h, const CupomTx2& cupom)
{
    const Registro& c = cupom.c;
    const QString& cpf = cupom.cpf;
    const bool anonimo = cupom.anonimo;
    QVariant cnpjDest, cpfDest;
    // The length tells the kind of document: 14 characters go as CNPJ, anything shorter as CPF. An
    // anonymous or foreign consumer fills neither, and neither does a text longer than 14, such as
    // a CNPJ with punctuation.
    if (!cupom.rural) {
        if (cpf.size() == 14 && !anonimo && !cupom.exterior)
            cnpjDest = cpf;
        if (!cpf.isEmpty() && !cupom.exterior && cpf.size() < 14 && !anonimo)
            cpfDest = cpf;
    } else if (!cpf.isEmpty()) {
        // The typed document only opens this branch; what is written is the property's CNPJ.
        cnpjDest = Digitos(T(c, "PR_CNPJ"));
    }
    h.emplace_back("CNPJ_E02", cnpjDest);
    h.emplace_back("CPF_E03", cpfDest);
    // Blanks a field for an anonymous consumer. It wraps the name and the address fields, while
    // the state registration and its indicator below go without it.
    const auto destinatario = [&](const QVariant& valor) { return anonimo ? QVariant() : valor; };
    // In the test environment the notice replaces the name, but an anonymous consumer still has no
    // name there.
    h.emplace_back("XNOME_E04",
                   cupom.homologacao && !anonimo
                       ? QVariant(QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"))
                       : destinatario(NuloSeVazio(T(c, "CLI_RAZAO"))));
    // The source is chosen once for the whole address: with a property, an empty column of it is
    // not filled from the client, so the two addresses never mix.
    const auto deQuem = [&](const char* propriedade, const char* cliente) {
        return cupom.temPropriedade ? T(c, propriedade) : T(c, cliente);
    };
    const QString numeroDest = deQuem("PR_NUMERO", "CLI_NUMERO").trimmed();
    h.emplace_back("XLGR_E06", destinatario(NuloSeVazio(deQuem("PR_ENDERECO", "CLI_ENDERECO").trimmed())));
    h.emplace_back("NRO_E07", destinatario(numeroDest.isEmpty() ? QStringLiteral("S/N") : numeroDest));
    h.emplace_back("XBAIRRO_E09",
                   destinatario(NuloSeVazio(cupom.temPropriedade ? T(c, "PR_BAIRRO") : T(c, "CLI_BAIRRO").trimmed())));
    h.emplace_back("CMUN_E10", destinatario(NuloSeVazio(deQuem("PR_IBGE", "CLI_IBGE"))));
    h.emplace_back("XMUN_E11", destinatario(NuloSeVazio(IniciaisMaiusculas(deQuem("PR_CIDADE", "CLI_CIDADE").trimmed()))));
    h.emplace_back("UF_E12", destinatario(NuloSeVazio(deQuem("PR_UF", "CLI_CIDADE_UF"))));
    h.emplace_back("CEP_E13", destinatario(NuloSeVazio(deQuem("PR_CEP", "CLI_CEP").remove(u'-'))));
    h.emplace_back("CPAIS_E14", destinatario(QStringLiteral("1058")));
    h.emplace_back("XPAIS_E15", destinatario(QStringLiteral("BRASIL")));
    h.emplace_back("FONE_E16", destinatario(NuloSeVazio(Fone(deQuem("PR_FONE", "CLI_FONE")))));
    // The registration typed on the coupon wins over the client's.
    const QString ie = Digitos(T(c, "C_IE").isEmpty() ? T(c, "CLI_IE") : T(c, "C_IE"));
    const bool nfeModerna = !cupom.nfce && (cupom.versaoXml == u"3.10" || cupom.versaoXml == u"4.00");
    h.emplace_back("IE_E17", cupom.nfce ? QVariant() : NuloSeVazio(ie));
    QVariant indIEDest;
    // An NFC-e says 9, or nothing in version 3.00. A newer NF-e says 9 for client types E and F
    // and for a declared non-contributor, whatever the registration; otherwise 1 with a
    // registration and 2 without. A client of another type with an empty registration therefore
    // gets 2. Older NF-e layouts leave the indicator out.
    if (cupom.nfce)
        indIEDest = cupom.versaoNfce == u"3.00" ? QVariant() : QVariant(QStringLiteral("9"));
    else if (nfeModerna)
        indIEDest = T(c, "CLI_TIPO") == u"E" || T(c, "CLI_TIPO") == u"F" || T(c, "CLI_NAO_CONTRIBUINTE") == u"1"
                        ? QStringLiteral("9")
                        : (ie.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
    h.emplace_back("INDIEDEST_E16A", indIEDest);
    h.emplace_back("ISUF_E18", destinatario(NuloSeVazio(T(c, "CLI_SUFRAMA"))));
}

// The delivery place the component path read, when the coupon has one.
void LocalEntrega(tx2::LinhaTX2& h, const std::vector<Registro>& entrega)
{
    if (entrega.empty())
        return;
    const Registro& l = entrega.front();
    const QString documento = Digitos(T(l, "CPF_CNPJ"));
    // Counted after punctuation is removed: 14 digits fill the CNPJ, 11 the CPF, and any other
    // count neither.
    h.emplace_back("CNPJ_G02", documento.size() == 14 ? QVariant(documento) : QVariant());
    h.emplace_back("CPF_G02a", documento.size() == 11 ? QVariant(documento) : QVariant());
    h.emplace_back("xNome_G02b", NuloSeVazio(T(l, "NOME").trimmed()));
    h.emplace_back("xLgr_G03", T(l, "ENDERECO").trimmed());
    h.emplace_back("nro_G04", T(l, "NUMERO").trimmed().isEmpty() ? QStringLiteral("S/N") : T(l, "NUMERO").trimmed());
    h.emplace_back("xCpl_G05", NuloSeVazio(T(l, "COMPLEMENTO").trimmed()));
    h.emplace_back("xBairro_G06", T(l, "BAIRRO").trimmed());
    h.emplace_back("cMun_G07", T(l, "IBGE"));
    h.emplace_back("xMun_G08", IniciaisMaiusculas(T(l, "CIDADE").trimmed()));
    h.emplace_back("UF_G09", T(l, "UF"));
    h.emplace_back("CEP_G10", NuloSeVazio(Digitos(T(l, "CEP"))));
    h.emplace_back("cPais_G11", QStringLiteral("1058"));
    h.emplace_back("xPais_G12", QStringLiteral("BRASIL"));
    // Tested before the call because Fone turns an empty text into eleven zeros, which would be
    // written as a phone.
    h.emplace_back("fone_G13", T(l, "FONE").isEmpty() ? QVariant() : QVariant(Fone(T(l, "FONE"))));
    h.emplace_back("email_G14", NuloSeVazio(T(l, "EMAIL").trimmed()));
    h.emplace_back("IE_G15", NuloSeVazio(Digitos(T(l, "IE"))));
}

// The header's closing lines: remarks, the exempted ICMS and the poverty
// fund, and the technical contact.
void ObservacoesEResponsavel(tx2::LinhaTX2& h, const CupomTx2& cupom)
{
    const Registro& c = cupom.c;
    h.emplace_back("INFCPL_Z03", NuloSeVazio(T(c, "OBSERVACOES")));
    // Adds the relief of every item, whatever its ICMS code. It is written here only for an NFC-e
    // in a version other than 3.10; for an NF-e the field is null in the header.
    Decimal desoneracao;
    for (const Registro& i : cupom.itens)
        desoneracao += D(i, "VALOR_DESONERACAO_BENEFICIO");
    h.emplace_back("VICMSDESON_W04A", cupom.nfce && cupom.versaoNfce != u"3.10" ? Fmt(desoneracao, 2) : QVariant());
    h.emplace_back("VFCP_W04H", cupom.versaoNfce == u"3.10" ? QVariant() : QVariant(QStringLiteral("0.00")));
    EscreveColunas(h, c,
                   {{"CNPJ_ZD02", "CNPJ_RESP_TECNICO", TextoOuNulo},
                    {"XCONTATO_ZD04", "NOME_RESP_TECNICO", TextoOuNulo},
                    {"EMAIL_ZD05", "EMAIL_RESP_TECNICO", TextoOuNulo},
                    {"FONE_ZD06", "FONE_RESP_TECNICO", TextoOuNulo}});
}

// The items, in the layout their note kind asks for. The component reads
// no items of the old layout.
void Itens(QStringList& linhas, data::Database& banco, const CupomTx2& cupom, bool componente, const data::Params& pid)
{
    // The kind of note is read from the coupon's row and not from how it is being sent, and it
    // also tells Item whether IPI applies.
    const QString tipoNota = [&] {
        const auto linha = banco.SelectRow(QStringLiteral("SELECT TIPO_NOTA FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"), pid);
        return linha.empty() ? QString() : linha.front().toString();
    }();
    // Any kind other than NFE, an empty one included, takes the NFC-e version.
    const QString leiauteItens = tipoNota == u"NFE" ? cupom.versaoXml : cupom.versaoNfce;
    // Covers both 3.00 and 3.10.
    const bool leiaute3 = leiauteItens.startsWith(u'3');
    if (componente && leiaute3)
        return;
    // Numbering restarts for each coupon and has no gaps, since every item is written. Each record
    // stands between its own open and save commands.
    int numero = 0;
    for (const Registro& i : cupom.itens) {
        linhas << tx2::kIncluirItem;
        Escreve(linhas, Item(i, ++numero, leiaute3, cupom.homologacao, tipoNota == u"NFCE", cupom.reforma), cupom.id);
        linhas << tx2::kSalvarItem;
    }
}

// Without the intermediary note in force the header's intermediary line
// goes; the answer is whether the sale went through an intermediary.
bool AjustaIntermediador(QStringList& linhas, bool notaEmVigor)
{
    // Starts at 1 because the first line is the command that opens the note, not a field. Leaving
    // the loop right after the line is found matters: once it is removed the index no longer
    // points at the same place.
    for (qsizetype n = 1; n < linhas.size(); ++n)
        if (linhas[n].section(u'=', 0, 0).compare(u"INDINTERMED_B25C", Qt::CaseInsensitive) == 0) {
            if (!notaEmVigor)
                linhas.removeAt(n);
            else if (linhas[n].section(u'=', 1).trimmed() == u"1")
                return true;
            break;
        }
    return false;
}

// The coupon's receipts to write: card payments through the terminal
// first, then those typed by hand.
std::vector<Registro> Recebimentos(data::Database& banco, const data::Params& pid)
{
    // Names in the order of the SELECT below; CARTAO stands for its CASE expression, which is 1
    // for a receipt of origin T that has a CRT operation and no CNC one.
    const QStringList colunas = {"CODIGO", "DESC_FP", "VALOR", "ORIGEM", "CARTAO", "TIPO_PAGAMENTO", "OPERADORA",
                                 "NOME_ADM", "OP_CNPJ", "PROTOCOLO"};
    const auto recebimentos =
        Le(banco,
           QStringLiteral("SELECT F.CODIGO_FORMA_PGTO_SEFAZ, F.DESC_MEIO_PAGAMENTO_SEFAZ, R.VALOR, R.ORIGEM, "
                          "CASE WHEN R.ORIGEM = 'T' AND EXISTS (SELECT 1 FROM VORNA_PDV.TEF_OPERACAO T "
                          "WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CRT') "
                          "AND NOT EXISTS (SELECT 1 FROM VORNA_PDV.TEF_OPERACAO T "
                          "WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CNC') THEN 1 ELSE 0 END, "
                          "F.TIPO_PAGAMENTO, O.DESCRICAO, R.NOME_ADM_CARTAO, EN.CPF_CNPJ, R.PROTOCOLO_AUTORIZACAO "
                          "FROM VORNA_PDV.CUPOM_RECEBIMENTO R "
                          "LEFT JOIN VORNA_PDV.FORMA_PAGAMENTO F ON F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO "
                          "LEFT JOIN VORNA_PDV.CARTAO_OPERADORA O ON O.ID_CARTAO_OPERADORA = R.ID_CARTAO_OPERADORA "
                          "LEFT JOIN VORNA_PDV.ENTIDADE EN ON EN.ID_ENTIDADE = O.ID_ENTIDADE "
                          "WHERE R.ID_CUPOM = :ID ORDER BY R.ID_CUPOM_RECEBIMENTO"),
           colunas, pid);
    // Two passes put the card receipts first while each group keeps the order of the query. A
    // receipt of origin T whose CARTAO is 0 enters neither pass, so it is not written.
    std::vector<Registro> ordem;
    for (const Registro& r : recebimentos)
        if (T(r, "CARTAO") == u"1")
            ordem.push_back(r);
    for (const Registro& r : recebimentos)
        if (T(r, "CARTAO") != u"1" && (T(r, "ORIGEM") == u"M" || T(r, "ORIGEM").isEmpty()))
            ordem.push_back(r);
    return ordem;
}

// Payment codes 16 to 19 are refused before the note's date: the message
// that stops the coupon, or nothing.
QString MeioDePagamentoAindaSemVigor(const std::vector<Registro>& ordem, const QDateTime& dataNota, const QString& letra)
{
    if (ordem.empty())
        return {};
    // A code that is empty or not a number reads as 0 and is let through, as is a note without a
    // valid date. From the day of the note on, nothing is refused.
    const int codigo = T(ordem.front(), "CODIGO").toInt();
    if (codigo < 16 || codigo > 19 || !dataNota.isValid() || QDate::currentDate() >= dataNota.date())
        return {};
    return QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só "
                          "estarão válidos a partir do dia %1 para o ambiente de %2.")
        .arg(dataNota.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
             letra == u"H" ? QStringLiteral("Homologação") : QStringLiteral("Produção"));
}

// One YA part per receipt: the means, its value (cash with the change on
// the current layout), the card's integration, brand and authorisation,
// and whose CNPJ answers for it.
void Pagamentos(QStringList& linhas, const CupomTx2& cupom, const std::vector<Registro>& ordem, bool intermediador,
                bool nota110, bool nota120)
{
    const Registro& c = cupom.c;
    // In the 3.x versions cash goes without the change and there is no change field.
    const bool leiaute3Pagamento = cupom.versaoNfce.startsWith(u'3');
    const Decimal troco = D(c, "VALOR_TROCO");
    for (const Registro& r : ordem) {
        const bool cartao = T(r, "CARTAO") == u"1";
        const QString codigo = T(r, "CODIGO");
        const bool tipo3 = T(r, "TIPO_PAGAMENTO") == u"3";
        // The operator's name is preferred for finding the brand; the administrator's name on the
        // receipt is used only when there is none.
        const QString descricaoCartao = T(r, "OPERADORA").isEmpty() ? T(r, "NOME_ADM") : T(r, "OPERADORA");
        const QString bandeira = BandeiraDaDescricao(descricaoCartao);
        tx2::LinhaTX2 ya;
        ya.emplace_back("TPAG_YA02", codigo);
        // Only code 99 is described, from version 1.20 of the note on. The coupon's own
        // description wins over that of the payment form.
        ya.emplace_back("XPAG_YA02A", nota120 && codigo == u"99"
                                          ? NuloSeVazio(T(c, "DESC_MEIO_PAGAMENTO_SEFAZ").isEmpty()
                                                            ? T(r, "DESC_FP")
                                                            : T(c, "DESC_MEIO_PAGAMENTO_SEFAZ"))
                                          : QVariant());
        // The receipt holds the cash net of change, so the current layout adds it back: 45.00
        // received with 5.00 of change is written as 50.00, with 5.00 in VTROCO_YA09 below. In the
        // 3.x versions the same receipt is written as 45.00. The two fields must keep the same
        // condition.
        ya.emplace_back("VPAG_YA03", Fmt(leiaute3Pagamento || codigo != u"01" ? D(r, "VALOR") : D(r, "VALOR") + troco, 2));
        // 1 for a receipt through the terminal, 2 for codes 03 and 04 entered otherwise, and
        // nothing for other means.
        ya.emplace_back("TPINTEGRA_YA04A", cartao ? QVariant(1)
                                                  : (codigo == u"03" || codigo == u"04" ? QVariant(2) : QVariant()));
        const QString cnpjOperadora = Digitos(T(r, "OP_CNPJ"));
        QVariant cnpjPagamento;
        // From version 1.10 on the intermediary's CNPJ takes the place of the card operator's, for
        // every receipt of the coupon, cash included. Without an intermediary only card receipts
        // name one.
        if (nota110) {
            if (intermediador)
                cnpjPagamento = NuloSeVazio(T(c, "CAT_CNPJ"));
            else if (cartao || tipo3)
                cnpjPagamento = NuloSeVazio(cnpjOperadora);
        }
        ya.emplace_back("CNPJ_YA05", cnpjPagamento);
        ya.emplace_back("TBAND_YA06", cartao || tipo3 ? QVariant(bandeira) : QVariant());
        ya.emplace_back("CAUT_YA07", cartao || tipo3 ? NuloSeVazio(T(r, "PROTOCOLO")) : QVariant());
        ya.emplace_back("VTROCO_YA09", !leiaute3Pagamento && codigo == u"01" ? Fmt(troco, 2) : QVariant());
        linhas << tx2::IncluirParte(QStringLiteral("YA"));
        Escreve(linhas, ya, cupom.id);
        linhas << tx2::SalvarParte(QStringLiteral("YA"));
    }
}

// The intermediary's part, when the sale went through one that has a CNPJ.
void Intermediador(QStringList& linhas, const CupomTx2& cupom, bool intermediador)
{
    const Registro& c = cupom.c;
    // Without a CNPJ the whole part is skipped, even if the category has a profile.
    if (!intermediador || T(c, "CAT_CNPJ").isEmpty())
        return;
    linhas << tx2::IncluirParte(QStringLiteral("YB"));
    Escreve(linhas, {{"CNPJ_YB02", T(c, "CAT_CNPJ")}, {"IDCADINTTRAN_YB03", NuloSeVazio(T(c, "CAT_PERFIL"))}}, cupom.id);
    linhas << tx2::SalvarParte(QStringLiteral("YB"));
}

// The manager's mail to the consumer, when the coupon has an address.
void EmailDestinatario(QStringList& linhas, const CupomTx2& cupom)
{
    const QString email = T(cupom.c, "EMAIL");
    // The trim is only for the test; the address is written as stored.
    if (email.trimmed().isEmpty())
        return;
    const QString documento = cupom.nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
    linhas << QStringLiteral("EmailDestinatario=") + email << QStringLiteral("Assunto= Você recebeu uma %1!").arg(documento)
           << QStringLiteral("Texto=Segue em anexo o XML e o PDF da %1").arg(documento) << QStringLiteral("AnexaPDF=1");
}

} // namespace

// Builds the text in a fixed sequence: read the coupon, write header and totals, items, payments,
// then the closing commands. The caller's object is changed only at the very end, so when the
// coupon is missing, a query fails or a payment is refused, it keeps the text and key it had.
void CupomEdoc::gerarTX2NFCe(TNFCe& nfce, ui::RoadLog& fita)
{
    const double id = nfce.id_NFCe;
    const bool nfceKind = nfce.TipoEnvio == TTipoEnvioNFCe::teNFCE;
    const QString letra = LetraAmbiente();
    data::Params pid;
    pid.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);

    CupomTx2 cupom = LeCupomTx2(*banco_, id, nfceKind, pid);
    // Built after the header is read, since company and model come from it, and with the server's
    // date instead of this machine's.
    const Vigencia vigencia(*banco_, cupom.c, letra, ServerDate().date());
    // Has to come before the first line is written: the identification, the delivery place, the
    // totals and the items all depend on what it loads.
    if (caminhoComponente)
        LeDoComponente(*banco_, cupom, pid);

    // The opening command must stay the first entry, because AjustaIntermediador skips it when
    // looking for the header's field.
    QStringList linhas{tx2::kIncluir};
    tx2::LinhaTX2 h;
    h.reserve(72);
    Identificacao(h, *banco_, cupom, vigencia,
                  ContingenciaDoCupom(*banco_, cupom.c, nfce.motivoContingencia, parametros_.contingenciaMotivo));
    Emitente(h, cupom.c);
    Destinatario(h, cupom);
    LocalEntrega(h, cupom.entrega);
    ObservacoesEResponsavel(h, cupom);
    // Header and totals are written as two separate runs of fields, each closed by its own
    // ID_CUPOM.
    Escreve(linhas, h, id);
    Escreve(linhas, Totais(cupom.c, cupom.itens, cupom.versaoXml, cupom.reforma), id);
    Itens(linhas, *banco_, cupom, caminhoComponente, pid);

    // Payments and intermediary go with every NFC-e, but with an NF-e only in layout 4.00. For the
    // others the text passes from the items straight to the closing lines.
    if (nfceKind || (cupom.versaoXml == u"4.00" && nfce.TipoEnvio == TTipoEnvioNFCe::TeNFE)) {
        const bool nota110 = vigencia.EmVigor(1.10);
        // Needs the header already in the text, and its answer decides the CNPJ of the payments
        // and whether the YB part is written.
        const bool intermediador = AjustaIntermediador(linhas, nota110);
        // The start of version 1 is wanted as a date and not as a yes or no, because the refusal
        // message quotes it.
        const QDateTime dataNota = vigencia.Data(1);
        const bool nota120 = vigencia.EmVigor(1.20);
        const std::vector<Registro> ordem = Recebimentos(*banco_, pid);
        const QString recusa = MeioDePagamentoAindaSemVigor(ordem, dataNota, letra);
        // The refusal goes to the log before the exception, which leaves this method with nothing
        // stored in the coupon's object.
        if (!recusa.isEmpty()) {
            RegistrarLogNFCe(recusa, fita, id, ui::LogColor::Red);
            throw LoteCupomInterrompido(recusa.toStdString());
        }
        Pagamentos(linhas, cupom, ordem, intermediador, nota110, nota120);
        Intermediador(linhas, cupom, intermediador);
    }

    // All three conditions are needed: the print setting at E, an NFC-e, and a printer name that
    // is not empty.
    if (parametros_.formaImpressao == u"E" && nfceKind && !parametros_.nfceImpressora.isEmpty())
        linhas << QStringLiteral("Impressora=") + parametros_.nfceImpressora;
    EmailDestinatario(linhas, cupom);
    linhas << tx2::kSalvar;
    // This line comes after the save command, outside the note's own fields, and only when the
    // NF-e version setting is 3.10.
    if (cupom.versaoXml == u"3.10")
        linhas << QStringLiteral("VALORTROCO=") + Fmt(D(cupom.c, "VALOR_TROCO"), 2).toString();
    nfce.NFCe = linhas;
    nfce.chave_acesso = T(cupom.c, "CHAVE_ACESSO");
}

} // namespace ne::edoc::cupom
