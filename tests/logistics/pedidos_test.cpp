// Ravex orders through the trip form ("Envia Pedidos"): the orders the
// routing form selected published with what they refer to (client type,
// state and city, reference point, products), each master-data id kept on
// its row, the weights of the order, the order recorded as integrated, and
// the steps that stop the road.
#include "monitoramento_fixture.h"

#include <nlohmann/json.hpp>

namespace ne::logistics {
namespace {

using test::CannedReply;
using test::ReceivedRequest;

// Plays the order button of the trip form against a Ravex fake. A test puts order numbers into the
// selection table, opens a form on trip 0, clicks, and then compares the recorded requests with
// the ids written back to the rows, the memo and the log. The ids are the state that matters: a
// row without one is published, a row with one is passed over, which is why the constructor clears
// the client's id. The answers also feed each other, from client type and city to reference point,
// from there to the order, and from the order to its items.
class PedidosRavexTest : public testing::MonitoramentoTest {
protected:
    PedidosRavexTest()
    {
        Api(543, fake.service.BaseUrl(), QStringLiteral("user-x"), QStringLiteral("S3nh4-R4vex"), QStringLiteral("X"));
        // Vale Verde is not yet known to Ravex; the order waits for routing.
        Exec(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = NULL WHERE CODIGO_CLIENTE = 7101"));
        // Sets the numbers the weight checks rest on: 18 net is the box weight behind 15 x 18 =
        // 270, and 18.5 gross is what the product itself is registered with.
        Exec(QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET CODIGO_PRODUTO = '3001-5', PESO_BRUTO = 18.5, PESO_LIQUIDO = 18 "
                            "WHERE SEQUENCIAL_PRODUTO = 71"));
    }
    // Adds to the selection and does not replace it. The click reads the table, so the call has to
    // come before it.
    void Seleciona(int pedido)
    {
        Exec(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :n)"), {{QStringLiteral("n"), pedido}});
    }
    // Trip 0, since these orders are chosen by the selection and not by a load list. The
    // description becomes the name of the client type sent to Ravex.
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> FormPedidos()
    {
        auto form = Form(0);
        form->vDescricaoTipoCliente = QStringLiteral("Varejo");
        return form;
    }
    // Matches the start of the path, so "/pedidos" finds the order and also its items under
    // "/pedidos/O1/itens". The pointers lead into the fake's own list, which may move its elements
    // when it grows: use them before the next click.
    QList<const ReceivedRequest*> Chamadas(const QByteArray& metodo, const QString& inicio)
    {
        QList<const ReceivedRequest*> achados;
        for (const ReceivedRequest& r : fake.service.Requests())
            if (r.method == metodo && r.path.startsWith(inicio))
                achados << &r;
        return achados;
    }
    // Throws on a body that is not JSON, which fails the test. Numbers are compared as text
    // because the bodies carry them as strings.
    static nlohmann::ordered_json Corpo(const ReceivedRequest* r) { return nlohmann::ordered_json::parse(r->body.toStdString()); }
    QString Texto(const QString& sql) { return Scalar(sql).toString(); }

