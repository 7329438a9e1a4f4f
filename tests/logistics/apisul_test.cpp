// ApisulLog (layout "A") through the trip form against a loopback SMP
// service over verified TLS: the SMP an insert sends (only what is set, the
// trip start as given, tractor and trailers, the company as the origin
// point), what the load list keeps, the search that frees a cancelled SMP,
// the cancel, and log rows without the service's token.
#include "monitoramento_fixture.h"

#include <pugixml.hpp>

namespace ne::logistics {
namespace {

using test::CannedReply;
using test::LoopbackService;
using test::ReceivedRequest;

const QString kCaminhoSmp = QStringLiteral("/ApisulLog.Integracao.SMP.svc");

// Wraps an answer in the SOAP envelope under names built from the operation: "BuscaSMP" gives
// BuscaSMPResponse around BuscaSMPResult. The prefixes a, b and m are declared here, so the tests'
// answers can use them freely. The body goes in as it is, without escaping, and has to be
// well-formed XML.
QByteArray RespostaSmp(const char* operacao, const QByteArray& corpo)
{
    const QByteArray op(operacao);
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op +
           "Response xmlns=\"http://tempuri.org/\"><" + op +
           "Result xmlns:a=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno\" "
           "xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\" "
           "xmlns:m=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo\">" +
           corpo + "</" + op + "Result></" + op + "Response></s:Body></s:Envelope>";
}

// Sets up the load list 7401 for layout "A" and a loopback service that answers from respostas. A
// test fills in the answer of an operation, clicks a button of the form and then looks at the
// memo, the database, the log and the requests received.
class ApisulTest : public testing::MonitoramentoTest {
protected:
    ApisulTest()
    {
        // Members are built before the constructor's body, so the service already has its port and
        // the address can be handed over before a form is made.
        qputenv("NE_SMP_HOST", QStringLiteral("127.0.0.1:%1").arg(smp.BaseUrl().port()).toUtf8());
        // The service's certificate comes from the test authority, which the client has to know
        // for the verified connection to succeed.
        qputenv("NE_SMP_CA_BUNDLE", ne::test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_SMP_TEMPO_LIMITE_MS", "3000");
        // The password and the token are distinctive texts, so the tests can search the log for
        // them.
        Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET USUARIO = 'apisul', SENHA = 'segredo', TOKEN = '4321' "
                            "WHERE ID_INTEGRACAO_API = 544"));
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'A', "
                            "CNPJ_EMBARCADOR_APISULLOG = '11222333000181' WHERE CODIGO_EMPRESA = 1"));
        // The trip start is spread over two columns: the day from DATA_SAIDA and only the time
        // from HORARIO_SAIDA, whose own day, 01/01/2000, must not reach the service. The trailers'
        // plates are written once with a hyphen and once with a space to show that both are
        // removed.
        Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET DATA_SAIDA = TO_DATE('10/05/2024', 'DD/MM/YYYY'), "
                            "HORARIO_SAIDA = TO_DATE('01/01/2000 14:30:00', 'DD/MM/YYYY HH24:MI:SS'), "
                            "ID_TIPO_OPERACAO_TRANSP = 1, PLACA_CARRETA = 'MKD-1C22', PLACA_CARRETA2 = 'MKD 1C23', "
                            "OBSERVACOES = 'Carga resfriada', STATUS_MONITORAMENTO = '0' WHERE SEQUENCIAL_ROMANEIO = 7401"));
        // The map is read when a request arrives, so a test can change the answer between two
        // clicks on the same form.
        smp.On("POST", kCaminhoSmp, [this](const ReceivedRequest& r) {
            const QByteArray acao = r.headers.value("soapaction");
            for (auto it = respostas.begin(); it != respostas.end(); ++it)
                if (acao.endsWith(it.key() + "\""))
                    return CannedReply{.contentType = "text/xml; charset=utf-8",
                                       .body = RespostaSmp(it.key().constData(), it.value())};
            // An operation the test gave no answer for fails with a 500, so an unexpected call
            // cannot pass for a success.
            return CannedReply{.status = 500, .contentType = "text/plain", .body = "sem resposta"};
        });
    }
    ~ApisulTest() override
    {
        // The environment belongs to the whole process; a later test would otherwise inherit the
        // address of a service that is gone.
        qunsetenv("NE_SMP_HOST");
        qunsetenv("NE_SMP_CA_BUNDLE");
        qunsetenv("NE_SMP_TEMPO_LIMITE_MS");
    }
    // Reads the column from the database and not from the form, so it shows what was really
    // stored. A NULL comes back as an empty text, which is how the tests recognise a freed load
    // list.
    QString IdSmp()
    {
        return Scalar(QStringLiteral("SELECT ID_INTEGRACAO_APISUL FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7401"))
            .toString();
    }
    QStringList Linhas(TF_IntegracaoMonitoramentoViagens& f) { return f.memoRetorno->Lines(); }

    // From operation name to the XML inside its result. Declared before smp and so destroyed after
    // it, because the service's handler reads this map.
    QHash<QByteArray, QByteArray> respostas;
    LoopbackService smp{LoopbackService::Transport::Https};
};

