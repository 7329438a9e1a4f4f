// Returns to a supplier: an exit note whose return record carries the
// transport and the operation, with the items given back and the entry notes
// they came in by. Goods sent back to a rural property go to it: a farming
// company's notes name its clients' farms, the others' livestock properties.
#include "edoc/nfe_texto/fontes_comuns.h"
#include "edoc/nfe_texto/fontes_nfe.h"

namespace ne::edoc::nfe_texto {
namespace devolucao_fornecedor {

// Takes one row from each requested exit note and its return record: the note gives identification
// and remarks, the record gives freight, volumes, weights and plate. Supplier, entity, CEP and
// city are inner joins, so a note lacking one of them gives no row. Property and carrier are outer
// joins, so a return without a carrier still goes out, unlike a customer's return.
QString SqlCabecalho()
{
    // The markers follow the argument list, not the text, so %5, the note's own columns, comes
    // first. PR merges two property tables whose ids may coincide, and FAZENDA keeps them apart:
    // with id 15 in both, a company of branch 'AGRI' matches only the 'S' row and others only the
    // 'N' row; without that test the note would come out twice. The test reads EMP, so %4 has to
    // stand before it. Weights are rounded to the company's decimals, 3 when unset, then printed
    // with three: 12.3456 at 2 decimals gives '12.350'.
    return QStringLiteral(R"(SELECT %5,
       ND.TIPO_DEVOLUCAO AS "TIPO_DEVOLUCAO",
       %1,
       '0' AS "indPag",
       '1' AS "finNFe",
       %2,
       TO_CHAR(NVL((SELECT SUM(IV.VALOR_TOTAL) FROM VORNA_MAT.ITEM_NOTA_DEVOLUCAO IV
                     WHERE IV.ID_NOTA_DEVOLUCAO = ND.ID_NOTA_DEVOLUCAO), 0), 'FM999999999999990.00') AS "vProd",
       CASE WHEN P.EXIBE_VALOR_FRETE_NFE = 0 THEN ' '
            ELSE TO_CHAR(NVL(ND.VALOR_FRETE, 0), 'FM999999999999990.00') END AS "vFrete",
       ' ' AS "vSeg",
       '0.00' AS "vDesc",
       ' ' AS "vII",
       TO_CHAR(NVL(ND.DESPESAS_ACESSORIAS, 0), 'FM999999999999990.00') AS "vOutro",
       CASE WHEN ND.TIPO_FRETE = 'C' THEN '0' ELSE '1' END AS "modFrete",
       ND.SEQUENCIAL_TRANSPORTADORA AS "SEQUENCIAL_TRANSPORTADORA",
       %3,
       NVL(REPLACE(REPLACE(REPLACE(ND.PLACA_VEICULO, ' ', ''), '-', ''), '.', ''), ' ') AS "placa",
       NVL(ND.UF_PLACA, ' ') AS "UF_placa",
       ' ' AS "RNTC",
       NVL(TO_CHAR(ND.QUANTIDADE_VOLUMES, 'FM999999999999999'), ' ') AS "qVol",
       NVL(ND.ESPECIE_VOLUMES, ' ') AS "esp",
       ' ' AS "marca",
       ' ' AS "nVol",
       CASE WHEN P.EXIBE_PESO_NFE_SAIDA = 0 THEN ' '
            ELSE NVL(TO_CHAR(ROUND(ND.PESO_LIQUIDO, NVL(P.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999999990.000'), ' ')
       END AS "pesoL",
       CASE WHEN P.EXIBE_PESO_NFE_SAIDA = 0 THEN ' '
            ELSE NVL(TO_CHAR(ROUND(ND.PESO_BRUTO, NVL(P.CASA_DECIMAL_PESO_NFE, 3)), 'FM999999999999990.000'), ' ')
       END AS "pesoB",
       ' ' AS "nLacre",
       NVL(NS.OBSERVACOES_CORPO, '') || '. ' || NVL(NS.OBSERVACOES_ADICIONAIS, '') || '.' AS "infCpl"
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_MAT.NOTA_DEVOLUCAO ND ON ND.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
  %4
  JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NS.CODIGO_FORNECEDOR
  JOIN VORNA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE
  LEFT JOIN (SELECT 'N' AS FAZENDA, PP.ID_PROPRIEDADE_RURAL, PP.INSCRICAO_PRODUTOR, PP.ENDERECO, PP.BAIRRO, PP.CEP,
                    PP.TELEFONE
               FROM VORNA_PEC.PROPRIEDADE_RURAL PP
             UNION ALL
             SELECT 'S', PA.ID_PROPRIEDADE_RURAL, PA.INSCRICAO_ESTADUAL, PA.ENDERECO, 'Sem bairro', PA.CEP, PA.TELEFONE
               FROM VORNA_AGR.PROPRIEDADE_RURAL PA) PR
    ON PR.ID_PROPRIEDADE_RURAL = NS.ID_PROPRIEDADE_RURAL
   AND PR.FAZENDA = CASE WHEN EMP.RAMO_ATIVIDADE = 'AGRI' THEN 'S' ELSE 'N' END
  JOIN VORNA_FIN.CEP CEP_DEST ON CEP_DEST.CEP = ENT.CEP
  JOIN VORNA_FIN.CIDADE CID_DEST ON CID_DEST.CODIGO_CIDADE = CEP_DEST.CODIGO_CIDADE
  LEFT JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = ND.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.ENTIDADE ENT_TR ON ENT_TR.ID_ENTIDADE = TR.ID_ENTIDADE
 WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = :CHAVE_LISTA)
 ORDER BY NS.NOTA_SAIDA)")
        .arg(ColunasEmpresa(), ColunasDestinatarioEntidade(), ColunasTransportador(),
             JuncaoEmpresa(QStringLiteral("NS.CODIGO_EMPRESA")), ColunasNotaSaida());
}

// The items carry no product of the company's own: they are named by the
// return's operation, and all take the highest operation of the note's
// exit taxes.
QString SqlItens()
{
    // cProd is built from the return record's operation, so '5.202' gives 'CFOP5202', while the
    // CFOP column comes from the note's exit taxes, and the two may differ. MAX makes the subquery
    // yield a single value however many tax rows exist: with '5.202' and '6.202' each item gets
    // '6202', and with no rows a space. vProd is the stored VALOR_TOTAL, the same column
    // SqlCabecalho sums for the note's total, so a change to one has to be made in the other.
    // CONFIG_VORNA must hold one row, or items vanish or repeat.
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.ID_ITEM_NOTA_DEVOLUCAO AS "SEQUENCIAL_ITEM",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.ID_ITEM_NOTA_DEVOLUCAO)) AS "nItem",
       ' ' AS "infAdProd",
       'CFOP' || LPAD(REPLACE(ND.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0') AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(I.DESCRICAO, 1, 120)), ' ') AS "xProd",
       ' ' AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE((SELECT MAX(T.CODIGO_NATUREZA_OPERACAO) FROM VORNA_FIS.TRIBUTACAO_SAIDA T
                          WHERE T.SEQUENCIAL_NOTA_SAIDA = ND.SEQUENCIAL_NOTA_SAIDA), '.', ''), 4, '0'), ' ') AS "CFOP",
       NVL(I.UNIDADE, ' ') AS "uCom",
       NVL(TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000'), ' ') AS "qCom",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       NVL(TO_CHAR(I.VALOR_TOTAL, 'FM999999999999990.00'), ' ') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(I.UNIDADE, ' ') AS "uTrib",
       NVL(TO_CHAR(I.QUANTIDADE, 'FM999999999990.0000'), ' ') AS "qTrib",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       ' ' AS "vDesc",
       NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_MAT.ITEM_NOTA_DEVOLUCAO I
  JOIN VORNA_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = I.ID_NOTA_DEVOLUCAO
  CROSS JOIN VORNA.CONFIG_VORNA CV
 WHERE ND.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA)")
                                .arg(ColunasImpostoItem()),
                            QStringLiteral("X.\"SEQUENCIAL_ITEM\""));
}

// The entry notes the goods came in by, under the company's CNPJ.
QString SqlReferenciadas()
{
    // The CNPJ and state are those of the company on the entry note, not on the exit note being
    // issued. A missing series becomes '0' here, where the customer returns write a space, and the
    // CNPJ is padded to 14 places, so a thirteen-digit value gains one leading zero. The joins are
    // inner: a return with no linked entry note references nothing.
    return QStringLiteral(R"(SELECT NVL(TRIM(NE.CHAVE_ACESSO_NFE), ' ') AS "refNFe",
       NVL(VORNA.CODIGO_UF_IBGE(EMP.UF), ' ') AS "cUF",
       NVL(TO_CHAR(NE.DATA_EMISSAO, 'YYMM'), ' ') AS "AAMM",
       LPAD(NVL(VORNA.SO_NUMERO(EMP.CGC), '0'), 14, '0') AS "CNPJ",
       '01' AS "mod",
       NVL(VORNA.SO_NUMERO(NE.SERIE), '0') AS "serie",
       TO_CHAR(NE.NOTA_ENTRADA) AS "nNF",
       NE.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL",
       'D' AS "tipo",
       ' ' AS "observacao"
  FROM VORNA_MAT.NOTA_DEVOLUCAO ND
  JOIN VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO EN ON EN.ID_NOTA_DEVOLUCAO = ND.ID_NOTA_DEVOLUCAO
  JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = EN.SEQUENCIAL_NOTA_ENTRADA
  JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NE.CODIGO_EMPRESA
 WHERE ND.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
 ORDER BY NE.NOTA_ENTRADA)");
}

// Names one exit note by number, series and supplier, cutting the supplier's code and name to 40
// characters together.
QString SqlListagem()
{
    // The supplier is outer-joined, so the note is listed even where the header's inner joins
    // leave it out. ORDER BY 2, 1 goes by column position, series before number, so a column added
    // in front would change the order.
    return QStringLiteral(R"(SELECT TO_CHAR(NS.NOTA_SAIDA, 'FM000000000') AS "NOTA",
       LPAD(NVL(NS.SERIE, ' '), 3, '0') AS "SERIE",
       SUBSTR(TO_CHAR(F.CODIGO_FORNECEDOR) || ' - ' || F.RAZAO_SOCIAL, 1, 40) AS "DESTINATARIO"
  FROM VORNA_MAT.NOTA_SAIDA NS
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NS.CODIGO_FORNECEDOR
 WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA
 ORDER BY 2, 1)");
}

} // namespace devolucao_fornecedor

// Gathers the statements of this kind for the caller; they are only built here, and their binds
// stay open until someone runs them.
FontesTipoNFe FontesDevolucaoFornecedor()
{
    using namespace devolucao_fornecedor;
    // The order of the values matters, since strings in the wrong place would compile. The shared
    // remarks statement serves this kind through its 'DE' test on :TPNF, which takes the region
    // from the supplier when the note has no client. The closing flag is true for this exit note
    // and false for the customer returns, which are entry notes.
    return {SqlCabecalho(), SqlItens(), SqlListagem(), SqlReferenciadas(), {}, SqlInformacoesAdicionais(), true};
}

} // namespace ne::edoc::nfe_texto
