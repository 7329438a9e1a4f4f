// What the cancellation and the voiding of CT-e keep: the cancellation's
// protocol, justification, user, date and event XML on the CT-e; the CT-e
// categories (typed by hand, issued outside the system); the receivable
// titles of a CT-e and what was received of them; the voided number ranges
// of the carriers that issue CT-e. And the demo's CT-e of company 1 for the
// cancellation: authorised (series 1, numbers 7701 to 7705), one carried by
// an MDF-e in force, one whose title was received, one issued outside the
// system; and one in processing (7706).
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

std::vector<QString> DdlCancelamentoCTe()
{
    return {
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD JUSTIFICATIVA_CANCELAMENTO VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD DATA_CANCELAMENTO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD USUARIO_CANCELAMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD XML_CANCELAMENTO CLOB"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD NUMERO_PROTOCOLO_CANCELAMENTO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD ID_CATEGORIA_CTE NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CATEGORIA_CTE (
            ID_CATEGORIA_CTE NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            DOCUMENTO_MANUAL NUMBER(1),
            DOCUMENTO_EMITIDO_FORA_SISTEMA NUMBER(1),
            PRIMARY KEY (ID_CATEGORIA_CTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_TITULO_RECEBER (
            ID_CTE_TITULO_RECEBER NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_CTE_TITULO_RECEBER)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_INUTILIZACAO (
            ID_CTE_INUTILIZACAO NUMBER(10) NOT NULL,
            SERIE VARCHAR2(3),
            NUMERO_INICIAL NUMBER(10),
            NUMERO_FINAL NUMBER(10),
            DATA_CRIACAO DATE,
            USUARIO_CRIACAO VARCHAR2(30),
            MOTIVO VARCHAR2(255),
            CODIGO_EMPRESA NUMBER(4),
            NUMERO_PROTOCOLO VARCHAR2(20),
            ID_ENTIDADE_EMIT NUMBER(10),
            PRIMARY KEY (ID_CTE_INUTILIZACAO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_CTE_INUTILIZACAO START WITH 1"),
        // The carriers of the company that issue CT-e.
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD GERAR_CONHECIMENTO_TRANSPORTE NUMBER(1)"),
    };
}

QString InsereCTeCancelamento(int id, const char* situacao)
{
    return QStringLiteral(
               "INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, CHAVE_ACESSO, "
               "DATA_EMISSAO, VALOR_TOTAL_SERVICO, VALOR_TOTAL_CARGA, SITUACAO, FORMA_EMISSAO, TIPO_CTE, "
               "TOMADOR_PAPEL, REMETENTE_ID_ENTIDADE, DESTINATARIO_ID_ENTIDADE, VERSAO_MODAL, FECHADO, "
               "NUMERO_PROTOCOLO, DATA_AUTORIZACAO, ID_CATEGORIA_CTE) VALUES (%1, 1, %1, '1', 'CTE', "
               "VORNA.PKG_DEMO.CHAVE_ACESSO(42, 1, '11222333000181', 57, 1, %1), TRUNC(SYSDATE) - 1, 1850.00, "
               "96000.00, '%2', 1, 0, 0, 7601, 7602, '4.00', 1, '34226000000%1', TRUNC(SYSDATE) - 1, 7701)")
        .arg(id)
        .arg(QLatin1String(situacao));
}

std::vector<QString> DemoCancelamentoCTe()
{
    std::vector<QString> demo = {
        QStringLiteral("INSERT INTO VORNA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
                       "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (7701, 'FRETE PROPRIO', 0, 0)"),
        QStringLiteral("INSERT INTO VORNA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
                       "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (7702, 'EMITIDO NO PORTAL DA SEFAZ', 0, 1)"),
    };
    for (int id : {7701, 7702, 7703, 7704, 7705})
        demo.push_back(InsereCTeCancelamento(id, "A"));
    demo.push_back(InsereCTeCancelamento(7706, "P"));
    const char* const linhas[] = {
        // 7702 travels on a manifest SEFAZ authorised.
        "INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, NUMERO_MDFE, "
        "SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, DATA_EMISSAO, USUARIO_CRIACAO) VALUES "
        "(7702, 1, '58', '1', 7702, 'A', 'F', 1, TRUNC(SYSDATE), 'DEMO')",
        "INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_CTE) "
        "VALUES (7702, 7702, 1, 7702)",
        // 7703's freight was partly paid.
        "INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO, "
        "DATA_EMISSAO, DATA_VENCIMENTO, VALOR, VALOR_ABERTO) VALUES (7703, 1, 'CTE7703', TRUNC(SYSDATE) - 1, "
        "TRUNC(SYSDATE) + 29, 1850.00, 850.00)",
        "INSERT INTO VORNA_FIS.CTE_TITULO_RECEBER (ID_CTE_TITULO_RECEBER, ID_CTE, SEQUENCIAL_TITULO_RECEBER) "
        "VALUES (7703, 7703, 7703)",
        // 7704 was issued on the state's portal, not through the manager.
        "UPDATE VORNA_FIS.CTE SET ID_CATEGORIA_CTE = 7702 WHERE ID_CTE = 7704",
        // 7705's title is open: nothing received keeps it.
        "INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO, "
        "DATA_EMISSAO, DATA_VENCIMENTO, VALOR, VALOR_ABERTO) VALUES (7705, 1, 'CTE7705', TRUNC(SYSDATE) - 1, "
        "TRUNC(SYSDATE) + 29, 1850.00, 1850.00)",
        "INSERT INTO VORNA_FIS.CTE_TITULO_RECEBER (ID_CTE_TITULO_RECEBER, ID_CTE, SEQUENCIAL_TITULO_RECEBER) "
        "VALUES (7705, 7705, 7705)",
    };
    for (const char* linha : linhas)
        demo.push_back(QString::fromUtf8(linha));
    return demo;
}

// After the CT-e's emission columns and the MDF-e tables its demo uses.
const SchemaRegistrar kCteCancelamento({QStringLiteral("VORNA_FIS"), 996, DdlCancelamentoCTe(), {}, DemoCancelamentoCTe()});

const PackageRegistrar kPkgTituloRecebido([](ne::data::ServerRegistry& registry) {
    // What was received of a title, over all its settlements.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS"),
                      QStringLiteral("(SELECT NVL(TRVR.VALOR, 0) - NVL(TRVR.VALOR_ABERTO, TRVR.VALOR) "
                                     "FROM VORNA_FIN.TITULO_RECEBER TRVR WHERE TRVR.SEQUENCIAL_TITULO_RECEBER = ($1))"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
