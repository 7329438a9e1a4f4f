#pragma once
// Checks a table of member paths against the texts a document holds there,
// reading each path through the typed classes of one binding.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "fiscal_xml/engine/document.h"
#include "fixture_files.h"

namespace ne::xml::test {

// `members`: a braced table, or any range of MemberText.
template <class Root, class Members = std::initializer_list<MemberText>>
void ExpectMembers(const std::string& xml, Root (*getRoot)(Document&),
                   std::string (*read)(const Root&, std::string_view), const Members& members)
{
    Document doc(xml);
    const Root root = getRoot(doc);
    for (const MemberText& m : members)
        EXPECT_EQ(read(root, m.path), m.text) << m.path;
}

} // namespace ne::xml::test
