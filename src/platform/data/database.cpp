/*
 * Runs the SQL of the business code on a connection that the database either opened itself
 * (owned_) or borrows from a host. A statement is translated, its parameters and client calls are
 * bound by Binding, its table functions are written to temporary tables, and the result goes to
 * the backend; Runner does this for ExecSQL and OpenQuery does it for rows. Server functions and
 * procedures come from the connection's registry. The translator and its catalog are kept between
 * statements and dropped when the connection changes. Conn opens the connection on first use, and
 * work queued during a transaction runs once Commit or Rollback ends it.
 */
#include "platform/data/database.h"

#include "platform/data/dataset.h"
#include "platform/data/name_index.h"
#include "platform/data/registry_catalog.h"
#include "platform/data/result_cursor.h"
#include "platform/data/sql/translator.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <mutex>

namespace ne::data {

namespace {

// Every open database of the process, for lookups by alias. Connections of
// their own (a second station, a worker) are made on other threads, so the
// list is only touched under its lock.
std::vector<Database*>& AllDatabases()
{
    // Built on the first call, so it exists for whichever Database is constructed first.
    static std::vector<Database*> databases;
    return databases;
}

std::mutex& AllDatabasesLock()
{
    static std::mutex lock;
    return lock;
}

using sql::CallArg;
using sql::Statement;
using sql::StatementKind;

// Binds one translated statement: parameters by name from `params`, client
// evaluated calls (SYSDATE, USER, package functions) computed once each.
class Binding {
public:
    // Keeps references only: the database, statement and parameters must outlive the binding.
    Binding(Database& database, const Statement& statement, const Params& params)
        : database_(database), statement_(statement), params_(params)
    {
        values_.resize(statement.clientCalls.size());
        done_.assign(statement.clientCalls.size(), false);
    }

    QVariant ParamValue(const QString& name) const
    {
        bool found = false;
        QVariant value = params_.ValueOf(name, &found);
        if (!found)
            throw DatabaseError(QStringLiteral("Parâmetro '%1' sem valor").arg(name), statement_.shownSql);
        return value;
    }

    // A call's argument may itself be a client call, so Arg and ClientValue call each other until
    // they reach parameters or literals.
    QVariant Arg(const CallArg& arg)
    {
        switch (arg.kind) {
        case CallArg::Kind::Param:
            return ParamValue(arg.param);
        case CallArg::Kind::Literal:
            return NullIfEmpty(arg.literal);
        case CallArg::Kind::ClientCall:
            return ClientValue(arg.clientCall);
        }
        return {};
    }

    std::vector<QVariant> Args(const std::vector<CallArg>& args)
    {
        std::vector<QVariant> values;
        values.reserve(args.size());
        for (const CallArg& arg : args)
            values.push_back(Arg(arg));
        return values;
    }

    // The done_ flag marks a value as computed, because NULL is a valid result and could not tell.
    // Placeholders with the same call index get one value, so two uses of one SYSDATE call cannot
    // differ by a second.
    QVariant ClientValue(int index)
    {
        const size_t i = size_t(index);
        if (!done_.at(i)) {
            const sql::ClientCall& call = statement_.clientCalls[i];
            values_[i] = database_.CallFunction(call.function, Args(call.args));
            done_[i] = true;
        }
        return values_[i];
    }