    test::RavexFake fake;
};

TEST_F(PedidosRavexTest, AnOrderGoesWithItsMasterDataOnceAndIsRecordedIntegrated)
{
    // Nothing selected: only the login.
    auto vazio = FormPedidos();
    vazio->btnEnviaPedidosClick();
    // An empty selection is no error: the click logs in and finds nothing to publish.
    ASSERT_EQ(fake.service.Requests().size(), 1);
    EXPECT_EQ(fake.service.Requests().front().path, QStringLiteral("/token"));

    Seleciona(74021);
    auto form = FormPedidos();
    form->btnEnviaPedidosClick();
    const QStringList linhas = form->memoRetorno->Lines();
    // The success line is looked for next to last, because a row of 36 dots closes the order; with
    // fewer than two lines the index would be negative.
    ASSERT_GE(linhas.size(), 2);
    EXPECT_EQ(linhas[linhas.size() - 2], QStringLiteral("Pedido 74021 integrado com sucesso...")) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(form->memoRetorno->LineColor(linhas.size() - 2), QColor(Qt::darkGreen));
    EXPECT_EQ(linhas.last(), QString(36, u'.'));

    // The client type, the state and city of the client, the reference point.
    ASSERT_EQ(Chamadas("POST", QStringLiteral("/gruposreferencia")).size(), 1);
    EXPECT_EQ(Chamadas("POST", QStringLiteral("/gruposreferencia")).front()->body, R"({"nome":"Varejo"})");
    EXPECT_EQ(Texto(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM VORNA_FIN.TIPO_CLIENTE WHERE ID_TIPO_CLIENTE = 1")), u"G1");
    ASSERT_EQ(Chamadas("GET", QStringLiteral("/estados")).size(), 1);
    // The state is asked for by its abbreviation, and the id in the answer, 24, is part of the
    // city query below. The state therefore has to be resolved first.
    EXPECT_EQ(Chamadas("GET", QStringLiteral("/estados")).front()->rawQuery, "sigla=SC&pais=Brasil");
    EXPECT_EQ(Chamadas("GET", QStringLiteral("/cidades")).front()->rawQuery, "estadoId=24&nome=Blumenau");
    EXPECT_EQ(Texto(QStringLiteral("SELECT ID_UF_RAVEX || '/' || ID_CIDADE_RAVEX FROM VORNA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 7101")),
              u"24/4202404");
    // The point is looked up under the client's code as well as created; the creation happens
    // because the lookup brought no id to use.
    ASSERT_EQ(Chamadas("GET", QStringLiteral("/pontosreferencia/codigo/7101")).size(), 1);
    const auto pontos = Chamadas("POST", QStringLiteral("/pontosreferencia"));
    ASSERT_EQ(pontos.size(), 1);
    const auto ponto = Corpo(pontos.front());
    EXPECT_EQ(ponto["codigo"], "7101");
    EXPECT_EQ(ponto["tipoPessoa"], "F");
    EXPECT_EQ(ponto["telefone"], "4733221100");
    EXPECT_EQ(ponto["endereco"], "Rua XV de Novembro, 1200");
    EXPECT_EQ(ponto["cep"], "89010100");
    // The group id and the city id come from the earlier answers, so both steps have to precede
    // this one.
    EXPECT_EQ(ponto["grupoReferenciaId"], "G1");
    EXPECT_EQ(ponto["cidadeId"], "4202404");
    EXPECT_EQ(Texto(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM VORNA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 7101")), u"R1");

    // Two items of the picanha box register the product once; weights go as the field's text.
    const auto produtos = Chamadas("POST", QStringLiteral("/produtos"));
    // Three items, two products: the second picanha item finds the product already registered.
    ASSERT_EQ(produtos.size(), 2);
    EXPECT_EQ(Corpo(produtos[0])["codigo"], "3001-5");
    EXPECT_EQ(Corpo(produtos[0])["pesoBruto"], "18,5");
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.PRODUTO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL")), u"2");

    // Boxes of 18 kg: 15 boxes are 270 kg; the liver goes by its weight.
    const auto pedidos = Chamadas("POST", QStringLiteral("/pedidos"));
    // One order and its three items, all caught by the same path prefix.
    ASSERT_EQ(pedidos.size(), 4);
    const auto pedido = Corpo(pedidos[0]);
    EXPECT_EQ(pedidos[0]->path, QStringLiteral("/pedidos"));
    EXPECT_EQ(pedido["numero"], "74021");
    // 270.00 for the picanha plus 120.50 for the liver. The picanha counts once here, although
    // both of its items carry 270.00 in their own bodies, so this is not the sum of the three
    // items.
    EXPECT_EQ(pedido["pesoBruto"], "390.50");
    EXPECT_EQ(pedido["pesoLiquido"], "390.50");
    EXPECT_EQ(pedido["valorPedido"], "15307.25");
    EXPECT_EQ(pedido["observacoes"], "Entregar pela doca 2");
    EXPECT_EQ(pedido["unidadeId"], "15");
    EXPECT_EQ(pedido["pontoReferenciaId"], "R1");
    // Only the time is compared: the estimate is sent as a day at midnight.
    EXPECT_TRUE(QString::fromStdString(pedido["estimativaEntrega"].get<std::string>()).endsWith(QStringLiteral("T00:00:00.000Z")));
    // O1 is the id Ravex gave the order; the items cannot be sent until it is known.
    EXPECT_EQ(pedidos[1]->path, QStringLiteral("/pedidos/O1/itens"));
    EXPECT_EQ(Corpo(pedidos[1])["pesoBruto"], "270.00");
    EXPECT_EQ(Corpo(pedidos[2])["pesoBruto"], "270.00");
    // The quantity is the item's own, 5, while the weight above is that of the product's 15 boxes
    // in the whole order.
    EXPECT_EQ(Corpo(pedidos[2])["quantidade"], "5");
    EXPECT_EQ(Corpo(pedidos[3])["pesoBruto"], "120.50");
    // The unit price goes without padding, unlike the weights, which have two decimals.
    EXPECT_EQ(Corpo(pedidos[3])["valorUnitario"], "8.5");
    EXPECT_EQ(Texto(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 74021")), u"O1");
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 74021 AND "
                                   "ID_INTEGRACAO_RAVEX IS NOT NULL")),
              u"3");
    const QStringList integrado = Rows(QStringLiteral("SELECT SEQUENCIAL_PEDIDO, SITUACAO_PEDIDO, SITUACAO_INTEGRACAO, NOME_ARQUIVO "
                                                      "FROM VORNA_VEN.PEDIDO_INTEGRACAO"));
    EXPECT_EQ(integrado, QStringList{QStringLiteral("74021|F|E|API")});
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Envio de Produto Concluído INCLUSÃO|Integração Concluida")));
    EXPECT_FALSE(TodoLog().contains(QStringLiteral("S3nh4-R4vex")));
    EXPECT_FALSE(TodoLog().contains(fake.token));

    // Again: everything is published; only the record is visited, once.
    const qsizetype antes = fake.service.Requests().size();
    auto segundo = FormPedidos();
    segundo->btnEnviaPedidosClick();
    // Not even a login: the token stored by the first run is still in use.
    EXPECT_EQ(fake.service.Requests().size(), antes);
    EXPECT_TRUE(segundo->memoRetorno->Lines().contains(QStringLiteral("Cidade e Estado já parametrizados...")));
    EXPECT_TRUE(segundo->memoRetorno->Lines().contains(QStringLiteral("Pedido 74021 integrado com sucesso...")));
    // A single row shows that the second run did not add another record for the same order.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SITUACAO_INTEGRACAO FROM VORNA_VEN.PEDIDO_INTEGRACAO")), QStringList{QStringLiteral("E")});
}

TEST_F(PedidosRavexTest, AnUnknownStateAndCityStopTheClientBeforeItsReferencePoint)
{
    // A state and city the fake has no entry for, so both lookups come back without an id.
    Exec(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET UF = 'PR', CIDADE = 'Curitiba' WHERE CODIGO_CLIENTE = 7101"));
    // The refusal lies in the body, "success": false, under HTTP 200. Looking at the status alone
    // would take it for a created group.
    fake.service.On("POST", QStringLiteral("/gruposreferencia"), [](const ReceivedRequest&) {
        return CannedReply{200, "application/json", R"({"success":false,"message":"grupo duplicado"})"};
    });
    Seleciona(74021);
    auto form = FormPedidos();
    form->btnEnviaPedidosClick();
    const QStringList linhas = form->memoRetorno->Lines();
    // A refused client type stays unknown and the order goes on.
    EXPECT_TRUE(Texto(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM VORNA_FIN.TIPO_CLIENTE WHERE ID_TIPO_CLIENTE = 1")).isEmpty());
    const qsizetype estado = linhas.indexOf(QStringLiteral("Estado não encontrada"));
    // indexOf gives -1 for a missing line, so the position is asserted before the colour at that
    // position is read.
    ASSERT_GE(estado, 0) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(form->memoRetorno->LineColor(estado), CorDestaque());
    EXPECT_TRUE(linhas.contains(QStringLiteral("Cidade não encontrada")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("cidadeId não encontrada, verifique se a cidade informada do cliente possui "
                                               "cadastro na plataforma Ravex e envie novamente.")));
    EXPECT_TRUE(Chamadas("POST", QStringLiteral("/pontosreferencia")).isEmpty());
    EXPECT_TRUE(Chamadas("POST", QStringLiteral("/pedidos")).isEmpty());
    EXPECT_TRUE(Rows(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM VORNA_VEN.PEDIDO_INTEGRACAO")).isEmpty());
    // The point was never posted, yet the step leaves its pending row: a stop decided by the form
    // itself is logged like a failed exchange.
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Envio de Ponto de Referência Pendente INCLUSÃO|Integração Pendente (Falha)")))
        << TodoLog().toStdString();
}

TEST_F(PedidosRavexTest, ADeliveryPlaceKeepsItsStateAndCityAndARefusedItemLeavesTheOrderUnfinished)
{
    // The order gets a delivery place whose address and city differ from the client's, so the
    // checks can tell which of the two was used.
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP) "
                        "VALUES (7402, 7101, 'Rua das Palmeiras', '55', 'Kobrasol', 'São José', 'SC', '88102-000')"));
    Exec(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_LOCAL_ENTREGA = 7402 WHERE SEQUENCIAL_PEDIDO = 74021"));
    // The fake's cities are keyed by state id, a slash and the city name.
    fake.cidades.insert(QStringLiteral("24/São José"), QStringLiteral("4216602"));
    int itens = 0;
    // The slash at the end keeps the order's own POST to "/pedidos" out of this handler; only the
    // items reach it. The counter accepts the first with id I1 and refuses the second.
    fake.service.OnPrefix("POST", QStringLiteral("/pedidos/"), [&](const ReceivedRequest&) {
        return ++itens == 2 ? CannedReply{200, "application/json", R"({"success":false,"message":"item duplicado"})"}
                            : CannedReply{200, "application/json", test::RavexCriado(QStringLiteral("I%1").arg(itens))};
    });
    Seleciona(74021);
    auto form = FormPedidos();
    form->btnEnviaPedidosClick();

    // The ids are the delivery place's; the client's row stays as it was.
    EXPECT_EQ(Texto(QStringLiteral("SELECT ID_UF_RAVEX || '/' || ID_CIDADE_RAVEX FROM VORNA_FIN.LOCAL_ENTREGA WHERE ID_LOCAL_ENTREGA = 7402")),
              u"24/4216602");
    EXPECT_TRUE(Texto(QStringLiteral("SELECT ID_CIDADE_RAVEX FROM VORNA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 7101")).isEmpty());
    // The city is percent-encoded as UTF-8: "ã" becomes %C3%A3, the space %20 and "é" %C3%A9.
    EXPECT_EQ(Chamadas("GET", QStringLiteral("/cidades")).front()->rawQuery, "estadoId=24&nome=S%C3%A3o%20Jos%C3%A9");
    EXPECT_EQ(Corpo(Chamadas("POST", QStringLiteral("/pontosreferencia")).front())["endereco"], "Rua das Palmeiras, 55");

    // The second item refused: written red, logged with its status, the third not sent, no record.
    EXPECT_EQ(itens, 2);
    const QStringList linhas = form->memoRetorno->Lines();
    const qsizetype recusa = linhas.indexOf(QStringLiteral(
        R"(Atenção! Itens do Pedido: 740212 recusado - {"success":false,"message":"item duplicado"}, verifique no console de integração)"));
    ASSERT_GE(recusa, 0) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(form->memoRetorno->LineColor(recusa), QColor(Qt::red));
    EXPECT_FALSE(linhas.contains(QStringLiteral("Pedido 74021 integrado com sucesso...")));
    EXPECT_TRUE(Rows(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM VORNA_VEN.PEDIDO_INTEGRACAO")).isEmpty());
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Envio de Itens do Pedido Pendente INCLUSÃO|Integração Pendente (Falha)|")))
        << TodoLog().toStdString();
    // Only the accepted first item has an id. The refused one and the one never sent stay without,
    // and so still count as unpublished.
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 74021 AND "
                                   "ID_INTEGRACAO_RAVEX IS NOT NULL")),
              u"1");
}

} // namespace
} // namespace ne::logistics
