// The native NF-e engine against the loopback SEFAZ: synchronous and
// asynchronous authorisation, the processed file, a protocol that is not the
// note's, a key refused before any request, a silent service.
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "fakes/sefaz_fake.h"
#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/net/xml_signature.h"
#include "support/mensagem_enviada.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

// One application for the whole process, built on first use; argc and argv are static because Qt
// refers to them throughout its life.
QCoreApplication& AppDoMotor()
{
    static int argc = 1;
    static char name[] = "motor_nfe_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The lot header carries NumLote=1, which becomes idLote until a send replaces it. The tests leave
// chave empty, except the one about the series, which imposes a key that contradicts the note.
QString LoteDeUmaNota(int numero, const QString& chave = {})
{
    return (QStringList{"NumLote=1", "Formato=tx2"} +
            NotaTX2(numero, 3, {{kIcmsNormal00, "01"}}, {}, "1", chave))
        .join("\r\n");
}

// Skips the seven characters of Id="NFe and takes the 44 digits of the key. It reads the first
// note of a lot, signed or not, and expects the attribute to be there.
QString ChaveDe(const QByteArray& lote)
{
    const qsizetype i = lote.indexOf("Id=\"NFe");
    return QString::fromLatin1(lote.mid(i + 7, 44));
}

// Each test gets a new fake SEFAZ and a new empty folder, so request counts start at zero and
// files found belong to that test. pasta is declared before pastaXml because the latter reads its
// path when initialised.
class MotorNFeTest : public ::testing::Test {
protected:
    MotorNFeTest()
    {
        fake.UseForThisProcess();
        qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    }

    // totalMs is the time limit for an answer. Tests with a silent SEFAZ pass 1500 to end soon;
    // the others keep 20 seconds.
    MotorNFe Motor(int totalMs = 20000)
    {
        return MotorNFe(ConfiguracaoDeTeste(totalMs));
    }

    // The engine's files are named by key and suffix: -nfe.xml is the note joined to its protocol,
    // -env.xml the note as sent, -caneve.xml the cancellation and -epec.xml the EPEC event.
    QString Processada(const QString& chave) const { return QDir(pasta.path()).filePath(chave + "-nfe.xml"); }

    QCoreApplication& app = AppDoMotor();
    test::SefazFake fake;
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
};

TEST_F(MotorNFeTest, SynchronousAuthorisationLeavesTheProcessedNoteThatValidates)
{
    auto motor = Motor();
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(11)));
    const QString chave = ChaveDe(lote);
    const QByteArray resposta = motor.EnviarNFSincrono("7", lote);
    EXPECT_TRUE(resposta.contains("<cStat>100</cStat>")) << resposta.constData();
    ASSERT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1);
    // The lot was converted with idLote 1 and indSinc 0, and the send puts 7 and 1 in their place
    // after signing. The signature survives because it covers infNFe alone, not the lot around it.
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao")[0].body.contains("<idLote>7</idLote><indSinc>1</indSinc>"));
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());

    QFile arquivo(Processada(chave));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
    const auto procNFe = EsquemaFiscal::Carrega(kPacoteNFe, "procNFe_v4.00.xsd");
    // Valida gives an empty result when the document fits the schema; otherwise it carries the
    // element and the reason, which the message below prints.
    const auto falha = procNFe->Valida(arquivo.readAll());
    EXPECT_FALSE(falha) << (falha ? (falha->elemento + ": " + falha->motivo).toStdString() : "");

    // Sent again: SEFAZ refuses the duplicate and the file stays the note's.
    EXPECT_TRUE(motor.EnviarNFSincrono("8", lote).contains("<cStat>204</cStat>"));
    EXPECT_TRUE(motor.ConsultarNF(chave).contains("<cStat>100</cStat>"));
}

