#pragma once
// The pallet voucher of an invoice whose goods left on the company's
// pallets: the customer signs for the pallets it holds until they come
// back. Shown after a send and with "Documentos"; a failure of it costs the
// road nothing.
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"

#include <memory>

namespace ne::edoc::boletos {

class RelatorioValePallet : public report::Report {
public:
    RelatorioValePallet(data::Database& db, double idNotaFiscal);
    bool Vazio() const { return consulta_->RecordCount() == 0; }

private:
    std::unique_ptr<data::Query> consulta_;
    std::unique_ptr<report::DataSetRows> linhas_;
};

// The invoice's pallet voucher in the preview window when its exit note
// carries pallets; any failure is swallowed.
void ImprimeValePallet(double idNotaFiscal);

// Registers the voucher as the NF-e sends' pallet step (done when the
// library loads).
void RegistraValePallet();

} // namespace ne::edoc::boletos
