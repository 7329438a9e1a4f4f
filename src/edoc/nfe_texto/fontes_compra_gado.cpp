// Cattle purchases: the company's own entry note that buys a producer's
// animals, written from the settlement that closed the purchase order: the
// producer and property as recipient, the settlement's transport, the
// species bought as items, the order's weighings as weights, and in the
// remarks the deductions, the ICMS group's remark of the purchase, the
// producer notes the animals came on and the settlement's payments.
#include "edoc/nfe_texto/fontes_comuns.h"
#include "edoc/nfe_texto/fontes_entrada_suprimento.h"
#include "edoc/nfe_texto/fontes_nfe.h"

namespace ne::edoc::nfe_texto {
namespace compra_gado {

// Amounts as the remarks print them: comma decimals, point thousands.
QString Valor(const QString& coluna)
{
    // FM drops the padding, and the 0 before D keeps a digit in front of the decimals: 0.5 prints
    // as 0,50 and 1234.5 as 1.234,50. G and D take their characters from the session's
    // NLS_NUMERIC_CHARACTERS, so the comma and the point depend on the connection being set to
    // ',.'. The mask has twelve places before the decimals; a larger amount prints as # signs, and
    // a null stays null.
    return QStringLiteral("TO_CHAR(%1, 'FM999G999G999G990D00')").arg(coluna);
}

// The producer is a legal person when he registered a CNPJ of his own or
// sells as a company; a foreign supplier is reached at his own address
// abroad.
QString ColunasProdutor()
{
    // TAG_E02_03 and CNPJdest test the same two conditions and must change together: '02' goes
    // with 14 digits, '03' with 11. PEC comes from an outer join, so a supplier with no livestock
    // record has a null POSSUI_CNPJ and is judged by TIPO_ENTIDADE alone. The number follows the
    // address: when the property has no ENDERECO, both come from ENT. The country tests wrap F.UF
    // in NVL because a null compared with 'EX' is neither true nor false, and a domestic supplier
    // without a state would otherwise miss the Brazilian default.
    return QStringLiteral(R"(ENT.TIPO_ENTIDADE AS "TIPO_DEST",
       NVL(TRIM(SUBSTR(ENT.NOME, 1, 60)), ' ') AS "xNomedest",
       NVL(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NULL
                THEN VORNA.COMPLETAR_IE(ENT.RG_INSCRICAO, ENT.UF, ENT.TIPO_ENTIDADE)
                ELSE VORNA.COMPLETAR_IE(PR.INSCRICAO_PRODUTOR, NVL(CID_DEST.UF, ENT.UF), 'P') END, ' ') AS "IEdest",
       ' ' AS "ISUF",
       CASE WHEN PEC.POSSUI_CNPJ = 1 OR ENT.TIPO_ENTIDADE = 'J' THEN '02' ELSE '03' END AS "TAG_E02_03",
       CASE WHEN PEC.POSSUI_CNPJ = 1 THEN LPAD(NVL(VORNA.SO_NUMERO(NVL(PEC.CNPJ, ENT.CPF_CNPJ)), '0'), 14, '0')
            WHEN ENT.TIPO_ENTIDADE = 'J' THEN LPAD(NVL(VORNA.SO_NUMERO(ENT.CPF_CNPJ), '0'), 14, '0')
            ELSE LPAD(NVL(VORNA.SO_NUMERO(NVL(PEC.CPF_CNPJ, ENT.CPF_CNPJ)), '0'), 11, '0') END AS "CNPJdest",
       NVL(CASE WHEN F.UF = 'EX' THEN ENT.ENDERECO ELSE NVL(PR.ENDERECO, ENT.ENDERECO) END, ' ') AS "xLgrdest",
       NVL(CASE WHEN F.UF = 'EX' OR PR.ENDERECO IS NULL THEN ENT.NUMERO ELSE PR.NUMERO END, 'SN') AS "nrodest",
       ' ' AS "xCpldest",
       NVL(CASE WHEN F.UF = 'EX' THEN ENT.BAIRRO ELSE NVL(PR.BAIRRO, ENT.BAIRRO) END, ' ') AS "xBairrodest",
       CASE WHEN F.UF = 'EX' THEN '9999999' ELSE TO_CHAR(CID_DEST.CODIGO_CIDADE) END AS "cMundest",
       CASE WHEN F.UF = 'EX' THEN 'EXTERIOR' ELSE NVL(INITCAP(TRIM(NVL(CID_DEST.NOME, ENT.CIDADE))), ' ') END
           AS "xMundest",
       CASE WHEN F.UF = 'EX' THEN 'EX' ELSE NVL(NVL(CID_DEST.UF, ENT.UF), ' ') END AS "UFdest",
       NVL(REPLACE(CASE WHEN F.UF = 'EX' THEN ENT.CEP ELSE NVL(PR.CEP, ENT.CEP) END, '-', ''), ' ') AS "CEPdest",
       CASE WHEN NVL(F.UF, ' ') <> 'EX' OR PA.ID_PAIS IS NULL THEN '1058' ELSE NVL(TO_CHAR(PA.CODIGO_BACEN), ' ') END
           AS "cPaisdest",
       CASE WHEN NVL(F.UF, ' ') <> 'EX' OR PA.ID_PAIS IS NULL THEN 'BRASIL' ELSE NVL(UPPER(PA.DESCRICAO), ' ') END
           AS "xPaisdest",
       NVL(%1, ' ') AS "fonedest")")
        .arg(Fone(QStringLiteral("NVL(PR.TELEFONE, ENT.FONE)")));
}

// The deductions and the ICMS received at origin the settlement states,
// then the note's own additional remarks.
QString ObservacoesDoAcerto()
{
    // Each CASE has no ELSE, and Oracle joins a null as nothing, so an amount that is zero or
    // missing leaves no trace. With a discount of 150, no other deduction and the remark 'Lote 7',
    // the text is 'Desconto: 150,00. Lote 7'. Line breaks are taken out of the note's remark to
    // keep the result on one line. The '% : ' survives arg() because a percent sign followed by a
    // space is not a place marker. The query around it must supply the aliases AC, FR and NE.
    return QStringLiteral(R"(NVL(TRIM(
           CASE WHEN NVL(AC.VALOR_DESCONTO, 0) > 0 THEN 'Desconto: ' || %1 || '. ' END ||
           CASE WHEN FR.ID_FUNRURAL IS NOT NULL AND NVL(AC.VALOR_FUNRURAL, 0) > 0
                THEN FR.DESCRICAO || ' ' || TO_CHAR(FR.ALIQUOTA_PESSOA_FISICA, 'FM990D00') || '% : ' || %2 || '. ' END ||
           CASE WHEN NVL(AC.VALOR_ICMS_ORIGEM, 0) > 0 THEN 'ICMS rec. na origem: ' || %3 || '. ' END ||
           REPLACE(REPLACE(TRIM(NE.OBSERVACOES_ADICIONAIS), CHR(13), ''), CHR(10), '')), ' '))")
        .arg(Valor(QStringLiteral("AC.VALOR_DESCONTO")), Valor(QStringLiteral("AC.VALOR_FUNRURAL")),
             Valor(QStringLiteral("AC.VALOR_ICMS_ORIGEM")));
}

