// The session handshake: DBSync adopts the host's connection, reads and
// consumes the host's session rows, replaces the parameters and selects the
// language; the data module's own connect script; the current company.
#include "support/stand_in_db.h"

#include "core/data_module.h"
#include "core/entry_points.h"
#include "core/u_vorna_db.h"

#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/translation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace ne::core;
using ne::data::Params;
using ne::ui::Language;

// Each test starts with the module loaded but not yet synchronised, beside a host whose session
// table is open. Tests write rows as the host, call SincronizaBanco with a connection, and then
// look at both the module's database and the rows left behind.
class Handshake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ne::ui::App();
        InicializaModulo();
        ne::server::OpenSessionTable(host.Conn());
    }
    // Runs before the fixture's members are destroyed, so the module is finalised while the host's
    // connection still exists.
    void TearDown() override { FinalizaModulo(); }

    // The host's side: its own database component over its connection.
    ne::test::StandInDb host{QStringLiteral("Host_Base")};
    ne::data::Database& Module() { return *DataModule_Library->Database1; }

    // The order argument goes to N_VALUE, which decides the sequence in which the parameters are
    // adopted. It is static and takes the database, so that a second host can write through its
    // own connection.
    static void Row(ne::data::Database& db, const QString& name, const QString& value, double order)
    {
        Params params;
        params.CreateParam(ne::data::ftString, "NAME").SetAsString(name);
        params.CreateParam(ne::data::ftString, "C_VALUE").SetAsString(value);
        params.CreateParam(ne::data::ftFloat, "N_VALUE").SetAsFloat(order);
        db.ExecSQL("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:NAME, :C_VALUE, :N_VALUE)",
                   params);
    }
    void Row(const QString& name, const QString& value, double order) { Row(host.Db(), name, value, order); }
    // Reads through the given database's own connection, so the answer is what that session sees
    // and not what the other hosts wrote.
    static QStringList RowsLeft(ne::data::Database& db)
    {
        Params none;
        auto cursor = db.OpenQuery("SELECT NAME FROM VORNA.VORNA_SESSION ORDER BY N_VALUE", none);
        QStringList names;
        std::vector<QVariant> row;
        while (cursor->Fetch(row))
            names << row[0].toString();
        return names;
    }
    QStringList RowsLeft() { return RowsLeft(host.Db()); }

    // Another program on the same database, with a connection of its own; a
    // host opens its session table before it writes its rows.
    struct OtherHost {
        // The raw pointer is only lent to the database component; the unique_ptr remains the
        // owner. Passing false leaves the session table unopened, for tests that depend on its
        // absence.
        explicit OtherHost(const ne::test::StandInDb& db, bool opensSessionTable = true)
            : connection(db.Reconnect())
        {
            database.SetDatabaseName(QStringLiteral("Other_Host_Base"));
            database.AdoptHandle(connection.get());
            if (opensSessionTable)
                ne::server::OpenSessionTable(*connection);
        }
        // The body runs before the members are destroyed, so the component lets go of the handle
        // while the connection is still alive.
        ~OtherHost() { database.ReleaseHandle(); }
        std::unique_ptr<ne::data::Connection> connection;
        ne::data::Database database;
    };
};

