// The sales-commission closings of agents that an incoming invoice of a
// commission category pays, the commission kinds of the entities' closings
// (whether a closing makes a payable of its own), and the contract an
// instalment payable belongs to, and the head office of a branch client.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocumentsVornaFin({
    QStringLiteral("VORNA_FIN"),
    100,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.REPRESENTANTE (
            CODIGO_REPRESENTANTE NUMBER(10) NOT NULL,
            NOME_FANTASIA VARCHAR2(60),
            ID_ENTIDADE NUMBER(10),
            PRIMARY KEY (CODIGO_REPRESENTANTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CONTA_CORRENTE_AGENTE (
            ID_CONTA_CORRENTE_AGENTE NUMBER(10) NOT NULL,
            CODIGO_REPRESENTANTE NUMBER(10),
            DATA_CRIACAO DATE,
            VALOR NUMBER(15,2),
            ID_HISTORICO_CALCULO_COMISSAO NUMBER(10),
            PRIMARY KEY (ID_CONTA_CORRENTE_AGENTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ESPECIE_COMISSAO (
            ID_ESPECIE_COMISSAO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            GERAR_TITULO NUMBER(1),
            PRIMARY KEY (ID_ESPECIE_COMISSAO)))"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD ID_CONTRATO NUMBER(10)"),
        // A branch client names its head office's CNPJ; a return invoice of
        // the head office takes in its branches' bulletins too.
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD CGC_MATRIZ VARCHAR2(18)"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_COMISSAO (ID_ESPECIE_COMISSAO, DESCRICAO, GERAR_TITULO) "
                       "VALUES (1, 'COMISSÃO PAGA POR NOTA', 0)"),
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_COMISSAO (ID_ESPECIE_COMISSAO, DESCRICAO, GERAR_TITULO) "
                       "VALUES (2, 'COMISSÃO COM TÍTULO PRÓPRIO', 1)"),
        QStringLiteral("INSERT INTO VORNA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME_FANTASIA, ID_ENTIDADE) "
                       "VALUES (1, 'Embalagens Sul', 102)"),
        QStringLiteral("INSERT INTO VORNA_FIN.CONTA_CORRENTE_AGENTE (ID_CONTA_CORRENTE_AGENTE, CODIGO_REPRESENTANTE, "
                       "DATA_CRIACAO, VALOR, ID_HISTORICO_CALCULO_COMISSAO) VALUES (501, 1, TRUNC(SYSDATE) - 10, 820.50, 1)"),
    },
});

} // namespace
} // namespace ne::server
