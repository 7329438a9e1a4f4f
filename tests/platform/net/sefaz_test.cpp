// The SEFAZ layer against the loopback SEFAZ over mutual TLS.
#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_answers.h"
#include "platform/net/sefaz_client.h"
#include "platform/net/xml_signature.h"
#include "support/mensagem_enviada.h"
#include "support/peak_memory.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <memory>
#include <zlib.h>

#include <gtest/gtest.h>

namespace ne::net {
namespace {

using test::PackedDocument;
using test::SefazFake;
using test::SefazReply;
using test::TestPki;

// The result of the event an answer carries (the lot's own status when it
// carries none), read straight from the XML: the clients are checked here,
// not the e-document readers.
QString StatusDoEventoSefaz(const QByteArray& resposta)
{
    // Reads the answer with pugixml alone, so a mistake in the readers under test cannot hide here
    // as well.
    pugi::xml_document doc;
    // Bytes that are not XML come back as a null string, which equals none of the status codes the
    // tests expect, so the caller's check fails instead of passing quietly.
    if (!doc.load_buffer(resposta.constData(), size_t(resposta.size())))
        return {};
    // local-name() matches whatever namespace or prefix the answer uses. The event's own cStat has
    // to be sought first: a bare search for cStat takes the first one in the document, which may
    // be the status of the lot around the event.
    pugi::xpath_node cStat = doc.select_node("//*[local-name()='infEvento']/*[local-name()='cStat']");
    if (!cStat)
        cStat = doc.select_node("//*[local-name()='cStat']");
    return cStat ? QString::fromUtf8(cStat.node().child_value()) : QString();
}

// Both keys follow the 44-digit access key layout: state 42, year and month 2405, the issuer's
// 14-digit CNPJ, then the model. Digits 21 and 22 are what tell them apart, 55 for the NF-e and 57
// for the CT-e.
const QString kChave = QStringLiteral("42240512345678000195550010000031201000031201");
const QString kChaveCTe = QStringLiteral("42240512345678000195570010000001231000001235");

// Qt allows one application object per process, so a function-local static builds it on the first
// call and later calls return the same one. Tests outside the fixture call it themselves before
// they use Qt.
QCoreApplication& App()
{
    // QCoreApplication takes argc by reference and keeps using argv, so both must live as long as
    // the application. As plain locals they would dangle after the first call.
    static int argc = 1;
    static char name[] = "sefaz_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Reads a whole sample from the directory that the build gives in NE_SAMPLES_DIR, joined to the
// slash at compile time.
QByteArray Sample(const char* file)
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/") + QString::fromLatin1(file));
    // EXPECT and not ASSERT, because ASSERT macros return without a value and do not compile in a
    // function that returns one. A missing sample is reported by name and yields an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    return f.readAll();
}

// The default argument is evaluated at each call, and each call loads the file anew, so two
// results are distinct objects that compare equal by content. One password opens both the
// company's file and the stranger's.
std::shared_ptr<const ClientCertificate> Certificado(const QString& pfx = TestPki::Get().clientPfx)
{
    return std::make_shared<ClientCertificate>(ClientCertificate::Load(pfx, TestPki::Get().password));
}

// GoogleTest builds a new fixture for each test, so replies queued and requests recorded in one
// test do not show up in the next. The counts the tests assert rely on that.
class SefazTest : public ::testing::Test {
protected:
    // Cliente() sets no service address, so this call is what brings the clients' requests to the
    // fake. It runs after the members are built, when the fake already exists.
    SefazTest() { fake.UseForThisProcess(); }
    // Generous time-outs: the machine may be busy; the silence case asks
    // for a short one.
    SefazClient Cliente(ModeloDocumento modelo = ModeloDocumento::NFe,
                        std::shared_ptr<const ClientCertificate> cert = Certificado(), int totalMs = 20000)
    {
        // Trusts the test authority alone and takes a null certificate as it is, which the
        // handshake test uses to connect without one.
        ConfiguracaoSefaz c;
        c.modelo = modelo;
        c.uf = QStringLiteral("SC");
        c.codigoUf = QStringLiteral("42");
        c.cnpj = TestPki::Get().cnpj;
        c.certificado = std::move(cert);
        c.https.caBundle = TestPki::Get().caPem;
        c.https.connectTimeoutMs = 15000;
        // The total time-out may be below the 15 s allowed for connecting: the silence case passes
        // 1500 ms and expects that smaller figure to end the wait.
        c.https.totalTimeoutMs = totalMs;
        return SefazClient(c);
    }
    QCoreApplication& app = App();  // before the fake
    SefazFake fake;
};

TEST(ClientCertificate, ReadsTheCompanysA1AndRefusesWhatCannotBeUsed)
{
    App();
    const TestPki& pki = TestPki::Get();
    const ClientCertificate cert = ClientCertificate::Load(pki.clientPfx, pki.password);
    EXPECT_EQ(cert.Cnpj(), pki.cnpj);
    // A prefix is enough here, since the holder's name in a certificate may carry more text after
    // the company name.
    EXPECT_TRUE(cert.Holder().startsWith(u"FRIGORIFICO SERRA AZUL LTDA"));

    struct Caso {
        QString arquivo, senha;
        QDateTime agora;
        const char* mensagem;
    };
    // Taken once, so that every row of the table is measured from the same instant.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // Each row spoils one thing: password, file format, path, configuration or date. The last two
    // rows hold only while the test certificate is valid now, ends within 60 days and began less
    // than two days ago; a longer validity in the test PKI would break the 60-day row.
    for (const Caso& caso : std::vector<Caso>{
             {pki.clientPfx, QStringLiteral("errada"), agora, "senha incorreta ou arquivo inválido"},
             {pki.caPem, pki.password, agora, "senha incorreta ou arquivo inválido"},
             {QStringLiteral("/nao/existe.pfx"), pki.password, agora, "não encontrado"},
             {QString(), pki.password, agora, "não configurado"},
             {pki.clientPfx, pki.password, agora.addDays(60), "venceu em"},
             {pki.clientPfx, pki.password, agora.addDays(-2), "ainda não é válido"},
         }) {
        try {
            // Passing the date in lets expiry be tested without touching the machine's clock.
            ClientCertificate::Load(caso.arquivo, caso.senha, caso.agora);
            ADD_FAILURE() << "accepted " << caso.arquivo.toStdString();
        } catch (const ENetError& e) {
            // All six causes share one kind, so a caller tells them apart by the text alone, which
            // is why the text is checked too.
            EXPECT_EQ(e.kind(), ENetError::Kind::Certificate);
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(caso.mensagem))) << e.what();
            // This matters in the five rows that pass the real password; the first passes a wrong
            // one, which the check does not look for.
            EXPECT_FALSE(e.Message().contains(pki.password)) << "the password in an error text";
        }
    }
}

