// What the incoming-invoice workbench reads and calls in the materials
// schema: related documents (an invoice another one refers to cannot be
// deleted), transfers, purchase-order issue dates, the cost rows of items,
// transport modes, the invoice numbering counters, the workbench's package
// routines, and demo invoices in every state across two companies.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

using ne::data::ServerCall;

// The related-documents refusal the workbench recognises by its code.
const QString kTriggerMessage =
    QStringLiteral("ORA-20000: MAT1923_0003 - Nota possui documentos relacionados e não pode ser excluída.");

// The order of the data statements matters. The UPDATEs of CATEGORIA_NOTA_ENTRADA and of
// FORNECEDOR have no WHERE, so they must come before the INSERTs: run later, they would make
// category 6 active and turn supplier 104 from 'I' into 'A'. Each trigger entry pairs SQLite text
// with PostgreSQL text; PostgreSQL needs the function before the trigger that executes it, hence a
// second entry whose SQLite half is empty. kTriggerMessage is pasted into a quoted literal in
// both, so it must hold no single quote, nor a percent sign, which RAISE EXCEPTION reads as a
// placeholder.
const SchemaRegistrar kWorkbenchVornaMat({
    QStringLiteral("VORNA_MAT"),
    31,
    {
        // Documents an invoice refers to (other invoices, outgoing invoices,
        // CT-e); NOTA_ENTRADA_RELACIONADA names the invoice referred to.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (
            ID_NOTA_ENTRADA_DOCUMENTOS NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            NOTA_ENTRADA_RELACIONADA NUMBER(10),
            NOTA_SAIDA_RELACIONADA NUMBER(10),
            TIPO VARCHAR2(1),
            ESPECIE VARCHAR2(5),
            CHAVE_ACESSO VARCHAR2(44),
            VALOR_RATEIO NUMBER(15,2),
            PRIMARY KEY (ID_NOTA_ENTRADA_DOCUMENTOS)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NE_DOCUMENTOS_RELACIONADA ON VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (NOTA_ENTRADA_RELACIONADA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_DOCUMENTOS START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ENTRADA_TRANSFERENCIA (
            ID_ENTRADA_TRANSFERENCIA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_SAIDA NUMBER(10),
            PRIMARY KEY (ID_ENTRADA_TRANSFERENCIA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_ENTRADA_TRANSFERENCIA_NOTA ON VORNA_MAT.ENTRADA_TRANSFERENCIA (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_OC_ENTREGUE_NOTA ON VORNA_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ORDEM_COMPRA (
            ANO_ORDEM_COMPRA NUMBER(4) NOT NULL,
            NUMERO_ORDEM_COMPRA NUMBER(10) NOT NULL,
            DATA_EMISSAO DATE,
            CODIGO_FORNECEDOR NUMBER(8),
            PRIMARY KEY (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)))"),
        QStringLiteral(R"(CREATE VIEW VORNA_MAT.V_ORDEM_COMPRA_ENTREGUE AS
            SELECT E.ID_ORDEM_COMPRA_ENTREGUE, E.SEQUENCIAL_NOTA_ENTRADA, E.ANO_ORDEM_COMPRA,
                   E.NUMERO_ORDEM_COMPRA, O.DATA_EMISSAO
              FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E
              JOIN VORNA_MAT.ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA
                                          AND O.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA)"),
        // Cost rows of the items: equipment (ID_BEM) and fleet readings.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (
            ID_OBJETO_CUSTO_ITEM_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            CODIGO_OBJETO_CUSTO NUMBER(8),
            VALOR NUMBER(15,2),
            ID_BEM NUMBER(10),
            QUANTIDADE_COMBUSTIVEL NUMBER(15,3),
            KM_ATUAL NUMBER(10),
            PRIMARY KEY (ID_OBJETO_CUSTO_ITEM_ENTRADA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.MODALIDADE_TRANSPORTE (
            ID_MODALIDADE_TRANSPORTE NUMBER(10) NOT NULL,
            CODIGO_MODALIDADE_TRANSPORTE VARCHAR2(2),
            DESCRICAO VARCHAR2(60),
            UTILIZA_PLACA NUMBER(1),
            PRIMARY KEY (ID_MODALIDADE_TRANSPORTE)))"),
        // The last number drawn per company and kind of invoice the company
        // prints ('NE' incoming, 'NEP' rural producer, 'DS' return). Drawing
        // updates the row, so the number is held by a row lock until the
        // drawing transaction ends and returns to the counter on a roll-back.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NUMERACAO_NOTA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            TIPO_NOTA VARCHAR2(3) NOT NULL,
            ULTIMO_NUMERO NUMBER(10) NOT NULL,
            PRIMARY KEY (CODIGO_EMPRESA, TIPO_NOTA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NOTA_ENTRADA_NUMERO ON VORNA_MAT.NOTA_ENTRADA (CODIGO_EMPRESA, NOTA_ENTRADA, SERIE)"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 42 WHERE UF = 'SC'"),
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 41 WHERE UF = 'PR'"),
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 43 WHERE UF = 'RS'"),
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = 35 WHERE UF = 'SP'"),
        // A state the register knows without its SEFAZ code.
        QStringLiteral("UPDATE VORNA_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = NULL WHERE UF = 'MT'"),
        QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 1, ATUALIZA_ESTOQUE_ENTRADA = 'S', "
                       "SOLICITA_NUMERO_RECEPCAO = 0, POSSUI_RECEPCAO_FISICA = 0, INFORMAR_EQUIPAMENTO_ITEM = 0, "
                       "EXIGE_ORDEM_COMPRA_ANIMAIS = 0"),
        // Categories with the flags the checks before a post read.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO,
            ID_MODELO_DOCUMENTO_EFD, DEVOLUCAO, FRETE, IMPORTACAO, NOTA_COMPLEMENTO, IMPRIME_NOTA_DEVOLUCAO,
            OBRIGATORIO_TITULO_PAGAR, LIVRO_FISCAL, CONTABILIZAR, UTILIZA_PERMISSAO_USUARIO, ATIVA,
            ATUALIZA_ESTOQUE_ENTRADA, SOLICITA_NUMERO_RECEPCAO, POSSUI_RECEPCAO_FISICA, INFORMAR_EQUIPAMENTO_ITEM,
            EXIGE_ORDEM_COMPRA_ANIMAIS)
            VALUES (4, 'COMPLEMENTO DE PREÇO', 55, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 'S', 0, 0, 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO,
            ID_MODELO_DOCUMENTO_EFD, DEVOLUCAO, FRETE, IMPORTACAO, NOTA_COMPLEMENTO, IMPRIME_NOTA_DEVOLUCAO,
            OBRIGATORIO_TITULO_PAGAR, LIVRO_FISCAL, CONTABILIZAR, UTILIZA_PERMISSAO_USUARIO, ATIVA,
            ATUALIZA_ESTOQUE_ENTRADA, SOLICITA_NUMERO_RECEPCAO, POSSUI_RECEPCAO_FISICA, INFORMAR_EQUIPAMENTO_ITEM,
            EXIGE_ORDEM_COMPRA_ANIMAIS)
            VALUES (5, 'COMPRA DE GADO', 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 'S', 1, 1, 0, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO,
            ID_MODELO_DOCUMENTO_EFD, DEVOLUCAO, FRETE, IMPORTACAO, NOTA_COMPLEMENTO, IMPRIME_NOTA_DEVOLUCAO,
            OBRIGATORIO_TITULO_PAGAR, LIVRO_FISCAL, CONTABILIZAR, UTILIZA_PERMISSAO_USUARIO, ATIVA,
            ATUALIZA_ESTOQUE_ENTRADA, SOLICITA_NUMERO_RECEPCAO, POSSUI_RECEPCAO_FISICA, INFORMAR_EQUIPAMENTO_ITEM,
            EXIGE_ORDEM_COMPRA_ANIMAIS)
            VALUES (6, 'SERVIÇOS DE MANUTENÇÃO (DESATIVADA)', 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 'N', 0, 0, 1, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.MODALIDADE_TRANSPORTE (ID_MODALIDADE_TRANSPORTE,
            CODIGO_MODALIDADE_TRANSPORTE, DESCRICAO, UTILIZA_PLACA) VALUES (1, '01', 'RODOVIÁRIO', 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.MODALIDADE_TRANSPORTE (ID_MODALIDADE_TRANSPORTE,
            CODIGO_MODALIDADE_TRANSPORTE, DESCRICAO, UTILIZA_PLACA) VALUES (2, '05', 'DUTOVIÁRIO', 0))"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET SITUACAO = 'A'"),
        // A second, inactive register of the first supplier's CNPJ.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ,
            INSCRICAO_ESTADUAL, UF, CEP, ID_ENTIDADE, FORMA_CALCULO_DIFAL, NATUREZA_ESTABELECIMENTO, SITUACAO)
            VALUES (104, 'Agropecuária Campo Verde Ltda (antigo)', '12.345.678/0001-95', '12.345.678/0001-95',
            '251234567', 'SC', '89800-000', 104, 'U', 0, 'I'))"),
        // A supplier whose state has no SEFAZ code.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ,
            UF, ID_ENTIDADE, FORMA_CALCULO_DIFAL, NATUREZA_ESTABELECIMENTO, SITUACAO)
            VALUES (105, 'Pecuária Pantanal Ltda', '45.678.901/0001-28', '45.678.901/0001-28',
            'MT', 105, 'U', 0, 'A'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO,
            CODIGO_FORNECEDOR) VALUES (2026, 15, TRUNC(SYSDATE) - 40, 101))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA,
            ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (1, 2, 2026, 15))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NUMERACAO_NOTA (CODIGO_EMPRESA, TIPO_NOTA, ULTIMO_NUMERO)
            VALUES (1, 'DS', 700))"),
        // Invoices in every state across companies 1 and 2 (company 2 works
        // with the divergence console, so it has invoices awaiting analysis).
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, CHAVE_ACESSO_NFE)
            VALUES (3, 101, 1, 3188, '1', 'NFE', TRUNC(SYSDATE) - 5, TRUNC(SYSDATE) - 4, 9750.00, 9750.00,
            3, 'M', 'N', 'D', 1, 1, 'C', 55, 1, 'NE', '42240512345678000195550010000031881000031880'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS)
            VALUES (4, 103, 1, 771, '2', 'NF', TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 2, 412.90, 412.90,
            4, 'M', 'N', 'V', 1, 1, 'C', 1, 0, 'NE'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, CHAVE_ACESSO_NFE)
            VALUES (5, 102, 2, 45902, '1', 'NFE', TRUNC(SYSDATE) - 12, TRUNC(SYSDATE) - 11, 880.00, 880.00,
            5, 'M', 'N', 'C', 1, 1, 'C', 55, 1, 'NE', '41240523456789000106550010000459021000459025'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS)
            VALUES (6, 101, 2, 3201, '1', 'NFE', TRUNC(SYSDATE) - 15, TRUNC(SYSDATE) - 14, 15600.00, 15600.00,
            6, 'M', 'N', 'R', 1, 1, 'C', 55, 0, 'NE'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SITUACAO_ANTERIOR, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE,
            TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS)
            VALUES (7, 102, 2, 45950, '1', 'NFE', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 1, 2310.00, 2310.00,
            7, 'M', 'N', 'O', 'D', 1, 1, 'C', 55, 0, 'NE'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SITUACAO_ANTERIOR, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE,
            TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS)
            VALUES (8, 101, 2, 3215, '1', 'NFE', TRUNC(SYSDATE) - 9, TRUNC(SYSDATE) - 8, 7200.00, 7200.00,
            8, 'M', 'N', 'L', 'D', 1, 1, 'C', 55, 0, 'NE'))"),
        // Warnings written off: listed with the closed ones.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DATA_BAIXA_DIVERGENCIA,
            USUARIO_BAIXA_DIVERGENCIA, JUSTIFICATIVA_BAIXA_DIVERGEN)
            VALUES (9, 102, 2, 45960, '1', 'NFE', TRUNC(SYSDATE) - 20, TRUNC(SYSDATE) - 19, 640.00, 640.00,
            9, 'M', 'S', 'V', 1, 1, 'C', 55, 0, 'NE', TRUNC(SYSDATE) - 18, 'DEMO', 'Diferença de arredondamento'))"),
        // The company's own return invoice, closed, with its NF-e.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_CLIENTE,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, ID_NOTA_FISCAL, CHAVE_ACESSO_NFE)
            VALUES (10, 501, 1, 700, '1', 'NFE', TRUNC(SYSDATE) - 6, TRUNC(SYSDATE) - 6, 1290.00, 1290.00,
            10, 'D', 'S', 'F', 3, 1, 'C', 55, 0, 'NE', 1, '42240511222333000181550010000007001000007004'))"),
        // Outside the default period (four months ago).
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, CHAVE_ACESSO_NFE)
            VALUES (11, 101, 1, 2890, '1', 'NFE', TRUNC(SYSDATE) - 121, TRUNC(SYSDATE) - 120, 31200.00, 31200.00,
            11, 'M', 'N', 'A', 1, 1, 'C', 55, 1, 'NE', '42240512345678000195550010000028901000028907'))"),
        // A customer return: never listed among the incoming invoices.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_CLIENTE,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            SENHA, ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS)
            VALUES (12, 501, 1, 701, '1', 'NFE', TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 3, 300.00, 300.00,
            12, 'M', 'N', 'A', 1, 1, 'C', 55, 0, 'NE'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_CLIENTE) VALUES (1, 12, 501))"),
        // The divergent invoice refers to the open one: that one cannot go.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS,
            SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA_RELACIONADA, TIPO, ESPECIE)
            VALUES (1, 3, 1, 'E', 'NFE'))"),
    },
    {
        {QStringLiteral(R"(CREATE TRIGGER "VORNA_MAT__TG_NOTA_ENTRADA_EXCLUSAO"
            BEFORE DELETE ON "VORNA_MAT__NOTA_ENTRADA" FOR EACH ROW
            WHEN EXISTS (SELECT 1 FROM "VORNA_MAT__NOTA_ENTRADA_DOCUMENTOS" D
                          WHERE D."NOTA_ENTRADA_RELACIONADA" = OLD."SEQUENCIAL_NOTA_ENTRADA")
            BEGIN SELECT RAISE(ABORT, ')") + kTriggerMessage + QStringLiteral(R"('); END)"),
         QStringLiteral(R"(CREATE FUNCTION "VORNA_MAT"."TG_NOTA_ENTRADA_EXCLUSAO"() RETURNS trigger
            LANGUAGE plpgsql AS $$
            BEGIN
                IF EXISTS (SELECT 1 FROM "VORNA_MAT"."NOTA_ENTRADA_DOCUMENTOS" D
                            WHERE D."NOTA_ENTRADA_RELACIONADA" = OLD."SEQUENCIAL_NOTA_ENTRADA") THEN
                    RAISE EXCEPTION ')") + kTriggerMessage + QStringLiteral(R"(';
                END IF;
                RETURN OLD;
            END $$)")},
        {QString(), QStringLiteral(R"(CREATE TRIGGER "TG_NOTA_ENTRADA_EXCLUSAO"
            BEFORE DELETE ON "VORNA_MAT"."NOTA_ENTRADA" FOR EACH ROW
            EXECUTE FUNCTION "VORNA_MAT"."TG_NOTA_ENTRADA_EXCLUSAO"())")},
    },
});