TEST_F(MotorNFeTest, AProtocolOfAnotherKeyWritesNoFile)
{
    auto motor = Motor();
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(12)));
    const QString chave = ChaveDe(lote);
    QString outra = chave;
    // Position 30 lies in the note number, which takes positions 25 to 33. A 9 becomes 1 and other
    // digits go up by one, so the two keys always differ: number 000000012 turns into 000001012.
    outra[30] = outra[30] == '9' ? '1' : QChar(outra[30].unicode() + 1);
    fake.ScriptNFe(chave, {.keyInProtocol = outra});
    try {
        motor.EnviarNFSincrono("1", lote);
        ADD_FAILURE() << "accepted another key's protocol";
    } catch (const ErroNFe& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Protocolo de autorização não confere com a NF-e " + chave);
    }
    // Neither name may exist: the note has no protocol of its own, and the other key was never a
    // note of this engine.
    EXPECT_FALSE(QFile::exists(Processada(chave)));
    EXPECT_FALSE(QFile::exists(Processada(outra)));
}

TEST_F(MotorNFeTest, AsynchronousLotIsProcessedAfterTwoPendingReceiptQueries)
{
    auto motor = Motor();
    QStringList tx2{"NumLote=3", "Formato=tx2"};
    for (int numero : {21, 22, 23})
        tx2 << NotaTX2(numero, 3, {{kIcmsNormal00, "01"}}, {});
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(tx2.join("\r\n")));
    // The first two queries of the receipt get 105, lot still being processed; after that the fake
    // answers with the result, 104.
    fake.NextReceiptSequence({"105", "105"});
    const QByteArray envio = motor.EnviarNF("3", lote);
    ASSERT_TRUE(envio.contains("<cStat>103</cStat>")) << envio.constData();
    // <nRec> has six characters and a receipt number fifteen digits. The assertion on 103, lot
    // received, comes first because other answers need not carry a receipt.
    const QString recibo = QString::fromLatin1(envio.mid(envio.indexOf("<nRec>") + 6, 15));
    EXPECT_TRUE(motor.ConsultarRecibo(recibo).contains("<cStat>105</cStat>"));
    EXPECT_TRUE(motor.ConsultarRecibo(recibo).contains("<cStat>105</cStat>"));
    const QByteArray final = motor.ConsultarRecibo(recibo);
    EXPECT_TRUE(final.contains("<cStat>104</cStat>"));
    // One lot answer brings a protocol per note, and the engine has to match each to its own note
    // to write the three files counted below.
    EXPECT_EQ(final.count("<protNFe"), 3);
    EXPECT_EQ(QDir(pasta.path()).entryList({"*-nfe.xml"}, QDir::Files).size(), 3);
    EXPECT_EQ(fake.RequestsOf("NFeRetAutorizacao").size(), 3) << "one SEFAZ call per engine call";
}

TEST_F(MotorNFeTest, ANoteSentByAnEarlierSessionIsProcessedByALaterQuery)
{
    QString chave, recibo;
    {
        // The engine lives only inside this block. What the later queries need must come from the
        // folder, since nothing held in its memory survives.
        auto motor = Motor();
        const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(24)));
        chave = ChaveDe(lote);
        const QByteArray envio = motor.EnviarNF("4", lote);
        ASSERT_TRUE(envio.contains("<cStat>103</cStat>")) << envio.constData();
        recibo = QString::fromLatin1(envio.mid(envio.indexOf("<nRec>") + 6, 15));
    }
    EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(chave + "-env.xml"))) << "kept before it left";

    // Each query uses a new engine that has neither converted nor sent the note, so the signed
    // note can only come from the file kept at sending.
    EXPECT_TRUE(Motor().ConsultarRecibo(recibo).contains("<cStat>104</cStat>"));
    ASSERT_TRUE(QFile::exists(Processada(chave))) << "the receipt's answer joined to the kept note";
    // The file is removed so that its return proves that ConsultarNF writes it by itself, and not
    // that the receipt query had already done so.
    ASSERT_TRUE(QFile::remove(Processada(chave)));
    EXPECT_TRUE(Motor().ConsultarNF(chave).contains("<cStat>100</cStat>"));
    QFile arquivo(Processada(chave));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << "a later query of the note writes it too";
    const auto falha = EsquemaFiscal::Carrega(kPacoteNFe, "procNFe_v4.00.xsd")->Valida(arquivo.readAll());
    EXPECT_FALSE(falha) << (falha ? (falha->elemento + ": " + falha->motivo).toStdString() : "");
}

