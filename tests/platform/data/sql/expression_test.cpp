// Expressions from outside the program's statements: what a filter criterion
// or a lookup's column list is written back as, and what is refused.
#include "platform/data/sql/expression.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace ne::data::sql::test {
namespace {

// Columns NOME, CODIGO and DATA, written quoted; literals bound as :V1, :V2 ...
class Rewrite {
public:
    Rewrite()
    {
        // Only a single-part name is accepted, so T.NOME is turned down although NOME is known.
        // Returning nullopt is how a name is reported as not being a column.
        names.column = [](const NamePath& path) -> std::optional<QString> {
            if (path.size() == 1 && QStringList{"NOME", "CODIGO", "DATA"}.contains(path[0].text.toUpper()))
                return u'"' + path[0].text.toUpper() + u'"';
            return std::nullopt;
        };
        // The value is stored before the placeholder is numbered, so the first one is :V1 and :Vn
        // belongs to values[n - 1]. The lambda holds this, so a Rewrite must stay where it was
        // built and not be copied or moved.
        names.bind = [this](const QVariant& value) {
            values << value;
            return QStringLiteral(":V%1").arg(values.size());
        };
    }

    ExpressionNames names;
    QVariantList values;
};

TEST(RewriteExpression, LiteralsAreBoundAndNamesWrittenAsTheCallerSays)
{
    // The values are what reaches the bind callback, in the order of the text. A doubled quote
    // arrives as a single one, numbers arrive as double, and a DATE literal arrives as a QDateTime
    // at midnight. The sign of -1 stays in the text, so only 1 is bound.
    const struct {
        const char* text;
        const char* written;
        QVariantList values;
    } cases[] = {
        {"nome = 'D''Avila %; -- x'", R"("NOME" = :V1)", {QStringLiteral("D'Avila %; -- x")}},
        {"UPPER(\"NOME\") LIKE '%A%' AND codigo IN (1, 2.5)", R"(UPPER("NOME") LIKE :V1 AND "CODIGO" IN (:V2, :V3))",
         {QStringLiteral("%A%"), 1.0, 2.5}},
        {"NVL(NOME, 'x') || ' - ' || CODIGO", R"(NVL("NOME", :V1) || :V2 || "CODIGO")",
         {QStringLiteral("x"), QStringLiteral(" - ")}},
        {"TRUNC(DATA) = TO_DATE('05/03/2024', 'DD-MM-YYYY')", R"(TRUNC("DATA") = TO_DATE(:V1, :V2))",
         {QStringLiteral("05/03/2024"), QStringLiteral("DD-MM-YYYY")}},
        {"DATA >= SYSDATE - 30 OR DATA < DATE '2024-03-05'", R"("DATA" >= SYSDATE - :V1 OR "DATA" < :V2)",
         {30.0, QDateTime(QDate(2024, 3, 5), QTime(0, 0))}},
        {"DECODE(CODIGO, 1, 'A', 'B') = 'A' AND SUBSTR(NOME, 1, 3) <> USER",
         R"(DECODE("CODIGO", :V1, :V2, :V3) = :V4 AND SUBSTR("NOME", :V5, :V6) <> USER)",
         {1.0, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), 1.0, 3.0}},
        {"  NOT (CODIGO = -1)  ", R"(NOT ("CODIGO" = -:V1))", {1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object per case restarts the numbering at :V1.
        Rewrite rewrite;
        EXPECT_EQ(RewriteExpression(QString::fromUtf8(c.text), rewrite.names), QString::fromUtf8(c.written));
        EXPECT_EQ(rewrite.values, c.values);
    }
}

TEST(RewriteExpression, WhatCouldLeaveItsPlaceOrReachOtherDataIsRefused)
{
    // The cases cover text that ends the expression early or hides its rest, sub-queries, unknown
    // columns and functions, parameters, sequences and incomplete input. An empty text is refused
    // too, as an expression is required.
    const struct {
        const char* text;
        const char* message;  // part of the refusal
    } cases[] = {
        {"NOME = 'x'; DELETE FROM T", "Separador de instruções"},
        {"NOME = 'x' -- or 1 = 1", "Comentários"},
        {"NOME = 'x' /* */ OR 1 = 1", "Comentários"},
        {"CODIGO = 1) OR (1 = 1", "sintaxe"},
        {"(CODIGO = 1", "sintaxe"},
        {"CODIGO = 1 NOME", "sintaxe"},
        {"CODIGO IN (SELECT CODIGO FROM T)", "Subconsultas"},
        {"EXISTS (SELECT 1 FROM DUAL)", "Subconsultas"},
        {"(SELECT MAX(CODIGO) FROM T) = 1", "Subconsultas"},
        {"SENHA = 'x'", "SENHA não é uma coluna"},
        {"T.NOME = 'x'", "T.NOME não é uma coluna"},
        {"NOME = :NOME", "Parâmetros"},
        {"VORNA.PKG_VORNA.GET_EMPRESA(1) = CODIGO", "função desconhecida"},
        {"PG_SLEEP(10) IS NULL", "função desconhecida"},
        {"SQ_X.NEXTVAL = CODIGO", "Sequências"},
        {"COUNT(*) > 0", "\"*\""},
        {"NOME = 'sem fim", "não terminado"},
        {"", "esperado uma expressão"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Rewrite rewrite;
        try {
            RewriteExpression(QString::fromUtf8(c.text), rewrite.names);
            ADD_FAILURE() << "accepted";
        } catch (const ExpressionRefused& refused) {
            // Matching part of the message makes sure the text was refused for the expected reason
            // and not by some other check.
            EXPECT_TRUE(refused.Message().contains(QString::fromUtf8(c.message))) << refused.what();
        }
    }
}

TEST(RewriteExpression, ListsTakeOneExpressionPerItem)
{
    Rewrite rewrite;
    // The separators keep their spacing: the blank after the first comma stays and none is added
    // after the second.
    EXPECT_EQ(RewriteExpressionList(u"1, 2,'x'", rewrite.names), QStringLiteral(":V1, :V2,:V3"));
    // Each item must be complete by itself, so a parenthesis that closes more than the item opened
    // is refused.
    EXPECT_THROW(RewriteExpressionList(u"1) OR (1 = 1", rewrite.names), ExpressionRefused);
    EXPECT_THROW(RewriteExpressionList(u"1 X", rewrite.names), ExpressionRefused) << "no alias in a value list";

    Rewrite select;
    // A select list, unlike a value list, may carry aliases; they are kept as written, with or
    // without AS, while the columns go through the callback.
    EXPECT_EQ(RewriteSelectList(u"CODIGO, NVL(NOME, 'x') N, DATA AS \"Data\"", select.names),
              QStringLiteral(R"("CODIGO", NVL("NOME", :V1) N, "DATA" AS "Data")"));
    // The list has to end with its last item, so a FROM clause after it is refused.
    EXPECT_THROW(RewriteSelectList(u"NOME FROM VORNA.VORNA_SESSION --", rewrite.names), ExpressionRefused);
}

} // namespace
} // namespace ne::data::sql::test
