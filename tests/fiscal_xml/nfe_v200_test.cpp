// The NF-e 2.00 binding on its fixture and on a real document.
#include <gtest/gtest.h>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/engine/member_path.h"
#include "fiscal_xml/procNFe_v200_paths.h"
#include "member_table.h"

namespace nfe200 = ne::xml::procNFe_v200;
using ne::xml::Document;
using ne::xml::test::ExpectMembers;
using ne::xml::test::Fixture;

// Holds the 2.00 binding to what it reads from a document and what it writes back. The table tests
// pass the root getter and the path reader to ExpectMembers, which parses the XML once and reads
// the rows in order from that one Document. In a path, [i] picks a list item counting from zero
// and a final # gives the number of items. The other tests call the typed accessors directly,
// because there the effect on the DOM matters: an absent single member reads as empty text and is
// added, so the order of reads and checks counts. Edits are checked by parsing the serialized DOM
// again.
TEST(NFe200Binding, FixtureMembers)
{
    // Values are compared as text, so "200.0000" needs its four decimals. The figures of the first
    // item agree with each other: 200.0000 x 12.5000 gives vProd 2500.00, and 2500.00 + 40.00 +
    // 5.00 - 25.00 + 2.50 gives the vBC of 2522.50. Its IPI is by quantity, 200.0000 x 0.5000 =
    // 100.00, which is why vBC is expected empty there. A mismatch does not stop the table, and
    // the message names the path of the row.
    ExpectMembers(Fixture("nfe-2.00-three-items.xml"), &nfe200::GetnfeProc, &nfe200::paths::Read, {
        {"versao", "2.00"},
        {"NFe/infNFe/Id", "NFe41121112345678000195550010000007891000007895"},
        {"NFe/infNFe/ide/indPag", "0"},
        {"NFe/infNFe/ide/mod", "55"},
        {"NFe/infNFe/ide/serie", "3"},
        {"NFe/infNFe/ide/nNF", "789"},
        {"NFe/infNFe/ide/dSaiEnt", "2012-11-06"},
        {"NFe/infNFe/ide/hSaiEnt", "07:30:00"},
        {"NFe/infNFe/ide/NFref#", "2"},
        {"NFe/infNFe/ide/NFref[0]/refNF/AAMM", "1210"},
        {"NFe/infNFe/ide/NFref[0]/refNF/nNF", "555"},
        {"NFe/infNFe/ide/NFref[1]/refCTe", "41121012345678000195570010000000011000000019"},
        {"NFe/infNFe/ide/tpImp", "1"},
        {"NFe/infNFe/ide/verProc", "Emissor 2.2"},
        {"NFe/infNFe/emit/CNPJ", "12345678000195"},
        {"NFe/infNFe/emit/xFant", "DistriPR"},
        {"NFe/infNFe/emit/enderEmit/fone", "4133334444"},
        {"NFe/infNFe/emit/IEST", "0987654321"},
        {"NFe/infNFe/dest/CNPJ", ""},
        {"NFe/infNFe/dest/CPF", "12345678909"},
        {"NFe/infNFe/dest/IE", ""},
        {"NFe/infNFe/dest/enderDest/xCpl", "Casa 2"},
        {"NFe/infNFe/dest/email", "maria@example.com"},
        {"NFe/infNFe/retirada/xLgr", "Rua do Armazém"},
        {"NFe/infNFe/entrega/CPF", "12345678909"},
        {"NFe/infNFe/det#", "3"},
        {"NFe/infNFe/det[1]/nItem", "2"},
        {"NFe/infNFe/det[0]/prod/cProd", "IMP-001"},
        {"NFe/infNFe/det[0]/prod/xProd", "Faca de desossa importada"},
        {"NFe/infNFe/det[0]/prod/EXTIPI", "01"},
        {"NFe/infNFe/det[0]/prod/CFOP", "5102"},
        {"NFe/infNFe/det[0]/prod/uCom", "UN"},
        {"NFe/infNFe/det[0]/prod/qCom", "200.0000"},
        {"NFe/infNFe/det[0]/prod/vUnCom", "12.5000"},
        {"NFe/infNFe/det[0]/prod/vProd", "2500.00"},
        {"NFe/infNFe/det[0]/prod/vFrete", "40.00"},
        {"NFe/infNFe/det[0]/prod/vSeg", "5.00"},
        {"NFe/infNFe/det[0]/prod/vDesc", "25.00"},
        {"NFe/infNFe/det[0]/prod/vOutro", "2.50"},
        // Two DI, the first with two adi: the first declaration, its first addition.
        {"NFe/infNFe/det[0]/prod/DI/nDI", "12/0003333-3"},
        {"NFe/infNFe/det[0]/prod/DI/cExportador", "SOLINGEN-1"},
        {"NFe/infNFe/det[0]/prod/DI/adi/cFabricante", "FAB-DE"},
        {"NFe/infNFe/det[0]/prod/xPed", "PED-900"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/orig", "1"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/CST", "10"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/vBC", "2522.50"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/pMVAST", "40.00"},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/pRedBCST", ""},
        {"NFe/infNFe/det[0]/imposto/ICMS/ICMS10/vICMSST", "332.97"},
        {"NFe/infNFe/det[0]/imposto/IPI/clEnq", "00001"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/CST", "50"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/vBC", ""},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/qUnid", "200.0000"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/vUnid", "0.5000"},
        {"NFe/infNFe/det[0]/imposto/IPI/IPITrib/vIPI", "100.00"},
        {"NFe/infNFe/det[0]/imposto/II/vDespAdu", "50.00"},
        {"NFe/infNFe/det[0]/imposto/II/vIOF", "7.60"},
        {"NFe/infNFe/det[0]/imposto/PIS/PISAliq/pPIS", "1.65"},
        {"NFe/infNFe/det[0]/imposto/COFINS/COFINSAliq/vCOFINS", "191.71"},
        {"NFe/infNFe/det[1]/prod/med#", "2"},
        {"NFe/infNFe/det[1]/prod/med[0]/nLote", "M-1"},
        {"NFe/infNFe/det[1]/prod/med[1]/dFab", "2012-09-15"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMSSN102/CSOSN", "102"},
        {"NFe/infNFe/det[1]/imposto/ICMS/ICMSSN102/orig", "0"},
        {"NFe/infNFe/det[1]/imposto/IPI/IPITrib/CST", ""},
        {"NFe/infNFe/det[1]/imposto/IPI/IPINT/CST", "53"},
        {"NFe/infNFe/det[1]/imposto/PIS/PISOutr/vBC", ""},
        {"NFe/infNFe/det[1]/imposto/PIS/PISOutr/pPIS", ""},
        {"NFe/infNFe/det[1]/imposto/PIS/PISOutr/vAliqProd", "0.1000"},
        {"NFe/infNFe/det[1]/imposto/PIS/PISOutr/vPIS", "0.30"},
        {"NFe/infNFe/det[1]/imposto/COFINS/COFINSQtde/CST", "03"},
        {"NFe/infNFe/det[1]/imposto/COFINS/COFINSQtde/vCOFINS", "1.35"},
        {"NFe/infNFe/det[2]/prod/arma#", "2"},
        {"NFe/infNFe/det[2]/prod/arma[1]/descr", "Segunda"},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMS40/CST", "41"},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMS40/vICMS", "9.60"},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMS40/motDesICMS", "7"},
        {"NFe/infNFe/det[2]/imposto/ISSQN/cListServ", "1405"},
        {"NFe/infNFe/det[2]/imposto/ISSQN/cSitTrib", "N"},
        {"NFe/infNFe/det[2]/imposto/PIS/PISNT/CST", "08"},
        {"NFe/infNFe/det[2]/imposto/COFINS/COFINSNT/CST", "08"},
        {"NFe/infNFe/det[2]/infAdProd", "Serviço sob ISSQN"},
        {"NFe/infNFe/total/ICMSTot/vBCST", "3531.50"},
        {"NFe/infNFe/total/ICMSTot/vST", "332.97"},
        {"NFe/infNFe/total/ICMSTot/vProd", "2670.00"},
        {"NFe/infNFe/total/ICMSTot/vII", "200.00"},
        {"NFe/infNFe/total/ICMSTot/vNF", "3125.47"},
        {"NFe/infNFe/total/ISSQNtot/vISS", "1.60"},
        {"NFe/infNFe/total/retTrib/vIRRF", "1.20"},
        {"NFe/infNFe/transp/modFrete", "1"},
        {"NFe/infNFe/transp/transporta/CPF", "22233344405"},
        {"NFe/infNFe/transp/transporta/UF", "PR"},
        {"NFe/infNFe/transp/retTransp/vICMSRet", "12.00"},
        {"NFe/infNFe/transp/veicTransp/placa", "AAA1111"},
        {"NFe/infNFe/transp/reboque#", "2"},
        {"NFe/infNFe/transp/reboque[1]/RNTC", "RNTC-3"},
        {"NFe/infNFe/transp/vol#", "2"},
        {"NFe/infNFe/transp/vol[0]/nVol", "1-5"},
        {"NFe/infNFe/transp/vol[0]/lacres[0]/nLacre", "PR-01"},
        {"NFe/infNFe/transp/vol[1]/esp", "ENVELOPE"},
        {"NFe/infNFe/transp/vol[1]/pesoB", "0.150"},
        {"NFe/infNFe/cobr/fat/nFat", "789"},
        {"NFe/infNFe/cobr/dup/nDup", "789/1"}, // the first of three
        {"NFe/infNFe/cobr/dup/vDup", "1041.82"},
        {"NFe/infNFe/infAdic/infAdFisco", "ICMS ST retido conforme protocolo"},
        {"NFe/infNFe/infAdic/obsCont/xCampo", "Vendedor"}, // the first of two
        {"NFe/infNFe/infAdic/obsCont/xTexto", "Carlos"},
        {"NFe/infNFe/infAdic/obsFisco/xTexto", ""},
        // procRef is a list in this layout.
        {"NFe/infNFe/infAdic/procRef#", "2"},
        {"NFe/infNFe/infAdic/procRef[1]/nProc", "JUD-2"},
        {"NFe/infNFe/exporta/UFEmbarq", "PR"},
        {"NFe/infNFe/exporta/xLocEmbarq", "Porto de Paranaguá"},
        {"NFe/infNFe/compra/xNEmp", "EMP-1"},
        {"NFe/infNFe/cana/forDia[0]/dia", "5"},
        {"NFe/infNFe/cana/deduc/vDed", "2.00"},
        {"NFe/infNFe/cana/vFor", "30.00"},
        {"NFe/Signature/SignedInfo/SignatureMethod/Algorithm", "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
        {"NFe/Signature/SignedInfo/Reference/Transforms/Transform[1]/XPath[0]", "not(ancestor::x)"},
        {"NFe/Signature/SignedInfo/Reference/DigestMethod/Algorithm", "http://www.w3.org/2000/09/xmldsig#sha1"},
        {"NFe/Signature/KeyInfo/X509Data/X509Certificate", "Y2VydDIwMA=="},
        {"protNFe/infProt/verAplic", "PR-v2_0_1"},
        {"protNFe/infProt/dhRecbto", "2012-11-05T10:11:12"},
        {"protNFe/infProt/cStat", "100"},
    });
}

