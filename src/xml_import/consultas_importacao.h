#pragma once
// The statements the import form runs outside its datasets: the rows of a
// query whose values are bound, on the import's connection.
#include "platform/data/params.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

namespace ne::data {
class Database;
}

namespace ne::xml_import {

using ValoresConsulta = std::initializer_list<std::pair<const char*, QVariant>>;

data::Database& BancoImportacao();
// A referenced key among the company's entry invoices, outgoing invoices and
// producer notes of its cattle orders (columns 7 and 8: kind and state).
const QString& SelectNotaReferenciada();
data::Params ParametrosDe(ValoresConsulta valores);
// Every row of the statement, each as its column values.
std::vector<std::vector<QVariant>> LinhasDe(const QString& sql, const data::Params& parametros);
std::vector<std::vector<QVariant>> LinhasDe(const QString& sql, ValoresConsulta valores);

// A column value read as the Delphi form read it: a null number is 0, a null
// text is empty.
inline double NumeroDe(const QVariant& v) { return v.isNull() ? 0 : v.toDouble(); }
inline QString TextoDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

} // namespace ne::xml_import
