// What the bank-slip registration keeps in the finance schema: the slip
// service's integration id and remittance type of a receivable, the slip
// data the service needs (our number, the collecting account, rebate, fine,
// protest days) and the PIX location of the slip; the remittance type of an
// account; the stored PDFs of a title's slips and the history of every
// attempt, which VORNA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG writes. The
// demo has titles of two collecting accounts: the cooperative's and an
// account at bank 341, whose slips offer PIX.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

// Registers the finance schema's additions for bank slips and supplies the procedure that logs
// each attempt to register one. The schema script adds slip, remittance and PIX columns to
// existing tables, creates the stored-slip and history tables with their sequences, then lists the
// demo rows. InserirLog reads its call arguments by position and inserts one history row, keyed by
// a sequence created here. The package registrar publishes it under its database name with a
// parameter list in the same order. The slip selection's demo titles fill NUMERO_TITULO_BANCO, a
// column added here, so this script has to be applied before that one.
const SchemaRegistrar kBoletoVornaFin({
    QStringLiteral("VORNA_FIN"),
    950,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD ID_INTEGRACAO_PLUGBOLETO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD TIPO_REMESSA VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD NUMERO_TITULO_BANCO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD SEQ_CONTA_CORRENTE_DEFAULT NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD CODIGO_REPRESENTANTE NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD DESCONTO_ABATIMENTO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD VALOR_MULTA NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD DIAS_PROTESTO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD QR_CODE_ID_TX VARCHAR2(35)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD QR_CODE_ID_LOCATION VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD QR_CODE_LOCATION VARCHAR2(200)"),
        // 'PB' slips registered through the slip service.
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD TIPO_REMESSA VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER ADD SEQUENCIAL_NOTA_SAIDA NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TITULO_RECEBER_BOLETO (
            ID_TITULO_RECEBER_BOLETO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            NOME_ARQUIVO VARCHAR2(260),
            BOLETO_IMPRESSO BLOB,
            USUARIO_CRIACAO VARCHAR2(30),
            DATA_CRIACAO DATE,
            ORIGEM VARCHAR2(1),
            VALOR_BOLETO NUMBER(15,2),
            JUSTIFICATIVA VARCHAR2(500),
            PRIMARY KEY (ID_TITULO_RECEBER_BOLETO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_TITULO_RECEBER_BOLETO START WITH 1"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_PLUGBOLETO (
            ID_HISTORICO_PLUGBOLETO NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10),
            JSON CLOB,
            JSON_RETORNO CLOB,
            RESULTADO VARCHAR2(20),
            MENSAGEM VARCHAR2(4000),
            USUARIO VARCHAR2(30),
            DATA_HISTORICO DATE,
            PRIMARY KEY (ID_HISTORICO_PLUGBOLETO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_HISTORICO_PLUGBOLETO START WITH 1"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) VALUES (4, 341, '0810', 'AGENCIA CHAPECO')"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, NOME,
            SEQ_CONTA_CORRESPONDENTE, TIPO_REMESSA) VALUES (4, 4, '99001-7', 'COBRANCA 341', NULL, 'PB'))"),
        QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PB' WHERE SEQUENCIAL_CONTA_CORRENTE = 2"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO,
            SEQ_CONTA_CORRENTE_DEFAULT, CODIGO_REPRESENTANTE, DESCONTO_ABATIMENTO, VALOR_MULTA, DIAS_PROTESTO)
            VALUES (601, 1, 501, '91001/1', TRUNC(SYSDATE), TRUNC(SYSDATE) + 28, 1, 1234.50, 1234.50, '000123', 2, 12,
            0, 24.69, 5))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO,
            SEQ_CONTA_CORRENTE_DEFAULT, CODIGO_REPRESENTANTE, DESCONTO_ABATIMENTO, VALOR_MULTA, DIAS_PROTESTO)
            VALUES (602, 1, 501, '91001/2', TRUNC(SYSDATE), TRUNC(SYSDATE) + 56, 1, 1234.50, 1234.50, '000124', 2, 12,
            10.00, 24.69, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO,
            SEQ_CONTA_CORRENTE_DEFAULT, CODIGO_REPRESENTANTE, DESCONTO_ABATIMENTO, VALOR_MULTA, DIAS_PROTESTO)
            VALUES (603, 1, 501, '91002/1', TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, 1, 870.00, 870.00, '341000045', 4, 12,
            0, 17.40, 0))"),
    },
});