// The header query is put together from the shared column lists and this kind's own producer and
// remark columns. Its result carries SEQUENCIAL_NOTA and CODIGO_EMPRESA, the names under which the
// item and remark queries take their bind values, so those aliases and binds have to stay in step.
QString SqlCabecalho()
{
    // The animals weighed for the purchase order, else the note's weights.
    const auto pesagens = [](const char* coluna) {
        // SUM over no rows gives null, so a settlement without a purchase order, or an order never
        // weighed, falls through to the note's own column. The same name fills both markers, so it
        // must exist in PESAGEM_GADO and in NOTA_ENTRADA.
        return QStringLiteral("NVL((SELECT SUM(PG.%1) FROM VORNA_PEC.PESAGEM_GADO PG "
                              "WHERE PG.ID_ORDEM_COMPRA_GADO = AC.ID_ORDEM_COMPRA_GADO), NE.%1)")
            .arg(QLatin1String(coluna));
    };
    // The highest nature of the note's tax rows, with its name.
    const QString naturezaOperacao = QStringLiteral(
        "(SELECT MAX(TN.CODIGO_NATUREZA_OPERACAO) || ' ' || MAX(NOP.DESCRICAO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA TN "
        "JOIN VORNA_MAT.NATUREZA_OPERACAO NOP ON NOP.CODIGO_NATUREZA_OPERACAO = TN.CODIGO_NATUREZA_OPERACAO "
        "WHERE TN.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA AND TN.CODIGO_NATUREZA_OPERACAO = "
        "(SELECT MAX(TM.CODIGO_NATUREZA_OPERACAO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA TM "
        "WHERE TM.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA))");
    // The notes wanted are read from CLAUSULA_IN under :CHAVE_LISTA, so their numbers must be
    // stored there before this runs; an unknown key gives no rows. A note without a settlement
    // drops out through the inner joins, and the last condition drops a domestic producer whose
    // CEP leads to no city, while a foreign supplier passes without one. The shared column lists
    // rely on the aliases NE, EMP, P, CID_EMP, MD, TR and ENT_TR joined here. All seven pieces go
    // in with a single arg() call, so text already inserted is not searched for markers again.
    return QStringLiteral(R"(SELECT %1,
       %2,
       %3,
       AC.ID_ACERTO AS "ID_ACERTO",
       PR.ID_PROPRIEDADE_RURAL AS "ID_PROPRIEDADE_RURAL",
       AC.ID_ORDEM_COMPRA_GADO AS "ID_ORDEM_COMPRA_GADO",
       NVL(TO_CHAR(AC.INDICADOR_PAGAMENTO), '2') AS "indPag",
       '1' AS "finNFe",
       TO_CHAR(NVL(NE.VALOR_IPI, 0), 'FM999999999999990.00') AS "vIPI",
       CASE WHEN OC.TIPO_FRETE = 'C' THEN '0' ELSE '1' END AS "modFrete",
       AC.SEQUENCIAL_TRANSPORTADORA AS "SEQUENCIAL_TRANSPORTADORA",
       %4,
       NVL(REPLACE(REPLACE(REPLACE(AC.PLACA_VEICULO, ' ', ''), '-', ''), '.', ''), ' ') AS "placa",
       NVL(AC.UF_PLACA, ' ') AS "UF_placa",
       ' ' AS "RNTC",
       NVL(TO_CHAR(NVL((SELECT SUM(IE.QUANTIDADE) FROM VORNA_PEC.ITEM_ESPECIE_NOTA IE
                         WHERE IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA),
                       (SELECT SUM(ID.QUANTIDADE) FROM VORNA_PEC.ITEM_DESCRICAO_NOTA ID
                         WHERE ID.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA)), 'FM999999999999999'), ' ')
           AS "qVol",
       NVL((SELECT MIN(GE.DESCRICAO) FROM VORNA_PEC.ITEM_ESPECIE_NOTA IE
              JOIN VORNA_PEC.ESPECIE ES ON ES.ID_ESPECIE = IE.ID_ESPECIE
              JOIN VORNA_PEC.GRUPO_ESPECIE GE ON GE.ID_GRUPO_ESPECIE = ES.ID_GRUPO_ESPECIE
             WHERE IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA), ' ') AS "esp",
       ' ' AS "marca",
       ' ' AS "nVol",
       ' ' AS "nLacre",
       NVL(SUBSTR(TRIM(NE.OBSERVACOES), 1, 255), ' ') AS "infAdFisco",
       %5 AS "infCpl"
  FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA
  JOIN VORNA_PEC.ACERTO AC ON AC.ID_ACERTO = ANF.ID_ACERTO
  LEFT JOIN VORNA_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = AC.ID_ORDEM_COMPRA_GADO
  %6
  %7
  JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR
  JOIN VORNA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE
  LEFT JOIN VORNA_PEC.PECUARISTA PEC ON PEC.ID_ENTIDADE = ENT.ID_ENTIDADE
  LEFT JOIN VORNA_PEC.FUNRURAL FR ON FR.ID_FUNRURAL = PEC.ID_FUNRURAL
  LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = NE.ID_PROPRIEDADE_RURAL
  LEFT JOIN VORNA_FIS.PAIS PA ON PA.ID_PAIS = ENT.ID_PAIS
  LEFT JOIN VORNA_FIN.CEP CEP_DEST ON CEP_DEST.CEP = NVL(PR.CEP, ENT.CEP)
  LEFT JOIN VORNA_FIN.CIDADE CID_DEST ON CID_DEST.CODIGO_CIDADE = CEP_DEST.CODIGO_CIDADE
  LEFT JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = AC.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.ENTIDADE ENT_TR ON ENT_TR.ID_ENTIDADE = TR.ID_ENTIDADE
 WHERE NE.SEQUENCIAL_NOTA_ENTRADA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = :CHAVE_LISTA)
   AND (F.UF = 'EX' OR CID_DEST.CODIGO_CIDADE IS NOT NULL)
 ORDER BY NE.NOTA_ENTRADA)")
        .arg(ColunasNotaEntrada(QStringLiteral("EG"), naturezaOperacao,
                                PesosNotaEntrada(pesagens("PESO_LIQUIDO"), pesagens("PESO_BRUTO"))),
             ColunasEmpresa(true),
             ColunasProdutor(), ColunasTransportador(), ObservacoesDoAcerto(),
             JuncaoEmpresa(QStringLiteral("NE.CODIGO_EMPRESA")), JuncaoCategoriaEntrada());
}

