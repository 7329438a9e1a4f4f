/*
 * Builds the SQL text that reads entry notes of supplies and of cooperative members' milk; nothing
 * is run here, and the binds are left to the caller. Both headers come from one template,
 * CabecalhoEntrada, whose flag swaps the property table, the recipient columns and the plate. The
 * items differ more: supplies print a line for each item of the note, while milk sums the receipts
 * by milk and price and borrows the taxes of the matching item. Both item statements pass through
 * ComTagsDeImposto, which adds the tax group tags and the order. Headers read a list of notes
 * through :CHAVE_LISTA, the other statements one note through :SEQUENCIAL_NOTA.
 */
#include "edoc/nfe_texto/fontes_entrada_suprimento.h"

#include "edoc/nfe_texto/fontes_comuns.h"

namespace ne::edoc::nfe_texto {

namespace {

// An incoming invoice's header; a cooperative member's milk is entered
// from the member's property and comes without a truck.
QString CabecalhoEntrada(bool cooperado)
{
    // The flag changes %2, %7 and %8 together, and they must stay in step: the recipient columns
    // read PR, whose table is %8. The recipient's entity is the supplier's, or the client's where
    // there is none; a note with neither gives no row. vIPI adds the credited tax rows of type 2
    // and is '0.00' without them. In infCpl the additional remarks come first, closed by a full
    // stop, then the first 255 characters of the main ones without line breaks: 'A' and 'B' give
    // 'A. B'. The cut precedes the removal of breaks, so the result may be shorter.
    return QStringLiteral(R"(SELECT %5,
       %1,
       %2,
       '0' AS "indPag",
       '1' AS "finNFe",
       TO_CHAR(NVL((SELECT SUM(T.IMPOSTO_CREDITADO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA T
                     WHERE T.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA AND T.CODIGO_TIPO_IMPOSTO = 2), 0),
               'FM999999999999990.00') AS "vIPI",
       CASE WHEN NE.TIPO_FRETE = 'C' THEN '0' ELSE '1' END AS "modFrete",
       NE.SEQUENCIAL_TRANSPORTADORA AS "SEQUENCIAL_TRANSPORTADORA",
       %4,
       %7,
       ' ' AS "RNTC",
       NVL(TO_CHAR((SELECT SUM(IV.QUANTIDADE_UND) FROM VORNA_MAT.ITEM_ENTRADA IV
                     WHERE IV.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA), 'FM999999999999999'), ' ')
           AS "qVol",
       NVL(NE.ESPECIE_VOLUMES, ' ') AS "esp",
       ' ' AS "marca",
       ' ' AS "nVol",
       ' ' AS "nLacre",
       ' ' AS "infAdFisco",
       NVL(TRIM(CASE WHEN TRIM(NE.OBSERVACOES_ADICIONAIS) IS NOT NULL THEN NE.OBSERVACOES_ADICIONAIS || '. ' END ||
                REPLACE(REPLACE(SUBSTR(TRIM(NE.OBSERVACOES), 1, 255), CHR(13), ''), CHR(10), '')), ' ') AS "infCpl"
  FROM VORNA_MAT.NOTA_ENTRADA NE
  %3
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR
  LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NE.CODIGO_CLIENTE
  JOIN VORNA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = NVL(F.ID_ENTIDADE, CL.ID_ENTIDADE)
  LEFT JOIN %8 PR ON PR.ID_PROPRIEDADE_RURAL = NE.ID_PROPRIEDADE_RURAL
  JOIN VORNA_FIN.CEP CEP_DEST ON CEP_DEST.CEP = ENT.CEP
  JOIN VORNA_FIN.CIDADE CID_DEST ON CID_DEST.CODIGO_CIDADE = CEP_DEST.CODIGO_CIDADE
  LEFT JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = NE.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.ENTIDADE ENT_TR ON ENT_TR.ID_ENTIDADE = TR.ID_ENTIDADE
  %6
 WHERE NE.SEQUENCIAL_NOTA_ENTRADA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = :CHAVE_LISTA)
 ORDER BY NE.NOTA_ENTRADA)")
        .arg(ColunasEmpresa(), ColunasDestinatarioEntidade(cooperado), JuncaoEmpresa(QStringLiteral("NE.CODIGO_EMPRESA")),
             ColunasTransportador(), ColunasNotaEntrada(), JuncaoCategoriaEntrada(),
             cooperado ? QStringLiteral("' ' AS \"placa\",\n       ' ' AS \"UF_placa\"")
                       : QStringLiteral("NVL(REPLACE(REPLACE(REPLACE(NVL(TR.PLACA_VEICULO, NE.PLACA_VEICULO), ' ', ''), "
                                        "'-', ''), '.', ''), ' ') AS \"placa\",\n       "
                                        "NVL(NVL(TR.UF_PLACA, NE.UF_PLACA), ' ') AS \"UF_placa\""),
             cooperado ? QStringLiteral("VORNA_COOP.PROPRIEDADE_RURAL") : QStringLiteral("VORNA_PEC.PROPRIEDADE_RURAL"));
}

} // namespace

// The property, when the note names one, is looked up among the livestock properties, and the
// plate is the carrier's or else the note's own.
QString SqlCabecalhoEntradaSuprimento()
{
    return CabecalhoEntrada(false);
}

// The property comes from the cooperative's table, and the plate is blank even where the note or
// its carrier has one.
QString SqlCabecalhoLeiteCooperado()
{
    return CabecalhoEntrada(true);
}

QString SqlItensEntradaSuprimento()
{
    // The ICMS base depends on the whole note first: when F_BASE_ICMS gives zero or null for it,
    // each item prints '0.00' whatever base it stores; otherwise the item's own base is printed,
    // or a space. The NCM loses its points and is padded to 8 places, so '402.10.10' becomes
    // '04021010'. An item's own DETALHES wins over the material's name. The material is an inner
    // join, so an item without one is left out, while a missing fiscal classification only blanks
    // the NCM.
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.SEQUENCIAL_ITEM_ENTRADA AS "SEQUENCIAL_ITEM",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.SEQUENCIAL_ITEM_ENTRADA)) AS "nItem",
       ' ' AS "infAdProd",
       NVL(TRIM(TO_CHAR(I.CODIGO_MATERIAL)), ' ') AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(NVL(I.DETALHES, M.NOME), 1, 120)), ' ') AS "xProd",
       NVL(LPAD(REPLACE(CF.CODIGO_NCM, '.', ''), 8, '0'), ' ') AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE(I.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0'), ' ') AS "CFOP",
       NVL(I.UNIDADE_ENTRADA, ' ') AS "uCom",
       NVL(TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000'), ' ') AS "qCom",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       NVL(TO_CHAR(I.VALOR_TOTAL, 'FM999999999999990.00'), ' ') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(I.UNIDADE_ENTRADA, ' ') AS "uTrib",
       NVL(TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000'), ' ') AS "qTrib",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       ' ' AS "vDesc",
       CASE WHEN NVL(VORNA_MAT.F_BASE_ICMS(I.SEQUENCIAL_NOTA_ENTRADA), 0) = 0 THEN '0.00'
            ELSE NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') END AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_MAT.ITEM_ENTRADA I
  JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL
  CROSS JOIN VORNA.CONFIG_VORNA CV
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA)")
                                .arg(ColunasImpostoItem()),
                            QStringLiteral("X.\"SEQUENCIAL_ITEM\""));
}

