// The transfer of shipped boxes between sales orders on the stand-in, here
// and at the master database: what moves, what is recomputed, the control
// rows there and back, the checks that stop it, the products left behind,
// and a failure midway inside the caller's own transaction.
#include "logistics/etiquetas/transferencia_etiquetas.h"

#include "platform/data/params.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::logistics::etiquetas {
namespace {

class EtiquetasTest : public ::testing::Test {
protected:
    data::Database& Db() { return standIn.Db(); }
    QVariant Valor(const QString& sql)
    {
        data::Params nenhum;
        const auto linha = Db().SelectRow(sql, nenhum);
        // An invalid QVariant stands for "no row", and Num turns that into 0 just as it does a
        // NULL.
        return linha.empty() ? QVariant() : linha.front();
    }
    double Num(const QString& sql) { return Valor(sql).toDouble(); }
    void Exec(const QString& sql) { Db().ExecSQL(sql); }

    // The demo's boxes of order 48101, moved to order 48102 here.
    Transferencia DeParaLocal(std::vector<Caixa> caixas)
    {
        // A valid local request that tests then bend: they change the orders, the bases or the
        // flags on the returned copy. Fields not set here keep the defaults of Transferencia.
        Transferencia t;
        t.pedidoOrigem = 48101;
        t.pedidoDestino = 48102;
        t.baseOrigem = Base::Local;
        t.baseDestino = Base::Local;
        t.caixas = std::move(caixas);
        return t;
    }
    // GoogleTest builds a new fixture for each test, so each one gets its own StandInDb object.
    test::StandInDb standIn;
};

TEST_F(EtiquetasTest, OneLocalBoxMovesAndComesBackWithItsControlRow)
{
    std::vector<Caixa> caixas = CaixasDoPedido(Db(), 48101, Base::Local);
    // An assertion that stops the test, because caixas[0] is read next.
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_TRUE(caixas[0].produto.startsWith(u"00048001 - PICANHA")) << caixas[0].produto.toStdString();
    const ResultadoTransferencia ida = TransferirCaixas(Db(), DeParaLocal({caixas[0]}));
    EXPECT_EQ(ida.movidas, 1);
    EXPECT_TRUE(ida.naoTransferidos.isEmpty());
    // No transaction was open before the call, so TransferirCaixas had to begin and end one by
    // itself.
    EXPECT_FALSE(Db().InTransaction()) << "its own transaction, committed";
    EXPECT_EQ(Num("SELECT SEQUENCIAL_ITEM_PEDIDO FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 7000001"), 481021);
    // Both items recomputed from the boxes they hold now.
    EXPECT_EQ(Num("SELECT QUANTIDADE_EXPEDIDO FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 481011"), 1);
    // The origin had two boxes and keeps one; the destination now holds one, with that box's
    // weight of 18.5 and its shipped flag set.
    EXPECT_EQ(Num("SELECT QUANTIDADE_EXPEDIDO FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 481021"), 1);
    EXPECT_EQ(Num("SELECT QUANTIDADE_PESO FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 481021"), 18.5);
    EXPECT_EQ(Num("SELECT EXPEDIDO FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 481021"), 1);
    // NVL stands on both sides because NULL = NULL is not true in SQL: where USER gives NULL, the
    // two '-' still match.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = 7000001 "
                  "AND SEQUENCIAL_PEDIDO_ORIGEM = 48101 AND SEQUENCIAL_PEDIDO_DESTINO = 48102 "
                  "AND NVL(USUARIO_TRANSFERENCIA, '-') = NVL(USER, '-') AND DATA_TRANSFERENCIA IS NOT NULL"),
              1);

    // Back: the control row goes and no other is written.
    Transferencia volta;
    // An ordinary transfer with the orders swapped and no undo flag; the existing control row is
    // enough for it to be treated as a return.
    volta.pedidoOrigem = 48102;
    volta.pedidoDestino = 48101;
    volta.baseOrigem = volta.baseDestino = Base::Local;
    // The boxes are listed again from the order that holds them now, rather than reusing the list
    // read before the first move.
    volta.caixas = CaixasDoPedido(Db(), 48102, Base::Local);
    ASSERT_EQ(volta.caixas.size(), 1u);
    EXPECT_EQ(TransferirCaixas(Db(), volta).movidas, 1);
    EXPECT_EQ(Num("SELECT SEQUENCIAL_ITEM_PEDIDO FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 7000001"), 481011);
    // Counted over the whole table, so it catches both a leftover row of the way out and a new one
    // for the way back.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA"), 0);
}