TEST_F(Handshake, AdoptsTheHostsRowsInOrderAndConsumesThem)
{
    // Inserted first but ordered fifth: LANGUAGE must come out after DEFAULT COMPANY, which shows
    // that N_VALUE and not insertion decides.
    Row("*BDE*LANGUAGE", "3", 5);
    Row("*BDE*SERVER NAME", host.ServerName(), 1);
    Row("*BDE*USER NAME", "DEMO", 2);
    Row("*BDE*PASSWORD", "segredo", 3);
    Row("*BDE*DEFAULT COMPANY", "2", 4);
    Row("*BDE*USER NAME", "SEGUNDO", 6);        // a duplicate: the first one wins
    Row("*BDE*EXTRA*BDE*NAME", "x", 7);         // the prefix again further on goes too
    Row("BDE*NAO LIDO", "1", 8);                // not the prefix
    Row("NAO *BDE*LIDO", "1", 9);               // the prefix later in the name

    SincronizaBanco(&host.Conn());

    // Each entry is the name without the prefix, then "=" and the value. "*BDE*EXTRA*BDE*NAME"
    // loses both occurrences and becomes EXTRANAME. The duplicate USER NAME stays in the list, and
    // only the lookup by name prefers the first.
    EXPECT_EQ(Module().Params(), (QStringList{"SERVER NAME=" + host.ServerName(), "USER NAME=DEMO",
                                              "PASSWORD=segredo", "DEFAULT COMPANY=2", "LANGUAGE=3",
                                              "USER NAME=SEGUNDO", "EXTRANAME=x"}));
    EXPECT_EQ(Module().ParamValue(u"USER NAME"), QStringLiteral("DEMO"));
    // The same pointer, so the module works on the host's connection and opens none of its own.
    EXPECT_EQ(Module().Handle(), &host.Conn());
    EXPECT_EQ(ne::ui::LangDispatcher::Main().ActiveLanguage(), Language::English);
    EXPECT_EQ(RowsLeft(), (QStringList{"BDE*NAO LIDO", "NAO *BDE*LIDO"}));

    // The module's routines now run on the host's session.
    EXPECT_EQ(UsuarioAtual(), host.Conn().Session().userName);

    // A second handshake finds no rows: the parameters become empty.
    SincronizaBanco(&host.Conn());
    EXPECT_TRUE(Module().Params().isEmpty());
    // The language was English after the first handshake, so a missing row resets it rather than
    // leaving it as it was.
    EXPECT_EQ(ne::ui::LangDispatcher::Main().ActiveLanguage(), Language::Portuguese);
}

TEST_F(Handshake, TwoHostsStartingAtOnceEachHandOverTheirOwnParameters)
{
    // Both hosts write the same names with the same order numbers, so nothing but the connection
    // tells their rows apart.
    OtherHost other(host);
    Row("*BDE*LANGUAGE", "3", 1);
    Row("*BDE*PASSWORD", "senha-do-primeiro", 2);
    Row(other.database, "*BDE*LANGUAGE", "2", 1);
    Row(other.database, "*BDE*PASSWORD", "senha-do-segundo", 2);

    SincronizaBanco(&host.Conn());
    EXPECT_EQ(Module().Params(), (QStringList{"LANGUAGE=3", "PASSWORD=senha-do-primeiro"}));
    EXPECT_EQ(RowsLeft(other.database), (QStringList{"*BDE*LANGUAGE", "*BDE*PASSWORD"}));

    // The module moves from one connection to the other, and its parameters are replaced, not
    // merged with the first host's.
    SincronizaBanco(other.connection.get());
    EXPECT_EQ(Module().Params(), (QStringList{"LANGUAGE=2", "PASSWORD=senha-do-segundo"}));
    EXPECT_EQ(ne::ui::LangDispatcher::Main().ActiveLanguage(), Language::Spanish);
    // The local host is destroyed when the test body ends, before TearDown finalises the module,
    // which would otherwise still hold its handle.
    Module().ReleaseHandle();  // before the second host's connection goes
}

TEST_F(Handshake, NoRowOutlivesTheConnectionThatWroteIt)
{
    {
        OtherHost gone(host);
        Row(gone.database, "*BDE*PASSWORD", "senha-esquecida", 1);  // no module ever reads it
        // Proves that the row was really written, without which the empty results around it would
        // show nothing.
        EXPECT_EQ(RowsLeft(gone.database), QStringList{"*BDE*PASSWORD"});
        EXPECT_TRUE(RowsLeft().isEmpty());  // nor does anyone else see it meanwhile
    }
    // The reader does not open a session table, so that step cannot be what hides a leftover row.
    OtherHost reader(host, false);
    EXPECT_TRUE(RowsLeft(reader.database).isEmpty());
}

