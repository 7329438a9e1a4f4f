#include "payments/checkout_conexao.h"

#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "platform/util/format.h"

#include <QDateTime>

#include <stdexcept>

namespace ne::payments {
namespace {

bool MesmaOrigem(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

// The request of operation `codigo` (0 POST, 1 PUT, 2 GET, 3 DELETE, else
// PATCH) to the service and its parameter, with the API's credentials as
// `autenticacao` asks.
net::HttpRequestOptions PedidoCheckout(const std::vector<QVariant>& api, int codigo, const QString& servico,
                                       const QString& parametro, const QString& envio, TAutenticacao autenticacao)
{
    QString caminho = parametro.isEmpty() ? servico : servico + u'/' + parametro;
    while (caminho.startsWith(u'/'))
        caminho.remove(0, 1);
    const RedeIntegracao rede = RedeIntegracaoInstalacao();
    net::HttpRequestOptions pedido;
    pedido.method = codigo == 0 ? "POST" : codigo == 2 ? "GET" : codigo == 1 ? "PUT" : codigo == 3 ? "DELETE" : "PATCH";
    pedido.url = QUrl(UrlSemBarraFinal(api[0].toString()) + u'/' + caminho);
    const QByteArray autorizacao = autenticacao == TAutenticacao::BASIC
                                       ? net::BasicAuthorization(api[1].toString(), api[2].toString())
                                       : net::BearerAuthorization(api[3].toString());
    pedido.body = envio.toUtf8();
    pedido.hasBody = true;
    pedido.connectTimeoutMs = rede.connectTimeoutMs;
    pedido.totalTimeoutMs = rede.totalTimeoutMs;
    pedido.caBundle = rede.caBundle;
    pedido.headers = {{"Content-Type", "application/json"},
                      {"Accept", "application/json"},
                      {"Authorization", autorizacao}};
    return pedido;
}

// The answer of the request, a redirect followed only within the
// service's own host: the credentials and the order's data go nowhere else.
net::HttpResponse RespostaNaOrigem(net::HttpRequestOptions pedido)
{
    const QUrl origem = pedido.url;
    try {
        for (int salto = 0;; ++salto) {
            net::HttpResponse r = net::HttpRequest(pedido);
            const QByteArray destino = r.Header("Location");
            if (r.status < 300 || r.status > 399 || destino.isEmpty() || salto >= 5)
                return r;
            const QUrl proximo = pedido.url.resolved(QUrl::fromEncoded(destino));
            if (!MesmaOrigem(proximo, origem))
                return r;
            pedido.url = proximo;
        }
    } catch (const net::ENetError& e) {
        throw std::runtime_error(("Erro ao executar " + e.Message()).toStdString());
    }
}

} // namespace

TQuorvaneCheckoutConn::TQuorvaneCheckoutConn() = default;
TQuorvaneCheckoutConn::~TQuorvaneCheckoutConn() = default;

data::Database& TQuorvaneCheckoutConn::Conexao()
{
    // A closed connection is made again: its password left it at the login.
    if (!conexao_ || !conexao_->Connected())
        conexao_ = ConexaoPropria(BancoHost(), true);
    AbreConexaoPropria(*conexao_);
    return *conexao_;
}

void TQuorvaneCheckoutConn::Fecha()
{
    if (conexao_)
        conexao_->Close();
}

bool TQuorvaneCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso)
{
    return ServicoDoRecurso(Conexao(), EscolhaServico::PorChave, AIdAPI, ANomeRecurso).has_value();
}

QString TQuorvaneCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso)
{
    return ServicoDoRecurso(Conexao(), EscolhaServico::PorChave, AIdAPI, ANomeRecurso).value_or(ANomeRecurso);
}

QString TQuorvaneCheckoutConn::RetornaJsonExpirado()
{
    // The true instant in UTC, as the "Z" says.
    const std::string agora =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
    ordered_json pagamento;
    pagamento["$id"] = "3";
    pagamento["price"] = "0";
    pagamento["numberOfPayments"] = "1";
    pagamento["createdDate"] = agora;
    pagamento["status"] = "EXPIRED";
    ordered_json pedido;
    pedido["$id"] = "2";
    pedido["orderNumber"] = "";
    pedido["createdDate"] = agora;
    pedido["payment"] = pagamento;
    ordered_json documento;
    documento["$id"] = "1";
    documento["productId"] = "";
    documento["createdDate"] = agora;
    documento["orders"] = ordered_json::array({pedido});
    return QString::fromStdString(documento.dump());
}

