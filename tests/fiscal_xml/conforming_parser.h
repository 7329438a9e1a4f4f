#pragma once
// A second opinion on well-formedness: libxml2, a conforming XML parser with
// namespace checks, reads the same bytes.
#include <string_view>

#include <libxml/parser.h>

namespace ne::xml::test {

inline void IgnoreMessage(void*, const char*, ...) {}

// Whether libxml2 reads `text` as well-formed, namespace-well-formed XML.
inline bool ConformingParserAccepts(std::string_view text)
{
    // Its encoding converters report to stderr whatever the options say.
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
        return true;
    }();
    (void)quiet;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return false;
    const xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool accepted = doc && context->wellFormed && context->nsWellFormed;
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return accepted;
}

} // namespace ne::xml::test
