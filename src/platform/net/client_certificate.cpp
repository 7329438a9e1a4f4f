#include "platform/net/client_certificate.h"

#include "platform/net/net_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace ne::net {

void SigningKeySlot::Use(const std::function<std::shared_ptr<void>()>& prepare,
                         const std::function<void(void*)>& use) const
{
    std::lock_guard lock(mutex_);
    if (!prepared_)
        prepared_ = prepare();
    use(prepared_.get());
}

ClientCertificate ClientCertificate::FromParts(const QSslCertificate& certificate, const QSslKey& key,
                                               const QList<QSslCertificate>& chain)
{
    if (certificate.isNull() || key.isNull())
        throw ENetError(ENetError::Kind::Certificate, QStringLiteral("Certificado ou chave privada inválidos."));
    ClientCertificate c;
    c.certificate_ = certificate;
    c.key_ = key;
    c.chain_ = chain;
    return c;
}

QDateTime ClientCertificate::ExpiryDate(const QString& path, const QString& password)
{
    return Read(path, password).certificate_.expiryDate();
}

ClientCertificate ClientCertificate::Read(const QString& path, const QString& password)
{
    using Kind = ENetError::Kind;
    if (path.trimmed().isEmpty())
        throw ENetError(Kind::Certificate, QStringLiteral("Certificado digital não configurado para a empresa."));
    QFile file(path);
    if (!file.exists())
        throw ENetError(Kind::Certificate, QStringLiteral("Certificado digital não encontrado: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ENetError(Kind::Certificate, QStringLiteral("Não foi possível ler o certificado digital: %1").arg(path));
    ClientCertificate result;
    if (!QSslCertificate::importPkcs12(&file, &result.key_, &result.certificate_, &result.chain_,
                                       password.toUtf8()) ||
        result.certificate_.isNull() || result.key_.isNull())
        throw ENetError(Kind::Certificate,
                        QStringLiteral("Não foi possível abrir o certificado digital %1: senha incorreta ou "
                                       "arquivo inválido.")
                            .arg(QFileInfo(path).fileName()));
    return result;
}

ClientCertificate ClientCertificate::Load(const QString& path, const QString& password, const QDateTime& now)
{
    using Kind = ENetError::Kind;
    ClientCertificate result = Read(path, password);
    const QString validade = result.certificate_.expiryDate().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    if (result.certificate_.expiryDate() < now)
        throw ENetError(Kind::Certificate, QStringLiteral("O certificado digital de %1 venceu em %2.")
                                               .arg(result.Holder(), validade));
    if (result.certificate_.effectiveDate() > now)
        throw ENetError(Kind::Certificate,
                        QStringLiteral("O certificado digital de %1 ainda não é válido (início em %2).")
                            .arg(result.Holder(), result.certificate_.effectiveDate().toLocalTime().toString(
                                                      QStringLiteral("dd/MM/yyyy"))));
    return result;
}

QString ClientCertificate::Holder() const
{
    const QStringList names = certificate_.subjectInfo(QSslCertificate::CommonName);
    return names.isEmpty() ? QString() : names.first();
}

QString ClientCertificate::Cnpj() const
{
    const QString holder = Holder();
    const int colon = holder.lastIndexOf(u':');
    if (colon < 0)
        return {};
    const QString digits = holder.mid(colon + 1).trimmed();
    static const QRegularExpression cnpj(QStringLiteral("^\\d{14}$"));
    return cnpj.match(digits).hasMatch() ? digits : QString();
}

} // namespace ne::net