// An accepted insert with number and year but no MensagensSucesso block.
const QByteArray kInsereOk = "<b:MensagensErro/><b:TransacaoOk>true</b:TransacaoOk><a:AnoSMP>2024</a:AnoSMP>"
                             "<a:IdSMP>77</a:IdSMP><a:NumeroSMP>1234</a:NumeroSMP>";

TEST_F(ApisulTest, TheSendInsertsTheSmpOfTheLoadListAndKeepsItsNumber)
{
    // Success and warning messages come in one answer, and the checks below want both in the memo.
    // A warning does not stop the SMP from being kept.
    respostas["InsereSMP"] = "<b:MensagensErro/><b:TransacaoOk>true</b:TransacaoOk>"
                             "<b:MensagensAviso><b:RetornoMensagem><b:Codigo>9</b:Codigo><b:Mensagem>Sem rota</b:Mensagem>"
                             "</b:RetornoMensagem></b:MensagensAviso><b:MensagensSucesso><b:RetornoMensagem>"
                             "<b:Codigo>1</b:Codigo><b:Mensagem>SMP gerada</b:Mensagem></b:RetornoMensagem>"
                             "</b:MensagensSucesso><a:AnoSMP>2024</a:AnoSMP><a:NumeroSMP>1234</a:NumeroSMP>";
    auto form = Form();
    form->btn_EnviaClick();
    // The stored text is NumeroSMP, a slash and AnoSMP; the search later needs both halves.
    EXPECT_EQ(IdSmp(), u"1234/2024");
    EXPECT_EQ(Estado(), u"7");
    const QStringList linhas = Linhas(*form);
    EXPECT_TRUE(linhas.contains(u"Enviando Romaneio:7401")) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.contains(u"Código: 1 - SMP gerada"));
    EXPECT_TRUE(linhas.contains(u"Código: 9 - Sem rota"));
    EXPECT_EQ(linhas.last(), u"SMP Inserido");

    // Must stop the test here, since taking the front of an empty list is undefined.
    ASSERT_EQ(smp.Requests().size(), 1);
    const ReceivedRequest& pedido = smp.Requests().front();
    EXPECT_EQ(pedido.headers.value("soapaction"), "\"http://tempuri.org/ISMP/InsereSMP\"");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(pedido.body.constData(), size_t(pedido.body.size())));
    // pugixml knows no namespaces and compares names with their prefix, so "soap:" must be exactly
    // what the request writes. A missing child gives an empty node, not a crash, and shows up as a
    // wrong value in the checks below.
    const pugi::xml_node op = doc.child("soap:Envelope").child("soap:Body").child("InsereSMP");
    EXPECT_STREQ(op.child_value("token"), "4321");
    const pugi::xml_node s = op.child("smp");
    QStringList escritos;
    for (pugi::xml_node n : s.children())
        escritos << QString::fromUtf8(n.name());
    // The whole list of names is compared, in order, so an extra element fails as surely as a
    // missing one. This is what proves that unset fields are left out and not sent empty.
    EXPECT_EQ(escritos, QStringList({"CNPJEmbarcador", "CNPJTransportadora", "DataInicioViagem", "IdTipoOperacao",
                                     "Motoristas", "Observacao", "Pontos", "Veiculos"}));
    EXPECT_STREQ(s.child_value("DataInicioViagem"), "2024-05-10T14:30:00");
    // The load list holds 1 in ID_TIPO_OPERACAO_TRANSP and the request carries 3, so the stored
    // key is translated and not passed on.
    EXPECT_STREQ(s.child_value("IdTipoOperacao"), "3");
    QStringList veiculos;
    for (pugi::xml_node v : s.child("Veiculos").children("VeiculoModeloIntegracao"))
        veiculos << QString::fromUtf8(v.child_value("Placa")) + u'/' + QString::fromUtf8(v.child_value("IdTipoClassificacao")) +
                        (v.child("Rastreadores") ? QStringLiteral("/R") : QString());
    // Each entry is plate, classification and "/R" if the vehicle has trackers. The tractor comes
    // first with class 1 and its tracker; the trailers follow with class 2 and none, their plates
    // reduced from "MKD-1C22" and "MKD 1C23".
    EXPECT_EQ(veiculos, QStringList({"RQW2B34/1/R", "MKD1C22/2", "MKD1C23/2"}));
    std::vector<pugi::xml_node> pontos;
    for (pugi::xml_node p : s.child("Pontos").children("SMPPontoModeloIntegracao"))
        pontos.push_back(p);
    // The two points are read by index below, so the size has to be settled first.
    ASSERT_GE(pontos.size(), 2u);
    EXPECT_STREQ(pontos[0].child_value("IdTipoPontoSMP"), "1") << "the company is the origin";
    EXPECT_FALSE(pontos[0].child("Cargas"));
    EXPECT_STREQ(pontos[1].child_value("IdTipoPontoSMP"), "2");
    EXPECT_STREQ(pontos[1].child("Cargas").child("SMPPontoCargaModeloIntegracao").child_value("Projeto"),
                 "DEMAIS PERCURSOS");
    for (const auto& p : pontos)
        EXPECT_STRNE(p.child_value("Estado"), "EX") << "a place abroad is no point";

    const QString log = TodoLog();
    // Shows that the call was logged, without which the two absence checks that follow would pass
    // on an empty log.
    EXPECT_TRUE(log.contains(u"InsereSMP")) << log.toStdString();
    EXPECT_FALSE(log.contains(u"4321")) << "the token never reaches a log row";
    EXPECT_FALSE(log.contains(u"segredo"));
    // The request shown on screen hides the token too, although the body that was sent carried it.
    EXPECT_FALSE(form->mmRequest->toPlainText().contains(u"4321"));

    // A second send sees the SMP and asks nothing.
    form->btn_EnviaClick();
    EXPECT_EQ(Linhas(*form).last(), u"Romaneio já possui SMP");
    EXPECT_EQ(smp.Requests().size(), 1);
}

