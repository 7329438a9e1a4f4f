// The stand-in database as later work relies on it: every schema created,
// the seed configuration, the demo companies, partners and invoices, and real
// sequences.
#include "support/stand_in_db.h"

#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

#include <gtest/gtest.h>

namespace {

using ne::test::Scalar;

// Checks the database that the server tests build on. The first test only walks the list of schema
// scripts; the others each declare a StandInDb and query it through the Database reference it
// hands out, mostly by way of Scalar, which gives back a single value. They look at the rows a
// build leaves, at a second build over an existing one, and at the numbers the sequences give
// next. The last test opens two further connections with Reconnect to show which rows each session
// sees.
TEST(StandIn, EverySchemaRegistersItselfInDependencyOrder)
{
    QStringList schemas;
    // Starting at -1 lets the first script have order 0. Equal orders pass as well, so scripts may
    // share a number; only a step backwards fails.
    int lastOrder = -1;
    for (const ne::server::SchemaScript& script : ne::server::SchemaScripts()) {
        EXPECT_GE(script.order, lastOrder) << script.schema.toStdString();
        lastOrder = script.order;
        schemas << script.schema;
    }
    // This is a subset check: further schemas may register without failing it. Of the names
    // listed, only VORNA has its place checked, on the line after the loop.
    for (const char* expected : {"VORNA", "VORNA_FIS", "VORNA_FIN", "VORNA_VEN", "VORNA_RH", "VORNA_NFE", "VORNA_MAT"})
        EXPECT_TRUE(schemas.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_EQ(schemas.first(), QStringLiteral("VORNA"));
}

TEST(StandIn, HoldsSeedAndDemoData)
{
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
    EXPECT_TRUE(ne::server::StandInDatabaseExists(db));

    EXPECT_EQ(Scalar(db, "SELECT ATIVA_NOTA_ENTRADA_UNIFICADA FROM VORNA.CONFIG_VORNA").toInt(), 1);
    // Later work adds rows of its own: the demo's keys are what is relied on.
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA IN (1, 2, 3)").toInt(), 3);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA IN (1, 2, 3)").toInt(), 3);
    // Each count must equal the number of keys in its IN-list, so one missing key is enough to
    // fail while rows under other keys change nothing.
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR IN (101, 102, 103)").toInt(),
              3);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL IN (1001, 2001, 2002, 3001)")
                  .toInt(),
              4);
    EXPECT_EQ(Scalar(db, "SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1").toString(),
              QStringLiteral("A"));
    EXPECT_EQ(Scalar(db, "SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2").toString(),
              QStringLiteral("F"));
    // Items add up to their invoice's products total.
    EXPECT_DOUBLE_EQ(Scalar(db, "SELECT SUM(VALOR_TOTAL) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1")
                         .toDouble(),
                     Scalar(db, "SELECT TOTAL_PRODUTOS FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1")
                         .toDouble());
    // The demo invoices fall inside the workbench's default period (60 days).
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (1, 2) "
                         "AND DATA_ENTRADA BETWEEN TRUNC(SYSDATE) - 60 AND TRUNC(SYSDATE)")
                  .toInt(),
              2);
    // The name holds an accented letter, so this also fails when text is stored or read back in
    // the wrong encoding.
    EXPECT_EQ(Scalar(db, "SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString(),
              QStringLiteral("Frigorífico Serra Azul Ltda"));
}

TEST(StandIn, BuildingTwiceFailsAndKeepsWhatWasThere)
{
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
    // With one row gone the data no longer match a fresh build. The counts are taken after this,
    // so a second build that replaced the tables would show up in them.
    db.ExecSQL("DELETE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 3");
    const int invoices = Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA").toInt();
    const int items = Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA").toInt();
    EXPECT_THROW(ne::server::CreateStandInDatabase(db, ne::server::Contents::SchemaAndSeed), ne::data::DatabaseError);
    // The refused build must not leave a transaction open, or the caller's next statements would
    // become part of it unnoticed.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA").toInt(), invoices);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA").toInt(), items);
}

