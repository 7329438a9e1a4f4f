// The customers' expedition files: the layouts (format letter, active,
// expedition or reception) and their ordered fields with masks, the fields a
// layout may name, the expedition data of each note, the customer's choice of
// layout and of the e-mail, and the company's auto text of the e-mail
// (notification process 7).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kExpedicaoVornaVen({
    QStringLiteral("VORNA_VEN"),
    950,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (
            ID_LAYOUT_ARQUIVO_EXP_REC NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            ATIVO NUMBER(1),
            EXPEDICAO NUMBER(1),
            FORMATO VARCHAR2(1),
            PRIMARY KEY (ID_LAYOUT_ARQUIVO_EXP_REC)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (
            ID_LAYOUT_EXP_REC_CAMPOS NUMBER(10) NOT NULL,
            ID_LAYOUT_ARQUIVO_EXP_REC NUMBER(10) NOT NULL,
            CAMPO VARCHAR2(60) NOT NULL,
            FORMATO VARCHAR2(100),
            ORDEM NUMBER(4),
            PRIMARY KEY (ID_LAYOUT_EXP_REC_CAMPOS)))"),
        // The fields a layout may name, with their names in the file.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.EXPEDICAO_CAMPOS_DISP (
            CAMPO VARCHAR2(60) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PERMITE_EDICAO NUMBER(1),
            PRIMARY KEY (CAMPO)))"),
        QStringLiteral("CREATE VIEW VORNA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP AS "
                       "SELECT CAMPO, DESCRICAO, PERMITE_EDICAO FROM VORNA_VEN.EXPEDICAO_CAMPOS_DISP"),
        // One row per note; the fixed texts and zeros fields hold nothing,
        // their masks are their text.
        QStringLiteral(R"(CREATE VIEW VORNA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC AS
            SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.DATA_EMISSAO HORA_EMISSAO,
                   N.VALOR_TOTAL, N.NOME_DEST, N.CHAVE_ACESSO,
                   CAST(NULL AS VARCHAR2(10)) TEXTO_FIXO_1, CAST(NULL AS VARCHAR2(10)) TEXTO_FIXO_2,
                   CAST(NULL AS VARCHAR2(10)) ZEROS_1
              FROM VORNA_NFE.NOTA_FISCAL N)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD ENVIAR_ARQUIVO_EXPEDICAO_EMAIL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD ID_LAYOUT_ARQUIVO_EXP_REC NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_AUTO_TEXTO_EXPED_FAT_EMAIL NUMBER(10)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                       "VALUES (7, 'Arquivo Expedição', 'expedicao@quorvane.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('NUMERO_DOCUMENTO', 'Numero Nota', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('SERIE', 'Serie', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('DATA_EMISSAO', 'Data Emissao', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('HORA_EMISSAO', 'Hora Emissao', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('VALOR_TOTAL', 'Valor Total', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('NOME_DEST', 'Destinatario', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('CHAVE_ACESSO', 'Chave Acesso', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('TEXTO_FIXO_1', 'Texto Fixo 1', 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('TEXTO_FIXO_2', 'Texto Fixo 2', 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('ZEROS_1', 'Zeros 1', 1)"),
    },
    {},
});

} // namespace
} // namespace ne::server
