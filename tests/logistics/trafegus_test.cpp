// Trafegus through the trip form: the validation of the load list's state,
// the registrations, the trip document, the effectuation and the cancel,
// the button's texts for refusals, and the log rows without credentials.
#include "monitoramento_fixture.h"

#include "edoc/monitoramento_viagem.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ne::logistics {
namespace {

using test::CannedReply;
using test::ReceivedRequest;

class TrafegusTest : public testing::MonitoramentoTest {
protected:
    TrafegusTest()
    {
        Api(541, fake.service.BaseUrl(), fake.usuario, fake.senha, QStringLiteral("T"));
    }
    QStringList Linhas(TF_IntegracaoMonitoramentoViagens& f) { return f.memoRetorno->Lines(); }
    const ReceivedRequest* Pedido(const QByteArray& metodo, const QString& caminho)
    {
        for (const ReceivedRequest& r : fake.service.Requests())
            if (r.method == metodo && r.path == caminho)
                return &r;
        return nullptr;
    }
    void SemCredencialNoLog()
    {
        const QString log = TodoLog();
        EXPECT_FALSE(log.contains(fake.senha));
        EXPECT_FALSE(log.contains(QString::fromLatin1((fake.usuario + u':' + fake.senha).toUtf8().toBase64())));
    }

    test::TrafegusFake fake;
};

TEST_F(TrafegusTest, StateOfTheLoadListRefusesTheSend)
{
    const struct {
        const char* estado;
        const char* mensagem;
    } casos[] = {{"2", "Atenção Viagem Enviada!"}, {"1", "Atenção Viagem Agendada, utilize a opção resolve!"},
                 {"3", "Atenção Viagem Cancelada"}};
    for (const auto& c : casos) {
        Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :s WHERE SEQUENCIAL_ROMANEIO = 7401"),
             {{QStringLiteral("s"), QString::fromLatin1(c.estado)}});
        auto form = Form();
        form->btn_EnviaClick();
        EXPECT_TRUE(Linhas(*form).contains(QString::fromUtf8(c.mensagem))) << c.estado << Linhas(*form).join(u'\n').toStdString();
        EXPECT_EQ(form->vStatusCode, 999);
        EXPECT_TRUE(fake.service.Requests().isEmpty());
    }
}

TEST_F(TrafegusTest, MissingApiIsTheOnlyMessageAndMissingPgrIsNamed)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ID_API_CARGA_TRAFEGUS = NULL, CODIGO_PGR_PADRAO = NULL WHERE CODIGO_EMPRESA = 1"));
    auto form = Form();
    form->btn_EnviaClick();
    EXPECT_EQ(Linhas(*form), QStringList{QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não "
                                                        "parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento")});
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ID_API_CARGA_TRAFEGUS = 541 WHERE CODIGO_EMPRESA = 1"));
    auto segundo = Form();
    segundo->btn_EnviaClick();
    ASSERT_EQ(Linhas(*segundo).size(), 1);
    EXPECT_TRUE(Linhas(*segundo).front().startsWith(QStringLiteral("Atenção, Código PGR Padrão")));
}

