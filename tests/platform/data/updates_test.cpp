// Editing through update objects: cached updates applied all or nothing,
// OLD_ parameters that find the row, memory-only rows, lost updates reported.
#include "support/test_database.h"
#include "test_tables.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/util/abort.h"

#include <gtest/gtest.h>

using namespace ne::data;

namespace {

class UpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<ne::test::TestDatabase>();
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA"), QStringLiteral("CADASTRO_TESTE"),
                                  {{QStringLiteral("CODIGO"), QStringLiteral("NUMBER(10)")},
                                   {QStringLiteral("NOME"), QStringLiteral("VARCHAR2(40) NOT NULL")},
                                   {QStringLiteral("OBS"), QStringLiteral("VARCHAR2(40)")}},
                                  QStringLiteral("CODIGO"));
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.CADASTRO_TESTE VALUES (1, 'um', NULL)"));
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.CADASTRO_TESTE VALUES (2, 'dois', NULL)"));
        update_.SetInsertSQL({QStringLiteral("INSERT INTO VORNA.CADASTRO_TESTE (CODIGO, NOME, OBS)"),
                              QStringLiteral("VALUES (:CODIGO, :NOME, NVL(:OBS, 'padrão'))")});
        update_.SetModifySQL({QStringLiteral("UPDATE VORNA.CADASTRO_TESTE SET CODIGO = :CODIGO, NOME = :NOME"),
                              QStringLiteral("WHERE CODIGO = :OLD_CODIGO")});
        update_.SetDeleteSQL({QStringLiteral("DELETE VORNA.CADASTRO_TESTE WHERE CODIGO = :OLD_CODIGO")});
        query_.SetDatabaseName(QStringLiteral("Data_Base"));
        query_.SQL().SetText(QStringLiteral("SELECT * FROM VORNA.CADASTRO_TESTE ORDER BY CODIGO"));
        query_.SetUpdateObject(&update_);
    }
    Database& Db() { return db_->Db(); }
    QStringList Names()
    {
        Query check;
        check.SetDatabase(&Db());
        check.SQL().SetText(QStringLiteral("SELECT CODIGO, NOME, OBS FROM VORNA.CADASTRO_TESTE ORDER BY CODIGO"));
        check.Open();
        QStringList names;
        for (; !check.Eof(); check.Next())
            names << check.Fields(0).AsString() + u'=' + check.Fields(1).AsString() + u'/' + check.Fields(2).AsString();
        return names;
    }

    std::unique_ptr<ne::test::TestDatabase> db_;
    UpdateSql update_;
    Query query_;
};

TEST_F(UpdatesTest, CachedChangesApplyWithOldKeys)
{
    query_.SetCachedUpdates(true);
    query_.Open();
    query_.Edit();
    query_.FieldByName(u"CODIGO").SetAsFloat(10);
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("um alterado"));
    EXPECT_EQ(query_.FieldByName(u"CODIGO").OldValue().toDouble(), 1.0);
    query_.Post();
    query_.Next();
    query_.Delete();
    query_.Append();
    query_.FieldByName(u"CODIGO").SetAsFloat(3);
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("três"));
    query_.Post();
    EXPECT_TRUE(query_.UpdatesPending());
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("1=um/"), QStringLiteral("2=dois/")})) << "nothing written yet";

    query_.ApplyUpdates();
    query_.CommitUpdates();
    EXPECT_FALSE(query_.UpdatesPending());
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("3=três/padrão"), QStringLiteral("10=um alterado/")}));
}

TEST_F(UpdatesTest, AfterALostConnectionANewOneWritesThePendingChanges)
{
    query_.SetCachedUpdates(true);
    query_.Open();
    query_.Edit();
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("um alterado"));
    query_.Post();
    query_.Append();
    query_.FieldByName(u"CODIGO").SetAsFloat(3);
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("três"));
    query_.Post();
    if (db_->BreakConnection()) {
        EXPECT_THROW(query_.ApplyUpdates(), DatabaseError);
        EXPECT_TRUE(query_.UpdatesPending()) << "the user's changes survive the loss";
    }
    // The reconnect: the database adopts a new connection; the open list,
    // its rows and its pending changes stay as they were.
    const auto fresh = db_->Connect();
    Db().AdoptHandle(fresh.get());
    ASSERT_TRUE(query_.Active());
    ASSERT_TRUE(query_.UpdatesPending());
    EXPECT_EQ(query_.RecordCount(), 3);
    query_.ApplyUpdates();
    query_.CommitUpdates();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("1=um alterado/"), QStringLiteral("2=dois/"),
                                    QStringLiteral("3=três/padrão")}));
    query_.Close();
    Db().ReleaseHandle();
}

