#pragma once
// TCieloCheckout: the card payment-link checkout of one sales order at a
// time. Each operation reads the order and its payment species, checks its
// preconditions, renews the API's access token when little of it is left,
// sends one request through its own TQuorvaneCheckoutConn and, when the
// request succeeded, records the answer in the order (card state, link) and
// in the order's card-transaction history. No operation raises: the result
// is "OK" or the error text.
#include "payments/integracao_rest.h"

namespace ne::payments {

class TQuorvaneCheckoutConn;
struct PedidoDoCheckout;

class TCieloCheckout {
public:
    QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno);
    QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno);
    QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);

    // The text of the first member named `valor` (trimmed, any case) in a
    // depth-first walk of the JSON text (an array: its first element only);
    // empty when none or when the text is not a JSON object.
    static QString getCamposJsonString(const QString& json, const QString& valor);
    // The code of a payment status text (either language), 0 when unknown.
    static int RetornaStatusTransacao(const QString& texto);
    // Cents and thousandths texts: 1.234,50 gives 123450; 12,345 gives 12345.
    static QString TextoCentavos(double valor);
    static QString TextoMilesimos(double valor);

private:
    enum class Operacao { Criar, Atualizar, Consultar, Excluir, PagamentoIDLink, PagamentoOrderNumber, Capturar, Cancelar };
    QString ExecutaOperacao(Operacao operacao, const QString& AIdPedido, QString& AJsonRetorno);
    // The steps of an operation: the order's preconditions, the request's
    // path, the request itself (with one token renewal) and the recording of
    // its answer; the last two answer "OK" or the error text.
    static void ValidaOperacao(Operacao operacao, const PedidoDoCheckout& p);
    static QString CaminhoOperacao(Operacao operacao, const PedidoDoCheckout& p);
    QString EnviaOperacao(TQuorvaneCheckoutConn& conexao, Operacao operacao, const PedidoDoCheckout& p,
                          const QString& AIdPedido, QString& AJsonRetorno);
    QString GravaRetornoOperacao(Operacao operacao, const PedidoDoCheckout& p, const QString& AJsonRetorno,
                                 data::Database& db);
    void AtualizaToken(TQuorvaneCheckoutConn& conexao, const QString& idApi, const QString& idPedido, bool forca);
    bool AutorizacaoVigente(data::Database& db, double pedido);
    void GravaRetornoLink(double pedido, const QString& resposta, data::Database& db, const QString& operacao);
    void GravaRetornoPagamentoOrderNumber(double pedido, const QString& resposta, data::Database& db);
    void GravaRetornoPagamentoIDLink(double pedido, const QString& resposta, data::Database& db);
    void GravaRetornoTransacao(double pedido, const QString& resposta, data::Database& db, const QString& operacao,
                               const QString& centavos);
};

} // namespace ne::payments
