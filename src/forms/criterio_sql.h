#pragma once
// Selection criteria typed by the user reach the database only as bound
// parameters and checked column names. The filter dialogs keep showing and
// storing the criterion as the user wrote it ("NOME" like 'ABC%'); when it is
// applied, it is read as one expression of house SQL, every literal becomes a
// parameter of the browse query and every name must be one of the query's own
// columns, so a value holding a quote, "--", ";", a sub-select or a stray
// parenthesis is only ever compared, never run, and the criterion stays
// inside its own parentheses.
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

// The values of a criterion, each under a parameter name of its own
// ("NE_FLT_1", "NE_FLT_2" ...) that the statement it joins does not use yet:
// a browse query shown again over a filtered text already holds some.
class ValoresCriterio {
public:
    struct Valor {
        QString nome;  // without the ':'
        QVariant valor;
    };

    // `sqlEmUso`: the text the criterion is added to.
    explicit ValoresCriterio(const QString& sqlEmUso = {});

    // The placeholder (":NE_FLT_n") of a new value.
    QString Adiciona(const QVariant& valor);
    const std::vector<Valor>& Valores() const { return valores_; }
    bool IsEmpty() const { return valores_.empty(); }
    // Gives the query's parameters of these names their values (and types).
    void AplicaEm(data::Params& params) const;
    void AplicaEm(data::Query& query) const;

private:
    std::vector<Valor> valores_;
    int primeiro_ = 1;  // number of the first name
};

// The column of `dataSet` named `campo` (case-insensitively, with or without
// double quotes), written between double quotes; CriterioInvalido when the
// query has no such column.
QString CampoVerificado(const data::DataSet& dataSet, QString campo);

// The criterion, one expression over the query's columns (quoted or not),
// with every literal replaced by a parameter in `valores`. Allowed: the house
// SQL functions and operators, SYSDATE, USER and UID. Anything else
// (comments, ";", other names, sub-selects, parameters typed by the user, a
// text that is not one expression) raises CriterioInvalido.
QString ParametrizaCriterio(const QString& criterio, const data::DataSet& dataSet, ValoresCriterio& valores);
// The same for a list of values separated by commas (the items of an IN).
QString ParametrizaLista(const QString& lista, const data::DataSet& dataSet, ValoresCriterio& valores);

// A LIKE pattern that finds `texto` literally, with `%` and `_` typed by the
// user escaped by "\" (the statement says ESCAPE '\').
QString EscapaLike(const QString& texto);

} // namespace ne::forms
