// Ravex through the trip form: the password grant, the invoiced trip with
// its deliveries, invoices and items, what a second send skips, refusals
// that end the road red, and the cancel that clears every id.
#include "monitoramento_fixture.h"

#include <nlohmann/json.hpp>

namespace ne::logistics {
namespace {

using test::CannedReply;
using test::ReceivedRequest;

// Runs the trip form's send, cancel, route import and vehicle buttons against a Ravex fake, and
// checks requests, database rows, memo lines and log after each click. The ids Ravex returns hold
// the state: a send writes them to load list, orders, invoices and items, a filled id makes the
// next send pass over that row, and a cancel empties them again. RoteirizacaoTest builds on the
// same fixture for the opposite direction, where routes fetched from Ravex create load lists. It
// adds free orders, a time pointer and canned routes.
class RavexTest : public testing::MonitoramentoTest {
protected:
    RavexTest()
    {
        Api(543, fake.service.BaseUrl(), QStringLiteral("user-x"), QStringLiteral("S3nh4-R4vex"), QStringLiteral("X"));
    }
    // Matches the end of the path because ids stand in the middle: "/notas" finds the invoices of
    // whatever delivery, and "/viagens" finds only the trip, not the paths below it. The pointers
    // lead into the fake's list and should be used before another request makes it grow.
    QList<const ReceivedRequest*> Pedidos(const QByteArray& metodo, const QString& fim)
    {
        QList<const ReceivedRequest*> achados;
        for (const ReceivedRequest& r : fake.service.Requests())
            if (r.method == metodo && r.path.endsWith(fim))
                achados << &r;
        return achados;
    }
    // A NULL column comes out as an empty string, which is how the tests below ask whether an id
    // was stored.
    QString Id(const QString& sql) { return Scalar(sql).toString(); }

