// The manager client against a manager server fake: documents found by key,
// handle and lot and read into results, a document pending until its third
// consultation, injected exceptions, a foreign cookie, the PDF of a print and
// the exact bytes each request put on the wire.
#include "edoc/componentes_fiscais.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"

#include "fakes/manager_servidor_fake.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

// Runs the manager client over HTTP against a fake server living in the same process. The function
// below creates the one Qt application on first use; its argument variables are static because
// QCoreApplication keeps references to them for as long as it lives. The fixture starts a server
// holding a single document and points a client at it, and each test then drives the client and
// checks both the returned value and what the server recorded or changed. Since a new fixture is
// built for each test, consultation counts, journal and operating mode start afresh, but within
// one test the order of the calls matters.
QCoreApplication& AplicacaoDoServidorManager()
{
    static int argc = 1;
    static char name[] = "manager_servidor_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const QString kChave = QStringLiteral("42250511222333000181550010000012344000012344");
// The order is the one in which the answer line is read back: the fields come by position, without
// names, so moving an entry here would put values in the wrong members of the record.
const QStringList kCamposChave = {QStringLiteral("nprotenvio"), QStringLiteral("chave"), QStringLiteral("cstat"),
                                  QStringLiteral("motivo"), QStringLiteral("situacao"), QStringLiteral("envemail"),
                                  QStringLiteral("email"), QStringLiteral("dtCancelamento"),
                                  QStringLiteral("dtAutorizacao"), QStringLiteral("numero"), QStringLiteral("serie"),
                                  QStringLiteral("nprotcanc")};

// Members are built in the order they are declared: the application first, then the server, then
// the client. The constructor body runs after all three, so the server's host and port are already
// known when the client is configured.
class ManagerServidorTest : public ::testing::Test {
protected:
    ManagerServidorTest()
    {
        test::DocumentoManager d;
        d.chave = kChave;
        d.handle = QStringLiteral("77");
        d.lote = QStringLiteral("9");
        d.protocolo = QStringLiteral("135250000012345");
        d.dtAutorizacao = QStringLiteral("07/05/2025 10:20:30");
        d.numero = QStringLiteral("1234");
        d.xml = QStringLiteral("<nfeProc>x</nfeProc>");
        // The first two consultations show the document as pending and the third shows its
        // outcome.
        d.pendenteAte = 2;
        servidor.Adiciona(d);
        // The password holds @, a space and &, which the cookie must escape; the fake is given the
        // same password in plain form and has to recognise it.
        cliente.Configura(Configuracao(QStringLiteral("s3nh@ &")));
        cliente.DefineLimites({2000, 5000});
    }
    // The password is a parameter so that a test can build a second client that differs from the
    // good one in nothing else.
    ConfiguracaoManager Configuracao(const QString& senha) const
    {
        ConfiguracaoManager c;
        c.host = servidor.Host();
        c.porta = servidor.Porta();
        c.grupo = QStringLiteral("SERRA AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = senha;
        c.delimitador = QStringLiteral("|");
        c.cnpj = QStringLiteral("11222333000181");
        return c;
    }
    // Each call is a real consultation and moves the document one step closer to its outcome, so
    // calling it twice is not the same as keeping the first result.
    core::TRetornoManager PorChave() const
    {
        const QString linha = cliente.Consulta(QStringLiteral("nfe"), kCamposChave, {},
                                               FiltroConsulta({{QStringLiteral("chave"), kChave}}), 1);
        return LerRetornoConsulta(linha, 1, QStringLiteral("|"));
    }
    QCoreApplication& app = AplicacaoDoServidorManager();
    test::ManagerServidorFake servidor{QStringLiteral("11222333000181"), QStringLiteral("SERRA AZUL"),
                                       QStringLiteral("integra"), QStringLiteral("s3nh@ &")};
    ClienteManager cliente;
};

TEST_F(ManagerServidorTest, ADocumentIsPendingUntilItsOutcomeShowsAndIsFoundByHandleAndLot)
{
    // Consultations one and two still say ENVIADA, with no return code; the third, kept in a
    // variable, is the one that carries the authorisation. Storing the first result and checking
    // it again would never reach the outcome.
    EXPECT_EQ(PorChave().situacao, QStringLiteral("ENVIADA"));
    EXPECT_EQ(PorChave().codigoRetorno, QString());
    const core::TRetornoManager r = PorChave();
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.protocolo, QStringLiteral("135250000012345"));
    EXPECT_EQ(r.dataAutorizacao, QStringLiteral("07/05/2025 10:20:30"));
    EXPECT_EQ(r.numero_documento, QStringLiteral("1234"));

    // The XML is asked for as a thirteenth field, after the twelve usual ones, which is where the
    // reader of the line looks for it.
    QStringList comXml = kCamposChave;
    comXml << QStringLiteral("xmldestinatario");
    const QString lote = cliente.Consulta(QStringLiteral("nfe"), comXml, QStringLiteral("TspdNFe"),
                                          FiltroConsulta({{QStringLiteral("lote"), QStringLiteral("9")}}));
    EXPECT_TRUE(LerRetornoConsulta(lote, 1, QStringLiteral("|")).xmlDestinatario.endsWith(u"</nfeProc>"));
    EXPECT_TRUE(cliente.Consulta(QStringLiteral("nfe"), kCamposChave, {},
                                 FiltroConsulta({{QStringLiteral("handle"), QStringLiteral("77")}}))
                    .contains(kChave));
    // A handle that belongs to no document gives an empty answer and raises nothing.
    EXPECT_TRUE(cliente.Consulta(QStringLiteral("nfe"), kCamposChave, {},
                                 FiltroConsulta({{QStringLiteral("handle"), QStringLiteral("78")}}))
                    .isEmpty());
}

TEST_F(ManagerServidorTest, ExceptionsAndAForeignCookieRaiseAndDiscardForgetsTheDocument)
{
    // An answer that begins with EXCEPTION is turned into a C++ exception; its text is the class
    // and the message joined by a space, without the leading word or the delimiters.
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/resolve"), "EXCEPTION|EErroTeste|Nota não encontrada");
    try {
        cliente.Resolve(QStringLiteral("nfe"), kChave);
        // Reaching this line means nothing was thrown. ADD_FAILURE records that without throwing,
        // so the handler below does not hide it.
        ADD_FAILURE() << "the injected exception passed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EErroTeste Nota não encontrada");
    }
    EXPECT_NO_THROW(cliente.Resolve(QStringLiteral("nfe"), kChave)) << "the injection holds for one request";

    // A second client is used so that the wrong password touches only its own cookie; the first
    // one goes on working right after.
    ClienteManager outro;
    outro.Configura(Configuracao(QStringLiteral("errada")));
    EXPECT_THROW(outro.Status(QStringLiteral("nfe")), std::runtime_error);
    EXPECT_TRUE(cliente.Status(QStringLiteral("nfe")).contains(QStringLiteral("Operação")));

    cliente.Descarta(QStringLiteral("nfe"), kChave);
    EXPECT_EQ(servidor.Documento(kChave), nullptr);
    // The document is already gone, so discarding it again raises instead of passing silently.
    EXPECT_THROW(cliente.Descarta(QStringLiteral("nfe"), kChave), std::runtime_error);
}

