/*
 * Translates one statement written in an Oracle-style SQL into text for the target dialect, SQLite
 * or PostgreSQL, or into structured data where plain text is not enough. The entry function
 * tokenizes the text, then a translator picks a path from the leading keywords, pulls tokens
 * through one shared parser and hands the parsed pieces to an emitter that writes the target
 * spelling. Results gather in a single Statement: queries, DML and DDL fill its SQL, while blocks,
 * transaction control and role changes fill other fields for the caller to act on. Parsing and
 * emitting are interleaved, so the order of calls is the order of the tokens. Constructs with no
 * accepted translation are refused with a message rather than passed through.
 */
#include "platform/data/sql/statement.h"

#include "platform/data/sql/emitter.h"
#include "platform/data/sql/parser.h"

namespace ne::data::sql {

namespace {

// One instance translates one statement: Translate() moves the parser forward and writes into the
// caller's Statement, so it is meant to run once. The helpers share the parser position, and each
// expects to start right after the tokens its caller has consumed.
class StatementTranslator {
public:
    StatementTranslator(Dialect dialect, const Catalog& catalog, QStringView text,
                        std::vector<Token> tokens, Statement& statement, Arena& arena)
        : dialect_(dialect),
          text_(text),
          statement_(statement),
          context_{catalog, arena, text, &statement.clientCalls, &statement.tableCalls, 0},
          parser_(context_, text, std::move(tokens)),
          emitter_(dialect, statement, text)
    {
    }

    // Chooses by the first keyword, and by the second for SET ROLE. Refuse() must not return: the
    // last line relies on that, as do helpers that end in a refusal with no return value.
    void Translate()
    {
        Parser& p = parser_;
        if (p.AtQueryStart()) {
            // The query is parsed to the end before anything is emitted, so trailing text raises
            // an error before the kind or SQL is set.
            const Query* q = p.ParseQuery();
            p.ExpectEnd();
            statement_.kind = StatementKind::Select;
            statement_.sql = emitter_.TopQuery(q).toStdString();
            statement_.columns = emitter_.Hints(q);
            return;
        }
        if (p.AtKeyword("INSERT") || p.AtKeyword("UPDATE") || p.AtKeyword("DELETE")) {
            statement_.kind = StatementKind::Dml;
            statement_.sql = Dml(p, emitter_).toStdString();
            p.ExpectEnd();
            return;
        }
        if (p.AtKeyword("BEGIN")) {
            Block();
            return;
        }
        if (p.AtKeyword("COMMIT") || p.AtKeyword("ROLLBACK")) {
            // Read before Next() consumes the keyword, because afterwards the parser can no longer
            // tell the two apart.
            const bool commit = p.AtKeyword("COMMIT");
            p.Next();
            p.AcceptKeyword("WORK");
            // Checked ahead of ExpectEnd() so that a savepoint rollback gets a refusal that names
            // it instead of a general complaint about leftover text.
            if (p.AtKeyword("TO"))
                p.Refuse(QStringLiteral("ROLLBACK TO SAVEPOINT"));
            p.ExpectEnd();
            statement_.kind = StatementKind::Transaction;
            statement_.transaction = commit ? Statement::TransactionOp::Commit
                                            : Statement::TransactionOp::Rollback;
            return;
        }
        if (p.AtKeyword("LOCK")) {
            LockTable();
            return;
        }
        if (p.AtKeyword("SET") && p.AtKeyword("ROLE", 1)) {
            SetRole();
            return;
        }
        if (p.AtKeyword("CREATE") || p.AtKeyword("DROP") || p.AtKeyword("TRUNCATE")
            || p.AtKeyword("ALTER")) {
            statement_.kind = StatementKind::Ddl;
            statement_.sql = Ddl().toStdString();
            p.ExpectEnd();
            return;
        }
        if (p.AtKeyword("DECLARE"))
            p.Refuse(QStringLiteral("bloco PL/SQL com DECLARE"));
        if (p.AtEnd())
            p.Refuse(QStringLiteral("instrução vazia"));
        // Whatever matched no branch is refused by its first word, in upper case: "grant x to y"
        // is reported as "instrução GRANT".
        p.Refuse(QStringLiteral("instrução %1").arg(p.TokenText(p.Peek()).toUpper()));
    }

private:
    // --- DML ------------------------------------------------------------------

    QString Dml(Parser& p, Emitter& e)
    {
        if (p.AcceptKeyword("INSERT"))
            return Insert(p, e);
        if (p.AcceptKeyword("UPDATE"))
            return Update(p, e);
        p.ExpectKeyword("DELETE");
        return Delete(p, e);
    }

    // Reads [schema.]name with an optional link after it. The length is checked before the link is
    // read, so the link does not count towards the limit of two parts. Views, indexes and
    // sequences use it too.
    NamePath TablePath(Parser& p)
    {
        NamePath path = p.ParseNamePath();
        if (path.size() > 2)
            p.SyntaxError(QStringLiteral("esquema.tabela"));
        p.ParseLink(path);
        return path;
    }

    // An unquoted word counts as an alias only when it is not reserved, so the keyword opening the
    // next clause is left in place. A quoted identifier is taken whatever it spells. On false,
    // nothing is consumed and alias is untouched.
    bool ParseOptionalAlias(Parser& p, Name& alias)
    {
        if (p.Peek().kind == TokenKind::QuotedIdentifier
            || (p.Peek().kind == TokenKind::Identifier
                && !IsReservedWord(IdentifierName(p.Peek(), p.Source())))) {
            alias = p.ParseName();
            return true;
        }
        return false;
    }

    // Called where the clause would stand, after the rest of the statement. Without it the word
    // would still fail in the caller, but with a message about the end of the text or a missing
    // semicolon.
    void RefuseReturning(Parser& p)
    {
        if (p.AtKeyword("RETURNING") || p.AtKeyword("RETURN"))
            p.Refuse(QStringLiteral("RETURNING ... INTO"));
    }

