// What the NF-e text of an incoming invoice reads and writes for the outside
// emitter program: the emitter settings of the sales parameters, the stored
// text of each emitted note, the flags that make a category print its notes
// and the company recover IPI, and the server functions the statements call
// per row (access key, nature of operation, completed state registration,
// IBGE code of a UF, ICMS-ST totals of an entry note); with two demo
// invoices of company 1: one with ICMS 00, 20 and 60 items, one whose
// supplier's CEP is not registered.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kNfeTextoVornaMat({
    QStringLiteral("VORNA_MAT"),
    90,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA (
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            NFE CLOB,
            DATA_CRIACAO DATE,
            USUARIO_CRIACAO VARCHAR2(30),
            PRIMARY KEY (SEQUENCIAL_NOTA_ENTRADA)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD PASTA_DESTINO_NFE VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD IP_NFE VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD PORTA_NFE VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD IMPRIME_DANFE_CONFERENCIA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD VERSAO_PROCESSO_EMISSAO_NFE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD FORMATO_IMPRESSAO_DANFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD EXIBE_VALOR_FRETE_NFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD EXIBE_PESO_NFE_ENTRADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CASA_DECIMAL_PESO_NFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD IMPRIME_NOTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD OBSERVACOES_ADICIONAIS VARCHAR2(4000)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD FONE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD RECUPERA_IPI NUMBER(1)"),
        // Whether the company issues bank slips for its return entries.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD DEVOLUCAO_ENTRADA_BOLETO NUMBER(1)"),
        // The company's registration as substitute taxpayer a customer's
        // return was issued under.
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD INSCRICAO_SUBST_TRIBUTARIO VARCHAR2(20)"),
    },
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET RECUPERA_IPI = 1"),
    },
    {
        QStringLiteral(R"(UPDATE VORNA_VEN.PARAMETROS SET VERSAO_PROCESSO_EMISSAO_NFE = '4.00', FORMATO_IMPRESSAO_DANFE = 1,
            EXIBE_VALOR_FRETE_NFE = 1, EXIBE_PESO_NFE_ENTRADA = 1, CASA_DECIMAL_PESO_NFE = 3,
            IMPRIME_DANFE_CONFERENCIA = 0)"),
        // Company 1 writes the text file for the emitter program installed
        // beside it; the folder is the emitter's inbox.
        QStringLiteral(R"(UPDATE VORNA_VEN.PARAMETROS SET TIPO_EMISSOR = 2, PASTA_DESTINO_NFE = '/tmp',
            IP_NFE = '127.0.0.1', PORTA_NFE = '8080', VERSAO_XML_NFE = NVL(VERSAO_XML_NFE, '4.00')
            WHERE CODIGO_EMPRESA = 1)"),
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET FONE = '(49) 3321-5000' WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO,
            ID_MODELO_DOCUMENTO_EFD, DEVOLUCAO, FRETE, IMPORTACAO, NOTA_COMPLEMENTO, IMPRIME_NOTA_DEVOLUCAO,
            OBRIGATORIO_TITULO_PAGAR, LIVRO_FISCAL, CONTABILIZAR, UTILIZA_PERMISSAO_USUARIO, ATIVA,
            ATUALIZA_ESTOQUE_ENTRADA, SOLICITA_NUMERO_RECEPCAO, POSSUI_RECEPCAO_FISICA, INFORMAR_EQUIPAMENTO_ITEM,
            EXIGE_ORDEM_COMPRA_ANIMAIS, IMPRIME_NOTA)
            VALUES (751, 'ENTRADA COM NF-E PRÓPRIA', 55, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 'S', 0, 0, 0, 0, 1))"),
        // A small supplier whose CEP the register does not know.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA,
            SIMPLES_NACIONAL, CPF_CNPJ, RG_INSCRICAO, ENDERECO, NUMERO, BAIRRO, CEP, CIDADE, UF, FONE)
            VALUES (7501, 7501, 'Olaria Boa Vista Ltda', 'J', 1, 1, '75.107.501/0001-70', '255667788',
            'Estrada Geral', NULL, 'Interior', '89999-999', 'XAXIM', 'SC', '(49) 3353-1212'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ,
            INSCRICAO_ESTADUAL, UF, CEP, ID_ENTIDADE, FORMA_CALCULO_DIFAL, NATUREZA_ESTABELECIMENTO)
            VALUES (7501, 'Olaria Boa Vista Ltda', '75.107.501/0001-70', '75.107.501/0001-70',
            '255667788', 'SC', '89999-999', 7501, 'U', 0))"),
        // Supplies bought from Embalagens Sul with the company's own NF-e,
        // carried by Transportes Rápido Oeste.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA,
            NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS,
            TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE,
            SEQUENCIAL_TRANSPORTADORA, ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, TIPO_FRETE, CODIGO_INDICE,
            ID_MODELO_DOCUMENTO_EFD, CHAVE_ACESSO_NFE, OBSERVACOES, OBSERVACOES_ADICIONAIS)
            VALUES (9751, 102, 1, 7511, '1', 'NFE', TO_DATE('10/03/2026', 'DD/MM/YYYY'),
            TO_DATE('11/03/2026', 'DD/MM/YYYY'), 0, 2150.00, 0, 2150.00, 'M', 0, 0, 'F', 751, 501, 1, 'VOLUMES',
            260.500, 251.250, 'F', 1, 55, '41260323456789000195550010000075111000097512',
            'Compra de suprimentos da manutenção.
Entrega na portaria 2.', 'Pedido 3320'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_TOTAL, VALOR_IPI,
            ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS, MODALIDADE_ICMS,
            BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, SITUACAO_TRIBUTARIA_IPI, BASE_CALCULO_IPI,
            ALIQUOTA_IPI_NFE, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_PIS, BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS,
            VALOR_PIS_NFE, SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_COFINS, ALIQUOTA_PERCENTUAL_COFINS,
            VALOR_COFINS_NFE)
            VALUES (97511, 9751, 2001, 1000, 50, 'UN', 1.20, 1200.00, 0, 12, '1102', '000', '000', 3,
            1200.00, 12, 144.00, '50', 1200.00, 0, 0, '01', 1200.00, 1.65, 19.80, '01', 1200.00, 7.60, 91.20))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_TOTAL, VALOR_IPI,
            ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS, MODALIDADE_ICMS,
            REDUCAO_ICMS, BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE, SITUACAO_TRIBUTARIA_IPI,
            SITUACAO_TRIBUTARIA_PIS, SITUACAO_TRIBUTARIA_COFINS, DETALHES)
            VALUES (97512, 9751, 2002, 50, 2, 'KG', 12.00, 600.00, 0, 12, '1102', '020', '020', 3,
            41.67, 349.98, 12, 42.00, '52', '07', '07', 'FILME STRETCH 25 MICRAS'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_TOTAL, VALOR_IPI,
            ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS,
            BASE_CALCULO_ICMS_ST, VALOR_ICMS_ST)
            VALUES (97513, 9751, 3001, 25, 25, 'L', 14.00, 350.00, 0, 0, '1403', '060', '060', 402.50, 26.25))"),
        // The same purchase from the supplier without a registered CEP.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA,
            NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS,
            TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, TIPO_FRETE,
            CODIGO_INDICE)
            VALUES (9752, 7501, 1, 7512, '1', 'NFE', TO_DATE('10/03/2026', 'DD/MM/YYYY'),
            TO_DATE('11/03/2026', 'DD/MM/YYYY'), 0, 480.00, 0, 480.00, 'M', 0, 0, 'F', 751, 'C', 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_TOTAL, VALOR_IPI,
            ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_ICMS)
            VALUES (97521, 9752, 2001, 400, 400, 'UN', 1.20, 480.00, 0, 0, '1102', '040', '040'))"),
    },
});

