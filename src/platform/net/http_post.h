#pragma once
// One synchronous POST over HTTP or HTTPS with one time-out for the whole
// answer, for the servers of the company's own e-document infrastructure
// (the manager server, the XML database), whose address the installation
// gives: plain HTTP inside the company's network, HTTPS where the address
// says so. It tries once and never retries. The headers may carry
// credentials: they never reach an error text.
#include "platform/net/https_client.h"

namespace ne::net {

// Answers whatever the server answered (any HTTP status). Throws ENetError
// for an address that is neither http nor https, a connection failure, or
// no whole answer within `timeoutMs`.
HttpAnswer HttpPost(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                    int timeoutMs);

} // namespace ne::net
