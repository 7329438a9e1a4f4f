// The folder order of the module: each folder includes only the folders its
// CMake target declared, and those only from above it.
#include "layer_check.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ne::test::Layer;

// Where CMake wrote each target's folder and declared uses.
const std::string kLayersFile = std::string(ne::testing::BuildDir()) + "/layers.txt";

// Each violation becomes one "file:line: message" line ending in a newline, and an empty list
// gives an empty text. Comparing this text with the expected one therefore pins the count, order,
// line numbers and wording of a report at once.
std::string Describe(const std::vector<ne::test::LayerViolation>& violations)
{
    std::ostringstream text;
    for (const auto& violation : violations)
        text << violation.file << ":" << violation.line << ": " << violation.message << "\n";
    return text.str();
}

TEST(Layering, EveryIncludeIsOfADeclaredFolder)
{
    const std::vector<Layer> layers = ne::test::ReadLayers(kLayersFile);
    // An empty or cut list would leave CheckLayers little or nothing to hold to the rules, and the
    // test would pass without looking. Fewer than nine layers stops it here, so this floor must
    // come down if folders are ever merged below that number.
    ASSERT_GE(layers.size(), 9u) << "the layers CMake wrote were not found in " << kLayersFile;
    const auto violations = ne::test::CheckLayers(ne::testing::SourceDir(), layers);
    EXPECT_TRUE(violations.empty()) << Describe(violations);
}

// The e-document managers' tabs, each a room of the windows folder beside
// the frame (gerenciador_janela.*) and the dialogs and helpers all share.
const std::vector<ne::test::Room> kAbasGerenciador{
    {"NF-e", {"aba_nfe_", "boletos_janela", "desfazer_faturamento_"}},
    {"DF-e", {"aba_dfe_"}},
    {"CT-e", {"cte_", "componente_cte_", "inutilizacao_cte_"}},
    {"MDF-e", {"mdfe_"}},
    {"NFS-e", {"aba_nfse_", "roads_nfse_"}},
};

// The report is compared with an empty text, so a failure prints each violation. Prefixes match
// the start of a file name: "componente_cte_" is listed beside "cte_" because the shorter one does
// not cover it. A new file of a tab whose name starts with none of its prefixes counts as shared
// and escapes the room rule.
TEST(Layering, TheManagersTabsKeepToTheirRoomsAndTheirWindowsToTheirFolder)
{
    EXPECT_EQ(Describe(ne::test::CheckRooms(ne::testing::SourceDir(), "src/edoc/janelas", "src/edoc/janelas/gerenciador_janela.h",
                                            kAbasGerenciador)),
              "");
}

// Plants a small source tree in the temporary folder, so the checks can be shown right and wrong
// includes without touching the real sources. The tree as planted breaks no rule; each test adds
// or overwrites files to make its case.
class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One tree per test process: CTest runs the cases side by side.
        root = fs::temp_directory_path() / ("ne-layering-" + std::to_string(::getpid()));
        // A process that died before TearDown may have left a tree under the same process number,
        // and its files would show up in this test's report.
        fs::remove_all(root);
        Write("src/low/low.h", "#pragma once\n");
        // Resolves beside the including file to src/low/low.h, which belongs to the same layer, so
        // ne_low needs no declaration for it.
        Write("src/low/detail/part.h", "#pragma once\n#include \"../low.h\"\n");
        // Three kinds of include that must pass: the folder's own header, a header of the declared
        // ne_low, and one in angle brackets, which the check of quoted includes leaves alone.
        Write("src/high/high.cpp", "#include \"high/high.h\"\n#include \"low/low.h\"\n#include <vector>\n");
        Write("src/high/high.h", "#pragma once\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // Takes a path below the root, makes its folders and replaces the file if it is there, which
    // lets a test change the tree between two checks. The stream is a temporary, closed at the end
    // of the statement, so the text is on disk before a check reads it.
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }

    fs::path root;
    // ne_high may include ne_low and not the reverse. The sequence matters too, since the report
    // lists violations layer by layer.
    std::vector<Layer> layers{{"ne_low", "src/low", {}}, {"ne_high", "src/high", {"ne_low"}}};
};

TEST_F(PlantedTree, DeclaredAndLocalIncludesPass)
{
    EXPECT_EQ(Describe(ne::test::CheckLayers(root, layers)), "");
}

TEST_F(PlantedTree, AnIncludeAgainstTheOrderIsNamedWithFileAndLine)
{
    Write("src/low/low.cpp", "#include \"low/low.h\"\n\n#include \"high/high.h\"\n");
    // No such file is planted beside the source or below src/, so it belongs to no layer and gets
    // the other message.
    Write("src/high/test_only.cpp", "#include \"support/ui_testing.h\"\n");
    const auto violations = ne::test::CheckLayers(root, layers);
    // src/low comes first because ne_low is first in the layers; sorted by path, src/high would
    // lead.
    EXPECT_EQ(Describe(violations),
              "src/low/low.cpp:3: includes \"high/high.h\" of ne_high, which ne_low does not declare\n"
              "src/high/test_only.cpp:1: includes \"support/ui_testing.h\", which is in none of the module's folders\n")
        << "order of the report follows the layers, then the files";
}

