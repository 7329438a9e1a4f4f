// The bank-slip client against the loopback slip service over TLS with the
// test authority, on the stand-in database: the field map, inclusion with
// its error lines and history, the print that stores a real PDF, failures
// discarded, and the software house's headers.
#include "payments/boleto_campos.h"
#include "payments/plugboleto.h"

#include "fakes/plugboleto_fake.h"
#include "payments_fixture.h"

#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ne::payments::boleto {
namespace {

using testing::PaymentsTest;

void FalhaDeDialogo(const QString& falha)
{
    ADD_FAILURE() << falha.toStdString();
}

// A one-row table of the columns given (type by value: double Float,
// int Integer, QString String).
struct Coluna {
    const char* nome;
    QVariant valor;
};
std::unique_ptr<data::MemTable> Linha(std::initializer_list<Coluna> colunas)
{
    auto t = std::make_unique<data::MemTable>();
    for (const Coluna& c : colunas) {
        const data::FieldType tipo = c.valor.typeId() == QMetaType::Double ? data::FieldType::Float
                                     : c.valor.typeId() == QMetaType::Int  ? data::FieldType::Integer
                                                                           : data::FieldType::String;
        t->AddFieldDef(QString::fromLatin1(c.nome), tipo, tipo == data::FieldType::String ? 200 : 0);
    }
    t->CreateDataSet();
    t->Append();
    for (const Coluna& c : colunas)
        t->FieldByName(QString::fromLatin1(c.nome)).SetValue(c.valor);
    t->Post();
    return t;
}

TEST(BoletoCampos, ValueRulesOfTheSlipMap)
{
    const auto comFloat = Linha({{"VALOR", 1234.5}, {"hibrido", QStringLiteral("true")}, {"NOME_CLIENTE", QStringLiteral("ÁGUA BOA")}});
    ordered_json slip = ordered_json::object();
    for (const CampoJson& campo : MapaCamposBoleto())
        AdicionaCampo(slip, *comFloat, campo);
    EXPECT_EQ(slip.size(), 59u);
    EXPECT_EQ(slip["TituloValor"], "1.234,50");
    EXPECT_EQ(slip["hibrido"], true);
    EXPECT_EQ(slip["SacadoTelefone"], "");
    EXPECT_EQ(slip["SacadoNome"], "AGUA BOA");
    EXPECT_EQ(slip.begin().key(), "TituloLocalPagamento");  // map order kept

    const auto comInteiro = Linha({{"VALOR", 1234}});
    ordered_json semValor = ordered_json::object();
    for (const CampoJson& campo : MapaCamposBoleto())
        AdicionaCampo(semValor, *comInteiro, campo);
    EXPECT_FALSE(semValor.contains("TituloValor"));
    EXPECT_EQ(semValor["hibrido"], false);

    const auto impressao = Linha({{"TIPO_IMPRESSAO_PLUGBOLETO", 1}});
    EXPECT_EQ(MontarJSONImpressao(*impressao, {QStringLiteral("A\"B")}).dump(), R"({"TipoImpressao":1,"Boletos":["AB"]})");
    const auto vazio = Linha({{"X", 1}});
    EXPECT_EQ(MontarJSONImpressao(*vazio, {QStringLiteral("ID1")}).dump(), R"({"TipoImpressao":0,"Boletos":["ID1"]})");
}

TEST(BoletoCampos, EightMessageLinesOfTheRemarks)
{
    QStringList nove;
    for (int i = 1; i <= 9; ++i)
        nove << QStringLiteral("Frase %1.").arg(i);
    const QStringList linhas = LinhasMensagem(nove.join(QStringLiteral("\r\n")));
    ASSERT_EQ(linhas.size(), 8);
    EXPECT_EQ(linhas.first(), QStringLiteral("Frase 1."));
    EXPECT_EQ(linhas.last(), QStringLiteral("Frase 8."));

    const QString longa = QString(99, u'a') + u'.';
    EXPECT_EQ(LinhasMensagem(longa).first(), QString(70, u'a'));
    const QStringList duas = LinhasMensagem(QStringLiteral("Não receber após o vencimento. Sem ponto final"));
    EXPECT_EQ(duas[0], QStringLiteral("Nao receber apos o vencimento."));
    EXPECT_TRUE(duas[1].isEmpty());
    EXPECT_TRUE(LinhasMensagem(QStringLiteral("   ")).isEmpty());
}

TEST(BoletoCampos, Latin1BodyAndAnswersReadAsJson)
{
    ordered_json j = {{"SacadoNome", "Frigorífico “Serra” Ç"}};
    EXPECT_EQ(CorpoLatin1(j), QByteArray("{\"SacadoNome\":\"Frigor\xED" "fico ?Serra? \xC7\"}"));
    // An escaped quote stays inside its string; characters beyond Latin-1 survive.
    const ordered_json r = LeResposta(R"({"m":"Inclus\u00e3o \"ok\" \u20ac"})");
    EXPECT_EQ(QString::fromStdString(r["m"].get<std::string>()), QStringLiteral("Inclusão \"ok\" €"));
    EXPECT_EQ(QString::fromStdString(LeResposta("{\"m\":\"S\xE3o\"}")["m"].get<std::string>()), QStringLiteral("São"));
    EXPECT_THROW(LeResposta("<html>"), std::runtime_error);
}

