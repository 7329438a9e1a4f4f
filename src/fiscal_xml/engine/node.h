#pragma once
// The binding engine: typed views over the elements of a fiscal document.
//
// A Node is a small value (document, element, namespace) that reads and
// writes the DOM on every call and keeps no element data. Generated layout
// bindings derive one class per element type from it and call the protected
// member operations with their tags. The rules:
// - a child is found by tag (exact; the local name of a prefixed element
//   counts) in the namespace of its parent, namespace URIs compared without
//   regard to ASCII case; an element of the tag in another namespace is not
//   the member;
// - values are the document's text, unchanged; nothing is converted;
// - an absent member read with automatic node creation on is appended, empty,
//   as the parent's last child and reads as empty text or an empty node; with
//   it off the read fails with NodeNotFoundError.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "fiscal_xml/engine/document.h"

namespace ne::xml {

// Reading rules in which the layouts' bindings differ. Each layout table
// names its own; the engine follows what it is given.
struct Conventions {
    enum class AbsentAttribute {
        CreateEmpty, // the attribute is added, empty, and reads as empty text
        ReadEmpty,   // reads as empty text, the element is left untouched
    };
    enum class EmptyTextItem {
        ReadEmpty, // an item of a text list without text reads as empty text
        Fail,      // ... fails with NotSingleTextNodeError
    };
    AbsentAttribute absentAttribute = AbsentAttribute::CreateEmpty;
    EmptyTextItem emptyTextItem = EmptyTextItem::ReadEmpty;
};

// What a root getter binds: the document element's tag and namespace.
struct RootBinding {
    std::string_view tag;
    std::string_view namespaceUri;
    const Conventions* conventions;
};

class Node {
public:
    Node() = default;

    bool IsNull() const { return !element_; }

    // --- plain DOM access, for what a binding does not expose ---
    // Whoever adds or removes elements through it calls
    // OwnerDocument().NoteDOMChange() afterwards.
    pugi::xml_node DOMNode() const { return element_; }
    Document& OwnerDocument() const { return *doc_; }
    std::string_view NodeName() const { return element_.name(); }
    std::string_view LocalName() const;
    std::string_view Prefix() const;
    std::string_view NamespaceURI() const { return ns_; }
    bool HasChildNodes() const { return !element_.first_child().empty(); }
    // An element whose content is one text or CDATA node (or nothing).
    bool IsTextElement() const;
    // The element's text: its single text or CDATA node, empty when it has
    // no child nodes; fails for an element with children.
    std::string Text() const;
    void SetText(std::string_view text) const;
    // The element and its content as XML text.
    std::string XML() const;

    // The first child element of the tag in this element's namespace, or
    // nothing; never creates it.
    std::optional<Node> FindChild(std::string_view tag) const;
    // The same, but an absent child follows the automatic creation rule.
    Node ChildNode(std::string_view tag) const;
    // The text of ChildNode(tag).
    std::string ChildValue(std::string_view tag) const;
    // Child elements in document order, whatever their tag or namespace.
    std::vector<Node> ChildElements() const;
    std::optional<Node> ParentNode() const;
    std::optional<Node> NextSibling() const { return Sibling(true); }
    std::optional<Node> PreviousSibling() const { return Sibling(false); }

    bool HasAttribute(std::string_view name) const;
    // The attribute's text; an absent attribute follows the layout's rule.
    std::string AttributeText(std::string_view name) const;
    void SetAttribute(std::string_view name, std::string_view value) const;

    // The document element of `doc` bound as `binding`: parses the document
    // if needed, creates the root of a new document, and refuses a root of
    // another tag or namespace with InterfaceNotSupportedError.
    static Node BindRoot(Document& doc, const RootBinding& binding);

protected:
    // --- member operations of the generated bindings ---
    // (Tags and names are the bindings' string literals.)
    std::string TextMember(const char* tag) const;
    void SetTextMember(const char* tag, std::string_view value) const;
    std::string AttributeMember(const char* name) const;
    void SetAttributeMember(const char* name, std::string_view value) const { SetAttribute(name, value); }
    // A complex child in this element's namespace, or in `namespaceUri`.
    Node ChildMember(const char* tag) const { return FindOrCreate(tag, ns_); }
    Node ChildMember(const char* tag, std::string_view namespaceUri) const { return FindOrCreate(tag, namespaceUri); }

private:
    friend class NodeListBase;

