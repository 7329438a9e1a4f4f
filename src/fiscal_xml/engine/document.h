#pragma once
// A fiscal XML document as it was received, with the DOM the bindings read.
//
// The received text is kept byte for byte: reading a binding creates empty
// elements for absent members (the importers rely on that), so the DOM after
// reading is no longer what the supplier sent. Store and export
// ReceivedXML(); SerializeDOM() is the working copy, modified by reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace ne::xml {

struct ParseLimits {
    // Processed NF-e with thousands of items stay far below this.
    std::size_t maxBytes = 64u * 1024u * 1024u;
};

class Document {
public:
    // A new document with no text: the first root getter creates its root
    // element, so a document can be written from scratch.
    Document();
    // A received document. Parsing waits for Activate() or the first root
    // getter; an empty text then fails like any text without a root.
    explicit Document(std::string receivedXml, ParseLimits limits = {});

    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The text exactly as received (empty for a new document).
    const std::string& ReceivedXML() const { return received_; }
    bool IsReceived() const { return isReceived_; }

    // Parses the received text when not done yet. Refuses a text over the
    // size limit, one in an encoding that is not read (XmlEncodingError), a
    // document type declaration, and text that is not well-formed XML (with
    // line and column), a text without a document element included. UTF-8,
    // UTF-16, ISO-8859-1 and windows-1252 text is read; the DOM holds UTF-8.
    void Activate();
    bool Active() const { return active_; }

    // Reading an absent member creates it, empty (on by default, as the
    // importers read); when off, such a read fails with NodeNotFoundError.
    bool AutoCreate() const { return autoCreate_; }
    void SetAutoCreate(bool on) { autoCreate_ = on; }

    // True once a read, a setter or a list operation changed the DOM.
    bool DOMChanged() const { return changes_ != 0; }
    // Code that changes the DOM directly (through DOM() or a node's
    // DOMNode()) must call this afterwards, so that the bindings' lookups
    // do not rely on what they saw before.
    void NoteDOMChange()
    {
        ++changes_;
        ForgetListPositions();
        mayHavePrefixedElements_ = true;
    }

    // --- for the engine ---
    // An element of `tag` in namespace `ns` was added under `parent`, as its
    // last child (`appended`) or before another. Only the lists of that
    // parent change: reading an absent member inside an item leaves the
    // positions of the item lists standing.
    void NoteElementAdded(const void* parent, std::string_view tag, std::string_view ns, bool appended);
    // Elements were removed: a removed element's memory may come back as a
    // new one, so no remembered position is safe.
    void NoteElementsRemoved()
    {
        ++changes_;
        ForgetListPositions();
    }
    // A value (text, attribute) changed.
    void NoteValueChange() { ++changes_; }
    // Some element name carries a namespace prefix, so lookups must compare
    // local names too (false for the usual fiscal documents, which use a
    // default namespace only).
    bool MayHavePrefixedElements() const { return mayHavePrefixedElements_; }

    // Where the walks of the lists read last stood, so that reading items
    // 0, 1, 2 ... by index does not walk a list from its start for each item.
    struct ListPosition {
        const void* parent = nullptr; // null: a free slot
        std::string_view tag;
        std::string_view ns;
        std::uint64_t lastUse = 0;
        int index = -1; // of `item`, -1: none yet
        pugi::xml_node item;
        int count = -1; // -1: not counted yet
    };
    // The position of the list `tag` in namespace `ns` under `parent`, a new
    // one when the list was not walked since its last change.
    ListPosition& ListPositionOf(const void* parent, std::string_view tag, std::string_view ns);

    // The current DOM as UTF-8 text, including what reads and setters added;
    // read again it gives the same DOM. Not a substitute for ReceivedXML()
    // when the document is stored or exported.
    std::string SerializeDOM() const;

    pugi::xml_document& DOM() { return dom_; }
    const pugi::xml_document& DOM() const { return dom_; }

private:
    void ForgetListPositions() { listPositions_.fill(ListPosition{}); }

    std::string received_;
    ParseLimits limits_;
    pugi::xml_document dom_;
    bool isReceived_ = false;
    bool active_ = false;
    bool autoCreate_ = true;

    std::uint64_t changes_ = 0;
    bool mayHavePrefixedElements_ = false;
    // The importers walk the items while counting and reading the lists of
    // each item (NVE, detExport, rastro, arma ...): a slot for the item list
    // and enough for those.
    std::array<ListPosition, 8> listPositions_;
    std::uint64_t listUses_ = 0;
};

// Options pugixml parses received documents with: character references
// expanded, white space inside values kept, an element holding only blanks
// keeps them (a DOCTYPE never reaches it: the check refuses it first).
unsigned ReceivedParseOptions();

} // namespace ne::xml
