#pragma once
// Files the user picks on the disk to be imported. They are read whole, so
// each is bounded while it is read: a size told beforehand is never trusted
// (a pipe tells 0, a file may still grow), and what is no plain file (pipe,
// socket, device, folder) is refused before a byte is asked of it, so that
// a pipe nobody writes to cannot hold the window.
#include <QByteArray>
#include <QString>

namespace ne {

// The largest file an import reads from the user's disk
// (NE_IMPORTACAO_LIMITE_MB or importacao/limite_arquivo_mb; 50 MB when unset).
qint64 ImportFileLimit();

struct UserFile {
    QByteArray content;
    // Why nothing was read, in words for the user; empty when `content` is
    // the whole file.
    QString refusal;
};

// `path` read whole, never more than `limit` bytes of it (at most one byte
// past it is asked for). The refusal names the file as `shownAs` (its native
// path when empty) and, for a file too large, the limit in MB.
UserFile ReadUserFile(const QString& path, qint64 limit, const QString& shownAs = QString());

} // namespace ne
