/*
 * Builds the JSON document of a reclassification from the host database and hands it to the
 * webhook connection, returning a text as the outcome. The posting method first asks whether the
 * resource is enabled, then has the document built, and only then looks up the service name and
 * sends. Building takes two queries bound to the same kind and id, one for the header and one for
 * the items, and turns their rows into JSON through one shared row converter. Two flags carried
 * back beside the document tell an absent header from an absent item list, and each leads to a
 * different answer.
 */
#include "payments/reclassificacao.h"

#include "payments/webhooks_conexao.h"
#include "platform/data/query.h"
#include "platform/util/format.h"

namespace ne::payments {
namespace {

// This pair is the key for both the enabled check and the service name lookup, so the two must
// agree on it.
const QString kApi = QStringLiteral("QuorvaneWebhooks");
const QString kRecurso = QStringLiteral("Reclassificacao");

// Header: one row per qualifying document of the kind, earliest first.
const QString kCabecalho = QStringLiteral(R"(
SELECT codigo_empresa, data, documento FROM (
  SELECT NE.CODIGO_EMPRESA codigo_empresa, NE.DATA_ENTRADA data, 'NE' || NE.SEQUENCIAL_NOTA_ENTRADA documento
    FROM VORNA_MAT.NOTA_ENTRADA NE
   WHERE :tipo = 'NF' AND NE.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao
     AND EXISTS (SELECT 1
                   FROM VORNA_VEN.RECEPCAO_PRODUTO RP, VORNA_VEN.ITEM_RECEPCAO_PRODUTO IRP, VORNA_MAT.FORNECEDOR F,
                        VORNA_VEN.COMPOSICAO C, VORNA_VEN.PRODUTO PAI, VORNA_MAT.ITEM_ENTRADA IE
                  WHERE RP.NUMERO_NOTA_ENTRADA = NE.NOTA_ENTRADA AND RP.SERIE = NE.SERIE
                    AND F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR AND RP.ID_ENTIDADE = F.ID_ENTIDADE
                    AND IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO
                    AND (C.SEQUENCIAL_PRODUTO = IRP.SEQUENCIAL_PRODUTO
                         OR C.SEQUENCIAL_PRODUTO_COMPONENTE = IRP.SEQUENCIAL_PRODUTO)
                    AND PAI.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO
                    AND IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA
                    AND IE.CODIGO_MATERIAL = PAI.CODIGO_MATERIAL)
  UNION ALL
  SELECT PD.CODIGO_EMPRESA codigo_empresa, PD.DATA_EMISSAO data, 'ROM' || PD.SEQUENCIAL_ROMANEIO documento
    FROM VORNA_VEN.PEDIDO PD
   WHERE :tipo = 'FAT' AND PD.SEQUENCIAL_ROMANEIO = :id_reclassificacao
     AND EXISTS (SELECT 1
                   FROM VORNA_VEN.ITEM_PEDIDO IP, VORNA_VEN.CONTA_CORRENTE_PRODUTO CC, VORNA_VEN.PRODUTO P,
                        VORNA_MAT.MATERIAL M, VORNA_FIS.TIPO_ITEM_EFD T
                  WHERE IP.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO
                    AND CC.SEQ_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA
                    AND P.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO
                    AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND T.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD
                    AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_PEDIDO_LOTE L
                                 WHERE L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO))
  UNION ALL
  SELECT T.CODIGO_EMPRESA codigo_empresa, T.DATA_CRIACAO data, 'OP' || T.ID_TABELA_PCP documento
    FROM VORNA_PCP.TABELA_PCP T
   WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'
     AND EXISTS (SELECT 1 FROM VORNA_PCP.ORDEM_PRODUCAO O, VORNA_VEN.PRODUTO P, VORNA_MAT.MATERIAL M,
                        VORNA_FIS.TIPO_ITEM_EFD E
                  WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP AND P.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
                    AND M.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND E.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD)
     AND EXISTS (SELECT 1 FROM VORNA_PCP.ITEM_TABELA_PCP I, VORNA_PCP.LOTE_ENTRADA L
                  WHERE I.ID_TABELA_PCP = T.ID_TABELA_PCP AND L.ID_TABELA_PCP = T.ID_TABELA_PCP
                    AND L.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO)
  UNION ALL
  SELECT T.CODIGO_EMPRESA codigo_empresa, T.DATA_CRIACAO data, 'EP' || T.ID_TABELA_PCP documento
    FROM VORNA_PCP.TABELA_PCP T
   WHERE :tipo = 'EP' AND T.ID_TABELA_PCP = :id_reclassificacao
     AND EXISTS (SELECT 1 FROM VORNA_PCP.ORDEM_PRODUCAO O, VORNA_VEN.COMPOSICAO C, VORNA_PEC.PESAGEM_DESOSSA PD
                  WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP AND C.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
                    AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO)
) ORDER BY data, documento)");

// Items: what moved from one code to another, grouped by origin,
// destination and warehouse.
const QString kItens = QStringLiteral(R"(
SELECT origem codigo_produto_origem, almoxarifado codigo_almoxarifado_origem, ' ' id_endereco_origem,
       destino codigo_produto_destino, almoxarifado codigo_almoxarifado_destino, ' ' id_endereco_destino,
       SUM(quantidade) quantidade, SUM(peso) peso
  FROM (
  SELECT TO_CHAR((SELECT MAX(PAI.CODIGO_MATERIAL)
                    FROM VORNA_VEN.COMPOSICAO C, VORNA_VEN.PRODUTO PAI
                   WHERE (C.SEQUENCIAL_PRODUTO_COMPONENTE = IRP.SEQUENCIAL_PRODUTO
                          OR C.SEQUENCIAL_PRODUTO = IRP.SEQUENCIAL_PRODUTO)
                     AND PAI.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO
                     AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA IE
                                  WHERE IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA
                                    AND IE.CODIGO_MATERIAL = PAI.CODIGO_MATERIAL))) origem,
         TO_CHAR(P.CODIGO_MATERIAL) destino, IRP.CODIGO_ALMOXARIFADO almoxarifado,
         CASE WHEN P.ROMANEIO_COMPOSICAO = 1
                   THEN (SELECT NVL(SUM(C.QUANTIDADE), 0) FROM VORNA_VEN.COMPOSICAO C
                          WHERE C.SEQUENCIAL_PRODUTO_COMPONENTE = P.SEQUENCIAL_PRODUTO)
              WHEN NVL(P.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 0 THEN 1
              WHEN NVL(IRP.QUANTIDADE, 0) = 0 THEN 1
              ELSE IRP.QUANTIDADE END quantidade,
         IRP.PESO peso
    FROM VORNA_MAT.NOTA_ENTRADA NE, VORNA_MAT.FORNECEDOR F, VORNA_VEN.RECEPCAO_PRODUTO RP,
         VORNA_VEN.ITEM_RECEPCAO_PRODUTO IRP, VORNA_VEN.PRODUTO P
   WHERE :tipo = 'NF' AND NE.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao
     AND F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR
     AND RP.NUMERO_NOTA_ENTRADA = NE.NOTA_ENTRADA AND RP.SERIE = NE.SERIE AND RP.ID_ENTIDADE = F.ID_ENTIDADE
     AND IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO AND P.SEQUENCIAL_PRODUTO = IRP.SEQUENCIAL_PRODUTO
  UNION ALL
  SELECT TO_CHAR(PL.CODIGO_PRODUTO) origem, TO_CHAR(PC.CODIGO_PRODUTO) destino, L.CODIGO_ALMOXARIFADO almoxarifado,
         1 quantidade, L.PESO peso
    FROM VORNA_VEN.PEDIDO PD, VORNA_VEN.ITEM_PEDIDO IP, VORNA_VEN.CONTA_CORRENTE_PRODUTO CC, VORNA_VEN.PRODUTO PC,
         VORNA_MAT.MATERIAL M, VORNA_FIS.TIPO_ITEM_EFD T, VORNA_VEN.ITEM_PEDIDO_LOTE L, VORNA_VEN.PRODUTO PL
   WHERE :tipo = 'FAT' AND PD.SEQUENCIAL_ROMANEIO = :id_reclassificacao
     AND IP.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO
     AND CC.SEQ_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA AND PC.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO
     AND M.CODIGO_MATERIAL = PC.CODIGO_MATERIAL AND T.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD
     AND L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO AND PL.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
  UNION ALL
  SELECT TO_CHAR(PO.CODIGO_PRODUTO) origem, TO_CHAR(PI.CODIGO_PRODUTO) destino, L.CODIGO_ALMOXARIFADO almoxarifado,
         1 quantidade, L.PESO peso
    FROM VORNA_PCP.TABELA_PCP T, VORNA_PCP.ORDEM_PRODUCAO O, VORNA_VEN.PRODUTO PO, VORNA_PCP.ITEM_TABELA_PCP I,
         VORNA_VEN.PRODUTO PI, VORNA_PCP.LOTE_ENTRADA L
   WHERE :tipo = 'OP' AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'
     AND O.ID_TABELA_PCP = T.ID_TABELA_PCP AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO
     AND I.ID_TABELA_PCP = T.ID_TABELA_PCP AND PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
     AND L.ID_TABELA_PCP = T.ID_TABELA_PCP AND L.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
  UNION ALL
  SELECT TO_CHAR(MF.CODIGO_MATERIAL) origem, TO_CHAR(PO.CODIGO_PRODUTO) destino, MO.CODIGO_ALMOXARIFADO almoxarifado,
         1 quantidade, PD.PESO peso
    FROM VORNA_PCP.ORDEM_PRODUCAO O, VORNA_VEN.PRODUTO PO, VORNA_MAT.MATERIAL MO, VORNA_VEN.COMPOSICAO C,
         VORNA_VEN.PRODUTO PF, VORNA_MAT.MATERIAL MF, VORNA_VEN.CONTA_CORRENTE_PRODUTO CC,
         VORNA_MAT.TIPO_MOVIMENTACAO TM, VORNA_PEC.PESAGEM_DESOSSA PD
   WHERE :tipo = 'EP' AND O.ID_TABELA_PCP = :id_reclassificacao
     AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO AND MO.CODIGO_MATERIAL = PO.CODIGO_MATERIAL
     AND C.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO AND PF.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_COMPONENTE
     AND MF.CODIGO_MATERIAL = PF.CODIGO_MATERIAL
     AND CC.DOCUMENTO = O.ID_TABELA_PCP AND CC.SEQUENCIAL_PRODUTO = PF.SEQUENCIAL_PRODUTO
     AND CC.OPERACAO = 'S' AND CC.QUANTIDADE > 0 AND CC.QUANTIDADE2 > 0
     AND TM.ID_TIPO_MOVIMENTACAO = CC.ID_TIPO_MOVIMENTACAO AND TM.CLASSIFICACAO = 'R'
     AND PD.ID_PESAGEM_DESOSSA = CC.ID_PESAGEM_DESOSSA AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO
  ) R
 WHERE origem IS NOT NULL AND origem <> destino
 GROUP BY origem, destino, almoxarifado
 ORDER BY origem, destino)");

// One row as an object: lower-case names in column order, texts as strings
// (null ""), numbers as numbers, dates as "yyyy-mm-dd hh:nn:ss" or
// "yyyy-mm-dd" (null when null).
ordered_json Linha(const data::Query& query)
{
    // The ordered variant keeps keys in insertion order, so the column order of the SELECT is the
    // key order of the JSON.
    ordered_json objeto = ordered_json::object();
    for (int i = 0; i < query.FieldCount(); ++i) {
        const data::Field& campo = query.Fields(i);
        // Oracle reports unquoted aliases in upper case, so CODIGO_EMPRESA becomes
        // "codigo_empresa". The aliases in the SQL are therefore the key names of the document:
        // renaming one changes what is sent.
        const std::string nome = campo.FieldName().toLower().toStdString();
        switch (campo.DataType()) {
        case data::ftDate:
            objeto[nome] = campo.IsNull() ? ordered_json() : ordered_json(campo.AsDateTime().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
            break;
        case data::ftDateTime:
            // HH is the 24-hour clock, so half past two in the afternoon is written as 14:30:00.
            objeto[nome] = campo.IsNull() ? ordered_json()
                                          : ordered_json(campo.AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
            break;
        case data::ftInteger:
        case data::ftFloat:
        case data::ftBCD: {
            // Parsing the field's text keeps the number as the database wrote it: "12" stays the
            // integer 12 and does not become 12.0. The false argument turns exceptions off, so
            // text that is not valid JSON, such as ".5", "12,5" or the empty text of a null, gives
            // a discarded value instead of aborting the row.
            ordered_json numero = ordered_json::parse(campo.AsString().toStdString(), nullptr, false);
            // Null is tested first because its text does not parse and would otherwise fall
            // through to AsFloat. That last branch serves values whose text is not a JSON number,
            // such as ".5".
            objeto[nome] = campo.IsNull() ? ordered_json() : numero.is_number() ? numero : ordered_json(campo.AsFloat());
            break;
        }
        default:
            // The item query turns its product codes into text with TO_CHAR, so they arrive here
            // and leave as JSON strings, not numbers.
            objeto[nome] = campo.AsString().toStdString();
        }
    }
    return objeto;
}

} // namespace

// Returns an empty object both without a header and without items, so the caller must read the
// flags before using the result. Both false means no document qualifies; only temCabecalho true
// means the document exists but nothing changed code.
ordered_json TReclassificacao::Documento(data::Database& host, double id, const QString& tipo, const QString& operacao,
                                         const QString& idTexto, bool& temCabecalho, bool& temItens)
{
    // Reset first, so that an early return or an exception from a query leaves no stale true from
    // the caller.
    temCabecalho = temItens = false;
    data::Query cabecalho;
    cabecalho.SetDatabase(&host);
    cabecalho.SQL().SetText(kCabecalho);
    // The kind switches on one branch of the UNION: NF, FAT, OP or EP. Any other value matches no
    // branch and ends as a missing header, not as an error.
    cabecalho.ParamByName(u"tipo").SetAsString(tipo);
    cabecalho.ParamByName(u"id_reclassificacao").SetAsFloat(id);
    cabecalho.Open();
    if (cabecalho.IsEmpty())
        return ordered_json::object();
    temCabecalho = true;
    data::Query itens;
    itens.SetDatabase(&host);
    // Rows without an origin, or whose origin equals the destination, are dropped before grouping,
    // so a document with a header can still have no items. Outside NF each row counts as quantity
    // 1: two lots of 20.5 and 19.5 with the same origin, destination and warehouse become one item
    // with quantity 2 and weight 40.
    itens.SQL().SetText(kItens);
    itens.ParamByName(u"tipo").SetAsString(tipo);
    itens.ParamByName(u"id_reclassificacao").SetAsFloat(id);
    itens.Open();
    if (itens.IsEmpty())
        return ordered_json::object();
    temItens = true;
    ordered_json documento = RetornaHeadJson(QStringLiteral("Reclassificacao"), operacao, idTexto);
    // Only the first header row is used. When several orders share one shipment id under FAT,
    // company and date come from the earliest order, while the items add up the lots of all of
    // them.
    ordered_json dados = Linha(cabecalho);
    ordered_json lista = ordered_json::array();
    for (; !itens.Eof(); itens.Next())
        lista.push_back(Linha(itens));
    // Added after the header columns, so "itens" is the last key inside "dados".
    dados["itens"] = std::move(lista);
    documento["dados"] = std::move(dados);
    return documento;
}

// Gives "OK" when there is nothing to send, a message when items are missing or an exception is
// caught, and otherwise whatever the request returns.
QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, const QString& AJsonRetorno)
{
    try {
        TConexao conexao;
        // The limit is optional and is applied before the connection's first use here, so that it
        // is in place for the calls below.
        if (limite_)
            conexao.LimitaTempo(*limite_);
        // Asked before the queries run, so a disabled resource costs no work on the host database
        // and still counts as success.
        if (!conexao.RecursoHabilitado(kApi, kRecurso))
            return QStringLiteral("OK");
        bool temCabecalho = false;
        bool temItens = false;
        // An id that is not a number becomes 0 for the queries, while the original text goes into
        // the document's head. The operation is converted for the head; the request below receives
        // it as the caller gave it.
        const ordered_json documento =
            Documento(BancoHost(), StrToFloatDef(AId_Reclassificacao, 0), ATipoReclassificacao,
                      RetornaOperacao(AOperacao), AId_Reclassificacao, temCabecalho, temItens);
        // A document that does not qualify, or whose row no longer exists, is not an error:
        // nothing is sent and the caller sees success.
        if (!temCabecalho)
            return QStringLiteral("OK");
        // Here the header was found but no row changed code. The answer ends with the id, so for
        // id 4512 it closes with "informada: 4512".
        if (!temItens)
            return QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: ") + AId_Reclassificacao;
        const QString servico = conexao.RetornaNomeServico(kApi, kRecurso);
        int status = 0;
        return conexao.RequestJson(kApi, QStringLiteral("I"), servico, AId_Reclassificacao, documento, status,
                                   AOperacao, AJsonRetorno);
    } catch (const std::exception& e) {
        // Query and connection failures derived from std::exception become the returned text, so
        // callers must compare the result and not wait for an exception. The message bytes are
        // read as UTF-8.
        return QString::fromUtf8(e.what());
    }
}

} // namespace ne::payments
