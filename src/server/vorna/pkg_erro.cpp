// VORNA.PKG_ERRO: the user-facing text of an error.
//   MENSAGEM_PKG: the text of an error raised by a server package. Package
//     errors arrive as "ORA-2xxxx: <text>" followed by the lines of the call
//     stack ("ORA-06512: at ..."); the user sees only the text.
//   MENSAGEM_ERRO: any error that reached the application: a package error
//     gives its text; the database's own refusals (duplicate key, record still
//     referenced, required column), as each backend words them, give a plain
//     Portuguese sentence; anything else its first line, without the
//     statement the data layer appends.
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

struct KnownRefusal {
    QRegularExpression pattern;
    QString text;
};

const std::vector<KnownRefusal>& KnownRefusals()
{
    static const std::vector<KnownRefusal> refusals = {
        {QRegularExpression(QStringLiteral("ORA-00001|UNIQUE constraint failed|duplicate key value violates")),
         QStringLiteral("Registro já cadastrado: já existe um registro com a mesma chave.")},
        {QRegularExpression(QStringLiteral("ORA-02292|is still referenced|FOREIGN KEY constraint failed[\\s\\S]*\\bDELETE\\b"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("O registro possui dependências e não pode ser excluído.")},
        {QRegularExpression(QStringLiteral("ORA-02291|violates foreign key constraint|FOREIGN KEY constraint failed")),
         QStringLiteral("O registro referencia um cadastro que não existe.")},
        {QRegularExpression(QStringLiteral("ORA-01400|NOT NULL constraint failed|violates not-null constraint")),
         QStringLiteral("Campo obrigatório não informado.")},
    };
    return refusals;
}

QString ErrorMessage(const QString& message)
{
    if (message.contains(QRegularExpression(QStringLiteral("ORA-20\\d{3}:"))))
        return PackageMessage(message);
    for (const KnownRefusal& refusal : KnownRefusals()) {
        if (message.contains(refusal.pattern))
            return refusal.text;
    }
    return message.section(u'\n', 0, 0).trimmed();
}

const PackageRegistrar kPkgErro([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_ERRO.MENSAGEM_PKG"),
        [](ne::data::ServerCall& call) -> QVariant { return PackageMessage(call.ArgString(0)); },
        ne::data::ftString);
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_ERRO.MENSAGEM_ERRO"),
        [](ne::data::ServerCall& call) -> QVariant { return ErrorMessage(call.ArgString(0)); },
        ne::data::ftString);
});

} // namespace
} // namespace ne::server