// VORNA_MAT.GERAR_NUMERO_NFE(codigo_empresa, tipo_nota): the next number of
// the company's printed invoices of that kind. The counter row is updated in
// the caller's transaction, so two sessions drawing at once get consecutive
// numbers (the second waits for the first's commit) and a rolled-back draw
// gives its number back.
QVariant GerarNumeroNfe(ServerCall& call)
{
    // One parameter set serves the UPDATE, the INSERT and the SELECT below, so the three address
    // the same counter row. The names given here must match the :EMPRESA and :TIPO markers in each
    // of those texts; renaming one means changing all three statements. The pair is also the
    // primary key of NUMERACAO_NOTA, which is why it picks out at most one counter: company 1 with
    // 'DS' and company 1 with 'NE' count apart, and so do companies 1 and 2 with the same kind.
    ne::data::Params params;
    // Argument 0 is the company, by its position in the parameter list registered for
    // VORNA_MAT.GERAR_NUMERO_NFE below. It travels as a float like the other numeric arguments of
    // these routines; the column is NUMBER(4), and whole numbers of that size are exact in
    // floating point, so the equality test in the WHERE clause finds the row. The company is not
    // checked against any other table here: a company without a counter simply takes the
    // first-draw path further down.
    params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(call.ArgFloat(0));
    // Argument 1 is the kind of invoice, at most three characters as TIPO_NOTA is VARCHAR2(3). It
    // is used as it comes, with no trimming or change of case, and it is not compared with the
    // known kinds 'NE', 'NEP' and 'DS'. A new kind therefore needs no change in this function: its
    // first draw creates the counter. It also means that callers must spell a kind the same way
    // each time, since 'DS' and 'ds' are different keys and would be numbered separately.
    params.CreateParam(ne::data::ftString, QStringLiteral("TIPO")).SetAsString(call.ArgString(1));
    // The connection comes from the call, and the three statements have to share it. The SELECT
    // must see the row that the UPDATE or INSERT has just written and not yet committed, which
    // another connection would not. Nothing here commits or rolls back: the draw stands or falls
    // with the caller's invoice. A commit added in this function would let go of the row lock
    // early and leave a gap in the series whenever the caller then rolled back.
    ne::data::Database& db = call.Db();
    // The increment comes before any read, and the database computes it from the row's current
    // value. With the demo counter of company 1 and 'DS' at 700, one session sets 701 and holds
    // the row; a second one waits, then adds to the committed 701 and gets 702. Reading first and
    // writing afterwards would let both see 700 and both hand out 701. The result is the number of
    // rows changed: 1 when the counter exists, 0 when it does not, as the primary key rules out
    // more.
    const long long updated = db.ExecSQL(
        QStringLiteral("UPDATE VORNA_MAT.NUMERACAO_NOTA SET ULTIMO_NUMERO = ULTIMO_NUMERO + 1 "
                       "WHERE CODIGO_EMPRESA = :EMPRESA AND TIPO_NOTA = :TIPO"),
        params);
    // Zero rows changed means that this company has not drawn this kind of number yet, so the
    // counter starts here. The demo data seed just company 1 with 'DS'; a first draw for company 1
    // with 'NE' comes this way and yields 1. The row is stored with 1 and not 0 because
    // ULTIMO_NUMERO is the last number drawn and the SELECT below returns it without adding
    // anything. To continue a series already in use, seed the row with its last used number, as
    // the 'DS' row does with 700.
    if (updated == 0)
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NUMERACAO_NOTA (CODIGO_EMPRESA, TIPO_NOTA, ULTIMO_NUMERO) "
                                  "VALUES (:EMPRESA, :TIPO, 1)"),
                   params);
    // Both paths meet here and read back what this call wrote: 701 after the UPDATE of a counter
    // at 700, or 1 after the INSERT. The read is reliable because the transaction sees its own
    // changes and still holds the row, so no other session can move the counter between the write
    // and this SELECT. Moved after a commit, the same query could return a number that another
    // session had drawn in the meantime.
    const std::vector<QVariant> row = db.SelectRow(
        QStringLiteral("SELECT ULTIMO_NUMERO FROM VORNA_MAT.NUMERACAO_NOTA "
                       "WHERE CODIGO_EMPRESA = :EMPRESA AND TIPO_NOTA = :TIPO"),
        params);
    // Taking the front of an empty vector is undefined behaviour, so this line relies on the steps
    // above: the UPDATE found the counter or the INSERT created it, and a failure of either has to
    // leave the function as an exception before this point. The SELECT names a single column, so
    // the first value is the number drawn; if columns are added to that query, ULTIMO_NUMERO must
    // stay first.
    return row.front();
}

