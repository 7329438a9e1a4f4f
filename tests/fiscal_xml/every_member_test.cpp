// Every member of each layout table, written through its setter into a new
// document and read back through its getter from the serialised text.
#include <gtest/gtest.h>

#include <set>

#include "fiscal_xml/procCTe_v104_paths.h"
#include "fiscal_xml/procCTe_v200_paths.h"
#include "fiscal_xml/procNFe_v200_paths.h"
#include "fiscal_xml/procNFe_v310_paths.h"
#include "fiscal_xml/procNFe_v400_paths.h"

namespace {

// Only Root is named by the caller; the other types are deduced from the arguments. This lets one
// check serve layouts whose roots and path functions are unrelated types.
template <class Root, class GetRoot, class Write, class Read>
void WriteAndReadEveryMember(const std::vector<std::string>& paths, GetRoot getRoot, Write write, Read read)
{
    ne::xml::Document written;
    const Root root = getRoot(written);
    // Each path gets its own value, v0, v1 and so on, so a getter that reads a neighbour's element
    // gives a wrong number instead of passing by chance.
    for (std::size_t i = 0; i < paths.size(); ++i)
        write(root, paths[i], "v" + std::to_string(i));

    ne::xml::Document received(written.SerializeDOM());
    const Root back = getRoot(received);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(read(back, paths[i]), "v" + std::to_string(i)) << paths[i];
    // Reading an absent member creates it and marks the DOM as changed, so this also catches a
    // getter that looks in another place than its setter.
    EXPECT_FALSE(received.DOMChanged()) << "a member read something else than what its setter wrote";
}

} // namespace

TEST(EveryMember, NFe400)
{
    namespace b = ne::xml::procNFe_v400;
    const std::vector<std::string>& paths = b::paths::AllLeafPaths();
    // The floor keeps the test from passing with an empty or cut table, since the loops would then
    // check little or nothing.
    EXPECT_GT(paths.size(), 500u);
    // A path listed twice would be written twice, and the first value would be lost.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size());
    WriteAndReadEveryMember<b::IXMLTNfeProc>(
        paths, [](ne::xml::Document& d) { return b::GetnfeProc(d); }, &b::paths::Write, &b::paths::Read);
}

TEST(EveryMember, CTe200)
{
    namespace b = ne::xml::procCTe_v200;
    const std::vector<std::string>& paths = b::paths::AllLeafPaths();
    EXPECT_GT(paths.size(), 300u);
    WriteAndReadEveryMember<b::IXMLCteProc>(
        paths, [](ne::xml::Document& d) { return b::GetcteProc(d); }, &b::paths::Write, &b::paths::Read);
}

TEST(EveryMember, NFe310)
{
    namespace b = ne::xml::procNFe_v310;
    WriteAndReadEveryMember<b::IXMLTNfeProc>(
        b::paths::AllLeafPaths(), [](ne::xml::Document& d) { return b::GetnfeProc(d); }, &b::paths::Write,
        &b::paths::Read);
}

TEST(EveryMember, NFe200)
{
    namespace b = ne::xml::procNFe_v200;
    WriteAndReadEveryMember<b::IXMLTNfeProc>(
        b::paths::AllLeafPaths(), [](ne::xml::Document& d) { return b::GetnfeProc(d); }, &b::paths::Write,
        &b::paths::Read);
}

TEST(EveryMember, CTe104)
{
    namespace b = ne::xml::procCTe_v104;
    WriteAndReadEveryMember<b::IXMLCteProc>(
        b::paths::AllLeafPaths(), [](ne::xml::Document& d) { return b::GetcteProc(d); }, &b::paths::Write,
        &b::paths::Read);
}
