// The engine's rules, seen through the NF-e 4.00 binding: parsing untrusted
// text, the root check, lookup and automatic creation, text, lists.
#include <gtest/gtest.h>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procCTe_v200.h"
#include "fiscal_xml/procNFe_v400.h"
#include "fixture_files.h"

namespace nfe = ne::xml::procNFe_v400;
namespace cte = ne::xml::procCTe_v200;
using ne::xml::Document;

namespace {

// Used both to build the test documents and to check the namespace of elements the engine creates.
constexpr const char* kNfeNs = "http://www.portalfiscal.inf.br/nfe";

// Wraps the given content in a minimal 4.00 document. The content inherits the default namespace
// of the root, so tests can write plain element names. infNFe gets an Id but no versao, and the
// test with automatic creation off relies on that absence.
std::string NfeProc(const std::string& infNFeContent)
{
    return std::string("<nfeProc xmlns=\"") + kNfeNs + "\" versao=\"4.00\"><NFe><infNFe Id=\"NFe1\">" +
           infNFeContent + "</infNFe></NFe></nfeProc>";
}

} // namespace

TEST(FiscalXmlParsing, MalformedTextReportsLineAndColumn)
{
    Document doc("<nfeProc xmlns=\"x\">\n  <NFe>\n    <infNFe></NFe>\n</nfeProc>");
    try {
        nfe::GetnfeProc(doc);
        FAIL() << "malformed XML was accepted";
    } catch (const ne::xml::XmlParseError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_GT(e.column(), 1);
        EXPECT_NE(std::string(e.what()).find("linha 3"), std::string::npos) << e.what();
    }
    // A failed parse must not leave the document marked as active.
    EXPECT_FALSE(doc.Active());
}

TEST(FiscalXmlParsing, RefusesWhatUntrustedTextMustNotCarry)
{
    // A DTD with entities (the classic entity expansion and external entity
    // attacks) is refused as a whole, before any value is read.
    const std::string withDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
                                "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>\n" +
                                NfeProc("<ide><natOp>&x;&b;</natOp></ide>");
    // The document would be well formed without its DTD handling, so the error type matters: it
    // must be the one for forbidden constructs, not a general parse error.
    Document dtd(withDtd);
    EXPECT_THROW(nfe::GetnfeProc(dtd), ne::xml::XmlForbiddenConstructError);

    // The padding is 2000 spaces, which are legal content, so only the limit of 1024 can cause the
    // failure.
    Document big(NfeProc(std::string(2000, ' ')), ne::xml::ParseLimits{1024});
    try {
        // Activate parses without binding a root, so the limit is shown to apply at parsing,
        // whichever binding is used later.
        big.Activate();
        FAIL() << "size limit not applied";
    } catch (const ne::xml::XmlSizeLimitError& e) {
        EXPECT_NE(std::string(e.what()).find("1024"), std::string::npos) << e.what();
    }

    // None of these has a root element. They count as parse errors, not as a wrong root, so a
    // caller can tell empty input from a document of another kind.
    for (const char* text : {"", "   \n", "<?xml version=\"1.0\"?><!-- nothing -->"}) {
        Document empty(text);
        EXPECT_THROW(nfe::GetnfeProc(empty), ne::xml::XmlParseError) << '"' << text << '"';
    }
}

TEST(FiscalXmlParsing, ByteOrderMarkAndCharacterReferences)
{
    // The three leading bytes are the UTF-8 byte order mark, which must be skipped before the
    // first tag. The reference &#xE9; comes back as the two UTF-8 bytes C3 A9, and &lt; and &gt;
    // as plain characters, not markup.
    Document doc("\xEF\xBB\xBF" + NfeProc("<ide><natOp>Venda &amp; compra &#xE9; &lt;ok&gt;</natOp></ide>"));
    EXPECT_EQ(nfe::GetnfeProc(doc).NFe().infNFe().ide().natOp(), "Venda & compra \xC3\xA9 <ok>");
}

