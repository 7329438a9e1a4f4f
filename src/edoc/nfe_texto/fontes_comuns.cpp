#include "edoc/nfe_texto/fontes_comuns.h"

namespace ne::edoc::nfe_texto {

QString Fone(const QString& coluna)
{
    return QStringLiteral("REPLACE(SUBSTR(LPAD(NVL(VORNA.SO_NUMERO(%1), ' '), 11, ' '), 2, 10), ' ', '')").arg(coluna);
}

QString ColunasEmpresa()
{
    return QStringLiteral(R"(NVL(TRIM(P.VERSAO_XML_NFE), ' ') AS "versao",
       NVL(VORNA.CODIGO_UF_IBGE(EMP.UF), ' ') AS "cUF",
       TO_CHAR(CID_EMP.CODIGO_CIDADE) AS "cMunFG",
       TO_CHAR(NVL(P.FORMATO_IMPRESSAO_DANFE, 1)) AS "tpImp",
       '1' AS "tpEmis",
       TO_CHAR(NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2)) AS "tpAmb",
       '3' AS "procEmi",
       NVL(TRIM(P.VERSAO_PROCESSO_EMISSAO_NFE), ' ') AS "verProc",
       NVL(TRIM(EMP.RAZAO_SOCIAL), ' ') AS "xNome",
       NVL(TRIM(EMP.NOME_FANTASIA), ' ') AS "xFant",
       NVL(VORNA.COMPLETAR_IE(EMP.INSCRICAO_ESTADUAL, EMP.UF, 'J'), ' ') AS "IE",
       ' ' AS "IEST",
       NVL(EMP.INSCRICAO_MUNICIPAL, ' ') AS "IM",
       CASE WHEN EMP.INSCRICAO_MUNICIPAL IS NULL THEN ' ' ELSE NVL(TO_CHAR(EMP.CNAE), ' ') END AS "CNAE",
       LPAD(NVL(VORNA.SO_NUMERO(EMP.CGC), '0'), 14, '0') AS "CNPJ",
       NVL(EMP.ENDERECO, ' ') AS "xLgr",
       NVL(EMP.NUMERO, 'SN') AS "nro",
       ' ' AS "xCpl",
       NVL(EMP.BAIRRO, ' ') AS "xBairro",
       TO_CHAR(CID_EMP.CODIGO_CIDADE) AS "cMun",
       NVL(INITCAP(TRIM(EMP.CIDADE)), ' ') AS "xMun",
       NVL(EMP.UF, ' ') AS "UF",
       REPLACE(EMP.CEP, '-', '') AS "CEP",
       '1058' AS "cPais",
       'BRASIL' AS "xPais",
       NVL(%1, ' ') AS "fone")")
        .arg(Fone(QStringLiteral("EMP.FONE")));
}

QString JuncaoEmpresa(const QString& colunaEmpresa)
{
    return QStringLiteral(R"(JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = %1
  JOIN VORNA_FIN.CEP CEP_EMP ON CEP_EMP.CEP = EMP.CEP
  JOIN VORNA_FIN.CIDADE CID_EMP ON CID_EMP.CODIGO_CIDADE = CEP_EMP.CODIGO_CIDADE
  JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = %1)")
        .arg(colunaEmpresa);
}

