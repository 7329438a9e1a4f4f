// The backends: connecting, errors that name the statement, transactions that
// leave nothing half done, typed values and dates that come back as stored.
#include "support/sql_values.h"
#include "support/test_database.h"
#include "test_tables.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/util/tdatetime.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>

using namespace ne::data;

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<ne::test::TestDatabase>();
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA"), QStringLiteral("TESTE_VALOR"),
                                  {{QStringLiteral("CODIGO"), QStringLiteral("NUMBER(10)")},
                                   {QStringLiteral("NOME"), QStringLiteral("VARCHAR2(40)")},
                                   {QStringLiteral("VALOR"), QStringLiteral("NUMBER(15,2)")},
                                   {QStringLiteral("DATA"), QStringLiteral("DATE")},
                                   {QStringLiteral("ARQUIVO"), QStringLiteral("BLOB")}},
                                  QStringLiteral("CODIGO"));
    }
    Database& Db() { return db_->Db(); }

    std::unique_ptr<ne::test::TestDatabase> db_;
};

TEST_F(ConnectionTest, ConnectionStringThatDoesNotConnectReportsWithoutPassword)
{
    const QString server = ne::test::TestBackend() == ne::test::Backend::SQLite
                               ? QStringLiteral("sqlite:/nonexistent-folder/x/y.db")
                               : QStringLiteral("host=127.0.0.1 port=1 dbname=x connect_timeout=2");
    try {
        Connection::Connect(server, QStringLiteral("vorna"), QStringLiteral("segredo-123"));
        FAIL() << "connected";
    } catch (const DatabaseError& error) {
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.contains(QStringLiteral("Não foi possível"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("segredo-123")));
    }
}

TEST_F(ConnectionTest, PasswordInConnectionStringIsMaskedInErrors)
{
    if (ne::test::TestBackend() != ne::test::Backend::PostgreSQL)
        GTEST_SKIP() << "conninfo only";
    // Ones that reach no server, and ones libpq cannot read (whose own
    // messages would quote the password).
    const char* servers[] = {
        "host=127.0.0.1 port=1 password=segredo-9 connect_timeout=2",
        "host=127.0.0.1 port=1 password='segredo 9' connect_timeout=2",
        "postgresql://vorna:segredo-9@127.0.0.1:1/x?connect_timeout=2",
        "host=127.0.0.1 password=segredo 9",
        "host=127.0.0.1 password='segredo-9",
        "postgresql://vorna:segredo-9@127.0.0.1:1/x?connect_timeout",
        "postgresql://vorna:segredo-9@[::1/x",
    };
    for (const char* server : servers) {
        try {
            Connection::Connect(QString::fromUtf8(server), {}, {});
            ADD_FAILURE() << "connected: " << server;
        } catch (const DatabaseError& error) {
            const QString text = QString::fromUtf8(error.what());
            EXPECT_TRUE(text.startsWith(QStringLiteral("Não foi possível conectar")) ||
                        text.startsWith(QStringLiteral("A cadeia de conexão do banco de dados não pôde ser lida")))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("segredo"))) << text.toStdString();
        }
    }
}

// A server that takes the connection and never answers is given up after
// the connection string's time-out, once: no second wait to tell why.
TEST_F(ConnectionTest, ASilentServerIsGivenUpWithinOneTimeOut)
{
    if (ne::test::TestBackend() != ne::test::Backend::PostgreSQL)
        GTEST_SKIP() << "servers only";
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);  // the kernel takes the connection; nobody reads it
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString server =
        QStringLiteral("host=127.0.0.1 port=%1 dbname=x connect_timeout=2").arg(ntohs(address.sin_port));
    QElapsedTimer clock;
    clock.start();
    try {
        Connection::Connect(server, QStringLiteral("vorna"), QStringLiteral("segredo-123"));
        ADD_FAILURE() << "connected";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.SqlState(), QStringLiteral("08001"));
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("segredo-123")));
    }
    const qint64 waited = clock.elapsed();
    close(silent);
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 3500) << "more than one time-out";
}

TEST_F(ConnectionTest, RefusedStatementReachesCallerWithTheStatement)
{
    try {
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TABELA_QUE_NAO_EXISTE (X) VALUES (1)"));
        FAIL() << "accepted";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.Statement().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")));
        EXPECT_FALSE(error.DatabaseMessage().isEmpty());
    }
}

