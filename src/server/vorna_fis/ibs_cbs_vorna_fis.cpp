// The consumption taxes of the tax reform (IBS of the state and of the
// municipality, CBS) as the fiscal schema computes them for an incoming item:
// the IBS/CBS situation codes, the tax classifications (cClassTrib) with the
// rate reductions they grant, the reference rates by state, and the table
// function the item form calls.
//
// How the stand-in computes one item (CALCULA_IMPOSTOS_REFORMA_TRIB), in
// this order; every amount is rounded half away from zero to the cent:
// - No row before the reform starts (the emission date before 01/01/2026).
// - Classification: the return classification given by the caller (> 0), else
//   the fiscal classification's own, else classification 1 (fully taxed); the
//   CST is the classification's.
// - Base: the caller's base when it asks not to compute it (its release);
//   otherwise goods + services + freight + insurance + other expenses +
//   import tax - discount - PIS - COFINS - ICMS - ICMS of the destination -
//   FCP - FCP of the destination - monophasic ICMS - ISS, never below 0.
// - Rates: the caller's when above 0, else the reference rates of the
//   destination state valid on the emission date (a state's own row before
//   the row for every state); the reduction is the classification's when it
//   has one, else the caller's. Effective rate = rate x (1 - reduction / 100).
// - Value: base x effective rate / 100; the deferral is value x deferral
//   percentage / 100 and is taken off the value. A value the caller released
//   (its "calcula" flag 0) is taken as given and has no deferral computed.
// - A return (return classification given) hands its values back: the
//   returned columns repeat the values.
// - VALOR_IBS = state + municipal values; government purchases: 0.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/decimal.h"

#include <QDate>

