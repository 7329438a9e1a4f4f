#pragma once
// The report of the differences the last homologation check of an account,
// species and title found: which slip parameter changed, from what to what.
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/listing.h"

#include <memory>

namespace ne::payments::boleto {

class RelatorioDivergenciaHomologacao : public report::ReportFrame {
public:
    // Reads the rows of that check; `usuario` is the database user shown
    // in the footer.
    RelatorioDivergenciaHomologacao(data::Database& db, double contaCorrente, double especie, double titulo,
                                    const QString& usuario);

private:
    std::unique_ptr<data::Query> consulta_;
    std::unique_ptr<report::DataSetRows> linhas_;
};

// "Divergências Homologação Boleto" of that check in the preview window.
void Pr_ImprimeDivergenciaHomologacao(data::Database& db, double contaCorrente, double especie, double titulo,
                                      const QString& usuario);

} // namespace ne::payments::boleto
