// Releases of payable due dates: finance lets a user book a bill of a
// supplier whose due date breaks the company's payment rules. The package
// function answers 1 when such a release exists, else 0.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

// Each row releases one exact combination of company, supplier, title number, user and due date;
// since every column is NOT NULL, a row cannot leave one open as a wildcard. There is no primary
// key, so the same release can be stored twice, which the function below tolerates.
const SchemaRegistrar kDueDateRelease({
    QStringLiteral("VORNA_FIN"),
    21,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.LIBERACAO_VENCIMENTO_PAGAR (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_FORNECEDOR NUMBER(10) NOT NULL,
            NUMERO_TITULO VARCHAR2(20) NOT NULL,
            USUARIO_LIBERADO VARCHAR2(30) NOT NULL,
            DATA_VENCIMENTO DATE NOT NULL))"),
    },
    {},
    {},
});

const PackageRegistrar kPkgTituloPagar([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR"),
        [](ne::data::ServerCall& call) -> QVariant {
            // Arguments are read by position, so indexes 0 to 4 must keep the order of the
            // argument list at the end of this registration.
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(call.ArgFloat(0));
            params.CreateParam(ne::data::ftFloat, QStringLiteral("FORNECEDOR")).SetAsFloat(call.ArgFloat(1));
            params.CreateParam(ne::data::ftString, QStringLiteral("TITULO")).SetAsString(call.ArgString(2));
            params.CreateParam(ne::data::ftString, QStringLiteral("USUARIO")).SetAsString(call.ArgString(3));
            params.CreateParam(ne::data::ftDateTime, QStringLiteral("VENCIMENTO"))
                .SetAsDateTime(call.Arg(4).toDateTime());
            // User names match regardless of case and due dates by calendar day, so 'demo' with
            // 14:30 finds a release for 'DEMO' at midnight that day. The title number must match
            // exactly, and a parameter bound as NULL matches no row.
            const std::vector<QVariant> row = call.Db().SelectRow(
                QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.LIBERACAO_VENCIMENTO_PAGAR "
                               "WHERE CODIGO_EMPRESA = :EMPRESA AND CODIGO_FORNECEDOR = :FORNECEDOR "
                               "AND NUMERO_TITULO = :TITULO AND UPPER(USUARIO_LIBERADO) = UPPER(:USUARIO) "
                               "AND TRUNC(DATA_VENCIMENTO) = TRUNC(:VENCIMENTO)"),
                params);
            // COUNT(*) yields a row even when nothing matches; the empty check keeps front() off
            // an empty vector. Duplicate releases, say a count of 2, still answer 1.
            return QVariant(qlonglong(!row.empty() && row.front().toLongLong() > 0 ? 1 : 0));
        },
        ne::data::ftInteger,
        {{QStringLiteral("P_CODIGO_EMPRESA"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_CODIGO_FORNECEDOR"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_NUMERO_TITULO"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_USUARIO_LIBERADO"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_DATA_VENCIMENTO"), ne::data::ftDateTime, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
