/*
 * Sums an invoice's item weights in one SQL aggregate and copies the two totals into the invoice
 * row. PesoNota takes the invoice's key from the row, hands it to CalculaPesoNota and writes back
 * only what differs. The figures come from the database, so items not yet stored there do not
 * count.
 */
#include "entry_invoice/detail/peso_nota.h"

#include "entry_invoice/record/consulta.h"

#include "platform/data/dataset.h"

namespace ne::entry_invoice {

PesoDaNota CalculaPesoNota(double sequencialNotaEntrada)
{
    // Ten boxes of a product with net weight 2.5 give 25 net; an individual packaging weight of
    // 0.2 with QUANTIDADE_EMBALAGEM 4 and no other packaging makes 25.8 gross. The outer NVLs turn
    // an invoice without items into zeros instead of nulls.
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT NVL(SUM(P.LIQUIDO), 0), NVL(SUM(P.LIQUIDO + P.TARA), 0) FROM ("
                       "SELECT CASE WHEN I.CODIGO_UNIDADE_MEDIDA = 'KG' THEN NVL(I.QUANTIDADE, 0) "
                       "WHEN NVL(R.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 0 "
                       "THEN NVL(NVL(I.QUANTIDADE_CAIXA, I.QUANTIDADE), 0) * NVL(R.PESO_LIQUIDO, 0) "
                       "ELSE NVL(I.QUANTIDADE, 0) END LIQUIDO, "
                       "NVL(R.QUANTIDADE_EMBALAGEM, 1) * NVL(R.EMBALAGEM_INDIVIDUAL, 0) + NVL(E.PESO, 0) "
                       "+ NVL(R.EMBALAGEM_COLETIVA, 0) TARA "
                       "FROM VORNA_MAT.ITEM_ENTRADA I "
                       "JOIN VORNA_VEN.PRODUTO R ON R.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                       "LEFT JOIN VORNA_VEN.EMBALAGEM E ON E.ID_EMBALAGEM = R.ID_EMBALAGEM "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL) P"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    return linha.empty() ? PesoDaNota{} : PesoDaNota{linha[0].toDouble(), linha[1].toDouble()};
}

void PesoNota(data::DataSet& nota)
{
    const PesoDaNota peso = CalculaPesoNota(nota.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    for (const auto& [coluna, valor] : {std::pair{u"PESO_LIQUIDO", peso.liquido}, std::pair{u"PESO_BRUTO", peso.bruto}}) {
        data::Field& campo = nota.FieldByName(coluna);
        if (campo.AsFloat() != valor)
            campo.SetValue(valor);
    }
}

} // namespace ne::entry_invoice