class PlugBoletoTest : public PaymentsTest {
protected:
    PlugBoletoTest()
    {
        config.urlApiHomologacao = config.urlPdfHomologacao = fake.Url();
        config.urlApiProducao = config.urlPdfProducao = fake.Url();
        config.cnpjSoftwareHouse = QString::fromLatin1(test::PlugBoletoFake::CnpjSh());
        config.tokenSoftwareHouse = QString::fromLatin1(test::PlugBoletoFake::TokenSh());
        config.cnpjCedentePadrao = QStringLiteral("11222333000181");
        config.rede.caBundle = test::TestPki::Get().caPem;
        config.rede.connectTimeoutMs = 3000;
        config.rede.totalTimeoutMs = 3000;
        config.intervaloPdfMs = 20;
        observacoes.SetDatabase(&standIn.Db());
        observacoes.SQL().SetText(QStringLiteral("SELECT 'Não receber após o vencimento. <dias protesto>. Cliente "
                                                 "<codigo cliente>.' OBSERVACAO_BOLETO FROM DUAL"));
    }
    // The demo titles of the cooperative's account, with the certificate
    // columns the inclusion asks for.
    void AbreTitulos(const QString& filtro = QStringLiteral("SEQUENCIAL_TITULO_RECEBER IN (601, 602)"))
    {
        titulos.Close();
        titulos.SetDatabase(&standIn.Db());
        titulos.SQL().SetText(QStringLiteral(
            "SELECT SEQUENCIAL_TITULO_RECEBER, ID_INTEGRACAO_PLUGBOLETO, NUMERO_TITULO_BANCO, SEQ_CONTA_CORRENTE_DEFAULT, "
            "DESCONTO_ABATIMENTO, VALOR_MULTA, DIAS_PROTESTO, VALOR, DATA_VENCIMENTO, NUMERO_TITULO, "
            "0 certificado_boleto_dias_aviso, CAST(NULL AS DATE) certificado_boleto_vencimento "
            "FROM VORNA_FIN.TITULO_RECEBER WHERE ") + filtro + QStringLiteral(" ORDER BY SEQUENCIAL_TITULO_RECEBER"));
        titulos.Open();
    }
    QStringList Historico()
    {
        return Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, RESULTADO, MENSAGEM FROM VORNA_FIN.HISTORICO_PLUGBOLETO "
                                   "ORDER BY ID_HISTORICO_PLUGBOLETO"));
    }
    QString Id(int titulo)
    {
        return test::Scalar(standIn.Db(),
                            QStringLiteral("SELECT ID_INTEGRACAO_PLUGBOLETO FROM VORNA_FIN.TITULO_RECEBER WHERE "
                                           "SEQUENCIAL_TITULO_RECEBER = :TITULO"),
                            test::Valores({{"TITULO", titulo}}))
            .toString();
    }
    LogBoleto Log()
    {
        return [this](const QString& linhas, const QColor& cor) { log << (cor == QColor(Qt::red) ? "R:" : "G:") + linhas; };
    }

    test::PlugBoletoFake fake;
    ConfiguracaoPlugBoleto config;
    data::Query titulos, observacoes;
    QStringList log;
};

