// The server routines the dispatch reports read:
// - VORNA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE(romaneio): the agents of the
//   load list's orders, joined by ", ";
// - VORNA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(romaneio): the load
//   list's observation and its orders' ones, joined by ", ";
// - VORNA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(cliente, linha): the inspection
//   numbers the customer refuses for the line, joined by ", ";
// - VORNA_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA(romaneio): per product
//   and production date, the boxes and weight of the load list: those that
//   left with their batches and, for what is still to load, those the stock
//   procedure set aside;
// - VORNA_VEN.CALCULA_ESTOQUE_EMBARQUE: sets aside the cold store's boxes for
//   the items still to load of the period's load lists, oldest batch first
//   (by validity date on a line dispatched first-expiring-first), marking
//   what goes to customers who restrict the product's line.
// The lists are per-row macros; the stand-in keeps the first three names of
// each (the demo has no more).
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

#include <algorithm>
#include <map>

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
        QStringLiteral("SELECT C.SEQUENCIAL_PRODUTO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE, SUM(C.QUANTIDADE), "
                       "SUM(C.PESO) FROM ("
                       "SELECT I.SEQUENCIAL_PRODUTO, IL.ID_LOTE_ENTRADA, IL.QUANTIDADE, IL.PESO "
                       "FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                       "JOIN VORNA_VEN.ITEM_PEDIDO_LOTE IL ON IL.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
                       "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO "
                       "UNION ALL "
                       "SELECT EP.SEQUENCIAL_PRODUTO, EP.ID_LOTE_ENTRADA, EP.QUANTIDADE, EP.PESO "
                       "FROM VORNA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP EP "
                       "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = EP.SEQUENCIAL_PEDIDO "
                       "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO) C "
                       "JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = C.ID_LOTE_ENTRADA "
                       "GROUP BY C.SEQUENCIAL_PRODUTO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE"),
        params);
    return resultado;
}