// The functions the NF-e text statements call once per note. The access key
// of an entry note ("E", for a cattle purchase "EG") or an exit note ("S")
// is the one the note carries.
const PackageRegistrar kNfeTextoFunctions([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA_MAT.CHAVE_ACESSO_NFE"),
                      QStringLiteral("(CASE WHEN ($2) = 'S' THEN (SELECT CS.CHAVE_ACESSO FROM VORNA_MAT.NOTA_SAIDA CS "
                                     "WHERE CS.SEQUENCIAL_NOTA_SAIDA = ($1)) "
                                     "ELSE (SELECT CK.CHAVE_ACESSO_NFE FROM VORNA_MAT.NOTA_ENTRADA CK "
                                     "WHERE CK.SEQUENCIAL_NOTA_ENTRADA = ($1) AND ($2) IN ('E', 'EG')) END)"),
                      ne::data::ftString);
    // The natures of the note's items, each code with its name.
    registry.AddMacro(QStringLiteral("VORNA_MAT.CONCATENA_CFOP_ENTRADA"),
                      QStringLiteral("(SELECT MIN(CASE WHEN CN.DESCRICAO IS NULL THEN CI.CODIGO_NATUREZA_OPERACAO "
                                     "ELSE CI.CODIGO_NATUREZA_OPERACAO || ' - ' || CN.DESCRICAO END) FROM VORNA_MAT.ITEM_ENTRADA CI "
                                     "LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO CN "
                                     "ON CN.CODIGO_NATUREZA_OPERACAO = CI.CODIGO_NATUREZA_OPERACAO "
                                     "WHERE CI.SEQUENCIAL_NOTA_ENTRADA = ($1))"),
                      ne::data::ftString);
    // A registration as the NF-e carries it: digits only; "ISENTO" as
    // typed, and for a legal person without one.
    registry.AddMacro(QStringLiteral("VORNA.COMPLETAR_IE"),
                      QStringLiteral("(CASE WHEN UPPER(TRIM($1)) = 'ISENTO' THEN 'ISENTO' "
                                     "WHEN TRIM($1) IS NULL THEN CASE WHEN ($3) = 'J' THEN 'ISENTO' END "
                                     "ELSE REPLACE(REPLACE(REPLACE(REPLACE(($1), '.', ''), '-', ''), '/', ''), ' ', '') "
                                     "END)"),
                      ne::data::ftString);
    registry.AddMacro(QStringLiteral("VORNA.CODIGO_UF_IBGE"),
                      QStringLiteral("DECODE(UPPER(($1)), 'RO', '11', 'AC', '12', 'AM', '13', 'RR', '14', 'PA', '15', "
                                     "'AP', '16', 'TO', '17', 'MA', '21', 'PI', '22', 'CE', '23', 'RN', '24', "
                                     "'PB', '25', 'PE', '26', 'AL', '27', 'SE', '28', 'BA', '29', 'MG', '31', "
                                     "'ES', '32', 'RJ', '33', 'SP', '35', 'PR', '41', 'SC', '42', 'RS', '43', "
                                     "'MS', '50', 'MT', '51', 'GO', '52', 'DF', '53')"),
                      ne::data::ftString);
    // The substitute-taxpayer registration of a customer's return (by its
    // NF-e id) is the installation's own rule; the stand-in knows none.
    registry.AddMacro(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.BUSCA_INSCRICAO"),
                      QStringLiteral("(CASE WHEN ($1) IS NULL THEN NULL END)"), ne::data::ftString);
    const QString itens =
        QStringLiteral(" FROM VORNA_MAT.ITEM_ENTRADA SI WHERE SI.SEQUENCIAL_NOTA_ENTRADA = ($1))");
    registry.AddMacro(QStringLiteral("VORNA_FIS.BASE_ICMS_SUBSTITUICAO_ENTR"),
                      QStringLiteral("(SELECT NVL(SUM(SI.BASE_CALCULO_ICMS_ST), 0)") + itens, ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_FIS.VALOR_ICMS_SUBSTITUICAO_ENTR"),
                      QStringLiteral("(SELECT NVL(SUM(SI.VALOR_ICMS_ST), 0)") + itens, ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
