#pragma once
// Payment receipts of payables: one receipt per supplier of the chosen
// payables, in two copies, with what was paid in figures and in words, the
// titles and their emission dates, and the company's city and the payment
// date at the foot. Printed by the band report engine.
#include "platform/util/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ne::report {
class Report;
class MemoryRowSource;
} // namespace ne::report

namespace ne::payables {

struct ReciboPagamento {
    QString empresa;
    QString cnpjEmpresa;
    QString cidadeEmpresa;
    QString parceiro;
    QString cpfCnpjParceiro;
    QString cidadeParceiro;
    QStringList titulos;
    QStringList emissoes;
    Decimal valorRecebido;
};

// The receipts of the payables (one per supplier and company, in key
// order). The keys reach the database through the work list, never in the
// SQL text. Refused (ERecusaTitulo): no payable chosen; a supplier of whom
// nothing was paid ("Não existe pagamento para o título ...!").
std::vector<ReciboPagamento> LeRecibos(const std::vector<double>& titulos);

// The receipts as a report, with the rows it prints.
struct RelatorioRecibo {
    std::unique_ptr<report::MemoryRowSource> linhas;
    std::unique_ptr<report::Report> relatorio;
    RelatorioRecibo();
    ~RelatorioRecibo();
    RelatorioRecibo(RelatorioRecibo&&) noexcept;
};
RelatorioRecibo MontaRelatorioRecibo(const std::vector<ReciboPagamento>& recibos, const QDate& pagamento,
                                     const QDate& hoje);

// Prints the receipts into the PDF at `caminho`; returns the file written.
QString ImprimeReciboPdf(const std::vector<double>& titulos, const QDate& pagamento, const QString& caminho);

} // namespace ne::payables
