#pragma once
// A printed slip read back as its payer's bank would: the codes a scanner
// finds on the page, the text a tool prints.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ne::payments::boleto {

// The text a command prints; empty when it fails to run or exits non-zero.
inline QString Saida(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0)
        return {};
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The codes a scanner reads off the printed page at 300 dpi.
inline QStringList CodigosLidos(const QString& pdf)
{
    QString base = pdf;
    base.chop(4);
    Saida(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                       QStringLiteral("-singlefile"), pdf, base});
    return Saida(QStringLiteral("zbarimg"), {QStringLiteral("-q"), base + QStringLiteral(".png")})
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace ne::payments::boleto
