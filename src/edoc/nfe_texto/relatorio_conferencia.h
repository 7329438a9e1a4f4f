#pragma once
// The conference print of the NF-e just emitted (those listed under key 2 of
// VORNA.CLAUSULA_IN): per note its parties, tax totals, carrier and
// volumes, bills, items and remarks, for the user to check before the web
// emitter transmits them.
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"

#include <memory>

namespace ne::data {
class Query;
}

namespace ne::edoc::nfe_texto {

class RelatorioConferencia : public report::Report {
public:
    RelatorioConferencia();
    ~RelatorioConferencia() override;

    // The notes of the print; their bills and items follow each note.
    data::Query& Q_Relatorio() { return *notas_; }

protected:
    void BeforePrint() override;

private:
    std::unique_ptr<data::Query> notas_, faturas_, itens_;
    std::unique_ptr<report::DataSetRows> linhasNotas_, linhasFaturas_, linhasItens_;
};

} // namespace ne::edoc::nfe_texto