    std::vector<QVariant> PlaceholderValues()
    {
        const std::vector<sql::Placeholder>& placeholders = statement_.placeholders;
        // Positions where the parameters were found last time, kept in the statement so that
        // repeated runs skip the search by name. They are hints only: another run may bring a
        // different list.
        std::vector<int>& boundAt = statement_.boundAt;
        boundAt.resize(placeholders.size(), -1);
        std::vector<QVariant> values;
        values.reserve(placeholders.size());
        for (size_t i = 0; i < placeholders.size(); ++i) {
            const sql::Placeholder& placeholder = placeholders[i];
            if (placeholder.source != sql::Placeholder::Source::Param) {
                values.push_back(ClientValue(placeholder.clientCall));
                continue;
            }
            // The remembered position counts only if it is inside the list and the name there
            // still matches. If a parameter was found at 2 and this list holds two items, 2 is
            // past the end and the name is searched again.
            int& at = boundAt[i];
            if (at < 0 || at >= params_.Count() || !MatchesFolded(placeholder.foldedName, params_[at].Name()))
                at = params_.IndexOf(placeholder.name);
            if (at < 0)
                throw DatabaseError(QStringLiteral("Parâmetro '%1' sem valor").arg(placeholder.name), statement_.shownSql);
            values.push_back(params_[at].BoundValue());
        }
        return values;
    }

private:
    Database& database_;
    const Statement& statement_;
    const Params& params_;
    std::vector<QVariant> values_;
    std::vector<bool> done_;
};

// Column types for the temporary tables of table functions. SQLite needs the declared DATE, since
// that is what makes its day numbers read back as QDateTime. Types not listed become text.
QString BackendType(FieldType type, Dialect dialect)
{
    const bool sqlite = dialect == Dialect::SQLite;
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        return sqlite ? QStringLiteral("INTEGER") : QStringLiteral("bigint");
    case FieldType::Float:
    case FieldType::BCD:
    case FieldType::Currency:
        return sqlite ? QStringLiteral("NUMBER") : QStringLiteral("numeric");
    case FieldType::DateTime:
    case FieldType::Date:
        return sqlite ? QStringLiteral("DATE") : QStringLiteral("timestamp(0)");
    case FieldType::Blob:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("bytea");
    case FieldType::Boolean:
        return sqlite ? QStringLiteral("INTEGER") : QStringLiteral("boolean");
    default:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("text");
    }
}

QString Placeholder(Dialect dialect, int index)
{
    return (dialect == Dialect::SQLite ? QStringLiteral("?") : QStringLiteral("$")) + QString::number(index);
}

// Runs `work` as one unit: in a transaction of its own when none is open, in
// a savepoint of the caller's transaction otherwise, so that a failure leaves
// nothing of it behind.
template <typename Work>
void AsOneUnit(Connection& connection, Work&& work)
{
    // Decided before the work starts, since the work may itself end the transaction and begin
    // another.
    const bool own = !connection.InTransaction();
    if (own)
        connection.Begin();
    else
        connection.Execute("SAVEPOINT ne_unit", {});
    // Passed to the work by reference. A COMMIT or ROLLBACK step destroys the savepoint and clears
    // this flag; naming the savepoint after that would raise an error.
    bool savepointAlive = !own;
    try {
        work(savepointAlive);
    } catch (...) {
        // A connection that broke took the transaction and its savepoint with it.
        if (own && connection.InTransaction())
            connection.Rollback();
        else if (savepointAlive && connection.InTransaction())
            connection.Execute("ROLLBACK TO SAVEPOINT ne_unit", {});
        throw;
    }
    // After a COMMIT step this commits the new transaction that the step began. In a caller's
    // transaction the new one stays open for the caller.
    if (own && connection.InTransaction())
        connection.Commit();
    else if (savepointAlive)
        connection.Execute("RELEASE SAVEPOINT ne_unit", {});
}

}  // namespace

Database::Database(QObject* owner) : QObject(owner)
{
    const std::lock_guard guard(AllDatabasesLock());
    AllDatabases().push_back(this);
}

Database::~Database()
{
    {
        // Leaves the list before anything is torn down, so a lookup by alias no longer finds it.
        // The lock is released before the datasets close, because it is not recursive and a lookup
        // made while closing would block on it.
        const std::lock_guard guard(AllDatabasesLock());
        std::erase(AllDatabases(), this);
    }
    CloseDataSets();
}

Database* Database::FindByAlias(QStringView alias)
{
    const std::lock_guard guard(AllDatabasesLock());
    const auto& all = AllDatabases();
    // Newest first: when two databases share an alias, the one constructed last is found.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (SameText((*it)->DatabaseName(), alias.trimmed()))
            return *it;
    return nullptr;
}

Database& Database::ByAlias(QStringView alias, const QString& user)
{
    if (Database* found = FindByAlias(alias))
        return *found;
    throw DataError(QStringLiteral("Banco de dados '%1' não encontrado (%2)").arg(alias.toString(), user));
}

void Database::SetParams(const QStringList& lines) { params_ = lines; }