// Rows here are limited to what the sample holds or is known to lack. Sample looks in the folder
// given by NE_SAMPLES_DIR, not beside the tests, and a file that cannot be opened throws from
// ReadFile, which fails this test alone.
TEST(NFe200Binding, RealDocument)
{
    // The braced rows give the compiler nothing to deduce Members from, so the default template
    // argument, an initializer_list of MemberText, is used. Root is deduced from both function
    // pointers, so the getter and the reader have to belong to the same binding.
    ExpectMembers(ne::xml::test::Sample("nfe-2.00.xml"), &nfe200::GetnfeProc, &nfe200::paths::Read, {
        {"versao", "2.00"},
        {"NFe/infNFe/Id", "NFe43141084564563456345645610008660511960855863"},
        {"NFe/infNFe/ide/natOp", "Venda producao do estabelecimento / Vnd prod.est.opr.c/pr.s"},
        {"NFe/infNFe/ide/nNF", "866051"},
        {"NFe/infNFe/ide/dhEmi", ""}, // the document carries dEmi
        {"NFe/infNFe/ide/hSaiEnt", "23:42:02"},
        {"NFe/infNFe/emit/CNPJ", "12323434322222"},
        {"NFe/infNFe/emit/enderEmit/cPais", ""},
        {"NFe/infNFe/dest/CNPJ", "12323434622222"},
        {"NFe/infNFe/dest/IE", "35833990"},
        {"NFe/infNFe/det#", "3"},
        {"NFe/infNFe/det[0]/prod/vUnCom", "3.0883333333"},
        {"NFe/infNFe/det[1]/prod/xProd", "Peca de engate"},
        {"NFe/infNFe/det[2]/prod/EXTIPI", "11"},
        {"NFe/infNFe/det[2]/prod/CFOP", "6401"},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMS00/orig", "5"},
        {"NFe/infNFe/det[2]/imposto/ICMS/ICMS00/vICMS", "3.43"},
        {"NFe/infNFe/det[2]/imposto/IPI/IPITrib/pIPI", "0.00"},
        {"NFe/infNFe/det[1]/imposto/PIS/PISAliq/vPIS", "0.75"},
        {"NFe/infNFe/det[1]/imposto/COFINS/COFINSAliq/vCOFINS", "3.44"},
        {"NFe/infNFe/total/ICMSTot/vIPI", "5.10"},
        {"NFe/infNFe/total/ICMSTot/vNF", "117.87"},
        {"NFe/infNFe/transp/modFrete", "0"},
        {"NFe/infNFe/transp/transporta/xNome", "CORREIO CENTROZSDREC 105 SET 14"},
        {"NFe/infNFe/transp/vol[0]/esp", "Volume(s)"},
        {"NFe/infNFe/transp/vol[0]/pesoL", "0.348"},
        {"NFe/infNFe/cobr/dup/dVenc", "2014-12-30"},
        {"NFe/Signature/SignedInfo/Reference/DigestValue", "U8La/8yim1+f/ilVHIx0TuhyCY0="},
        {"protNFe/infProt/Id", "ID143134534552193"},
        {"protNFe/infProt/nProt", "143140167232193"},
    });
}