// A CT-e event goes to the authoriser of the state that issued it, and a
// CT-e status question to the company's state's or to a virtual one; a
// setting names another address for one state or for all.
TEST(SefazAddresses, CteEventsAndStatusGoToTheAuthoriserOfTheState)
{
    // These variables take precedence over the built-in addresses, so one left in the environment
    // or by an earlier test would make the table below compare against the wrong address.
    for (const char* variavel :
         {"NE_SEFAZ_CTERECEPCAOEVENTO_PRODUCAO", "NE_SEFAZ_CTERECEPCAOEVENTO_HOMOLOGACAO",
          "NE_SEFAZ_CTERECEPCAOEVENTO_41_PRODUCAO", "NE_SEFAZ_CTESTATUSSERVICO_PRODUCAO",
          "NE_SEFAZ_CTESTATUSSERVICO_HOMOLOGACAO", "NE_SEFAZ_CTESTATUSSERVICOSVCSP_PRODUCAO",
          "NE_SEFAZ_CTESTATUSSERVICOSVCRS_HOMOLOGACAO"})
        qunsetenv(variavel);
    constexpr ServicoSefaz evento = ServicoSefaz::CTeRecepcaoEvento;
    constexpr ServicoSefaz status = ServicoSefaz::CTeStatusServico;
    // States are given by their IBGE codes. 51, 50, 31, 41 and 35 have authorisers of their own;
    // 26 is served by São Paulo's, while 42 and 29 go to the virtual one of Rio Grande do Sul. The
    // two SVC rows leave the state empty because the service itself already names the authoriser.
    const struct {
        ServicoSefaz servico;
        const char* uf;
        AmbienteSefaz ambiente;
        const char* endereco;
    } casos[] = {
        {evento, "51", AmbienteSefaz::Producao, "https://cte.sefaz.mt.gov.br/ctews2/services/CTeRecepcaoEventoV4"},
        {evento, "50", AmbienteSefaz::Homologacao, "https://homologacao.cte.ms.gov.br/ws/CTeRecepcaoEventoV4"},
        {evento, "31", AmbienteSefaz::Producao, "https://cte.fazenda.mg.gov.br/cte/services/CTeRecepcaoEventoV4"},
        {evento, "41", AmbienteSefaz::Producao, "https://cte.fazenda.pr.gov.br/cte4/CTeRecepcaoEventoV4"},
        {evento, "35", AmbienteSefaz::Producao, "https://nfe.fazenda.sp.gov.br/CTeWS/WS/CTeRecepcaoEventoV4.asmx"},
        {evento, "26", AmbienteSefaz::Homologacao,
         "https://homologacao.nfe.fazenda.sp.gov.br/CTeWS/WS/CTeRecepcaoEventoV4.asmx"},
        {evento, "42", AmbienteSefaz::Producao,
         "https://cte.svrs.rs.gov.br/ws/CTeRecepcaoEventoV4/CTeRecepcaoEventoV4.asmx"},
        {evento, "29", AmbienteSefaz::Homologacao,
         "https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoEventoV4/CTeRecepcaoEventoV4.asmx"},
        {status, "51", AmbienteSefaz::Producao, "https://cte.sefaz.mt.gov.br/ctews2/services/CTeStatusServicoV4"},
        {status, "35", AmbienteSefaz::Homologacao,
         "https://homologacao.nfe.fazenda.sp.gov.br/CTeWS/WS/CTeStatusServicoV4.asmx"},
        {status, "42", AmbienteSefaz::Producao,
         "https://cte.svrs.rs.gov.br/ws/CTeStatusServicoV4/CTeStatusServicoV4.asmx"},
        {ServicoSefaz::CTeStatusServicoSVCSP, "", AmbienteSefaz::Producao,
         "https://nfe.fazenda.sp.gov.br/CTeWS/WS/CTeStatusServicoV4.asmx"},
        {ServicoSefaz::CTeStatusServicoSVCRS, "", AmbienteSefaz::Homologacao,
         "https://cte-homologacao.svrs.rs.gov.br/ws/CTeStatusServicoV4/CTeStatusServicoV4.asmx"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(EnderecoServico(c.servico, c.ambiente, QString::fromLatin1(c.uf)).toString(),
                  QString::fromLatin1(c.endereco))
            << c.uf;
    // The name is built from the service, the state code and the environment, so this one affects
    // production events of state 41 and nothing else in the table.
    qputenv("NE_SEFAZ_CTERECEPCAOEVENTO_41_PRODUCAO", "https://127.0.0.1:1/pr");
    EXPECT_EQ(EnderecoServico(ServicoSefaz::CTeRecepcaoEvento, AmbienteSefaz::Producao, QStringLiteral("41")).toString(),
              QStringLiteral("https://127.0.0.1:1/pr"));
    // The name without a state code covers the rest. State 51 has no variable of its own, so it
    // falls through to this one although the one for 41 is still set.
    qputenv("NE_SEFAZ_CTERECEPCAOEVENTO_PRODUCAO", "https://127.0.0.1:1/todos");
    EXPECT_EQ(EnderecoServico(ServicoSefaz::CTeRecepcaoEvento, AmbienteSefaz::Producao, QStringLiteral("51")).toString(),
              QStringLiteral("https://127.0.0.1:1/todos"));
    // The environment belongs to the process, so without this the tests that run later would
    // inherit addresses where nothing is meant to answer.
    qunsetenv("NE_SEFAZ_CTERECEPCAOEVENTO_PRODUCAO");
    qunsetenv("NE_SEFAZ_CTERECEPCAOEVENTO_41_PRODUCAO");
}

// A document written over several lines, as an editor or a template leaves
// it, is signed on one line: what is signed is what goes out.
TEST(XmlSignature, SignsOnOneLineWhateverTheInputsIndentation)
{
    App();
    const auto cert = Certificado();
    // Mixes CRLF, LF, tabs and spaces between the elements, and puts two spaces inside xJust. The
    // first kind must go and the second must stay, so a signer that simply collapsed white space
    // would fail.
    const QByteArray indentado =
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">\r\n  <idLote>1</idLote>\n"
        "  <evento versao=\"1.00\">\n\t<infEvento Id=\"ID1\">\n    <chNFe>1</chNFe>\n"
        "    <xJust>espaços  internos ficam</xJust>\n  </infEvento>\n  </evento>\n</envEvento>\n";
    const QByteArray assinado = SignEnveloped(indentado, "infEvento", *cert);
    // An empty result means that no editing character was found; QString() equals any empty
    // string, so null and empty both pass.
    EXPECT_EQ(test::CaracterDeEdicao(assinado), QString()) << assinado.constData();
    EXPECT_TRUE(assinado.contains("<xJust>espaços  internos ficam</xJust>")) << "a value is data";
    // One unbroken run across four elements shows that the CRLF, the line feeds and the tab
    // between them are all gone, not just the first.
    EXPECT_TRUE(assinado.contains("<idLote>1</idLote><evento versao=\"1.00\"><infEvento Id=\"ID1\"><chNFe>"));
    // Verifying the output shows that the white space was removed before the digest was taken.
    // Removing it afterwards would leave a digest that no longer matches.
    const SignatureCheck ok = VerifyEnveloped(assinado, "infEvento");
    EXPECT_TRUE(ok.valid) << ok.reason.toStdString();
    // Where xmlsec1 is installed it gives a second opinion, since a signer and a verifier that
    // share the same mistake would still agree with each other.
    if (test::TemXmlsec1())
        EXPECT_EQ(test::FalhaNoXmlsec1(assinado), QString());
}

// An element another program signed with line feeds keeps its bytes when a
// second element of the document is signed: its signature still holds.
TEST(XmlSignature, AnotherProgramsSignatureHoldsBesideTheNewOne)
{
    App();
    // The foreign signature is made by xmlsec1 itself, so without the tool there is nothing to
    // test.
    if (!test::TemXmlsec1())
        GTEST_SKIP() << "sem o xmlsec1";
    // A signature template: xmlsec1 fills in the empty DigestValue, SignatureValue and
    // X509Certificate. Canonical XML keeps white space, so the line feeds inside infEvento count
    // in the digest and those inside SignedInfo count in the signature value. Dropping either
    // would invalidate the signature. The line feed before retEvento is outside both.
    const QByteArray modelo =
        "<procEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n<evento>\n  <infEvento Id=\"ID2\">\n"
        "    <chNFe>2</chNFe>\n  </infEvento>\n  <Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\n"
        "<SignedInfo>\n<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\n"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>\n<Reference URI=\"#ID2\">\n"
        "<Transforms>\n<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>\n"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>\n</Transforms>\n"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>\n<DigestValue/>\n</Reference>\n"
        "</SignedInfo>\n<SignatureValue/>\n<KeyInfo>\n<X509Data>\n<X509Certificate/>\n</X509Data>\n</KeyInfo>\n"
        "</Signature>\n</evento>\n<retEvento><infRet Id=\"ID3\"><cStat>135</cStat></infRet></retEvento></procEvento>";
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath("modelo.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(modelo);
    // Closing flushes the data, so that the other process finds the whole file.
    arquivo.close();
    QProcess xmlsec;
    // Without a DTD an attribute called Id is not an XML ID to xmlsec1. The --id-attr option
    // declares it for infEvento, and without it the reference to #ID2 could not be resolved.
    xmlsec.start("xmlsec1", {"--sign", "--pkcs12", TestPki::Get().clientPfx, "--pwd", TestPki::Get().password,
                             "--id-attr:Id", "http://www.portalfiscal.inf.br/nfe:infEvento", "--output",
                             pasta.filePath("assinado.xml"), arquivo.fileName()});
    // The output file is read next, so a time-out or a failed run ends the test here with the
    // tool's own message.
    ASSERT_TRUE(xmlsec.waitForFinished(30000) && xmlsec.exitCode() == 0) << xmlsec.readAllStandardError().constData();
    QFile alheio(pasta.filePath("assinado.xml"));
    ASSERT_TRUE(alheio.open(QIODevice::ReadOnly));
    const QByteArray assinadoPorOutro = alheio.readAll();
    // Checks the premise: if the foreign signature did not hold before the second signing, the
    // failure below would be blamed on the wrong step.
    ASSERT_TRUE(VerifyEnveloped(assinadoPorOutro, "infEvento").valid);

    // Signs a different element of the same document, so the result carries two signatures and
    // each is verified by the name of the element it covers.
    const QByteArray ambos = SignEnveloped(assinadoPorOutro, "infRet", *Certificado());
    // The line feeds and the indentation inside the element the other program signed must survive
    // untouched, although the signer takes them out elsewhere.
    EXPECT_TRUE(ambos.contains("<infEvento Id=\"ID2\">\n    <chNFe>2</chNFe>\n  </infEvento>")) << ambos.constData();
    const SignatureCheck primeira = VerifyEnveloped(ambos, "infEvento");
    EXPECT_TRUE(primeira.valid) << primeira.reason.toStdString();
    const SignatureCheck segunda = VerifyEnveloped(ambos, "infRet");
    EXPECT_TRUE(segunda.valid) << segunda.reason.toStdString();
    EXPECT_TRUE(ambos.contains("</evento><retEvento>")) << "what is nobody's signature goes on one line";
}

// Starts from one good signature and changes copies of it, so a refusal can be laid to the change
// made. The good original is verified both before and after the changed ones.
TEST(XmlSignature, SignsTheEventAndDetectsTamperingAndForeignReferences)
{
    App();
    const auto cert = Certificado();
    // The escaped ampersand makes the signature cover text whose form in the XML differs from its
    // value, where a digest taken over the unescaped text would not match.
    const QByteArray evento =
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento><infEvento Id=\"ID1\"><chNFe>1</chNFe>"
        "<xJust>a &amp; b</xJust></infEvento></evento></envEvento>";
    const QByteArray assinado = SignEnveloped(evento, "infEvento", *cert);
    EXPECT_TRUE(assinado.contains("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_TRUE(assinado.contains("URI=\"#ID1\""));
    EXPECT_FALSE(assinado.startsWith("<?xml"));
    const SignatureCheck ok = VerifyEnveloped(assinado, "infEvento");
    EXPECT_TRUE(ok.valid) << ok.reason.toStdString();
    // The check also hands back the certificate found in the signature. A valid result alone says
    // that the content is intact, not who signed it.
    EXPECT_EQ(ok.signer, cert->Certificate());

    QByteArray alterado = assinado;
    // Changes a value under the signature, so the digest recomputed from the element differs from
    // the one in SignedInfo.
    alterado.replace("<chNFe>1</chNFe>", "<chNFe>2</chNFe>");
    EXPECT_FALSE(VerifyEnveloped(alterado, "infEvento").valid);
    EXPECT_FALSE(VerifyEnveloped(evento, "infEvento").valid) << "unsigned";
    QByteArray outroId = assinado;
    // Only the attribute changes, since the pattern does not match URI="#ID1". The reference is
    // left pointing at an identifier that no element has.
    outroId.replace("Id=\"ID1\"", "Id=\"ID2\"");
    EXPECT_FALSE(VerifyEnveloped(outroId, "infEvento").valid);
    // Ways to have a valid signature vouch for what a reader takes: each is
    // refused with its reason.
    const auto troca = [&assinado](const QByteArray& de, const QByteArray& para) {
        // QByteArray::replace edits in place, so it works on a copy and the signed original stays
        // as it was for the next row.
        return QByteArray(assinado).replace(de, para);
    };
    // caminho lists element names from below the root down to the one the reader will use. motivo
    // is part of the expected reason, so a row refused for some other cause still fails.
    const struct {
        const char* nome;
        QByteArray xml;
        QList<QByteArray> caminho;
        const char* motivo;
    } ataques[] = {
        {"a DTD", "<!DOCTYPE envEvento [<!ENTITY j \"b\">]>" + assinado, {"evento", "infEvento"}, "DOCTYPE"},
        {"an xml:id of the same value ahead",
         troca("<evento>", "<x xml:id=\"ID1\"><chNFe>1</chNFe></x><evento>"), {"evento", "infEvento"}, "repetido"},
        {"a forged element ahead of the signed one", troca("<evento>", "<evento><infEvento Id=\"ID9\"/></evento><evento>"),
         {"evento", "infEvento"}, "sem assinatura"},
        {"a path to no element", assinado, {"evento", "outro"}, "sem assinatura"},
    };
    for (const auto& a : ataques) {
        // Verifying by path ties the signature to the element a reader would take. In the third
        // row the path meets the forged evento first, and the valid signature in the second one
        // does not count for it.
        const SignatureCheck c = VerifyEnvelopedAt(a.xml, a.caminho);
        EXPECT_FALSE(c.valid) << a.nome;
        EXPECT_TRUE(c.reason.contains(QString::fromUtf8(a.motivo))) << a.nome << ": " << c.reason.toStdString();
    }
    // The same path on the untouched document passes, so the refusals above come from the changes
    // and not from the path.
    EXPECT_TRUE(VerifyEnvelopedAt(assinado, {"evento", "infEvento"}).valid);
    // The signature refers to the element by its Id, so an element without one is an error and not
    // a signature that refers to nothing.
    EXPECT_THROW(SignEnveloped("<a><infEvento/></a>", "infEvento", *cert), ENetError) << "no Id to sign";
    EXPECT_THROW(SignEnveloped("não é xml", "infEvento", *cert), ENetError);
}

TEST(SefazAnswers, ReadTheDistributionsDocumentsByteForByte)
{
    const QByteArray nfe = Sample("nfe-4.00-3-items.xml");
    // The fake packs each document the way the service does, so the reader has to undo both the
    // base64 and the gzip.
    const QByteArray distribuicao = SefazFake::Distribution(
        QStringLiteral("138"), QStringLiteral("Documento localizado"),
        {{"000000000000049", "resNFe_v1.01.xsd", "<resNFe/>"}, {"000000000000050", "procNFe_v4.00.xsd", nfe}});
    const RetornoDistribuicao lido = LerRetornoDistribuicao(distribuicao);
    EXPECT_EQ(lido.situacao, QStringLiteral("138"));
    // ASSERT, because the lines below index the second document and would read past the end of a
    // shorter list.
    ASSERT_EQ(lido.documentos.size(), 2u);
    EXPECT_EQ(lido.documentos[1].schema, QStringLiteral("procNFe_v4.00.xsd"));
    EXPECT_EQ(lido.documentos[1].xml, nfe) << "unpacked byte for byte";
    // This reader returns the content of the first docZip still packed, which here is the small
    // resNFe and not the full note.
    EXPECT_EQ(DescompactarXMLZip(LerDocZipDistribuicao(distribuicao)), "<resNFe/>");
    // An answer with no lot is a normal outcome, not an error, so the result is empty and nothing
    // is thrown.
    EXPECT_TRUE(LerDocZipDistribuicao("<retDistDFeInt><cStat>137</cStat></retDistDFeInt>").isEmpty());
    // The three bad inputs fail at successive stages: text that is not base64, base64 that does
    // not hold gzip, and a real gzip stream cut short.
    EXPECT_THROW(DescompactarXMLZip("não é base64!"), ENetError);
    EXPECT_THROW(DescompactarXMLZip(QByteArray("gzip cortado").toBase64()), ENetError);
    const QByteArray inteiro = SefazFake::GzipBase64(nfe);
    // The first 100 bytes begin a valid stream, so unpacking starts well and then runs out of
    // input. That has to throw, or a partial document would pass for a whole one.
    EXPECT_THROW(DescompactarXMLZip(QByteArray::fromBase64(inteiro).left(100).toBase64()), ENetError) << "truncated";
}

// `tamanho` bytes of zeros as the base64 of a gzip stream, made piece by
// piece: the bomb never exists unpacked in the test either.
QByteArray ZerosCompactados(qint64 tamanho)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // format. Level 9 keeps the result small: deflate shrinks zeros by about a thousand to one.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // A single block of 1 MiB is fed again and again, so memory use does not depend on tamanho.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray packed;
    char out[1 << 16];
    // The loop ends by the break after Z_FINISH. Testing for >= 0 lets a size of zero still make
    // one pass, which writes a valid empty stream. For 1 MiB plus one byte there are two passes: a
    // full block without flushing, then one byte with Z_FINISH.
    for (qint64 restante = tamanho; restante >= 0;) {
        const qint64 parte = std::min<qint64>(restante, zeros.size());
        restante -= parte;
        const int flush = restante == 0 ? Z_FINISH : Z_NO_FLUSH;
        // zlib declares next_in as a pointer to non-const data by default, hence the cast; deflate
        // only reads from it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(parte);
        // A full output buffer means that deflate may have more to give, so it is called again
        // until it leaves room. Stopping sooner would lose data and, on the last block, the
        // trailer.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return packed.toBase64();
}

// A docZip of 1 MB that unpacks to 1 GiB is refused at the limit, naming its
// NSU, and the memory never grows past a few times the limit on the way; the
// other documents of its lot are still read.
TEST(SefazAnswers, ADocZipBombIsRefusedAtTheLimitWithoutFillingTheMemory)
{
    // The cast comes before the shift so that the size is computed in 64 bits, as the parameter
    // takes it.
    const QByteArray bomba = ZerosCompactados(qint64(1) << 30);
    // Makes sure that the input is small, base64 growth of one third included, so the memory
    // measured below comes from unpacking and not from the input itself.
    ASSERT_LT(bomba.size(), 2 << 20);
    const qint64 limite = qint64(64) << 20;
    // Reset after the bomb is built, so that building it does not count in the peak.
    ne::testing::ReiniciaPicoMemoria();
    const qint64 antes = ne::testing::MemoriaAtual();
    try {
        DescompactarXMLZip(bomba, QStringLiteral("NSU 000000000000007"));
        ADD_FAILURE() << "the bomb was unpacked";
    } catch (const ENetError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Documento da SEFAZ (NSU 000000000000007) recusado: descompactado passa "
                                              "do limite de 64 MB."));
    }
    const qint64 pico = ne::testing::PicoMemoria();
    // A peak of zero would make the difference below negative and let the test pass without having
    // measured anything.
    ASSERT_GT(pico, 0);
    // The margin is 192 MB, three times the limit of 64: room for buffers that are copied as they
    // grow, yet far below the 1024 MB of the whole content.
    EXPECT_LT(pico - antes, 3 * limite) << "peak rose by " << (pico - antes) / (1 << 20) << " MB";

    const QByteArray resposta = "<retDistDFeInt><cStat>138</cStat><ultNSU>8</ultNSU><maxNSU>8</maxNSU>"
                                "<loteDistDFeInt><docZip NSU=\"000000000000007\" schema=\"procNFe_v4.00.xsd\">" +
                                bomba + "</docZip><docZip NSU=\"000000000000008\" schema=\"resNFe_v1.01.xsd\">" +
                                SefazFake::GzipBase64("<resNFe/>") + "</docZip></loteDistDFeInt></retDistDFeInt>";
    // Called directly, the unpacking throws; inside a lot the refusal is kept in the document's
    // recusa and its xml stays empty. One bad document therefore does not cost the rest of the
    // answer.
    const RetornoDistribuicao lido = LerRetornoDistribuicao(resposta);
    ASSERT_EQ(lido.documentos.size(), 2u);
    EXPECT_TRUE(lido.documentos[0].recusa.contains(u"NSU 000000000000007")) << lido.documentos[0].recusa.toStdString();
    EXPECT_TRUE(lido.documentos[0].xml.isEmpty());
    EXPECT_TRUE(lido.documentos[1].recusa.isEmpty());
    EXPECT_EQ(lido.documentos[1].xml, "<resNFe/>");

    // The installation's own limit, in MB; what fits it is unpacked whole.
    qputenv("NE_SEFAZ_LIMITE_DOCUMENTO_MB", "1");
    // Pins the boundary: exactly 1048576 bytes pass under a limit of 1 MB, and the next line shows
    // that one byte more is refused.
    EXPECT_EQ(DescompactarXMLZip(ZerosCompactados(1 << 20)).size(), 1 << 20);
    EXPECT_THROW(DescompactarXMLZip(ZerosCompactados((1 << 20) + 1)), ENetError);
    // Put back so that later tests run with the default limit.
    qunsetenv("NE_SEFAZ_LIMITE_DOCUMENTO_MB");
}

// Many documents each under the per-document limit still add up: the answer
// is refused as soon as their sum passes its own limit, naming it and the NSU
// where it passed, and only about that much is ever held.
TEST(SefazAnswers, AnAnswerWhoseDocumentsTogetherPassItsLimitIsRefused)
{
    // Held by pointer so that the setting can be ended halfway through the test, before the
    // default is checked.
    auto limite = std::make_unique<ne::testing::ScopedEnv>("NE_SEFAZ_LIMITE_RESPOSTA_MB", "8");
    const QByteArray quatroMb = ZerosCompactados(qint64(4) << 20);
    // Builds an answer with the given number of documents, all with the same 4 MB content and with
    // NSUs counted from 1 and padded to 15 digits. The NSU in a message thus tells at which
    // document the reading stopped.
    const auto lote = [&quatroMb](int documentos) {
        QByteArray resposta = "<retDistDFeInt><cStat>138</cStat><ultNSU>99</ultNSU><maxNSU>99</maxNSU><loteDistDFeInt>";
        for (int i = 1; i <= documentos; ++i)
            resposta += "<docZip NSU=\"" + QByteArray::number(i).rightJustified(15, '0') +
                        "\" schema=\"procNFe_v4.00.xsd\">" + quatroMb + "</docZip>";
        return resposta + "</loteDistDFeInt></retDistDFeInt>";
    };
    // 40 documents of 4 MB: 160 MB if all were held.
    const QByteArray grande = lote(40);
    // Reset once the answer has been built, so the peak covers the reading alone.
    ne::testing::ReiniciaPicoMemoria();
    const qint64 antes = ne::testing::MemoriaAtual();
    try {
        LerRetornoDistribuicao(grande);
        ADD_FAILURE() << "the answer was read whole";
    } catch (const ENetError& e) {
        // The sum is 4 MB after the first document and 8 after the second, which is at the limit
        // but not past it. The third would make 12, so NSU 3 is the one named. Unlike a single
        // oversized document, this refuses the whole answer.
        EXPECT_EQ(e.Message(), QStringLiteral("Resposta da SEFAZ recusada (NSU 000000000000003): os documentos "
                                              "descompactados passam do limite de 8 MB por resposta."));
    }
    const qint64 pico = ne::testing::PicoMemoria();
    ASSERT_GT(pico, 0);
    // 32 MB leaves room for the 8 of the limit, the document in hand and working buffers, but not
    // for the 160 of the full lot.
    EXPECT_LT(pico - antes, qint64(32) << 20) << "peak rose by " << (pico - antes) / (1 << 20) << " MB";

    // Exactly at the limit it is read; a set-aside document does not count.
    EXPECT_EQ(LerRetornoDistribuicao(lote(2)).documentos.size(), 2u);
    {
        // At 3 MB per document each one of 4 MB is set aside and adds nothing to the sum. All 40
        // are then listed, although the limit of 8 MB per answer still applies.
        const ne::testing::ScopedEnv porDocumento("NE_SEFAZ_LIMITE_DOCUMENTO_MB", "3");
        const RetornoDistribuicao apartados = LerRetornoDistribuicao(lote(40));
        ASSERT_EQ(apartados.documentos.size(), 40u);
        EXPECT_FALSE(apartados.documentos.back().recusa.isEmpty());
    }

    // Unset, or anything but a positive number: 256 MB.
    limite.reset();
    // Three documents make 12 MB, more than the 8 set earlier, so reading them shows that each
    // unusable value falls back to a larger default. A zero taken literally would refuse them all.
    for (const char* valor : {"", "0", "-5", "muito"}) {
        const ne::testing::ScopedEnv outro("NE_SEFAZ_LIMITE_RESPOSTA_MB", valor);
        EXPECT_EQ(LerRetornoDistribuicao(lote(3)).documentos.size(), 3u) << valor;
    }
}

// Follows one document from the queued reply to the unpacked bytes, then looks at what the fake
// received. The second half repeats the trip with a CT-e client, to show that the same calls go to
// another service.
TEST_F(SefazTest, DownloadsByKeyOverMutualTls)
{
    const QByteArray nfe = Sample("nfe-4.00-3-items.xml");
    // Queues the reply before the call; the fake hands it to the next request for that service.
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                               {{"000000000000050", "procNFe_v4.00.xsd", nfe}})});
    SefazClient cliente = Cliente();
    const QByteArray resposta = cliente.ConsultarDistribuicaoDFeChave(QStringLiteral("42"), cliente.CNPJ(), kChave);
    // The client takes the SOAP envelope off, so callers get the inner answer from its first byte.
    EXPECT_TRUE(resposta.startsWith("<retDistDFeInt")) << resposta.left(80).toStdString();
    EXPECT_EQ(LerRetornoDistribuicao(resposta).situacao, QStringLiteral("138"));
    EXPECT_EQ(DescompactarXMLZip(LerDocZipDistribuicao(resposta)), nfe);

    ASSERT_EQ(fake.Requests().size(), 1);
    const test::SefazRequest& pedido = fake.Requests().front();
    EXPECT_EQ(pedido.action, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse");
    EXPECT_TRUE(pedido.body.contains("<consChNFe><chNFe>" + kChave.toLatin1() + "</chNFe></consChNFe>"));
    EXPECT_TRUE(pedido.body.contains("<cUFAutor>42</cUFAutor><CNPJ>11222333000181</CNPJ>"));
    EXPECT_TRUE(pedido.body.contains("soap-envelope"));
    // The certificate is loaded a second time here, so this compares contents: the one presented
    // in the TLS handshake is the company's.
    EXPECT_EQ(pedido.client, Certificado()->Certificate()) << "the company's certificate at the handshake";

    SefazClient cte = Cliente(ModeloDocumento::CTe);
    // The NSU is given as 123 and goes out as 000000000000123, because the client pads it to 15
    // digits.
    cte.ConsultarDistribuicaoDFe(QStringLiteral("42"), cte.CNPJ(), QStringLiteral("123"), TipoNsu::Especifico);
    EXPECT_TRUE(fake.Requests().last().body.contains("<consNSU><NSU>000000000000123</NSU></consNSU>"));
    EXPECT_EQ(fake.Requests().last().service, QStringLiteral("CTeDistribuicaoDFe"));
    // The query by key is refused for a CT-e even though the key itself is well formed.
    EXPECT_THROW(cte.ConsultarDistribuicaoDFeChave(QStringLiteral("42"), cte.CNPJ(), kChaveCTe), ENetError);
}

