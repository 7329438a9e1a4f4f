/*
 * Moves boxes, the rows of ITEM_PEDIDO_LOTE, from the items of one order to the items of another,
 * where either order may live in this database or at the master behind a link. The Localizar
 * functions report the side where an order or item was found, and that Base, carried in
 * Transferencia, picks the table names through T. TransferirCaixas checks the request, opens a
 * transaction or a savepoint, and lets Move match boxes to receiving items, move them and record
 * them. Refusals are thrown before anything is written, while products without a receiving item
 * are reported in the result and the other boxes still go.
 */
#include "logistics/etiquetas/transferencia_etiquetas.h"

#include "platform/data/params.h"
#include "platform/data/valores_sql.h"
#include "platform/data/query.h"

#include <QDateTime>

#include <algorithm>

namespace ne::logistics::etiquetas {
namespace {

using data::Database;
using data::Params;

// The name of a table of the order side `base`: here, or at the master
// database through its link. Only these fixed names are put into the text.
QString T(const char* tabela, Base base)
{
    // The test is for Remota alone, so Nenhuma yields the plain local name just as Local does.
    return QString::fromLatin1(tabela) + (base == Base::Remota ? QStringLiteral("@MASTER") : QString());
}

using Valores = data::ValoresSql;

std::vector<std::vector<QVariant>> Linhas(Database& db, const QString& sql, const Valores& valores)
{
    return db.SelectRows(sql, valores.params);
}

long long Executa(Database& db, const QString& sql, Valores valores = {})
{
    // The affected row count is passed on because CopiaCaixa uses it to find out whether its box
    // was still there.
    return db.ExecSQL(sql, valores.params);
}

void Chama(Database& db, const char* rotina, Base base, Valores valores = {})
{
    // A routine takes no argument or exactly one, which the caller must bind under the name A. For
    // a remote call without values the block reads BEGIN rotina@MASTER; END;
    const QString args = valores.params.Count() ? QStringLiteral("(:A)") : QString();
    Executa(db, QStringLiteral("BEGIN %1%2; END;").arg(T(rotina, base), args), std::move(valores));
}

PedidoEncontrado Pedido(Database& db, double pedido, const QString& situacoesFora, Base base)
{
    // The inner join to the customer means an order without a matching customer row counts as not
    // found.
    QString sql = QStringLiteral("SELECT C.RAZAO_SOCIAL FROM %1 P, %2 C WHERE C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                                 "AND P.SEQUENCIAL_PEDIDO = :PEDIDO")
                      .arg(T("VORNA_VEN.PEDIDO", base), T("VORNA_FIN.CLIENTE", base));
    Valores v;
    v.Num("PEDIDO", pedido);
    if (!situacoesFora.isEmpty()) {
        // NVL keeps orders whose status is null: NULL NOT IN (...) is unknown in SQL and would
        // drop them.
        sql += QStringLiteral(" AND NVL(P.SITUACAO, ' ') NOT IN (:FORA1, :FORA2)");
        // The filter is a pair of one-letter statuses, first and last character of the text: "FC"
        // excludes F and C, while "FF" binds F twice to fill both placeholders and excludes F
        // alone.
        v.Txt("FORA1", situacoesFora.left(1)).Txt("FORA2", situacoesFora.right(1));
    }
    const auto linhas = Linhas(db, sql, v);
    if (linhas.empty())
        return {};
    return {base, linhas.front().front().toString()};
}

PedidoEncontrado PedidoAquiOuNaMatriz(Database& db, double pedido, const QString& situacoesFora)
{
    // The local order wins and the master is asked only when this gives nothing. An order that
    // exists here in an excluded status also counts as nothing, so its number is then looked up at
    // the master.
    PedidoEncontrado local = Pedido(db, pedido, situacoesFora, Base::Local);
    return local.base != Base::Nenhuma ? local : Pedido(db, pedido, situacoesFora, Base::Remota);
}

std::optional<ItemEncontrado> Item(Database& db, double pedido, const QString& codigo, bool destino, Base base)
{
    // An empty code and "0" both mean the whole order, without a product filter.
    const bool todos = codigo.trimmed().isEmpty() || codigo.trimmed() == u"0";
    QString sql;
    if (destino && base == Base::Local && todos) {
        // A destination order here without items is still the one to fill.
        sql = QStringLiteral("SELECT I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO FROM VORNA_VEN.PEDIDO P "
                             "LEFT JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                             "LEFT JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                             "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");
    } else {
        // Inner joins here, so outside the branch above an order without items returns no row and
        // is reported as not found.
        sql = QStringLiteral("SELECT I.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO FROM %1 P, %2 I, %3 PR "
                             "WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                             "AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND P.SEQUENCIAL_PEDIDO = :PEDIDO")
                  .arg(T("VORNA_VEN.PEDIDO", base), T("VORNA_VEN.ITEM_PEDIDO", base), T("VORNA_VEN.PRODUTO", base));
        if (!todos)
            sql += QStringLiteral(" AND PR.CODIGO_PRODUTO = :CODIGO");
        sql += QStringLiteral(" ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");
    }
    Valores v;
    v.Num("PEDIDO", pedido);
    if (!todos)
        v.Txt("CODIGO", codigo.trimmed());
    const auto linhas = Linhas(db, sql, v);
    if (linhas.empty())
        return std::nullopt;
    // For the whole order the rows serve only to prove that something exists. Item 0 stands for no
    // particular item, which ItemDestino later reads as no restriction.
    if (todos)
        return ItemEncontrado{base, 0, QStringLiteral("<Todos>")};
    // If the product appears on several items, the ORDER BY makes the lowest item number the
    // answer.
    return ItemEncontrado{base, linhas.front()[0].toDouble(), linhas.front()[1].toString()};
}

// The receiving order's item for a box's product: the product itself, or a
// composition that holds it, one or two levels up.
std::optional<double> ItemDestino(Database& db, const Transferencia& t, double produto)
{
    // Composition is read at the receiving side, where the item must exist. For a box of product
    // 7, an item for 7 matches, so does one for 5 if 5 contains 7, and one for 3 if 3 contains 5;
    // a third level up is not searched.
    const Base b = t.baseDestino;
    const QString composicao = T("VORNA_VEN.COMPOSICAO", b);
    QString sql = QStringLiteral(
                      "SELECT DISTINCT I.SEQUENCIAL_ITEM_PEDIDO FROM %1 I WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO "
                      "AND (I.SEQUENCIAL_PRODUTO = :PRODUTO "
                      "OR I.SEQUENCIAL_PRODUTO IN (SELECT C1.SEQUENCIAL_PRODUTO FROM %2 C1 "
                      "WHERE C1.SEQUENCIAL_PRODUTO_FILHO = :PRODUTO) "
                      "OR I.SEQUENCIAL_PRODUTO IN (SELECT C2.SEQUENCIAL_PRODUTO FROM %2 C2 "
                      "WHERE C2.SEQUENCIAL_PRODUTO_FILHO IN (SELECT C3.SEQUENCIAL_PRODUTO FROM %2 C3 "
                      "WHERE C3.SEQUENCIAL_PRODUTO_FILHO = :PRODUTO)))")
                      .arg(T("VORNA_VEN.ITEM_PEDIDO", b), composicao);
    Valores v;
    v.Num("PEDIDO", t.pedidoDestino).Num("PRODUTO", produto);
    // A chosen item narrows the search but doesn't replace the product match: if it can't hold the
    // box's product, the result is still empty.
    if (t.itemDestino != 0) {
        sql += QStringLiteral(" AND I.SEQUENCIAL_ITEM_PEDIDO = :ITEM");
        v.Num("ITEM", t.itemDestino);
    }
    sql += QStringLiteral(" ORDER BY I.SEQUENCIAL_ITEM_PEDIDO");
    const auto linhas = Linhas(db, sql, v);
    // No match is an ordinary outcome, not an error: Move lists the product as not transferred and
    // goes on with the next box.
    if (linhas.empty())
        return std::nullopt;
    return linhas.front().front().toDouble();
}

// The box's columns as a copy takes them; the key (under both of its names)
// and the receiving item are the copy's own.
const char* const kColunasCopia =
    "ID_LOTE, PESO, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO, "
    "PESO_EMBALAGEM, DISTRIBUIDO, ID_LOTE_VALIDADE, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO";

void CopiaCaixa(Database& db, double caixa, double itemDestino, Base de, Base para)
{
    // The receiving database numbers the copy.
    const auto novo = Linhas(db,
                             QStringLiteral("SELECT VORNA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL%1 FROM DUAL")
                                 .arg(para == Base::Remota ? QStringLiteral("@MASTER") : QString()),
                             {});
    // The one new number fills both key columns, ID_ITEM_PEDIDO_LOTE and
    // SEQUENCIAL_ITEM_PEDIDO_LOTE. CAIXA is the old key and is used just to find the source row.
    Valores v;
    v.Num("NOVO", novo.front().front().toDouble()).Num("ITEM", itemDestino).Num("CAIXA", caixa);
    // INSERT ... SELECT succeeds with 0 rows when the source box is gone, so the count has to be
    // checked below. The %3 list appears in both the target and the select part, which keeps the
    // copied columns in the same order.
    const long long copiadas = Executa(db,
            QStringLiteral("INSERT INTO %1 (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, %3, "
                           "SEQUENCIAL_CONTA_CORRENTE, DATA_DEVOLUCAO, ID_ITEM_RECEPCAO_PRODUTO, ID_ITEM_SAIDA_PRODUTO, "
                           "CONTA_CORRENTE_CANCELADA, LIBERADO, USUARIO_CRIACAO) "
                           "SELECT :NOVO, :NOVO, :ITEM, %3, NULL, NULL, NULL, NULL, NULL, 1, USER FROM %2 "
                           "WHERE ID_ITEM_PEDIDO_LOTE = :CAIXA")
                .arg(T("VORNA_VEN.ITEM_PEDIDO_LOTE", para), T("VORNA_VEN.ITEM_PEDIDO_LOTE", de),
                     QString::fromLatin1(kColunasCopia)),
            v);
    // A box another session already took is not reported as moved.
    if (copiadas != 1)
        throw data::DataError(QStringLiteral("A caixa %1 não está mais no pedido de origem.").arg(caixa, 0, 'f', 0));
    // The source row goes last because the insert reads from it, and after the count check, so a
    // box that was not copied is never deleted.
    Valores chave;
    chave.Num("CAIXA", caixa);
    Executa(db, QStringLiteral("DELETE FROM %1 WHERE ID_ITEM_PEDIDO_LOTE = :CAIXA").arg(T("VORNA_VEN.ITEM_PEDIDO_LOTE", de)),
            chave);
}

void Replicacao(Database& db, bool ligar, const std::vector<Base>& lados)
{
    // An empty list makes this a no-op, which is how a move inside the local database runs without
    // replication mode.
    for (Base lado : lados)
        Chama(db, ligar ? "VORNA.PKG_RPL.ENABLE_REPLICATION_MODE" : "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE", lado);
}

// One box to the receiving item, the way its pair of databases needs.
void MoveCaixa(Database& db, const Transferencia& t, double caixa, double itemDestino)
{
    const Base de = t.baseOrigem;
    const Base para = t.baseDestino;
    // Within one database the row stays and just changes its item, so the box keeps its key;
    // across the link it gets a new one from CopiaCaixa.
    if (de == para) {
        // Both orders at the master need replication mode there; both here need it nowhere, hence
        // the empty list.
        const std::vector<Base> lados = de == Base::Remota ? std::vector<Base>{Base::Remota} : std::vector<Base>{};
        Replicacao(db, true, lados);
        try {
            Valores v;
            v.Num("ITEM", itemDestino).Num("CAIXA", caixa);
            Executa(db,
                    QStringLiteral("UPDATE %1 SET SEQUENCIAL_ITEM_PEDIDO = :ITEM WHERE ID_ITEM_PEDIDO_LOTE = :CAIXA")
                        .arg(T("VORNA_VEN.ITEM_PEDIDO_LOTE", de)),
                    v);
            // Called with the box key after the update, in the database that holds the row, so the
            // routine runs against the box's new item.
            Valores a;
            a.Num("A", caixa);
            Chama(db, "VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO", de, a);
        } catch (...) {
            // The mode is switched off before the error travels on, so a failed box doesn't leave
            // it enabled for later statements.
            Replicacao(db, false, lados);
            throw;
        }
        Replicacao(db, false, lados);
        return;
    }
    // Across the link: replication mode on at both sides while the box is
    // copied to the receiving database and removed from the sending one.
    const std::vector<Base> ambos{Base::Local, Base::Remota};
    Replicacao(db, true, ambos);
    try {
        CopiaCaixa(db, caixa, itemDestino, de, para);
    } catch (...) {
        // The error for a missing box passes here too: both sides leave replication mode first,
        // then TransferirCaixas undoes the transfer.
        Replicacao(db, false, ambos);
        throw;
    }
    Replicacao(db, false, ambos);
}

// The box's control row: a move back to where it came from removes the row
// of the first move; any other move records the pair.
void ControleEtiqueta(Database& db, double numeroCaixa, double origem, double destino)
{
    Valores caixa;
    caixa.Num("CAIXA", numeroCaixa);
    // The control table is the local one whatever sides the orders are on. Rows come newest first
    // by id and only the first is compared, so older moves of the same box don't count.
    const auto linhas = Linhas(db,
                               QStringLiteral("SELECT ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, "
                                              "SEQUENCIAL_PEDIDO_DESTINO FROM VORNA_VEN.CONTROLE_ETIQUETA "
                                              "WHERE NUMERO_CAIXA = :CAIXA ORDER BY ID_CONTROLE_ETIQUETA DESC"),
                               caixa);
    if (!linhas.empty()) {
        const double a = linhas.front()[1].toDouble();
        const double b = linhas.front()[2].toDouble();
        // Example: the newest row says 10 to 20 and the box now goes from 20 to 10. The second
        // half matches, the row is deleted and nothing is inserted. Had it gone from 20 to 30,
        // neither half would match and a second row would be added.
        if ((a == origem && b == destino) || (a == destino && b == origem)) {
            Valores id;
            id.Num("ID", linhas.front()[0].toDouble());
            Executa(db, QStringLiteral("DELETE FROM VORNA_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :ID"), id);
            return;
        }
    }
    Valores v;
    // The transfer time comes from this machine's clock, not from the database server.
    v.Num("CAIXA", numeroCaixa).Num("ORIGEM", origem).Num("DESTINO", destino).Data("AGORA", QDateTime::currentDateTime());
    Executa(db,
            QStringLiteral("INSERT INTO VORNA_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA, "
                           "SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, "
                           "USUARIO_TRANSFERENCIA) VALUES (VORNA_VEN.SQ_CONTROLE_ETIQUETA.NEXTVAL, :CAIXA, :ORIGEM, "
                           ":DESTINO, :AGORA, USER)"),
            v);
}

void Checa(const Transferencia& t)
{
    // The item fields hold 0 when the whole order is meant. Picking a single origin item therefore
    // demands a destination item, while a whole-order origin may go to either. The checks run in
    // this order, and the first that fails decides the message.
    if (t.campoItemOrigem != 0 && t.campoItemDestino == 0)
        throw ERecusaTransferencia(QStringLiteral("Selecione o item de destino!"));
    if (t.caixas.empty())
        throw ERecusaTransferencia(QStringLiteral(
            "Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !"));
    if (t.pedidoOrigem == 0)
        throw ERecusaTransferencia(QStringLiteral("É necessário selecionar o pedido onde se encontram as etiquetas !"));
    if (t.pedidoDestino == 0)
        throw ERecusaTransferencia(
            QStringLiteral("É necessário selecionar o pedido para onde serão movidas as etiquetas !"));
}

bool PedidoFaturado(Database& db, double pedido)
{
    Valores v;
    v.Num("PEDIDO", pedido);
    // Status F marks an invoiced order; the question is put to the local order table.
    return !Linhas(db,
                   QStringLiteral("SELECT 1 FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :PEDIDO AND SITUACAO = 'F'"),
                   v)
                .empty();
}

bool GeraConsistencia(Database& db, double pedido)
{
    Valores v;
    v.Num("PEDIDO", pedido);
    // The answer comes from the order's category, read here. An order without a category row, or
    // unknown in this database, gives false.
    return !Linhas(db,
                   QStringLiteral("SELECT 1 FROM VORNA_VEN.PEDIDO P, VORNA_VEN.CATEGORIA_PEDIDO C "
                                  "WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
                                  "AND P.SEQUENCIAL_PEDIDO = :PEDIDO AND C.GERA_CONSISTENCIA_ENTRADA = 1"),
                   v)
                .empty();
}

void Distinto(std::vector<double>& lista, double valor)
{
    // Keeps first-seen order and drops repeats, so the per-item calls at the end of Move run once
    // for an item however many boxes it had.
    if (std::find(lista.begin(), lista.end(), valor) == lista.end())
        lista.push_back(valor);
}

ResultadoTransferencia Move(Database& db, const Transferencia& t)
{
    ResultadoTransferencia r;
    std::vector<double> itensOrigem;
    std::vector<double> itensDestino;
    std::vector<Caixa> movidas;
    QString ultimoProduto;
    // Asked once before the loop because the boxes of a transfer share one origin order.
    const bool consistencia = GeraConsistencia(db, t.pedidoOrigem);
    for (const Caixa& c : t.caixas) {
        const std::optional<double> item = ItemDestino(db, t, c.produtoExpedido);
        if (!item) {
            // The first refused product brings the introductory sentence with it; later ones are
            // appended after a carriage return.
            if (r.naoTransferidos.isEmpty())
                r.naoTransferidos = QStringLiteral("Os seguintes produtos não estão cadastrados no pedido destino e "
                                                   "não puderam ser transferidos.\r") + c.produto;
            else if (c.produto != ultimoProduto)
                r.naoTransferidos += u'\r' + c.produto;
            // Remembers the last refused product so that a run of its boxes gives one line:
            // refused boxes of A, A, B list A once and then B.
            ultimoProduto = c.produto;
        } else {
            MoveCaixa(db, t, c.idItemPedidoLote, *item);
            // Noted only after MoveCaixa returned, so the lists hold just the items that really
            // lost or gained a box.
            Distinto(itensOrigem, c.sequencialItemPedido);
            Distinto(itensDestino, *item);
            movidas.push_back(c);
        }
        if (consistencia) {
            Valores v;
            v.Num("CAIXA", c.numeroCaixa).Num("PEDIDO", t.pedidoOrigem);
            Executa(db, QStringLiteral("DELETE FROM VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = :CAIXA "
                                       "AND SEQUENCIAL_PEDIDO = :PEDIDO"),
                    v);
        }
    }
    if (!movidas.empty()) {
        // The origin items are updated after the loop, when their boxes have left: 30 boxes taken
        // from 2 items cost 2 calls. This is skipped for an origin at the master and for a
        // cancellation.
        if (t.baseOrigem == Base::Local && !t.cancelamento)
            for (double item : itensOrigem) {
                Valores a;
                a.Num("A", item);
                Chama(db, "VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", Base::Local, a);
            }
        // The receiving items are handled in every case, at the side where they live, and the
        // EXPEDIDO flag is set before the routine runs.
        for (double item : itensDestino) {
            Valores v;
            v.Num("ITEM", item);
            Executa(db, QStringLiteral("UPDATE %1 SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = :ITEM")
                            .arg(T("VORNA_VEN.ITEM_PEDIDO", t.baseDestino)),
                    v);
            Valores a;
            a.Num("A", item);
            Chama(db, "VORNA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", t.baseDestino, a);
        }
    }
    // Every box that moved is recorded, also when others of the same
    // transfer could not go: the record is what tells a box's way back.
    for (const Caixa& c : movidas) {
        ControleEtiqueta(db, c.numeroCaixa, t.pedidoOrigem, t.pedidoDestino);
        // Boxes are reported by number and not by key, since the number is among the copied
        // columns and survives a move across the link, where the key changes.
        r.caixasMovidas.push_back(c.numeroCaixa);
    }
    r.movidas = int(movidas.size());
    return r;
}

} // namespace

QString NomeBase(Base base)
{
    // The text also becomes the TIPO column of SqlCaixas. Without a default label, compilers that
    // check enum switches can point here when a Base value is added.
    switch (base) {
    case Base::Local:
        return QStringLiteral("LOCAL");
    case Base::Remota:
        return QStringLiteral("REMOTO");
    case Base::Nenhuma:
        break;
    }
    return {};
}

PedidoEncontrado LocalizarPedidoOrigem(Database& db, double pedido, bool cancelamento)
{
    // A cancellation passes no status filter, so an invoiced order is accepted as origin;
    // otherwise status F is excluded.
    return PedidoAquiOuNaMatriz(db, pedido, cancelamento ? QString() : QStringLiteral("FF"));
}

PedidoEncontrado LocalizarPedidoDestino(Database& db, double pedido)
{
    // The receiving order may not have status F or C, whether or not a cancellation is running.
    return PedidoAquiOuNaMatriz(db, pedido, QStringLiteral("FC"));
}

std::optional<ItemEncontrado> LocalizarItem(Database& db, double pedido, const QString& codigoProduto, bool destino)
{
    // Searches this database first and the master second. For a destination with no product code,
    // a local order without items already counts as found, so the master is not asked.
    if (auto local = Item(db, pedido, codigoProduto, destino, Base::Local))
        return local;
    return Item(db, pedido, codigoProduto, destino, Base::Remota);
}

Composicao VerificarComposicao(Database& db, double pedido, Base base)
{
    Valores v;
    v.Num("PEDIDO", pedido);
    Composicao c;
    // One item is enough to make the order composed: its product has ROMANEIO_COMPOSICAO set or
    // the function returns 1 for its material. The tables follow the order's side, while the
    // function is called in this database.
    c.composto = !Linhas(db,
                         QStringLiteral("SELECT 1 FROM %1 I, %2 PR WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                        "AND I.SEQUENCIAL_PEDIDO = :PEDIDO AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 "
                                        "OR VORNA_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) = 1)")
                             .arg(T("VORNA_VEN.ITEM_PEDIDO", base), T("VORNA_VEN.PRODUTO", base)),
                         v)
                      .empty();
    // A product counts as similar on either end of a group row, as the member product or as the
    // one being replaced.
    c.similar = !Linhas(db,
                        QStringLiteral("SELECT 1 FROM %1 I WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND EXISTS "
                                       "(SELECT 1 FROM %2 G WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                       "OR G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO)")
                            .arg(T("VORNA_VEN.ITEM_PEDIDO", base), T("VORNA_VEN.GRUPO_PRODUTO", base)),
                        v)
                     .empty();
    return c;
}

QString SqlCaixas(Base base)
{
    // CaixasDoPedido reads these columns by position, so adding or moving one means changing its
    // indexes too. PR is the product ordered and PE the product in the box, which differ when an
    // item receives parts of a composition; the code filter tests PR, the shown text comes from
    // PE. LPAD turns code 123 into 00000123, and MAX keeps the lot subquery to a single value.
    return QStringLiteral(
               "SELECT '%6' TIPO, L.ID_ITEM_PEDIDO_LOTE, L.SEQUENCIAL_ITEM_PEDIDO, L.NUMERO_CAIXA, "
               "L.SEQUENCIAL_PRODUTO, SUBSTR(LPAD(PE.CODIGO_PRODUTO, 8, '0') || ' - ' || PE.DESCRICAO, 1, 250) PRODUTO, "
               "L.PESO, L.DATA_PRODUCAO, L.QUANTIDADE, I.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO, "
               "L.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO, "
               "(SELECT MAX(LE.CODIGO_SIF) FROM VORNA_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = L.ID_LOTE) CODIGO_SIF "
               "FROM %1 P JOIN %2 I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
               "JOIN %3 L ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
               "JOIN %4 PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
               "JOIN %4 PE ON PE.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "
               "WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
               "AND (NVL(:CODIGO_PRODUTO, '0') = '0' OR PR.CODIGO_PRODUTO = :CODIGO_PRODUTO) "
               "ORDER BY L.NUMERO_CAIXA%5")
        .arg(T("VORNA_VEN.PEDIDO", base), T("VORNA_VEN.ITEM_PEDIDO", base), T("VORNA_VEN.ITEM_PEDIDO_LOTE", base),
             T("VORNA_VEN.PRODUTO", base), QString(), NomeBase(base));
}

std::vector<Caixa> CaixasDoPedido(Database& db, double pedido, Base base)
{
    Valores v;
    // Code 0 switches off the product filter of SqlCaixas, so the whole order comes back, sorted
    // by box number.
    v.Num("SEQUENCIAL_PEDIDO", pedido).Txt("CODIGO_PRODUTO", QStringLiteral("0"));
    std::vector<Caixa> caixas;
    for (const auto& l : Linhas(db, SqlCaixas(base), v))
        caixas.push_back({l[1].toDouble(), l[2].toDouble(), l[3].toDouble(), l[10].toDouble(), l[5].toString()});
    return caixas;
}

bool PedidosIguais(double origem, double destino)
{
    // Exact comparison works because order numbers are whole, and a double holds whole numbers
    // exactly up to 2^53. The database side is not compared.
    return origem == destino;
}

ResultadoTransferencia TransferirCaixas(Database& db, const Transferencia& t)
{
    // An undo with no boxes to bring back ends quietly with an empty result. It must come before
    // Checa, which would refuse the empty list.
    if (t.caixas.empty() && t.desfazendo)
        return {};
    Checa(t);
    // Both refusals happen before the transaction starts, so there is nothing to undo. A
    // cancellation skips this one because its origin order may well be invoiced.
    if (!t.cancelamento && PedidoFaturado(db, t.pedidoOrigem))
        throw ERecusaTransferencia(QStringLiteral("Não é permitido exportar caixas de Pedidos já Faturados!"));

    // Joined to the caller's unit of work through a savepoint: a failure
    // undoes this transfer only, and the caller decides on its commit.
    const bool junto = db.InTransaction();
    data::Connection& conexao = db.Conn();
    if (junto)
        conexao.Execute("SAVEPOINT ne_transferencia_etiquetas", {});
    else
        db.StartTransaction();
    try {
        // Whatever Move throws, a missing box included, undoes the boxes already moved in this
        // call; products it merely lists as not transferred don't.
        ResultadoTransferencia r = Move(db, t);
        if (junto)
            conexao.Execute("RELEASE SAVEPOINT ne_transferencia_etiquetas", {});
        else
            db.Commit();
        return r;
    } catch (...) {
        // With a transaction of the caller's, only the work since the savepoint is undone. With
        // its own, the InTransaction test avoids a rollback when a failed commit has already ended
        // the transaction.
        if (junto)
            conexao.Execute("ROLLBACK TO SAVEPOINT ne_transferencia_etiquetas", {});
        else if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

} // namespace ne::logistics::etiquetas
