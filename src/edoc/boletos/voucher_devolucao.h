#pragma once
// The return voucher that "Documentos" shows with an invoice whose goods the
// customer sent back for a credit: per occurrence bulletin of the invoice's
// exit note, the entry note that took the goods in and its value, while the
// credit is not used yet.
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"

#include <memory>

namespace ne::edoc::boletos {

class RelatorioVoucher : public report::Report {
public:
    RelatorioVoucher(data::Database& db, double idNotaFiscal);
    bool Vazio() const { return consulta_->RecordCount() == 0; }

private:
    std::unique_ptr<data::Query> consulta_;
    std::unique_ptr<report::DataSetRows> linhas_;
};

// The invoice's vouchers in the preview window, when it has any.
void ImprimeVoucher(double idNotaFiscal);

} // namespace ne::edoc::boletos