TEST_F(ApisulTest, AnInsertWithoutSuccessMessagesKeepsItsNumberAndARefusalKeepsNothing)
{
    respostas["InsereSMP"] = kInsereOk;
    auto form = Form();
    form->btn_EnviaClick();
    EXPECT_EQ(IdSmp(), u"1234/2024") << "a repeat would make a second SMP";
    EXPECT_EQ(Linhas(*form).last(), u"SMP Inserido");

    // With the number still stored, the next click would stop at "Romaneio já possui SMP" and
    // never reach the service.
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = NULL, STATUS_MONITORAMENTO = '0' "
                        "WHERE SEQUENCIAL_ROMANEIO = 7401"));
    // The refusal is an answer of the service with TransacaoOk false, not a failed call. Its
    // message is written with the word "Mensagem:", unlike the success and warning lines.
    respostas["InsereSMP"] = "<b:MensagensErro><b:RetornoMensagem><b:Codigo>14</b:Codigo><b:Mensagem>Placa inválida"
                             "</b:Mensagem></b:RetornoMensagem></b:MensagensErro><b:TransacaoOk>false</b:TransacaoOk>";
    form->btn_EnviaClick();
    EXPECT_EQ(Linhas(*form).last(), u"Código: 14 - Mensagem: Placa inválida");
    EXPECT_TRUE(IdSmp().isEmpty());
    EXPECT_EQ(Estado(), u"0");
}

