/*
 * Finds the configured CSRT code, the state's own before the general one, and derives the hash
 * that goes into a document.
 */
#include "edoc/csrt_edoc.h"

#include "platform/util/settings.h"

#include <QCryptographicHash>

namespace ne::edoc {

QString CodigoCSRT(const QString& uf)
{
    const QString estado = uf.trimmed().toUpper();
    if (!estado.isEmpty()) {
        const QByteArray variavel = "NE_EDOC_CSRT_" + estado.toLatin1();
        const QString doEstado =
            InstallationSetting(variavel.constData(), QStringLiteral("edoc/csrt_") + estado).trimmed();
        if (!doEstado.isEmpty())
            return doEstado;
    }
    return InstallationSetting("NE_EDOC_CSRT", QStringLiteral("edoc/csrt")).trimmed();
}

// The code must come first: the reverse order gives another hash. SHA-1's 20 bytes make the 28
// Base64 characters.
QString HashCSRT(const QString& codigo, const QString& chaveAcesso)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((codigo + chaveAcesso).toUtf8(), QCryptographicHash::Sha1).toBase64());
}

} // namespace ne::edoc