    test::RavexFake fake;
};

TEST_F(RavexTest, SendPublishesTripDeliveriesInvoicesAndItems)
{
    auto form = Form();
    form->btn_EnviaClick();
    const QStringList linhas = form->memoRetorno->Lines();
    ASSERT_FALSE(linhas.isEmpty());
    // The closing line of the road: it is written only when no step before it was refused.
    EXPECT_EQ(linhas.last(), QStringLiteral("Notas Fiscal Concluída")) << linhas.join(u'\n').toStdString();

    // The password grant, form-encoded; the token read from "access_token".
    const auto token = Pedidos("POST", QStringLiteral("/token"));
    ASSERT_EQ(token.size(), 1);
    EXPECT_EQ(token.front()->headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(token.front()->body.contains("grant_type=password"));

    const auto viagem = Pedidos("POST", QStringLiteral("/viagens"));
    ASSERT_EQ(viagem.size(), 1);
    const auto doc = nlohmann::ordered_json::parse(viagem.front()->body.toStdString());
    // Weights and values travel as text with a decimal point and without padding, ids as text too;
    // only the flag below is a real JSON boolean.
    EXPECT_EQ(doc["pesoBrutoTotal"], "1234.5");
    EXPECT_EQ(doc["valor"], "1234.56");
    EXPECT_EQ(doc["veiculoId"], "41");
    EXPECT_EQ(doc["cooperativaId"], "31");
    EXPECT_EQ(doc["possuiOrdemEspecial"], false);
    // 700 is the id from the trip's answer. It is stored on the load list and forms the path of
    // the deliveries, so the trip has to be created first.
    EXPECT_EQ(Id(QStringLiteral("SELECT ID_VIAGEM_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7401")),
              QStringLiteral("700"));

    // Three orders, by descending loading order.
    const auto entregas = Pedidos("POST", QStringLiteral("/viagens/700/entregas"));
    ASSERT_EQ(entregas.size(), 3);
    EXPECT_EQ(nlohmann::ordered_json::parse(entregas[0]->body.toStdString())["sequencia"], "1");
    EXPECT_EQ(nlohmann::ordered_json::parse(entregas[0]->body.toStdString())["cidade"], "Blumenau/SC");

    const auto notas = Pedidos("POST", QStringLiteral("/notas"));
    // Fewer invoices than deliveries: an order can be delivered without having one.
    ASSERT_EQ(notas.size(), 2);
    const auto comCte = nlohmann::ordered_json::parse(notas[0]->body.toStdString());
    const auto semCte = nlohmann::ordered_json::parse(notas[1]->body.toStdString());
    EXPECT_EQ(comCte["numeroCte"], "8801");
    EXPECT_EQ(comCte["valorCte"], "1000.56");
    // Without a CTe the three fields are left out altogether, not sent as null or empty.
    EXPECT_FALSE(semCte.contains("numeroCte"));
    EXPECT_FALSE(semCte.contains("dataEmissaoCte"));
    EXPECT_FALSE(semCte.contains("valorCte"));
    EXPECT_EQ(Pedidos("POST", QStringLiteral("/itens")).size(), 2);
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.ITEM_NOTA WHERE ID_INTEGRACAO_MONITORAMENTO IS NOT NULL")),
              QStringLiteral("2"));
    EXPECT_FALSE(TodoLog().contains(QStringLiteral("S3nh4-R4vex")));
    EXPECT_FALSE(TodoLog().contains(fake.token));

    // A second send skips what is published and asks for no new token.
    auto segundo = Form();
    // A new form on the same rows, so what is skipped is known from the database and not from the
    // first form's memory. The counts below cover both sends.
    segundo->btn_EnviaClick();
    EXPECT_EQ(fake.tokenRequests, 1);
    EXPECT_EQ(Pedidos("POST", QStringLiteral("/viagens")).size(), 1);
    EXPECT_EQ(Pedidos("POST", QStringLiteral("/notas")).size(), 2);
    EXPECT_TRUE(segundo->memoRetorno->Lines().contains(QStringLiteral("Viagem já está integrado com Ravex")));
}

TEST_F(RavexTest, ARefusedItemIsLoggedAndTheRoadEndsRed)
{
    int criados = 0;
    // One handler takes everything below the trip, so it has to tell the items apart by the end of
    // the path. Deliveries and invoices get R1, R2 and so on; the trip's own POST to "/viagens"
    // has no trailing slash and keeps the fake's usual answer.
    fake.service.OnPrefix("POST", QStringLiteral("/viagens/"), [&](const ReceivedRequest& r) {
        if (r.path.endsWith(u"/itens"))
            return CannedReply{200, "application/json", R"({"success":false,"message":"produto sem cadastro"})"};
        return CannedReply{200, "application/json", test::RavexCriado(QStringLiteral("R%1").arg(++criados))};
    });
    auto form = Form();
    form->btn_EnviaClick();
    const QStringList linhas = form->memoRetorno->Lines();
    EXPECT_FALSE(linhas.contains(QStringLiteral("Notas Fiscal Concluída"))) << linhas.join(u'\n').toStdString();
    // The refusal is the last thing the clerk reads, with nothing written after it.
    EXPECT_EQ(form->memoRetorno->LineColor(linhas.size() - 1), QColor(Qt::red));
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Envio de Itens da Nota Fiscal Recusado INCLUSÃO|Integração Pendente (Falha)")));
    // The invoice keeps its id: a later send sends only the items.
    EXPECT_FALSE(Id(QStringLiteral("SELECT ID_INTEGRACAO_MONITORAMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 74011")).isEmpty());
}

TEST_F(RavexTest, TheCancelClearsEveryIdAndARefusedCancelLeavesARow)
{
    auto form = Form();
    form->btn_EnviaClick();
    ui::PromptScript script;
    // The test cancels twice, and each click asks for confirmation, so two answers are scripted.
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    script.Expect(QStringLiteral("Confirma o cancelamento"), ui::mrYes);
    form->DefinePrompts(&script);

    fake.service.OnPrefix("PUT", QStringLiteral("/viagens/"),
                          [](const ReceivedRequest&) { return CannedReply{400, "application/json", R"({"success":false})"}; });
    form->btnCancelaClick();
    // A refused cancel has to keep the id: without it the trip could not be named in the second
    // attempt.
    EXPECT_EQ(Id(QStringLiteral("SELECT ID_VIAGEM_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7401")),
              QStringLiteral("700"));
    EXPECT_TRUE(Log().last().startsWith(QStringLiteral("Cancelamento Viagem Faturada Recusado INCLUSÃO|Integração Pendente (Cliente)")));

    // Replaces the 400 for the same prefix. The form is the one that was just refused, so a failed
    // cancel does not keep it from trying again.
    fake.service.OnPrefix("PUT", QStringLiteral("/viagens/"),
                          [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"({"success":true})"}; });
    form->btnCancelaClick();
    // The list holds the refused attempt as well; the last entry is the one that was accepted.
    const auto cancela = Pedidos("PUT", QStringLiteral("/viagens/700/cancelar"));
    ASSERT_FALSE(cancela.isEmpty());
    EXPECT_EQ(cancela.last()->body, R"({"motivoId":20020})");
    // The ids have to go on all four levels. One left on an order, invoice or item would make the
    // next send skip that row although its trip is gone.
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT ID_VIAGEM_MONITORAMENTO FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7401")).isNull());
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = 7401 AND ID_ENTREGA_MONITORAMENTO IS NOT NULL")),
              QStringLiteral("0"));
    // Counts the whole table and not just this trip, so it also relies on no other invoice
    // carrying an id.
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.NOTA_FISCAL WHERE ID_INTEGRACAO_MONITORAMENTO IS NOT NULL")),
              QStringLiteral("0"));
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.ITEM_NOTA WHERE ID_INTEGRACAO_MONITORAMENTO IS NOT NULL")),
              QStringLiteral("0"));
}

} // namespace
} // namespace ne::logistics

