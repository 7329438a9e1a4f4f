// The reclassification webhook of a closed or reopened invoice: the
// payment clients' TReclassificacao answers the closing road, with the
// road's own time limit for the whole answer.
#include "entry_invoice/closing/fechamento_nota.h"
#include "payments/reclassificacao.h"

#include "core/road_registry.h"

namespace ne::entry_invoice {
namespace {

class WebhookReclassificacao : public IReclassificacaoWebhook {
public:
    QString Post_Reclassificacao(const QString& sequencialNotaEntrada, const QString& tipoOperacao,
                                 const QString& tipoDocumento, const QString& reprocessamento,
                                 std::chrono::milliseconds tempoLimite) override
    {
        payments::TReclassificacao reclassificacao;
        reclassificacao.LimitaTempo(tempoLimite);
        return reclassificacao.Post_Reclassificacao(sequencialNotaEntrada, tipoOperacao, tipoDocumento,
                                                    reprocessamento);
    }
};

const core::RoadRegistration<IReclassificacaoWebhook> kWebhookReclassificacao(
    std::make_shared<WebhookReclassificacao>());

} // namespace
} // namespace ne::entry_invoice