    Node(Document* doc, const Conventions* conventions, pugi::xml_node element, std::string_view ns,
         std::string_view defaultNs)
        : doc_(doc), conventions_(conventions), element_(element), ns_(ns), defaultNs_(defaultNs)
    {
    }

    std::optional<Node> Sibling(bool next) const;
    // The child element `child` (of this element) as a Node.
    Node Wrap(pugi::xml_node child) const;
    std::optional<Node> Find(const char* tag, std::string_view namespaceUri) const;
    // The first child element of the tag in the namespace (null when none).
    pugi::xml_node FindElement(const char* tag, std::string_view namespaceUri) const;
    Node FindOrCreate(const char* tag, std::string_view namespaceUri) const;
    // A new child element of the tag in the namespace, before `before` (null: appended).
    Node Create(const char* tag, std::string_view namespaceUri, pugi::xml_node before) const;
    bool AutoCreate() const { return doc_->AutoCreate(); }

    Document* doc_ = nullptr;
    const Conventions* conventions_ = nullptr;
    // A handle: writing through it changes the document, not this Node.
    mutable pugi::xml_node element_;
    std::string_view ns_;        // this element's namespace URI
    std::string_view defaultNs_; // the default namespace in scope inside it
};

// The children of one tag under a parent element, in document order. The
// list reads the DOM on every call, so it follows later changes.
class NodeListBase {
public:
    NodeListBase(const Node& owner, const char* tag) : owner_(owner), tag_(tag), ns_(owner.ns_) {}

    int Count() const;
    // The index-th item as a plain node; ListIndexError outside 0..Count()-1.
    Node Nodes(int index) const;
    void Clear() const;
    void Delete(int index) const;
    // Removes the node from the list; its former index, -1 when not an item.
    int Remove(const Node& node) const;

    const Node& Owner() const { return owner_; }
    std::string_view ItemTag() const { return tag_; }

protected:
    Node AddItem() const { return InsertItem(-1); }
    // A new item at `index` among all child nodes of the parent (-1 appends).
    Node InsertItem(int index) const;
    std::string ItemText(const Node& item) const;

    // Forward iteration over the items.
    class Cursor {
    public:
        Cursor() = default;
        Cursor(const NodeListBase* list, pugi::xml_node at) : list_(list), at_(at) {}
        Node Current() const { return list_->WrapItem(at_); }
        void Advance();
        bool operator==(const Cursor& other) const { return at_ == other.at_; }

    private:
        const NodeListBase* list_ = nullptr;
        pugi::xml_node at_;
    };
    Cursor First() const;

private:
    Node WrapItem(pugi::xml_node item) const { return owner_.Wrap(item); }
    pugi::xml_node NextItem(pugi::xml_node from) const;
    pugi::xml_node ItemAt(int index) const;

    Node owner_;
    const char* tag_;
    std::string_view ns_;
};

// A list of items bound as element type T.
template <class T>
class NodeList : public NodeListBase {
public:
    using NodeListBase::NodeListBase;

    T Add() const { return T(AddItem()); }
    T Insert(int index) const { return T(InsertItem(index)); }
    T Items(int index) const { return T(Nodes(index)); }
    T operator[](int index) const { return Items(index); }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;
        iterator() = default;
        explicit iterator(Cursor c) : c_(c) {}
        T operator*() const { return T(c_.Current()); }
        iterator& operator++() { c_.Advance(); return *this; }
        iterator operator++(int) { iterator old = *this; c_.Advance(); return old; }
        bool operator==(const iterator& other) const { return c_ == other.c_; }

    private:
        Cursor c_;
    };
    iterator begin() const { return iterator(First()); }
    iterator end() const { return iterator(Cursor(this, {})); }
};

// A list of text items (a repeated simple element such as NVE): items are
// plain nodes, read as their text.
class TextList : public NodeListBase {
public:
    using NodeListBase::NodeListBase;

    Node Add(std::string_view text) const;
    Node Insert(int index, std::string_view text) const;
    std::string Items(int index) const { return ItemText(Nodes(index)); }
    std::string operator[](int index) const { return Items(index); }
};

} // namespace ne::xml
