// Standalone exit notes, typed item by item rather than drawn from a load
// list; a complementary note (its category says so) names the note it
// complements. Sold on terms, they carry their receivable titles as bill.
#include "edoc/nfe_texto/fontes_comuns.h"
#include "edoc/nfe_texto/fontes_nfe.h"

namespace ne::edoc::nfe_texto {
namespace nota_avulsa {

QString SqlCabecalho()
{
    return (QStringLiteral(R"(SELECT %1,
       %2,
       %3,
       NVL(TO_CHAR(CP.TIPO_CONDICAO), '0') AS "indPag",
       CASE WHEN CAT.NOTA_COMPLEMENTO = 1 THEN '2' ELSE '1' END AS "finNFe",
       TO_CHAR(NVL((SELECT SUM(IV.VALOR_TOTAL) FROM VORNA_MAT.ITEM_NOTA_SERVICO IV
                     WHERE IV.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00') AS "vProd",
       CASE WHEN P.EXIBE_VALOR_FRETE_NFE = 0 THEN ' '
            ELSE TO_CHAR(NVL(NS.VALOR_FRETE, 0), 'FM999999999999990.00') END AS "vFrete",
       ' ' AS "vSeg",
       TO_CHAR(NVL((SELECT SUM(DS.VALOR) FROM VORNA_MAT.NOTA_SAIDA_DESCONTO DS
                     WHERE DS.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00') AS "vDesc",
       ' ' AS "vII",
       '0.00' AS "vOutro",
       CASE WHEN NS.TIPO_FRETE = 'C' THEN '0' ELSE '1' END AS "modFrete",
       NS.SEQUENCIAL_TRANSPORTADORA AS "SEQUENCIAL_TRANSPORTADORA",
       %4,
       NVL(REPLACE(REPLACE(REPLACE(NS.PLACA_VEICULO, ' ', ''), '-', ''), '.', ''), ' ') AS "placa",
       NVL(NS.UF_PLACA, ' ') AS "UF_placa",
       ' ' AS "RNTC",
)") + VolumesNotaSaida() + QStringLiteral(R"(
       ' ' AS "nLacre",
       NVL(TRIM(REPLACE(REPLACE(REPLACE(
           CASE WHEN P.EXIBE_VALOR_FRETE_NFE <> 0 AND NVL(NS.VALOR_FRETE, 0) > 0
                THEN 'Vlr frete: ' || REPLACE(TO_CHAR(NS.VALOR_FRETE, 'FM999999999990.00'), '.', ',') || '. ' END ||
           CASE WHEN TRIM(NS.OBSERVACOES_CORPO) IS NOT NULL THEN TRIM(NS.OBSERVACOES_CORPO) || '. ' END ||
           CASE WHEN TRIM(NS.OBSERVACOES_ADICIONAIS) IS NOT NULL THEN TRIM(NS.OBSERVACOES_ADICIONAIS) || '. ' END,
           CHR(13), ''), CHR(10), ''), CHR(9), '')), ' ') AS "infCpl"
  FROM VORNA_MAT.NOTA_SAIDA NS
  %5
  %6
  LEFT JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = NS.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.ENTIDADE ENT_TR ON ENT_TR.ID_ENTIDADE = TR.ID_ENTIDADE
  LEFT JOIN VORNA_VEN.CONDICAO_PAGAMENTO CP ON CP.ID_CONDICAO_PAGAMENTO = NS.ID_CONDICAO_PAGAMENTO
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_SAIDA CAT ON CAT.SEQUENCIAL_CATEGORIA_NOTA_SAIDA = NS.SEQUENCIAL_CATEGORIA_NOTA_SAIDA
 WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = :CHAVE_LISTA)
   AND (ENT.TIPO_ENTIDADE = 'E' OR CID_DEST.CODIGO_CIDADE IS NOT NULL)
 ORDER BY NS.NOTA_SAIDA)"))
        .arg(ColunasNotaSaida(), ColunasEmpresa(), ColunasDestinatarioCliente(true), ColunasTransportador(),
             JuncaoEmpresa(QStringLiteral("NS.CODIGO_EMPRESA")), JuncaoDestinatarioCliente(QStringLiteral("NS"), true));
}

// An item without a product of the company is named by the note's
// operation; an item sold by weight takes its weight as quantity.
QString SqlItens()
{
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.SEQUENCIAL_ITEM_NOTA_SERVICO AS "SEQUENCIAL_ITEM",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_ITEM_NOTA_SERVICO)) AS "nItem",
       ' ' AS "infAdProd",
       NVL(TRIM(I.CODIGO_PRODUTO), 'CFOP' || LPAD(REPLACE(NS.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0')) AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(I.DESCRICAO || ' (' || TO_CHAR(I.QUANTIDADE, 'FM999999999990.000') || ')', 1, 120)), ' ')
           AS "xProd",
       ' ' AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE(NVL(I.CODIGO_NATUREZA_OPERACAO, NS.CODIGO_NATUREZA_OPERACAO), '.', ''), 4, '0'), ' ')
           AS "CFOP",
       NVL(PRD.CODIGO_UNIDADE_PESO, NVL(I.UNIDADE, 'UN')) AS "uCom",
       NVL(TO_CHAR(CASE WHEN NVL(PRD.CODIGO_UNIDADE_PESO, NVL(I.UNIDADE, 'UN')) = 'KG' THEN I.PESO
                        ELSE I.QUANTIDADE END, 'FM999999999990.0000'), ' ') AS "qCom",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       NVL(TO_CHAR(I.VALOR_TOTAL, 'FM999999999999990.00'), ' ') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(PRD.CODIGO_UNIDADE_PESO, NVL(I.UNIDADE, 'UN')) AS "uTrib",
       NVL(TO_CHAR(CASE WHEN NVL(PRD.CODIGO_UNIDADE_PESO, NVL(I.UNIDADE, 'UN')) = 'KG' THEN I.PESO
                        ELSE I.QUANTIDADE END, 'FM999999999990.0000'), ' ') AS "qTrib",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       CASE WHEN NVL(I.DESCONTO, 0) = 0 THEN ' ' ELSE TO_CHAR(I.DESCONTO, 'FM999999999999990.00') END AS "vDesc",
       NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_MAT.ITEM_NOTA_SERVICO I
  JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN VORNA_VEN.PRODUTO PRD ON PRD.CODIGO_PRODUTO = I.CODIGO_PRODUTO
  CROSS JOIN VORNA.CONFIG_VORNA CV
 WHERE I.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA)")
                                .arg(ColunasImpostoItem()),
                            QStringLiteral("X.\"SEQUENCIAL_ITEM\""));
}

// The note a complementary note complements, and the cattle-purchase entry
// notes of the settlements this note gives animals back for: the company's
// own producer notes under its CNPJ, a legal person's under the supplier's.
QString SqlReferenciadas()
{
    return QStringLiteral(R"(SELECT NVL(TRIM(REF.CHAVE_ACESSO), ' ') AS "refNFe",
       NVL(VORNA.CODIGO_UF_IBGE(EMP.UF), ' ') AS "cUF",
       NVL(TO_CHAR(REF.DATA_EMISSAO, 'YYMM'), ' ') AS "AAMM",
       LPAD(NVL(VORNA.SO_NUMERO(EMP.CGC), '0'), 14, '0') AS "CNPJ",
       '01' AS "mod",
       NVL(VORNA.SO_NUMERO(REF.SERIE), '0') AS "serie",
       TO_CHAR(REF.NOTA_SAIDA) AS "nNF",
       REF.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL",
       'C' AS "tipo",
       ' Nota fiscal Nro. ' || TO_CHAR(REF.NOTA_SAIDA) || ' emitida em: ' || TO_CHAR(REF.DATA_EMISSAO, 'DD/MM/YYYY')
           AS "observacao"
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_MAT.NOTA_SAIDA REF ON REF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL_REFERENCIA
  JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = REF.CODIGO_EMPRESA
 WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
UNION ALL
SELECT NVL(TRIM(NE.CHAVE_ACESSO_NFE), ' ') AS "refNFe",
       NVL(VORNA.CODIGO_UF_IBGE(CASE WHEN ANF.TIPO_NOTA = 'F' THEN FO.UF ELSE EMP.UF END), ' ') AS "cUF",
       NVL(TO_CHAR(NE.DATA_EMISSAO, 'YYMM'), ' ') AS "AAMM",
       LPAD(NVL(VORNA.SO_NUMERO(CASE WHEN ANF.TIPO_NOTA = 'F' THEN FO.CGC ELSE EMP.CGC END), '0'), 14, '0') AS "CNPJ",
       '01' AS "mod",
       NVL(VORNA.SO_NUMERO(NE.SERIE), '0') AS "serie",
       TO_CHAR(NE.NOTA_ENTRADA) AS "nNF",
       NE.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL",
       'D' AS "tipo",
       ' Nota fiscal Nro. ' || TO_CHAR(NE.NOTA_ENTRADA) || ' emitida em: ' || TO_CHAR(NE.DATA_EMISSAO, 'DD/MM/YYYY')
           AS "observacao"
  FROM VORNA_PEC.ACERTO AC
  JOIN VORNA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.ID_ACERTO = AC.ID_ACERTO AND ANF.TIPO_NOTA IN ('F', 'P')
  JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = ANF.SEQUENCIAL_NOTA_ENTRADA
  JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NE.CODIGO_EMPRESA
  LEFT JOIN VORNA_MAT.FORNECEDOR FO ON FO.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR
 WHERE AC.SEQ_NOTA_SAIDA_DEVOLUCAO = :SEQUENCIAL_NOTA
 ORDER BY 9, 7)");
}

} // namespace nota_avulsa

// The receivable titles of the note or of its order, each valued in reais
// by its index at the issue date; the bill's number is the note's. The
// titles of representatives paid on the sale's result are theirs, not the
// client's, and stay off the bill. A collection type that prints the first
// due date shows it also after the title was extended.
QString SqlTitulosNotaSaida()
{
    const QString valor = QStringLiteral(
        "ROUND(%1.VALOR * NVL(VORNA_FIN.VALOR_INDICE(%1.CODIGO_INDICE, %2.DATA_EMISSAO), 1), 2)");
    const QString daNota = QStringLiteral(
        "%1.SEQUENCIAL_TITULO_RECEBER IN (SELECT R.SEQUENCIAL_TITULO_RECEBER "
        "FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R WHERE R.SEQUENCIAL_NOTA_SAIDA = %2.SEQUENCIAL_NOTA_SAIDA "
        "OR (NVL(%2.SEQUENCIAL_PEDIDO, 0) > 0 AND R.SEQUENCIAL_PEDIDO = %2.SEQUENCIAL_PEDIDO)) "
        "AND NOT EXISTS (SELECT 1 FROM VORNA_FIN.REPRESENTANTE RP "
        "JOIN VORNA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = RP.ID_TIPO_COMISSAO "
        "WHERE RP.CODIGO_REPRESENTANTE = %1.CODIGO_REPRESENTANTE AND TC.COMPOSICAO = 'R')");
    return QStringLiteral(R"(SELECT TO_CHAR(NS.NOTA_SAIDA) AS "NFAT",
       TO_CHAR(TOT.VORIG, 'FM999999999999990.00') AS "VORIG",
       CASE WHEN ROUND(TOT.VORIG * TOT.PDESC / 100, 2) = 0 THEN ' '
            ELSE TO_CHAR(ROUND(TOT.VORIG * TOT.PDESC / 100, 2), 'FM999999999999990.00') END AS "VDESC",
       TO_CHAR(TOT.VORIG - ROUND(TOT.VORIG * TOT.PDESC / 100, 2), 'FM999999999999990.00') AS "VLIQ",
       NVL(T.NUMERO_TITULO, ' ') AS "NDUP",
       NVL(TO_CHAR(CASE WHEN EC.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN NVL(T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO)
                        ELSE T.DATA_VENCIMENTO END, 'YYYY-MM-DD'), ' ') AS "DVENC",
       TO_CHAR(%1, 'FM999999999999990.00') AS "VDUP"
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_FIN.TITULO_RECEBER T ON %3
  LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA
  CROSS JOIN (SELECT NVL(SUM(%2), 0) AS VORIG, NVL(SUM(TT.DESCONTO), 0) AS PDESC
                FROM VORNA_MAT.NOTA_SAIDA NT
                JOIN VORNA_FIN.TITULO_RECEBER TT ON %4
               WHERE NT.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA) TOT
 WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
 ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO)")
        .arg(valor.arg(QStringLiteral("T"), QStringLiteral("NS")), valor.arg(QStringLiteral("TT"), QStringLiteral("NT")),
             daNota.arg(QStringLiteral("T"), QStringLiteral("NS")), daNota.arg(QStringLiteral("TT"), QStringLiteral("NT")));
}

QString SqlListagemNotaSaidaCliente()
{
    return QStringLiteral(R"(SELECT TO_CHAR(NS.NOTA_SAIDA, 'FM000000000') AS "NOTA",
       LPAD(NVL(NS.SERIE, ' '), 3, '0') AS "SERIE",
       SUBSTR(TO_CHAR(CL.CODIGO_CLIENTE) || ' - ' || CL.RAZAO_SOCIAL, 1, 40) AS "DESTINATARIO"
  FROM VORNA_MAT.NOTA_SAIDA NS
  LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
 WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
 ORDER BY 2, 1)");
}

FontesTipoNFe FontesNotaAvulsa()
{
    using namespace nota_avulsa;
    return {SqlCabecalho(), SqlItens(), SqlListagemNotaSaidaCliente(), SqlReferenciadas(), SqlTitulosNotaSaida(),
            SqlInformacoesAdicionais(), true};
}

} // namespace ne::edoc::nfe_texto