void TQuorvaneCheckoutConn::GravaLogIntegracao(const QString& recurso, const QString& idApi, int codigoOperacao,
                                               int status, const QString& chave, const QString& jsonEnvio,
                                               const QString& jsonRetorno) noexcept
{
    try {
        if (recurso.isEmpty())
            return;
        data::Database& db = Conexao();
        const std::vector<QVariant> linha =
            Linha(db,
                  QStringLiteral("SELECT ID_INTEGRACAO_RECURSO FROM VORNA_MAT.INTEGRACAO_RECURSO "
                                 "WHERE UPPER(NOME_RECURSO) = UPPER(:recurso) AND ID_INTEGRACAO_API = :api "
                                 "ORDER BY ID_INTEGRACAO_RECURSO"),
                  {{QStringLiteral("recurso"), recurso}, {QStringLiteral("api"), qlonglong(StrToFloatDef(idApi, 0))}});
        if (linha.empty())
            return;
        const double idRecurso = linha.front().toDouble();
        const EstadoIntegracao estado = EstadoPorStatus(status);
        const double idLog = RetornaSequencial(db, QStringLiteral("vorna_mat.sq_integracao_log"));
        Executa(db,
                QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                               "TIMESTAMP_LOG, IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO) "
                               "VALUES (:id, :recurso, SYSDATE, :identificador, :chave, :situacao, :resolve)"),
                {{QStringLiteral("id"), idLog}, {QStringLiteral("recurso"), idRecurso},
                 {QStringLiteral("identificador"), PalavraOperacaoLog(codigoOperacao)},
                 {QStringLiteral("chave"), chave}, {QStringLiteral("situacao"), estado.situacao},
                 {QStringLiteral("resolve"), estado.resolve}});
        Executa(db,
                QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_LOG SET JSON_ENVIO = :envio, JSON_RETORNO = :retorno, "
                               "MENSAGEM_RETORNO = :mensagem WHERE ID_INTEGRACAO_LOG = :id"),
                {{QStringLiteral("envio"), jsonEnvio, true}, {QStringLiteral("retorno"), jsonRetorno, true},
                 {QStringLiteral("mensagem"), jsonRetorno, true}, {QStringLiteral("id"), idLog}});
        Executa(db,
                QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = SYSDATE, "
                               "ULTIMA_MENSAGEM = :mensagem WHERE ID_INTEGRACAO_RECURSO = :recurso"),
                {{QStringLiteral("mensagem"), estado.ultimaMensagem}, {QStringLiteral("recurso"), idRecurso}});
    } catch (...) {
        // The call's answer matters more than its log line.
    }
}

QString TQuorvaneCheckoutConn::RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                                           const QString& ARecurso, const QString& Aid_integracao,
                                           const ordered_json& AJson, const QString& AParametro, int& AStatusCode,
                                           QString& AJsonRetorno, const QString& AMetodoLog,
                                           TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente)
{
    AJsonRetorno.clear();
    const QString envio = QString::fromStdString(AJson.dump());
    const int codigo = RetornaTipoOperacao(AOperacao);
    const int codigoLog = RetornaTipoOperacao(AMetodoLog);
    // The status the refusal came with, when one came: the error document
    // keeps it instead of a fixed code.
    int statusDaRecusa = 0;
    try {
        const std::vector<QVariant> api =
            Linha(Conexao(),
                  QStringLiteral("SELECT URL, TRIM(USUARIO), TRIM(SENHA), TRIM(TOKEN) FROM VORNA_MAT.INTEGRACAO_API "
                                 "WHERE ID_INTEGRACAO_API = :api"),
                  {{QStringLiteral("api"), qlonglong(StrToFloatDef(AIdAPI, 0))}});
        if (api.empty() || api[0].toString().isEmpty()) {
            AStatusCode = 500;
            statusDaRecusa = AStatusCode;
            AJsonRetorno = RetornaJsonErro(QStringLiteral("URL API não informado."), statusDaRecusa);
            throw std::runtime_error("URL API não informado.");
        }
        const net::HttpResponse r =
            RespostaNaOrigem(PedidoCheckout(api, codigo, AServico, AParametro, envio, AAutenticacao));
        AJsonRetorno = QString::fromUtf8(r.body);
        AStatusCode = r.status;
        if (r.status >= 300) {
            if (AVerificaVigencia && AJsonRetorno.isEmpty() && r.status == 404 && !ADataVigente)
                AJsonRetorno = RetornaJsonExpirado();
            else {
                statusDaRecusa = r.status;
                throw std::runtime_error(("Erro ao executar " + AJsonRetorno).toStdString());
            }
        }
        GravaLogIntegracao(ARecurso, AIdAPI, codigoLog, AStatusCode, Aid_integracao, envio, AJsonRetorno);
        return QStringLiteral("OK");
    } catch (const std::exception& e) {
        const QString erro = RetornaJsonErro(QString::fromUtf8(e.what()), statusDaRecusa);
        GravaLogIntegracao(ARecurso, AIdAPI, codigoLog, AStatusCode, Aid_integracao, envio, erro);
        return erro;
    }
}

} // namespace ne::payments