// The species bought, by head unless the settlement priced them by weight.
QString SqlItens()
{
    // A null UNIDADE counts as 'CB', and the same test picks the quantity, so unit and quantity
    // agree: 20 animals weighing 9000 go out as 20.0000 in 'CB', or as 9000.0000 when another unit
    // is set. ROW_NUMBER uses the same key as the outer ORDER BY, which keeps nItem in step with
    // the order of the rows. CONFIG_VORNA is cross joined, so the query counts on it holding
    // exactly one row: none would remove the items and two would double them. LPAD restores a lost
    // leading zero, turning 1022990 into 01022990.
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.ID_ITEM_ESPECIE_NOTA AS "SEQUENCIAL_ITEM",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.ID_ITEM_ESPECIE_NOTA)) AS "nItem",
       ' ' AS "infAdProd",
       TO_CHAR(I.ID_ESPECIE) AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(ES.DESCRICAO, 1, 120)), ' ') AS "xProd",
       NVL(LPAD(REPLACE(I.CODIGO_NCM, '.', ''), 8, '0'), ' ') AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE(I.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0'), ' ') AS "CFOP",
       NVL(I.UNIDADE, 'CB') AS "uCom",
       NVL(TO_CHAR(CASE WHEN NVL(I.UNIDADE, 'CB') = 'CB' THEN I.QUANTIDADE ELSE I.PESO END, 'FM999999999990.0000'), ' ')
           AS "qCom",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       NVL(TO_CHAR(I.VALOR_TOTAL, 'FM999999999999990.00'), ' ') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(I.UNIDADE, 'CB') AS "uTrib",
       NVL(TO_CHAR(CASE WHEN NVL(I.UNIDADE, 'CB') = 'CB' THEN I.QUANTIDADE ELSE I.PESO END, 'FM999999999990.0000'), ' ')
           AS "qTrib",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       ' ' AS "vDesc",
       NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_PEC.ITEM_ESPECIE_NOTA I
  JOIN VORNA_PEC.ESPECIE ES ON ES.ID_ESPECIE = I.ID_ESPECIE
  CROSS JOIN VORNA.CONFIG_VORNA CV
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA)")
                                .arg(ColunasImpostoItem()),
                            QStringLiteral("X.\"SEQUENCIAL_ITEM\""));
}

