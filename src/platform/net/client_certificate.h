#pragma once
// The company's A1 certificate (a PKCS#12 file and its password), held only
// in memory: neither the key nor the password is ever written to a log or
// an error text.
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace ne::net {

// The key in the form the XML signature works with, read once and shared by
// every copy of the certificate: a lot of notes is signed without parsing the
// key again for each one. Held only in memory, as the key itself is.
class SigningKeySlot {
public:
    // Runs `use` with the prepared key, preparing it with `prepare` the first
    // time; one signature at a time uses it.
    void Use(const std::function<std::shared_ptr<void>()>& prepare, const std::function<void(void*)>& use) const;

private:
    mutable std::mutex mutex_;
    mutable std::shared_ptr<void> prepared_;
};

class ClientCertificate {
public:
    // Reads the file; refuses a missing file, a wrong password or a damaged
    // file, and a certificate that is not valid at `now`.
    static ClientCertificate Load(const QString& path, const QString& password,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The end of validity of the certificate in the file, also when it has
    // already passed (the manager's warning shows the date); refuses what
    // Load refuses for the file and the password.
    static QDateTime ExpiryDate(const QString& path, const QString& password);
    // A certificate and its key already read (a PEM pair, a PKCS#12 held in
    // memory); both must be set.
    static ClientCertificate FromParts(const QSslCertificate& certificate, const QSslKey& key,
                                       const QList<QSslCertificate>& chain = {});

    const QSslCertificate& Certificate() const { return certificate_; }
    const QSslKey& Key() const { return key_; }
    const QList<QSslCertificate>& Chain() const { return chain_; }
    // Holder's name as the certificate's common name gives it.
    QString Holder() const;
    // The CNPJ of an ICP-Brasil certificate (the digits after the last ':'
    // of the common name); empty when it has none.
    QString Cnpj() const;
    const SigningKeySlot& SigningKey() const { return *signingKey_; }

private:
    static ClientCertificate Read(const QString& path, const QString& password);
    QSslCertificate certificate_;
    QSslKey key_;
    QList<QSslCertificate> chain_;
    std::shared_ptr<SigningKeySlot> signingKey_ = std::make_shared<SigningKeySlot>();
};

} // namespace ne::net