TEST_F(ConnectionTest, FailedStatementInsideTransactionLeavesTransactionUsable)
{
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (1, 'um')"));
    EXPECT_THROW(Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (1, 'repetido')")),
                 DatabaseError);
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (2, 'dois')"));
    Db().Commit();
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR"), none)[0].toInt(), 2);
}

// Lists read to their end inside a transaction are closed with the next
// statement's round trip, and savepoints go the same way: the same text read
// again, a unit of work that fails and one that does not, and the commit see
// every one of them in order.
TEST_F(ConnectionTest, ListsReadToTheEndAndSavepointsInsideATransactionKeepTheirOrder)
{
    Params none;
    const QString conta = QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR");
    Db().StartTransaction();
    for (int codigo = 1; codigo <= 3; ++codigo) {
        EXPECT_EQ(Db().SelectRow(conta, none)[0].toInt(), codigo - 1);
        Params valor = ne::test::Valores({{"CODIGO", codigo}});
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:CODIGO)"), valor);
    }
    EXPECT_THROW(Db().ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (4); "
                                             "INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (1); END;")),
                 DatabaseError);
    Db().ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (5); END;"));
    EXPECT_EQ(Db().SelectRow(conta, none)[0].toInt(), 4);
    Db().Commit();
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT SUM(CODIGO) S FROM VORNA.TESTE_VALOR"), none)[0].toInt(), 11);
}

// A transaction that a failed command spoiled behind the module's back (the
// host's own statement on the shared connection) is rolled back by the server
// however it ends: its commit says so instead of reporting success.
TEST_F(ConnectionTest, ACommitTheServerTurnedIntoARollbackFails)
{
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (1)"));
    PGconn* pg = Db().Conn().PgHandle();
    if (!pg)
        GTEST_SKIP() << "an embedded database has no server to refuse the commit";
    PQclear(PQexec(pg, "SELECT 1 / 0"));
    EXPECT_THROW(Db().Commit(), DatabaseError);
    EXPECT_FALSE(Db().InTransaction());
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR"), none)[0].toInt(), 0);
}

TEST_F(ConnectionTest, ABrokenConnectionSaysSoAndLeavesNoTransactionBehind)
{
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (1)"));
    if (!db_->BreakConnection())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    try {
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (2)"));
        FAIL() << "a statement on a broken connection must fail";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.DatabaseMessage().startsWith(
            QStringLiteral("A conexão com o banco de dados foi perdida. Nada do que estava sendo gravado foi "
                           "confirmado")))
            << error.what();
        EXPECT_EQ(error.SqlState(), QStringLiteral("08006"));
    }
    // The transaction went with the session: nothing is left to commit or undo.
    EXPECT_FALSE(Db().InTransaction());
    // No row of it reached the table (a delete of every row finds none).
    EXPECT_EQ(db_->Connect()->Execute("DELETE FROM \"VORNA\".\"TESTE_VALOR\"", {}), 0);
}

TEST_F(ConnectionTest, AfterALostConnectionErrorsNameTheStatementAsWritten)
{
    const QString select = QStringLiteral("SELECT CODIGO FROM VORNA.TESTE_VALOR");
    const QString insert = QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (2)");
    Params none;
    // A list longer than what comes with its opening, read up to the rows
    // still on the server.
    for (int codigo = 10; codigo < 1010; ++codigo) {
        Params linha;
        linha.CreateParam(ftFloat, QStringLiteral("CODIGO")).SetValue(codigo);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:CODIGO)"), linha);
    }
    auto open = Db().OpenQuery(select, none);
    std::vector<QVariant> row;
    for (int lidas = 0; lidas < 100; ++lidas)
        ASSERT_TRUE(open->Fetch(row));
    Db().StartTransaction();
    if (!db_->BreakConnection())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    const std::pair<QString, std::function<void()>> failures[] = {
        {select, [&] { open->Fetch(row); }},                   // the rows of a list opened before
        {insert, [&] { Db().ExecSQL(insert); }},               // a statement inside the transaction
        {select, [&] { Db().OpenQuery(select, none); }},       // a list opened after
    };
    for (const auto& [statement, fail] : failures) {
        try {
            fail();
            ADD_FAILURE() << "worked on a lost connection: " << statement.toStdString();
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.Statement().toStdString(), statement.toStdString());
            EXPECT_EQ(error.SqlState(), QStringLiteral("08006")) << error.what();
        }
    }
}

