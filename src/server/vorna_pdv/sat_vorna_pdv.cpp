// The point of sale's schema as the CF-e SAT roads and the emission-type
// switch read it: the SAT columns of a point of sale (address, port, series,
// version, signature, document model), its integration mode and emission
// type with the contingency's date and reason, the answers' field delimiter
// of the company, the software house's CNPJ, and the log of emission-type
// changes with its sequence. Demo: point of sale 8401 of company 1 talks to
// its SAT manager and has coupon 8401 in typing; points of sale 8401 to 8403
// are active and online.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"
#include "platform/data/types.h"

namespace ne::server {
namespace {

const SchemaRegistrar kSatVornaPdv({
    QStringLiteral("VORNA_PDV"),
    956,
    {
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD SAT_IP VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD SAT_PORTA VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD SAT_SERIE VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD SAT_VERSAO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD SAT_SIGN_AC VARCHAR2(400)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD SAT_ID_MODELO_DOCUMENTO NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD MODO_INTEGRACAO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD TIPO_EMISSAO NUMBER(2)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD CONTINGENCIA_DATA DATE"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PDV ADD ATIVO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_PDV.PARAMETROS ADD SAT_DELIMITADOR VARCHAR2(5)"),
        QStringLiteral("CREATE TABLE VORNA_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA NUMBER(4) PRIMARY KEY, "
                       "CNPJ_SOFTWARE_HOUSE VARCHAR2(14))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.PDV_LOG_TIPO_EMISSAO (
            ID_PDV_LOG_TIPO_EMISSAO NUMBER(12) PRIMARY KEY, SEQUENCIAL_PDV NUMBER(6), DATA DATE,
            MOTIVO VARCHAR2(256), TIPO_EMISSAO NUMBER(2), USUARIO VARCHAR2(30), ID_USUARIO NUMBER(10),
            CONTINGENCIA_FORMA VARCHAR2(30)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_PDV.SQ_PDV_LOG_TIPO_EMISSAO START WITH 1"),
    },
    {},
    {
        // The SAT manager of the demo listens beside the company's manager.
        QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET SAT_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("INSERT INTO VORNA_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, CNPJ_SOFTWARE_HOUSE) "
                       "VALUES (1, '84848484000108')"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, NFCE_IMPRESSORA, FORMA_IMPRESSAO,
            SERIE_NOTA, SAT_IP, SAT_PORTA, SAT_SERIE, SAT_VERSAO, SAT_SIGN_AC, SAT_ID_MODELO_DOCUMENTO,
            MODO_INTEGRACAO, TIPO_EMISSAO, ATIVO)
            VALUES (1, 8401, 'Caixa SAT', 'E', '1', '127.0.0.1', '18484', '84', '0.07',
            'SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT', 59, 'ONLINE', 1, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, FORMA_IMPRESSAO, SERIE_NOTA,
            MODO_INTEGRACAO, TIPO_EMISSAO, ATIVO) VALUES (1, 8402, 'E', '1', 'ONLINE', 1, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, FORMA_IMPRESSAO, SERIE_NOTA,
            MODO_INTEGRACAO, TIPO_EMISSAO, ATIVO) VALUES (1, 8403, 'E', '1', 'ONLINE', 1, 1))"),
        // A coupon of the SAT point of sale in typing: one picanha item
        // (ICMS 17 %), paid in cash.
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, NUMERO_CUPOM,
            SERIE, CODIGO_MODELO_DOCUMENTO, DATA_EMISSAO, TIPO_EMISSAO_NFCE, CPF, TIPO_NOTA, CRIACAO_USER,
            CRIACAO_DATA, CODIGO_OPERADOR, VALOR_TROCO)
            VALUES (8401, 1, 8401, 'D', 8401, '1', '59', SYSDATE, 1, '00000000000', 'CFE', 'CAIXA1', SYSDATE, 8201,
            0.12))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, SEQUENCIAL_PRODUTO,
            CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL, VALOR_DESCONTO,
            VALOR_DESCONTO_VENDA, VALOR_ACRESCIMO, VALOR_ACRESCIMO_VENDA, ICMS_CST, ORIGEM, ICMS_BASE_CALCULO,
            ICMS_ALIQUOTA, ICMS_VALOR, PIS_CST, PIS_BASE_CALCULO, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST,
            COFINS_BASE_CALCULO, COFINS_ALIQUOTA, COFINS_VALOR, VALOR_APROXIMADO_TRIBUTOS)
            VALUES (84011, 8401, 1, 8201, '5102', 1.25, 79.9, 99.88, 99.88, 0, 0, 0, 0, '000', 0, 99.88, 17, 16.98,
            '01', 99.88, 1.65, 1.65, '01', 99.88, 7.6, 7.59, 28.10))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO,
            ORIGEM, VALOR, RECEBIMENTO_ENVIADO) VALUES (84011, 8401, 8201, 'M', 99.88, 1))"),
    },
});

const PackageRegistrar kSatPackages([](ne::data::ServerRegistry& registry) {
    // The contingency's date as the point of sale writes it: the text
    // "DD/MM/YYYY HH24:MI:SS" into the column's date.
    registry.AddMacro(QStringLiteral("VORNA_PDV.FORMAT_DATE_PDV"),
                      QStringLiteral("TO_DATE(($1), 'DD/MM/YYYY HH24:MI:SS')"), ne::data::ftDateTime);
});

} // namespace
} // namespace ne::server