// Splits at the first "=", so a value may hold more of them: "SERVER NAME=host=db1 dbname=notas"
// gives "host=db1 dbname=notas". The name is trimmed and compared without case, the value is
// returned as written, and the first matching line wins.
QString Database::ParamValue(QStringView name) const
{
    for (const QString& line : params_) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && SameText(QStringView(line).left(equals).trimmed(), name.trimmed()))
            return line.mid(equals + 1);
    }
    return {};
}

void Database::Open()
{
    if (connection_)
        return;
    const QString user = ParamValue(u"USER NAME");
    owned_ = Connection::Connect(ParamValue(u"SERVER NAME"), user, ParamValue(u"PASSWORD"));
    owned_->SetRegistry(registry_);
    // Set before the login and AfterConnect, which receive this database: a call to Conn from
    // there would otherwise start Open again.
    connection_ = owned_.get();
    DropTranslator();
    // SQLite has no logins: the stand-in server checks the credentials.
    if (owned_->dialect() == Dialect::SQLite && registry_ && registry_->Login()) {
        try {
            ServerCall login(*this, QStringLiteral("LOGIN"), {user, ParamValue(u"PASSWORD")});
            registry_->Login()(login);
        } catch (...) {
            // A refused login leaves the database closed, so the next use connects and checks
            // again instead of going on with an unchecked session.
            connection_ = nullptr;
            owned_.reset();
            throw;
        }
    }
    // A failing connect script leaves the connection open, with what it did
    // before the failure done.
    if (AfterConnect)
        AfterConnect(*this);
}

// The datasets close while the connection still exists, since open cursors read through it. With a
// borrowed connection owned_ is empty, so the host's connection is only forgotten, not closed.
void Database::Close()
{
    CloseDataSets();
    connection_ = nullptr;
    owned_.reset();
    DropTranslator();
}

// Borrows the connection: the caller keeps ownership and must keep it alive while it is used here.
void Database::AdoptHandle(Connection* connection)
{
    // Also covers being given the connection this database owns, which the reset below would
    // destroy.
    if (connection_ == connection)
        return;
    // The datasets stay open with their rows and pending changes: after a
    // lost connection the new one is what writes the user's work. Rows not
    // read yet still come from the connection that opened their list.
    connection_ = connection;
    owned_.reset();
    DropTranslator();
}

// Gives back a borrowed connection; one of its own stays open. After a release the next Conn opens
// a connection from the parameters.
void Database::ReleaseHandle()
{
    CloseDataSets();
    if (!owned_)
        connection_ = nullptr;
    DropTranslator();
}

Connection& Database::Conn()
{
    if (!connection_)
        Open();
    return *connection_;
}

// The connection's registry goes first, so with a borrowed connection the host's procedures
// answer. registry_ serves only while there is no connection.
ServerRegistry* Database::Registry() const { return connection_ ? connection_->Registry() : registry_; }

void Database::StartTransaction() { Conn().Begin(); }

void Database::Commit()
{
    if (!InTransaction()) {
        // A transaction that ended with its session is reported as that loss.
        if (connection_)
            connection_->CheckAlive();
        throw DataError(QStringLiteral("Nenhuma transação aberta para confirmar"));
    }
    connection_->Commit();
    // Reached only when the backend's commit did not raise.
    RunAfterTransaction();
}

void Database::Rollback()
{
    if (!InTransaction()) {
        if (connection_)
            connection_->CheckAlive();
        throw DataError(QStringLiteral("Nenhuma transação aberta para desfazer"));
    }
    connection_->Rollback();
    RunAfterTransaction();
}

bool Database::InTransaction() const { return connection_ && connection_->InTransaction(); }

// With no transaction open the work runs at once, inside this call. Otherwise it waits, and it
// runs after a Rollback as well as after a Commit, so it must not assume that the data was kept.
void Database::AfterTransaction(std::function<void()> work)
{
    if (!InTransaction()) {
        work();
        return;
    }
    afterTransaction_.push_back(std::move(work));
}

void Database::RunAfterTransaction()
{
    // Taken first: the work may open a transaction of its own and queue more.
    std::vector<std::function<void()>> pending;
    // The swap empties the queue before the first item runs, so work queued meanwhile goes to a
    // fresh list and does not disturb this loop.
    pending.swap(afterTransaction_);
    for (const auto& work : pending)
        work();
}

