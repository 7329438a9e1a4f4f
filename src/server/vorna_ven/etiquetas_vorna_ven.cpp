// What the transfer of shipped boxes between sales orders reads and writes:
// the boxes of the order items (ITEM_PEDIDO_LOTE) with their label data, the
// transfer control rows, the reception-consistency rows, product groups of
// similar products, composition children, and the master database reached
// through the link MASTER, kept as its own table set in this database
// (schema "VORNA_VEN@MASTER" and "VORNA_FIN@MASTER").
//
// Routines: VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(item)
// recomputes an order item's shipped quantity and weight from its boxes;
// ATUALIZA_CONSIST_ITEM_RECEPCAO(box) checks the box exists; both also at
// @MASTER, and VORNA.PKG_RPL's replication mode at @MASTER.
//
// Demo (company 1): order 48101 (local, open) holds two boxes of product
// 48001; order 48102 (local) has an item of 48001 and none of its boxes; order
// 48201 at MASTER has an item of 48001 and one box.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::server {
namespace {

// Sets up the tables and demo rows that the two box routines below work on, once locally and once
// under names ending in @MASTER. The routines run one SQL text against either set, so a column
// they use must exist under the same name in both. The box keys differ: ID_ITEM_PEDIDO_LOTE is the
// primary key at MASTER, while locally it is a nullable column added to an existing table. The
// ALTER statements need their tables to exist already. The demo orders take MIN(CODIGO_CLIENTE),
// which yields one row even from an empty customer table, so both orders are inserted either way.
const SchemaRegistrar kEtiquetasVornaVen({
    QStringLiteral("VORNA_VEN"),
    400,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD ID_ITEM_PEDIDO_LOTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD ID_LOTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD NUMERO_CAIXA NUMBER(12)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD DATA_PRODUCAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD DATA_MOVIMENTACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD PESO_EMBALAGEM NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD DISTRIBUIDO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD ID_LOTE_VALIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD ID_ITEM_PRATELEIRA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD SEQUENCIAL_CONTA_CORRENTE NUMBER(12)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD DATA_DEVOLUCAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD ID_ITEM_RECEPCAO_PRODUTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD ID_ITEM_SAIDA_PRODUTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD CONTA_CORRENTE_CANCELADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD LIBERADO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO_LOTE ADD USUARIO_CRIACAO VARCHAR2(30)"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_ITEM_PEDIDO_LOTE START WITH 100000"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTROLE_ETIQUETA (
            ID_CONTROLE_ETIQUETA NUMBER(10) NOT NULL,
            NUMERO_CAIXA NUMBER(12) NOT NULL,
            SEQUENCIAL_PEDIDO_ORIGEM NUMBER(10),
            SEQUENCIAL_PEDIDO_DESTINO NUMBER(10),
            DATA_TRANSFERENCIA DATE,
            USUARIO_TRANSFERENCIA VARCHAR2(30),
            PRIMARY KEY (ID_CONTROLE_ETIQUETA)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_CONTROLE_ETIQUETA START WITH 1"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO (
            ID_CONSISTENCIA_ITEM_RECEPCAO NUMBER(10) NOT NULL,
            NUMERO_CAIXA NUMBER(12),
            SEQUENCIAL_PEDIDO NUMBER(10),
            PRIMARY KEY (ID_CONSISTENCIA_ITEM_RECEPCAO)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD GERA_CONSISTENCIA_ENTRADA NUMBER(1)"),
        // Similar products: a product and the one it stands in for.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.GRUPO_PRODUTO (
            ID_GRUPO_PRODUTO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10),
            PRODUTO_SUBSTITUIDO NUMBER(10),
            PRIMARY KEY (ID_GRUPO_PRODUTO)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.COMPOSICAO ADD SEQUENCIAL_PRODUTO_FILHO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD COMPOSICAO_VIRTUAL NUMBER(1)"),
        // The master database's orders, as far as the transfer reads them.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CLIENTE@MASTER (
            CODIGO_CLIENTE NUMBER(8) NOT NULL,
            RAZAO_SOCIAL VARCHAR2(60) NOT NULL,
            PRIMARY KEY (CODIGO_CLIENTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PEDIDO@MASTER (
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            NUMERO_PEDIDO NUMBER(10),
            CODIGO_CLIENTE NUMBER(8),
            DATA_EMISSAO DATE,
            SITUACAO VARCHAR2(1),
            SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(6),
            PRIMARY KEY (SEQUENCIAL_PEDIDO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PRODUTO@MASTER (
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_PRODUTO VARCHAR2(20),
            CODIGO_MATERIAL NUMBER(10),
            DESCRICAO VARCHAR2(100),
            ROMANEIO_COMPOSICAO NUMBER(1),
            PRIMARY KEY (SEQUENCIAL_PRODUTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_PEDIDO@MASTER (
            SEQUENCIAL_ITEM_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,4),
            QUANTIDADE_EXPEDIDO NUMBER(15,4),
            QUANTIDADE_PESO NUMBER(15,4),
            EXPEDIDO NUMBER(1) DEFAULT 0,
            PRIMARY KEY (SEQUENCIAL_ITEM_PEDIDO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER (
            ID_ITEM_PEDIDO_LOTE NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_PEDIDO_LOTE NUMBER(10),
            SEQUENCIAL_ITEM_PEDIDO NUMBER(10) NOT NULL,
            ID_LOTE NUMBER(10),
            PESO NUMBER(15,4),
            NUMERO_CAIXA NUMBER(12),
            DATA_PRODUCAO DATE,
            SEQUENCIAL_PRODUTO NUMBER(10),
            QUANTIDADE NUMBER(15,4),
            DATA_MOVIMENTACAO DATE,
            PESO_EMBALAGEM NUMBER(15,4),
            DISTRIBUIDO NUMBER(1),
            ID_LOTE_VALIDADE NUMBER(10),
            ID_ITEM_PRATELEIRA NUMBER(10),
            CODIGO_ALMOXARIFADO NUMBER(6),
            SEQUENCIAL_CONTA_CORRENTE NUMBER(12),
            DATA_DEVOLUCAO DATE,
            ID_ITEM_RECEPCAO_PRODUTO NUMBER(10),
            ID_ITEM_SAIDA_PRODUTO NUMBER(10),
            CONTA_CORRENTE_CANCELADA NUMBER(1),
            LIBERADO NUMBER(1),
            USUARIO_CRIACAO VARCHAR2(30),
            PRIMARY KEY (ID_ITEM_PEDIDO_LOTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.COMPOSICAO@MASTER (
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO_FILHO NUMBER(10) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.GRUPO_PRODUTO@MASTER (
            ID_GRUPO_PRODUTO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10),
            PRODUTO_SUBSTITUIDO NUMBER(10),
            PRIMARY KEY (ID_GRUPO_PRODUTO)))"),
        // The master database's own numbering: far from the local one.
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_ITEM_PEDIDO_LOTE@MASTER START WITH 500000"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO,
            CODIGO_PRODUTO, ROMANEIO_COMPOSICAO) VALUES (48001, NULL, 'CX', 'PICANHA BOVINA RESFRIADA', '48001', 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO,
            NUMERO_PEDIDO, SITUACAO, SEQUENCIAL_CATEGORIA_PEDIDO)
            SELECT 48101, 1, MIN(CODIGO_CLIENTE), SYSDATE, 48101, 'A', 1 FROM VORNA_FIN.CLIENTE)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO,
            NUMERO_PEDIDO, SITUACAO, SEQUENCIAL_CATEGORIA_PEDIDO)
            SELECT 48102, 1, MIN(CODIGO_CLIENTE), SYSDATE, 48102, 'A', 1 FROM VORNA_FIN.CLIENTE)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_PRODUTO, QUANTIDADE, EXPEDIDO) VALUES (481011, 48101, 48001, 2, 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_PRODUTO, QUANTIDADE, EXPEDIDO) VALUES (481021, 48102, 48001, 2, 0)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, ID_ITEM_PEDIDO_LOTE,
            SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, DATA_PRODUCAO, LIBERADO)
            VALUES (4810111, 4810111, 481011, 7000001, 48001, 1, 18.5, SYSDATE - 3, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, ID_ITEM_PEDIDO_LOTE,
            SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, DATA_PRODUCAO, LIBERADO)
            VALUES (4810112, 4810112, 481011, 7000002, 48001, 1, 19.25, SYSDATE - 3, 1))"),
        QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE@MASTER (CODIGO_CLIENTE, RAZAO_SOCIAL) "
                       "VALUES (1, 'CLIENTE DA MATRIZ LTDA')"),
        QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO@MASTER (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                       "ROMANEIO_COMPOSICAO) VALUES (48001, '48001', 'PICANHA BOVINA RESFRIADA', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO@MASTER (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_CLIENTE, "
                       "DATA_EMISSAO, SITUACAO, SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (48201, 48201, 1, SYSDATE, 'A', 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO@MASTER (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_PRODUTO, QUANTIDADE, QUANTIDADE_EXPEDIDO, EXPEDIDO) VALUES (482011, 48201, 48001, 2, 1, 1)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO,
            NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, DATA_PRODUCAO, LIBERADO)
            VALUES (4820111, 482011, 7100001, 48001, 1, 20, SYSDATE - 2, 1))"),
    },
});

