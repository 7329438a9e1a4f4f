// System schema: configuration, the companies a session may see, the IN-list
// work table and the audit log (the host's session hand-over table is in
// vorna_session.cpp).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kVorna({
    QStringLiteral("VORNA"),
    0,
    {
        // The single-row system configuration read through LeConfiguracao.
        QStringLiteral(R"(CREATE TABLE VORNA.CONFIG_VORNA (
            ID_CONFIG NUMBER(1) NOT NULL,
            ATIVA_NOTA_ENTRADA_UNIFICADA NUMBER(1),
            CALCULO_FATURAMENTO VARCHAR2(20),
            CODIGO_PAIS_EMPRESA NUMBER(5),
            APROVACAO_PAGAMENTO NUMBER(1),
            GERAR_ITEM_ENTRADA NUMBER(1),
            MOEDA_NACIONAL NUMBER(4),
            MOEDA_ESTRANGEIRA1 NUMBER(4),
            PLANO_CONTAS_UNIFICADO NUMBER(1),
            UTILIZA_ACADEMICO NUMBER(1),
            UTILIZA_REPLICACAO_DADOS NUMBER(1),
            VALIDAR_CNPJ_CPF NUMBER(1),
            ATIVA_LOG_AUDITORIA NUMBER(1),
            INICIO_IMPOSTO_ENTRADA_AUTO DATE,
            DATA_SISTEMA_CUSTO_NE DATE,
            PRIMARY KEY (ID_CONFIG)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.EMPRESAS_PERMITIDAS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        // VORNA.CLAUSULA_IN, the long IN-lists, is each connection's own:
        // vorna_session.cpp.
        QStringLiteral(R"(CREATE TABLE VORNA.PARAMETERS (
            NAME VARCHAR2(100) NOT NULL,
            VALUE VARCHAR2(4000)))"),
        QStringLiteral(R"(CREATE TABLE VORNA.LOG_VORNA (
            USUARIO VARCHAR2(30),
            DATA DATE,
            FORM VARCHAR2(100),
            ACTION VARCHAR2(100),
            OBSERVACAO VARCHAR2(4000)))"),
    },
    {
        QStringLiteral(R"(INSERT INTO VORNA.CONFIG_VORNA (ID_CONFIG, ATIVA_NOTA_ENTRADA_UNIFICADA,
            CALCULO_FATURAMENTO, CODIGO_PAIS_EMPRESA, APROVACAO_PAGAMENTO, GERAR_ITEM_ENTRADA,
            MOEDA_NACIONAL, MOEDA_ESTRANGEIRA1, PLANO_CONTAS_UNIFICADO, UTILIZA_ACADEMICO,
            UTILIZA_REPLICACAO_DADOS, VALIDAR_CNPJ_CPF, ATIVA_LOG_AUDITORIA)
            VALUES (1, 1, 'N', 1058, 0, 1, 1, 2, 0, 0, 0, 1, 1))"),
        QStringLiteral("INSERT INTO VORNA.PARAMETERS (NAME, VALUE) VALUES ('vorna demonstração', 'stand-in')"),
    },
    {},
});

} // namespace
} // namespace ne::server
