#pragma once
// XMLDSig enveloped signatures of fiscal documents (RSA-SHA1 over the
// inclusive C14N of the signed element, the signer's certificate in
// KeyInfo), through xmlsec. Documents are parsed with no network access and
// no DTD.
#include <QByteArray>
#include <QDateTime>
#include <QList>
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
    QList<QSslCertificate> carried;  // every certificate of KeyInfo, the signer's first
};

// Checks the enveloped signature of `element` (the first element of that
// name) against the certificate the document carries: the Signature is the
// element's sibling, its one Reference points to that element's Id (unique
// in the document) through no transform but enveloped and canonicalisation.
SignatureCheck VerifyEnveloped(const QByteArray& xml, const QByteArray& element);
// The same for the element at `path` below the root ({"NFe", "infNFe"} of an
// nfeProc), the very element a reader of that path takes.
SignatureCheck VerifyEnvelopedAt(const QByteArray& xml, const QList<QByteArray>& path);

// Why the signer of `check` does not chain to an authority of the PEM
// bundle `authorities` (with the other certificates it carries as
// intermediates) at `when`; empty when it does.
QString ChainProblem(const SignatureCheck& check, const QString& authorities, const QDateTime& when);

} // namespace ne::net