// The order item's shipped quantity and weight from the boxes it holds now.
void AtualizaItemPedido(ne::data::ServerCall& call, const QString& link)
{
    ne::data::Params params;
    // The argument is the item's key, SEQUENCIAL_ITEM_PEDIDO, not its order or product. It travels
    // as a float parameter; keys of at most ten digits are held exactly by a double, so the
    // equality in the WHERE clause is reliable.
    params.CreateParam(ne::data::ftFloat, QStringLiteral("ITEM")).SetAsFloat(call.ArgFloat(0));
    // Both totals are summed afresh instead of adjusted by a difference, so running this twice, or
    // after several boxes have moved, gives the same result. The one link argument fills all three
    // %1 markers, which keeps the item and its boxes in the same database. NVL turns the null sum
    // of an item without boxes into 0. For demo item 481011 the boxes give quantity 1 + 1 = 2 and
    // weight 18.5 + 19.25 = 37.75; item 481021 gets 0 and 0. An unknown item matches no row and
    // raises no error, and EXPEDIDO stays as it was.
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ITEM_PEDIDO%1 I SET QUANTIDADE_EXPEDIDO = "
                                     "(SELECT NVL(SUM(L.QUANTIDADE), 0) FROM VORNA_VEN.ITEM_PEDIDO_LOTE%1 L "
                                     "WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO), "
                                     "QUANTIDADE_PESO = (SELECT NVL(SUM(L.PESO), 0) FROM VORNA_VEN.ITEM_PEDIDO_LOTE%1 L "
                                     "WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO) "
                                     "WHERE I.SEQUENCIAL_ITEM_PEDIDO = :ITEM")
                          .arg(link),
                      params);
}

