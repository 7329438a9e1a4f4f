// The ApisulLog SMP of a load list (layout "A"): the departure time, the
// transport operation type with its code at the service, the trailers'
// plates, the vehicle's tracker and the company's street number that the
// SMP's points and vehicles carry.
//
// Demo: the ApisulLog API row (544) with its "SMP" resource; its user,
// password and token are the integration console's to fill.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kApisulVornaVen({
    QStringLiteral("VORNA_VEN"),
    960,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD HORARIO_SAIDA DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD ID_TIPO_OPERACAO_TRANSP NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD PLACA_CARRETA VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD PLACA_CARRETA2 VARCHAR2(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.TIPO_OPERACAO_TRANSP (
            ID_TIPO_OPERACAO_TRANSP NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            CODIGO_INTEGRACAO_APISULLOG NUMBER(6),
            PRIMARY KEY (ID_TIPO_OPERACAO_TRANSP)))"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD RASTREADOR VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD ID_FABRICANTE NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD ID_TIPO_COMUNICACAO NUMBER(3)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD NUMERO VARCHAR2(10)"),
    },
    {},
    {},
});

const SchemaRegistrar kApisulDemo({
    QStringLiteral("VORNA_VEN"),
    961,
    {},
    {},
    {
        QStringLiteral("INSERT INTO VORNA_VEN.TIPO_OPERACAO_TRANSP (ID_TIPO_OPERACAO_TRANSP, DESCRICAO, "
                       "CODIGO_INTEGRACAO_APISULLOG) VALUES (1, 'DISTRIBUIÇÃO', 3)"),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) "
                       "VALUES (544, 'ApisulLog', 'https://apisul.example.invalid')"),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                       "STORED_PROCEDURE) VALUES (5491, 544, 'SMP', '/ApisulLog.Integracao.SMP.svc')"),
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ID_API_APISUL = 544 WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("UPDATE VORNA_FRO.EQUIPAMENTO SET RASTREADOR = '880012', ID_FABRICANTE = 7, ID_TIPO_COMUNICACAO = 2 "
                       "WHERE CODIGO_EQUIPAMENTO = 541"),
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET NUMERO = '1500' WHERE CODIGO_EMPRESA = 1"),
    },
});

} // namespace
} // namespace ne::server