    // Handles a single VALUES row or a query as the source. The column list is optional, and
    // without one the output has none either.
    QString Insert(Parser& p, Emitter& e)
    {
        p.ExpectKeyword("INTO");
        const NamePath table = TablePath(p);
        QString out = QStringLiteral("INSERT INTO ") + e.TableName(table);
        // An opening parenthesis can start a column list or a parenthesized query. Looking one
        // token further decides: INSERT INTO T (A, B) takes this branch, while INSERT INTO T
        // (SELECT ...) skips it and is read as a query below.
        if (p.AtOperator("(") && !p.AtQueryStart(1)) {
            p.Next();
            out += QLatin1String(" (");
            bool first = true;
            do {
                const NamePath column = p.ParseNamePath();  // t.col is allowed, the table is dropped
                if (!first)
                    out += QLatin1String(", ");
                first = false;
                out += e.Identifier(column.back());
            } while (p.AcceptOperator(","));
            p.ExpectOperator(")");
            out += u')';
        }
        if (p.AcceptKeyword("VALUES")) {
            p.ExpectOperator("(");
            out += QLatin1String(" VALUES (");
            bool first = true;
            do {
                if (!first)
                    out += QLatin1String(", ");
                first = false;
                out += e.Expression(p.ParseExpr());
            } while (p.AcceptOperator(","));
            p.ExpectOperator(")");
            out += u')';
        } else if (p.AtQueryStart()) {
            out += u' ' + e.TopQuery(p.ParseQuery());
        } else {
            p.SyntaxError(QStringLiteral("VALUES ou SELECT"));
        }
        RefuseReturning(p);
        return out;
    }

    // Emits assignments one by one as they are parsed, in two forms: a single column, or a
    // parenthesized column group set from one expression.
    QString Update(Parser& p, Emitter& e)
    {
        const NamePath table = TablePath(p);
        Name alias;
        // SET is tested first so that it can never be taken for the table's alias, whatever the
        // reserved word list holds.
        const bool hasAlias = !p.AtKeyword("SET") && ParseOptionalAlias(p, alias);
        QString out = QStringLiteral("UPDATE ") + e.TableName(table)
                    + e.TableAlias(table, hasAlias ? &alias : nullptr);
        p.ExpectKeyword("SET");
        out += QLatin1String(" SET ");
        bool first = true;
        do {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            if (p.AcceptOperator("(")) {
                // (a, b) = (SELECT ...)
                out += u'(';
                bool firstColumn = true;
                do {
                    if (!firstColumn)
                        out += QLatin1String(", ");
                    firstColumn = false;
                    out += e.Identifier(p.ParseNamePath().back());
                } while (p.AcceptOperator(","));
                p.ExpectOperator(")");
                out += QLatin1String(") = ");
                p.ExpectOperator("=");
                // The right side is read as one expression with its own parentheses, so (A, B) =
                // (SELECT X, Y FROM T) needs no special handling here.
                out += e.Expression(p.ParseExpr());
                // In a do-while loop, continue jumps to the condition, so the comma before the
                // next assignment is still consumed.
                continue;
            }
            // Backends take no qualifier on the assigned column.
            out += e.Identifier(p.ParseNamePath().back());
            p.ExpectOperator("=");
            out += QLatin1String(" = ") + e.Expression(p.ParseExpr());
        } while (p.AcceptOperator(","));
        if (p.AcceptKeyword("WHERE"))
            out += QLatin1String(" WHERE ") + e.Expression(p.ParseExpr());
        RefuseReturning(p);
        return out;
    }

    // FROM is written out whether or not the input had it. A missing WHERE is legal and gives a
    // statement that covers the whole table.
    QString Delete(Parser& p, Emitter& e)
    {
        p.AcceptKeyword("FROM");  // Oracle lets FROM out
        const NamePath table = TablePath(p);
        Name alias;
        const bool hasAlias = !p.AtKeyword("WHERE") && ParseOptionalAlias(p, alias);
        QString out = QStringLiteral("DELETE FROM ") + e.TableName(table)
                    + e.TableAlias(table, hasAlias ? &alias : nullptr);
        if (p.AcceptKeyword("WHERE"))
            out += QLatin1String(" WHERE ") + e.Expression(p.ParseExpr());
        RefuseReturning(p);
        return out;
    }

    // --- blocks -------------------------------------------------------------------

    void Block()
    {
        Parser& p = parser_;
        statement_.kind = StatementKind::Block;
        p.ExpectKeyword("BEGIN");
        while (!p.AtKeyword("END") && !p.AtKeyword("EXCEPTION")) {
            // Running out of text has to stop the loop here, since neither END nor EXCEPTION would
            // ever be reached.
            if (p.AtEnd())
                p.SyntaxError(QStringLiteral("END"));
            // A step stops before its semicolon, which is required on the next line. Leftovers
            // such as the "+ 1" in :X := F(2) + 1 therefore fail there.
            statement_.steps.push_back(BlockStepOf(p));
            p.ExpectOperator(";");
        }
        // The one handler accepted is WHEN OTHERS THEN NULL, which comes down to a single flag for
        // the whole block. A handler that did anything more would need steps of its own, so it is
        // refused.
        if (p.AcceptKeyword("EXCEPTION")) {
            p.ExpectKeyword("WHEN");
            if (!p.AcceptKeyword("OTHERS"))
                p.Refuse(QStringLiteral("EXCEPTION WHEN que não seja OTHERS THEN NULL"));
            p.ExpectKeyword("THEN");
            if (!p.AcceptKeyword("NULL"))
                p.Refuse(QStringLiteral("EXCEPTION WHEN OTHERS com tratamento que não seja NULL"));
            p.ExpectOperator(";");
            statement_.ignoreErrors = true;
        }
        p.ExpectKeyword("END");
        p.ExpectEnd();
        // Only a block with no steps at all is refused. BEGIN NULL; END passes, because NULL is
        // recorded as a step.
        if (statement_.steps.empty())
            p.Refuse(QStringLiteral("bloco vazio"));
    }

