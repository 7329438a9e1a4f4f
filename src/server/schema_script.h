#pragma once
// The stand-in of the shared database is built from scripts that each schema
// folder registers for itself: its tables, sequences and views (DDL), the
// configuration rows an installation ships with (seed) and a small demo data
// set. Adding a schema or a table never touches a central list: a folder
// declares a static SchemaRegistrar next to its statements.
//
// Statements are house SQL (the Oracle dialect business code writes); the
// data layer's translator turns them into the backend's SQL.
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace ne::server {

// A statement house SQL cannot say (a trigger, a server function, a view
// over one), written once per backend; it runs after every schema's DDL.
struct BackendStatement {
    QString sqlite;
    QString postgres;
};

// A demo row written with its values bound by name.
struct BoundStatement {
    QString sql;
    std::vector<std::pair<QString, QVariant>> values;
};

// When a script runs. Scripts run stage by stage (every schema's DDL, then
// every seed, then every demo), and within a stage by `order`, then by schema
// name: a schema whose views or rows refer to another gives itself a larger
// order.
struct SchemaScript {
    QString schema;               // "VORNA_MAT"
    int order = 0;
    std::vector<QString> ddl;     // CREATE TABLE / SEQUENCE / INDEX / VIEW
    std::vector<QString> seed;    // configuration every installation has
    std::vector<QString> demo;    // companies, partners, materials, invoices
    std::vector<BackendStatement> triggers;
    std::vector<BoundStatement> boundDemo;  // run right after `demo`
};

class SchemaRegistrar {
public:
    explicit SchemaRegistrar(SchemaScript script);
};

// Every registered script, sorted by order and schema name.
std::vector<SchemaScript> SchemaScripts();

// The DDL of `scripts`, stage order kept, with each `ALTER TABLE t ADD column`
// whose table a `CREATE TABLE t (...)` before it made written into that
// CREATE TABLE instead, after its columns and before its table constraints:
// the same tables, columns in the same order with the same types and
// defaults. SQLite reads its whole schema again after every ALTER TABLE,
// which over some five hundred tables made most of a build's time. An ALTER
// TABLE of any other kind ends the folding for its table.
std::vector<QString> DdlWithAddedColumnsFolded(const std::vector<SchemaScript>& scripts);

} // namespace ne::server
