#pragma once
// One synchronous POST over HTTP or HTTPS with one time-out for the whole
// answer, for the servers of the company's own e-document infrastructure
// (the manager server, the XML database), whose address the installation
// gives. It tries once and never retries.
//
// Credentials (an Authorization or Cookie header) travel only over HTTPS,
// as with every HttpRequest: over an address that itself says http:// they
// are sent only when the installation allows it
// (PermiteCredenciaisSemCriptografia), and each such request logs (category
// "ne.http", without the secret) that the connection is not encrypted.
// Credentials never reach an error text.
#include "platform/net/https_client.h"

namespace ne::net {

// Answers whatever the server answered (any HTTP status). Throws ENetError
// for an address that is neither http nor https, credentials that may not
// go over plain HTTP (before anything is sent), a connection failure, or no
// whole answer within `timeoutMs`.
HttpAnswer HttpPost(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                    int timeoutMs);

// Whether the installation lets credentials go over an address that says
// http:// (NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA or
// rede/credenciais_sem_criptografia set to 1, S, sim or true).
bool PermiteCredenciaisSemCriptografia();

// The address of a service as configured: one without a scheme
// ("manager.local", "10.0.0.5:8080/base") means https://; "http://" only
// when the address says so.
QUrl EnderecoDeServico(const QString& endereco);

} // namespace ne::net
