#include "fakes/monitoramento_fake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace ne::test {
namespace {

CannedReply Json(int status, const QByteArray& body)
{
    CannedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The last path segment, used as a lookup key: "/veiculo/ABC1234" gives "ABC1234", and a path
// ending in a slash gives an empty key.
QString Ultimo(const QString& path)
{
    return path.section(u'/', -1);
}

} // namespace

// Moves each route through `estado` by request alone: loading sets LOADED, a POST on the route
// RELEASING, its revert REVERTED and a GET DONE. No step checks the previous state, so a route
// never loaded is accepted too.
PathFindFake::PathFindFake()
{
    service.On("POST", QStringLiteral("/login"), [this](const ReceivedRequest&) {
        ++tokenRequests;
        return Json(200, QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact));
    });
    // Reads `token` through `this` at each request, so a token changed after construction counts
    // at once, both here and in the login answer.
    const auto autorizado = [this](const ReceivedRequest& r) { return r.headers.value("authorization") == "Bearer " + token.toUtf8(); };
    // This path also starts with the "/routes/" prefix registered next, so the exact handler has
    // to win; the prefix one would record a route called "loading".
    service.On("POST", QStringLiteral("/routes/loading"), [this, autorizado](const ReceivedRequest& r) {
        if (!autorizado(r))
            return Json(401, "{}");
        // A body that is not a JSON array parses to an empty one: no route is recorded and the
        // answer is still 200.
        const QJsonArray rotas = QJsonDocument::fromJson(r.body).array();
        for (const auto& rota : rotas)
            estado.insert(rota.toObject().value(QStringLiteral("idRoute")).toString(), QStringLiteral("LOADED"));
        return Json(200, R"({"ok":true})");
    });
    service.OnPrefix("POST", QStringLiteral("/routes/"), [this, autorizado](const ReceivedRequest& r) {
        if (!autorizado(r))
            return Json(401, "{}");
        // The leading slash makes section 0 empty, so "/routes/123/revert" splits into "",
        // "routes", "123", "revert" and the id is section 2.
        const QString rota = r.path.section(u'/', 2, 2);
        if (r.path.endsWith(u"/revert")) {
            estado.insert(rota, QStringLiteral("REVERTED"));
            return Json(200, R"({"status":"REVERTED"})");
        }
        estado.insert(rota, QStringLiteral("RELEASING"));
        return Json(202, R"({"status":"RELEASING"})");
    });
    service.OnPrefix("GET", QStringLiteral("/routes/"), [this, autorizado](const ReceivedRequest& r) {
        if (!autorizado(r))
            return Json(401, "{}");
        const QString rota = r.path.section(u'/', 2, 2);
        // Reading has a side effect: the first status query already finishes the route, so a
        // polling client never sees RELEASING from a GET.
        estado.insert(rota, QStringLiteral("DONE"));
        return Json(200, R"({"status":"DONE"})");
    });
}

// Both headers must match: Basic credentials built from the current user and password ("u" and "p"
// give "Basic dTpw") and the application name in its own header.
bool TrafegusFake::Autorizado(const ReceivedRequest& request) const
{
    return request.headers.value("authorization") == "Basic " + (usuario + u':' + senha).toUtf8().toBase64() &&
           request.headers.value("x-app-trafegus") == aplicacao.toUtf8();
}

