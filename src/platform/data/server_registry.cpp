#include "platform/data/server_registry.h"

#include "platform/data/database.h"
#include "platform/util/strings.h"

namespace ne::data {

ServerCall::ServerCall(Database& database, QString routine, std::vector<QVariant> args, std::vector<ArgSpec> specs)
    : database_(&database), routine_(std::move(routine)), args_(std::move(args)), specs_(std::move(specs))
{
    if (args_.size() < specs_.size())
        args_.resize(specs_.size());
    outSet_.assign(args_.size(), false);
}

Connection& ServerCall::Conn() const { return database_->Conn(); }

SessionState& ServerCall::Session() const { return Conn().Session(); }

QDateTime ServerCall::Now() const
{
    if (ServerRegistry* registry = database_->Registry())
        return registry->Now();
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

QVariant ServerCall::Arg(int index) const
{
    return index >= 0 && size_t(index) < args_.size() ? NullIfEmpty(args_[size_t(index)]) : QVariant();
}

int ServerCall::IndexOf(QStringView name) const
{
    for (size_t i = 0; i < specs_.size(); ++i)
        if (SameText(specs_[i].name, name))
            return int(i);
    throw DataError(QStringLiteral("%1 não tem o argumento '%2'").arg(routine_, name.toString()));
}

QVariant ServerCall::Arg(QStringView name) const { return Arg(IndexOf(name)); }

double ServerCall::ArgFloat(int index) const
{
    const QVariant value = ConvertValue(Arg(index), ftFloat);
    return value.isValid() ? value.toDouble() : 0.0;
}

QString ServerCall::ArgString(int index) const
{
    const QVariant value = ConvertValue(Arg(index), ftString);
    return value.isValid() ? value.toString() : QString();
}

void ServerCall::SetOut(int index, const QVariant& value)
{
    if (index < 0)
        throw DataError(QStringLiteral("%1: argumento %2 inválido").arg(routine_).arg(index));
    if (size_t(index) >= args_.size()) {
        args_.resize(size_t(index) + 1);
        outSet_.resize(size_t(index) + 1, false);
    }
    args_[size_t(index)] = value;
    outSet_[size_t(index)] = true;
}

void ServerCall::SetOut(QStringView name, const QVariant& value) { SetOut(IndexOf(name), value); }

bool ServerCall::IsOutSet(int index) const
{
    return index >= 0 && size_t(index) < outSet_.size() && outSet_[size_t(index)];
}

void ServerRegistry::Add(Entry entry)
{
    entry.name = entry.name.trimmed().toUpper();
    const QString key = entry.name;
    entries_[key] = std::move(entry);
}

void ServerRegistry::AddProcedure(const QString& name, Procedure procedure, std::vector<ArgSpec> args)
{
    Entry entry;
    entry.kind = Kind::Procedure;
    entry.name = name;
    entry.procedure = std::move(procedure);
    entry.args = std::move(args);
    Add(std::move(entry));
}

void ServerRegistry::AddFunction(const QString& name, ServerFunction function, FieldType resultType,
                                 std::vector<ArgSpec> args)
{
    Entry entry;
    entry.kind = Kind::Function;
    entry.name = name;
    entry.function = std::move(function);
    entry.resultType = resultType;
    entry.args = std::move(args);
    Add(std::move(entry));
}

void ServerRegistry::AddMacro(const QString& name, const QString& houseSqlTemplate, FieldType resultType)
{
    Entry entry;
    entry.kind = Kind::Macro;
    entry.name = name;
    entry.macro = houseSqlTemplate;
    entry.resultType = resultType;
    Add(std::move(entry));
}

void ServerRegistry::AddTableFunction(const QString& name, std::vector<ColumnInfo> columns, TableFunction function)
{
    Entry entry;
    entry.kind = Kind::TableFunction;
    entry.name = name;
    entry.table = std::move(function);
    entry.tableColumns = std::move(columns);
    Add(std::move(entry));
}

const ServerRegistry::Entry* ServerRegistry::Find(QStringView qualifiedName) const
{
    const auto found = entries_.find(qualifiedName.trimmed().toString().toUpper());
    return found == entries_.end() ? nullptr : &found->second;
}

QDateTime ServerRegistry::Now() const
{
    // Whole seconds, as the server's clock reads; truncated on the instant
    // so the local time is worked out once (it is asked for every row written).
    qint64 ms = QDateTime::currentMSecsSinceEpoch() + clockOffsetMs_;
    ms -= ((ms % 1000) + 1000) % 1000;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

std::vector<QString> ServerRegistry::Names() const
{
    std::vector<QString> names;
    for (const auto& [name, entry] : entries_)
        names.push_back(name);
    return names;
}

}  // namespace ne::data