// Sends three NF-e events and one CT-e event. The fake verifies the signatures and remembers the
// events, so the order matters: the second call is a duplicate only because the first was
// accepted.
TEST_F(SefazTest, SendsSignedEventsThatTheServiceVerifies)
{
    SefazClient cliente = Cliente();
    // Type 1 goes out as event 210200. The justification passed here must not appear in the
    // message, which the check on descEvento below confirms.
    const QByteArray primeira = cliente.EnviarManifestacaoDestinatario(
        1, kChave, cliente.CNPJ(), QStringLiteral("ignorada na confirmação"), QStringLiteral("2024-05-02T09:58:00"),
        1, QStringLiteral("-03:00"), QStringLiteral("91"));
    EXPECT_EQ(StatusDoEventoSefaz(primeira), QStringLiteral("135"));
    // Same type, key and sequence number as before, so the Id is the same and the answer is 573
    // for a duplicate. The different time does not make it a new event.
    const QByteArray repetida = cliente.EnviarManifestacaoDestinatario(
        1, kChave, cliente.CNPJ(), {}, QStringLiteral("2024-05-02T09:59:00"), 1, QStringLiteral("-03:00"),
        QStringLiteral("91"));
    EXPECT_EQ(StatusDoEventoSefaz(repetida), QStringLiteral("573"));
    const QByteArray desconhecimento = cliente.EnviarManifestacaoDestinatario(
        3, kChave, cliente.CNPJ(), QStringLiteral("Mercadoria nunca pedida"), QStringLiteral("2024-05-02T10:00:00"),
        1, QStringLiteral("-03:00"), QStringLiteral("91"));
    EXPECT_EQ(StatusDoEventoSefaz(desconhecimento), QStringLiteral("135"));
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty()) << fake.SignatureRefusals().join(u';').toStdString();

    const QList<test::SefazRequest> eventos = fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento"));
    // ASSERT, since the checks below index these three requests; the refused duplicate counts too,
    // because it did reach the service.
    ASSERT_EQ(eventos.size(), 3);
    const QByteArray& corpo = eventos[0].body;
    // The Id is "ID", the six digits of the event type, the 44 of the key and two of the sequence,
    // 54 characters in all. The signature refers to it, so the layout must match exactly.
    EXPECT_TRUE(corpo.contains("<infEvento Id=\"ID210200" + kChave.toLatin1() + "01\">"));
    // The local time and the offset are separate arguments and are joined in the message.
    EXPECT_TRUE(corpo.contains("<dhEvento>2024-05-02T09:58:00-03:00</dhEvento>"));
    EXPECT_TRUE(corpo.contains("<descEvento>Confirmacao da Operacao</descEvento></detEvento>"))
        << "a confirmation carries no justification";
    EXPECT_TRUE(eventos[2].body.contains("<tpEvento>210220</tpEvento>"));
    EXPECT_TRUE(eventos[2].body.contains("<xJust>Mercadoria nunca pedida</xJust>"));

    SefazClient cte = Cliente(ModeloDocumento::CTe);
    const QByteArray desacordo = cte.EnviarDesacordo(kChaveCTe, QStringLiteral("2024-05-02T10:00:00-03:00"),
                                                     QStringLiteral("Carga não foi transportada"), 1);
    EXPECT_EQ(StatusDoEventoSefaz(desacordo), QStringLiteral("135"));
    // value(0) gives an empty request if none arrived, so the checks below fail with a message
    // where an index would stop the whole program.
    const QByteArray cteCorpo = fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).value(0).body;
    EXPECT_TRUE(cteCorpo.contains("<infEvento Id=\"ID610110" + kChaveCTe.toLatin1() + "001\">"))
        << "the CT-e event numbers its sequence with three digits";
    EXPECT_TRUE(cteCorpo.contains("<tpEvento>610110</tpEvento>"));
    EXPECT_TRUE(cteCorpo.contains("<xObs>Carga não foi transportada</xObs>"));
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());

    // The inbox's recipient events as SEFAZ reads them.
    for (const QByteArray& enviado : {corpo, eventos[2].body, cteCorpo}) {
        const QString problema = test::ProblemaDaMensagem(enviado);
        EXPECT_TRUE(problema.isEmpty()) << problema.toStdString();
    }
}

