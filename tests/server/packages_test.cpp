// The server packages the module calls: the session's company, the
// national-language settings, the role and its password, the error texts and
// the server's clock.
#include "support/stand_in_db.h"

#include "server/stand_in.h"
#include "server/vorna_fis/pkg_inconsistencia_contabil.h"

#include <gtest/gtest.h>

namespace {

using ne::data::Params;

using ne::test::Scalar;

void SetEmpresa(ne::data::Database& db, double empresa)
{
    Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("empresa")).SetAsFloat(empresa);
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"), params);
}

class Packages : public ::testing::Test {
protected:
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
};

TEST_F(Packages, CurrentCompanyIsKeptPerSession)
{
    EXPECT_TRUE(Scalar(db, "SELECT VORNA.PKG_VORNA.GET_EMPRESA FROM DUAL").isNull());
    SetEmpresa(db, 2);
    EXPECT_EQ(Scalar(db, "SELECT VORNA.PKG_VORNA.GET_EMPRESA EMPRESA FROM DUAL").toDouble(), 2);
    EXPECT_EQ(standIn.Conn().Session().company, 2);

    // A second session starts without a company.
    auto other = standIn.Reconnect();
    ne::data::Database otherDb;
    otherDb.AdoptHandle(other.get());
    EXPECT_TRUE(Scalar(otherDb, "SELECT VORNA.PKG_VORNA.GET_EMPRESA FROM DUAL").isNull());
}

TEST_F(Packages, UnknownCompanyIsRefusedAndTheSessionKeepsItsCompany)
{
    SetEmpresa(db, 1);
    try {
        SetEmpresa(db, 99);
        FAIL() << "company 99 accepted";
    } catch (const ne::data::DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Empresa 99 não cadastrada")));
    }
    EXPECT_EQ(standIn.Conn().Session().company, 1);
}

TEST_F(Packages, PermittedCompaniesAreTheSessionsList)
{
    db.ExecSQL("DELETE FROM VORNA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = 3");
    Params none;
    auto cursor = db.OpenQuery("SELECT CODIGO_EMPRESA FROM VORNA_FIS.EMPRESA "
                               "WHERE vorna.permissao_empresa(codigo_empresa) = 1 ORDER BY CODIGO_EMPRESA",
                               none);
    QList<int> visible;
    std::vector<QVariant> row;
    while (cursor->Fetch(row))
        visible << row[0].toInt();
    EXPECT_EQ(visible, (QList<int>{1, 2}));
}