// Covers three cases of the date: the member is absent, the element present has no member, and
// dhEmi is really there under two different parents.
TEST(NFe200Binding, EmissionDateIsBoundAsDhEmi)
{
    // A 2.00 document carries dEmi, which the binding does not read: the
    // importer finds dhEmi empty and leaves the date to the user.
    Document doc(ne::xml::test::Sample("nfe-2.00.xml"));
    // The typed object is a view of one node in the working DOM of doc, so what a read adds
    // through it shows up in the later checks.
    const nfe200::IXMLIde ide = nfe200::GetnfeProc(doc).NFe().infNFe().ide();
    // This read must come first: it is what adds the empty dhEmi that the next check finds as the
    // last child of ide.
    EXPECT_EQ(ide.dhEmi(), "");
    EXPECT_EQ(ide.ChildElements().back().NodeName(), "dhEmi");
    // FindChild goes by element name and needs no member for it. It returns an optional, so the
    // arrow relies on the sample having a dEmi.
    EXPECT_EQ(ide.FindChild("dEmi")->Text(), "2014-10-01");
    // The path reader does not fall back to the DOM: dEmi exists in ide, yet a name without a
    // member throws. A misspelt path in a table therefore shows up as an exception and not as an
    // empty value.
    EXPECT_THROW(nfe200::paths::Read(nfe200::GetnfeProc(doc), "NFe/infNFe/ide/dEmi"), ne::xml::MemberPathError);

    // The default xmlns on the root applies to the elements below it. The two dhEmi hold different
    // texts, so a value taken from the wrong parent would be noticed.
    Document withDhEmi("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><NFe><infNFe>"
                       "<ide><dhEmi>2014-10-01T08:00:00</dhEmi></ide><avulsa><dhEmi>2014-09-30</dhEmi></avulsa>"
                       "</infNFe></NFe></nfeProc>");
    // Both reads below start from this infNFe. Each must look only among the children of its own
    // group: a search through all descendants could hand the date of ide to avulsa.
    const nfe200::IXMLInfNFe inf = nfe200::GetnfeProc(withDhEmi).NFe().infNFe();
    EXPECT_EQ(inf.ide().dhEmi(), "2014-10-01T08:00:00");
    EXPECT_EQ(inf.avulsa().dhEmi(), "2014-09-30");
}