TEST(FiscalXmlRoot, RefusesAnotherRootOrNamespace)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The cases separate the two halves of the root check: the first has the right namespace and a
    // wrong name, the next two have the right name and a missing or wrong namespace, and the last
    // is wrong in both.
    const Case cases[] = {
        {"bare NFe without protocol", std::string("<NFe xmlns=\"") + kNfeNs + "\"><infNFe/></NFe>"},
        {"no namespace declaration", "<nfeProc versao=\"4.00\"><NFe/></nfeProc>"},
        {"CT-e namespace", "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>"},
        {"CT-e given to the NF-e binding", ne::xml::test::Fixture("cte-2.00.xml")},
    };
    for (const Case& c : cases) {
        Document doc(c.text);
        try {
            nfe::GetnfeProc(doc);
            ADD_FAILURE() << c.name << ": bound";
        } catch (const ne::xml::InterfaceNotSupportedError& e) {
            // The message has to name the root that was expected, so that whoever gave the wrong
            // document can see what the binding wanted.
            EXPECT_NE(std::string(e.what()).find("nfeProc"), std::string::npos) << c.name << ": " << e.what();
        }
    }
    Document nfeDoc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    EXPECT_THROW(cte::GetcteProc(nfeDoc), ne::xml::InterfaceNotSupportedError);
}

TEST(FiscalXmlRoot, MatchesNamespaceWithoutCaseAndPrefixedNames)
{
    // The value 3.10 also shows that the 4.00 binding accepts another version: versao is only
    // read, not checked when binding.
    Document upper("<nfeProc xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\" versao=\"3.10\"><NFe/></nfeProc>");
    EXPECT_EQ(nfe::GetnfeProc(upper).versao(), "3.10");

    // This document declares no default namespace, so a lookup that compared names with their
    // prefix, or ignored the declaration on the root, would find nothing.
    Document prefixed(std::string("<n:nfeProc xmlns:n=\"") + kNfeNs +
                      "\" versao=\"4.00\"><n:NFe><n:infNFe Id=\"NFe9\"><n:ide><n:nNF>77</n:nNF></n:ide></n:infNFe></n:NFe></n:nfeProc>");
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(prefixed).NFe().infNFe();
    EXPECT_EQ(inf.Id(), "NFe9");
    EXPECT_EQ(inf.ide().nNF(), "77");
    // An element created under a prefixed parent takes the parent's prefix.
    EXPECT_EQ(inf.ide().serie(), "");
    // The prefix is needed for correctness: with no default namespace declared, an unprefixed
    // serie would belong to no namespace and would not be found again after a round trip.
    EXPECT_NE(prefixed.SerializeDOM().find("<n:serie"), std::string::npos) << prefixed.SerializeDOM();
}

TEST(FiscalXmlLookup, AbsentMemberReadsEmptyAndIsLeftBehind)
{
    // A recipient with a CPF and no CNPJ: the importers read CNPJ, then CPF.
    const std::string text = NfeProc("<dest><CPF>12345678909</CPF><xNome>Ana</xNome></dest>");
    Document doc(text);
    const nfe::IXMLDest dest = nfe::GetnfeProc(doc).NFe().infNFe().dest();
    // This read creates an empty CNPJ after the existing children. The CPF read that follows must
    // still find its own element.
    EXPECT_EQ(dest.CNPJ(), "");
    EXPECT_EQ(dest.CPF(), "12345678909");
    const std::vector<ne::xml::Node> children = dest.ChildElements();
    // The three are CPF, xNome and the created CNPJ. The assertion stops the test here on a wrong
    // count, before back() is used.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children.back().NodeName(), "CNPJ");
    EXPECT_EQ(children.back().Text(), "");

    // The received bytes stay what the supplier sent; the DOM is the working copy.
    EXPECT_EQ(doc.ReceivedXML(), text);
    // A read of an absent member counts as a change of the DOM, so DOMChanged does not mean that a
    // setter was called.
    EXPECT_TRUE(doc.DOMChanged());
    EXPECT_NE(doc.SerializeDOM().find("<CNPJ"), std::string::npos);
}

TEST(FiscalXmlLookup, ReadingPresentMembersChangesNothing)
{
    Document doc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    EXPECT_EQ(inf.det().Items(1).prod().cProd(), "EMB-010");
    EXPECT_EQ(inf.det().Count(), 2);
    // Counting a list and reading members that exist create nothing, in contrast to the test
    // above.
    EXPECT_FALSE(doc.DOMChanged());
}

