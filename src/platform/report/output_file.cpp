#include "platform/report/output_file.h"

#include "platform/report/row_source.h"

namespace ne::report {

QString CannotWriteMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, reason);
}

OutputFile::OutputFile(const QString& path) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::WriteOnly))
        throw EReportError(CannotWriteMessage(path_, file_.errorString()));
}

void OutputFile::Commit()
{
    if (!file_.commit())
        throw EReportError(CannotWriteMessage(path_, file_.errorString()));
}

} // namespace ne::report
