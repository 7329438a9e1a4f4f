#pragma once
// A fiscal XML document as it was received, with the DOM the bindings read.
//
// The received text is kept byte for byte: reading a binding creates empty
// elements for absent members (the importers rely on that), so the DOM after
// reading is no longer what the supplier sent. Store and export
// ReceivedXML(); SerializeDOM() is the working copy, modified by reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "fiscal_xml/engine/child_index.h"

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
    // size limit, a document type declaration, malformed XML (with line and
    // column) and a text without a document element.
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
    // see the new structure.
    void NoteDOMChange() { ++changes_; ++structure_; }

    // --- for the engine ---
    void NoteValueChange() { ++changes_; }
    std::uint64_t StructureVersion() const { return structure_; }
    detail::ChildIndexCache& ChildIndex() { return childIndex_; }

    // The current DOM as text, including what reads and setters added. Not a
    // substitute for ReceivedXML() when the document is stored or exported.
    std::string SerializeDOM() const;

    pugi::xml_document& DOM() { return dom_; }
    const pugi::xml_document& DOM() const { return dom_; }

private:
    std::string received_;
    ParseLimits limits_;
    pugi::xml_document dom_;
    bool isReceived_ = false;
    bool active_ = false;
    bool autoCreate_ = true;
    std::uint64_t changes_ = 0;
    std::uint64_t structure_ = 0;
    detail::ChildIndexCache childIndex_;
};

// Options pugixml parses received documents with: character references
// expanded, white space inside values kept, an element holding only blanks
// keeps them, no DTD processing (a DOCTYPE is parsed only to be refused).
unsigned ReceivedParseOptions();

} // namespace ne::xml
