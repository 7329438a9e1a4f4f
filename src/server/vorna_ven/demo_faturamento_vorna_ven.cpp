// Demo rows for the financing steps around the invoicing of a load list:
// a customer whose credit Supplier Pay analyses, with an order on load list
// 8800 financed there and its NF-e authorised in FS-DA contingency, which the
// Supplier Pay steps after a send or a resolve invoice and bill; and load
// list 8801, whose carcass order item left as batches of a cut and whose note
// is still being typed, so undoing its invoicing tells the webhooks API the
// products go back.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDemoFaturamentoVornaVen({
    QStringLiteral("VORNA_VEN"),
    1010,
    {},
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTAZIA, CGC, UF, CEP,
            ENDERECO, NUMERO, BAIRRO, CIDADE, ORGAO_PUBLICO, CONSUMIDOR_FINAL, FORMA_ANALISE_CREDITO)
            VALUES (8800, 'Frigorífico Campo Largo Distribuidora Ltda', 'Campo Largo', '88.008.700/0001-73', 'SC',
            '88301-000', 'Rua Hercílio Luz', '310', 'Centro', 'Itajaí', 0, 0, 2))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA,
            CODIGO_EMPRESA, CODIGO_MOTORISTA, OBSERVACOES)
            VALUES (8800, TRUNC(SYSDATE), 'QJU8S80', 'SC', 1, 7101, 'Pedido financiado pela Supplier Pay'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO,
            ID_ESPECIE_COBRANCA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_REPRESENTANTE, SITUACAO,
            SUPPLIER_CODIGO_TRANSACAO)
            VALUES (8800, 1, 8800, TRUNC(SYSDATE) - 1, 1, 8800, 1, 1, 'A', 'SP-DEMO-8800'))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, NOME_DEST, DATA_EMISSAO,
            DATA_CRIACAO, VALOR_TOTAL)
            VALUES (8800, 1, 1, 'A', 5, 8800, '1', 1, 8800, 'Frigorífico Campo Largo Distribuidora Ltda',
            TRUNC(SYSDATE), SYSDATE, 3180.40))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, VALOR_TOTAL, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO)
            VALUES (8800, 1, 8800, '1', 'NFE', 8800, 'I', TRUNC(SYSDATE), 3180.40, 8800, 8800))"),
        // The carcass the order sold and the cut its batches left as.
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) "
                       "VALUES (8800, 'CARCAÇA BOVINA RESFRIADA', 4)"),
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) "
                       "VALUES (8801, 'CONTRAFILÉ BOVINO RESFRIADO', 4)"),
        QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) "
                       "VALUES (8800, 8800, '8800', 'CARCAÇA BOVINA RESFRIADA')"),
        QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) "
                       "VALUES (8801, 8801, '8801', 'CONTRAFILÉ BOVINO RESFRIADO')"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTA_CORRENTE_PRODUTO (SEQ_CONTA_CORRENTE, SEQUENCIAL_PRODUTO) "
                       "VALUES (8800, 8800)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA,
            CODIGO_EMPRESA, CODIGO_MOTORISTA, OBSERVACOES)
            VALUES (8801, TRUNC(SYSDATE), 'QJU8S81', 'SC', 1, 7101, 'Carcaça expedida como contrafilé'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO,
            DATA_EMISSAO, ID_ESPECIE_COBRANCA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_REPRESENTANTE,
            SITUACAO)
            VALUES (8801, 1, 7101, TRUNC(SYSDATE) - 1, TRUNC(SYSDATE), 1, 8801, 1, 1, 'A'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO,
            QUANTIDADE, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (8801, 8801, 8800, 1, 8800))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO,
            SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (8801, 8801, 8801, 3, 24.6))"),
        // Its note still being typed, so the load-list tab can undo it.
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, DATA_CRIACAO)
            VALUES (8801, 1, 1, 'D', 1, 8801, '1', 1, 'Supermercados Vale Verde Ltda', SYSDATE))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO)
            VALUES (8801, 1, 8801, '1', 'NFE', 7101, 'I', 8801, 8801, 8801))"),
    },
    {},
});

} // namespace
} // namespace ne::server
