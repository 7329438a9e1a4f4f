// The point of sale's CF-e SAT against the SAT manager fake, on the demo
// coupon 8401 of the SAT point of sale 8401: the answer readers, the
// driver's settings checks, the CF-e's TX2 text, and the send, re-send and
// cancellation roads on the road object of both windows, also unattended.
#include "edoc/sat/sat.h"
#include "sat_fixture.h"

#include "fakes/manager_servidor_fake.h"
#include "servicos_demo.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::sat {
namespace {

using teste::kSenha;
constexpr const char* kChave = "CFe35261211222333000181590008401000084012345";

// ---- the answer readers -------------------------------------------------------------

TEST(RetornosSat, FieldsAreCutAtTheDelimiterAndExceptionsRaiseTheirText)
{
    const RetornoEnvioSat envio = lerRetornoEnvioSAT(QStringLiteral("P|K|06000|Emitido com sucesso"), "|");
    EXPECT_EQ(envio.protocolo, QStringLiteral("P"));
    EXPECT_EQ(envio.chave, QStringLiteral("K"));
    EXPECT_EQ(envio.status, QStringLiteral("06000"));
    EXPECT_EQ(envio.descricao, QStringLiteral("|Emitido com sucesso"));

    const RetornoCancelamentoSat cancelamento = lerRetornoCancelamentoSAT(QStringLiteral("PC|07000|Cancelado|ok"), "|");
    EXPECT_EQ(cancelamento.status, QStringLiteral("07000"));
    EXPECT_EQ(cancelamento.descricao, QStringLiteral("|Cancelado|ok"));

    const RetornoConsultaSat consulta =
        lerRetornoConsultaSAT(QStringLiteral("K||06000||2025-05-07|10:20:30|4411|||Consulta realizada"), "|");
    EXPECT_EQ(consulta.chave, QStringLiteral("K"));
    EXPECT_EQ(consulta.dataEmissao, QStringLiteral("07/05/2025"));
    EXPECT_EQ(consulta.horaEmissao, QStringLiteral("10:20:30"));
    EXPECT_EQ(consulta.numeroCupom, QStringLiteral("4411"));
    EXPECT_EQ(consulta.descricao, QStringLiteral("Consulta realizada"));

    const auto falha = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<nenhuma>");
    };
    EXPECT_TRUE(falha([] { lerRetornoEnvioSAT(QStringLiteral("P;K;06000;ok"), "|"); })
                    .startsWith(QStringLiteral("O Delimitador de arquivo, para documentos do tipo CFE")));
    EXPECT_EQ(falha([] { verificarExcecaoSAT(QStringLiteral("exception|EspdSat|SAT bloqueado|código 1"), "|"); }),
              QStringLiteral(" SAT bloqueado|código 1"));
    EXPECT_EQ(falha([] { verificarExcecaoSAT(QStringLiteral("P|K|06000|ok"), "|"); }), QStringLiteral("<nenhuma>"));
    EXPECT_EQ(ReplaceCaracteres(QStringLiteral("Ação nº 1 ª Ë")), QStringLiteral("Acao n. 1 . e"));
}

// ---- the coupon on the stand-in, against the SAT fake ---------------------------------

class SatTest : public teste::SatFixture {
protected:
    SatTest()
    {
        NovoSat();
        roads.DefineLimites({2000, 3000});
    }

