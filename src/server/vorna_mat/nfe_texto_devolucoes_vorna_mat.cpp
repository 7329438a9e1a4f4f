// What the NF-e text of returns reads and writes: the stored text of exit
// notes, the exit tax rows and their totals, the return record of an exit
// note that gives goods back to their supplier with its items, and the
// server functions of an exit note's nature of operation and ICMS totals;
// with a demo return of part of the supplies bought on entry note 9751.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kNfeTextoDevolucoesVornaMat({
    QStringLiteral("VORNA_MAT"),
    1100,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ARQUIVO_TEXTO_NFE (
            SEQUENCIAL_NOTA_SAIDA NUMBER(10) NOT NULL,
            NFE CLOB,
            DATA_CRIACAO DATE,
            USUARIO_CRIACAO VARCHAR2(30),
            PRIMARY KEY (SEQUENCIAL_NOTA_SAIDA)))"),
        // The taxes an exit note debits, one row per tax, taxation and
        // operation; ICMS rows also carry the substitution's base and value.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TRIBUTACAO_SAIDA (
            SEQUENCIAL_TRIBUTACAO_SAIDA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_SAIDA NUMBER(10) NOT NULL,
            CODIGO_TIPO_IMPOSTO NUMBER(4),
            CODIGO_TIPO_TRIBUTACAO NUMBER(4),
            CODIGO_NATUREZA_OPERACAO VARCHAR2(5),
            BASE_CALCULO NUMBER(15,2),
            ALIQUOTA NUMBER(9,4),
            IMPOSTO_DEBITADO NUMBER(15,2),
            BASE_CALCULO_SUBSTITUICAO NUMBER(15,2),
            IMPOSTO_SUBSTITUICAO NUMBER(15,2),
            OBSERVACOES VARCHAR2(1000),
            PRIMARY KEY (SEQUENCIAL_TRIBUTACAO_SAIDA)))"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD VALOR_IPI NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD ID_PROPRIEDADE_RURAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD EXIBE_PESO_NFE_SAIDA NUMBER(1)"),
        // The return's own operation, kind and transport.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD CODIGO_NATUREZA_OPERACAO VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD TIPO_DEVOLUCAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD SEQUENCIAL_TRANSPORTADORA NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD TIPO_FRETE VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD PLACA_VEICULO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD UF_PLACA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD QUANTIDADE_VOLUMES NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD ESPECIE_VOLUMES VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD PESO_LIQUIDO NUMBER(15,3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD PESO_BRUTO NUMBER(15,3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD VALOR_FRETE NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_DEVOLUCAO ADD DESPESAS_ACESSORIAS NUMBER(15,2)"),
        // The goods given back, with their taxes named as an entry item's.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_NOTA_DEVOLUCAO (
            ID_ITEM_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            ID_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(120),
            UNIDADE VARCHAR2(6),
            QUANTIDADE NUMBER(15,4),
            VALOR_UNITARIO NUMBER(15,4),
            VALOR_TOTAL NUMBER(15,2),
            SITUACAO_TRIBUTARIA_ICMS VARCHAR2(3),
            MODALIDADE_ICMS NUMBER(1),
            REDUCAO_ICMS NUMBER(9,4),
            BASE_CALCULO_ICMS NUMBER(15,2),
            ALIQUOTA_ICMS_NFE NUMBER(9,4),
            VALOR_ICMS_NFE NUMBER(15,2),
            ALIQUOTA_REDUCAO_ICMS_ST NUMBER(9,4),
            BASE_CALCULO_ICMS_ST NUMBER(15,2),
            ALIQUOTA_ICMS_ST NUMBER(9,4),
            VALOR_ICMS_ST NUMBER(15,2),
            SITUACAO_TRIBUTARIA_IPI VARCHAR2(3),
            BASE_CALCULO_IPI NUMBER(15,2),
            ALIQUOTA_IPI_NFE NUMBER(9,4),
            VALOR_IPI_NFE NUMBER(15,2),
            SITUACAO_TRIBUTARIA_PIS VARCHAR2(3),
            BASE_CALCULO_PIS NUMBER(15,2),
            ALIQUOTA_PERCENTUAL_PIS NUMBER(9,4),
            VALOR_PIS_NFE NUMBER(15,2),
            SITUACAO_TRIBUTARIA_COFINS VARCHAR2(3),
            BASE_CALCULO_COFINS NUMBER(15,2),
            ALIQUOTA_PERCENTUAL_COFINS NUMBER(9,4),
            VALOR_COFINS_NFE NUMBER(15,2),
            PRIMARY KEY (ID_ITEM_NOTA_DEVOLUCAO)))"),
    },
    {
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET EXIBE_PESO_NFE_SAIDA = 1"),
    },
    {
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, TIPO_NATUREZA)
            VALUES ('5202', 'DEVOLUÇÃO DE COMPRA PARA COMERCIALIZAÇÃO', 'S'))"),
        // Part of the boxes of entry note 9751 go back to Embalagens Sul,
        // crushed, on the company's own exit note.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE,
            CODIGO_FORNECEDOR, SITUACAO, DATA_EMISSAO, DATA_SAIDA, CHAVE_ACESSO, VALOR_TOTAL, VALOR_IPI, OBSERVACOES,
            OBSERVACOES_CORPO, OBSERVACOES_ADICIONAIS)
            VALUES (97000, 1, 97001, '1', 'NFe', 102, 'N', TO_DATE('20/03/2026', 'DD/MM/YYYY'),
            TO_DATE('21/03/2026', 'DD/MM/YYYY'), '42260311222333000181550010000970011000970009', 120.00, 0,
            'Mercadoria em desacordo com o pedido.
Conferida na portaria.', 'Devolução parcial da NF 7511', 'Caixas amassadas'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA,
            CODIGO_NATUREZA_OPERACAO, TIPO_DEVOLUCAO, SEQUENCIAL_TRANSPORTADORA, TIPO_FRETE, PLACA_VEICULO, UF_PLACA,
            QUANTIDADE_VOLUMES, ESPECIE_VOLUMES, PESO_LIQUIDO, PESO_BRUTO, VALOR_FRETE, DESPESAS_ACESSORIAS)
            VALUES (97000, 97000, '5.202', 'P', 1, 'F', 'MKT-4D21', 'SC', 2, 'FARDOS', 12.5, 13.25, 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO)
            VALUES (9751, 97000))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_NOTA_DEVOLUCAO (ID_ITEM_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO, DESCRICAO,
            UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, SITUACAO_TRIBUTARIA_ICMS, MODALIDADE_ICMS,
            BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS,
            BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE, SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_COFINS,
            ALIQUOTA_PERCENTUAL_COFINS, VALOR_COFINS_NFE)
            VALUES (970001, 97000, 'CAIXA DE PAPELÃO 60X40', 'UN', 100, 1.20, 120.00, '000', 3, 120.00, 12, 14.40,
            '53', '01', 120.00, 1.65, 1.98, '01', 120.00, 7.60, 9.12))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.TRIBUTACAO_SAIDA (SEQUENCIAL_TRIBUTACAO_SAIDA, SEQUENCIAL_NOTA_SAIDA,
            CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA,
            IMPOSTO_DEBITADO) VALUES (970001, 97000, 1, 1, '5202', 120.00, 12, 14.40))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.TRIBUTACAO_SAIDA (SEQUENCIAL_TRIBUTACAO_SAIDA, SEQUENCIAL_NOTA_SAIDA,
            CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA,
            IMPOSTO_DEBITADO) VALUES (970002, 97000, 3, 1, '5202', 120.00, 1.65, 1.98))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.TRIBUTACAO_SAIDA (SEQUENCIAL_TRIBUTACAO_SAIDA, SEQUENCIAL_NOTA_SAIDA,
            CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA,
            IMPOSTO_DEBITADO) VALUES (970003, 97000, 4, 1, '5202', 120.00, 7.60, 9.12))"),
    },
});