TEST_F(TrafegusTest, SendRegistersWhatIsMissingInsertsAndMakesTheTripEffective)
{
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    fake.motoristas.insert(QStringLiteral("12345678909"), QStringLiteral("M77"));
    fake.service.On("PUT", QStringLiteral("/viagem/9001/status"),
                    [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"({"mensagem":["já efetivada"]})"}; });
    auto form = Form();
    form->btn_EnviaClick();
    qunsetenv("TZ");
    tzset();

    const QStringList linhas = Linhas(*form);
    EXPECT_TRUE(linhas.contains(QStringLiteral("Veículo não encontrado, iniciando inclusão do veículo"))) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("Motorista encontrado, iniciando atualização do motorista")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Viagem enviado com sucesso!"))) << linhas.join(u'\n').toStdString() << TodoLog().toStdString();
    // The unknown vehicle was inserted with its plate as stored, blanks removed.
    EXPECT_EQ(fake.veiculos.value(QStringLiteral("RQW2B34")), QStringLiteral("V1"));
    ASSERT_TRUE(Pedido("GET", QStringLiteral("/veiculo/RQW2B34")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_INTEGRACAO_TRAFEGUS FROM VORNA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 541")).toString(),
              QStringLiteral("V1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_MOTORISTA_TRAFEGUS FROM VORNA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 541")).toString(),
              QStringLiteral("M77"));
    EXPECT_TRUE(fake.ajudantes.contains(QStringLiteral("98765432100")));

    const ReceivedRequest* viagem = Pedido("POST", QStringLiteral("/viagem"));
    ASSERT_TRUE(viagem);
    EXPECT_TRUE(viagem->body.contains("\n  \"viagem\": ["));
    const auto doc = nlohmann::ordered_json::parse(viagem->body.toStdString());
    const auto& v = doc["viagem"][0];
    EXPECT_EQ(v["viag_ttra_codigo"], "2");
    EXPECT_EQ(v["viag_valor_carga"], "1234.56");
    EXPECT_EQ(v["viag_pgpg_codigo"], "77");
    EXPECT_EQ(v["veiculos"][0]["placa"], "RQW 2B34");
    EXPECT_TRUE(QString::fromStdString(v["viag_previsao_inicio"].get<std::string>()).endsWith(QStringLiteral("-03:00")));
    EXPECT_TRUE(QString::fromStdString(v["viag_previsao_fim"].get<std::string>()).endsWith(QStringLiteral("-03:00")));
    EXPECT_EQ(v["coordenadas"], "abc~d");

    // Effectuation answered 200 instead of 201: the trip stays scheduled.
    EXPECT_TRUE(form->vViagemFaturada);
    EXPECT_EQ(Estado(), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_VIAGEM_TRAFEGUS FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7401")).toString(),
              QStringLiteral("9001"));
    const QStringList log = Log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Efetivando viagem INCLUSÃO|Integração Concluida|{}|")));
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("|Falha")));
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("BuscarMotorista Romaneio: 7401 CONSULTA")));
    for (const ReceivedRequest& r : fake.service.Requests())
        EXPECT_TRUE(fake.Autorizado(r)) << r.path.toStdString();
    SemCredencialNoLog();

    // Resolve repeats the effectuation; now answered 201 the trip is effective.
    fake.service.On("PUT", QStringLiteral("/viagem/9001/status"),
                    [](const ReceivedRequest&) { return CannedReply{201, "application/json", R"({"mensagem":["ok"]})"}; });
    form->btnCorrigeClick();
    EXPECT_EQ(Estado(), QStringLiteral("2"));
}

TEST_F(TrafegusTest, AnsweredStatusesBecomeTheButtonsTexts)
{
    const struct {
        int status;
        const char* texto;
    } casos[] = {{404, "Falha de Comunicação, verifique a URL no Cadastro de API"},
                 {401, "Acesso não Autorizado, verifique as Credenciais no Cadastro de API"},
                 {403, "Falha de Comunicação, verifique as regras de Acesso a Internet"}};
    for (const auto& c : casos) {
        fake.service.OnPrefix("GET", QStringLiteral("/veiculo/"), [&](const ReceivedRequest&) {
            return CannedReply{c.status, "application/json", R"({"error":["x"]})"};
        });
        auto form = Form();
        form->btn_EnviaClick();
        EXPECT_EQ(Linhas(*form).last(), QString::fromUtf8(c.texto)) << c.status;
        EXPECT_EQ(form->vStatusCode, c.status);
        const QStringList log = Log();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().startsWith(QStringLiteral("BuscarVeiculo Placa: RQW2B34 INCLUSÃO|Integração Pendente (Cliente)")))
            << log.last().toStdString();
    }
    SemCredencialNoLog();
}

TEST_F(TrafegusTest, ARefusedVehicleStopsTheRoadWithoutInsertingTheTrip)
{
    fake.service.On("POST", QStringLiteral("/veiculo"),
                    [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"({"error":["placa inválida"]})"}; });
    auto form = Form();
    form->btn_EnviaClick();
    EXPECT_TRUE(Linhas(*form).contains(QStringLiteral("Falha! [\"placa inválida\"]")));
    EXPECT_TRUE(form->vErro);
    EXPECT_FALSE(Pedido("GET", QStringLiteral("/motorista/12345678909")));
    EXPECT_FALSE(Pedido("POST", QStringLiteral("/viagem")));
    EXPECT_FALSE(form->vViagemFaturada);
}