TEST_F(MotorNFeTest, ANoteTheSchemaRefusesIsNotKeptAsTheNoteSent)
{
    auto motor = Motor();
    QStringList nota = NotaTX2(33, 3, {{kIcmsNormal00, "01"}}, {});
    // The count of 1 proves that the fixture had this required field. Otherwise nothing would be
    // missing, and the refusal expected below would test something else.
    ASSERT_EQ(nota.removeAll("natOp_B04=VENDA"), 1);
    const QByteArray lote =
        motor.AssinarNota(motor.ConverterLoteParaXml((QStringList{"NumLote=1", "Formato=tx2"} + nota).join("\r\n")));
    // Signing accepts the incomplete note. The schema is checked on sending, before the note is
    // kept and before a connection is opened, which is why both the request list and the folder
    // stay empty.
    EXPECT_THROW(motor.EnviarNF("1", lote), ERecusadoAntesDoEnvio);
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_EQ(QDir(pasta.path()).entryList({"*.xml"}, QDir::Files), QStringList());
}

TEST_F(MotorNFeTest, AKeyOfAnotherSeriesIsRefusedBeforeAnyRequest)
{
    auto motor = Motor();
    const QString boa = ChaveDe(motor.ConverterLoteParaXml(LoteDeUmaNota(31)));
    // Positions 22 to 24 hold the series. Replacing them between the first 22 digits and the next
    // 18 gives 43 digits, and the check digit is then recomputed. The key is thus well formed, and
    // what is wrong with it is its disagreement with the note.
    QString outraSerie = boa.left(22) + "002" + boa.mid(25, 18);
    outraSerie += QString::number(DigitoVerificadorChave(outraSerie));
    EXPECT_THROW(motor.ConverterLoteParaXml(LoteDeUmaNota(31, outraSerie)), ErroNFe);
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(MotorNFeTest, TheLoopbackSefazRefusesALotOutsideTheSchemaOrSignedByAnother)
{
    auto motor = Motor();
    const QByteArray assinado = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(51)));
    // The client is used directly, without the engine, whose own validation would stop these
    // messages before they left. Here the checks under test are those of the loopback SEFAZ, which
    // the other tests rely on.
    net::ConfiguracaoSefaz c;
    c.certificado = std::make_shared<net::ClientCertificate>(
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password));
    c.https.caBundle = test::TestPki::Get().caPem;
    net::SefazClient cliente(c);
    QByteArray semLote = assinado;
    // idLote is outside the signed infNFe, so its removal breaks the schema and not the signature.
    semLote.replace("<idLote>1</idLote>", "");
    EXPECT_TRUE(cliente.EnviarLoteNFe(semLote, "42").contains("<cStat>225</cStat>"));
    ASSERT_EQ(fake.SchemaRefusals().size(), 1);
    EXPECT_TRUE(fake.SchemaRefusals()[0].contains("idLote")) << fake.SchemaRefusals()[0].toStdString();

    // Voidings and cancellations outside their schema: 215, as SEFAZ refuses them.
    const QByteArray semJustificativa = net::SignEnveloped(
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID42261122233300018155001000000090000000095\">"
        "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>42</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>55</mod>"
        "<serie>1</serie><nNFIni>90</nNFIni><nNFFin>95</nNFFin></infInut></inutNFe>",
        "infInut", *c.certificado);
    EXPECT_TRUE(cliente.InutilizarNumeracaoNFe(semJustificativa, "42").contains("<cStat>215</cStat>"));
    // Here the missing element is nProt. The event's Id joins the type 110111, the note's key and
    // the sequence number in two digits, 01.
    const QByteArray cancelamentoSemProtocolo = net::SignEnveloped(
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\">"
        "<infEvento Id=\"ID110111" + ChaveDe(assinado).toLatin1() + "01\"><cOrgao>42</cOrgao><tpAmb>2</tpAmb>"
        "<CNPJ>11222333000181</CNPJ><chNFe>" + ChaveDe(assinado).toLatin1() + "</chNFe><dhEvento>2026-12-10T11:00:00-03:00"
        "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
        "<descEvento>Cancelamento</descEvento><xJust>Pedido cancelado pelo cliente</xJust></detEvento></infEvento>"
        "</evento></envEvento>",
        "infEvento", *c.certificado);
    EXPECT_TRUE(cliente.EnviarEventoEmitenteNFe(cancelamentoSemProtocolo, "42").contains("<cStat>215</cStat>"));
    // Refusals accumulate in order of arrival: the lot is at 0, the voiding at 1 and the
    // cancellation at 2.
    ASSERT_EQ(fake.SchemaRefusals().size(), 3);
    EXPECT_TRUE(fake.SchemaRefusals()[1].contains("xJust")) << fake.SchemaRefusals()[1].toStdString();
    EXPECT_TRUE(fake.SchemaRefusals()[2].contains("nProt")) << fake.SchemaRefusals()[2].toStdString();
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());

    QByteArray alterado = assinado;
    // The changed product name still fits the schema but no longer matches the signed digest, so
    // the refusal comes from the signature check. indSinc becomes 1 so that the reply to the lot
    // already speaks for the note.
    alterado.replace("<xProd>Carne bovina</xProd>", "<xProd>Carne suina</xProd>").replace("<indSinc>0", "<indSinc>1");
    EXPECT_TRUE(cliente.EnviarLoteNFe(alterado, "42").contains("<cStat>297</cStat>"));
    EXPECT_EQ(fake.SignatureRefusals().size(), 1);
}

