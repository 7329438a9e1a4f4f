#pragma once
// The delivery stubs still missing that "Documentos" shows after the
// documents of a load list: every exit note, not cancelled, of the customers
// of the load lists on screen (key 14 of VORNA.CLAUSULA_IN) whose signed stub
// has not come back for longer than the company's sales parameters allow,
// for the companies that ask for the list at invoicing.
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"

#include <memory>

namespace ne::edoc::boletos {

class RelatorioCanhotosPendentes : public report::Report {
public:
    explicit RelatorioCanhotosPendentes(data::Database& db);
    bool Vazio() const { return consulta_->RecordCount() == 0; }

private:
    std::unique_ptr<data::Query> consulta_;
    std::unique_ptr<report::DataSetRows> linhas_;
};

// The list in the preview window when it has a note. A convenience print:
// any failure is swallowed, the documents are out already.
void ImprimeCanhotosPendentes();

} // namespace ne::edoc::boletos
