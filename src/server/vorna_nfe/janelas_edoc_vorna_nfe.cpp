// What the e-document manager windows read beside the note: who the note
// goes to and its value, where it came from, the cancellation protocol, the
// company's contingency (EPEC) control, how many days ahead the certificate
// warning comes, the manager's printers and whether FS-DA may be used; the
// view that says which notes a window may list; the user's printing
// preference; the billing-day control of the load lists.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kJanelasEdocVornaNfe({
    QStringLiteral("VORNA_NFE"),
    240,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ID_ENTIDADE_DEST NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NOME_DEST VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_EMISSAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ORIGEM VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD SEQUENCIAL_NOTA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ESPECIE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD MODELO VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NUMERO_PROTOCOLO_CANCELAMENTO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_CANCELAMENTO DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD USUARIO_CANCELAMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_SAIDA_ENTRADA DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD ATIVA_CONTROLE_EPEC NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD CONTROLE_EPEC_INTERVALO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD QTD_DIAS_NOTIFICACAO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD IMPRESSORAS_EDOC VARCHAR2(500)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD PERMITE_CONTIGENCIA_FSDA NUMBER(1)"),
        // A note is listed by a manager window only when its view row says
        // so (outside the installations of country 5860).
        QStringLiteral("CREATE VIEW VORNA_NFE.VW_NFE2 AS SELECT N.ID_NOTA_FISCAL, E.CGC CNPJ_EMIT, "
                       "1 VISUALIZAR FROM VORNA_NFE.NOTA_FISCAL N "
                       "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
        QStringLiteral(R"(CREATE TABLE VORNA.USUARIO_PREFERENCIAS (
            ID_USUARIO_PREFERENCIAS NUMBER(10) NOT NULL,
            UTILIZA_IMPRESSAO_EDOC NUMBER(1),
            IMPRESSORA VARCHAR2(200),
            ID_ENTIDADE NUMBER(10),
            PRIMARY KEY (ID_USUARIO_PREFERENCIAS)))"),
        QStringLiteral("CREATE SEQUENCE VORNA.SQ_USUARIO_PREFERENCIAS START WITH 1"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CONTROLE_DATA_FATURAMENTO (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            DATA_FATURAMENTO DATE NOT NULL,
            SITUACAO VARCHAR2(1),
            PRIMARY KEY (CODIGO_EMPRESA, DATA_FATURAMENTO)))"),
    },
    {
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 0, CONTROLE_EPEC_INTERVALO = 0, "
                       "QTD_DIAS_NOTIFICACAO = 50"),
    },
    {},
});

} // namespace
} // namespace ne::server
