#pragma once
// Reading the test documents: the small fixtures beside these tests and the
// real documents of the shared samples folder.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fiscal_xml/engine/document.h"

namespace ne::xml::test {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(NE_FISCAL_XML_FIXTURES) + "/" + name);
}

inline std::string Sample(const std::string& name)
{
    return ReadFile(std::string(NE_SAMPLES_DIR) + "/" + name);
}

// A member path and the text the document holds there.
struct MemberText {
    const char* path;
    const char* text;
};

// Binds `xml` with the root getter and checks each member through the
// binding's path reader (which calls the typed getters).
template <class GetRoot, class Read>
void ExpectMembers(const std::string& xml, GetRoot getRoot, Read read, std::initializer_list<MemberText> members)
{
    Document doc(xml);
    const auto root = getRoot(doc);
    for (const MemberText& m : members)
        EXPECT_EQ(read(root, m.path), m.text) << m.path;
}

} // namespace ne::xml::test
