// The traceability export on the stand-in against a loopback traceability
// service over verified TLS: the XML of an order, the settings it refuses
// to run without, what is stored and sent per order, and a failing second
// order of three with its notice.
#include "logistics/soap/rastreabilidade.h"

#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"

#include "core/module_roads.h"
#include "platform/data/params.h"
#include "server/stand_in.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include "platform/ui/prompts.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace ne::logistics::rastreabilidade {
namespace {

using test::CannedReply;
using test::LoopbackService;
using test::ReceivedRequest;

QCoreApplication& RastreioApp()
{
    static int argc = 1;
    static char name[] = "rastreabilidade_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

const QByteArray kNsRastreio = "http://ws.rastreio.example/";

CannedReply RespostaRastreio(const QString& texto)
{
    return CannedReply{.contentType = "text/xml",
                       .body = "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
                               "<ns2:xmlResponse xmlns:ns2=\"" + kNsRastreio + "\"><return>" + texto.toUtf8() +
                               "</return></ns2:xmlResponse></S:Body></S:Envelope>"};
}

class RastreabilidadeTest : public ::testing::Test {
protected:
    RastreabilidadeTest()
    {
        RastreioApp();
        // The export's second connection enables the module's role as the
        // installation does.
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-TRACEABILITY-TEST");
        server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-TRACEABILITY-TEST"));
        conexao.autoridades = test::TestPki::Get().caPem;
        conexao.tempoConexaoMs = 3000;
        conexao.tempoTotalMs = 3000;
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 1, URL_SAFE_TRACE = '%1', "
                            "USUARIO_SAFE_TRACE = ' empresa7 ', SENHA_SAFE_TRACE = 's3nha', "
                            "DESTINATARIO_SAFE_TRACE = 'qualidade@frigorifico.example', NAMESPACE_SAFE_TRACE = '%2' "
                            "WHERE CODIGO_EMPRESA = 1")
                 .arg(fake.BaseUrl().toString() + QStringLiteral("/LeitorCarnesWS"), QString::fromUtf8(kNsRastreio)));
        Exec("UPDATE VORNA_FIS.EMPRESA SET SIF = '1234' WHERE CODIGO_EMPRESA = 1");
        Exec("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ATIVO_SAFE_TRACE) "
             "VALUES (48900, 'REDE MATRIZ SA', '12.345.678/0001-90', 1)");
        // A branch that does not take part itself; its head office does.
        Exec("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, CGC_MATRIZ, ATIVO_SAFE_TRACE) "
             "VALUES (48901, 'REDE FILIAL', '12.345.678/0002-71', '12.345.678/0001-90', 0)");
        Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_BARRA) "
             "VALUES (48950, 'CONTRA FILE BOVINO RESFRIADO EMBALADO', '7891234567895')");
        for (int n = 0; n < 3; ++n)
            Pedido(48910 + n, n == 1 ? 48901 : 48900, 12.5 + n);
    }
    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    double Num(const QString& sql)
    {
        data::Params nenhum;
        const auto l = standIn.Db().SelectRow(sql, nenhum);
        return l.empty() ? -1 : l.front().toDouble();
    }
    QString Txt(const QString& sql)
    {
        data::Params nenhum;
        const auto l = standIn.Db().SelectRow(sql, nenhum);
        return l.empty() ? QString() : l.front().toString();
    }
    // An order of load list 4890 with one box and its invoice.
    void Pedido(int pedido, int cliente, double peso)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("P")).SetAsFloat(pedido);
        p.CreateParam(data::ftFloat, QStringLiteral("C")).SetAsFloat(cliente);
        p.CreateParam(data::ftFloat, QStringLiteral("PESO")).SetAsFloat(peso);
        auto& db = standIn.Db();
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                                  "SEQUENCIAL_ROMANEIO) VALUES (:P, 1, :C, 4890)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                                  "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (:P, :P, 48950, 1)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, "
                                  "ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, QUANTIDADE, PESO) "
                                  "VALUES (:P, :P, :P, :P, 1, :PESO)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, "
                                  "NUMERO_CAIXA, DATA_PRODUCAO, DATA_ABATE, CODIGO_SIF) VALUES (:P, :P, :P, "
                                  "TO_DATE('10/05/2024 06:15:00', 'DD/MM/YYYY HH24:MI:SS'), "
                                  "TO_DATE('08/05/2024', 'DD/MM/YYYY'), 4321)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                  "NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (:P, 1, :P, :P)"),
                   p);
    }
    // The service answers each order's send with the next of `respostas`.
    void Responde(QStringList respostas)
    {
        fake.On("POST", QStringLiteral("/LeitorCarnesWS"), [respostas](const ReceivedRequest&) mutable {
            return RespostaRastreio(respostas.isEmpty() ? QStringLiteral("OK") : respostas.takeFirst());
        });
    }
    test::StandInDb standIn;
    LoopbackService fake{(RastreioApp(), LoopbackService::Transport::Https)};
    ConexaoRastreabilidade conexao;
};

