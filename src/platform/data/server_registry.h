#pragma once
// The stand-in server: the shared database's packages (procedures, functions,
// table functions, the role statement) written in C++ and found by their
// qualified names, case-insensitively ("VORNA.PKG_VORNA.SET_EMPRESA").
//
// Anonymous blocks and StoredProc calls run the procedures registered here;
// functions that house SQL calls (SYSDATE, USER, package functions in select
// lists) are evaluated before the statement runs and their results bound as
// parameters; SQL macros are expanded into the statement by the translator, for
// functions that must run per row; table functions produce rows the statement
// selects from. The registry's contents come from src/server.
#include "platform/data/connection.h"
#include "platform/data/types.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

namespace ne::data {

class Database;

enum ParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A declared argument of a procedure or function.
struct ArgSpec {
    QString name;
    FieldType type = FieldType::Unknown;
    ParamType direction = ptInput;
};

// One call of a server routine: its arguments by position and by name, out
// values written back to the caller's parameters, and the database it runs on
// (SQL a procedure runs takes part in the caller's transaction).
class ServerCall {
public:
    ServerCall(Database& database, QString routine, std::vector<QVariant> args,
               std::vector<ArgSpec> specs = {});

    Database& Db() const { return *database_; }
    Connection& Conn() const;
    SessionState& Session() const;
    // The server's clock (SYSDATE), whole seconds.
    QDateTime Now() const;
    const QString& Routine() const { return routine_; }

    int ArgCount() const { return int(args_.size()); }
    // Null when the call gave fewer arguments.
    QVariant Arg(int index) const;
    // By declared name (case-insensitive); throws DataError for an unknown name.
    QVariant Arg(QStringView name) const;
    double ArgFloat(int index) const;   // null -> 0
    QString ArgString(int index) const; // null -> ""

    // Out and in-out values, by position or declared name.
    void SetOut(int index, const QVariant& value);
    void SetOut(QStringView name, const QVariant& value);
    const std::vector<QVariant>& Args() const { return args_; }
    bool IsOutSet(int index) const;

private:
    int IndexOf(QStringView name) const;

    Database* database_;
    QString routine_;
    std::vector<QVariant> args_;
    std::vector<bool> outSet_;
    std::vector<ArgSpec> specs_;
};

// Rows a table function produces.
struct TableResult {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<QVariant>> rows;
};

using Procedure = std::function<void(ServerCall&)>;
using ServerFunction = std::function<QVariant(ServerCall&)>;
using TableFunction = std::function<TableResult(ServerCall&)>;
// Gets the role name as argument 0 and its password as argument 1; raises a
// DatabaseError (without the password) when the password is wrong.
using RoleHandler = std::function<void(ServerCall&)>;
// Gets the user name as argument 0 and the password as argument 1 when a
// database connects by itself to a backend without logins of its own
// (SQLite); raises a DatabaseError (SQLSTATE class 28, without the password)
// to refuse the login.
using LoginHandler = std::function<void(ServerCall&)>;

class ServerRegistry {
public:
    enum class Kind { None, Procedure, Function, Macro, TableFunction };

    struct Entry {
        Kind kind = Kind::None;
        QString name;                // qualified, upper case
        std::vector<ArgSpec> args;
        FieldType resultType = FieldType::Unknown;
        Procedure procedure;
        ServerFunction function;
        QString macro;               // house SQL with $1..$n for the arguments
        TableFunction table;
        std::vector<ColumnInfo> tableColumns;
    };

    void AddProcedure(const QString& name, Procedure procedure, std::vector<ArgSpec> args = {});
    void AddFunction(const QString& name, ServerFunction function, FieldType resultType = FieldType::Unknown,
                     std::vector<ArgSpec> args = {});
    void AddMacro(const QString& name, const QString& houseSqlTemplate,
                  FieldType resultType = FieldType::Unknown);
    void AddTableFunction(const QString& name, std::vector<ColumnInfo> columns, TableFunction function);
    // A database link the installation declares ("MASTER"): house SQL may
    // name tables, sequences and routines through it (name@MASTER).
    void AddDatabaseLink(const QString& name) { links_.insert(name.trimmed().toUpper()); }
    bool IsDatabaseLink(QStringView name) const { return links_.contains(name.trimmed().toString().toUpper()); }
    void SetRoleHandler(RoleHandler handler) { roleHandler_ = std::move(handler); }
    void SetLoginHandler(LoginHandler handler) { loginHandler_ = std::move(handler); }

    // Null when nothing is registered under the name.
    const Entry* Find(QStringView qualifiedName) const;
    const RoleHandler& Role() const { return roleHandler_; }
    const LoginHandler& Login() const { return loginHandler_; }

    // The server clock runs this many milliseconds ahead of the local clock
    // (tests fake the server's date and time with it).
    void SetClockOffsetMs(qint64 offset) { clockOffsetMs_ = offset; }
    qint64 ClockOffsetMs() const { return clockOffsetMs_; }
    QDateTime Now() const;

    // Names registered (upper case), for diagnostics and tests.
    std::vector<QString> Names() const;

private:
    void Add(Entry entry);

    std::map<QString, Entry> entries_;
    QSet<QString> links_;
    RoleHandler roleHandler_;
    LoginHandler loginHandler_;
    qint64 clockOffsetMs_ = 0;
};

} // namespace ne::data