TEST_F(ManagerServidorTest, ThePrintedPdfIsDownloadedAndTheJournalHoldsTheExactBytes)
{
    // The result is the path of a local file: the client first asks for the print, then downloads
    // the PDF and saves it in the session's temporary folder.
    const QString arquivo =
        cliente.ImprimePdf(QStringLiteral("nfe"), {{QStringLiteral("ChaveNota"), kChave}});
    QFile pdf(arquivo);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QByteArray conteudo = pdf.readAll();
    EXPECT_TRUE(conteudo.startsWith("%PDF-") && conteudo.contains(kChave.toUtf8()));
    EXPECT_TRUE(arquivo.startsWith(PastaTemporariaDaSessao()));

    cliente.Envia(QStringLiteral("nfe"), QStringLiteral("INCLUIR\r\nA=São João\r\nSALVAR"));
    const QList<QByteArray> diario = servidor.Diario();
    // Two requests for the print and one for the sending. The assertion stops the test here if the
    // count differs, because the entries are read by index below.
    ASSERT_EQ(diario.size(), 3);
    // The caller gave only the key; the url and ModoImpressao arguments were added by the client.
    // A journal entry is the method and path, a line break and then the body, which is empty for a
    // GET.
    EXPECT_EQ(diario[0], "GET /ManagerAPIWeb/nfe/imprime?ChaveNota=" + kChave.toUtf8() + "&url=1&ModoImpressao=PDF\n");
    EXPECT_EQ(diario[1], "GET /pdf/" + kChave.toUtf8() + ".pdf\n");
    EXPECT_EQ(diario[2], QByteArray("POST /ManagerAPIWeb/nfe/envia\narquivo=INCLUIR%0D%0AA%3DS%C3%A3o+Jo%C3%A3o%0D%0ASALVAR"));
    // The cookie goes with the PDF download too, not just with the calls to the API paths.
    for (const test::ReceivedRequest& pedido : servidor.Requests())
        EXPECT_EQ(pedido.headers.value("cookie"),
                  QByteArray("ManagerAPIWeb=cnpj=11222333000181&grupo=SERRA%20AZUL&usuario=integra&senha=s3nh%40%20%26;"));
}