// Members are read in any order from one node held by the reader, including
// after the document changed under it: each read gives the first element of
// its name, wherever the read before it stood.
TEST(FiscalXmlLookup, ReadsInAnyOrderFindTheFirstOfEachName)
{
    // The names repeat and interleave so that the first of a name often differs from the next one
    // after the last read. After IE, for example, the next CPF holds 5, but the right answer is
    // the 3 that stands before it.
    const std::string text = NfeProc("<dest><CNPJ>1</CNPJ><xNome>A</xNome><CNPJ>2</CNPJ><CPF>3</CPF>"
                                     "<xNome>B</xNome><IE>4</IE><CPF>5</CPF></dest>");
    using Read = std::string (nfe::IXMLDest::*)() const;
    // Pairs a getter with the text of the first element of that name, so the orders below can be
    // written as plain lists.
    struct Member {
        Read read;
        const char* value;
    };
    const Member cnpj{&nfe::IXMLDest::CNPJ, "1"}, nome{&nfe::IXMLDest::xNome, "A"}, cpf{&nfe::IXMLDest::CPF, "3"},
        ie{&nfe::IXMLDest::IE, "4"};
    // Some orders go forward, some step back, and some read a name twice in a row, where moving on
    // from the last position would give 2 instead of 1 for CNPJ.
    const std::vector<std::vector<Member>> orders = {
        {cnpj, nome, cpf, ie}, {cpf, cnpj, nome, ie}, {nome, cnpj, ie, cpf}, {ie, cpf, nome, cnpj},
        {cnpj, cnpj, nome, nome, cpf, cpf}, {nome, cpf, cnpj, ie, nome}};
    for (std::size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE(o);
        // Each order gets a fresh document, so no position remembered from an earlier order can
        // help or disturb it.
        Document doc(text);
        const nfe::IXMLDest dest = nfe::GetnfeProc(doc).NFe().infNFe().dest();
        for (const Member& m : orders[o])
            EXPECT_EQ((dest.*m.read)(), m.value);
        EXPECT_FALSE(doc.DOMChanged());
    }

    // The element the last read stood on is removed, then one is added in
    // front: the held node reads what the document holds now.
    Document doc(text);
    const nfe::IXMLDest dest = nfe::GetnfeProc(doc).NFe().infNFe().dest();
    EXPECT_EQ(dest.CNPJ(), "1");
    EXPECT_EQ(dest.xNome(), "A");
    // The removal goes straight to pugixml, without the engine taking part. NoteDOMChange must
    // follow, since that is how the engine learns that positions it remembers may be stale.
    dest.DOMNode().remove_child(dest.DOMNode().child("xNome"));
    doc.NoteDOMChange();
    EXPECT_EQ(dest.CNPJ(), "1");
    // With the first xNome gone, the one holding B is now the first.
    EXPECT_EQ(dest.xNome(), "B");
    // The new CPF becomes the first child, ahead of the ones holding 3 and 5.
    pugi::xml_node novo = dest.DOMNode().insert_child_before("CPF", dest.DOMNode().first_child());
    novo.append_child(pugi::node_pcdata).set_value("9");
    doc.NoteDOMChange();
    // IE stands behind the new CPF, so reading it first forces the next lookup to return to the
    // front to find 9.
    EXPECT_EQ(dest.IE(), "4");
    EXPECT_EQ(dest.CPF(), "9");
}

