#pragma once
// What the item form's lower tabs share: their queries on the module's
// database and the transaction that keeps one user action whole.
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
// Runs `trabalho` in one transaction: its own, committed at the end and
// rolled back on any failure, or the caller's, whose commit stays with it.
void NumaTransacao(data::Database& db, const std::function<void()>& trabalho);

} // namespace ne::entry_invoice