    void Sql(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    QString Fita() const { return fita.Texts().join(u'\n'); }
    bool LinhaVermelha(const QString& parte) const
    {
        for (const ui::LogLine& l : fita.Lines())
            if (l.color == ui::LogColor::Red && l.text.contains(parte))
                return true;
        return false;
    }
    // The SAT knows the coupon as sent, with `status` at its query.
    void SatConhece(const QString& status)
    {
        sat->AdicionaCupomSat({QStringLiteral("8401"), QString::fromLatin1(kChave), QStringLiteral("4411"), status, true});
    }
    QStringList Tx2()
    {
        TSAT driver(8401, cupom::TTipoConexao::tcDBE, &standIn.Db());
        return driver.GerarTX2Sat();
    }

    cupom::TFormaEmissao normal{1, QStringLiteral("Normal"), {}};
};

QString Campo(const QStringList& linhas, const QString& nome)
{
    for (const QString& l : linhas)
        if (l.section(u'=', 0, 0) == nome)
            return l.section(u'=', 1);
    return QStringLiteral("<ausente>");
}

TEST_F(SatTest, TheDriverRefusesMissingSettingsInOrder)
{
    struct Caso {
        const char* preparo;
        const char* mensagem;  // "": no refusal
    };
    const Caso casos[] = {
        {"UPDATE VORNA_PDV.PDV SET SAT_IP = NULL WHERE SEQUENCIAL_PDV = 8401",
         "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
        {"UPDATE VORNA_PDV.PDV SET SAT_PORTA = NULL, SAT_VERSAO = NULL WHERE SEQUENCIAL_PDV = 8401",
         "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
        {"UPDATE VORNA_PDV.PARAMETROS SET SAT_DELIMITADOR = NULL WHERE CODIGO_EMPRESA = 1",
         "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
         "vorna_pdv.parametros campo sat_delimitador."},
        {"UPDATE VORNA_PDV.PARAMETRO_EMPRESA SET CNPJ_SOFTWARE_HOUSE = NULL WHERE CODIGO_EMPRESA = 1",
         "O CNPJ da Software House não está parametrizado."},
        {"UPDATE VORNA_PDV.PDV SET SAT_VERSAO = NULL, SAT_SIGN_AC = NULL WHERE SEQUENCIAL_PDV = 8401",
         "A versão do SAT utilizado não está parametrizada."},
        {"UPDATE VORNA_PDV.PDV SET SAT_ID_MODELO_DOCUMENTO = NULL WHERE SEQUENCIAL_PDV = 8401",
         "O modelo de documento utilizado para o SAT não está parametrizado."},
        {"UPDATE VORNA_PDV.PDV SET SAT_SIGN_AC = NULL WHERE SEQUENCIAL_PDV = 8401",
         "A assinatura do SAT não está parametrizada."},
        // An anonymous coupon needs no address.
        {"UPDATE VORNA_PDV.CUPOM SET CODIGO_CLIENTE = 8201 WHERE ID_CUPOM = 8401", ""},
        {"UPDATE VORNA_PDV.CUPOM SET CPF = '82828282000', CODIGO_CLIENTE = 8201 WHERE ID_CUPOM = 8401", ""},
        {"UPDATE VORNA_PDV.CLIENTE SET CEP = '01001-000' WHERE CODIGO_CLIENTE = 8201",
         "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
        {"UPDATE VORNA_PDV.CLIENTE SET CIDADE = NULL, CEP = '01001-000' WHERE CODIGO_CLIENTE = 8201",
         "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
        {"UPDATE VORNA_PDV.CLIENTE SET BAIRRO = NULL, ENDERECO = NULL WHERE CODIGO_CLIENTE = 8201",
         "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do "
         "cliente."},
        {"UPDATE VORNA_PDV.CLIENTE SET ENDERECO = NULL WHERE CODIGO_CLIENTE = 8201",
         "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro do "
         "cliente."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.preparo);
        standIn.Db().StartTransaction();
        // The customer cases run on an identified coupon.
        if (QLatin1String(c.preparo).contains(QLatin1String("CLIENTE SET")))
            Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET CPF = '82828282000', CODIGO_CLIENTE = 8201 WHERE ID_CUPOM = 8401"));
        Sql(QString::fromUtf8(c.preparo));
        QString mensagem;
        try {
            TSAT driver(8401, cupom::TTipoConexao::tcDBE, &standIn.Db());
        } catch (const std::exception& e) {
            mensagem = QString::fromUtf8(e.what());
        }
        standIn.Db().Rollback();
        EXPECT_EQ(mensagem, QString::fromUtf8(c.mensagem));
    }
    TSAT driver(8401, cupom::TTipoConexao::tcDBE, &standIn.Db());
    EXPECT_EQ(driver.Serie(), QStringLiteral("84"));
    EXPECT_EQ(driver.NomeImpressora(), QStringLiteral("Caixa SAT"));
    EXPECT_EQ(driver.delimitador(), QStringLiteral("|"));
}

TEST_F(SatTest, TheTx2WritesTheCFeLayoutOnOneLineWithoutAccents)
{
    QStringList linhas = Tx2();
    EXPECT_EQ(linhas.mid(0, 3), (QStringList{"Formato=tx2", "IdIntegracao=8401", "INCLUIR"}));
    EXPECT_EQ(linhas.mid(linhas.size() - 2), (QStringList{"Impressora=Caixa SAT", "SALVAR"}));
    const std::pair<const char*, const char*> esperados[] = {
        {"versaoDadosEnt_A03", "0.07"}, {"CNPJ_B11", "84848484000108"}, {"numeroCaixa_B14", "8401"},
        {"CNPJ_C02", "11222333000181"}, {"IE_C12", "251234567"},       {"IM_C13", ""},
        {"indRatISSQN_C16", "N"},       {"CNPJ_E02", ""},               {"CPF_E03", "<ausente>"},
        {"xLgr_G02", "<ausente>"},      {"vCFeLei12741_W22", "28.10"},  {"nItem_H02", "1"},
        {"NCM_I05", "02013000"},        {"CEST_I05C", "0400100"},       {"qCom_I08", "1.2500"},
        {"vUnCom_I09", "79.90"},        {"vDesc_I12", "<ausente>"},     {"Orig_N06", "0"},
        {"CST_N07", "00"},              {"pICMS_N08", "17.00"},         {"CSOSN_N10", "<ausente>"},
        {"CST_Q07", "01"},              {"vBC_Q08", "99.88"},           {"pPIS_Q09", "0.0165"},
        {"pCOFINS_S09", "0.0760"},      {"cMP_WA03", "01"},             {"vMP_WA04", "100.00"},
        {"FIM", "<ausente>"},
    };
    for (const auto& [nome, valor] : esperados)
        EXPECT_EQ(Campo(linhas, QString::fromUtf8(nome)), QString::fromUtf8(valor)) << nome;
    EXPECT_EQ(linhas.count(QStringLiteral("INCLUIRPARTE=PAGAMENTO")), 1);

    // Simples Nacional's code, cash of 50 with 5 change beside a card,
    // text with line breaks and accents, an identified consumer.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM_ITEM SET ICMS_CST = '102', ORIGEM = 9 WHERE ID_CUPOM = 8401"));
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM_RECEBIMENTO SET VALOR = 50 WHERE ID_CUPOM = 8401"));
    Sql(QStringLiteral("INSERT INTO VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, "
                       "ORIGEM, VALOR) VALUES (84012, 8401, 8202, 'M', 54.88)"));
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET VALOR_TROCO = 5, CPF = '82828282000', CODIGO_CLIENTE = 8201 "
                       "WHERE ID_CUPOM = 8401"));
    Sql(QStringLiteral("UPDATE VORNA_PDV.PRODUTO SET DESCRICAO = 'Ação nº 1\r\n  picanha' WHERE SEQUENCIAL_PRODUTO = 8201"));
    linhas = Tx2();
    EXPECT_EQ(Campo(linhas, QStringLiteral("Orig_N06")), QStringLiteral("0"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("CSOSN_N10")), QStringLiteral("102"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("CST_N07")), QStringLiteral("<ausente>"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("pICMS_N08")), QStringLiteral("<ausente>"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("xProd_I04")), QStringLiteral("Acao n. 1 picanha"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("CPF_E03")), QStringLiteral("82828282000"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("xMun_G06")), QStringLiteral("Blumenau"));
    EXPECT_EQ(Campo(linhas, QStringLiteral("nro_G03")), QStringLiteral("S/N"));
    QStringList pagamentos;
    for (const QString& l : linhas)
        if (l.startsWith(QStringLiteral("vMP_WA04=")))
            pagamentos << l;
    EXPECT_EQ(pagamentos, (QStringList{"vMP_WA04=54.88", "vMP_WA04=55.00"})) << "cash last, with the change";
}

// The send on the road object of either window: "06000", then the query's
// "06000", authorises the coupon and asks the SAT to print it once.
TEST_F(SatTest, AnUnknownCouponIsSentAuthorisedAndPrintedFromBothWindows)
{
    for (const bool componente : {false, true}) {
        SCOPED_TRACE(componente ? "component window" : "server window");
        road.caminhoComponente = componente;
        NovoSat();
        sat->AdicionaCupomSat({QStringLiteral("8401"), QString::fromLatin1(kChave), QStringLiteral("4411")});
        Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'P', DATA_AUTORIZACAO = NULL WHERE ID_CUPOM = 8401"));
        EXPECT_TRUE(roads.ReenviarCFe(8401, fita, normal));
        EXPECT_EQ(Situacao(), QStringLiteral("A"));
        EXPECT_EQ(Coluna(QStringLiteral("CHAVE_ACESSO")).toString(), QString::fromLatin1(kChave));
        EXPECT_EQ(Coluna(QStringLiteral("NUMERO_DOCUMENTO")).toInt(), 4411);
        EXPECT_EQ(Coluna(QStringLiteral("SERIE_NFE")).toString(), QStringLiteral("84"));
        EXPECT_EQ(Coluna(QStringLiteral("DATA_AUTORIZACAO")).toDateTime(),
                  QDateTime(QDate(2025, 5, 7), QTime(10, 20, 30)));
        EXPECT_TRUE(Coluna(QStringLiteral("TXT2")).toString().startsWith(QStringLiteral("Formato=tx2\r\nIdIntegracao=8401")));
        ASSERT_EQ(sat->ImpressoesSat().size(), 1);
        EXPECT_EQ(sat->ImpressoesSat().back(),
                  QStringLiteral("ChaveNota=%1&Url=0&ModoImpressao=impressora&Impressora=Caixa+SAT&quantidade=1")
                      .arg(QLatin1String(kChave)));
        EXPECT_TRUE(Fita().contains(QStringLiteral("   Autorizado o uso da CFe")));
        EXPECT_TRUE(Fita().contains(QStringLiteral("Término do Envio da CFe ao SAT")));
        EXPECT_FALSE(Fita().contains(QString::fromUtf8(kSenha))) << "no secret on the tape";
        // Asked again, the SAT's authorisation only refreshes the coupon.
        const int envios = Pedidos(QStringLiteral("envia"));
        EXPECT_TRUE(roads.ReenviarCFe(8401, fita, normal));
        EXPECT_EQ(Pedidos(QStringLiteral("envia")), envios);
        EXPECT_TRUE(Fita().endsWith(QStringLiteral("   Atualização realizada!\n   Autorizado o uso da CFe pelo SAT.")));
    }
}

TEST_F(SatTest, TheSatsOutcomeDecidesTheRoad)
{
    // Cancelled at the SAT: no send, the coupon cancelled.
    SatConhece(QStringLiteral("07000"));
    EXPECT_TRUE(roads.ReenviarCFe(8401, fita, normal));
    EXPECT_EQ(Situacao(), QStringLiteral("C"));
    EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0);
    // The cancellation the coupon never took is finished: dated, and the
    // cash register told.
    EXPECT_FALSE(Coluna(QStringLiteral("CANCELAMENTO_DATA")).isNull());
    EXPECT_EQ(Coluna(QStringLiteral("SITUACAO_WS_OFFLINE")).toString(), QStringLiteral("P"));

    // Sent, but the query answers cancelled: red in normal mode, green in contingency.
    NovoSat();
    sat->AdicionaCupomSat({QStringLiteral("8401"), QString::fromLatin1(kChave), QStringLiteral("4411"),
                           QStringLiteral("07000")});
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8401"));
    cupom::TFormaEmissao offline{9, QStringLiteral("Contingencia Offline"), QStringLiteral("Sem internet")};
    const core::TRetornoManager r = roads.EnviarCFeSAT(8401, fita, offline);
    EXPECT_EQ(r.situacao, QStringLiteral("C"));
    EXPECT_EQ(fita.Lines()[fita.Lines().size() - 4].color, ui::LogColor::Green);
    EXPECT_TRUE(sat->ImpressoesSat().isEmpty()) << "only an authorised CF-e is printed";

    // A refused send leaves the coupon in processing, with its TX2 kept.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D', TXT2 = NULL WHERE ID_CUPOM = 8401"));
    test::ManagerServidorFake::CupomSat recusado{QStringLiteral("8401"), QString::fromLatin1(kChave),
                                                 QStringLiteral("4411")};
    recusado.statusEnvio = QStringLiteral("06001");
    sat->AdicionaCupomSat(recusado);
    EXPECT_FALSE(roads.EnviarCFeSAT(8401, fita, normal).situacao == u"A");
    EXPECT_TRUE(LinhaVermelha(QStringLiteral("Problema ao Enviar CFe ao SAT: PSAT8401||06001|")));
    EXPECT_TRUE(LinhaVermelha(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.")));
    EXPECT_EQ(Situacao(), QStringLiteral("P"));
    EXPECT_FALSE(Coluna(QStringLiteral("TXT2")).toString().isEmpty());

    // The SAT's exception and an answer without the delimiter.
    sat->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/envia"), "EXCEPTION|ESatBloqueado|SAT bloqueado pelo fisco");
    roads.EnviarCFeSAT(8401, fita, normal);
    EXPECT_TRUE(LinhaVermelha(QStringLiteral("\n SAT bloqueado pelo fisco")));
    sat->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/envia"), "PSAT;K;06000;ok");
    roads.EnviarCFeSAT(8401, fita, normal);
    EXPECT_TRUE(LinhaVermelha(QStringLiteral("configurado no sitema está diferente do Delimitador")));
    EXPECT_EQ(Situacao(), QStringLiteral("P"));
}

TEST_F(SatTest, AFailedPrintLeavesTheCouponAuthorisedWithARedLineOfItsOwn)
{
    sat->AdicionaCupomSat({QStringLiteral("8401"), QString::fromLatin1(kChave), QStringLiteral("4411")});
    sat->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/imprime"), "EXCEPTION|EImpressora|Impressora sem papel");
    EXPECT_TRUE(roads.ReenviarCFe(8401, fita, normal));
    EXPECT_EQ(Situacao(), QStringLiteral("A"));
    EXPECT_TRUE(LinhaVermelha(QStringLiteral("Não foi possível imprimir o CF-e:  Impressora sem papel")));

    // A point of sale that prints the PDF itself downloads it for the station's printer.
    Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET FORMA_IMPRESSAO = 'L' WHERE SEQUENCIAL_PDV = 8401"));
    QStringList impressos;
    DefineImpressaoArquivo([&](const QString& arquivo) {
        impressos << arquivo;
        return true;
    });
    TSAT driver(8401, cupom::TTipoConexao::tcDBE, &standIn.Db());
    driver.ImprimirCFE(QString::fromLatin1(kChave));
    // The point of sale's own driver reprints without a coupon.
    TSAT::DoPdv(8401, &standIn.Db()).ImprimirCFE(QString::fromLatin1(kChave));
    DefineImpressaoArquivo({});
    ASSERT_EQ(impressos.size(), 2);
    EXPECT_TRUE(impressos.front().endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(sat->ImpressoesSat().back().endsWith(QStringLiteral("&Url=1&ModoImpressao=PDF")));
    EXPECT_THROW(TSAT::DoPdv(8402, &standIn.Db()), std::runtime_error) << "no SAT at that point of sale";
}

TEST_F(SatTest, OnlyTheSatsConfirmationCancelsAnAuthorisedCoupon)
{
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'A', CHAVE_ACESSO = :CHAVE WHERE ID_CUPOM = 8401"),
        ne::test::Valores({{"CHAVE", QString::fromLatin1(kChave)}}));

    // Refused: the SAT's text in red, the coupon authorised.
    NovoSat();
    test::ManagerServidorFake::CupomSat foraDoPrazo{QStringLiteral("8401"), QString::fromLatin1(kChave),
                                                    QStringLiteral("4411"), QStringLiteral("06000"), true};
    foraDoPrazo.statusCancelamento = QStringLiteral("07007");
    sat->AdicionaCupomSat(foraDoPrazo);
    EXPECT_FALSE(roads.CancelarCFe(8401, QString::fromLatin1(kChave), QStringLiteral("Cliente desistiu"), fita,
                                   QStringLiteral("CAIXA1")));
    EXPECT_TRUE(LinhaVermelha(QStringLiteral("Problema ao Cancelar CFe pelo SAT. \n07007: |Cupom fora do prazo")));
    EXPECT_EQ(Situacao(), QStringLiteral("A"));
    EXPECT_TRUE(Coluna(QStringLiteral("CANCELAMENTO_MOTIVO")).isNull()) << "a refused reason is not kept";

    // Confirmed: cancelled with the motive and the user.
    NovoSat();
    SatConhece(QStringLiteral("06000"));
    EXPECT_TRUE(roads.CancelarCFe(8401, QString::fromLatin1(kChave), QStringLiteral("Cliente desistiu"), fita,
                                  QStringLiteral("CAIXA1")));
    EXPECT_EQ(Situacao(), QStringLiteral("C"));
    EXPECT_EQ(Coluna(QStringLiteral("CANCELAMENTO_MOTIVO")).toString(), QStringLiteral("Cliente desistiu"));
    EXPECT_EQ(Coluna(QStringLiteral("CANCELAMENTO_USER")).toString(), QStringLiteral("CAIXA1"));
    EXPECT_TRUE(Fita().contains(QStringLiteral("   Evento Registrado e Vinculado a CFe!")));
    EXPECT_FALSE(standIn.Db().InTransaction());

    // Not authorised: only the warning; a closed cash register: the error, nothing asked.
    const int cancelamentos = Pedidos(QStringLiteral("cancela"));
    ui::PromptScript roteiro;
    roteiro.Expect(QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"));
    ui::RoadLog vista(roteiro);
    EXPECT_FALSE(roads.CancelarCFe(8401, QString::fromLatin1(kChave), QStringLiteral("x"), vista, {}));
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'A' WHERE ID_CUPOM = 8401"));
    Sql(QStringLiteral("INSERT INTO VORNA_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
                       "VALUES (8401, 8401, SYSDATE + 1)"));
    roteiro.Expect(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    EXPECT_FALSE(roads.CancelarCFe(8401, QString::fromLatin1(kChave), QStringLiteral("x"), vista, {}));
    EXPECT_EQ(Situacao(), QStringLiteral("A"));
    EXPECT_EQ(Pedidos(QStringLiteral("cancela")), cancelamentos);
}

TEST_F(SatTest, UnattendedAgainstASilentSatTheReSendFailsAfterTheLimitAndLeavesTheCoupon)
{
    qputenv("NE_MANAGER_TEMPO_LIMITE_MS", "1500");
    sat->SilenciaProxima(QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline"));
    QStringList linhas;
    QList<int> cores;
    const int emitido = ExecutaCFeSemUsuario(QStringLiteral("reenvia"), {"id=8401", "tipo=cfe", "pdv=8401"},
                                             [&](const QString& linha, int cor) {
                                                 linhas << linha;
                                                 cores << cor;
                                             },
                                             &standIn.Db());
    qunsetenv("NE_MANAGER_TEMPO_LIMITE_MS");
    EXPECT_EQ(emitido, 0);
    ASSERT_FALSE(cores.isEmpty());
    EXPECT_EQ(cores.back(), 2) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.back().contains(QStringLiteral("não respondeu no tempo limite"))) << linhas.back().toStdString();
    EXPECT_EQ(Situacao(), QStringLiteral("D"));
    EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0);

    // Through the coupon's own export the same road runs.
    sat->AdicionaCupomSat({QStringLiteral("8401"), QString::fromLatin1(kChave), QStringLiteral("4411")});
    EXPECT_EQ(cupom::ExecutaCupomSemUsuario(QStringLiteral("reenvia"), {"id=8401", "tipo=cfe", "pdv=8401"}, {},
                                            &standIn.Db()),
              1);
    EXPECT_EQ(Situacao(), QStringLiteral("A"));
}

TEST_F(SatTest, TheDemosSatIssuesAndCancelsTheDemosCFe)
{
    host::ServicosDemo demo(standIn.Db(), true);
    demo.UsaNesteProcesso();
    EXPECT_TRUE(roads.ReenviarCFe(8401, fita, normal));
    EXPECT_EQ(Situacao(), QStringLiteral("A"));
    EXPECT_TRUE(roads.CancelarCFe(8401, Coluna(QStringLiteral("CHAVE_ACESSO")).toString(),
                                  QStringLiteral("Venda desfeita"), fita, QStringLiteral("CAIXA1")));
    EXPECT_EQ(Situacao(), QStringLiteral("C"));
    EXPECT_EQ(demo.Sat().ImpressoesSat().size(), 1);
    EXPECT_TRUE(sat->Requests().isEmpty()) << "the demo's own SAT answered";
}

} // namespace
} // namespace ne::edoc::sat