TEST_F(PlugBoletoTest, InclusionStoresTheIdsAndWritesTheHistory)
{
    fake.ReacaoPara(QStringLiteral("000124"), test::PlugBoletoFake::Reacao::Erro400);
    AbreTitulos();
    PlugBoleto cliente(standIn.Db(), config);
    cliente.IncluirBoletos(titulos, observacoes, Log());
    EXPECT_EQ(Id(601), QStringLiteral("ID1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TIPO_REMESSA FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 601")).toString(),
              QStringLiteral("PB"));
    EXPECT_TRUE(Id(602).isEmpty());
    EXPECT_EQ(log, (QStringList{
                       QStringLiteral("R:Boleto com o título nosso número 000124 não foi incluído. \n"
                                      "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente "
                                      "Convenio Número. Campos Obrigatórios. "),
                       QStringLiteral("G:Boleto com título nosso número 000123 foi incluído.")}));
    const QStringList historico = Historico();
    ASSERT_EQ(historico.size(), 2);
    EXPECT_EQ(historico[0], QStringLiteral("601|Sucesso|Boleto com título nosso número 000123 foi incluído."));
    EXPECT_TRUE(historico[1].startsWith(QStringLiteral("602|Erro|"))) << historico[1].toStdString();

    // The headers the service demands; the body's messages from the remarks.
    const test::ReceivedRequest& envio = fake.Requests().first();
    EXPECT_EQ(envio.headers.value("cnpj-cedente"), "11222333000181");
    const ordered_json slip = ordered_json::parse(envio.body.toStdString())[0];
    EXPECT_EQ(slip["TituloMensagem01"], "Nao receber apos o vencimento.");
    EXPECT_EQ(slip["TituloMensagem02"], "Sujeito a Protesto apos 5 dias do Vencimento.");
    EXPECT_EQ(slip["TituloMensagem03"], "Cliente 501.");
    EXPECT_EQ(slip["TituloValor"], "1.234,50");
    // Secrets stay out of the history.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.HISTORICO_PLUGBOLETO WHERE JSON LIKE '%0123456789abcdef%' "
                                    "OR JSON_RETORNO LIKE '%0123456789abcdef%'")).toInt(), 0);
}

TEST_F(PlugBoletoTest, KnownIdIsSkippedAForgottenOneSentAgain)
{
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'CONHECIDO' WHERE SEQUENCIAL_TITULO_RECEBER = 601"));
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'ESQUECIDO' WHERE SEQUENCIAL_TITULO_RECEBER = 602"));
    fake.Boleto(QStringLiteral("CONHECIDO"), QStringLiteral("SALVO"));
    AbreTitulos();
    PlugBoleto cliente(standIn.Db(), config);
    cliente.IncluirBoletos(titulos, observacoes, Log());
    EXPECT_EQ(Id(601), QStringLiteral("CONHECIDO"));
    EXPECT_EQ(Id(602), QStringLiteral("ID1"));
    EXPECT_EQ(fake.Contagem("POST", QStringLiteral("/api/v1/boletos/lote")), 1);
    const QStringList historico = Historico();
    ASSERT_EQ(historico.size(), 1);
    EXPECT_TRUE(historico[0].startsWith(QStringLiteral("602|Sucesso")));
}

