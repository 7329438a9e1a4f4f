#pragma once
// The duplicata of each receivable title of the invoices listed under key 8:
// the trade bill the client accepts and signs, printed twice ("1ª Via" and
// "2ª Via") on one page with the issuer, the invoice and the bill's values,
// the drawee and the amount in words.
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"

#include <memory>

namespace ne::payments::boleto {

class RelatorioDuplicata : public report::Report {
public:
    explicit RelatorioDuplicata(data::Database& db);

private:
    std::unique_ptr<data::Query> consulta_;
    std::unique_ptr<report::DataSetRows> linhas_;
};

// The duplicatas of the listed invoices in the preview window.
void ImprimeDuplicatas(data::Database& db);

} // namespace ne::payments::boleto
