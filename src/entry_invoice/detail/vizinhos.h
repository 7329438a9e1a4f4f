#pragma once
// What the detail form asks of the host's services: the reclassification
// webhook client, reached through the road registry; until one is
// registered, the road refuses with "Função não disponível: ..." and
// nothing is done. The payables' road is entry_invoice/record/titulos_roads.h.
#include "core/road_registry.h"

#include <QString>

#include <chrono>

namespace ne::entry_invoice {

// The reclassification webhook client: posts that an invoice was closed
// ('I') or reopened ('D'). Answers "OK" or the error text; it must give up
// after `tempoLimite` with an error text saying so, for the call runs inside
// the save's transaction.
class IReclassificacaoWebhook {
public:
    virtual ~IReclassificacaoWebhook() = default;
    virtual QString Post_Reclassificacao(const QString& sequencialNotaEntrada, const QString& tipoOperacao,
                                         const QString& tipoDocumento, const QString& reprocessamento,
                                         std::chrono::milliseconds tempoLimite) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("o cliente do webhook de reclassificação não faz parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
