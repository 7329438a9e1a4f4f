// What the e-document manager windows read beside the note: who the note
// goes to and its value, where it came from, the cancellation protocol, the
// company's contingency (EPEC) control, how many days ahead the certificate
// warning comes, the manager's printers and whether FS-DA may be used; the
// view that says which notes a window may list; the user's printing
// preference; the billing-day control of the load lists.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// The demo of the manager windows: company 1 through the fiscal components,
// company 2 through the manager server with its EPEC control on and three
// notes sent in EPEC still waiting; a load list of 60 notes in typing to
// the demo's supermarket customer; a
// cattle purchase order whose slaughter day is closed in SIGSIF; an
// imported invoice of an NF-e addressed to the company.
std::vector<QString> DemoJanelasEdoc()
{
    std::vector<QString> demo{
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = 'http://127.0.0.1', "
                       "EDOC_PORTA = '8090', EDOC_GRUPO = 'DEMO', EDOC_USUARIO = 'demo', EDOC_DELIMITADOR = '|', "
                       "EDOC_MOTIVOS_CONTINGENCIA = 'Queda do serviço da SEFAZ;Sem acesso à internet', "
                       "ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 15 WHERE CODIGO_EMPRESA = 2"),
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET EDOC_MOTIVOS_CONTINGENCIA = 'Queda do serviço da SEFAZ;"
                       "Sem acesso à internet' WHERE CODIGO_EMPRESA = 1"),
    };
    for (int i = 1; i <= 3; ++i)
        demo.push_back(QStringLiteral(
            "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
            "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, DATA_EMISSAO, DATA_CRIACAO, CHAVE_ACESSO) "
            "VALUES (%1, 2, 1, 'P', 4, %2, '1', 1, 'CASA DE CARNES DEMO', 2350.00, TRUNC(SYSDATE), SYSDATE, "
            "VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '11222333000262', 55, 1, %2))")
                           .arg(9000100 + i)
                           .arg(8100 + i));
    for (int i = 1; i <= 60; ++i) {
        demo.push_back(QStringLiteral(
            "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
            "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, NOME_DEST, VALOR_TOTAL, DATA_EMISSAO, "
            "DATA_CRIACAO, DATA_SAIDA_ENTRADA) VALUES (%1, 1, 1, 'D', 1, %2, '1', 1, 9000511, 'MERCADO BOA CARNE LTDA', %3, "
            "TRUNC(SYSDATE), SYSDATE, TRUNC(SYSDATE))")
                           .arg(9000200 + i)
                           .arg(8200 + i)
                           .arg(150.0 + 10 * i, 0, 'f', 2));
        demo.push_back(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                      "NOTA_SAIDA, SERIE, SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES "
                                      "(%1, 1, %2, '1', 9060, 'D', %3)")
                           .arg(9000200 + i)
                           .arg(8200 + i)
                           .arg(9000200 + i));
    }
    demo.insert(demo.end(), {
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, ORIGEM, "
                       "SEQUENCIAL_NOTA, DATA_EMISSAO, DATA_CRIACAO) VALUES (9000301, 1, 1, 'A', 1, 8301, '1', 0, "
                       "'PRODUTOR DEMO', 48200.00, 'FE', 9000301, TRUNC(SYSDATE) - 3, SYSDATE)"),
        QStringLiteral("INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, DATA_ACERTO) "
                       "VALUES (9000301, 9000301, TRUNC(SYSDATE) - 3)"),
        QStringLiteral("INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) "
                       "VALUES (9000301, 9000301)"),
        QStringLiteral("INSERT INTO VORNA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA) VALUES (9000301, TRUNC(SYSDATE) - 4)"),
        QStringLiteral("INSERT INTO VORNA_PEC.ACERTO_LOTE (ID_ACERTO, ID_LOTE_ABATE) VALUES (9000301, 9000301)"),
        QStringLiteral("INSERT INTO VORNA_PCP.SIGSIF_APURACAO_ABATE (ID_SIGSIF_APURACAO_ABATE, DATA_ABATE, "
                       "FECHAMENTO_DATA, SITUACAO) VALUES (9000301, TRUNC(SYSDATE) - 4, TRUNC(SYSDATE) - 2, 'F')"),
        QStringLiteral("INSERT INTO VORNA_PCP.SIGSIF_APURACAO_ABATE_LOTE (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) "
                       "VALUES (9000301, 9000301)"),
        // The own NF-e of the return invoice 700 (customer 501) carries the
        // header the manager shows, as the invoice has it.
        QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 700, SERIE = '1', TIPO_DOCUMENTO = 0, "
                       "ID_ENTIDADE_DEST = (SELECT C.ID_ENTIDADE FROM VORNA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = 501), "
                       "NOME_DEST = (SELECT C.RAZAO_SOCIAL FROM VORNA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = 501), "
                       "DATA_EMISSAO = TRUNC(SYSDATE) - 6, VALOR_TOTAL = 1290.00 WHERE ID_NOTA_FISCAL = 1"),
        // The imported invoice four months old now carries the id of the
        // NF-e addressed to the company: the eDoc button shows its DF-e.
        QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 9000401 WHERE SEQUENCIAL_NOTA_ENTRADA = 11 "
                       "AND ID_NOTA_FISCAL IS NULL"),
    });
    return demo;
}