TEST_F(PlugBoletoTest, FailuresOfTheInclusion)
{
    fake.ReacaoPara(QStringLiteral("000123"), test::PlugBoletoFake::Reacao::FalhaComId);
    fake.ReacaoPara(QStringLiteral("000124"), test::PlugBoletoFake::Reacao::FalhaSemId);
    AbreTitulos();
    PlugBoleto cliente(standIn.Db(), config);
    try {
        cliente.IncluirBoletos(titulos, observacoes);  // no log: the error lines are raised
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Ocorreu um erro:\"TituloNossoNumero\":\"inválido\""));
    }
    EXPECT_EQ(Id(601), QStringLiteral("F1"));  // the failed slip stays linked
    EXPECT_TRUE(Id(602).isEmpty());
    EXPECT_EQ(Historico().size(), 2);

    // A 403 without a log: its warning at once, no error lines.
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL"));
    fake.ReacaoPara(QStringLiteral("000123"), test::PlugBoletoFake::Reacao::Erro403);
    fake.ReacaoPara(QStringLiteral("000124"), test::PlugBoletoFake::Reacao::NaoJson);
    ui::DialogScript dialogos(FalhaDeDialogo);
    dialogos.Expect(QStringLiteral("Boleto 000123 não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos."));
    AbreTitulos();
    // An answer that is not JSON ends the run after its title's history row.
    EXPECT_THROW(cliente.IncluirBoletos(titulos, observacoes), std::runtime_error);
    EXPECT_EQ(Historico().size(), 4);
}

TEST_F(PlugBoletoTest, EscapesOfTheServiceAreReadAsJson)
{
    fake.ReacaoPara(QStringLiteral("000123"), test::PlugBoletoFake::Reacao::Escapes);
    AbreTitulos(QStringLiteral("SEQUENCIAL_TITULO_RECEBER = 601"));
    PlugBoleto(standIn.Db(), config).IncluirBoletos(titulos, observacoes, Log());
    EXPECT_EQ(Id(601), QStringLiteral("E1"));
    const QString retorno = Scalar(QStringLiteral("SELECT JSON_RETORNO FROM VORNA_FIN.HISTORICO_PLUGBOLETO")).toString();
    EXPECT_TRUE(retorno.contains(QStringLiteral("Inclusão \\\"ok\\\" €"))) << retorno.toStdString();
}

TEST_F(PlugBoletoTest, ExpiredCertificateAndWarningDays)
{
    AbreTitulos(QStringLiteral("SEQUENCIAL_TITULO_RECEBER = 601"));
    auto tabela = Linha({{"certificado_boleto_dias_aviso", 30}, {"SEQUENCIAL_TITULO_RECEBER", 601}});
    // Column missing: the inclusion does not start.
    auto sem = Linha({{"SEQUENCIAL_TITULO_RECEBER", 601}});
    PlugBoleto cliente(standIn.Db(), config);
    try {
        cliente.VerificarCertificadoBoleto(*sem);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Atenção! Campo [certificado_boleto_dias_aviso] não informado no "
                                                              "processo de Inclusão do PlugBoleto"));
    }
    data::MemTable t;
    t.AddFieldDef(QStringLiteral("certificado_boleto_dias_aviso"), data::FieldType::Integer);
    t.AddFieldDef(QStringLiteral("certificado_boleto_vencimento"), data::FieldType::Date);
    t.CreateDataSet();
    t.Append();
    t.FieldByName(u"certificado_boleto_dias_aviso").SetValue(30);
    t.FieldByName(u"certificado_boleto_vencimento").SetValue(QDateTime(QDate::currentDate(), QTime()));
    t.Post();
    EXPECT_THROW(cliente.VerificarCertificadoBoleto(t), std::runtime_error);  // expires today
    t.Edit();
    t.FieldByName(u"certificado_boleto_vencimento").SetValue(QDateTime(QDate::currentDate().addDays(10), QTime()));
    t.Post();
    ui::DialogScript dialogos(FalhaDeDialogo);
    dialogos.Expect(QStringLiteral("Faltam 10 dias para o vencimento do Certificado!"));
    cliente.VerificarCertificadoBoleto(t);
    t.Edit();
    t.FieldByName(u"certificado_boleto_dias_aviso").SetValue(10);
    t.FieldByName(u"certificado_boleto_vencimento").SetValue(QDateTime(QDate::currentDate().addDays(11), QTime()));
    t.Post();
    cliente.VerificarCertificadoBoleto(t);  // nothing shown
}

