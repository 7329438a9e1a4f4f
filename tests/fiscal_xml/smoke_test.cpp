/*
 * Sets cUF through the typed accessors of an empty Document and reads it back.
 */
#include <gtest/gtest.h>
#include "fiscal_xml/procNFe_v400_paths.h"
#include "fiscal_xml/procCTe_v200_paths.h"
TEST(Smoke, Compiles) {
  ne::xml::Document doc;
  auto root = ne::xml::procNFe_v400::GetnfeProc(doc);
  root.NFe().infNFe().ide().Set_cUF("35");
  EXPECT_EQ(root.NFe().infNFe().ide().cUF(), "35");
}
