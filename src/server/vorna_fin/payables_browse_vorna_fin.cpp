// What the payables list, its receipts and the payable's occurrences read:
// the currency symbols, the approval rows of a payable, its payments with
// their write-off types, the catalogue of occurrence types and a payable's
// occurrence history, and the amounts the server computes for a day.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesBrowseVornaFin({
    QStringLiteral("VORNA_FIN"),
    145,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.INDICE ADD CIFRA VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.INDICE ADD MASCARA VARCHAR2(30)"),
        // 0: approved or endorsed payables open for viewing only.
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD ALTERA_TITULO_PAGAR NUMBER(1)"),
        // The approval workflow of a payable: 'V' endorsed, 'A' approved,
        // 'R' redirected, 'N' not approved.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TITULO_PAGAR_APROVACAO (
            ID_TITULO_PAGAR_APROVACAO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            TIPO VARCHAR2(1),
            USUARIO VARCHAR2(30),
            DATA DATE,
            PRIMARY KEY (ID_TITULO_PAGAR_APROVACAO)))"),
        QStringLiteral("CREATE INDEX VORNA_FIN.IX_TITULO_PAGAR_APROVACAO ON VORNA_FIN.TITULO_PAGAR_APROVACAO "
                       "(SEQUENCIAL_TITULO_PAGAR)"),
        // How a payment settled a payable: PAGAR 1 for payables, TIPO 'B'
        // bank, 'C' cash, 'D' other write-offs.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TIPO_BAIXA (
            CODIGO_TIPO_BAIXA NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PAGAR NUMBER(1),
            TIPO VARCHAR2(2),
            PRIMARY KEY (CODIGO_TIPO_BAIXA)))"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD DATA DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD VALOR_LIQUIDO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD CODIGO_TIPO_BAIXA NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD DOCUMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD CODIGO_BANCO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD OBSERVACAO VARCHAR2(500)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD USUARIO VARCHAR2(30)"),
        QStringLiteral("CREATE INDEX VORNA_FIN.IX_PAGAMENTO_TITULO_TITULO ON VORNA_FIN.PAGAMENTO_TITULO "
                       "(SEQUENCIAL_TITULO_PAGAR)"),
        // The occurrence types and what each asks for (COMPLEMENTO 1 takes a
        // complement of the kind TIPO_COMPLEMENTO says: 'D' date, 'C' text,
        // 'V' value, 'N' number); ATUALIZA_TITULO 1 changes the payable.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.OCORRENCIA_PAGAR (
            ID_OCORRENCIA_PAGAR NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            COMPLEMENTO NUMBER(1),
            TIPO_COMPLEMENTO VARCHAR2(1),
            CAMPO_MODIFICACAO VARCHAR2(1),
            ATUALIZA_TITULO NUMBER(1),
            PRIMARY KEY (ID_OCORRENCIA_PAGAR)))"),
        // Who may use which occurrence type (no row: everybody).
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.OCORRENCIA_PAGAR_USUARIO (
            ID_OCORRENCIA_PAGAR NUMBER(6) NOT NULL,
            USUARIO VARCHAR2(30) NOT NULL,
            PERMITIDO NUMBER(1),
            PRIMARY KEY (ID_OCORRENCIA_PAGAR, USUARIO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_OCORRENCIA (
            ID_HISTORICO_OCORRENCIA NUMBER(10) NOT NULL,
            ID_OCORRENCIA_PAGAR NUMBER(6) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            DATA DATE,
            USUARIO VARCHAR2(30),
            COMPLEMENTO VARCHAR2(100),
            OBSERVACAO VARCHAR2(1024),
            DATA_CRIACAO DATE,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10),
            ORIGEM VARCHAR2(1),
            PRIMARY KEY (ID_HISTORICO_OCORRENCIA)))"),
        QStringLiteral("CREATE INDEX VORNA_FIN.IX_HISTORICO_OCORRENCIA_TITULO ON VORNA_FIN.HISTORICO_OCORRENCIA "
                       "(SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_HISTORICO_OCORRENCIA START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.OCORRENCIA_LOGISTICA (
            ID_OCORRENCIA_LOGISTICA NUMBER(10) NOT NULL,
            ID_HISTORICO_OCORRENCIA NUMBER(10),
            PRIMARY KEY (ID_OCORRENCIA_LOGISTICA)))"),
    },
    {
        QStringLiteral("UPDATE VORNA_FIN.INDICE SET CIFRA = 'R$', MASCARA = '#,##0.00' WHERE CODIGO_INDICE = 1"),
        QStringLiteral("UPDATE VORNA_FIN.INDICE SET CIFRA = 'US$', MASCARA = '#,##0.00' WHERE CODIGO_INDICE = 2"),
        QStringLiteral("UPDATE VORNA_FIN.INDICE SET CIFRA = '€', MASCARA = '#,##0.00' WHERE CODIGO_INDICE = 3"),
        QStringLiteral("INSERT INTO VORNA_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (1, 'PAGAMENTO BANCÁRIO', 1, 'B')"),
        QStringLiteral("INSERT INTO VORNA_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (2, 'PAGAMENTO EM DINHEIRO', 1, 'C')"),
        QStringLiteral("INSERT INTO VORNA_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (29, 'COMPENSAÇÃO', 1, 'D')"),
        QStringLiteral("INSERT INTO VORNA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, CAMPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (1, 'PRORROGAÇÃO DE VENCIMENTO', 1, 'D', NULL, 1)"),
        QStringLiteral("INSERT INTO VORNA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, CAMPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (2, 'PROTESTO', 0, NULL, NULL, 0)"),
        QStringLiteral("INSERT INTO VORNA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, CAMPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (3, 'ALTERAÇÃO DO NÚMERO', 1, 'C', 'U', 0)"),
        QStringLiteral("INSERT INTO VORNA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, CAMPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (4, 'ABATIMENTO', 1, 'N', 'A', 1)"),
    },
    {
        QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET ALTERA_TITULO_PAGAR = 1"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR,
            TIPO, USUARIO, DATA) VALUES (1, 9502, 'A', 'DEMO', TRUNC(SYSDATE) - 5))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR,
            TIPO, USUARIO, DATA) VALUES (2, 9504, 'A', 'DEMO', TRUNC(SYSDATE) - 35))"),
        // The settled payable 6990 was paid by the bank on its due date.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO,
            VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, CODIGO_BANCO, USUARIO)
            VALUES (9504, 9504, 310.00, 310.00, 0, TRUNC(SYSDATE) - 10, 1, '000123', 1, 'DEMO'))"),
    },
});

