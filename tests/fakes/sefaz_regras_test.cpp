// The loopback SEFAZ's form and business rules: for each family, a message
// the authorisers accept, and the same message broken one way at a time,
// refused with the authorisers' code.
#include "fakes/sefaz_regras.h"

#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace ne::test::regras {
namespace {

const QString kEmitente = QStringLiteral("11222333000181");
const QString kCsc = QStringLiteral("CSC-DE-TESTE-0001");

struct CamposDaNota {
    QString modelo = QStringLiteral("55");
    QString tpEmis = QStringLiteral("1");
    QString cNF = QStringLiteral("10000123");
    int nNF = 123;
    QString contingencia;  // dhCont and xJust
};

QString ChaveDe(const CamposDaNota& c)
{
    const QString chave43 = QStringLiteral("422612") + kEmitente + c.modelo + QStringLiteral("001") +
                            QStringLiteral("%1").arg(c.nNF, 9, 10, QLatin1Char('0')) + c.tpEmis + c.cNF;
    return chave43 + QString::number(DigitoChave(chave43));
}

// A note the authorisers accept: one item of 2 kg at 10.00, ICMS 17 %, PIS
// 0.65 % and COFINS 3 %, of homologation, paid in cash.
QByteArray NotaBoa(const CamposDaNota& c = {})
{
    const QString chave = ChaveDe(c);
    const bool nfce = c.modelo == u"65";
    QString xml =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"><ide>"
        "<cUF>42</cUF><cNF>" + c.cNF + "</cNF><natOp>VENDA</natOp><mod>" + c.modelo + "</mod><serie>1</serie><nNF>" +
        QString::number(c.nNF) + "</nNF><dhEmi>2026-12-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
        "<cMunFG>4205407</cMunFG><tpImp>" + (nfce ? "4" : "1") + "</tpImp><tpEmis>" + c.tpEmis + "</tpEmis><cDV>" +
        chave.right(1) + "</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
        "<procEmi>0</procEmi><verProc>ne 1.0</verProc>" + c.contingencia + "</ide>"
        "<emit><CNPJ>" + kEmitente + "</CNPJ><xNome>Frigorifico Teste</xNome><CRT>3</CRT></emit>"
        "<dest><CNPJ>11444777000161</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome></dest>"
        "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>" +
        (nfce ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL" : "Carne bovina") +
        "</xProd><CFOP>5102</CFOP><qCom>2.0000</qCom><vUnCom>10.0000000000</vUnCom><vProd>20.00</vProd>"
        "<indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
        "<vBC>20.00</vBC><pICMS>17.00</pICMS><vICMS>3.40</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST>"
        "<vBC>20.00</vBC><pPIS>0.6500</pPIS><vPIS>0.13</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
        "<vBC>20.00</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>0.60</vCOFINS></COFINSAliq></COFINS></imposto></det>"
        "<total><ICMSTot><vBC>20.00</vBC><vICMS>3.40</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
        "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>20.00</vProd>"
        "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
        "<vIPIDevol>0.00</vIPIDevol><vPIS>0.13</vPIS><vCOFINS>0.60</vCOFINS><vOutro>0.00</vOutro><vNF>20.00</vNF>"
        "</ICMSTot></total><transp><modFrete>9</modFrete></transp>"
        "<pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag></pag></infNFe>";
    if (nfce) {
        const QString parametros = chave + QStringLiteral("|2|2|1");
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash((parametros + kCsc).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
        xml += "<infNFeSupl><qrCode>https://sat.sef.sc.gov.br/nfce/consulta?p=" + parametros + u'|' + hash +
               "</qrCode><urlChave>https://sat.sef.sc.gov.br/nfce/consulta</urlChave></infNFeSupl>";
    }
    return (xml + "</NFe>").toUtf8();
}

Contexto ContextoDeTeste(const QString& servico = QStringLiteral("NFeAutorizacao"))
{
    Contexto c;
    c.servico = servico;
    c.cnpjCertificado = kEmitente;
    c.csc = [](const QString& cnpj, const QString& id) {
        return cnpj == kEmitente && (id.isEmpty() || id.toInt() == 1) ? kCsc : QString();
    };
    c.epecRegistrado = [](const QString&) { return false; };
    return c;
}

QByteArray Trocado(QByteArray xml, const QString& de, const QString& para)
{
    EXPECT_TRUE(xml.contains(de.toUtf8())) << de.toStdString();
    return xml.replace(de.toUtf8(), para.toUtf8());
}

// Instants with the Brasília offset.
QString Brasilia(const QDateTime& instante)
{
    return instante.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
}

struct Caso {
    const char* nome;
    QByteArray mensagem;
    const char* cStat;  // "" accepted
};

void Confere(const std::vector<Caso>& casos, const std::function<Recusa(const QByteArray&)>& regra)
{
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Recusa recusa = regra(caso.mensagem);
        EXPECT_EQ(recusa.cStat.toStdString(), std::string(caso.cStat)) << recusa.xMotivo.toStdString();
        if (recusa)
            EXPECT_TRUE(recusa.xMotivo.startsWith(QStringLiteral("Rejeição: ")) || recusa.cStat == u"373")
                << recusa.xMotivo.toStdString();
    }
}

TEST(RegrasSefaz, CheckDigitsOfKeysCnpjAndCpf)
{
    EXPECT_EQ(DigitoChave(QStringLiteral("4226121122233300018155001000000123110000123")), 4);
    EXPECT_TRUE(CnpjValido(QStringLiteral("11222333000181")));
    EXPECT_FALSE(CnpjValido(QStringLiteral("11222333000182")));
    EXPECT_FALSE(CnpjValido(QStringLiteral("00000000000000")));
    EXPECT_TRUE(CpfValido(QStringLiteral("12345678909")));
    EXPECT_FALSE(CpfValido(QStringLiteral("12345678900")));
    EXPECT_FALSE(CpfValido(QStringLiteral("11111111111")));
}

TEST(RegrasSefaz, EditingCharactersAnywhereInTheMessage)
{
    const QByteArray boa = NotaBoa();
    Confere({{"no editing character", boa, ""},
             {"line feed between tags", Trocado(boa, "</cUF><cNF>", "</cUF>\n<cNF>"), "588"},
             {"blank between tags", Trocado(boa, "</cUF><cNF>", "</cUF> <cNF>"), "588"},
             {"wrapped Base64", boa + "<SignatureValue>QUJD\nREVG</SignatureValue>", "588"},
             {"carriage return at the end", boa + "\r", "588"},
             {"tab", Trocado(boa, "VENDA", "VEN\tDA"), "588"}},
            [](const QByteArray& m) { return CaracteresDeEdicao(m); });
    EXPECT_EQ(CaracteresDeEdicao("<MDFe>\n</MDFe>", true).cStat, QStringLiteral("599")) << "the MDF-e's own code";
}

TEST(RegrasSefaz, TheKeyAgainstTheNotesFields)
{
    const QByteArray boa = NotaBoa();
    const QString chave = ChaveDe({});
    const QString outroDigito = chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10);
    CamposDaNota igual;
    igual.cNF = QStringLiteral("00000123");
    CamposDaNota trivial;
    trivial.cNF = QStringLiteral("12345678");
    Confere({{"good", boa, ""},
             {"check digit", Trocado(boa, chave, outroDigito), "253"},
             {"no NFe literal", Trocado(boa, "Id=\"NFe", "Id=\"NFE"), "227"},
             {"code of the key", Trocado(boa, "<cNF>10000123</cNF>", "<cNF>10000124</cNF>"), "562"},
             {"month of the key", Trocado(boa, "2026-12-10T10", "2026-11-10T10"), "561"},
             {"series of the key", Trocado(boa, "<serie>1</serie>", "<serie>2</serie>"), "502"},
             {"emission form of the key", Trocado(boa, "<tpEmis>1</tpEmis>", "<tpEmis>5</tpEmis>"), "502"},
             {"code equal to the number", NotaBoa(igual), "897"},
             {"trivial code", NotaBoa(trivial), "897"}},
            [](const QByteArray& m) { return ChaveDaNota(m); });
}

TEST(RegrasSefaz, IssuerAgainstTheCertificate)
{
    Contexto outro = ContextoDeTeste();
    outro.cnpjCertificado = QStringLiteral("11444777000161");
    Contexto filial = ContextoDeTeste();
    filial.cnpjCertificado = QStringLiteral("11222333000262");
    EXPECT_FALSE(EmitenteECertificado(NotaBoa(), ContextoDeTeste()));
    EXPECT_FALSE(EmitenteECertificado(NotaBoa(), filial)) << "the same CNPJ base";
    EXPECT_EQ(EmitenteECertificado(NotaBoa(), outro).cStat, QStringLiteral("213"));
    EXPECT_EQ(EmitenteECertificado(Trocado(NotaBoa(), "<emit><CNPJ>11222333000181", "<emit><CNPJ>11222333000182"),
                                   ContextoDeTeste())
                  .cStat,
              QStringLiteral("207"));
}

TEST(RegrasSefaz, CheckDigitsOfEveryParty)
{
    const QByteArray boa = NotaBoa();
    const auto com = [&](const QString& grupo) { return Trocado(boa, "<transp>", grupo + "<transp>"); };
    Confere({{"good", boa, ""},
             {"recipient's CNPJ", Trocado(boa, "11444777000161", "11444777000162"), "208"},
             {"recipient's CPF", Trocado(boa, "<dest><CNPJ>11444777000161</CNPJ>", "<dest><CPF>12345678900</CPF>"), "237"},
             {"recipient's good CPF", Trocado(boa, "<dest><CNPJ>11444777000161</CNPJ>", "<dest><CPF>12345678909</CPF>"), ""},
             {"carrier's CNPJ", Trocado(boa, "<modFrete>9</modFrete>", "<modFrete>0</modFrete><transporta><CNPJ>11444777000100</CNPJ></transporta>"), "542"},
             {"carrier's CPF", Trocado(boa, "<modFrete>9</modFrete>", "<modFrete>0</modFrete><transporta><CPF>11111111111</CPF></transporta>"), "543"},
             {"delivery place's CNPJ", com("<entrega><CNPJ>11444777000100</CNPJ></entrega>"), "514"},
             {"intermediary's CNPJ", Trocado(boa, "</pag>", "</pag><infIntermed><CNPJ>99888777000166</CNPJ><idCadIntTran>loja-1</idCadIntTran></infIntermed>"), "440"},
             {"intermediary's good CNPJ", Trocado(boa, "</pag>", "</pag><infIntermed><CNPJ>11444777000161</CNPJ><idCadIntTran>loja-1</idCadIntTran></infIntermed>"), ""},
             {"download authorised to a bad CNPJ", com("<autXML><CNPJ>11444777000100</CNPJ></autXML>"), "323"},
             {"referenced note's key", Trocado(boa, "</verProc>", "</verProc><NFref><refNFe>42261211222333000181550010000001231100001230</refNFe></NFref>"), "547"}},
            [](const QByteArray& m) { return Participantes(m); });
}

TEST(RegrasSefaz, TotalsAreTheItemsSums)
{
    const QByteArray boa = NotaBoa();
    const auto noTotal = [&](const QString& de, const QString& para) {
        QByteArray xml = boa;
        const qsizetype inicio = xml.indexOf("<ICMSTot>");
        return xml.left(inicio) + xml.mid(inicio).replace(de.toUtf8(), para.toUtf8());
    };
    Confere({{"good", boa, ""},
             {"products", noTotal("<vProd>20.00</vProd>", "<vProd>21.00</vProd>"), "564"},
             {"ICMS base written as zero", noTotal("<vBC>20.00</vBC>", "<vBC>0.00</vBC>"), "531"},
             {"ICMS written as zero", noTotal("<vICMS>3.40</vICMS>", "<vICMS>0.00</vICMS>"), "532"},
             {"PIS", noTotal("<vPIS>0.13</vPIS>", "<vPIS>0.00</vPIS>"), "602"},
             {"COFINS", noTotal("<vCOFINS>0.60</vCOFINS>", "<vCOFINS>0.00</vCOFINS>"), "603"},
             {"ICMS-ST", noTotal("<vST>0.00</vST>", "<vST>1.00</vST>"), "534"},
             {"note's total", noTotal("<vNF>20.00</vNF>", "<vNF>23.40</vNF>"), "610"},
             {"item's value against quantity and price", Trocado(boa, "<qCom>2.0000</qCom>", "<qCom>3.0000</qCom>"), "629"}},
            [](const QByteArray& m) { return Totais(m); });
}

TEST(RegrasSefaz, TaxAgainstRegimeAndRate)
{
    const QByteArray boa = NotaBoa();
    Confere({{"good", boa, ""},
             {"a cent off is tolerated", Trocado(boa, "<vICMS>3.40</vICMS></ICMS00>", "<vICMS>3.41</vICMS></ICMS00>"), ""},
             {"tax is not base times rate", Trocado(boa, "<vICMS>3.40</vICMS></ICMS00>", "<vICMS>3.00</vICMS></ICMS00>"), "528"},
             {"PIS written as zero at its rate", Trocado(boa, "<vPIS>0.13</vPIS></PISAliq>", "<vPIS>0.00</vPIS></PISAliq>"), "999"},
             {"COFINS is not base times rate", Trocado(boa, "<vCOFINS>0.60</vCOFINS></COFINSAliq>", "<vCOFINS>0.66</vCOFINS></COFINSAliq>"), "999"},
             {"COFINS a cent off is tolerated", Trocado(boa, "<vCOFINS>0.60</vCOFINS></COFINSAliq>", "<vCOFINS>0.61</vCOFINS></COFINSAliq>"), ""},
             {"CST under the Simples", Trocado(boa, "<CRT>3</CRT>", "<CRT>1</CRT>"), "590"},
             {"CSOSN outside the Simples",
              Trocado(boa, "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>20.00</vBC><pICMS>17.00</pICMS><vICMS>3.40</vICMS></ICMS00>",
                      "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"),
              "591"}},
            [](const QByteArray& m) { return Tributacao(m); });
}

TEST(RegrasSefaz, CfopAgainstDirectionAndDestination)
{
    const QByteArray boa = NotaBoa();
    Confere({{"good", boa, ""},
             {"entry CFOP on an exit", Trocado(boa, "<CFOP>5102", "<CFOP>1102"), "518"},
             {"exit CFOP on an entry", Trocado(boa, "<tpNF>1</tpNF>", "<tpNF>0</tpNF>"), "519"},
             {"internal CFOP, interstate destination", Trocado(boa, "<idDest>1</idDest>", "<idDest>2</idDest>"), "732"},
             {"interstate CFOP, internal destination", Trocado(boa, "<CFOP>5102", "<CFOP>6102"), "733"},
             {"internal CFOP, foreign destination", Trocado(boa, "<idDest>1</idDest>", "<idDest>3</idDest>"), "731"}},
            [](const QByteArray& m) { return Cfop(m); });
}

TEST(RegrasSefaz, IssueAndContingencyTimesAgainstReception)
{
    const QByteArray boa = NotaBoa();
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // A server clock in UTC written with the state's offset: hours ahead.
    const QString relogioUtcComFuso = agora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const QString dhEmi = QStringLiteral("2026-12-10T10:00:00-03:00");
    const QString contingencia = "<dhCont>" + Brasilia(agora.addSecs(-600)) +
                                 "</dhCont><xJust>Servidor da SEFAZ fora do ar</xJust>";
    CamposDaNota fsda;
    fsda.tpEmis = QStringLiteral("5");
    CamposDaNota fsdaComJustificativa = fsda;
    fsdaComJustificativa.contingencia = contingencia;
    CamposDaNota fsdaFuturo = fsda;
    fsdaFuturo.contingencia = "<dhCont>" + Brasilia(agora.addSecs(3600)) + "</dhCont><xJust>Servidor da SEFAZ fora do ar</xJust>";
    CamposDaNota normalComJustificativa;
    normalComJustificativa.contingencia = contingencia;
    Confere({{"good", boa, ""},
             {"issued now in Brasilia", Trocado(boa, dhEmi, Brasilia(agora)), ""},
             {"issued in an hour", Trocado(boa, dhEmi, Brasilia(agora.addSecs(3600))), "703"},
             {"a UTC clock with the state's offset", Trocado(boa, dhEmi, relogioUtcComFuso), "703"},
             {"no offset", Trocado(boa, dhEmi, "2026-12-10T10:00:00"), "225"},
             {"normal form with a contingency reason", NotaBoa(normalComJustificativa), "556"},
             {"contingency form without its reason", NotaBoa(fsda), "557"},
             {"contingency form with its reason", NotaBoa(fsdaComJustificativa), ""},
             {"contingency entered in an hour", NotaBoa(fsdaFuturo), "558"}},
            [](const QByteArray& m) { return DatasDaNota(m, ContextoDeTeste()); });
}

TEST(RegrasSefaz, HomologationNames)
{
    CamposDaNota cupom;
    cupom.modelo = QStringLiteral("65");
    const QByteArray nfe = NotaBoa();
    const QByteArray nfce = NotaBoa(cupom);
    Confere({{"NF-e", nfe, ""},
             {"NF-e to a named recipient", Trocado(nfe, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "Mercado Destino"), "598"},
             {"NF-e of production", Trocado(Trocado(nfe, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "Mercado Destino"), "<tpAmb>2", "<tpAmb>1"), ""},
             {"NFC-e", nfce, ""},
             {"NFC-e's first item named", Trocado(nfce, "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "Carne bovina"), "373"}},
            [](const QByteArray& m) { return Homologacao(m); });
}

TEST(RegrasSefaz, ConsumerReceiptRules)
{
    CamposDaNota cupom;
    cupom.modelo = QStringLiteral("65");
    const QByteArray boa = NotaBoa(cupom);
    const QString qr = QStringLiteral("|2|2|1|");
    Confere({{"good", boa, ""},
             {"NF-e print format", Trocado(boa, "<tpImp>4</tpImp>", "<tpImp>1</tpImp>"), "709"},
             {"not to a final consumer", Trocado(boa, "<indFinal>1</indFinal>", "<indFinal>0</indFinal>"), "716"},
             {"interstate", Trocado(boa, "<idDest>1</idDest>", "<idDest>2</idDest>"), "707"},
             {"with billing", Trocado(boa, "<pag>", "<cobr><fat><nFat>F1</nFat></fat></cobr><pag>"), "760"},
             {"QR code hash", Trocado(boa, qr, "|2|2|1|0"), "464"},
             {"unknown CSC identifier", Trocado(boa, qr, "|2|2|2|"), "462"},
             {"no QR code", Trocado(boa, "<qrCode>", "<qrCodeX>").replace("</qrCode>", "</qrCodeX>"), "394"},
             {"an NF-e has none of these", NotaBoa(), ""}},
            [](const QByteArray& m) { return ConsumidorFinal(m, ContextoDeTeste()); });
}

TEST(RegrasSefaz, PaymentsAgainstTheTotal)
{
    CamposDaNota cupom;
    cupom.modelo = QStringLiteral("65");
    const QByteArray nfe = NotaBoa();
    const QByteArray nfce = NotaBoa(cupom);
    const QString pago = QStringLiteral("<vPag>20.00</vPag></detPag>");
    Confere({{"paid in full", nfe, ""},
             {"paid short", Trocado(nfe, pago, "<vPag>19.99</vPag></detPag>"), "865"},
             {"change right", Trocado(nfce, pago, "<vPag>50.00</vPag></detPag><vTroco>30.00</vTroco>"), ""},
             {"change wrong", Trocado(nfce, pago, "<vPag>50.00</vPag></detPag><vTroco>20.00</vTroco>"), "869"},
             {"overpaid without change", Trocado(nfce, pago, "<vPag>50.00</vPag></detPag>"), "866"},
             {"without payment", Trocado(nfe, "<tPag>01</tPag><vPag>20.00</vPag>", "<tPag>90</tPag><vPag>0.00</vPag>"), ""}},
            [](const QByteArray& m) { return Pagamentos(m); });
}

TEST(RegrasSefaz, EmissionFormAgainstTheService)
{
    struct CasoForma {
        const char* nome;
        const char* modelo;
        const char* tpEmis;
        const char* servico;
        bool epec;
        const char* cStat;
    };
    const CasoForma casos[] = {
        {"normal at the state", "55", "1", "NFeAutorizacao", false, ""},
        {"SVC-AN key at the state", "55", "6", "NFeAutorizacao", false, "570"},
        {"SVC-AN key at SVC-AN", "55", "6", "NFeAutorizacaoSVCAN", false, ""},
        {"SVC-RS key at SVC-AN", "55", "7", "NFeAutorizacaoSVCAN", false, "713"},
        {"normal key at SVC-RS", "55", "1", "NFeAutorizacaoSVCRS", false, "713"},
        {"SVC-RS key at SVC-RS", "55", "7", "NFeAutorizacaoSVCRS", false, ""},
        {"NFC-e at a virtual authoriser", "65", "7", "NFeAutorizacaoSVCRS", false, "783"},
        {"EPEC note without its EPEC", "55", "4", "NFeAutorizacao", false, "468"},
        {"EPEC note after its EPEC", "55", "4", "NFeAutorizacao", true, ""},
        {"off-line NF-e", "55", "9", "NFeAutorizacao", false, "711"},
        {"off-line NFC-e", "65", "9", "NFeAutorizacao", false, ""},
    };
    for (const CasoForma& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CamposDaNota campos;
        campos.modelo = QLatin1String(caso.modelo);
        campos.tpEmis = QLatin1String(caso.tpEmis);
        Contexto contexto = ContextoDeTeste(QLatin1String(caso.servico));
        const bool epec = caso.epec;
        contexto.epecRegistrado = [epec](const QString&) { return epec; };
        EXPECT_EQ(FormaDeEmissao(NotaBoa(campos), contexto).cStat.toStdString(), std::string(caso.cStat));
    }
}

TEST(RegrasSefaz, OffLineCouponIsAcceptedLaterOnlyWithItsEntryAndReason)
{
    // The till lost SEFAZ half an hour before the sale.
    const QString entrada = QStringLiteral("<dhCont>2026-12-10T09:30:00-03:00</dhCont>");
    CamposDaNota offline;
    offline.modelo = QStringLiteral("65");
    offline.tpEmis = QStringLiteral("9");
    CamposDaNota comMotivo = offline;
    comMotivo.contingencia = entrada + QStringLiteral("<xJust>Sem conexao com a SEFAZ no caixa</xJust>");
    CamposDaNota soEntrada = offline;
    soEntrada.contingencia = entrada;
    Confere({{"with its entry and reason", NotaBoa(comMotivo), ""},
             {"without its entry and reason", NotaBoa(offline), "557"},
             {"entry without its reason", NotaBoa(soEntrada), "557"}},
            [](const QByteArray& m) { return Nota(m, ContextoDeTeste()); });
}

TEST(RegrasSefaz, TheFixtureNoteAndCouponPassEveryFamily)
{
    CamposDaNota cupom;
    cupom.modelo = QStringLiteral("65");
    EXPECT_FALSE(Nota(NotaBoa(), ContextoDeTeste())) << Nota(NotaBoa(), ContextoDeTeste()).xMotivo.toStdString();
    EXPECT_FALSE(Nota(NotaBoa(cupom), ContextoDeTeste())) << Nota(NotaBoa(cupom), ContextoDeTeste()).xMotivo.toStdString();
}

// An NF-e event of the issuer.
QByteArray EventoNFe(const QString& chave, const QString& tipo, const QString& dhEvento, const QString& detalhe,
                     int sequencia = 1, const QString& autor = kEmitente)
{
    const QString seq = QStringLiteral("%1").arg(sequencia, 2, 10, QLatin1Char('0'));
    return ("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID" + tipo + chave +
            seq + "\"><cOrgao>42</cOrgao><tpAmb>2</tpAmb><CNPJ>" + autor + "</CNPJ><chNFe>" + chave +
            "</chNFe><dhEvento>" + dhEvento + "</dhEvento><tpEvento>" + tipo + "</tpEvento><nSeqEvento>" +
            QString::number(sequencia) + "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" +
            detalhe + "</detEvento></infEvento></evento>")
        .toUtf8();
}

TEST(RegrasSefaz, EventsIdSequenceTimeJustificationAndCancellation)
{
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const QString chave = ChaveDe({});
    CamposDaNota epec;
    epec.tpEmis = QStringLiteral("4");
    const QString chaveEpec = ChaveDe(epec);
    const QString cancela = QStringLiteral("<descEvento>Cancelamento</descEvento><nProt>342000000000001</nProt>"
                                           "<xJust>Pedido cancelado pelo cliente</xJust>");
    const QString agoraBr = Brasilia(agora);
    const QByteArray bom = EventoNFe(chave, "110111", agoraBr, cancela);
    const NotaAutorizada nota{QStringLiteral("342000000000001"), agora.addSecs(-3600)};
    const NotaAutorizada antiga{QStringLiteral("342000000000001"), agora.addDays(-2)};
    struct CasoEvento {
        const char* nome;
        QByteArray evento;
        NotaAutorizada nota;
        const char* cStat;
    };
    const std::vector<CasoEvento> casos = {
        {"cancellation", bom, nota, ""},
        {"Id of another sequence", Trocado(bom, "Id=\"ID110111" + chave + "01", "Id=\"ID110111" + chave + "02"), nota, "572"},
        {"second cancellation sequence", EventoNFe(chave, "110111", agoraBr, cancela, 2), nota, "594"},
        {"event in an hour", EventoNFe(chave, "110111", Brasilia(agora.addSecs(3600)), cancela), nota, "578"},
        {"a UTC clock with the state's offset",
         EventoNFe(chave, "110111", agora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + "-03:00", cancela), nota, "578"},
        {"no offset", EventoNFe(chave, "110111", agora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), cancela), nota, "215"},
        {"justification under 15", Trocado(bom, "Pedido cancelado pelo cliente", "Cancelado"), nota, "215"},
        {"justification over 255", Trocado(bom, "Pedido cancelado pelo cliente", QString(256, u'x')), nota, "215"},
        {"author other than the issuer", EventoNFe(chave, "110111", agoraBr, cancela, 1, "11444777000161"), nota, "574"},
        {"key's check digit", EventoNFe(chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10), "110111", agoraBr, cancela), {}, "236"},
        {"protocol other than the note's", Trocado(bom, "342000000000001", "342000000000002"), nota, "222"},
        {"a day after the authorisation", bom, antiga, "501"},
        {"note unknown to the authoriser", bom, {}, ""},
        {"EPEC of a normal key", EventoNFe(chave, "110140", agoraBr, "<descEvento>EPEC</descEvento>"), {}, "484"},
        {"EPEC of an EPEC key", EventoNFe(chaveEpec, "110140", agoraBr, "<descEvento>EPEC</descEvento>"), {}, ""},
    };
    for (const CasoEvento& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Recusa recusa = Evento(caso.evento, ContextoDeTeste(QStringLiteral("NFeRecepcaoEvento")), caso.nota);
        EXPECT_EQ(recusa.cStat.toStdString(), std::string(caso.cStat)) << recusa.xMotivo.toStdString();
    }
}

TEST(RegrasSefaz, ManifestEventsIdAndDriver)
{
    const QString chave = QStringLiteral("4226121122233300018158001000000050100000050");
    const QString chaveMdfe = chave + QString::number(DigitoChave(chave));
    const auto evento = [&](const QString& id, const QString& cpf) {
        return ("<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento Id=\"" + id +
                "\"><cOrgao>42</cOrgao><tpAmb>2</tpAmb><CNPJ>" + kEmitente + "</CNPJ><chMDFe>" + chaveMdfe +
                "</chMDFe><dhEvento>" + Brasilia(QDateTime::currentDateTimeUtc()) +
                "</dhEvento><tpEvento>110114</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">"
                "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>Jose</xNome><CPF>" +
                cpf + "</CPF></condutor></evIncCondutorMDFe></detEvento></infEvento></eventoMDFe>")
            .toUtf8();
    };
    const QString id = "ID110114" + chaveMdfe + "001";
    Confere({{"driver's inclusion", evento(id, "12345678909"), ""},
             {"driver's CPF", evento(id, "12345678900"), "645"},
             {"Id", evento("ID110114" + chaveMdfe + "002", "12345678909"), "628"}},
            [](const QByteArray& m) { return Evento(m, ContextoDeTeste(QStringLiteral("MDFeRecepcaoEvento"))); });
}

TEST(RegrasSefaz, VoidingOverUsedNumbersAndItsLimits)
{
    const auto inutilizacao = [](int inicio, int fim, const QString& cnpj = kEmitente) {
        return ("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID42" + cnpj +
                "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>42</cUF><ano>26</ano><CNPJ>" + cnpj +
                "</CNPJ><mod>55</mod><serie>1</serie><nNFIni>" + QString::number(inicio) + "</nNFIni><nNFFin>" +
                QString::number(fim) + "</nNFFin><xJust>Numeracao pulada pelo sistema</xJust></infInut></inutNFe>")
            .toUtf8();
    };
    // 8501 to 8503 of series 1 are authorised.
    const auto usados = [](const QString& cnpj, const QString& modelo, int serie, int numero) {
        return cnpj == kEmitente && modelo == u"55" && serie == 1 && numero >= 8501 && numero <= 8503;
    };
    Confere({{"free range", inutilizacao(8504, 8510), ""},
             {"a used number in the range", inutilizacao(8500, 8505), "241"},
             {"over 10 000 numbers", inutilizacao(10000, 20000), "201"},
             {"10 000 numbers", inutilizacao(10000, 19999), ""},
             {"start after end", inutilizacao(8510, 8504), "224"},
             {"another company's", inutilizacao(1, 2, "11444777000161"), "213"}},
            [&](const QByteArray& m) { return Inutilizacao(m, ContextoDeTeste(QStringLiteral("NFeInutilizacao")), usados); });
}

TEST(RegrasSefaz, ManifestKeysCountsAndDriver)
{
    const QString chave43 = QStringLiteral("4226121122233300018158001000000050110000077");
    const QString chave = chave43 + QString::number(DigitoChave(chave43));
    const QString nfe43 = QStringLiteral("4226121122233300018155001000000123110000123");
    const QString nfe = nfe43 + QString::number(DigitoChave(nfe43));
    const QString cte43 = QStringLiteral("4226121122233300018157001000000077110000099");
    const QString cte = cte43 + QString::number(DigitoChave(cte43));
    const auto manifesto = [&](const QString& chNFe, const QString& chCTe, int qNFe, int qCTe, const QString& cpf,
                               const QString& dono = QString()) {
        return ("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" Id=\"MDFe" + chave +
                "\"><ide><cUF>42</cUF><cDV>" + chave.right(1) + "</cDV><dhEmi>2026-12-10T10:00:00-03:00</dhEmi></ide>"
                "<emit><CNPJ>" + kEmitente + "</CNPJ></emit><infModal><rodo><veicTracao><condutor><xNome>Jose</xNome>"
                "<CPF>" + cpf + "</CPF></condutor>" + dono + "</veicTracao></rodo></infModal><infDoc><infMunDescarga>"
                "<infNFe><chNFe>" + chNFe + "</chNFe></infNFe><infCTe><chCTe>" + chCTe + "</chCTe></infCTe>"
                "</infMunDescarga></infDoc><tot><qCTe>" + QString::number(qCTe) + "</qCTe><qNFe>" +
                QString::number(qNFe) + "</qNFe></tot></infMDFe></MDFe>")
            .toUtf8();
    };
    const QString nfeErrada = nfe.left(43) + QString::number((nfe.right(1).toInt() + 1) % 10);
    Confere({{"good", manifesto(nfe, cte, 1, 1, "12345678909"), ""},
             {"NF-e key's check digit", manifesto(nfeErrada, cte, 1, 1, "12345678909"), "604"},
             {"a CT-e key where an NF-e's goes", manifesto(cte, cte, 1, 1, "12345678909"), "604"},
             {"CT-e key's model", manifesto(nfe, nfe, 1, 1, "12345678909"), "601"},
             {"NF-e count", manifesto(nfe, cte, 2, 1, "12345678909"), "667"},
             {"driver's CPF", manifesto(nfe, cte, 1, 1, "12345678900"), "645"},
             {"hired tractor's owner CPF", manifesto(nfe, cte, 1, 1, "12345678909", "<prop><CPF>79079079014</CPF></prop>"), "999"},
             {"hired tractor's owner CNPJ", manifesto(nfe, cte, 1, 1, "12345678909", "<prop><CNPJ>79111222000190</CNPJ></prop>"), "999"},
             {"hired tractor's good owner", manifesto(nfe, cte, 1, 1, "12345678909", "<prop><CPF>79079079006</CPF></prop>"), ""},
             {"insurer's CNPJ", manifesto(nfe, cte, 1, 1, "12345678909").replace("</infDoc>", "</infDoc><seg><infResp><respSeg>2</respSeg><CNPJ>79444555000120</CNPJ></infResp></seg>"), "999"},
             {"contracting party's CNPJ", manifesto(nfe, cte, 1, 1, "12345678909", "<infContratante><CNPJ>79333444000110</CNPJ></infContratante>"), "999"},
             {"good insurer and contracting party", manifesto(nfe, cte, 1, 1, "12345678909", "<infContratante><CNPJ>79333444000107</CNPJ></infContratante>").replace("</infDoc>", "</infDoc><seg><infResp><respSeg>2</respSeg><CNPJ>79444555000182</CNPJ></infResp></seg>"), ""},
             {"own key's check digit", manifesto(nfe, cte, 1, 1, "12345678909").replace("<cDV>" + chave.right(1).toUtf8(), "<cDV>x"), "253"}},
            [](const QByteArray& m) { return Manifesto(m, ContextoDeTeste(QStringLiteral("MDFeRecepcaoSinc"))); });
}

// A manifest issued offline (tpEmis 2) travels with a QR code that carries
// the issuer's signature of its key, checked with the certificate that
// signed the manifest.
TEST(RegrasSefaz, AContingencyManifestCarriesItsFormInTheKeyAndItsSignedKeyInTheQrCode)
{
    const auto chaveNaForma = [](const QString& forma) {
        const QString chave43 = "422612" + kEmitente + "58001000000050" + forma + "10000077";
        return chave43 + QString::number(DigitoChave(chave43));
    };
    const TestPki& pki = TestPki::Get();
    const net::ClientCertificate certificado = net::ClientCertificate::Load(pki.clientPfx, pki.password);
    const QString derBase64 = QString::fromLatin1(certificado.Certificate().toDer().toBase64());
    const auto assinatura = [&](const QString& chave) {
        return QString::fromLatin1(net::SignSha1RsaBase64(chave.toLatin1(), certificado));
    };
    const auto manifesto = [&](const QString& forma, const QString& chave, const QString& qrCode) {
        return ("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" Id=\"MDFe" + chave +
                "\"><ide><cUF>42</cUF><mod>58</mod><serie>1</serie><nMDF>50</nMDF><cMDF>10000077</cMDF><cDV>" +
                chave.right(1) + "</cDV><dhEmi>2026-12-10T10:00:00-03:00</dhEmi><tpEmis>" + forma +
                "</tpEmis></ide><emit><CNPJ>" + kEmitente + "</CNPJ></emit><tot><qCTe>0</qCTe><qNFe>0</qNFe></tot>"
                "</infMDFe>" + (qrCode.isNull() ? QString() : "<infMDFeSupl><qrCodMDFe>" + qrCode.toHtmlEscaped() +
                "</qrCodMDFe></infMDFeSupl>") + "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><KeyInfo>"
                "<X509Data><X509Certificate>" + derBase64 + "</X509Certificate></X509Data></KeyInfo></Signature></MDFe>")
            .toUtf8();
    };
    const QString url = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=");
    const QString normal = chaveNaForma("1");
    const QString offline = chaveNaForma("2");
    const QString outra = chaveNaForma("2").left(25) + "000000051210000077";
    const QString outraChave = outra.left(43) + QString::number(DigitoChave(outra.left(43)));
    Confere({{"normal", manifesto("1", normal, url + normal + "&tpAmb=2"), ""},
             {"offline with its signed key", manifesto("2", offline, url + offline + "&tpAmb=2&sign=" + assinatura(offline)), ""},
             {"offline without the signature", manifesto("2", offline, url + offline + "&tpAmb=2"), "999"},
             {"offline without a QR code", manifesto("2", offline, QString()), "999"},
             {"offline with another key's signature", manifesto("2", offline, url + offline + "&tpAmb=2&sign=" + assinatura(outraChave)), "999"},
             {"QR code of another key", manifesto("1", normal, url + offline + "&tpAmb=2"), "481"},
             {"key says normal, ide offline", manifesto("2", normal, url + normal + "&tpAmb=2&sign=" + assinatura(normal)), "227"}},
            [](const QByteArray& m) { return Manifesto(m, ContextoDeTeste(QStringLiteral("MDFeRecepcaoSinc"))); });
}

TEST(RegrasSefaz, TransportDocumentKeyServiceAndHomologationNames)
{
    // A contingency CT-e says when it entered contingency and why.
    const QString entrada = "<dhCont>" + Brasilia(QDateTime::currentDateTimeUtc().addSecs(-3600)) +
                            "</dhCont><xJust>Queda do servico da SEFAZ</xJust>";
    const auto conhecimento = [&entrada](const QString& forma, const QString& remetente, int desvioDoDigito = 0,
                                         const QString& outros = QString()) {
        const QString chave43 = QStringLiteral("422612") + kEmitente + QStringLiteral("57001000000077") + forma +
                                QStringLiteral("10000077");
        const QString chave = chave43 + QString::number((DigitoChave(chave43) + desvioDoDigito) % 10);
        return ("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"4.00\" Id=\"CTe" + chave +
                "\"><ide><cUF>42</cUF><mod>57</mod><serie>1</serie><nCT>77</nCT><tpAmb>2</tpAmb><tpEmis>" + forma +
                "</tpEmis>" + (forma == u"1" ? QString() : entrada) + "</ide><emit><CNPJ>" + kEmitente +
                "</CNPJ></emit><rem><CNPJ>11444777000161</CNPJ><xNome>" + remetente + "</xNome></rem><dest>"
                "<CNPJ>11444777000161</CNPJ><xNome>CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"
                "</dest>" + outros + "</infCte></CTe>")
            .toUtf8();
    };
    const QString nome = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    struct CasoCTe {
        const char* nome;
        QByteArray cte;
        const char* servico;
        const char* cStat;
    };
    const CasoCTe casos[] = {
        {"normal at the state", conhecimento("1", nome), "CTeRecepcaoSincV4", ""},
        {"sender named in homologation", conhecimento("1", "Frigorifico Remetente"), "CTeRecepcaoSincV4", "646"},
        {"SVC-RS form at SVC-RS", conhecimento("7", nome), "CTeRecepcaoSincV4SVCRS", ""},
        {"normal form at SVC-SP", conhecimento("1", nome), "CTeRecepcaoSincV4SVCSP", "516"},
        {"SVC-SP form at the state", conhecimento("8", nome), "CTeRecepcaoSincV4", "516"},
        {"key's check digit", conhecimento("1", nome, 1), "CTeRecepcaoSincV4", "253"},
        {"sender's CNPJ", Trocado(conhecimento("1", nome), "<rem><CNPJ>11444777000161", "<rem><CNPJ>11444777000162"), "CTeRecepcaoSincV4", "415"},
        {"sender's CPF", Trocado(conhecimento("1", nome), "<rem><CNPJ>11444777000161</CNPJ>", "<rem><CPF>12345678900</CPF>"), "CTeRecepcaoSincV4", "416"},
        {"recipient's CNPJ", Trocado(conhecimento("1", nome), "<dest><CNPJ>11444777000161", "<dest><CNPJ>11444777000100"), "CTeRecepcaoSincV4", "208"},
        {"shipper's CPF", conhecimento("1", nome, 0, "<exped><CPF>11111111111</CPF><xNome>" + nome + "</xNome></exped>"), "CTeRecepcaoSincV4", "429"},
        {"receiver's CNPJ", conhecimento("1", nome, 0, "<receb><CNPJ>99888777000166</CNPJ><xNome>" + nome + "</xNome></receb>"), "CTeRecepcaoSincV4", "436"},
        {"EPEC form, transmitted later at the state", conhecimento("4", nome), "CTeRecepcaoSincV4", ""},
        {"key's form other than ide's", Trocado(conhecimento("7", nome), "<tpEmis>7</tpEmis>", "<tpEmis>1</tpEmis>"), "CTeRecepcaoSincV4SVCRS", "227"},
        {"key's number other than ide's", Trocado(conhecimento("1", nome), "<nCT>77</nCT>", "<nCT>78</nCT>"), "CTeRecepcaoSincV4", "227"},
        {"contingency without its time and reason", Trocado(conhecimento("7", nome), entrada, ""), "CTeRecepcaoSincV4SVCRS", "999"},
        {"contingency without its reason", Trocado(conhecimento("5", nome), "<xJust>Queda do servico da SEFAZ</xJust>", ""), "CTeRecepcaoSincV4", "999"},
        {"contingency reason under 15 characters", Trocado(conhecimento("5", nome), "Queda do servico da SEFAZ", "Sem SEFAZ"), "CTeRecepcaoSincV4", "215"},
        {"contingency time without its offset", Trocado(conhecimento("8", nome), "-03:00</dhCont>", "</dhCont>"), "CTeRecepcaoSincV4SVCSP", "215"},
        {"contingency entered after the reception", Trocado(conhecimento("8", nome), entrada, "<dhCont>" + Brasilia(QDateTime::currentDateTimeUtc().addSecs(3600)) + "</dhCont><xJust>Queda do servico da SEFAZ</xJust>"), "CTeRecepcaoSincV4SVCSP", "999"},
        {"normal form with a contingency time", Trocado(conhecimento("1", nome), "</tpEmis>", "</tpEmis>" + entrada), "CTeRecepcaoSincV4", "999"},
        {"good shipper and receiver", conhecimento("1", nome, 0, "<exped><CPF>12345678909</CPF><xNome>" + nome + "</xNome></exped><receb><CNPJ>11444777000161</CNPJ><xNome>" + nome + "</xNome></receb>"), "CTeRecepcaoSincV4", ""},
    };
    for (const CasoCTe& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Recusa recusa = Conhecimento(caso.cte, ContextoDeTeste(QLatin1String(caso.servico)));
        EXPECT_EQ(recusa.cStat.toStdString(), std::string(caso.cStat)) << recusa.xMotivo.toStdString();
    }
}

} // namespace
} // namespace ne::test::regras
