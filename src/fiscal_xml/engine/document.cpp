#include "fiscal_xml/engine/document.h"

#include <algorithm>
#include <sstream>

#include "fiscal_xml/engine/encoding.h"
#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/engine/names.h"
#include "fiscal_xml/engine/well_formed.h"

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

// `text` with its carriage returns as references and, when it is the content
// of a CDATA section, what text must escape escaped.
void AppendWithCarriageReturns(std::string& out, std::string_view text, bool sectionContent)
{
    for (const char c : text) {
        if (c == '\r')
            out += "&#13;";
        else if (sectionContent && c == '&')
            out += "&amp;";
        else if (sectionContent && c == '<')
            out += "&lt;";
        else if (sectionContent && c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

// pugixml writes a carriage return in text as it is, and reading the text
// again turns it into a line feed (or drops it before one): written as a
// character reference it survives. A reference means nothing inside a CDATA
// section, so a section holding one is written as text, which reads the same.
// pugixml escapes '<' in text and values, so "<![CDATA[" in its output always
// opens a section, and it splits "]]>" in section content, so the first "]]>"
// closes it.
std::string KeepCarriageReturns(std::string xml)
{
    if (xml.find('\r') == std::string::npos)
        return xml;
    constexpr std::string_view kOpen = "<![CDATA[", kClose = "]]>";
    std::string out;
    out.reserve(xml.size() + 64);
    std::size_t from = 0;
    while (from < xml.size()) {
        const std::size_t open = std::min(xml.find(kOpen, from), xml.size());
        AppendWithCarriageReturns(out, std::string_view(xml).substr(from, open - from), false);
        if (open == xml.size())
            break;
        const std::size_t content = open + kOpen.size();
        const std::size_t close = std::min(xml.find(kClose, content), xml.size());
        const std::string_view section = std::string_view(xml).substr(content, close - content);
        if (section.find('\r') == std::string_view::npos)
            out.append(xml, open, close + kClose.size() - open);
        else
            AppendWithCarriageReturns(out, section, true);
        from = close + kClose.size();
    }
    return out;
}

} // namespace

XmlParseError::XmlParseError(const std::string& reason, int line, int column)
    : XmlParseError(WholeMessage{},
                    "XML malformado na linha " + std::to_string(line) + ", coluna " + std::to_string(column) + ": " +
                        reason,
                    line, column)
{
}

XmlParseError::XmlParseError(WholeMessage, const std::string& message, int line, int column)
    : XmlError(message), line_(line), column_(column)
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
           pugi::parse_ws_pcdata_single;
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

    std::string decoded;
    const std::string& text = detail::Utf8TextOf(received_, decoded);
    const detail::CheckedText checked = detail::CheckWellFormed(text);
    const pugi::xml_parse_result result =
        dom_.load_buffer(text.data(), text.size(), ReceivedParseOptions(), pugi::encoding_utf8);
    if (!result) { // short of memory: the text passed the stricter check
        dom_.reset();
        throw detail::ParseErrorAt(text, static_cast<std::size_t>(result.offset), ParseStatusText(result.status));
    }
    ForgetListPositions(); // a new tree
    mayHavePrefixedElements_ = checked.prefixedElementNames;
    active_ = true;
}

Document::ListPosition& Document::ListPositionOf(const void* parent, std::string_view tag, std::string_view ns)
{
    // When all slots are taken, the position that is cheapest to find again
    // gives way: a long list read by index keeps its place while the short
    // lists inside each of its items come and go.
    const auto walkSaved = [](const ListPosition& p) { return std::max(p.index, p.count); };
    ListPosition* victim = &listPositions_[0];
    for (ListPosition& p : listPositions_) {
        if (p.parent == parent && p.tag == tag && p.ns == ns) {
            p.lastUse = ++listUses_;
            return p;
        }
        if (!victim->parent)
            continue;
        if (!p.parent || walkSaved(p) < walkSaved(*victim) ||
            (walkSaved(p) == walkSaved(*victim) && p.lastUse < victim->lastUse))
            victim = &p;
    }
    *victim = ListPosition{parent, tag, ns, ++listUses_};
    return *victim;
}

void Document::NoteElementAdded(const void* parent, std::string_view tag, std::string_view ns, bool appended)
{
    ++changes_;
    for (ListPosition& p : listPositions_) {
        if (p.parent != parent)
            continue;
        if (!appended) {
            p = ListPosition{}; // the items after it moved
        } else if (p.count >= 0 && p.tag == tag && detail::SameUri(p.ns, ns)) {
            ++p.count; // a new last item; the items before it stay where they were
        }
    }
}

std::string Document::SerializeDOM() const
{
    std::ostringstream out;
    dom_.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return KeepCarriageReturns(out.str());
}

} // namespace ne::xml
