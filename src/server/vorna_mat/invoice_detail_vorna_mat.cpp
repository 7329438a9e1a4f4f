// What the edit window of one incoming invoice reads and writes in the
// materials schema: the category flags that shape the window, the purchase
// orders with their items and payment terms, the invoice's attachments,
// freight links, tax lines, cost distribution, export invoices, cattle orders,
// payables links, offsets, divergences and their workflow approvals, and the
// tax remarks per operation. Added after the schema's own tables exist. With
// the two package functions the window's lists evaluate per row.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaMat({
    QStringLiteral("VORNA_MAT"),
    70,
    {
        // Category flags: each switches tabs, groups, defaults or checks of
        // the invoice window and of the server validation.
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD NOTA_TRANSFERENCIA_ICMS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD NFE_ESTORNO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD NFE_PRODUTOR_RURAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD EFD_REGISTROC100 NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD UTILIZA_QUANTIDADE_CAIXA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD VALIDA_COMISSAO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD VALIDA_COMISSAO_COMPRA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD VALIDA_FECHAMENTO_FRETE_COMPRA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD SOLICITAR_BOLETIM_OCORRENCIA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD CREDITO_ICMS_ATIVO_PERMANENTE NUMBER(1)"),
        // 1: the invoice's items go into stock (an invoice without items is
        // then a divergence).
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD ESTOQUE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD CONTA_DEBITO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD INCLUIR_ESC_PIS_COFINS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD UTILIZA_INVOICE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD EXIGE_ORDEM_ABASTECIMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD CONTRATO_DESPESA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD PORTARIA_CAT108_2013 NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD RELACIONAR_DOCUMENTOS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD POSSUI_RECEPCAO_MATERIAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD INFORMAR_QTDE_AUX_MOV_ESTOQUE NUMBER(1)"),
        // 1: the invoice must carry a purchase order (null counts as 1).
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD OBRIGATORIO_ORDEM_COMPRA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD TIPO_FRETE VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD ID_MODALIDADE_TRANSPORTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD PERMITIR_DIGITACAO_MANUAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD VALIDAR_EMISSAO_ORDEM_COMPRA NUMBER(1)"),

        // The freight letter the invoice pays (carrier's trip advance).
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD SEQUENCIAL_CARTA_FRETE NUMBER(10)"),
        // The item's ICMS as the document shows it: base and value (ICMS is
        // the rate).
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD BASE_CALCULO_ICMS NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_ICMS_NFE NUMBER(15,4)"),

        // How divergences are written off (0 by hand, 1 through the approval
        // workflow) and whether the SEFAZ key check is offered.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_PARAMETROS ADD FORMA_BAIXAR_DIVERGENCIA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_PARAMETROS ADD CONSULTA_CHAVE_ACESSO_SEFAZ NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.PARAMETRO_MATERIAIS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            RESSARCIMENTO_AUTOMATICO VARCHAR2(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),

        // OPERACAO: 'E' entry, 'S' exit. TIPO_NATUREZA: 'DE' within the
        // state, 'FE' from outside it, 'EI' export or import.
        QStringLiteral("ALTER TABLE VORNA_MAT.NATUREZA_OPERACAO ADD NOME VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NATUREZA_OPERACAO ADD OPERACAO VARCHAR2(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.OBSERVACAO_IMPOSTO (
            ID_OBSERVACAO_IMPOSTO NUMBER(10) NOT NULL,
            SEQUENCIAL_NATUREZA_OPERACAO NUMBER(5) NOT NULL,
            CODIGO_TIPO_IMPOSTO NUMBER(4) NOT NULL,
            CODIGO_TIPO_TRIBUTACAO NUMBER(4) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            OBSERVACAO VARCHAR2(1000),
            PRIMARY KEY (ID_OBSERVACAO_IMPOSTO)))"),

        // Purchase orders: the typed document number, the commitment charged,
        // the total, and the purchase process (quotation) it came from.
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD CODIGO_EMPRESA NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD NUMERO_ORDEM VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD CODIGO_EMPENHO NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD ANO_PROCESSO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD NUMERO_PROCESSO NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_COMPRA (
            ID_ITEM_COMPRA NUMBER(10) NOT NULL,
            ANO_ORDEM_COMPRA NUMBER(4) NOT NULL,
            NUMERO_ORDEM_COMPRA NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,4),
            QUANTIDADE_RECEBIDA NUMBER(15,4),
            UNIDADE VARCHAR2(6),
            VALOR_UNITARIO NUMBER(17,6),
            VALOR_FRETE NUMBER(15,2),
            VALOR_ICMS_ST NUMBER(15,2),
            VALOR_IPI NUMBER(15,2),
            VALOR_DESCONTO NUMBER(15,2),
            VALOR_ACRESCIMO NUMBER(15,2),
            VALOR_TOTAL NUMBER(15,2),
            PRIMARY KEY (ID_ITEM_COMPRA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_ITEM_COMPRA_ORDEM ON VORNA_MAT.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)"),
        // Instalments of an order's payment (days after the invoice), for
        // orders whose purchase process has no payment condition.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ORDEM_COMPRA_PARCELA (
            ANO_ORDEM_COMPRA NUMBER(4) NOT NULL,
            NUMERO_ORDEM_COMPRA NUMBER(10) NOT NULL,
            PARCELA NUMBER(3) NOT NULL,
            DIAS NUMBER(4) NOT NULL,
            PRIMARY KEY (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, PARCELA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.CONDICAO_PAGAMENTO_COMPRA (
            ID_CONDICAO_PAGAMENTO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_CONDICAO_PAGAMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.COTACAO_COMPRA (
            ANO_PROCESSO NUMBER(4) NOT NULL,
            NUMERO_PROCESSO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ANO_PROCESSO, NUMERO_PROCESSO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.COTACAO_COMPRA_FORNECEDOR (
            ANO_PROCESSO NUMBER(4) NOT NULL,
            NUMERO_PROCESSO NUMBER(10) NOT NULL,
            CODIGO_FORNECEDOR NUMBER(8) NOT NULL,
            ID_CONDICAO_PAGAMENTO NUMBER(10),
            PRIMARY KEY (ANO_PROCESSO, NUMERO_PROCESSO, CODIGO_FORNECEDOR)))"),
        // The orders of an invoice as the window lists them.
        QStringLiteral("DROP VIEW VORNA_MAT.V_ORDEM_COMPRA_ENTREGUE"),
        QStringLiteral(R"(CREATE VIEW VORNA_MAT.V_ORDEM_COMPRA_ENTREGUE AS
            SELECT E.ID_ORDEM_COMPRA_ENTREGUE, E.SEQUENCIAL_NOTA_ENTRADA, E.ANO_ORDEM_COMPRA,
                   E.NUMERO_ORDEM_COMPRA, O.DATA_EMISSAO, O.CODIGO_FORNECEDOR, O.CODIGO_EMPRESA,
                   O.NUMERO_ORDEM, O.CODIGO_EMPENHO, O.VALOR_TOTAL, O.ANO_PROCESSO, O.NUMERO_PROCESSO
              FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E
              JOIN VORNA_MAT.ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA
                                          AND O.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_ORDEM_COMPRA_ENTREGUE START WITH 1000"),

        // Payables an invoice settles, its own or linked advances, with the
        // amount each pays of it.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.VENCIMENTOS_NOTA (
            ID_VENCIMENTOS_NOTA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            VALOR_PAGO NUMBER(15,2),
            PRIMARY KEY (ID_VENCIMENTOS_NOTA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_VENCIMENTOS_NOTA_NOTA ON VORNA_MAT.VENCIMENTOS_NOTA (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_VENCIMENTOS_NOTA START WITH 1000"),
        // Receivables of the partner offset against the invoice.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_COMPENSACAO (
            ID_NOTA_ENTRADA_COMPENSACAO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_NOTA_ENTRADA_COMPENSACAO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_COMPENSACAO START WITH 1000"),

        // Attachments: TIPO 'N' the invoice's own, others come from its
        // payables.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_ANEXOS (
            ID_NOTA_ENTRADA_ANEXOS NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ID_ANEXO NUMBER(10),
            TIPO VARCHAR2(1),
            ORIGEM VARCHAR2(30),
            NOME_ARQUIVO VARCHAR2(260),
            DESCRICAO VARCHAR2(200),
            ARQUIVO BLOB,
            PRIMARY KEY (ID_NOTA_ENTRADA_ANEXOS)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NOTA_ENTRADA_ANEXOS_NOTA ON VORNA_MAT.NOTA_ENTRADA_ANEXOS (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_ANEXOS START WITH 1000"),

        // Invoices whose freight a freight invoice carries.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.FRETE_NOTA_ENTRADA (
            SEQUENCIAL_FRETE_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_FRETE NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_FRETE_NOTA_ENTRADA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_FRETE_NOTA_ENTRADA_FRETE ON VORNA_MAT.FRETE_NOTA_ENTRADA (SEQUENCIAL_NOTA_FRETE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_FRETE_NOTA_ENTRADA START WITH 1000"),

        // Tax lines of an invoice. ORIGEM 'A': generated from the items
        // (replaced at every generation); 'M': entered by hand.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.TRIBUTACAO_ENTRADA (
            SEQUENCIAL_TRIBUTACAO_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            CODIGO_TIPO_IMPOSTO NUMBER(4),
            CODIGO_TIPO_TRIBUTACAO NUMBER(4),
            CODIGO_NATUREZA_OPERACAO VARCHAR2(5),
            BASE_CALCULO NUMBER(15,2),
            ALIQUOTA NUMBER(9,4),
            IMPOSTO_CREDITADO NUMBER(15,2),
            OBSERVACOES VARCHAR2(1000),
            REDUCAO_BASE_ICMS NUMBER(9,4),
            IMPOSTO_CALCULADO NUMBER(15,2),
            ID_TRIBUTACAO_BASE NUMBER(10),
            DESTACADO NUMBER(1),
            ID_TIPO_RETENCAO_IRRF NUMBER(10),
            ALIQUOTA_ICMS_CORRESP NUMBER(9,4),
            ORIGEM VARCHAR2(1),
            LIBERADO_IMPOSTO_CREDITADO NUMBER(1),
            PRIMARY KEY (SEQUENCIAL_TRIBUTACAO_ENTRADA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_TRIBUTACAO_ENTRADA_NOTA ON VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_TRIBUTACAO_ENTRADA START WITH 1000"),
        QStringLiteral(R"(CREATE VIEW VORNA_MAT.V_TRIBUTACAO_ENTRADA AS
            SELECT T.SEQUENCIAL_TRIBUTACAO_ENTRADA, T.SEQUENCIAL_NOTA_ENTRADA, T.CODIGO_TIPO_IMPOSTO,
                   T.CODIGO_TIPO_TRIBUTACAO, T.CODIGO_NATUREZA_OPERACAO, T.BASE_CALCULO, T.ALIQUOTA,
                   T.IMPOSTO_CREDITADO, T.OBSERVACOES, T.REDUCAO_BASE_ICMS, T.IMPOSTO_CALCULADO,
                   T.ID_TRIBUTACAO_BASE, T.DESTACADO, T.ID_TIPO_RETENCAO_IRRF,
                   CAST(NULL AS VARCHAR2(10)) CODIGO_RETENCAO, CAST(NULL AS VARCHAR2(100)) DESCRICAO_CODIGO_RETENCAO,
                   N.NOME DESCRICAO_NATUREZA_OPERACAO,
                   DECODE(T.CODIGO_TIPO_TRIBUTACAO, 1, 'Tributado', 2, 'Isentas', 3, 'Outras', 4, 'Diferença',
                          5, 'Substituição Tributária') TRIBUTACAO,
                   T.ALIQUOTA_ICMS_CORRESP, T.ORIGEM, T.LIBERADO_IMPOSTO_CREDITADO
              FROM VORNA_MAT.TRIBUTACAO_ENTRADA T
              LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO N ON N.CODIGO_NATUREZA_OPERACAO = T.CODIGO_NATUREZA_OPERACAO)"),

        // Financial cost distribution. ORIGEM 'A': produced from the items'
        // own distribution; 'M': entered by hand or by a distribution table.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_CUSTO (
            ID_NOTA_ENTRADA_CUSTO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            CODIGO_EMPENHO NUMBER(10),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            CODIGO_CONTA_CONTABIL NUMBER(10),
            CONTA NUMBER(10),
            VALOR NUMBER(15,2),
            ORIGEM VARCHAR2(1),
            PRIMARY KEY (ID_NOTA_ENTRADA_CUSTO)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NOTA_ENTRADA_CUSTO_NOTA ON VORNA_MAT.NOTA_ENTRADA_CUSTO (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_CUSTO START WITH 1000"),

        // What a related-document row names beyond the invoice it refers to:
        // the load list, the rural producer's note, its issuer and property.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD SEQUENCIAL_ROMANEIO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD NUMERO_DOCUMENTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD SERIE VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD DATA_EMISSAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD CODIGO_FORNECEDOR NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD CODIGO_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD CLIENTE_FORNECEDOR VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD NP_ID_PROPRIEDADE_RURAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD DESC_PROPRIEDADE_RURAL VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD NP_MODELO_DOCUMENTO_FISCAL NUMBER(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD ID_NOTA_FISCAL_PRODUTOR NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD CHAVE_CTE VARCHAR2(44)"),

        // Export invoices whose expenses the incoming invoice carries.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_INVOICE (
            ID_NOTA_ENTRADA_INVOICE NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ID_INVOICE NUMBER(10),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_NOTA_ENTRADA_INVOICE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_INVOICE START WITH 1000"),
        // Cattle purchase orders an invoice of live animals settles.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO (
            ID_NOTA_ENTRADA_OC_GADO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ID_ORDEM_COMPRA_ANIMAL NUMBER(10) NOT NULL,
            QUANTIDADE_CABECAS NUMBER(10),
            PRIMARY KEY (ID_NOTA_ENTRADA_OC_GADO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_OC_GADO START WITH 1000"),
        // Parts of a composite item (a product assembled from others).
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_ENTRADA_COMPOSTO (
            ID_ITEM_ENTRADA_COMPOSTO NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10),
            QUANTIDADE NUMBER(15,4),
            PRIMARY KEY (ID_ITEM_ENTRADA_COMPOSTO)))"),

        // Divergences the server validation records for an invoice. TIPO 'O'
        // mandatory (the invoice stays divergent until resolved), 'A'
        // warning (may be written off). SITUACAO 'R' resolved, else open.
        // CODIGO_DIVERGENCIA names the rule that found it.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (
            ID_NOTA_ENTRADA_DIVERGENCIA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10),
            CODIGO_DIVERGENCIA VARCHAR2(30) NOT NULL,
            TIPO VARCHAR2(1) NOT NULL,
            SITUACAO VARCHAR2(1),
            DESCRICAO VARCHAR2(4000),
            VALOR_A NUMBER(17,6),
            VALOR_B NUMBER(17,6),
            DATA DATE,
            USUARIO VARCHAR2(30),
            PRIMARY KEY (ID_NOTA_ENTRADA_DIVERGENCIA)))"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_NE_DIVERGENCIA_NOTA ON VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA START WITH 1000"),
        // Divergences the divergence console turned into item occurrences.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (
            ID_NOTA_ENTRADA_OCORR_ITEM NUMBER(10) NOT NULL,
            ID_NOTA_ENTRADA_DIVERGENCIA NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10),
            OBSERVACAO VARCHAR2(1000),
            PRIMARY KEY (ID_NOTA_ENTRADA_OCORR_ITEM)))"),
        // Requests to write divergences off through the approval workflow
        // (SITUACAO 'P' pending).
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW (
            ID_APROVACAO_DIVERG_WORKFLOW NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            DATA DATE,
            USUARIO VARCHAR2(30),
            SITUACAO VARCHAR2(1),
            JUSTIFICATIVA VARCHAR2(1000),
            PRIMARY KEY (ID_APROVACAO_DIVERG_WORKFLOW)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_APROVACAO_DIVERG_WORKFLOW START WITH 1000"),
    },
    {},
    {},
});

