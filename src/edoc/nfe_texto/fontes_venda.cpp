// Sales invoices: an exit note of a load list, sold to a client on an
// order, delivered where the order says, carried on the load list's truck
// and billed on the note's or the order's receivable titles.
#include "edoc/nfe_texto/fontes_comuns.h"
#include "edoc/nfe_texto/fontes_nfe.h"

namespace ne::edoc::nfe_texto {
namespace venda {

// Amounts as the remarks print them: comma decimals, point thousands.
QString Valor(const QString& coluna)
{
    return QStringLiteral("TO_CHAR(%1, 'FM999G999G999G990D00')").arg(coluna);
}

// A product line is sold by the unit for products counted in units, else by
// its weight.
QString QuantidadeVendida(const QString& item, const QString& produto)
{
    return QStringLiteral("CASE WHEN %2.TIPO_UNIDADE_MEDIDA = 'U' THEN %1.QUANTIDADE ELSE NVL(%1.PESO, %1.QUANTIDADE) END")
        .arg(item, produto);
}

QString ValorProduto(const QString& item, const QString& produto)
{
    return QStringLiteral("ROUND(%1 * (%2.VALOR_UNITARIO - %2.VALOR_UNITARIO * NVL(%2.PERCENTUAL_DESCONTO, 0) / 100), 2)")
        .arg(QuantidadeVendida(item, produto), item);
}

// Each piece of the remarks ends its own sentence; line breaks would break
// the emitter's record. A producer plant under federal inspection opens
// them naming who produced the goods.
QString Observacoes()
{
    return QStringLiteral(R"(NVL(TRIM(REPLACE(REPLACE(
           CASE WHEN PPN.CNPJ IS NOT NULL AND TRIM(EMP.SIF) IS NOT NULL
                THEN 'MERCADORIA PRODUZIDA POR ' || NVL(TRIM(PPN.NOME_PRODUTOR), EMP.RAZAO_SOCIAL) || ' SIF ' ||
                     TRIM(EMP.SIF) || '. ' END ||
           CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN 'País destino: ' || UPPER(PA.DESCRICAO) || '. ' END ||
           'Romaneio: ' || TO_CHAR(NS.SEQUENCIAL_ROMANEIO) || '. ' ||
           CASE WHEN PED.SEQUENCIAL_PEDIDO IS NOT NULL THEN 'Nro pedido: ' || TO_CHAR(PED.SEQUENCIAL_PEDIDO) || '. ' END ||
           CASE WHEN PED.ORDEM_CARREGAMENTO IS NOT NULL THEN 'Seq.: ' || TO_CHAR(PED.ORDEM_CARREGAMENTO) || '. ' END ||
           CASE WHEN TRIM(MOT.NOME) IS NOT NULL THEN 'Motorista: ' || TRIM(MOT.NOME) || '. ' END ||
           CASE WHEN NVL(NS.VALOR_FRETE, 0) > 0 AND (P.EXIBE_VALOR_FRETE_NFE <> 0 OR P.IMPRIME_ICMS_FRETE_NOTA = 1) THEN
                CASE WHEN P.EXIBE_VALOR_FRETE_NFE <> 0 THEN 'Valor frete: ' || %1 END ||
                CASE WHEN P.IMPRIME_ICMS_FRETE_NOTA = 1
                     THEN ' Base Cálculo Frete: ' || %1 || ' Valor ICMS frete: ' || %2 || ' Aliq.: ' || %3 END || '. '
           END ||
           CASE WHEN TRIM(ROM.NUMERO_LACRE) IS NOT NULL THEN 'Nro lacre: ' || TRIM(ROM.NUMERO_LACRE) || '. ' END ||
           CASE WHEN TRIM(NS.OBSERVACOES_CORPO) IS NOT NULL THEN TRIM(NS.OBSERVACOES_CORPO) || '. ' END ||
           CASE WHEN CAT.VALIDA_SUFRAMA = 1 AND TRIM(CL.SUFRAMA) IS NOT NULL AND CL.DATA_VALIDADE_SUFRAMA >= NS.DATA_EMISSAO
                THEN 'Cadastro SUFRAMA nro: ' || TRIM(CL.SUFRAMA) || ' Validade: ' ||
                     TO_CHAR(CL.DATA_VALIDADE_SUFRAMA, 'DD/MM/YYYY') || '. ' END ||
           CASE WHEN P.UTILIZA_SELO_FISCAL = 1 AND TRIM(NS.NUMERO_SELO_FISCAL) IS NOT NULL
                THEN 'Esta NF-e acompanha selo fiscal nro. ' || TRIM(NS.NUMERO_SELO_FISCAL) || '. ' END ||
           CASE WHEN TRIM(NS.OBSERVACOES_ADICIONAIS) IS NOT NULL THEN TRIM(NS.OBSERVACOES_ADICIONAIS) || '. ' END,
           CHR(13), ''), CHR(10), '')), ' ') AS "infCpl")")
        .arg(Valor(QStringLiteral("NS.VALOR_FRETE")),
             Valor(QStringLiteral("ROUND(NS.VALOR_FRETE * NVL(P.ALIQUOTA_FRETE, 0) / 100, 2)")),
             Valor(QStringLiteral("NVL(P.ALIQUOTA_FRETE, 0)")));
}

