#include "fakes/plugboleto_fake.h"

#include "fakes/manager_servidor_fake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <exception>

namespace ne::test {
namespace {

CannedReply Json(const QJsonObject& objeto, int status = 200)
{
    return CannedReply{status, "application/json", QJsonDocument(objeto).toJson(QJsonDocument::Compact), {}, false};
}

// The service reads its bodies as Latin-1, as the client writes them.
QJsonDocument CorpoJson(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(QString::fromLatin1(corpo).toUtf8());
}

} // namespace

PlugBoletoFake::PlugBoletoFake() : service_(LoopbackService::Transport::Https)
{
    service_.On("POST", QStringLiteral("/api/v1/boletos/lote"), [this](const ReceivedRequest& r) { return Inclusao(r); });
    service_.On("GET", QStringLiteral("/api/v1/boletos"), [this](const ReceivedRequest& r) { return Consulta(r); });
    service_.On("POST", QStringLiteral("/api/v1/boletos/impressao/lote"),
                [this](const ReceivedRequest& r) { return Impressao(r); });
    service_.On("POST", QStringLiteral("/api/v1/boletos/descarta/lote"), [this](const ReceivedRequest& r) {
        if (!Autorizado(r))
            return CannedReply{401, "application/json", R"({"_status":"erro"})", {}, false};
        for (const QJsonValue& id : CorpoJson(r.body).array()) {
            situacoes_.remove(id.toString());
            motivos_.remove(id.toString());
        }
        return Json(QJsonObject{{"_status", "sucesso"}, {"_dados", QJsonObject{{"_sucesso", QJsonArray{}}}}});
    });
}

QByteArray PlugBoletoFake::Pdf()
{
    return PdfDeTeste(QStringLiteral("Boleto"));
}

void PlugBoletoFake::Boleto(const QString& id, const QString& situacao, const QString& motivo)
{
    situacoes_.insert(id, situacao);
    motivos_.insert(id, motivo);
}

int PlugBoletoFake::Contagem(const QByteArray& metodo, const QString& caminho) const
{
    int n = 0;
    for (const ReceivedRequest& r : service_.Requests())
        n += r.method == metodo && r.path == caminho;
    return n;
}

bool PlugBoletoFake::Autorizado(const ReceivedRequest& request) const
{
    return request.headers.value("cnpj-sh") == CnpjSh() && request.headers.value("token-sh") == TokenSh() &&
           !request.headers.value("cnpj-cedente").isEmpty();
}

CannedReply PlugBoletoFake::Inclusao(const ReceivedRequest& request)
{
    if (!Autorizado(request))
        return CannedReply{401, "application/json", R"({"_status":"erro","_mensagem":"não autorizado"})", {}, false};
    const QJsonArray lote = CorpoJson(request.body).array();
    if (lote.size() != 1)
        return CannedReply{422, "application/json", R"({"_status":"erro"})", {}, false};
    const QString nosso = lote.first().toObject().value("TituloNossoNumero").toString();
    switch (reacoes_.value(nosso, Reacao::Sucesso)) {
    case Reacao::Erro400:
        return CannedReply{400, "application/json", R"({"_status":"erro","_mensagem":"campos obrigatórios"})", {}, false};
    case Reacao::Erro403:
        return CannedReply{403, "application/json", R"({"_status":"erro","_mensagem":"conta inválida"})", {}, false};
    case Reacao::NaoJson:
        return CannedReply{200, "text/html", "<html>manutenção</html>", {}, false};
    case Reacao::Silencio:
        return CannedReply{200, "application/json", {}, {}, true};
    case Reacao::FalhaComId:
    case Reacao::FalhaSemId: {
        const bool comId = reacoes_.value(nosso) == Reacao::FalhaComId;
        QJsonObject dados;
        if (comId) {
            const QString id = QStringLiteral("F%1").arg(++ids_);
            situacoes_.insert(id, QStringLiteral("FALHA"));
            dados.insert("idintegracao", id);
        }
        const QJsonObject falha{{"_dados", dados},
                                {"_erro", QJsonObject{{"erros", QJsonObject{{"TituloNossoNumero", "inválido"}}}}}};
        return Json(QJsonObject{{"_status", "sucesso"},
                                {"_dados", QJsonObject{{"_sucesso", QJsonArray{}}, {"_falha", QJsonArray{falha}}}}});
    }
    case Reacao::Escapes: {
        const QString id = QStringLiteral("E%1").arg(++ids_);
        situacoes_.insert(id, QStringLiteral("SALVO"));
        // The text the service writes, escapes of its own making included.
        const QByteArray corpo = R"({"_status":"sucesso","_mensagem":"Inclus\u00e3o \"ok\" \u20ac","_dados":{"_sucesso":[{"idintegracao":")" +
                                 id.toLatin1() + R"(","situacao":"SALVO"}],"_falha":[]}})";
        return CannedReply{200, "application/json", corpo, {}, false};
    }
    case Reacao::Sucesso:
        break;
    }
    const QString id = QStringLiteral("ID%1").arg(++ids_);
    situacoes_.insert(id, QStringLiteral("SALVO"));
    // The service knows the beneficiary by the header that names it.
    QJsonObject boleto = lote.first().toObject();
    if (!boleto.contains(QStringLiteral("CedenteCPFCNPJ")))
        boleto.insert(QStringLiteral("CedenteCPFCNPJ"), QString::fromLatin1(request.headers.value("cnpj-cedente")));
    boletos_.insert(id, boleto);
    return Json(QJsonObject{
        {"_status", "sucesso"},
        {"_dados", QJsonObject{{"_sucesso", QJsonArray{QJsonObject{{"idintegracao", id}, {"situacao", "SALVO"}}}},
                               {"_falha", QJsonArray{}}}}});
}

