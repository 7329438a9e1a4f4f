// What the e-document manager windows read about a load list's deliveries
// and transport: orders that go out again as a redelivery and the delivery
// control that closes the first attempt, and the cargo manifests (MDF-e)
// issued for a load list or a trip.
//
// Demo: load list 9061 of company 1 carries three exit notes: one of an
// ordinary order and two of redeliveries whose first attempts are closed on
// this load list (listed, "Sim"), so that all three can be sent and the
// load list's MDF-e after them. A CT-e trip carries the first note and an
// MDF-e closes the load list.
#include "server/schema_script.h"

namespace ne::server {
namespace {

std::vector<QString> DemoEntregasEdoc()
{
    std::vector<QString> demo{
        // Driven by the monitored truck and driver of the head office, so
        // that its trip can be registered with the monitoring service.
        QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA, CODIGO_VEICULO, "
                       "PLACA_VEICULO, UF_PLACA, CODIGO_MOTORISTA, SEQUENCIAL_TRANSPORTADORA) "
                       "VALUES (9061, TRUNC(SYSDATE), 1, 541, 'RQW 2B34', 'SC', 541, 1)"),
    };
    for (int i = 1; i <= 3; ++i) {
        demo.push_back(QStringLiteral(
            "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
            "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, DATA_EMISSAO, DATA_CRIACAO, "
            "DATA_SAIDA_ENTRADA) VALUES (%1, 1, 1, 'D', 1, %2, '1', 1, 'ATACADO DEMO %3', %4, TRUNC(SYSDATE), "
            "SYSDATE, TRUNC(SYSDATE))")
                           .arg(9000500 + i)
                           .arg(8500 + i)
                           .arg(i)
                           .arg(900.0 + 100 * i, 0, 'f', 2));
        demo.push_back(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, DATA_PEDIDO, "
                                      "SEQUENCIAL_ROMANEIO, REENTREGA) VALUES (%1, 1, TRUNC(SYSDATE), 9061, %2)")
                           .arg(9000500 + i)
                           .arg(i == 1 ? 0 : 1));
        demo.push_back(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                      "NOTA_SAIDA, SERIE, SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL, "
                                      "SEQUENCIAL_PEDIDO) VALUES (%1, 1, %2, '1', 9061, 'D', %1, %1)")
                           .arg(9000500 + i)
                           .arg(8500 + i));
    }
    demo.insert(demo.end(), {
        QStringLiteral("INSERT INTO VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS (ID_CONTROLE_PEDIDO_ENTREGAS, "
                       "SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_ROMANEIO_REENTREGA, SITUACAO) "
                       "VALUES (9000502, 9000502, 9050, 9061, 'F')"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS (ID_CONTROLE_PEDIDO_ENTREGAS, "
                       "SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_ROMANEIO_REENTREGA, SITUACAO) "
                       "VALUES (9000503, 9000503, 9050, 9061, 'F')"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO) "
                       "VALUES (9000501, 'A', TRUNC(SYSDATE))"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, SITUACAO, "
                       "FORMA_EMISSAO, DATA_EMISSAO, VALOR_TOTAL_CARGA, VALOR_TOTAL_SERVICO, ID_CTE_VIAGEM) "
                       "VALUES (9000501, 1, 8551, '1', 'CTe', 'D', 1, TRUNC(SYSDATE), 1000.00, 180.00, 9000501)"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                       "SEQUENCIAL_NOTA_SAIDA) VALUES (9000501, 9000501, 9000501, 9000501)"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, "
                       "NUMERO_MDFE, SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, SEQUENCIAL_ROMANEIO, "
                       "DATA_EMISSAO, PLACA_VEICULO, TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_NFE) "
                       "VALUES (9000501, 1, '58', '1', 8561, 'D', 'F', 1, 9061, TRUNC(SYSDATE), 'RQW2B34', 2800.00, "
                       "2)"),
    });
    return demo;
}

const SchemaRegistrar kEntregasEdocVen({
    QStringLiteral("VORNA_VEN"),
    960,
    {
        // 1: the order goes out again after a failed delivery.
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD REENTREGA NUMBER(1)"),
        // An exit note sent on behalf of another order (a sale shipped to
        // the buyer's customer): that order is the one delivered.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD SEQ_PEDIDO_CONTA_ORDEM NUMBER(10)"),
        // A delivery attempt of an order; closed ('F') once the order was
        // put on the load list that delivers it again.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS (
            ID_CONTROLE_PEDIDO_ENTREGAS NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            SEQUENCIAL_ROMANEIO NUMBER(10),
            SEQUENCIAL_ROMANEIO_REENTREGA NUMBER(10),
            SITUACAO VARCHAR2(1),
            PRIMARY KEY (ID_CONTROLE_PEDIDO_ENTREGAS)))"),
        QStringLiteral("CREATE INDEX VORNA_VEN.IX_CONTROLE_PEDIDO_ENTREGAS_PED ON VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS "
                       "(SEQUENCIAL_PEDIDO)"),
    },
    {},
    {},
});

const SchemaRegistrar kEntregasEdocFis({
    QStringLiteral("VORNA_FIS"),
    960,
    {
        // A cargo manifest; SITUACAO_MDFE D typing, P processing, A
        // authorised, C cancelled, G denied, E closed; SITUACAO_FECHAMENTO
        // 'F' once its documents are gathered; FORMA_EMISSAO 1 normal, 2
        // contingency.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE (
            ID_MDFE NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            MODELO_CODIGO_DOCUMENTO VARCHAR2(2),
            SERIE VARCHAR2(3),
            NUMERO_MDFE NUMBER(10),
            SITUACAO_MDFE VARCHAR2(1),
            SITUACAO_FECHAMENTO VARCHAR2(1),
            FORMA_EMISSAO NUMBER(1),
            CHAVE_ACESSO VARCHAR2(44),
            EMITENTE_CNPJ VARCHAR2(18),
            SEQUENCIAL_ROMANEIO NUMBER(10),
            ID_CTE_VIAGEM NUMBER(10),
            DATA_EMISSAO DATE,
            PLACA_VEICULO VARCHAR2(10),
            TOTAL_VALOR_MERCADORIA_TRANSP NUMBER(15,2),
            TOTAL_QUANTIDADE_CTE NUMBER(6),
            TOTAL_QUANTIDADE_CT NUMBER(6),
            TOTAL_QUANTIDADE_NFE NUMBER(6),
            TOTAL_QUANTIDADE_NF NUMBER(6),
            USUARIO_CRIACAO VARCHAR2(30),
            PRIMARY KEY (ID_MDFE)))"),
        QStringLiteral("CREATE INDEX VORNA_FIS.IX_MDFE_ROMANEIO ON VORNA_FIS.MDFE (SEQUENCIAL_ROMANEIO)"),
    },
    {},
    DemoEntregasEdoc(),
});

} // namespace
} // namespace ne::server
