// Names through a database link: a declared link moves tables, sequences
// and routines to the link's own schema in the same database; any other
// link is refused by name.
#include "backend.h"

#include <gtest/gtest.h>

namespace ne::data::sql::test {
namespace {

// Checks how names written with @link are translated, by looking at the translated text without
// running it on a backend. This catalog declares MASTER as its one link, and the tests hand it to
// the translator, which asks it about each link it meets. The first test looks for the linked
// schema in the output of both dialects and in the step of a PL/SQL block. The second expects an
// exception for links the given catalog does not declare, including MASTER itself under the plain
// test catalog.
class CatalogWithMaster : public TestCatalog {
public:
    // The comparison is case-sensitive, so the lower-case @master of the statements is accepted
    // only if the name arrives here in upper case.
    bool IsDatabaseLink(QStringView name) const override { return name == u"MASTER"; }
};

TEST(DatabaseLink, DeclaredLinkNamesTheLinkedSchemaOnBothBackends)
{
    const CatalogWithMaster catalog;
    struct Case {
        const char* house;
        const char* sqlite;
        const char* postgres;
    };
    // SQLite gets one table name with schema and table joined by two underscores, PostgreSQL a
    // separate schema named after schema and link. For the sequence only the linked schema name is
    // looked for.
    const Case cases[] = {
        {"select l.peso from vorna_ven.item_pedido_lote@master l, vorna_ven.item_pedido i",
         "\"VORNA_VEN@MASTER__ITEM_PEDIDO_LOTE\"", "\"VORNA_VEN@MASTER\".\"ITEM_PEDIDO_LOTE\""},
        {"insert into vorna_ven.item_pedido_lote@MASTER (peso) values (:p)", "\"VORNA_VEN@MASTER__ITEM_PEDIDO_LOTE\"",
         "\"VORNA_VEN@MASTER\".\"ITEM_PEDIDO_LOTE\""},
        {"update vorna_ven.item_pedido@master set expedido = 1 where sequencial_item_pedido = :s",
         "\"VORNA_VEN@MASTER__ITEM_PEDIDO\"", "\"VORNA_VEN@MASTER\".\"ITEM_PEDIDO\""},
        {"delete vorna_ven.item_pedido_lote@master where id_item_pedido_lote = :id",
         "\"VORNA_VEN@MASTER__ITEM_PEDIDO_LOTE\"", "\"VORNA_VEN@MASTER\".\"ITEM_PEDIDO_LOTE\""},
        {"select vorna_ven.sq_item_pedido_lote.nextval@master from dual", "VORNA_VEN@MASTER",
         "VORNA_VEN@MASTER"},
    };
    for (const Case& c : cases) {
        const QString house = QString::fromUtf8(c.house);
        const std::string sqlite = TranslateUncached(Dialect::SQLite, catalog, house)->sql;
        const std::string postgres = TranslateUncached(Dialect::PostgreSQL, catalog, house)->sql;
        // The expected name is searched as a fragment, so the rest of the translation may change
        // without breaking the test.
        EXPECT_NE(sqlite.find(c.sqlite), std::string::npos) << c.house << "\n" << sqlite;
        EXPECT_NE(postgres.find(c.postgres), std::string::npos) << c.house << "\n" << postgres;
        // The local table of the first case stays local.
        if (house.contains(u"vorna_ven.item_pedido i"))
            EXPECT_NE(sqlite.find("\"VORNA_VEN__ITEM_PEDIDO\""), std::string::npos) << sqlite;
    }
    const auto block = TranslateUncached(Dialect::SQLite, catalog,
                                         u"begin vorna_ven.pkg_item_pedido_lote.atualiza_item_pedido@master(:s); end;");
    ASSERT_EQ(block->steps.size(), 1u);
    // The link is written after the full routine name, not after the schema as it is for tables.
    EXPECT_EQ(block->steps[0].name, u"VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO@MASTER");
}

TEST(DatabaseLink, UndeclaredLinksAreRefusedByName)
{
    const CatalogWithMaster withMaster;
    const TestCatalog withoutLinks;
    // Pointers to the base class let one table of cases mix both catalogs.
    const std::pair<const Catalog*, const char*> cases[] = {
        {&withMaster, "select * from vorna_ven.pedido@outro"},
        {&withoutLinks, "select * from vorna_ven.pedido@master"},
        {&withMaster, "update vorna_ven.pedido@filial set situacao = 'F'"},
        {&withMaster, "begin vorna.pkg_rpl.enable_replication_mode@outro; end;"},
    };
    for (const auto& [catalog, house] : cases) {
        try {
            TranslateUncached(Dialect::SQLite, *catalog, QString::fromUtf8(house));
            // Reached only when nothing was thrown; an accepted statement must count as a failure.
            ADD_FAILURE() << "accepted: " << house;
        } catch (const SqlTranslationError& e) {
            EXPECT_TRUE(e.construct().contains(u"não declarado")) << e.construct().toStdString();
        }
    }
}

} // namespace
} // namespace ne::data::sql::test