TEST_F(MotorNFeTest, ACertificateOfAnotherAuthorityIsRefusedAtTheHandshake)
{
    net::ConfiguracaoSefaz c;
    c.uf = QStringLiteral("SC");
    c.codigoUf = QStringLiteral("42");
    // The configuration is made by hand to hold a certificate from an authority that the fake does
    // not accept, while the client still trusts the fake through caBundle. The refusal is
    // therefore of the client, not of the server.
    c.certificado = std::make_shared<net::ClientCertificate>(
        net::ClientCertificate::Load(test::TestPki::Get().strangerPfx, test::TestPki::Get().password));
    c.https.caBundle = test::TestPki::Get().caPem;
    MotorNFe motor(c);
    // Converting and signing work with this certificate as with the other; who issued it matters
    // when the connection is opened.
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(52)));
    EXPECT_THROW(motor.EnviarNFSincrono("1", lote), std::exception);
    // The client may see its failure before the fake has counted the refusal, so events are
    // processed for up to five seconds until the count moves.
    QDeadlineTimer prazo(5000);
    while (fake.RefusedHandshakes() == 0 && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(fake.RefusedHandshakes(), 1);
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_FALSE(QFile::exists(Processada(ChaveDe(lote))));
}

TEST_F(MotorNFeTest, CancellationLeavesItsEventFileOnlyWhenRegistered)
{
    auto motor = Motor();
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(61)));
    const QString chave = ChaveDe(lote);
    motor.EnviarNFSincrono("1", lote);
    const QString justificativa = "Pedido cancelado pelo cliente antes da saida";

    try {
        // The line break makes xJust invalid. The engine must find this by its own validation and
        // name the element, with no event request made.
        motor.CancelarNFeEvento(chave, "342000000000001", "Pedido cancelado\npelo cliente", "2026-12-10T11:00:00",
                                1, "-03:00", "1");
        ADD_FAILURE() << "a justification with a line break was sent";
    } catch (const ERecusadoAntesDoEnvio& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Rejeição de esquema no cancelamento da NF-e " + chave +
                                                            ": xJust: "))
            << e.what();
    }
    EXPECT_TRUE(fake.RequestsOf("NFeRecepcaoEventoUF").isEmpty()) << "nothing unvalidated leaves";

    const QByteArray resposta =
        motor.CancelarNFeEvento(chave, "342000000000001", justificativa, "2026-12-10T11:00:00", 1, "-03:00", "1");
    // 135 means the event was registered and linked to the note, the answer that allows the event
    // file to be written.
    EXPECT_TRUE(resposta.contains("<cStat>135</cStat>")) << resposta.constData();
    const QString cancelamento = QDir(pasta.path()).filePath(chave + "-caneve.xml");
    QFile arquivo(cancelamento);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray processado = arquivo.readAll();
    // Closed here because the file is removed further down, and some platforms refuse to remove an
    // open file.
    arquivo.close();
    const auto falha = EsquemaFiscal::Carrega(kPacoteNFe, "procEventoCancNFe_v1.00.xsd")->Valida(processado);
    EXPECT_FALSE(falha) << (falha ? (falha->elemento + ": " + falha->motivo).toStdString() : "");

    const auto situacao = LerRetornoConsultaSituacao(QString::fromUtf8(motor.ConsultarNF(chave)));
    // After the cancellation the same query that gave 100 gives 101, cancelled, along with the
    // protocol of the event.
    EXPECT_EQ(situacao.situacao, "101");
    EXPECT_FALSE(situacao.protocoloCancelamento.isEmpty());

    // Twice: SEFAZ answers a duplicate (573), which makes no file.
    QFile::remove(cancelamento);
    // The first event file was removed just before, so its absence afterwards shows that the 573
    // answer wrote nothing. Only the last argument differs from the accepted call.
    EXPECT_TRUE(motor.CancelarNFeEvento(chave, "342000000000001", justificativa, "2026-12-10T11:00:00", 1, "-03:00",
                                        "2")
                    .contains("<cStat>573</cStat>"));
    EXPECT_FALSE(QFile::exists(cancelamento));
}