// The place the order delivers to; a foreign client's is abroad.
QString ColunasLocalEntrega()
{
    return QStringLiteral(R"(PED.ID_LOCAL_ENTREGA AS "SEQUENCIAL_LOCAL_ENTREGA",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN ' '
            ELSE LPAD(NVL(VORNA.SO_NUMERO(NVL(CL.CGC, ENT.CPF_CNPJ)), '0'),
                      CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN 14 ELSE 11 END, '0') END AS "CNPJentr",
       NVL(LE.ENDERECO, ' ') AS "xLgrentr",
       NVL(LE.NUMERO, 'SN') AS "nroentr",
       ' ' AS "xCplentr",
       NVL(LE.BAIRRO, ' ') AS "xBairroentr",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN '9999999' ELSE NVL(TO_CHAR(CID_ENT.CODIGO_CIDADE), ' ') END AS "cMunentr",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN 'Exterior'
            ELSE NVL(INITCAP(TRIM(NVL(CID_ENT.NOME, LE.CIDADE))), ' ') END AS "xMunentr",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN 'EX' ELSE NVL(NVL(CID_ENT.UF, LE.UF), ' ') END AS "UFentr")");
}

// The load list is required: a note without one is not a sale of this
// kind and gives no row. A carrier named without a CNPJ is replaced by who
// pays the freight.
QString SqlCabecalho()
{
    const QString pagadorNoLugar = QStringLiteral(
        "CASE WHEN TR.SEQUENCIAL_TRANSPORTADORA IS NOT NULL "
        "AND NVL(LENGTH(LTRIM(VORNA.SO_NUMERO(TR.CGC), '0')), 0) = 0 THEN NS.TIPO_FRETE END");
    return (QStringLiteral(R"(SELECT %1,
       %2,
       %3,
       NS.SEQUENCIAL_ROMANEIO AS "SEQUENCIAL_ROMANEIO",
       %4,
       NVL(TO_CHAR(CP.TIPO_CONDICAO), '0') AS "indPag",
       '1' AS "finNFe",
       TO_CHAR(NVL((SELECT SUM(%5) FROM VORNA_VEN.ITEM_SAIDA_PRODUTO IV
                      JOIN VORNA_VEN.PRODUTO PV ON PV.SEQUENCIAL_PRODUTO = IV.SEQUENCIAL_PRODUTO
                     WHERE IV.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00') AS "vProd",
       CASE WHEN P.EXIBE_VALOR_FRETE_NFE = 0 THEN ' '
            ELSE TO_CHAR(NVL(NS.VALOR_FRETE, 0), 'FM999999999999990.00') END AS "vFrete",
       ' ' AS "vSeg",
       '0.00' AS "vDesc",
       ' ' AS "vII",
       '0.00' AS "vOutro",
       CASE WHEN NS.TIPO_FRETE = 'C' THEN '0' ELSE '1' END AS "modFrete",
       NS.SEQUENCIAL_TRANSPORTADORA AS "SEQUENCIAL_TRANSPORTADORA",
       %6,
       NVL(REPLACE(REPLACE(REPLACE(ROM.PLACA_VEICULO, ' ', ''), '-', ''), '.', ''), ' ') AS "placa",
       NVL(ROM.UF_PLACA, ' ') AS "UF_placa",
       ' ' AS "RNTC",
)") + VolumesNotaSaida() + QStringLiteral(R"(
       NVL(TRIM(ROM.NUMERO_LACRE), ' ') AS "nLacre",
       %7
  FROM VORNA_MAT.NOTA_SAIDA NS
  %8
  LEFT JOIN VORNA_VEN.PLANTA_PRODUTORA_NFE PPN ON PPN.CNPJ = VORNA.SO_NUMERO(EMP.CGC)
  JOIN VORNA_VEN.ROMANEIO ROM ON ROM.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO
  LEFT JOIN VORNA_VEN.PEDIDO PED ON PED.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
  LEFT JOIN VORNA_VEN.CATEGORIA_PEDIDO CAT
    ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(PED.SEQUENCIAL_CATEGORIA_PEDIDO, NS.SEQUENCIAL_CATEGORIA_PEDIDO)
  LEFT JOIN VORNA_VEN.CONDICAO_PAGAMENTO CP ON CP.ID_CONDICAO_PAGAMENTO = PED.ID_CONDICAO_PAGAMENTO
  LEFT JOIN VORNA_RH.FUNCIONARIO MOT ON MOT.CODIGO_FUNCIONARIO = ROM.CODIGO_MOTORISTA
  %9
  LEFT JOIN VORNA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = PED.ID_LOCAL_ENTREGA
  LEFT JOIN VORNA_FIN.CEP CEP_ENT ON CEP_ENT.CEP = LE.CEP
  LEFT JOIN VORNA_FIN.CIDADE CID_ENT ON CID_ENT.CODIGO_CIDADE = CEP_ENT.CODIGO_CIDADE
  LEFT JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = NS.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.ENTIDADE ENT_TR ON ENT_TR.ID_ENTIDADE = TR.ID_ENTIDADE
 WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = :CHAVE_LISTA)
   AND (ENT.TIPO_ENTIDADE = 'E' OR CID_DEST.CODIGO_CIDADE IS NOT NULL)
 ORDER BY NS.NOTA_SAIDA)"))
        .arg(ColunasNotaSaida(), ColunasEmpresa(), ColunasDestinatarioCliente(), ColunasLocalEntrega(),
             ValorProduto(QStringLiteral("IV"), QStringLiteral("PV")), ColunasTransportador(pagadorNoLugar),
             Observacoes(), JuncaoEmpresa(QStringLiteral("NS.CODIGO_EMPRESA")),
             JuncaoDestinatarioCliente(QStringLiteral("NS")));
}

// A foreign client reads the export description; a price below the fiscal
// guideline of the configured list-price table is declared on the item. A
// note without ICMS has no ICMS base; the base reduction is written also
// when 0, except in homologation or for situation 90.
QString SqlItens()
{
    const QString quantidade = QStringLiteral(
        "CASE WHEN PRD.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE ELSE NVL(LT.PESO, NVL(I.PESO, I.QUANTIDADE)) END");
    const QString reducaoBase = QStringLiteral(
        "CASE WHEN NVL(I.REDUCAO_ICMS, 0) = 0 AND (NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) = 2 "
        "OR SUBSTR(LPAD(I.SITUACAO_TRIBUTARIA_ICMS, 3, '0'), 2, 2) = '90') THEN ' ' "
        "ELSE TO_CHAR(NVL(I.REDUCAO_ICMS, 0), 'FM99990.00') END");
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.SEQUENCIAL_ITEM_SAIDA_PRODUTO AS "SEQUENCIAL_ITEM",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_ITEM_SAIDA_PRODUTO)) AS "nItem",
       CASE WHEN I.VALOR_UNITARIO < PAUTA.PRECO
            THEN 'Pauta Fiscal: Prod.: ' || NVL(PRD.CODIGO_PRODUTO, TO_CHAR(PRD.SEQUENCIAL_PRODUTO)) || ' Valor Pauta: ' ||
                 TO_CHAR(PAUTA.PRECO, 'FM99999999990.00')
            ELSE ' ' END AS "infAdProd",
       NVL(PRD.CODIGO_PRODUTO, TO_CHAR(PRD.SEQUENCIAL_PRODUTO)) AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(CASE WHEN CL.UF = 'EX' THEN NVL(PRD.DESC_EXPORTACAO, PRD.DESCRICAO)
                            ELSE NVL(PRD.DESCRICAO_FATURAMENTO, PRD.DESCRICAO) END ||
                       ' (' || TO_CHAR(I.QUANTIDADE, 'FM999999999990.000') || ')', 1, 120)), ' ') AS "xProd",
       ' ' AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE(I.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0'), ' ') AS "CFOP",
       NVL(NVL(I.CODIGO_UNIDADE_MEDIDA, PRD.UNIDADE), ' ') AS "uCom",
       NVL(TO_CHAR(%2, 'FM999999999990.0000'), ' ') AS "qCom",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       NVL(TO_CHAR(%3, 'FM999999999999990.00'), ' ') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(NVL(I.CODIGO_UNIDADE_MEDIDA, PRD.UNIDADE), ' ') AS "uTrib",
       NVL(TO_CHAR(%2, 'FM999999999990.0000'), ' ') AS "qTrib",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       ' ' AS "vDesc",
       CASE WHEN NVL(VORNA_FIS.VALOR_ICMS(NS.SEQUENCIAL_NOTA_SAIDA), 0) = 0 THEN '0.00'
            ELSE NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') END AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I
  JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_VEN.PRODUTO PRD ON PRD.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
  LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
  LEFT JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = NS.CODIGO_EMPRESA
  LEFT JOIN (SELECT L.SEQUENCIAL_ITEM_SAIDA_PRODUTO, SUM(L.PESO) AS PESO FROM VORNA_VEN.ITEM_SAIDA_PRODUTO_LOTE L
              GROUP BY L.SEQUENCIAL_ITEM_SAIDA_PRODUTO) LT
    ON LT.SEQUENCIAL_ITEM_SAIDA_PRODUTO = I.SEQUENCIAL_ITEM_SAIDA_PRODUTO
  CROSS JOIN VORNA.CONFIG_VORNA CV
  LEFT JOIN (SELECT TP.ID_TABELA_PRECO, TP.SEQUENCIAL_PRODUTO, MAX(TP.PRECO) AS PRECO FROM VORNA_VEN.ITEM_TABELA_PRECO TP
              WHERE TP.PRECO > 0 GROUP BY TP.ID_TABELA_PRECO, TP.SEQUENCIAL_PRODUTO) PAUTA
    ON PAUTA.ID_TABELA_PRECO = CV.TABELA_PAUTA AND PAUTA.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
 WHERE I.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA)")
                                .arg(ColunasImpostoItem(reducaoBase, QStringLiteral("I.MODALIDADE_ICMS_ST IS NULL")),
                                     quantidade, ValorProduto(QStringLiteral("I"), QStringLiteral("PRD"))),
                            QStringLiteral("X.\"SEQUENCIAL_ITEM\""));
}

} // namespace venda

FontesTipoNFe FontesVenda()
{
    using namespace venda;
    FontesTipoNFe fontes{SqlCabecalho(), SqlItens(), SqlListagemNotaSaidaCliente(), {}, SqlTitulosNotaSaida(),
                         SqlInformacoesAdicionais(), true};
    fontes.venda = true;
    return fontes;
}

} // namespace ne::edoc::nfe_texto