// One history row per attempt, as the slip client hands it over.
void InserirLog(ne::data::ServerCall& call)
{
    // Values travel as bind parameters, so quotes and line breaks inside the JSON or the message
    // cannot break the statement text. Each name created below must match a placeholder in the
    // INSERT. The names are local to this statement and differ from the P_ names callers see:
    // P_JSON_RETORNO, for instance, is bound as RETORNO.
    ne::data::Params params;
    // The title's sequential number passes as a float, which loses nothing here: the column holds
    // at most ten digits, and a double keeps whole numbers exact up to about fifteen.
    params.CreateParam(ne::data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(call.ArgFloat(0));
    // Bound as a memo because the column is a CLOB; the request is stored whole, whatever its
    // length, unlike the result and message below.
    params.CreateParam(ne::data::ftMemo, QStringLiteral("JSON")).SetAsString(call.ArgString(1));
    params.CreateParam(ne::data::ftMemo, QStringLiteral("RETORNO")).SetAsString(call.ArgString(2));
    // Cut to the 20 characters declared for RESULTADO, so a longer result is shortened instead of
    // making the insert fail and losing the record of the attempt. A 25-character result keeps its
    // first 20. If the column is widened, this limit has to change with it.
    params.CreateParam(ne::data::ftString, QStringLiteral("RESULTADO")).SetAsString(call.ArgString(3).left(20));
    // The same precaution for MENSAGEM, declared as VARCHAR2(4000): the start of a long error text
    // is kept and its tail dropped.
    params.CreateParam(ne::data::ftString, QStringLiteral("MENSAGEM")).SetAsString(call.ArgString(4).left(4000));
    // NEXTVAL gives every attempt its own key, so retrying title 601 three times leaves three rows
    // and overwrites none. The table puts no unique or foreign key on the title. USER and SYSDATE
    // are evaluated by the database, so the row carries the session's user and the server's clock,
    // not values sent by the caller. No commit is issued here.
    call.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, "
                                     "SEQUENCIAL_TITULO_RECEBER, JSON, JSON_RETORNO, RESULTADO, MENSAGEM, USUARIO, "
                                     "DATA_HISTORICO) VALUES (VORNA_FIN.SQ_HISTORICO_PLUGBOLETO.NEXTVAL, :TITULO, :JSON, "
                                     ":RETORNO, :RESULTADO, :MENSAGEM, USER, SYSDATE)"),
                      params);
}

// A namespace-scope constant, so its constructor runs during static initialization and no explicit
// call is needed to hand over the registration function.
const PackageRegistrar kPkgHistoricoPlugBoleto([](ne::data::ServerRegistry& registry) {
    // The order of this list is a contract with InserirLog, which fetches arguments by index: 0
    // the title, 1 the JSON sent, 2 the JSON returned, 3 the result, 4 the message. Swapping two
    // entries of the same type, such as the two memos, would store them in each other's columns
    // without a type mismatch to reveal it. All five are inputs, so the procedure hands nothing
    // back through its parameters.
    registry.AddProcedure(QStringLiteral("VORNA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG"), InserirLog,
                          {{QStringLiteral("P_SEQUENCIAL_TITULO_RECEBER"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_JSON"), ne::data::ftMemo, ne::data::ptInput},
                           {QStringLiteral("P_JSON_RETORNO"), ne::data::ftMemo, ne::data::ptInput},
                           {QStringLiteral("P_RESULTADO"), ne::data::ftString, ne::data::ptInput},
                           {QStringLiteral("P_MENSAGEM"), ne::data::ftString, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