// An authoriser's base holds only what it authorised: the cancellation of a
// note it never saw is refused (217) and leaves no event file; a note it
// authorised itself, or before it started, is cancelled.
TEST_F(MotorNFeTest, AnAuthoriserRefusesTheCancellationOfANoteItNeverAuthorised)
{
    // Must come before the first cancellation. The fixture makes a new fake for each test, so the
    // stricter rule does not reach the others.
    fake.RefusesEventsOfUnknownDocuments();
    auto motor = Motor();
    const auto cancela = [&](const QString& chave, const QString& protocolo) {
        return QString::fromUtf8(motor.CancelarNFeEvento(chave, protocolo, "Pedido cancelado pelo cliente antes da saida",
                                                         "2026-12-10T11:00:00", 1, "-03:00", "1"));
    };
    // Signed but never sent: the engine knows this note and SEFAZ does not, which is what the 217
    // answer depends on.
    const QByteArray nuncaEnviada = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(63)));
    const QString desconhecida = ChaveDe(nuncaEnviada);
    const QString recusa = cancela(desconhecida, "342000000000077");
    EXPECT_TRUE(recusa.contains("<cStat>217</cStat>")) << recusa.toStdString();
    EXPECT_TRUE(recusa.contains(QStringLiteral("NF-e não consta na base de dados da SEFAZ"))) << recusa.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(desconhecida + "-caneve.xml")));
    // The same count is checked again at the end and must still be 1, so neither of the two later
    // cancellations was refused by this rule.
    EXPECT_EQ(fake.RuleRefusals().size(), 1);

    const QByteArray enviada = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(64)));
    motor.EnviarNFSincrono("1", enviada);
    const QString autorizadaAqui = cancela(ChaveDe(enviada), fake.AuthorisedProtocol(ChaveDe(enviada)));
    EXPECT_TRUE(autorizadaAqui.contains("<cStat>135</cStat>")) << autorizadaAqui.toStdString();

    // The same never-sent note, told to SEFAZ as one it authorised before.
    const qsizetype inicio = nuncaEnviada.indexOf("<NFe");
    const qsizetype fim = nuncaEnviada.indexOf("</NFe>") + 6;
    fake.Authorised(desconhecida, "<nfeProc versao=\"4.00\">" + nuncaEnviada.mid(inicio, fim - inicio) +
                                      "<protNFe versao=\"4.00\"><infProt><chNFe>" + desconhecida.toLatin1() +
                                      "</chNFe><nProt>342000000000077</nProt><cStat>100</cStat></infProt></protNFe>"
                                      "</nfeProc>");
    // The same key and protocol that got 217 now get 135. What changed in between is the fake's
    // record, not the request.
    const QString autorizadaAntes = cancela(desconhecida, "342000000000077");
    EXPECT_TRUE(autorizadaAntes.contains("<cStat>135</cStat>")) << autorizadaAntes.toStdString();
    EXPECT_EQ(fake.RuleRefusals().size(), 1);
}

