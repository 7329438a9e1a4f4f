// Statements that reach the stand-in server: blocks calling procedures with
// out parameters, stored procedures, functions evaluated for select lists,
// the server clock, table functions and the role statement.
#include "support/test_database.h"
#include "test_tables.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/data/storedproc.h"

#include <gtest/gtest.h>

using namespace ne::data;

namespace {

class ServerCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_.AddProcedure(QStringLiteral("VORNA.PKG_VORNA.SET_EMPRESA"),
                               [](ServerCall& call) { call.Session().company = call.ArgFloat(0); });
        registry_.AddFunction(QStringLiteral("VORNA.PKG_VORNA.GET_EMPRESA"),
                              [](ServerCall& call) { return QVariant(call.Session().company); }, ftFloat);
        registry_.AddProcedure(
            QStringLiteral("VORNA_NFE.DESCRICAO_SITUACAO_TELAS"),
            [](ServerCall& call) {
                call.SetOut(1, QStringLiteral("Situação %1").arg(call.ArgFloat(0)));
                call.SetOut(2, QStringLiteral("clRed"));
            },
            {{QStringLiteral("P_SITUACAO"), ftFloat, ptInput},
             {QStringLiteral("P_DESCRICAO"), ftString, ptOutput},
             {QStringLiteral("P_COR"), ftString, ptOutput}});
        registry_.AddProcedure(QStringLiteral("VORNA.PKG_TESTE.GRAVA"), [](ServerCall& call) {
            Params p;
            p.CreateParam(ftFloat, QStringLiteral("V")).SetValue(call.ArgFloat(0));
            call.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.REGISTRO_TESTE (VALOR) VALUES (:V)"), p);
        });
        registry_.AddProcedure(QStringLiteral("VORNA.PKG_TESTE.FALHA"), [](ServerCall&) {
            throw DatabaseError(QStringLiteral("falha do servidor"), {});
        });
        registry_.AddTableFunction(
            QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA"),
            {{QStringLiteral("ITEM"), ftFloat}, {QStringLiteral("DESCRICAO"), ftString}},
            [](ServerCall& call) {
                TableResult result;
                for (int i = 1; i <= int(call.ArgFloat(0)); ++i)
                    result.rows.push_back({double(i), QStringLiteral("divergência %1").arg(i)});
                return result;
            });
        registry_.SetRoleHandler([](ServerCall& call) {
            if (call.ArgString(1) != u"senha-certa")
                throw DatabaseError(QStringLiteral("senha do papel inválida"), QStringLiteral("SET ROLE"));
        });
        db_ = std::make_unique<ne::test::TestDatabase>(&registry_);
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA"), QStringLiteral("REGISTRO_TESTE"),
                                  {{QStringLiteral("VALOR"), QStringLiteral("NUMBER(10)")}});
    }
    Database& Db() { return db_->Db(); }
    int Rows()
    {
        Params none;
        return Db().SelectRow(QStringLiteral("SELECT COUNT(*) N FROM VORNA.REGISTRO_TESTE"), none)[0].toInt();
    }

    ServerRegistry registry_;
    std::unique_ptr<ne::test::TestDatabase> db_;
};

TEST_F(ServerCallsTest, BlockCallsProcedureAndFunctionReadsSession)
{
    Query block;
    block.SetDatabaseName(QStringLiteral("Data_Base"));
    block.SQL().SetText(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"));
    block.ParamByName(u"empresa").SetAsFloat(3);
    block.ExecSQL();
    Query query;
    query.SetDatabaseName(QStringLiteral("Data_Base"));
    query.SQL().SetText(QStringLiteral("select VORNA.PKG_VORNA.Get_Empresa EMPRESA, user \"USER\" from dual"));
    query.Open();
    EXPECT_EQ(query.FieldByName(u"EMPRESA").AsInteger(), 3);
    EXPECT_EQ(query.FieldByName(u"USER").AsString(), Db().Conn().Session().userName);
}

TEST_F(ServerCallsTest, StoredProcWritesOutParameters)
{
    StoredProc proc;
    proc.SetDatabaseName(QStringLiteral("data_base"));
    proc.SetStoredProcName(QStringLiteral("vorna_nfe.descricao_situacao_telas"));
    proc.Prepare();
    proc.ParamByName(u"P_SITUACAO").SetAsFloat(4);
    proc.ExecProc();
    EXPECT_EQ(proc.ParamByName(u"P_DESCRICAO").AsString(), QStringLiteral("Situação 4"));
    EXPECT_EQ(proc.ParamByName(u"P_COR").AsString(), QStringLiteral("clRed"));
    proc.SetStoredProcName(QStringLiteral("VORNA.NAO_EXISTE"));
    EXPECT_THROW(proc.ExecProc(), DatabaseError);
}

TEST_F(ServerCallsTest, SysdateFollowsServerClock)
{
    registry_.SetClockOffsetMs(qint64(2) * 86'400'000);
    Params none;
    const QDateTime server =
        Db().SelectRow(QStringLiteral("SELECT TRUNC(SYSDATE) \"Data\" FROM DUAL"), none)[0].toDateTime();
    EXPECT_EQ(server.date(), QDate::currentDate().addDays(2));
}

TEST_F(ServerCallsTest, BlockIsOneUnitAndHandlerKeepsWorkDone)
{
    EXPECT_THROW(Db().ExecSQL(QStringLiteral("BEGIN VORNA.PKG_TESTE.GRAVA(1); VORNA.PKG_TESTE.FALHA; END;")),
                 DatabaseError);
    EXPECT_EQ(Rows(), 0);
    Db().ExecSQL(QStringLiteral(
        "BEGIN VORNA.PKG_TESTE.GRAVA(1); VORNA.PKG_TESTE.FALHA; EXCEPTION WHEN OTHERS THEN NULL; END;"));
    EXPECT_EQ(Rows(), 1);
    // COMMIT inside the block commits the caller's transaction too.
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("BEGIN VORNA.PKG_TESTE.GRAVA(2); COMMIT; END;"));
    Db().Rollback();
    EXPECT_EQ(Rows(), 2);
}

TEST_F(ServerCallsTest, TableFunctionRows)
{
    Query query;
    query.SetDatabaseName(QStringLiteral("Data_Base"));
    query.SQL().SetText(QStringLiteral(
        "SELECT * FROM TABLE(VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:CHAVE)) ORDER BY ITEM"));
    query.ParamByName(u"CHAVE").SetAsFloat(3);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    query.Last();
    EXPECT_EQ(query.FieldByName(u"DESCRICAO").AsString(), QStringLiteral("divergência 3"));
}

TEST_F(ServerCallsTest, WrongRolePasswordFailsWithoutShowingIt)
{
    Params params;
    params.CreateParam(ftString, QStringLiteral("SENHA")).SetValue(QStringLiteral("senha-errada"));
    try {
        Db().ExecSQL(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY :SENHA"), params);
        FAIL() << "accepted";
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("senha-errada")));
    }
    params.ParamByName(u"SENHA").SetValue(QStringLiteral("senha-certa"));
    Db().ExecSQL(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY :SENHA"), params);
    EXPECT_EQ(Db().Conn().Session().role, QStringLiteral("VORNA_USER"));
}

}  // namespace
