// The documents of the earlier layouts read as their import forms read them:
// the real NF-e 2.00, NF-e 3.10 and CT-e 1.04 of the shared samples and a
// hand-written CT-e 2.00.
#include "../xml_import/amostras.h"

#include "xml_import/anterior_leitura.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ne::xml_import {
namespace {

using testing::Amostra;

std::string Fixture(const std::string& nome)
{
    std::ifstream in(std::string(ne::testing::SourceDir()) + "/tests/xml_import_anterior/fixtures/" + nome,
                     std::ios::binary);
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
}

DocumentoImportado Le(const std::string& texto, TipoDocumento tipo, GeracaoImportacao geracao)
{
    xml::Document documento(texto);
    return LeDocumentoAnterior(documento, tipo, geracao);
}

TEST(AnteriorLeitura, NFe200ReadsItsEmissionDate)
{
    const DocumentoImportado d = Le(Amostra("nfe-2.00.xml"), TipoDocumento::NFe, GeracaoImportacao::Primeira);
    EXPECT_EQ(d.versao, "2.00");
    // The layout gives the date alone, in dEmi.
    EXPECT_EQ(d.DataEmissao, "01/10/2014");
    EXPECT_EQ(d.ChaveAcessoNFe, "NFe43141084564563456345645610008660511960855863");
    EXPECT_EQ(d.itens.size(), 3u);
    EXPECT_EQ(d.ValorTotal, "117.87");
    // The first generation keeps the note's IPI as the invoice's.
    EXPECT_EQ(d.ValorIPI, "5.10");
    EXPECT_EQ(d.ValorIPINota, "5.10");
    EXPECT_EQ(d.CNPJEmitente, "12323434322222");
    EXPECT_EQ(d.CNPJDestinatario, "12323434622222");
}

// Layout 2.00 states an exempt item's waived ICMS as vICMS; the later
// layouts' vICMSDeson means nothing to it.
TEST(AnteriorLeitura, NFe200ExemptItemTakesItsValueFromVICMS)
{
    std::string texto = Amostra("nfe-2.00.xml");
    const std::string icms00 = "<ICMS00>";
    const std::size_t inicio = texto.find(icms00);
    const std::size_t fim = texto.find("</ICMS00>", inicio) + 9;
    texto.replace(inicio, fim - inicio,
                  "<ICMS40><orig>0</orig><CST>40</CST><vICMS>2.15</vICMS><motDesICMS>9</motDesICMS></ICMS40>");
    const std::size_t segundo = texto.find(icms00);
    texto.replace(segundo, texto.find("</ICMS00>", segundo) + 9 - segundo,
                  "<ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>7.00</vICMSDeson></ICMS40>");
    const DocumentoImportado d = Le(texto, TipoDocumento::NFe, GeracaoImportacao::Primeira);
    ASSERT_EQ(d.itens.size(), 3u);
    EXPECT_EQ(d.itens[0].icms.codigo, "040");
    EXPECT_EQ(d.itens[0].icms.ValorICMS, "2.15");
    EXPECT_EQ(d.itens[1].icms.codigo, "041");
    EXPECT_EQ(d.itens[1].icms.ValorICMS, "");
    EXPECT_EQ(d.itens[2].icms.codigo, "500");
    EXPECT_EQ(d.itens[2].icms.ValorICMS, "3.43");
}

TEST(AnteriorLeitura, NFe310ReadsItsDateAndOrders)
{
    const DocumentoImportado d = Le(Amostra("nfe-3.10.xml"), TipoDocumento::NFe, GeracaoImportacao::Segunda);
    EXPECT_EQ(d.versao, "3.10");
    EXPECT_EQ(d.DataEmissao, "15/03/2017");
    EXPECT_EQ(d.NumeroNota, "30");
    EXPECT_EQ(d.ValorTotal, "19466.30");
    EXPECT_TRUE(d.ValorIPI.empty());
    ASSERT_FALSE(d.itens.empty());
    EXPECT_EQ(d.itens.front().xPed, "14972");
    ASSERT_EQ(d.duplicatas.size(), 1u);
    EXPECT_EQ(d.duplicatas.front().nDup, "000030-1");
    EXPECT_EQ(d.duplicatas.front().dVenc, "20/10/2016");
}

TEST(AnteriorLeitura, CTe104TakesTheSendersNotes)
{
    const DocumentoImportado d = Le(Amostra("cte-1.04.xml"), TipoDocumento::CTe, GeracaoImportacao::Primeira);
    EXPECT_EQ(d.versao, "1.04");
    EXPECT_EQ(d.ChaveAcessoNFe, "35121268252816000146570010000016161002008470");
    EXPECT_EQ(d.ValorTotal, "1118.35");
    EXPECT_EQ(d.icmsCTe.codigo, "00");
    ASSERT_EQ(d.componentes.size(), 1u);
    ASSERT_EQ(d.referencias.size(), 20u);
    for (const ReferenciaDocumento& r : d.referencias) {
        EXPECT_EQ(r.especie, "NFe");
        EXPECT_EQ(r.chave.size(), 44u);
    }
}

TEST(AnteriorLeitura, CTe200ComponentsBillingAndDocuments)
{
    const DocumentoImportado d = Le(Fixture("cte-2.00-frete.xml"), TipoDocumento::CTe, GeracaoImportacao::Segunda);
    EXPECT_EQ(d.versao, "2.00");
    EXPECT_EQ(d.DataEmissao, "12/05/2014");
    EXPECT_EQ(d.cMunicipioOrigem, "4205407");
    ASSERT_EQ(d.componentes.size(), 2u);
    EXPECT_EQ(d.componentes[1].xNome, "PEDAGIO");
    EXPECT_EQ(d.componentes[1].vComp, "80.00");
    // The bill and each element after it: the dup carry no vOrig.
    EXPECT_EQ(d.cobrancaCTe, (std::vector<std::string>{"980.00", "", ""}));
    ASSERT_EQ(d.referencias.size(), 2u);
    EXPECT_TRUE(d.referencias[0].notaPapel);
    EXPECT_EQ(d.referencias[0].especie, "NFP");
    EXPECT_EQ(d.referencias[0].nDoc, "4512");
    EXPECT_EQ(d.referencias[0].dEmi, "10/05/2014");
    EXPECT_EQ(d.referencias[1].especie, "NFe");
    EXPECT_EQ(d.referencias[1].chave, "42140585782878000855550010000123451000123459");
}

TEST(AnteriorLeitura, TextInTheDeclaredEncodingReadsUnchanged)
{
    // "AÇÚCAR CRISTAL" in ISO-8859-1: the engine decodes it, nothing converts it again.
    std::string texto = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><nfeProc versao=\"3.10\" "
                        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe1\" versao=\"3.10\">"
                        "<det nItem=\"1\"><prod><xProd>A\xC7\xDA" "CAR CRISTAL</xProd></prod></det>"
                        "</infNFe></NFe></nfeProc>";
    const DocumentoImportado d = Le(texto, TipoDocumento::NFe, GeracaoImportacao::Segunda);
    ASSERT_EQ(d.itens.size(), 1u);
    EXPECT_EQ(d.itens.front().xProd, "AÇÚCAR CRISTAL");
}

TEST(AnteriorLeitura, AnotherRootIsRefused)
{
    EXPECT_ANY_THROW(Le(Amostra("nfe-3.10.xml"), TipoDocumento::CTe, GeracaoImportacao::Segunda));
    xml::Document cte(Amostra("cte-1.04.xml"));
    EXPECT_EQ(VersaoCTe(cte), "1.04");
}

} // namespace
} // namespace ne::xml_import
