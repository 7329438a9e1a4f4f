/*
 * Builds the pieces of Oracle SQL that the electronic invoice queries share: column lists for the
 * note, the company, the recipient, the carrier and the item taxes, and the joins behind them. The
 * functions return text, keep no state and run nothing. The column lists name fixed table aliases,
 * so a query has to pair each list with the join function, or joins of its own, that provides
 * them. Blanks are written as one space, because Oracle takes an empty string for null.
 * ComTagsDeImposto comes last for the items, since it reads columns that ColunasImpostoItem names.
 */
#include "edoc/nfe_texto/fontes_comuns.h"

#include <QStringList>

namespace ne::edoc::nfe_texto {
namespace {

// The CEP whose city the recipient's address is in.
QString CepDestinatarioCliente(bool propriedadePecuaria)
{
    // The first CEP that is not null wins. Both the CEP column and the join to CEP_DEST use this
    // expression, so the city printed is the one the printed CEP belongs to; changing one use
    // without the other would part them. PRP is named only when asked for, as the join adds that
    // alias under the same flag.
    return propriedadePecuaria ? QStringLiteral("NVL(PRA.CEP, NVL(PRP.CEP, NVL(CL.CEP, ENT.CEP)))")
                               : QStringLiteral("NVL(PRA.CEP, NVL(CL.CEP, ENT.CEP))");
}

} // namespace

// Cuts a telephone column down to at most ten characters. A missing number ends as null, since
// nothing remains once the spaces are removed, so the column lists here wrap the result in NVL.
QString Fone(const QString& coluna)
{
    // LPAD fills to eleven places, SUBSTR skips the first, and REPLACE clears the filling. From
    // SO_NUMERO, 1122223333 passes unchanged, 01122223333 loses its leading zero, and the short
    // 22223333 comes through whole.
    return QStringLiteral("REPLACE(SUBSTR(LPAD(NVL(VORNA.SO_NUMERO(%1), ' '), 11, ' '), 2, 10), ' ', '')").arg(coluna);
}

// Requires the aliases EMP, CID_EMP and P, which JuncaoEmpresa supplies. With the flag set, the
// municipal registration and the CNAE are both sent blank.
QString ColunasEmpresa(bool semInscricaoMunicipal)
{
    // A company that has not chosen an environment gets tpAmb 2, the test environment of the NF-e
    // layout, so a missing setting does not issue real notes. CNAE depends on IM: without a
    // municipal registration it stays blank even if the company has one on file. The city code
    // comes from the city of the company's CEP, while the city name comes from the company's own
    // record.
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
       %2,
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
        .arg(Fone(QStringLiteral("EMP.FONE")),
             semInscricaoMunicipal
                 ? QStringLiteral("' ' AS \"IM\",\n       ' ' AS \"CNAE\"")
                 : QStringLiteral("NVL(EMP.INSCRICAO_MUNICIPAL, ' ') AS \"IM\",\n       CASE WHEN EMP.INSCRICAO_MUNICIPAL "
                                  "IS NULL THEN ' ' ELSE NVL(TO_CHAR(EMP.CNAE), ' ') END AS \"CNAE\""));
}

// The argument is the note's company column, such as NE.CODIGO_EMPRESA. This text has to stand
// before any join that tests EMP, as the one in JuncaoDestinatarioCliente does.
QString JuncaoEmpresa(const QString& colunaEmpresa)
{
    // These are inner joins, so a company whose CEP is not registered, or which has no row in
    // VORNA_VEN.PARAMETROS, makes its notes vanish from the result instead of appearing with
    // blanks.
    return QStringLiteral(R"(JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = %1
  JOIN VORNA_FIN.CEP CEP_EMP ON CEP_EMP.CEP = EMP.CEP
  JOIN VORNA_FIN.CIDADE CID_EMP ON CID_EMP.CODIGO_CIDADE = CEP_EMP.CODIGO_CIDADE
  JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = %1)")
        .arg(colunaEmpresa);
}

// Takes any SQL expression for each weight, a column or a whole subquery, and applies the display
// rules of the company's parameters, which it reads through P.
QString PesosNotaEntrada(const QString& pesoLiquido, const QString& pesoBruto)
{
    // A null EXIBE_PESO_NFE_ENTRADA shows the weights, since the comparison with 0 is then not
    // true. Rounding comes first and the mask still prints three decimals: 1234.5678 with
    // CASA_DECIMAL_PESO_NFE at 1 becomes 1234.600. A null weight turns into a blank.
    return QStringLiteral(R"(CASE WHEN P.EXIBE_PESO_NFE_ENTRADA = 0 THEN ' '
            ELSE NVL(TO_CHAR(ROUND(%1, NVL(P.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999999990.000'), ' ')
       END AS "pesoL",
       CASE WHEN P.EXIBE_PESO_NFE_ENTRADA = 0 THEN ' '
            ELSE NVL(TO_CHAR(ROUND(%2, NVL(P.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999999990.000'), ' ')
       END AS "pesoB")")
        .arg(pesoLiquido, pesoBruto);
}

// Gives the volume and weight columns of an outgoing note, which ColunasNotaSaida leaves out. It
// reads NS and P, and the outgoing weights have a display switch separate from the entry's.
QString VolumesNotaSaida()
{
    // The text starts with a line break and ends with a comma, so it belongs in the middle of a
    // select list: another column must follow, without a further comma.
    return QStringLiteral(R"(
       NVL(TO_CHAR(NS.QUANTIDADE_VOLUMES, 'FM999999999999999'), ' ') AS "qVol",
       NVL(NS.ESPECIE_VOLUMES, ' ') AS "esp",
       NVL(NS.MARCA, ' ') AS "marca",
       ' ' AS "nVol",
       CASE WHEN P.EXIBE_PESO_NFE_SAIDA = 0 THEN ' '
            ELSE NVL(TO_CHAR(ROUND(NS.PESO_LIQUIDO, NVL(P.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999999990.000'), ' ')
       END AS "pesoL",
       CASE WHEN P.EXIBE_PESO_NFE_SAIDA = 0 THEN ' '
            ELSE NVL(TO_CHAR(ROUND(NS.PESO_BRUTO, NVL(P.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999999990.000'), ' ')
       END AS "pesoB",
)");
}

// An empty naturezaOperacao or pesos asks for the default taken from the note itself. Needs NE, P
// and MD, the last from JuncaoCategoriaEntrada. There is no vIPI or infAdFisco among the columns,
// so the calling query adds them, as the cattle purchase does.
QString ColunasNotaEntrada(const QString& tipoChave, const QString& naturezaOperacao, const QString& pesos)
{
    // The same key type goes into "id" and "cDV", because cDV is the 44th and last digit of the
    // access key and has to come from the very key printed. The type is placed between SQL quotes,
    // so it must hold none itself. cNF fills up to nine digits: 1234 becomes 000001234. A null
    // model falls back to 55.
    return QStringLiteral(R"(NE.SEQUENCIAL_NOTA_ENTRADA AS "SEQUENCIAL_NOTA",
       NE.CODIGO_EMPRESA AS "CODIGO_EMPRESA",
       NE.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL",
       'NFe' || VORNA_MAT.CHAVE_ACESSO_NFE(NE.SEQUENCIAL_NOTA_ENTRADA, '%1') AS "id",
       TO_CHAR(NE.SEQUENCIAL_NOTA_ENTRADA, 'FM000000000') AS "cNF",
       NVL(SUBSTR(%2, 1, 60), ' ') AS "natOp",
       NVL(MD.CODIGO, '55') AS "mod",
       NVL(VORNA.SO_NUMERO(NE.SERIE), '1') AS "serie",
       NE.NOTA_ENTRADA AS "nNF",
       NVL(TO_CHAR(NE.DATA_EMISSAO, 'YYYY-MM-DD'), ' ') AS "dEmi",
       NVL(TO_CHAR(NE.DATA_ENTRADA, 'YYYY-MM-DD'), ' ') AS "dSaiEnt",
       '0' AS "tpNF",
       NVL(SUBSTR(VORNA_MAT.CHAVE_ACESSO_NFE(NE.SEQUENCIAL_NOTA_ENTRADA, '%1'), 44, 1), ' ') AS "cDV",
       TO_CHAR(NVL(VORNA_MAT.F_BASE_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA), 0), 'FM999999999999990.00') AS "vBC_ICMS",
       TO_CHAR(NVL(VORNA_MAT.F_VALOR_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA), 0), 'FM999999999999990.00') AS "vICMS",
       TO_CHAR(NVL(VORNA_FIS.BASE_ICMS_SUBSTITUICAO_ENTR(NE.SEQUENCIAL_NOTA_ENTRADA), 0), 'FM999999999999990.00')
           AS "vBCST_ICMS",
       TO_CHAR(NVL(VORNA_FIS.VALOR_ICMS_SUBSTITUICAO_ENTR(NE.SEQUENCIAL_NOTA_ENTRADA), 0), 'FM999999999999990.00')
           AS "vST",
       NVL(TO_CHAR(NE.TOTAL_PRODUTOS, 'FM999999999999990.00'), ' ') AS "vProd",
       CASE WHEN P.EXIBE_VALOR_FRETE_NFE = 0 THEN ' '
            ELSE NVL(TO_CHAR(NE.FRETE, 'FM999999999999990.00'), ' ') END AS "vFrete",
       ' ' AS "vSeg",
       NVL(TO_CHAR(NE.DESCONTOS, 'FM999999999999990.00'), ' ') AS "vDesc",
       ' ' AS "vII",
       TO_CHAR(NVL((SELECT SUM(T.IMPOSTO_CREDITADO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA T
                     WHERE T.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA AND T.CODIGO_TIPO_IMPOSTO = 3), 0),
               'FM999999999999990.00') AS "vPIS",
       TO_CHAR(NVL((SELECT SUM(T.IMPOSTO_CREDITADO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA T
                     WHERE T.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA AND T.CODIGO_TIPO_IMPOSTO = 4), 0),
               'FM999999999999990.00') AS "vCOFINS",
       NVL(TO_CHAR(NE.DESPESAS_ACESSORIAS, 'FM999999999999990.00'), ' ') AS "vOutro",
       NVL(TO_CHAR(NE.VALOR_TOTAL, 'FM999999999999990.00'), ' ') AS "vNF",
       %3)")
        .arg(tipoChave,
             naturezaOperacao.isEmpty() ? QStringLiteral("VORNA_MAT.CONCATENA_CFOP_ENTRADA(NE.SEQUENCIAL_NOTA_ENTRADA)")
                                        : naturezaOperacao,
             pesos.isEmpty() ? PesosNotaEntrada(QStringLiteral("NE.PESO_LIQUIDO"), QStringLiteral("NE.PESO_BRUTO")) : pesos);
}

// The outgoing counterpart of ColunasNotaEntrada. It depends on NS alone, so it asks for no join
// to the parameters or to a category.
QString ColunasNotaSaida()
{
    // The key type is 'S' in both places that build the access key, for the digit in cDV to match
    // the id. PIS and COFINS add up IMPOSTO_DEBITADO, where the entry adds IMPOSTO_CREDITADO. Line
    // breaks leave the remark before it is cut at 255 characters, so they do not use up its
    // length.
    return QStringLiteral(R"(NS.SEQUENCIAL_NOTA_SAIDA AS "SEQUENCIAL_NOTA",
       NS.CODIGO_EMPRESA AS "CODIGO_EMPRESA",
       NS.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL",
       'NFe' || VORNA_MAT.CHAVE_ACESSO_NFE(NS.SEQUENCIAL_NOTA_SAIDA, 'S') AS "id",
       TO_CHAR(NS.SEQUENCIAL_NOTA_SAIDA, 'FM000000000') AS "cNF",
       NVL(SUBSTR(VORNA_VEN.CONCATENA_CFOP_SAIDA(NS.SEQUENCIAL_NOTA_SAIDA), 1, 60), ' ') AS "natOp",
       '55' AS "mod",
       NVL(VORNA.SO_NUMERO(NS.SERIE), '1') AS "serie",
       NS.NOTA_SAIDA AS "nNF",
       NVL(TO_CHAR(NS.DATA_EMISSAO, 'YYYY-MM-DD'), ' ') AS "dEmi",
       NVL(TO_CHAR(NS.DATA_SAIDA, 'YYYY-MM-DD'), ' ') AS "dSaiEnt",
       '1' AS "tpNF",
       NVL(SUBSTR(VORNA_MAT.CHAVE_ACESSO_NFE(NS.SEQUENCIAL_NOTA_SAIDA, 'S'), 44, 1), ' ') AS "cDV",
       TO_CHAR(NVL(VORNA_FIS.BASE_ICMS(NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00') AS "vBC_ICMS",
       TO_CHAR(NVL(VORNA_FIS.VALOR_ICMS(NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00') AS "vICMS",
       TO_CHAR(NVL(VORNA_FIS.BASE_ICMS_SUBSTITUICAO(NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00')
           AS "vBCST_ICMS",
       TO_CHAR(NVL(VORNA_FIS.VALOR_ICMS_SUBSTITUICAO(NS.SEQUENCIAL_NOTA_SAIDA), 0), 'FM999999999999990.00')
           AS "vST",
       TO_CHAR(NVL(NS.VALOR_IPI, 0), 'FM999999999999990.00') AS "vIPI",
       TO_CHAR(NVL((SELECT SUM(T.IMPOSTO_DEBITADO) FROM VORNA_FIS.TRIBUTACAO_SAIDA T
                     WHERE T.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND T.CODIGO_TIPO_IMPOSTO = 3), 0),
               'FM999999999999990.00') AS "vPIS",
       TO_CHAR(NVL((SELECT SUM(T.IMPOSTO_DEBITADO) FROM VORNA_FIS.TRIBUTACAO_SAIDA T
                     WHERE T.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND T.CODIGO_TIPO_IMPOSTO = 4), 0),
               'FM999999999999990.00') AS "vCOFINS",
       NVL(TO_CHAR(NS.VALOR_TOTAL, 'FM999999999999990.00'), ' ') AS "vNF",
       NVL(SUBSTR(REPLACE(REPLACE(TRIM(NS.OBSERVACOES), CHR(13), ''), CHR(10), ''), 1, 255), ' ') AS "infAdFisco")");
}

// Supplies MD for the "mod" column of ColunasNotaEntrada and expects NE to be joined already.
QString JuncaoCategoriaEntrada()
{
    // The category is compulsory, so a note without one is left out. Its document model is
    // optional: the outer join keeps the note, and the model then comes out as 55.
    return QStringLiteral(R"(JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = NE.SEQUENCIAL_CATEGORIA_ENTRADA
  LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = CAT.ID_MODELO_DOCUMENTO_EFD)");
}

QString ColunasDestinatarioEntidade(bool cooperado)
{
    // A member's property registers the member in the state under its own
    // registration, and a property with a CNPJ makes the member a legal
    // person; a livestock property lends its producer registration.
    const QString ie = cooperado
                           ? QStringLiteral("VORNA.COMPLETAR_IE(PR.INSCRICAO_ESTADUAL, NVL(CID_DEST.UF, ENT.UF), 'P')")
                           : QStringLiteral("VORNA.COMPLETAR_IE(PR.INSCRICAO_PRODUTOR, NVL(CID_DEST.UF, ENT.UF), 'P')");
    // This condition fills two places, the tag and the length of the document, so that '02' goes
    // with 14 digits and '03' with 11. TRIM turns a CNPJ of spaces into null, which keeps such a
    // property from making its member a legal person.
    const QString pessoaJuridica = cooperado
                                       ? QStringLiteral("(ENT.TIPO_ENTIDADE = 'J' OR TRIM(PR.CNPJ_PROPRIEDADE) IS NOT NULL)")
                                       : QStringLiteral("ENT.TIPO_ENTIDADE = 'J'");
    // The same TRIM as in the condition above keeps number and tag together. A member who is a
    // natural person sends the property's CNPJ under '02' when there is one, else his own document
    // under '03' with 11 digits.
    const QString documento = cooperado ? QStringLiteral("NVL(TRIM(PR.CNPJ_PROPRIEDADE), ENT.CPF_CNPJ)")
                                        : QStringLiteral("ENT.CPF_CNPJ");
    // Expects ENT, PR and CID_DEST from the calling query. Country and code are fixed to Brazil,
    // so this list fits domestic recipients. The entity's house number goes out with the entity's
    // own address; beside a property's address the number is 'SN'. The telephone order turns with
    // the flag: a member's property comes first, otherwise the entity does.
    return QStringLiteral(R"(ENT.TIPO_ENTIDADE AS "TIPO_DEST",
       NVL(TRIM(SUBSTR(ENT.NOME, 1, 60)), ' ') AS "xNomedest",
       NVL(CASE WHEN PR.ID_PROPRIEDADE_RURAL IS NULL
                THEN VORNA.COMPLETAR_IE(ENT.RG_INSCRICAO, ENT.UF, ENT.TIPO_ENTIDADE)
                ELSE %1 END, ' ') AS "IEdest",
       ' ' AS "ISUF",
       CASE WHEN %2 THEN '02' ELSE '03' END AS "TAG_E02_03",
       LPAD(NVL(VORNA.SO_NUMERO(%3), '0'), CASE WHEN %2 THEN 14 ELSE 11 END, '0')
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
       NVL(%4, ' ') AS "fonedest")")
        .arg(ie, pessoaJuridica, documento,
             Fone(cooperado ? QStringLiteral("NVL(PR.TELEFONE, ENT.FONE)") : QStringLiteral("NVL(ENT.FONE, PR.TELEFONE)")));
}

// The flag must have the value given to JuncaoDestinatarioCliente in the same query: when it is
// true the columns name PRP, and Oracle rejects the statement if that alias was not joined.
QString ColunasDestinatarioCliente(bool propriedadePecuaria)
{
    // The property's value first, where the note names one: the farm's
    // (PRA), then, for the kinds that deliver to one, the livestock
    // property's (PRP).
    const auto daPropriedade = [&](const QString& fazenda, const QString& pecuaria, const QString& cliente) {
        // Without the livestock property the chain simply gets shorter, and PRP is not mentioned
        // at all.
        const QString resto = propriedadePecuaria ? QStringLiteral("NVL(%1, %2)").arg(pecuaria, cliente) : cliente;
        // For the address with the flag set this gives NVL(PRA.ENDERECO, NVL(PRP.ENDERECO,
        // NVL(CL.ENDERECO, ENT.ENDERECO))), so a property that is joined but has the field empty
        // still falls back to the customer.
        return QStringLiteral("NVL(%1, %2)").arg(fazenda, resto);
    };
    // Registration and state each take the customer's value before the entity's, because
    // COMPLETAR_IE is given the state along with the number.
    const QString ieCliente = QStringLiteral(
        "NVL(VORNA.COMPLETAR_IE(NVL(CL.INSCRICAO_ESTADUAL, ENT.RG_INSCRICAO), NVL(CL.UF, ENT.UF), ENT.TIPO_ENTIDADE), ' ')");
    // An extra WHEN for the middle of the registration's CASE. It ends in a space because ELSE
    // follows the marker directly, and an empty string leaves the CASE valid.
    const QString ieProdutor =
        propriedadePecuaria
            ? QStringLiteral("WHEN PRP.ID_PROPRIEDADE_RURAL IS NOT NULL THEN NVL(VORNA.COMPLETAR_IE(PRP.INSCRICAO_PRODUTOR, "
                             "NVL(CID_DEST.UF, NVL(CL.UF, ENT.UF)), 'P'), ' ') ")
            : QString();
    // TIPO_ENTIDADE 'E' marks the recipient abroad: registration and document go blank, and the
    // city becomes 9999999, EXTERIOR, EX. That test comes first in the registration's CASE, so it
    // wins over a property. The country depends on PA instead: no country row means Brazil, and a
    // CODIGO_BACEN of -1 is sent as a blank. The house number is chosen by which property is
    // joined, not by whether its address is filled, and a joined farm gives 'Sem bairro' as its
    // district.
    return QStringLiteral(R"(ENT.TIPO_ENTIDADE AS "TIPO_DEST",
       NVL(TRIM(SUBSTR(NVL(CL.RAZAO_SOCIAL, ENT.NOME), 1, 60)), ' ') AS "xNomedest",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN ' '
            WHEN PRA.ID_PROPRIEDADE_RURAL IS NOT NULL
            THEN NVL(VORNA.COMPLETAR_IE(PRA.INSCRICAO_ESTADUAL, NVL(CID_DEST.UF, NVL(CL.UF, ENT.UF)), 'J'), ' ')
            %1ELSE %2 END AS "IEdest",
       NVL(SUBSTR(CL.SUFRAMA, 1, 9), ' ') AS "ISUF",
       CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN '02' ELSE '03' END AS "TAG_E02_03",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN ' '
            ELSE LPAD(NVL(VORNA.SO_NUMERO(NVL(CL.CGC, ENT.CPF_CNPJ)), '0'),
                      CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN 14 ELSE 11 END, '0') END AS "CNPJdest",
       NVL(%3, ' ') AS "xLgrdest",
       NVL(%4, 'SN') AS "nrodest",
       ' ' AS "xCpldest",
       NVL(%5, ' ') AS "xBairrodest",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN '9999999' ELSE TO_CHAR(CID_DEST.CODIGO_CIDADE) END AS "cMundest",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN 'EXTERIOR'
            ELSE NVL(INITCAP(TRIM(CID_DEST.NOME)), ' ') END AS "xMundest",
       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN 'EX' ELSE NVL(CID_DEST.UF, ' ') END AS "UFdest",
       NVL(REPLACE(%6, '-', ''), ' ') AS "CEPdest",
       CASE WHEN PA.ID_PAIS IS NULL THEN '1058' WHEN PA.CODIGO_BACEN = -1 THEN ' '
            ELSE NVL(TO_CHAR(PA.CODIGO_BACEN), ' ') END AS "cPaisdest",
       CASE WHEN PA.ID_PAIS IS NULL THEN 'BRASIL' ELSE NVL(UPPER(PA.DESCRICAO), ' ') END AS "xPaisdest",
       NVL(%7, ' ') AS "fonedest")")
        .arg(ieProdutor, ieCliente,
             daPropriedade(QStringLiteral("PRA.ENDERECO"), QStringLiteral("PRP.ENDERECO"),
                           QStringLiteral("NVL(CL.ENDERECO, ENT.ENDERECO)")),
             QStringLiteral("CASE WHEN PRA.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PRA.NUMERO %1ELSE NVL(CL.NUMERO, ENT.NUMERO) END")
                 .arg(propriedadePecuaria
                          ? QStringLiteral("WHEN PRP.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PRP.NUMERO ")
                          : QString()),
             daPropriedade(QStringLiteral("CASE WHEN PRA.ID_PROPRIEDADE_RURAL IS NOT NULL THEN 'Sem bairro' END"),
                           QStringLiteral("PRP.BAIRRO"), QStringLiteral("NVL(CL.BAIRRO, ENT.BAIRRO)")),
             CepDestinatarioCliente(propriedadePecuaria),
             Fone(daPropriedade(QStringLiteral("PRA.TELEFONE"), QStringLiteral("PRP.TELEFONE"),
                                QStringLiteral("NVL(CL.FONE, ENT.FONE)"))));
}

// The first argument is the alias of the note's table, which must have CODIGO_CLIENTE and
// ID_PROPRIEDADE_RURAL. EMP has to be joined earlier in the query, since its line of business
// decides which property table is read.
QString JuncaoDestinatarioCliente(const QString& nota, bool propriedadePecuaria)
{
    // One ID column of the note points to either of two tables, so the business line keeps them
    // apart: 'AGRI' reads PRA and the rest read PRP, never both. NVL is needed because a null
    // RAMO_ATIVIDADE compared with 'AGRI' would not be true, and the property would be lost.
    const QString pecuaria =
        propriedadePecuaria
            ? QStringLiteral("\n  LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL PRP ON PRP.ID_PROPRIEDADE_RURAL = %1.ID_PROPRIEDADE_RURAL "
                             "AND NVL(EMP.RAMO_ATIVIDADE, ' ') <> 'AGRI'")
                  .arg(nota)
            : QString();
    // Customer and entity are compulsory, while property, country, CEP and city may be missing
    // without losing the note. The livestock join brings its own leading line break, so the text
    // stays whole when it is empty. The farm's country goes before the entity's.
    return QStringLiteral(R"(JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = %1.CODIGO_CLIENTE
  JOIN VORNA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = CL.ID_ENTIDADE
  LEFT JOIN VORNA_AGR.PROPRIEDADE_RURAL PRA ON PRA.ID_PROPRIEDADE_RURAL = %1.ID_PROPRIEDADE_RURAL
   AND EMP.RAMO_ATIVIDADE = 'AGRI'%2
  LEFT JOIN VORNA_FIS.PAIS PA ON PA.ID_PAIS = NVL(PRA.ID_PAIS, ENT.ID_PAIS)
  LEFT JOIN VORNA_FIN.CEP CEP_DEST ON CEP_DEST.CEP = %3
  LEFT JOIN VORNA_FIN.CIDADE CID_DEST ON CID_DEST.CODIGO_CIDADE = CEP_DEST.CODIGO_CIDADE)")
        .arg(nota, pecuaria, CepDestinatarioCliente(propriedadePecuaria));
}

// The argument is an SQL expression, not a value. Left empty, the columns need just TR and ENT_TR;
// when given, ENT, CL and EMP must be joined too, because the customer or the company can then
// stand in for the carrier.
QString ColunasTransportador(const QString& pagadorNoLugar)
{
    // The three texts give the same value as read from the carrier, the customer and the company.
    // Rows are filled by position, so each must keep this order.
    struct Coluna {
        const char* alias;
        QString transportador, cliente, empresa;
    };
    // The document carries its own tag before the bar: X04 with 14 digits for a CNPJ, X05 with 11
    // for a CPF. A note without a carrier gets 'X05|' with nothing after it; that WHEN stands
    // before the ELSE, which would otherwise send eleven zeros.
    const Coluna colunas[] = {
        {"CPF_CNPJ_TRANS",
         QStringLiteral("CASE WHEN ENT_TR.TIPO_ENTIDADE = 'J' THEN 'X04|' || LPAD(NVL(VORNA.SO_NUMERO(TR.CGC), '0'), 14, '0') "
                        "WHEN TR.SEQUENCIAL_TRANSPORTADORA IS NULL THEN 'X05|' "
                        "ELSE 'X05|' || LPAD(NVL(VORNA.SO_NUMERO(ENT_TR.CPF_CNPJ), '0'), 11, '0') END"),
         QStringLiteral("CASE WHEN ENT.TIPO_ENTIDADE = 'J' "
                        "THEN 'X04|' || LPAD(NVL(VORNA.SO_NUMERO(NVL(CL.CGC, ENT.CPF_CNPJ)), '0'), 14, '0') "
                        "ELSE 'X05|' || LPAD(NVL(VORNA.SO_NUMERO(NVL(CL.CGC, ENT.CPF_CNPJ)), '0'), 11, '0') END"),
         QStringLiteral("'X04|' || LPAD(NVL(VORNA.SO_NUMERO(EMP.CGC), '0'), 14, '0')")},
        {"xNome_TRANS", QStringLiteral("NVL(TR.RAZAO_SOCIAL, ' ')"),
         QStringLiteral("NVL(TRIM(SUBSTR(NVL(CL.RAZAO_SOCIAL, ENT.NOME), 1, 60)), ' ')"),
         QStringLiteral("NVL(TRIM(EMP.RAZAO_SOCIAL), ' ')")},
        {"IE_TRANS",
         QStringLiteral("CASE WHEN ENT_TR.TIPO_ENTIDADE = 'J' "
                        "THEN NVL(VORNA.COMPLETAR_IE(TR.INSCRICAO_ESTADUAL, TR.UF, ENT_TR.TIPO_ENTIDADE), ' ') ELSE ' ' END"),
         QStringLiteral("CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN NVL(VORNA.COMPLETAR_IE(NVL(CL.INSCRICAO_ESTADUAL, "
                        "ENT.RG_INSCRICAO), NVL(CL.UF, ENT.UF), ENT.TIPO_ENTIDADE), ' ') ELSE ' ' END"),
         QStringLiteral("NVL(VORNA.COMPLETAR_IE(EMP.INSCRICAO_ESTADUAL, EMP.UF, 'J'), ' ')")},
        {"xEnder_TRANS", QStringLiteral("NVL(TRIM(TR.ENDERECO || ' ' || TR.NUMERO), ' ')"),
         QStringLiteral("NVL(TRIM(NVL(CL.ENDERECO, ENT.ENDERECO) || ' ' || NVL(CL.NUMERO, ENT.NUMERO)), ' ')"),
         QStringLiteral("NVL(TRIM(EMP.ENDERECO || ' ' || EMP.NUMERO), ' ')")},
        {"xMun_TRANS", QStringLiteral("NVL(TR.CIDADE, ' ')"), QStringLiteral("NVL(NVL(CL.CIDADE, ENT.CIDADE), ' ')"),
         QStringLiteral("NVL(EMP.CIDADE, ' ')")},
        {"UF_TRANS", QStringLiteral("NVL(TR.UF, ' ')"), QStringLiteral("NVL(NVL(CL.UF, ENT.UF), ' ')"),
         QStringLiteral("NVL(EMP.UF, ' ')")},
    };
    QStringList sql;
    for (const Coluna& coluna : colunas) {
        // 'F' puts the customer in the carrier's place and 'C' the company. Any other value, null
        // included, reaches the ELSE and keeps the carrier.
        const QString valor = pagadorNoLugar.isEmpty()
                                  ? coluna.transportador
                                  : QStringLiteral("CASE %1 WHEN 'F' THEN %2 WHEN 'C' THEN %3 ELSE %4 END")
                                        .arg(pagadorNoLugar, coluna.cliente, coluna.empresa, coluna.transportador);
        // The quotes preserve the mixed case of names such as xNome_TRANS, which Oracle would
        // otherwise turn into capitals.
        sql << valor + QStringLiteral(" AS \"") + QLatin1String(coluna.alias) + u'"';
    }
    // Commas go between the columns and not after the last, so the query that inserts this list
    // writes the one that follows.
    return sql.join(QStringLiteral(",\n       "));
}

// Reads the item's taxes through the alias I, which the calling query must give to its item table.
// reducaoBase replaces the whole expression of pRedBC and has to produce text, like the default.
QString ColunasImpostoItem(const QString& reducaoBase, const QString& semSubstituicao)
{
    // A condition under which the substitution's columns are blank.
    const auto st = [&](const QString& expressao) {
        // With the condition I.X = 1, for example, an expression E becomes CASE WHEN I.X = 1 THEN
        // ' ' ELSE E END. A null condition is not true, so the value is then shown.
        return semSubstituicao.isEmpty() ? expressao
                                         : QStringLiteral("CASE WHEN %1 THEN ' ' ELSE %2 END").arg(semSubstituicao, expressao);
    };
    // The situation codes are filled to three digits and lose the first: 60 becomes 060 and then
    // 60, 160 also ends as 60, and 0 becomes 00. A null code stays null through LPAD and SUBSTR
    // and takes the default. ComTagsDeImposto picks its tags from these two-digit results, so the
    // aliases CST, CST_IPI, CST_PIS and CST_CONFINS must stay exactly as spelled.
    return QStringLiteral(R"('0' AS "orig",
       NVL(SUBSTR(LPAD(I.SITUACAO_TRIBUTARIA_ICMS, 3, '0'), 2, 2), '40') AS "CST",
       NVL(TO_CHAR(I.MODALIDADE_ICMS, 'FM0'), '3') AS "modBC",
       NVL(TO_CHAR(I.ALIQUOTA_ICMS_NFE, 'FM99990.00'), ' ') AS "pICMS",
       TO_CHAR(NVL(I.VALOR_ICMS_NFE, 0), 'FM999999999999990.00') AS "vICMS",
       %1 AS "modBCST",
       ' ' AS "pMVast",
       %2 AS "pRedBCST",
       %3 AS "vBCST",
       %4 AS "pICMSST",
       %5 AS "vICMSST",
       %6 AS "pRedBC",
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
       NVL(TO_CHAR(I.VALOR_COFINS_NFE, 'FM999999999990.0000'), ' ') AS "vAliqProd_COFINS")")
        .arg(st(QStringLiteral("'3'")),
             st(QStringLiteral("CASE WHEN NVL(I.ALIQUOTA_REDUCAO_ICMS_ST, 0) = 0 THEN ' ' "
                               "ELSE TO_CHAR(I.ALIQUOTA_REDUCAO_ICMS_ST, 'FM99990.00') END")),
             st(QStringLiteral("NVL(TO_CHAR(I.BASE_CALCULO_ICMS_ST, 'FM999999999999990.00'), ' ')")),
             st(QStringLiteral("NVL(TO_CHAR(I.ALIQUOTA_ICMS_ST, 'FM99990.00'), ' ')")),
             st(QStringLiteral("NVL(TO_CHAR(I.VALOR_ICMS_ST, 'FM999999999999990.00'), ' ')")),
             reducaoBase.isEmpty() ? QStringLiteral("CASE WHEN NVL(I.REDUCAO_ICMS, 0) = 0 THEN ' ' "
                                                    "ELSE TO_CHAR(I.REDUCAO_ICMS, 'FM99990.00') END")
                                   : reducaoBase);
}

// A column alias cannot be used in the SELECT that defines it, so the item query is wrapped as X
// and the tags are computed one level out. The item query must come without a closing semicolon,
// and ordem has to name columns through X, as X."SEQUENCIAL_ITEM" does. The raw string ends at its
// first )", which leaves an open parenthesis for the text after the item query to close. A code
// not listed takes the ELSE: ICMS 41 gets '06', the same as 40.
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