TEST_F(MotorNFeTest, VoidingARangeIsHomologatedOnceAndReadByTheVoidingReader)
{
    auto motor = Motor();
    const QString cnpj = test::TestPki::Get().cnpj;
    // Asks for the voiding of numbers 90 to 95 of series 1, model 55, year 26, and reads the
    // answer. It is called twice with the same range to bring out the repeated request.
    const auto inutiliza = [&] {
        return LerRetornoInutilizacao(QString::fromUtf8(
            motor.InutilizarNF({}, "26", cnpj, "55", "1", "90", "95", "Numeracao pulada por falha do sistema")));
    };
    const auto primeira = inutiliza();
    // 102 is the voiding homologated and 256, further down, the range already voided. Only the
    // first gives a document with request and answer together.
    EXPECT_EQ(primeira.codigoRetorno, "102");
    EXPECT_FALSE(primeira.protocolo.isEmpty());
    const QByteArray procInut = primeira.XML->join("\n").toUtf8();
    ASSERT_TRUE(procInut.contains("<ProcInutNFe")) << procInut.constData();
    const auto falha = EsquemaFiscal::Carrega(kPacoteNFe, "procInutNFe_v4.00.xsd")->Valida(procInut);
    EXPECT_FALSE(falha) << (falha ? (falha->elemento + ": " + falha->motivo).toStdString() : "");
    const auto repetida = inutiliza();
    EXPECT_EQ(repetida.codigoRetorno, "256");
    EXPECT_FALSE(repetida.XML->join("\n").contains("ProcInutNFe")) << "a refusal stays SEFAZ's answer";
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());

    // A series has at most three digits, 999 being the highest. The count of 2 below shows that
    // this call ended before a request was made.
    EXPECT_THROW(motor.InutilizarNF({}, "26", cnpj, "55", "1000", "90", "95", "Numeracao pulada por falha do sistema"),
                 ErroNFe)
        << "a series of four digits";
    EXPECT_EQ(fake.RequestsOf("NFeInutilizacao").size(), 2);
}

// Each form goes to its own authoriser, the one its key names: the virtual
// ones for SVC-AN and SVC-RS, the state's for a note issued in EPEC or
// FS-DA and transmitted afterwards.
TEST_F(MotorNFeTest, ANoteInContingencyGoesToTheAuthoriserOfItsForm)
{
    // servico is the suffix under which the fake lists the authoriser's requests:
    // NFeAutorizacaoSVCAN for form 6, NFeAutorizacaoSVCRS for form 7 and plain NFeAutorizacao for
    // the state's.
    struct Caso {
        int numero;
        const char* tpEmis;
        const char* servico;
    };
    for (const Caso& caso : {Caso{71, "6", "SVCAN"}, Caso{72, "7", "SVCRS"}, Caso{73, "5", ""}, Caso{74, "4", ""}}) {
        SCOPED_TRACE(caso.tpEmis);
        const QString autorizacao = QStringLiteral("NFeAutorizacao") + caso.servico;
        const QString recibos = QStringLiteral("NFeRetAutorizacao") + caso.servico;
        // The fake is shared by the four rounds, and forms 5 and 4 go to the same authoriser: the
        // count goes from 0 to 1 and then from 1 to 2. Comparing with the value before the send
        // keeps each round independent.
        const auto antes = fake.RequestsOf(autorizacao).size();
        auto motor = Motor();
        QStringList nota = NotaTX2(caso.numero, 3, {{kIcmsNormal00, "01"}}, {}, "1", {}, caso.tpEmis);
        const QByteArray lote =
            motor.AssinarNota(motor.ConverterLoteParaXml((QStringList{"Formato=tx2"} + nota).join("\n")));
        const QByteArray envio = motor.EnviarNF("1", lote);
        ASSERT_TRUE(envio.contains("<cStat>103</cStat>")) << envio.constData();
        EXPECT_EQ(fake.RequestsOf(autorizacao).size(), antes + 1);
        EXPECT_TRUE(fake.RequestsOf(autorizacao).back().body.contains("<tpEmis>" + QByteArray(caso.tpEmis) + "</tpEmis>"));
        const QString recibo = QString::fromLatin1(envio.mid(envio.indexOf("<nRec>") + 6, 15));
        // The call passes the receipt number alone, yet the query has to reach the authoriser that
        // issued it. The next line looks for the number among the requests made to that one.
        EXPECT_TRUE(motor.ConsultarRecibo(recibo).contains("<cStat>104</cStat>"));
        EXPECT_EQ(fake.RequestsOf(recibos).back().body.contains(recibo.toLatin1()), true);
    }
    EXPECT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 2) << "FS-DA and EPEC only";
}