// Only reads: it returns quietly when the box is found and throws a DatabaseError when it is not,
// and it writes nothing to CONSISTENCIA_ITEM_RECEPCAO. The link decides which single database is
// searched, so a box that exists only locally is reported as missing by the @MASTER routine. A
// caller moving a box between databases must therefore call the variant of the side where the row
// is at that moment.
void AtualizaConsistItemRecepcao(ne::data::ServerCall& call, const QString& link)
{
    ne::data::Params params;
    // Despite the parameter's name this is the row key ID_ITEM_PEDIDO_LOTE, not the number on the
    // label, NUMERO_CAIXA. The demo box numbered 7000001 is found with 4810111; passing 7000001
    // finds nothing among the demo rows and raises the error.
    params.CreateParam(ne::data::ftFloat, QStringLiteral("CAIXA")).SetAsFloat(call.ArgFloat(0));
    // Only the presence of a row matters, so the query selects a constant and the test is on an
    // empty result. Locally no unique key covers ID_ITEM_PEDIDO_LOTE, and this test gives the same
    // answer for one match or several. A local box whose ID_ITEM_PEDIDO_LOTE is null never
    // matches, because a comparison with null is not true in SQL. The error carries ORA-20001, a
    // number from the range Oracle leaves to applications, so callers see it as an error raised by
    // the package itself.
    if (SelectRows(call.Db(),
                   QStringLiteral("SELECT 1 FROM VORNA_VEN.ITEM_PEDIDO_LOTE%1 WHERE ID_ITEM_PEDIDO_LOTE = :CAIXA").arg(link),
                   params)
            .empty())
        throw ne::data::DatabaseError(QStringLiteral("ORA-20001: Caixa %1 inexistente.").arg(call.ArgFloat(0)),
                                      call.Routine());
}

