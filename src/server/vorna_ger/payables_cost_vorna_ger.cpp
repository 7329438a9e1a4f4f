// What the cost split of a payable takes from the management schema: a
// commitment paid without cost object, the ledger account a commitment posts
// to with a cost object, and the routine that splits a payable by a
// distribution table.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesCostVornaGer({
    QStringLiteral("VORNA_GER"),
    150,
    {},
    {},
    {
        // Fleet upkeep may also be paid without a cost object.
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, "
                       "CODIGO_CONTA_CONTABIL) VALUES (2, 1, 0, 2)"),
    },
});

const QString kIncluirCustoTitulo = QStringLiteral("VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR");

// INCLUIR_CUSTO_TITULO_PAGAR(p_id_tabela_rateio, p_sequencial_titulo_pagar):
// the payable's cost rows become the table's shares of its amount, each
// rounded to the cent with the remainder on the last share.
void IncluirCustoTituloPagar(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    ne::data::Params chaves;
    chaves.CreateParam(ne::data::ftFloat, QStringLiteral("TABELA")).SetAsFloat(call.ArgFloat(0));
    chaves.CreateParam(ne::data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(call.ArgFloat(1));
    const std::vector<QVariant> titulo = db.SelectRow(
        QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO "
                       "AND :TABELA IS NOT NULL"),
        chaves);
    const auto partes = SelectRows(db,
                                   QStringLiteral("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL FROM "
                                                  "VORNA_GER.TABELA_RATEIO_ITEM WHERE ID_TABELA_RATEIO = :TABELA "
                                                  "AND :TITULO IS NOT NULL ORDER BY ID_TABELA_RATEIO_ITEM"),
                                   chaves);
    if (titulo.empty() || partes.empty())
        throw ne::data::DatabaseError(QStringLiteral("ORA-20011: Tabela de rateio ou título inexistente!"),
                                      kIncluirCustoTitulo);
    std::vector<Decimal> pesos;
    for (const auto& parte : partes)
        pesos.push_back(DecimalOf(parte[2]));
    const std::vector<Decimal> valores = Distribute(DecimalOf(titulo[0]), pesos, 2, RemainderTo::Last);
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO "
                              "AND :TABELA IS NOT NULL"),
               chaves);
    for (std::size_t i = 0; i < partes.size(); ++i) {
        ne::data::Params linha;
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(call.ArgFloat(1));
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("EMPENHO")).SetValue(partes[i][0]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("OBJETO")).SetValue(partes[i][1]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("VALOR")).SetValue(ParamValue(valores[i]));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, "
                                  "SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES "
                                  "(VORNA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :TITULO, :EMPENHO, :OBJETO, :VALOR)"),
                   linha);
    }
}

const PackageRegistrar kPkgTabelaRateioTitulo([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(kIncluirCustoTitulo, IncluirCustoTituloPagar,
                          {{QStringLiteral("P_ID_TABELA_RATEIO"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_SEQUENCIAL_TITULO_PAGAR"), ne::data::ftFloat, ne::data::ptInput}});
    // PROCURA_CONTA_EMPENHO(commitment, company, object): the ledger account
    // the pair posts to in the company; null when the pair is not allowed.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PROCURA_CONTA_EMPENHO"),
                      QStringLiteral("(SELECT MAX(PCE_CC.CONTA) FROM VORNA_GER.EMPENHO_CONTA PCE_EC "
                                     "JOIN VORNA_FIS.CONTA_CONTABIL PCE_CC "
                                     "ON PCE_CC.CODIGO_CONTA_CONTABIL = PCE_EC.CODIGO_CONTA_CONTABIL "
                                     "WHERE PCE_EC.CODIGO_EMPENHO = ($1) AND PCE_EC.CODIGO_EMPRESA = ($2) "
                                     "AND PCE_EC.CODIGO_OBJETO_CUSTO = NVL(($3), 0))"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
