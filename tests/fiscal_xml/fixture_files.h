#pragma once
// Reading the test documents: the small fixtures beside these tests and the
// real documents of the shared samples folder.
#include "support/test_paths.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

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
    return ReadFile(std::string(ne::testing::SourceDir()) + "/tests/fiscal_xml/fixtures/" + name);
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

} // namespace ne::xml::test