TEST_F(PlugBoletoTest, PrintStoresTheRealPdfReplacingTheOlderOne)
{
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'ABC' WHERE SEQUENCIAL_TITULO_RECEBER = 601"));
    fake.Boleto(QStringLiteral("ABC"), QStringLiteral("SALVO"));
    fake.ProtocolosPendentes = 2;  // still rendering twice
    AbreTitulos();
    PlugBoleto cliente(standIn.Db(), config);
    cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {}, Log());
    cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {}, Log());
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    const QString nome = QStringLiteral("pb_%1_ABC.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NOME_ARQUIVO, ORIGEM, VALOR_BOLETO FROM VORNA_FIN.TITULO_RECEBER_BOLETO")),
              QStringList{nome + QStringLiteral("|A|1234.5")});
    const QByteArray pdf = Scalar(QStringLiteral("SELECT BOLETO_IMPRESSO FROM VORNA_FIN.TITULO_RECEBER_BOLETO")).toByteArray();
    EXPECT_EQ(pdf, test::PlugBoletoFake::Pdf());
    QTemporaryDir dir;
    QFile arquivo(dir.filePath(nome));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(pdf);
    arquivo.close();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), arquivo.fileName()});
    ASSERT_TRUE(qpdf.waitForFinished(20000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    // Both titles with an id got one history row each run; the one without none.
    EXPECT_EQ(Historico(), (QStringList{QStringLiteral("601|Sucesso|"), QStringLiteral("601|Sucesso|")}));

    // From the receivables screen the older PDFs are kept.
    cliente.ImprimirBoletos(titulos, QStringLiteral("FINANCEIRO"), QStringLiteral("TITULOS_RECEBER"), QStringLiteral("2ª via"), Log());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_RECEBER_BOLETO")).toInt(), 2);
}

TEST_F(PlugBoletoTest, PrintThatNeverGetsAPdfKeepsTheStoredOne)
{
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'ABC' WHERE SEQUENCIAL_TITULO_RECEBER = 601"));
    fake.Boleto(QStringLiteral("ABC"), QStringLiteral("SALVO"));
    AbreTitulos(QStringLiteral("SEQUENCIAL_TITULO_RECEBER = 601"));
    PlugBoleto cliente(standIn.Db(), config);
    cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {}, Log());
    fake.CorpoProtocolo = R"({"_status":"erro","_mensagem":"boleto indisponível"})";
    cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {}, Log());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_RECEBER_BOLETO")).toInt(), 1);
    EXPECT_EQ(Historico().last(), QStringLiteral("601|Erro|O PDF do boleto não ficou disponível após 5 tentativas."));
    EXPECT_EQ(log, QStringList{QStringLiteral("R:O PDF do boleto não ficou disponível após 5 tentativas.")});
}