// Registers the routines when this object is constructed: the box routines in a local and a linked
// variant, the replication switches for the link only, and a macro for virtual compositions. The
// macro expands to a subquery, and its argument stands in parentheses so that a whole expression
// can be passed. MAX over no rows is null and NVL makes that 0, so an unknown material, or one
// whose flag is null, counts as not virtual.
const PackageRegistrar kPkgItemPedidoLote([](ne::data::ServerRegistry& registry) {
    // The link name here, the suffix in the loop below and the @MASTER table names in the schema
    // above must agree; renaming one means renaming all of them.
    registry.AddDatabaseLink(QStringLiteral("MASTER"));
    // The same suffix completes both the routine's name and the table names in its SQL. The empty
    // string gives the local routine, which works on VORNA_VEN.ITEM_PEDIDO; "@MASTER" gives the
    // linked one, which works on VORNA_VEN.ITEM_PEDIDO@MASTER. A further link would need its own
    // suffix here and its own set of tables.
    for (const QString& sufixo : {QString(), QStringLiteral("@MASTER")}) {
        // The handler captures the suffix by value because it is called after the loop has ended;
        // a reference to the loop variable would dangle by then. The suffix goes into the SQL as
        // text, since a table name cannot be a bound parameter, and it comes only from the fixed
        // list above, not from the caller.
        registry.AddProcedure(QStringLiteral("VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO") + sufixo,
                              [sufixo](ne::data::ServerCall& call) { AtualizaItemPedido(call, sufixo); });
        // Takes the box key as its only argument, where the routine above takes the item key. The
        // two are independent: this one does not refresh the item's totals, so a change of boxes
        // still needs ATUALIZA_ITEM_PEDIDO for each item that lost or gained one.
        registry.AddProcedure(QStringLiteral("VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO") + sufixo,
                              [sufixo](ne::data::ServerCall& call) { AtualizaConsistItemRecepcao(call, sufixo); });
    }
    // Unlike the box routines, the replication switches are registered with the @MASTER suffix
    // alone, so this registrar offers no local counterpart. They take no arguments and run no SQL.
    registry.AddProcedure(QStringLiteral("VORNA.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER"), [](ne::data::ServerCall& call) {
        // The mode is kept in the values of the calling session, not in a table. The key carries
        // the link's name, which keeps it apart from any mode stored for another database. The box
        // routines in this registrar do not consult it and behave the same in either mode.
        call.Session().values.insert(QStringLiteral("REPLICATION_MODE@MASTER"), 1);
    });
    registry.AddProcedure(QStringLiteral("VORNA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER"), [](ne::data::ServerCall& call) {
        // Switching off stores 0 under the same key instead of removing it. Code that reads the
        // mode must therefore test the value and not merely whether the key is present. Both
        // handlers have to spell the key identically, or switching off would leave the 1 in place.
        call.Session().values.insert(QStringLiteral("REPLICATION_MODE@MASTER"), 0);
    });
    // 1 when the material is a virtual composition (sold as a kit of others).
    registry.AddMacro(QStringLiteral("VORNA_MAT.COMPOSICAO_VIRTUAL"),
                      QStringLiteral("(SELECT NVL(MAX(MV.COMPOSICAO_VIRTUAL), 0) FROM VORNA_MAT.MATERIAL MV "
                                     "WHERE MV.CODIGO_MATERIAL = ($1))"),
                      ne::data::ftInteger);
});

} // namespace
} // namespace ne::server
