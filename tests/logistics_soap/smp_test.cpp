// The SMP client against a loopback SMP service over verified TLS: what an
// insert writes (only the members set, the trip date as given, the lists),
// the SOAP action, the captured request without its token, the answers of
// the three operations in use, and the other nine by their contracts.
#include "logistics/soap/smp.h"

#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"

#include "platform/net/net_error.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace ne::logistics::smp {
namespace {

using net::soap::Object;
using test::CannedReply;
using test::LoopbackService;

QCoreApplication& SmpApp()
{
    static int argc = 1;
    static char name[] = "smp_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QByteArray Envelope(const QByteArray& corpo)
{
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + corpo +
           "</s:Body></s:Envelope>";
}

class SmpTest : public ::testing::Test {
protected:
    SmpTest()
    {
        SmpApp();
        config.autoridades = test::TestPki::Get().caPem;
        config.tempoConexaoMs = 3000;
        config.tempoTotalMs = 3000;
        captura.requisicao = [this](const QByteArray& r) { capturadas << r; };
        cliente = GetISMP(config, QUrl(fake.BaseUrl().toString() + QStringLiteral("/ApisulLog.Integracao.SMP.svc")),
                          captura);
    }
    void Responde(const QByteArray& corpo, int status = 200)
    {
        fake.On("POST", QStringLiteral("/ApisulLog.Integracao.SMP.svc"),
                CannedReply{.status = status, .contentType = "text/xml; charset=utf-8", .body = Envelope(corpo)});
    }
    ConfiguracaoSMP config;
    Captura captura;
    QList<QByteArray> capturadas;
    LoopbackService fake{(SmpApp(), LoopbackService::Transport::Https)};
    std::unique_ptr<ISMP> cliente;
};

TEST_F(SmpTest, AnInsertWritesOnlyWhatWasSetAndReadsTheNewNumber)
{
    Responde("<InsereSMPResponse xmlns=\"http://tempuri.org/\"><InsereSMPResult "
             "xmlns:a=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno\" "
             "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">"
             "<b:MensagensErro/><b:TransacaoOk>true</b:TransacaoOk><a:AnoSMP>2024</a:AnoSMP><a:IdSMP>77</a:IdSMP>"
             "<a:NumeroSMP>1234</a:NumeroSMP></InsereSMPResult></InsereSMPResponse>");
    const ContratoSMP& c = cliente->Contrato();
    Object smp(&c.SMP());
    smp.Set("DataInicioViagem", QStringLiteral("2024-05-10T14:30:00"))
        .Set("IdTipoOperacao", 3)
        .Set("CNPJEmbarcador", QStringLiteral("12345678000190"))
        .Set("CNPJTransportadora", QStringLiteral("98765432000110"))
        .Set("Observacao", QStringLiteral("Romaneio 4890"));
    for (int classificacao : {1, 2, 2}) {
        Object& v = smp.Append("Veiculos");
        v.Set("Placa", QStringLiteral("ABC%1").arg(classificacao)).Set("IdTipoClassificacao", classificacao);
        if (classificacao == 1)
            v.Append("Rastreadores").Set("Numero", QStringLiteral("998877"));
    }
    smp.Append("Motoristas").Set("Nome", QStringLiteral("JOSE")).Set("NumeroDocumento", QStringLiteral("12345678900"));
    const Object r = cliente->InsereSMP(4321, smp);
    EXPECT_TRUE(r.Value("TransacaoOk").toBool());
    EXPECT_EQ(r.Value("NumeroSMP").toInt(), 1234);
    EXPECT_TRUE(r.Items("MensagensSucesso").empty()) << "a missing list reads as empty";

    ASSERT_EQ(fake.Requests().size(), 1);
    const auto& pedido = fake.Requests().front();
    EXPECT_EQ(pedido.headers.value("soapaction"), "\"http://tempuri.org/ISMP/InsereSMP\"");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(pedido.body.constData(), size_t(pedido.body.size())));
    const pugi::xml_node op = doc.child("soap:Envelope").child("soap:Body").child("InsereSMP");
    EXPECT_STREQ(op.attribute("xmlns").value(), "http://tempuri.org/");
    EXPECT_STREQ(op.child_value("token"), "4321");
    QStringList escritos;
    for (pugi::xml_node n : op.child("smp").children())
        escritos << QString::fromUtf8(n.name());
    EXPECT_EQ(escritos, QStringList({"CNPJEmbarcador", "CNPJTransportadora", "DataInicioViagem", "IdTipoOperacao",
                                     "Motoristas", "Observacao", "Veiculos"}));
    const pugi::xml_node smpXml = op.child("smp");
    EXPECT_STREQ(smpXml.child_value("DataInicioViagem"), "2024-05-10T14:30:00");
    EXPECT_STREQ(smpXml.child("DataInicioViagem").attribute("xmlns").value(),
                 "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo");
    int veiculos = 0;
    for (pugi::xml_node v : smpXml.child("Veiculos").children("VeiculoModeloIntegracao")) {
        ++veiculos;
        EXPECT_EQ(bool(v.child("Rastreadores")), veiculos == 1) << "the tracker rides on the tractor";
    }
    EXPECT_EQ(veiculos, 3);
    ASSERT_EQ(capturadas.size(), 1);
    EXPECT_FALSE(capturadas.front().contains("4321")) << "the token never reaches the captured copy";
}

TEST_F(SmpTest, ReadCancelAndTheRefusals)
{
    Responde("<CancelaSMPResponse xmlns=\"http://tempuri.org/\"><CancelaSMPResult "
             "xmlns:a=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno\" "
             "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">"
             "<b:MensagensErro><b:RetornoMensagem><b:Codigo>5</b:Codigo><b:Mensagem>SMP já finalizada</b:Mensagem>"
             "</b:RetornoMensagem></b:MensagensErro><b:TransacaoOk>false</b:TransacaoOk>"
             "<a:SMPCancelada>false</a:SMPCancelada></CancelaSMPResult></CancelaSMPResponse>");
    Object cancela(&cliente->Contrato().CancelaSMP());
    cancela.Set("AnoSMP", 2024).Set("NumeroSMP", 1234);
    const Object r = cliente->CancelaSMP(1, cancela);
    EXPECT_FALSE(r.Value("SMPCancelada").toBool());
    ASSERT_EQ(r.Items("MensagensErro").size(), 1u);
    EXPECT_EQ(r.Items("MensagensErro")[0].Text("Mensagem"), u"SMP já finalizada");
    EXPECT_EQ(fake.Requests().back().headers.value("soapaction"), "\"http://tempuri.org/ISMP/CancelaSMP\"");

    Responde("<BuscaSMPResponse xmlns=\"http://tempuri.org/\"><BuscaSMPResult "
             "xmlns:a=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno\" "
             "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\" "
             "xmlns:m=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo\">"
             "<b:TransacaoOk>true</b:TransacaoOk><a:SMP><m:NumeroSMP>1234</m:NumeroSMP><m:Status>Cancelada</m:Status>"
             "</a:SMP></BuscaSMPResult></BuscaSMPResponse>");
    Object busca(&cliente->Contrato().BuscaSMP());
    busca.Set("NumeroSMP", 1234);
    const Object achada = cliente->BuscaSMP(1, busca);
    ASSERT_NE(achada.ChildOf("SMP"), nullptr);
    EXPECT_EQ(achada.ChildOf("SMP")->Text("Status"), u"Cancelada");

    fake.On("POST", QStringLiteral("/ApisulLog.Integracao.SMP.svc"),
            CannedReply{.status = 500, .contentType = "text/xml",
                        .body = Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>Token inválido"
                                         "</faultstring></s:Fault>")});
    try {
        cliente->BuscaSMP(1, busca);
        ADD_FAILURE() << "a fault came back as an answer";
    } catch (const net::ENetError& e) {
        EXPECT_TRUE(e.Message().contains(u"Token inválido")) << e.Message().toStdString();
    }

