// What the traceability export reads and writes: the company's settings of
// the traceability service (credentials among them, read per export), the
// clients that take part, the products' EAN codes, the produced boxes of the
// entry batches with their shipped box row and pallet, and the XML stored
// per load list and per order.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kSafeTraceVornaVen({
    QStringLiteral("VORNA_VEN"),
    450,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD INTEGRA_SAFE_TRACE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD URL_SAFE_TRACE VARCHAR2(500)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD USUARIO_SAFE_TRACE VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SENHA_SAFE_TRACE VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD DESTINATARIO_SAFE_TRACE VARCHAR2(500)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_AUTO_TEXTO_SAFE_TRACE NUMBER(10)"),
        // The service's SOAP namespace, as its contract names it.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD NAMESPACE_SAFE_TRACE VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD ATIVO_SAFE_TRACE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD CODIGO_BARRA VARCHAR2(20)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PRODUTO_EAN (
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            PADRAO VARCHAR2(2) NOT NULL,
            EAN VARCHAR2(20),
            PRIMARY KEY (SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, PADRAO)))"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD ID_ITEM_PEDIDO_LOTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD NUMERO_CAIXA NUMBER(12)"),
        QStringLiteral("ALTER TABLE VORNA_PCP.LOTE_ENTRADA ADD ID_PALLET_EXPEDICAO NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.SAFETRACE (
            ID_SAFETRACE NUMBER(10) NOT NULL,
            SEQUENCIAL_ROMANEIO NUMBER(10) NOT NULL,
            XML_REMESSA CLOB,
            DATA_GERACAO DATE,
            USUARIO_GERACAO VARCHAR2(30),
            SITUACAO VARCHAR2(1),
            ENVIADO_MANUAL NUMBER(1),
            DATA_ENVIO DATE,
            USUARIO_ENVIO VARCHAR2(30),
            PRIMARY KEY (ID_SAFETRACE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_SAFETRACE START WITH 1"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.SAFETRACE_PEDIDO (
            ID_SAFETRACE_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            XML_REMESSA CLOB,
            DATA_GERACAO DATE,
            USUARIO_GERACAO VARCHAR2(30),
            SITUACAO VARCHAR2(1),
            ENVIADO_MANUAL NUMBER(1),
            PRIMARY KEY (ID_SAFETRACE_PEDIDO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_SAFETRACE_PEDIDO START WITH 1"),
    },
    {},
    {
        // Company 2 exports its load lists to the traceability service; the
        // service's password is the installation's to enter, so the demo
        // export stops at the settings check until it is set.
        QStringLiteral("INSERT INTO VORNA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                       "VALUES (4801, 'RASTREABILIDADE', 'expedicao@frigorifico.example')"),
        QStringLiteral(R"(INSERT INTO VORNA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO)
            VALUES (4801, 'Rastreabilidade: falha no envio',
            'O XML de rastreabilidade do romaneio <SEQUENCIAL_ROMANEIO> não foi aceito. Resposta do serviço: ', 4801))"),
        QStringLiteral(R"(UPDATE VORNA_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 1,
            URL_SAFE_TRACE = 'https://rastreabilidade.example.invalid/LeitorCarnesWS',
            USUARIO_SAFE_TRACE = 'empresa2', DESTINATARIO_SAFE_TRACE = 'qualidade@frigorifico.example',
            ID_AUTO_TEXTO_SAFE_TRACE = 4801, NAMESPACE_SAFE_TRACE = 'http://ws.rastreabilidade.example/'
            WHERE CODIGO_EMPRESA = 2)"),
    },
});

} // namespace
} // namespace ne::server
