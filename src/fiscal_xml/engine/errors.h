#pragma once
// Errors of the fiscal document bindings. Parsing errors are shown to the
// user who picked the file, so they speak Portuguese; the binding errors keep
// the wording the importers have always matched on.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace ne::xml {

class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The received text is not well-formed XML. Line and column (1-based, the
// column in characters) are those an editor shows for the received file.
class XmlParseError : public XmlError {
public:
    XmlParseError(const std::string& reason, int line, int column);
    int line() const { return line_; }
    int column() const { return column_; }

protected:
    struct WholeMessage {};
    XmlParseError(WholeMessage, const std::string& message, int line, int column);

private:
    int line_;
    int column_;
};

// The received text is in a character encoding that is not read, or
// declares one its bytes contradict. Not a fault of the markup: the message
// names the encoding, so the supplier can be asked for another file.
class XmlEncodingError : public XmlParseError {
public:
    XmlEncodingError(const std::string& message, int line, int column)
        : XmlParseError(WholeMessage{}, message, line, column)
    {
    }
};

// The received text is larger than the caller allows.
class XmlSizeLimitError : public XmlError {
public:
    XmlSizeLimitError(std::size_t size, std::size_t limit);
};

// The received text uses a construct that is refused for untrusted input
// (a document type declaration, with its entities).
class XmlForbiddenConstructError : public XmlError {
public:
    using XmlError::XmlError;
};

// The document element is not the one the binding is for (another root tag,
// another namespace: an NF-e handed to the CT-e binding, a bare NFe, ...).
class InterfaceNotSupportedError : public XmlError {
public:
    using XmlError::XmlError;
};

// An absent element or attribute read while automatic node creation is off.
class NodeNotFoundError : public XmlError {
public:
    explicit NodeNotFoundError(const std::string& name);
};

// Text read from or written to an element that holds child elements or more
// than one child node.
class NotSingleTextNodeError : public XmlError {
public:
    explicit NotSingleTextNodeError(const std::string& element);
};

class ListIndexError : public XmlError {
public:
    explicit ListIndexError(long long index);
};

} // namespace ne::xml