const SchemaRegistrar kJanelasEdocVornaNfe({
    QStringLiteral("VORNA_NFE"),
    240,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ID_ENTIDADE_DEST NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NOME_DEST VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_EMISSAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ORIGEM VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD SEQUENCIAL_NOTA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ESPECIE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD MODELO VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NUMERO_PROTOCOLO_CANCELAMENTO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_CANCELAMENTO DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD USUARIO_CANCELAMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_SAIDA_ENTRADA DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD ATIVA_CONTROLE_EPEC NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD CONTROLE_EPEC_INTERVALO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD QTD_DIAS_NOTIFICACAO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD IMPRESSORAS_EDOC VARCHAR2(500)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD PERMITE_CONTIGENCIA_FSDA NUMBER(1)"),
        // A note is listed by a manager window only when its view row says
        // so (outside the installations of country 5860).
        QStringLiteral("CREATE VIEW VORNA_NFE.VW_NFE2 AS SELECT N.ID_NOTA_FISCAL, E.CGC CNPJ_EMIT, "
                       "1 VISUALIZAR FROM VORNA_NFE.NOTA_FISCAL N "
                       "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
        // The manager's lists find an exit note by its NF-e and a load
        // list's notes by the load list.
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NOTA_SAIDA_ID_NOTA_FISCAL ON VORNA_MAT.NOTA_SAIDA (ID_NOTA_FISCAL)"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NOTA_SAIDA_ROMANEIO ON VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_ROMANEIO)"),
        QStringLiteral(R"(CREATE TABLE VORNA.USUARIO_PREFERENCIAS (
            ID_USUARIO_PREFERENCIAS NUMBER(10) NOT NULL,
            UTILIZA_IMPRESSAO_EDOC NUMBER(1),
            IMPRESSORA VARCHAR2(200),
            ID_ENTIDADE NUMBER(10),
            PRIMARY KEY (ID_USUARIO_PREFERENCIAS)))"),
        QStringLiteral("CREATE SEQUENCE VORNA.SQ_USUARIO_PREFERENCIAS START WITH 1"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CONTROLE_DATA_FATURAMENTO (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            DATA_FATURAMENTO DATE NOT NULL,
            SITUACAO VARCHAR2(1),
            PRIMARY KEY (CODIGO_EMPRESA, DATA_FATURAMENTO)))"),
    },
    {
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 0, CONTROLE_EPEC_INTERVALO = 0, "
                       "QTD_DIAS_NOTIFICACAO = 50"),
        // An own NF-e in D is still being typed and one in G was denied
        // (as SEFAZ's denial stores it); P is on its way through SEFAZ.
        QStringLiteral("UPDATE VORNA_NFE.SITUACAO_DOCUMENTO SET DESCRICAO = 'DIGITAÇÃO' WHERE TIPO = 'NF' "
                       "AND SITUACAO = 'D'"),
        QStringLiteral("UPDATE VORNA_NFE.SITUACAO_DOCUMENTO SET DESCRICAO = 'DENEGADA' WHERE TIPO = 'NF' "
                       "AND SITUACAO = 'G'"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) SELECT 'NF', 'P', "
                       "'PROCESSAMENTO' FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORNA_NFE.SITUACAO_DOCUMENTO S "
                       "WHERE S.TIPO = 'NF' AND S.SITUACAO = 'P')"),
    },
    DemoJanelasEdoc(),
});

} // namespace
} // namespace ne::server