namespace ne::logistics {
namespace {

// The routing return: Ravex's planned routes become load lists.
class RoteirizacaoTest : public RavexTest {
protected:
    // The base constructor has already set API row and layout. The three orders are added without
    // a load list, which leaves them free for a route, and the pointer gets a fixed start so a
    // test can tell whether it moved.
    RoteirizacaoTest()
    {
        for (int pedido : {75001, 75002, 75003})
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, SITUACAO) "
                                "VALUES (:p, 1, 7101, SYSDATE, 'A')"),
                 {{QStringLiteral("p"), pedido}});
        Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :p WHERE ID_INTEGRACAO_RECURSO = 5449"),
             {{QStringLiteral("p"), QDateTime(QDate(2026, 12, 1), QTime(6, 0))}});
    }
    // Cans the two answers an import needs: the list with a single route, and that route's stops.
    // Orders {75001, 75002, 75003} become the sequences 1, 2 and 3. A further call replaces both
    // answers.
    void Rotas(const QByteArray& placa, const QList<int>& pedidos, const QByteArray& id = "R-88")
    {
        // Captured by value: the handler is called long after this function has returned. The
        // distance is given in metres, as text.
        fake.service.On("GET", QStringLiteral("/rotas"), [placa, id](const ReceivedRequest&) {
            return CannedReply{200, "application/json",
                               R"({"success":true,"data":[{"id":")" + id + R"(","distanciaAjustadaemMetros":"152300","veiculo":{"Placa":")" +
                                   placa + R"("}}]})"};
        });
        QByteArray paradas;
        // The comma goes before each stop except the first, so a list of any length, even an empty
        // one, stays valid JSON.
        for (int i = 0; i < pedidos.size(); ++i)
            paradas += (i ? "," : "") + QByteArray(R"({"sequencia":)") + QByteArray::number(i + 1) + R"(,"pedido":{"numero":")" +
                       QByteArray::number(pedidos[i]) + R"("}})";
        // The trailing slash separates the stops, asked for under the route's id, from the list at
        // "/rotas".
        fake.service.OnPrefix("GET", QStringLiteral("/rotas/"), [paradas](const ReceivedRequest&) {
            return CannedReply{200, "application/json", R"({"success":true,"data":[)" + paradas + "]}"};
        });
    }
    // Cut to the minute, which is enough to compare with the start value; seconds would not show.
    QString Ponteiro()
    {
        return Scalar(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM VORNA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 5449"))
            .toDateTime()
            .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    }
};

