#include "fiscal_xml/engine/node.h"

#include <cstring>
#include <sstream>

#include "fiscal_xml/engine/errors.h"

namespace ne::xml {

namespace {

bool SameUri(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.data() == b.data()) // the usual case: both are the declaration in scope
        return true;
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

std::string_view LocalPart(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

using detail::ChildEntry;
using detail::NamespacesOf;

std::string_view NamespaceOfChild(pugi::xml_node child, std::string_view parentDefaultNs)
{
    std::string_view ns, defaultNs;
    NamespacesOf(child, parentDefaultNs, ns, defaultNs);
    return ns;
}

bool IsText(pugi::xml_node n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// The single text node of an element, null when it has no child nodes;
// fails for anything else.
pugi::xml_node SingleTextNode(pugi::xml_node element)
{
    pugi::xml_node first = element.first_child();
    if (!first)
        return {};
    if (!IsText(first) || first.next_sibling())
        throw NotSingleTextNodeError(element.name());
    return first;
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

} // namespace

std::string_view Node::LocalName() const
{
    return LocalPart(element_.name());
}

std::string_view Node::Prefix() const
{
    const char* name = element_.name();
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view();
}

bool Node::IsTextElement() const
{
    pugi::xml_node first = element_.first_child();
    return !first || (IsText(first) && !first.next_sibling());
}

std::string Node::Text() const
{
    pugi::xml_node text = SingleTextNode(element_);
    return text ? std::string(text.value()) : std::string();
}

void Node::SetText(std::string_view text) const
{
    pugi::xml_node node = SingleTextNode(element_);
    if (!node)
        node = element_.append_child(pugi::node_pcdata);
    node.set_value(std::string(text).c_str());
    doc_->NoteValueChange();
}

std::string Node::XML() const
{
    std::ostringstream out;
    element_.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

Node Node::Wrap(pugi::xml_node child) const
{
    std::string_view ns, defaultNs;
    NamespacesOf(child, defaultNs_, ns, defaultNs);
    return Node(doc_, conventions_, child, ns, defaultNs);
}

bool Node::Matches(pugi::xml_node child, std::string_view tag, std::string_view namespaceUri) const
{
    return child.type() == pugi::node_element && HasTag(child.name(), tag) &&
           SameUri(NamespaceOfChild(child, defaultNs_), namespaceUri);
}

const std::vector<ChildEntry>& Node::Children() const
{
    return doc_->ChildIndex().Children(element_, defaultNs_, doc_->StructureVersion());
}

std::optional<Node> Node::Find(std::string_view tag, std::string_view namespaceUri) const
{
    for (const ChildEntry& child : Children())
        if (HasTag(child.name, tag) && SameUri(child.ns, namespaceUri))
            return Node(doc_, conventions_, child.node, child.ns, child.defaultNs);
    return std::nullopt;
}

Node Node::Create(std::string_view tag, std::string_view namespaceUri, pugi::xml_node before) const
{
    std::string name;
    bool declare = false;
    if (SameUri(namespaceUri, defaultNs_)) {
        name = tag;
    } else if (!Prefix().empty() && SameUri(namespaceUri, ns_)) {
        name.append(Prefix()).append(":").append(tag);
    } else {
        name = tag;
        declare = true;
    }
    pugi::xml_node child = before ? element_.insert_child_before(name.c_str(), before)
                                  : element_.append_child(name.c_str());
    if (declare)
        child.append_attribute("xmlns").set_value(std::string(namespaceUri).c_str());
    const std::uint64_t structure = doc_->StructureVersion();
    doc_->NoteDOMChange();
    const Node created = Wrap(child);
    if (!before)
        doc_->ChildIndex().Appended(element_, ChildEntry{child.name(), child, created.ns_, created.defaultNs_},
                                    structure, doc_->StructureVersion());
    return created;
}

Node Node::FindOrCreate(std::string_view tag, std::string_view namespaceUri) const
{
    if (std::optional<Node> found = Find(tag, namespaceUri))
        return *found;
    if (!AutoCreate())
        throw NodeNotFoundError(std::string(tag));
    return Create(tag, namespaceUri, {});
}

std::optional<Node> Node::FindChild(std::string_view tag) const
{
    return Find(tag, ns_);
}

Node Node::ChildNode(std::string_view tag) const
{
    return FindOrCreate(tag, ns_);
}

Node Node::ChildMember(std::string_view tag, std::string_view namespaceUri) const
{
    return FindOrCreate(tag, namespaceUri);
}

std::string Node::ChildValue(std::string_view tag) const
{
    return ChildNode(tag).Text();
}

std::string Node::TextMember(std::string_view tag) const
{
    // The lookup is inlined here: this is the hot path of every importer.
    for (const ChildEntry& child : Children())
        if (HasTag(child.name, tag) && SameUri(child.ns, ns_)) {
            pugi::xml_node text = SingleTextNode(child.node);
            return text ? std::string(text.value()) : std::string();
        }
    if (!AutoCreate())
        throw NodeNotFoundError(std::string(tag));
    Create(tag, ns_, {});
    return {};
}

void Node::SetTextMember(std::string_view tag, std::string_view value) const
{
    FindOrCreate(tag, ns_).SetText(value);
}

std::vector<Node> Node::ChildElements() const
{
    std::vector<Node> result;
    for (const ChildEntry& child : Children())
        result.push_back(Node(doc_, conventions_, child.node, child.ns, child.defaultNs));
    return result;
}

std::optional<Node> Node::ParentNode() const
{
    pugi::xml_node parent = element_.parent();
    if (!parent || parent.type() != pugi::node_element)
        return std::nullopt;
    std::string_view ns, defaultNs;
    // The parent's own scope is found from its ancestors.
    std::string_view outerDefault;
    for (pugi::xml_node n = parent.parent(); n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute("xmlns")) {
            outerDefault = a.value();
            break;
        }
    NamespacesOf(parent, outerDefault, ns, defaultNs);
    return Node(doc_, conventions_, parent, ns, defaultNs);
}

std::optional<Node> Node::Sibling(bool next) const
{
    for (pugi::xml_node n = next ? element_.next_sibling() : element_.previous_sibling(); n;
         n = next ? n.next_sibling() : n.previous_sibling())
        if (n.type() == pugi::node_element) {
            const std::optional<Node> parent = ParentNode();
            return parent ? parent->Wrap(n) : std::optional<Node>();
        }
    return std::nullopt;
}

bool Node::HasAttribute(std::string_view name) const
{
    return !element_.attribute(std::string(name).c_str()).empty();
}

std::string Node::AttributeText(std::string_view name) const
{
    const std::string key(name);
    if (pugi::xml_attribute a = element_.attribute(key.c_str()))
        return a.value();
    if (!AutoCreate())
        throw NodeNotFoundError(key);
    if (conventions_->absentAttribute == Conventions::AbsentAttribute::CreateEmpty) {
        element_.append_attribute(key.c_str());
        doc_->NoteValueChange();
    }
    return {};
}

void Node::SetAttribute(std::string_view name, std::string_view value) const
{
    const std::string key(name);
    pugi::xml_attribute a = element_.attribute(key.c_str());
    if (!a)
        a = element_.append_attribute(key.c_str());
    a.set_value(std::string(value).c_str());
    doc_->NoteDOMChange();
}

Node Node::BindRoot(Document& doc, const RootBinding& binding)
{
    doc.Activate();
    pugi::xml_node root = doc.DOM().document_element();
    if (!root) {
        // A new document: its root is created in the binding's namespace.
        root = doc.DOM().append_child(std::string(binding.tag).c_str());
        root.append_attribute("xmlns").set_value(std::string(binding.namespaceUri).c_str());
        doc.NoteDOMChange();
    }
    std::string_view ns, defaultNs;
    NamespacesOf(root, {}, ns, defaultNs);
    if (LocalPart(root.name()) != binding.tag || !SameUri(ns, binding.namespaceUri))
        throw InterfaceNotSupportedError("Interface not supported: the document element is \"" +
                                         std::string(root.name()) + "\" in namespace \"" + std::string(ns) +
                                         "\", the binding reads \"" + std::string(binding.tag) +
                                         "\" in namespace \"" + std::string(binding.namespaceUri) + "\"");
    return Node(&doc, binding.conventions, root, ns, defaultNs);
}

// --- lists ---

pugi::xml_node NodeListBase::NextItem(pugi::xml_node from) const
{
    for (pugi::xml_node n = from; n; n = n.next_sibling())
        if (owner_.Matches(n, tag_, ns_))
            return n;
    return {};
}

const ChildEntry& NodeListBase::ItemAt(int index) const
{
    if (index >= 0) {
        int i = 0;
        for (const ChildEntry& child : owner_.Children())
            if (HasTag(child.name, tag_) && SameUri(child.ns, ns_) && i++ == index)
                return child;
    }
    throw ListIndexError(index);
}

int NodeListBase::Count() const
{
    int count = 0;
    for (const ChildEntry& child : owner_.Children())
        if (HasTag(child.name, tag_) && SameUri(child.ns, ns_))
            ++count;
    return count;
}

Node NodeListBase::Nodes(int index) const
{
    const ChildEntry& item = ItemAt(index);
    return Node(owner_.doc_, owner_.conventions_, item.node, item.ns, item.defaultNs);
}

void NodeListBase::Clear() const
{
    pugi::xml_node n = NextItem(owner_.element_.first_child());
    while (n) {
        pugi::xml_node next = NextItem(n.next_sibling());
        owner_.element_.remove_child(n);
        n = next;
    }
    owner_.doc_->NoteDOMChange();
}

void NodeListBase::Delete(int index) const
{
    const pugi::xml_node item = ItemAt(index).node;
    owner_.element_.remove_child(item);
    owner_.doc_->NoteDOMChange();
}

int NodeListBase::Remove(const Node& node) const
{
    int i = 0;
    for (pugi::xml_node n = NextItem(owner_.element_.first_child()); n; n = NextItem(n.next_sibling()), ++i)
        if (n == node.element_) {
            owner_.element_.remove_child(n);
            owner_.doc_->NoteDOMChange();
            return i;
        }
    return -1;
}

Node NodeListBase::InsertItem(int index) const
{
    if (index == -1)
        return owner_.Create(tag_, ns_, {});
    if (index < -1)
        throw ListIndexError(index);
    int i = 0;
    for (pugi::xml_node n = owner_.element_.first_child(); n; n = n.next_sibling(), ++i)
        if (i == index)
            return owner_.Create(tag_, ns_, n);
    if (i == index)
        return owner_.Create(tag_, ns_, {});
    throw ListIndexError(index);
}

std::string NodeListBase::ItemText(const Node& item) const
{
    pugi::xml_node text = SingleTextNode(item.element_);
    if (!text && owner_.conventions_->emptyTextItem == Conventions::EmptyTextItem::Fail)
        throw NotSingleTextNodeError(item.element_.name());
    return text ? std::string(text.value()) : std::string();
}

NodeListBase::Cursor NodeListBase::First() const
{
    return Cursor(this, NextItem(owner_.element_.first_child()));
}

void NodeListBase::Cursor::Advance()
{
    at_ = list_->NextItem(at_.next_sibling());
}

Node TextList::Add(std::string_view text) const
{
    Node item = AddItem();
    item.SetText(text);
    return item;
}

Node TextList::Insert(int index, std::string_view text) const
{
    Node item = InsertItem(index);
    item.SetText(text);
    return item;
}

} // namespace ne::xml
