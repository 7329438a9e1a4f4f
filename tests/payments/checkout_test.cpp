// The card payment-link checkout against a loopback checkout API over TLS:
// the link's life, payments read and recorded, capture and void with their
// amount check, the token's renewal, and the log rows of each call.
#include "payments_fixture.h"

#include "fakes/checkout_fake.h"
#include "payments/checkout_conexao.h"
#include "payments/cielo_checkout.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace ne::payments {
namespace {

using test::CheckoutFake;

class CheckoutTest : public testing::PaymentsTest {
protected:
    CheckoutTest()
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(fake.Url());
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, "
                                            "SENHA) VALUES (60, 'Checkout Cartão', :url, 'loja', 'Cl13nt-S3cr3t')"),
                             p);
        const QString recursos[][2] = {
            {QStringLiteral("CriarLinkPagamento"), CheckoutFake::Produtos()},
            {QStringLiteral("AtualizarLinkPagamento"), CheckoutFake::Produtos()},
            {QStringLiteral("ConsultarLinkPagamento"), CheckoutFake::Produtos()},
            {QStringLiteral("ExcluirLinkPagamento"), CheckoutFake::Produtos()},
            {QStringLiteral("ConsultarPagamentoIDLink"), CheckoutFake::Produtos()},
            {QStringLiteral("ConsultarPagamentoCheckoutOrderNumber"), CheckoutFake::Pedidos()},
            {QStringLiteral("CapturarTransacao"), CheckoutFake::Pedidos()},
            {QStringLiteral("CancelarTransacao"), CheckoutFake::Pedidos()},
            {QStringLiteral("Token"), CheckoutFake::Token()},
        };
        int id = 61;
        for (const auto& [nome, servico] : recursos)
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                                "NOME_RECURSO, STORED_PROCEDURE) VALUES (:ID, 60, :NOME, :SERVICO)"),
                 test::Valores({{"ID", id++}, {"NOME", nome}, {"SERVICO", servico}}));
        Exec("INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API, ID_INTEGRACAO_API) "
             "VALUES (60, 'CARTÃO DE CRÉDITO (LINK)', 1, 60)");
        Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO, TIPO_UNIDADE_MEDIDA, "
             "PESO_LIQUIDO) VALUES (9201, 1001, '9201', 'PICANHA BOVINA RESFRIADA KG', 'K', 1)");
        Exec("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, ID_ESPECIE_COBRANCA, SITUACAO) "
             "VALUES (6001, 1, 123, 60, 'A')");
        Exec("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
             "VALOR_UNITARIO) VALUES (60011, 6001, 9201, 12.345, 100)");
    }
    QStringList Historico()
    {
        return Rows(QStringLiteral("SELECT OPERACAO, STATUS, VALOR FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO "
                                   "WHERE SEQUENCIAL_PEDIDO = 6001 ORDER BY ID_HISTORICO_TRANSACAO_CARTAO"));
    }
    QString Pedido(const char* coluna)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 6001").arg(QLatin1String(coluna)))
            .toString();
    }
    // An order paid by its link, `enviado` sent to the card and invoiced
    // into titles of `faturado` (none when 0).
    void PedidoPago(double enviado, double faturado)
    {
        Exec("UPDATE VORNA_VEN.PEDIDO SET ID_LINK = 'lnk-9', ORDER_NUMBER_LINK = 'ord-9', CARTAO_SITUACAO = 'A' "
             "WHERE SEQUENCIAL_PEDIDO = 6001");
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
                            "OPERACAO, DATA, VALOR, STATUS) VALUES (VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, 6001, 'P', SYSDATE, :VALOR, 7)"),
             ne::test::Valores({{"VALOR", enviado}}));
        if (faturado > 0) {
            Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) "
                                "VALUES (6001, 1, :VALOR)"),
                 ne::test::Valores({{"VALOR", faturado}}));
            Exec("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) "
                 "VALUES (6001, 6001)");
        }
    }
    QList<test::ReceivedRequest> Pedidos(const QByteArray& method)
    {
        QList<test::ReceivedRequest> r;
        for (const auto& request : fake.Requests())
            if (request.method == method && !request.path.endsWith(u"/token"))
                r << request;
        return r;
    }

    CheckoutFake fake{(testing::PaymentsApp(), CheckoutFake())};
    TCieloCheckout checkout;
};