TEST_F(RoteirizacaoTest, ARouteBecomesALoadListWithItsStopsInLoadingOrder)
{
    int rota = 0;
    // The plate with a hyphen, with a space and with neither: each spelling has to find vehicle
    // 541.
    for (const QByteArray& placa : {QByteArray("RQW-2B34"), QByteArray("RQW 2B34"), QByteArray("RQW2B34")}) {
        // Each pass uses a new route id, R-1 to R-3, because a route that was already imported is
        // not imported again.
        Rotas(placa, {75001, 75002, 75003}, "R-" + QByteArray::number(++rota));
        // Frees the orders the previous pass linked. An order still on a load list would make the
        // whole route fail.
        Exec(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL, ORDEM_CARREGAMENTO = NULL WHERE SEQUENCIAL_PEDIDO >= 75001"));
        auto form = Form();
        // The default freight set here has to arrive in the load list's CODIGO_MODALIDADE_FRETE.
        form->vFretePadrao = QStringLiteral("C");
        form->btnProcessaRetornoClick();
        EXPECT_TRUE(form->memoRetorno->Lines().last().endsWith(QStringLiteral(" concluída..."))) << form->memoRetorno->Lines().join(u'\n').toStdString();
        // Loading runs against the stops: with three of them, stop 1 is loaded third and stop 3
        // first. The distance changes from metres to kilometres, 152300 to 152.3.
        EXPECT_EQ(Rows(QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO, P.ORDEM_CARREGAMENTO, R.CODIGO_VEICULO, R.KM_FINAL, R.CODIGO_MODALIDADE_FRETE "
                                      "FROM VORNA_VEN.PEDIDO P JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                                      "WHERE P.SEQUENCIAL_PEDIDO >= 75001 ORDER BY P.SEQUENCIAL_PEDIDO")),
                  (QStringList{QStringLiteral("75001|3|541|152.3|C"), QStringLiteral("75002|2|541|152.3|C"),
                               QStringLiteral("75003|1|541|152.3|C")}))
            << placa.toStdString();
    }
    // The return table keeps the stop number as Ravex sent it, 1, while the order itself got 3.
    // Ordering by id makes the first row that of the first pass.
    EXPECT_EQ(Rows(QStringLiteral("SELECT ORDEM_CARREGAMENTO FROM VORNA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO WHERE SEQUENCIAL_PEDIDO = 75001 "
                                  "ORDER BY ID_RETORNO_ROTEIRIZADOR_PEDIDO")).first(),
              QStringLiteral("1"));
    // Checks only that the pointer moved, not where to. The request examined below is the second
    // one, after the login, so it belongs to the first pass, when the pointer still had its start
    // value.
    EXPECT_NE(Ponteiro(), QStringLiteral("2026-12-01 06:00"));
    // The window asked for starts at the pointer.
    EXPECT_TRUE(fake.service.Requests()[1].query.contains(QStringLiteral("pDataInicial=2026-12-01T06:00:00.000Z")))
        << fake.service.Requests()[1].query.toStdString();
}

TEST_F(RoteirizacaoTest, NoRoutesLeavesThePointerAndAnUnknownPlateIsRecorded)
{
    fake.service.On("GET", QStringLiteral("/rotas"),
                    [](const ReceivedRequest&) { return CannedReply{200, "application/json", R"({"success":true,"data":[]})"}; });
    auto form = Form();
    form->btnProcessaRetornoClick();
    EXPECT_TRUE(form->memoRetorno->Lines().contains(QStringLiteral("Nenhuma Roteirização Disponível...")));
    // An empty answer does not use up the window: the next click asks from the same moment.
    EXPECT_EQ(Ponteiro(), QStringLiteral("2026-12-01 06:00"));

    // Replaces the empty list with a route whose vehicle is not in the database.
    Rotas("ZZZ9Z99", {75001});
    auto segundo = Form();
    segundo->btnProcessaRetornoClick();
    EXPECT_TRUE(segundo->memoRetorno->Lines().contains(
        QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DESCRICAO_INCONSISTENCIA, PLACA FROM VORNA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS")),
              QStringList{QStringLiteral("Veículo não cadastrado.|ZZZ9Z99")});
    // The route could not be imported, so the pointer stays and a later click can fetch it once
    // the vehicle exists.
    EXPECT_EQ(Ponteiro(), QStringLiteral("2026-12-01 06:00"));
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX IS NOT NULL")), QStringLiteral("0"));
}

TEST_F(RoteirizacaoTest, ARouteWithALinkedOrderIsRolledBackWholeAndLogged)
{
    // The middle stop is the linked one: by then the first has already been processed, so there is
    // work to undo.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 7401 WHERE SEQUENCIAL_PEDIDO = 75002"));
    Rotas("RQW2B34", {75001, 75002, 75003});
    auto form = Form();
    form->btnProcessaRetornoClick();
    EXPECT_TRUE(form->memoRetorno->Lines().contains(QStringLiteral("Pedido já está vinculado a um romaneio")));
    EXPECT_EQ(form->memoRetorno->LineColor(form->memoRetorno->Lines().size() - 1), QColor(Qt::red));
    // The load list created for the route is gone with the rest of it.
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX = 'R-88'")), QStringLiteral("0"));
    // No order may point to a load list that does not exist. 75001 would, if its link had outlived
    // the rollback; 75002 still points to 7401, which is real.
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.PEDIDO P WHERE P.SEQUENCIAL_ROMANEIO IS NOT NULL AND NOT EXISTS "
                                "(SELECT 1 FROM VORNA_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO)")),
              QStringLiteral("0"));
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO")), QStringLiteral("0"));
    // The log is not rolled back with the route: the row of the stop that had worked is still
    // there beside the one that failed.
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Atualização de Ítens Rotas Concluído INCLUSÃO")));
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Atualização de Ítens Rotas Pendente INCLUSÃO|Integração Pendente (Falha)")));
    EXPECT_EQ(Ponteiro(), QStringLiteral("2026-12-01 06:00"));

    // Once the order is free the same window imports the route, and only once.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = NULL WHERE SEQUENCIAL_PEDIDO = 75002"));
    // The first click imports the route; the second has to recognise it by its id and leave it
    // alone.
    form->btnProcessaRetornoClick();
    form->btnProcessaRetornoClick();
    EXPECT_EQ(Id(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX = 'R-88'")), QStringLiteral("1"));
}

TEST_F(RoteirizacaoTest, ARouteCancelCancelsTheRouteAndItsOrders)
{
    fake.service.OnPrefix("PUT", QStringLiteral("/rotas/"), [](const ReceivedRequest&) {
        return CannedReply{200, "application/json", R"({"success":true,"data":"Rota cancelada"})"};
    });
    auto form = Form();
    // The number of the route to cancel, set by hand here; it becomes the 88 in both paths below.
    form->vidRetornoRoteirizador = 88;
    form->btnCancelaRotaClick();
    EXPECT_EQ(form->memoRetorno->Lines().last(), QStringLiteral("Roteirização Cancelada com sucesso..."));
    QStringList caminhos;
    for (const ReceivedRequest& r : fake.service.Requests())
        if (r.method == "PUT")
            caminhos << r.path;
    // The order counts: the route is cancelled first, then its orders.
    EXPECT_EQ(caminhos, (QStringList{QStringLiteral("/rotas/88/cancelar"), QStringLiteral("/rotas/88/pedidos/cancelar")}));
    EXPECT_TRUE(TodoLog().contains(QStringLiteral("Rota cancelada INCLUSÃO|Integração Concluida")));

    // From here on the same form gets a server error, which has to show in the memo and leave a
    // pending row marked as the server's.
    fake.service.OnPrefix("PUT", QStringLiteral("/rotas/"), [](const ReceivedRequest&) {
        return CannedReply{500, "application/json", R"({"success":false})"};
    });
    form->btnCancelaRotaClick();
    EXPECT_TRUE(form->memoRetorno->Lines().contains(
        QStringLiteral(R"(Atenção! Falha no Cancelamento da Roteirização - {"success":false}, verifique no console de integração)")));
    EXPECT_TRUE(Log().last().startsWith(QStringLiteral("Cancelamento da Roteirização Pendente INCLUSÃO|Integração Pendente (Servidor)")));
}

} // namespace
} // namespace ne::logistics

