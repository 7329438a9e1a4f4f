// The manager's emission modes and service status against the manager
// server fake, and the emission type of the demo's points of sale 8401 to
// 8403 with its log, on the stand-in.
#include "edoc/sat/modos_emissao.h"

#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::sat {
namespace {

constexpr const char* kSenhaManager = "pdv-s3nh@";

TEST(StatusNFe, TheNFeReaderKnowsItsContingenciesAndTheNFCeReaderLeavesThemAlone)
{
    const auto texto = [](const char* modo) {
        return QStringLiteral("AMBIENTE=2 - Homologação\r\nMODOATUAL=%1\r\nSCAN=[1] 107 - Serviço em Operação"
                              "\r\nNORMAL=[1] 107 - Serviço em Operação\r\n[Estatística]\r\nEnviadas=0")
            .arg(QLatin1String(modo));
    };
    const std::pair<const char*, int> modos[] = {{"Normal", 0}, {"FS", 1},    {"DPEC", 2},  {"SCAN", 3},
                                                 {"SVCAN", 4},  {"EPEC", 4}, {"SVCRS", 5}, {"normal", 7}};
    for (const auto& [modo, codigo] : modos) {
        cupom::TStatusNFCe antes;
        antes.Modo = 7;
        const cupom::TStatusNFCe s = ValidarStatusNFeParametros(texto(modo), antes);
        EXPECT_EQ(s.Modo, codigo) << modo;
        EXPECT_EQ(s.Ambiente, QStringLiteral("2 - Homologação"));
        EXPECT_EQ(s.SitSefaz, QStringLiteral("rviço em Operação")) << "the NF-e's longer prefix";
    }
    cupom::TStatusNFCe antes;
    antes.Modo = 2;
    const cupom::TStatusNFCe nfce = cupom::ValidarStatusNFCe(texto("SVCAN"), antes);
    EXPECT_EQ(nfce.Modo, 2);
    EXPECT_EQ(nfce.SitSefaz, QStringLiteral("107 - Serviço em Operação"));
    EXPECT_EQ(ModoManagerNFCe(QStringLiteral("9")), QStringLiteral("10"));
    EXPECT_EQ(ModoManagerNFCe(QStringLiteral("5")), QStringLiteral("FSDA"));
    EXPECT_EQ(ModoManagerNFCe(QStringLiteral("2")), QString());
}

class ModosTest : public ::testing::Test {
protected:
    ModosTest()
    {
        ui::App();
        servidor = std::make_unique<test::ManagerServidorFake>(QStringLiteral("11222333000181"),
                                                               QStringLiteral("SERRA_AZUL"), QStringLiteral("demo"),
                                                               QString::fromUtf8(kSenhaManager));
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("HOST")).SetAsString(servidor->Host());
        params.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(servidor->Porta());
        params.CreateParam(data::ftString, QStringLiteral("SENHA")).SetAsString(QString::fromUtf8(kSenhaManager));
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_HOST = :HOST, EDOC_PORTA = :PORTA, "
                                            "EDOC_SENHA = :SENHA WHERE CODIGO_EMPRESA = 1"),
                             params);
        road.setarParametrosEDocNFCe(1, cupom::TTipoConexao::tcDBE, 8401, cupom::TOrigemEnvio_Log::oePDV);
        road.Cliente().DefineLimites({1000, 1500});
    }

    QString UltimaConsulta() const
    {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(servidor->Requests().back().rawQuery));
    }
    std::vector<std::vector<QVariant>> Linhas(const QString& sql)
    {
        return standIn.Db().SelectRows(sql, data::Params());
    }

    test::StandInDb standIn;
    std::unique_ptr<test::ManagerServidorFake> servidor;
    cupom::CupomEdoc road{&standIn.Db()};
    ModosEmissao modos{road, &standIn.Db()};
};