// A part of the cold store still free during one allocation run.
struct EstoqueLivre {
    QVariant id;
    QVariant lote;
    Decimal caixas;
    Decimal pesoPorCaixa;
};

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
    params.CreateParam(ne::data::ftFloat, QStringLiteral("PEDIDO")).SetAsFloat(call.ArgFloat(3));
    params.CreateParam(ne::data::ftFloat, QStringLiteral("PRODUTO")).SetAsFloat(call.ArgFloat(4));
    // The items still to load of the period's load lists (one order or
    // product when given), in loading order; the boxes each needs (weight
    // items: the ordered kilos in boxes of the net weight); whether the
    // customer restricts the product's line; how its line is dispatched.
    const auto itens = SelectRows(
        db,
        QStringLiteral("SELECT I.SEQUENCIAL_PEDIDO, I.SEQUENCIAL_PRODUTO, "
                       "CASE WHEN PR.TIPO_UNIDADE_MEDIDA = 'P' THEN "
                       "CASE WHEN NVL(PR.PESO_LIQUIDO, 0) = 0 THEN 0 ELSE ROUND(I.QUANTIDADE / PR.PESO_LIQUIDO, 0) END "
                       "ELSE I.QUANTIDADE END CAIXAS, "
                       "CASE WHEN LC.CODIGO_CLIENTE IS NULL THEN 0 ELSE 1 END RESTRITO, NVL(L.HABILITA_PEPS, 0) PEPS "
                       "FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                       "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                       "JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                       "LEFT JOIN VORNA_VEN.LINHA L ON L.CODIGO_LINHA = PR.CODIGO_LINHA "
                       "LEFT JOIN VORNA_VEN.LINHA_CLIENTE LC ON LC.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                       "AND LC.CODIGO_LINHA = PR.CODIGO_LINHA "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA AND TRUNC(R.DATA) BETWEEN TRUNC(:INICIAL) AND TRUNC(:FINAL) "
                       "AND NVL(I.EXPEDIDO, 0) = 0 AND I.ROTULO IS NULL AND NVL(P.SITUACAO, ' ') NOT IN ('E', 'C') "
                       "AND (:PEDIDO = 0 OR P.SEQUENCIAL_PEDIDO = :PEDIDO) "
                       "AND (:PRODUTO = 0 OR I.SEQUENCIAL_PRODUTO = :PRODUTO) "
                       "ORDER BY R.SEQUENCIAL_ROMANEIO, P.ORDEM_CARREGAMENTO, P.SEQUENCIAL_PEDIDO, "
                       "I.SEQUENCIAL_ITEM_PEDIDO"),
        params);
    // The cold store by product, oldest first: by production date, or by
    // validity date for a line dispatched first-expiring-first (PEPS 2).
    std::map<QString, std::vector<EstoqueLivre>> porProducao;
    std::map<QString, std::vector<EstoqueLivre>> porValidade;
    for (const bool validade : {false, true}) {
        const auto estoque = SelectRows(
            db,
            QStringLiteral("SELECT E.SEQUENCIAL_PRODUTO, E.ID_ESTOQUE, E.ID_LOTE_ENTRADA, E.QUANTIDADE, "
                           "CASE WHEN NVL(E.QUANTIDADE, 0) = 0 THEN 0 ELSE E.PESO / E.QUANTIDADE END "
                           "FROM VORNA_PCP.ESTOQUE_CAMARA E "
                           "JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = E.ID_LOTE_ENTRADA "
                           "WHERE NVL(E.QUANTIDADE, 0) > 0 ORDER BY E.SEQUENCIAL_PRODUTO, ")
                + (validade ? QStringLiteral("LE.DATA_VALIDADE, E.ID_ESTOQUE") : QStringLiteral("LE.DATA_PRODUCAO, E.ID_ESTOQUE")),
            {});
        auto& destino = validade ? porValidade : porProducao;
        for (const auto& linha : estoque)
            destino[DecimalOf(linha[0]).ToString()].push_back(
                {linha[1], linha[2], DecimalOf(linha[3]), DecimalOf(linha[4])});
    }
    // What one run set aside of each part, whichever order it goes by.
    std::map<QString, Decimal> usado;
    int parte = 0;
    for (const auto& item : itens) {
        const QString produto = DecimalOf(item[1]).ToString();
        Decimal falta = DecimalOf(item[2]);
        auto& partes = DecimalOf(item[4]) == Decimal(2) ? porValidade[produto] : porProducao[produto];
        for (EstoqueLivre& livre : partes) {
            if (falta <= Decimal(0))
                break;
            const QString id = DecimalOf(livre.id).ToString();
            const Decimal resta = livre.caixas - usado[id];
            if (resta <= Decimal(0))
                continue;
            const Decimal caixas = std::min(resta, falta);
            usado[id] = usado[id] + caixas;
            falta = falta - caixas;
            ne::data::Params linha;
            linha.CreateParam(ne::data::ftFloat, QStringLiteral("ESTOQUE")).SetAsInteger(++parte);
            linha.CreateParam(ne::data::ftFloat, QStringLiteral("PEDIDO")).SetValue(item[0]);
            linha.CreateParam(ne::data::ftFloat, QStringLiteral("PRODUTO")).SetValue(item[1]);
            linha.CreateParam(ne::data::ftFloat, QStringLiteral("LOTE")).SetValue(livre.lote);
            linha.CreateParam(ne::data::ftFloat, QStringLiteral("QUANTIDADE")).SetValue(ParamValue(caixas));
            linha.CreateParam(ne::data::ftFloat, QStringLiteral("PESO"))
                .SetValue(ParamValue((caixas * livre.pesoPorCaixa).Round(4)));
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP (ID_ESTOQUE, SEQUENCIAL_PRODUTO, "
                                      "QUANTIDADE, SEQUENCIAL_PEDIDO, ID_LOTE_ENTRADA, PESO) "
                                      "VALUES (:ESTOQUE, :PRODUTO, :QUANTIDADE, :PEDIDO, :LOTE, :PESO)"),
                       linha);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP (ID_ESTOQUE, "
                                      "QUANTIDADE_ALOCADA) VALUES (:ESTOQUE, :QUANTIDADE)"),
                       linha);
            if (DecimalOf(item[3]) == Decimal(1))
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP (SEQUENCIAL_PEDIDO, "
                                          "SEQUENCIAL_PRODUTO, ID_ESTOQUE) VALUES (:PEDIDO, :PRODUTO, :ESTOQUE)"),
                           linha);
        }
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
