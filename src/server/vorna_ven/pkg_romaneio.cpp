// The server routines the dispatch reports read:
// - VORNA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE(romaneio): the agents of the
//   load list's orders, joined by ", ";
// - VORNA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(romaneio): the load
//   list's observation and its orders' ones, joined by ", ";
// - VORNA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(cliente, linha): the inspection
//   numbers the customer refuses for the line, joined by ", ";
// - VORNA_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA(romaneio): per product
//   and production date, the boxes and weight of the batches that left;
// - VORNA_VEN.CALCULA_ESTOQUE_EMBARQUE: the stock set aside for the orders
//   not yet dispatched whose customers restrict the line.
// The lists are per-row macros; the stand-in keeps the first three names of
// each (the demo has no more).
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::server {
namespace {

// The first three distinct values of `valores` (a select of one text column
// named V, $-arguments allowed), joined by ", ".
QString ListaLimitada(const QString& valores)
{
    const QString n = QStringLiteral("(SELECT %1 FROM (%2) L)").arg(QStringLiteral("%1"), valores);
    const QString primeiro = n.arg(QStringLiteral("MIN(L.V)"));
    const QString segundo = QStringLiteral("(SELECT MIN(L2.V) FROM (%1) L2 WHERE L2.V > %2)").arg(valores, primeiro);
    const QString terceiro = QStringLiteral("(SELECT MIN(L3.V) FROM (%1) L3 WHERE L3.V > %2)").arg(valores, segundo);
    // NVL keeps the expression from opening with a sub-query in parentheses.
    return QStringLiteral("(NVL(%1, NULL) || CASE WHEN %2 IS NULL THEN NULL ELSE ', ' || %2 END"
                          " || CASE WHEN %3 IS NULL THEN NULL ELSE ', ' || %3 END)")
        .arg(primeiro, segundo, terceiro);
}

std::vector<ne::data::ColumnInfo> ColunasCaixaExpedida()
{
    using ne::data::FieldType;
    return {{QStringLiteral("CODIGO_PRODUTO"), FieldType::Integer},
            {QStringLiteral("DATA_PRODUCAO"), FieldType::DateTime},
            {QStringLiteral("DATA_VALIDADE"), FieldType::DateTime},
            {QStringLiteral("TOTAL_CAIXAS"), FieldType::Float},
            {QStringLiteral("PESO_DATA_PRODUCAO"), FieldType::Float}};
}

ne::data::TableResult PplCaixaExpedida(ne::data::ServerCall& call)
{
    ne::data::TableResult resultado;
    resultado.columns = ColunasCaixaExpedida();
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("ROMANEIO")).SetAsFloat(call.ArgFloat(0));
    resultado.rows = SelectRows(
        call.Db(),
        QStringLiteral("SELECT I.SEQUENCIAL_PRODUTO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE, SUM(IL.QUANTIDADE), "
                       "SUM(IL.PESO) FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                       "JOIN VORNA_VEN.ITEM_PEDIDO_LOTE IL ON IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
                       "JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = IL.ID_LOTE_ENTRADA "
                       "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO "
                       "GROUP BY I.SEQUENCIAL_PRODUTO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE"),
        params);
    return resultado;
}

void CalculaEstoqueEmbarque(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP"));
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP"));
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP"));
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(call.ArgFloat(0));
    params.CreateParam(ne::data::ftDateTime, QStringLiteral("INICIAL")).SetValue(call.Arg(1));
    params.CreateParam(ne::data::ftDateTime, QStringLiteral("FINAL")).SetValue(call.Arg(2));
    // One stock row per undispatched item of a customer who restricts its
    // line, allocated whole.
    const auto itens = SelectRows(
        db,
        QStringLiteral("SELECT I.SEQUENCIAL_ITEM_PEDIDO, I.SEQUENCIAL_PEDIDO, I.SEQUENCIAL_PRODUTO, I.QUANTIDADE "
                       "FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                       "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                       "JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                       "JOIN VORNA_VEN.LINHA_CLIENTE LC ON LC.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                       "AND LC.CODIGO_LINHA = PR.CODIGO_LINHA "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA AND TRUNC(R.DATA) BETWEEN TRUNC(:INICIAL) AND TRUNC(:FINAL) "
                       "AND NVL(I.EXPEDIDO, 0) = 0"),
        params);
    for (const auto& item : itens) {
        ne::data::Params linha;
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("ESTOQUE")).SetValue(item[0]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("PEDIDO")).SetValue(item[1]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("PRODUTO")).SetValue(item[2]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("QUANTIDADE")).SetValue(item[3]);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP (SEQUENCIAL_PEDIDO, "
                               "SEQUENCIAL_PRODUTO, ID_ESTOQUE) VALUES (:PEDIDO, :PRODUTO, :ESTOQUE)"),
                linha);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP (ID_ESTOQUE, QUANTIDADE_ALOCADA) "
                               "VALUES (:ESTOQUE, :QUANTIDADE)"),
                linha);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP (ID_ESTOQUE, SEQUENCIAL_PRODUTO, "
                               "QUANTIDADE) VALUES (:ESTOQUE, :PRODUTO, :QUANTIDADE)"),
                linha);
    }
}

const PackageRegistrar kPkgRomaneio([](ne::data::ServerRegistry& registry) {
    using ne::data::ftString;
    registry.AddMacro(QStringLiteral("VORNA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE"),
                      ListaLimitada(QStringLiteral("SELECT DISTINCT RA.NOME_FANTASIA V FROM VORNA_VEN.PEDIDO PA "
                                                   "JOIN VORNA_FIN.REPRESENTANTE RA "
                                                   "ON RA.CODIGO_REPRESENTANTE = PA.CODIGO_REPRESENTANTE "
                                                   "WHERE PA.SEQUENCIAL_ROMANEIO = ($1)")),
                      ftString);
    registry.AddMacro(QStringLiteral("VORNA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS"),
                      ListaLimitada(QStringLiteral("SELECT RO.OBSERVACOES V FROM VORNA_VEN.ROMANEIO RO "
                                                   "WHERE RO.SEQUENCIAL_ROMANEIO = ($1) "
                                                   "UNION SELECT PO.OBSERVACAO FROM VORNA_VEN.PEDIDO PO "
                                                   "WHERE PO.SEQUENCIAL_ROMANEIO = ($1)")),
                      ftString);
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_CLIENTE.SIF_BLOQUEADO"),
                      ListaLimitada(QStringLiteral("SELECT TO_CHAR(LS.CODIGO_SIF) V FROM VORNA_VEN.LINHA_CLIENTE_SIF LS "
                                                   "WHERE LS.CODIGO_CLIENTE = ($1) AND LS.CODIGO_LINHA = ($2)")),
                      ftString);
    registry.AddTableFunction(QStringLiteral("VORNA_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA"), ColunasCaixaExpedida(),
                              PplCaixaExpedida);
    registry.AddProcedure(QStringLiteral("VORNA_VEN.CALCULA_ESTOQUE_EMBARQUE"), CalculaEstoqueEmbarque,
                          {{QStringLiteral("P_CODIGO_EMPRESA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_DATA_INICIAL"), ne::data::ftDateTime, ne::data::ptInput},
                           {QStringLiteral("P_DATA_FINAL"), ne::data::ftDateTime, ne::data::ptInput},
                           {QStringLiteral("P_SEQUENCIAL_PEDIDO"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_SEQUENCIAL_PRODUTO"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
