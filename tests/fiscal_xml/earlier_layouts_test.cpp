// The earlier layouts' bindings across layouts: a document of one NF-e
// layout read through the other's binding, and the errors of bad input.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procCTe_v104_paths.h"
#include "fiscal_xml/procNFe_v200_paths.h"
#include "fiscal_xml/procNFe_v310_paths.h"
#include "member_table.h"

namespace v200 = ne::xml::procNFe_v200;
namespace v310 = ne::xml::procNFe_v310;
namespace v104 = ne::xml::procCTe_v104;
using ne::xml::Document;
using ne::xml::test::ExpectMembers;
using ne::xml::test::Fixture;
using ne::xml::test::Sample;

namespace {

using ne::xml::test::MemberText;

// Members that both NF-e layouts bind under the same path, with the texts
// of the 3.10 fixture and of the real 2.00 document.
const std::vector<MemberText> kSharedOf310Fixture = {
    {"versao", "3.10"},
    {"NFe/infNFe/Id", "NFe35160612345678000195550010000045671000045678"},
    {"NFe/infNFe/ide/nNF", "4567"},
    {"NFe/infNFe/ide/dhEmi", "2016-06-20T14:05:00-03:00"},
    {"NFe/infNFe/ide/NFref#", "2"},
    {"NFe/infNFe/emit/CPF", "11122233396"},
    {"NFe/infNFe/dest/CNPJ", "98765432000198"},
    {"NFe/infNFe/det#", "3"},
    {"NFe/infNFe/det[1]/prod/vProd", "420.00"},
    {"NFe/infNFe/det[1]/prod/med[1]/nLote", "V16-002"},
    {"NFe/infNFe/det[1]/imposto/ICMS/ICMS20/vICMS", "33.60"},
    {"NFe/infNFe/det[1]/imposto/IPI/IPITrib/vIPI", "21.00"},
    {"NFe/infNFe/det[0]/imposto/PIS/PISOutr/vPIS", "0.15"},
    {"NFe/infNFe/total/ICMSTot/vNF", "760.10"},
    {"NFe/infNFe/transp/vol[1]/pesoB", "3.000"},
    {"NFe/infNFe/cobr/dup/vDup", "253.36"},
    {"protNFe/infProt/nProt", "135160000045678"},
};
// Indexes in a path start at 0 and a trailing # asks for the count, so with det# at 3 the entries
// under det[2] read the last item.
const std::vector<MemberText> kSharedOf200Sample = {
    {"versao", "2.00"},
    {"NFe/infNFe/ide/nNF", "866051"},
    {"NFe/infNFe/ide/dhEmi", ""}, // dEmi in the document, bound by neither
    {"NFe/infNFe/emit/CNPJ", "12323434322222"},
    {"NFe/infNFe/det#", "3"},
    {"NFe/infNFe/det[2]/prod/vProd", "48.98"},
    {"NFe/infNFe/det[2]/imposto/IPI/IPITrib/vIPI", "0.00"},
    {"NFe/infNFe/total/ICMSTot/vNF", "117.87"},
    {"NFe/infNFe/cobr/dup/nDup", "0000866051"},
    {"protNFe/infProt/nProt", "143140167232193"},
};

} // namespace

TEST(EarlierNFeLayouts, EachBindingReadsTheMembersBothLayoutsShare)
{
    // Each text is held by value, while the expected members are pointed to; those lists have
    // namespace scope and outlive the loop.
    const std::pair<std::string, const std::vector<MemberText>*> documents[] = {
        {Fixture("nfe-3.10-three-items.xml"), &kSharedOf310Fixture},
        {Sample("nfe-2.00.xml"), &kSharedOf200Sample},
    };
    for (const auto& [xml, shared] : documents) {
        // The first entry of both lists is versao, so a failure is labelled "3.10" or "2.00". Keep
        // versao first in the lists, or the label loses its meaning.
        SCOPED_TRACE(shared->front().text);
        // Both bindings get the same text and the same expectations, so a path that one of them
        // resolves differently shows up as a failure of that call alone.
        ExpectMembers(xml, &v310::GetnfeProc, &v310::paths::Read, *shared);
        ExpectMembers(xml, &v200::GetnfeProc, &v200::paths::Read, *shared);
    }
}

TEST(EarlierNFeLayouts, ThreeTenReadWithTheTwoHundredBinding)
{
    // The binding checks no version: versao tells the caller the document
    // is of another layout. Members of 3.10 only are not reached; members
    // of 2.00 only read empty; nothing read is taken from another element.
    const std::string xml = Fixture("nfe-3.10-three-items.xml");
    ExpectMembers(xml, &v200::GetnfeProc, &v200::paths::Read, {
        {"versao", "3.10"},
        {"NFe/infNFe/ide/dSaiEnt", ""},
        {"NFe/infNFe/ide/hSaiEnt", ""},
        {"NFe/infNFe/det[0]/imposto/ISSQN/cSitTrib", ""},
        {"NFe/infNFe/exporta/UFEmbarq", ""},
        {"NFe/infNFe/infAdic/procRef#", "2"}, // a list in 2.00, the first only in 3.10
        {"NFe/infNFe/infAdic/procRef[1]/nProc", "PROC-2"},
        {"NFe/infNFe/total/ICMSTot/vST", "0.00"},
    });
    // Here the root is bound directly because the next reads are expected to throw, which
    // ExpectMembers has no way to state.
    Document doc(xml);
    const v200::IXMLTNfeProc root = v200::GetnfeProc(doc);
    // A path missing from the binding's own table throws MemberPathError. That differs from a
    // member the table has but the document lacks, which reads as empty text like dSaiEnt above.
    for (const char* path : {"NFe/infNFe/ide/dhSaiEnt", "NFe/infNFe/ide/idDest", "NFe/infNFe/det[0]/prod/NVE#",
                             "NFe/infNFe/det[0]/imposto/vTotTrib", "NFe/infNFe/total/ICMSTot/vICMSDeson",
                             "NFe/infNFe/pag/tPag", "NFe/infNFe/autXML/CNPJ"})
        EXPECT_THROW(v200::paths::Read(root, path), ne::xml::MemberPathError) << path;
    // Neither the binding nor the failed reads alter the received text, which still equals the
    // input exactly.
    EXPECT_EQ(doc.ReceivedXML(), xml);
}

