// The audit log: when rows are written, and that writing one never commits
// or rolls back the work the session has open.
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_log.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using ne::core::GravaLogAuditoria;

class AuditLog : public ::testing::Test {
protected:
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();

    void SetUp() override
    {
        ne::core::vLogAuditoriaAtivo = true;
        Ativa(0);
    }
    void TearDown() override { ne::core::vLogAuditoriaAtivo = false; }

    void Ativa(int valor)
    {
        ne::data::Params ativa = ne::test::Valores({{"ATIVA", valor}});
        db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET ATIVA_LOG_AUDITORIA = :ATIVA"), ativa);
    }
    // Counted on a second session: only committed rows.
    long long Linhas(const QString& tabela, const ne::data::Params& params = {})
    {
        auto other = standIn.Reconnect();
        ne::data::Database otherDb;
        otherDb.AdoptHandle(other.get());
        return otherDb.SelectRow(QStringLiteral("SELECT COUNT(*) FROM ") + tabela, params).front().toLongLong();
    }
    long long LinhasLog() { return Linhas(QStringLiteral("VORNA.LOG_VORNA")); }
};

TEST_F(AuditLog, WritesTheActionWithUserAndServerTime)
{
    QString texto = QStringLiteral("Nota 123 alterada para 124");
    GravaLogAuditoria(texto, QStringLiteral("update"), QStringLiteral("F_Nota_Entrada_Detalhe"));
    EXPECT_EQ(texto, QStringLiteral("Nota 123 alterada para 124"));
    ne::data::Params none;
    const std::vector<QVariant> row = db.SelectRow(
        QStringLiteral("SELECT USUARIO, DATA, FORM, ACTION, OBSERVACAO FROM VORNA.LOG_VORNA"), none);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].toString(), ne::core::UsuarioAtual());
    EXPECT_LE(qAbs(row[1].toDateTime().secsTo(ne::core::DataHoraServidor())), 5);
    EXPECT_EQ(row[2].toString(), QStringLiteral("F_Nota_Entrada_Detalhe"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("update"));
    EXPECT_EQ(row[4].toString(), texto);
    EXPECT_EQ(LinhasLog(), 1);
}

TEST_F(AuditLog, WritesOnlyWhenActiveForAnotherUserAfterABrowseForm)
{
    Ativa(1);
    GravaLogAuditoria(QStringLiteral("a"), QStringLiteral("update"), QStringLiteral("F"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET ATIVA_LOG_AUDITORIA = NULL"));
    GravaLogAuditoria(QStringLiteral("b"), QStringLiteral("update"), QStringLiteral("F"));
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA.CONFIG_VORNA"));
    GravaLogAuditoria(QStringLiteral("c"), QStringLiteral("update"), QStringLiteral("F"));
    EXPECT_EQ(LinhasLog(), 0);
}

TEST_F(AuditLog, NothingBeforeTheFirstBrowseForm)
{
    ne::core::vLogAuditoriaAtivo = false;
    GravaLogAuditoria(QStringLiteral("a"), QStringLiteral("update"), QStringLiteral("F"));
    EXPECT_EQ(LinhasLog(), 0);
}

TEST_F(AuditLog, NothingForTheSystemUser)
{
    standIn.Conn().Session().userName = QStringLiteral("VORNA");
    if (ne::core::UsuarioAtual() != QLatin1String("VORNA"))
        GTEST_SKIP() << "the backend reports its login as USER";
    GravaLogAuditoria(QStringLiteral("a"), QStringLiteral("update"), QStringLiteral("F"));
    EXPECT_EQ(LinhasLog(), 0);
}

TEST_F(AuditLog, OpenSaveTransactionIsNeitherCommittedNorRolledBack)
{
    for (const bool confirma : {true, false}) {
        const QString salvando = QStringLiteral("VORNA_MAT.NOTA_ENTRADA WHERE OBSERVACOES = :OBSERVACOES");
        ne::data::Params observacoes = ne::test::Valores({{"OBSERVACOES", QStringLiteral("salvando %1").arg(confirma)}});
        db.StartTransaction();
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET OBSERVACOES = :OBSERVACOES"), observacoes);
        GravaLogAuditoria(QStringLiteral("nota alterada"), QStringLiteral("update"),
                          QStringLiteral("F_Nota_Entrada_Detalhe"));
        EXPECT_TRUE(db.InTransaction());
        EXPECT_EQ(Linhas(salvando, observacoes), 0);
        EXPECT_EQ(ne::core::GravaLogAuditoriaPendente(), 1);
        const long long antes = LinhasLog();
        if (confirma)
            db.Commit();
        else
            db.Rollback();
        EXPECT_EQ(ne::core::GravaLogAuditoriaPendente(), 0);
        EXPECT_EQ(LinhasLog(), antes + 1) << "committed: " << confirma;
        EXPECT_EQ(Linhas(salvando, observacoes) > 0, confirma);
    }
}

TEST_F(AuditLog, RowsKeptDuringATransactionAreWrittenFromTheEventLoop)
{
    ne::ui::App();
    db.StartTransaction();
    GravaLogAuditoria(QStringLiteral("nota alterada"), QStringLiteral("update"), QStringLiteral("F"));
    QCoreApplication::processEvents();
    EXPECT_EQ(LinhasLog(), 0);
    db.Commit();
    QElapsedTimer espera;
    espera.start();
    while (LinhasLog() == 0 && espera.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(LinhasLog(), 1);
}

TEST_F(AuditLog, FailedWriteIsIgnored)
{
    db.ExecSQL(QStringLiteral("DROP TABLE VORNA.LOG_VORNA"));
    EXPECT_NO_THROW(GravaLogAuditoria(QStringLiteral("a"), QStringLiteral("update"), QStringLiteral("F")));
    EXPECT_EQ(ne::core::GravaLogAuditoriaPendente(), 0);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(ne::core::VerificaPermissao(QStringLiteral("print"), QStringLiteral("F_Qualquer")));
}

} // namespace
