#pragma once
// Sends one XML document to the traceability service, in place of the
// outside library the installation used to ship: one SOAP call of the
// service's operation "xml" (the document, the company code as user and the
// password), answered with the service's text. The word "FALHA" in the
// answer, in any case, is the service saying the send failed; a failed
// communication is an error instead, so the two never mix.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ne::net {

struct EnvioXml {
    QUrl endereco;      // https:// only
    QByteArray espacoNomes;  // the service's namespace (a setting)
    QString xml;
    QString usuario;    // sent as codigoEmpresa
    QString senha;
    int tempoConexaoMs = 10000;
    int tempoTotalMs = 60000;
    QString autoridades;  // PEM bundle; empty: the system's authorities
};

// The service's answer text. Throws ENetError for a failed communication
// (connection, TLS check, time limit, HTTP error, fault, an answer that is
// not the service's); the password never reaches the error text.
QString EnviarXml(const EnvioXml& envio);

// Whether the service's answer says the send failed.
bool EnvioFalhou(const QString& resposta);

} // namespace ne::net