TEST_F(Packages, NlsParametersAreBrazilian)
{
    db.ExecSQL(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;"));
    const QVariantMap& session = standIn.Conn().Session().values;
    EXPECT_EQ(session.value("NLS_DATE_FORMAT").toString(), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(session.value("NLS_NUMERIC_CHARACTERS").toString(), QStringLiteral(",."));
}

TEST_F(Packages, RightsComeFromTheWindowOrElseFromTheUsersStaffRow)
{
    const auto direito = [this](const char* nome) {
        return Scalar(db, QStringLiteral("SELECT NVL(vorna.pkg_vorna.get_%1,0) FROM DUAL").arg(nome)).toInt();
    };
    EXPECT_EQ(direito("NO_INSERT"), 0) << "granted unless the staff row withholds it";
    // The view-only demo user is the one connected now (on PostgreSQL the login's name is USER).
    standIn.Conn().Session().userName = QStringLiteral("CONSULTA");
    db.ExecSQL(QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET USERNAME = USER WHERE USERNAME = 'CONSULTA'"));
    EXPECT_EQ(direito("NO_INSERT"), 1);
    EXPECT_EQ(direito("NO_UPDATE"), 1);
    // What the application set for the window counts first.
    standIn.Conn().Session().values.insert(QStringLiteral("NO_DELETE"), 0.0);
    EXPECT_EQ(direito("NO_DELETE"), 0);
}

class Role : public Packages {
protected:
    void TearDown() override { ne::server::SetExpectedRolePassword({}); }

    void SetRole(const QString& password)
    {
        Params params;
        params.CreateParam(ne::data::ftString, QStringLiteral("senha")).SetAsString(password);
        db.ExecSQL(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY :senha"), params);
    }
};

TEST_F(Role, RightPasswordEnablesTheRole)
{
    ne::server::SetExpectedRolePassword(QStringLiteral("K7Q2ROLEPASSWORDFORTESTS0001"));
    SetRole(QStringLiteral("K7Q2ROLEPASSWORDFORTESTS0001"));
    EXPECT_EQ(standIn.Conn().Session().role, QStringLiteral("VORNA_USER"));
}

TEST_F(Role, WrongPasswordIsRefusedWithoutShowingIt)
{
    ne::server::SetExpectedRolePassword(QStringLiteral("K7Q2ROLEPASSWORDFORTESTS0001"));
    try {
        SetRole(QStringLiteral("WRONGSECRET123"));
        FAIL() << "wrong role password accepted";
    } catch (const ne::data::DatabaseError& error) {
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.contains(QStringLiteral("ORA-01979"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("WRONGSECRET123"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("K7Q2ROLEPASSWORD"))) << text.toStdString();
    }
    EXPECT_TRUE(standIn.Conn().Session().role.isEmpty());
}

TEST_F(Role, NoConfiguredPasswordRefusesEveryPassword)
{
    qunsetenv("NE_STANDIN_ROLE_PASSWORD");
    EXPECT_THROW(SetRole(QString()), ne::data::DatabaseError);
    EXPECT_THROW(SetRole(QStringLiteral("anything")), ne::data::DatabaseError);
}

TEST_F(Packages, PackageMessageKeepsOnlyTheUserText)
{
    const struct {
        const char* raised;
        const char* shown;
    } cases[] = {
        {"ORA-20001: Nota possui títulos aprovados.\nORA-06512: at \"VORNA_MAT.PKG_NOTA_ENTRADA\", line 12",
         "Nota possui títulos aprovados."},
        {"ORA-20100: MAT1923_0003 - Nota Possui Documentos Relacionados", "MAT1923_0003 - Nota Possui Documentos Relacionados"},
        {"Mensagem sem código", "Mensagem sem código"},
        {"ORA-06512: at line 1", ""},
    };
    for (const auto& c : cases) {
        Params params;
        params.CreateParam(ne::data::ftString, QStringLiteral("mensagem")).SetAsString(QString::fromUtf8(c.raised));
        const std::vector<QVariant> row =
            db.SelectRow(QStringLiteral("select vorna.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual"), params);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.front().toString(), QString::fromUtf8(c.shown)) << c.raised;
    }
}

// What the database itself says when it refuses a statement, as the error
// dialog receives it (the data layer's message with the statement).
QString RefusalOf(ne::data::Database& db, const QString& sql)
{
    try {
        db.ExecSQL(sql);
    } catch (const ne::data::DatabaseError& error) {
        return QString::fromUtf8(error.what());
    }
    ADD_FAILURE() << "accepted: " << sql.toStdString();
    return {};
}

TEST_F(Packages, ErrorMessageOfTheApplicationIsPlainPortuguese)
{
    const QString duplicate =
        RefusalOf(db, "INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Outra')");
    const QString required = RefusalOf(db, "INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA) VALUES (77)");
    const struct {
        QString raised;
        QString shown;
    } cases[] = {
        {duplicate, "Registro já cadastrado: já existe um registro com a mesma chave."},
        {required, "Campo obrigatório não informado."},
        {"ORA-20001: Nota já fechada.\nORA-06512: at line 4", "Nota já fechada."},
        {"Erro de comunicação com o servidor\nSELECT 1 FROM DUAL", "Erro de comunicação com o servidor"},
    };
    for (const auto& c : cases) {
        Params params;
        params.CreateParam(ne::data::ftString, QStringLiteral("1")).SetAsString(c.raised);
        const std::vector<QVariant> row =
            db.SelectRow(QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual"), params);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.front().toString(), c.shown) << c.raised.toStdString();
    }
}

TEST_F(Packages, AccountingInconsistenciesAreWrittenAndForgotten)
{
    ne::server::RegistraInconsistenciaContabil(
        standIn.Conn().Session(), {1, QDateTime(QDate(2024, 3, 5), QTime()), "NE-1", "NFE", "45871",
                                   "Conta contábil não informada para o CFOP 2101"});
    db.ExecSQL(QStringLiteral("BEGIN  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    EXPECT_EQ(Scalar(db, "SELECT DESCRICAO_ERRO FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 'NE-1'")
                  .toString(),
              QStringLiteral("Conta contábil não informada para o CFOP 2101"));

    db.ExecSQL(QStringLiteral("BEGIN  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                              "VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO").toInt(), 0);
    db.ExecSQL(QStringLiteral("BEGIN VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;"));
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO").toInt(), 0);
}

TEST_F(Packages, SysdateFollowsTheServerClock)
{
    ne::data::ServerRegistry& registry = ne::server::StandInRegistry();
    const qint64 twoDays = 2LL * 24 * 60 * 60 * 1000;
    registry.SetClockOffsetMs(twoDays);
    const QDateTime server = Scalar(db, "SELECT SYSDATE \"Data\" FROM DUAL").toDateTime();
    registry.SetClockOffsetMs(0);
    const qint64 difference = QDateTime::currentDateTime().msecsTo(server);
    EXPECT_NEAR(double(difference), double(twoDays), 5000.0);
}

} // namespace
