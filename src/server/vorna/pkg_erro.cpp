// VORNA.PKG_ERRO: the user-facing text of an error raised by a server package.
// Package errors arrive as "ORA-2xxxx: <text>" followed by the lines of the
// call stack ("ORA-06512: at ..."); the user sees only the text.
#include "server/stand_in.h"

#include <QRegularExpression>

namespace ne::server {
namespace {

QString PackageMessage(const QString& message)
{
    static const QRegularExpression oracleCode(QStringLiteral("^ORA-\\d{5}:\\s*"));
    QStringList kept;
    for (const QString& line : message.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("ORA-06512")))
            continue;  // call-stack line
        kept << QString(trimmed).remove(oracleCode);
    }
    return kept.join(u'\n').trimmed();
}

const PackageRegistrar kPkgErro([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_ERRO.MENSAGEM_PKG"),
        [](ne::data::ServerCall& call) -> QVariant { return PackageMessage(call.ArgString(0)); },
        ne::data::ftString);
});

} // namespace
} // namespace ne::server