// These routines are C++ handlers, unlike the print layouts' functions, which are registered as
// SQL expressions through AddMacro. Drawing a number takes an UPDATE, perhaps an INSERT, and then
// a SELECT, which one expression inside a query cannot do. The two procedures run no SQL at all:
// each leaves a value in the session under its own key, so they do not overwrite one another. The
// names given as text are what callers use, so changing one here breaks the SQL or code that calls
// it.
const PackageRegistrar kPkgNotaEntrada([](ne::data::ServerRegistry& registry) {
    // The order of this list is a contract with GerarNumeroNfe, which reads its arguments by
    // position: the company at 0 as a float, the kind at 1 as a string. Swapping the entries or
    // putting a new one in front would make it look for the wrong counter, so add new parameters
    // at the end. Both are inputs, and the number comes back solely as the return value, declared
    // as a float to agree with the numeric ULTIMO_NUMERO it is read from.
    registry.AddFunction(QStringLiteral("VORNA_MAT.GERAR_NUMERO_NFE"), GerarNumeroNfe, ne::data::ftFloat,
                         {{QStringLiteral("P_CODIGO_EMPRESA"), ne::data::ftFloat, ne::data::ptInput},
                          {QStringLiteral("P_TIPO_NOTA"), ne::data::ftString, ne::data::ptInput}});
    // Whether the session works in the supply workbench (1) or left it (0).
    registry.AddProcedure(
        QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO"),
        [](ServerCall& call) { call.Session().values[QStringLiteral("NOTA_SUPRIMENTO")] = call.ArgFloat(0); },
        {{QStringLiteral("P_VALOR"), ne::data::ftFloat, ne::data::ptInput}});
    // Frees the divergence occurrences of the invoice for the console.
    registry.AddProcedure(
        QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.DESVINCULAR_OCORRENCIA"),
        [](ServerCall& call) {
            // The call records the invoice's key in the session and changes no table row, so
            // whatever depends on it has to look up OCORRENCIA_DESVINCULADA in the same session.
            // There is one slot for the whole session: a call for invoice 5 followed by one for
            // invoice 7 leaves 7, and the earlier key is gone. The value is stored as a float, as
            // ArgFloat gives it, and is not checked against NOTA_ENTRADA, so a key without an
            // invoice is stored just the same.
            call.Session().values[QStringLiteral("OCORRENCIA_DESVINCULADA")] = call.ArgFloat(0);
        },
        {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
