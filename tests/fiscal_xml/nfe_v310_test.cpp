// The NF-e 3.10 binding on its fixture and on a real document.
#include <gtest/gtest.h>

#include "fiscal_xml/engine/member_path.h"
#include "fiscal_xml/procNFe_v310_paths.h"
#include "member_table.h"

namespace nfe310 = ne::xml::procNFe_v310;
using ne::xml::Document;
using ne::xml::test::ExpectMembers;
using ne::xml::test::Fixture;

// Holds the 3.10 binding to its fixture and a real document, first by tables of paths and then by
// direct calls for what a table cannot show. Those calls cover elements that repeat or have no
// member, which are reached through FindChild and NextSibling, and the edits made through lists.
// An absent element is added when its member is read, but an absent attribute is not, unlike in
// the 2.00 and 4.00 bindings. For that reason each DOMChanged check stands before the first read
// of an absent element in its document. Edits are serialized and parsed again before they are
// checked.
TEST(NFe310Binding, FixtureMembers)
{
    // An item of NVE or XPath is itself text, so such a path ends at the index, while an item of a
    // group list needs a further member name. The amounts fit together: 3.0000 x 5.9000000000
    // gives vProd 17.70, the COFINS by quantity is 3.0000 x 0.2000 = 0.60, and 737.70 + 21.00 +
    // 1.50 - 0.20 + 0.10 gives the vNF of 760.10. Rows of tax groups that the item lacks add those
    // groups, empty, to the Document of this test.
    ExpectMembers(Fixture("nfe-3.10-three-items.xml"), &nfe310::GetnfeProc, &nfe310::paths::Read, {
        {"versao", "3.10"},
        {"NFe/infNFe/versao", "3.10"},
        {"NFe/infNFe/Id", "NFe35160612345678000195550010000045671000045678"},
        {"NFe/infNFe/ide/indPag", "1"},
        {"NFe/infNFe/ide/serie", "2"},
        {"NFe/infNFe/ide/dhEmi", "2016-06-20T14:05:00-03:00"},
        {"NFe/infNFe/ide/dhSaiEnt", "2016-06-20T16:00:00-03:00"},
        {"NFe/infNFe/ide/idDest", "2"},
        {"NFe/infNFe/ide/verProc", "ERP 5.2"},
        // The list member stands last in ide; the document has it after cMunFG.
        {"NFe/infNFe/ide/NFref#", "2"},
        {"NFe/infNFe/ide/NFref[0]/refNFe", "35160512345678000195550010000044441000044440"},
        {"NFe/infNFe/ide/NFref[1]/refECF/nCOO", "123456"},
        {"NFe/infNFe/emit/CNPJ", ""},
        {"NFe/infNFe/emit/CPF", "11122233396"},
        {"NFe/infNFe/emit/enderEmit/xMun", "São Paulo"},
        {"NFe/infNFe/emit/CRT", "1"},
        {"NFe/infNFe/dest/CNPJ", "98765432000198"},
        {"NFe/infNFe/dest/indIEDest", "1"},
        {"NFe/infNFe/dest/enderDest/UF", "MG"},
        {"NFe/infNFe/entrega/xLgr", "Rua do Abate"},
        {"NFe/infNFe/retirada/xLgr", ""},
        {"NFe/infNFe/autXML/CNPJ", "33333333000133"}, // the first of two
        {"NFe/infNFe/det#", "3"},
        {"NFe/infNFe/det[0]/nItem", "1"},
        {"NFe/infNFe/det[2]/nItem", "3"},
        {"NFe/infNFe/det[0]/prod/cProd", "SUI-010"},
        {"NFe/infNFe/det[0]/prod/cEAN", ""},
        {"NFe/infNFe/det[0]/prod/xProd", "Suíno vivo para abate"},
        {"NFe/infNFe/det[0]/prod/NVE#", "2"},
        {"NFe/infNFe/det[0]/prod/NVE[0]", "AA0101"},
        {"NFe/infNFe/det[0]/prod/NVE[1]", "AA0102"},
        {"NFe/infNFe/det[0]/prod/CFOP", "6101"},
        {"NFe/infNFe/det[0]/prod/qCom", "3.0000"},
        {"NFe/infNFe/det[0]/prod/vUnCom", "5.9000000000"},
        {"NFe/infNFe/det[0]/prod/vProd", "17.70"},
        {"NFe/infNFe/det[0]/prod/vFrete", "1.50"},
        {"NFe/infNFe/det[0]/prod/vDesc", "0.20"},
        {"NFe/infNFe/det[0]/prod/vOutro", "0.10"},
        {"NFe/infNFe/det[0]/prod/xPed", "PC-77"},
        // Two DI with two adi: the single members give the first of each.
        {"NFe/infNFe/det[0]/prod/DI/nDI", "16/0001111-1"},
        {"NFe/infNFe/det[0]/prod/DI/vAFRMM", "10.00"},
        {"NFe/infNFe/det[0]/prod/DI/adi/cFabricante", "FAB-A"},
        {"NFe/infNFe/det[0]/imposto/vTotTrib", "3.10"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMSSN101/CSOSN", "101"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMSSN101/pCredSN", "2.5600"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMSSN101/vCredICMSSN", "0.45"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS00/CST", ""},
        {"NFe/infNFe/det[0]/imposto/IPI/clEnq", "00000"},
        {"NFe/infNFe/det[0]/imposto/IPI/cEnq", "999"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/CST", ""},
        {"NFe/infNFe/det[0]/imposto/IPI/IPINT/CST", "53"},
        // PISOutr in the quantity form: base and rate read empty.
        {"NFe/infNFe/det[0]/imposto/PIS/PISOutr/CST", "99"},
        {"NFe/infNFe/det[0]/imposto/PIS/PISOutr/vBC", ""},
        {"NFe/infNFe/det[0]/imposto/PIS/PISOutr/pPIS", ""},
        {"NFe/infNFe/det[0]/imposto/PIS/PISOutr/qBCProd", "3.0000"},
        {"NFe/infNFe/det[0]/imposto/PIS/PISOutr/vPIS", "0.15"},
        {"NFe/infNFe/det[0]/imposto/COFINS/COFINSOutr/vAliqProd", "0.2000"},
        {"NFe/infNFe/det[0]/imposto/COFINS/COFINSOutr/vCOFINS", "0.60"},
        {"NFe/infNFe/det[0]/infAdProd", "Lote 2016-06 GTA 000123"},
        {"NFe/infNFe/det[1]/prod/nFCI", "B01F70AF-10BF-4B1F-848C-65FF57F616FE"},
        {"NFe/infNFe/det[1]/prod/med#", "2"},
        {"NFe/infNFe/det[1]/prod/med[1]/nLote", "V16-002"},
        {"NFe/infNFe/det[1]/prod/med[1]/dVal", "2017-02-10"},
        {"NFe/infNFe/det[1]/prod/arma#", "0"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMS20/pRedBC", "33.3300"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMS20/vICMSDeson", "16.80"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMS20/motDesICMS", "9"},
        {"NFe/infNFe/det[1]/imposto/IPI/IPITrib/pIPI", "5.00"},
        {"NFe/infNFe/det[1]/imposto/IPI/IPITrib/vIPI", "21.00"},
        {"NFe/infNFe/det[1]/imposto/PIS/PISAliq/vPIS", "6.93"},
        {"NFe/infNFe/det[1]/imposto/COFINS/COFINSAliq/pCOFINS", "7.60"},
        // A service item: IPI as for goods, ISSQN beside it, no ICMS.
        {"NFe/infNFe/det[2]/imposto/IPI/IPINT/CST", "55"},
        {"NFe/infNFe/det[2]/imposto/ISSQN/cListServ", "14.05"},
        {"NFe/infNFe/det[2]/imposto/ISSQN/indIncentivo", "2"},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMS40/CST", ""},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMSSN102/CSOSN", ""},
        {"NFe/infNFe/det[2]/imposto/PIS/PISNT/CST", "07"},
        {"NFe/infNFe/det[2]/imposto/COFINS/COFINSNT/CST", "07"},
        {"NFe/infNFe/det[2]/impostoDevol/pDevol", "50.00"},
        {"NFe/infNFe/det[2]/impostoDevol/IPI/vIPIDevol", "3.25"},
        // The sixteen totals read as usual beside the interstate ones.
        {"NFe/infNFe/total/ICMSTot/vICMSDeson", "16.80"},
        {"NFe/infNFe/total/ICMSTot/vST", "0.00"},
        {"NFe/infNFe/total/ICMSTot/vProd", "737.70"},
        {"NFe/infNFe/total/ICMSTot/vIPI", "21.00"},
        {"NFe/infNFe/total/ICMSTot/vNF", "760.10"},
        {"NFe/infNFe/total/ICMSTot/vTotTrib", "3.10"},
        {"NFe/infNFe/total/ISSQNtot/dCompet", "2016-06-20"},
        {"NFe/infNFe/total/ISSQNtot/cRegTrib", "6"},
        {"NFe/infNFe/transp/modFrete", "0"},
        {"NFe/infNFe/transp/transporta/UF", "SP"},
        {"NFe/infNFe/transp/veicTransp/placa", "ABC1234"},
        {"NFe/infNFe/transp/reboque#", "2"},
        {"NFe/infNFe/transp/reboque[1]/placa", "REB0002"},
        {"NFe/infNFe/transp/vagao", ""},
        {"NFe/infNFe/transp/balsa", ""},
        {"NFe/infNFe/transp/vol#", "2"},
        {"NFe/infNFe/transp/vol[0]/lacres#", "2"},
        {"NFe/infNFe/transp/vol[0]/lacres[1]/nLacre", "L-02"},
        {"NFe/infNFe/transp/vol[1]/esp", "CAIXA"},
        {"NFe/infNFe/transp/vol[1]/pesoL", "2.500"},
        {"NFe/infNFe/transp/vol[1]/pesoB", "3.000"},
        {"NFe/infNFe/cobr/fat/vOrig", "760.10"},
        {"NFe/infNFe/cobr/dup/nDup", "001"}, // the first of three
        {"NFe/infNFe/pag/tPag", "03"},       // the first of two
        {"NFe/infNFe/pag/card/tBand", "01"},
        {"NFe/infNFe/pag/card/cAut", "AUT310"},
        {"NFe/infNFe/infAdic/infCpl", "Pedido PC-77"},
        {"NFe/infNFe/infAdic/obsCont/xCampo", "Pedido"},
        {"NFe/infNFe/infAdic/obsCont/xTexto", "PC-77"},
        {"NFe/infNFe/infAdic/obsFisco/xTexto", "Simples"},
        {"NFe/infNFe/infAdic/procRef/nProc", "PROC-1"},
        {"NFe/infNFe/exporta/xLocExporta", "Porto de Santos"},
        {"NFe/infNFe/compra/xCont", "CT-2016"},
        {"NFe/infNFe/cana/forDia#", "2"},
        {"NFe/infNFe/cana/forDia[1]/dia", "2"},
        {"NFe/infNFe/cana/forDia[1]/qtde", "12.0000000000"},
        {"NFe/infNFe/cana/deduc/xDed", "Frete"},
        {"NFe/infNFe/cana/vLiqFor", "94.00"},
        {"NFe/Signature/SignedInfo/Reference/URI", "#NFe35160612345678000195550010000045671000045678"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform#", "2"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform[1]/XPath#", "2"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform[1]/XPath[1]", "not(ancestor::b)"},
        {"NFe/Signature/SignedInfo/Reference/DigestValue", "ZGlnZXN0MzEw"},
        {"NFe/Signature/KeyInfo/X509Data/X509Certificate", "Y2VydDMxMA=="},
        {"protNFe/versao", "3.10"},
        {"protNFe/infProt/Id", "ID135160000045678"},
        {"protNFe/infProt/chNFe", "35160612345678000195550010000045671000045678"},
        {"protNFe/infProt/nProt", "135160000045678"},
        {"protNFe/infProt/xMotivo", "Autorizado o uso da NF-e"},
    });
}

// Complements the fixture with a signed and authorised document holding a single item, where
// optional parts are left out as they are in practice.
TEST(NFe310Binding, RealDocument)
{
    // Dates keep their offset and decimals their zeros, since nothing is converted on the way.
    // With one item the total can be followed: 389.9500 x 49.9200000000 = 19466.304, which is the
    // vNF of 19466.30 after rounding.
    ExpectMembers(ne::xml::test::Sample("nfe-3.10.xml"), &nfe310::GetnfeProc, &nfe310::paths::Read, {
        {"versao", "3.10"},
        {"NFe/infNFe/Id", "NFe35170358716523000119550010000000301000000300"},
        {"NFe/infNFe/ide/mod", "55"},
        {"NFe/infNFe/ide/serie", "1"},
        {"NFe/infNFe/ide/nNF", "30"},
        {"NFe/infNFe/ide/dhEmi", "2017-03-15T18:10:30-03:00"},
        {"NFe/infNFe/ide/indPag", "1"},
        {"NFe/infNFe/emit/CNPJ", "58716523000119"},
        {"NFe/infNFe/emit/enderEmit/xCpl", "ARMAZEM 42"},
        {"NFe/infNFe/dest/CNPJ", "02536490000170"},
        {"NFe/infNFe/dest/email", "linux.rlm@gmail.com"},
        {"NFe/infNFe/det#", "1"},
        {"NFe/infNFe/det[0]/nItem", "1"},
        {"NFe/infNFe/det[0]/prod/cProd", "2517BCB01"},
        {"NFe/infNFe/det[0]/prod/xProd", "DELFOS 80 MESCLA TINTO C/ AMAC. S.T 1,78M"},
        {"NFe/infNFe/det[0]/prod/cEANTrib", ""},
        {"NFe/infNFe/det[0]/prod/qCom", "389.9500"},
        {"NFe/infNFe/det[0]/prod/vUnCom", "49.9200000000"},
        {"NFe/infNFe/det[0]/prod/xPed", "14972"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS00/vICMS", "2335.96"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPINT/CST", "55"},
        {"NFe/infNFe/det[0]/imposto/PIS/PISAliq/vPIS", "321.19"},
        {"NFe/infNFe/det[0]/imposto/COFINS/COFINSAliq/vCOFINS", "1479.44"},
        {"NFe/infNFe/total/ICMSTot/vNF", "19466.30"},
        {"NFe/infNFe/transp/modFrete", "1"},
        {"NFe/infNFe/transp/vol[0]/esp", "VOLUMES"},
        {"NFe/infNFe/transp/vol[0]/pesoB", "399.550"},
        {"NFe/infNFe/cobr/dup/dVenc", "2016-10-20"},
        {"NFe/infNFe/infAdic/infAdFisco", "SAIDA COM SUSPENSAO DO IPI CONFORME ART 29 DA LEI 10.637"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform[1]/Algorithm",
         "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"},
        {"NFe/Signature/SignedInfo/Reference/DigestValue", "EqYTTcw4JWqY8+nKOnqSvYh+LXA="},
        {"protNFe/infProt/verAplic", "SP_NFE_PL_008i2"},
        {"protNFe/infProt/nProt", "135170001136476"},
    });
}

TEST(NFe310Binding, InstalmentsAreWalkedFromTheFirstDupThroughTheDom)
{
    // The importer reads the duplicatas without the single dup member: the
    // first "dup" child of cobr, then its siblings until there are none.
    const auto instalments = [](Document& doc) {
        // Access to cobr adds the element when the document has none, so calling this helper can
        // change the document passed to it.
        const nfe310::IXMLCobr cobr = nfe310::GetnfeProc(doc).NFe().infNFe().cobr();
        std::vector<std::string> read;
        // FindChild, unlike the dup member, adds nothing: without a dup it returns an empty
        // optional and the loop does not start. The loop does not look at element names, so it
        // counts on the dup elements being the last children of cobr. The 4.00 test of this walk
        // compares the name at each step.
        for (std::optional<ne::xml::Node> n = cobr.FindChild("dup"); n; n = n->NextSibling())
            read.push_back(n->ChildValue("nDup") + " " + n->ChildValue("dVenc") + " " + n->ChildValue("vDup"));
        // The texts are copied into strings, so the result no longer depends on the nodes that
        // were walked.
        return read;
    };
    Document doc(Fixture("nfe-3.10-three-items.xml"));
    // The order is that of the document. The three amounts add up to the invoice total: 253.36 +
    // 253.37 + 253.37 = 760.10.
    EXPECT_EQ(instalments(doc), (std::vector<std::string>{"001 2016-07-20 253.36", "002 2016-08-20 253.37",
                                                          "003 2016-09-20 253.37"}));
    // The fixture has a cobr, and a walk by FindChild and NextSibling creates no nodes, so the
    // document stays unchanged.
    EXPECT_FALSE(doc.DOMChanged());

    // A cobr with only its invoice, and no cobr at all: no duplicata; the
    // absent cobr is created, empty, on access.
    const auto document = [](const std::string& infNFe) {
        // Builds the smallest document the root getter and the members down to infNFe can walk
        // without adding elements; the argument becomes the whole content of infNFe.
        return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe>" + infNFe +
               "</infNFe></NFe></nfeProc>";
    };
    // Here cobr exists but has no dup, so the empty result comes from FindChild and not from a
    // missing parent.
    Document invoiceOnly(document("<cobr><fat><nFat>1</nFat></fat></cobr>"));
    EXPECT_TRUE(instalments(invoiceOnly).empty());
    Document bare(document(""));
    EXPECT_TRUE(instalments(bare).empty());
    // The infNFe of this document started without children, so the one found last can only come
    // from the call above. Fetching the root again gives a view of the same working DOM, where the
    // added cobr is still present.
    EXPECT_EQ(nfe310::GetnfeProc(bare).NFe().infNFe().ChildElements().back().NodeName(), "cobr");
}

// Marks the border of the binding: the path reader refuses names that have no member, while the
// nodes themselves remain readable.
TEST(NFe310Binding, ElementsWithoutMemberAreReachedThroughTheDomOnly)
{
    Document doc(Fixture("nfe-3.10-three-items.xml"));
    // The paths below break off at different depths, some at the last name and some at a group in
    // the middle or near the root. Each has to throw, whether or not the fixture contains the
    // element.
    const nfe310::IXMLTNfeProc root = nfe310::GetnfeProc(doc);
    // What the 3.10 revision for interstate sales added (the totals, the
    // ICMSUFDest group) and what 4.00 brought has no member; a document's
    // elements of that kind stay in it, reachable through the DOM.
    for (const char* path : {"NFe/infNFe/total/ICMSTot/vFCPUFDest", "NFe/infNFe/total/ICMSTot/vFCP",
                             "NFe/infNFe/det[0]/imposto/ICMSUFDest/vICMSUFDest", "NFe/infNFe/det[0]/prod/CEST",
                             "NFe/infNFe/pag/detPag/tPag", "NFe/infNFeSupl/qrCode"})
        EXPECT_THROW(nfe310::paths::Read(root, path), ne::xml::MemberPathError) << path;
    // From here the same kind of element is fetched by name, starting from the closest parent that
    // does have a typed class.
    const nfe310::IXMLInfNFe inf = root.NFe().infNFe();
    EXPECT_EQ(inf.total().ICMSTot().FindChild("vICMSUFRemet")->Text(), "0.64");
    // FindChild returns a plain node without typed members, so its fields are read by name with
    // ChildValue.
    EXPECT_EQ(inf.det().Items(0).imposto().FindChild("ICMSUFDest")->ChildValue("pICMSInter"), "12.00");
    // The second occurrences of the single members, likewise.
    EXPECT_EQ(inf.pag().NextSibling()->ChildValue("vPag"), "260.10");
    // In this layout procRef is a single member and gives the first element, whereas the 2.00
    // binding has a list. NextSibling reaches the second because it follows directly in the
    // document.
    EXPECT_EQ(inf.infAdic().procRef().NextSibling()->ChildValue("nProc"), "PROC-2");
    EXPECT_EQ(inf.cana().deduc().NextSibling()->ChildValue("xDed"), "Taxa");
    EXPECT_EQ(inf.det().Items(0).prod().DI().NextSibling()->ChildValue("nDI"), "16/0002222-2");
    // Covers the refused paths as well: a path that ends in MemberPathError must not leave
    // half-created groups behind. The check works because the typed members used above are all
    // present in the fixture.
    EXPECT_FALSE(doc.DOMChanged());
}

// Separates the two rules of this binding, no creation for attributes and creation for elements,
// which is why the unchanged check sits in the middle of the test.
TEST(NFe310Binding, AbsentAttributeReadsEmptyAndLeavesTheDocument)
{
    Document doc(Fixture("nfe-3.10-three-items.xml"));
    const nfe310::IXMLTNfeProc root = nfe310::GetnfeProc(doc);
    const nfe310::IXMLReferenceType reference = root.NFe().Signature().SignedInfo().Reference();
    // Both attributes are missing from the Reference. The accessor answers with empty text and
    // writes nothing.
    EXPECT_EQ(reference.Id(), "");
    EXPECT_EQ(reference.Type(), "");
    // Reading through a list whose items exist does not alter the document either.
    EXPECT_EQ(root.NFe().infNFe().cana().forDia().Items(0).dia(), "1");
    EXPECT_FALSE(reference.HasAttribute("Type"));
    // Has to stay ahead of the avulsa read below, which adds an element and so changes the DOM.
    EXPECT_FALSE(doc.DOMChanged());
    // Elements still follow the importer's creation on access.
    EXPECT_EQ(root.NFe().infNFe().avulsa().CNPJ(), "");
    // The new element goes after the existing children of infNFe and is not sorted into its place
    // in the layout.
    EXPECT_EQ(root.NFe().infNFe().ChildElements().back().NodeName(), "avulsa");
}

// Covers lists of groups, lists of plain text, and a list item that is itself a list.
TEST(NFe310Binding, ListsAndTextListsWriteTheDocument)
{
    Document doc(Fixture("nfe-3.10-three-items.xml"));
    const nfe310::IXMLTNFe invoice = nfe310::GetnfeProc(doc).NFe();
    const nfe310::IXMLProd prod = invoice.infNFe().det().Items(0).prod();
    // For a text list Add takes the text and returns the new node, so the value can be read
    // straight back.
    EXPECT_EQ(prod.NVE().Add("AA0103").Text(), "AA0103");
    // After both calls the list runs AA0100, AA0101, AA0102, AA0103: the two of the fixture have
    // moved up by one and the one added before is last.
    prod.NVE().Insert(0, "AA0100");
    // The new det goes to the end, at position 3. Its nItem is set by hand because the number in
    // the document and the position in the list are separate things.
    const nfe310::IXMLDet added = invoice.infNFe().det().Add();
    added.Set_nItem("4");
    // The new det has no prod yet; access creates it, and the setter then fills cProd inside it.
    added.prod().Set_cProd("NOVO");
    // A Transform holds a list of XPath texts, so the item taken from Transforms has an Add of its
    // own.
    const nfe310::IXMLTransformType transform = invoice.Signature().SignedInfo().Reference().Transforms().Items(0);
    transform.Add("not(ancestor::c)");
    // Deleting position 0 moves the second trailer into its place.
    invoice.infNFe().transp().reboque().Delete(0);

    // The checks read from a second Document, so they see just what serialization wrote.
    Document reread(doc.SerializeDOM());
    const nfe310::IXMLTNfeProc back = nfe310::GetnfeProc(reread);
    // Two in the fixture, one added and one inserted make four.
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/det[0]/prod/NVE#"), "4");
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/det[0]/prod/NVE[0]"), "AA0100");
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/det[0]/prod/NVE[3]"), "AA0103");
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/det#"), "4");
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/det[3]/nItem"), "4");
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/det[3]/prod/cProd"), "NOVO");
    // Found at position 0 although it was appended, so the first Transform had no XPath before.
    // The fixture's own XPath texts belong to the second one.
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/Signature/SignedInfo/Reference/Transforms/Transform[0]/XPath[0]"),
              "not(ancestor::c)");
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/transp/reboque#"), "1");
    // This plate was at position 1 in the fixture, which shows that the first trailer was the one
    // removed.
    EXPECT_EQ(nfe310::paths::Read(back, "NFe/infNFe/transp/reboque[0]/placa"), "REB0002");
}