QString ColunasDestinatarioEntidade()
{
    return QStringLiteral(R"(ENT.TIPO_ENTIDADE AS "TIPO_DEST",
       NVL(TRIM(SUBSTR(ENT.NOME, 1, 60)), ' ') AS "xNomedest",
       NVL(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NULL
                THEN VORNA.COMPLETAR_IE(ENT.RG_INSCRICAO, ENT.UF, ENT.TIPO_ENTIDADE)
                ELSE VORNA.COMPLETAR_IE(PR.INSCRICAO_PRODUTOR, NVL(CID_DEST.UF, ENT.UF), 'P') END, ' ') AS "IEdest",
       ' ' AS "ISUF",
       CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN '02' ELSE '03' END AS "TAG_E02_03",
       LPAD(NVL(VORNA.SO_NUMERO(ENT.CPF_CNPJ), '0'), CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN 14 ELSE 11 END, '0')
           AS "CNPJdest",
       NVL(NVL(PR.ENDERECO, ENT.ENDERECO), ' ') AS "xLgrdest",
       NVL(CASE WHEN PR.ENDERECO IS NULL THEN ENT.NUMERO END, 'SN') AS "nrodest",
       ' ' AS "xCpldest",
       NVL(NVL(PR.BAIRRO, ENT.BAIRRO), ' ') AS "xBairrodest",
       TO_CHAR(CID_DEST.CODIGO_CIDADE) AS "cMundest",
       NVL(INITCAP(TRIM(NVL(CID_DEST.NOME, ENT.CIDADE))), ' ') AS "xMundest",
       NVL(NVL(CID_DEST.UF, ENT.UF), ' ') AS "UFdest",
       NVL(REPLACE(NVL(PR.CEP, ENT.CEP), '-', ''), ' ') AS "CEPdest",
       '1058' AS "cPaisdest",
       'BRASIL' AS "xPaisdest",
       NVL(%1, ' ') AS "fonedest")")
        .arg(Fone(QStringLiteral("NVL(ENT.FONE, PR.TELEFONE)")));
}

QString ColunasTransportador()
{
    return QStringLiteral(R"(CASE WHEN ENT_TR.TIPO_ENTIDADE = 'J' THEN 'X04|' || LPAD(NVL(VORNA.SO_NUMERO(TR.CGC), '0'), 14, '0')
            WHEN TR.SEQUENCIAL_TRANSPORTADORA IS NULL THEN 'X05|'
            ELSE 'X05|' || LPAD(NVL(VORNA.SO_NUMERO(ENT_TR.CPF_CNPJ), '0'), 11, '0') END AS "CPF_CNPJ_TRANS",
       NVL(TR.RAZAO_SOCIAL, ' ') AS "xNome_TRANS",
       CASE WHEN ENT_TR.TIPO_ENTIDADE = 'J'
            THEN NVL(VORNA.COMPLETAR_IE(TR.INSCRICAO_ESTADUAL, TR.UF, ENT_TR.TIPO_ENTIDADE), ' ')
            ELSE ' ' END AS "IE_TRANS",
       NVL(TRIM(TR.ENDERECO || ' ' || TR.NUMERO), ' ') AS "xEnder_TRANS",
       NVL(TR.CIDADE, ' ') AS "xMun_TRANS",
       NVL(TR.UF, ' ') AS "UF_TRANS")");
}

