// The CT-e 1.04 binding on its normal and complement fixtures, an annulment
// and a real document.
#include <gtest/gtest.h>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procCTe_v104_paths.h"
#include "member_table.h"

namespace cte104 = ne::xml::procCTe_v104;
using ne::xml::Document;
using ne::xml::test::ExpectMembers;
using ne::xml::test::Fixture;

// Each row pairs a member path with the text expected there. A path ending in # gives the number
// of entries in a list, [n] picks an entry counting from 0, and an empty expected text means that
// the document has no such element.
TEST(CTe104Binding, NormalCTeFixtureMembers)
{
    // Values are compared as text, so "250.000" and "20.0000" must keep their trailing zeros.
    // Where the layout offers alternatives, the rows check the one used and also the ones left
    // out: the taker stands in toma4, so toma03 reads empty; receb has a CPF, so its CNPJ reads
    // empty; and of the ICMS groups listed only ICMS60 has a CST.
    ExpectMembers(Fixture("cte-1.04.xml"), &cte104::GetcteProc, &cte104::paths::Read, {
        {"versao", "1.04"},
        {"CTe/infCte/versao", "1.04"},
        {"CTe/infCte/Id", "CTe43110712345678000195570010000003211000003218"},
        {"CTe/infCte/ide/CFOP", "6353"},
        {"CTe/infCte/ide/forPag", "1"},
        {"CTe/infCte/ide/serie", "1"},
        {"CTe/infCte/ide/nCT", "321"},
        {"CTe/infCte/ide/dhEmi", "2011-07-14T09:20:00"},
        {"CTe/infCte/ide/xMunFim", "Florianópolis"},
        {"CTe/infCte/ide/retira", "1"},
        {"CTe/infCte/ide/toma4/toma", "4"},
        {"CTe/infCte/ide/toma4/CNPJ", "99999999000191"},
        {"CTe/infCte/ide/toma4/enderToma/CEP", "90010000"},
        {"CTe/infCte/ide/toma03/toma", ""},
        {"CTe/infCte/compl/xCaracAd", "Carga refrigerada"},
        {"CTe/infCte/compl/fluxo/pass#", "2"},
        {"CTe/infCte/compl/fluxo/pass[1]/xPass", "LGS"},
        {"CTe/infCte/compl/Entrega/noPeriodo/dFim", "2011-07-16"},
        {"CTe/infCte/compl/Entrega/noInter/hIni", "08:00:00"},
        {"CTe/infCte/compl/Entrega/comData/dProg", ""},
        {"CTe/infCte/compl/ObsCont/xCampo", "Motorista"}, // the first of two
        {"CTe/infCte/compl/ObsCont/xTexto", "Pedro"},
        {"CTe/infCte/compl/ObsFisco/xTexto", "Transparência"},
        {"CTe/infCte/emit/CNPJ", "12345678000195"},
        {"CTe/infCte/emit/enderEmit/fone", "5133330000"},
        {"CTe/infCte/rem/CNPJ", "33333333000133"},
        {"CTe/infCte/rem/enderReme/xPais", "BRASIL"},
        {"CTe/infCte/rem/infNF#", "2"},
        {"CTe/infCte/rem/infNF[0]/nDoc", "1001"},
        {"CTe/infCte/rem/infNF[0]/nPeso", "250.000"},
        {"CTe/infCte/rem/infNF[0]/locRet/xNome", "Depósito Norte"},
        {"CTe/infCte/rem/infNF[1]/vNF", "500.00"},
        {"CTe/infCte/rem/infNFe#", "1"},
        {"CTe/infCte/rem/infNFe[0]/chave", "43110733333333000133550010000010031000010030"},
        {"CTe/infCte/rem/infNFe[0]/PIN", "123456789"},
        {"CTe/infCte/rem/infOutros[0]/descOutros", "Declaração"},
        {"CTe/infCte/exped/CNPJ", "44444444000144"},
        {"CTe/infCte/exped/enderExped/xBairro", "Humaitá"},
        {"CTe/infCte/receb/CNPJ", ""},
        {"CTe/infCte/receb/CPF", "55566677788"},
        {"CTe/infCte/dest/CNPJ", "66666666000166"},
        {"CTe/infCte/dest/ISUF", "123456789"},
        {"CTe/infCte/dest/locEnt/xNome", "Loja 2"},
        {"CTe/infCte/vPrest/vTPrest", "870.45"},
        {"CTe/infCte/vPrest/Comp#", "2"},
        {"CTe/infCte/vPrest/Comp[1]/xNome", "PEDAGIO"},
        {"CTe/infCte/vPrest/Comp[1]/vComp", "70.45"},
        {"CTe/infCte/imp/ICMS/ICMS00/CST", ""},
        {"CTe/infCte/imp/ICMS/ICMS20/CST", ""},
        {"CTe/infCte/imp/ICMS/ICMS45/CST", ""},
        {"CTe/infCte/imp/ICMS/ICMS60/CST", "60"},
        {"CTe/infCte/imp/ICMS/ICMS60/pICMSSTRet", "12.00"},
        {"CTe/infCte/imp/infAdFisco", "ICMS retido pelo tomador"},
        {"CTe/infCte/infCTeNorm/infCarga/proPred", "Carne bovina"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ#", "2"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ[1]/qCarga", "20.0000"},
        // The seals stand between the container's two leaves.
        {"CTe/infCte/infCTeNorm/contQt[0]/nCont", "CONT-7"},
        {"CTe/infCte/infCTeNorm/contQt[0]/lacContQt#", "3"},
        {"CTe/infCte/infCTeNorm/contQt[0]/lacContQt[2]/nLacre", "LC-3"},
        {"CTe/infCte/infCTeNorm/contQt[0]/dPrev", "2011-07-16"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt#", "2"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt#", "2"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[0]/idDocAntPap#", "1"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[0]/idDocAntEle#", "0"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[1]/idDocAntPap#", "1"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[0]/idDocAnt[1]/idDocAntPap[0]/subser", "A"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[1]/CPF", "88899900011"},
        {"CTe/infCte/infCTeNorm/docAnt/emiDocAnt[1]/idDocAnt[0]/idDocAntEle[0]/chave",
         "42110788899900011570010000000051000000050"},
        {"CTe/infCte/infCTeNorm/seg#", "1"},
        {"CTe/infCte/infCTeNorm/seg[0]/nApol", "AP-104"},
        {"CTe/infCte/infCTeNorm/infModal/versaoModal", "1.04"},
        {"CTe/infCte/infCTeNorm/peri[0]/xClaRisco", "2.1"},
        {"CTe/infCte/infCTeNorm/peri[0]/pontoFulgor", "-30"},
        {"CTe/infCte/infCTeNorm/veicNovos[0]/chassi", "9BWZZZ377VT004251"},
        {"CTe/infCte/infCTeNorm/cobr/fat/nFat", "321"},
        {"CTe/infCte/infCTeNorm/cobr/fat/vOrig", "870.45"},
        {"CTe/infCte/infCTeNorm/cobr/fat/vDesc", "0.45"},
        {"CTe/infCte/infCTeNorm/cobr/fat/vLiq", "870.00"},
        // dup is a list in this layout.
        {"CTe/infCte/infCTeNorm/cobr/dup#", "2"},
        {"CTe/infCte/infCTeNorm/cobr/dup[1]/nDup", "321/2"},
        {"CTe/infCte/infCTeNorm/cobr/dup[1]/dVenc", "2011-09-14"},
        {"CTe/infCte/infCTeNorm/infCteSub/chCte", "43110612345678000195570010000003001000003003"},
        {"CTe/infCte/infCTeNorm/infCteSub/tomaICMS/refNF/nro", "77"},
        {"CTe/infCte/infCTeNorm/infCteSub/tomaICMS/refNFe", ""},
        {"CTe/infCte/infCTeNorm/infCteSub/tomaNaoICMS/refCteAnu", ""},
        {"CTe/Signature/SignedInfo/Reference/DigestValue", "ZGlnZXN0MTA0"},
        {"CTe/Signature/SignatureValue/Id", ""},
        {"CTe/Signature/KeyInfo/X509Data/X509Certificate", "Y2VydDEwNA=="},
        {"protCTe/versao", "1.04"},
        {"protCTe/infProt/Id", "CTe143110000003218"},
        {"protCTe/infProt/chCTe", "43110712345678000195570010000003211000003218"},
        {"protCTe/infProt/nProt", "143110000003218"},
        {"protCTe/infProt/cStat", "100"},
        {"protCTe/infProt/xMotivo", "Autorizado o uso do CT-e"},
    });
}

// A complement carries infCteComp and an annulment infCteAnu in the place where a normal CT-e has
// infCTeNorm. The complement is read first through paths, then through the typed getters; the
// annulment is small enough to stand inline.
TEST(CTe104Binding, ComplementAndAnnulment)
{
    // The document's own tax is in ICMS45 and the complement's in ICMS00, so a reader that mixed
    // up the two places would fail here. The row for dup# goes through two absent parents,
    // infCTeNorm and cobr, and must still give 0 instead of an error.
    ExpectMembers(Fixture("cte-1.04-complement.xml"), &cte104::GetcteProc, &cte104::paths::Read, {
        {"CTe/infCte/ide/toma03/toma", "0"},
        {"CTe/infCte/imp/ICMS/ICMS45/CST", "40"},
        {"CTe/infCte/infCteComp/chave", "43110712345678000195570010000003211000003218"},
        {"CTe/infCte/infCteComp/vPresComp/vTPrest", "55.50"},
        {"CTe/infCte/infCteComp/vPresComp/compComp#", "2"},
        {"CTe/infCte/infCteComp/vPresComp/compComp[1]/xNome", "TAXA DESCARGA"},
        {"CTe/infCte/infCteComp/vPresComp/compComp[1]/vComp", "5.50"},
        // The complement's ICMS is the same type as the CT-e's own.
        {"CTe/infCte/infCteComp/impComp/ICMSComp/ICMS00/CST", "00"},
        {"CTe/infCte/infCteComp/impComp/ICMSComp/ICMS00/vICMS", "6.66"},
        {"CTe/infCte/infCteComp/impComp/infAdFisco", "Complemento do CT-e 321"},
        {"CTe/infCte/infCteComp/impComp/vTotTrib", ""},
        {"CTe/infCte/infCTeNorm/cobr/dup#", "0"},
        {"protCTe/infProt/nProt", "143110000003305"},
    });

    // No infCTeNorm in a complement: an empty node, left last in infCte.
    Document doc(Fixture("cte-1.04-complement.xml"));
    // A fresh Document is needed because the checks below look at the tree itself, which
    // ExpectMembers does not hand out.
    const cte104::IXMLInfCte inf = cte104::GetcteProc(doc).CTe().infCte();
    // A list below an absent group counts as empty, so callers can loop over it without first
    // asking whether the group is there.
    EXPECT_EQ(inf.infCTeNorm().docAnt().Count(), 0);
    EXPECT_EQ(inf.infCTeNorm().contQt().Count(), 0);
    // This has to follow the two counts: it is the call to infCTeNorm() that puts the empty
    // element into the tree, behind the children read from the file.
    EXPECT_EQ(inf.ChildElements().back().NodeName(), "infCTeNorm");

    // There is no Id, signature or protocol here: the binding does not validate, it reads whatever
    // elements are present.
    Document annulment("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><CTe><infCte>"
                       "<infCteAnu><chCte>43110712345678000195570010000003211000003218</chCte>"
                       "<dEmi>2011-07-20</dEmi></infCteAnu></infCte></CTe></cteProc>");
    const cte104::IXMLInfCteAnu anu = cte104::GetcteProc(annulment).CTe().infCte().infCteAnu();
    // This is the key of the normal fixture, the same one that the complement refers to.
    EXPECT_EQ(anu.chCte(), "43110712345678000195570010000003211000003218");
    EXPECT_EQ(anu.dEmi(), "2011-07-20");
}

// The fixtures are small and cover many groups; this document shows the same members at the sizes
// and in the mixture found in practice.
TEST(CTe104Binding, RealDocument)
{
    // The highest index is checked together with the count, so that a list cut short is noticed:
    // 20 infNFe end at [19], and 3 infQ at [2]. Lists without entries, such as infNF and pass,
    // give 0. The tax figures agree with each other: 12.00 percent of 1118.35 is 134.202, written
    // as 134.20.
    ExpectMembers(ne::xml::test::Sample("cte-1.04.xml"), &cte104::GetcteProc, &cte104::paths::Read, {
        {"versao", "1.04"},
        {"CTe/infCte/Id", "CTe35121268252816000146570010000016161002008470"},
        {"CTe/infCte/ide/CFOP", "5353"},
        {"CTe/infCte/ide/serie", "1"},
        {"CTe/infCte/ide/nCT", "1616"},
        {"CTe/infCte/ide/dhEmi", "2012-12-01T15:01:00"},
        {"CTe/infCte/ide/toma03/toma", "0"},
        {"CTe/infCte/compl/xEmi", "Jose Darcilio dos Re"},
        {"CTe/infCte/compl/fluxo/pass#", "0"},
        {"CTe/infCte/compl/Entrega/semData/tpPer", "0"},
        {"CTe/infCte/emit/CNPJ", "68252816000146"},
        {"CTe/infCte/rem/CNPJ", "85782878000855"},
        {"CTe/infCte/rem/xFant", "Pamplona Conchal"},
        {"CTe/infCte/rem/infNF#", "0"},
        {"CTe/infCte/rem/infNFe#", "20"},
        {"CTe/infCte/rem/infNFe[19]/chave", "35121185782878000855550010000002821590931504"},
        {"CTe/infCte/dest/CNPJ", "68252816000146"},
        {"CTe/infCte/vPrest/vTPrest", "1118.35"},
        {"CTe/infCte/vPrest/Comp#", "1"},
        {"CTe/infCte/vPrest/Comp[0]/xNome", "84, 2 - COLETA"},
        {"CTe/infCte/imp/ICMS/ICMS00/pICMS", "12.00"},
        {"CTe/infCte/imp/ICMS/ICMS00/vICMS", "134.20"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ#", "3"},
        {"CTe/infCte/infCTeNorm/infCarga/infQ[2]/qCarga", "7018.4350"},
        {"CTe/infCte/infCTeNorm/infModal/versaoModal", "1.04"},
        {"CTe/Signature/SignedInfo/Reference/DigestValue", "UzLimuS+TXbQDCskVWKkmUtCBwM="},
        {"protCTe/infProt/verAplic", "SP-CTe-30-11-2012"},
        {"protCTe/infProt/nProt", "135120069193967"},
        {"protCTe/infProt/xMotivo", "Autorizado o uso do CT-e"},
    });
}

// Here the elements are reached by name with FindChild, NextSibling and ChildValue instead of
// through typed members. Names and sibling order therefore matter, and a change in how nodes are
// walked would show here even if the member tables still passed.
TEST(CTe104Binding, WhatTheImporterReadsThroughTheDom)
{
    Document doc(Fixture("cte-1.04.xml"));
    const cte104::IXMLInfCte inf = cte104::GetcteProc(doc).CTe().infCte();
    // Carried notes: the first infNF of rem and its siblings of that name.
    std::vector<std::string> notes;
    // FindChild and NextSibling return an optional, so the loop ends after the last sibling and is
    // not entered when rem has no infNF. It also ends at the first sibling with another name,
    // which means that it collects one unbroken run of notes and leaves out the infNFe that rem
    // also holds.
    for (std::optional<ne::xml::Node> n = inf.rem().FindChild("infNF"); n && n->NodeName() == "infNF";
         n = n->NextSibling())
        notes.push_back(n->ChildValue("nDoc") + " " + n->ChildValue("dEmi") + " " + n->ChildValue("vNF"));
    // Comparing the whole vector checks the number of notes and their order as well as the values.
    EXPECT_EQ(notes, (std::vector<std::string>{"1001 2011-07-13 1000.00", "1002 2011-07-13 500.00"}));
    // Billing: the importer starts its walk at the first child "fat" of cobr.
    EXPECT_EQ(inf.infCTeNorm().cobr().FindChild("fat")->NextSibling()->ChildValue("vDup"), "435.00");
    // The modal's own group is no member.
    EXPECT_EQ(inf.infCTeNorm().infModal().FindChild("rodo")->ChildValue("RNTRC"), "12345678");
    // This comes last so that it covers all the reads above. They touch groups that the fixture
    // contains, or look them up with FindChild; a typed getter on an absent group would leave an
    // empty node behind, as the complement test shows.
    EXPECT_FALSE(doc.DOMChanged());
}

// The fixture names its taker in toma4 and has no toma03. The test writes the missing group, then
// serialises and parses again, which proves that the value reached the document and not just the
// object in hand.
TEST(CTe104Binding, TakerWrittenIntoAnAbsentToma03IsReadBack)
{
    Document doc(Fixture("cte-1.04.xml"));
    const cte104::IXMLIde ide = cte104::GetcteProc(doc).CTe().infCte().ide();
    // The getter supplies the missing element and the setter fills it, so a caller need not create
    // the group first.
    ide.toma03().Set_toma("4");
    // toma03() is called anew here, so it has to find the element just written instead of starting
    // another empty one.
    EXPECT_EQ(ide.toma03().toma(), "4");
    // The group that was already there keeps its value; writing one alternative does not remove
    // the other.
    EXPECT_EQ(ide.toma4().toma(), "4");

    Document reread(doc.SerializeDOM());
    EXPECT_EQ(cte104::paths::Read(cte104::GetcteProc(reread), "CTe/infCte/ide/toma03/toma"), "4");
    // A group created by a getter goes to the end of its parent, here behind toma4 and the other
    // children of ide.
    EXPECT_EQ(cte104::GetcteProc(reread).CTe().infCte().ide().ChildElements().back().NodeName(), "toma03");
}

// docAnt has the list operations itself, so the code has no emiDocAnt step, although the paths
// spell it out. The fixture starts with two emitters, A and B. Insert(0) gives new, A, B; Add
// gives new, A, B, last; Delete(1) takes out A, which leaves new, B, last.
TEST(CTe104Binding, DocAntIsTheListOfItsEmitters)
{
    Document doc(Fixture("cte-1.04.xml"));
    const cte104::IXMLDocAnt docAnt = cte104::GetcteProc(doc).CTe().infCte().infCTeNorm().docAnt();
    // Insert returns the new entry, so it can be filled in the same statement.
    docAnt.Insert(0).Set_xNome("Antes de todos");
    // Each Add returns the entry it made, which lets one chain build emitter, document group and
    // paper document. The emitter gets no name, since only its nested lists matter here.
    docAnt.Add().idDocAnt().Add().idDocAntPap().Add().Set_nDoc("99");
    // Index 1 is the fixture's first emitter only because of the insertion above; before that it
    // was the second.
    docAnt.Delete(1);
    // With three entries left the valid indexes are 0 to 2, so 3 is the first one out of range.
    // Reading past the end throws and does not add an entry.
    EXPECT_THROW(docAnt.Items(3), ne::xml::ListIndexError);

    Document reread(doc.SerializeDOM());
    const cte104::IXMLCteProc back = cte104::GetcteProc(reread);
    const std::string emitters = "CTe/infCte/infCTeNorm/docAnt/emiDocAnt";
    EXPECT_EQ(cte104::paths::Read(back, emitters + "#"), "3");
    EXPECT_EQ(cte104::paths::Read(back, emitters + "[0]/xNome"), "Antes de todos");
    // The fixture's second emitter is still second: the insertion moved it to index 2 and the
    // deletion back to 1.
    EXPECT_EQ(cte104::paths::Read(back, emitters + "[1]/xNome"), "Segundo Transportador");
    // The nested entries survive the round trip along with the emitter that holds them.
    EXPECT_EQ(cte104::paths::Read(back, emitters + "[2]/idDocAnt[0]/idDocAntPap[0]/nDoc"), "99");
}
