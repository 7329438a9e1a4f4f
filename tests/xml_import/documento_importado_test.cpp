/*
 * Reads sample and inline NF-e and CT-e documents through LeDocumento and compares the resulting
 * DocumentoImportado with known values. Whole documents come from Amostra by file name, while
 * small ones that exercise a single rule are written inline. Le parses and reads in one call; the
 * one test that inspects the xml::Document after reading builds it by hand. Amounts and dates are
 * compared as text, so their format is part of what is checked.
 */
#include "xml_import/documento_importado.h"

#include "amostras.h"

#include "fiscal_xml/engine/errors.h"

#include <gtest/gtest.h>

namespace ne::xml_import {
namespace {

using testing::Amostra;

// The local document is gone once this returns, so a DocumentoImportado must not point into the
// DOM it was read from.
DocumentoImportado Le(const std::string& texto, TipoDocumento tipo)
{
    xml::Document documento(texto);
    return LeDocumento(documento, tipo);
}

TEST(DocumentoImportado, NFeOfThreeItemsGivesItsHeaderAndNoDuplicates)
{
    const std::string texto = Amostra("nfe-4.00-3-items.xml");
    // Built here instead of through Le, because the last checks need the document after
    // LeDocumento has run on it.
    xml::Document documento(texto);
    const DocumentoImportado lido = LeDocumento(documento, TipoDocumento::NFe);
    // The key repeats several values checked below: 2107 for July 2021, the issuer's CNPJ, model
    // 55, series 003 and number 000026663.
    EXPECT_EQ(lido.ChaveAcessoNFe, "NFe42210775277525000178550030000266631762885493");
    EXPECT_EQ(lido.NumeroNota, "26663");
    EXPECT_EQ(lido.ValorTotal, "95700.68");
    EXPECT_EQ(lido.DataEmissao, "22/07/2021");
    EXPECT_EQ(lido.Especie, "55");
    EXPECT_EQ(lido.CNPJEmitente, "75277525000178");
    EXPECT_EQ(lido.CNPJDestinatario, "") << "a foreign recipient has neither CNPJ nor CPF";
    ASSERT_EQ(lido.itens.size(), 3u);
    EXPECT_EQ(lido.itens[0].icms.codigo, "200");
    EXPECT_TRUE(lido.duplicatas.empty());
    // Reading adds nothing to the document and keeps the received bytes.
    EXPECT_FALSE(documento.DOMChanged());
    EXPECT_EQ(documento.ReceivedXML(), texto);
}

TEST(DocumentoImportado, NFeWithReformGroupsGivesDuplicatesInOrderAndFlattenedTotals)
{
    const DocumentoImportado lido = Le(Amostra("nfe-4.00-ibs-cbs.xml"), TipoDocumento::NFe);
    ASSERT_EQ(lido.duplicatas.size(), 3u);
    const std::vector<std::vector<std::string>> esperadas{
        {"001", "31/12/2023", "54915.05"}, {"002", "10/01/2024", "54915.05"}, {"003", "20/01/2024", "54916.71"}};
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        EXPECT_EQ(lido.duplicatas[i].nDup, esperadas[i][0]);
        EXPECT_EQ(lido.duplicatas[i].dVenc, esperadas[i][1]);
        EXPECT_EQ(lido.duplicatas[i].vDup, esperadas[i][2]);
    }
    // Column names are the element path joined by underscores: totals start at IBSCBSTot, item
    // columns below the item's own group.
    ASSERT_EQ(lido.ibsCbsTotal.linhas.size(), 1u);
    EXPECT_EQ(lido.ibsCbsTotal.Valor(0, "IBSCBSTot_gCBS_vCBS"), "87.29");
    EXPECT_EQ(lido.ibsCbsTotal.Valor(0, "IBSCBSTot_gIBS_vIBS"), "50");
    ASSERT_FALSE(lido.ibsCbsItens.linhas.empty());
    EXPECT_EQ(lido.ibsCbsItens.colunas[0], "id");
    EXPECT_EQ(lido.ibsCbsItens.colunas[1], "cProd");
    EXPECT_EQ(lido.ibsCbsItens.Valor(0, "cProd"), "98007");
    EXPECT_EQ(lido.ibsCbsItens.Valor(0, "CST"), "000");
    EXPECT_EQ(lido.ibsCbsItens.Valor(0, "cClassTrib"), "000001");
    EXPECT_EQ(lido.ibsCbsItens.Valor(0, "gIBSCBS_gIBSUF_vIBSUF"), "16");
    EXPECT_EQ(lido.ibsCbsItens.Valor(0, "gIBSCBS_gIBSMun_vIBSMun"), "25");
    EXPECT_EQ(lido.ibsCbsItens.Valor(0, "gIBSCBS_gCBS_vCBS"), "101");
}

TEST(DocumentoImportado, CTe400GivesItsKeyServiceIcmsAndReference)
{
    const DocumentoImportado lido = Le(Amostra("cte-4.00.xml"), TipoDocumento::CTe);
    // Expected as 44 bare digits, while the NF-e key above keeps its NFe prefix.
    EXPECT_EQ(lido.ChaveAcessoNFe, "42240302484555000343570020003396861082134657");
    // Not the number inside the key, which is 000339686 after series 002, so a reader taking it
    // from the key would fail here.
    EXPECT_EQ(lido.NumeroNota, "99203223");
    EXPECT_EQ(lido.Especie, "57");
    EXPECT_EQ(lido.valorServico, "221.19");
    EXPECT_EQ(lido.icmsCTe.codigo, "00");
    EXPECT_EQ(lido.icmsCTe.AliquotaICMS, "12.00");
    EXPECT_EQ(lido.icmsCTe.BaseICMS, "221.19");
    // 12% of 221.19 is 26.5428, which agrees with 26.54.
    EXPECT_EQ(lido.icmsCTe.ValorICMS, "26.54");
    ASSERT_EQ(lido.referencias.size(), 1u);
    EXPECT_EQ(lido.referencias[0].chave, "02394910232349239234934138491040891884149930");
    EXPECT_EQ(lido.referencias[0].especie, "NFe");
    EXPECT_FALSE(lido.temFatura);
}

TEST(DocumentoImportado, CTe300WithSimplifiedIcmsAndDuplicateOnlyBilling)
{
    const DocumentoImportado lido = Le(Amostra("cte-3.00.xml"), TipoDocumento::CTe);
    // Compared as a whole with an empty SaidaIcms, so a single field filled from ICMSSN fails the
    // test.
    EXPECT_EQ(lido.icmsCTe, SaidaIcms{}) << "ICMSSN is not read";
    EXPECT_EQ(lido.referencias.size(), 31u);
    EXPECT_FALSE(lido.temFatura) << "a cobr with dup only carries no bill";
}

TEST(DocumentoImportado, DatesAndKeysOfTheEdges)
{
    EXPECT_EQ(DataDocumento("2024-03-05T10:11:12-03:00"), "05/03/2024");
    // The slashes are joined even around empty parts, so a missing date reads as two slashes and
    // not as an empty string.
    EXPECT_EQ(DataDocumento(""), "//");

    // A CT-e Id of another length is taken whole; an NF-e recipient with a CPF gives the CPF.
    const std::string cte = R"(<cteProc versao="4.00" xmlns="http://www.portalfiscal.inf.br/cte"><CTe><infCte Id="CTe123">)"
                            R"(<dest><CPF>12345678909</CPF></dest></infCte></CTe></cteProc>)";
    const DocumentoImportado curto = Le(cte, TipoDocumento::CTe);
    EXPECT_EQ(curto.ChaveAcessoNFe, "CTe123");
    EXPECT_EQ(curto.CNPJDestinatario, "12345678909");
    EXPECT_EQ(curto.DataEmissao, "//");

    const std::string nfe = R"(<nfeProc versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><NFe><infNFe Id="NFe1">)"
                            R"(<dest><CNPJ></CNPJ><CPF>98765432100</CPF></dest><transp>)"
                            R"(<vol><esp>A</esp><pesoL>1</pesoL><pesoB>2</pesoB></vol>)"
                            R"(<vol><esp>B</esp><pesoL>3</pesoL><pesoB>4</pesoB></vol>)"
                            R"(<vol><esp>C</esp><pesoL>5</pesoL><pesoB>6</pesoB></vol></transp></infNFe></NFe></nfeProc>)";
    // With several vol groups the last one wins and nothing is summed: the weights are 5 and 6,
    // not 9 and 12.
    const DocumentoImportado volumes = Le(nfe, TipoDocumento::NFe);
    EXPECT_EQ(volumes.CNPJDestinatario, "98765432100");
    EXPECT_EQ(volumes.EspVol, "C");
    EXPECT_EQ(volumes.PesoLiquido, "5");
    EXPECT_EQ(volumes.PesoBruto, "6");
}

TEST(DocumentoImportado, TheWrongRootIsRefused)
{
    EXPECT_THROW(Le(Amostra("cte-4.00.xml"), TipoDocumento::NFe), xml::XmlError);
    // Le covers both parsing and reading, so the check holds whichever of the two throws on the
    // cut-off text.
    EXPECT_THROW(Le("<nfeProc", TipoDocumento::NFe), xml::XmlError);
}

} // namespace
} // namespace ne::xml_import