// Windows of a folder are reached by the folders after it through roads,
// never through the window's header; the platform's forms are the bases
// every window includes.
class PlantedWindows : public PlantedTree {
protected:
    void SetUp() override
    {
        // The base's SetUp empties the root, so it has to run before the windows are written.
        PlantedTree::SetUp();
        Write("src/forms/base.h", "#pragma once\nnamespace ne::forms {\nclass TF_Base : public ui::Form {};\n}\n");
        // A window with a second base that is no form: one window base among several is enough.
        // The include of forms/base.h is why the layers below give ne_low the use of ne_forms.
        Write("src/low/window.h", "#pragma once\n#include \"forms/base.h\"\n"
                                  "class TF_Janela : public ne::forms::TF_Base, public IOutra {\n};\n");
        // JanelaFilha names no form base itself, and its base list starts on the next line after
        // "final". It is found only by following TF_Janela into the other header and reading past
        // the line end.
        Write("src/low/derived.h", "#pragma once\n#include \"low/window.h\"\n"
                                   "class JanelaFilha final\n    : public TF_Janela {};\n");
        // Named in comments and strings and as a pointer only: no window here.
        Write("src/low/low_roads.h", "#pragma once\n// class Falsa : public ui::Form {\n"
                                     "class IAbreJanela {\npublic:\n    virtual ui::Form* Abre() = 0;\n"
                                     "    const char* texto = \"struct X : ui::Form {\";\n};\n");
        // A folder may include its own windows, so these two lines must never be reported.
        Write("src/low/low.cpp", "#include \"low/window.h\"\n#include \"low/derived.h\"\n");
        layers = {{"ne_forms", "src/forms", {}},
                  {"ne_low", "src/low", {"ne_forms"}},
                  {"ne_high", "src/high", {"ne_low", "ne_forms"}}};
    }
};

TEST_F(PlantedWindows, RoadHeadersAndThePlatformsFormsPass)
{
    // ne_high declares both targets, so only the window rule could refuse these: a road header,
    // the platform's base, which itself derives from ui::Form, and a plain header of a folder that
    // also has windows.
    Write("src/high/uses_roads.cpp", "#include \"low/low_roads.h\"\n#include \"forms/base.h\"\n#include \"low/low.h\"\n");
    EXPECT_EQ(Describe(ne::test::CheckLayers(root, layers)), "");
}

TEST_F(PlantedWindows, AWindowOfAnotherFolderFailsDirectlyOrThroughItsBase)
{
    // Both targets are declared here as well, which shows that a declared use does not open the
    // other folder's windows.
    Write("src/high/reaches.cpp", "#include \"low/window.h\"\n#include \"low/derived.h\"\n");
    EXPECT_EQ(Describe(ne::test::CheckLayers(root, layers)),
              "src/high/reaches.cpp:1: includes \"low/window.h\" of ne_low, which declares the window TF_Janela: "
              "reach it through a road\n"
              "src/high/reaches.cpp:2: includes \"low/derived.h\" of ne_low, which declares the window JanelaFilha: "
              "reach it through a road\n");
}

TEST_F(PlantedTree, RoomsReachOnlyTheirOwnTheFrameAndWhatTheyShare)
{
    Write("src/win/frame.h", "#pragma once\n#include \"win/a_room.h\"\n");
    Write("src/win/frame.cpp", "#include \"win/frame.h\"\n#include \"win/b_room.h\"\n#include \"win/shared.h\"\n");
    Write("src/win/shared.h", "#pragma once\n");
    Write("src/win/b_roads.h", "#pragma once\n");
    Write("src/win/a_room.h", "#pragma once\n#include \"win/shared.h\"\n");
    // A room's source may include the frame; only a room's header may not, because the frame's
    // header includes the rooms' headers and the two would include each other.
    Write("src/win/a_room.cpp", "#include \"win/frame.h\"\n#include \"a_room.h\"\n");
    Write("src/win/b_room.h", "#pragma once\n");
    Write("src/high/uses.cpp", "#include \"win/b_roads.h\"\n#include \"low/low.h\"\n");
    // The prefix is "b_room" and not "b_", which leaves b_roads.h outside the room, as a road
    // header open to other folders.
    const std::vector<ne::test::Room> rooms{{"A", {"a_"}}, {"B", {"b_room"}}};
    EXPECT_EQ(Describe(ne::test::CheckRooms(root, "src/win", "src/win/frame.h", rooms)), "");

    // Another room's file, the frame from a room's header, a window from
    // outside the folder: each named where it is.
    Write("src/win/b_room.h", "#pragma once\n#include \"win/frame.h\"\n");
    Write("src/win/a_room.cpp", "#include \"win/frame.h\"\n#include \"b_room.h\"\n");
    Write("src/high/uses.cpp", "#include \"win/b_roads.h\"\n#include \"win/a_room.h\"\n");
    EXPECT_EQ(Describe(ne::test::CheckRooms(root, "src/win", "src/win/frame.h", rooms)),
              "src/high/uses.cpp:2: includes \"win/a_room.h\" of the windows in src/win: reach them through a road\n"
              "src/win/a_room.cpp:2: the A tab includes \"b_room.h\" of the B tab\n"
              "src/win/b_room.h:2: the B tab's header includes the frame \"win/frame.h\", which includes the tabs\n");
}

} // namespace
