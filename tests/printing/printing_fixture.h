#pragma once
// The module over a fresh stand-in database, as the host leaves it after
// DBSync, with invoices made for the layouts' tests and the host's text
// engine; prints go through the module's C exports, as the host calls them.
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include "platform/report/text_print.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace ne::test {

using PrintExport = void (*)(QObject* owner, void* printEngine, double sequencialNotaEntrada);

// The export of a layout, by its exported name.
PrintExport ExportDe(const QString& nome);
// The error the last export reported ("" when none).
const char* UltimoErroDaExportacao();

struct ItemDeTeste {
    int material = 2001;  // 2001 "CAIXA DE PAPELÃO 60X40", 2002 "FILME PLÁSTICO TERMOENCOLHÍVEL"
    double quantidade = 100;
    QString unidade = QStringLiteral("UN");
    double valorUnitario = 10;
    double valorTotal = 1000;
    double icms = 12;
    QString cst = QStringLiteral("000");
};

// The invoice 7001 of the layouts' goldens: company 1, number 123, the
// partner 801 as supplier and client, carrier 801, two items, two payables
// of species TIT and one of another species, a short observation.
struct NotaDeTeste {
    double chave = 7001;
    int empresa = 1;
    double numero = 123;
    bool comTransportadora = true;
    QString observacao = QStringLiteral("Observação da nota");
    QString usoInterno;  // empty: never printed
    std::vector<ItemDeTeste> itens = {{},
                                      {2002, 0, QStringLiteral("KG"), 0, 500, 0, QStringLiteral("040")}};
    int titulosTit = 2;
};

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Executa(const QString& sql, data::Params params = {});
    void CriaNota(const NotaDeTeste& nota);
    QString UsoInterno(double chave);

    // Calls the export with the fixture's owner and engine; the error it
    // reported ("" when none).
    QString Imprime(const QString& exportacao, double chave);
    // The journal with the server's time of day replaced by "HH:MM:SS".
    QString Diario() const;
    // Each text of `presentes` is in the journal and none of `ausentes` is
    // ("2:28:10 - |DE TRANSPORTE...|\n" names page, line, column and text).
    void ConfereDiario(const std::vector<const char*>& presentes, const std::vector<const char*>& ausentes) const;
    // A golden journal of tests/printing/golden.
    static QString Golden(const QString& nome);

    StandInDb host{QStringLiteral("Host_Base")};
    report::TextPrintEngine motor;
    QObject dono;
    QStringList errosDoMotor;
    int paginasVisualizadas = 0;  // pages the preview window received
};

} // namespace ne::test
