#pragma once
// Fakes of the trip-monitoring services over HTTPS with the test authority:
// PathFind (login token, loading, release, revert), Trafegus (basic
// authentication and the application header checked, registrations and
// trips) and Ravex (password grant). Each answers the happy path by default
// and keeps the trip state per load list; a test scripts other answers with
// service.On(...), which take precedence.
#include "fakes/loopback_service.h"

#include <QHash>
#include <QString>

namespace ne::test {

class PathFindFake {
public:
    PathFindFake();
    LoopbackService service{LoopbackService::Transport::Https};
    QString token = QStringLiteral("tok-pathfind-1");
    QHash<QString, QString> estado;  // route id -> "LOADED", "RELEASING", "DONE", "REVERTED"
    int tokenRequests = 0;
};

class TrafegusFake {
public:
    TrafegusFake();
    LoopbackService service{LoopbackService::Transport::Https};
    QString usuario = QStringLiteral("integra-t");
    QString senha = QStringLiteral("S3nh4-Tr4fegus");
    QString aplicacao = QStringLiteral("123");
    // Registered objects by plate or document, with their Trafegus ids.
    QHash<QString, QString> veiculos, motoristas, ajudantes, transportadores;
    QHash<QString, int> viagens;  // trip id -> status (1 effective, 2 cancelled)
    // False when a request lacked the right credentials or application header.
    bool Autorizado(const ReceivedRequest& request) const;
};

class RavexFake {
public:
    RavexFake();
    LoopbackService service{LoopbackService::Transport::Https};
    QString token = QStringLiteral("tok-ravex-1");
    int tokenRequests = 0;
    // Published objects by kind ("viagem", "entrega", "nota", "item",
    // "grupo", "ponto", "produto", "pedido", "itemPedido"): how many.
    QHash<QString, int> criados;
    // The order master data: reference points by client code, state ids by
    // state, city ids by state id and name (the lookups find these).
    QHash<QString, QString> pontos, estados, cidades;
    bool Autorizado(const ReceivedRequest& request) const;
};

// {"success": true, "data": id} as Ravex answers a creation.
QByteArray RavexCriado(const QString& id);

} // namespace ne::test
