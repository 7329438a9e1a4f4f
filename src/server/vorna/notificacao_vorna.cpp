// The notification queue of the enterprise application: e-mails waiting to be
// sent (ENVIADO 0) with their attached files, the processes that queue them
// with their default sender, and the ready-made subjects and messages of each
// process. Delivery is the server's work; modules only queue.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// The two sequences carry their table's name after SQ_ and feed its ID_ column;
// ContinueSequencesAboveDemoKeys relies on that pattern to lift them above demo keys. Tables
// without a sequence get explicit keys. The processes are seed rows, present in every build, while
// the ready-made texts come with the demo and point to processes 1 and 2, so those ids must stay
// in step. No foreign key guards these links or the one from attachment to notification. An
// attachment must have a file name, but its content may be null. The names in angle brackets are
// stored as plain text.
const SchemaRegistrar kNotificacao({
    QStringLiteral("VORNA"),
    1,
    {
        QStringLiteral(R"(CREATE TABLE VORNA.PROCESSO_NOTIFICACAO (
            ID_PROCESSO_NOTIFICACAO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            REMETENTE_DEFAULT VARCHAR2(200),
            PRIMARY KEY (ID_PROCESSO_NOTIFICACAO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.AUTO_TEXTO (
            ID_AUTO_TEXTO NUMBER(10) NOT NULL,
            ASSUNTO VARCHAR2(200),
            MENSAGEM VARCHAR2(4000),
            ID_PROCESSO_NOTIFICACAO NUMBER(10),
            PRIMARY KEY (ID_AUTO_TEXTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.NOTIFICACAO (
            ID_NOTIFICACAO NUMBER(10) NOT NULL,
            ID_PROCESSO_NOTIFICACAO NUMBER(10),
            DATA_CRIACAO DATE,
            USUARIO_CRIACAO VARCHAR2(30),
            TIPO VARCHAR2(1),
            REMETENTE VARCHAR2(200),
            DESTINATARIO VARCHAR2(4000),
            ASSUNTO VARCHAR2(200),
            MENSAGEM VARCHAR2(4000),
            ENVIADO NUMBER(1),
            TABELA VARCHAR2(60),
            CHAVE VARCHAR2(60),
            CODIGO_EMPRESA NUMBER(4),
            PRIMARY KEY (ID_NOTIFICACAO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA.SQ_NOTIFICACAO START WITH 1"),
        QStringLiteral(R"(CREATE TABLE VORNA.NOTIFICACAO_ANEXO (
            ID_NOTIFICACAO_ANEXO NUMBER(10) NOT NULL,
            ID_NOTIFICACAO NUMBER(10) NOT NULL,
            ANEXO BLOB,
            NOME_ARQUIVO VARCHAR2(200) NOT NULL,
            PRIMARY KEY (ID_NOTIFICACAO_ANEXO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA.SQ_NOTIFICACAO_ANEXO START WITH 1"),
    },
    {
        QStringLiteral("INSERT INTO VORNA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) VALUES (1, 'Cobrança', 'financeiro@quorvane.com.br')"),
        QStringLiteral("INSERT INTO VORNA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) VALUES (2, 'Compras', 'compras@quorvane.com.br')"),
    },
    {
        QStringLiteral(R"(INSERT INTO VORNA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO)
            VALUES (1, 'Boleto <TITULO_NUMERO_NOTA>', 'Prezado <CLIENTE_RAZAO_SOCIAL>, segue o boleto com vencimento em <TITULO_DATA_VENCIMENTO>. Anexos: <LISTA_ANEXO>', 1))"),
        QStringLiteral(R"(INSERT INTO VORNA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO)
            VALUES (2, 'Pedido de compra', 'Prezado fornecedor, segue o pedido de compra.', 2))"),
    },
});

} // namespace
} // namespace ne::server