const PackageRegistrar kPkgTituloPagarDia([](ne::data::ServerRegistry& registry) {
    // What a payable costs on a day: what is still open and, once it is past
    // due, its fine and late interest per day.
    registry.AddMacro(
        QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO"),
        QStringLiteral("(SELECT CASE WHEN TP.DATA_BAIXA IS NOT NULL THEN 0 ELSE NVL(TP.VALOR, 0) - NVL(TP.VALOR_PAGO, 0) "
                       "+ CASE WHEN TRUNC($2) > TRUNC(TP.DATA_VENCIMENTO) THEN NVL(TP.MULTA, 0) + "
                       "NVL(TP.MORA_DIARIA, 0) * (TRUNC($2) - TRUNC(TP.DATA_VENCIMENTO)) ELSE 0 END END "
                       "FROM VORNA_FIN.TITULO_PAGAR TP WHERE TP.SEQUENCIAL_TITULO_PAGAR = ($1))"),
        ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO"),
                      QStringLiteral("(SELECT NVL(TP.VALOR_PAGO, 0) FROM VORNA_FIN.TITULO_PAGAR TP "
                                     "WHERE TP.SEQUENCIAL_TITULO_PAGAR = ($1) AND ($2) IS NOT NULL)"),
                      ne::data::ftFloat);
    // The net amount a receipt shows: what was paid of a settled payable,
    // else what it costs today.
    registry.AddMacro(
        QStringLiteral("VORNA_FIN.VALOR_LIQUIDO_PAGAR"),
        QStringLiteral("(SELECT CASE WHEN TP.DATA_BAIXA IS NOT NULL THEN NVL(TP.VALOR_PAGO, 0) ELSE NVL(TP.VALOR, 0) "
                       "- NVL(TP.VALOR_PAGO, 0) END FROM VORNA_FIN.TITULO_PAGAR TP "
                       "WHERE TP.SEQUENCIAL_TITULO_PAGAR = ($1))"),
        ne::data::ftFloat);
    // 1 when the session's user may use the occurrence type: no restriction
    // for the type, or one that allows the user.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO"),
                      QStringLiteral("(CASE WHEN NOT EXISTS (SELECT 1 FROM VORNA_FIN.OCORRENCIA_PAGAR_USUARIO OU "
                                     "WHERE OU.ID_OCORRENCIA_PAGAR = ($1)) THEN 1 ELSE (SELECT NVL(MAX(OU.PERMITIDO), 0) "
                                     "FROM VORNA_FIN.OCORRENCIA_PAGAR_USUARIO OU WHERE OU.ID_OCORRENCIA_PAGAR = ($1) "
                                     "AND OU.USUARIO = UPPER(TRIM(USER))) END)"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