// The remarks of the livestock parameters' ICMS group for the nature the
// note's return would take, then the producer notes the animals of this
// entry came on, as one total, then the settlement's payments by due date
// under their heading.
QString SqlNotasProdutorEPagamentos()
{
    // ORDEM puts the four parts in sequence, and the outer SELECT hides it and the date. Every
    // part tests :TPNF, so a value other than 'FE' yields no rows. An aggregate without GROUP BY
    // returns a row even over nothing; HAVING removes it, so no empty total is printed. DISTINCT
    // keeps a producer note from being added twice, and having the ID in it keeps equal values
    // apart: two notes of 5000 add up to 10.000,00. EXISTS limits the total to producer notes that
    // this entry's items name, and the heading to settlements that have payments.
    return QStringLiteral(R"(SELECT X.OBSERVACAO AS "OBSERVACAO" FROM (
SELECT 0 AS ORDEM, NE.DATA_EMISSAO AS DATA, TRIM(IG.OBSERVACAO) || '; ' AS OBSERVACAO
  FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_PEC.PARAMETROS PP ON PP.CODIGO_EMPRESA = NE.CODIGO_EMPRESA
  JOIN VORNA_VEN.ITEM_GRUPO_ICMS IG ON IG.SEQUENCIAL_GRUPO_ICMS = PP.SEQUENCIAL_GRUPO_ICMS
   AND IG.CODIGO_NATUREZA_OPERACAO = VORNA_MAT.NATUREZA_DEVOLUCAO(NE.SEQUENCIAL_NOTA_ENTRADA)
 WHERE :TPNF = 'FE'
   AND NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
   AND NE.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND TRIM(IG.OBSERVACAO) IS NOT NULL
UNION ALL
SELECT 1 AS ORDEM, NULL AS DATA,
       'Total NFP.: ' || %1 || ';' AS OBSERVACAO
  FROM (SELECT DISTINCT NFP.ID_NOTA_FISCAL_PRODUTOR, NFP.VALOR_TOTAL
          FROM VORNA_PEC.ACERTO_NOTA_FISCAL ANF
          JOIN VORNA_PEC.ACERTO AC ON AC.ID_ACERTO = ANF.ID_ACERTO
          JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = ANF.SEQUENCIAL_NOTA_ENTRADA
          JOIN VORNA_PEC.NOTA_FISCAL_PRODUTOR NFP ON NFP.ID_ORDEM_COMPRA_GADO = AC.ID_ORDEM_COMPRA_GADO
           AND NFP.ID_PROPRIEDADE_RURAL = NE.ID_PROPRIEDADE_RURAL
         WHERE :TPNF = 'FE'
           AND ANF.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
           AND NE.CODIGO_EMPRESA = :CODIGO_EMPRESA
           AND EXISTS (SELECT 1 FROM VORNA_PEC.ITEM_ESPECIE_NOTA IE
                        WHERE IE.SEQUENCIAL_NOTA_ENTRADA = ANF.SEQUENCIAL_NOTA_ENTRADA
                          AND IE.ID_NOTA_FISCAL_PRODUTOR = NFP.ID_NOTA_FISCAL_PRODUTOR)) T
HAVING COUNT(*) > 0
UNION ALL
SELECT 2 AS ORDEM, NULL AS DATA, ' Desdobramento da(s) NPR(s).:' AS OBSERVACAO
  FROM VORNA_PEC.ACERTO_NOTA_FISCAL ANF
 WHERE :TPNF = 'FE'
   AND ANF.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
   AND EXISTS (SELECT 1 FROM VORNA_PEC.ACERTO_FORMA_PAGAMENTO FP WHERE FP.ID_ACERTO = ANF.ID_ACERTO)
UNION ALL
SELECT 3 AS ORDEM, FP.DATA_VENCIMENTO AS DATA,
       ' Vlr.: ' || %2 || ' Venc.: ' || TO_CHAR(FP.DATA_VENCIMENTO, 'DD/MM/YYYY') || ';' AS OBSERVACAO
  FROM VORNA_PEC.ACERTO_NOTA_FISCAL ANF
  JOIN VORNA_PEC.ACERTO_FORMA_PAGAMENTO FP ON FP.ID_ACERTO = ANF.ID_ACERTO
 WHERE :TPNF = 'FE'
   AND ANF.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA) X
 ORDER BY X.ORDEM, X.DATA, X.OBSERVACAO)")
        .arg(Valor(QStringLiteral("SUM(T.VALOR_TOTAL)")), Valor(QStringLiteral("FP.VALOR")));
}

} // namespace compra_gado

// Every call builds the texts anew and keeps nothing between calls. No query runs here; binding
// the values and running the SQL is left to whoever receives the result.
FontesTipoNFe FontesCompraGado()
{
    // The values are matched to the fields of FontesTipoNFe by position, so a field added or moved
    // in that type must be followed here. The first three and the sixth are complete statements;
    // the two in between stay empty for this kind.
    return {compra_gado::SqlCabecalho(), compra_gado::SqlItens(), SqlListagemNotaEntrada(), {}, {},
            compra_gado::SqlNotasProdutorEPagamentos(), false};
}

} // namespace ne::edoc::nfe_texto
