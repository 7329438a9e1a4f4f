/*
 * Builds the SOAP contract from the namespace the caller configures, fills one request and posts
 * it; errors of the call pass through to the caller. The answer's text comes back unjudged, and a
 * separate search for the failure word tells whether it reports a refusal.
 */
#include "platform/net/soap_envio_xml.h"

#include "platform/net/soap.h"

namespace ne::net {
namespace {

struct ContratoLeitorCarnes {
    soap::Type pedido;
    soap::Type resposta;
    explicit ContratoLeitorCarnes(const QByteArray& ns)
        : pedido{"xml", ns, {{"xml"}, {"codigoEmpresa"}, {"senha"}}}, resposta{"xmlResponse", ns, {{"return"}}}
    {
    }
};

} // namespace

QString EnviarXml(const EnvioXml& envio)
{
    // Must outlive the call: the request object and the operation hold pointers into it.
    const ContratoLeitorCarnes contrato(envio.espacoNomes);
    soap::Object pedido(&contrato.pedido);
    pedido.Set("xml", envio.xml).Set("codigoEmpresa", envio.usuario).Set("senha", envio.senha);
    soap::CallOptions opcoes;
    opcoes.url = envio.endereco;
    opcoes.service = QStringLiteral("de rastreabilidade");
    opcoes.connectTimeoutMs = envio.tempoConexaoMs;
    opcoes.totalTimeoutMs = envio.tempoTotalMs;
    opcoes.caBundle = envio.autoridades;
    const soap::Operation operacao{"xml", QByteArray(), &contrato.pedido, &contrato.resposta};
    return soap::Call(opcoes, operacao, pedido).Text("return");
}

bool EnvioFalhou(const QString& resposta)
{
    return resposta.contains(QStringLiteral("FALHA"), Qt::CaseInsensitive);
}

} // namespace ne::net