TEST_F(Handshake, TheEmbeddedFileItselfTakesNoSessionRow)
{
    if (host.IsPostgres())
        GTEST_SKIP() << "the server makes each session's table at its first row";
    OtherHost unopened(host, false);
    EXPECT_THROW(Row(unopened.database, "*BDE*PASSWORD", "x", 1), ne::data::DatabaseError);
}

TEST_F(Handshake, BeforeDBSyncADatasetTriesToConnectWithNoParameters)
{
    EXPECT_FALSE(Module().Connected());
    EXPECT_TRUE(Module().Params().isEmpty());
    // The query finds the module's database by name, and opening it makes that database try to
    // connect.
    ne::data::Query query;
    query.SetDatabaseName("data_base");
    query.SQL().SetText("SELECT * FROM VORNA_FIS.EMPRESA");
    EXPECT_THROW(query.Open(), ne::data::DatabaseError);
    EXPECT_FALSE(Module().Connected());
}

TEST_F(Handshake, LanguageMissingEmptyOrNotANumberIsPortuguese)
{
    for (const char* value : {"", "abc", "2", "1.5", "9"}) {
        // English is never an expected result here, so a handshake that left the language
        // untouched would fail on every pass.
        ne::ui::LangDispatcher::Main().SetActiveLanguage(Language::English);
        // A value without characters writes no row and so covers the missing parameter. Of the
        // rest only "2" names a language; "abc", "1.5" and "9" fall back to Portuguese.
        if (*value)
            Row("*BDE*LANGUAGE", value, 1);
        SincronizaBanco(&host.Conn());
        const Language expected = QByteArray(value) == "2" ? Language::Spanish : Language::Portuguese;
        EXPECT_EQ(ne::ui::LangDispatcher::Main().ActiveLanguage(), expected) << value;
    }
}

TEST_F(Handshake, TheModuleCommitsNothingOfItsOwn)
{
    Row("*BDE*LANGUAGE", "2", 1);
    // Started after the row is written, so the rollback undoes the handshake's delete and not the
    // insert.
    host.Db().StartTransaction();
    SincronizaBanco(&host.Conn());
    EXPECT_TRUE(RowsLeft().isEmpty());
    host.Db().Rollback();  // the host's transaction holds the delete
    EXPECT_EQ(RowsLeft(), QStringList{"*BDE*LANGUAGE"});
}

TEST_F(Handshake, ClosesTheModulesDatasetsFirst)
{
    // The first handshake gives the query a connection to open on; the second passes the same
    // connection and must still close the dataset.
    SincronizaBanco(&host.Conn());
    ne::data::Query query;
    query.SetDatabaseName("Data_Base");
    query.SQL().SetText("SELECT * FROM VORNA_FIS.EMPRESA");
    query.Open();
    SincronizaBanco(&host.Conn());
    EXPECT_FALSE(query.Active());
}

TEST_F(Handshake, SetEmpresaSwitchesTheSessionsCompany)
{
    SincronizaBanco(&host.Conn());
    DataModule_Library->SetEmpresa(3);
    EXPECT_EQ(EmpresaAtual(), 3);
    // A refused company must leave the current one in place: after the failed 42 the session still
    // reports 3.
    EXPECT_THROW(DataModule_Library->SetEmpresa(42), ne::data::DatabaseError);
    EXPECT_EQ(EmpresaAtual(), 3);
}

