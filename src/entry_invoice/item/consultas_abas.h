#pragma once
// What the item form's lower tabs share: their queries on the module's
// database.
#include <QString>

#include <functional>

class QObject;

namespace ne::data {
class Database;
class Query;
}

namespace ne::entry_invoice {

// A query of a tab on "Data_Base", named for the tests and translation tables.
data::Query* ConsultaDaAba(QObject* owner, const QString& nome, const QString& sql);

} // namespace ne::entry_invoice