TEST_F(RastreabilidadeTest, AnOrderIsWrittenAsTheServiceReadsIt)
{
    const std::pair<double, const char*> pesos[] = {{12.5, "12.500"}, {1234.56, "1,234.560"}, {0, "0.000"}};
    for (const auto& [peso, texto] : pesos)
        EXPECT_EQ(PesoRastreado(peso), QString::fromLatin1(texto));
    PedidoRastreado p;
    p.numeroPedido = QStringLiteral("48910");
    CaixaRastreada c;
    c.codigoProduto = 0;
    c.cnpjDestino = 12345678000190;
    c.pesoLiquidoProduto = QStringLiteral("12.500");
    p.caixas.push_back(c);
    const QString xml = XmlPedido(p);
    EXPECT_TRUE(xml.startsWith(u"<?xml version=\"1.0\"?><pedido><tipoProteina></tipoProteina><numeroPedido>48910"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<siglaWebService>SAFETRACE</siglaWebService><entradas></entradas><caixas><caixa>"
                             "<codigoArquivo>2</codigoArquivo>"));
    EXPECT_TRUE(xml.contains(u"<codigoProduto></codigoProduto>")) << "zero is an empty element";
    EXPECT_TRUE(xml.contains(u"<loteDesossa><inter></inter></loteDesossa>"));
    EXPECT_TRUE(xml.contains(u"<cnpjDestino>12345678000190</cnpjDestino></caixa></caixas></pedido>"));
    EXPECT_TRUE(XmlRomaneio({}).endsWith(u"<pedidos></pedidos>"));

    EntradaRastreada e;
    e.numeroPedido = QStringLiteral("77");
    e.qtdeDentes = 4;
    e.cnpjPropriedade = 0;
    e.GTA = QStringLiteral("GTA-1");
    p.entradas.push_back(e);
    pugi::xml_document doc;
    const QByteArray texto = XmlPedido(p).toUtf8();
    ASSERT_TRUE(doc.load_buffer(texto.constData(), size_t(texto.size())));
    QStringList campos;
    for (pugi::xml_node n : doc.child("pedido").child("entradas").child("entrada").children())
        campos << QString::fromUtf8(n.name());
    EXPECT_EQ(campos.size(), 31);
    EXPECT_EQ(campos.first(), u"codigoArquivo");
    EXPECT_EQ(campos.indexOf(u"qtdeDentes"), 7);
    EXPECT_EQ(campos.indexOf(u"cnpjFrigorifico"), 15);
    EXPECT_EQ(campos.last(), u"sifDesossa");
    EXPECT_STREQ(doc.child("pedido").child("entradas").child("entrada").child_value("cnpjPropriedade"), "");
    EXPECT_STREQ(doc.child("pedido").child("entradas").child("entrada").child_value("GTA"), "GTA-1");
}

TEST_F(RastreabilidadeTest, EveryOrderIsStoredAndSentAndTheLoadListHoldsThemAll)
{
    Responde({});
    IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
    ASSERT_EQ(fake.Requests().size(), 3) << "the branch of a taking-part head office is sent too";
    const QByteArray& corpo = fake.Requests()[0].body;
    EXPECT_TRUE(corpo.contains("<codigoEmpresa>empresa7</codigoEmpresa>")) << "trimmed";
    EXPECT_TRUE(corpo.contains("<senha>s3nha</senha>"));
    EXPECT_TRUE(corpo.contains("&lt;pesoLiquidoProduto&gt;12.500&lt;/pesoLiquidoProduto&gt;")) << corpo.constData();
    EXPECT_TRUE(corpo.contains("&lt;cnpjDestino&gt;12345678000190&lt;"));
    EXPECT_TRUE(corpo.contains("&lt;dataDesossa&gt;2024-05-10 06:15:00 UTC&lt;"));
    EXPECT_TRUE(corpo.contains("&lt;inter&gt;2024-05-08 UTC&lt;"));
    EXPECT_EQ(Txt("SELECT SITUACAO FROM VORNA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 4890"), u"E");
    const QString xml = Txt("SELECT XML_REMESSA FROM VORNA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 4890");
    EXPECT_EQ(xml.count(u"<pedido>"), 3) << "the load list's XML holds every order";
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.SAFETRACE_PEDIDO WHERE SITUACAO = 'E'"), 3);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_VEN.SAFETRACE'"), 0);
}

