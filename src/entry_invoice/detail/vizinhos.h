#pragma once
// What the detail form asks of later folders: the payables of the invoice
// and the reclassification webhook client. Each is reached through the road
// registry; until its folder registers it, the road refuses with
// "Função não disponível: ..." and nothing is done.
#include "core/road_registry.h"

#include <QString>

#include <chrono>

namespace ne::entry_invoice {

// The payables road of the invoice (add, close and reopen of the invoice's
// payables), keyed by the action's name ("AdicionaTitulos", "FechaNota").
class IAcaoFinanceiraNota {
public:
    virtual ~IAcaoFinanceiraNota() = default;
    virtual void Executa(double sequencialNotaEntrada) = 0;

    static QString RoadDescription(const QString& acao)
    {
        return QStringLiteral("a ação \"") + acao + QStringLiteral("\" da nota de entrada não faz parte desta "
                                                                   "versão do módulo.");
    }
};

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
