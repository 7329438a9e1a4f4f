#include "fiscal_xml/engine/document.h"

#include <sstream>

#include "fiscal_xml/engine/errors.h"

namespace ne::xml {

namespace {

const char* ParseStatusText(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_unrecognized_tag: return "marcação não reconhecida";
    case pugi::status_bad_pi: return "instrução de processamento inválida";
    case pugi::status_bad_comment: return "comentário inválido";
    case pugi::status_bad_cdata: return "seção CDATA inválida";
    case pugi::status_bad_doctype: return "declaração de tipo de documento inválida";
    case pugi::status_bad_pcdata: return "texto inválido";
    case pugi::status_bad_start_element: return "tag de abertura inválida";
    case pugi::status_bad_attribute: return "atributo inválido";
    case pugi::status_bad_end_element: return "tag de fechamento inválida";
    case pugi::status_end_element_mismatch: return "tag de fechamento não corresponde à de abertura";
    case pugi::status_append_invalid_root: return "elemento raiz inválido";
    case pugi::status_no_document_element: return "documento sem elemento raiz";
    case pugi::status_out_of_memory: return "memória insuficiente";
    default: return "erro de leitura";
    }
}

// Line and column (1-based, column in characters) of a byte offset.
void LineColumn(std::string_view text, std::size_t offset, int& line, int& column)
{
    if (offset > text.size())
        offset = text.size();
    line = 1;
    column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) { // not a UTF-8 continuation byte
            ++column;
        }
    }
}

// Whether some start or end tag of the text has a prefixed name ("<n:det",
// "</n:det"). A colon inside text, attribute values or comments is told
// apart by what stands before it; a doubtful case answers yes, which only
// costs speed.
bool HasPrefixedElementName(std::string_view text)
{
    const auto isNameChar = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c >= 0x80;
    };
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        std::size_t start = colon;
        while (start > 0 && isNameChar(static_cast<unsigned char>(text[start - 1])))
            --start;
        if (start == colon || start == 0)
            continue;
        if (text[start - 1] == '<' || (text[start - 1] == '/' && start >= 2 && text[start - 2] == '<'))
            return true;
    }
    return false;
}

bool HasDoctype(const pugi::xml_document& dom)
{
    for (pugi::xml_node n = dom.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            return true;
    return false;
}

} // namespace

XmlParseError::XmlParseError(const std::string& reason, int line, int column)
    : XmlError("XML malformado na linha " + std::to_string(line) + ", coluna " + std::to_string(column) +
               ": " + reason),
      line_(line), column_(column)
{
}

XmlSizeLimitError::XmlSizeLimitError(std::size_t size, std::size_t limit)
    : XmlError("Documento XML com " + std::to_string(size) + " bytes excede o limite de " +
               std::to_string(limit) + " bytes")
{
}

NodeNotFoundError::NodeNotFoundError(const std::string& name) : XmlError("Node \"" + name + "\" not found") {}

NotSingleTextNodeError::NotSingleTextNodeError(const std::string& element)
    : XmlError("Element \"" + element + "\" does not contain a single text node")
{
}

ListIndexError::ListIndexError(long long index)
    : XmlError("List index out of bounds (" + std::to_string(index) + ")")
{
}

unsigned ReceivedParseOptions()
{
    return pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol |
           pugi::parse_ws_pcdata_single | pugi::parse_doctype;
}

Document::Document() = default;

Document::Document(std::string receivedXml, ParseLimits limits)
    : received_(std::move(receivedXml)), limits_(limits), isReceived_(true)
{
}

void Document::Activate()
{
    if (active_)
        return;
    if (!isReceived_) {
        active_ = true;
        return;
    }
    if (received_.size() > limits_.maxBytes)
        throw XmlSizeLimitError(received_.size(), limits_.maxBytes);

    const pugi::xml_parse_result result =
        dom_.load_buffer(received_.data(), received_.size(), ReceivedParseOptions(), pugi::encoding_auto);
    if (!result) {
        dom_.reset();
        int line = 0, column = 0;
        LineColumn(received_, static_cast<std::size_t>(result.offset), line, column);
        throw XmlParseError(ParseStatusText(result.status), line, column);
    }
    if (HasDoctype(dom_)) {
        dom_.reset();
        throw XmlForbiddenConstructError("Documento XML com declaração DOCTYPE não é aceito");
    }
    ++shape_; // a new tree: no list position seen before stands
    mayHavePrefixedElements_ = HasPrefixedElementName(received_);
    active_ = true;
}

Document::ListPosition& Document::ListPositionOf(const void* parent, std::string_view tag, std::string_view ns)
{
    ListPosition* oldest = &listPositions_[0];
    for (ListPosition& p : listPositions_) {
        if (p.parent == parent && p.tag == tag && p.ns == ns && p.shape == shape_) {
            p.lastUse = ++listUses_;
            return p;
        }
        if (p.lastUse < oldest->lastUse)
            oldest = &p;
    }
    *oldest = ListPosition{parent, tag, ns, shape_, ++listUses_};
    return *oldest;
}

std::string Document::SerializeDOM() const
{
    std::ostringstream out;
    dom_.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

} // namespace ne::xml