TEST_F(ConnectionTest, ARefusedStatementShowsNoPasswordItSpelledOut)
{
    try {
        Db().ExecSQL(QStringLiteral("UPDATE VORNA.TABELA_QUE_NAO_EXISTE SET SENHA = 'segredo-4' WHERE X = 1"));
        FAIL() << "accepted";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.Statement().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << error.what();
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("segredo-4"))) << error.what();
    }
}

TEST_F(ConnectionTest, AnEmbeddedFileLockedByAnotherProgramSaysSo)
{
    if (db_->backend() != ne::test::Backend::SQLite)
        GTEST_SKIP() << "a server queues writers instead";
    auto other = db_->Connect();
    other->Execute("BEGIN IMMEDIATE", {});
    // Waiting is bounded; shortened here so the test does not sit out the usual wait.
    sqlite3_busy_timeout(db_->Conn().SqliteHandle(), 50);
    try {
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (1)"));
        FAIL() << "the write must be refused while the file is locked";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.DatabaseMessage().startsWith(
            QStringLiteral("O banco de dados está em uso por outro programa e não pôde ser gravado agora")))
            << error.what();
    }
    other->Execute("ROLLBACK", {});
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (1)"));
}

TEST_F(ConnectionTest, RollbackUndoesEverything)
{
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (1)"));
    EXPECT_TRUE(Db().InTransaction());
    Db().Rollback();
    EXPECT_FALSE(Db().InTransaction());
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR"), none)[0].toInt(), 0);
}

TEST_F(ConnectionTest, ValuesRoundTripWithTheirTypes)
{
    Params params;
    params.CreateParam(ftFloat, QStringLiteral("CODIGO")).SetValue(7.0);
    params.CreateParam(ftString, QStringLiteral("NOME")).SetValue(QStringLiteral("Açougue São João"));
    params.CreateParam(ftFloat, QStringLiteral("VALOR")).SetValue(1234.56);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
    params.CreateParam(ftDateTime, QStringLiteral("DATA")).SetValue(when);
    const QByteArray bytes("\x00\x01\xff binary", 10);
    params.CreateParam(ftBlob, QStringLiteral("ARQUIVO")).SetValue(bytes);
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME, VALOR, DATA, ARQUIVO) "
                                "VALUES (:CODIGO, :NOME, :VALOR, :DATA, :ARQUIVO)"),
                 params);

    Query query;
    query.SetDatabaseName(QStringLiteral("data_base"));
    query.SQL().SetText(QStringLiteral("SELECT CODIGO, NOME, VALOR, DATA, ARQUIVO FROM VORNA.TESTE_VALOR WHERE CODIGO = :C"));
    query.ParamByName(u"C").SetAsFloat(7);
    query.Open();
    ASSERT_FALSE(query.IsEmpty());
    EXPECT_EQ(query.FieldByName(u"codigo").AsFloat(), 7.0);
    EXPECT_EQ(query.FieldByName(u"NOME").AsString(), QStringLiteral("Açougue São João"));
    EXPECT_DOUBLE_EQ(query.FieldByName(u"VALOR").AsFloat(), 1234.56);
    EXPECT_EQ(query.FieldByName(u"DATA").DataType(), ftDateTime);
    EXPECT_EQ(query.FieldByName(u"DATA").AsDateTime(), when);
    EXPECT_EQ(query.FieldByName(u"ARQUIVO").AsBytes(), bytes);
    EXPECT_EQ(query.FieldByName(u"ARQUIVO").ClassName(), QStringLiteral("TBlobField"));
}

