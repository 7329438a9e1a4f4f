#pragma once
// The MDF-e 3.00 writer of the native engine: the manifest's TX2 (the main
// record and its sub-records, field names in any case) becomes the MDFe
// element in the national schema's order, its road modal inside infModal
// and the DAMDFE's QR code in infMDFeSupl; signed on its infMDFe and
// checked against the national package before it may be sent. A refusal
// names the TX2 line it comes from.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace ne::net {
class ClientCertificate;
}

namespace ne::edoc::nativo {

inline const QString kPacoteMDFe = QStringLiteral("mdfe-PL_MDFe_300a");

// A manifest that may not be sent: the message is the user's.
class ErroMDFe : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MDFeEscrito {
    QString chave;    // the 44 digits
    QString numero;   // nMDF
    QString ambiente; // tpAmb
    bool contingencia = false;  // tpEmis 2: issued offline
    QByteArray xml;   // the MDFe element, without an XML declaration
    // The TX2 line each element came from, in document order (0: none).
    std::vector<int> linhas;
};

// The MDFe element of the manifest's text, with infMDFeSupl. `assinaChave`
// signs the key for the contingency QR code (Base64 of RSA-SHA1). Throws
// ErroMDFe for a field or record the layout does not know, a line outside a
// record, or a key that does not agree with the manifest.
MDFeEscrito EscreveMDFe300(const QStringList& tx2, const net::ClientCertificate* assinaChave);
// Signs the infMDFe with the company's certificate.
void AssinaMDFe(MDFeEscrito& mdfe, const net::ClientCertificate& certificado);
// Refuses a manifest the national schema does not accept (the manifest,
// then its road modal): "Rejeição de esquema no MDF-e <número>: <elemento>:
// <motivo> (linha <n>)".
void ValidaMDFe300(const MDFeEscrito& mdfe);

// The DAMDFE's QR code address: setting mdfe/url_qrcode (NE_MDFE_URL_QRCODE),
// else the national portal's.
QString UrlQrCodeMDFe();
// The Base64 RSA-SHA1 signature of the key that a contingency QR code carries.
QString AssinaturaChaveMDFe(const QString& chave, const net::ClientCertificate& certificado);

} // namespace ne::edoc::nativo
