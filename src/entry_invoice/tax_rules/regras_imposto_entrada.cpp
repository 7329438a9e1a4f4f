/*
 * Finds the tax rule that fits an incoming item best. A CarregaRegras function reads a category's
 * rows into plain value lists; an EscolheRegra function for the tax then scores each row with its
 * NivelRegra function, and EscolheRegra takes the best score among the rows valid on the entry
 * date. The result is the winning row, or a single 0 when none fits. Columns are known by position
 * alone from the SELECT onwards, so the column lists, the numbers in the choosing functions and
 * the header's position constants must change together. The ORDER BY on the key decides ties.
 */
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"

#include "core/routine_query.h"
#include "platform/data/query.h"

#include <functional>

namespace ne::entry_invoice {
namespace {

// The result columns of each lookup, in the order callers read them.
const QString kColunasIcms = QStringLiteral(
    "ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, NATUREZA_ESTABELECIMENTO,\n"
    " ENQUADRAMENTO_ESTABELECIMENTO, DATA_INICIAL, DATA_FINAL, CODIGO_NATUREZA_OPERACAO,\n"
    " CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, PERC_ST_INTERNO, PERC_ST_MVA, PERC_ST_REDUCAO,\n"
    " ALIQUOTA_DIFERIMENTO, USUARIO_CRIACAO, DATA_CRIACAO, USUARIO_ALTERACAO, DATA_ALTERACAO,\n"
    " ID_CLASSIFICACAO_FISCAL, ALIQUOTA_DIFERENCIAL, CREDITA_ICMS, CREDITA_ICMS_ST,\n"
    " CREDITA_DIFERENCIAL_ALIQUOTA, FORMATO_ICMS_ST_RETIDO, ALIQUOTA_ORIGEM, ALIQUOTA_ICMS_INTERNO,\n"
    " MOTIVO_REDUCAO_AD_REM MOTREDADREM,\n"
    " CASE WHEN CODIGO_SITUACAO_TRIBUTARIA = '015' THEN ALIQUOTA ELSE 0 END ADREMICMSRETEN,\n"
    " ALIQUOTA_AD_REM_ICMS_RET_ANT ADREMICMSRET, ALIQUOTA_DESTINO PERCENTUAL_DESTINO");
// Matching reads positions 2 (entity), 3 and 4 (dates) and 11 (classification) of this list; a
// column inserted before them shifts what EscolheRegraIpi compares without any error.
const QString kColunasIpi = QStringLiteral(
    "ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, ID_ENTIDADE, DATA_INICIAL, DATA_FINAL,\n"
    " CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, USUARIO_CRIACAO, DATA_CRIACAO, USUARIO_ALTERACAO, DATA_ALTERACAO,\n"
    " ID_CLASSIFICACAO_FISCAL, CREDITA_IPI, DEBITA_IPI");
// Here the regime is at 2, the entity at 3, the dates at 4 and 5 and the classification at 16,
// unlike the IPI list, so positions cannot be carried from one tax to the other.
const QString kColunasPisCofins = QStringLiteral(
    "ID_PARAMETRO_IMP_ENT_PISCOFINS, SEQUENCIAL_CATEGORIA_ENTRADA, ENQUADRAMENTO_ESTABELECIMENTO, ID_ENTIDADE,\n"
    " DATA_INICIAL, DATA_FINAL, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, CODIGO_SITUACAO_TRIBUTARIA,\n"
    " ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITO_PRESUMIDO, USUARIO_CRIACAO, DATA_CRIACAO, USUARIO_ALTERACAO,\n"
    " DATA_ALTERACAO, ID_CLASSIFICACAO_FISCAL, CREDITA_PIS, CREDITA_COFINS");

// An empty column equals nothing, not even the argument 0; a stored 0 does equal it.
bool Igual(const CriterioRegra& coluna, int argumento)
{
    return coluna.has_value() && *coluna == argumento;
}
// Null and 0 both mean that the rule leaves this criterion open. A stored 0 met by the argument 0
// is therefore Igual and Vazio at once, which is why the order of the level tests matters.
bool Vazio(const CriterioRegra& coluna)
{
    return !coluna.has_value() || *coluna == 0;
}

// The 0 stands where a found rule has its key, which is what RegraEncontrada tests.
TRetornaRegra SemRegra()
{
    return {QVariant(0)};
}

// Parameters must be bound before the call, since the query is opened here. Row order is kept
// because EscolheRegra settles ties by it; no rows give an empty list, which ends as SemRegra.
RegrasCategoria LeRegras(data::Query& query)
{
    query.Open();
    RegrasCategoria linhas;
    for (query.First(); !query.Eof(); query.Next()) {
        TRetornaRegra linha;
        for (int i = 0; i < query.FieldCount(); ++i)
            linha << query.Fields(i).Value();
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// An empty column becomes an invalid date, which VigenteEm takes as an open side. Dropping the
// time makes the comparison one of whole days, so a rule's last day counts in full.
QDate DataDe(const TRetornaRegra& linha, int posicao)
{
    const QVariant v = ElementoRegra(linha, posicao);
    return v.isNull() || !v.isValid() ? QDate() : v.toDateTime().date();
}

CriterioRegra Coluna(const TRetornaRegra& linha, int posicao)
{
    return CriterioDe(ElementoRegra(linha, posicao));
}

// Scores each row with `nivel` and returns the winning row's columns.
TRetornaRegra Escolhe(const RegrasCategoria& regras, const QDate& entrada, int posInicial, int posFinal,
                      const std::function<int(const TRetornaRegra&)>& nivel)
{
    // Each row gets a candidate, even one at level 0, so that the index EscolheRegra returns is
    // also the index into regras.
    std::vector<CandidataRegra> candidatas;
    candidatas.reserve(regras.size());
    for (const TRetornaRegra& linha : regras)
        candidatas.push_back({nivel(linha), {DataDe(linha, posInicial), DataDe(linha, posFinal)}});
    const int escolhida = EscolheRegra(candidatas, entrada);
    return escolhida < 0 ? SemRegra() : regras[escolhida];
}

} // namespace

// Covers the empty list as well as the single 0, since front() on an empty list would be invalid.
bool RegraEncontrada(const TRetornaRegra& regra)
{
    return !regra.isEmpty() && regra.front().toDouble() > 0;
}

// The bounds check lets callers read any position of the one-element "no rule" list: position 10
// of {0} gives a null value instead of an access past the end.
QVariant ElementoRegra(const TRetornaRegra& regra, int posicao)
{
    return posicao >= 0 && posicao < regra.size() ? regra[posicao] : QVariant();
}

// Text that is not a number ends up like null, so Vazio treats it as an open criterion; "12" gives
// 12.
CriterioRegra CriterioDe(const QVariant& coluna)
{
    if (coluna.isNull() || !coluna.isValid())
        return std::nullopt;
    bool ok = false;
    const double valor = coluna.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return valor;
}

// Both ends are inclusive: a rule from the 1st to the 31st serves an entry on either day.
bool VigenteEm(const VigenciaRegra& vigencia, const QDate& entrada)
{
    return (!vigencia.inicial.isValid() || entrada >= vigencia.inicial) &&
           (!vigencia.final.isValid() || entrada <= vigencia.final);
}

// Each criterion must equal its argument or be open; one filled with another value makes every
// test fail and gives 0. For nature 2, regime 1 and classification 50, a rule holding 2, empty, 50
// gets level 3, and one holding 2, 3, 50 gets 0.
int NivelRegraIcms(const CriteriosRegraIcms& regra, int natureza, int enquadramento, int classificacao)
{
    const bool n = Igual(regra.natureza, natureza), n0 = Vazio(regra.natureza);
    const bool e = Igual(regra.enquadramento, enquadramento), e0 = Vazio(regra.enquadramento);
    const bool c = Igual(regra.classificacao, classificacao), c0 = Vazio(regra.classificacao);
    // Tried from best to worst, because a stored 0 met by the argument 0 passes both kinds of
    // test. A rule 0, 1, 50 against those same arguments gets 1 here, though it would also pass
    // the test for 4.
    if (n && e && c) return 1;
    if (n && e && c0) return 2;
    if (n && e0 && c) return 3;
    if (n0 && e && c) return 4;
    if (n && e0 && c0) return 5;
    if (n0 && e0 && c) return 6;
    if (n0 && e && c0) return 7;
    if (n0 && e0 && c0) return 8;
    return 0;
}

// The classification decides whether the rule serves at all; the entity only separates level 1
// from 2 and is not looked at for a rule with an open classification.
int NivelRegraIpi(const CriteriosRegraIpi& regra, int classificacao, int entidade)
{
    if (Igual(regra.classificacao, classificacao))
        return Igual(regra.entidade, entidade) ? 1 : 2;
    return Vazio(regra.classificacao) ? 3 : 0;
}

// Level 0 arises only when the rule names a different classification; regime and entity merely
// rank the rest.
int NivelRegraPisCofins(const CriteriosRegraPisCofins& regra, int classificacao, int enquadramento, int entidade)
{
    // A stored 0 equals a material without classification (argument 0), so
    // the classified levels are tried before the catch-all one.
    if (!Igual(regra.classificacao, classificacao))
        return Vazio(regra.classificacao) ? 5 : 0;
    // Empty counts as 0 on both sides of the regime and on the rule's entity.
    const bool mesmoEnquadramento = regra.enquadramento.value_or(0) == enquadramento;
    // With a matching classification, a rule with empty regime and entity gets 1 for the arguments
    // 0 and 0, but falls through to 4 for regime 2 and entity 7.
    if (mesmoEnquadramento && regra.entidade.value_or(0) == entidade)
        return 1;
    if (mesmoEnquadramento && Vazio(regra.entidade))
        return 2;
    if (Vazio(regra.enquadramento) && Igual(regra.entidade, entidade))
        return 3;
    return 4;
}

// Returns an index and not a copy, so candidates must be in the order of the rows they stand for.
int EscolheRegra(const std::vector<CandidataRegra>& candidatas, const QDate& entrada)
{
    int escolhida = -1;
    for (int i = 0; i < int(candidatas.size()); ++i) {
        const CandidataRegra& c = candidatas[i];
        // Dates are checked before levels are compared, so an expired level 1 rule cannot shut out
        // a valid level 4 one.
        if (c.nivel <= 0 || !VigenteEm(c.vigencia, entrada))
            continue;
        // The strict comparison keeps the earlier of two equals: valid candidates with levels 0,
        // 3, 2, 2 give index 2.
        if (escolhida < 0 || c.nivel < candidatas[escolhida].nivel)
            escolhida = i;
    }
    return escolhida;
}

bool ImpostoEntradaAutomatico()
{
    auto query = core::ConsultaDataBase(QStringLiteral(
        "SELECT CASE WHEN INICIO_IMPOSTO_ENTRADA_AUTO IS NOT NULL THEN 1 ELSE 0 END IMPOSTO_ENTRADA_AUTOMATICO\n"
        "  FROM VORNA.CONFIG_VORNA"));
    return core::PrimeiroValor(*query).toInt() == 1;
}

// A missing row and an empty date both come back as null, which AplicaImpostoEntradaAutomatico
// takes as "does not apply".
QVariant InicioImpostoEntradaAuto()
{
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT INICIO_IMPOSTO_ENTRADA_AUTO FROM VORNA.CONFIG_VORNA"));
    query->Open();
    if (query->IsEmpty() || query->Fields(0).IsNull())
        return {};
    return query->Fields(0).AsDateTime();
}

bool AplicaImpostoEntradaAutomatico(bool devolucao, const QVariant& inicio, const QDate& entrada)
{
    if (devolucao || inicio.isNull() || !inicio.isValid())
        return false;
    // Only the day of the start counts: with a start at 14:00, an invoice entered that same day is
    // included.
    return entrada >= inicio.toDateTime().date();
}

RegrasCategoria CarregaRegrasIcms(int categoria, const QString& ufOrigem, const QString& ufDestino)
{
    // The sort by key is needed for the result, not for display: without it the winner between
    // rules of one level would depend on the order the database happens to return.
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT ") + kColunasIcms +
                                        QStringLiteral("\n  FROM VORNA_FIS.PARAMETRO_IMP_ENT_ICMS\n"
                                                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
                                                       "   AND UF_ORIGEM = :uf_origem AND UF_DESTINO = :uf_destino\n"
                                                       " ORDER BY ID_PARAMETRO_IMP_ENT_ICMS"));
    query->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(categoria);
    query->ParamByName(u"uf_origem").SetAsString(ufOrigem);
    query->ParamByName(u"uf_destino").SetAsString(ufDestino);
    return LeRegras(*query);
}

RegrasCategoria CarregaRegrasIpi(int categoria)
{
    // The entity is not filtered here but scored later, so one load serves items of different
    // partners.
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT ") + kColunasIpi +
                                        QStringLiteral("\n  FROM VORNA_FIS.PARAMETRO_IMP_ENT_IPI\n"
                                                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
                                                       " ORDER BY ID_PARAMETRO_IMP_ENT_IPI"));
    query->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(categoria);
    return LeRegras(*query);
}

RegrasCategoria CarregaRegrasPisCofins(int categoria)
{
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT ") + kColunasPisCofins +
                                        QStringLiteral("\n  FROM VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS\n"
                                                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
                                                       " ORDER BY ID_PARAMETRO_IMP_ENT_PISCOFINS"));
    query->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(categoria);
    return LeRegras(*query);
}