QString ColunasImpostoItem()
{
    return QStringLiteral(R"('0' AS "orig",
       NVL(SUBSTR(LPAD(I.SITUACAO_TRIBUTARIA_ICMS, 3, '0'), 2, 2), '40') AS "CST",
       NVL(TO_CHAR(I.MODALIDADE_ICMS, 'FM0'), '3') AS "modBC",
       NVL(TO_CHAR(I.ALIQUOTA_ICMS_NFE, 'FM99990.00'), ' ') AS "pICMS",
       TO_CHAR(NVL(I.VALOR_ICMS_NFE, 0), 'FM999999999999990.00') AS "vICMS",
       '3' AS "modBCST",
       ' ' AS "pMVast",
       CASE WHEN NVL(I.ALIQUOTA_REDUCAO_ICMS_ST, 0) = 0 THEN ' '
            ELSE TO_CHAR(I.ALIQUOTA_REDUCAO_ICMS_ST, 'FM99990.00') END AS "pRedBCST",
       NVL(TO_CHAR(I.BASE_CALCULO_ICMS_ST, 'FM999999999999990.00'), ' ') AS "vBCST",
       NVL(TO_CHAR(I.ALIQUOTA_ICMS_ST, 'FM99990.00'), ' ') AS "pICMSST",
       NVL(TO_CHAR(I.VALOR_ICMS_ST, 'FM999999999999990.00'), ' ') AS "vICMSST",
       CASE WHEN NVL(I.REDUCAO_ICMS, 0) = 0 THEN ' ' ELSE TO_CHAR(I.REDUCAO_ICMS, 'FM99990.00') END AS "pRedBC",
       ' ' AS "clEnq",
       ' ' AS "CNPJProd",
       ' ' AS "cSelo",
       ' ' AS "qSelo",
       '999' AS "cEnq",
       NVL(SUBSTR(LPAD(I.SITUACAO_TRIBUTARIA_IPI, 3, '0'), 2, 2), '52') AS "CST_IPI",
       NVL(TO_CHAR(I.VALOR_IPI_NFE, 'FM999999999999990.00'), ' ') AS "vIPI",
       NVL(TO_CHAR(I.BASE_CALCULO_IPI, 'FM999999999999990.00'), ' ') AS "vBCIPI",
       NVL(TO_CHAR(I.ALIQUOTA_IPI_NFE, 'FM99990.00'), ' ') AS "pIPI",
       NVL(SUBSTR(LPAD(I.SITUACAO_TRIBUTARIA_PIS, 3, '0'), 2, 2), '07') AS "CST_PIS",
       NVL(TO_CHAR(I.BASE_CALCULO_PIS, 'FM999999999999990.00'), ' ') AS "vBC_PIS",
       NVL(TO_CHAR(I.ALIQUOTA_PERCENTUAL_PIS, 'FM99990.00'), ' ') AS "pPIS",
       NVL(TO_CHAR(I.VALOR_PIS_NFE, 'FM999999999999990.00'), ' ') AS "vPIS",
       NVL(TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000'), ' ') AS "qBCProd",
       NVL(TO_CHAR(I.VALOR_PIS_NFE, 'FM999999999990.0000'), ' ') AS "vAliqProd",
       NVL(SUBSTR(LPAD(I.SITUACAO_TRIBUTARIA_COFINS, 3, '0'), 2, 2), '07') AS "CST_CONFINS",
       NVL(TO_CHAR(I.BASE_CALCULO_COFINS, 'FM999999999999990.00'), ' ') AS "vBC_COFINS",
       NVL(TO_CHAR(I.ALIQUOTA_PERCENTUAL_COFINS, 'FM99990.00'), ' ') AS "pCOFINS",
       NVL(TO_CHAR(I.VALOR_COFINS_NFE, 'FM999999999999990.00'), ' ') AS "vCOFINS",
       NVL(TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000'), ' ') AS "qBCProd_COFINS",
       NVL(TO_CHAR(I.VALOR_COFINS_NFE, 'FM999999999990.0000'), ' ') AS "vAliqProd_COFINS")");
}

QString ComTagsDeImposto(const QString& itens, const QString& ordem)
{
    // The situation of each tax as its two-digit code, defaults where the
    // item has none.
    return QStringLiteral(R"(SELECT X.*,
       CASE X."CST" WHEN '00' THEN '02' WHEN '10' THEN '03' WHEN '20' THEN '04' WHEN '30' THEN '05'
                    WHEN '40' THEN '06' WHEN '51' THEN '07' WHEN '60' THEN '08' WHEN '70' THEN '09'
                    WHEN '90' THEN '10' ELSE '06' END AS "TAG_N",
       CASE WHEN X."CST_IPI" IN ('00', '49', '50', '99') THEN '07' ELSE '08' END AS "TAG_O07_O08",
       CASE WHEN X."CST_PIS" IN ('01', '02') THEN '02' WHEN X."CST_PIS" = '03' THEN '03'
            WHEN X."CST_PIS" = '99' THEN '05' ELSE '04' END AS "TAG_Q",
       CASE WHEN X."CST_CONFINS" IN ('01', '02') THEN '02' WHEN X."CST_CONFINS" = '03' THEN '03'
            WHEN X."CST_CONFINS" = '99' THEN '05' ELSE '04' END AS "TAG_S"
  FROM ()") + itens + QStringLiteral(") X\n ORDER BY ") + ordem;
}

} // namespace ne::edoc::nfe_texto
