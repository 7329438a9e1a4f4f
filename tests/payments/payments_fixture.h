#pragma once
// What the web-API client tests share: the Qt application, a stand-in
// database whose host component has the parameters the clients copy for
// their own connection, the role password both sides know, the test
// authority as the installation's CA bundle, and a few helpers.
#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"
#include "server/stand_in.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include "platform/data/database.h"

#include <QApplication>
#include <QVariant>

#include <gtest/gtest.h>

// Texts in failures as the clerk would read them.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ne::payments::testing {

// A widgets application: the slip client answers with the dialog service when
// it has no log to write to.
inline QApplication& PaymentsApp()
{
    static int argc = 1;
    static char name[] = "payments_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class PaymentsTest : public ::testing::Test {
protected:
    PaymentsTest()
    {
        PaymentsApp();
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-PAYMENTS-TEST");
        ne::server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-PAYMENTS-TEST"));
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "5000");
    }
    ~PaymentsTest() override
    {
        qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
        qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
        ne::server::SetExpectedRolePassword(QString());
    }
    void Exec(const QString& sql, ne::data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    QVariant Scalar(const QString& sql) { return test::Scalar(standIn.Db(), sql); }
    // Every row of a statement, its columns joined by '|'.
    QStringList Rows(const QString& sql) { return test::Rows(standIn.Db(), sql); }

    test::StandInDb standIn;
};

} // namespace ne::payments::testing
