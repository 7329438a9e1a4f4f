// The demo NF-e of a cattle purchase from a rural producer: entry note
// 9000602 of company 1, issued today, takes in ten steers of Joao Pedro
// Weber from Fazenda Capao Alto (a rural property with a CNPJ of its own),
// refers to the producer's paper note of the property and to his electronic
// producer note among the entry's documents, and carries the animals'
// transit guide typed on it.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kCompraGadoTx2NfeDemo({
    QStringLiteral("VORNA_NFE"),
    995,
    {},
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA,
            SIMPLES_NACIONAL, CPF_CNPJ, RG_INSCRICAO, INDICADOR_IE, ENDERECO, NUMERO, BAIRRO, CIDADE, CODIGO_MUNICIPIO,
            UF, CEP, ID_PAIS) VALUES (9000613, 9000613, 'JOAO PEDRO WEBER', 'F', 1, 0, '52998224725', '9012345678', 1,
            'ESTRADA GERAL CAPAO ALTO', 'SN', 'INTERIOR', 'LAGES', '4209300', 'SC', '88500000', 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, INSCRICAO_PRODUTOR,
            CNPJ_PROPRIEDADE, ID_ENTIDADE, UF) VALUES (9000614, 'FAZENDA CAPAO ALTO', '254.100.777', '90006140000160',
            9000613, 'SC'))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, DATA_CRIACAO, DATA_SAIDA_ENTRADA, TIPO_DOCUMENTO,
            FINALIDADE_EMISSAO, NATUREZA_OPERACAO, DESTINO_OPERACAO, CONSUMIDOR_FINAL, ID_ENTIDADE_DEST, NOME_DEST,
            ORIGEM, ID_MODELO_DOCUMENTO_EFD, SEQUENCIAL_NOTA, BASE_ICMS, VALOR_ICMS, VALOR_PRODUTOS, VALOR_TOTAL,
            VALOR_PIS, VALOR_COFINS, UF_GTA, SERIE_GTA, NUMERO_GTA, CHAVE_ACESSO)
            VALUES (9000602, 1, 1, 'D', 1, 9602, '1', TRUNC(SYSDATE), SYSDATE, TRUNC(SYSDATE), 0, 1,
            'COMPRA DE GADO PARA ABATE', 1, 0, 9000613, 'JOAO PEDRO WEBER', 'ES', 55, 9000602, 0, 0, 30000.00,
            30000.00, 0, 0, 'SC', 'B', '420987', VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '11222333000181', 55, 1, 9602)))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, DESCRICAO,
            UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS)
            VALUES (90006021, 9000602, '9001', 'BOI GORDO', 'CB', 10, 3000, 30000.00, '040'))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.ITEM_NOTA_TRIBUTOS (ID_ITEM_NOTA, NCM, CFOP, CST_ICMS, CST_PIS,
            CST_COFINS, VALOR_TRIBUTOS) VALUES (90006021, '01022990', '1101', '040', '07', '07', 0))"),
        // The paper producer note of the property, and the producer's
        // electronic note typed among the entry's documents.
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL, SEQUENCIA, CODIGO_UF, DATA_EMISSAO,
            DOCUMENTO_PRODUTOR, MODELO, SERIE, NUMERO, ID_PROPRIEDADE_RURAL)
            VALUES (9000602, 1, 42, TRUNC(SYSDATE), '529.982.247-25', 4, '1', 310, 9000614))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA,
            TIPO, CHAVE_ACESSO) VALUES (9000602, 9000602, 'P',
            VORNA.PKG_DEMO.CHAVE_ACESSO(42, 1, '90006140000160', 55, 1, 311)))"),
    },
});

} // namespace
} // namespace ne::server
