#pragma once
// The character encodings fiscal documents arrive in. Suppliers' systems and
// mailboxes send UTF-8 (with or without a byte-order mark), UTF-16 from some
// Windows tools and ISO-8859-1 or windows-1252 from older issuers; the engine
// reads all of them as UTF-8 and refuses any other.
#include <cstddef>
#include <string>
#include <string_view>

#include "fiscal_xml/engine/errors.h"

namespace ne::xml::detail {

// The received text as UTF-8: the text itself when it is UTF-8 (or US-ASCII)
// already, or else its decoded copy, kept in `decoded`. Fails with
// XmlEncodingError for an encoding that is not read or a declaration that
// contradicts the bytes, and with XmlParseError for bytes invalid in the
// encoding. A UTF-8 text is not checked here: the well-formedness check does
// that in its own pass.
const std::string& Utf8TextOf(const std::string& received, std::string& decoded);

// Line and column (1-based; the column counts characters) of a byte offset of
// UTF-8 text, as a text editor shows them: a leading byte-order mark is no
// character, and CR LF, CR and LF each end a line.
void LineColumn(std::string_view utf8, std::size_t offset, int& line, int& column);

// The parse error `reason` at a byte offset of UTF-8 text.
XmlParseError ParseErrorAt(std::string_view utf8, std::size_t offset, const std::string& reason);

} // namespace ne::xml::detail