TEST_F(EtiquetasTest, ChecksStopBeforeAnythingChanges)
{
    const std::vector<Caixa> caixas = CaixasDoPedido(Db(), 48101, Base::Local);
    // Each case pairs the expected message with one change that spoils an otherwise valid request.
    struct Case {
        const char* mensagem;
        std::function<void(Transferencia&)> prepara;
    };
    // The first case names an origin item but no destination item, which is refused although both
    // orders and the boxes are present. The others empty one required part each: the boxes, the
    // origin order, the destination order.
    const Case cases[] = {
        {"Selecione o item de destino!", [](Transferencia& t) { t.campoItemOrigem = 48001; }},
        {"Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !",
         [](Transferencia& t) { t.caixas.clear(); }},
        {"É necessário selecionar o pedido onde se encontram as etiquetas !", [](Transferencia& t) { t.pedidoOrigem = 0; }},
        {"É necessário selecionar o pedido para onde serão movidas as etiquetas !",
         [](Transferencia& t) { t.pedidoDestino = 0; }},
    };
    for (const Case& c : cases) {
        // Built anew in each round, so one case's change does not leak into the next.
        Transferencia t = DeParaLocal(caixas);
        c.prepara(t);
        try {
            TransferirCaixas(Db(), t);
            // Reached when no refusal was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.mensagem;
        } catch (const ERecusaTransferencia& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
    // From here the origin has status 'F', and it keeps it for the cancellation further down.
    Exec("UPDATE VORNA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 48101");
    try {
        TransferirCaixas(Db(), DeParaLocal(caixas));
        ADD_FAILURE() << "an invoiced order gave its boxes away";
    } catch (const ERecusaTransferencia& e) {
        EXPECT_EQ(e.Mensagem(), u"Não é permitido exportar caixas de Pedidos já Faturados!");
    }
    // After five refusals both boxes are still on the origin item.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 481011"), 2);
    // A cancellation moves the boxes of the invoiced order.
    Transferencia cancelamento = DeParaLocal(caixas);
    // Same boxes and same invoiced order as the refused call; this flag alone makes the
    // difference.
    cancelamento.cancelamento = true;
    EXPECT_EQ(TransferirCaixas(Db(), cancelamento).movidas, 2);
    EXPECT_EQ(Num("SELECT QUANTIDADE_EXPEDIDO FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 481021"), 2);

    EXPECT_TRUE(PedidosIguais(0, 0));
    // The empty box list was refused in the cases above; with desfazendo set it is accepted and
    // moves nothing.
    Transferencia desfazer = DeParaLocal({});
    desfazer.desfazendo = true;
    EXPECT_EQ(TransferirCaixas(Db(), desfazer).movidas, 0) << "an undo with nothing left is accepted";
}

TEST_F(EtiquetasTest, ProductsNotOnTheDestinationAreNamedOnceInARowAndTheRestMoves)
{
    // Products 48002 and 48006 get no item on the destination order and no composition leading to
    // one, so their boxes have to stay.
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_PRODUTO) VALUES (48002, 'COSTELA', '48002')");
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_PRODUTO) VALUES (48003, 'ACEM', '48003')");
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_PRODUTO) VALUES (48006, 'MAMINHA', '48006')");
    // A kit on the destination whose child is 48003 two levels down.
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_PRODUTO) VALUES (48004, 'KIT', '48004')");
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_PRODUTO) VALUES (48005, 'MEIO', '48005')");
    // The chain is 48004 to 48005 to 48003. The destination has an item for 48004 only, so a box
    // of 48003 finds its place by climbing two levels.
    Exec("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, SEQUENCIAL_PRODUTO_FILHO) "
         "VALUES (48004, 48005, 48005)");
    Exec("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, SEQUENCIAL_PRODUTO_FILHO) "
         "VALUES (48005, 48003, 48003)");
    Exec("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
         "VALUES (481022, 48102, 48004, 1)");
    // With this set on the category, the transfer also deletes the CONSISTENCIA_ITEM_RECEPCAO rows
    // of the boxes it was given.
    Exec("UPDATE VORNA_VEN.CATEGORIA_PEDIDO SET GERA_CONSISTENCIA_ENTRADA = 1 WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 1");
    int caixa = 7000010;
    // The order matters: 48002 comes twice in a row and once more after 48006, which separates
    // "once in a row" from "once in all".
    for (int produto : {48002, 48002, 48003, 48006, 48002}) {
        data::Params p;
        // The box number also serves as the row's key and id, so :C fills three columns here and
        // two in the insert below.
        p.CreateParam(data::ftFloat, QStringLiteral("C")).SetAsFloat(caixa);
        p.CreateParam(data::ftFloat, QStringLiteral("P")).SetAsFloat(produto);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, "
                                    "ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, "
                                    "QUANTIDADE, PESO) VALUES (:C, :C, 481011, :C, :P, 1, 10)"),
                     p);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
                                    "NUMERO_CAIXA, SEQUENCIAL_PEDIDO) VALUES (:C, :C, 48101)"),
                     p);
        ++caixa;
    }
    std::vector<Caixa> todas = CaixasDoPedido(Db(), 48101, Base::Local);
    // The two demo boxes plus the five added above.
    ASSERT_EQ(todas.size(), 7u);
    // Skipping two relies on the list giving the demo boxes first, in box number order.
    std::vector<Caixa> escolhidas(todas.begin() + 2, todas.end());  // 7000010..7000014
    const ResultadoTransferencia r = TransferirCaixas(Db(), DeParaLocal(escolhidas));
    // Box 7000010 names COSTELA, 7000011 repeats it and is dropped, 7000012 moves, 7000013 names
    // MAMINHA, and 7000014 names COSTELA again because the last name listed was another. Lines are
    // joined by a bare carriage return.
    EXPECT_EQ(r.naoTransferidos,
              u"Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r"
              "00048002 - COSTELA\r00048006 - MAMINHA\r00048002 - COSTELA")
        << r.naoTransferidos.toStdString();
    EXPECT_EQ(r.movidas, 1) << "the two-level composition child goes to the kit";
    EXPECT_EQ(Num("SELECT SEQUENCIAL_ITEM_PEDIDO FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 7000012"), 481022);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = 7000012"), 1)
        << "the box that moved is recorded although others stayed";
    // The four boxes that stayed leave no control row.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA"), 1);
    // Five rows went in, one for each box, and none is left, although a single box moved.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA BETWEEN 7000010 AND 7000014"),
              0)
        << "the category asks for the consistency rows to go, moved or not";
}

