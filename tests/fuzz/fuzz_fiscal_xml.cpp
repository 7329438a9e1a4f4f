// libFuzzer target: untrusted bytes through the parser, both root getters
// and the members the importers read. Only the bindings' own errors may come
// out; anything else (a crash, another exception, a sanitizer report) is a
// finding, and so is a text that the engine and libxml2, a conforming
// parser, judge differently.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conforming_parser.h"
#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procCTe_v200_paths.h"
#include "fiscal_xml/procNFe_v400_paths.h"

namespace {

// Reading a path may fail with the bindings' errors (an element holding
// children where text is expected, an index past the end); nothing else.
template <class Root, class Read>
void ReadAll(const Root& root, Read read, std::initializer_list<const char*> paths)
{
    for (const char* path : paths) {
        try {
            read(root, path);
        } catch (const ne::xml::XmlError&) {
        }
    }
}

void ReadNFe(const std::string& bytes, bool autoCreate)
{
    namespace b = ne::xml::procNFe_v400;
    ne::xml::Document doc(bytes, ne::xml::ParseLimits{1u << 20});
    doc.SetAutoCreate(autoCreate);
    try {
        const b::IXMLTNfeProc root = b::GetnfeProc(doc);
        ReadAll(root, &b::paths::Read,
                {"versao", "NFe/infNFe/Id", "NFe/infNFe/ide/nNF", "NFe/infNFe/ide/dhEmi", "NFe/infNFe/emit/CNPJ",
                 "NFe/infNFe/dest/CNPJ", "NFe/infNFe/dest/CPF", "NFe/infNFe/total/ICMSTot/vNF",
                 "NFe/infNFe/transp/vol#", "NFe/infNFe/cobr/dup/vDup", "protNFe/infProt/cStat",
                 "NFe/Signature/SignedInfo/Reference/Transforms/Transform#"});
        const b::IXMLDetList det = root.NFe().infNFe().det();
        for (const b::IXMLDet& item : det) {
            try {
                item.nItem();
                item.prod().cProd();
                if (item.prod().NVE().Count() > 0)
                    item.prod().NVE().Items(0);
                item.imposto().ICMS().ICMS00().CST();
                item.imposto().ICMS().ICMSSN101().CSOSN();
                item.imposto().PIS().PISAliq().vPIS();
            } catch (const ne::xml::XmlError&) {
            }
        }
        if (det.Count() > 0)
            det.Insert(det.Count() / 2).prod().Set_cProd("x");
        doc.SerializeDOM();
    } catch (const ne::xml::XmlError&) {
    }
}

void ReadCTe(const std::string& bytes)
{
    namespace b = ne::xml::procCTe_v200;
    ne::xml::Document doc(bytes, ne::xml::ParseLimits{1u << 20});
    try {
        const b::IXMLCteProc root = b::GetcteProc(doc);
        ReadAll(root, &b::paths::Read,
                {"versao", "CTe/infCte/Id", "CTe/infCte/ide/dhEmi", "CTe/infCte/emit/CNPJ", "CTe/infCte/dest/CPF",
                 "CTe/infCte/vPrest/Comp#", "CTe/infCte/vPrest/Comp[0]/vComp", "CTe/infCte/imp/ICMS/ICMS90/vCred",
                 "CTe/infCte/infCTeNorm/docAnt/emiDocAnt#", "CTe/infCte/infCTeNorm/infDoc/infNFe[0]/chave",
                 "protCTe/infProt/nProt"});
        if (std::optional<ne::xml::Node> infDoc = root.CTe().infCte().infCTeNorm().FindChild("infDoc"))
            for (const ne::xml::Node& child : infDoc->ChildElements())
                child.XML();
    } catch (const ne::xml::XmlError&) {
    }
}

// Encodings libxml2 reads beyond the engine's, declarations it lets
// contradict the bytes, DTDs and sizes are left out of the comparison.
void CompareWithConformingParser(const std::string& bytes)
{
    ne::xml::Document doc(bytes, ne::xml::ParseLimits{1u << 20});
    bool accepted = false;
    try {
        doc.Activate();
        accepted = true;
    } catch (const ne::xml::XmlEncodingError&) {
        return;
    } catch (const ne::xml::XmlParseError&) {
    } catch (const ne::xml::XmlError&) {
        return;
    }
    const ne::xml::test::Verdict verdict = ne::xml::test::ConformingParserVerdict(bytes);
    if (verdict == ne::xml::test::Verdict::BeyondItsLimits || accepted == (verdict == ne::xml::test::Verdict::WellFormed))
        return;
    // libxml2 takes a NUL byte after the root element for the end of the
    // text; NUL is no XML character, so the engine's refusal stands.
    if (!accepted && bytes.find('\0') != std::string::npos)
        return;
    std::fprintf(stderr, "the engine %s a text that libxml2 %s\n", accepted ? "accepts" : "refuses",
                 accepted ? "refuses" : "accepts");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CompareWithConformingParser(bytes);
    ReadNFe(bytes, true);
    ReadNFe(bytes, false);
    ReadCTe(bytes);
    return 0;
}
