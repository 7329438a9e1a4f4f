// The additional remarks the tax rules ask a note to print besides its own:
// the ICMS a public body was spared, a summary of the taxes an exit note debits, and the remarks of the ICMS
// groups of the products it carries (for a customer return, of the products
// of the exit notes it takes back).
#include "edoc/nfe_texto/fontes_nfe.h"

namespace ne::edoc::nfe_texto {
namespace {

// Amounts as the remarks print them: comma decimals, point thousands.
QString Valor(const QString& coluna)
{
    return QStringLiteral("TO_CHAR(%1, 'FM999G999G999G990D00')").arg(coluna);
}

// A sale to a public body states the ICMS it was spared, item by item on
// the reduced base.
QString BlocoIcmsDescontadoOrgaoPublico()
{
    return QStringLiteral(R"(SELECT 0 AS ORDEM, 0 AS IMPOSTO,
       'VALOR DO ICMS DESCONTADO R$ ' || %1 AS OBSERVACAO
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_VEN.PEDIDO PED ON PED.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
  JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = PED.SEQUENCIAL_CATEGORIA_PEDIDO
  JOIN VORNA_VEN.ITEM_SAIDA_PRODUTO I ON I.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
 WHERE :TPNF = 'F'
   AND NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
   AND NS.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND CP.VENDA_ORGAO_PUBLICO = 1
 GROUP BY NS.SEQUENCIAL_NOTA_SAIDA
HAVING SUM(ROUND((NVL(I.BASE_CALCULO_ICMS, 0) - ROUND(NVL(I.BASE_CALCULO_ICMS, 0) * NVL(I.REDUCAO_ICMS, 0) / 100, 2)) *
                 NVL(I.ALIQUOTA_ICMS_NFE, 0) / 100, 2)) > 0)")
        .arg(Valor(QStringLiteral(
            "SUM(ROUND((NVL(I.BASE_CALCULO_ICMS, 0) - ROUND(NVL(I.BASE_CALCULO_ICMS, 0) * NVL(I.REDUCAO_ICMS, 0) / 100, 2)) * "
            "NVL(I.ALIQUOTA_ICMS_NFE, 0) / 100, 2))")));
}

// The taxed ICMS, PIS and COFINS rows of a sale or standalone note, unless
// its order category taxes the freight or is a by-product sale, whose
// summaries are printed elsewhere.
QString BlocoTributacaoSaida()
{
    return QStringLiteral(R"(SELECT 1 AS ORDEM, TS.CODIGO_TIPO_IMPOSTO AS IMPOSTO,
       'Nat. Op.: ' || TRIM(TS.CODIGO_NATUREZA_OPERACAO) || ' Base Calc. Prod.: ' || %1 || ' Valor ' ||
       CASE TS.CODIGO_TIPO_IMPOSTO WHEN 1 THEN 'ICMS' WHEN 3 THEN 'PIS' ELSE 'COFINS' END || ' Prod.: ' || %2 ||
       ' Aliq.: ' || %3 || ' ' || SUBSTR(TS.OBSERVACOES, 1, 20) || '; ' AS OBSERVACAO
  FROM VORNA_FIS.TRIBUTACAO_SAIDA TS
  JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = TS.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO
 WHERE :TPNF IN ('F', 'A')
   AND NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
   AND NS.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND TS.CODIGO_TIPO_IMPOSTO IN (1, 3, 4)
   AND TS.CODIGO_TIPO_TRIBUTACAO = 1
   AND NVL(CP.CALCULA_ICMS_SOBRE_FRETE, 0) = 0
   AND NVL(CP.CATEGORIA_SEROSA, 0) = 0)")
        .arg(Valor(QStringLiteral("TS.BASE_CALCULO")), Valor(QStringLiteral("TS.IMPOSTO_DEBITADO")),
             QStringLiteral("TO_CHAR(TS.ALIQUOTA, 'FM990D00')"));
}

// The ICMS-group remarks of the products of exit notes NS, for the note's
// order category and the region of the state it goes to: the client's, or
// for goods given back to a supplier, the supplier's.
QString GruposIcmsDasNotas(const QString& notas)
{
    return QStringLiteral(R"(SELECT 2 AS ORDEM, 0 AS IMPOSTO, TRIM(IG.OBSERVACAO) AS OBSERVACAO
  FROM %1
  JOIN (SELECT ISP.SEQUENCIAL_NOTA_SAIDA, ISP.SEQUENCIAL_PRODUTO FROM VORNA_VEN.ITEM_SAIDA_PRODUTO ISP
        UNION
        SELECT INS.SEQUENCIAL_NOTA_SAIDA, PRI.SEQUENCIAL_PRODUTO FROM VORNA_MAT.ITEM_NOTA_SERVICO INS
          JOIN VORNA_VEN.PRODUTO PRI ON PRI.CODIGO_PRODUTO = INS.CODIGO_PRODUTO) PN
    ON PN.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_VEN.PRODUTO PRD ON PRD.SEQUENCIAL_PRODUTO = PN.SEQUENCIAL_PRODUTO
  LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
  LEFT JOIN VORNA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = NS.CODIGO_FORNECEDOR
  JOIN VORNA_MAT.ESTADO UF_DEST ON UF_DEST.UF = NVL(CL.UF, FO.UF)
  JOIN VORNA_VEN.ITEM_GRUPO_ICMS IG ON IG.SEQUENCIAL_GRUPO_ICMS = PRD.SEQUENCIAL_GRUPO_ICMS
   AND IG.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO
   AND IG.DESTINO = UF_DEST.CODIGO_REGIAO_UF
 WHERE TRIM(IG.OBSERVACAO) IS NOT NULL)")
        .arg(notas);
}

QString BlocoGruposIcmsSaida()
{
    return GruposIcmsDasNotas(QStringLiteral("VORNA_MAT.NOTA_SAIDA NS")) +
           QStringLiteral(R"(
   AND :TPNF IN ('F', 'A', 'DE')
   AND NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
   AND NS.CODIGO_EMPRESA = :CODIGO_EMPRESA)");
}

QString BlocoGruposIcmsDevolucaoCliente()
{
    return GruposIcmsDasNotas(QStringLiteral(R"(VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_VEN.DEVOLUCAO_CLIENTE DC ON DC.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA
  JOIN VORNA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE
  JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA)")) +
           QStringLiteral(R"(
   AND :TPNF = 'DS'
   AND NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
   AND NE.CODIGO_EMPRESA = :CODIGO_EMPRESA)");
}

} // namespace

QString SqlInformacoesAdicionais()
{
    return QStringLiteral("SELECT X.OBSERVACAO AS \"OBSERVACAO\" FROM (%1\nUNION\n%2\nUNION\n%3\nUNION\n%4) X "
                          "ORDER BY X.ORDEM, X.IMPOSTO, X.OBSERVACAO")
        .arg(BlocoIcmsDescontadoOrgaoPublico(), BlocoTributacaoSaida(), BlocoGruposIcmsSaida(),
             BlocoGruposIcmsDevolucaoCliente());
}

} // namespace ne::edoc::nfe_texto
