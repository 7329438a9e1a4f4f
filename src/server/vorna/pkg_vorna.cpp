// VORNA.PKG_VORNA: the session's current company and the user's rights on the
// window being used, kept per database session.
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

using ne::data::ServerCall;

// Rights the enterprise application sets for the window a user opens. Until
// it sets one, the user's own row of VORNA_RH.FUNCIONARIO says (a user
// without a row, or a null column, has the right).
QVariant SessionRight(ServerCall& call, const QString& key)
{
    const QVariantMap& session = call.Session().values;
    if (session.contains(key))
        return session.value(key);
    // `key` is one of the three fixed right names, never a caller's text.
    const std::vector<QVariant> row = call.Db().SelectRow(
        QStringLiteral("SELECT %1 FROM VORNA_RH.FUNCIONARIO WHERE TRIM(UPPER(USERNAME)) = TRIM(UPPER(USER))").arg(key),
        {});
    return row.empty() ? QVariant() : row.front();
}

const PackageRegistrar kPkgVorna([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(
        QStringLiteral("VORNA.PKG_VORNA.SET_EMPRESA"),
        [](ServerCall& call) {
            const double empresa = call.ArgFloat(0);
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
            const std::vector<QVariant> row = call.Db().SelectRow(
                QStringLiteral("SELECT CODIGO_EMPRESA FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
                params);
            if (row.empty()) {
                throw ne::data::DatabaseError(
                    QStringLiteral("ORA-20001: Empresa %1 não cadastrada.").arg(empresa),
                    QStringLiteral("VORNA.PKG_VORNA.SET_EMPRESA"));
            }
            call.Session().company = empresa;
        },
        {{QStringLiteral("P_EMPRESA"), ne::data::ftFloat, ne::data::ptInput}});

    registry.AddFunction(
        QStringLiteral("VORNA.PKG_VORNA.GET_EMPRESA"),
        [](ServerCall& call) -> QVariant {
            const double empresa = call.Session().company;
            return empresa == 0 ? QVariant() : QVariant(empresa);
        },
        ne::data::ftFloat);

    for (const char* right : {"NO_INSERT", "NO_UPDATE", "NO_DELETE"}) {
        const QString key = QString::fromLatin1(right);
        registry.AddFunction(
            QStringLiteral("VORNA.PKG_VORNA.GET_") + key,
            [key](ServerCall& call) { return SessionRight(call, key); }, ne::data::ftFloat);
    }
});

} // namespace
} // namespace ne::server