TEST(NFe200Binding, SignatureIsReadInItsOwnNamespace)
{
    // The signed document's Signature is in the XML Signature namespace; the
    // member reads it there instead of adding an empty one beside it.
    Document doc(ne::xml::test::Sample("nfe-2.00.xml"));
    const nfe200::IXMLTNFe invoice = nfe200::GetnfeProc(doc).NFe();
    // Looking for Signature in the namespace of its parent would miss it, add an empty one and
    // return an empty digest here.
    EXPECT_EQ(invoice.Signature().SignedInfo().Reference().DigestValue(), "U8La/8yim1+f/ilVHIx0TuhyCY0=");
    EXPECT_EQ(invoice.Signature().NamespaceURI(), "http://www.w3.org/2000/09/xmldsig#");
    // The two children are infNFe and Signature. A Signature added by the reads above would make
    // three, so the count has to be taken after them.
    EXPECT_EQ(invoice.ChildElements().size(), 2u);
    // Each member read so far exists in the sample, so the reads must leave the DOM as it was
    // parsed.
    EXPECT_FALSE(doc.DOMChanged());
}

// The same read in the 3.10 binding leaves the document alone, so code shared between the versions
// cannot rely on either behaviour.
TEST(NFe200Binding, AbsentAttributeIsLeftBehindEmpty)
{
    Document doc(Fixture("nfe-2.00-three-items.xml"));
    // Signature, SignedInfo and Reference are all present in the fixture, so walking down to here
    // adds nothing and the change seen at the end comes from the attribute.
    const nfe200::IXMLReferenceType reference =
        nfe200::GetnfeProc(doc).NFe().Signature().SignedInfo().Reference();
    // The value is empty, but as a side effect the accessor writes an empty Type attribute. The
    // two checks after it depend on this read having happened.
    EXPECT_EQ(reference.Type(), "");
    EXPECT_TRUE(reference.HasAttribute("Type"));
    // Reading alone is enough to mark the document as changed, so DOMChanged does not tell an edit
    // from a look at an absent attribute.
    EXPECT_TRUE(doc.DOMChanged());
}