// Only the outermost call begins and ends the transaction. An inner call joins it without a
// savepoint: its failure undoes nothing by itself and is passed up for the owner to roll back.
void Database::InOneTransaction(const std::function<void()>& work)
{
    const bool own = !InTransaction();
    if (own)
        StartTransaction();
    try {
        work();
        // Inside the try, so that a commit that fails with the transaction still open is rolled
        // back too.
        if (own)
            Commit();
    } catch (...) {
        // A connection that broke took the transaction with it.
        if (own && InTransaction())
            Rollback();
        throw;
    }
}

void Database::CloseDataSets()
{
    // Closing a dataset unregisters it: work on a copy.
    const auto open = dataSets_;
    // The QPointer becomes null if closing one dataset deletes another, hence the test on each
    // turn.
    for (const QPointer<DataSet>& dataSet : open)
        if (dataSet)
            dataSet->Close();
    dataSets_.clear();
}

std::vector<DataSet*> Database::DataSets() const
{
    std::vector<DataSet*> result;
    for (const auto& dataSet : dataSets_)
        if (dataSet)
            result.push_back(dataSet);
    return result;
}

void Database::RegisterDataSet(DataSet* dataSet)
{
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end())
        dataSets_.push_back(dataSet);
}

void Database::UnregisterDataSet(DataSet* dataSet)
{
    // Also sweeps out entries whose dataset was deleted.
    std::erase_if(dataSets_, [&](const QPointer<DataSet>& p) { return !p || p == dataSet; });
}

// The translator was built on the catalog, so it goes first.
void Database::DropTranslator()
{
    translator_.reset();
    catalog_.reset();
}

// The two are made and dropped together, so once translator_ is known to exist the test may read
// catalog_. The reference returned is good only until the translator is dropped or replaced.
sql::Translator& Database::TranslatorFor(Connection& connection)
{
    // The catalog answers from the registry: a new registry means new answers.
    if (!translator_ || translator_->dialect() != connection.dialect() || catalog_->Registry() != connection.Registry()) {
        translator_.reset();
        catalog_ = std::make_unique<RegistryCatalog>(connection.Registry());
        translator_ = std::make_unique<sql::Translator>(connection.dialect(), *catalog_);
    }
    return *translator_;
}

std::shared_ptr<const sql::Statement> Database::Translate(const QString& houseSql)
{
    return TranslatorFor(Conn()).Translate(houseSql);
}

// The clock and session names are answered before the registry is searched, so a registered
// function with one of those names is not reached from here. Other names must be registered as
// functions; a procedure with the same name is refused.
QVariant Database::CallFunction(const QString& qualifiedName, const std::vector<QVariant>& args)
{
    const QString name = qualifiedName.trimmed().toUpper();
    Connection& connection = Conn();
    ServerRegistry* registry = connection.Registry();
    if (name == u"SYSDATE" || name == u"CURRENT_DATE" || name == u"SYSTIMESTAMP") {
        if (registry)
            return registry->Now();
        QDateTime now = QDateTime::currentDateTime();
        // Whole seconds only: 10:20:30.456 becomes 10:20:30.000.
        return now.addMSecs(-now.time().msec());
    }
    if (name == u"USER")
        return NullIfEmpty(connection.Session().userName);
    if (name == u"UID")
        return connection.Session().userId;
    const ServerRegistry::Entry* entry = registry ? registry->Find(name) : nullptr;
    if (!entry || entry->kind != ServerRegistry::Kind::Function)
        throw DatabaseError(QStringLiteral("Função %1 não existe no servidor").arg(name), {});
    ServerCall call(*this, name, args, entry->args);
    // The function may return another type than it declares; callers get the declared one.
    return ConvertValue(entry->function(call), entry->resultType);
}

void Database::CallProcedure(const QString& qualifiedName, std::vector<QVariant>& args)
{
    const QString name = qualifiedName.trimmed().toUpper();
    Connection& connection = Conn();
    ServerRegistry* registry = connection.Registry();
    const ServerRegistry::Entry* entry = registry ? registry->Find(name) : nullptr;
    if (!entry || entry->kind != ServerRegistry::Kind::Procedure)
        throw DatabaseError(QStringLiteral("Procedimento %1 não existe no servidor").arg(name), {});
    ServerCall call(*this, name, args, entry->args);
    entry->procedure(call);
    // All arguments are replaced, not just the output ones. If the procedure raises, this line is
    // not reached.
    args = call.Args();
}

