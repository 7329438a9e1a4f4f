/*
 * Works out the namespace an element is in and the default namespace its children inherit. The
 * caller hands down the parent's default, so an unprefixed name needs no walk up the tree; a
 * prefixed one is resolved through the element and its ancestors. The resulting views can point
 * into the document's attribute text, so they depend on those attributes staying as they are.
 */
#include "fiscal_xml/engine/names.h"

#include <cstring>
#include <string>

namespace ne::xml::detail {

namespace {

// The namespace bound to `prefix` at `element`, looking up the ancestors.
std::string_view ResolvePrefix(pugi::xml_node element, std::string_view prefix)
{
    if (prefix == "xml")
        return kXmlNamespace;
    std::string attributeName = "xmlns:";
    attributeName.append(prefix);
    // The search starts at the element itself, so the nearest declaration wins. An unbound prefix
    // gives an empty namespace, not an error.
    for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attributeName.c_str()))
            return a.value();
    return {};
}

} // namespace

void NamespacesOf(pugi::xml_node element, std::string_view parentDefaultNs, std::string_view& ns,
                  std::string_view& defaultNs)
{
    defaultNs = parentDefaultNs;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* n = a.name();
        if (n[0] == 'x' && std::strcmp(n, "xmlns") == 0) {
            defaultNs = a.value();
            break;
        }
    }
    const char* name = element.name();
    const char* colon = name;
    while (*colon && *colon != ':')
        ++colon;
    // Needs the default settled above, because an element's own xmlns applies to its own
    // unprefixed name too.
    ns = *colon ? ResolvePrefix(element, std::string_view(name, static_cast<std::size_t>(colon - name))) : defaultNs;
}

} // namespace ne::xml::detail