CannedReply PlugBoletoFake::Consulta(const ReceivedRequest& request) const
{
    if (!Autorizado(request))
        return CannedReply{401, "application/json", R"({"_status":"erro"})", {}, false};
    const QUrlQuery query(request.query);
    const QString id = query.hasQueryItem("IdIntegracao") ? query.queryItemValue("IdIntegracao", QUrl::FullyDecoded)
                                                          : query.queryItemValue("idIntegracao", QUrl::FullyDecoded);
    QJsonArray dados;
    if (situacoes_.contains(id))
        dados.append(QJsonObject{{"IdIntegracao", id}, {"situacao", situacoes_.value(id)}, {"motivo", motivos_.value(id)}});
    return Json(QJsonObject{{"_status", "sucesso"}, {"_dados", dados}});
}

CannedReply PlugBoletoFake::Impressao(const ReceivedRequest& request)
{
    if (!Autorizado(request))
        return CannedReply{401, "application/json", R"({"_status":"erro"})", {}, false};
    const QJsonObject pedido = CorpoJson(request.body).object();
    const QString id = pedido.value("Boletos").toArray().first().toString();
    const QString situacao = situacoes_.value(id);
    if (situacao == u"FALHA")
        return Json(QJsonObject{{"_status", "erro"}, {"_mensagem", "Boleto em FALHA"}});
    QByteArray pdf = Pdf();
    if (desenho_) {
        try {
            pdf = desenho_(boletos_.value(id));
        } catch (const std::exception& e) {
            return Json(QJsonObject{{"_status", "erro"}, {"_mensagem", QString::fromUtf8(e.what())}});
        }
    }
    const QString protocolo = QStringLiteral("PROT%1").arg(++protocolos_);
    int pendentes = ProtocolosPendentes;
    const QByteArray fixo = CorpoProtocolo;
    service_.On("GET", QStringLiteral("/api/v1/boletos/impressao/lote/") + protocolo,
                [pendentes, fixo, pdf](const ReceivedRequest&) mutable {
                    if (!fixo.isEmpty())
                        return CannedReply{200, "application/json", fixo, {}, false};
                    if (pendentes-- > 0)
                        return CannedReply{200, "application/json", R"({"_status":"sucesso","_dados":{"situacao":"PROCESSANDO"}})",
                                           {}, false};
                    return CannedReply{200, "application/pdf", pdf, {}, false};
                });
    if (situacao == u"PROCESSANDO")
        return Json(QJsonObject{{"_status", "sucesso"}, {"_dados", QJsonObject{{"situacao", "PROCESSANDO"}, {"protocolo", protocolo}}}});
    if (pedido.value("TipoImpressao").toInt() == 99)  // a print answer without its data
        return Json(QJsonObject{{"_status", "sucesso"}});
    return Json(QJsonObject{{"_status", "sucesso"}, {"_dados", QJsonObject{{"protocolo", protocolo}}}});
}

} // namespace ne::test
