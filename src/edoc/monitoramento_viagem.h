#pragma once
// After a batch of documents the e-document managers hand each load list
// that is ready for trip monitoring to the road of its company: Trafegus
// ("T") sends the trip without a window. The trip form registers this road;
// until it is there the managers' call refuses with "Função não disponível".
#include "core/road_registry.h"

#include <QColor>
#include <QString>

#include <functional>

namespace ne::edoc {

struct EnvioViagem {
    bool aceita = false;  // the service accepted the trip
    QString progresso;    // the form's progress text, one line per step
};

class IEnvioViagemMonitorada {
public:
    virtual ~IEnvioViagemMonitorada() = default;
    // Sends the trip of load list `romaneio` of company `empresa` without a
    // window and without dialogs; each progress line also reaches `log`
    // (the manager's pane). Errors of the road reach the caller.
    virtual EnvioViagem EnviaViagem(int empresa, double romaneio,
                                    const std::function<void(const QString&, const QColor&)>& log) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("monitoramento de viagens"); }
};

} // namespace ne::edoc