// The milk the member delivered, one line a milk and price, with the taxes
// of the note's item of that milk's material.
QString SqlItensLeiteCooperado()
{
    // Receipts of 100 and 50 at 2.10 make one line of 150.0000 worth 315.00, and the same milk at
    // 2.20 makes another. Both lines share SEQUENCIAL_ITEM, so the order uses ID_LEITE and
    // PRECO_LEITE, selected raw for that and matching the numbering of nItem. Taxes come from the
    // note's item of the same material: milk without such an item is dropped, and two items of one
    // material would list it twice. Zero quantities and milks not marked to print are filtered
    // before the sum.
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.SEQUENCIAL_ITEM_ENTRADA AS "SEQUENCIAL_ITEM",
       L.ID_LEITE AS "ID_LEITE",
       RC.VALOR_UNITARIO AS "PRECO_LEITE",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY L.ID_LEITE, RC.VALOR_UNITARIO)) AS "nItem",
       ' ' AS "infAdProd",
       NVL(TRIM(TO_CHAR(L.CODIGO_MATERIAL)), ' ') AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(L.DESCRICAO, 1, 120)), ' ') AS "xProd",
       NVL(LPAD(REPLACE(CF.CODIGO_NCM, '.', ''), 8, '0'), ' ') AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE(I.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0'), ' ') AS "CFOP",
       NVL(L.UNIDADE, 'L') AS "uCom",
       TO_CHAR(SUM(RC.QUANTIDADE), 'FM999999999990.0000') AS "qCom",
       NVL(TO_CHAR(RC.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       TO_CHAR(ROUND(SUM(RC.QUANTIDADE) * RC.VALOR_UNITARIO, 2), 'FM999999999999990.00') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(L.UNIDADE, 'L') AS "uTrib",
       TO_CHAR(SUM(RC.QUANTIDADE), 'FM999999999990.0000') AS "qTrib",
       NVL(TO_CHAR(RC.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       ' ' AS "vDesc",
       CASE WHEN NVL(VORNA_MAT.F_BASE_ICMS(I.SEQUENCIAL_NOTA_ENTRADA), 0) = 0 THEN '0.00'
            ELSE NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') END AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_COOP.RECEPCAO_LEITE R
  JOIN VORNA_COOP.RECEPCAO_LEITE_COMPOSICAO RC ON RC.ID_RECEPCAO_LEITE = R.ID_RECEPCAO_LEITE
  JOIN VORNA_COOP.LEITE L ON L.ID_LEITE = RC.ID_LEITE
  JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_NOTA_ENTRADA = R.SEQUENCIAL_NOTA_ENTRADA
   AND I.CODIGO_MATERIAL = L.CODIGO_MATERIAL
  LEFT JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = L.CODIGO_MATERIAL
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL
  CROSS JOIN VORNA.CONFIG_VORNA CV
 WHERE R.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
   AND RC.QUANTIDADE > 0
   AND L.IMPRIME_NOTA = 1
 GROUP BY I.SEQUENCIAL_ITEM_ENTRADA, L.ID_LEITE, RC.VALOR_UNITARIO, CF.CODIGO_NCM, CV.RECUPERA_IPI)")
                                .arg(ColunasImpostoItem()),
                            QStringLiteral("X.\"ID_LEITE\", X.\"PRECO_LEITE\""));
}

// Names one entry note by number, series and the supplier's entity, the entity's id standing
// before its name.
QString SqlListagemNotaEntrada()
{
    // Both joins are outer, so a note without supplier or entity is still listed, though the
    // header needs an entity to give a row. LPAD also cuts, so a series longer than three
    // characters keeps its first three.
    return QStringLiteral(R"(SELECT TO_CHAR(NE.NOTA_ENTRADA, 'FM000000000') AS "NOTA",
       LPAD(NVL(NE.SERIE, ' '), 3, '0') AS "SERIE",
       SUBSTR(TO_CHAR(ENT.ID_ENTIDADE) || ' - ' || ENT.NOME, 1, 40) AS "DESTINATARIO"
  FROM VORNA_MAT.NOTA_ENTRADA NE
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR
  LEFT JOIN VORNA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE
 WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
 ORDER BY 2, 1)");
}

} // namespace ne::edoc::nfe_texto