// An exit note's ICMS totals, from its ICMS tax rows.
QString TotalIcmsSaida(const char* coluna)
{
    return QStringLiteral("(SELECT NVL(SUM(TS.%1), 0) FROM VORNA_FIS.TRIBUTACAO_SAIDA TS "
                          "WHERE TS.SEQUENCIAL_NOTA_SAIDA = ($1) AND TS.CODIGO_TIPO_IMPOSTO = 1)")
        .arg(QLatin1String(coluna));
}

const PackageRegistrar kNfeTextoSaidaFunctions([](ne::data::ServerRegistry& registry) {
    // The natures of the note's exit taxes, each code with its name.
    registry.AddMacro(QStringLiteral("VORNA_VEN.CONCATENA_CFOP_SAIDA"),
                      QStringLiteral("(SELECT MIN(CASE WHEN CN.DESCRICAO IS NULL THEN CT.CODIGO_NATUREZA_OPERACAO "
                                     "ELSE CT.CODIGO_NATUREZA_OPERACAO || ' - ' || CN.DESCRICAO END) "
                                     "FROM VORNA_FIS.TRIBUTACAO_SAIDA CT LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO CN "
                                     "ON CN.CODIGO_NATUREZA_OPERACAO = CT.CODIGO_NATUREZA_OPERACAO "
                                     "WHERE CT.SEQUENCIAL_NOTA_SAIDA = ($1))"),
                      ne::data::ftString);
    registry.AddMacro(QStringLiteral("VORNA_FIS.BASE_ICMS"), TotalIcmsSaida("BASE_CALCULO"), ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIS.VALOR_ICMS"), TotalIcmsSaida("IMPOSTO_DEBITADO"), ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIS.BASE_ICMS_SUBSTITUICAO"), TotalIcmsSaida("BASE_CALCULO_SUBSTITUICAO"),
                      ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIS.VALOR_ICMS_SUBSTITUICAO"), TotalIcmsSaida("IMPOSTO_SUBSTITUICAO"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
