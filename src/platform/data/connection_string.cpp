/*
 * Tells SQLite names from PostgreSQL ones and prepares connection strings for error messages and
 * display. The PostgreSQL side goes through libpq's parser: ConnectionStringProblem turns a failed
 * parse into a Portuguese reason, and MaskConnectionString rebuilds a parsed string from its
 * options with the secret values starred. The functions share no state, and each call parses the
 * string again.
 */
#include "platform/data/connection_string.h"

#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>

namespace ne::data {

namespace {

struct OptionsDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsDeleter>;

// libpq's parse of a connection string; null with libpq's (English) message
// in `error` when it cannot read it.
Options Parse(const QString& connectionString, QString* error = nullptr)
{
    // Named so that the bytes outlive the call that reads their pointer.
    const QByteArray text = connectionString.toUtf8();
    char* message = nullptr;
    Options options(PQconninfoParse(text.constData(), &message));
    if (error)
        *error = QString::fromUtf8(message ? message : "").trimmed();
    // libpq allocates the message, so libpq frees it, after the copy above is made.
    PQfreemem(message);
    return options;
}

// libpq's messages quote the part of the string they stumbled on, which may
// be a password (a URI is even quoted whole): they are told again in
// Portuguese, quoting only what cannot be one.
QString ProblemInPortuguese(const QString& libpqMessage, bool mayQuoteWords)
{
    static const QRegularExpression missingEquals(
        QStringLiteral("^missing \"=\" after \"(.*)\" in connection info string"));
    static const QRegularExpression unknownOption(QStringLiteral("^invalid connection option \"(.*)\""));
    static const QRegularExpression unexpectedInUri(
        QStringLiteral("^unexpected character .* at position (\\d+) in URI"));
    if (const auto match = missingEquals.match(libpqMessage); match.hasMatch()) {
        // With "password=my secret" libpq takes "my" as the value and complains about a missing
        // "=" after "secret", which is the rest of the password. In such a case the word is left
        // out.
        const QString word = mayQuoteWords ? QStringLiteral("\"%1\"").arg(match.captured(1)) : QStringLiteral("uma palavra");
        return QStringLiteral("falta \"=\" depois de %1 (escreva chave=valor, por exemplo dbname=notaentrada)")
            .arg(word);
    }
    if (const auto match = unknownOption.match(libpqMessage); match.hasMatch())
        return QStringLiteral("opção desconhecida \"%1\"").arg(match.captured(1));
    if (const auto match = unexpectedInUri.match(libpqMessage); match.hasMatch())
        return QStringLiteral("caractere inesperado na posição %1 do endereço postgresql:// (esperava \":\" ou \"/\")")
            .arg(match.captured(1));
    // Compared by prefix, since libpq may follow these words with a piece of the string. A message
    // matching no entry gets the general sentence below.
    static const std::pair<const char*, const char*> fixed[] = {
        {"unterminated quoted string", "aspas simples abertas e não fechadas"},
        {"end of string reached when looking for matching \"]\"", "falta o \"]\" que fecha o endereço IPv6"},
        {"IPv6 host address may not be empty", "endereço IPv6 vazio"},
        {"extra key/value separator", "um parâmetro do endereço postgresql:// tem \"=\" a mais"},
        {"missing key/value separator", "um parâmetro do endereço postgresql:// não tem \"=\""},
        {"invalid URI query parameter", "parâmetro desconhecido no endereço postgresql://"},
        {"invalid percent-encoded token", "código %XX inválido no endereço postgresql://"},
        {"forbidden value %00", "%00 não é permitido no endereço postgresql://"},
        {"connection info string size exceeds", "a cadeia de conexão é longa demais"},
    };
    for (const auto& [english, portuguese] : fixed)
        if (libpqMessage.startsWith(QLatin1String(english)))
            return QString::fromUtf8(portuguese);
    return QStringLiteral("o PostgreSQL não a reconhece como cadeia de conexão");
}

// A value as libpq reads it back: in quotes, with \ and ' escaped, when it
// is empty or holds a space, a quote or a backslash.
QString QuotedValue(const QString& value)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[\\s'\\\\]"));
    if (!value.isEmpty() && !value.contains(needsQuotes))
        return value;
    QString escaped = value;
    // Backslashes go first: doubling them after the quotes would also double the ones just put
    // before the quotes. The value it's comes out as 'it\'s', and an empty value as ''.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

} // namespace

bool IsConnectionString(const QString& serverName)
{
    return serverName.contains(u'=') || serverName.startsWith(u"postgresql://") ||
           serverName.startsWith(u"postgres://");
}

bool IsSqliteName(const QString& serverName)
{
    const QString name = serverName.trimmed();
    return name.startsWith(u"sqlite:", Qt::CaseInsensitive) || name == u":memory:" ||
           name.endsWith(u".db", Qt::CaseInsensitive) || name.endsWith(u".sqlite", Qt::CaseInsensitive);
}

QString SqlitePath(const QString& serverName)
{
    const QString name = serverName.trimmed();
    // Seven is the length of "sqlite:". "sqlite:/tmp/a.db" gives "/tmp/a.db", "sqlite:" gives an
    // empty path, and "a.db" stays whole.
    return name.startsWith(u"sqlite:", Qt::CaseInsensitive) ? name.mid(7) : name;
}

QString ConnectionStringProblem(const QString& serverName)
{
    QString libpqMessage;
    // A plain database name is not parsed at all. When the parse fails its result is null and
    // libpqMessage holds the reason.
    if (!IsConnectionString(serverName) || Parse(serverName, &libpqMessage))
        return {};
    const bool mayHoldSecret =
        serverName.contains(QStringLiteral("password"), Qt::CaseInsensitive) || serverName.contains(u'@');
    return ProblemInPortuguese(libpqMessage, !mayHoldSecret);
}

QString MaskConnectionString(const QString& serverName)
{
    // SQLite is tested first, so a path such as "sqlite:/a=b.db" is not handed to libpq because of
    // its "=".
    if (IsSqliteName(serverName) || !IsConnectionString(serverName))
        return serverName;
    const Options options = Parse(serverName);
    // Without a parse there is no telling which part is the password.
    if (!options)
        return QStringLiteral("(cadeia de conexão ilegível)");
    QStringList pairs;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        // libpq lists the options it knows, with a null value for those the string does not give.
        // The list ends at a null keyword.
        if (!option->val)
            continue;
        // libpq's own mark for the options it never displays.
        const bool secret = option->dispchar && option->dispchar[0] == '*';
        pairs << QString::fromUtf8(option->keyword) + u'=' +
                     (secret ? QStringLiteral("***") : QuotedValue(QString::fromUtf8(option->val)));
    }
    return pairs.join(u' ');
}

} // namespace ne::data
