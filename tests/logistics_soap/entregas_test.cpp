// The delivery-tracking road on the stand-in against a loopback service over
// verified TLS: the trip of a load list (deliveries per place or client,
// invoices, items, sums with one decimal), what is sent and what the copies
// keep (never the password), the status the answers leave, the refused and
// failed cancels, and the process's regional settings left alone.
#include "logistics/entregas/monitoramento_entregas.h"
#include "logistics/entregas/viagem_romaneio.h"
#include "logistics/soap/sivira.h"

#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"

#include "core/module_roads.h"
#include "platform/data/params.h"
#include "platform/util/format.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace ne::logistics::entregas {
namespace {

using test::CannedReply;
using test::LoopbackService;
using test::ReceivedRequest;

QCoreApplication& EntregasApp()
{
    static int argc = 1;
    static char name[] = "entregas_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const QString kCaminhoSivira = QStringLiteral("/sivirafull/Service.asmx");

CannedReply RetornoSivira(const char* operacao, int id, const QString& mensagem)
{
    const QByteArray op(operacao);
    return CannedReply{.contentType = "text/xml; charset=utf-8",
                       .body = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                               op + "Response xmlns=\"http://sivira.test/\"><" + op + "Result><Id>" +
                               QByteArray::number(id) + "</Id><Mensagem>" + mensagem.toUtf8() +
                               "</Mensagem><Identificador>4890</Identificador></" + op + "Result></" + op +
                               "Response></soap:Body></soap:Envelope>"};
}

pugi::xml_node Filho(pugi::xml_node no, const char* nome) { return no.child(nome); }

class EntregasTest : public ::testing::Test {
protected:
    EntregasTest()
    {
        EntregasApp();
        config.namespaceServico = "http://sivira.test/";
        config.autoridades = test::TestPki::Get().caPem;
        config.tempoConexaoMs = 3000;
        config.tempoTotalMs = 3000;
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', UTILIZA_MONITORAMENTO_VIAGEM = 1, "
                            "WEB_SERVICE_URL = :URL, WEB_SERVICE_USUARIO = 'frigo.login', WEB_SERVICE_SENHA = 'Pw#4890', "
                            "CODIGO_CANCELAMENTO = '12', TIPO_MONITORAMENTO = 'RESFRIADO', TEMPERATURA_MINIMA = 0, "
                            "TEMPERATURA_MAXIMA = 7 WHERE CODIGO_EMPRESA = 1"),
             test::Valores({{"URL", fake.BaseUrl().toString() + kCaminhoSivira}}));
        Exec("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, PLACA_VEICULO, "
             "SEQUENCIAL_TRANSPORTADORA, CODIGO_MOTORISTA, ID_REGIAO_VENDA, POSSUI_ROMANEIO_TRANSBORDO, "
             "STATUS_MONITORAMENTO) VALUES (4890, 1, 'ABC1D23', 1, 7101, 1, 0, 'P')");
        // Place 7101 of client 7101; client 7102 twice without a place; client
        // 7101 once more without place and without a sales representative.
        Pedido(48901, 7101, 7101, 1, 1);
        Pedido(48902, 7102, 0, 1, 2);
        Pedido(48903, 7102, 0, 1, 2);
        Pedido(48904, 7101, 0, 0, 3);
        Nota(48901, 48901, "I", 1000.5, 200.02);
        Nota(48902, 48902, "I", 1000.0, 200.0);
        Nota(48903, 48903, "I", 234.56, 150.04);
        Nota(48904, 48904, "I", 10, 1);
        Nota(48905, 48901, "G", 99, 9);  // not authorised: not part of the trip
        Item(489011, 48901, 521, 80, 1440.5);
        Item(489012, 48901, 522, 32, 570.0);
        Item(489021, 48902, 521, 10, 180.0);
        Item(489031, 48903, 522, 5, 90.0);
    }
    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    QVariant Valor(const QString& sql)
    {
        data::Params nenhum;
        const auto l = standIn.Db().SelectRow(sql, nenhum);
        return l.empty() ? QVariant() : l.front();
    }
    // A place or a sales representative of 0 is left empty.
    void Pedido(int pedido, int cliente, int local, int representante, int ordem)
    {
        const auto ouNulo = [](int v) { return v ? QVariant(v) : QVariant(QMetaType(QMetaType::Int)); };
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                            "SEQUENCIAL_ROMANEIO, ID_LOCAL_ENTREGA, CODIGO_REPRESENTANTE, ORDEM_CARREGAMENTO, "
                            "DATA_ENTREGA) VALUES (:PEDIDO, 1, :CLIENTE, 4890, :LOCAL, :REPRESENTANTE, :ORDEM, "
                            "TO_DATE(:ENTREGA, 'DD/MM/YYYY HH24:MI'))"),
             test::Valores({{"PEDIDO", pedido},
                            {"CLIENTE", cliente},
                            {"LOCAL", ouNulo(local)},
                            {"REPRESENTANTE", ouNulo(representante)},
                            {"ORDEM", ordem},
                            {"ENTREGA", QStringLiteral("07/05/2024 %1:00").arg(8 + ordem)}}));
    }
    void Nota(int nota, int pedido, const char* situacao, double valor, double peso)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("VALOR")).SetValue(valor);
        p.CreateParam(data::ftFloat, QStringLiteral("PESO")).SetValue(peso);
        p.CreateParam(data::ftFloat, QStringLiteral("PESO_LIQUIDO")).SetValue(peso);
        p.CreateParam(data::ftInteger, QStringLiteral("NOTA")).SetValue(nota);
        p.CreateParam(data::ftInteger, QStringLiteral("NUMERO")).SetValue(nota);
        p.CreateParam(data::ftInteger, QStringLiteral("PEDIDO")).SetValue(pedido);
        p.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetValue(QString::fromLatin1(situacao));
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                            "NOTA_SAIDA, SERIE, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, SITUACAO, "
                                            "VALOR_TOTAL, PESO_BRUTO, PESO_LIQUIDO) VALUES (:NOTA, 1, :NUMERO, '1', 4890, "
                                            ":PEDIDO, :SITUACAO, :VALOR, :PESO, :PESO_LIQUIDO)"),
                             p);
    }
    void Item(int item, int nota, int produto, double quantidade, double peso)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("Q")).SetValue(quantidade);
        p.CreateParam(data::ftFloat, QStringLiteral("P")).SetValue(peso);
        p.CreateParam(data::ftInteger, QStringLiteral("ITEM")).SetValue(item);
        p.CreateParam(data::ftInteger, QStringLiteral("NOTA")).SetValue(nota);
        p.CreateParam(data::ftInteger, QStringLiteral("PRODUTO")).SetValue(produto);
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA_PRODUTO, "
                                            "SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, "
                                            "VALOR_UNITARIO, CODIGO_UNIDADE_MEDIDA) VALUES (:ITEM, :NOTA, :PRODUTO, :Q, :P, "
                                            "2.5, 'KG')"),
                             p);
    }
    void Responde(const char* operacao, int id, const QString& mensagem)
    {
        const QByteArray op(operacao);
        fake.On("POST", kCaminhoSivira, [this, op, id, mensagem](const ReceivedRequest&) {
            // Whatever runs on the thread during a send formats as always.
            separadorDuranteEnvio = FormatFloat(u"0.0", 1.5);
            return RetornoSivira(op.constData(), id, mensagem);
        });
    }
    EnvioMonitoramento Envia() { return EnviarMonitoramentoViagem(standIn.Db(), 1, 4890, true, config); }

    test::StandInDb standIn;
    LoopbackService fake{(EntregasApp(), LoopbackService::Transport::Https)};
    sivira::ConfiguracaoSivira config;
    QString separadorDuranteEnvio;
};

