// PathFind: the loading of the route's points confirmed, the trip's release
// requested and confirmed, a released trip reverted.
#include "logistics/monitoramento_viagens.h"

#include "platform/util/abort.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

// The answer as a JSON object; an answer that is not JSON gives none, one
// that is JSON but not an object is a failed exchange.
json ObjetoResposta(const QByteArray& corpo, bool exigeObjeto)
{
    // With exceptions switched off, text that does not parse, an empty body included, comes back
    // as a discarded value; the next test tells it apart from real JSON.
    json documento = json::parse(corpo.toStdString(), nullptr, false);
    if (documento.is_discarded()) {
        // The callers judged by the HTTP status alone pass false and accept an empty or plain text
        // body. Those that must read a field of the answer pass true, so the same body throws
        // there.
        if (exigeObjeto)
            throw std::runtime_error("resposta não é JSON");
        return json::object();
    }
    // This holds whatever exigeObjeto says: a body such as [] or "ok" throws, and the caller's
    // catch then treats the exchange as failed before it looks at the HTTP status.
    if (!documento.is_object())
        throw std::runtime_error("resposta não é um objeto JSON");
    return documento;
}

// A missing or non-text status throws instead of giving an empty text. The callers compare the
// result with one expected word, and {"status": 3} must reach their failure path, not pass for a
// trip that is merely not ready.
QString StatusDaResposta(const json& documento)
{
    if (!documento.contains("status") || !documento["status"].is_string())
        throw std::runtime_error("resposta sem status");
    return QString::fromStdString(documento["status"].get<std::string>());
}

} // namespace

// Returns true or leaves through Abort, never false. The local row goes to status 1 only after the
// body has parsed acceptably and the answer is exactly 200.
bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Carregamento dos Pedidos"));
    // Checked before the try, so stopping here does not pass through the catch below and leaves no
    // pending values for a request that was never sent.
    if (!VerificaRecurso(idApi, recurso, QStringLiteral("confirmarCarregamento")))
        Abort();
    // The points keep the order of the rows, and the route id is taken from the first row, so the
    // rows must all belong to one route. Route 7 with points 10 and 11 gives
    // [{"idRoute":"7","pois":["10","11"]}]; with no rows an empty id and an empty list are sent.
    json pontos = json::array();
    for (const LinhaDados& linha : Q_ValidaRotaMonitoramentoPOI)
        pontos.push_back(linha.value(QStringLiteral("ROTA_MONITORAMENTO_POI")).toString().toStdString());
    json rota;
    rota["idRoute"] = Q_ValidaRotaMonitoramentoPOI.empty()
                          ? std::string()
                          : Q_ValidaRotaMonitoramentoPOI.front().value(QStringLiteral("ROTA_MONITORAMENTO_ID")).toString().toStdString();
    rota["pois"] = pontos;
    const QString corpo = QString::fromStdString(json::array({rota}).dump());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), corpo.toUtf8());
        // The parsed object is dropped; the call is here for the exception it throws on JSON that
        // is not an object.
        ObjetoResposta(resposta.corpo, false);
        if (resposta.status != 200)
            throw std::runtime_error("carregamento recusado");
        AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("1"));
        vStatusCode = 200;
        GravaLogIntegracao(recurso, 0, idApi, 200, TextoRomaneio(), corpo, resposta.Texto(),
                           QStringLiteral("Confirmação de Careregamento Concluído"));
        exibirLog(QStringLiteral("Carregamento de Pedidos confirmado"), Qt::darkGreen);
        return true;
    } catch (const std::exception&) {
        // The answer is taken from the client's last exchange because resposta is out of scope
        // here, and Executa may have thrown before giving one.
        Pendente(Rest().Ultima().status, QStringLiteral("confirmarCarregamento"), corpo,
                 QStringLiteral("Confirmação de Careregamento Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        Abort();
    }
}

// Asks for the release without waiting for it: 202 says that the request was taken in, and status
// 2 records just that. ConsultarLiberacaoViagem later moves the trip to 3.
bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Liberação de Viagem"));
    if (!VerificaRecurso(idApi, recurso, QStringLiteral("liberarViagem")))
        Abort();
    // The route goes in the address and the body is always "{}", which is why the log and the
    // pending values carry the address in the place of the body.
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":idRoute"),
                                               Romaneio().value(QStringLiteral("ROTA_MONITORAMENTO_ID")).toString());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", endereco, "{}");
        ObjetoResposta(resposta.corpo, false);
        // Any other code is a refusal, 200 included.
        if (resposta.status != 202)
            throw std::runtime_error("liberação recusada");
        AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("2"));
        vStatusCode = 202;
        exibirLog(QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi "
                                 "Liberada pelo sistema de monitoramento"),
                  CorDestaque());
        GravaLogIntegracao(recurso, 0, idApi, 202, TextoRomaneio(), endereco, resposta.Texto(),
                           QStringLiteral("Liberação de Viagem Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, QStringLiteral("confirmarCarregamento"), QStringLiteral("Apenas url: ") + endereco,
                 QStringLiteral("Liberação de Viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Liberação da Viagem - ") + Rest().Ultima().Texto(), Qt::red);
        Abort();
    }
}

