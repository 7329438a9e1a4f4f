#pragma once
// The synchronisation request of the company's e-document manager server:
// it asks the manager to run SEFAZ's distribution of the documents
// addressed to the company ("dfe") into the XML database. The manager
// answers a text with SEFAZ's status codes; reading it is the caller's.
//
// The manager takes the company's credentials in a cookie. They travel over
// HTTPS (a host without a scheme means https://); over an address that says
// http:// only when the installation allows it. They never reach a log or an
// error text.
#include <QString>
#include <QUrl>

namespace ne::edoc {

struct AcessoManager {
    // The server as configured: a host name ("manager.local"), which is
    // reached over HTTPS, or an address with its scheme
    // ("http://manager.local").
    QString host;
    QString porta;
    QString cnpj;  // digits only
    QString grupo;
    QString usuario;
    QString senha;
    int tempoLimiteMs = 20000;
};

// "https://host:port", or the configured address with its own scheme.
QUrl EnderecoManager(const QString& host, const QString& porta);

// POSTs "Documento=dfe" to /ManagerAPIWeb/nfe/envia and answers the body.
// Throws net::ENetError when the server cannot be reached, does not answer
// in time or answers an HTTP error.
QString SincronizaDocumentosDestinados(const AcessoManager& acesso);

} // namespace ne::edoc