TEST_F(MotorNFeTest, EpecIsRegisteredAtTheNationalEnvironment)
{
    auto motor = Motor();
    QStringList tx2{"Formato=tx2"};
    for (int numero : {91, 92})
        tx2 << NotaTX2(numero, 3, {{kIcmsNormal00, "01"}}, {}, "1", {}, "4");
    // The lot is converted but not signed: the EPEC is built from the data of the notes, and the
    // signatures go on the events.
    const QByteArray lote = motor.ConverterLoteParaXml(tx2.join("\n"));
    const QByteArray epec = motor.AssinarEPEC(motor.MontarEPEC("1", lote, "2026-12-10T10:05:00", "-03:00"));
    EXPECT_EQ(epec.count("<Signature xmlns"), 2) << "one signature per event";
    const QByteArray resposta = motor.EnviarEPEC(epec);
    ASSERT_EQ(fake.RequestsOf("NFeRecepcaoEvento").size(), 1) << "the national environment";
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty()) << fake.SignatureRefusals().join("; ").toStdString();
    // 136 is an event registered without being linked to a note, as expected here, since the notes
    // themselves have not been transmitted.
    EXPECT_EQ(resposta.count("<cStat>136</cStat>"), 2) << resposta.constData();
    // Each note's registered event is kept whole with its own answer.
    QStringList chaves;
    // Walks through the lot from one Id to the next; searching from at + 1 moves past the match
    // just read, and the loop ends when indexOf gives -1.
    for (qsizetype at = lote.indexOf("Id=\"NFe"); at >= 0; at = lote.indexOf("Id=\"NFe", at + 1))
        chaves << QString::fromLatin1(lote.mid(at + 7, 44));
    ASSERT_EQ(chaves.size(), 2);
    for (const QString& chave : chaves) {
        SCOPED_TRACE(chave.toStdString());
        QFile arquivo(QDir(pasta.path()).filePath(chave + "-epec.xml"));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        const QByteArray evento = arquivo.readAll();
        // Taken with the next line, 2 keys in all and 2 of this note prove that the other note's
        // event and answer, which travelled in the same messages, did not get into the file.
        EXPECT_EQ(evento.count("<chNFe>"), 2) << "the event and its answer, of this note only";
        EXPECT_EQ(evento.count("<chNFe>" + chave.toLatin1() + "</chNFe>"), 2);
        EXPECT_TRUE(evento.contains("<retEvento") && evento.contains("<cStat>136</cStat>") &&
                    evento.contains("<Signature"));
    }

    // A note whose key says another form is not registered.
    const QByteArray normal = motor.ConverterLoteParaXml(LoteDeUmaNota(93));
    try {
        motor.MontarEPEC("1", normal, "2026-12-10T10:05:00", "-03:00");
        ADD_FAILURE() << "an EPEC built for a normal key";
    } catch (const ErroNFe& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("A chave de acesso da NF-e 93 diz a forma de emissão 1 (Normal) "
                                                           "e o EPEC só registra notas na forma 4 (EPEC)"))
            << e.what();
    }
    // Still the one request of the two notes above: the refusal happened while building the event.
    EXPECT_EQ(fake.RequestsOf("NFeRecepcaoEvento").size(), 1);
}

TEST_F(MotorNFeTest, ANoteWhoseAnswerWasLostIsFoundByALaterSessionsQuery)
{
    QString chave;
    {
        auto motor = Motor(1500);
        const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(42)));
        chave = ChaveDe(lote);
        // Scripted for this key, the silence affects the answer and not the processing: the fake
        // authorises the note and the client hears nothing, as the query below confirms.
        fake.ScriptNFe(chave, {.silent = true});
        EXPECT_THROW(motor.EnviarNFSincrono("1", lote), net::ENetError);
    }
    EXPECT_FALSE(QFile::exists(Processada(chave)));
    // A new engine with the normal limit asks about the key. The 100 it gets brings the protocol,
    // which is joined to the note kept before the send that failed.
    const auto situacao = LerRetornoConsultaSituacao(QString::fromUtf8(Motor().ConsultarNF(chave)));
    EXPECT_EQ(situacao.situacao, "100");
    EXPECT_TRUE(QFile::exists(Processada(chave))) << "SEFAZ authorised it: the query closes the note";
}

