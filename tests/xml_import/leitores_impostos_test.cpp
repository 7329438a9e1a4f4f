#include "xml_import/leitores_impostos.h"

#include "xml_import/documento_importado.h"

#include "amostras.h"

#include <gtest/gtest.h>

#include <functional>

namespace ne::xml_import {
namespace {

const xml::Conventions kConvencoes{};

// Reads the group `grupo` (a tax element's XML) with `leitor`.
template <class Saida>
Saida LeGrupo(const char* raiz, const std::string& conteudo, Saida (*leitor)(const xml::Node&))
{
    xml::Document documento("<" + std::string(raiz) + ">" + conteudo + "</" + raiz + ">");
    return leitor(xml::Node::BindRoot(documento, {raiz, "", &kConvencoes}));
}

struct CasoIcms {
    const char* nome;
    const char* conteudo;
    SaidaIcms esperado;
};

TEST(LeitoresImpostos, IcmsOfAnNFeItemByGroup)
{
    const std::vector<CasoIcms> casos{
        {"ICMS00", "<ICMS00><orig>0</orig><CST>00</CST><vBC>100.00</vBC><pICMS>12.00</pICMS><vICMS>12.00</vICMS></ICMS00>",
         {.codigo = "000", .AliquotaICMS = "12.00", .ValorICMS = "12.00", .BaseICMS = "100.00"}},
        {"ICMS20", "<ICMS20><orig>1</orig><CST>20</CST><pRedBC>33.33</pRedBC></ICMS20>",
         {.codigo = "120", .AliquotaICMSReducao = "33.33"}},
        {"ICMS30", "<ICMS30><orig>0</orig><CST>30</CST><pRedBCST>40.00</pRedBCST><vICMS>9</vICMS></ICMS30>",
         {.codigo = "030", .AliquotaICMSReducaoST = "40.00"}},
        {"ICMS40", "<ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>5.00</vICMSDeson></ICMS40>",
         {.codigo = "041", .ValorICMS = "5.00"}},
        {"ICMSSN102", "<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>", {.codigo = "400"}},
        {"ICMSSN500", "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>80</vBCSTRet><vICMSSTRet>8</vICMSSTRet></ICMSSN500>",
         {.codigo = "500", .BaseICMSSTRetido = "80", .ValorICMSSTRetido = "8"}},
        {"ICMS60", "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>150.00</vBCSTRet><pST>18.0000</pST>"
                   "<vICMSSubstituto>9.00</vICMSSubstituto><vICMSSTRet>9.00</vICMSSTRet></ICMS60>",
         {.codigo = "060", .BaseICMSSTRetido = "150.00", .AliquotaICMSSTRetido = "18.0000", .ValorICMSSTRetido = "9.00"}},
        {"ICMSPart", "<ICMSPart><orig>0</orig><CST>10</CST><vBC>1</vBC></ICMSPart>", {}},
        {"grupo sem situação passa ao seguinte",
         "<ICMS00><vBC>1</vBC></ICMS00><ICMS51><orig>2</orig><CST>51</CST><vBC>7</vBC></ICMS51>",
         {.codigo = "251", .BaseICMS = "7"}},
        {"nenhum grupo", "", {}},
    };
    for (const CasoIcms& caso : casos)
        EXPECT_EQ(LeGrupo("ICMS", caso.conteudo, &LeIcmsNFe), caso.esperado) << caso.nome;
}

TEST(LeitoresImpostos, IcmsOfACTe)
{
    EXPECT_EQ(LeGrupo("ICMS", "<ICMS45><CST>45</CST></ICMS45>", &LeIcmsCTe),
              (SaidaIcms{.codigo = "45", .AliquotaICMS = "0", .ValorICMS = "0", .BaseICMS = "0"}));
    EXPECT_EQ(LeGrupo("ICMS", "<ICMS90><CST>90</CST><pRedBC>10</pRedBC><vBC>50</vBC><pICMS>12</pICMS><vICMS>6</vICMS>"
                              "<vCred>1</vCred></ICMS90>",
                      &LeIcmsCTe),
              (SaidaIcms{.codigo = "90", .AliquotaICMS = "12", .AliquotaICMSReducao = "10", .ValorICMS = "6",
                         .BaseICMS = "50"}));
    EXPECT_EQ(LeGrupo("ICMS", "<ICMS20><CST>20</CST><pRedBC>50.00</pRedBC><vBC>640.00</vBC><pICMS>12.00</pICMS>"
                              "<vICMS>76.80</vICMS></ICMS20>",
                      &LeIcmsCTe),
              (SaidaIcms{.codigo = "20", .AliquotaICMS = "12.00", .AliquotaICMSReducao = "50.00", .ValorICMS = "76.80",
                         .BaseICMS = "640.00"}));
    EXPECT_EQ(LeGrupo("ICMS", "<ICMS60><CST>60</CST><vBCSTRet>412.00</vBCSTRet><vICMSSTRet>49.44</vICMSSTRet>"
                              "<pICMSSTRet>12.00</pICMSSTRet><vCred>0.00</vCred></ICMS60>",
                      &LeIcmsCTe),
              (SaidaIcms{.codigo = "60", .BaseICMSSTRetido = "412.00", .AliquotaICMSSTRetido = "12.00",
                         .ValorICMSSTRetido = "49.44"}));
    EXPECT_EQ(LeGrupo("ICMS", "<ICMSSN><CST>90</CST><indSN>1</indSN></ICMSSN>", &LeIcmsCTe), SaidaIcms{});
}

struct CasoTributo {
    const char* nome;
    const char* raiz;
    const char* conteudo;
    SaidaTributo (*leitor)(const xml::Node&);
    SaidaTributo esperado;
};

TEST(LeitoresImpostos, IpiPisAndCofinsByGroup)
{
    const std::vector<CasoTributo> casos{
        {"sem IPI", "IPI", "", &LeIpi, {}},
        {"IPINT", "IPI", "<cEnq>999</cEnq><IPINT><CST>53</CST></IPINT>", &LeIpi, {.codigo = "53"}},
        {"IPITrib", "IPI", "<IPITrib><CST>50</CST><vBC>10</vBC><pIPI>5</pIPI><vIPI>0.50</vIPI></IPITrib>", &LeIpi,
         {"50", "5", "10", "0.50"}},
        {"PISQtde", "PIS", "<PISQtde><CST>03</CST><qBCProd>2</qBCProd><vAliqProd>0.75</vAliqProd><vPIS>1.50</vPIS></PISQtde>",
         &LePis, {.codigo = "03", .Valor = "1.50"}},
        {"PISOutr", "PIS", "<PISOutr><CST>99</CST><vBC>10</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISOutr>", &LePis,
         {"99", "1.65", "10", "0.17"}},
        {"COFINSNT", "COFINS", "<COFINSNT><CST>06</CST></COFINSNT>", &LeCofins, {.codigo = "06"}},
        {"COFINSAliq", "COFINS", "<COFINSAliq><CST>01</CST><vBC>10</vBC><pCOFINS>7.6</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSAliq>",
         &LeCofins, {"01", "7.6", "10", "0.76"}},
    };
    for (const CasoTributo& caso : casos)
        EXPECT_EQ(LeGrupo(caso.raiz, caso.conteudo, caso.leitor), caso.esperado) << caso.nome;
}

TEST(LeitoresImpostos, TheReformSampleItemWithIcms10AndIpiNT)
{
    xml::Document documento(testing::Amostra("nfe-4.00-ibs-cbs.xml"));
    const DocumentoImportado lido = LeDocumento(documento, TipoDocumento::NFe);
    ASSERT_FALSE(lido.itens.empty());
    const ItemDocumento& item = lido.itens[0];
    EXPECT_EQ(item.icms.codigo, "010");
    EXPECT_EQ(item.icms.AliquotaICMS, "12.0000");
    EXPECT_EQ(item.icms.BaseICMS, "56768.66");
    EXPECT_EQ(item.icms.ValorICMS, "6812.24");
    EXPECT_EQ(item.icms.AliquotaICMSST, "12.0000");
    EXPECT_EQ(item.icms.BaseICMSST, "76637.69");
    EXPECT_EQ(item.icms.ValorICMSST, "2384.28");
    EXPECT_EQ(item.ipi, SaidaTributo{.codigo = "51"});
}

} // namespace
} // namespace ne::xml_import