TEST_F(ModosTest, SwitchesSendTheManagersModeNamesAndAReFusalIsShown)
{
    ui::PromptScript roteiro;
    const std::pair<const char*, const char*> nfce[] = {{"1", "modo=1"}, {"5", "modo=FSDA"}, {"9", "modo=10"},
                                                        {"2", "modo="}};
    for (const auto& [tipo, consulta] : nfce) {
        EXPECT_TRUE(modos.SetarModoManagerNFCe(QString::fromLatin1(tipo), roteiro));
        EXPECT_EQ(UltimaConsulta(), QString::fromLatin1(consulta));
    }
    roteiro.Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência FS-DA"));
    EXPECT_TRUE(modos.AlterarModoNFeParametros(QStringLiteral("FS-DA"), roteiro));
    EXPECT_EQ(UltimaConsulta(), QStringLiteral("Modo=FSDA"));
    EXPECT_EQ(roteiro.Prompts().back().text,
              QStringLiteral("Modo de Emissão alterado com sucesso para Contingência FS-DA\n"));
    roteiro.Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
    EXPECT_TRUE(modos.AlterarModoNFeParametros(QStringLiteral("Normal"), roteiro));
    EXPECT_EQ(servidor->Modo(QStringLiteral("nfe")), QStringLiteral("Normal"));
    EXPECT_TRUE(modos.ConsultaFormaEmissaoNFE().contains(QStringLiteral("ModoOperacao=Normal")));

    // The manager refuses: its text in the error, no success.
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/modo"), "EXCEPTION|EspdManException|Modo não permitido");
    roteiro.Expect(QStringLiteral("Problemas ao alterar Modo!\nEXCEPTION|EspdManException|Modo não permitido"));
    EXPECT_FALSE(modos.AlterarModoNFeParametros(QStringLiteral("SVCAN"), roteiro));
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/modo"), "EXCEPTION|EspdManException|Grupo parado");
    roteiro.Expect(QStringLiteral("Problemas ao alterar Modo!"));
    EXPECT_FALSE(modos.SetarModoManagerNFCe(QStringLiteral("9"), roteiro));
    EXPECT_EQ(roteiro.Prompts().size(), 4u) << "nothing else was told";

    // Alive, refusing, silent past the limits.
    EXPECT_TRUE(modos.verificarManagerAtivoNFCe());
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/modo"), "exception|EspdManException|parado");
    EXPECT_FALSE(modos.verificarManagerAtivoNFCe());
    servidor->SilenciaProxima(QStringLiteral("/ManagerAPIWeb/nfce/modo"));
    EXPECT_FALSE(modos.verificarManagerAtivoNFCe());
}

TEST_F(ModosTest, TheStatusIsReadFromTheManagersTextAndTheReasonsFillTheCombo)
{
    ui::UnattendedPrompts ninguem;
    ui::RoadLog fita(ninguem);
    servidor->DefineModo(QStringLiteral("nfe"), QStringLiteral("EPEC"));
    EXPECT_EQ(modos.ConsultarStatusNFe(fita).Modo, 4);
    ASSERT_EQ(fita.Texts().size(), 1) << "the NF-e's query line stays off the tape";
    EXPECT_TRUE(fita.Texts().front().startsWith(QStringLiteral("   AMBIENTE="))) << fita.Texts().front().toStdString();
    servidor->DefineModo(QStringLiteral("nfce"), QStringLiteral("FSDA"));
    const cupom::TStatusNFCe nfce = modos.ConsultarStatusNFCe(fita);
    EXPECT_EQ(nfce.Modo, 1);
    EXPECT_EQ(nfce.SitScan, QStringLiteral("107 - Serviço em Operação"));
    EXPECT_EQ(fita.Texts().at(1), QStringLiteral("   Consultando Status do Serviço..."));
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/status"),
                             "EXCEPTION|EspdManException|CERTIFICADO VENCIDO EM 01/01/2026 00:00:00 - renove");
    ui::PromptScript roteiro;
    roteiro.Expect(QStringLiteral("Atenção! CERTIFICADO VENCIDO EM 01/01/2026"));
    EXPECT_EQ(modos.ConsultarStatusNFeParametros(roteiro), QString());

    ui::Form janela(nullptr, QStringLiteral("janela"));
    ui::ComboBox motivos(&janela, QStringLiteral("cbxMotivos"));
    motivos.AddItem(QStringLiteral("Outro"));
    modos.CarregarMotivosContingenciaNFCe(motivos);
    modos.CarregarMotivosContingenciaNFCe(motivos);
    EXPECT_EQ(motivos.Items(), (QStringList{"Outro", "Sem internet", "Servidor da SEFAZ fora do ar", "Sem internet",
                                            "Servidor da SEFAZ fora do ar"}));
    EXPECT_EQ(motivos.ItemIndex(), -1);
}