TrafegusFake::TrafegusFake()
{
    // One row per kind of master data, so that a single loop registers the lookup and the creation
    // for each. `registros` points at the fake's own map, which lets a row copied into a handler
    // outlive this constructor.
    struct Cadastro {
        const char* caminho;
        const char* lista;
        const char* campo;
        const char* chaveId;
        QHash<QString, QString>* registros;
        const char* prefixoId;
    };
    const QList<Cadastro> cadastros{{"/veiculo", "veiculo", "placa", "codigo_veiculo", &veiculos, "V"},
                                    {"/motorista", "motorista", "cpf_motorista", "codigo_motorista", &motoristas, "M"},
                                    {"/ajudante", "ajudante", "cpf_ajudante", "codigo_embarcador", &ajudantes, "A"},
                                    {"/transportador", "transportador", "documento_transportador", "codigo_transportador",
                                     &transportadores, "T"}};
    for (const Cadastro& c : cadastros) {
        service.OnPrefix("GET", QString::fromLatin1(c.caminho) + u'/', [this, c](const ReceivedRequest& r) {
            if (!Autorizado(r))
                return Json(401, R"({"error":["acesso negado"]})");
            // An unknown key is not an error: the answer is still 200, with an empty `codigo`.
            const QString codigo = c.registros->value(Ultimo(r.path));
            return Json(200, QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("codigo"), codigo}}}}})
                                 .toJson(QJsonDocument::Compact));
        });
        service.On("POST", QString::fromLatin1(c.caminho), [this, c](const ReceivedRequest& r) {
            if (!Autorizado(r))
                return Json(401, R"({"error":["acesso negado"]})");
            // Only the first item of the list is registered; any others in the same request are
            // ignored.
            const QJsonObject item = QJsonDocument::fromJson(r.body).object().value(QString::fromLatin1(c.lista)).toArray().at(0).toObject();
            const QString chave = item.value(QString::fromLatin1(c.campo)).toString();
            // Numbered from the map's size before the insert, so the first vehicle in an empty map
            // becomes "V1".
            const QString id = QString::fromLatin1(c.prefixoId) + QString::number(c.registros->size() + 1);
            c.registros->insert(chave, id);
            return Json(200, QJsonDocument(QJsonObject{{QString::fromLatin1(c.chaveId), id}}).toJson(QJsonDocument::Compact));
        });
    }
    service.On("POST", QStringLiteral("/viagem"), [this](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, R"({"error":["acesso negado"]})");
        // The first trip gets 9000 + 0 + 1 = "9001" and starts at status 0.
        const QString id = QString::number(9000 + viagens.size() + 1);
        viagens.insert(id, 0);
        return Json(200, QJsonDocument(QJsonObject{{QStringLiteral("viagem"), QJsonObject{{QStringLiteral("cod_viagem"), id}}}})
                             .toJson(QJsonDocument::Compact));
    });
    service.OnPrefix("PUT", QStringLiteral("/viagem/"), [this](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, R"({"error":["acesso negado"]})");
        const QString id = r.path.section(u'/', 2, 2);
        if (!viagens.contains(id))
            return Json(404, R"({"error":["viagem não encontrada"]})");
        // A missing or non-numeric status reads as 0, the same value a new trip has.
        const int novo = QJsonDocument::fromJson(r.body.trimmed()).object().value(QStringLiteral("status_viagem")).toObject()
                             .value(QStringLiteral("id_novo_status")).toInt();
        viagens.insert(id, novo);
        return Json(201, R"({"mensagem":["ok"]})");
    });
}

