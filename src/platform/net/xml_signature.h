#pragma once
// XMLDSig enveloped signatures of fiscal documents (RSA-SHA1 over the
// inclusive C14N of the signed element, the signer's certificate in
// KeyInfo), through xmlsec. Documents are parsed with no network access and
// no DTD.
#include <QByteArray>
#include <QSslCertificate>
#include <QString>

namespace ne::net {

class ClientCertificate;

// Signs the element named `element` that carries the attribute Id: the
// Signature becomes the last child of that element's parent. Answers the
// signed document without an XML declaration. Throws ENetError.
QByteArray SignEnveloped(const QByteArray& xml, const QByteArray& element, const ClientCertificate& signer);

struct SignatureCheck {
    bool valid = false;
    QString reason;  // why it is not valid
    QSslCertificate signer;  // the certificate in KeyInfo
};

// Checks the enveloped signature of `element` (its Reference must point to
// that element's Id) against the certificate the document carries.
SignatureCheck VerifyEnveloped(const QByteArray& xml, const QByteArray& element);

} // namespace ne::net