TEST_F(EtiquetasTest, ABoxGoesToTheMasterDatabaseUnderItsNewKeyAndBack)
{
    // An order is looked up together with the database that holds it, and that base is what a
    // Transferencia needs. Order 48201 is found at the master, 48102 here, and an unknown number
    // gives Base::Nenhuma instead of an exception.
    EXPECT_EQ(LocalizarPedidoOrigem(Db(), 48201, false).base, Base::Remota);
    EXPECT_EQ(LocalizarPedidoOrigem(Db(), 48201, false).cliente, u"CLIENTE DA MATRIZ LTDA");
    EXPECT_EQ(LocalizarPedidoDestino(Db(), 48102).base, Base::Local);
    EXPECT_EQ(LocalizarPedidoDestino(Db(), 99999999).base, Base::Nenhuma);
    const std::optional<ItemEncontrado> item = LocalizarItem(Db(), 48201, QStringLiteral("48001"), true);
    // Stops the test before the empty optional would be dereferenced.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->base, Base::Remota);
    EXPECT_EQ(item->sequencialItemPedido, 482011);

    Transferencia t = DeParaLocal({CaixasDoPedido(Db(), 48101, Base::Local).front()});
    t.pedidoDestino = 48201;
    // Order and base are changed together; the base tells the transfer on which side to look for
    // the order.
    t.baseDestino = Base::Remota;
    EXPECT_EQ(TransferirCaixas(Db(), t).movidas, 1);
    // Between databases the move is a delete here and an insert there, so the box must be gone
    // from this side.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 7000001"), 0);
    // The row gets a new id at the master, while NUMERO_CAIXA stays the same and is the way to
    // find the box again.
    const double novo = Num("SELECT ID_ITEM_PEDIDO_LOTE FROM VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE NUMERO_CAIXA = 7000001");
    EXPECT_GE(novo, 500000) << "the master database's own numbering";
    EXPECT_EQ(Num("SELECT SEQUENCIAL_ITEM_PEDIDO FROM VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE NUMERO_CAIXA = 7000001"),
              482011);
    EXPECT_EQ(Num("SELECT PESO FROM VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE NUMERO_CAIXA = 7000001"), 18.5);
    // The master item already held one box of its own, so with this one it counts two.
    EXPECT_EQ(Num("SELECT QUANTIDADE_EXPEDIDO FROM VORNA_VEN.ITEM_PEDIDO@MASTER WHERE SEQUENCIAL_ITEM_PEDIDO = 482011"), 2);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = 7000001"), 1)
        << "control rows are kept here";

    Transferencia volta;
    volta.pedidoOrigem = 48201;
    volta.pedidoDestino = 48101;
    volta.baseOrigem = Base::Remota;
    volta.baseDestino = Base::Local;
    // Order 48201 also holds its own box, which must not travel. The filter goes by box number
    // because the id changed on the way.
    for (const Caixa& c : CaixasDoPedido(Db(), 48201, Base::Remota))
        if (c.numeroCaixa == 7000001)
            volta.caixas.push_back(c);
    ASSERT_EQ(volta.caixas.size(), 1u);
    EXPECT_EQ(TransferirCaixas(Db(), volta).movidas, 1);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE NUMERO_CAIXA = 7000001"), 0);
    EXPECT_EQ(Num("SELECT SEQUENCIAL_ITEM_PEDIDO FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 7000001"), 481011);
    // The return across the link removes the control row just as a local return does.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA"), 0);
}