// True means that the question was answered, not that the trip is released: it is also returned
// while the release is still running. A caller that needs the outcome must look at the status of
// the romaneio.
bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Consultando Liberação de Viagem"));
    if (!VerificaRecurso(idApi, recurso, QStringLiteral("ConsultarLiberacaoViagem")))
        Abort();
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":idRoute"),
                                               Romaneio().value(QStringLiteral("ROTA_MONITORAMENTO_ID")).toString());
    try {
        const ClienteRest::Resposta resposta = Executa("GET", endereco, "{}");
        // The word in the body decides. Anything but DONE leaves the stored status and vStatusCode
        // as they were, so the operator can simply ask again.
        if (StatusDaResposta(ObjetoResposta(resposta.corpo, true)) != u"DONE") {
            exibirLog(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"), CorDestaque());
            return true;
        }
        vStatusCode = resposta.status;
        AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("3"));
        exibirLog(QStringLiteral("Processo de Liberação de Viagem Concluído"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), endereco, resposta.Texto(),
                           QStringLiteral("Processo de Liberação de Viagem Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, QStringLiteral("confirmarCarregamento"), QStringLiteral("Apenas url: ") + endereco,
                 QStringLiteral("Processo de Liberação de Viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Liberação da Viagem - ") + Rest().Ultima().Texto(), Qt::red);
        Abort();
    }
}

// Takes the trip back to status 0. Once the resource check has passed, a failure returns false
// instead of aborting as in the other operations, so the caller has to test the result.
bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Cancelando Liberação de Viagem"));
    if (!VerificaRecurso(idApi, recurso, QStringLiteral("ReverterLiberacaoViagem")))
        Abort();
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":idRoute"),
                                               Romaneio().value(QStringLiteral("ROTA_MONITORAMENTO_ID")).toString());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", endereco, "{}");
        // A well-formed answer with another word is a refusal and is logged at once under its own
        // HTTP status. An answer without a readable status throws and goes to the catch, which
        // leaves pending values instead.
        if (StatusDaResposta(ObjetoResposta(resposta.corpo, true)) != u"REVERTED") {
            // A refused revert leaves its trace in the integration log, where
            // the operator follows what is still pending.
            exibirLog(QStringLiteral("statuscode: %1 error: ").arg(resposta.status) + resposta.Texto(), Qt::red);
            GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), endereco, resposta.Texto(),
                               QStringLiteral("Cancelamento da Liberação de Viagem Recusado"));
            return false;
        }
        // Reached only after REVERTED, so a refusal changes neither the romaneio nor vStatusCode.
        vStatusCode = resposta.status;
        AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("0"));
        exibirLog(QStringLiteral("Liberação de Viagem Cancelada"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), endereco, resposta.Texto(),
                           QStringLiteral("Processo de Cancelamento da Liberação de Viagem Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, QStringLiteral("confirmarCarregamento"), QStringLiteral("Apenas url: ") + endereco,
                 QStringLiteral("Processo de Cancelamento da Liberação de Viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Cancelamento da Liberação da Viagem - ") + Rest().Ultima().Texto(), Qt::red);
        return false;
    }
}

} // namespace ne::logistics
