#pragma once
// What the detail form asks of later folders: the payables of the invoice
// and the reclassification webhook client. Each is reached through the road
// registry; until its folder registers it, the road refuses with
// "Função não disponível: ..." and nothing is done.
#include "entry_invoice/closing/fechamento_nota.h"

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

} // namespace ne::entry_invoice