TEST_F(PlugBoletoTest, PrintOfAFailedSlipDiscardsIt)
{
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'RUIM' WHERE SEQUENCIAL_TITULO_RECEBER IN (601, 602)"));
    fake.Boleto(QStringLiteral("RUIM"), QStringLiteral("FALHA"), QStringLiteral("CEP do sacado inválido"));
    AbreTitulos(QStringLiteral("SEQUENCIAL_TITULO_RECEBER = 601"));
    PlugBoleto cliente(standIn.Db(), config);
    ui::DialogScript dialogos(FalhaDeDialogo);
    dialogos.Expect(QStringLiteral("Atenção! Boleto em situação de Falha"));
    cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {});
    EXPECT_FALSE(fake.Conhece(QStringLiteral("RUIM")));
    EXPECT_TRUE(Id(601).isEmpty());
    EXPECT_TRUE(Id(602).isEmpty());  // every title that held it
    EXPECT_EQ(Historico(), QStringList{QStringLiteral("601|erro|Boleto em situação de Falha: CEP do sacado inválido")});
}

TEST_F(PlugBoletoTest, PrintAnswerWithoutDataAndAnEmptyConsultation)
{
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'SUMIU' WHERE SEQUENCIAL_TITULO_RECEBER = 601"));
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'SEMDADOS' WHERE SEQUENCIAL_TITULO_RECEBER = 602"));
    fake.Boleto(QStringLiteral("SEMDADOS"), QStringLiteral("SALVO"));
    titulos.SetDatabase(&standIn.Db());
    titulos.SQL().SetText(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, ID_INTEGRACAO_PLUGBOLETO, VALOR, 99 TIPO_IMPRESSAO_PLUGBOLETO "
                                         "FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER IN (601, 602) "
                                         "ORDER BY SEQUENCIAL_TITULO_RECEBER"));
    titulos.Open();
    PlugBoleto(standIn.Db(), config).ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {}, Log());
    EXPECT_EQ(Historico(), (QStringList{QStringLiteral("601|Sucesso|"),
                                        QStringLiteral("602|Erro|Atenção boleto não processado! Objeto _dados não encontrado")}));
}

TEST_F(PlugBoletoTest, PlainHttpAndSilenceAreRefused)
{
    ConfiguracaoPlugBoleto http = config;
    http.urlApiHomologacao = QStringLiteral("http://127.0.0.1:%1").arg(test::LoopbackService::ClosedPort());
    AbreTitulos(QStringLiteral("SEQUENCIAL_TITULO_RECEBER = 601"));
    try {
        PlugBoleto(standIn.Db(), http).IncluirBoletos(titulos, observacoes, Log());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("O endereço do serviço de boletos precisa usar HTTPS")));
    }
    fake.ReacaoPara(QStringLiteral("000123"), test::PlugBoletoFake::Reacao::Silencio);
    config.rede.totalTimeoutMs = 500;
    EXPECT_THROW(PlugBoleto(standIn.Db(), config).IncluirBoletos(titulos, observacoes, Log()), std::runtime_error);
    EXPECT_TRUE(Historico().last().contains(QStringLiteral("tempo limite"))) << Historico().last().toStdString();
}

TEST_F(PlugBoletoTest, ProductionFollowsTheApprovedAccount)
{
    ConfiguracaoPlugBoleto c;
    c.urlApiProducao = QStringLiteral("https://api.prod/");
    c.urlApiHomologacao = QStringLiteral("https://api.homolog");
    c.urlPdfProducao = QStringLiteral("https://pdf.prod");
    ServicosPlugBoleto s(c);
    EXPECT_EQ(s.IncluiServicoBoleto(), QStringLiteral("https://api.homolog/api/v1/boletos/lote"));
    s.SetProducao(QStringLiteral("1"));
    EXPECT_EQ(s.IncluiServicoBoleto(), QStringLiteral("https://api.prod/api/v1/boletos/lote"));
    EXPECT_EQ(s.ProtocoloPDF(), QStringLiteral("https://pdf.prod/api/v1/boletos/impressao/lote/"));
    EXPECT_EQ(s.GeraArquivoRemessa(), QStringLiteral("https://api.homolog/api/v1/remessas/lote"));
}

} // namespace
} // namespace ne::payments::boleto