// A read of few rows comes back as the same rows, types and errors as one
// read through a cursor; the server keeps one plan for it, without leaving
// the session's planning changed; a failure of it inside a transaction
// leaves the transaction usable.
TEST_F(ConnectionTest, AFewRowsReadGivesWhatACursorGivesAndIsPlannedOnce)
{
    for (int codigo : {1, 2, 3}) {
        Params linha;
        linha.CreateParam(ftFloat, QStringLiteral("CODIGO")).SetValue(codigo);
        linha.CreateParam(ftFloat, QStringLiteral("VALOR")).SetValue(codigo * 1.25);
        linha.CreateParam(ftDateTime, QStringLiteral("DATA")).SetValue(QDateTime(QDate(2024, 3, codigo), QTime(8, 0)));
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME, VALOR, DATA) "
                                    "VALUES (:CODIGO, 'nome ' || :CODIGO, :VALOR, :DATA)"),
                     linha);
    }
    const auto le = [&](const QString& sql, bool poucas, const QVariant& valor) {
        Query query;
        query.SetDatabaseName(QStringLiteral("data_base"));
        query.SQL().SetText(sql);
        query.SetFewRows(poucas);
        query.ParamByName(u"C").SetValue(valor);
        query.Open();
        QStringList linhas;
        for (; !query.Eof(); query.Next()) {
            QStringList campos;
            for (int i = 0; i < query.FieldCount(); ++i)
                campos << QStringLiteral("%1:%2").arg(int(query.Fields(i).DataType())).arg(query.Fields(i).AsString());
            linhas << campos.join(u'|');
        }
        return linhas;
    };
    const QString lista = QStringLiteral("SELECT CODIGO, NOME, VALOR, DATA FROM VORNA.TESTE_VALOR WHERE CODIGO >= :C "
                                         "ORDER BY CODIGO");
    for (int vez = 0; vez < 3; ++vez)
        EXPECT_EQ(le(lista, true, 2), le(lista, false, 2));
    EXPECT_EQ(le(lista, true, 2).size(), 2);
    // A parameter the server cannot type by its place goes as text, as through a cursor.
    const QString semTipo = QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR WHERE :C IS NULL");
    EXPECT_EQ(le(semTipo, true, QVariant()), le(semTipo, false, QVariant()));
    EXPECT_EQ(le(semTipo, true, QStringLiteral("3")), le(semTipo, false, QStringLiteral("3")));

    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("UPDATE VORNA.TESTE_VALOR SET NOME = 'mudado' WHERE CODIGO = 1"));
    const QString falha = QStringLiteral("SELECT CAST(NOME AS NUMBER) FROM VORNA.TESTE_VALOR WHERE CODIGO = :C");
    if (ne::test::TestBackend() == ne::test::Backend::PostgreSQL)
        EXPECT_THROW(le(falha, true, 1), DatabaseError);
    const QString nome = QStringLiteral("SELECT NOME FROM VORNA.TESTE_VALOR WHERE CODIGO = :C");
    EXPECT_EQ(le(nome, true, 1), le(nome, false, 1));
    EXPECT_TRUE(le(nome, true, 1).value(0).endsWith(QStringLiteral(":mudado")));
    Db().Commit();
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT NOME FROM VORNA.TESTE_VALOR WHERE CODIGO = 1"), none)[0].toString(),
              QStringLiteral("mudado"));

    if (ne::test::TestBackend() != ne::test::Backend::PostgreSQL)
        return;
    const auto servidor = [&](const char* sql) {
        auto cursor = db_->Conn().Open(sql, {});
        std::vector<QVariant> linha;
        cursor->Fetch(linha);
        cursor->Close();
        return linha;
    };
    const std::vector<QVariant> planos = servidor(
        "SELECT generic_plans, custom_plans FROM pg_prepared_statements WHERE statement LIKE 'SELECT %WHERE \"CODIGO\" >= %'");
    ASSERT_EQ(planos.size(), 2u);
    EXPECT_GE(planos[0].toInt(), 3);
    EXPECT_EQ(planos[1].toInt(), 0);
    EXPECT_EQ(servidor("SELECT current_setting('plan_cache_mode')")[0].toString(), QStringLiteral("auto"));
}

