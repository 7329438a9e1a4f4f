#pragma once
// A minimal runner of translated statements straight on libsqlite3 / libpq,
// so that the translation is checked against the real backends without the
// dataset layer.
#include "platform/data/sql/translator.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>

#include <functional>
#include <memory>

namespace ne::data::sql::test {

// Catalog of the tests: the fixed schemas and the functions a test declares.
class TestCatalog : public Catalog {
public:
    bool IsSchema(QStringView name) const override;
    FunctionInfo Function(const QString& qualifiedName) const override;

    void AddClient(const QString& name, ValueType result, std::function<QVariant(const std::vector<QVariant>&)> fn);
    void AddMacro(const QString& name, const QString& macro, ValueType result = ValueType::Unknown);
    void AddTable(const QString& name);
    QVariant Evaluate(const QString& name, const std::vector<QVariant>& args) const;

private:
    QMap<QString, FunctionInfo> functions_;
    QMap<QString, std::function<QVariant(const std::vector<QVariant>&)>> clients_;
};

using Row = std::vector<QVariant>;
using Params = QMap<QString, QVariant>;  // by upper-case name

// One connection to the backend of the run, with the dialect runtime installed
// and an empty set of tables.
class Backend {
public:
    static std::unique_ptr<Backend> Open();  // SQLite in memory or the PostgreSQL test database
    virtual ~Backend() = default;

    Dialect dialect() const { return dialect_; }
    Translator& translator() { return *translator_; }
    TestCatalog& catalog() { return catalog_; }

    // The server clock SYSDATE reads.
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));

    // Translates and runs; a select gives its rows (dates as QDateTime,
    // numbers as double, text as QString, NULL as invalid QVariant).
    std::vector<Row> Run(const QString& houseSql, const Params& params = {});
    QVariant Scalar(const QString& houseSql, const Params& params = {});
    void Exec(const QString& houseSql, const Params& params = {}) { Run(houseSql, params); }

protected:
    explicit Backend(Dialect dialect);
    virtual std::vector<Row> Execute(const Statement& statement, const std::vector<QVariant>& values) = 0;

private:
    QVariant ClientValue(const Statement& statement, int index, const Params& params);
    QVariant ArgValue(const Statement& statement, const CallArg& arg, const Params& params);

    Dialect dialect_;
    TestCatalog catalog_;
    std::unique_ptr<Translator> translator_;
};

} // namespace ne::data::sql::test