namespace {

// The pieces of ExecSQL that need the database's privates stay here.
struct Runner {
    Database& database;
    Connection& connection;

    // Must run before the statement itself, whose SQL reads these temporary tables by name. It
    // shares the statement's binding, so a client call used both here and in a placeholder has one
    // value.
    void FillTableCalls(const Statement& statement, Binding& binding)
    {
        for (const sql::TableCall& tableCall : statement.tableCalls) {
            ServerRegistry* registry = connection.Registry();
            const ServerRegistry::Entry* entry = registry ? registry->Find(tableCall.function) : nullptr;
            if (!entry || entry->kind != ServerRegistry::Kind::TableFunction)
                throw DatabaseError(QStringLiteral("Função de tabela %1 não existe no servidor").arg(tableCall.function),
                                    statement.shownSql);
            ServerCall call(database, tableCall.function, binding.Args(tableCall.args));
            const TableResult rows = entry->table(call);
            const Dialect dialect = connection.dialect();
            const QString table = u'"' + tableCall.tableName + u'"';
            QStringList columns;
            QStringList marks;
            for (const ColumnInfo& column : entry->tableColumns) {
                // Column names become part of the SQL text, where no placeholder can stand, so
                // each is checked first.
                CheckIdentifier(column.name);
                columns << u'"' + column.name.toUpper() + QStringLiteral("\" ") + BackendType(column.type, dialect);
                // Numbered from 1 by the marks already there: three columns give ?1, ?2, ?3 on
                // SQLite and $1, $2, $3 on PostgreSQL.
                marks << Placeholder(dialect, int(marks.size()) + 1);
            }
            // The table made, emptied and filled go to the server together.
            Connection::Statements fill;
            fill.emplace_back(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                                  .arg(table, columns.join(QStringLiteral(", ")))
                                  .toStdString(),
                              std::vector<QVariant>{});
            // The temporary table lasts as long as the session, so a second call finds it with the
            // rows of the first.
            fill.emplace_back(QStringLiteral("DELETE FROM %1").arg(table).toStdString(), std::vector<QVariant>{});
            const std::string insert =
                QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(QStringLiteral(", "))).toStdString();
            for (const auto& row : rows.rows) {
                std::vector<QVariant> values = row;
                // A row shorter than the declared columns is filled up with NULL and a longer one
                // is cut, so the values match the marks.
                values.resize(entry->tableColumns.size());
                fill.emplace_back(insert, std::move(values));
            }
            connection.ExecuteAll(fill);
        }
    }

    // Runs one translated statement by its kind. A block comes back here for each SQL statement it
    // holds, with a new Binding each time, so those statements evaluate their client calls afresh.
    // Only the Dml, Ddl and Other kinds return a row count; the rest return 0.
    long long Run(const Statement& statement, Params& params)
    {
        Binding binding(database, statement, params);
        switch (statement.kind) {
        case StatementKind::Select: {
            FillTableCalls(statement, binding);
            auto cursor = connection.Open(statement.sql, binding.PlaceholderValues());
            std::vector<QVariant> row;
            // Opening reads no row, so the rows are fetched and dropped for the query to really
            // run and its errors to show.
            while (cursor->Fetch(row)) {
            }
            return 0;
        }
        case StatementKind::Dml:
        case StatementKind::Ddl:
        case StatementKind::Other:
            FillTableCalls(statement, binding);
            return connection.Execute(statement.sql, binding.PlaceholderValues());
        case StatementKind::LockTable:
            // A lock outside a transaction would be released at once.
            if (connection.InTransaction())
                connection.Execute(statement.sql, binding.PlaceholderValues());
            return 0;
        case StatementKind::Transaction:
            // COMMIT or ROLLBACK as SQL does nothing when no transaction is open, while
            // Database::Commit and Rollback raise an error.
            if (connection.InTransaction()) {
                if (statement.transaction == Statement::TransactionOp::Rollback)
                    connection.Rollback();
                else
                    connection.Commit();
            }
            return 0;
        case StatementKind::SetRole:
            SetRole(statement, binding);
            return 0;
        case StatementKind::Block:
            RunBlock(statement, params, binding);
            return 0;
        }
        return 0;
    }

