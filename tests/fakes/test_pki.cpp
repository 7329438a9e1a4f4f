#include "fakes/test_pki.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace ne::test {
namespace {

QString& KeptFolder()
{
    static QString folder;
    return folder;
}

// A test run's set lives a day; a kept one two years.
QString Days()
{
    return KeptFolder().isEmpty() ? QStringLiteral("30") : QStringLiteral("730");
}

// Every test is a program of its own, and making the set costs six RSA keys:
// the programs of a day share one set in the temporary folder. The name
// carries a version so that a changed set is never mixed with an old one.
QString SharedFolder()
{
    return QDir::tempPath() + QStringLiteral("/ne-test-pki-2-") + QString::number(::getuid()) + u'-' +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// Programs running side by side make the set's files one at a time.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
    {
        const QByteArray path = (folder + QStringLiteral("/.lock")).toLocal8Bit();
        fd_ = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
            if (fd_ >= 0)
                ::close(fd_);
            throw std::runtime_error("cannot lock " + path.toStdString());
        }
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

void Openssl(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(u' ').toStdString() + ": " +
                                 p.readAllStandardError().toStdString());
}

void Write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The documents of the tests and of the demo were signed weeks or months
// ago, and a signature is judged at its own time: the set's certificates
// were already valid then. Certificate `name` starts 400 days back and is
// signed again by `signer`'s key (its own for an authority).
void Backdate(const QString& dir, const QString& name, const QString& signer)
{
    const auto open = [&dir](const QString& file, const char* mode) {
        return std::unique_ptr<FILE, int (*)(FILE*)>(std::fopen(QFile::encodeName(dir + u'/' + file).constData(), mode),
                                                     std::fclose);
    };
    std::unique_ptr<X509, void (*)(X509*)> cert(nullptr, X509_free);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(nullptr, EVP_PKEY_free);
    if (auto f = open(name + QStringLiteral(".pem"), "rb"))
        cert.reset(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
    if (auto f = open(signer + QStringLiteral(".key"), "rb"))
        key.reset(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
    if (!cert || !key || !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -400L * 24 * 3600) ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        throw std::runtime_error("cannot backdate certificate " + name.toStdString());
    auto out = open(name + QStringLiteral(".pem"), "wb");
    if (!out || PEM_write_X509(out.get(), cert.get()) != 1)
        throw std::runtime_error("cannot write certificate " + name.toStdString());
}

// A key and certificate `name` issued by authority `ca` with the extensions.
void Issue(const QString& dir, const QString& ca, const QString& name, const QString& subject,
           const QByteArray& extensions)
{
    Write(dir + u'/' + name + QStringLiteral(".ext"), extensions);
    Openssl(dir, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr", "-subj",
                  subject});
    Openssl(dir, {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                  "-CAcreateserial", "-out", name + ".pem", "-days", Days(), "-extfile", name + ".ext"});
    Backdate(dir, name, ca);
}

// Written aside and renamed, so that a .pfx that exists is whole even when
// a program was stopped while making it.
void Pfx(const QString& dir, const QString& name, const QString& password)
{
    const QString pfx = dir + u'/' + name + QStringLiteral(".pfx");
    Openssl(dir, {"pkcs12", "-export", "-inkey", name + ".key", "-in", name + ".pem", "-out", pfx + ".novo",
                  "-passout", "pass:" + password});
    QFile::remove(pfx);
    if (!QFile::rename(pfx + ".novo", pfx))
        throw std::runtime_error("cannot create " + pfx.toStdString());
}

void Authority(const QString& dir, const QString& name, const QString& subject)
{
    Openssl(dir, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                  "-days", Days(), "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                  "keyUsage=critical,keyCertSign,cRLSign"});
    Backdate(dir, name, name);
}

} // namespace

void TestPki::KeepIn(const QString& folder)
{
    KeptFolder() = folder;
}

QString TestPki::Signer(const QString& file, const QString& name, const QString& cnpj) const
{
    const QString d = QFileInfo(caPem).path();
    const QString pfx = d + u'/' + file + QStringLiteral(".pfx");
    const FolderLock lock(d);
    if (!QFile::exists(pfx)) {
        Issue(d, "ca", file, "/C=BR/O=ICP-Brasil/CN=" + name + (cnpj.isEmpty() ? QString() : u':' + cnpj),
              "keyUsage=critical,digitalSignature,nonRepudiation\n");
        Pfx(d, file, password);
    }
    return pfx;
}

const TestPki& TestPki::Get()
{
    static const TestPki pki;
    return pki;
}

TestPki::TestPki()
{
    const QString d = KeptFolder().isEmpty() ? SharedFolder() : KeptFolder();
    if (!QDir().mkpath(d))
        throw std::runtime_error("no folder for the test certificates");
    password = QStringLiteral("senha-do-teste-A1");
    cnpj = QStringLiteral("11222333000181");
    caPem = d + "/ca.pem";
    serverPem = d + "/server.pem";
    serverKey = d + "/server.key";
    clientPfx = d + "/client.pfx";
    clientPem = d + "/client.pem";
    strangerPfx = d + "/stranger.pfx";
    sefazPfx = d + "/sefaz.pfx";
    // SEFAZ's file is made last: when it is there, the set is whole.
    const FolderLock lock(d);
    if (QFile::exists(sefazPfx))
        return;
    Authority(d, "ca", "/C=BR/O=Teste/CN=AC Teste Loopback");
    Authority(d, "outra", "/C=BR/O=Outra/CN=AC Desconhecida");
    Issue(d, "ca", "server", "/CN=127.0.0.1",
          "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    const QByteArray client = "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=clientAuth\n";
    Issue(d, "ca", "client", "/C=BR/O=ICP-Brasil/CN=FRIGORIFICO SERRA AZUL LTDA:" + cnpj, client);
    Issue(d, "outra", "stranger", "/C=BR/O=Outra/CN=IMPOSTOR LTDA:" + cnpj, client);
    Issue(d, "ca", "sefaz", "/C=BR/O=ICP-Brasil/CN=SECRETARIA DA FAZENDA DE TESTE", client);
    for (const QString& name : {QStringLiteral("client"), QStringLiteral("stranger"), QStringLiteral("sefaz")})
        Pfx(d, name, password);
}

QString TestPki::IssuerPfx(const QString& issuerCnpj, bool selfMade) const
{
    const std::lock_guard<std::mutex> lock(issuersLock_);
    const QString name = (selfMade ? QStringLiteral("icp-proprio-") : QStringLiteral("icp-emitente-")) + issuerCnpj;
    if (const auto found = issuers_.constFind(name); found != issuers_.constEnd())
        return *found;
    const QString d = QFileInfo(caPem).path();
    const QString pfx = d + u'/' + name + QStringLiteral(".pfx");
    const FolderLock folderLock(d);
    if (QFile::exists(pfx))
        return issuers_[name] = pfx;
    const QString subject = QStringLiteral("/C=BR/O=ICP-Brasil/CN=EMITENTE DE TESTE ") + issuerCnpj;
    const QByteArray usage = "keyUsage=critical,digitalSignature,nonRepudiation";
    // A person's certificate holds the birth date, the CPF and more numbers.
    const QByteArray holder = issuerCnpj.size() == 11
                                  ? "subjectAltName=otherName:2.16.76.1.3.1;OCTETSTRING:01011980" +
                                        issuerCnpj.toLatin1() + "00000000000000000000"
                                  : "subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:" + issuerCnpj.toLatin1();
    if (selfMade) {
        Openssl(d, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem",
                    "-days", Days(), "-subj", subject, "-addext", QString::fromLatin1(usage), "-addext",
                    QString::fromLatin1(holder)});
        Backdate(d, name, name);
    } else
        Issue(d, "ca", name, subject, usage + "\n" + holder + "\n");
    Pfx(d, name, password);
    return issuers_[name] = pfx;
}

} // namespace ne::test
