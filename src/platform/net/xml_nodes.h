#pragma once
// Walking fiscal XML by element names without their namespace prefix
// (documents and SEFAZ answers come with and without "nfe:" or "soap:").
#include <QString>

#include <pugixml.hpp>

#include <cstring>
#include <initializer_list>

namespace ne::net::xml {

inline const char* LocalName(const pugi::xml_node& node)
{
    const char* colon = std::strchr(node.name(), ':');
    return colon ? colon + 1 : node.name();
}

inline bool Named(const pugi::xml_node& node, const char* name)
{
    return std::strcmp(LocalName(node), name) == 0;
}

// The first child element of that name; null when none.
inline pugi::xml_node Child(const pugi::xml_node& parent, const char* name)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && Named(child, name))
            return child;
    return {};
}

inline pugi::xml_node Path(pugi::xml_node node, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        node = Child(node, name);
    return node;
}

// The first element of that name at any depth below `root`, in document
// order; null when none.
inline pugi::xml_node Descendant(const pugi::xml_node& root, const char* name)
{
    return root.find_node([name](const pugi::xml_node& node) { return Named(node, name); });
}

// The element's text, trimmed.
inline QString Text(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.child_value()).trimmed();
}

} // namespace ne::net::xml