RavexFake::RavexFake()
{
    service.On("POST", QStringLiteral("/token"), [this](const ReceivedRequest& r) {
        // The token request is form-encoded, not JSON; only the grant type is checked, not the
        // user or password.
        const QUrlQuery campos(QString::fromUtf8(r.body));
        if (campos.queryItemValue(QStringLiteral("grant_type")) != u"password")
            return Json(400, R"({"error":"unsupported_grant_type"})");
        ++tokenRequests;
        return Json(200, QJsonDocument(QJsonObject{{QStringLiteral("access_token"), token}}).toJson(QJsonDocument::Compact));
    });
    // Lookups find nothing; creations answer a new id; the cancel succeeds.
    service.OnPrefix("GET", QStringLiteral("/viagens/"), [this](const ReceivedRequest& r) {
        return Autorizado(r) ? Json(200, R"({"success":false,"data":null})") : Json(401, "{}");
    });
    service.On("POST", QStringLiteral("/viagens"), [this](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, "{}");
        // Read before the increment, so trips are numbered from 700, then 701; the other kinds
        // count from 1.
        const int id = 700 + criados.value(QStringLiteral("viagem"));
        criados[QStringLiteral("viagem")]++;
        return Json(200, RavexCriado(QString::number(id)));
    });
    service.OnPrefix("POST", QStringLiteral("/viagens/"), [this](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, "{}");
        // The path's ending picks the counter and the id's letter: the first "/itens" request
        // answers "I1", the first "/notas" one "N1", and any other path counts as a delivery,
        // "E1".
        const QString tipo = r.path.endsWith(u"/itens") ? QStringLiteral("item")
                             : r.path.endsWith(u"/notas") ? QStringLiteral("nota")
                                                          : QStringLiteral("entrega");
        const int n = ++criados[tipo];
        return Json(200, RavexCriado(tipo.left(1).toUpper() + QString::number(n)));
    });
    service.OnPrefix("PUT", QStringLiteral("/viagens/"), [this](const ReceivedRequest& r) {
        return Autorizado(r) ? Json(200, R"({"success":true,"data":"cancelada"})") : Json(401, "{}");
    });
    // The orders and their master data.
    estados.insert(QStringLiteral("SC"), QStringLiteral("24"));
    // The key is the state's id, a slash and the city's name, as the "/cidades" handler builds it:
    // "SC" resolves to "24", and "24" with "Blumenau" to this id.
    cidades.insert(QStringLiteral("24/Blumenau"), QStringLiteral("4202404"));
    // Builds a creation handler for one kind. The inner lambda copies `tipo` and `prefixo`, since
    // the references end with the call while the handler stays registered.
    const auto cria = [this](const QString& tipo, const QString& prefixo) {
        return [this, tipo, prefixo](const ReceivedRequest& r) {
            if (!Autorizado(r))
                return Json(401, "{}");
            const QString id = prefixo + QString::number(++criados[tipo]);
            // Only reference points are remembered by their code, because a later GET looks them
            // up; the other kinds are just counted.
            if (tipo == u"ponto")
                pontos.insert(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("codigo")).toString(), id);
            return Json(200, RavexCriado(id));
        };
    };
    service.On("POST", QStringLiteral("/gruposreferencia"), cria(QStringLiteral("grupo"), QStringLiteral("G")));
    service.On("POST", QStringLiteral("/pontosreferencia"), cria(QStringLiteral("ponto"), QStringLiteral("R")));
    service.On("POST", QStringLiteral("/produtos"), cria(QStringLiteral("produto"), QStringLiteral("P")));
    service.On("POST", QStringLiteral("/pedidos"), cria(QStringLiteral("pedido"), QStringLiteral("O")));
    service.OnPrefix("POST", QStringLiteral("/pedidos/"), cria(QStringLiteral("itemPedido"), QStringLiteral("I")));
    // An empty id answers success with null data. States and cities test for it beforehand and
    // answer success false instead, so only the reference point lookup gets the null form.
    const auto achado = [](const QString& id) {
        return Json(200, id.isEmpty() ? QByteArray(R"({"success":true,"data":null})")
                                      : R"({"success":true,"data":[{"id":")" + id.toUtf8() + R"("}]})");
    };
    service.On("GET", QStringLiteral("/estados"), [this, achado](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, "{}");
        const QString id = estados.value(QUrlQuery(r.query).queryItemValue(QStringLiteral("sigla")));
        return id.isEmpty() ? Json(200, R"({"success":false,"data":null})") : achado(id);
    });
    service.On("GET", QStringLiteral("/cidades"), [this, achado](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, "{}");
        const QUrlQuery q(r.query);
        // The name is fully decoded so that percent-escapes in the query match the plain text of
        // the key.
        const QString id = cidades.value(q.queryItemValue(QStringLiteral("estadoId")) + u'/' +
                                         q.queryItemValue(QStringLiteral("nome"), QUrl::FullyDecoded));
        return id.isEmpty() ? Json(200, R"({"success":false,"data":null})") : achado(id);
    });
    service.OnPrefix("GET", QStringLiteral("/pontosreferencia/codigo/"), [this, achado](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return Json(401, "{}");
        return achado(pontos.value(r.path.section(u'/', -1)));
    });
}

bool RavexFake::Autorizado(const ReceivedRequest& request) const
{
    return request.headers.value("authorization") == "Bearer " + token.toUtf8();
}

// The id travels as a JSON string even when it is numeric: trip 700 is answered as "700".
QByteArray RavexCriado(const QString& id)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), id}}).toJson(QJsonDocument::Compact);
}

} // namespace ne::test