// The inputs are checked in the client before anything is sent; the empty request list at the end
// proves it.
TEST_F(SefazTest, RefusesBadEventInputBeforeSending)
{
    SefazClient cliente = Cliente();
    struct Caso {
        int tipo;
        QString chave, justificativa;
    };
    // In order: a type that does not exist, a key one digit short, a key of the right length
    // ending in a letter, and type 4 with no justification and then with one of five characters.
    // The third row is there because a check on length alone would let it through.
    for (const Caso& c : std::vector<Caso>{{5, kChave, {}},
                                           {1, kChave.left(43), {}},
                                           {1, kChave.left(43) + u'x', {}},
                                           {4, kChave, {}},
                                           {4, kChave, QStringLiteral("curta")}}) {
        EXPECT_THROW(cliente.EnviarManifestacaoDestinatario(c.tipo, c.chave, cliente.CNPJ(), c.justificativa,
                                                            QStringLiteral("2024-05-02T10:00:00"), 1,
                                                            QStringLiteral("-03:00"), QStringLiteral("91")),
                     ENetError)
            << c.tipo << " " << c.chave.toStdString();
    }
    EXPECT_THROW(Cliente(ModeloDocumento::CTe).EnviarDesacordo(kChaveCTe, QStringLiteral("2024-05-02T10:00:00-03:00"),
                                                               QStringLiteral("curta"), 1),
                 ENetError);
    EXPECT_TRUE(fake.Requests().isEmpty());
}

