// VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL: the inconsistencies the accounting
// integration meets while it posts a document (its error names "CTB_ONLINE").
// The integration keeps them in its session; GRAVA_INCONSISTENCIA writes them
// to VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO for the report the user sees,
// ZERA_INCONSISTENCIA forgets them.
#include "server/vorna_fis/pkg_inconsistencia_contabil.h"

#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const QString kPendentes = QStringLiteral("PKG_INCONSISTENCIA_CONTABIL.PENDENTES");

const SchemaRegistrar kInconsistenciaContabil({
    QStringLiteral("VORNA_FIS"),
    11,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO (
            CODIGO_EMPRESA NUMBER(4),
            DATA DATE,
            CHAVE VARCHAR2(100),
            ESPECIE VARCHAR2(10),
            DOCUMENTO VARCHAR2(30),
            DESCRICAO_ERRO VARCHAR2(4000)))"),
    },
    {},
    {},
});

const PackageRegistrar kPkgInconsistenciaContabil([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"),
                          [](ne::data::ServerCall& call) {
        const QVariantList pendentes = call.Session().values.value(kPendentes).toList();
        for (const QVariant& item : pendentes) {
            const QVariantMap row = item.toMap();
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetValue(row.value("CODIGO_EMPRESA"));
            params.CreateParam(ne::data::ftDateTime, QStringLiteral("DATA")).SetValue(row.value("DATA"));
            for (const char* column : {"CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"})
                params.CreateParam(ne::data::ftString, QString::fromLatin1(column)).SetValue(row.value(column));
            call.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, "
                                             "DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES "
                                             "(:CODIGO_EMPRESA, :DATA, :CHAVE, :ESPECIE, :DOCUMENTO, :DESCRICAO_ERRO)"),
                              params);
        }
    });
    registry.AddProcedure(QStringLiteral("VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"),
                          [](ne::data::ServerCall& call) { call.Session().values.remove(kPendentes); });
});

} // namespace

void RegistraInconsistenciaContabil(ne::data::SessionState& session, const InconsistenciaContabil& inconsistencia)
{
    QVariantList pendentes = session.values.value(kPendentes).toList();
    pendentes << QVariantMap{
        {QStringLiteral("CODIGO_EMPRESA"), inconsistencia.codigoEmpresa},
        {QStringLiteral("DATA"), inconsistencia.data},
        {QStringLiteral("CHAVE"), inconsistencia.chave},
        {QStringLiteral("ESPECIE"), inconsistencia.especie},
        {QStringLiteral("DOCUMENTO"), inconsistencia.documento},
        {QStringLiteral("DESCRICAO_ERRO"), inconsistencia.descricaoErro},
    };
    session.values.insert(kPendentes, pendentes);
}

} // namespace ne::server
