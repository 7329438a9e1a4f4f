#include "server/demo_documents.h"

#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {

int DigitoChaveAcesso(QStringView primeiros43)
{
    int soma = 0, peso = 2;
    for (qsizetype i = primeiros43.size() - 1; i >= 0; --i) {
        soma += primeiros43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString ChaveAcessoDemo(int codigoUF, const QDate& emissao, const QString& cnpjEmitente, int modelo, int serie,
                        qint64 numero)
{
    QString cnpj;
    for (const QChar c : cnpjEmitente)
        if (c.isDigit())
            cnpj += c;
    const QString chave = QStringLiteral("%1%2%3%4%5%6%7%8")
                              .arg(codigoUF, 2, 10, QLatin1Char('0'))
                              .arg(emissao.toString(QStringLiteral("yyMM")))
                              .arg(cnpj.rightJustified(14, QLatin1Char('0')))
                              .arg(modelo, 2, 10, QLatin1Char('0'))
                              .arg(serie, 3, 10, QLatin1Char('0'))
                              .arg(numero, 9, 10, QLatin1Char('0'))
                              .arg(1)
                              .arg(numero % 100000000, 8, 10, QLatin1Char('0'));
    return chave + QString::number(DigitoChaveAcesso(chave));
}

namespace {

// VORNA.PKG_DEMO.CHAVE_ACESSO(uf, days before today, issuer's CNPJ, model,
// series, number): what the demo's rows store as the key of a document
// issued TRUNC(SYSDATE) - days.
const PackageRegistrar kPkgDemo([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_DEMO.CHAVE_ACESSO"),
        [](ne::data::ServerCall& call) -> QVariant {
            const QDate emissao = call.Now().date().addDays(-qint64(call.ArgFloat(1)));
            return ChaveAcessoDemo(int(call.ArgFloat(0)), emissao, call.ArgString(2), int(call.ArgFloat(3)),
                                   int(call.ArgFloat(4)), qint64(call.ArgFloat(5)));
        },
        ne::data::ftString,
        {{QStringLiteral("P_CODIGO_UF"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_DIAS_ANTES"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_CNPJ_EMITENTE"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_MODELO"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_SERIE"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_NUMERO"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
