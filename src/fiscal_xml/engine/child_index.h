#pragma once
// The element children of the few parents read last, so that member lookups
// scan a small array instead of walking the DOM for every member. An entry
// set is valid while the document's structure is unchanged; a child appended
// through the binding is added to its parent's set in place.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace ne::xml::detail {

struct ChildEntry {
    const char* name;
    pugi::xml_node node;
    std::string_view ns;        // the child's namespace URI
    std::string_view defaultNs; // the default namespace in scope inside it
};

class ChildIndexCache {
public:
    // The element children of `parent` (whose default namespace in scope is
    // `parentDefaultNs`) as of structure version `structure`.
    const std::vector<ChildEntry>& Children(pugi::xml_node parent, std::string_view parentDefaultNs,
                                            std::uint64_t structure);
    // `entry` was appended to `parent`, moving the structure from `before` to `after`.
    void Appended(pugi::xml_node parent, const ChildEntry& entry, std::uint64_t before, std::uint64_t after);

private:
    struct Slot {
        // pugixml's node comparisons are out-of-line calls: compare the
        // underlying pointers, the hottest test of every lookup.
        const pugi::xml_node_struct* parent = nullptr;
        std::uint64_t structure = 0;
        std::uint64_t lastUse = 0;
        std::vector<ChildEntry> children;
    };
    // Enough for the path from the root to an item's deepest tax group and
    // its siblings, so that walking the items does not rebuild infNFe's set.
    std::array<Slot, 16> slots_;
    Slot* last_ = nullptr;
    std::uint64_t uses_ = 0;
};

// Namespace URI and default namespace in scope of `element`, whose parent has
// `parentDefaultNs` as its default namespace in scope.
void NamespacesOf(pugi::xml_node element, std::string_view parentDefaultNs, std::string_view& ns,
                  std::string_view& defaultNs);

} // namespace ne::xml::detail