// Makes one edit of each kind, inserting, clearing, adding and setting, and then looks at all of
// them in a fresh parse.
TEST(NFe200Binding, ListsWriteTheDocument)
{
    Document doc(Fixture("nfe-2.00-three-items.xml"));
    // The const covers the view and not the document: the setters and list calls below are made
    // through it and still change doc.
    const nfe200::IXMLInfNFe inf = nfe200::GetnfeProc(doc).NFe().infNFe();
    // Insert returns the new element, so its fields can be set in the same statement. At position
    // 0 it goes ahead of the two procRef of the fixture, which move to 1 and 2.
    inf.infAdic().procRef().Insert(0).Set_nProc("PRIMEIRO");
    // Removes both med of the second item. Positions count from zero, so Items(1) is the item
    // whose nItem is 2.
    inf.det().Items(1).prod().med().Clear();
    inf.transp().vol().Items(1).lacres().Add().Set_nLacre("PR-09");
    inf.ide().Set_dhEmi("2012-11-05T00:00:00");

    // Parsing the serialized text proves that the edits reached the output and do not merely live
    // in the objects used to make them.
    Document reread(doc.SerializeDOM());
    const nfe200::IXMLTNfeProc back = nfe200::GetnfeProc(reread);
    // Two from the fixture and one inserted make three.
    EXPECT_EQ(nfe200::paths::Read(back, "NFe/infNFe/infAdic/procRef#"), "3");
    EXPECT_EQ(nfe200::paths::Read(back, "NFe/infNFe/infAdic/procRef[0]/nProc"), "PRIMEIRO");
    // Counting an empty list gives 0 and is no error, while asking for its first element, as the
    // last check does, throws.
    EXPECT_EQ(nfe200::paths::Read(back, "NFe/infNFe/det[1]/prod/med#"), "0");
    // The added seal is found at position 0, so this volume had none before.
    EXPECT_EQ(nfe200::paths::Read(back, "NFe/infNFe/transp/vol[1]/lacres[0]/nLacre"), "PR-09");
    EXPECT_EQ(nfe200::paths::Read(back, "NFe/infNFe/ide/dhEmi"), "2012-11-05T00:00:00");
    // List items are not created on access the way single members are: an index beyond the end
    // throws ListIndexError.
    EXPECT_THROW(nfe200::paths::Read(back, "NFe/infNFe/det[1]/prod/med[0]/nLote"), ne::xml::ListIndexError);
}