// Here the module opens a connection of its own from parameters, instead of adopting the host's,
// so its connect script runs.
class ConnectScript : public Handshake {
protected:
    void SetUp() override
    {
        // Must come first, because Module() goes through the data module that the base set-up
        // creates.
        Handshake::SetUp();
        ne::server::SetExpectedRolePassword("R0LEPASSWORDOFTHESTANDIN4TEST");
        Module().SetRegistry(&ne::server::StandInRegistry());
    }
    void TearDown() override
    {
        // The environment variable and the expected password belong to the whole process, so they
        // are cleared to keep them from later tests.
        qunsetenv("NE_ROLE_PASSWORD");
        ne::server::SetExpectedRolePassword({});
        Handshake::TearDown();
    }
    // A null company leaves the parameter out altogether, while any other text is passed on as it
    // is.
    void ConnectByItself(const QString& defaultCompany)
    {
        QStringList params{"SERVER NAME=" + host.ServerName()};
        if (!host.IsPostgres())
            params << "USER NAME=DEMO";
        if (!defaultCompany.isNull())
            params << "DEFAULT COMPANY=" + defaultCompany;
        Module().SetParams(params);
        Module().Open();
    }
};

TEST_F(ConnectScript, EnablesTheRoleNlsAndTheDefaultCompany)
{
    // Set before the connection is opened, since the connect script needs the role password at
    // that moment.
    qputenv("NE_ROLE_PASSWORD", "R0LEPASSWORDOFTHESTANDIN4TEST");
    ConnectByItself("2");
    ne::data::Connection* own = Module().Handle();
    ASSERT_TRUE(own);
    EXPECT_NE(own, &host.Conn());
    EXPECT_EQ(own->Session().role, QStringLiteral("VORNA_USER"));
    EXPECT_EQ(own->Session().values.value("NLS_DATE_FORMAT").toString(), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(own->Session().company, 2);
}

TEST_F(ConnectScript, DefaultCompanyAbsentOrNotANumberIsOne)
{
    qputenv("NE_ROLE_PASSWORD", "R0LEPASSWORDOFTHESTANDIN4TEST");
    // The null string gives no DEFAULT COMPANY at all and "x" gives one that is not a number; both
    // must end as company 1.
    for (const QString& company : {QString(), QStringLiteral("x")}) {
        ConnectByItself(company);
        EXPECT_EQ(Module().Handle()->Session().company, 1) << company.toStdString();
        // Closed so that the next pass connects afresh and runs the script again.
        Module().Close();
    }
}

TEST_F(ConnectScript, WrongRolePasswordReachesTheCallerWithoutTheSecret)
{
    qputenv("NE_ROLE_PASSWORD", "NOTTHEROLEPASSWORD77");
    try {
        ConnectByItself("1");
        FAIL() << "the connect script accepted a wrong role password";
    } catch (const ne::data::DatabaseError& error) {
        const QString text = QString::fromUtf8(error.what());
        // The server's own error code must survive, so the caller can tell the cause, while
        // neither the password sent nor the one expected may appear in the text.
        EXPECT_TRUE(text.contains("ORA-01979")) << text.toStdString();
        EXPECT_FALSE(text.contains("NOTTHEROLEPASSWORD77")) << text.toStdString();
        EXPECT_FALSE(text.contains("R0LEPASSWORD")) << text.toStdString();
    }
}

TEST(GridLocalizer, LoadsTheChosenLanguageOfTheFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("traducaodevexpress.ini");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[English]\nscxGridNoDataInfo=<No data to display>\n[Portuguese]\nscxGridNoDataInfo=<Sem dados>\n");
    out.close();

    ne::core::GridLocalizer localizer;
    // Before a file is loaded, the caller's built-in text is returned.
    EXPECT_EQ(localizer.Text("scxGridNoDataInfo", "builtin"), QStringLiteral("builtin"));
    // Languages are counted from zero in file order: 0 is English and 1 is Portuguese. An index of
    // 5 is brought down to 1, the last section.
    localizer.Load(file, 1);
    EXPECT_TRUE(localizer.Active());
    EXPECT_EQ(localizer.Text("scxGridNoDataInfo", "builtin"), QStringLiteral("<Sem dados>"));
    localizer.Load(file, 5);  // beyond the last: the last
    EXPECT_EQ(localizer.Language(), 1);
    EXPECT_THROW(localizer.Load(folder.filePath("missing.ini"), 1), std::runtime_error);
}

} // namespace