TEST_F(EntregasTest, TheTripHasADeliveryPerPlaceOrClientWithItsInvoicesAndSums)
{
    const sivira::ContratoSivira contrato("http://sivira.test/");
    net::soap::Object viagem = contrato.Novo(contrato.Viagem());
    CarregarViagemRomaneio(standIn.Db(), contrato, viagem, 4890);
    EXPECT_EQ(viagem.Text("Identificador"), u"4890");
    EXPECT_EQ(viagem.Text("CNPJUnidade"), u"11.222.333/0001-81");
    EXPECT_EQ(viagem.Text("Origem"), u" ");
    EXPECT_EQ(viagem.Text("Motorista"), u"JOÃO CARLOS MOTORISTA");
    EXPECT_EQ(viagem.Text("Peso"), u"0") << "no weighing";
    EXPECT_EQ(viagem.Text("Valor"), u"2235.1") << "1000.50 + 1234.56, the unrepresented order's invoice left out";
    const auto& entregas = viagem.Items("Entregas");
    ASSERT_EQ(entregas.size(), 3u);
    EXPECT_EQ(entregas[0].Text("Codigo"), u"VV-GASPAR") << "the delivery place's own code";
    EXPECT_EQ(entregas[0].Text("Latitude"), u"-26.9311");
    EXPECT_EQ(entregas[0].Text("Endereco"), u"Rodovia BR-470 Km 52 S/N");
    EXPECT_EQ(entregas[1].Text("Codigo"), u"44.555.666/0001-81") << "a client without a place goes by its CNPJ";
    EXPECT_EQ(entregas[1].Text("Latitude"), u"0") << "no coordinates";
    ASSERT_EQ(entregas[1].Items("NotasFiscais").size(), 2u) << "two orders of one client make one delivery";
    EXPECT_EQ(entregas[1].Text("Valor"), u"1234.6");
    EXPECT_EQ(entregas[1].Text("Peso"), u"350.0");
    EXPECT_TRUE(entregas[2].Specified("NotasFiscais"));
    EXPECT_TRUE(entregas[2].Items("NotasFiscais").empty()) << "an order without a representative gives no invoice";
    EXPECT_EQ(entregas[2].Text("Valor"), u"0.0");
    for (const auto& e : entregas)
        EXPECT_EQ(e.Text("EstimativaInicio"), u"2024-05-07T11:00:00.000Z") << "the latest of the whole trip";
    EXPECT_EQ(viagem.Text("EstimativaInicio"), u"2024-05-07T11:00:00.000Z");

    const auto& notas = entregas[0].Items("NotasFiscais");
    ASSERT_EQ(notas.size(), 1u) << "the invoice in state G is not part of the trip";
    EXPECT_EQ(notas[0].Text("Numero"), u"48901");
    EXPECT_EQ(notas[0].Text("TipoOperacao"), u"E");
    EXPECT_EQ(notas[0].Text("EstimativaInicio"), u"2024-05-07T09:00:00.000Z");
    const auto& itens = notas[0].Items("Itens");
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].Value("Sequencia").toInt(), 1);
    EXPECT_EQ(itens[1].Value("Sequencia").toInt(), 2);
    EXPECT_EQ(itens[0].Text("PesoUnitario"), u"1440.5");
    EXPECT_EQ(itens[0].Text("Unidade"), u"QUILOGRAMA");
    EXPECT_EQ(itens[0].Text("FabricadoEm"), u"1899-12-30T00:00:00.000Z") << "no batches";
    EXPECT_EQ(itens[0].Value("DiasValidade").toInt(), 0);

    net::soap::Object vazia = contrato.Novo(contrato.Viagem());
    CarregarViagemRomaneio(standIn.Db(), contrato, vazia, 999999);
    EXPECT_FALSE(vazia.Specified("Identificador"));
    EXPECT_FALSE(vazia.Specified("Entregas"));
}

