/*
 * Reads a whole file into memory within a byte limit, or returns a Portuguese sentence saying why
 * it was not read. ReadUserFile opens the path first and takes type and size from the open
 * descriptor, so the checks and the reading concern the same file even if the path is replaced
 * meanwhile. The size check is an early exit, and the read loop enforces the limit by itself.
 * Failed system calls are reported through `refusal`, not thrown.
 */
#include "platform/util/user_file.h"

#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ne {
namespace {

constexpr qint64 kMb = 1024 * 1024;

// The system's reason why `nome` could not be read, as the clerk reads it.
QString NaoLido(const QString& nome, int erro)
{
    return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(nome, QString::fromLocal8Bit(std::strerror(erro)));
}

// Owns the descriptor and closes it on every way out of ReadUserFile. Copying is disabled because
// two owners would close the same number twice; a negative value from a failed open is held but
// not closed.
class Descritor {
public:
    explicit Descritor(int fd) : fd_(fd) {}
    ~Descritor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

QString QueNaoE(mode_t modo)
{
    if (S_ISDIR(modo))
        return QStringLiteral("é uma pasta");
    if (S_ISFIFO(modo))
        return QStringLiteral("é um pipe");
    if (S_ISSOCK(modo))
        return QStringLiteral("é um socket");
    if (S_ISCHR(modo) || S_ISBLK(modo))
        return QStringLiteral("é um dispositivo");
    return QStringLiteral("é de um tipo especial");
}

} // namespace

qint64 ImportFileLimit()
{
    const int mb =
        PositiveInstallationSetting("NE_IMPORTACAO_LIMITE_MB", QStringLiteral("importacao/limite_arquivo_mb"), 50);
    // kMb is 64 bits wide, so the product is too: 4096 MB is 4,294,967,296 bytes, beyond 32 bits.
    return mb * kMb;
}

UserFile ReadUserFile(const QString& path, qint64 limit, const QString& shownAs)
{
    const QString nome = shownAs.isEmpty() ? QDir::toNativeSeparators(path) : shownAs;
    UserFile r;
    // Non-blocking: opening a pipe for reading would otherwise wait for a
    // writer that may never come. A plain file reads the same either way.
    const Descritor arquivo(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (arquivo.fd() < 0) {
        r.refusal = NaoLido(nome, errno);
        return r;
    }
    struct stat info {};
    if (::fstat(arquivo.fd(), &info) != 0) {
        r.refusal = NaoLido(nome, errno);
        return r;
    }
    if (!S_ISREG(info.st_mode)) {
        r.refusal = QStringLiteral("O arquivo %1 não foi lido: %2, e a importação lê apenas arquivos comuns.")
                        .arg(nome, QueNaoE(info.st_mode));
        return r;
    }
    const QString acimaDoLimite = QStringLiteral("acima do limite de %1 MB da importação: não foi lido.").arg(limit / kMb);
    // A size already over the limit spares the reading; one under it is
    // only a hint, the reading itself stops past the limit.
    if (info.st_size > limit) {
        // The number is written the Brazilian way whatever the system locale: 78,643,200 bytes
        // reads as "75,0".
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        r.refusal = QStringLiteral("O arquivo %1 tem %2 MB, ")
                        .arg(nome, brasil.toString(double(info.st_size) / kMb, 'f', 1)) +
                    acimaDoLimite;
        return r;
    }
    QByteArray conteudo;
    conteudo.reserve(qsizetype(std::max<qint64>(info.st_size, 0)));
    char bloco[65536];
    for (;;) {
        // Asking for one byte past the limit tells an exact fit from an excess. With a limit of
        // 100 and 100 bytes held, one more is requested: none means the file fits, one means it is
        // too large. The request is at least 1, so a result of 0 means end of file.
        const qint64 falta = limit + 1 - conteudo.size();
        const ssize_t lidos = ::read(arquivo.fd(), bloco, size_t(std::min<qint64>(falta, sizeof bloco)));
        // A signal interrupted the call before any byte was transferred, so repeating it loses
        // nothing.
        if (lidos < 0 && errno == EINTR)
            continue;
        if (lidos < 0) {
            r.refusal = NaoLido(nome, errno);
            return r;
        }
        if (lidos == 0)
            break;
        conteudo.append(bloco, qsizetype(lidos));
        if (conteudo.size() > limit) {
            r.refusal = QStringLiteral("O arquivo %1 cresceu durante a leitura, ").arg(nome) + acimaDoLimite;
            return r;
        }
    }
    // Assigned after end of file is reached, so a caller does not receive a partial file as
    // content.
    r.content = std::move(conteudo);
    return r;
}

} // namespace ne