namespace ne::server {
namespace {

using ne::data::ftFloat;
using ne::data::ftString;

const SchemaRegistrar kIbsCbsVornaFis({
    QStringLiteral("VORNA_FIS"),
    135,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.SITUACAO_TRIBUTARIA_IBSCBS (
            CODIGO_SIT_TRIBUTARIA_IBSCBS VARCHAR2(3) NOT NULL,
            DESCRICAO VARCHAR2(200),
            APLICACAO VARCHAR2(1),
            TRIBUTACAO_MONOFASICA NUMBER(1),
            PRIMARY KEY (CODIGO_SIT_TRIBUTARIA_IBSCBS)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CCLASSTRIB (
            ID_CCLASSTRIB NUMBER(10) NOT NULL,
            CCLASS_TRIB VARCHAR2(6),
            NOME_CCLASS_TRIB VARCHAR2(400),
            CODIGO_SIT_TRIBUTARIA_IBSCBS VARCHAR2(3),
            PERC_REDUCAO_IBS NUMBER(7,4),
            PERC_REDUCAO_CBS NUMBER(7,4),
            PRIMARY KEY (ID_CCLASSTRIB)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.ALIQUOTA_REFORMA_TRIBUTARIA (
            INICIO_VIGENCIA DATE NOT NULL,
            UF VARCHAR2(2),
            ALIQUOTA_IBS_UF NUMBER(7,4),
            ALIQUOTA_IBS_MUN NUMBER(7,4),
            ALIQUOTA_CBS NUMBER(7,4)))"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CLASSIFICACAO_FISCAL ADD ID_CCLASSTRIB_IBS_CBS NUMBER(10)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIS.SITUACAO_TRIBUTARIA_IBSCBS (CODIGO_SIT_TRIBUTARIA_IBSCBS, DESCRICAO, "
                       "APLICACAO, TRIBUTACAO_MONOFASICA) VALUES ('000', 'Tributação integral', 'T', 0)"),
        QStringLiteral("INSERT INTO VORNA_FIS.SITUACAO_TRIBUTARIA_IBSCBS (CODIGO_SIT_TRIBUTARIA_IBSCBS, DESCRICAO, "
                       "APLICACAO, TRIBUTACAO_MONOFASICA) VALUES ('200', 'Alíquota reduzida', 'T', 0)"),
        QStringLiteral("INSERT INTO VORNA_FIS.SITUACAO_TRIBUTARIA_IBSCBS (CODIGO_SIT_TRIBUTARIA_IBSCBS, DESCRICAO, "
                       "APLICACAO, TRIBUTACAO_MONOFASICA) VALUES ('410', 'Imunidade e não incidência', 'T', 0)"),
        QStringLiteral("INSERT INTO VORNA_FIS.CCLASSTRIB (ID_CCLASSTRIB, CCLASS_TRIB, NOME_CCLASS_TRIB, "
                       "CODIGO_SIT_TRIBUTARIA_IBSCBS) VALUES (1, '000001', 'Situações tributadas integralmente pelo "
                       "IBS e CBS.', '000')"),
        QStringLiteral("INSERT INTO VORNA_FIS.CCLASSTRIB (ID_CCLASSTRIB, CCLASS_TRIB, NOME_CCLASS_TRIB, "
                       "CODIGO_SIT_TRIBUTARIA_IBSCBS) VALUES (2, '000003', 'Devolução de operações tributadas "
                       "integralmente pelo IBS e CBS.', '000')"),
        QStringLiteral("INSERT INTO VORNA_FIS.CCLASSTRIB (ID_CCLASSTRIB, CCLASS_TRIB, NOME_CCLASS_TRIB, "
                       "CODIGO_SIT_TRIBUTARIA_IBSCBS, PERC_REDUCAO_IBS, PERC_REDUCAO_CBS) VALUES (3, '200003', "
                       "'Produtos hortícolas, frutas e ovos, com redução de 60%.', '200', 60, 60)"),
        // The test year's rates for every state.
        QStringLiteral("INSERT INTO VORNA_FIS.ALIQUOTA_REFORMA_TRIBUTARIA (INICIO_VIGENCIA, UF, ALIQUOTA_IBS_UF, "
                       "ALIQUOTA_IBS_MUN, ALIQUOTA_CBS) VALUES (TO_DATE('01/01/2026', 'DD/MM/YYYY'), NULL, 0.1, 0, 0.9)"),
    },
    {},
    {},
});

// The arguments, by position, as the item form passes them.
enum Argumento {
    aUfDestino, aIdCidade, aIdCnae, aIdClassificacaoFiscal, aDataEmissao, aIdCclasstribDev, aIdEntidade,
    aCalculaBase, aBase, aValorProduto, aValorServico, aValorFrete, aValorSeguro, aValorOutrasDespesas, aValorIs,
    aValorImpostoImp, aValorDesconto, aValorPis, aValorCofins, aValorIcms, aValorIcmsUfDest, aValorFcp,
    aValorFcpUfDest, aValorIcmsMono, aValorIssqn, aCalculaIbsUf, aValorIbsUf, aCalculaIbsMun, aValorIbsMun,
    aEntrada, aModeloDocumento, aAliquotaIbsUf, aAliquotaRedIbsUf, aPercDiferimentoIbsUf, aAliquotaIbsMun,
    aAliquotaRedIbsMun, aPercDiferimentoIbsMun, aAliquotaEfetivaIbs, aAliquotaCbs, aAliquotaRedCbs,
    aPercDiferimentoCbs, aAliquotaEfetivaCbs
};

const char* const kColunas[] = {
    "CST_IBS_CBS", "ID_CCLASSTRIB_IBS_CBS", "BASE_CALCULO_IBS_CBS",
    "ALIQUOTA_IBS_UF", "PERC_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF_DEVOLVIDO",
    "ALIQUOTA_REDUCAO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "VALOR_IBS_UF",
    "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_IBS_MUN_DEVOLVIDO",
    "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_IBS_MUN", "VALOR_IBS",
    "ALIQUOTA_CBS", "PERC_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS_DEVOLVIDO",
    "ALIQUOTA_REDUCAO_CBS", "ALIQUOTA_EFETIVA_CBS", "VALOR_CBS",
    "ALIQUOTA_IBS_UF_GOV", "VALOR_IBS_UF_GOV", "ALIQUOTA_IBS_MUN_GOV", "VALOR_IBS_MUN_GOV", "ALIQUOTA_CBS_GOV",
    "VALOR_CBS_GOV",
};

Decimal D(const ne::data::ServerCall& call, int argumento)
{
    return Decimal::FromDouble(call.ArgFloat(argumento));
}

Decimal Centavos(const Decimal& valor)
{
    return valor.Round(2, RoundingMode::HalfUp);
}

std::vector<QVariant> Linha(ne::data::ServerCall& call, const QString& sql, ne::data::Params params)
{
    return call.Db().SelectRow(sql, params);
}

struct Imposto {
    Decimal aliquota, reducao, efetiva, percDiferimento, diferimento, valor;
};

// One of the three taxes: rate, reduction, deferral and value on the base.
Imposto Calcula(const Decimal& base, const Decimal& aliquota, const Decimal& reducao, const Decimal& percDiferimento,
                bool calculaValor, const Decimal& valorDado)
{
    Imposto i{aliquota, reducao, {}, percDiferimento, {}, {}};
    i.efetiva = (aliquota * (Decimal(100) - reducao) / Decimal(100)).Round(4, RoundingMode::HalfUp);
    if (!calculaValor) {
        i.valor = valorDado;
        return i;
    }
    const Decimal bruto = Centavos(base * i.efetiva / Decimal(100));
    i.diferimento = Centavos(bruto * percDiferimento / Decimal(100));
    i.valor = bruto - i.diferimento;
    return i;
}

ne::data::TableResult CalculaImpostosReformaTrib(ne::data::ServerCall& call)
{
    ne::data::TableResult resultado;
    const QDate emissao = call.Arg(aDataEmissao).toDateTime().date();
    if (!emissao.isValid() || emissao < QDate(2026, 1, 1))
        return resultado;

    double classe = call.ArgFloat(aIdCclasstribDev);
    if (classe <= 0 && call.ArgFloat(aIdClassificacaoFiscal) > 0) {
        ne::data::Params p;
        p.CreateParam(ftFloat, QStringLiteral("ID")).SetValue(call.ArgFloat(aIdClassificacaoFiscal));
        const auto l = Linha(call,
                             QStringLiteral("SELECT ID_CCLASSTRIB_IBS_CBS FROM VORNA_FIS.CLASSIFICACAO_FISCAL "
                                            "WHERE ID_CLASSIFICACAO_FISCAL = :ID"),
                             p);
        if (!l.empty())
            classe = l[0].toDouble();
    }
    if (classe <= 0)
        classe = 1;
    ne::data::Params pc;
    pc.CreateParam(ftFloat, QStringLiteral("ID")).SetValue(classe);
    const auto classificacao =
        Linha(call,
              QStringLiteral("SELECT CODIGO_SIT_TRIBUTARIA_IBSCBS, PERC_REDUCAO_IBS, PERC_REDUCAO_CBS "
                             "FROM VORNA_FIS.CCLASSTRIB WHERE ID_CCLASSTRIB = :ID"),
              pc);
    const QString cst = classificacao.empty() ? QString() : classificacao[0].toString();
    const bool reduzIbs = !classificacao.empty() && !classificacao[1].isNull();
    const bool reduzCbs = !classificacao.empty() && !classificacao[2].isNull();

    ne::data::Params pa;
    pa.CreateParam(ftString, QStringLiteral("UF")).SetValue(call.ArgString(aUfDestino));
    pa.CreateParam(ne::data::ftDateTime, QStringLiteral("DATA")).SetValue(QDateTime(emissao, QTime(0, 0)));
    const auto referencia = Linha(
        call,
        QStringLiteral("SELECT ALIQUOTA_IBS_UF, ALIQUOTA_IBS_MUN, ALIQUOTA_CBS FROM VORNA_FIS.ALIQUOTA_REFORMA_TRIBUTARIA "
                       "WHERE INICIO_VIGENCIA <= :DATA AND (UF = :UF OR UF IS NULL) "
                       "ORDER BY CASE WHEN UF IS NULL THEN 1 ELSE 0 END, INICIO_VIGENCIA DESC FETCH FIRST 1 ROWS ONLY"),
        pa);
    const auto aliquota = [&](int dada, int coluna) {
        const Decimal dadaPeloItem = D(call, dada);
        if (dadaPeloItem.Sign() > 0 || referencia.empty())
            return dadaPeloItem;
        return Decimal::FromDouble(referencia[coluna].toDouble());
    };

    Decimal base;
    if (call.ArgFloat(aCalculaBase) == 0) {
        base = D(call, aBase);
    } else {
        base = D(call, aValorProduto) + D(call, aValorServico) + D(call, aValorFrete) + D(call, aValorSeguro) +
               D(call, aValorOutrasDespesas) + D(call, aValorImpostoImp) - D(call, aValorDesconto);
        for (int deducao : {aValorPis, aValorCofins, aValorIcms, aValorIcmsUfDest, aValorFcp, aValorFcpUfDest,
                            aValorIcmsMono, aValorIssqn})
            base = base - D(call, deducao);
        base = Centavos(base.Sign() < 0 ? Decimal() : base);
    }
    const auto reducao = [&](bool daClasse, int coluna, int dada) {
        return daClasse ? Decimal::FromDouble(classificacao[coluna].toDouble()) : D(call, dada);
    };
    const Imposto uf = Calcula(base, aliquota(aAliquotaIbsUf, 0), reducao(reduzIbs, 1, aAliquotaRedIbsUf),
                               D(call, aPercDiferimentoIbsUf), call.ArgFloat(aCalculaIbsUf) != 0, D(call, aValorIbsUf));
    const Imposto mun = Calcula(base, aliquota(aAliquotaIbsMun, 1), reducao(reduzIbs, 1, aAliquotaRedIbsMun),
                                D(call, aPercDiferimentoIbsMun), call.ArgFloat(aCalculaIbsMun) != 0,
                                D(call, aValorIbsMun));
    const Imposto cbs = Calcula(base, aliquota(aAliquotaCbs, 2), reducao(reduzCbs, 2, aAliquotaRedCbs),
                                D(call, aPercDiferimentoCbs), true, {});
    const bool devolucao = call.ArgFloat(aIdCclasstribDev) > 0;
    const auto devolvido = [&](const Decimal& valor) { return devolucao ? valor : Decimal(); };

    std::vector<QVariant> linha{cst, classe, base.ToDouble()};
    for (const Imposto* i : {&uf, &mun}) {
        for (const Decimal& v : {i->aliquota, i->percDiferimento, i->diferimento, devolvido(i->valor), i->reducao,
                                 i->efetiva, i->valor})
            linha.push_back(v.ToDouble());
    }
    linha.push_back((uf.valor + mun.valor).ToDouble());
    for (const Decimal& v : {cbs.aliquota, cbs.percDiferimento, cbs.diferimento, devolvido(cbs.valor), cbs.reducao,
                             cbs.efetiva, cbs.valor})
        linha.push_back(v.ToDouble());
    for (int i = 0; i < 6; ++i)
        linha.push_back(0.0);
    resultado.rows.push_back(std::move(linha));
    return resultado;
}

const PackageRegistrar kPkgReformaTributariaItem([](ne::data::ServerRegistry& registry) {
    std::vector<ne::data::ColumnInfo> colunas;
    for (const char* nome : kColunas) {
        const QString coluna = QString::fromLatin1(nome);
        colunas.push_back({coluna, coluna == u"CST_IBS_CBS" ? ftString : ftFloat});
    }
    registry.AddTableFunction(QStringLiteral("VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.CALCULA_IMPOSTOS_REFORMA_TRIB"),
                              std::move(colunas), CalculaImpostosReformaTrib);
});

} // namespace
} // namespace ne::server
