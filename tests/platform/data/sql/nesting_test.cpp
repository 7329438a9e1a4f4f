// Nesting: statements as deep as the translator allows translate; one level
// more is refused with a clear message, and a text thousands of levels deep
// is refused without running out of stack.
#include "backend.h"

#include "platform/data/sql/emitter.h"
#include "platform/data/sql/tokenizer.h"

#include <gtest/gtest.h>

namespace ne::data::sql::test {
namespace {

// Statements whose deepest part is `levels` levels deep.
struct Deep {
    const char* what;
    // Builds the statement for a given depth, so the same shape can be tried at the limit and
    // beyond it.
    std::function<QString(int levels)> statement;
};

// Several shapes ask for n - 1 or n - 2 copies; a negative count is taken as none.
QString Repeat(const QString& text, int times)
{
    return text.repeated(std::max(times, 0));
}

// Each shape subtracts the levels its fixed part already uses: the operator chain starts with one
// operand and adds n - 1, while NOT and CASE leave two levels for what they enclose. The signs are
// separated by blanks because two dashes together would start a comment. The order matters, as a
// later test picks the operator chain by index.
const Deep kDeep[] = {
    {"parentheses", [](int n) { return "SELECT " + Repeat("(", n) + "1" + Repeat(")", n) + " X FROM DUAL"; }},
    {"signs", [](int n) { return "SELECT " + Repeat("- ", n - 1) + "1 X FROM DUAL"; }},
    {"operator chain", [](int n) { return "SELECT 1" + Repeat(" + 1", n - 1) + " X FROM DUAL"; }},
    {"NOT", [](int n) { return "SELECT 1 X FROM DUAL WHERE " + Repeat("NOT ", n - 2) + "1 = 1"; }},
    {"CASE",
     [](int n) {
         return "SELECT " + Repeat("CASE WHEN 1 = 1 THEN ", n - 2) + "1" + Repeat(" END", n - 2) + " X FROM DUAL";
     }},
    {"sub-selects",
     [](int n) { return "SELECT " + Repeat("(SELECT ", n - 1) + "1" + Repeat(" FROM DUAL)", n - 1) + " X FROM DUAL"; }},
    {"unions", [](int n) { return "SELECT 1 X FROM DUAL" + Repeat(" UNION ALL SELECT 1 FROM DUAL", n - 1); }},
    {"joins", [](int n) { return "SELECT 1 X FROM DUAL A" + Repeat(" CROSS JOIN DUAL", n - 1); }},
};

TEST(Nesting, AtTheLimitTranslatesOneLevelMoreIsRefused)
{
    const TestCatalog catalog;
    for (const Deep& deep : kDeep) {
        SCOPED_TRACE(deep.what);
        for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
            EXPECT_NO_THROW(TranslateUncached(dialect, catalog, deep.statement(kMaxNesting)));
            // One level more checks the exact boundary; 20000 checks that refusal comes before
            // recursion can exhaust the stack.
            for (const int levels : {kMaxNesting + 1, 20000}) {
                try {
                    TranslateUncached(dialect, catalog, deep.statement(levels));
                    ADD_FAILURE() << levels << " levels accepted";
                } catch (const SqlTranslationError& refused) {
                    // The message must quote the limit itself, so it follows kMaxNesting if that
                    // changes.
                    EXPECT_TRUE(refused.construct().contains(QStringLiteral("em mais de %1 níveis").arg(kMaxNesting)))
                        << refused.construct().toStdString();
                }
            }
        }
    }
}

TEST(Nesting, ADeepStatementAtTheLimitRunsOnTheBackend)
{
    const std::unique_ptr<Backend> db = Backend::Open();
    // Entry 2 is the operator chain: 1 followed by kMaxNesting - 1 additions of 1, so the sum
    // equals the limit.
    EXPECT_EQ(db->Scalar(kDeep[2].statement(kMaxNesting)), QVariant(double(kMaxNesting)));
}

// The emitter keeps its own count, for trees that do not come from the parser.
TEST(Nesting, TheEmitterRefusesATreeDeeperThanTheLimit)
{
    for (const int levels : {kMaxNesting, kMaxNesting + 1}) {
        Arena arena;
        Expr* e = arena.NewExpr();
        e->kind = ExprKind::Number;
        e->text = QStringLiteral("1");
        // Counting starts at 1 because the number leaf is already a level. Each turn wraps the
        // tree so far in one more NOT, and e ends as the root of a tree exactly levels deep.
        for (int i = 1; i < levels; ++i) {
            Expr* parent = arena.NewExpr();
            parent->kind = ExprKind::Unary;
            parent->text = QStringLiteral("NOT");
            parent->args = {e};
            e = parent;
        }
        Statement statement;
        // The emitter is built directly on an empty statement, so the parser's own limit plays no
        // part.
        Emitter emitter(Dialect::SQLite, statement, u"");
        if (levels <= kMaxNesting)
            EXPECT_TRUE(emitter.Expression(e).startsWith(QStringLiteral("NOT NOT")));
        else
            EXPECT_THROW(emitter.Expression(e), SqlTranslationError);
    }
}

} // namespace
} // namespace ne::data::sql::test
