/*
 * Finds, reads, creates and removes elements directly in the pugixml tree. BindRoot makes the
 * first Node of a document, and further ones come from Wrap or ParentNode, which work out the
 * namespaces in scope. Member reads and writes look the child up with FindElement and fall back on
 * Create when automatic creation is on. Lists use the same matching rules and share, through the
 * Document, a remembered position and count for a parent, tag and namespace. Changes made here are
 * therefore reported to the Document after the tree is altered.
 */
#include "fiscal_xml/engine/node.h"

#include <cstring>
#include <sstream>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/engine/names.h"

namespace ne::xml {

namespace {

using detail::HasTag;
using detail::NamespacesOf;
using detail::SameUri;

std::string_view LocalPart(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// For matching, where the child's own default namespace is of no interest; Wrap keeps both.
std::string_view NamespaceOfChild(pugi::xml_node child, std::string_view parentDefaultNs)
{
    std::string_view ns, defaultNs;
    NamespacesOf(child, parentDefaultNs, ns, defaultNs);
    return ns;
}

// The next element among `node` and its following siblings (null when none).
// pugixml's node tests are out-of-line calls, so the type is asked once per node.
pugi::xml_node ElementFrom(pugi::xml_node node)
{
    // The loop ends without a separate check, because the sibling after the last node is a null
    // handle, whose type is node_null.
    for (;;) {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element || type == pugi::node_null)
            return node;
        node = node.next_sibling();
    }
}

// The single text node of an element, null when it has no child nodes;
// fails for anything else.
pugi::xml_node SingleTextNode(pugi::xml_node element)
{
    const pugi::xml_node first = element.first_child();
    const pugi::xml_node_type type = first.type();
    if (type == pugi::node_null)
        return {};
    // A second child node of whatever type is refused, so text followed by a CDATA section fails
    // too instead of being read in part.
    if ((type != pugi::node_pcdata && type != pugi::node_cdata) || first.next_sibling().type() != pugi::node_null)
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

// Makes the same test as SingleTextNode but answers false where that one throws, so it can be
// asked before Text or SetText.
bool Node::IsTextElement() const
{
    const pugi::xml_node first = element_.first_child();
    return !first || ((first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) && !first.next_sibling());
}

std::string Node::Text() const
{
    pugi::xml_node text = SingleTextNode(element_);
    return text ? std::string(text.value()) : std::string();
}

void Node::SetText(std::string_view text) const
{
    // An existing node is reused, so a CDATA section stays one when its text is replaced. An
    // element with child elements throws here, before anything is changed.
    pugi::xml_node node = SingleTextNode(element_);
    if (!node)
        node = element_.append_child(pugi::node_pcdata);
    // The copy supplies the terminating null that a string_view does not promise and set_value
    // needs.
    node.set_value(std::string(text).c_str());
    doc_->NoteValueChange();
}

std::string Node::XML() const
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks. Namespace declarations made on ancestors are
    // not repeated in the output.
    element_.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// The child must be a direct child of this element, since this element's default namespace is
// taken as the one it inherits.
Node Node::Wrap(pugi::xml_node child) const
{
    std::string_view ns, defaultNs;
    NamespacesOf(child, defaultNs_, ns, defaultNs);
    return Node(doc_, conventions_, child, ns, defaultNs);
}

pugi::xml_node Node::FindElement(const char* tag, std::string_view namespaceUri) const
{
    if (!doc_->MayHavePrefixedElements()) {
        // Only exact (unprefixed) names can match: pugixml's own search by
        // name is the fast path, and a child's namespace is its own default
        // declaration or its parent's.
        for (pugi::xml_node child = element_.child(tag); child; child = child.next_sibling(tag)) {
            const pugi::xml_attribute declaration = child.attribute("xmlns");
            if (SameUri(declaration ? std::string_view(declaration.value()) : defaultNs_, namespaceUri))
                return child;
        }
        return {};
    }
    // With prefixes possible, the names have to be compared one by one: a prefixed element matches
    // by its local name, and its prefix is then resolved to a namespace.
    for (pugi::xml_node child = ElementFrom(element_.first_child()); child; child = ElementFrom(child.next_sibling()))
        if (HasTag(child.name(), tag) && SameUri(NamespaceOfChild(child, defaultNs_), namespaceUri))
            return child;
    return {};
}

std::optional<Node> Node::Find(const char* tag, std::string_view namespaceUri) const
{
    if (const pugi::xml_node child = FindElement(tag, namespaceUri))
        return Wrap(child);
    return std::nullopt;
}

// Picks the shortest name that puts the child in the wanted namespace. Under a parent p:a whose
// prefix is bound to the namespace, a child b becomes p:b; if the namespace is already the
// default, it is plain b; otherwise it is b with its own xmlns.
Node Node::Create(const char* tag, std::string_view namespaceUri, pugi::xml_node before) const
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
    // The last argument tells whether the element was appended at the end or inserted before a
    // sibling.
    doc_->NoteElementAdded(element_.internal_object(), tag, namespaceUri, !before);
    // Wrapping has to follow the xmlns declaration, because the namespaces are read back from the
    // new element.
    return Wrap(child);
}

Node Node::FindOrCreate(const char* tag, std::string_view namespaceUri) const
{
    if (std::optional<Node> found = Find(tag, namespaceUri))
        return *found;
    if (!AutoCreate())
        throw NodeNotFoundError(std::string(tag));
    return Create(tag, namespaceUri, {});
}

std::optional<Node> Node::FindChild(std::string_view tag) const
{
    // The temporary string lives until the whole call has returned, so the pointer stays valid
    // during the search.
    return Find(std::string(tag).c_str(), ns_);
}

Node Node::ChildNode(std::string_view tag) const
{
    return FindOrCreate(std::string(tag).c_str(), ns_);
}

std::string Node::ChildValue(std::string_view tag) const
{
    return ChildNode(tag).Text();
}

// Reads the text straight from the found element, without building a Node for it. A missing child
// is created empty or reported, as in FindOrCreate.
std::string Node::TextMember(const char* tag) const
{
    if (const pugi::xml_node child = FindElement(tag, ns_)) {
        const pugi::xml_node text = SingleTextNode(child);
        return text ? std::string(text.value()) : std::string();
    }
    if (!AutoCreate())
        throw NodeNotFoundError(std::string(tag));
    Create(tag, ns_, {});
    return {};
}

// With automatic creation off, writing an absent member fails with NodeNotFoundError, just as
// reading it does.
void Node::SetTextMember(const char* tag, std::string_view value) const
{
    FindOrCreate(tag, ns_).SetText(value);
}

std::vector<Node> Node::ChildElements() const
{
    std::vector<Node> result;
    for (pugi::xml_node child = ElementFrom(element_.first_child()); child; child = ElementFrom(child.next_sibling()))
        result.push_back(Wrap(child));
    return result;
}

// The document element has no parent Node, because the DOM node above it is not an element.
std::optional<Node> Node::ParentNode() const
{
    pugi::xml_node parent = element_.parent();
    if (!parent || parent.type() != pugi::node_element)
        return std::nullopt;
    std::string_view ns, defaultNs;
    // The parent's own scope is found from its ancestors.
    std::string_view outerDefault;
    // Stops at the nearest xmlns above the parent; the parent's own declaration is applied
    // afterwards by NamespacesOf.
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
            // The sibling inherits its default namespace from the parent. This node's own default
            // would be wrong if the node carries an xmlns, so the wrapping goes through the
            // parent.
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
    return AttributeMember(std::string(name).c_str());
}

std::string Node::AttributeMember(const char* name) const
{
    if (pugi::xml_attribute a = element_.attribute(name))
        return a.value();
    // Checked before the layout's convention, so with automatic creation off an absent attribute
    // fails even where the convention is to read it as empty.
    if (!AutoCreate())
        throw NodeNotFoundError(name);
    if (conventions_->absentAttribute == Conventions::AbsentAttribute::CreateEmpty) {
        element_.append_attribute(name);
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
    // A namespace declaration changes what every lookup below matches.
    if (key == "xmlns" || key.rfind("xmlns:", 0) == 0)
        doc_->NoteDOMChange();
    else
        doc_->NoteValueChange();
}

Node Node::BindRoot(Document& doc, const RootBinding& binding)
{
    // Must come before the DOM is used, since the test for a missing root below relies on the
    // document being loaded.
    doc.Activate();
    pugi::xml_node root = doc.DOM().document_element();
    if (!root) {
        // A new document: its root is created in the binding's namespace.
        root = doc.DOM().append_child(std::string(binding.tag).c_str());
        root.append_attribute("xmlns").set_value(std::string(binding.namespaceUri).c_str());
        doc.NoteElementAdded(doc.DOM().internal_object(), binding.tag, binding.namespaceUri, true);
    }
    std::string_view ns, defaultNs;
    // Nothing lies above the root, so the inherited default namespace is empty.
    NamespacesOf(root, {}, ns, defaultNs);
    // The tag must match exactly, including case, while any prefix is ignored and the namespace is
    // compared without regard to ASCII case. A root just created above passes the same test.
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
    for (pugi::xml_node n = ElementFrom(from); n; n = ElementFrom(n.next_sibling()))
        if (HasTag(n.name(), tag_) && SameUri(NamespaceOfChild(n, owner_.defaultNs_), ns_))
            return n;
    return {};
}

// Resumes from the remembered item when it is not past the wanted index, so a loop over rising
// indexes takes one step per item. After item 4, asking for 5 moves on once, while asking for 2
// starts again at the first item.
pugi::xml_node NodeListBase::ItemAt(int index) const
{
    if (index < 0)
        throw ListIndexError(index);
    Document::ListPosition& last = owner_.doc_->ListPositionOf(owner_.element_.internal_object(), tag_, ns_);
    int i = 0;
    pugi::xml_node n;
    if (last.index >= 0 && last.index <= index) {
        i = last.index;
        n = last.item;
    } else {
        n = NextItem(owner_.element_.first_child());
    }
    for (; n && i < index; ++i)
        n = NextItem(n.next_sibling());
    // Thrown before the position is updated, so a failed lookup leaves the remembered item as it
    // was.
    if (!n)
        throw ListIndexError(index);
    last.index = index;
    last.item = n;
    return n;
}

int NodeListBase::Count() const
{
    Document::ListPosition& last = owner_.doc_->ListPositionOf(owner_.element_.internal_object(), tag_, ns_);
    // A negative count means that it is not known yet; zero is a valid remembered result.
    if (last.count >= 0)
        return last.count;
    int count = 0;
    for (pugi::xml_node n = NextItem(owner_.element_.first_child()); n; n = NextItem(n.next_sibling()))
        ++count;
    last.count = count;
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
        // The following item must be found before the removal, as a removed node no longer leads
        // to its siblings.
        pugi::xml_node next = NextItem(n.next_sibling());
        owner_.element_.remove_child(n);
        n = next;
    }
    owner_.doc_->NoteElementsRemoved();
}

void NodeListBase::Delete(int index) const
{
    // An index out of range throws here, before anything is removed.
    const pugi::xml_node item = ItemAt(index);
    owner_.element_.remove_child(item);
    owner_.doc_->NoteElementsRemoved();
}

int NodeListBase::Remove(const Node& node) const
{
    int i = 0;
    // Compares DOM handles, not content: an equal-looking item elsewhere is not a match. When
    // nothing matches, the document is left unchanged.
    for (pugi::xml_node n = NextItem(owner_.element_.first_child()); n; n = NextItem(n.next_sibling()), ++i)
        if (n == node.element_) {
            owner_.element_.remove_child(n);
            owner_.doc_->NoteElementsRemoved();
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
    // Counts child nodes of all kinds, not list items. With the children ide, det and det, index 1
    // inserts before the first det, index 3 equals the number of nodes and appends, and index 4
    // throws.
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
    // An item present but without a text node is an error or an empty text, depending on the
    // layout's convention.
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
    // After the last item the handle becomes null, which is what the end iterator holds, so the
    // two compare equal.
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
    // The index is a position among the parent's child nodes, as in InsertItem, and so can differ
    // from the index Items takes.
    Node item = InsertItem(index);
    item.SetText(text);
    return item;
}

} // namespace ne::xml
