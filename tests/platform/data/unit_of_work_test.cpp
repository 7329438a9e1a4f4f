// A save's unit of work: all or nothing, never inside someone else's
// transaction, one commit; and keys drawn ahead in blocks that a rollback
// never hands out again.
#include "support/test_database.h"
#include "test_tables.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/data/unit_of_work.h"

#include <gtest/gtest.h>

#include <set>

using namespace ne::data;

namespace {

class UnitOfWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<ne::test::TestDatabase>();
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA"), QStringLiteral("TESTE_UNIDADE"),
                                  {{QStringLiteral("CODIGO"), QStringLiteral("NUMBER(10)")}}, QStringLiteral("CODIGO"));
        Db().ExecSQL(QStringLiteral("CREATE SEQUENCE VORNA.SQ_TESTE_UNIDADE START WITH 10"));
    }
    Database& Db() { return db_->Db(); }
    void Insere(double codigo)
    {
        Params p;
        p.CreateParam(ftFloat, QStringLiteral("C")).SetAsFloat(codigo);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.TESTE_UNIDADE (CODIGO) VALUES (:C)"), p);
    }
    long long Linhas()
    {
        return Db().SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA.TESTE_UNIDADE"), {}).front().toLongLong();
    }

    std::unique_ptr<ne::test::TestDatabase> db_;
};

TEST_F(UnitOfWorkTest, CommitsOnceAndRollsBackWhatWasNotCommitted)
{
    {
        UnitOfWork unidade(Db());
        Insere(1);
        unidade.Commit();
        EXPECT_FALSE(Db().InTransaction());
        EXPECT_THROW(unidade.Commit(), DataError);
    }
    {
        UnitOfWork unidade(Db());
        Insere(2);
    }  // left without Commit: a failure on the way
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Linhas(), 1);
}

TEST_F(UnitOfWorkTest, RefusesToJoinATransactionItDidNotOpen)
{
    Db().StartTransaction();
    Insere(5);
    EXPECT_THROW(UnitOfWork{Db()}, DataError);
    // The caller's work is left to the caller, neither committed nor undone.
    EXPECT_TRUE(Db().InTransaction());
    EXPECT_EQ(Linhas(), 1);
    Db().Rollback();
    EXPECT_EQ(Linhas(), 0);
}

TEST_F(UnitOfWorkTest, KeysDrawnAheadAreNeverHandedOutTwiceAfterARollback)
{
    std::set<double> vistas;
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        SequenceBlock chaves(Db(), QStringLiteral("VORNA.SQ_TESTE_UNIDADE"));
        chaves.Draw(3);
        EXPECT_EQ(chaves.Remaining(), 3);
        UnitOfWork unidade(Db());
        for (int i = 0; i < 3; ++i) {
            const double chave = chaves.Next();
            EXPECT_TRUE(vistas.insert(chave).second) << chave;
            Insere(chave);
        }
        EXPECT_THROW(chaves.Next(), DataError);
        unidade.Rollback();
    }
    EXPECT_EQ(vistas.size(), 6u);
    EXPECT_EQ(*vistas.begin(), 10);
    // The plain sequence goes on after the blocks.
    EXPECT_EQ(Db().SelectRow(QStringLiteral("SELECT VORNA.SQ_TESTE_UNIDADE.NEXTVAL FROM DUAL"), {}).front().toDouble(),
              16);
}

TEST_F(UnitOfWorkTest, UnknownSequenceIsNamed)
{
    SequenceBlock chaves(Db(), QStringLiteral("VORNA.SQ_NAO_EXISTE"));
    try {
        chaves.Draw(2);
        FAIL();
    } catch (const DataError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Sequence VORNA.SQ_NAO_EXISTE não existe!"));
    }
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_THROW(SequenceBlock(Db(), QStringLiteral("VORNA.X; DROP")), DataError);
}

}  // namespace