    // Reads one step without its closing semicolon. Keyword steps return early; a call and an
    // assignment from a function share the code at the end, and differ in kind and in whether
    // target is set.
    BlockStep BlockStepOf(Parser& p)
    {
        BlockStep step;
        if (p.AcceptKeyword("COMMIT")) {
            p.AcceptKeyword("WORK");
            step.kind = BlockStep::Kind::Commit;
            return step;
        }
        if (p.AcceptKeyword("ROLLBACK")) {
            p.AcceptKeyword("WORK");
            step.kind = BlockStep::Kind::Rollback;
            return step;
        }
        if (p.AcceptKeyword("NULL")) {
            step.kind = BlockStep::Kind::Null;
            return step;
        }
        if (p.AtKeyword("INSERT") || p.AtKeyword("UPDATE") || p.AtKeyword("DELETE")) {
            step.kind = BlockStep::Kind::Statement;
            step.statement = BlockDml(p);
            return step;
        }
        // These are tested before the call branch so that an unsupported construct is refused by
        // name instead of being read as a procedure called IF or LOOP.
        static const char* const plsql[] = {"IF", "FOR", "LOOP", "WHILE", "DECLARE", "BEGIN",
                                            "RAISE", "EXECUTE", "SELECT", "OPEN", "FETCH",
                                            "CLOSE", "GOTO", "RETURN", "CASE", "MERGE"};
        for (const char* keyword : plsql) {
            if (p.AtKeyword(keyword))
                p.Refuse(QStringLiteral("%1 em bloco PL/SQL").arg(QString::fromLatin1(keyword)));
        }
        // Only a bind parameter can be assigned, as in :X := PKG.F(1). The right side must begin
        // with a name, so :X := 1 is refused.
        if (p.Peek().kind == TokenKind::Param) {
            step.kind = BlockStep::Kind::Assign;
            step.target = ParamName(p.Next(), p.Source());
            p.ExpectOperator(":=");
            if (!p.AtName())
                p.Refuse(QStringLiteral("atribuição em bloco que não seja chamada de função"));
        } else {
            step.kind = BlockStep::Kind::Call;
            if (!p.AtName())
                p.SyntaxError(QStringLiteral("uma chamada de procedimento"));
        }
        const NamePath path = p.ParseNamePath();
        // Rebuilds the dotted name from its parts, with a dot before each part but the first, so
        // PKG and PROC give PKG.PROC.
        for (const Name& part : path) {
            if (!step.name.isEmpty())
                step.name += u'.';
            step.name += part.text;
        }
        // A routine at the far end of a declared link: the registry holds it
        // under NAME@LINK.
        if (p.AtOperator("@")) {
            p.Next();
            const Name link = p.ParseName();
            // The link is checked against the catalog now, so an undeclared one fails during
            // translation and not when the step is run.
            if (!context_.catalog.IsDatabaseLink(link.text))
                p.Refuse(QStringLiteral("database link @%1 não declarado").arg(link.text));
            step.name += u'@' + link.text;
        }
        // Reached when the target was a plain name: in V := 1 the V has just been read as a
        // routine name, and the operator after it shows that it was a variable.
        if (p.AtOperator(":="))
            p.Refuse(QStringLiteral("atribuição a variável PL/SQL"));
        // F and F() both end up with no arguments: the condition is false when there is no opening
        // parenthesis and also when the closing one follows at once.
        if (p.AcceptOperator("(") && !p.AcceptOperator(")")) {
            do {
                QString argName;
                // A named argument needs a look at the second token, because a name alone may just
                // as well begin an ordinary expression. For LIMITE => 5 the name is stored and the
                // arrow skipped, leaving 5 to be parsed as the value.
                if (p.AtName() && p.AtOperator("=>", 1)) {
                    argName = p.ParseName().text;
                    p.Next();
                }
                CallArg arg = p.ToCallArg(p.ParseExpr(), step.name);
                arg.argName = argName;
                step.args.push_back(arg);
            } while (p.AcceptOperator(","));
            p.ExpectOperator(")");
        }
        return step;
    }

    // Builds a separate Statement for one DML step while the parser carries on through the block's
    // tokens.
    std::shared_ptr<const Statement> BlockDml(Parser& p)
    {
        // A DML statement inside a block runs by itself: own placeholders,
        // own client values, same parser position.
        auto inner = std::make_shared<Statement>();
        inner->kind = StatementKind::Dml;
        // The lists in context_ are pointed at the inner statement while its DML is parsed, then
        // put back. Without the switch, calls found here would be recorded on the enclosing block,
        // and without the restore, later steps would add to this inner statement.
        std::vector<ClientCall>* outerCalls = context_.clientCalls;
        std::vector<TableCall>* outerTables = context_.tableCalls;
        context_.clientCalls = &inner->clientCalls;
        context_.tableCalls = &inner->tableCalls;
        const int begin = p.Peek().begin;
        // A fresh emitter is needed because an emitter is tied to the statement it was built with;
        // the member one belongs to the outer block.
        Emitter e(dialect_, *inner, text_);
        inner->sql = Dml(p, e).toStdString();
        context_.clientCalls = outerCalls;
        context_.tableCalls = outerTables;
        const int end = p.Position() > 0 ? p.Peek().begin : begin;
        // The shown text is cut from the source, from the first token of the DML up to the start
        // of the token after it. In "DELETE FROM T ; COMMIT" that leaves "DELETE FROM T", as the
        // semicolon is outside the range and the blank is trimmed.
        inner->shownSql = MaskSecrets(text_.mid(begin, end - begin).trimmed());
        // Placeholders with another source are filtered out, so the names listed are just the
        // parameters this one statement uses.
        for (const Placeholder& placeholder : inner->placeholders) {
            if (placeholder.source == Placeholder::Source::Param)
                inner->paramNames.push_back(placeholder.name);
        }
        return inner;
    }

