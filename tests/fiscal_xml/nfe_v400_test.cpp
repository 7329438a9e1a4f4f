// The NF-e 4.00 binding on the small fixture and on real documents.
#include <gtest/gtest.h>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procNFe_v400_paths.h"
#include "fixture_files.h"
#include "member_table.h"

namespace nfe = ne::xml::procNFe_v400;
using ne::xml::Document;
using ne::xml::test::MemberText;

namespace {

// Runs the 4.00 binding over a fixture and real documents, and fixes how it treats what a document
// lacks. This helper supplies the root getter and the path reader, so a table needs just the XML
// and its rows. The other tests use the typed accessors to show the side effects of reading: an
// absent element or attribute is added empty to the working DOM, while the XML as received stays
// as it was. They also show that a single member stands for the first of several elements, and
// that the remaining ones are reached by walking siblings. Edits are checked on a second parse of
// the serialized DOM.
void ExpectNFe400Members(const std::string& xml, std::initializer_list<MemberText> members)
{
    // The list already has its type here, so Members is deduced from it and the default used for
    // bare braces does not come into play.
    ne::xml::test::ExpectMembers(xml, &nfe::GetnfeProc, &nfe::paths::Read, members);
}

} // namespace

// Covers the groups a document may hold, with repeated elements in several places so that counts,
// positions and the first-of-several rule are all exercised.
TEST(NFe400Binding, FixtureMembers)
{
    // The blanks around "Sala 3" are part of the expected text: the binding must not trim what it
    // reads. The two volumes test both ends of a nested list, three seals in the first and a count
    // of 0 in the second. Where a single member stands for repeated elements, as with dup, the row
    // expects the first one.
    ExpectNFe400Members(ne::xml::test::Fixture("nfe-4.00-two-items.xml"), {
        {"versao", "4.00"},
        {"NFe/infNFe/versao", "4.00"},
        {"NFe/infNFe/Id", "NFe35240112345678000195550010000012341000012345"},
        {"NFe/infNFe/ide/dhEmi", "2024-01-15T08:30:00-03:00"},
        {"NFe/infNFe/ide/NFref#", "2"},
        {"NFe/infNFe/ide/NFref[0]/refNFe", "35231212345678000195550010000011111000011111"},
        {"NFe/infNFe/ide/NFref[1]/refNFP/CPF", "12345678909"},
        {"NFe/infNFe/ide/NFref[1]/refNFP/mod", "04"},
        {"NFe/infNFe/emit/xNome", "Frigorífico Exemplo Ltda"},
        {"NFe/infNFe/emit/enderEmit/xMun", "São Paulo"},
        {"NFe/infNFe/emit/CRT", "3"},
        {"NFe/infNFe/dest/CPF", "98765432100"},
        {"NFe/infNFe/dest/enderDest/xCpl", "  Sala 3  "},
        {"NFe/infNFe/dest/email", "joao@example.com"},
        {"NFe/infNFe/retirada/CNPJ", "12345678000276"},
        {"NFe/infNFe/entrega/CPF", "98765432100"},
        {"NFe/infNFe/autXML/CNPJ", "11111111000191"},
        {"NFe/infNFe/det#", "2"},
        {"NFe/infNFe/det[0]/nItem", "1"},
        {"NFe/infNFe/det[0]/prod/xProd", "Carcaça bovina resfriada"},
        {"NFe/infNFe/det[0]/prod/NVE#", "2"},
        {"NFe/infNFe/det[0]/prod/NVE[1]", "AB0002"},
        {"NFe/infNFe/det[0]/prod/qCom", "1250.5000"},
        {"NFe/infNFe/det[0]/prod/vUnCom", "18.4500000000"},
        {"NFe/infNFe/det[0]/prod/vFrete", "150.00"},
        {"NFe/infNFe/det[0]/prod/xPed", "PC-2024-0042"},
        {"NFe/infNFe/det[0]/prod/rastro[0]/dVal", "2024-02-10"},
        {"NFe/infNFe/det[0]/imposto/vTotTrib", "4210.11"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS20/pRedBC", "41.6700"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS20/vICMS", "2422.56"},
        {"NFe/infNFe/det[0]/imposto/IPI/cEnq", "999"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPINT/CST", "53"},
        {"NFe/infNFe/det[0]/imposto/PIS/PISQtde/vAliqProd", "0.0150"},
        {"NFe/infNFe/det[0]/imposto/COFINS/COFINSNT/CST", "06"},
        {"NFe/infNFe/det[0]/infAdProd", "Lote L2401 - SIF 1234"},
        {"NFe/infNFe/det[1]/prod/arma#", "2"},
        {"NFe/infNFe/det[1]/prod/arma[1]/descr", "Segunda"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMSSN101/CSOSN", "101"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMSSN101/vCredICMSSN", "16.38"},
        {"NFe/infNFe/det[1]/imposto/IPI/IPITrib/qUnid", "200.0000"},
        {"NFe/infNFe/det[1]/imposto/IPI/IPITrib/vUnid", "0.1000"},
        {"NFe/infNFe/det[1]/imposto/PIS/PISAliq/pPIS", "1.65"},
        {"NFe/infNFe/det[1]/imposto/COFINS/COFINSAliq/vCOFINS", "48.64"},
        {"NFe/infNFe/det[1]/impostoDevol/pDevol", "100.00"},
        {"NFe/infNFe/det[1]/impostoDevol/IPI/vIPIDevol", "20.00"},
        {"NFe/infNFe/total/ICMSTot/vProd", "23711.73"},
        {"NFe/infNFe/total/ICMSTot/vNF", "23872.50"},
        {"NFe/infNFe/transp/modFrete", "0"},
        {"NFe/infNFe/transp/transporta/UF", "SP"},
        {"NFe/infNFe/transp/veicTransp/placa", "ABC1D23"},
        {"NFe/infNFe/transp/reboque#", "2"},
        {"NFe/infNFe/transp/reboque[1]/UF", "MG"},
        {"NFe/infNFe/transp/vol#", "2"},
        {"NFe/infNFe/transp/vol[0]/lacres#", "3"},
        {"NFe/infNFe/transp/vol[0]/lacres[2]/nLacre", "S-3"},
        {"NFe/infNFe/transp/vol[1]/lacres#", "0"},
        {"NFe/infNFe/transp/vol[1]/esp", "PALETE"},
        {"NFe/infNFe/transp/vol[1]/pesoL", "161.000"},
        {"NFe/infNFe/cobr/fat/vLiq", "23872.50"},
        {"NFe/infNFe/cobr/dup/nDup", "001"},
        {"NFe/infNFe/cobr/dup/dVenc", "2024-02-15"},
        {"NFe/infNFe/pag/detPag/tPag", "03"},
        {"NFe/infNFe/pag/detPag/card/cAut", "AUT123"},
        {"NFe/infNFe/infAdic/infCpl", "Pedido PC-2024-0042"},
        {"NFe/infNFe/infAdic/obsCont/xCampo", "Pedido"},
        {"NFe/infNFe/infAdic/obsFisco/xTexto", "Especial"},
        {"NFe/infNFe/compra/xPed", "PC-2024-0042"},
        {"NFe/infNFe/cana/forDia#", "2"},
        {"NFe/infNFe/cana/forDia[1]/dia", "2"},
        {"NFe/infNFe/cana/forDia[1]/qtde", "11.25"},
        {"NFe/infNFe/cana/deduc/xDed", "Frete"},
        {"NFe/infNFe/cana/vLiqFor", "95.00"},
        {"NFe/infNFeSupl/urlChave", "https://example.invalid/chave"},
        {"NFe/Signature/SignedInfo/Reference/URI", "#NFe35240112345678000195550010000012341000012345"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform#", "2"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform[1]/XPath[0]", "not(ancestor::x)"},
        {"NFe/Signature/SignedInfo/Reference/DigestValue", "ZGlnZXN0"},
        {"NFe/Signature/KeyInfo/X509Data/X509Certificate", "Y2VydGlmaWNhdGU="},
        {"protNFe/versao", "4.00"},
        {"protNFe/infProt/Id", "ID135240000012345"},
        {"protNFe/infProt/nProt", "135240000012345"},
        {"protNFe/infProt/cStat", "100"},
        {"protNFe/infProt/xMotivo", "Autorizado o uso da NF-e"},
    });
}

// Each table is parsed into a Document of its own, so elements added by reading absent members of
// the first sample cannot affect the second.
TEST(NFe400Binding, RealDocuments)
{
    // The recipient is identified by idEstrangeiro, so both CNPJ and CPF are expected empty. Code
    // that needs an identification has to try all three members.
    ExpectNFe400Members(ne::xml::test::Sample("nfe-4.00-3-items.xml"), {
        {"NFe/infNFe/Id", "NFe42210775277525000178550030000266631762885493"},
        {"NFe/infNFe/ide/nNF", "26663"},
        {"NFe/infNFe/ide/dhSaiEnt", "2021-07-22T15:41:30-03:00"},
        {"NFe/infNFe/emit/CNPJ", "75277525000178"},
        {"NFe/infNFe/dest/CNPJ", ""},
        {"NFe/infNFe/dest/CPF", ""},
        {"NFe/infNFe/dest/idEstrangeiro", "EXTERIOR"},
        {"NFe/infNFe/dest/xNome", "E.G.O. Elektro-Gerätebau GmbH"},
        {"NFe/infNFe/det#", "3"},
        {"NFe/infNFe/det[0]/prod/cProd", "0141400002"},
        {"NFe/infNFe/det[0]/prod/vUnCom", "55.7455000000"},
        {"NFe/infNFe/det[0]/prod/DI/nDI", "21/1302780-0"},
        {"NFe/infNFe/det[1]/prod/DI/adi/nSeqAdic", "2"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS00/pICMS", "17.0000"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/vIPI", "4526.53"},
        {"NFe/infNFe/det[0]/imposto/II/vII", "6243.50"},
        {"NFe/infNFe/det[2]/prod/vProd", "20292.00"},
        {"NFe/infNFe/total/ICMSTot/vNF", "95700.68"},
        {"NFe/infNFe/pag/detPag/tPag", "90"},
        {"protNFe/infProt/chNFe", "42210775277525000178550030000266631762885493"},
        {"protNFe/infProt/dhRecbto", "2021-07-22T15:55:43-03:00"},
    });
    // Adds what the first sample does not show: references to other invoices, the ICMS10 group
    // with its ST values, and the algorithms named in the signature.
    ExpectNFe400Members(ne::xml::test::Sample("nfe-4.00-ibs-cbs.xml"), {
        {"NFe/infNFe/ide/NFref#", "2"},
        {"NFe/infNFe/ide/NFref[1]/refNFe", "21323412888283895737729149494949494171688099"},
        {"NFe/infNFe/emit/IEST", "0043763020020"},
        {"NFe/infNFe/det[0]/prod/CEST", "1708900"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/pMVAST", "35.0000"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/vICMSST", "2384.28"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPINT/CST", "51"},
        {"NFe/infNFe/transp/transporta/xNome", "ACO CEARENSE LOGISTICA LTDA"},
        {"NFe/infNFe/transp/vol[0]/pesoB", "30983.000"},
        {"NFe/infNFe/cobr/fat/nFat", "0000664350"},
        {"NFe/infNFe/cobr/dup/vDup", "54915.05"},
        {"NFe/Signature/SignedInfo/CanonicalizationMethod/Algorithm", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform#", "2"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform[0]/Algorithm",
         "http://www.w3.org/2000/09/xmldsig#enveloped-signature"},
        {"NFe/Signature/SignedInfo/Reference/DigestValue", "7LucBm7aw0ntPgHh5Q79LeW6560="},
        {"protNFe/infProt/nProt", "315230052780138"},
    });
}

// Shows why the groups present in the DOM are no evidence of the tax group a document came with,
// once someone has looked for it.
TEST(NFe400Binding, TaxGroupFoundByProbingTheAlternatives)
{
    // The importers try each group's CST until one is not empty; every group
    // they tried is then left, empty, in the working DOM.
    Document doc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    // The same icms view serves for the probing and for the listing after it, so the listing shows
    // what the probing added.
    const nfe::IXMLICMS icms = nfe::GetnfeProc(doc).NFe().infNFe().det().Items(0).imposto().ICMS();
    // Two elements are created by this one expression: ICMS00 when the group is accessed and CST
    // inside it when the text is read.
    EXPECT_EQ(icms.ICMS00().CST(), "");
    EXPECT_EQ(icms.ICMS10().CST(), "");
    // The group the fixture really holds. Reading it adds nothing, and probing ends here because
    // its CST is not empty.
    EXPECT_EQ(icms.ICMS20().CST(), "20");
    std::vector<std::string> groups;
    for (const ne::xml::Node& group : icms.ChildElements()) {
        groups.push_back(std::string(group.NodeName()));
        // ICMS20 is left out because it carries the real tax fields; the two probed groups should
        // hold nothing but the CST that was asked for.
        if (group.NodeName() != "ICMS20") {
            // An ASSERT and not an EXPECT, because the next line takes element 0 and must not run
            // on an empty list.
            ASSERT_EQ(group.ChildElements().size(), 1u);
            EXPECT_EQ(group.ChildElements()[0].NodeName(), "CST");
        }
    }
    // ICMS20 comes first since it was in the document; the tried groups follow in the order they
    // were tried, each appended at the end.
    EXPECT_EQ(groups, (std::vector<std::string>{"ICMS20", "ICMS00", "ICMS10"}));
    // The received text is kept apart from the working DOM, so code that needs the document as it
    // arrived should use this and not the serialized DOM.
    EXPECT_EQ(doc.ReceivedXML(), ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
}

// Goes through the kinds of absent member one by one: a group, a list, a group inside a list item,
// a text member and an attribute.
TEST(NFe400Binding, AbsentGroupsReadAsEmptyNodes)
{
    Document doc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    const nfe::IXMLProd prod = inf.det().Items(0).prod();

    // Not a vehicle: an empty veicProd whose members read empty, appended last.
    const nfe::IXMLVeicProd vehicle = prod.veicProd();
    // The group was created when vehicle was fetched, and this read now adds an empty chassi
    // inside it.
    EXPECT_EQ(vehicle.chassi(), "");
    EXPECT_EQ(vehicle.tpRest(), "");
    // Must follow directly on the veicProd access: another absent member of prod read in between
    // would be appended after it and become the last child.
    EXPECT_EQ(prod.ChildElements().back().NodeName(), "veicProd");
    // A missing list is not an error and has a count of 0, so loops over it simply do not run.
    EXPECT_EQ(prod.detExport().Count(), 0);

    // An NFref with refNFe: the other kinds read as empty groups and text.
    const nfe::IXMLNFref ref = inf.ide().NFref().Items(0);
    // The two group members need two steps, first the empty group and then the empty field in it,
    // whereas refCTe is text directly under NFref.
    EXPECT_EQ(ref.refNF().nNF(), "");
    EXPECT_EQ(ref.refECF().nCOO(), "");
    EXPECT_EQ(ref.refCTe(), "");

    EXPECT_EQ(inf.exporta().UFSaidaPais(), "");
    // Holds because exporta is the most recent element added to infNFe.
    EXPECT_EQ(inf.ChildElements().back().NodeName(), "exporta");

    // Reference without Type: the attribute is added, empty.
    const nfe::IXMLReferenceType reference = nfe::GetnfeProc(doc).NFe().Signature().SignedInfo().Reference();
    // Taken before the read, so that the later check proves the read added the attribute and not
    // that the fixture had it.
    EXPECT_FALSE(reference.HasAttribute("Type"));
    EXPECT_EQ(reference.Type(), "");
    EXPECT_TRUE(reference.HasAttribute("Type"));
    // A Transform is a list of XPath texts, and for one without any the count is 0.
    EXPECT_EQ(reference.Transforms().Items(0).Count(), 0) << "a Transform without XPath";
}

// The binding offers just the first of these repeated elements, so code that needs all of them has
// to leave the typed members and follow the siblings.
TEST(NFe400Binding, SingleMembersGiveTheFirstAndTheDomGivesTheRest)
{
    Document doc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    // The importers walk the instalments from the first dup through its siblings.
    std::vector<std::string> instalments;
    // The name check ends the walk at the first sibling that is not a dup, so later children of
    // cobr would not be taken for instalments. The start is the typed member, which adds an empty
    // dup where there is none; the 3.10 test starts from FindChild, which does not.
    for (std::optional<ne::xml::Node> n = inf.cobr().dup(); n && n->NodeName() == "dup"; n = n->NextSibling())
        instalments.push_back(n->ChildValue("nDup") + " " + n->ChildValue("vDup"));
    // The three parts make up the invoice total: 3 x 7957.50 = 23872.50.
    EXPECT_EQ(instalments, (std::vector<std::string>{"001 7957.50", "002 7957.50", "003 7957.50"}));
    EXPECT_EQ(inf.pag().detPag().card().CNPJ(), "44444444000144");
    EXPECT_EQ(inf.infAdic().obsCont().xTexto(), "PC-2024-0042");
    // The first autXML is identified by a CNPJ, so its CPF is absent and reads empty.
    EXPECT_EQ(inf.autXML().CPF(), "") << "the second autXML is not the member";
    // FindChild answers with an empty optional for an unknown name and neither throws nor creates
    // the element, which makes it the way to ask whether something is present.
    EXPECT_FALSE(inf.cobr().FindChild("missing"));
}

// One class can serve several elements, so what tells two objects apart is the DOM node behind
// them and not their type.
TEST(NFe400Binding, TypesSharedByTwoTagsAreDistinctNodes)
{
    Document doc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    const nfe::IXMLTNfeProc root = nfe::GetnfeProc(doc);
    const nfe::IXMLInfNFe inf = root.NFe().infNFe();
    EXPECT_EQ(inf.retirada().xLgr(), "Rua do Depósito");
    EXPECT_EQ(inf.entrega().xLgr(), "Estrada Velha");
    // Compares the nodes themselves, which would show two members resolving to one element even if
    // the texts happened to match.
    EXPECT_NE(inf.retirada().DOMNode(), inf.entrega().DOMNode());
    // The signature of the protocol is another element of the same type.
    EXPECT_EQ(root.protNFe().Signature().SignatureValue().Text(), "");
    // Read after the protocol's empty signature, to show that the invoice still gives its own
    // value. The text is returned as it stands in the document, still encoded.
    EXPECT_EQ(root.NFe().Signature().SignatureValue().Text(), "c2lnbmF0dXJl");
    EXPECT_NE(root.protNFe().Signature().DOMNode(), root.NFe().Signature().DOMNode());
}

// Each edit touches a part that the fixture already has, except the seal, which goes into a list
// that is empty.
TEST(NFe400Binding, SettersAndListsWriteTheDocument)
{
    Document doc(ne::xml::test::Fixture("nfe-4.00-two-items.xml"));
    const nfe::IXMLInfNFe inf = nfe::GetnfeProc(doc).NFe().infNFe();
    // Replaces the text of the existing vNF. The other totals keep their values, since the setter
    // writes one element.
    inf.total().ICMSTot().Set_vNF("99.90");
    // Changes one field of a group that exists. The check on xTexto below shows that its neighbour
    // is kept.
    inf.infAdic().obsFisco().Set_xCampo("Outro");
    inf.transp().vol().Items(1).lacres().Add().Set_nLacre("S-9");
    // Of the two arma the first goes, and the one described as "Segunda" moves from position 1 to
    // 0.
    inf.det().Items(1).prod().arma().Delete(0);

    // From here on the checks use a new parse, so an edit missing from the serialized text would
    // be noticed.
    Document reread(doc.SerializeDOM());
    const nfe::IXMLTNfeProc back = nfe::GetnfeProc(reread);
    EXPECT_EQ(nfe::paths::Read(back, "NFe/infNFe/total/ICMSTot/vNF"), "99.90");
    EXPECT_EQ(nfe::paths::Read(back, "NFe/infNFe/infAdic/obsFisco/xCampo"), "Outro");
    EXPECT_EQ(nfe::paths::Read(back, "NFe/infNFe/infAdic/obsFisco/xTexto"), "Especial");
    EXPECT_EQ(nfe::paths::Read(back, "NFe/infNFe/transp/vol[1]/lacres[0]/nLacre"), "S-9");
    EXPECT_EQ(nfe::paths::Read(back, "NFe/infNFe/det[1]/prod/arma#"), "1");
    EXPECT_EQ(nfe::paths::Read(back, "NFe/infNFe/det[1]/prod/arma[0]/descr"), "Segunda");
    // The fixture has two items, at positions 0 and 1, so 2 is the first position past the end. It
    // throws before nItem is looked at, and no third item is created.
    EXPECT_THROW(nfe::paths::Read(back, "NFe/infNFe/det[2]/nItem"), ne::xml::ListIndexError);
}
