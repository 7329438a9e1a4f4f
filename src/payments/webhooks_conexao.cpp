#include "payments/webhooks_conexao.h"

#include "platform/data/connection.h"
#include "platform/net/http_request.h"
#include "platform/net/net_error.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ne::payments {
namespace {

const QString kFormatoInvalido = QStringLiteral(
    "Atenção Json fora do padrão esperado pelo Quorvane ERP! Campos esperados: status e message, por favor verifique!");

// A failure of the call after it was prepared: logged, then raised.
struct FalhaChamada {
    QString mensagem;
    int status = 404;
    bool formato = false;  // the answer lacked status and message
};

QString TextoJson(const ordered_json& valor)
{
    return valor.is_string() ? QString::fromStdString(valor.get<std::string>()) : QString::fromStdString(valor.dump());
}

} // namespace

TConexao::TConexao() : host_(BancoHost()), conexao_(ConexaoPropria(host_, false))
{
    AbreConexaoPropria(*conexao_);
}

TConexao::~TConexao() = default;

bool TConexao::RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso)
{
    return ServicoDoRecurso(host_, EscolhaServico::PorNome, ANomeApi, ANomeRecurso).has_value();
}

QString TConexao::RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso)
{
    return ServicoDoRecurso(host_, EscolhaServico::PorNome, ANomeApi, ANomeRecurso).value_or(ANomeRecurso);
}

void TConexao::GravaLogIntegracao(const QVariant& idRecurso, int codigoOperacao, int status, const QString& chave,
                                  const QString& jsonEnvio, const QString& jsonRetorno, const QString& mensagem)
{
    if (idRecurso.isNull())
        return;
    const EstadoIntegracao estado = EstadoPorStatus(status);
    const QString texto = mensagem.isEmpty() ? jsonRetorno : mensagem;
    const QString palavra = PalavraOperacaoLog(codigoOperacao);
    // One statement: the resource's pointer moves when no earlier pending
    // row of the same operation and key is left for the new row to resolve;
    // the row is written, its key drawn within the insert from the module's
    // own connection (taken on the host's, a rollback there would hand the
    // same key out again); and the pending rows it resolves point to it
    // through the same session's CURRVAL.
    Executa(*conexao_,
            QStringLiteral(
                "BEGIN "
                "UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = SYSDATE, ULTIMA_MENSAGEM = :ultima "
                "WHERE ID_INTEGRACAO_RECURSO = :recurso AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.INTEGRACAO_LOG P "
                " WHERE P.ID_INTEGRACAO_RECURSO = :recurso AND P.CHAVE = :chave AND P.RESOLVE_INTEGRACAO = 1 "
                " AND P.IDENTIFICADOR = :identificador); "
                "INSERT INTO VORNA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, "
                "IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO) "
                "VALUES (VORNA_MAT.SQ_INTEGRACAO_LOG.NEXTVAL, :recurso, SYSDATE, :identificador, :chave, "
                ":situacao, :resolve, :envio, :retorno, :mensagem); "
                "UPDATE VORNA_MAT.INTEGRACAO_LOG SET "
                "ID_RESOLVE_INTEGRACAO = VORNA_MAT.SQ_INTEGRACAO_LOG.CURRVAL, RESOLVE_INTEGRACAO = 0 "
                "WHERE ID_INTEGRACAO_RECURSO = :recurso AND CHAVE = :chave AND RESOLVE_INTEGRACAO = 1 "
                "AND IDENTIFICADOR = :identificador AND ID_INTEGRACAO_LOG < VORNA_MAT.SQ_INTEGRACAO_LOG.CURRVAL; "
                "END;"),
            {{QStringLiteral("recurso"), idRecurso},
             {QStringLiteral("identificador"), palavra}, {QStringLiteral("chave"), chave},
             {QStringLiteral("situacao"), estado.situacao}, {QStringLiteral("resolve"), estado.resolve},
             {QStringLiteral("envio"), jsonEnvio, true}, {QStringLiteral("retorno"), jsonRetorno, true},
             {QStringLiteral("mensagem"), texto, true}, {QStringLiteral("ultima"), estado.ultimaMensagem}});
}