    // --- LOCK TABLE, SET ROLE ---------------------------------------------------

    void LockTable()
    {
        Parser& p = parser_;
        p.ExpectKeyword("LOCK");
        p.ExpectKeyword("TABLE");
        QString tables;
        do {
            if (!tables.isEmpty())
                tables += QLatin1String(", ");
            tables += emitter_.TableName(TablePath(p));
        } while (p.AcceptOperator(","));
        p.ExpectKeyword("IN");
        QStringList words;
        // The mode is one or more words, collected up to MODE and joined by single blanks, which
        // makes the comparison with the list below independent of the spacing in the input.
        while (!p.AtKeyword("MODE")) {
            if (p.AtEnd() || p.Peek().kind != TokenKind::Identifier)
                p.SyntaxError(QStringLiteral("MODE"));
            words << IdentifierName(p.Next(), p.Source());
        }
        p.Next();
        bool noWait = p.AcceptKeyword("NOWAIT");
        // WAIT n: give up after n seconds instead of waiting for ever (WAIT 0 is NOWAIT).
        int waitSeconds = -1;
        if (!noWait && p.AcceptKeyword("WAIT")) {
            const Token& t = p.Next();
            bool whole = false;
            waitSeconds = p.TokenText(t).toInt(&whole);
            // The number must be a whole one: WAIT 1.5 fails toInt() and ends in a syntax error
            // instead of being rounded.
            if (t.kind != TokenKind::Number || !whole || waitSeconds < 0)
                p.SyntaxError(QStringLiteral("um número inteiro de segundos"));
            // Zero cannot go through the timeout path below, because in PostgreSQL a lock_timeout
            // of 0 switches the limit off and would wait for ever.
            if (waitSeconds == 0) {
                noWait = true;
                waitSeconds = -1;
            }
        }
        p.ExpectEnd();
        // PostgreSQL has no mode named SHARE UPDATE, and the list below would refuse it, so it is
        // mapped to a listed mode first.
        QString mode = words.join(u' ');
        if (mode == u"SHARE UPDATE")
            mode = QStringLiteral("SHARE UPDATE EXCLUSIVE");
        static const QStringList modes = {
            QStringLiteral("ROW SHARE"), QStringLiteral("ROW EXCLUSIVE"),
            QStringLiteral("SHARE UPDATE EXCLUSIVE"), QStringLiteral("SHARE"),
            QStringLiteral("SHARE ROW EXCLUSIVE"), QStringLiteral("EXCLUSIVE")};
        if (!modes.contains(mode))
            p.Refuse(QStringLiteral("LOCK TABLE IN %1 MODE").arg(mode));
        statement_.kind = StatementKind::LockTable;
        // SQLite: the write transaction the caller holds already keeps every
        // other writer out (and its busy timeout bounds the wait for it).
        if (dialect_ != Dialect::PostgreSQL)
            return;
        const QString lock = QStringLiteral("LOCK TABLE ") + tables + QStringLiteral(" IN ") + mode
                             + QStringLiteral(" MODE") + (noWait ? QStringLiteral(" NOWAIT") : QString());
        // The bound holds for this lock only: the transaction's setting is put back after it.
        statement_.sql = (waitSeconds < 0 ? lock
                                          : QStringLiteral("DO $$DECLARE antes text := current_setting('lock_timeout'); "
                                                           "BEGIN PERFORM set_config('lock_timeout', '%1s', true); %2; "
                                                           "PERFORM set_config('lock_timeout', antes, true); END$$")
                                                .arg(waitSeconds)
                                                .arg(lock))
                             .toStdString();
    }

    // Produces no SQL, only the role name and, when given, the password as an argument that is
    // either a literal or a parameter to be filled in later.
    void SetRole()
    {
        Parser& p = parser_;
        p.ExpectKeyword("SET");
        p.ExpectKeyword("ROLE");
        statement_.kind = StatementKind::SetRole;
        statement_.role = p.ParseName().text;
        if (p.AcceptKeyword("IDENTIFIED")) {
            p.ExpectKeyword("BY");
            const Token& secret = p.Next();
            CallArg& arg = statement_.rolePassword;
            // A parameter keeps just its name, while the other accepted kinds become a literal.
            // String and quoted tokens go through decoders, so the stored value is their content
            // and not their source text.
            switch (secret.kind) {
            case TokenKind::Param:
                arg.kind = CallArg::Kind::Param;
                arg.param = ParamName(secret, p.Source());
                break;
            case TokenKind::String:
                arg.kind = CallArg::Kind::Literal;
                arg.literal = StringValue(secret, p.Source());
                break;
            case TokenKind::Identifier:
                // An unquoted password keeps its letters as typed.
                arg.kind = CallArg::Kind::Literal;
                arg.literal = p.TokenText(secret);
                break;
            case TokenKind::QuotedIdentifier:
                arg.kind = CallArg::Kind::Literal;
                arg.literal = IdentifierName(secret, p.Source());
                break;
            default:
                p.Refuse(QStringLiteral("SET ROLE ... IDENTIFIED BY sem senha"));
            }
        }
        if (p.AtOperator(","))
            p.Refuse(QStringLiteral("SET ROLE com mais de um papel"));
        p.ExpectEnd();
    }

    // --- DDL ------------------------------------------------------------------------

    QString CreateSchemaFor(const NamePath& path)
    {
        if (dialect_ != Dialect::PostgreSQL || path.size() < 2)
            return {};
        return QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + emitter_.Identifier(path[0])
             + QStringLiteral(";\n");
    }