TEST_F(MotorNFeTest, ASlowAuthoriserIsAwaitedWithinTheLimit)
{
    auto motor = Motor();
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(43)));
    // A delay of 400 ms is far below the 20-second limit, so the send has to wait and succeed. The
    // elapsed time checked below proves that the delay really took place.
    fake.ScriptNFe(ChaveDe(lote), {.delayMs = 400});
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_TRUE(motor.EnviarNFSincrono("1", lote).contains("<cStat>100</cStat>"));
    EXPECT_GE(relogio.elapsed(), 400);
    EXPECT_TRUE(QFile::exists(Processada(ChaveDe(lote))));
}

TEST_F(MotorNFeTest, ASilentServiceEndsWithinTheLimit)
{
    auto motor = Motor(1500);
    const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(41)));
    // Here the silence is set for the service, not for a key as with ScriptNFe.
    fake.Then("NFeAutorizacao", {.silent = true});
    try {
        motor.EnviarNFSincrono("1", lote);
        ADD_FAILURE() << "a silent SEFAZ answered";
    } catch (const std::exception& e) {
        // The limit of 1500 ms appears in the message in whole seconds, as 2.
        EXPECT_EQ(QString::fromUtf8(e.what()), "SEFAZ não respondeu em 2 s (NFeAutorizacao4)");
    }
}

// Every message the engine signs reaches SEFAZ on one line, the signatures'
// Base64 unwrapped, and each signature verifies with xmlsec1.
TEST_F(MotorNFeTest, EveryMessageSignedGoesOutWithoutEditingCharacters)
{
    auto motor = Motor();
    // Authorises a new note and returns its key. The case of the cancellation needs it as well,
    // since its event refers to a note already sent.
    const auto autorizada = [&](int numero) {
        const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(LoteDeUmaNota(numero)));
        motor.EnviarNFSincrono("1", lote);
        return ChaveDe(lote);
    };
    // envia produces the message and servico tells where to look for it. The functions capture the
    // engine and autorizada by reference, and both outlive the loop that calls them.
    struct Caso {
        const char* mensagem;
        const char* servico;
        std::function<void()> envia;
    };
    const Caso casos[] = {
        {"lot of NF-e", "NFeAutorizacao", [&] { autorizada(81); }},
        {"cancellation event", "NFeRecepcaoEventoUF",
         [&] {
             // autorizada runs first, as an argument, so this case also sends a lot. The check
             // looks at the event service alone and so is not confused by it.
             motor.CancelarNFeEvento(autorizada(82), "342000000000001", "Pedido cancelado pelo cliente antes da saida",
                                     "2026-12-10T11:00:00", 1, "-03:00", "1");
         }},
        {"voiding of a range", "NFeInutilizacao",
         [&] {
             motor.InutilizarNF({}, "26", test::TestPki::Get().cnpj, "55", "1", "190", "195",
                                "Numeracao pulada por falha do sistema");
         }},
        {"EPEC of two notes", "NFeRecepcaoEvento",
         [&] {
             QStringList tx2{"Formato=tx2"};
             // Two notes make two signed events in one message, so more than one signature is
             // checked there.
             for (int numero : {83, 84})
                 tx2 << NotaTX2(numero, 3, {{kIcmsNormal00, "01"}}, {}, "1", {}, "4");
             motor.EnviarEPEC(motor.AssinarEPEC(
                 motor.MontarEPEC("1", motor.ConverterLoteParaXml(tx2.join("\n")), "2026-12-10T10:05:00", "-03:00")));
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.mensagem);
        const qsizetype antes = fake.RequestsOf(caso.servico).size();
        caso.envia();
        const QList<test::SefazRequest> pedidos = fake.RequestsOf(caso.servico);
        // Without a new request, last() would read the message of an earlier case, or an empty
        // list.
        ASSERT_GT(pedidos.size(), antes);
        // An empty text means that nothing was found wrong; otherwise it describes the problem and
        // becomes the failure message.
        const QString problema = test::ProblemaDaMensagem(pedidos.last().body);
        EXPECT_TRUE(problema.isEmpty()) << problema.toStdString();
    }
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty()) << fake.SignatureRefusals().join("; ").toStdString();
}

} // namespace
} // namespace ne::edoc::nativo