// A parameter that one place leaves untyped (":C IS NULL") and another types
// as text ("'nome ' || :C") runs as text in a list, in a read of few rows and
// in a write, also inside a transaction, which stays usable; with NULL it
// matches every row.
TEST_F(ConnectionTest, AParameterTypedInOnePlaceOnlyRunsAsText)
{
    for (int codigo : {1, 2, 3}) {
        Params linha;
        linha.CreateParam(ftFloat, QStringLiteral("CODIGO")).SetValue(codigo);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (:CODIGO, 'nome ' || :CODIGO)"),
                     linha);
    }
    const QString filtro = QStringLiteral(" WHERE :C IS NULL OR NOME = 'nome ' || :C");
    const auto conta = [&](bool poucas, const QVariant& valor) {
        Query query;
        query.SetDatabaseName(QStringLiteral("data_base"));
        query.SQL().SetText(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR") + filtro);
        query.SetFewRows(poucas);
        query.ParamByName(u"C").SetValue(valor);
        query.Open();
        return query.Fields(0).AsInteger();
    };
    const auto muda = [&](const QVariant& valor) {
        Params params;
        params.CreateParam(ftString, QStringLiteral("C")).SetValue(valor);
        return Db().ExecSQL(QStringLiteral("UPDATE VORNA.TESTE_VALOR SET VALOR = 7") + filtro, params);
    };
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez == 0 ? "outside a transaction" : "inside a transaction");
        if (vez == 1)
            Db().StartTransaction();
        for (bool poucas : {false, true}) {
            EXPECT_EQ(conta(poucas, QVariant()), 3);
            EXPECT_EQ(conta(poucas, QStringLiteral("2")), 1);
            EXPECT_EQ(conta(poucas, QStringLiteral("9")), 0);
        }
        EXPECT_EQ(muda(QStringLiteral("3")), 1);
        EXPECT_EQ(muda(QVariant()), 3);
        if (vez == 1)
            Db().Commit();
    }
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA.TESTE_VALOR WHERE VALOR = 7"), none)[0].toInt(),
              3);
}

// The station's time zone for one test.
class StationZone {
public:
    explicit StationZone(const char* zone) : saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~StationZone()
    {
        qputenv("TZ", saved_);
        tzset();
    }

private:
    QByteArray saved_;
};

TEST_F(ConnectionTest, DatesKeepTheirWallClockOnTheDayDaylightSavingBegan)
{
    // São Paulo's clocks went from 00:00 to 01:00 on 2018-11-04: that
    // midnight has no local time, but it is the date of that day's invoices.
    const StationZone saoPaulo("America/Sao_Paulo");
    Params params;
    params.CreateParam(ftDateTime, QStringLiteral("A")).SetAsDateTime(ne::ToQDateTime(ne::EncodeDate(2018, 11, 4)));
    params.CreateParam(ftDateTime, QStringLiteral("B")).SetAsDateTime(ne::ToQDateTime(ne::EncodeDateTime(2018, 12, 20, 9, 30, 0)));
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, DATA) VALUES (1, :A)"), params);
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, DATA) VALUES (2, :B)"), params);
    Params none;
    const QDateTime midnight =
        Db().SelectRow(QStringLiteral("SELECT DATA FROM VORNA.TESTE_VALOR WHERE CODIGO = 1"), none)[0].toDateTime();
    const QDateTime summer =
        Db().SelectRow(QStringLiteral("SELECT DATA FROM VORNA.TESTE_VALOR WHERE CODIGO = 2"), none)[0].toDateTime();
    ASSERT_TRUE(midnight.isValid());
    EXPECT_EQ(midnight.date(), QDate(2018, 11, 4));
    EXPECT_EQ(midnight.time(), QTime(0, 0));
    EXPECT_EQ(ne::DateTimeFromQDateTime(midnight), ne::EncodeDate(2018, 11, 4));
    // A summer time is the same instant as the station's local time.
    EXPECT_EQ(summer, QDateTime(QDate(2018, 12, 20), QTime(9, 30)));
    EXPECT_EQ(summer.offsetFromUtc(), -2 * 3600);
}

TEST_F(ConnectionTest, EmptyStringIsNullBothWays)
{
    Params params;
    params.CreateParam(ftString, QStringLiteral("NOME")).SetValue(QString(""));
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (1, :NOME)"), params);
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (2, '')"));
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR WHERE NOME IS NULL"), none)[0]
                  .toInt(),
              2);
}

TEST_F(ConnectionTest, ATextWithTheNulCharacterIsRefusedAndMatchesNothing)
{
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (1, 'x')"));
    Params params;
    params.CreateParam(ftString, QStringLiteral("NOME")).SetValue(QStringLiteral("x") + QChar(u'\0') + QStringLiteral("yz"));
    // The lookup would find 'x' on PostgreSQL, which ends the text at the NUL.
    for (const char* sql : {"SELECT CODIGO FROM VORNA.TESTE_VALOR WHERE NOME = :NOME",
                            "INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (2, :NOME)"}) {
        try {
            Db().ExecSQL(QString::fromLatin1(sql), params);
            ADD_FAILURE() << "a text with NUL reached the database: " << sql;
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.DatabaseMessage().contains(QStringLiteral("caractere nulo"))) << error.what();
            EXPECT_TRUE(error.Statement().contains(QStringLiteral(":NOME"))) << "the statement as written";
            EXPECT_EQ(error.SqlState(), QStringLiteral("22021"));
        }
    }
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR"), none)[0].toInt(), 1);
}