TEST_F(ModosTest, TheEmissionTypeGoesToEveryActivePointOfSaleAndEachOnlineOneLogsIt)
{
    const QDateTime quando(QDate(2026, 12, 19), QTime(14, 30, 0));
    modos.AtualizarTipoEmissaoPDVs(QStringLiteral("9"), cupom::TTipoConexao::tcDBE, 1, QStringLiteral("Sem internet"),
                                   quando);
    const QString pdvs = QStringLiteral("SELECT SEQUENCIAL_PDV, TIPO_EMISSAO, CONTINGENCIA_DATA, CONTINGENCIA_MOTIVO "
                                        "FROM VORNA_PDV.PDV WHERE SEQUENCIAL_PDV BETWEEN 8401 AND 8403 "
                                        "ORDER BY SEQUENCIAL_PDV");
    for (const auto& pdv : Linhas(pdvs)) {
        EXPECT_EQ(pdv[1].toInt(), 9);
        EXPECT_EQ(pdv[2].toDateTime(), quando);
        EXPECT_EQ(pdv[3].toString(), QStringLiteral("Sem internet"));
    }
    // The reason goes as a value: a quote in it is only text.
    const QString motivo = QStringLiteral("Queda d'água; ") + QString(286, u'x');
    ASSERT_EQ(motivo.size(), 300);
    modos.InserirLogTipoEmissao(8401, 9, 7, 1, motivo, QStringLiteral("CAIXA1"), QStringLiteral("OFFLINE"),
                                cupom::TTipoConexao::tcDBE);
    const auto log = Linhas(QStringLiteral("SELECT SEQUENCIAL_PDV, MOTIVO, TIPO_EMISSAO, USUARIO, ID_USUARIO, "
                                           "CONTINGENCIA_FORMA, DATA FROM VORNA_PDV.PDV_LOG_TIPO_EMISSAO "
                                           "WHERE SEQUENCIAL_PDV BETWEEN 8401 AND 8403 ORDER BY SEQUENCIAL_PDV"));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0][1].toString(), motivo.left(256));
    for (const auto& linha : {log[1], log[2]}) {
        EXPECT_EQ(linha[1].toString(), (QStringLiteral("Tipo Emissão Alterado pelo PDV:  8401 Motivo: ") + motivo).left(256));
        EXPECT_EQ(linha[1].toString().size(), 256);
    }
    for (const auto& linha : log) {
        EXPECT_EQ(linha[2].toInt(), 9);
        EXPECT_EQ(linha[3].toString(), QStringLiteral("CAIXA1"));
        EXPECT_EQ(linha[4].toInt(), 7);
        EXPECT_EQ(linha[5].toString(), QStringLiteral("OFFLINE"));
        EXPECT_EQ(linha[6].toDateTime(), quando) << "the contingency's date";
    }

    // Back to normal: no date.
    modos.AtualizarTipoEmissaoPDVs(QStringLiteral("1"), cupom::TTipoConexao::tcDBE, 1, {}, {});
    for (const auto& pdv : Linhas(pdvs)) {
        EXPECT_EQ(pdv[1].toInt(), 1);
        EXPECT_TRUE(pdv[2].isNull());
    }
    EXPECT_FALSE(standIn.Db().InTransaction());
}

} // namespace
} // namespace ne::edoc::sat