TEST_F(ApisulTest, AnIdWithoutSlashIsAnSmpForTheSendAndNoneForSearchAndCancel)
{
    // The send asks only whether the column is filled, so "1234" blocks a second insert. The
    // search needs a number and a year, finds no slash to part them at, and treats the load list
    // as never sent.
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = '1234' WHERE SEQUENCIAL_ROMANEIO = 7401"));
    auto form = Form();
    form->btn_EnviaClick();
    EXPECT_EQ(Linhas(*form).last(), u"Romaneio já possui SMP");
    form->btnCorrigeClick();
    EXPECT_EQ(Linhas(*form).last(), u"Romaneio não possui SMP, necessita ser enviado");
    // Lines count from zero, so the last one is at the size less one.
    EXPECT_EQ(form->memoRetorno->LineColor(int(Linhas(*form).size()) - 1), QColor(Qt::blue));
    EXPECT_TRUE(smp.Requests().isEmpty());
}

TEST_F(ApisulTest, TheSearchFreesTheLoadListOnlyForTheServicesOwnWords)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = '1234/2024', STATUS_MONITORAMENTO = '7' "
                        "WHERE SEQUENCIAL_ROMANEIO = 7401"));
    auto form = Form();
    // Differs from the accepted word only in its first letter, which shows that the comparison
    // minds upper and lower case.
    respostas["BuscaSMP"] = "<b:TransacaoOk>true</b:TransacaoOk><a:SMP><m:Status>cancelada</m:Status></a:SMP>";
    form->btnCorrigeClick();
    EXPECT_EQ(Linhas(*form).last(), u"cancelada");
    EXPECT_EQ(IdSmp(), u"1234/2024") << "only the service's exact words free the load list";
    const QByteArray& corpo = smp.Requests().back().body;
    // The stored "1234/2024" is split at the slash into two elements. Matching from the ">" on
    // leaves room for attributes in the opening tag.
    EXPECT_TRUE(corpo.contains(">1234</NumeroSMP>")) << corpo.constData();
    EXPECT_TRUE(corpo.contains(">2024</AnoSMP>"));

    respostas["BuscaSMP"] = "<b:TransacaoOk>true</b:TransacaoOk><a:SMP><m:Status>Cancelada</m:Status></a:SMP>";
    form->btnCorrigeClick();
    const QStringList linhas = Linhas(*form);
    EXPECT_TRUE(linhas.contains(u"Executando update para reutilização do SMP"));
    EXPECT_EQ(linhas.last(), u"Update concluído");
    EXPECT_TRUE(IdSmp().isEmpty());
    EXPECT_EQ(Estado(), u"0");
    EXPECT_TRUE(TodoLog().contains(u"BuscaSMP"));
}

TEST_F(ApisulTest, OnlyAConfirmedCancelFreesTheLoadList)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = '1234/2024', STATUS_MONITORAMENTO = '7' "
                        "WHERE SEQUENCIAL_ROMANEIO = 7401"));
    auto form = Form();
    ui::PromptScript script;
    // One expected question for each of the two clicks below, both answered with yes, so what
    // differs between them is the service's answer alone.
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    form->DefinePrompts(&script);
    // The transaction succeeded but the SMP was not cancelled. Looking at TransacaoOk alone would
    // free a load list whose SMP still exists.
    respostas["CancelaSMP"] = "<b:TransacaoOk>true</b:TransacaoOk><a:SMPCancelada>false</a:SMPCancelada>";
    // Taken before the click, so that the comparison finds any row the refused cancel might add.
    const QStringList antes = Log();
    form->btnCancelaClick();
    EXPECT_EQ(Linhas(*form).last(), u"Cancelando Romaneio:7401") << "no line after an SMP the service kept";
    EXPECT_EQ(Log(), antes) << "and no row";
    EXPECT_EQ(IdSmp(), u"1234/2024");

    respostas["CancelaSMP"] = "<b:TransacaoOk>true</b:TransacaoOk><a:SMPCancelada>true</a:SMPCancelada>";
    // The first attempt left the number in place, so the same load list can be cancelled again
    // without preparing it anew.
    form->btnCancelaClick();
    EXPECT_EQ(Linhas(*form).last(), u"Cancelamento SMP Concluído");
    EXPECT_TRUE(IdSmp().isEmpty());
    EXPECT_EQ(Estado(), u"0");
    // The log names this call "CancelamentoSMP", not by the operation's own name, CancelaSMP.
    EXPECT_TRUE(TodoLog().contains(u"CancelamentoSMP"));
    EXPECT_FALSE(TodoLog().contains(u"4321"));
}

} // namespace
} // namespace ne::logistics