// Queues one bad reply at a time and checks both the kind of the error and its text. Kinds tell a
// caller what failed: the HTTP status, the content of the answer or the wait.
TEST_F(SefazTest, ReportsWhatTheServiceGetsWrong)
{
    struct Caso {
        const char* nome;
        SefazReply resposta;
        ENetError::Kind tipo;
        const char* mensagem;
    };
    // The first two rows differ in what the body offers: a SOAP fault gives its own text to the
    // message, while a body without one leaves just the status code.
    const std::vector<Caso> casos{
        {"HTTP 500 with a fault",
         {.status = 500,
          .body = SefazFake::Envelope("<soap:Fault><soap:Reason><soap:Text>Servidor indisponivel</soap:Text>"
                                      "</soap:Reason></soap:Fault>")},
         ENetError::Kind::Http, "Servidor indisponivel"},
        {"HTTP 503 bare", {.status = 503, .body = "<p>manutencao</p>"}, ENetError::Kind::Http, "HTTP 503"},
        {"not XML", {.body = "Service Unavailable"}, ENetError::Kind::Answer, "não pôde ser lido"},
        {"another document", {.body = SefazFake::Envelope("<outra/>")}, ENetError::Kind::Answer,
         "não traz o retorno"},
        {"silence past the time-out", {.silent = true}, ENetError::Kind::Timeout, "não respondeu no tempo limite"},
    };
    SefazClient cliente = Cliente();
    // The silent case needs a short limit, but 1.5 s for the other rows could fail them on a busy
    // machine, so there are two clients.
    SefazClient impaciente = Cliente(ModeloDocumento::NFe, Certificado(), 1500);
    for (const Caso& c : casos) {
        fake.Then(QStringLiteral("NFeDistribuicaoDFe"), c.resposta);
        SefazClient& quem = c.resposta.silent ? impaciente : cliente;
        QElapsedTimer relogio;
        relogio.start();
        try {
            quem.ConsultarDistribuicaoDFeChave(QStringLiteral("42"), quem.CNPJ(), kChave);
            ADD_FAILURE() << c.nome << " accepted";
        } catch (const ENetError& e) {
            EXPECT_EQ(e.kind(), c.tipo) << c.nome << ": " << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.mensagem))) << c.nome << ": " << e.what();
        }
        if (c.resposta.silent) {
            // 10 s lies between the 1.5 s of the impatient client and the 20 s of the other, so a
            // time-out that was ignored would show here.
            EXPECT_LT(relogio.elapsed(), 10000) << "the time-out bounds the wait";
        }
    }
    // One request per row, the silent one included. Repeating a request after an error or a
    // time-out would raise the count.
    EXPECT_EQ(fake.Requests().size(), int(casos.size())) << "each tried once, never retried";
}

