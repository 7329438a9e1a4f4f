#pragma once
// One run of a report model (kind R): a query per data query of the model,
// with the typed values bound, a detail query following its master's row,
// and the report of the template reading them by the queries' names.
#include "printing/documents/modelo_documento.h"

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
} // namespace ne::data

namespace ne::report {
class DataSetRows;
class Report;
} // namespace ne::report

namespace ne::printing {

class ExecucaoRelatorio {
public:
    // Reads the queries, opens them and builds the report; throws
    // EModeloDocumento with the user's message when the template or a query
    // cannot be used.
    ExecucaoRelatorio(const ModeloDocumento& modelo, const ValoresParametros& valores);
    ~ExecucaoRelatorio();
    ExecucaoRelatorio(const ExecucaoRelatorio&) = delete;
    ExecucaoRelatorio& operator=(const ExecucaoRelatorio&) = delete;

    ne::report::Report& Relatorio() { return *relatorio_; }
    // The query of that name (any case); null when the model has none.
    ne::data::Query* Consulta(const QString& nome) const;

    // The report written as a PDF into folder, named after the model's file
    // (or its description); returns the path.
    QString GravaPdf(const QString& pasta) const;

private:
    struct Dados {
        QString nome;
        std::unique_ptr<ne::data::Query> query;
        std::unique_ptr<ne::data::DataSource> fonte;
        std::unique_ptr<ne::report::DataSetRows> linhas;
    };
    Dados* Procura(const QString& nome) const;

    ModeloDocumento modelo_;
    std::vector<std::unique_ptr<Dados>> dados_;
    std::unique_ptr<ne::report::Report> relatorio_;
};

} // namespace ne::printing