TEST_F(ManagerServidorTest, TheFakeSwitchesModesAndAnswersTheCertificatesExpiryAndNothingFound)
{
    EXPECT_EQ(cliente.Modo(QStringLiteral("nfe"), {{QStringLiteral("getconfig"), QString()}}),
              QStringLiteral("ModoOperacao=Normal\r\nNumeroAutomatico=0"));
    // The mode set here is kept by the server and shows in the next GetConfig. That argument is
    // written in two ways in this test, and both are understood.
    cliente.Modo(QStringLiteral("nfe"), {{QStringLiteral("Modo"), QStringLiteral("FS-DA")}});
    EXPECT_EQ(servidor.ModoOperacao(), QStringLiteral("FS-DA"));
    EXPECT_TRUE(cliente.Modo(QStringLiteral("nfe"), {{QStringLiteral("GetConfig"), QStringLiteral("1")}})
                    .startsWith(QStringLiteral("ModoOperacao=FS-DA")));
    servidor.DefineVencimentoCertificado(QStringLiteral("31/01/2027 23:59:59"));
    EXPECT_EQ(cliente.Modo(QStringLiteral("nfse"), {{QStringLiteral("GETVENCIMENTOCERTIFICADO"), QString()},
                                                    {QStringLiteral("nomecidade"), QStringLiteral("BIRIGUI")},
                                                    {QStringLiteral("Grupo"), QStringLiteral("SERRA AZUL")}}),
              QStringLiteral("31/01/2027 23:59:59"));

    // Finding nothing has two forms, an empty answer or a sentence saying so, and the client hands
    // over either one untouched. Code that calls it has to recognise both.
    const auto nada = [&] {
        return cliente.Consulta(QStringLiteral("nfe"), kCamposChave, {}, FiltroConsulta({{QStringLiteral("chave"), "0"}}));
    };
    EXPECT_TRUE(nada().isEmpty());
    servidor.RespondeNenhum(true);
    EXPECT_EQ(nada(), QStringLiteral("Nenhum registro foi encontrado"));
}

TEST_F(ManagerServidorTest, InSatModeTheFakeSendsQueriesCancelsAndPrintsCoupons)
{
    servidor.ModoSat(true);
    servidor.AdicionaCupomSat({QStringLiteral("812"), QStringLiteral("CFe3525"), QStringLiteral("4411")});
    EXPECT_EQ(cliente.Post(QStringLiteral("/ManagerAPIWeb/nfce/envia"), {{QStringLiteral("arquivo"), "INCLUIR"}}),
              QStringLiteral("PSAT812|CFe3525|06000|Emitido com sucesso"));
    const QString consulta = QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline");
    // The same query runs before and after the cancellation, so the two answers can be compared
    // field by field.
    const std::vector<ArgumentoManager> porId = {{QStringLiteral("consulta"), QStringLiteral("sat")},
                                                 {QStringLiteral("filtro"), QStringLiteral("idintegracao=812"), true}};
    QStringList campos = cliente.Get(consulta, porId).split(u'|');
    // The indexes below are valid only when the line has all ten fields. Field 0 is the coupon's
    // key, field 2 its code and field 6 the third value given when the coupon was added.
    ASSERT_EQ(campos.size(), 10);
    EXPECT_EQ(campos[0], QStringLiteral("CFe3525"));
    EXPECT_EQ(campos[2], QStringLiteral("06000"));
    EXPECT_EQ(campos[6], QStringLiteral("4411"));
    EXPECT_TRUE(cliente.Get(consulta, {{QStringLiteral("filtro"), QStringLiteral("idintegracao=9"), true}})
                    .contains(QStringLiteral("Nenhum registro foi encontrado")));
    EXPECT_EQ(cliente.Post(QStringLiteral("/ManagerAPIWeb/nfce/cancela"), {{QStringLiteral("chavenota"), "CFe3525"}}),
              QStringLiteral("PCANC|07000|Cupom cancelado com sucesso"));
    // Cancelling changed the stored coupon: its code goes from 06000 to 07000 when it is queried
    // again.
    EXPECT_EQ(cliente.Get(consulta, porId).split(u'|')[2], QStringLiteral("07000"));
    const QString pdf = cliente.ImprimePdf(QStringLiteral("nfce"), {{QStringLiteral("ChaveNota"), "CFe3525"},
                                                                   {QStringLiteral("Url"), QStringLiteral("1")}});
    QFile arquivo(pdf);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << pdf.toStdString();
    EXPECT_EQ(arquivo.readAll(), test::PdfDeTeste(QStringLiteral("SAT")));
}

} // namespace
} // namespace ne::edoc
