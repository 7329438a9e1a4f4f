// Management tables the edit window of an incoming invoice reads: whether the
// approval workflow is on for invoices (base table 1), and the distribution
// tables that split an invoice's cost over commitments and cost objects, with
// the routine that applies one to an invoice.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/util/format.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaGer({
    QStringLiteral("VORNA_GER"),
    70,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_GER.GRUPO_WORKFLOW (
            ID_GRUPO_WORKFLOW NUMBER(10) NOT NULL,
            ID_TABELA_BASE NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            ATIVO NUMBER(1),
            PRIMARY KEY (ID_GRUPO_WORKFLOW)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_GER.TABELA_RATEIO (
            ID_TABELA_RATEIO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_TABELA_RATEIO)))"),
        // The shares of a table, in percent; together they make 100.
        QStringLiteral(R"(CREATE TABLE VORNA_GER.TABELA_RATEIO_ITEM (
            ID_TABELA_RATEIO_ITEM NUMBER(10) NOT NULL,
            ID_TABELA_RATEIO NUMBER(10) NOT NULL,
            CODIGO_EMPENHO NUMBER(8),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            PERCENTUAL NUMBER(9,4) NOT NULL,
            PRIMARY KEY (ID_TABELA_RATEIO_ITEM)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_GER.GRUPO_WORKFLOW (ID_GRUPO_WORKFLOW, ID_TABELA_BASE, DESCRICAO, ATIVO) VALUES (1, 1, 'NOTAS DE ENTRADA', 0)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (1, 'ABATE 70% / MANUTENÇÃO 30%')"),
        QStringLiteral(R"(INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO,
            CODIGO_OBJETO_CUSTO, PERCENTUAL) VALUES (1, 1, 1, 10, 70))"),
        QStringLiteral(R"(INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO,
            CODIGO_OBJETO_CUSTO, PERCENTUAL) VALUES (2, 1, 1, 20, 30))"),
    },
});

const QString kRotina = QStringLiteral("VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO");

[[noreturn]] void Recusa(const QString& mensagem)
{
    throw ne::data::DatabaseError(QStringLiteral("ORA-20010: GER2101_0001 - ") + mensagem, kRotina);
}

// INCLUIR_NOTA_ENTRADA_CUSTO(p_id_tabela_rateio, p_sequencial_nota_entrada):
// distributes what of the invoice's total is not distributed yet over the
// table's shares, as lines entered by the user ('M'), each rounded to the
// cent with the remainder on the last share, so that the lines add up to the
// invoice total. Lines already there are kept: applying a table twice never
// distributes more than the invoice is worth. A table that does not add up to
// 100%, an unknown table or invoice, or an invoice with nothing left to
// distribute is refused and nothing is written. It commits nothing.
void IncluirNotaEntradaCusto(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double tabela = call.ArgFloat(0);
    const double nota = call.ArgFloat(1);
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("TABELA")).SetAsFloat(tabela);
    params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(nota);

    if (db.SelectRow(QStringLiteral("SELECT 1 FROM VORNA_GER.TABELA_RATEIO WHERE ID_TABELA_RATEIO = :TABELA"), params)
            .empty())
        Recusa(QStringLiteral("Tabela de rateio %1 não cadastrada.").arg(tabela));
    const auto partes = SelectRows(db,
                                   QStringLiteral("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL "
                                                  "FROM VORNA_GER.TABELA_RATEIO_ITEM WHERE ID_TABELA_RATEIO = :TABELA "
                                                  "ORDER BY ID_TABELA_RATEIO_ITEM"),
                                   params);
    std::vector<Decimal> pesos;
    Decimal soma;
    for (const auto& parte : partes) {
        pesos.push_back(DecimalOf(parte[2]));
        soma += pesos.back();
    }
    if (soma != Decimal(100))
        Recusa(QStringLiteral("A tabela de rateio %1 soma %2% e deve somar 100%.")
                   .arg(tabela)
                   .arg(FormatFloat(u"0.####", soma, TFormatSettings::Brazilian())));

    const std::vector<QVariant> valores = db.SelectRow(
        QStringLiteral("SELECT N.VALOR_TOTAL, (SELECT SUM(C.VALOR) FROM VORNA_MAT.NOTA_ENTRADA_CUSTO C "
                       "WHERE C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
                       "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        params);
    if (valores.empty())
        Recusa(QStringLiteral("Nota de entrada %1 não cadastrada.").arg(nota));
    const Decimal restante = (DecimalOf(valores[0]) - DecimalOf(valores[1])).Round(2);
    if (restante.Sign() <= 0)
        Recusa(QStringLiteral("A nota de entrada já está totalmente distribuída."));

    const std::vector<Decimal> parcelas = Distribute(restante, pesos, 2, RemainderTo::Last);
    for (size_t i = 0; i < partes.size(); ++i) {
        ne::data::Params linha;
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(nota);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("EMPENHO")).SetValue(partes[i][0]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("OBJETO")).SetValue(partes[i][1]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("VALOR")).SetAsFloat(parcelas[i].ToDouble());
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, "
                                  "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) "
                                  "VALUES (VORNA_MAT.SQ_NOTA_ENTRADA_CUSTO.NEXTVAL, :NOTA, :EMPENHO, :OBJETO, :VALOR, 'M')"),
                   linha);
    }
}

const PackageRegistrar kPkgTabelaRateioItem([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(kRotina, IncluirNotaEntradaCusto,
                          {{QStringLiteral("P_ID_TABELA_RATEIO"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
