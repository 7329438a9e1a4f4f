// The homologation of an account's bank slips: the enciphered key of the
// slip parameters the bank homologated, per account and collection species,
// the differences the last check of each account found, and one history row
// per key stored; a bank's own receipt layout for the COM slip component.
// Demo: the Sicredi account's row is still in homologation.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kBoletoHomologationVornaFin({
    QStringLiteral("VORNA_FIN"),
    196,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD ID_HOMOLOGACAO_BOLETO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD HOMOLOGADO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD CHAVE_BOLETO CLOB"),
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD DATA_CHAVE_BOLETO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD USUARIO_CHAVE_BOLETO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD VERSAO_CHAVE_BOLETO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.HOMOLOGACAO_BOLETO ADD ID_ESPECIE_COBRANCA NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (
            SEQUENCIAL_CONTA_CORRENTE NUMBER(10),
            ID_ESPECIE_COBRANCA NUMBER(10),
            SEQUENCIAL_TITULO_RECEBER NUMBER(10),
            CAMPO_ALTERADO VARCHAR2(100),
            VALOR_ANTIGO VARCHAR2(4000),
            VALOR_NOVO VARCHAR2(4000)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_HOMOLOGACAO (
            ID_HISTORICO_HOMOLOGACAO NUMBER(10) NOT NULL,
            SEQUENCIAL_CONTA_CORRENTE NUMBER(10),
            ID_ESPECIE_COBRANCA NUMBER(10),
            TIPO VARCHAR2(1),
            SEQUENCIAL_TITULO_RECEBER NUMBER(10),
            USUARIO VARCHAR2(30),
            DATA DATE,
            PRIMARY KEY (ID_HISTORICO_HOMOLOGACAO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_HISTORICO_HOMOLOGACAO START WITH 1"),
        // The account's check digit, which the divergence report shows.
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD DIGITO VARCHAR2(2)"),
        // A bank's own receipt layout for the COM slip component.
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD HTML_BOLETO_COBREBEMX CLOB"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIN.HOMOLOGACAO_BOLETO SET ID_HOMOLOGACAO_BOLETO = SEQUENCIAL_HOMOLOGACAO, "
                       "ID_ESPECIE_COBRANCA = 1"),
    },
});

} // namespace
} // namespace ne::server