TRetornaRegra EscolheRegraIcms(const RegrasCategoria& regras, int natureza, int enquadramento, int classificacao,
                               const QDate& dataEntrada)
{
    // Positions 6 and 7 are the dates; 4, 5 and 20 are nature, regime and classification, in the
    // order of CriteriosRegraIcms.
    return Escolhe(regras, dataEntrada, 6, 7, [&](const TRetornaRegra& r) {
        return NivelRegraIcms({Coluna(r, 4), Coluna(r, 5), Coluna(r, 20)}, natureza, enquadramento, classificacao);
    });
}

TRetornaRegra EscolheRegraIpi(const RegrasCategoria& regras, int classificacao, int entidade, const QDate& dataEntrada)
{
    // The struct wants the classification first, though it comes after the entity in the row.
    return Escolhe(regras, dataEntrada, 3, 4, [&](const TRetornaRegra& r) {
        return NivelRegraIpi({Coluna(r, 11), Coluna(r, 2)}, classificacao, entidade);
    });
}

TRetornaRegra EscolheRegraPisCofins(const RegrasCategoria& regras, int classificacao, int enquadramento, int entidade,
                                    const QDate& dataEntrada)
{
    // All criteria are of one type, so swapping two of these positions, or two of the int
    // arguments, would compile and silently choose other rules.
    return Escolhe(regras, dataEntrada, 4, 5, [&](const TRetornaRegra& r) {
        return NivelRegraPisCofins({Coluna(r, 16), Coluna(r, 2), Coluna(r, 3)}, classificacao, enquadramento, entidade);
    });
}

TRetornaRegra RetornaRegraIcms(int categoria, const QString& ufOrigem, const QString& ufDestino, int natureza,
                               int enquadramento, int classificacao, const QDate& dataEntrada)
{
    // The loaded rows are a temporary that lasts until the choice is made; the winning row is
    // returned as a copy.
    return EscolheRegraIcms(CarregaRegrasIcms(categoria, ufOrigem, ufDestino), natureza, enquadramento, classificacao,
                            dataEntrada);
}

TRetornaRegra RetornaRegraIpi(int categoria, int classificacao, int entidade, const QDate& dataEntrada)
{
    return EscolheRegraIpi(CarregaRegrasIpi(categoria), classificacao, entidade, dataEntrada);
}

TRetornaRegra RetornaRegraPisCofins(int categoria, int classificacao, int enquadramento, int entidade,
                                    const QDate& dataEntrada)
{
    return EscolheRegraPisCofins(CarregaRegrasPisCofins(categoria), classificacao, enquadramento, entidade,
                                 dataEntrada);
}

} // namespace ne::entry_invoice