TEST_F(TrafegusTest, ARefusedAssistantIsLoggedTwiceAndTheRoadGoesOnWithTheCarrier)
{
    fake.service.On("POST", QStringLiteral("/ajudante"),
                    [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"({"error":"cpf invalido"})"}; });
    auto form = Form();
    form->btn_EnviaClick();
    EXPECT_TRUE(Linhas(*form).contains(QStringLiteral("Falha! cpf invalido"))) << Linhas(*form).join(u'\n').toStdString();
    EXPECT_FALSE(form->vErro);
    const auto pedidos = fake.service.Requests();
    EXPECT_TRUE(std::any_of(pedidos.begin(), pedidos.end(),
                            [](const ReceivedRequest& r) { return r.path.startsWith(QStringLiteral("/transportador")); }));
    QStringList linhasAjudante;
    for (const QString& l : Log())
        if (l.startsWith(QStringLiteral("EnviarAjudante Romaneio: 7401")))
            linhasAjudante << l;
    // The answer as it came, then the refusal.
    ASSERT_EQ(linhasAjudante.size(), 2) << TodoLog().toStdString();
    EXPECT_TRUE(linhasAjudante.front().contains(QStringLiteral("Integração Concluida"))) << linhasAjudante.front().toStdString();
    EXPECT_FALSE(linhasAjudante.back().contains(QStringLiteral("Integração Concluida"))) << linhasAjudante.back().toStdString();
}

TEST_F(TrafegusTest, ARefusedCancelIsLoggedWithItsStatusAndEndsRed)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2', ID_VIAGEM_TRAFEGUS = '9001' WHERE SEQUENCIAL_ROMANEIO = 7401"));
    fake.service.On("PUT", QStringLiteral("/viagem/9001/status"),
                    [](const ReceivedRequest&) { return CannedReply{400, "application/json", R"({"error":["em trânsito"]})"}; });
    auto form = Form();
    QStringList falhas;
    ui::PromptScript script([&](const QString& f) { falhas << f; });
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrNo);
    form->DefinePrompts(&script);
    form->btnCancelaClick();
    EXPECT_TRUE(fake.service.Requests().isEmpty());

    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    form->btnCancelaClick();
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
    EXPECT_EQ(Estado(), QStringLiteral("2"));
    EXPECT_EQ(Linhas(*form).last(), QStringLiteral(R"({"error":["em trânsito"]})"));
    EXPECT_EQ(form->memoRetorno->LineColor(Linhas(*form).size() - 1), QColor(Qt::red));
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith(QStringLiteral("Cancelamento viagem Recusado INCLUSÃO|Integração Pendente (Cliente)")));
}