// An order's payment terms from its instalments, "30/60/90 DIAS"; null for an
// order without instalments. Up to twelve instalments are listed.
QString ConcatenaFormaPagamento()
{
    QString dias;
    for (int parcela = 1; parcela <= 12; ++parcela) {
        dias += QStringLiteral("%1MAX(CASE WHEN P.PARCELA = %2 THEN %3TO_CHAR(P.DIAS) END)")
                    .arg(parcela == 1 ? QString() : QStringLiteral(" || "))
                    .arg(parcela)
                    .arg(parcela == 1 ? QString() : QStringLiteral("'/' || "));
    }
    return QStringLiteral("(SELECT CASE WHEN COUNT(*) = 0 THEN NULL ELSE %1 || ' DIAS' END "
                          "FROM VORNA_MAT.ORDEM_COMPRA_PARCELA P "
                          "WHERE P.NUMERO_ORDEM_COMPRA = ($1) AND P.ANO_ORDEM_COMPRA = ($2))")
        .arg(dias);
}

const PackageRegistrar kInvoiceDetailFunctions([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO"), ConcatenaFormaPagamento(),
                      ne::data::ftString);
    // Which ledger accounts the invoice's cost lines may use: 1 when the
    // invoice refers to other incoming invoices (their accounts), else 2 when
    // its category moves stock and it has items (the stock-expense accounts
    // of its materials' groups), else 0 (no restriction).
    registry.AddMacro(
        QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA"),
        QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = ($1) AND NVL(D.NOTA_ENTRADA_RELACIONADA, 0) > 0) THEN 1 "
                       "WHEN EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N "
                       "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA T "
                       "ON T.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = ($1) AND NVL(T.ESTOQUE, 0) = 1 "
                       "AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)) THEN 2 ELSE 0 END)"),
        ne::data::ftInteger);
});

} // namespace
} // namespace ne::server
