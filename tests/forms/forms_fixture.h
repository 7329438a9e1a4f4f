/*
 * Gives a test its own database holding a demo table with three banks, plus captured errors and
 * scripted dialogs. Members are built before the constructor body, which creates the table and
 * then fills it through `db`. The query helpers read through the same `db`, so a test sees at once
 * what it has written.
 */
#pragma once
// A stand-in database with the demo register, the application's error handler
// captured and scripted dialogs, for the tests of the base forms.
#include "demo_forms.h"
#include "support/stand_in_db.h"

#include "platform/ui/application.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::forms::demo {

class FormsTest : public ::testing::Test {
protected:
    FormsTest()
    {
        ui::App();
        db.ExecSQL(kCriaTabela);
        for (auto [codigo, nome] : {std::pair{1, "Banco do Brasil"}, std::pair{104, "Caixa Econômica"},
                                    std::pair{237, "Bradesco"}})
            Exec(QStringLiteral("INSERT INTO VORNA.DEMO_BANCO (CODIGO_BANCO, NOME) VALUES (%1, '%2')")
                     .arg(codigo)
                     .arg(QString::fromUtf8(nome)));
    }

    void Exec(const QString& sql) { db.ExecSQL(sql); }
    QVariant Scalar(const QString& sql)
    {
        data::Params none;
        const std::vector<QVariant> row = db.SelectRow(sql, none);
        // No row gives a null QVariant, which NomeDoBanco turns into an empty string.
        return row.empty() ? QVariant() : row.front();
    }
    QString NomeDoBanco(int codigo)
    {
        return Scalar(QStringLiteral("SELECT NOME FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = %1").arg(codigo)).toString();
    }
    int Bancos() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.DEMO_BANCO")).toInt(); }
    void SetRight(const char* right, int value) { standIn.Conn().Session().values[QString::fromLatin1(right)] = value; }

    test::StandInDb standIn;
    // Refers into standIn, so standIn must stay declared above it.
    data::Database& db = standIn.Db();
    ui::testing::ScriptedDialogs dialogs;
    QStringList errors;
    // Built from errors, so it has to come after that list.
    ui::testing::ErrorCollector coletor{errors, ui::testing::Aborts::Collect};
};

} // namespace ne::forms::demo