TEST(StandIn, SequencesAreRealAndStartAboveTheDemoKeys)
{
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
    // The demo's invoices and their items carry keys of their own, far above
    // where the sequences start: new rows continue above them.
    const double highestInvoice =
        Scalar(db, "SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA").toDouble();
    // Each NEXTVAL uses up a number, so the order of these two lines matters: the first draw gives
    // the maximum plus 1 and the second the maximum plus 2.
    EXPECT_EQ(Scalar(db, "SELECT VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL").toDouble(), highestInvoice + 1);
    EXPECT_EQ(Scalar(db, "SELECT VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL").toDouble(), highestInvoice + 2);
    const double highestItem =
        Scalar(db, "SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM VORNA_MAT.ITEM_ENTRADA").toDouble();
    // An empty item table would read as a maximum of 0, and a sequence starting at 1 would then
    // satisfy the next check. This floor rules that out.
    EXPECT_GE(highestItem, 97900);
    EXPECT_EQ(Scalar(db, "SELECT VORNA_MAT.SQ_ITEM_ENTRADA.NEXTVAL FROM DUAL").toDouble(), highestItem + 1);
    // A sequence whose table the demo leaves empty starts where it says.
    EXPECT_EQ(Scalar(db, "SELECT VORNA_MAT.SQ_SENHA_NOTA.NEXTVAL FROM DUAL").toDouble(), 1);
}

// Two users printing at once each fill the IN-list of key 0 with their own
// load lists: each connection reads, empties and refills only its own rows.
TEST(StandIn, InListsAreEachConnectionsOwn)
{
    ne::test::StandInDb standIn;
    // One session: a connection of its own and a Database that works on it. The session table is
    // opened on each connection separately, before the first insert.
    struct User {
        explicit User(const ne::test::StandInDb& db) : connection(db.Reconnect())
        {
            database.SetDatabaseName(QStringLiteral("Usuario_Base"));
            database.AdoptHandle(connection.get());
            ne::server::OpenSessionTable(*connection);
        }
        // The unique_ptr owns the connection and the Database only borrows it, so the handle is
        // given back before either member is destroyed.
        ~User() { database.ReleaseHandle(); }
        void Insert(int numero)
        {
            ne::data::Params params;
            params.CreateParam(ne::data::ftInteger, "NUMERO").SetAsInteger(numero);
            database.ExecSQL("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, :NUMERO)", params);
        }
        // Sorted by number, so the result does not depend on the order of the inserts.
        QStringList List()
        {
            ne::data::Params none;
            auto cursor = database.OpenQuery(
                "SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 0 ORDER BY NUMERO", none);
            QStringList numbers;
            std::vector<QVariant> row;
            while (cursor->Fetch(row))
                numbers << QString::number(row[0].toInt());
            return numbers;
        }
        // Declared before the Database, so it is destroyed after it.
        std::unique_ptr<ne::data::Connection> connection;
        ne::data::Database database;
    };
    User first(standIn), second(standIn);
    first.Insert(7101);
    first.Insert(7102);
    second.Insert(7103);
    EXPECT_EQ(first.List(), (QStringList{"7101", "7102"}));
    EXPECT_EQ(second.List(), QStringList{"7103"});

    ne::data::Params none;
    second.database.ExecSQL("DELETE VORNA.CLAUSULA_IN WHERE CHAVE = 0", none);
    // 7102 is also in the first user's list under the same key 0: the two rows must neither clash
    // nor show up in each other's list.
    second.Insert(7102);
    EXPECT_EQ(first.List(), (QStringList{"7101", "7102"}));
    EXPECT_EQ(second.List(), QStringList{"7102"});
    first.database.ExecSQL("DELETE VORNA.CLAUSULA_IN WHERE CHAVE = 0", none);
    EXPECT_TRUE(first.List().isEmpty());
    EXPECT_EQ(second.List(), QStringList{"7102"});
}

} // namespace
