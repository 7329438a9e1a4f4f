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
// signed document without an XML declaration, on one line: no whitespace
// text between tags (dropped before the digest) and no line feed inside the
// signature or its Base64 values, as the authorisers demand. Throws ENetError.
QByteArray SignEnveloped(const QByteArray& xml, const QByteArray& element, const ClientCertificate& signer);

// The RSA-SHA1 signature of `data` with the signer's key, as Base64 (what
// a contingency QR code carries of the document's key). Throws ENetError.
QByteArray SignSha1RsaBase64(const QByteArray& data, const ClientCertificate& signer);

struct SignatureCheck {
    bool valid = false;
    bool absent = false;  // the element carries no signature at all
    QString reason;  // why it is not valid
    QSslCertificate signer;  // the certificate in KeyInfo
    QList<QSslCertificate> carried;  // every certificate of KeyInfo, the signer's first
    QByteArray digest;  // the Reference's DigestValue as written (Base64)
};

// Checks the enveloped signature of `element` (the first element of that
// name) against the certificate the document carries: the Signature is the
// element's sibling, its one Reference points to that element's Id (unique
// in the document) through no transform but enveloped and canonicalisation.
// The signed element must hold no comment, processing instruction or CDATA
// section: canonicalisation drops or merges them, so a reader that stops at
// one would take a value other than the signed one.
SignatureCheck VerifyEnveloped(const QByteArray& xml, const QByteArray& element);
// The same for the element at `path` below the root ({"NFe", "infNFe"} of an
// nfeProc), the very element a reader of that path takes.
SignatureCheck VerifyEnvelopedAt(const QByteArray& xml, const QList<QByteArray>& path);
// The same for each of `paths`, the document parsed once (a processed
// document's infNFe and its protocol's infProt).
QList<SignatureCheck> VerifyEnvelopedEach(const QByteArray& xml, const QList<QList<QByteArray>>& paths);

// Why the signer of `check` does not chain to an authority of the PEM
// bundle `authorities` (with the other certificates it carries as
// intermediates) at `when`; empty when it does.
QString ChainProblem(const SignatureCheck& check, const QString& authorities, const QDateTime& when);

// Whose an ICP-Brasil certificate is: the CNPJ of a company's certificate
// (subjectAltName otherName 2.16.76.1.3.3) or the CPF of a person's
// (2.16.76.1.3.1, after the 8 digits of the birth date); failing those, the
// digits after the last ':' of the common name ("NAME:CNPJ"). Digits only;
// both empty when the certificate names neither.
struct CertificateHolder {
    QString cnpj;
    QString cpf;
};
CertificateHolder HolderOf(const QSslCertificate& certificate);

} // namespace ne::net
