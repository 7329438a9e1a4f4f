#pragma once
// The payment protocol of an incoming invoice ("Protocolo de Pagamento"):
// one block per payable of the invoice, by due date, with the supplier, the
// invoice, the amounts, the bank slip, the payee's bank account and the
// signature fields of who authorises, checks and receives it. Printed by the
// band report engine from the detail form's tool bar.
#include <QString>

#include <memory>

namespace ne::data {
class Query;
}
namespace ne::report {
class DataSetRows;
class Report;
}

namespace ne::entry_invoice {

// The report with the rows it prints; no payable gives no report.
struct ProtocoloPagamento {
    std::unique_ptr<data::Query> titulos;
    std::unique_ptr<report::DataSetRows> linhas;
    std::unique_ptr<report::Report> relatorio;
    ProtocoloPagamento();
    ~ProtocoloPagamento();
    ProtocoloPagamento(ProtocoloPagamento&&) noexcept;
};
// `codigoPaisEmpresa`: 5860 prints the numbers in that country's pattern.
ProtocoloPagamento MontaProtocoloPagamento(double sequencialNotaEntrada, int codigoPaisEmpresa);
// The tool bar's "Protocolo": the preview of the invoice's protocol, or the
// warning that it has no payable to print.
void ImprimeProtocoloPagamento(double sequencialNotaEntrada);

} // namespace ne::entry_invoice