TEST_F(RastreabilidadeTest, AFailingSecondOrderStopsTheExportWithOneNotice)
{
    for (const char* falha : {"FALHA: estrutura inválida", "Erro: falha na leitura"}) {
        SCOPED_TRACE(falha);
        Exec("DELETE FROM VORNA_VEN.SAFETRACE_PEDIDO");
        Exec("DELETE FROM VORNA_VEN.SAFETRACE");
        Exec("DELETE FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_VEN.SAFETRACE'");
        const qsizetype antes = fake.Requests().size();
        Responde({QStringLiteral("Recebido"), QString::fromUtf8(falha)});
        try {
            IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
            ADD_FAILURE() << "the failure was not reported";
        } catch (const ERastreabilidade& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(u"Falha no envio do XML. Erro: ")) << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().endsWith(QString::fromUtf8(falha) + QStringLiteral(" Pedido: 48911")));
            EXPECT_FALSE(e.Mensagem().contains(u"s3nha"));
        }
        EXPECT_EQ(fake.Requests().size() - antes, 2) << "the third order is never sent";
        EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 48912"), 0);
        EXPECT_EQ(Txt("SELECT SITUACAO FROM VORNA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 4890"), u"P");
        EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_VEN.SAFETRACE'"), 1);
        const QString aviso = Txt("SELECT MENSAGEM FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_VEN.SAFETRACE'");
        EXPECT_TRUE(aviso.endsWith(QString::fromUtf8(falha))) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(u"romanenio 4890")) << aviso.toStdString();
    }
}

TEST_F(RastreabilidadeTest, MissingSettingsStopBeforeAnythingIsWritten)
{
    const struct {
        const char* coluna;
        QVariant valor;
        const char* mensagem;
    } casos[] = {
        {"DESTINATARIO_SAFE_TRACE", QVariant(),
         "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"},
        // Each case keeps the one before: the checks run from the address on.
        {"SENHA_SAFE_TRACE", QVariant(), "A Senha do webservice não está parametrizado!"},
        {"USUARIO_SAFE_TRACE", QStringLiteral("  "), "O Usuário do webservice não está parametrizado!"},
        {"URL_SAFE_TRACE", QVariant(), "URL do webservice não está parametrizado!"},
    };
    Responde({});
    for (const auto& [coluna, valor, mensagem] : casos) {
        const QString ajuste = QString::fromLatin1(coluna);
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET %1 = :VALOR WHERE CODIGO_EMPRESA = 1").arg(ajuste),
             ne::test::Valores({{"VALOR", valor}}));
        try {
            IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
            ADD_FAILURE() << "ran without " << coluna;
        } catch (const ERastreabilidade& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(mensagem));
        }
    }
    // The managers reach the same export through the module's road.
    try {
        core::Road<core::IRastreabilidade>::Get().IntegrarSafeTrace(1, 4890);
        ADD_FAILURE() << "the road ran without an address";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "URL do webservice não está parametrizado!");
    }
    Exec("UPDATE VORNA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 0 WHERE CODIGO_EMPRESA = 1");
    EXPECT_NO_THROW(IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao));
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.SAFETRACE"), 0);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_VEN.SAFETRACE'"), 0);
}