    void SetRole(const Statement& statement, Binding& binding)
    {
        ServerRegistry* registry = connection.Registry();
        if (!registry || !registry->Role())
            throw DatabaseError(QStringLiteral("O servidor não reconhece o papel %1").arg(statement.role),
                                statement.shownSql);
        ServerCall call(database, QStringLiteral("SET ROLE"), {statement.role, binding.Arg(statement.rolePassword)});
        // The role check refuses by raising, so the session takes the role only after it returns.
        registry->Role()(call);
        connection.Session().role = statement.role;
    }

    // Copies results back to the caller's parameters. An argument is written if it is declared as
    // output or if the procedure set it as one, which also covers arguments beyond the declared
    // list. Literals and client calls have nowhere to be written and are skipped.
    void WriteBack(const std::vector<sql::CallArg>& args, const ServerCall& call, const std::vector<ArgSpec>& specs,
                   Params& params)
    {
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].kind != CallArg::Kind::Param)
                continue;
            const bool declaredOut = i < specs.size() && (specs[i].direction == ptOutput
                                                          || specs[i].direction == ptInputOutput);
            if (declaredOut || call.IsOutSet(int(i)))
                params.ParamByName(args[i].param).SetValue(call.Args()[i]);
        }
    }

    // Steps pass values through params: what a Call or Assign writes there is what later steps
    // read. The arguments of Call and Assign steps share the block's binding, so its client calls
    // are computed once for the whole block.
    void RunStep(const sql::BlockStep& step, Params& params, Binding& binding, bool& savepointAlive)
    {
        using Kind = sql::BlockStep::Kind;
        switch (step.kind) {
        case Kind::Call: {
            ServerRegistry* registry = connection.Registry();
            const ServerRegistry::Entry* entry = registry ? registry->Find(step.name) : nullptr;
            if (!entry || entry->kind != ServerRegistry::Kind::Procedure)
                throw DatabaseError(QStringLiteral("Procedimento %1 não existe no servidor").arg(step.name), {});
            ServerCall call(database, step.name, binding.Args(step.args), entry->args);
            entry->procedure(call);
            WriteBack(step.args, call, entry->args, params);
            break;
        }
        case Kind::Assign:
            params.ParamByName(step.target).SetValue(database.CallFunction(step.name, binding.Args(step.args)));
            break;
        case Kind::Commit:
        case Kind::Rollback:
            // The block's COMMIT ends whatever transaction is open, as on the
            // shared database; the rest of the block runs in a new one.
            if (step.kind == Kind::Commit)
                connection.Commit();
            else
                connection.Rollback();
            // The savepoint went with the transaction, so AsOneUnit must neither release it nor
            // roll back to it.
            savepointAlive = false;
            connection.Begin();
            break;
        case Kind::Null:
            break;
        case Kind::Statement:
            Run(*step.statement, params);
            break;
        }
    }

    // Only writes, none reading a server table: such a block's statements
    // need nothing from one another on the client side.
    static bool OnlyPlainWrites(const Statement& statement)
    {
        // The kind is tested first because only Statement steps are known to carry a statement to
        // look into.
        for (const sql::BlockStep& step : statement.steps) {
            if (step.kind != sql::BlockStep::Kind::Statement || step.statement->kind != StatementKind::Dml
                || !step.statement->tableCalls.empty())
                return false;
        }
        return true;
    }

    void RunBlock(const Statement& statement, Params& params, Binding& binding)
    {
        // On PostgreSQL a block of plain writes goes to the server in one
        // exchange, kept whole or not at all, instead of a round trip per
        // statement and two more for its savepoint. A block that swallows
        // its errors keeps what ran before the failure, so it goes step by step.
        if (connection.dialect() == Dialect::PostgreSQL && !statement.ignoreErrors && OnlyPlainWrites(statement)) {
            Connection::Statements writes;
            writes.reserve(statement.steps.size());
            for (const sql::BlockStep& step : statement.steps) {
                // All values are bound before the first write is sent. That is possible because
                // plain writes set no parameter that a later one could read.
                Binding stepBinding(database, *step.statement, params);
                writes.emplace_back(step.statement->sql, stepBinding.PlaceholderValues());
            }
            connection.ExecuteAll(writes);
            return;
        }
        AsOneUnit(connection, [&](bool& savepointAlive) {
            for (const sql::BlockStep& step : statement.steps) {
                try {
                    RunStep(step, params, binding, savepointAlive);
                } catch (const DataError&) {
                    // EXCEPTION WHEN OTHERS THEN NULL: the block stops
                    // quietly, keeping what it did before the failure.
                    if (!statement.ignoreErrors)
                        throw;
                    // A normal return for AsOneUnit, which then commits or releases the savepoint
                    // and so keeps the earlier steps.
                    return;
                }
            }
        });
    }
};