// Tries three broken handshakes in turn: no client certificate, one that the server does not
// accept, and a server that the client does not trust.
TEST_F(SefazTest, TheHandshakeNeedsTheCompanysCertificateAndATrustedServer)
{
    SefazClient semCertificado = Cliente(ModeloDocumento::NFe, nullptr);
    EXPECT_THROW(semCertificado.ConsultarDistribuicaoDFe(QStringLiteral("42"), TestPki::Get().cnpj,
                                                         QStringLiteral("0"), TipoNsu::Ultimo),
                 ENetError);
    SefazClient estranho = Cliente(ModeloDocumento::NFe, Certificado(TestPki::Get().strangerPfx));
    EXPECT_THROW(estranho.ConsultarDistribuicaoDFe(QStringLiteral("42"), TestPki::Get().cnpj, QStringLiteral("0"),
                                                   TipoNsu::Ultimo),
                 ENetError);
    // Checked after both attempts, so it covers the missing certificate as well as the stranger's.
    EXPECT_TRUE(fake.Requests().isEmpty()) << "nothing reached the service";
    // A lower bound and not an exact count: it proves that the server itself turned a handshake
    // away, without fixing how many times.
    EXPECT_GE(fake.RefusedHandshakes(), 1);

    // The server must chain to the configured authority: the system's
    // bundle does not know the test authority.
    ConfiguracaoSefaz c;
    c.cnpj = TestPki::Get().cnpj;
    c.certificado = Certificado();
    // This time the company's certificate is right and the authority is wrong, so the refusal
    // comes from the client's side of the handshake.
    c.https.caBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    try {
        SefazClient(c).ConsultarDistribuicaoDFe(QStringLiteral("42"), c.cnpj, QStringLiteral("0"), TipoNsu::Ultimo);
        ADD_FAILURE() << "an unknown server was trusted";
    } catch (const ENetError& e) {
        // Connection and not Certificate: that other kind is for the company's own file, while
        // here it is the server that could not be verified.
        EXPECT_EQ(e.kind(), ENetError::Kind::Connection) << e.what();
        EXPECT_TRUE(e.Message().contains(u"conexão segura")) << e.what();
    }
}

