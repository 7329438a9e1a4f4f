// The trust check of a received NF-e of 990 items (read, the issuer's
// signature over clean content and its signer's CNPJ, the protocol's digest
// and signature, both signers chained to the configured authority) beside a
// plain libxmlsec1 verification of the issuer's signature of the same bytes
// (parse, register the Id, verify with the certificate's key). The closing
// line gives the ratio.
#include <benchmark/benchmark.h>

#include "../ratios.h"

#include "entry_invoice/workbench/documento_recebido.h"
#include "fakes/documento_assinado.h"
#include "fakes/test_pki.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <stdexcept>

namespace {

using ne::entry_invoice::Confianca;

// The number goes into nItem, the product code and the description; the amounts are fixed and
// agree with each other. 10 units at 2.14 give 21.40, on which 12% is 2.57, 1.65% is 0.35 and
// 7.60% is 1.63 after rounding.
QByteArray Item(int n)
{
    const QByteArray i = QByteArray::number(n);
    return "<det nItem=\"" + i + "\"><prod><cProd>CX-" + i + "</cProd><xProd>CAIXA DE PAPELAO " + i +
           "</xProd><NCM>48191000</NCM><CFOP>6101</CFOP><uCom>UN</uCom><qCom>10.0000</qCom><vUnCom>2.1400000000"
           "</vUnCom><vProd>21.40</vProd></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
           "<vBC>21.40</vBC><pICMS>12.00</pICMS><vICMS>2.57</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST>"
           "<vBC>21.40</vBC><pPIS>1.65</pPIS><vPIS>0.35</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
           "<vBC>21.40</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>1.63</vCOFINS></COFINSAliq></COFINS></imposto></det>";
}

// Issued a minute from now by the test issuer, authorised and signed by the
// test SEFAZ.
const QByteArray& Documento990()
{
    // Built and signed once, so that both benchmarks verify exactly the same bytes.
    static const QByteArray assinado = [] {
        ne::test::TestPki::Get().IssuerPfx(QStringLiteral("23456789000195"));
        // The first 19 characters are the date and time down to the second. Any zone suffix is cut
        // because "-03:00" is appended where the value is used.
        const QByteArray emissao = QDateTime::currentDateTime().addSecs(60).toString(Qt::ISODate).left(19).toLatin1();
        // The 44 digits repeat the CNPJ, model 55, series 1 and number 46001 written in the
        // elements below. The same variable fills the Id and the protocol's chNFe, so the two
        // cannot differ.
        const QByteArray chave = "41240523456789000195550010000460011000460013";
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                         "versao=\"4.00\"><NFe><infNFe Id=\"NFe" + chave + "\" versao=\"4.00\"><ide><cUF>41</cUF>"
                         "<mod>55</mod><serie>1</serie><nNF>46001</nNF><dhEmi>" + emissao + "-03:00</dhEmi></ide>"
                         "<emit><CNPJ>23456789000195</CNPJ><xNome>EMBALAGENS SUL LTDA</xNome></emit><dest><CNPJ>"
                         "11222333000181</CNPJ></dest>";
        // 990 items of 21.40 add up to the 21186.00 written in the totals. Another count needs
        // that total changed too, and the 990 in Anota.
        for (int i = 1; i <= 990; ++i)
            xml += Item(i);
        xml += "<total><ICMSTot><vProd>21186.00</vProd><vNF>21186.00</vNF></ICMSTot></total></infNFe></NFe>"
               "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>" + chave + "</chNFe><dhRecbto>" + emissao +
               "-03:00</dhRecbto><nProt>142240000012345</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
               "</xMotivo></infProt></protNFe></nfeProc>";
        // Signing comes last: a later change to the signed content would no longer match its
        // digest.
        return ne::test::AssinadoComoEmitente(xml);
    }();
    return assinado;
}

void Anota(benchmark::State& state)
{
    // Counts the document's items in both benchmarks, so the reported rate is items verified per
    // second.
    state.SetItemsProcessed(state.iterations() * 990);
}

void BM_VerificacaoDoDocumento(benchmark::State& state)
{
    const QByteArray& xml = Documento990();
    // Lives through the whole loop although nothing below names it: its effect lies in being
    // constructed and destroyed.
    const ne::test::CadeiaIcpBrasil cadeia;
    for (auto _ : state) {
        // Reading the document is part of the timed work, as parsing is in the plain loop.
        const ne::entry_invoice::DocumentoRecebido documento = ne::entry_invoice::LeDocumentoRecebido(xml);
        const ne::entry_invoice::VerificacaoDocumento v =
            ne::entry_invoice::VerificaDocumentoRecebido(xml, documento, {});
        // Any other level of trust ends the case with its reason, so that an early refusal is not
        // reported as a fast check.
        if (v.confianca != Confianca::Autorizada)
            state.SkipWithError(v.motivo.toStdString().c_str());
    }
    Anota(state);
}
BENCHMARK(BM_VerificacaoDoDocumento)->Name("TrustCheck/nfe990")->Unit(benchmark::kMillisecond);

void BM_Xmlsec1Puro(benchmark::State& state)
{
    const QByteArray& xml = Documento990();
    // replace() below edits this string in place to reach the .pem beside the .pfx, which is why
    // it is not const.
    QString caminho = ne::test::TestPki::Get().IssuerPfx(QStringLiteral("23456789000195"));
    QFile pem(caminho.replace(QStringLiteral(".pfx"), QStringLiteral(".pem")));
    if (!pem.open(QIODevice::ReadOnly))
        throw std::runtime_error("no issuer certificate");
    // The file is read once, outside the timing; turning its bytes into a key is repeated in each
    // pass.
    const QByteArray certificado = pem.readAll();
    for (auto _ : state) {
        xmlDoc* doc = xmlReadMemory(xml.constData(), int(xml.size()), "nfe.xml", nullptr, XML_PARSE_NONET);
        xmlNode* info =
            xmlSecFindNode(xmlDocGetRootElement(doc), BAD_CAST "infNFe", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
        // No DTD declares this attribute as an ID, so it has to be registered by hand. Without
        // that, the signature's reference to "#NFe..." would find no element.
        xmlAttr* id = xmlHasProp(info, BAD_CAST "Id");
        xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
        xmlAddID(nullptr, doc, valor, id);
        // xmlAddID keeps a copy of its own, so this one is released here.
        xmlFree(valor);
        // The search starts at the parent of infNFe, which keeps it to the issuer's signature and
        // away from anything in the protocol.
        xmlNode* assinatura = xmlSecFindNode(info->parent, xmlSecNodeSignature, xmlSecDSigNs);
        xmlSecDSigCtx* ctx = xmlSecDSigCtxCreate(nullptr);
        // The key comes straight from the certificate, so no chain is checked here. The context
        // owns it from now on and frees it in xmlSecDSigCtxDestroy.
        ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(certificado.constData()),
                                                    static_cast<xmlSecSize>(certificado.size()),
                                                    xmlSecKeyDataFormatCertPem, nullptr, nullptr, nullptr);
        // Both tests are needed: a negative result means the processing failed, while a signature
        // that does not match returns normally and shows only in the status.
        if (xmlSecDSigCtxVerify(ctx, assinatura) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
            state.SkipWithError("xmlsec1 did not verify the document");
        xmlSecDSigCtxDestroy(ctx);
        xmlFreeDoc(doc);
    }
    Anota(state);
}
BENCHMARK(BM_Xmlsec1Puro)->Name("PlainXmlsec1/nfe990")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The check initialises xmlsec for the process; the plain loop then
    // shares it.
    Documento990();
    benchmark::Initialize(&argc, argv);
    // Both names leave out the "/nfe990" that the registrations carry.
    ne::bench::RatioReport report({{"TrustCheck", "PlainXmlsec1", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
