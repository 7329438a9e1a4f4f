#pragma once
// Moving shipped boxes (labels) from the items of one sales order to the
// items of another, when a cancelled sale is invoiced again under a new
// order. Either order may be in this database or in the master database
// (link MASTER); each of the four combinations moves the box its own way:
// within a database the box changes item, across the link it is copied to
// the receiving database under that database's new key and removed from the
// sending one, with replication mode on at each side it touches. The order
// items' quantities are recomputed on the server, and each moved box gets a
// control row (always here), which a move back removes again.
#include "platform/data/database.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace ne::logistics::etiquetas {

enum class Base { Nenhuma, Local, Remota };
// "LOCAL" / "REMOTO" (as the box lists show it); empty for Nenhuma.
QString NomeBase(Base base);

// A check that stops the transfer before anything changed; the message is
// the user's.
class ERecusaTransferencia : public std::runtime_error {
public:
    explicit ERecusaTransferencia(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString Mensagem() const { return QString::fromStdString(what()); }
};

struct PedidoEncontrado {
    Base base = Base::Nenhuma;
    QString cliente;  // razao_social
};

// The origin order: here first, else at MASTER; outside cancellation mode an
// invoiced order ('F') is not taken. Nenhuma when found on neither side.
PedidoEncontrado LocalizarPedidoOrigem(data::Database& db, double pedido, bool cancelamento);
// The destination order: never an invoiced ('F') or cancelled ('C') one.
PedidoEncontrado LocalizarPedidoDestino(data::Database& db, double pedido);

struct ItemEncontrado {
    Base base = Base::Nenhuma;
    double sequencialItemPedido = 0;  // first item of the product; 0 for all
    QString descricao;                // "<Todos>" for all
};

// The product `codigoProduto` (0: any) among the order's items, here first,
// then at MASTER; nullopt when neither has it. A destination order here with
// no items at all is still taken as here.
std::optional<ItemEncontrado> LocalizarItem(data::Database& db, double pedido, const QString& codigoProduto,
                                            bool destino);

struct Composicao {
    bool composto = false;
    bool similar = false;
};
// Whether the order's products include a composed (or virtual composition)
// product, or one of a group of similar products: such orders move item by
// item.
Composicao VerificarComposicao(data::Database& db, double pedido, Base base);

// The box list of an order at `base`, parameters SEQUENCIAL_PEDIDO and
// CODIGO_PRODUTO ('0' or empty: every product); columns TIPO,
// ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA,
// SEQUENCIAL_PRODUTO, PRODUTO, PESO, DATA_PRODUCAO, QUANTIDADE,
// PRODUTO_PEDIDO, PRODUTO_EXPEDIDO, CODIGO_SIF.
QString SqlCaixas(Base base);

struct Caixa {
    double idItemPedidoLote = 0;
    double sequencialItemPedido = 0;
    double numeroCaixa = 0;
    double produtoExpedido = 0;
    QString produto;  // code - description, as listed
};

// Every box of the order (all products), as the box list reads it.
std::vector<Caixa> CaixasDoPedido(data::Database& db, double pedido, Base base);

struct Transferencia {
    double pedidoOrigem = 0;   // where the boxes are
    double pedidoDestino = 0;  // where they go
    // The product codes typed in the origin and destination item fields
    // (0: all), whichever way the boxes go.
    double campoItemOrigem = 0;
    double campoItemDestino = 0;
    double itemDestino = 0;    // the receiving order's chosen item (0: any)
    Base baseOrigem = Base::Nenhuma;
    Base baseDestino = Base::Nenhuma;
    bool cancelamento = false;  // called from an invoice cancellation
    bool desfazendo = false;    // an undo: an empty list is no error
    std::vector<Caixa> caixas;  // the selected boxes, in selection order
};

struct ResultadoTransferencia {
    int movidas = 0;
    std::vector<double> caixasMovidas;  // box numbers
    // "Os seguintes produtos não estão cadastrados no pedido destino ..." and
    // the products left where they were; empty when every box moved.
    QString naoTransferidos;
};

// Checks, then moves the boxes, recomputes the order items, removes the
// reception-consistency rows of the boxes for the sending order (when its
// category asks for them) and writes the control rows, all or nothing:
// inside the caller's transaction when one is open (a savepoint, so a
// failure undoes only this transfer and the caller's commit stays the
// caller's), else in one of its own. Throws ERecusaTransferencia for a check
// (nothing changed); a database error is passed on after the rollback.
// An undo with no boxes returns an empty result.
ResultadoTransferencia TransferirCaixas(data::Database& db, const Transferencia& transferencia);

// The orders are the same one (both empty included).
bool PedidosIguais(double origem, double destino);

} // namespace ne::logistics::etiquetas
