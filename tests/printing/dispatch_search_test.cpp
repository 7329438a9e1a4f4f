// The load-list search of the dispatch reports rewritten for its two boxes.
#include "printing/dispatch_search.h"

#include "platform/data/query.h"

#include <gtest/gtest.h>

namespace ne::printing {
namespace {

// The design-time text keeps the seal condition on two lines (the view and
// the count of the batch rows) and the marker after the wrapped selection.
const QString kOriginal = QStringLiteral(
    "SELECT * FROM (SELECT R.SEQUENCIAL_ROMANEIO FROM VORNA_VEN.V_ROMANEIO R\n"
    "WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "AND R.NUMERO_LACRE IS NULL\n"
    "AND EXISTS (SELECT 1 FROM VORNA_VEN.ROMANEIO X WHERE X.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND R.NUMERO_LACRE IS NULL)\n"
    ") V\n"
    "/*FILTRO*/");

TEST(DispatchSearch, BoxesRewriteTheSealConditionAndTheFilter)
{
    const QString filtro = kFiltroNaoExpedidos;
    struct Case {
        bool naoExpedidos, expedidos;
        bool opens;
        int semLacre, comLacre, comentado, filtros;
    };
    for (const Case& c : {Case{true, false, true, 2, 0, 0, 1}, Case{false, true, true, 0, 2, 0, 0},
                          Case{true, true, true, 0, 0, 2, 0}, Case{false, false, false, 2, 0, 0, 0}}) {
        data::Query query;
        query.SQL().SetText(kOriginal);
        EXPECT_EQ(FiltraPesquisaRomaneios(query, c.naoExpedidos, c.expedidos), c.opens);
        const QString sql = query.SQL().Text();
        const QString trace = QStringLiteral("%1/%2:\n%3").arg(c.naoExpedidos).arg(c.expedidos).arg(sql);
        EXPECT_EQ(sql.count(QStringLiteral("-- AND R.NUMERO_LACRE IS NULL")), c.comentado) << trace.toStdString();
        EXPECT_EQ(sql.count(QStringLiteral("-- --")), 0) << trace.toStdString();
        EXPECT_EQ(sql.count(QStringLiteral("AND R.NUMERO_LACRE IS NOT NULL")), c.comLacre) << trace.toStdString();
        EXPECT_EQ(sql.count(QStringLiteral("AND R.NUMERO_LACRE IS NULL")) - c.comentado, c.semLacre)
            << trace.toStdString();
        EXPECT_EQ(sql.count(filtro), c.filtros) << trace.toStdString();
        EXPECT_EQ(sql.count(QStringLiteral("/*FILTRO*/")), 1 - c.filtros) << trace.toStdString();
    }
}

// A second search from the same design-time text gives the same SQL: the
// rewrites never pile up, and "Expedidos" puts the marker back.
TEST(DispatchSearch, ExpedidosAfterNaoExpedidosRestoresTheMarker)
{
    data::Query query;
    query.SQL().SetText(kOriginal);
    FiltraPesquisaRomaneios(query, true, false);
    FiltraPesquisaRomaneios(query, false, true);
    EXPECT_TRUE(query.SQL().Text().endsWith(QStringLiteral("/*FILTRO*/")));
    EXPECT_EQ(query.SQL().Text().count(QStringLiteral("AND R.NUMERO_LACRE IS NOT NULL")), 2);
}

TEST(DispatchSearch, OnlyTheManagersCallRestrictsToItsSelection)
{
    EXPECT_EQ(TelaPesquisaRomaneios(true), 1);
    EXPECT_EQ(TelaPesquisaRomaneios(false), 0);
}

} // namespace
} // namespace ne::printing