// Posts by hand with HttpsPost, because SefazClient signs what it sends with the certificate it
// connects with and so could not produce these two messages.
TEST_F(SefazTest, TheServiceRefusesEventsNotSignedByTheConnectingCompany)
{
    const auto proprio = Certificado();
    const auto estranho = Certificado(TestPki::Get().strangerPfx);
    const QByteArray evento = "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1"
                              "</idLote><evento versao=\"1.00\"><infEvento Id=\"ID210200" + kChave.toLatin1() +
                              "01\"><chNFe>" + kChave.toLatin1() + "</chNFe><tpEvento>210200</tpEvento></infEvento>"
                              "</evento></envEvento>";
    HttpsOptions tls;
    tls.caBundle = TestPki::Get().caPem;
    // The options hold a plain pointer, so proprio must stay alive until the last post.
    tls.certificate = proprio.get();
    // First without a signature, then with one that is correct but made by another company. The
    // connection uses the company's certificate both times, so the handshake succeeds and the
    // refusal comes from the signature.
    for (const QByteArray& corpo : {evento, SignEnveloped(evento, "infEvento", *estranho)}) {
        const HttpAnswer resposta = HttpsPost(fake.Url(QStringLiteral("NFeRecepcaoEvento")),
                                              {{"Content-Type", "application/soap+xml"}},
                                              SefazFake::Envelope("<nfeDadosMsg>" + corpo + "</nfeDadosMsg>"), tls);
        EXPECT_EQ(StatusDoEventoSefaz(resposta.body), QStringLiteral("297"));
    }
    // One refusal for each message, which shows that the 297 came from the signature check.
    EXPECT_EQ(fake.SignatureRefusals().size(), 2);
}