namespace {

// The API's row: where it answers, its credentials and the resource its
// calls are logged under.
struct LinhaApi {
    QString url;
    QString usuario;
    QString senha;
    QVariant idRecurso;
};

// With the API row comes the resource the call is logged under: the first
// resource of the service text whose name is that of the first resource (of
// an API with a URL and this name) registered for the service, or the
// service text itself when there is none. One row by the API's name, read
// whole in one exchange; nothing when the API has no URL.
std::optional<LinhaApi> LeLinhaApi(data::Database& conexao, const QString& nomeApi, const QString& servico)
{
    std::vector<QVariant> api;
    const std::unique_ptr<data::Cursor> linha = conexao.OpenQuery(
        QStringLiteral(
            "SELECT URL, TRIM(USUARIO), TRIM(SENHA), "
            "(SELECT MIN(R.ID_INTEGRACAO_RECURSO) FROM VORNA_MAT.INTEGRACAO_RECURSO R "
            " WHERE UPPER(R.STORED_PROCEDURE) LIKE '%' || UPPER(:servico) || '%' "
            " AND UPPER(R.NOME_RECURSO) = UPPER(CASE WHEN P.PRIMEIRO IS NULL THEN :servico ELSE "
            "  (SELECT N.NOME_RECURSO FROM VORNA_MAT.INTEGRACAO_RECURSO N WHERE N.ID_INTEGRACAO_RECURSO = P.PRIMEIRO) "
            "  END)) "
            "FROM VORNA_MAT.INTEGRACAO_API, "
            "(SELECT MIN(IR.ID_INTEGRACAO_RECURSO) PRIMEIRO FROM VORNA_MAT.INTEGRACAO_RECURSO IR, "
            " VORNA_MAT.INTEGRACAO_API IA WHERE UPPER(IR.STORED_PROCEDURE) = UPPER(:servico) "
            " AND IA.ID_INTEGRACAO_API = IR.ID_INTEGRACAO_API "
            " AND UPPER(IA.NOME) LIKE '%' || UPPER(:nome) || '%' AND IA.URL IS NOT NULL) P "
            "WHERE UPPER(NOME) = UPPER(:nome)"),
        Parametros({{QStringLiteral("nome"), nomeApi}, {QStringLiteral("servico"), servico}}), true);
    if (!linha->Fetch(api))
        api.clear();
    linha->Close();
    if (api.empty() || api[0].isNull() || api[0].toString().isEmpty())
        return std::nullopt;
    return LinhaApi{api[0].toString(), api[1].toString(), api[2].toString(), api[3]};
}

// The request of operation `codigo` (0 POST, 1 PUT, 3 DELETE) to the
// service, within the installation's limits and the caller's, if shorter.
// Credentials are read for this call only and never kept.
net::HttpRequestOptions PedidoWebhook(const LinhaApi& api, int codigo, QString servico, const QString& envio,
                                      const std::optional<std::chrono::milliseconds>& limite)
{
    const RedeIntegracao rede = RedeIntegracaoInstalacao();
    net::HttpRequestOptions pedido;
    pedido.method = codigo == 0 ? "POST" : codigo == 1 ? "PUT" : "DELETE";
    while (servico.startsWith(u'/'))
        servico.remove(0, 1);
    pedido.url = QUrl(UrlSemBarraFinal(api.url) + u'/' + servico);
    pedido.headers = {
        {"Content-Type", "application/json; charset=UTF-8"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
        {"Authorization", net::BasicAuthorization(api.usuario, api.senha)},
    };
    pedido.body = envio.toUtf8();
    pedido.hasBody = true;
    pedido.connectTimeoutMs = rede.connectTimeoutMs;
    pedido.totalTimeoutMs = rede.totalTimeoutMs;
    if (limite && limite->count() < pedido.totalTimeoutMs) {
        pedido.totalTimeoutMs = int(std::max<long long>(1, limite->count()));
        pedido.connectTimeoutMs = std::min(pedido.connectTimeoutMs, pedido.totalTimeoutMs);
    }
    pedido.caBundle = rede.caBundle;
    return pedido;
}

// What the caller gets for an HTTP error status: the server's answer, or,
// when it is empty, an error document that still tells what happened.
QString DevolvidoDoErroHttp(int status, const QString& resposta)
{
    if (!resposta.trimmed().isEmpty())
        return resposta;
    return RetornaJsonErro(status == 403 ? QStringLiteral("403 : Permissão negada")
                                         : QStringLiteral("%1 : Resposta vazia do servidor").arg(status));
}

// The service's answer with "mensagem" read as "message" (the refusal logs
// it so); one without both status and message is refused.
void PoeRespostaNoPadrao(QString& resposta)
{
    const qsizetype mensagem = resposta.indexOf(QStringLiteral("\"mensagem\""));
    if (mensagem >= 0)
        resposta.replace(mensagem, 10, QStringLiteral("\"message\""));
    if (!resposta.contains(QStringLiteral("status")) || !resposta.contains(QStringLiteral("message")))
        throw FalhaChamada{kFormatoInvalido, 404, true};
}

// In mode "N" the answer's status decides: "OK", or the service's message
// raised; in any other mode the answer goes back as it came.
QString RetornoDoModo(const QString& resposta, const QString& modo)
{
    if (modo != u"N")
        return resposta;
    const ordered_json documento = ordered_json::parse(resposta.toStdString(), nullptr, false);
    if (!documento.is_object())
        throw FalhaChamada{QStringLiteral("A resposta do serviço não é um objeto JSON.")};
    if (!documento.contains("status"))
        return resposta;
    if (TextoJson(documento["status"]) != u"OK")
        throw FalhaChamada{documento.contains("message") ? TextoJson(documento["message"]) : QString()};
    return QStringLiteral("OK");
}

} // namespace

QString TConexao::RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                              const QString& Aid_integracao, const ordered_json& AJson, int& AStatusCode,
                              const QString& AMetodoLog, const QString& AJsonRetorno)
{
    const QString envio = QString::fromStdString(AJson.dump());
    const int codigo = RetornaTipoOperacao(AOperacao);
    const int codigoLog = RetornaTipoOperacao(AMetodoLog);

    const std::optional<LinhaApi> api = LeLinhaApi(*conexao_, ANomeApi, AServico);
    if (!api)
        return RetornaJsonErro(QStringLiteral("URL API não informado."));
    const QVariant idRecurso = api->idRecurso;

    QString resposta;
    try {
        try {
            if (codigo == 0 || codigo == 1 || codigo == 3) {
                const net::HttpResponse r = net::HttpRequest(PedidoWebhook(*api, codigo, AServico, envio, limite_));
                AStatusCode = r.status;
                resposta = QString::fromUtf8(r.body);
                if (r.status < 200 || r.status > 299) {
                    const QString devolvido = DevolvidoDoErroHttp(r.status, resposta);
                    GravaLogIntegracao(idRecurso, codigoLog, r.status, Aid_integracao, envio, devolvido, devolvido);
                    return devolvido;
                }
            }
        } catch (const net::ENetError& e) {
            // A server that is not there and one whose certificate fails the
            // check are both logged as a call that did not happen.
            throw FalhaChamada{e.Message(), e.Refused() || e.TlsFailed() ? kStatusConexaoRecusada : 404};
        }
        PoeRespostaNoPadrao(resposta);
        GravaLogIntegracao(idRecurso, codigoLog, AStatusCode, Aid_integracao, envio, resposta, QString());
        return RetornoDoModo(resposta, AJsonRetorno);
    } catch (const FalhaChamada& falha) {
        const QString resultado = falha.formato ? resposta : RetornaJsonErro(falha.mensagem);
        GravaLogIntegracao(idRecurso, codigoLog, falha.status, Aid_integracao, envio, resultado,
                           falha.formato ? falha.mensagem : QString());
        throw std::runtime_error(falha.mensagem.toStdString());
    } catch (const std::exception& e) {
        // A database error on the way is logged like any other failure.
        const QString texto = QString::fromUtf8(e.what());
        GravaLogIntegracao(idRecurso, codigoLog, 404, Aid_integracao, envio, RetornaJsonErro(texto), QString());
        throw;
    }
}

} // namespace ne::payments