TEST_F(ConnectionTest, ATextLongerThanItsColumnIsRefusedOnBothBackends)
{
    Db().ExecSQL(QStringLiteral("CREATE TABLE VORNA.TESTE_TAMANHO (CODIGO NUMBER(5), SIGLA VARCHAR2(5), UF CHAR(2))"));
    Db().ExecSQL(QStringLiteral("ALTER TABLE VORNA.TESTE_TAMANHO ADD (OBS VARCHAR2(3 CHAR))"));
    // Characters count, not bytes: five accented letters fit in five.
    Params sigla;
    sigla.CreateParam(ftString, QStringLiteral("S")).SetValue(QStringLiteral("ÁÉÍÓÚ"));
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_TAMANHO (CODIGO, SIGLA, UF, OBS) VALUES (1, :S, 'SP', 'abc')"),
                 sigla);
    const struct {
        const char* sql;
        const char* column;
    } refused[] = {
        {"INSERT INTO VORNA.TESTE_TAMANHO (CODIGO, SIGLA) VALUES (2, 'ABCDEF')", "SIGLA"},
        {"INSERT INTO VORNA.TESTE_TAMANHO (CODIGO, UF) VALUES (3, 'SPX')", "UF"},
        {"INSERT INTO VORNA.TESTE_TAMANHO (CODIGO, OBS) VALUES (4, 'abcd')", "OBS"},
        {"UPDATE VORNA.TESTE_TAMANHO SET SIGLA = 'ÁÉÍÓÚÇ' WHERE CODIGO = 1", "SIGLA"},
    };
    for (const auto& statement : refused) {
        try {
            Db().ExecSQL(QString::fromUtf8(statement.sql));
            ADD_FAILURE() << "accepted: " << statement.sql;
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.SqlState(), QStringLiteral("22001")) << error.what();
            if (db_->backend() == ne::test::Backend::SQLite) {
                EXPECT_TRUE(error.DatabaseMessage().contains(QString::fromLatin1(statement.column))) << error.what();
            }
        }
    }
    Params none;
    const auto row = Db().SelectRow(QStringLiteral("SELECT COUNT(*) N, MAX(SIGLA) S FROM VORNA.TESTE_TAMANHO"), none);
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toString(), QStringLiteral("ÁÉÍÓÚ"));
}

TEST_F(ConnectionTest, BlockRollsBackAsOneUnitOnFailure)
{
    // Without a registry the procedure call fails after the insert ran.
    EXPECT_THROW(Db().ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (5); "
                                             "VORNA.PKG_NADA.FAZ; END;")),
                 DatabaseError);
    Params none;
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR"), none)[0].toInt(), 0);
    EXPECT_FALSE(Db().InTransaction());
}

// A block of plain writes outside a transaction (sent to the server in one
// exchange where it can): kept whole with its bound values, or, when a later
// write fails, not at all.
TEST_F(ConnectionTest, BlockOfWritesOutsideATransactionIsKeptWholeOrNotAtAll)
{
    Params p;
    p.CreateParam(ftInteger, QStringLiteral("a")).SetAsInteger(6);
    p.CreateParam(ftInteger, QStringLiteral("b")).SetAsInteger(7);
    Db().ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:a); "
                                "INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:b); "
                                "UPDATE VORNA.TESTE_VALOR SET CODIGO = CODIGO + :a WHERE CODIGO = :b; END;"),
                 p);
    p.ParamByName(QStringLiteral("a")).SetAsInteger(8);
    p.ParamByName(QStringLiteral("b")).SetAsInteger(6);  // already there
    EXPECT_THROW(Db().ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:a); "
                                             "INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:b); END;"),
                              p),
                 DatabaseError);
    EXPECT_FALSE(Db().InTransaction());
    Params none;
    const auto row = Db().SelectRow(QStringLiteral("SELECT COUNT(*) N, SUM(CODIGO) S FROM VORNA.TESTE_VALOR"), none);
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_EQ(row[1].toInt(), 6 + 13);
}

