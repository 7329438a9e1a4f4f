#pragma once
// Matching element names and namespaces the way the bindings look members up.
#include <string_view>

#include <pugixml.hpp>

namespace ne::xml::detail {

// The namespace the "xml" prefix is bound to by definition.
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Namespace URIs compare without regard to ASCII case.
inline bool SameUri(std::string_view a, std::string_view b)
{
    // The usual case: both are the declaration in scope.
    return (a.data() == b.data() && a.size() == b.size()) || EqualsIgnoringAsciiCase(a, b);
}

// The element's name, or else its local name, is `tag`. Compared inline:
// this runs for every child passed over by every member lookup.
inline bool HasTag(const char* name, std::string_view tag)
{
    std::size_t i = 0;
    while (i < tag.size() && name[i] == tag[i])
        ++i;
    if (i == tag.size() && name[i] == '\0')
        return true;
    // Tags hold no ':', so a prefix, if any, starts after the matched part.
    for (const char* p = name + i; *p; ++p)
        if (*p == ':')
            return std::string_view(p + 1) == tag;
    return false;
}

// Namespace URI and default namespace in scope of `element`, whose parent has
// `parentDefaultNs` as its default namespace in scope.
void NamespacesOf(pugi::xml_node element, std::string_view parentDefaultNs, std::string_view& ns,
                  std::string_view& defaultNs);

} // namespace ne::xml::detail