TEST_F(EntregasTest, AMasterLoadListTakesOnlyTheLoadListsCarriedOverToIt)
{
    Exec("UPDATE VORNA_VEN.ROMANEIO SET POSSUI_ROMANEIO_TRANSBORDO = 1 WHERE SEQUENCIAL_ROMANEIO = 4890");
    Exec("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, ID_REGIAO_VENDA, TRANSBORDO_CARGA, "
         "SEQUENCIAL_ROMANEIO_MESTRE) VALUES (4891, 1, 1, 1, 4890)");
    Exec("UPDATE VORNA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 4891 WHERE SEQUENCIAL_PEDIDO = 48901");
    Exec("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 4891 WHERE SEQUENCIAL_PEDIDO = 48901");
    const sivira::ContratoSivira contrato("http://sivira.test/");
    net::soap::Object viagem = contrato.Novo(contrato.Viagem());
    CarregarViagemRomaneio(standIn.Db(), contrato, viagem, 4890);
    ASSERT_EQ(viagem.Items("Entregas").size(), 1u);
    EXPECT_EQ(viagem.Items("Entregas")[0].Items("NotasFiscais")[0].Text("Numero"), u"48901");
}

TEST_F(EntregasTest, AnAcceptedTripIsStoredWithBothCopiesAndNoPassword)
{
    Responde("ImportarViagem", 1234, QStringLiteral("Viagem importada"));
    const EnvioMonitoramento r = Envia();
    EXPECT_EQ(r.protocolo, 1234);
    EXPECT_TRUE(r.mensagem.startsWith(u"1234 - Viagem importada")) << r.mensagem.toStdString();
    EXPECT_EQ(separadorDuranteEnvio, u"1,5") << "the send leaves the process's regional settings alone";
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');

    ASSERT_EQ(fake.Requests().size(), 1);
    const ReceivedRequest& pedido = fake.Requests().front();
    EXPECT_EQ(pedido.headers.value("soapaction"), "\"http://sivira.test//ImportarViagem\"");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(pedido.body.constData(), size_t(pedido.body.size())));
    const pugi::xml_node op = doc.child("soap:Envelope").child("soap:Body").child("ImportarViagem");
    EXPECT_STREQ(op.attribute("xmlns").value(), "http://sivira.test/");
    EXPECT_STREQ(op.child_value("Login"), "frigo.login");
    EXPECT_STREQ(op.child_value("Senha"), "Pw#4890") << "the service gets the password";
    const pugi::xml_node viagem = Filho(op, "Viagem");
    EXPECT_STREQ(viagem.child("InicioCarregamento").attribute("xsi:nil").value(), "true");
    EXPECT_STREQ(viagem.child_value("QtdCaixas"), "0");
    EXPECT_STREQ(viagem.child_value("PossuiOrdemEspecial"), "false");
    EXPECT_FALSE(viagem.child("NumeroOrdemCarregamento")) << "never set: not written";
    const pugi::xml_node segunda = viagem.child("Entregas").child("Entrega").next_sibling("Entrega");
    EXPECT_STREQ(segunda.child_value("Valor"), "1234.6");
    EXPECT_STREQ(segunda.child_value("Peso"), "350.0");
    EXPECT_EQ(std::distance(segunda.child("NotasFiscais").children("NotaFiscal").begin(),
                            segunda.child("NotasFiscais").children("NotaFiscal").end()),
              2);

    EXPECT_EQ(Valor("SELECT STATUS_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString(),
              u"A");
    EXPECT_EQ(Valor("SELECT PROTOCOLO_ENVIO_MONI FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toInt(), 1234);
    EXPECT_FALSE(Valor("SELECT DATA_ENVIO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").isNull());
    EXPECT_EQ(Valor("SELECT USUARIO_ENVIO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890"),
              Valor("SELECT USER FROM DUAL"));

    const QString envio =
        Valor("SELECT XML_ENVIO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString();
    EXPECT_EQ(envio, r.xmlEnvio);
    EXPECT_FALSE(envio.contains(u"Pw#4890"));
    pugi::xml_document copia;
    const QByteArray envioUtf8 = envio.toUtf8();
    ASSERT_TRUE(copia.load_buffer(envioUtf8.constData(), size_t(envioUtf8.size())));
    const pugi::xml_node opCopia = copia.child("soap:Envelope").child("soap:Body").child("ImportarViagem");
    EXPECT_STREQ(opCopia.attribute("xmlns").value(), (fake.BaseUrl().toString() + kCaminhoSivira).toUtf8().constData());
    EXPECT_STREQ(opCopia.child_value("Login"), "frigo.login");
    EXPECT_TRUE(opCopia.child("Senha"));
    EXPECT_STREQ(opCopia.child_value("Senha"), "");
    const pugi::xml_node viagemCopia = opCopia.child("Viagem");
    EXPECT_TRUE(viagemCopia.child("NumeroOrdemCarregamento")) << "the copy writes every member";
    EXPECT_STREQ(viagemCopia.child_value("InicioCarregamento"), "");
    EXPECT_STREQ(viagemCopia.child_value("PossuiOrdemEspecial"), "False");
    EXPECT_STREQ(viagemCopia.child("Entregas").child("Entrega").next_sibling("Entrega").child_value("Valor"), "1234.6");

    const QString retorno =
        Valor("SELECT XML_RETORNO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString();
    pugi::xml_document copiaRetorno;
    const QByteArray retornoUtf8 = retorno.toUtf8();
    ASSERT_TRUE(copiaRetorno.load_buffer(retornoUtf8.constData(), size_t(retornoUtf8.size())));
    const pugi::xml_node dentro = copiaRetorno.child("soap:Envelope")
                                      .child("soap:Body")
                                      .child("ImportarViagemResponse")
                                      .child("ImportarViagemResponse");
    QStringList membros;
    for (pugi::xml_node n : dentro.children())
        membros << QString::fromUtf8(n.name());
    EXPECT_EQ(membros, QStringList({"Id", "Mensagem", "Identificador"}));
    EXPECT_STREQ(dentro.child_value("Id"), "1234");
}

TEST_F(EntregasTest, AnUnacceptedTripStaysPendingWithItsCopies)
{
    Exec("UPDATE VORNA_VEN.ROMANEIO SET PROTOCOLO_ENVIO_MONI = 77, USUARIO_ENVIO_MONITORAMENTO = 'X' "
         "WHERE SEQUENCIAL_ROMANEIO = 4890");
    Responde("ImportarViagem", 0, QStringLiteral("Placa não cadastrada"));
    const EnvioMonitoramento r = Envia();
    EXPECT_EQ(r.protocolo, 0);
    EXPECT_EQ(r.mensagem, u"0 - Placa não cadastrada");
    EXPECT_EQ(Valor("SELECT STATUS_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString(),
              u"P");
    EXPECT_TRUE(Valor("SELECT PROTOCOLO_ENVIO_MONI FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").isNull());
    EXPECT_TRUE(
        Valor("SELECT USUARIO_ENVIO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").isNull());
    EXPECT_FALSE(
        Valor("SELECT XML_RETORNO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").isNull());
}

TEST_F(EntregasTest, SettingsAndFailuresChangeNothing)
{
    Responde("ImportarViagem", 1234, QStringLiteral("ok"));
    Exec("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 1");
    EnvioMonitoramento r = Envia();
    EXPECT_TRUE(r.mensagem.isEmpty());
    EXPECT_EQ(r.protocolo, -1);
    const CancelamentoMonitoramento c =
        CancelarMonitoramentoViagem(standIn.Db(), 1234, QStringLiteral("4890"), QString(), 1, true, config);
    EXPECT_TRUE(c.mensagem.isEmpty());
    EXPECT_EQ(c.id, -1);

    Exec("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', WEB_SERVICE_USUARIO = NULL WHERE CODIGO_EMPRESA = 1");
    r = Envia();
    EXPECT_EQ(r.mensagem, u"O Usuário do webservice não está parametrizado!");
    EXPECT_TRUE(r.xmlEnvio.isEmpty());
    EXPECT_TRUE(fake.Requests().isEmpty());

    Exec("UPDATE VORNA_VEN.PARAMETROS SET WEB_SERVICE_USUARIO = 'frigo.login' WHERE CODIGO_EMPRESA = 1");
    const std::pair<CannedReply, const char*> falhas[] = {
        {CannedReply{.status = 500,
                     .contentType = "text/xml",
                     .body = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Login inválido</faultstring>"
                             "</soap:Fault></soap:Body></soap:Envelope>"},
         "Login inválido"},
        {CannedReply{.status = 502, .contentType = "text/html", .body = "<html>gateway</html>"}, "HTTP 502"},
        {CannedReply{.contentType = "text/plain", .body = "ok"}, "não é a esperada"},
    };
    for (const auto& [resposta, trecho] : falhas) {
        SCOPED_TRACE(trecho);
        fake.On("POST", kCaminhoSivira, [resposta = resposta](const ReceivedRequest&) { return resposta; });
        r = Envia();
        EXPECT_TRUE(r.mensagem.startsWith(u"Falha no envio do XML. Erro: ")) << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(QString::fromUtf8(trecho))) << r.mensagem.toStdString();
        EXPECT_FALSE(r.mensagem.contains(u"Pw#4890"));
        EXPECT_EQ(r.protocolo, -1);
        EXPECT_FALSE(r.xmlEnvio.isEmpty()) << "the request copy made before the call stays";
        EXPECT_TRUE(
            Valor("SELECT XML_ENVIO_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").isNull());
    }
    // A closed port and a service that never answers end the same way.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET WEB_SERVICE_URL = :URL WHERE CODIGO_EMPRESA = 1"),
         test::Valores({{"URL", QStringLiteral("https://127.0.0.1:%1/sivirafull/Service.asmx")
                                    .arg(LoopbackService::ClosedPort())}}));
    EXPECT_TRUE(Envia().mensagem.startsWith(u"Falha no envio do XML. Erro: "));
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET WEB_SERVICE_URL = :URL WHERE CODIGO_EMPRESA = 1"),
         test::Valores({{"URL", fake.BaseUrl().toString() + kCaminhoSivira}}));
    fake.On("POST", kCaminhoSivira, [](const ReceivedRequest&) { return CannedReply{.hang = true}; });
    config.tempoTotalMs = 500;
    EXPECT_TRUE(Envia().mensagem.startsWith(u"Falha no envio do XML. Erro: "));
    EXPECT_EQ(Valor("SELECT STATUS_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString(),
              u"P");
}

TEST_F(EntregasTest, OnlyAConfirmedCancelMarksTheLoadList)
{
    Exec("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 1234 "
         "WHERE SEQUENCIAL_ROMANEIO = 4890");
    Responde("CancelarViagem", 0, QStringLiteral("Viagem em andamento"));
    CancelamentoMonitoramento c =
        CancelarMonitoramentoViagem(standIn.Db(), 1234, QStringLiteral("4890"), QString(), 1, true, config);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.mensagem, u"0 - Viagem em andamento");
    EXPECT_EQ(Valor("SELECT STATUS_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString(),
              u"A")
        << "a refused cancel leaves the live trip accepted, so nobody resends it";
    ASSERT_EQ(fake.Requests().size(), 1);
    const QByteArray& corpo = fake.Requests().front().body;
    EXPECT_EQ(fake.Requests().front().headers.value("soapaction"), "\"http://sivira.test//CancelarViagem\"");
    EXPECT_TRUE(corpo.contains("<IdViagem>1234</IdViagem>"));
    EXPECT_TRUE(corpo.contains("<Anomalia>12</Anomalia>"));

    c = CancelarMonitoramentoViagem(standIn.Db(), 1234, QStringLiteral("48x0"), QString(), 1, true, config);
    EXPECT_TRUE(c.mensagem.startsWith(u"Falha no envio do XML. Erro: ")) << c.mensagem.toStdString();
    EXPECT_EQ(fake.Requests().size(), 1) << "an identifier that is not a load list is refused before the service";

    Responde("CancelarViagem", 1234, QStringLiteral("Viagem cancelada"));
    c = CancelarMonitoramentoViagem(standIn.Db(), 1234, QStringLiteral("4890"), QString(), 1, true, config);
    EXPECT_EQ(c.id, 1234);
    EXPECT_EQ(Valor("SELECT STATUS_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString(),
              u"C");
    EXPECT_FALSE(Valor("SELECT DATA_CANCELAMENTO_MONI FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").isNull());
    EXPECT_EQ(Valor("SELECT PROTOCOLO_ENVIO_MONI FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toInt(), 1234);
}

TEST_F(EntregasTest, TheModulesRoadSendsWithTheInstallationsSettings)
{
    // Without the test authority the installation's road refuses the fake's
    // certificate: the check is never skipped.
    Responde("ImportarViagem", 1234, QStringLiteral("ok"));
    const auto r = core::Road<core::IMonitoramentoEntregas>::Get().Envia(1, 4890);
    EXPECT_TRUE(r.mensagem.startsWith(u"Falha no envio do XML. Erro: ")) << r.mensagem.toStdString();
    EXPECT_EQ(Valor("SELECT STATUS_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 4890").toString(),
              u"P");
}

TEST_F(EntregasTest, TheOperationsTheModuleDoesNotCallSpeakTheirContracts)
{
    const auto cliente = sivira::GetSiviraFullWebServiceSoap(config, QUrl(fake.BaseUrl().toString() + kCaminhoSivira));
    const sivira::ContratoSivira& contrato = cliente->Contrato();
    EXPECT_EQ(sivira::OperacoesSivira().size(), 27);
    for (const QByteArray& operacao : sivira::OperacoesSivira()) {
        const net::soap::Type& pedido = contrato.Pedido(operacao);
        ASSERT_GE(pedido.members.size(), 2u) << operacao.constData();
        EXPECT_EQ(pedido.members[0].name, "Login");
        EXPECT_EQ(pedido.members[1].name, "Senha");
        EXPECT_EQ(contrato.Resposta(operacao).members.empty(), operacao == "GravarLog") << operacao.constData();
    }

    // A driver: the required members always written, the dates nil, the
    // texts only when set; the answer a Retorno.
    fake.On("POST", kCaminhoSivira, [](const ReceivedRequest&) {
        return RetornoSivira("ImportarMotorista", 31, QStringLiteral("Motorista importado"));
    });
    net::soap::Object pedido = contrato.Novo(contrato.Pedido("ImportarMotorista"));
    pedido.Set("Login", QStringLiteral("frigo.login")).Set("Senha", QStringLiteral("Pw#4890"));
    pedido.Child("Motorista") = contrato.Novo(contrato.Tipo("Motorista"));
    pedido.Child("Motorista").Set("Nome", QStringLiteral("JOSE DA SILVA"));
    const net::soap::Object resposta = cliente->Executar(pedido);
    ASSERT_NE(resposta.ChildOf("ImportarMotoristaResult"), nullptr);
    EXPECT_EQ(resposta.ChildOf("ImportarMotoristaResult")->Value("Id").toInt(), 31);
    ASSERT_EQ(fake.Requests().size(), 1);
    EXPECT_EQ(fake.Requests().front().headers.value("soapaction"), "\"http://sivira.test//ImportarMotorista\"");
    pugi::xml_document doc;
    const QByteArray& corpo = fake.Requests().front().body;
    ASSERT_TRUE(doc.load_buffer(corpo.constData(), size_t(corpo.size())));
    const pugi::xml_node motorista =
        doc.child("soap:Envelope").child("soap:Body").child("ImportarMotorista").child("Motorista");
    EXPECT_STREQ(motorista.child_value("Nome"), "JOSE DA SILVA");
    EXPECT_STREQ(motorista.child_value("Ativo"), "false");
    EXPECT_STREQ(motorista.child_value("TempoServico"), "0");
    EXPECT_STREQ(motorista.child("DataAdmissao").attribute("xsi:nil").value(), "true");
    EXPECT_FALSE(motorista.child("Apelido")) << "a text never set is not written";

    // A list answer: the returned invoices' items under the answer.
    fake.On("POST", kCaminhoSivira, [](const ReceivedRequest&) {
        return CannedReply{
            .contentType = "text/xml; charset=utf-8",
            .body = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                    "<RetornarViagemDevolucaoResponse xmlns=\"http://sivira.test/\"><RetornarViagemDevolucaoResult>"
                    "<RetornoDevolucao><NumeroNF>4711</NumeroNF><ItensDevolvidos><ItemDevolucao><Codigo>P-1</Codigo>"
                    "</ItemDevolucao></ItensDevolvidos></RetornoDevolucao></RetornarViagemDevolucaoResult>"
                    "</RetornarViagemDevolucaoResponse></soap:Body></soap:Envelope>"};
    });
    net::soap::Object devolucoes = contrato.Novo(contrato.Pedido("RetornarViagemDevolucao"));
    devolucoes.Set("CNPJEmissor", QStringLiteral("12345678000190"));
    const net::soap::Object lidas = cliente->Executar(devolucoes);
    ASSERT_EQ(lidas.Items("RetornarViagemDevolucaoResult").size(), 1u);
    const net::soap::Object& devolucao = lidas.Items("RetornarViagemDevolucaoResult")[0];
    EXPECT_EQ(devolucao.Text("NumeroNF"), u"4711");
    ASSERT_EQ(devolucao.Items("ItensDevolvidos").size(), 1u);
    EXPECT_EQ(devolucao.Items("ItensDevolvidos")[0].Text("Codigo"), u"P-1");

    // A request of another contract is refused before anything is sent.
    const auto antes = fake.Requests().size();
    EXPECT_THROW(cliente->Executar(net::soap::Object(&contrato.Tipo("Pessoa"))), std::logic_error);
    EXPECT_EQ(fake.Requests().size(), antes);

    // The plain-HTTP interfaces: eleven operations, parameters by name.
    ASSERT_EQ(sivira::OperacoesHttpSivira().size(), 11);
    const sivira::OperacaoHttpSivira& status = sivira::OperacoesHttpSivira()[8];
    EXPECT_EQ(status.nome, "RetornarStatusVeiculo");
    EXPECT_EQ(status.parametros, (QList<QByteArray>{"Login", "Senha", "Placa"}));
    EXPECT_EQ(status.resposta, "StatusVeiculo");
}

} // namespace
} // namespace ne::logistics::entregas