TEST_F(TrafegusTest, UpdatesPutTheObjectAloneAndKeepTheIdTheyAreAnswered)
{
    Exec(QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = 'M77' WHERE CODIGO_FUNCIONARIO IN (541, 542)"));
    const struct {
        bool (TF_IntegracaoMonitoramentoViagens::*operacao)(double, const QString&);
        const char* recurso;
        const char* caminho;
        const char* resposta;
        const char* corpo;
        const char* idGravado;
        const char* identificador;
    } casos[] = {
        {&TF_IntegracaoMonitoramentoViagens::AtualizarVeiculo, "AtualizarVeiculo", "/veiculo/RQW2B34", R"({"codigo":"V9"})",
         R"({"placa":"RQW2B34","tipo_veiculo":"2"})",
         "SELECT ID_INTEGRACAO_TRAFEGUS FROM VORNA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 541",
         "AtualizarVeiculo Placa: RQW2B34 ALTERAÇÃO"},
        {&TF_IntegracaoMonitoramentoViagens::AtualizarMotorista, "AtualizarMotorista", "/motorista/M77",
         R"({"data":[{"codigo":"M78"}]})", R"({"cpf_motorista":"12345678909","nome":"JOÃO MOTORISTA"})",
         "SELECT ID_MOTORISTA_TRAFEGUS FROM VORNA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 541",
         "AtualizarMotorista Romaneio: 7401 ALTERAÇÃO"},
        {&TF_IntegracaoMonitoramentoViagens::AtualizarAjudante, "AtualizarAjudante", "/ajudante/98765432100",
         R"({"codigo_embarcador":"A5"})", R"({"cpf_ajudante":"98765432100","nome":"PEDRO AJUDANTE"})",
         "SELECT ID_MOTORISTA_TRAFEGUS FROM VORNA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 542",
         "AtualizarAjudante Romaneio: 7401 ALTERAÇÃO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.recurso);
        const QString caminho = QString::fromLatin1(c.caminho);
        const QByteArray resposta = c.resposta;
        fake.service.On("PUT", caminho, [resposta](const ReceivedRequest&) { return CannedReply{200, "application/json", resposta}; });
        auto form = Form();
        ASSERT_TRUE(form->Autenticacao(541, QStringLiteral("Authenticate")));
        EXPECT_TRUE(((*form).*c.operacao)(541, QString::fromLatin1(c.recurso)));
        const ReceivedRequest* put = Pedido("PUT", caminho);
        ASSERT_TRUE(put);
        EXPECT_TRUE(fake.Autorizado(*put));
        EXPECT_EQ(put->body, QByteArray(c.corpo));
        const QString id = Scalar(QString::fromLatin1(c.idGravado)).toString();
        EXPECT_FALSE(id.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(c.resposta).contains(id)) << id.toStdString();
        EXPECT_TRUE(Log().last().startsWith(QString::fromUtf8(c.identificador) + QStringLiteral("|Integração Concluida|")))
            << Log().last().toStdString();

        // A 200 without the id keeps the stored one; a refusal is written red,
        // logged with its status and reported.
        fake.service.On("PUT", caminho, [](const ReceivedRequest&) { return CannedReply{200, "application/json", "{}"}; });
        EXPECT_TRUE(((*form).*c.operacao)(541, QString::fromLatin1(c.recurso)));
        EXPECT_EQ(Scalar(QString::fromLatin1(c.idGravado)).toString(), id);
        fake.service.On("PUT", caminho, [](const ReceivedRequest&) {
            return CannedReply{400, "application/json", R"({"error":["recusado"]})"};
        });
        EXPECT_FALSE(((*form).*c.operacao)(541, QString::fromLatin1(c.recurso)));
        EXPECT_EQ(form->memoRetorno->Lines().last(), QStringLiteral(R"({"error":["recusado"]})"));
        EXPECT_EQ(form->memoRetorno->LineColor(form->memoRetorno->Lines().size() - 1), QColor(Qt::red));
        EXPECT_TRUE(Log().last().startsWith(QString::fromUtf8(c.identificador) + QStringLiteral("|Integração Pendente (Cliente)|")));
        EXPECT_EQ(Scalar(QString::fromLatin1(c.idGravado)).toString(), id);
    }
    SemCredencialNoLog();
}

TEST_F(TrafegusTest, ButtonsAreOffWhileARoadRuns)
{
    bool desligado = false;
    fake.service.OnPrefix("GET", QStringLiteral("/veiculo/"), [&](const ReceivedRequest&) {
        return CannedReply{500, "application/json", R"({"error":["x"]})"};
    });
    auto form = Form();
    form->LogGerenciador = [&](const QString&, const QColor&) {
        if (!form->btn_Envia->isEnabled() && !form->btnCancela->isEnabled())
            desligado = true;
    };
    form->btn_EnviaClick();
    EXPECT_TRUE(desligado);
    EXPECT_TRUE(form->btn_Envia->isEnabled());
}

} // namespace
} // namespace ne::logistics

namespace ne::logistics {
namespace {

// The managers' road: the trip sent without a window or a dialog, every
// line in the form's text and in the manager's pane alike.
TEST_F(TrafegusTest, UnattendedSendShowsNoDialogAndReportsTheAcceptance)
{
    QStringList painel;
    const edoc::EnvioViagem envio = core::Road<edoc::IEnvioViagemMonitorada>::Get().EnviaViagem(
        1, 7401, [&](const QString& texto, const QColor&) { painel << texto; });
    EXPECT_TRUE(envio.aceita);
    EXPECT_EQ(envio.progresso.split(u'\n'), painel);
    EXPECT_TRUE(painel.contains(QStringLiteral("Viagem Efetivada com sucesso!"))) << painel.join(u'\n').toStdString();
    EXPECT_EQ(Estado(), QStringLiteral("2"));
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

TEST_F(TrafegusTest, UnattendedSendOfARefusedTripIsNotAccepted)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2' WHERE SEQUENCIAL_ROMANEIO = 7401"));
    const edoc::EnvioViagem envio = core::Road<edoc::IEnvioViagemMonitorada>::Get().EnviaViagem(1, 7401, {});
    EXPECT_FALSE(envio.aceita);
    EXPECT_TRUE(envio.progresso.contains(QStringLiteral("Atenção Viagem Enviada!")));
}

} // namespace
} // namespace ne::logistics
