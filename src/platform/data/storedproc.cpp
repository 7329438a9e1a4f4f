/*
 * Runs a server procedure found by name in the registry of the database's connection. An empty
 * parameter list is first filled from the registered declaration, then sent by position in a
 * vector that also brings the results back.
 */
#include "platform/data/storedproc.h"

#include "platform/data/database.h"

namespace ne::data {

StoredProc::StoredProc(QObject* owner) : QObject(owner) {}

Database& StoredProc::GetDatabase() const
{
    return database_ ? *database_ : Database::ByAlias(databaseName_, objectName());
}

void StoredProc::SetStoredProcName(const QString& name)
{
    // A name that differs only in letter case keeps the parameters; another procedure drops them,
    // so that Prepare builds a fresh list.
    if (name_.compare(name, Qt::CaseInsensitive) != 0)
        params_.Clear();
    name_ = name;
}

void StoredProc::Prepare()
{
    if (!params_.IsEmpty())
        return;
    ServerRegistry* registry = GetDatabase().Conn().Registry();
    const ServerRegistry::Entry* entry = registry ? registry->Find(name_) : nullptr;
    if (!entry || entry->kind != ServerRegistry::Kind::Procedure)
        throw DatabaseError(QStringLiteral("Procedimento %1 não existe no servidor").arg(name_.toUpper()), {});
    for (const ArgSpec& arg : entry->args)
        params_.CreateParam(arg.type, arg.name, arg.direction);
}

void StoredProc::ExecProc()
{
    Prepare();
    std::vector<QVariant> args;
    // Pure outputs still take a slot, as null, because the call matches arguments by position.
    for (int i = 0; i < params_.Count(); ++i)
        args.push_back(params_[i].Direction() == ptOutput ? QVariant() : params_[i].BoundValue());
    GetDatabase().CallProcedure(name_, args);
    for (int i = 0; i < params_.Count() && size_t(i) < args.size(); ++i) {
        Param& param = params_[i];
        if (param.Direction() == ptOutput || param.Direction() == ptInputOutput || param.Direction() == ptResult)
            param.SetValue(args[size_t(i)]);
    }
}

}  // namespace ne::data
