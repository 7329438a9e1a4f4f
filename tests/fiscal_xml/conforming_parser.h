#pragma once
// A second opinion on well-formedness: libxml2, a conforming XML parser with
// namespace checks, reads the same bytes.
#include <string_view>

#include <libxml/parser.h>

namespace ne::xml::test {

inline void IgnoreMessage(void*, const char*, ...) {}

// libxml2 also counts a namespace name that is not a valid URI as a namespace
// fault, which the namespace rules leave to applications; the bindings
// compare names only, so only the other namespace faults count here.
struct Faults {
    bool namespaces = false;
    bool ownConversion = false;
};

// libxml2 converts a text declared in another encoding (windows-1252, ...)
// to UTF-8 piece by piece; a long run of multi-byte characters across a
// piece's end comes out cut, and it then refuses its own output as "not
// proper UTF-8". Such a refusal says nothing of the text.
inline void NoteFault(void* userData, xmlErrorPtr error)
{
    const auto context = static_cast<xmlParserCtxtPtr>(userData);
    Faults& faults = *static_cast<Faults*>(context->_private);
    if (error->domain == XML_FROM_NAMESPACE && error->code != XML_WAR_NS_URI && error->code != XML_WAR_NS_URI_RELATIVE)
        faults.namespaces = true;
    if (error->domain == XML_FROM_PARSER && error->code == XML_ERR_INVALID_CHAR && context->input &&
        context->input->buf && context->input->buf->encoder)
        faults.ownConversion = true;
}

enum class Verdict {
    WellFormed, // namespaces included
    Malformed,
    BeyondItsLimits, // nesting deeper than libxml2 goes, and the like
};

// What libxml2 says of `text`.
inline Verdict ConformingParserVerdict(std::string_view text)
{
    // Its encoding converters report to stderr whatever the options say.
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
        return true;
    }();
    (void)quiet;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return Verdict::BeyondItsLimits;
    Faults faults;
    context->_private = &faults;
    context->sax->serror = NoteFault;
    const xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A byte its converter cannot read stops the conversion where it stands,
    // and what came before may still pass as a whole document.
    const bool conversionStopped = context->input && context->input->buf && context->input->buf->error != 0;
    const bool wellFormed = doc && context->wellFormed && !faults.namespaces && !conversionStopped;
    const bool ownLimit =
        context->lastError.code == XML_ERR_INTERNAL_ERROR || faults.ownConversion || conversionStopped;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return wellFormed ? Verdict::WellFormed : ownLimit ? Verdict::BeyondItsLimits : Verdict::Malformed;
}

inline bool ConformingParserAccepts(std::string_view text)
{
    return ConformingParserVerdict(text) == Verdict::WellFormed;
}

} // namespace ne::xml::test
