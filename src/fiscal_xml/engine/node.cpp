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

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

std::string_view LocalPart(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The namespace bound to `prefix` at `element`, looking up the ancestors.
std::string_view ResolvePrefix(pugi::xml_node element, std::string_view prefix)
{
    if (prefix == "xml")
        return kXmlNamespace;
    std::string attributeName = "xmlns:";
    attributeName.append(prefix);
    for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attributeName.c_str()))
            return a.value();
    return {};
}

// Namespace URI and default namespace in scope of `element`, whose parent
// has `parentDefaultNs` as its default namespace in scope.
void NamespacesOf(pugi::xml_node element, std::string_view parentDefaultNs, std::string_view& ns,
                  std::string_view& defaultNs)
{
    defaultNs = parentDefaultNs;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(a.name(), "xmlns") == 0) {
            defaultNs = a.value();
            break;
        }
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    ns = colon ? ResolvePrefix(element, std::string_view(name, static_cast<std::size_t>(colon - name))) : defaultNs;
}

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
    doc_->NoteDOMChange();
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
    return child.type() == pugi::node_element && LocalPart(child.name()) == tag &&
           SameUri(NamespaceOfChild(child, defaultNs_), namespaceUri);
}

std::optional<Node> Node::Find(std::string_view tag, std::string_view namespaceUri) const
{
    for (pugi::xml_node child = element_.first_child(); child; child = child.next_sibling())
        if (Matches(child, tag, namespaceUri))
            return Wrap(child);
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
    doc_->NoteDOMChange();
    return Wrap(child);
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
    for (pugi::xml_node child = element_.first_child(); child; child = child.next_sibling())
        if (Matches(child, tag, ns_)) {
            pugi::xml_node text = SingleTextNode(child);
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
    for (pugi::xml_node child = element_.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            result.push_back(Wrap(child));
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

std::optional<Node> Node::NextSibling() const
{
    for (pugi::xml_node n = element_.next_sibling(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return ParentNode() ? ParentNode()->Wrap(n) : std::optional<Node>();
    return std::nullopt;
}

std::optional<Node> Node::PreviousSibling() const
{
    for (pugi::xml_node n = element_.previous_sibling(); n; n = n.previous_sibling())
        if (n.type() == pugi::node_element)
            return ParentNode() ? ParentNode()->Wrap(n) : std::optional<Node>();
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
        doc_->NoteDOMChange();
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

pugi::xml_node NodeListBase::ItemAt(int index) const
{
    if (index >= 0) {
        int i = 0;
        for (pugi::xml_node n = NextItem(owner_.element_.first_child()); n; n = NextItem(n.next_sibling()), ++i)
            if (i == index)
                return n;
    }
    throw ListIndexError(index);
}

int NodeListBase::Count() const
{
    int count = 0;
    for (pugi::xml_node n = NextItem(owner_.element_.first_child()); n; n = NextItem(n.next_sibling()))
        ++count;
    return count;
}

Node NodeListBase::Nodes(int index) const
{
    return owner_.Wrap(ItemAt(index));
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
    owner_.element_.remove_child(ItemAt(index));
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
