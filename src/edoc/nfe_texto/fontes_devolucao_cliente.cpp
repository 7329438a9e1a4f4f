// Customer returns: an entry note of the company's own that takes back goods
// a client returns, with the return record's carrier, the returned items
// and the exit notes they had gone out on.
#include "edoc/nfe_texto/fontes_comuns.h"
#include "edoc/nfe_texto/fontes_nfe.h"

namespace ne::edoc::nfe_texto {
namespace devolucao_cliente {

// The carrier is the return record's, and a return without one gives no
// row.
QString SqlCabecalho()
{
    // A note gets a row only if it has a return record, a company, a client and a carrier that the
    // joins find. The WHERE adds that a client whose entity is not type 'E' needs a city, so such
    // a note drops out instead of going out with a half-filled address. qVol comes from a scalar
    // subquery, because joining the items here would repeat the header once an item. It sums
    // QUANTIDADE, not the PESO that SqlItens prints, so 3 items of 2, 5 and 1 give '8'. Any
    // TIPO_FRETE but 'C', null included, becomes '1'.
    return QStringLiteral(R"(SELECT %1,
       %2,
       %3,
       '0' AS "indPag",
       '1' AS "finNFe",
       TO_CHAR(NVL(NE.VALOR_IPI, 0), 'FM999999999999990.00') AS "vIPI",
       CASE WHEN DC.TIPO_FRETE = 'C' THEN '0' ELSE '1' END AS "modFrete",
       DC.SEQUENCIAL_TRANSPORTADORA AS "SEQUENCIAL_TRANSPORTADORA",
       %4,
       ' ' AS "placa",
       ' ' AS "UF_placa",
       ' ' AS "RNTC",
       NVL(TO_CHAR((SELECT SUM(DI.QUANTIDADE) FROM VORNA_VEN.DEVOLUCAO_CLIENTE_ITEM DI
                     WHERE DI.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE), 'FM999999999999999'), ' ') AS "qVol",
       NVL(NE.ESPECIE_VOLUMES, ' ') AS "esp",
       ' ' AS "marca",
       ' ' AS "nVol",
       ' ' AS "nLacre",
       NVL(SUBSTR(TRIM(NE.OBSERVACOES), 1, 255), ' ') AS "infAdFisco",
       NVL(TRIM(NE.OBSERVACOES_ADICIONAIS), ' ') AS "infCpl"
  FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_VEN.DEVOLUCAO_CLIENTE DC ON DC.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA
  %5
  %6
  %7
  JOIN VORNA_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = DC.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.ENTIDADE ENT_TR ON ENT_TR.ID_ENTIDADE = TR.ID_ENTIDADE
 WHERE NE.SEQUENCIAL_NOTA_ENTRADA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = :CHAVE_LISTA)
   AND (ENT.TIPO_ENTIDADE = 'E' OR CID_DEST.CODIGO_CIDADE IS NOT NULL)
 ORDER BY NE.NOTA_ENTRADA)")
        .arg(ColunasNotaEntrada(), ColunasEmpresa(), ColunasDestinatarioCliente(), ColunasTransportador(),
             JuncaoEmpresa(QStringLiteral("NE.CODIGO_EMPRESA")), JuncaoCategoriaEntrada(),
             JuncaoDestinatarioCliente(QStringLiteral("NE")));
}

// The returned weight is the quantity the note takes back.
QString SqlItens()
{
    // Quantities are PESO, and vProd is worked out from the stored values, not from the printed
    // ones: 12.345 at 10.10 is 124.6845 and prints '124.68'. nItem is numbered by the same key the
    // outer order uses, so the numbers rise with the rows; as it is text, ordering by it would put
    // '10' before '2'. The product is outer-joined, so an item without one stays, with blank code
    // and description. CONFIG_VORNA is cross-joined and must hold exactly one row: none would
    // empty the note, two would double its items.
    return ComTagsDeImposto(QStringLiteral(R"(SELECT I.ID_DEVOLUCAO_CLIENTE_ITEM AS "SEQUENCIAL_ITEM",
       TO_CHAR(ROW_NUMBER() OVER (ORDER BY I.ID_DEVOLUCAO_CLIENTE_ITEM)) AS "nItem",
       ' ' AS "infAdProd",
       NVL(TO_CHAR(PRD.SEQUENCIAL_PRODUTO), ' ') AS "cProd",
       ' ' AS "cEAN",
       NVL(TRIM(SUBSTR(NVL(PRD.DESCRICAO_FATURAMENTO, PRD.DESCRICAO), 1, 120)), ' ') AS "xProd",
       ' ' AS "NCM",
       ' ' AS "EX_TIPI",
       ' ' AS "genero",
       NVL(LPAD(REPLACE(I.CODIGO_NATUREZA_OPERACAO, '.', ''), 4, '0'), ' ') AS "CFOP",
       NVL(NVL(I.UNIDADE, PRD.UNIDADE), ' ') AS "uCom",
       NVL(TO_CHAR(I.PESO, 'FM999999999990.0000'), ' ') AS "qCom",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnCom",
       NVL(TO_CHAR(ROUND(I.PESO * I.VALOR_UNITARIO, 2), 'FM999999999999990.00'), ' ') AS "vProd",
       ' ' AS "cEANtrib",
       NVL(NVL(I.UNIDADE, PRD.UNIDADE), ' ') AS "uTrib",
       NVL(TO_CHAR(I.PESO, 'FM999999999990.0000'), ' ') AS "qTrib",
       NVL(TO_CHAR(I.VALOR_UNITARIO, 'FM99999999990.0000'), ' ') AS "vUnTrib",
       ' ' AS "vFrete",
       ' ' AS "vSeg",
       ' ' AS "vDesc",
       NVL(TO_CHAR(I.BASE_CALCULO_ICMS, 'FM999999999999990.00'), ' ') AS "vBC",
       CASE WHEN CV.RECUPERA_IPI = 1 THEN 'SIM' ELSE 'NAO' END AS "CRIA_TAG_O",
       %1
  FROM VORNA_VEN.DEVOLUCAO_CLIENTE_ITEM I
  JOIN VORNA_VEN.DEVOLUCAO_CLIENTE DC ON DC.ID_DEVOLUCAO_CLIENTE = I.ID_DEVOLUCAO_CLIENTE
  LEFT JOIN VORNA_VEN.PRODUTO PRD ON PRD.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
  CROSS JOIN VORNA.CONFIG_VORNA CV
 WHERE DC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA)")
                                .arg(ColunasImpostoItem()),
                            QStringLiteral("X.\"SEQUENCIAL_ITEM\""));
}

// The exit notes the goods had gone out on: issued to the client when it
// is a legal person, else under the company's own CNPJ.
QString SqlReferenciadas()
{
    // AAMM is year then month, so an issue in March 2024 gives '2403'. The CNPJ is padded with
    // zeros on the left to 14 places, and a missing one becomes fourteen zeros. Client and entity
    // are outer-joined: without them the CASE falls to the company's CGC and the exit note is
    // still referenced. The series loses its hyphens and the letter U, so 'U-1' becomes '1'.
    return QStringLiteral(R"(SELECT NVL(TRIM(NS.CHAVE_ACESSO), ' ') AS "refNFe",
       NVL(VORNA.CODIGO_UF_IBGE(EMP.UF), ' ') AS "cUF",
       NVL(TO_CHAR(NS.DATA_EMISSAO, 'YYMM'), ' ') AS "AAMM",
       LPAD(NVL(VORNA.SO_NUMERO(CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN NVL(CL.CGC, ENT.CPF_CNPJ) ELSE EMP.CGC END),
                '0'), 14, '0') AS "CNPJ",
       '01' AS "mod",
       NVL(REPLACE(REPLACE(NS.SERIE, '-', ''), 'U', ''), ' ') AS "serie",
       TO_CHAR(NS.NOTA_SAIDA) AS "nNF",
       NS.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL",
       'D' AS "tipo",
       ' Nota fiscal Nro. ' || TO_CHAR(NS.NOTA_SAIDA) || ' emitida em: ' || TO_CHAR(NS.DATA_EMISSAO, 'DD/MM/YYYY')
           AS "observacao"
  FROM VORNA_VEN.DEVOLUCAO_CLIENTE DC
  JOIN VORNA_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE
  JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NS.CODIGO_EMPRESA
  LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
  LEFT JOIN VORNA_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = CL.ID_ENTIDADE
 WHERE DC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
 ORDER BY NS.NOTA_SAIDA)");
}

// Names one entry note by number, series and client, for when it has to be listed and not written
// out.
QString SqlListagem()
{
    // The client is outer-joined, so a note that SqlCabecalho leaves out for want of one can still
    // be named here. Number 1234 prints as '000001234' and series '1' as '001'.
    return QStringLiteral(R"(SELECT TO_CHAR(NE.NOTA_ENTRADA, 'FM000000000') AS "NOTA",
       LPAD(NVL(NE.SERIE, ' '), 3, '0') AS "SERIE",
       SUBSTR(TO_CHAR(CL.CODIGO_CLIENTE) || ' - ' || CL.RAZAO_SOCIAL, 1, 40) AS "DESTINATARIO"
  FROM VORNA_MAT.NOTA_ENTRADA NE
  LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NE.CODIGO_CLIENTE
 WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA
 ORDER BY 2, 1)");
}

} // namespace devolucao_cliente

// The statement builders have the same names as those of the supplier returns, so each kind keeps
// its own in a nested namespace; without it the two sets would be defined twice in the program.
// The using directive stays inside the function for the same reason.
FontesTipoNFe FontesDevolucaoCliente()
{
    using namespace devolucao_cliente;
    // The values go by position and the statements are all strings, so a swapped pair would still
    // compile: the listing comes before the references. SqlInformacoesAdicionais is shared by the
    // kinds and picks its blocks by :TPNF, here the one for 'DS'.
    return {SqlCabecalho(), SqlItens(), SqlListagem(), SqlReferenciadas(), {}, SqlInformacoesAdicionais(), false};
}

} // namespace ne::edoc::nfe_texto
