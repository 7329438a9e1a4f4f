// The folder order of the module: each folder includes only the folders its
// CMake target declared, and those only from above it.
#include "layer_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ne::test::Layer;

std::string Describe(const std::vector<ne::test::LayerViolation>& violations)
{
    std::ostringstream text;
    for (const auto& violation : violations)
        text << violation.file << ":" << violation.line << ": " << violation.message << "\n";
    return text.str();
}

TEST(Layering, EveryIncludeIsOfADeclaredFolder)
{
    const std::vector<Layer> layers = ne::test::ReadLayers(NE_LAYERS_FILE);
    ASSERT_GE(layers.size(), 9u) << "the layers CMake wrote were not found in " << NE_LAYERS_FILE;
    const auto violations = ne::test::CheckLayers(NE_SOURCE_DIR, layers);
    EXPECT_TRUE(violations.empty()) << Describe(violations);
}

class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("ne-layering-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(root);
        Write("src/low/low.h", "#pragma once\n");
        Write("src/low/detail/part.h", "#pragma once\n#include \"../low.h\"\n");
        Write("src/high/high.cpp", "#include \"high/high.h\"\n#include \"low/low.h\"\n#include <vector>\n");
        Write("src/high/high.h", "#pragma once\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }

    fs::path root;
    std::vector<Layer> layers{{"ne_low", "src/low", {}}, {"ne_high", "src/high", {"ne_low"}}};
};

TEST_F(PlantedTree, DeclaredAndLocalIncludesPass)
{
    EXPECT_EQ(Describe(ne::test::CheckLayers(root, layers)), "");
}

TEST_F(PlantedTree, AnIncludeAgainstTheOrderIsNamedWithFileAndLine)
{
    Write("src/low/low.cpp", "#include \"low/low.h\"\n\n#include \"high/high.h\"\n");
    Write("src/high/test_only.cpp", "#include \"support/ui_testing.h\"\n");
    const auto violations = ne::test::CheckLayers(root, layers);
    EXPECT_EQ(Describe(violations),
              "src/low/low.cpp:3: includes \"high/high.h\" of ne_high, which ne_low does not declare\n"
              "src/high/test_only.cpp:1: includes \"support/ui_testing.h\", which is in none of the module's folders\n")
        << "order of the report follows the layers, then the files";
}

} // namespace
