// What the cost split of a payable takes from the management schema: the
// commitment groups (only expenses and non-operating ones are paid by
// finance), the cost objects a commitment may use per company with the
// ledger account of the pair, the cost objects each employee may charge, and
// the routine that splits a payable by a distribution table.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesCostVornaGer({
    QStringLiteral("VORNA_GER"),
    150,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_GER.GRUPO_EMPENHO (
            CODIGO_GRUPO_EMPENHO NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            TIPO VARCHAR2(1),
            PRIMARY KEY (CODIGO_GRUPO_EMPENHO)))"),
        QStringLiteral("ALTER TABLE VORNA_GER.EMPENHO ADD CODIGO_GRUPO_EMPENHO NUMBER(6)"),
        // CONTA: the ledger account the commitment posts to with that object.
        QStringLiteral(R"(CREATE TABLE VORNA_GER.EMPENHO_CONTA (
            CODIGO_EMPENHO NUMBER(8) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL,
            CONTA NUMBER(10),
            PRIMARY KEY (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_GER.OBJETO_CUSTO_FUNCIONARIO (
            CODIGO_OBJETO_CUSTO NUMBER(8) NOT NULL,
            CODIGO_FUNCIONARIO NUMBER(8) NOT NULL,
            PRIMARY KEY (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (1, 'DESPESAS', 'D')"),
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (2, 'NÃO OPERACIONAIS', 'I')"),
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (3, 'RECEITAS', 'R')"),
    },
    {
        QStringLiteral("UPDATE VORNA_GER.EMPENHO SET CODIGO_GRUPO_EMPENHO = 1"),
        // Scrap sales are revenue: no payable is charged to them.
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, CODIGO_GRUPO_EMPENHO) VALUES (4, 'VENDA DE SUCATA', 1, 1, 3)"),
        // Raw material goes to slaughter or maintenance, fleet upkeep to
        // maintenance or without object, in company 1.
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, CONTA) VALUES (1, 1, 10, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, CONTA) VALUES (1, 1, 20, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, CONTA) VALUES (2, 1, 20, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, CONTA) VALUES (2, 1, 0, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO, CONTA) VALUES (4, 1, 10, 1)"),
        // The demo user charges both objects.
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (10, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (20, 1)"),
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
                      QStringLiteral("(SELECT MAX(EC.CONTA) FROM VORNA_GER.EMPENHO_CONTA EC "
                                     "WHERE EC.CODIGO_EMPENHO = ($1) AND EC.CODIGO_EMPRESA = ($2) "
                                     "AND EC.CODIGO_OBJETO_CUSTO = NVL(($3), 0))"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
