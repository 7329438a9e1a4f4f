#pragma once
// Whether a received text is well-formed XML (namespaces included), checked
// in one pass before the DOM is built. pugixml builds the DOM fast but lets
// through what a conforming parser refuses (undefined entities, forbidden
// characters, bytes that are not UTF-8, a second root ...), and the importers
// must be able to trust that what binds is what a supplier may send.
#include <string>

namespace ne::xml::detail {

struct CheckedText {
    // Some element name carries a namespace prefix.
    bool prefixedElementNames = false;
};

// Checks UTF-8 text (a leading byte-order mark allowed). Fails with
// XmlParseError at the first fault, line and column counted in the text, and
// with XmlForbiddenConstructError for a document type declaration. The
// scanning loops stop at the string's closing NUL, so they need no bounds
// check of their own.
CheckedText CheckWellFormed(const std::string& utf8);

} // namespace ne::xml::detail