    ConfiguracaoSMP padrao;
    padrao.host = QStringLiteral("integracao.apisul.example");
    EXPECT_EQ(EnderecoSMP(padrao).toString(), u"https://integracao.apisul.example/ApisulLog.Integracao.SMP.svc");
}

TEST_F(SmpTest, TheOperationsTheTripFormDoesNotCallSpeakTheirContracts)
{
    // Points added to an SMP: the list under the operation, its items in
    // the model namespace, then the SMP's id.
    Responde("<InserePontoSMPResponse xmlns=\"http://tempuri.org/\"><InserePontoSMPResult "
             "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">"
             "<b:TransacaoOk>true</b:TransacaoOk><b:MensagensSucesso><b:RetornoMensagem><b:Codigo>1</b:Codigo>"
             "<b:Mensagem>Pontos inseridos</b:Mensagem></b:RetornoMensagem></b:MensagensSucesso>"
             "</InserePontoSMPResult></InserePontoSMPResponse>");
    const ContratoSMP& c = cliente->Contrato();
    std::vector<Object> pontos;
    for (const char* cidade : {"CHAPECO", "XANXERE"})
        pontos.emplace_back(&c.Ponto()).Set("Cidade", QString::fromLatin1(cidade));
    const Object inseridos = cliente->InserePontoSMP(7, pontos, 77);
    ASSERT_EQ(inseridos.Items("MensagensSucesso").size(), 1u);
    EXPECT_EQ(inseridos.Items("MensagensSucesso")[0].Text("Mensagem"), u"Pontos inseridos");
    {
        const auto& pedido = fake.Requests().back();
        EXPECT_EQ(pedido.headers.value("soapaction"), "\"http://tempuri.org/ISMP/InserePontoSMP\"");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(pedido.body.constData(), size_t(pedido.body.size())));
        const pugi::xml_node op = doc.child("soap:Envelope").child("soap:Body").child("InserePontoSMP");
        QStringList ordem;
        for (pugi::xml_node n : op.children())
            ordem << QString::fromUtf8(n.name());
        EXPECT_EQ(ordem, QStringList({"token", "listPontoSMP", "idSMP"}));
        EXPECT_STREQ(op.child_value("idSMP"), "77");
        int itens = 0;
        for (pugi::xml_node p : op.child("listPontoSMP").children("SMPPontoModeloIntegracao")) {
            ++itens;
            EXPECT_STREQ(p.attribute("xmlns").value(),
                         "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo");
        }
        EXPECT_EQ(itens, 2);
    }

    // A pre-SMP: its own namespace, the point's cargo of the pre-SMP kind and
    // only what was set.
    Responde("<InserePreSMPResponse xmlns=\"http://tempuri.org/\"><InserePreSMPResult "
             "xmlns:a=\"http://schemas.datacontract.org/2004/07/ApisulLog.Negocio.Integracao.Modelo.Retorno\" "
             "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">"
             "<b:TransacaoOk>true</b:TransacaoOk><a:AnoSMP>2024</a:AnoSMP><a:NumeroSMP>55</a:NumeroSMP>"
             "</InserePreSMPResult></InserePreSMPResponse>");
    Object pre(&c.Tipo("PreSMPModeloIntegracao"));
    pre.Set("CNPJEmbarcador", QStringLiteral("12345678000190"));
    pre.Append("Pontos").Append("Cargas").Set("ValorCarga", QStringLiteral("1500.50"));
    pre.Append("Veiculos").SetNil("Autonomo");
    EXPECT_THROW(pre.Append("Veiculos").Set("IdVeiculo", 1), std::logic_error) << "a pre-SMP vehicle has no id";
    const Object r = cliente->InserePreSMP(7, pre);
    EXPECT_EQ(r.Value("NumeroSMP").toInt(), 55);
    {
        pugi::xml_document doc;
        const QByteArray& corpo = fake.Requests().back().body;
        ASSERT_TRUE(doc.load_buffer(corpo.constData(), size_t(corpo.size())));
        const pugi::xml_node preXml =
            doc.child("soap:Envelope").child("soap:Body").child("InserePreSMP").child("preSMP");
        EXPECT_STREQ(preXml.child("CNPJEmbarcador").attribute("xmlns").value(),
                     "http://schemas.datacontract.org/2004/07/ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP");
        EXPECT_STREQ(preXml.child("Pontos")
                         .child("PreSMPPontoModeloIntegracao")
                         .child("Cargas")
                         .child("PreSMPPontoCargaModeloIntegracao")
                         .child_value("ValorCarga"),
                     "1500.50");
        EXPECT_FALSE(preXml.child("NomeRota")) << "an unset member is not written";
    }

    // A rescheduled point carries the point's members and its state last.
    const net::soap::Type& reprogramado = c.Tipo("SMPPontoReprogramacaoModeloIntegracao");
    ASSERT_FALSE(reprogramado.members.empty());
    EXPECT_EQ(reprogramado.members.front().name, "Apelido");
    EXPECT_EQ(reprogramado.members.back().name, "StatusPonto");

    Responde("<FinalizaSMPResponse xmlns=\"http://tempuri.org/\"><FinalizaSMPResult "
             "xmlns:a=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno\" "
             "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">"
             "<b:TransacaoOk>true</b:TransacaoOk><a:SMPFinalizada>true</a:SMPFinalizada>"
             "</FinalizaSMPResult></FinalizaSMPResponse>");
    Object finaliza(&c.Tipo("FinalizaSMPModeloIntegracao"));
    finaliza.Set("AnoSMP", 2024).Set("NumeroSMP", 1234);
    EXPECT_TRUE(cliente->FinalizaSMP(7, finaliza).Value("SMPFinalizada").toBool());
    EXPECT_EQ(fake.Requests().back().headers.value("soapaction"), "\"http://tempuri.org/ISMP/FinalizaSMP\"");
    EXPECT_THROW(c.Tipo("NaoExiste"), std::logic_error);
}

} // namespace
} // namespace ne::logistics::smp