TEST_F(UpdatesTest, FailedApplyCommitsNothingAndKeepsChanges)
{
    query_.SetCachedUpdates(true);
    query_.Open();
    query_.Append();
    query_.FieldByName(u"CODIGO").SetAsFloat(5);
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("cinco"));
    query_.Post();
    query_.Append();
    query_.FieldByName(u"CODIGO").SetAsFloat(6);  // NOME missing: the server refuses it
    query_.Post();
    EXPECT_THROW(query_.ApplyUpdates(), DatabaseError);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Names().size(), 2);
    EXPECT_TRUE(query_.UpdatesPending());
    query_.CancelUpdates();
    EXPECT_FALSE(query_.UpdatesPending());
    EXPECT_EQ(query_.RecordCount(), 2);
}

TEST_F(UpdatesTest, PostWritesAtOnceWithoutCache)
{
    query_.Open();
    query_.Edit();
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("UM"));
    query_.Post();
    EXPECT_EQ(Names()[0], QStringLiteral("1=UM/"));
    // The row vanished meanwhile: the change is lost and must say so.
    Db().ExecSQL(QStringLiteral("DELETE VORNA.CADASTRO_TESTE WHERE CODIGO = 2"));
    query_.Next();
    query_.Edit();
    query_.FieldByName(u"NOME").SetAsString(QStringLiteral("DOIS"));
    EXPECT_THROW(query_.Post(), DatabaseError);
    EXPECT_EQ(query_.State(), dsEdit) << "the user's data stays in the form";
    EXPECT_EQ(query_.FieldByName(u"NOME").AsString(), QStringLiteral("DOIS"));
    query_.Cancel();
}

TEST_F(UpdatesTest, CommentOnlyStatementsGiveMemoryRows)
{
    UpdateSql memory;
    memory.SetInsertSQL({QStringLiteral("/* nada */")});
    memory.SetModifySQL({QStringLiteral("-- nada")});
    Query grid;
    grid.SetDatabaseName(QStringLiteral("data_base"));
    grid.SQL().SetText(QStringLiteral("SELECT RPAD(' ', 2) CONECTOR, RPAD(' ', 30) CAMPO FROM DUAL WHERE 1 = 0"));
    grid.SetUpdateObject(&memory);
    grid.SetCachedUpdates(true);
    grid.Open();
    EXPECT_TRUE(grid.IsEmpty());
    grid.Append();
    grid.FieldByName(u"CAMPO").SetAsString(QStringLiteral("NUMERO_NOTA"));
    grid.Post();
    grid.ApplyUpdates();
    grid.CommitUpdates();
    EXPECT_EQ(grid.RecordCount(), 1);
    EXPECT_EQ(grid.FieldByName(u"campo").AsString(), QStringLiteral("NUMERO_NOTA"));
}

TEST_F(UpdatesTest, BeforePostAbortKeepsEditAndReadOnlyRefuses)
{
    query_.BeforePost = [](DataSet& ds) {
        if (ds.FieldByName(u"NOME").IsNull())
            ne::Abort();
    };
    query_.Open();
    query_.Edit();
    query_.FieldByName(u"NOME").Clear();
    EXPECT_NO_THROW(query_.Post());
    EXPECT_EQ(query_.State(), dsEdit);
    query_.Cancel();
    EXPECT_EQ(Names()[0], QStringLiteral("1=um/"));

    Query readOnly;
    readOnly.SetDatabaseName(QStringLiteral("data_base"));
    readOnly.SQL().SetText(QStringLiteral("SELECT * FROM VORNA.CADASTRO_TESTE"));
    readOnly.Open();
    EXPECT_THROW(readOnly.Edit(), DataError);
    query_.Edit();
    query_.FieldByName(u"CODIGO").SetReadOnly(true);
    EXPECT_THROW(query_.FieldByName(u"CODIGO").SetAsFloat(9), DataError);
    query_.Cancel();
}

}  // namespace