    // Returns the SQL and leaves the end-of-text check to Translate(). The order of tests follows
    // the grammar: OR REPLACE and FORCE come before the object kind and have to be consumed first.
    QString Ddl()
    {
        Parser& p = parser_;
        if (p.AcceptKeyword("TRUNCATE")) {
            p.ExpectKeyword("TABLE");
            const NamePath table = TablePath(p);
            // SQLite has no TRUNCATE statement, so the table is emptied with a DELETE that has no
            // WHERE.
            return (dialect_ == Dialect::SQLite ? QStringLiteral("DELETE FROM ")
                                                : QStringLiteral("TRUNCATE TABLE "))
                 + emitter_.TableName(table);
        }
        if (p.AcceptKeyword("DROP"))
            return Drop();
        if (p.AcceptKeyword("ALTER"))
            return AlterTable();
        p.ExpectKeyword("CREATE");
        // The comma expression makes REPLACE compulsory once OR has been seen and yields true
        // whatever ExpectKeyword() returns.
        const bool orReplace = p.AcceptKeyword("OR") && (p.ExpectKeyword("REPLACE"), true);
        // FORCE and NOFORCE are consumed and leave no trace in the output.
        if (p.AtKeyword("FORCE") || p.AtKeyword("NOFORCE")) {
            p.Next();
        }
        if (p.AcceptKeyword("VIEW"))
            return CreateView(orReplace);
        if (orReplace)
            p.Refuse(QStringLiteral("CREATE OR REPLACE que não seja VIEW"));
        if (p.AtKeyword("GLOBAL"))
            p.Refuse(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE"));
        if (p.AcceptKeyword("TABLE"))
            return CreateTable();
        if (p.AcceptKeyword("SEQUENCE"))
            return CreateSequence();
        const bool unique = p.AcceptKeyword("UNIQUE");
        if (p.AcceptKeyword("INDEX"))
            return CreateIndex(unique);
        p.Refuse(QStringLiteral("CREATE %1").arg(p.TokenText(p.Peek()).toUpper()));
    }

    // CASCADE CONSTRAINTS turns into CASCADE on PostgreSQL and is left out on SQLite, whose DROP
    // takes no such word. PURGE is accepted and dropped for both.
    QString Drop()
    {
        Parser& p = parser_;
        QString kind;
        for (const char* k : {"TABLE", "VIEW", "INDEX", "SEQUENCE"}) {
            if (p.AcceptKeyword(k)) {
                kind = QString::fromLatin1(k);
                break;
            }
        }
        if (kind.isEmpty())
            p.Refuse(QStringLiteral("DROP %1").arg(p.TokenText(p.Peek()).toUpper()));
        const NamePath name = TablePath(p);
        bool cascade = false;
        if (p.AcceptKeyword("CASCADE")) {
            p.ExpectKeyword("CONSTRAINTS");
            cascade = true;
        }
        p.AcceptKeyword("PURGE");
        // On SQLite a sequence is a row in NE_SEQUENCES, added by CreateSequence(), so dropping
        // one deletes that row. The key goes into a string literal, hence the doubled quotes.
        if (kind == u"SEQUENCE" && dialect_ == Dialect::SQLite) {
            QString out = QStringLiteral("DELETE FROM NE_SEQUENCES WHERE NAME = '");
            out += emitter_.SequenceKey(name).replace(u'\'', QLatin1String("''"));
            return out + u'\'';
        }
        QString out = QStringLiteral("DROP ") + kind + u' ' + emitter_.TableName(name);
        if (cascade && dialect_ == Dialect::PostgreSQL)
            out += QLatin1String(" CASCADE");
        return out;
    }

    // `textLength`: the size of a sized text column (0 for any other type).
    QString ColumnType(Parser& p, int& textLength)
    {
        const QString base = p.ParseName().text;
        QStringList args;
        if (p.AcceptOperator("(")) {
            do {
                const Token& t = p.Next();
                // The star is allowed for forms such as NUMBER(*,2).
                if (t.kind != TokenKind::Number && !IsOperator(t, p.Source(), "*"))
                    p.SyntaxError(QStringLiteral("tamanho do tipo"));
                args << p.TokenText(t);
                // A length unit, as in VARCHAR2(40 CHAR), is read and discarded, so only 40 is
                // kept.
                p.AcceptKeyword("BYTE") || p.AcceptKeyword("CHAR");
            } while (p.AcceptOperator(","));
            p.ExpectOperator(")");
        }
        if (base == u"TIMESTAMP" && p.AtKeyword("WITH"))
            p.Refuse(QStringLiteral("TIMESTAMP WITH TIME ZONE"));
        const QString sized = args.isEmpty() ? QString() : u'(' + args.join(u',') + u')';
        const bool text = base == u"VARCHAR2" || base == u"NVARCHAR2" || base == u"VARCHAR" || base == u"CHAR"
                          || base == u"NCHAR";
        const bool fixed = base == u"CHAR" || base == u"NCHAR";
        // VARCHAR2(40) gives 40, a bare CHAR gives 1 because that is its default size, and a bare
        // VARCHAR2 gives 0, meaning no limit to enforce. NUMBER(10) also gives 0, as it is not
        // text.
        textLength = !text ? 0 : args.size() == 1 ? args[0].toInt() : args.isEmpty() && fixed ? 1 : 0;
        if (dialect_ == Dialect::SQLite) {
            // SQLite keeps the declared type: its affinity follows the name
            // and the data layer reads DATE* columns as dates.
            if (base == u"RAW" || base == u"LONG" || base == u"BLOB") {
                if (base == u"LONG" && p.AcceptKeyword("RAW"))
                    return QStringLiteral("BLOB");
                return base == u"LONG" ? QStringLiteral("CLOB") : QStringLiteral("BLOB");
            }
            return base + sized;
        }
        if (base == u"NUMBER" || base == u"NUMERIC" || base == u"DECIMAL") {
            // A star for the precision means the maximum, which is 38 digits: NUMBER(*,2) becomes
            // numeric(38,2). NUMBER(*) alone becomes an unconstrained numeric, and NUMBER(10,2)
            // keeps its size below.
            if (!args.isEmpty() && args[0] == u"*")
                return args.size() > 1 ? QStringLiteral("numeric(38,%1)").arg(args[1]) : QStringLiteral("numeric");
            return QStringLiteral("numeric") + sized;
        }
        if (base == u"INTEGER" || base == u"INT" || base == u"SMALLINT")
            return QStringLiteral("numeric(38,0)");
        if (base == u"FLOAT" || base == u"BINARY_DOUBLE" || base == u"BINARY_FLOAT")
            return QStringLiteral("double precision");
        if (base == u"VARCHAR2" || base == u"NVARCHAR2" || base == u"VARCHAR")
            return QStringLiteral("varchar") + sized;
        if (base == u"CHAR" || base == u"NCHAR")
            return QStringLiteral("char") + sized;
        // An Oracle DATE carries the time of day to the second, so PostgreSQL's date would lose
        // part of it; timestamp(0) keeps whole seconds.
        if (base == u"DATE")
            return QStringLiteral("timestamp(0)");
        if (base == u"TIMESTAMP")
            return QStringLiteral("timestamp") + sized;
        if (base == u"CLOB" || base == u"NCLOB")
            return QStringLiteral("text");
        // LONG RAW is two words, so the second is consumed here; left behind, it would be taken
        // for the start of a column constraint.
        if (base == u"LONG")
            return p.AcceptKeyword("RAW") ? QStringLiteral("bytea") : QStringLiteral("text");
        if (base == u"BLOB" || base == u"RAW")
            return QStringLiteral("bytea");
        p.Refuse(QStringLiteral("tipo %1").arg(base));
    }

    QString ColumnList(Parser& p)
    {
        QString out = QStringLiteral("(");
        p.ExpectOperator("(");
        bool first = true;
        do {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += emitter_.Identifier(p.ParseName());
        } while (p.AcceptOperator(","));
        p.ExpectOperator(")");
        return out + u')';
    }

    // Starts after the REFERENCES keyword and returns text with a leading blank, ready to append.
    // CASCADE and SET NULL are the only delete actions accepted; another action, or ON UPDATE,
    // raises an error.
    QString References(Parser& p)
    {
        QString out = QStringLiteral(" REFERENCES ") + emitter_.TableName(TablePath(p));
        if (p.AtOperator("("))
            out += u' ' + ColumnList(p);
        if (p.AcceptKeyword("ON")) {
            p.ExpectKeyword("DELETE");
            if (p.AcceptKeyword("CASCADE")) {
                out += QLatin1String(" ON DELETE CASCADE");
            } else {
                p.ExpectKeyword("SET");
                p.ExpectKeyword("NULL");
                out += QLatin1String(" ON DELETE SET NULL");
            }
        }
        return out;
    }

    // DDL mode covers just this one expression and is set back to false, not to an earlier value,
    // so calls that switch it must not be nested. The result begins with a blank, which
    // TableElement() cuts off.
    QString Check(Parser& p)
    {
        p.ExpectOperator("(");
        emitter_.SetDdlMode(true);
        QString out = QStringLiteral(" CHECK (") + emitter_.Expression(p.ParseExpr()) + u')';
        emitter_.SetDdlMode(false);
        p.ExpectOperator(")");
        return out;
    }

    // [CONSTRAINT name] PRIMARY KEY | UNIQUE | NOT NULL | NULL | CHECK | REFERENCES | DEFAULT
    bool ColumnConstraint(Parser& p, QString& out)
    {
        if (p.AcceptKeyword("CONSTRAINT"))
            out += QLatin1String(" CONSTRAINT ") + emitter_.Identifier(p.ParseName());
        if (p.AcceptKeyword("PRIMARY")) {
            p.ExpectKeyword("KEY");
            out += QLatin1String(" PRIMARY KEY");
        } else if (p.AcceptKeyword("UNIQUE")) {
            out += QLatin1String(" UNIQUE");
        } else if (p.AcceptKeyword("NOT")) {
            p.ExpectKeyword("NULL");
            out += QLatin1String(" NOT NULL");
        } else if (p.AcceptKeyword("NULL")) {
            out += QLatin1String(" NULL");
        } else if (p.AcceptKeyword("CHECK")) {
            out += Check(p);
        } else if (p.AcceptKeyword("REFERENCES")) {
            out += References(p);
        } else if (p.AcceptKeyword("DEFAULT")) {
            emitter_.SetDdlMode(true);
            out += QLatin1String(" DEFAULT ");
            const QString value = emitter_.Expression(p.ParseExpr());
            // SQLite takes an expression default only in parentheses.
            out += dialect_ == Dialect::SQLite ? u'(' + value + u')' : value;
            emitter_.SetDdlMode(false);
        } else {
            return false;
        }
        // A constraint state after the constraint is refused instead of dropped, since ignoring
        // DISABLE, for instance, would turn a disabled constraint into an active one.
        if (p.AtKeyword("ENABLE") || p.AtKeyword("DISABLE") || p.AtKeyword("DEFERRABLE")
            || p.AtKeyword("USING"))
            p.Refuse(QStringLiteral("estado de restrição %1").arg(p.TokenText(p.Peek()).toUpper()));
        return true;
    }

    // Tries the table constraints first and falls back to a column definition. AlterTable() uses
    // it as well, but refuses constraint keywords beforehand and so gets only columns.
    QString TableElement(Parser& p)
    {
        QString out;
        const bool named = p.AtKeyword("CONSTRAINT");
        // Marked before CONSTRAINT is consumed, so the fallback further down can return to that
        // word.
        const int mark = p.Position();
        if (named) {
            p.Next();
            out += QLatin1String("CONSTRAINT ") + emitter_.Identifier(p.ParseName()) + u' ';
        }
        if (p.AcceptKeyword("PRIMARY")) {
            p.ExpectKeyword("KEY");
            return out + QLatin1String("PRIMARY KEY ") + ColumnList(p);
        }
        if (p.AcceptKeyword("UNIQUE"))
            return out + QLatin1String("UNIQUE ") + ColumnList(p);
        if (p.AcceptKeyword("FOREIGN")) {
            p.ExpectKeyword("KEY");
            out += QLatin1String("FOREIGN KEY ") + ColumnList(p);
            p.ExpectKeyword("REFERENCES");
            return out + References(p);
        }
        if (p.AcceptKeyword("CHECK"))
            return out + Check(p).mid(1);
        // No table constraint followed the name, so CONSTRAINT may itself be a column name. The
        // parser goes back to read it as one, and the assignment to out below discards the prefix
        // built so far.
        if (named)
            p.Rewind(mark);
        const QString column = emitter_.Identifier(p.ParseName());
        int textLength = 0;
        out = column + u' ' + ColumnType(p, textLength);
        while (ColumnConstraint(p, out)) {
        }
        // SQLite keeps a text of any length; the shared database refuses one
        // longer than its column, and so does the table here (the data layer
        // words the refusal).
        if (dialect_ == Dialect::SQLite && textLength > 0)
            out += QStringLiteral(" CHECK (length(%1) <= %2)").arg(column).arg(textLength);
        return out;
    }

    // Covers both the element list and CREATE TABLE ... AS query. For the latter it returns at
    // once, leaving anything after the query to the caller's end check.
    QString CreateTable()
    {
        Parser& p = parser_;
        const NamePath table = TablePath(p);
        QString out = CreateSchemaFor(table) + QStringLiteral("CREATE TABLE ") + emitter_.TableName(table);
        if (p.AcceptKeyword("AS")) {
            return out + QLatin1String(" AS ") + emitter_.TopQuery(p.ParseQuery());
        }
        p.ExpectOperator("(");
        out += QLatin1String(" (");
        bool first = true;
        do {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += TableElement(p);
        } while (p.AcceptOperator(","));
        p.ExpectOperator(")");
        out += u')';
        // Storage options after the closing parenthesis are refused by name. A semicolon is let
        // through for ExpectEnd() in Translate() to deal with.
        if (!p.AtEnd() && !p.AtOperator(";"))
            p.Refuse(QStringLiteral("opção de armazenamento de tabela %1").arg(p.TokenText(p.Peek()).toUpper()));
        return out;
    }

    // Supports DROP COLUMN for one column and ADD for one or several. ADD (A NUMBER, B DATE)
    // yields two ALTER TABLE ... ADD COLUMN statements joined by ";\n", so the SQL may hold more
    // than one statement.
    QString AlterTable()
    {
        Parser& p = parser_;
        p.ExpectKeyword("TABLE");
        const NamePath table = TablePath(p);
        const QString prefix = QStringLiteral("ALTER TABLE ") + emitter_.TableName(table);
        if (p.AcceptKeyword("DROP")) {
            p.ExpectKeyword("COLUMN");
            return prefix + QLatin1String(" DROP COLUMN ") + emitter_.Identifier(p.ParseName());
        }
        if (!p.AcceptKeyword("ADD"))
            p.Refuse(QStringLiteral("ALTER TABLE %1").arg(p.TokenText(p.Peek()).toUpper()));
        const bool list = p.AcceptOperator("(");
        QStringList columns;
        do {
            if (p.AtKeyword("CONSTRAINT") || p.AtKeyword("PRIMARY") || p.AtKeyword("FOREIGN")
                || p.AtKeyword("UNIQUE") || p.AtKeyword("CHECK"))
                p.Refuse(QStringLiteral("ALTER TABLE ADD CONSTRAINT"));
            columns << TableElement(p);
        } while (list && p.AcceptOperator(","));
        if (list)
            p.ExpectOperator(")");
        QStringList statements;
        for (const QString& column : columns)
            statements << prefix + QLatin1String(" ADD COLUMN ") + column;
        // SQLite adds one column per statement.
        return statements.join(QStringLiteral(";\n"));
    }

    QString CreateView(bool orReplace)
    {
        Parser& p = parser_;
        const NamePath view = TablePath(p);
        QString out = CreateSchemaFor(view);
        const QString name = emitter_.TableName(view);
        // SQLite has no CREATE OR REPLACE VIEW, so the old view is dropped by a statement placed
        // in front. IF EXISTS keeps the first creation from failing.
        if (orReplace && dialect_ == Dialect::SQLite)
            out += QStringLiteral("DROP VIEW IF EXISTS ") + name + QStringLiteral(";\n");
        out += (orReplace && dialect_ == Dialect::PostgreSQL) ? QStringLiteral("CREATE OR REPLACE VIEW ")
                                                              : QStringLiteral("CREATE VIEW ");
        out += name;
        if (p.AtOperator("("))
            out += u' ' + ColumnList(p);
        p.ExpectKeyword("AS");
        out += QLatin1String(" AS ") + emitter_.TopQuery(p.ParseQuery());
        // WITH READ ONLY is read and leaves no trace in the output. WITH CHECK OPTION is refused,
        // because dropping it would lift a restriction on writes.
        if (p.AcceptKeyword("WITH")) {
            if (!p.AcceptKeyword("READ")) {
                p.Refuse(QStringLiteral("CREATE VIEW ... WITH CHECK OPTION"));
            }
            p.ExpectKeyword("ONLY");
        }
        // Has to come after TopQuery(), which is what records the placeholders. A stored view has
        // no one to supply bound values when it is read later, so a query that needs them is
        // refused.
        if (!statement_.placeholders.empty())
            p.Refuse(QStringLiteral("parâmetros ou SYSDATE/USER em CREATE VIEW"));
        return out;
    }

    // Reads the options in any order, then writes either a CREATE SEQUENCE or, on SQLite, a row in
    // NE_SEQUENCES. Numbers stay text throughout, so large bounds cannot overflow here.
    QString CreateSequence()
    {
        Parser& p = parser_;
        const NamePath sequence = TablePath(p);
        QString start = QStringLiteral("1"), increment = QStringLiteral("1"), minValue, maxValue;
        bool cycle = false;
        // Joins an optional minus sign to the number, so INCREMENT BY -1 yields "-1".
        auto number = [&p]() {
            QString sign;
            if (p.AcceptOperator("-"))
                sign = QStringLiteral("-");
            const Token& t = p.Next();
            if (t.kind != TokenKind::Number)
                p.SyntaxError(QStringLiteral("um número"));
            return sign + p.TokenText(t);
        };
        bool startGiven = false;
        while (!p.AtEnd() && !p.AtOperator(";")) {
            if (p.AcceptKeyword("START")) {
                p.ExpectKeyword("WITH");
                start = number();
                startGiven = true;
            } else if (p.AcceptKeyword("INCREMENT")) {
                p.ExpectKeyword("BY");
                increment = number();
            } else if (p.AcceptKeyword("MINVALUE")) {
                minValue = number();
            } else if (p.AcceptKeyword("MAXVALUE")) {
                maxValue = number();
            } else if (p.AcceptKeyword("CACHE")) {
                // The cache size is read so the parser moves past it, and the value is discarded.
                number();
            } else if (p.AcceptKeyword("CYCLE")) {
                cycle = true;
            } else if (p.AcceptKeyword("NOCACHE") || p.AcceptKeyword("NOCYCLE") || p.AcceptKeyword("ORDER")
                       || p.AcceptKeyword("NOORDER") || p.AcceptKeyword("NOMINVALUE")
                       || p.AcceptKeyword("NOMAXVALUE")) {
            } else {
                p.Refuse(QStringLiteral("opção de sequência %1").arg(p.TokenText(p.Peek()).toUpper()));
            }
        }
        // Without START WITH, a given minimum becomes the first value: MINVALUE 100 alone starts
        // at 100. This must wait until the loop ends, since START may come after MINVALUE.
        if (!startGiven && !minValue.isEmpty())
            start = minValue;
        if (dialect_ == Dialect::SQLite) {
            // The SQLite row holds a name, a next value and an increment, with no column for an
            // upper bound or for wrapping round, so both are refused.
            if (cycle || !maxValue.isEmpty())
                p.Refuse(QStringLiteral("sequência com MAXVALUE/CYCLE"));
            QString key = emitter_.SequenceKey(sequence);
            key.replace(u'\'', QLatin1String("''"));
            return QStringLiteral("INSERT INTO NE_SEQUENCES (NAME, NEXT_VALUE, INCREMENT_BY) VALUES ('%1', %2, %3)")
                .arg(key, start, increment);
        }
        QString out = CreateSchemaFor(sequence) + QStringLiteral("CREATE SEQUENCE ")
                    + emitter_.TableName(sequence) + QStringLiteral(" INCREMENT BY ") + increment;
        if (!minValue.isEmpty())
            out += QLatin1String(" MINVALUE ") + minValue;
        if (!maxValue.isEmpty())
            out += QLatin1String(" MAXVALUE ") + maxValue;
        out += QLatin1String(" START WITH ") + start;
        if (cycle)
            out += QLatin1String(" CYCLE");
        return out;
    }

    QString CreateIndex(bool unique)
    {
        Parser& p = parser_;
        NamePath index = TablePath(p);
        p.ExpectKeyword("ON");
        const NamePath table = TablePath(p);
        // PostgreSQL puts an index in its table's schema and takes no schema
        // on its name.
        if (dialect_ == Dialect::PostgreSQL && index.size() == 2)
            index.erase(index.begin());
        QString out = unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
        out += emitter_.TableName(index) + QStringLiteral(" ON ") + emitter_.TableName(table) + QStringLiteral(" (");
        p.ExpectOperator("(");
        // The mode stays on over the whole list of index expressions and goes off before anything
        // else is emitted.
        emitter_.SetDdlMode(true);
        bool first = true;
        do {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += emitter_.Expression(p.ParseExpr());
            // DESC is kept; ASC is consumed and left out, because ascending is the default order.
            if (p.AcceptKeyword("DESC"))
                out += QLatin1String(" DESC");
            else
                p.AcceptKeyword("ASC");
        } while (p.AcceptOperator(","));
        emitter_.SetDdlMode(false);
        p.ExpectOperator(")");
        if (!p.AtEnd() && !p.AtOperator(";"))
            p.Refuse(QStringLiteral("opção de índice %1").arg(p.TokenText(p.Peek()).toUpper()));
        return out + u')';
    }

    Dialect dialect_;
    QStringView text_;
    Statement& statement_;
    // Members are initialized in declaration order, and parser_ is built from context_, so
    // context_ must stay above it.
    ParseContext context_;
    Parser parser_;
    Emitter emitter_;
};

} // namespace

// Expects houseSql to stay valid for the whole call, since the parser and emitter work on a view
// of it. Failures found here are thrown as SqlTranslationError.
std::shared_ptr<const Statement> TranslateStatement(Dialect dialect, const Catalog& catalog,
                                                    QStringView houseSql)
{
    TokenizeResult tokens = Tokenize(houseSql);
    if (!tokens.error.isEmpty())
        throw SqlTranslationError(
            QStringLiteral("%1 (posição %2)").arg(tokens.error).arg(tokens.errorPos + 1), houseSql);
    // front() needs at least one token, so Tokenize() has to return one even for empty text. The
    // test also has to come before the token list is moved into the translator.
    if (IsKeyword(tokens.tokens.front(), houseSql, "MERGE"))
        throw SqlTranslationError(QStringLiteral("MERGE"), houseSql);
    auto statement = std::make_shared<Statement>();
    statement->paramNames = ParamNames(houseSql);
    statement->shownSql = MaskSecrets(houseSql);
    // Declared before the translator so that it is destroyed after it. It ends with this function,
    // so nothing stored in the returned statement may point into it.
    Arena arena;
    StatementTranslator translator(dialect, catalog, houseSql, std::move(tokens.tokens), *statement, arena);
    translator.Translate();
    return statement;
}

} // namespace ne::data::sql