TEST_F(RastreabilidadeTest, EntriesTraceTheBoxesBackToTheAnimalsAndTheirProperty)
{
    // The demo's transshipment: order 75021 of company 2 carried on load list 7502.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET URL_SAFE_TRACE = '%1', SENHA_SAFE_TRACE = 's3nha', "
                        "NAMESPACE_SAFE_TRACE = '%2' WHERE CODIGO_EMPRESA = 2")
             .arg(fake.BaseUrl().toString() + QStringLiteral("/LeitorCarnesWS"), QString::fromUtf8(kNsRastreio)));
    Responde({});
    IntegrarSafeTrace(standIn.Db(), 2, 7502, conexao);
    const QString xml = Txt("SELECT XML_REMESSA FROM VORNA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 75021");
    pugi::xml_document doc;
    const QByteArray texto = xml.toUtf8();
    ASSERT_TRUE(doc.load_buffer(texto.constData(), size_t(texto.size()))) << xml.toStdString();
    const pugi::xml_node pedido = doc.child("pedido");
    EXPECT_STREQ(pedido.child_value("tipoProteina"), "BOVINO");
    std::vector<pugi::xml_node> entradas;
    for (pugi::xml_node e : pedido.child("entradas").children("entrada"))
        entradas.push_back(e);
    ASSERT_EQ(entradas.size(), 2u) << "one entry per animal boned into the table";
    const pugi::xml_node e = entradas.front();
    EXPECT_STREQ(e.child_value("numeroPedido"), "7601");
    EXPECT_STREQ(e.child_value("dataAbate"), "2024-05-03 06:00:00 UTC");
    EXPECT_STREQ(e.child_value("pesoCarcacaQuente"), "132.500");
    EXPECT_STREQ(e.child_value("nomePropriedade"), "FAZENDA SANTA RITA");
    EXPECT_STREQ(e.child_value("cnpjPropriedade"), "12345678000195");
    EXPECT_STREQ(e.child_value("municipioPropriedade"), "CHAPECÓ");
    EXPECT_STREQ(e.child_value("GTA"), "421234");
    EXPECT_STREQ(e.child_value("nfPropriedade"), "3310");
    EXPECT_STREQ(e.child_value("cnpjFrigorifico"), "11222333000262");
    EXPECT_EQ(std::distance(pedido.child("caixas").children("caixa").begin(),
                            pedido.child("caixas").children("caixa").end()),
              2);
}