TEST(EarlierNFeLayouts, TwoHundredReadWithTheThreeTenBinding)
{
    const std::string xml = Sample("nfe-2.00.xml");
    // An absent single member reads as "", but the count of an absent list reads as "0", as NVE#
    // shows. nFCI is a value both the binding and the document have, so the empty results around
    // it do not come from a binding that finds nothing.
    ExpectMembers(xml, &v310::GetnfeProc, &v310::paths::Read, {
        {"versao", "2.00"},
        {"NFe/infNFe/ide/dhSaiEnt", ""}, // the document has dSaiEnt and hSaiEnt
        {"NFe/infNFe/ide/idDest", ""},
        {"NFe/infNFe/det[0]/prod/NVE#", "0"},
        {"NFe/infNFe/det[0]/prod/nFCI", "C8960F2E-F9CC-428E-93B5-7E2ACDBE26EF"},
        {"NFe/infNFe/det[0]/imposto/vTotTrib", ""},
        {"NFe/infNFe/total/ICMSTot/vICMSDeson", ""},
        {"NFe/infNFe/pag/tPag", ""},
    });
    Document doc(xml);
    const v310::IXMLTNfeProc root = v310::GetnfeProc(doc);
    // The opposite case to the test above: these names belong to the 2.00 table and are unknown to
    // the 3.10 one, although the document itself contains dSaiEnt and hSaiEnt.
    for (const char* path : {"NFe/infNFe/ide/dSaiEnt", "NFe/infNFe/ide/hSaiEnt", "NFe/infNFe/exporta/UFEmbarq"})
        EXPECT_THROW(v310::paths::Read(root, path), ne::xml::MemberPathError) << path;
}

TEST(EarlierLayouts, BadInputGivesTheEnginesErrors)
{
    using Bind = std::function<void(Document&)>;
    // The three getters return different root types. Each lambda drops the result, so one
    // signature fits them all and only the outcome of binding is tested.
    const std::vector<std::pair<std::string, Bind>> getters = {
        {"procNFe_v310", [](Document& d) { v310::GetnfeProc(d); }},
        {"procNFe_v200", [](Document& d) { v200::GetnfeProc(d); }},
        {"procCTe_v104", [](Document& d) { v104::GetcteProc(d); }},
    };
    // A root element with the right name and namespace is the smallest text that binds; it needs
    // no versao and no children. Each of the two serves as the valid input of its own family and
    // as the wrong input of the other.
    const std::string nfe = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>";
    const std::string cte = "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>";
    for (const auto& [binding, bind] : getters) {
        SCOPED_TRACE(binding);
        const bool isCTe = binding == "procCTe_v104";
        // Cutting the sample at 500 bytes leaves elements unclosed, so the parser fails before the
        // root can be checked.
        Document malformed(isCTe ? Sample("cte-1.04.xml").substr(0, 500) : Sample("nfe-2.00.xml").substr(0, 500));
        EXPECT_THROW(bind(malformed), ne::xml::XmlParseError);
        Document otherFamily(isCTe ? nfe : cte);
        EXPECT_THROW(bind(otherFamily), ne::xml::InterfaceNotSupportedError);
        // The namespace is right here but the root is the inner document without its protocol
        // wrapper, so the name alone causes the refusal.
        Document bare(isCTe ? "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"
                            : "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>");
        EXPECT_THROW(bind(bare), ne::xml::InterfaceNotSupportedError);
        // Now the name is right and the namespace is missing, which is refused with the same error
        // type.
        Document noNamespace(isCTe ? "<cteProc/>" : "<nfeProc/>");
        EXPECT_THROW(bind(noNamespace), ne::xml::InterfaceNotSupportedError);
        Document right(isCTe ? cte : nfe);
        // The accepted case shows that the errors above come from the inputs and not from a getter
        // that refuses everything.
        EXPECT_NO_THROW(bind(right));
    }

    Document doc(Sample("nfe-2.00.xml"));
    try {
        // The sample has three items, so valid indexes are 0 to 2 and 3 is the first one past the
        // end.
        v200::GetnfeProc(doc).NFe().infNFe().det().Items(3);
        ADD_FAILURE() << "item 3 of 3 was read";
    } catch (const ne::xml::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    Document cteDoc(Sample("cte-1.04.xml"));
    // A negative index is refused with the same error type as one past the end.
    EXPECT_THROW(v104::GetcteProc(cteDoc).CTe().infCte().vPrest().Comp().Items(-1), ne::xml::ListIndexError);
}
