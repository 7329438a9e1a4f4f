// The card sales of the ticked notes around a load list's send: the
// pre-authorisation the customer paid through the card checkout's link must
// still hold, in a paid or authorised state, for at least the note's total;
// after the send the payment is captured for the note. A note whose payment
// is not in order goes back to processing, out of printing and e-mail until
// it is settled; the other notes go on.
#include "edoc/nfe/pagamento_tx2_nfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/situacao_nota.h"
#include "payments/cielo_checkout.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"
#include "platform/util/format.h"

#include <cmath>
#include <stdexcept>

namespace ne::edoc::nfe {
// Its own namespace: the builder's other files share the unity batches.
namespace vendas_cartao {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("vendas cartão"));
}

struct VendaCartao {
    double idNota = 0;
    QString documento;
    double pedido = 0;
    double valorNota = 0;

    QString Pedido() const { return QString::number(qlonglong(std::llround(pedido))); }
};

// The ticked notes authorised and sold through the card checkout.
std::vector<VendaCartao> VendasCartao(const std::vector<double>& idsNotas)
{
    const QString sql = QStringLiteral(R"(SELECT DISTINCT N.ID_NOTA_FISCAL,
    NVL(S.ESPECIE, N.ESPECIE) || ' ' || TO_CHAR(NVL(S.NOTA_SAIDA, N.NUMERO_DOCUMENTO)) DOCUMENTO,
    P.SEQUENCIAL_PEDIDO, EC.TIPO_INTEGRACAO_API, N.VALOR_TOTAL
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
  JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND N.SITUACAO = 'A'
   AND EC.TIPO = 'CT' AND EC.TIPO_INTEGRACAO_API = 1)");
    std::vector<VendaCartao> vendas;
    for (double idNota : idsNotas) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
        for (const std::vector<QVariant>& r : Banco().SelectRows(sql, params))
            vendas.push_back({data::DoubleOfValue(r[0]), r[1].toString(), data::DoubleOfValue(r[2]),
                              data::DoubleOfValue(r[4])});
    }
    return vendas;
}

QString DescricaoStatus(int status)
{
    switch (status) {
    case 1: return QStringLiteral("Pendente");
    case 2: return QStringLiteral("Pago");
    case 3: return QStringLiteral("Negado");
    case 4: return QStringLiteral("Expirado");
    case 5: return QStringLiteral("Cancelado");
    case 6: return QStringLiteral("Não Finalizado");
    case 7: return QStringLiteral("Autorizado");
    default: return QStringLiteral("Chargeback");
    }
}

long long Centavos(double valor)
{
    return std::llround(valor * 100.0);
}

// What is wrong with the order's newest paid transaction, empty when the
// pre-authorisation covers the note. No transaction counts as one expired.
QString ProblemaPreAutorizacao(const VendaCartao& venda)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(venda.pedido);
    const std::vector<std::vector<QVariant>> historico = Banco().SelectRows(
        QStringLiteral("SELECT VIGENCIA_AUTORIZACAO, STATUS, VALOR FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO "
                       "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND OPERACAO = 'F' "
                       "ORDER BY ID_HISTORICO_TRANSACAO_CARTAO DESC"),
        params);
    const QString preAutorizacao = QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido ") + venda.Pedido();
    const QDateTime vigencia = historico.empty() ? QDateTime() : historico.front()[0].toDateTime();
    if (!vigencia.isValid() || core::DataHoraServidor() > vigencia)
        return preAutorizacao + QStringLiteral(" expirou!");
    const int status = historico.front()[1].isNull() ? 0 : int(data::DoubleOfValue(historico.front()[1]));
    if (status != 2 && status != 7)
        return preAutorizacao + QStringLiteral(" está com status (") + DescricaoStatus(status) + u')';
    const double autorizado = data::DoubleOfValue(historico.front()[2]);
    if (Centavos(venda.valorNota) > Centavos(autorizado))
        return QStringLiteral("O Valor da Nota Fiscal (") + FormatFloat(u"#,##0.00", venda.valorNota) +
               QStringLiteral(") ultrapassa o valor Pré Autorizado no Cartão de Crédito (") +
               FormatFloat(u"#,##0.00", autorizado) + u')';
    return {};
}

// The note back to processing with the reason in red; a failure to set it
// is told as well, the other notes still go on.
void NotaEmProcessamento(const VendaCartao& venda, const QString& motivo, ui::RoadLog& log)
{
    try {
        SetarNFeProcessamento(venda.idNota);
    } catch (const std::exception& e) {
        log.Write(core::MensagemErroPacote(QString::fromUtf8(e.what())), ui::LogColor::Red);
    }
    log.Write(motivo, ui::LogColor::Red);
}

// The pre-authorisation as the checkout finds it now, stored in the order's
// history, against the note.
void ConsultaPreAutorizacao(payments::TCieloCheckout& checkout, const VendaCartao& venda, ui::RoadLog& log)
{
    log.Write(QStringLiteral("Integração Vendas Cartão - Consultando Pagamento ...") + venda.documento);
    QString resposta;
    const QString resultado = checkout.ConsultarPagamentoCheckoutOrderNumber(venda.Pedido(), resposta);
    if (resultado != u"OK")
        throw std::runtime_error(resultado.toStdString());
    const QString problema = ProblemaPreAutorizacao(venda);
    if (!problema.isEmpty())
        NotaEmProcessamento(venda, problema, log);
}

void CapturaVenda(payments::TCieloCheckout& checkout, const VendaCartao& venda, ui::RoadLog& log)
{
    log.Write(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...") + venda.documento);
    QString resposta;
    const QString resultado = checkout.CapturarTransacao(venda.Pedido(), resposta);
    if (resultado != u"OK")
        throw std::runtime_error(resultado.toStdString());
    log.Write(QStringLiteral("Integração Vendas Cartão - Transação OK"), ui::LogColor::Green);
}

// Runs `confere` on each card sale with one checkout client, made only
// when there is a sale; a failure stays with its note.
void PorVenda(const std::vector<double>& idsNotas, ui::RoadLog& log, const FabricaCheckoutCartao& fabrica,
              void (*confere)(payments::TCieloCheckout&, const VendaCartao&, ui::RoadLog&))
{
    const std::vector<VendaCartao> vendas = VendasCartao(idsNotas);
    if (vendas.empty())
        return;
    const std::unique_ptr<payments::TCieloCheckout> checkout =
        fabrica ? fabrica() : std::make_unique<payments::TCieloCheckout>();
    for (const VendaCartao& venda : vendas) {
        try {
            confere(*checkout, venda, log);
        } catch (const std::exception& e) {
            NotaEmProcessamento(venda, core::MensagemErroPacote(QString::fromUtf8(e.what())), log);
        }
    }
}

} // namespace
} // namespace vendas_cartao

void ConsultarPreAutorizacaoCartao(const std::vector<double>& idsNotas, ui::RoadLog& log,
                                   const FabricaCheckoutCartao& fabrica)
{
    vendas_cartao::PorVenda(idsNotas, log, fabrica, vendas_cartao::ConsultaPreAutorizacao);
}

void CapturarVendasCartao(const std::vector<double>& idsNotas, ui::RoadLog& log, const FabricaCheckoutCartao& fabrica)
{
    vendas_cartao::PorVenda(idsNotas, log, fabrica, vendas_cartao::CapturaVenda);
}

} // namespace ne::edoc::nfe
