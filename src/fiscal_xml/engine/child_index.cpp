/*
 * Works out the namespace of elements and keeps the element children of recently read parents in a
 * fixed set of slots. Children returns the slot whose parent and structure version both match, or
 * else refills the least recently used one, asking NamespacesOf about each child. Appended carries
 * current slots over to the new version, which spares a rebuild. A returned reference points into
 * a slot, so a later call may change what it shows.
 */
#include "fiscal_xml/engine/child_index.h"

#include <cstring>
#include <string>

namespace ne::xml::detail {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The namespace bound to `prefix` at `element`, looking up the ancestors.
std::string_view ResolvePrefix(pugi::xml_node element, std::string_view prefix)
{
    if (prefix == "xml")
        return kXmlNamespace;
    std::string attributeName = "xmlns:";
    attributeName.append(prefix);
    // The nearest declaration wins, the element's own included; an unbound prefix gives an empty
    // view.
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
    // For "a:b" the prefix is the one character before the colon. A prefixed element ignores the
    // default namespace, yet still hands it down through `defaultNs`.
    ns = *colon ? ResolvePrefix(element, std::string_view(name, static_cast<std::size_t>(colon - name))) : defaultNs;
}

const std::vector<ChildEntry>& ChildIndexCache::Children(pugi::xml_node parent, std::string_view parentDefaultNs,
                                                         std::uint64_t structure)
{
    const pugi::xml_node_struct* key = parent.internal_object();
    // `lastUse` needs no update here: the slot got the highest count when it became `last_`.
    if (last_ && last_->parent == key && last_->structure == structure)
        return last_->children;
    Slot* oldest = &slots_[0];
    for (Slot& slot : slots_) {
        if (slot.parent == key && slot.structure == structure) {
            slot.lastUse = ++uses_;
            last_ = &slot;
            return slot.children;
        }
        // Unused slots hold 0, so they are filled before a used one is replaced.
        if (slot.lastUse < oldest->lastUse)
            oldest = &slot;
    }
    Slot& slot = *oldest;
    slot.lastUse = ++uses_;
    slot.parent = key;
    slot.structure = structure;
    slot.children.clear();
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) {
            ChildEntry entry{child.name(), child, {}, {}};
            NamespacesOf(child, parentDefaultNs, entry.ns, entry.defaultNs);
            slot.children.push_back(entry);
        }
    last_ = &slot;
    return slot.children;
}

void ChildIndexCache::Appended(pugi::xml_node parent, const ChildEntry& entry, std::uint64_t before,
                               std::uint64_t after)
{
    // Only `parent` gained a child: every other set that was current stays so.
    const pugi::xml_node_struct* key = parent.internal_object();
    // With `before` 7 and `after` 8, a slot at 7 moves to 8, while one at 5 stays stale and no
    // longer matches.
    for (Slot& slot : slots_)
        if (slot.structure == before) {
            if (slot.parent == key)
                slot.children.push_back(entry);
            slot.structure = after;
        }
}

} // namespace ne::xml::detail
