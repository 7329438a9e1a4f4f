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
inline void NoteNamespaceFault(void* userData, xmlErrorPtr error)
{
    if (error->domain == XML_FROM_NAMESPACE && error->code != XML_WAR_NS_URI && error->code != XML_WAR_NS_URI_RELATIVE)
        *static_cast<bool*>(static_cast<xmlParserCtxtPtr>(userData)->_private) = true;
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
    bool namespaceFault = false;
    context->_private = &namespaceFault;
    context->sax->serror = NoteNamespaceFault;
    const xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool wellFormed = doc && context->wellFormed && !namespaceFault;
    const bool ownLimit = context->lastError.code == XML_ERR_INTERNAL_ERROR;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return wellFormed ? Verdict::WellFormed : ownLimit ? Verdict::BeyondItsLimits : Verdict::Malformed;
}

inline bool ConformingParserAccepts(std::string_view text)
{
    return ConformingParserVerdict(text) == Verdict::WellFormed;
}

} // namespace ne::xml::test
