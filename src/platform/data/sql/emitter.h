#pragma once
// Writes the backend SQL of a parsed tree: names, placeholders, Oracle
// functions and operators rewritten for SQLite or PostgreSQL.
#include "platform/data/sql/ast.h"
#include "platform/data/sql/tokenizer.h"

#include <QHash>

namespace ne::data::sql {

class Emitter {
public:
    Emitter(Dialect dialect, Statement& statement, QStringView statementText);

    Dialect dialect() const { return dialect_; }
    bool IsSqlite() const { return dialect_ == Dialect::SQLite; }

    // DDL: defaults and checks are written without placeholders
    // (SYSDATE -> the backend's clock); any other client value is refused.
    void SetDdlMode(bool on) { ddlMode_ = on; }

    QString Expression(const Expr* expr);
    QString TopQuery(const Query* query);  // select items named as Oracle names them
    std::vector<ColumnHint> Hints(const Query* query) const;

    QString Identifier(const Name& name) const;
    QString TableName(const NamePath& path) const;       // for FROM and DML targets
    QString BareTableName(const NamePath& path) const;   // unquoted backend name
    // " AS alias" when written, or the implicit alias SQLite needs so that
    // SCHEMA.TABLE.COLUMN and TABLE.COLUMN keep working.
    QString TableAlias(const NamePath& table, const Name* alias) const;
    QString SequenceKey(const NamePath& path) const;     // 'VORNA_MAT.SQ_X'

    [[noreturn]] void Refuse(const QString& construct) const;

private:
    void Emit(const Expr* e, int required, QString& out);
    void EmitClientValue(const Expr* e, QString& out);
    void EmitRowIdOrStar(const Expr* e, QString& out) const;
    void EmitUnary(const Expr* e, QString& out);
    void EmitBinary(const Expr* e, int precedence, QString& out);
    void EmitPredicate(const Expr* e, QString& out);
    void EmitCase(const Expr* e, QString& out);
    void EmitSequence(const Expr* e, QString& out) const;
    void EmitDateLiteral(const Expr* e, QString& out) const;
    void EmitCast(const Expr* e, QString& out);
    void EmitExtract(const Expr* e, QString& out);
    void EmitQuery(const Query* q, bool topLevel, QString& out);
    void EmitSelectCore(const Query* q, bool topLevel, QString& out);
    void EmitSetOperand(const Query* q, QString& out);
    void EmitFrom(const FromItem* item, QString& out);
    void EmitOrder(const std::vector<OrderItem>& items, QString& out);
    void EmitCall(const Expr* e, QString& out);
    void EmitArgs(const std::vector<Expr*>& args, std::size_t from, QString& out);
    void EmitConcat(const std::vector<const Expr*>& operands, QString& out);
    void EmitDecode(const Expr* e, QString& out);
    void EmitColumn(const NamePath& path, QString& out) const;
    void EmitPlaceholder(int index, QString& out) const;
    int ParamPlaceholder(const QString& name);
    int ClientPlaceholder(int clientCall);
    static QString ItemName(const SelectItem& item, QStringView source, bool* quoted);
    // One node deeper for the life of the guard.
    NestingGuard Deeper();

    Dialect dialect_;
    Statement& statement_;
    QStringView text_;
    QHash<QString, int> params_;   // lower-case name -> placeholder
    QHash<int, int> clients_;      // client call -> placeholder
    int subqueryAliases_ = 0;
    bool ddlMode_ = false;
    // Nodes being emitted inside each other: a tree deeper than the parser
    // lets through is refused instead of walked.
    int depth_ = 0;
};

} // namespace ne::data::sql