TEST_F(EtiquetasTest, AFailureMidwayLeavesBothSidesAndTheCallersTransactionAsTheyWere)
{
    std::vector<Caixa> caixas = CaixasDoPedido(Db(), 48101, Base::Local);
    ASSERT_EQ(caixas.size(), 2u);
    // The first box is still good, so the failure comes after work has begun and there is
    // something to take back.
    caixas[1].idItemPedidoLote = 99999999;  // a box nobody holds: the server refuses its consistency update
    Db().StartTransaction();
    // A change by the caller inside the open transaction, used below to tell a partial rollback
    // from a full one.
    Exec("UPDATE VORNA_VEN.PEDIDO SET OBSERVACAO = 'do chamador' WHERE SEQUENCIAL_PEDIDO = 48102");
    EXPECT_THROW(TransferirCaixas(Db(), DeParaLocal(caixas)), std::exception);
    // Stops the test here, since the Commit below needs the transaction to be open.
    ASSERT_TRUE(Db().InTransaction()) << "the caller's transaction is still the caller's";
    // The transfer takes back its own changes and no more: the caller's update is still there
    // while the boxes and the control table are as before.
    EXPECT_EQ(Valor("SELECT OBSERVACAO FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 48102").toString(), u"do chamador");
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 481011"), 2);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA"), 0);
    // The caller can still commit after the failure, and its own update is what gets kept.
    Db().Commit();
    EXPECT_EQ(Valor("SELECT OBSERVACAO FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 48102").toString(), u"do chamador");

    // Across the link too: nothing reaches the master database.
    Transferencia remota = DeParaLocal(caixas);
    // The same list with the bad second box, now bound for the master and without a caller's
    // transaction.
    remota.pedidoDestino = 48201;
    remota.baseDestino = Base::Remota;
    EXPECT_THROW(TransferirCaixas(Db(), remota), std::exception);
    // With no transaction of the caller's, the failed transfer must not leave its own open.
    EXPECT_FALSE(Db().InTransaction());
    // The one row is the box the master held from the start, so the first box did not stay there.
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE@MASTER"), 1);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 481011"), 2);
}

} // namespace
} // namespace ne::logistics::etiquetas
