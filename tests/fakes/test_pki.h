#pragma once
// Certificates for the TLS fakes, made with the openssl tool by the first
// test of the day: a test authority, the server's certificate for 127.0.0.1,
// the company's A1 certificate (PKCS#12 with a password) and a certificate
// of another, untrusted authority. The test programs share the set.
#include <QHash>
#include <QString>

#include <mutex>

namespace ne::test {

class TestPki {
public:
    // The one set of the test program (made on first use).
    static const TestPki& Get();
    // Before the first Get: the set lives in `folder`, made there when it
    // is not there yet and kept (the demo services' certificates).
    static void KeepIn(const QString& folder);

    // The PKCS#12 (password `password`) of a document signer of the test
    // authority: an issuer, CN "<name>:<cnpj>", or SEFAZ's own signer
    // (cnpj empty); made in the set's folder on first use, as `file`.pfx.
    QString Signer(const QString& file, const QString& name, const QString& cnpj = {}) const;

    QString caPem;          // the test authority
    QString serverPem, serverKey;
    QString clientPfx;      // company certificate, CN "...:<cnpj>"
    QString clientPem;
    QString strangerPfx;    // signed by another authority
    QString password;       // of both PKCS#12 files
    QString cnpj;           // in the company certificate's name
    QString sefazPfx;       // SEFAZ's, of the test authority: signs protocols

    // An issuer's A1 certificate (PKCS#12, `password`) for `cnpj`, in the
    // ICP-Brasil form (subjectAltName otherName 2.16.76.1.3.3; for the 11
    // digits of a CPF a person's, 2.16.76.1.3.1): issued by
    // the test authority, or `selfMade` (signed by its own key, chaining to
    // nothing). Made on first use.
    QString IssuerPfx(const QString& cnpj, bool selfMade = false) const;

private:
    TestPki();
    mutable std::mutex issuersLock_;
    mutable QHash<QString, QString> issuers_;
};

} // namespace ne::test
