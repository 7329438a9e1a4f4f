#include "server/schema_script.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <map>

namespace ne::server {
namespace {

// Function-local so that registrars in other translation units may run in any
// order during static initialisation.
std::vector<SchemaScript>& Scripts()
{
    static std::vector<SchemaScript> scripts;
    return scripts;
}

} // namespace

SchemaRegistrar::SchemaRegistrar(SchemaScript script)
{
    Scripts().push_back(std::move(script));
}

namespace {

// Where the table constraints of a CREATE TABLE's parenthesised body start
// (the first top-level element naming a constraint), else its closing
// parenthesis; -1 when the text is no CREATE TABLE body this can follow (a
// column after a constraint, an unclosed string). Strings, quoted names and
// comments are skipped, so a comma or parenthesis inside them counts for
// nothing.
int ColumnsEnd(const QString& sql, int open)
{
    static const QRegularExpression constraint(
        QStringLiteral(R"(^\s*(CONSTRAINT|PRIMARY|FOREIGN|UNIQUE|CHECK)\b)"), QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    int elementStart = open + 1;
    QString element;  // the element so far, without its comments
    int constraintsStart = -1;
    for (int i = open; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const int end = sql.indexOf(u'\n', i);
            if (end < 0)
                return -1;
            i = end;
            element += u' ';
            continue;
        }
        if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return -1;
            i = end + 1;
            element += u' ';
            continue;
        }
        if (c == u'\'' || c == u'"') {
            const int close = sql.indexOf(c, i + 1);
            if (close < 0)
                return -1;
            element += sql.mid(i, close + 1 - i);
            i = close;
            continue;
        }
        if (c == u'(')
            ++depth;
        if ((c == u')' || c == u',') && depth == 1) {
            const bool isConstraint = constraint.match(element).hasMatch();
            if (isConstraint && constraintsStart < 0)
                constraintsStart = elementStart;
            else if (!isConstraint && constraintsStart >= 0)
                return -1;
            elementStart = i + 1;
            element.clear();
        } else if (i > open) {
            element += c;
        }
        if (c == u')' && --depth == 0)
            return constraintsStart >= 0 ? constraintsStart : i;
    }
    return -1;
}

// `column` written into the CREATE TABLE `sql`, after its last column (on a
// line of its own, so that a comment ending it ends there).
void AddColumn(QString& sql, int open, const QString& column)
{
    const int end = ColumnsEnd(sql, open);
    if (sql[end] == u')')
        sql.insert(end, QStringLiteral(",\n    ") + column + u'\n');
    else
        sql.insert(end, QStringLiteral("\n    ") + column + QStringLiteral("\n    ,"));
}

} // namespace

std::vector<QString> DdlWithAddedColumnsFolded(const std::vector<SchemaScript>& scripts)
{
    static const QRegularExpression create(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+([\w.$#]+)\s*\()"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression addColumn(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+([\w.$#]+)\s+ADD\s+(?!\(|CONSTRAINT\b|PRIMARY\b|FOREIGN\b|UNIQUE\b|CHECK\b)([^;]*?)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression otherChange(
        QStringLiteral(R"(^\s*(?:ALTER|DROP|RENAME)\s+TABLE\s+([\w.$#]+))"), QRegularExpression::CaseInsensitiveOption);
    std::vector<QString> ddl;
    // The tables whose CREATE TABLE takes what is added to them, with its
    // place among `ddl` and where its body opens.
    std::map<QString, std::pair<std::size_t, int>> created;
    for (const SchemaScript& script : scripts)
        for (const QString& statement : script.ddl) {
            if (const auto m = addColumn.match(statement); m.hasMatch()) {
                const auto table = created.find(m.captured(1).toUpper());
                if (table != created.end()) {
                    AddColumn(ddl[table->second.first], table->second.second, m.captured(2));
                    continue;
                }
            } else if (const auto m = otherChange.match(statement); m.hasMatch()) {
                created.erase(m.captured(1).toUpper());
            } else if (const auto m = create.match(statement); m.hasMatch()) {
                const int open = int(m.capturedEnd(0)) - 1;
                if (ColumnsEnd(statement, open) >= 0)
                    created[m.captured(1).toUpper()] = {ddl.size(), open};
            }
            ddl.push_back(statement);
        }
    return ddl;
}

std::vector<SchemaScript> SchemaScripts()
{
    std::vector<SchemaScript> sorted = Scripts();
    std::stable_sort(sorted.begin(), sorted.end(), [](const SchemaScript& a, const SchemaScript& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.schema < b.schema;
    });
    return sorted;
}

} // namespace ne::server