TEST_F(RastreabilidadeTest, WithoutSlaughterRecordsABoxTakesItsBatchsProductionOrder)
{
    Exec("DELETE FROM VORNA_PEC.REGISTRO_ABATE");
    Exec("UPDATE VORNA_PCP.LOTE_ENTRADA SET DATA_ABATE = NULL, ID_TABELA_PCP = 48990 WHERE ID_LOTE_ENTRADA = 48910");
    Exec("INSERT INTO VORNA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, DATA_ABATE, SIF) "
         "VALUES (48990, 48990, 48950, TO_DATE('07/05/2024', 'DD/MM/YYYY'), '999')");
    Responde({});
    IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
    const QString xml = Txt("SELECT XML_REMESSA FROM VORNA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 48910");
    EXPECT_TRUE(xml.contains(u"<loteDesossa><inter>2024-05-07 UTC</inter></loteDesossa><sifFrigorifico>999<"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<entradas></entradas>")) << "a table without boning records has no entries";
}

TEST_F(RastreabilidadeTest, TheStoredXmlIsSentAlsoInsideTheCallersTransaction)
{
    Responde({});
    standIn.Db().StartTransaction();
    IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
    standIn.Db().Rollback();
    EXPECT_EQ(fake.Requests().size(), 3) << "rows the caller has not committed are read on its own connection";
}

TEST_F(RastreabilidadeTest, ANoticeThatCannotBeQueuedIsShownAndTheExportStillFails)
{
    // A service answer longer than a notice's message fails the notice itself.
    Responde({QStringLiteral("Recebido"), QStringLiteral("FALHA ") + QString(4100, u'x')});
    ui::PromptScript avisos;
    avisos.Expect(QStringLiteral("Erro ao gerar Notificação. Erro: "), ui::mrOk);
    conexao.prompts = &avisos;
    try {
        IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
        ADD_FAILURE() << "the failure was not reported";
    } catch (const ERastreabilidade& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(u"Falha no envio do XML. Erro: FALHA "));
    }
    EXPECT_EQ(avisos.Prompts().size(), 1u);
    EXPECT_EQ(Txt("SELECT SITUACAO FROM VORNA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 4890"), u"P");
}

TEST_F(RastreabilidadeTest, MeatFromAnotherPlantIsTracedThroughThatPlantsLink)
{
    // Order 48910's box was boned here from a quarter received from company
    // 3, whose slaughter records live behind its plant's link.
    Exec("UPDATE VORNA_PCP.LOTE_ENTRADA SET ID_TABELA_PCP = 48990 WHERE ID_LOTE_ENTRADA = 48910");
    Exec("INSERT INTO VORNA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, ID_FAMILIA) VALUES (48990, 1, 7601)");
    Exec("INSERT INTO VORNA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (48990, 48990, 48950)");
    Exec("INSERT INTO VORNA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, ID_QUARTEAMENTO, ID_ITEM_RECEPCAO_PRODUTO) "
         "VALUES (48992, '852', 48993, 48994)");
    Exec("INSERT INTO VORNA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_LOTE_ENTRADA, ID_REGISTRO_ABATE, "
         "DATA_MOVIMENTO) VALUES (48991, 48990, 48992, 9001, TO_DATE('09/05/2024 07:00', 'DD/MM/YYYY HH24:MI'))");
    Exec("INSERT INTO VORNA_PEC.QUARTEAMENTO (ID_QUARTEAMENTO, ID_REGISTRO_ABATE, BANDA) VALUES (48993, 9001, 2)");
    Exec("INSERT INTO VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, ID_ITEM_RECEPCAO_PRODUTO, "
         "CODIGO_EMPRESA_ORIGEM) VALUES (48995, 48994, 3)");
    Exec("INSERT INTO VORNA.UNIDADE (ID_UNIDADE, CODIGO_EMPRESA, DESCRICAO, DBLINK) VALUES (3, 3, 'Birigui', 'abate_origem')");
    Exec("INSERT INTO VORNA_FIS.EMPRESA@ABATE_ORIGEM (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CIDADE, SIF) "
         "VALUES (3, 'FRIGORIFICO BIRIGUI', '11.222.333/0004-24', 'SP', 'BIRIGUI', '852')");
    Exec("INSERT INTO VORNA_PEC.REGISTRO_ABATE@ABATE_ORIGEM (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, "
         "SEQUENCIA_ABATE, SEXO, NUMERO_DENTES) VALUES (9001, 3, 9001, 7, 'F', 2)");
    Exec("INSERT INTO VORNA_PEC.CARCACA_PESAGEM@ABATE_ORIGEM (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, PESO1, PESO2) "
         "VALUES (9001, 9001, 120, 118.4)");
    Exec("INSERT INTO VORNA_PEC.LOTE_ABATE@ABATE_ORIGEM (ID_LOTE_ABATE, DATA, SEQUENCIA, ID_ORDEM_COMPRA_GADO) "
         "VALUES (9001, TO_DATE('06/05/2024', 'DD/MM/YYYY'), 3, 9001)");
    Exec("INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO@ABATE_ORIGEM (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (9001, 9001)");
    Exec("INSERT INTO VORNA_PEC.PROPRIEDADE_RURAL@ABATE_ORIGEM (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ_PROPRIEDADE) "
         "VALUES (9001, 'FAZENDA BOA VISTA', '98.765.432/0001-10')");
    Responde({});
    IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
    const QString xml = Txt("SELECT XML_REMESSA FROM VORNA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 48910");
    EXPECT_TRUE(xml.contains(u"<nomePropriedade>FAZENDA BOA VISTA</nomePropriedade>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<razaosocialFrigorifico>FRIGORIFICO BIRIGUI</razaosocialFrigorifico>"));
    EXPECT_TRUE(xml.contains(u"<pesoCarcacaQuente>118.400</pesoCarcacaQuente>")) << "side 2";
    EXPECT_TRUE(xml.contains(u"<sifDesossa>852</sifDesossa>"));

    // A link that is no plain name never reaches a statement.
    Exec("UPDATE VORNA.UNIDADE SET DBLINK = 'X DROP' WHERE ID_UNIDADE = 3");
    try {
        IntegrarSafeTrace(standIn.Db(), 1, 4890, conexao);
        ADD_FAILURE() << "an odd link was used";
    } catch (const ERastreabilidade& e) {
        EXPECT_TRUE(e.Mensagem().contains(u"Erro na geração dos dados de Integração Safe Trace: Link de banco de dados "
                                          "inválido"))
            << e.Mensagem().toStdString();
    }
}

} // namespace
} // namespace ne::logistics::rastreabilidade