TEST(FiscalXmlLookup, AutomaticCreationOffFailsNamingTheNode)
{
    Document doc(NfeProc("<dest><CPF>1</CPF></dest>"));
    doc.SetAutoCreate(false);
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    EXPECT_EQ(inf.dest().CPF(), "1");
    // Runs one read and requires the exact message. A missing error is recorded without stopping,
    // so the remaining calls are still checked.
    const auto expectNotFound = [](auto read, const std::string& message) {
        try {
            read();
            ADD_FAILURE() << "no error for " << message;
        } catch (const ne::xml::NodeNotFoundError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    // The rule covers a text member, a group and versao, which the wrapper leaves out of infNFe.
    // For the group, asking for it is enough to fail; no member of it has to be read.
    expectNotFound([&] { inf.dest().CNPJ(); }, "Node \"CNPJ\" not found");
    expectNotFound([&] { inf.avulsa(); }, "Node \"avulsa\" not found");
    expectNotFound([&] { inf.versao(); }, "Node \"versao\" not found");
    // Failed lookups must not leave a partly created element behind.
    EXPECT_FALSE(doc.DOMChanged());
}

TEST(FiscalXmlLookup, ForeignNamespaceIsNotTheMember)
{
    Document doc(NfeProc("<dest><CNPJ xmlns=\"urn:other\">999</CNPJ><CPF>1</CPF></dest>"));
    const nfe::IXMLDest dest = nfe::GetnfeProc(doc).NFe().infNFe().dest();
    // The foreign CNPJ has the right local name but does not match, so the member counts as absent
    // and an empty one is created. The children are then the foreign CNPJ, CPF and the new CNPJ.
    EXPECT_EQ(dest.CNPJ(), "");
    const std::vector<ne::xml::Node> children = dest.ChildElements();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children.back().NodeName(), "CNPJ");
    // The created element takes the namespace of the binding, not that of the foreign element with
    // the same name.
    EXPECT_EQ(children.back().NamespaceURI(), kNfeNs);
    EXPECT_EQ(children.front().NamespaceURI(), "urn:other");
    // Plain DOM access still reaches the foreign element.
    EXPECT_EQ(children.front().Text(), "999");
}

TEST(FiscalXmlText, ValuesComeBackAsWritten)
{
    // Covers the places where a parser could alter a value: spaces around and inside text, text of
    // spaces only, a CDATA section and an attribute with a leading space. The trailing zeros of
    // 1.5000 show that numbers stay text.
    Document doc(NfeProc("<ide><natOp>  Venda  interna </natOp><xJust>   </xJust><verProc><![CDATA[a<b]]></verProc>"
                         "<dhEmi>2024-01-15T08:30:00-03:00</dhEmi></ide><det nItem=\" 007\"><prod><qCom>1.5000</qCom></prod></det>"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    EXPECT_EQ(inf.ide().natOp(), "  Venda  interna ");
    EXPECT_EQ(inf.ide().xJust(), "   ");
    EXPECT_EQ(inf.ide().verProc(), "a<b");
    EXPECT_EQ(inf.ide().dhEmi(), "2024-01-15T08:30:00-03:00");
    EXPECT_EQ(inf.det().Items(0).nItem(), " 007");
    EXPECT_EQ(inf.det().Items(0).prod().qCom(), "1.5000");
}

TEST(FiscalXmlText, ElementWithChildrenIsNotText)
{
    // Here natOp mixes text with a child element, so it has no single text to return.
    Document doc(NfeProc("<ide><natOp>Venda<b>x</b></natOp></ide><emit><CNPJ>1</CNPJ></emit>"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    const auto expectNotText = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "read as text";
        } catch (const ne::xml::NotSingleTextNodeError& e) {
            EXPECT_NE(std::string(e.what()).find("\"natOp\""), std::string::npos) << e.what();
        }
    };
    expectNotText([&] { inf.ide().natOp(); });
    // Writing is refused as well, instead of replacing the child element with the new text.
    expectNotText([&] { inf.ide().Set_natOp("Venda"); });
    // A group read as plain text is refused the same way.
    EXPECT_THROW(inf.emit().Text(), ne::xml::NotSingleTextNodeError);
}

TEST(FiscalXmlLists, EmptyListAndIndexOutOfRange)
{
    Document doc(NfeProc("<ide><cUF>35</cUF></ide><total/>"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    const nfe::IXMLDetList det = inf.det();
    EXPECT_EQ(det.Count(), 0);
    try {
        det.Items(0);
        FAIL() << "item of an empty list";
    } catch (const ne::xml::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
    // Delete has no special meaning for -1, whereas Insert takes it as a request to append.
    EXPECT_THROW(det.Delete(-1), ne::xml::ListIndexError);
    EXPECT_FALSE(doc.DOMChanged()) << "counting or failing must not create";

    // Add creates the first item as the parent's last child.
    det.Add().Set_nItem("1");
    EXPECT_EQ(det.Count(), 1);
    // The item lands after total, so Add does not sort it into the place the layout gives it. Code
    // that builds a document must create the groups in the right order itself.
    EXPECT_EQ(inf.ChildElements().back().NodeName(), "det");
    try {
        det.Items(1);
        FAIL() << "index equal to the count";
    } catch (const ne::xml::ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
}

TEST(FiscalXmlLists, InsertDeleteRemoveClearFollowTheDocument)
{
    // Four children: ide at 0, the two det at 1 and 2, and total at 3. ide and total make
    // positions among all children differ from positions in the list.
    Document doc(NfeProc("<ide/><det nItem=\"1\"/><det nItem=\"2\"/><total/>"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    const nfe::IXMLDetList det = inf.det();
    // Insert counts positions among all children of infNFe: 1 is before the first det.
    det.Insert(1).Set_nItem("0");
    // -1 appends after the last child, so this item ends up behind total and is still the last of
    // the list.
    det.Insert(-1).Set_nItem("9");
    std::vector<std::string> items;
    for (const nfe::IXMLDet& d : det)
        items.push_back(d.nItem());
    EXPECT_EQ(items, (std::vector<std::string>{"0", "1", "2", "9"}));
    EXPECT_EQ(inf.ChildElements().back().NodeName(), "det");
    // infNFe has six children by now, so 99 is far outside the accepted positions.
    EXPECT_THROW(det.Insert(99), ne::xml::ListIndexError);

    // Unlike Insert, Delete counts only the items of the list: 0 removes the first det, not ide.
    det.Delete(0);
    EXPECT_EQ(det.Items(0).nItem(), "1");
    const nfe::IXMLDet second = det.Items(1);
    // Remove returns the position the item had in the list. The list was 1, 2, 9, so item 2 gives
    // 1; the second call finds it gone and gives -1 without throwing.
    EXPECT_EQ(det.Remove(second), 1);
    EXPECT_EQ(det.Remove(second), -1);
    EXPECT_EQ(det.Count(), 2);
    det.Clear();
    EXPECT_EQ(det.Count(), 0);
    EXPECT_EQ(inf.ChildElements().size(), 2u) << "ide and total stay";
}

TEST(FiscalXmlLists, ReadingByIndexFollowsChangesInsideAndBesideTheList)
{
    // Twelve items, each with its own first NVE (A1 to A12), so a read that slips to a
    // neighbouring item gives a visibly wrong value.
    std::string items;
    for (int n = 1; n <= 12; ++n)
        items += "<det nItem=\"" + std::to_string(n) + "\"><prod><NVE>A" + std::to_string(n) + "</NVE><NVE>B</NVE></prod></det>";
    Document doc(NfeProc(items + "<total/>"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    const nfe::IXMLDetList det = inf.det();
    // The importers' read: more lists per item than positions are kept, and
    // an absent member read (so created) in every item.
    for (int i = 0, n = det.Count(); i < n; ++i) {
        const nfe::IXMLProd prod = det.Items(i).prod();
        ASSERT_EQ(prod.NVE().Count(), 2);
        EXPECT_EQ(prod.NVE().Items(0), "A" + std::to_string(i + 1));
        EXPECT_EQ(prod.detExport().Count() + prod.rastro().Count() + prod.arma().Count(), 0);
        // The empty CEST created here changes the document inside the item just read, and the
        // following reads by index must not lose their place because of it.
        EXPECT_EQ(prod.CEST(), "");
        EXPECT_EQ(det.Items(i).nItem(), std::to_string(i + 1));
    }
    EXPECT_EQ(det.Count(), 12);

    // An item appended counts at once; an element of another tag appended
    // beside the items does not.
    det.Add().Set_nItem("13");
    // Called only for its side effect: cana is absent, so asking for it creates it after the new
    // item.
    inf.cana();
    EXPECT_EQ(det.Count(), 13);
    EXPECT_EQ(det.Items(12).nItem(), "13");
    // The new item has no prod yet, so this chain creates it before adding the code.
    det.Items(12).prod().NVE().Add("C");
    EXPECT_EQ(det.Items(12).prod().NVE().Count(), 1);
    // An item inserted before the last one read moves the ones after it.
    det.Insert(0).Set_nItem("0");
    // The items are now numbered 0 to 13, so index and nItem agree again and index 12 gives "12".
    EXPECT_EQ(det.Items(12).nItem(), "12");
    EXPECT_EQ(det.Count(), 14);
    det.Delete(12);
    // Deleting item 12 moves item 13 into its index.
    EXPECT_EQ(det.Items(12).nItem(), "13");
    EXPECT_EQ(det.Count(), 13);
}

TEST(FiscalXmlLists, TextListAddsAndReadsCodes)
{
    // The codes stand between cProd and CFOP, so the list has to pick its items out from among
    // other children.
    Document doc(NfeProc("<det nItem=\"1\"><prod><cProd>1</cProd><NVE>AA0001</NVE><NVE>AB0002</NVE><CFOP>5101</CFOP></prod></det>"));
    const nfe::IXMLProd prod = nfe::GetnfeProc(doc).NFe().infNFe().det().Items(0).prod();
    const nfe::IXMLNVEList nve = prod.NVE();
    EXPECT_EQ(nve.Count(), 2);
    EXPECT_EQ(nve.Items(1), "AB0002");
    // Add returns the created element as a node, while Items returns only the text.
    const ne::xml::Node added = nve.Add("AC0003");
    EXPECT_EQ(added.NodeName(), "NVE");
    EXPECT_EQ(nve.Count(), 3);
    EXPECT_EQ(nve.Items(2), "AC0003");
    nve.Insert(0, "ZZ9999");
    EXPECT_EQ(nve.Items(0), "ZZ9999");
    // An empty item reads as empty text in this layout.
    nve.Add("");
    // The list is now ZZ9999, AA0001, AB0002, AC0003 and the empty item, which is still counted
    // and sits at index 4.
    EXPECT_EQ(nve.Items(4), "");
}

TEST(FiscalXmlDocument, NewDocumentIsWrittenThroughSettersAndReadBack)
{
    Document written;
    // A Document made without any text gets its root from the getter. This differs from one given
    // an empty string, which fails as a parse error.
    const nfe::IXMLTNfeProc root = nfe::GetnfeProc(written);
    root.Set_versao("4.00");
    const nfe::IXMLInfNFe inf = root.NFe().infNFe();
    inf.Set_Id("NFe123");
    inf.ide().Set_natOp("Compra");
    const nfe::IXMLDet item = inf.det().Add();
    item.Set_nItem("1");
    item.prod().Set_cProd("X-1");
    item.prod().NVE().Add("AA0001");
    // Each step of the chain creates the group it names when it is absent, so no separate call is
    // needed to build the path.
    item.imposto().ICMS().ICMS00().Set_CST("00");
    root.NFe().Signature().SignedInfo().Reference().Transforms().Add().Set_Algorithm("urn:alg");
    // A Transforms item is itself a list of texts and also carries an attribute, so both are
    // written and both are read back below.
    root.NFe().Signature().SignedInfo().Reference().Transforms().Items(0).Add("xpath()");

    // Parsing the serialised text again makes the checks depend on what was written out, not on
    // the DOM the setters worked on.
    Document reread(written.SerializeDOM());
    const nfe::IXMLTNfeProc back = nfe::GetnfeProc(reread);
    EXPECT_EQ(back.versao(), "4.00");
    EXPECT_EQ(back.NFe().infNFe().Id(), "NFe123");
    EXPECT_EQ(back.NFe().infNFe().ide().natOp(), "Compra");
    EXPECT_EQ(back.NFe().infNFe().det().Items(0).prod().cProd(), "X-1");
    EXPECT_EQ(back.NFe().infNFe().det().Items(0).prod().NVE().Items(0), "AA0001");
    EXPECT_EQ(back.NFe().infNFe().det().Items(0).imposto().ICMS().ICMS00().CST(), "00");
    const nfe::IXMLTransformType transform = back.NFe().Signature().SignedInfo().Reference().Transforms().Items(0);
    EXPECT_EQ(transform.Algorithm(), "urn:alg");
    EXPECT_EQ(transform.Items(0), "xpath()");
    // The signature has a namespace of its own although its parent is in the NF-e one, and it has
    // to survive serialising.
    EXPECT_EQ(back.NFe().Signature().NamespaceURI(), "http://www.w3.org/2000/09/xmldsig#");
    // An absent member would have been created by its read, so an unchanged DOM shows that each
    // read found an existing element.
    EXPECT_FALSE(reread.DOMChanged());
}
