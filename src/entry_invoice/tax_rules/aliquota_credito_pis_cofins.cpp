#include "entry_invoice/tax_rules/aliquota_credito_pis_cofins.h"

#include "core/routine_query.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

#include <exception>
#include <functional>

namespace ne::entry_invoice {
namespace {

// The first value of a lookup, 0 when it has no row or fails.
Decimal LeituraOuZero(const QString& sql, const std::function<void(data::Query&)>& parametros)
{
    try {
        auto query = core::ConsultaDataBase(sql);
        parametros(*query);
        const QVariant valor = core::PrimeiroValor(*query);
        return valor.isNull() ? Decimal() : data::DecimalOfValue(valor);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

Decimal AliquotaCreditoPisCofins(const Decimal& presumido, const Decimal& aliquota)
{
    const Decimal cem = 100;
    const Decimal fator = presumido / cem;
    return fator.Sign() > 0 ? fator * aliquota / cem : aliquota / cem;
}

Decimal BuscaAliquotaPisCofins(const data::DataSet& item, TributoCreditoPisCofins imposto)
{
    const QVariant material = item.FieldByName(u"CODIGO_MATERIAL").Value();
    const Decimal presumido = LeituraOuZero(
        QStringLiteral("SELECT NVL(CP.CREDITO_PRESUMIDO_PIS_COFINS, CM.CREDITO_PRESUMIDO_PIS_COFINS) "
                       "FROM VORNA_MAT.MATERIAL M "
                       "LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CM ON CM.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL "
                       "LEFT JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
                       "LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CP ON CP.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL "
                       "WHERE M.CODIGO_MATERIAL = :MATERIAL ORDER BY P.SEQUENCIAL_PRODUTO"),
        [&](data::Query& q) { q.ParamByName(u"MATERIAL").SetAsFloat(material.toDouble()); });
    // The company's own note before the one every company shares.
    const Decimal aliquota = LeituraOuZero(
        QStringLiteral("SELECT O.ALIQUOTA FROM VORNA_MAT.OBSERVACAO_IMPOSTO O "
                       "WHERE O.SEQUENCIAL_NATUREZA_OPERACAO = :CFOP AND O.CODIGO_TIPO_IMPOSTO = :IMPOSTO "
                       "AND (O.CODIGO_EMPRESA = :EMPRESA OR O.CODIGO_EMPRESA IS NULL) "
                       "ORDER BY CASE WHEN O.CODIGO_EMPRESA IS NULL THEN 1 ELSE 0 END, O.ID_OBSERVACAO_IMPOSTO"),
        [&](data::Query& q) {
            q.ParamByName(u"CFOP").SetAsFloat(item.FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsFloat());
            q.ParamByName(u"IMPOSTO").SetAsInteger(int(imposto));
            q.ParamByName(u"EMPRESA").SetAsFloat(item.FieldByName(u"CODIGO_EMPRESA").AsFloat());
        });
    return AliquotaCreditoPisCofins(presumido, aliquota);
}

} // namespace ne::entry_invoice