// A block run at every call (a log row per request) is parsed by the server
// once; a run that fails, at its first statement or at a later one, leaves
// the next runs of the same block working and kept whole.
TEST_F(ConnectionTest, ABlockRunAgainAndAgainIsPreparedOnceAndSurvivesItsFailures)
{
    const QString bloco = QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:a); "
                                         "INSERT INTO VORNA.TESTE_VALOR (CODIGO) VALUES (:b); END;");
    const auto roda = [&](int a, int b) {
        Params p;
        p.CreateParam(ftInteger, QStringLiteral("a")).SetAsInteger(a);
        p.CreateParam(ftInteger, QStringLiteral("b")).SetAsInteger(b);
        Db().ExecSQL(bloco, p);
    };
    struct Caso {
        int a, b;
        bool falha;
    };
    const Caso casos[] = {{1, 1, true},  {1, 2, false}, {3, 1, true},  {4, 5, false},
                          {4, 6, true}, {7, 8, false}, {9, 10, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.a);
        if (c.falha)
            EXPECT_THROW(roda(c.a, c.b), DatabaseError);
        else
            EXPECT_NO_THROW(roda(c.a, c.b));
        EXPECT_FALSE(Db().InTransaction());
    }
    Params none;
    const auto row = Db().SelectRow(QStringLiteral("SELECT COUNT(*) N, SUM(CODIGO) S FROM VORNA.TESTE_VALOR"), none);
    EXPECT_EQ(row[0].toInt(), 8);
    EXPECT_EQ(row[1].toInt(), 1 + 2 + 4 + 5 + 7 + 8 + 9 + 10);
    if (ne::test::TestBackend() == ne::test::Backend::PostgreSQL) {
        auto cursor = db_->Conn().Open("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE "
                                       "'INSERT INTO %TESTE_VALOR%'",
                                       {});
        std::vector<QVariant> preparadas;
        cursor->Fetch(preparadas);
        cursor->Close();
        EXPECT_EQ(preparadas.at(0).toInt(), 1) << "one insert text, prepared once";
    }
}

// A long session keeps only so many prepared statements: a block whose
// writes are new once that many are kept, run inside a transaction right
// after a savepoint (whose answer is still owed), drops the oldest and still
// leaves the connection ready for the statements after it.
TEST_F(ConnectionTest, ABlockThatMakesRoomAmongPreparedStatementsLeavesTheConnectionReady)
{
    Db().StartTransaction();
    QString filtro = QStringLiteral(" WHERE CODIGO = :c");
    for (int i = 0; i < 140; ++i) {
        Params p;
        p.CreateParam(ftString, QStringLiteral("n")).SetAsString(QStringLiteral("antes"));
        p.CreateParam(ftInteger, QStringLiteral("c")).SetAsInteger(i);
        Db().ExecSQL(QStringLiteral("UPDATE VORNA.TESTE_VALOR SET NOME = :n") + filtro, p);
        filtro += QStringLiteral(" AND CODIGO = :c");
    }
    Params none;
    db_->Conn().Execute("SAVEPOINT antes_do_bloco", {});
    Params p;
    p.CreateParam(ftInteger, QStringLiteral("a")).SetAsInteger(21);
    p.CreateParam(ftString, QStringLiteral("n")).SetAsString(QStringLiteral("bloco"));
    Db().ExecSQL(QStringLiteral("BEGIN INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (:a, :n); "
                                "UPDATE VORNA.TESTE_VALOR SET VALOR = :a WHERE CODIGO = :a; END;"),
                 p);
    p.ParamByName(QStringLiteral("a")).SetAsInteger(22);
    Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_VALOR (CODIGO, NOME) VALUES (:a, :n)"), p);
    const auto row =
        Db().SelectRow(QStringLiteral("SELECT COUNT(*) N, SUM(VALOR) V FROM VORNA.TESTE_VALOR WHERE NOME = 'bloco'"),
                       none);
    Db().Commit();
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_EQ(row[1].toInt(), 21);
    const auto depois = Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.TESTE_VALOR"), none);
    EXPECT_EQ(depois[0].toInt(), 2);
}

}  // namespace
