// The CT-e 2.00 binding on fixtures of layouts 2.00, 3.00 and 4.00 and on
// real CT-e 3.00 and 4.00 documents, which the importers read through it.
#include <gtest/gtest.h>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procCTe_v200_paths.h"
#include "fixture_files.h"
#include "member_table.h"

namespace cte = ne::xml::procCTe_v200;
using ne::xml::Document;
using ne::xml::test::MemberText;

namespace {

// Fixes the root getter and the path reader of this binding, so that a test passes just the XML
// and its rows. A row is a path and its expected text: # at the end asks for a list's length, [n]
// counts from 0, and an absent element reads as empty text.
void ExpectCTe200Members(const std::string& xml, std::initializer_list<MemberText> members)
{
    ne::xml::test::ExpectMembers(xml, &cte::GetcteProc, &cte::paths::Read, members);
}

} // namespace

// The 2.00 fixture is the one whose layout the model follows, so its groups are checked in depth.
// The alternatives it does not use are listed too, with empty text or a count of 0: toma03 beside
// toma4, CNPJ beside the CPF of rem, ICMS00 beside ICMS20.
TEST(CTe200Binding, NormalCTeFixtureMembers)
{
    // Cargo units can stand directly under an infNFe or under one of its transport units. The
    // first note has 0 of its own while its first transport unit has 1, so a count must take
    // direct children only and not search deeper. The same holds for the documents of each earlier
    // emitter, which are counted per idDocAnt.
    ExpectCTe200Members(ne::xml::test::Fixture("cte-2.00.xml"), {
        {"versao", "2.00"},
        {"CTe/infCte/Id", "CTe35130512345678000195570010000004561000004567"},
        {"CTe/infCte/ide/CFOP", "5353"},
        {"CTe/infCte/ide/forPag", "1"},
        {"CTe/infCte/ide/dhEmi", "2013-05-20T10:15:00"},
        {"CTe/infCte/ide/UFFim", "MG"},
        {"CTe/infCte/ide/toma4/toma", "4"},
        {"CTe/infCte/ide/toma4/CNPJ", "55555555000155"},
        {"CTe/infCte/ide/toma4/enderToma/CEP", "01002000"},
        {"CTe/infCte/ide/toma03/toma", ""},
        {"CTe/infCte/compl/xCaracAd", "Carga fria"},
        {"CTe/infCte/compl/fluxo/pass#", "2"},
        {"CTe/infCte/compl/fluxo/pass[1]/xPass", "CNF"},
        {"CTe/infCte/compl/fluxo/xDest", "PLU"},
        {"CTe/infCte/compl/Entrega/comData/dProg", "2013-05-22"},
        {"CTe/infCte/compl/Entrega/comHora/hProg", "14:00:00"},
        {"CTe/infCte/compl/Entrega/semData/tpPer", ""},
        {"CTe/infCte/compl/ObsCont/xCampo", "Motorista"},
        {"CTe/infCte/compl/ObsCont/xTexto", "José"},
        {"CTe/infCte/emit/enderEmit/fone", "1133334444"},
        {"CTe/infCte/rem/CNPJ", ""},
        {"CTe/infCte/rem/CPF", "12345678909"},
        {"CTe/infCte/rem/locColeta/xNome", "Armazém de Coleta"},
        {"CTe/infCte/dest/CNPJ", "77777777000177"},
        {"CTe/infCte/dest/enderDest/xMun", "Belo Horizonte"},
        {"CTe/infCte/vPrest/vTPrest", "1500.00"},
        {"CTe/infCte/vPrest/Comp#", "3"},
        {"CTe/infCte/vPrest/Comp[2]/xNome", "GRIS"},
        {"CTe/infCte/vPrest/Comp[2]/vComp", "120.00"},
        {"CTe/infCte/imp/ICMS/ICMS20/pRedBC", "20.00"},
        {"CTe/infCte/imp/ICMS/ICMS20/vICMS", "144.00"},
        {"CTe/infCte/imp/ICMS/ICMS00/CST", ""},
        {"CTe/infCte/imp/vTotTrib", "210.00"},
        {"CTe/infCte/infCTeNorm/infCarga/vCarga", "85000.00"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ#", "2"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ[1]/tpMed", "CAIXAS"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe#", "2"},
        {"CTe/infCte/infCTeNorm/infDoc/infNF#", "0"},
        {"CTe/infCte/infCTeNorm/infDoc/infOutros#", "0"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[1]/chave", "35130512345678000195550010000001241000001240"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp#", "2"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidCarga#", "0"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/lacUnidTransp#", "3"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/lacUnidTransp[2]/nLacre", "L3"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/infUnidCarga#", "1"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[0]/infUnidCarga[0]/idUnidCarga", "CONT001"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/infUnidTransp[1]/idUnidTransp", "REB5678"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt#", "2"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/xNome", "Primeiro Emissor"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[0]/idDocAntPap[0]/nDoc", "100"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[1]/CPF", "11122233344"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[0]/idDocAntEle[0]/chave",
         "42130511122233344570010000000011000000010"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[0]/idDocAntPap#", "0"},
        {"CTe/infCte/infCTeNorm/seg#", "1"},
        {"CTe/infCte/infCTeNorm/seg[0]/xSeg", "Seguradora XYZ"},
        {"CTe/infCte/infCTeNorm/infModal/versaoModal", "2.00"},
        {"CTe/infCte/infCTeNorm/peri#", "0"},
        {"CTe/infCte/infCTeNorm/cobr/fat/nFat", "456"},
        {"CTe/infCte/infCTeNorm/cobr/fat/vLiq", "1500.00"},
        {"CTe/infCte/infCTeNorm/cobr/dup#", "3"},
        {"CTe/infCte/infCTeNorm/cobr/dup[2]/dVenc", "2013-08-20"},
        {"CTe/infCte/autXML/CNPJ", "99999999000199"},
        {"CTe/infCte/autXML/CPF", ""},
        {"CTe/Signature/SignedInfo/Reference/DigestValue", "Y3RlZGlnZXN0"},
        {"CTe/Signature/KeyInfo/X509Data/X509Certificate", "Y3RlY2VydA=="},
        {"protCTe/infProt/Id", "CTe135130000456789"},
        {"protCTe/infProt/chCTe", "35130512345678000195570010000004561000004567"},
        {"protCTe/infProt/dhRecbto", "2013-05-20T10:16:30"},
        {"protCTe/infProt/nProt", "135130000456789"},
        {"protCTe/infProt/cStat", "100"},
        {"protCTe/infProt/xMotivo", "Autorizado o uso do CT-e"},
    });
}

// Documents of later layouts are opened with the 2.00 model. Elements whose names stayed the same
// are read as usual; one that was renamed gives empty text and no error, so a caller cannot tell
// it from an absent one by the member alone.
TEST(CTe200Binding, LaterLayoutsReadThroughTheSameModel)
{
    // The empty rows for toma03 and chave record that limit. The key of the complemented CT-e is
    // in the file all the same, and the DOM test below fetches it under its newer name.
    ExpectCTe200Members(ne::xml::test::Fixture("cte-3.00-complement.xml"), {
        {"versao", "3.00"},
        {"CTe/infCte/versao", "3.00"},
        {"CTe/infCte/ide/nCT", "9"},
        {"CTe/infCte/ide/toma03/toma", ""}, // 3.00 names the group toma3
        {"CTe/infCte/dest/CNPJ", ""},
        {"CTe/infCte/dest/CPF", "12345678909"},
        {"CTe/infCte/imp/ICMS/ICMS00/vICMS", "30.00"},
        {"CTe/infCte/infCteComp/chave", ""}, // 3.00 names the key chCTe
        {"CTe/infCte/infCTeNorm/infDoc/infNFe#", "0"},
        {"CTe/infCte/infCTeNorm/cobr/dup#", "0"},
        {"protCTe/infProt/nProt", "141190000009999"},
    });
    // Dates are passed on as written: this one has an offset, -03:00, while the 2.00 fixture has
    // none, so code that parses dhEmi has to accept both forms.
    ExpectCTe200Members(ne::xml::test::Fixture("cte-4.00.xml"), {
        {"versao", "4.00"},
        {"CTe/infCte/Id", "CTe42240302484555000343570020003396861082134657"},
        {"CTe/infCte/ide/dhEmi", "2024-03-27T00:00:00-03:00"},
        {"CTe/infCte/emit/CNPJ", "02484555000343"},
        {"CTe/infCte/vPrest/Comp#", "1"},
        {"CTe/infCte/vPrest/Comp[0]/vComp", "3120.45"},
        {"CTe/infCte/imp/ICMS/ICMS90/pRedBC", "10.00"},
        {"CTe/infCte/imp/ICMS/ICMS90/vCred", "0.00"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/chave", "42240311111111000111550010000012341000012345"},
        {"CTe/infCte/infCTeNorm/infModal/versaoModal", "4.00"},
    });
}

// Real documents add long lists and unusual values. The last entry is checked along with the
// count, so that a shortened list is noticed.
TEST(CTe200Binding, RealDocuments)
{
    // 31 notes end at index 30. A CNPJ of fourteen zeros is returned as it stands, which keeps it
    // distinct from an absent one, which would be empty. A vPrest without components gives a count
    // of 0 while its total is still read.
    ExpectCTe200Members(ne::xml::test::Sample("cte-3.00.xml"), {
        {"versao", "3.00"},
        {"CTe/infCte/Id", "CTe41181028796029000140570260000000081486169211"},
        {"CTe/infCte/ide/dhEmi", "2018-10-31T17:47:16-03:00"},
        {"CTe/infCte/ide/cMunIni", "4108403"},
        {"CTe/infCte/ide/UFFim", "EX"},
        {"CTe/infCte/emit/CNPJ", "28796029000140"},
        {"CTe/infCte/rem/CPF", "01234567890"},
        {"CTe/infCte/dest/CNPJ", "00000000000000"},
        {"CTe/infCte/vPrest/vTPrest", "100.00"},
        {"CTe/infCte/vPrest/Comp#", "0"},
        {"CTe/infCte/imp/ICMS/ICMSSN/indSN", "1"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ[0]/qCarga", "10.0000"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe#", "31"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[30]/chave", "41181022545265000108550270000004041610511676"},
        {"CTe/infCte/infCTeNorm/infModal/versaoModal", "3.00"},
        {"CTe/infCte/infCTeNorm/cobr/dup[0]/nDup", "8/1"},
        {"CTe/Signature/SignedInfo/Reference/DigestValue", "WUFDQNSWpMA6818TEQ7YX1z93n8="},
        {"protCTe/infProt/nProt", "141180000090673"},
    });
    // This has the same Id as the 4.00 fixture but other contents: six components and ICMS00 here,
    // one component and ICMS90 there. The expected proPred ends in a space on purpose, because the
    // binding does not trim text, and the nro "0099" keeps its leading zeros.
    ExpectCTe200Members(ne::xml::test::Sample("cte-4.00.xml"), {
        {"versao", "4.00"},
        {"CTe/infCte/Id", "CTe42240302484555000343570020003396861082134657"},
        {"CTe/infCte/compl/Entrega/semData/tpPer", "0"},
        {"CTe/infCte/compl/ObsCont/xCampo", "Lei da Transparencia"},
        {"CTe/infCte/emit/enderEmit/nro", "0099"},
        {"CTe/infCte/dest/enderDest/xCpl", "AO LADO DE EMPRESA FANTASMA"},
        {"CTe/infCte/vPrest/Comp#", "6"},
        {"CTe/infCte/vPrest/Comp[5]/xNome", "TAS"},
        {"CTe/infCte/imp/ICMS/ICMS00/vICMS", "26.54"},
        {"CTe/infCte/infCTeNorm/infCarga/proPred", "FITA GOMADA SEMI-KRAFT 80MM C/REFORCO CADEADO "},
        {"CTe/infCte/infCTeNorm/infCarga/infQ#", "5"},
        {"CTe/infCte/infCTeNorm/infDoc/infNFe[0]/chave", "02394910232349239234934138491040891884149930"},
        {"protCTe/infProt/Id", "CTe342240111248006"},
        {"protCTe/infProt/dhRecbto", "2024-03-27T20:17:16-03:00"},
    });
}

// The model has no member for the modal's own group, nor for the key as 3.00 names it. Both are
// reached with FindChild, which unlike a typed getter adds nothing to the tree when the element is
// absent.
TEST(CTe200Binding, ModalGroupAndComplementKeyThroughTheDom)
{
    Document doc(ne::xml::test::Fixture("cte-2.00.xml"));
    const cte::IXMLInfCte inf = cte::GetcteProc(doc).CTe().infCte();
    // The modal's own group is no member: plain DOM access reaches it.
    const std::optional<ne::xml::Node> rodo = inf.infCTeNorm().infModal().FindChild("rodo");
    // This must be an ASSERT: the next line dereferences the optional, and an EXPECT would carry
    // on with an empty one.
    ASSERT_TRUE(rodo);
    EXPECT_EQ(rodo->ChildValue("RNTRC"), "12345678");
    // The importers look up carried NF-e below infDoc without creating anything.
    EXPECT_TRUE(inf.infCTeNorm().infDoc().FindChild("infNFe"));
    // The fixture carries infNFe but no infNF, so this covers the lookup that finds nothing.
    EXPECT_FALSE(inf.infCTeNorm().infDoc().FindChild("infNF"));
    // Placed after the lookups, the failed one included, so that it proves none of them altered
    // the document.
    EXPECT_FALSE(doc.DOMChanged());

    Document complement(ne::xml::test::Fixture("cte-3.00-complement.xml"));
    const cte::IXMLInfCte comp = cte::GetcteProc(complement).CTe().infCte();
    // The typed member chave reads empty for this layout, so the child is sought by its 3.00 name.
    // The ASSERT guards the dereference that follows.
    ASSERT_TRUE(comp.infCteComp().FindChild("chCTe"));
    // The key is that of the real 3.00 document used above.
    EXPECT_EQ(comp.infCteComp().FindChild("chCTe")->Text(), "41181028796029000140570260000000081486169211");
    // No infCTeNorm in a complement: an empty node whose lists are empty.
    EXPECT_EQ(comp.infCTeNorm().seg().Count(), 0);
    // docAnt is itself the list of emitters, so Count is called on it directly.
    EXPECT_EQ(comp.infCTeNorm().docAnt().Count(), 0);
    // In an empty list even index 0 is out of range. Items throws instead of supplying an empty
    // entry, unlike a getter for a single group.
    EXPECT_THROW(comp.infCTeNorm().docAnt().Items(0), ne::xml::ListIndexError);
}

// The fixture has two earlier emitters, A and B. Add gives A, B, third; Insert(0) gives new, A, B,
// third; Delete(1) takes out A, leaving new, B, third. The result is checked on a document parsed
// again from the serialised text.
TEST(CTe200Binding, ElementListsAreWritten)
{
    Document doc(ne::xml::test::Fixture("cte-2.00.xml"));
    const cte::IXMLInfCTeNorm norm = cte::GetcteProc(doc).CTe().infCte().infCTeNorm();
    // The new entry is kept in a variable because two further statements fill it; it starts at
    // index 2.
    const cte::IXMLEmiDocAnt third = norm.docAnt().Add();
    third.Set_xNome("Terceiro Emissor");
    // One chain builds the nested lists, since each Add returns the entry it made.
    third.idDocAnt().Add().idDocAntEle().Add().Set_chave("K3");
    norm.docAnt().Insert(0).Set_xNome("Antes de todos");
    // After the insertion, index 1 is the fixture's first emitter.
    norm.docAnt().Delete(1);
    // Clear empties the list of three dup, whose parent cobr also holds fat.
    norm.cobr().dup().Clear();

    Document reread(doc.SerializeDOM());
    const cte::IXMLCteProc back = cte::GetcteProc(reread);
    EXPECT_EQ(cte::paths::Read(back, "CTe/infCte/infCTeNorm/docAnt/emiDocAnt#"), "3");
    EXPECT_EQ(cte::paths::Read(back, "CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/xNome"), "Antes de todos");
    EXPECT_EQ(cte::paths::Read(back, "CTe/infCte/infCTeNorm/docAnt/emiDocAnt[1]/xNome"), "Segundo Emissor");
    // The third emitter is back at index 2: the insertion had moved it to 3 and the deletion
    // returned it.
    EXPECT_EQ(cte::paths::Read(back, "CTe/infCte/infCTeNorm/docAnt/emiDocAnt[2]/idDocAnt[0]/idDocAntEle[0]/chave"), "K3");
    EXPECT_EQ(cte::paths::Read(back, "CTe/infCte/infCTeNorm/cobr/dup#"), "0");
    // Clearing dup must leave its sibling fat alone, although both are children of cobr.
    EXPECT_EQ(cte::paths::Read(back, "CTe/infCte/infCTeNorm/cobr/fat/nFat"), "456");
}
