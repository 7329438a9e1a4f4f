#pragma once
// Selection criteria typed by the user reach the database only as bound
// parameters and checked column names. The filter dialogs keep showing and
// storing the criterion as the user wrote it ("NOME" like 'ABC%'); when it is
// applied, every literal becomes a parameter of the browse query and every
// name must be one of the query's own columns, so a value holding a quote,
// "--", ";" or a sub-select is only ever compared, never run.
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace ne::data {
class DataSet;
class Params;
class Query;
}

namespace ne::forms {

// A criterion the filter cannot turn into a safe condition; the message says
// what was refused, in the user's words.
class CriterioInvalido : public std::runtime_error {
public:
    explicit CriterioInvalido(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The values of a criterion, each under a parameter name of its own that no
// browse query uses ("NE_FLT_1", "NE_FLT_2" ...).
class ValoresCriterio {
public:
    struct Valor {
        QString nome;  // without the ':'
        QVariant valor;
    };

    // The placeholder (":NE_FLT_n") of a new value.
    QString Adiciona(const QVariant& valor);
    const std::vector<Valor>& Valores() const { return valores_; }
    bool IsEmpty() const { return valores_.empty(); }
    // Gives the query's parameters of these names their values (and types).
    void AplicaEm(data::Params& params) const;
    void AplicaEm(data::Query& query) const;
    void Clear() { valores_.clear(); }

private:
    std::vector<Valor> valores_;
};

// The column of `dataSet` named `campo` (case-insensitively, with or without
// double quotes), written between double quotes; CriterioInvalido when the
// query has no such column.
QString CampoVerificado(const data::DataSet& dataSet, QString campo);

// The criterion with every literal replaced by a parameter in `valores`.
// Allowed: the query's columns (quoted or not), numbers, texts, the
// comparison and arithmetic signs, parentheses and commas, AND OR NOT LIKE
// ESCAPE BETWEEN IN IS NULL, and the functions UPPER LOWER TRIM NVL SUBSTR
// TRUNC; TO_DATE('dd/mm/yyyy', 'DD-MM-YYYY') becomes a date parameter.
// Anything else (comments, ";", other names, sub-selects, parameters typed by
// the user) raises CriterioInvalido.
QString ParametrizaCriterio(const QString& criterio, const data::DataSet& dataSet, ValoresCriterio& valores);

// A LIKE pattern that finds `texto` literally, with `%` and `_` typed by the
// user escaped by "\" (the statement says ESCAPE '\').
QString EscapaLike(const QString& texto);

} // namespace ne::forms
