// Text routines of the library: the named optional blocks of SQL text, text
// replacement and IfThenVariant.
#include "core/u_vorna_db.h"

#include "platform/data/database.h"
#include "platform/data/query.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::core;

const QString kLista = QStringLiteral(
    "SELECT N.* FROM VORNA_MAT.NOTA_ENTRADA N\n"
    "WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "/*DATA(I)*/ AND (N.DATA_ENTRADA BETWEEN :DATA_INICIAL AND :DATA_FINAL OR :ELIMINAR_FILTRO_DATA = 1) /*DATA(F)*/\n"
    "/*CHAVE(I)*/ AND N.SEQUENCIAL_NOTA_ENTRADA = DECODE(:CHAVE, 0, N.SEQUENCIAL_NOTA_ENTRADA, :CHAVE) /*CHAVE(F)*/");

TEST(Blocks, DisablingMakesTheBlockOneCommentWithoutParameters)
{
    ne::data::Query query;
    query.SQL().SetText(kLista);
    ASSERT_TRUE(query.GetParams().FindParam(u"DATA_INICIAL"));

    AtivaBlocosSQL(query, {QStringLiteral("DATA")}, false);
    const QString off = query.SQL().Text();
    EXPECT_TRUE(off.contains(QStringLiteral("/*DATA(R) AND (N.DATA_ENTRADA BETWEEN ::DATA_INICIAL AND ::DATA_FINAL OR "
                                            "::ELIMINAR_FILTRO_DATA = 1) DATA(R)*/")))
        << off.toStdString();
    EXPECT_FALSE(query.GetParams().FindParam(u"DATA_INICIAL"));
    EXPECT_FALSE(query.GetParams().FindParam(u"ELIMINAR_FILTRO_DATA"));
    EXPECT_TRUE(query.GetParams().FindParam(u"CHAVE"));  // other blocks untouched

    // Disabling again changes nothing; enabling gives the text back.
    AtivaBlocosSQL(query, {QStringLiteral("DATA")}, false);
    EXPECT_EQ(query.SQL().Text(), off);
    AtivaBlocosSQL(query, {QStringLiteral("DATA")}, true);
    EXPECT_EQ(query.SQL().Text(), kLista);
    EXPECT_TRUE(query.GetParams().FindParam(u"DATA_FINAL"));
}

TEST(Blocks, EveryBlockOfTheNameAndEveryNameGiven)
{
    const QString texto = QStringLiteral("A /*X(I)*/ :P /*X(F)*/ B /*X(I)*/ :Q /*X(F)*/ /*Y(I)*/ :R /*Y(F)*/");
    EXPECT_EQ(AtivaBlocosTexto(texto, {QStringLiteral("X")}, false),
              QStringLiteral("A /*X(R) ::P X(R)*/ B /*X(R) ::Q X(R)*/ /*Y(I)*/ :R /*Y(F)*/"));
    EXPECT_EQ(AtivaBlocosTexto(texto, {QStringLiteral("X"), QStringLiteral("Y")}, false),
              QStringLiteral("A /*X(R) ::P X(R)*/ B /*X(R) ::Q X(R)*/ /*Y(R) ::R Y(R)*/"));
}

TEST(Blocks, MarkersAreExactAndBothMustBeThere)
{
    const QString semFim = QStringLiteral("A /*DATA(I)*/ :P");
    EXPECT_EQ(AtivaBlocosTexto(semFim, {QStringLiteral("DATA")}, false), semFim);
    const QString minusculas = QStringLiteral("A /*data(I)*/ :P /*data(F)*/");
    EXPECT_EQ(AtivaBlocosTexto(minusculas, {QStringLiteral("DATA")}, false), minusculas);
    // Names with dashes, as the criteria blocks use.
    EXPECT_EQ(AtivaBlocosTexto(QStringLiteral("/*CRITERIO-00(R) ::A CRITERIO-00(R)*/"), {QStringLiteral("CRITERIO-00")},
                               true),
              QStringLiteral("/*CRITERIO-00(I)*/ :A /*CRITERIO-00(F)*/"));
}

TEST(Blocks, SubstituiTextoReplacesLeftToRightWithoutRescanning)
{
    const struct {
        const char *texto, *antigo, *novo, *esperado;
    } cases[] = {
        {"AND /*FILTRO*/ OR /*FILTRO*/", "/*FILTRO*/", " AND N.NOTA_ENTRADA = 5", "AND  AND N.NOTA_ENTRADA = 5 OR  AND N.NOTA_ENTRADA = 5"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"::x", ":", "::", "::::x"},
        {"abc", "", "x", "abc"},
        {"Abc", "a", "x", "Abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubstituiTexto(c.texto, c.antigo, c.novo), QString::fromUtf8(c.esperado)) << c.texto;

    ne::data::Query query;
    query.SQL().SetText("SELECT 1 FROM DUAL WHERE 1 = 1 /*FILTRO*/\nUNION\nSELECT 2 FROM DUAL WHERE 1 = 1 /*FILTRO*/");
    SubstituiTextoSQL(query, "/*FILTRO*/", "AND :CHAVE = 1");
    EXPECT_EQ(query.SQL().Text().count(QStringLiteral("AND :CHAVE = 1")), 2);
    EXPECT_TRUE(query.GetParams().FindParam(u"CHAVE"));
}

TEST(Blocks, IfThenVariant)
{
    EXPECT_EQ(IfThenVariant(true, 1, 2).toInt(), 1);
    EXPECT_EQ(IfThenVariant(0, "a", "b").toString(), QStringLiteral("b"));
    EXPECT_EQ(IfThenVariant(QVariant(), "a", "b").toString(), QStringLiteral("b"));
}

} // namespace
