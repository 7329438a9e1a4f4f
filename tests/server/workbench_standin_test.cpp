// What the stand-in gives the incoming-invoice workbench: the delete
// trigger's refusal, the numbering counter of printed invoices under two
// sessions, the state captions and descriptions.
#include "support/stand_in_db.h"

#include "platform/data/database.h"

#include <gtest/gtest.h>

namespace {

using ne::data::Params;

using ne::test::Scalar;

// Exercises triggers, functions and procedures of the database directly through SQL. NextNumber
// draws the next invoice number for fixed arguments on whichever Database it is given, and the
// draw belongs to that connection's transaction. The numbering test uses this with a second
// connection from Reconnect, so the order of its draws, commits and rollbacks decides each
// expected number. The other tests need only the fixture's own Database.
double NextNumber(ne::data::Database& db)
{
    return Scalar(db, QStringLiteral("SELECT VORNA_MAT.GERAR_NUMERO_NFE(1, 'NE') N FROM DUAL")).toDouble();
}

class WorkbenchStandIn : public ::testing::Test {
protected:
    // Declared before db, which is initialised from it.
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
};

TEST_F(WorkbenchStandIn, AnInvoiceOthersReferToIsNotDeleted)
{
    try {
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
        FAIL() << "the delete went through";
    } catch (const ne::data::DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("MAT1923_0003"))) << error.what();
    }
    // The refusal must also leave the row in place, not just report an error.
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1"))
                  .toInt(),
              1);
    // An invoice nobody refers to goes.
    EXPECT_EQ(db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 4")), 1);
}

TEST_F(WorkbenchStandIn, PrintedInvoicesAreNumberedConsecutivelyAcrossSessions)
{
    auto otherConnection = standIn.Reconnect();
    ne::data::Database other;
    other.SetDatabaseName(QStringLiteral("Outra"));
    // The Database borrows the handle; otherConnection keeps ownership and has to outlive its use.
    other.AdoptHandle(otherConnection.get());

    db.StartTransaction();
    const double first = NextNumber(db);
    EXPECT_EQ(first, 1) << "a company's first number of a kind";
    if (standIn.IsPostgres()) {
        // The drawn number holds its counter row until the drawing commits.
        otherConnection->Execute("SET lock_timeout = '300ms'", {});
        EXPECT_THROW(NextNumber(other), ne::data::DatabaseError);
    }
    db.Commit();
    // The refused draw used up nothing, so the other session gets 2.
    EXPECT_EQ(NextNumber(other), first + 1);

    // A rolled-back draw gives its number back.
    db.StartTransaction();
    // Draws 3, gives it back and draws 3 again. A database sequence would have moved on to 4, so
    // the counter has to be ordinary transactional data.
    EXPECT_EQ(NextNumber(db), first + 2);
    db.Rollback();
    EXPECT_EQ(NextNumber(db), first + 2);
    other.ReleaseHandle();
}

TEST_F(WorkbenchStandIn, StateCaptionsAndDescriptionsComeFromTheServer)
{
    Params params;
    // One parameter carries both directions: the code "I" goes in and the caption comes back in
    // its place.
    params.CreateParam(ne::data::ftString, QStringLiteral("SITUACAO"), ne::data::ptInputOutput).SetAsString("I");
    params.CreateParam(ne::data::ftString, QStringLiteral("COR"), ne::data::ptOutput);
    db.ExecSQL(QStringLiteral("BEGIN VORNA_NFE.DESCRICAO_SITUACAO_TELAS(:SITUACAO, :COR); END;"), params);
    EXPECT_EQ(params.ParamByName(u"SITUACAO").AsString(), QStringLiteral("* Divergentes"));
    EXPECT_EQ(params.ParamByName(u"COR").AsString(), QStringLiteral("clRed"));
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NE') FROM "
                                        "VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 7"))
                  .toString(),
              QStringLiteral("AG. ANÁLISE"));
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT VORNA_NFE.DESCRICAO_FORMA_EMISSAO(4) FROM DUAL")).toString(),
              QStringLiteral("CONTINGÊNCIA EPEC"));
    // One account for each answer, so a function that returned a constant would fail.
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(31) FROM DUAL")).toInt(), 1);
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(1) FROM DUAL")).toInt(), 0);
}

} // namespace