// Captures the log of one signed event at debug level and looks for the secrets in it, then checks
// that the masked element was logged.
TEST_F(SefazTest, LogsCarryNoCertificateOrPassword)
{
    // Static because Qt takes a plain function pointer as handler: a lambda that captures cannot
    // be converted to one, so the list must be reachable without a capture.
    static QStringList linhas;
    // The list outlives the test, so it is emptied in case the test is run again in the same
    // process.
    linhas.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx,
                                                                const QString& msg) {
        // Keeps the lines of this category alone, so that messages from Qt or other parts do not
        // count as evidence.
        if (QByteArray(ctx.category) == "ne.sefaz")
            linhas << msg;
    });
    // The messages wanted here are at debug level, so the category has to be opened before the
    // call.
    QLoggingCategory::setFilterRules(QStringLiteral("ne.sefaz.debug=true"));
    SefazClient cliente = Cliente();
    cliente.EnviarManifestacaoDestinatario(2, kChave, cliente.CNPJ(), {}, QStringLiteral("2024-05-02T10:00:00"), 1,
                                           QStringLiteral("-03:00"), QStringLiteral("91"));
    // Restored before the checks, because a failed ASSERT leaves the test at once and would keep
    // the handler installed for the tests that follow.
    qInstallMessageHandler(anterior);
    QLoggingCategory::setFilterRules(QStringLiteral("ne.sefaz.debug=false"));
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
    // With no lines at all the loop below would pass without checking anything.
    ASSERT_FALSE(linhas.isEmpty());
    // The first 40 characters of the base64 are enough to find the certificate, and they would
    // still match if the log broke the text into lines of 64 or 76.
    const QString certificado = QString::fromLatin1(Certificado()->Certificate().toDer().toBase64().left(40));
    for (const QString& linha : linhas) {
        EXPECT_FALSE(linha.contains(certificado));
        EXPECT_FALSE(linha.contains(TestPki::Get().password));
    }
    // Shows that the message was logged with its certificate element masked, so the absence of the
    // certificate above is not due to the message having been left out.
    EXPECT_TRUE(linhas.join(u'\n').contains(u"<X509Certificate>***</X509Certificate>"));
    // The masking also works on an element with a namespace prefix, and leaves the tags themselves
    // as they were.
    EXPECT_EQ(SemDadosDoCertificado("<ds:SignatureValue>abc=</ds:SignatureValue>"),
              "<ds:SignatureValue>***</ds:SignatureValue>");
}

} // namespace
} // namespace ne::net
