// The plain rules of the material entry and the trip-expense search: the name
// a returned product keeps, when an item is a direct application, and how a
// search operator compares against its bound value.
#include "entry_invoice/item/despesa_viagem.h"
#include "entry_invoice/item/material_item.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;

// The export name wins when it has text, and the billing name comes next. Two spaces count as no
// name, so the last row falls through both to the name passed as second argument.
TEST(MaterialRegras, AReturnedProductKeepsItsExportElseItsBillingName)
{
    struct Caso {
        const char* exportacao;
        const char* faturamento;
        const char* esperado;
    } const casos[] = {
        {"CHILLED BEEF", "CARCAÇA (MEIA)", "CHILLED BEEF"},
        {"", "CARCAÇA (MEIA)", "CARCAÇA (MEIA)"},
        {"  ", "", "CARCAÇA BOVINA"},
    };
    // The names go through fromUtf8 because of the Ç, which fromLatin1 would turn into two wrong
    // characters.
    for (const Caso& c : casos)
        EXPECT_EQ(NomeDoMaterial({false, QString::fromUtf8(c.exportacao), QString::fromUtf8(c.faturamento)},
                                 QStringLiteral("CARCAÇA BOVINA")),
                  QString::fromUtf8(c.esperado))
            << c.exportacao << "/" << c.faturamento;
}

TEST(MaterialRegras, OnlyMaterialsAndServicesAreDirectApplications)
{
    // Rows are filled by position and four bools stand side by side, so two swapped flags still
    // compile and test another case.
    struct Caso {
        const char* tipo;
        bool doMaterial, marcada, ordemAprovada, editando;
        AplicacaoDireta esperado;
    } const casos[] = {
        {"P", false, true, false, true, AplicacaoDireta::Recusa},
        {"P", true, false, false, true, AplicacaoDireta::Mantem},
        {"M", true, false, false, true, AplicacaoDireta::MarcaETrava},
        {"M", false, true, false, true, AplicacaoDireta::Libera},
        // Bought on an approved order, or only looked at: left as it is.
        {"M", true, false, true, true, AplicacaoDireta::Mantem},
        {"M", true, false, false, false, AplicacaoDireta::Mantem},
        {"S", false, false, false, true, AplicacaoDireta::Mantem},
    };
    // GoogleTest prints bools as words, so a failure in the first row is labelled
    // Pfalsetruefalsetrue.
    for (const Caso& c : casos)
        EXPECT_EQ(RegraAplicacaoDireta(QString::fromLatin1(c.tipo), c.doMaterial, c.marcada, c.ordemAprovada, c.editando),
                  c.esperado)
            << c.tipo << c.doMaterial << c.marcada << c.ordemAprovada << c.editando;
}

// The wildcards belong to the bound value and not to the SQL: Contendo with FROTA gives LIKE
// :PESQUISA and binds %FROTA%, while the comparison operators bind FROTA unchanged.
TEST(MaterialRegras, SearchOperatorsCompareWithTheBoundValue)
{
    struct Caso {
        const char* operador;
        const char* sql;
        const char* valor;
    } const casos[] = {
        {"Contendo", "LIKE :PESQUISA", "%FROTA%"}, {"Iniciado", "LIKE :PESQUISA", "FROTA%"},
        {"Finalizado", "LIKE :PESQUISA", "%FROTA"}, {"=", "= :PESQUISA", "FROTA"},
        {"<=", "<= :PESQUISA", "FROTA"},           {"<>", "<> :PESQUISA", "FROTA"},
    };
    for (const Caso& c : casos) {
        const auto p = Predicado(QString::fromLatin1(c.operador), QStringLiteral("FROTA"));
        // An assertion that stops the test, because the next lines dereference p; the rows after a
        // failing one are not run.
        ASSERT_TRUE(p) << c.operador;
        EXPECT_EQ(p->sql, QString::fromLatin1(c.sql));
        EXPECT_EQ(p->valor, QString::fromLatin1(c.valor));
    }
    // An unlisted operator gives an empty result, so callers must check it before reading sql or
    // valor.
    EXPECT_FALSE(Predicado(QStringLiteral("; DROP"), QStringLiteral("X"))) << "no operator outside the list";
}

} // namespace