namespace ne::logistics {
namespace {

// "Envia Carga": the vehicle the routing form chose, with its type and owner.
TEST_F(RavexTest, TheChosenVehicleIsPublishedWithItsTypeUnlessItsOwnerIsKnown)
{
    // Shared by both handlers, so the ids also record the sequence: TV1 and VX2 show that the type
    // was created before the vehicle that refers to it.
    int criados = 0;
    fake.service.On("POST", QStringLiteral("/tiposveiculo"), [&](const ReceivedRequest&) {
        return CannedReply{200, "application/json", test::RavexCriado(QStringLiteral("TV%1").arg(++criados))};
    });
    fake.service.On("POST", QStringLiteral("/veiculos"), [&](const ReceivedRequest&) {
        return CannedReply{200, "application/json", test::RavexCriado(QStringLiteral("VX%1").arg(++criados))};
    });
    // Ravex does not know the owner. The form says so and still publishes the vehicle.
    fake.service.OnPrefix("GET", QStringLiteral("/transportadoras/"), [](const ReceivedRequest&) {
        return CannedReply{200, "application/json", R"({"success":false})"};
    });
    // Without an id the vehicle counts as unpublished; otherwise the click would have nothing to
    // send.
    Exec(QStringLiteral("UPDATE VORNA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = NULL WHERE CODIGO_EQUIPAMENTO = 541"));
    auto form = Form();
    form->vVeiculo = 541;
    form->btnEnviaCargaClick();
    EXPECT_EQ(form->memoRetorno->Lines().last(), QStringLiteral("Veículo enviado com sucesso..."))
        << form->memoRetorno->Lines().join(u'\n').toStdString();
    EXPECT_TRUE(form->memoRetorno->Lines().contains(QStringLiteral("Transportadora não localizada")));
    const ReceivedRequest* veiculo = nullptr;
    for (const ReceivedRequest& r : fake.service.Requests())
        if (r.path == u"/veiculos")
            veiculo = &r;
    // Stays null if the vehicle was never posted, so it is asserted before use. The body is parsed
    // before the next click, which may move the fake's list and leave the pointer invalid.
    ASSERT_TRUE(veiculo);
    const auto doc = nlohmann::ordered_json::parse(veiculo->body.toStdString());
    EXPECT_EQ(doc["tipoVeiculoId"], "TV1");
    EXPECT_EQ(doc["tara"], "7350.5");
    EXPECT_EQ(doc["peso"], "48.5");
    EXPECT_EQ(doc["eixos"], "3");
    EXPECT_EQ(doc["placa"], "RQW 2B34");
    EXPECT_EQ(Id(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM VORNA_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 541")),
              QStringLiteral("VX2"));

    // Published: a second click sends neither the type nor the vehicle.
    const qsizetype antes = fake.service.Requests().size();
    form->btnEnviaCargaClick();
    // Looks only at the requests the second click added. Lookups may be repeated; what must not
    // come again is a POST, which would create a type or vehicle twice.
    for (qsizetype i = antes; i < fake.service.Requests().size(); ++i)
        EXPECT_NE(fake.service.Requests()[i].method, "POST") << fake.service.Requests()[i].path.toStdString();
}

} // namespace
} // namespace ne::logistics
