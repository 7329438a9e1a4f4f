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
const QString kColunasIpi = QStringLiteral(
    "ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, ID_ENTIDADE, DATA_INICIAL, DATA_FINAL,\n"
    " CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, USUARIO_CRIACAO, DATA_CRIACAO, USUARIO_ALTERACAO, DATA_ALTERACAO,\n"
    " ID_CLASSIFICACAO_FISCAL, CREDITA_IPI, DEBITA_IPI");
const QString kColunasPisCofins = QStringLiteral(
    "ID_PARAMETRO_IMP_ENT_PISCOFINS, SEQUENCIAL_CATEGORIA_ENTRADA, ENQUADRAMENTO_ESTABELECIMENTO, ID_ENTIDADE,\n"
    " DATA_INICIAL, DATA_FINAL, CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, CODIGO_SITUACAO_TRIBUTARIA,\n"
    " ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITO_PRESUMIDO, USUARIO_CRIACAO, DATA_CRIACAO, USUARIO_ALTERACAO,\n"
    " DATA_ALTERACAO, ID_CLASSIFICACAO_FISCAL, CREDITA_PIS, CREDITA_COFINS");

bool Igual(const CriterioRegra& coluna, int argumento)
{
    return coluna.has_value() && *coluna == argumento;
}
bool Vazio(const CriterioRegra& coluna)
{
    return !coluna.has_value() || *coluna == 0;
}

TRetornaRegra SemRegra()
{
    return {QVariant(0)};
}

// Reads the category's rules (already restricted by the query), scores each
// row with `nivel` and returns the winning row's columns.
TRetornaRegra EscolheDaConsulta(data::Query& query, const QDate& entrada, int posInicial, int posFinal,
                                const std::function<int(data::Query&)>& nivel)
{
    query.Open();
    std::vector<CandidataRegra> candidatas;
    std::vector<TRetornaRegra> linhas;
    for (query.First(); !query.Eof(); query.Next()) {
        TRetornaRegra linha;
        for (int i = 0; i < query.FieldCount(); ++i)
            linha << query.Fields(i).Value();
        candidatas.push_back({nivel(query), {query.Fields(posInicial).AsDateTime().date(),
                                             query.Fields(posFinal).AsDateTime().date()}});
        linhas.push_back(std::move(linha));
    }
    const int escolhida = EscolheRegra(candidatas, entrada);
    return escolhida < 0 ? SemRegra() : linhas[escolhida];
}

CriterioRegra Coluna(data::Query& query, int posicao)
{
    return CriterioDe(query.Fields(posicao).Value());
}

} // namespace

bool RegraEncontrada(const TRetornaRegra& regra)
{
    return !regra.isEmpty() && regra.front().toDouble() > 0;
}

QVariant ElementoRegra(const TRetornaRegra& regra, int posicao)
{
    return posicao >= 0 && posicao < regra.size() ? regra[posicao] : QVariant();
}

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

bool VigenteEm(const VigenciaRegra& vigencia, const QDate& entrada)
{
    return (!vigencia.inicial.isValid() || entrada >= vigencia.inicial) &&
           (!vigencia.final.isValid() || entrada <= vigencia.final);
}

int NivelRegraIcms(const CriteriosRegraIcms& regra, int natureza, int enquadramento, int classificacao)
{
    const bool n = Igual(regra.natureza, natureza), n0 = Vazio(regra.natureza);
    const bool e = Igual(regra.enquadramento, enquadramento), e0 = Vazio(regra.enquadramento);
    const bool c = Igual(regra.classificacao, classificacao), c0 = Vazio(regra.classificacao);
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

int NivelRegraIpi(const CriteriosRegraIpi& regra, int classificacao, int entidade)
{
    if (Igual(regra.classificacao, classificacao))
        return Igual(regra.entidade, entidade) ? 1 : 2;
    return Vazio(regra.classificacao) ? 3 : 0;
}

int NivelRegraPisCofins(const CriteriosRegraPisCofins& regra, int classificacao, int enquadramento, int entidade)
{
    if (Vazio(regra.classificacao))
        return 5;
    if (!Igual(regra.classificacao, classificacao))
        return 0;
    // Empty counts as 0 on both sides of the regime and on the rule's entity.
    const bool mesmoEnquadramento = regra.enquadramento.value_or(0) == enquadramento;
    if (mesmoEnquadramento && regra.entidade.value_or(0) == entidade)
        return 1;
    if (mesmoEnquadramento && Vazio(regra.entidade))
        return 2;
    if (Vazio(regra.enquadramento) && Igual(regra.entidade, entidade))
        return 3;
    return 4;
}

int EscolheRegra(const std::vector<CandidataRegra>& candidatas, const QDate& entrada)
{
    int escolhida = -1;
    for (int i = 0; i < int(candidatas.size()); ++i) {
        const CandidataRegra& c = candidatas[i];
        if (c.nivel <= 0 || !VigenteEm(c.vigencia, entrada))
            continue;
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
    return entrada >= inicio.toDateTime().date();
}

TRetornaRegra RetornaRegraIcms(int categoria, const QString& ufOrigem, const QString& ufDestino, int natureza,
                               int enquadramento, int classificacao, const QDate& dataEntrada)
{
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT ") + kColunasIcms +
                                        QStringLiteral("\n  FROM VORNA_FIS.PARAMETRO_IMP_ENT_ICMS\n"
                                                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
                                                       "   AND UF_ORIGEM = :uf_origem AND UF_DESTINO = :uf_destino\n"
                                                       " ORDER BY ID_PARAMETRO_IMP_ENT_ICMS"));
    query->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(categoria);
    query->ParamByName(u"uf_origem").SetAsString(ufOrigem);
    query->ParamByName(u"uf_destino").SetAsString(ufDestino);
    return EscolheDaConsulta(*query, dataEntrada, 6, 7, [&](data::Query& q) {
        return NivelRegraIcms({Coluna(q, 4), Coluna(q, 5), Coluna(q, 20)}, natureza, enquadramento, classificacao);
    });
}

TRetornaRegra RetornaRegraIpi(int categoria, int classificacao, int entidade, const QDate& dataEntrada)
{
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT ") + kColunasIpi +
                                        QStringLiteral("\n  FROM VORNA_FIS.PARAMETRO_IMP_ENT_IPI\n"
                                                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
                                                       " ORDER BY ID_PARAMETRO_IMP_ENT_IPI"));
    query->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(categoria);
    return EscolheDaConsulta(*query, dataEntrada, 3, 4, [&](data::Query& q) {
        return NivelRegraIpi({Coluna(q, 11), Coluna(q, 2)}, classificacao, entidade);
    });
}

TRetornaRegra RetornaRegraPisCofins(int categoria, int classificacao, int enquadramento, int entidade,
                                    const QDate& dataEntrada)
{
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT ") + kColunasPisCofins +
                                        QStringLiteral("\n  FROM VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS\n"
                                                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n"
                                                       " ORDER BY ID_PARAMETRO_IMP_ENT_PISCOFINS"));
    query->ParamByName(u"sequencial_categoria_entrada").SetAsInteger(categoria);
    return EscolheDaConsulta(*query, dataEntrada, 4, 5, [&](data::Query& q) {
        return NivelRegraPisCofins({Coluna(q, 16), Coluna(q, 2), Coluna(q, 3)}, classificacao, enquadramento,
                                   entidade);
    });
}

} // namespace ne::entry_invoice
