#pragma once
// A file written by an export: it appears at its path only once it is
// complete, so a failure leaves neither a partial file nor a damaged old one.
#include <QSaveFile>
#include <QString>

namespace ne::report {

class OutputFile {
public:
    // Throws EReportError naming the path when the file cannot be created.
    explicit OutputFile(const QString& path);
    QIODevice& Device() { return file_; }
    // Puts the file in place; throws EReportError when that fails.
    void Commit();

private:
    QString path_;
    QSaveFile file_;
};

// "Não foi possível gravar o arquivo "<path>": <reason>."
QString CannotWriteMessage(const QString& path, const QString& reason);

} // namespace ne::report