// Errors of the statement itself show it as business code wrote it (secrets
// masked); errors of statements a server procedure ran keep theirs.
[[noreturn]] void RethrowWithHouseSql(const DatabaseError& error, const Statement& statement)
{
    // An error with no statement, or with the translated text of this one, is raised again with
    // shownSql and the same SQLSTATE. One that already shows other text, such as a missing
    // parameter reported with shownSql, passes unchanged.
    if (!error.Statement().isEmpty() && error.Statement() != QString::fromStdString(statement.sql))
        throw error;
    throw DatabaseError(error.DatabaseMessage(), statement.shownSql, error.SqlState());
}

}  // namespace

long long Database::ExecSQL(const QString& houseSql, ne::data::Params& params)
{
    Connection& connection = Conn();
    // Counted before translation, so statements that fail count too.
    ++statementCount_;
    // The shared pointer keeps the statement alive through the run, even if a procedure it calls
    // makes the translator be dropped.
    const auto statement = Translate(houseSql);
    Runner runner{*this, connection};
    try {
        return runner.Run(*statement, params);
    } catch (const DatabaseError& error) {
        RethrowWithHouseSql(error, *statement);
    }
}

long long Database::ExecSQL(const QString& houseSql)
{
    ne::data::Params none;
    return ExecSQL(houseSql, none);
}

// Opens a query and returns its cursor without reading a row. Table functions are filled first,
// then the placeholders are bound from the same binding. The try covers only the opening; errors
// from later fetches come out of the cursor.
std::unique_ptr<Cursor> Database::OpenQuery(const QString& houseSql, const ne::data::Params& params, bool fewRows)
{
    Connection& connection = Conn();
    ++statementCount_;
    const auto statement = Translate(houseSql);
    // Checked before anything is sent, so a write passed here by mistake changes nothing.
    if (statement->kind != StatementKind::Select)
        throw DatabaseError(QStringLiteral("A instrução não devolve linhas (use ExecSQL)"), statement->shownSql);
    try {
        Binding binding(*this, *statement, params);
        Runner{*this, connection}.FillTableCalls(*statement, binding);
        const std::vector<QVariant> values = binding.PlaceholderValues();
        return std::make_unique<ResultCursor>(
            connection, fewRows ? connection.OpenFew(statement->sql, values) : connection.Open(statement->sql, values),
            statement->columns, statement->shownSql);
    } catch (const DatabaseError& error) {
        RethrowWithHouseSql(error, *statement);
    }
}

// No row gives an empty vector, which differs from a row whose columns are all NULL. Rows after
// the first are not read.
std::vector<QVariant> Database::SelectRow(const QString& houseSql, const ne::data::Params& params)
{
    auto cursor = OpenQuery(houseSql, params);
    std::vector<QVariant> row;
    if (!cursor->Fetch(row))
        row.clear();
    cursor->Close();
    return row;
}

// Holds the whole result in memory, so it suits results of limited size; OpenQuery reads row by
// row.
std::vector<std::vector<QVariant>> Database::SelectRows(const QString& houseSql, const ne::data::Params& params)
{
    auto cursor = OpenQuery(houseSql, params);
    std::vector<std::vector<QVariant>> rows;
    for (std::vector<QVariant> row; cursor->Fetch(row);)
        rows.push_back(row);
    cursor->Close();
    return rows;
}

}  // namespace ne::data