TEST_F(CheckoutTest, ALinkIsCreatedForThePreAuthorisedAmountAndRecorded)
{
    QString resposta;
    ASSERT_EQ(checkout.CriarLinkPagamento(QStringLiteral("6001"), resposta), QStringLiteral("OK")) << resposta.toStdString();
    ASSERT_EQ(Pedidos("POST").size(), 1);
    const test::ReceivedRequest pedido = Pedidos("POST").first();
    EXPECT_EQ(pedido.headers.value("authorization"), "Bearer tok-1");
    EXPECT_EQ(QString::fromUtf8(pedido.body),
              QStringLiteral(R"j({"Type":"Asset","name":"Pedido (123)","description":"PICANHA BOVINA RESFR - 12,345(KG) - R$1.234,50|",)j"
                             R"j("showDescription":"true","price":"123450","weight":"12345","shipping":{"type":"Free"},)j"
                             R"j("SoftDescriptor":"Pedido123"})j"));
    EXPECT_EQ(Pedido("ID_LINK"), QStringLiteral("lnk-1"));
    EXPECT_EQ(Pedido("URL_LINK"), QStringLiteral("https://pag.test/lnk-1"));
    EXPECT_EQ(Pedido("SITUACAO") + Pedido("CARTAO_SITUACAO"), QStringLiteral("EP"));
    EXPECT_EQ(Historico(), QStringList{QStringLiteral("A|1|1234.5")});
    // The answer's 12:00 at -03:00 is kept in the server's own zone.
    const QDateTime vigencia = Scalar(QStringLiteral("SELECT VIGENCIA_AUTORIZACAO FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 6001")).toDateTime();
    EXPECT_EQ(vigencia, QDateTime(QDate(2025, 3, 1), QTime(15, 0), Qt::UTC).toLocalTime());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_VEN.PEDIDO' AND CHAVE = '6001'")).toInt(), 1);
    // One log row for the link, none for the token, and no secret anywhere.
    EXPECT_EQ(Rows(QStringLiteral("SELECT L.IDENTIFICADOR, L.CHAVE, L.SITUACAO FROM VORNA_MAT.INTEGRACAO_LOG L")),
              QStringList{QStringLiteral("INCLUSÃO|6001|Integração Concluida")});
    const QString log = Rows(QStringLiteral("SELECT JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO FROM VORNA_MAT.INTEGRACAO_LOG")).join(u' ');
    EXPECT_FALSE(log.contains(u"tok-1") || log.contains(u"Cl13nt") || log.contains(u"Bearer")) << log.toStdString();

    // Query, update and delete of the same link.
    EXPECT_EQ(checkout.ConsultarLinkPagamento(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(checkout.AtualizarLinkPagamento(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_FALSE(QJsonDocument::fromJson(Pedidos("PUT").last().body).object().contains(u"showDescription"));
    EXPECT_EQ(checkout.ExcluirLinkPagamento(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(Pedido("ID_LINK"), QString());
    EXPECT_EQ(Pedido("CARTAO_SITUACAO"), QStringLiteral("C"));
    EXPECT_EQ(Historico().last(), QStringLiteral("C|5|"));
    EXPECT_EQ(fake.TokensEmitidos(), 1) << "a token still valid is reused";
}

TEST_F(CheckoutTest, TheCaptureAsksForTheInvoicedAmountOnlyWhenItDiffers)
{
    struct Case {
        double enviado, faturado;
        QString caminho;  // empty: nothing sent
    };
    const Case cases[] = {
        {150, 120, QStringLiteral("/api/public/v2/orders/ord-9/capture?amount=12000")},
        {120, 120, QStringLiteral("/api/public/v2/orders/ord-9/capture")},
        {150, 0, QStringLiteral("/api/public/v2/orders/ord-9/capture")},
        {100, 120, QString()},
    };
    fake.Pedido(QStringLiteral("ord-9"), QStringLiteral("Pago"), 15000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caminho.toStdString());
        Exec("DELETE FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER");
        Exec("DELETE FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 6001");
        Exec("DELETE FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO");
        PedidoPago(c.enviado, c.faturado);
        const qsizetype antes = Pedidos("PUT").size();
        QString resposta;
        const QString r = checkout.CapturarTransacao(QStringLiteral("6001"), resposta);
        if (c.caminho.isEmpty()) {
            EXPECT_EQ(r, QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de "
                                        "Crédito, Verifique."));
            EXPECT_EQ(Pedidos("PUT").size(), antes);
            continue;
        }
        ASSERT_EQ(r, QStringLiteral("OK")) << resposta.toStdString();
        const test::ReceivedRequest put = Pedidos("PUT").last();
        EXPECT_EQ(put.query.isEmpty() ? put.path : put.path + u'?' + put.query, c.caminho);
        EXPECT_EQ(Pedido("CARTAO_SITUACAO"), QStringLiteral("A"));
        EXPECT_EQ(Historico().last().left(4), QStringLiteral("V|2|"));
    }
}

TEST_F(CheckoutTest, ACaptureStillInProcessingRecordsNothingAndAVoidCancels)
{
    PedidoPago(150, 150);
    fake.Pedido(QStringLiteral("ord-9"), QStringLiteral("Pago"), 15000, 1);
    QString resposta;
    EXPECT_EQ(checkout.CapturarTransacao(QStringLiteral("6001"), resposta),
              QStringLiteral("Erro ao capturar a transação: Transação em processamento"));
    EXPECT_EQ(Historico(), QStringList{QStringLiteral("P|7|150")});
    EXPECT_EQ(checkout.CancelarTransacao(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(Pedido("CARTAO_SITUACAO"), QStringLiteral("C"));
    EXPECT_EQ(Historico().last(), QStringLiteral("C|1|150"));
    EXPECT_EQ(checkout.CancelarTransacao(QStringLiteral("6001"), resposta),
              QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
}

TEST_F(CheckoutTest, APaymentFoundByItsOrderNumberIsRecorded)
{
    PedidoPago(150, 0);
    Exec("DELETE FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO");
    fake.Pedido(QStringLiteral("ord-9"), QStringLiteral("Pago"), 15000);
    QString resposta;
    ASSERT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(Historico(), QStringList{QStringLiteral("F|2|150")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VIGENCIA_AUTORIZACAO FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 6001")).toDateTime(),
              QDateTime(QDate(2025, 1, 16), QTime(10, 0), Qt::UTC).toLocalTime());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BANDEIRA || '/' || CODIGO_AUTORIZACAO FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 6001")).toString(),
              QStringLiteral("Visa/A1B2"));
    // An approval in words the table does not know records nothing.
    fake.Pedido(QStringLiteral("ord-9"), QStringLiteral("approved"), 15000);
    ASSERT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(Historico().size(), 1);
}

TEST_F(CheckoutTest, AnExpiredLinkWithoutCurrentAuthorisationIsRecordedCancelled)
{
    PedidoPago(150, 0);
    fake.Link(QStringLiteral("lnk-9"), {}, true);
    QString resposta;
    ASSERT_EQ(checkout.ConsultarPagamentoIDLink(QStringLiteral("6001"), resposta), QStringLiteral("OK")) << resposta.toStdString();
    const QJsonObject expirado = QJsonDocument::fromJson(resposta.toUtf8()).object();
    const QDateTime criado = QDateTime::fromString(expirado.value(u"createdDate").toString(), Qt::ISODateWithMs);
    EXPECT_LT(std::abs(criado.secsTo(QDateTime::currentDateTimeUtc())), 60) << "the Z is the true UTC instant";
    EXPECT_EQ(Pedido("SITUACAO") + Pedido("CARTAO_SITUACAO"), QStringLiteral("CC"));
    EXPECT_EQ(Pedido("ORDER_NUMBER_LINK"), QStringLiteral("ord-9"));
    EXPECT_EQ(Historico().last(), QStringLiteral("C|4|0"));

    // With the authorisation still current the empty 404 is an error.
    Exec("INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO, "
         "VIGENCIA_AUTORIZACAO, VALOR, STATUS) VALUES (VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, 6001, 'A', SYSDATE + 1, 150, 1)");
    EXPECT_EQ(checkout.ConsultarPagamentoIDLink(QStringLiteral("6001"), resposta),
              RetornaJsonErro(QStringLiteral("Erro ao executar ")));
}

TEST_F(CheckoutTest, TheTokenIsRenewedNearItsEndAndOnceAfterA401)
{
    PedidoPago(150, 0);
    fake.Pedido(QStringLiteral("ord-9"), QStringLiteral("Pendente"), 15000);
    QString resposta;
    ASSERT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(fake.TokensEmitidos(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TOKEN FROM VORNA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 60")).toString(),
              QStringLiteral("tok-1"));

    // Thirty seconds left is within the margin: renewed before the request.
    Exec("UPDATE VORNA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = SYSDATE + 30 / 86400 WHERE ID_INTEGRACAO_API = 60");
    ASSERT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(fake.TokensEmitidos(), 2);

    // The API dropped the token: one renewal, one repetition.
    fake.RevogaToken();
    ASSERT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta), QStringLiteral("OK"));
    EXPECT_EQ(fake.TokensEmitidos(), 3);

    // Without the token resource an expired token fails the operation.
    Exec("DELETE FROM VORNA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'Token'");
    Exec("UPDATE VORNA_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = NULL WHERE ID_INTEGRACAO_API = 60");
    EXPECT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta),
              QStringLiteral("Falha ao gerar novo token."));
}

TEST_F(CheckoutTest, PreconditionsEndTheOperationWithTheirMessage)
{
    QString resposta;
    EXPECT_EQ(checkout.ConsultarLinkPagamento(QStringLiteral("6001"), resposta),
              QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
    EXPECT_EQ(checkout.CapturarTransacao(QStringLiteral("6001"), resposta),
              QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
    EXPECT_EQ(checkout.CriarLinkPagamento(QStringLiteral("x"), resposta), QStringLiteral("Pedido não foi encontrado, Verifique."));
    Exec("UPDATE VORNA_FIN.ESPECIE_COBRANCA SET TIPO_INTEGRACAO_API = 0 WHERE ID_ESPECIE_COBRANCA = 60");
    EXPECT_EQ(checkout.CriarLinkPagamento(QStringLiteral("6001"), resposta),
              QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
    EXPECT_TRUE(fake.Requests().isEmpty());
}

TEST_F(CheckoutTest, ARedirectToAnotherHostIsAnErrorAndTakesNothingThere)
{
    PedidoPago(150, 0);
    test::LoopbackService outro(test::LoopbackService::Transport::Https);
    test::LoopbackService desvio(test::LoopbackService::Transport::Https);
    const QByteArray destino = QStringLiteral("https://localhost:%1/api/public/v2/orders/ord-9").arg(outro.BaseUrl().port()).toUtf8();
    desvio.On("GET", QStringLiteral("/api/public/v2/orders/ord-9"),
              test::CannedReply{.status = 302, .body = {}, .headers = {{"Location", destino}}});
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(desvio.BaseUrl().toString());
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url, TOKEN = 'tok-x', "
                                        "VALIDADE_TOKEN = SYSDATE + 1 WHERE ID_INTEGRACAO_API = 60"),
                         p);
    QString resposta;
    // The refusal keeps the redirect's own status.
    EXPECT_EQ(checkout.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("6001"), resposta),
              RetornaJsonErro(QStringLiteral("Erro ao executar "), 302));
    EXPECT_EQ(desvio.Requests().size(), 1);
    EXPECT_TRUE(outro.Requests().isEmpty());
}

TEST(CheckoutTexts, StatusCodesMemberSearchAndAmountTexts)
{
    EXPECT_EQ(TCieloCheckout::RetornaStatusTransacao(QStringLiteral("Pago")), 2);
    EXPECT_EQ(TCieloCheckout::RetornaStatusTransacao(QStringLiteral("voided")), 5);
    EXPECT_EQ(TCieloCheckout::RetornaStatusTransacao(QStringLiteral("Não Finalizado")), 6);
    EXPECT_EQ(TCieloCheckout::RetornaStatusTransacao(QStringLiteral("approved")), 0);
    EXPECT_EQ(TCieloCheckout::TextoCentavos(1234.5), QStringLiteral("123450"));
    EXPECT_EQ(TCieloCheckout::TextoMilesimos(12.345), QStringLiteral("12345"));
    const QString json = QStringLiteral(R"({"id":"x","orders":[{"payment":{"status":2}},{"payment":{"status":3}}]})");
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(json, QStringLiteral(" STATUS ")), QStringLiteral("2"));
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral(R"({"a":[]})"), QStringLiteral("status")), QString());
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral("não é json"), QStringLiteral("status")), QString());
}

} // namespace
} // namespace ne::payments
