// The point of sale's schema as the consumer coupons' e-document roads read
// it: the coupon with its items and receipts, the payment forms and card
// operators, the company, its parameters and points of sale, the clients,
// rural properties, cities and products; the batch-number sequences; and
// the schema's small functions (the situation's description, the layout's
// decimal and date texts, the digits of a text). Demo: coupons 8201 to 8207
// of company 1, point of sale 1; the issued coupons 8301 and 8302.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"
#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include "platform/data/database.h"
#include "platform/data/params.h"


namespace ne::server {
namespace {

// Builds the point of sale's coupon tables, fills them with demo rows and registers the functions
// and macros that queries call on them. Step 950 creates the tables and sequences with their base
// rows; step 951 adds coupons that need those tables and name the client, product, payment forms
// and operator of 950. CuponsDemo assembles the coupon statements from Cupom and Recebimento while
// the static objects are constructed, whereas the registered functions run at call time, one of
// them querying the receipts. The tables declare no foreign keys, so the ids that link the rows
// are matched by hand.
const SchemaRegistrar kCupomVornaPdv({
    QStringLiteral("VORNA_PDV"),
    950,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.PARAMETROS (
            CODIGO_EMPRESA NUMBER(4) PRIMARY KEY,
            EDOC_USUARIO VARCHAR2(60), EDOC_HOST VARCHAR2(200), EDOC_PORTA VARCHAR2(10), EDOC_GRUPO VARCHAR2(60),
            EDOC_SENHA VARCHAR2(100), EDOC_SERIE_SCAN VARCHAR2(5), EDOC_MOTIVOS_CONTINGENCIA VARCHAR2(2000),
            EDOC_DELIMITADOR VARCHAR2(5), VERSAO_XML_NFCE VARCHAR2(10), VERSAO_XML VARCHAR2(10),
            IMPRESSORAS_EDOC VARCHAR2(500), IDENTIFICACAO_AMBIENTE_NFCE NUMBER(1),
            CNPJ_RESP_TECNICO VARCHAR2(14), NOME_RESP_TECNICO VARCHAR2(60), EMAIL_RESP_TECNICO VARCHAR2(60),
            FONE_RESP_TECNICO VARCHAR2(14)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.EMPRESA (
            CODIGO_EMPRESA NUMBER(4) PRIMARY KEY, CGC VARCHAR2(20), RAZAO_SOCIAL VARCHAR2(100),
            NOME_FANTASIA VARCHAR2(100), ENDERECO VARCHAR2(100), NUMERO VARCHAR2(10), BAIRRO VARCHAR2(60),
            CIDADE VARCHAR2(60), UF VARCHAR2(2), CEP VARCHAR2(9), FONE VARCHAR2(20),
            INSCRICAO_ESTADUAL VARCHAR2(20), REGIME_TRIBUTARIO NUMBER(1)))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.PARAMETROS_VENDA (CODIGO_EMPRESA NUMBER(4) PRIMARY KEY, SERIE VARCHAR2(3))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.PDV (
            CODIGO_EMPRESA NUMBER(4) NOT NULL, SEQUENCIAL_PDV NUMBER(6) NOT NULL, NFCE_IMPRESSORA VARCHAR2(100),
            FORMA_IMPRESSAO VARCHAR2(1), SERIE_NOTA VARCHAR2(3), CONTINGENCIA_FORMA VARCHAR2(30),
            TIPO_EMISSAO_CONTINGENCIA NUMBER(2), CONTINGENCIA_MOTIVO VARCHAR2(256),
            PRIMARY KEY (CODIGO_EMPRESA, SEQUENCIAL_PDV)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CIDADE (CODIGO_CIDADE NUMBER(8) PRIMARY KEY, DESCRICAO VARCHAR2(60),
            UF VARCHAR2(2), CODIGO_MUNICIPIO_IBGE VARCHAR2(7)))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.CEP (CEP VARCHAR2(9) PRIMARY KEY, CODIGO_CIDADE NUMBER(8))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.ENTIDADE (ID_ENTIDADE NUMBER(10) PRIMARY KEY, CPF_CNPJ VARCHAR2(20),
            NAO_CONTRIBUINTE_ICMS NUMBER(1)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CLIENTE (CODIGO_CLIENTE NUMBER(10) PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100),
            ENDERECO VARCHAR2(100), NUMERO VARCHAR2(10), BAIRRO VARCHAR2(60), CIDADE VARCHAR2(60), UF VARCHAR2(2),
            CEP VARCHAR2(9), FONE VARCHAR2(20), INSCRICAO_ESTADUAL VARCHAR2(20), TIPO_PESSOA VARCHAR2(1),
            ID_ENTIDADE NUMBER(10), SUFRAMA VARCHAR2(20)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL NUMBER(10) PRIMARY KEY,
            CNPJ_PROPRIEDADE VARCHAR2(20), ENDERECO VARCHAR2(100), NUMERO VARCHAR2(10), BAIRRO VARCHAR2(60),
            CEP VARCHAR2(9), TELEFONE VARCHAR2(20)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(6) PRIMARY KEY,
            UTILIZA_INTERMEDIADOR NUMBER(1), CNPJ_INTERMEDIADOR VARCHAR2(14), IDENTIFICACAO_PERFIL VARCHAR2(60)))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO VARCHAR2(10) PRIMARY KEY, "
                       "NOME VARCHAR2(100))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL NUMBER(10) PRIMARY KEY, "
                       "CODIGO_NCM VARCHAR2(12), CODIGO_CEST VARCHAR2(10))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.PRODUTO (SEQUENCIAL_PRODUTO NUMBER(10) PRIMARY KEY,
            CODIGO_PRODUTO VARCHAR2(20), DESCRICAO VARCHAR2(120), CODIGO_UNIDADE_MEDIDA VARCHAR2(6),
            ID_CLASSIFICACAO_FISCAL NUMBER(10)))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD NUMBER(6) PRIMARY KEY, "
                       "CODIGO VARCHAR2(2))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.OPERADOR (CODIGO_OPERADOR NUMBER(6) PRIMARY KEY, NOME VARCHAR2(60),
            USUARIO VARCHAR2(30)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CUPOM (
            ID_CUPOM NUMBER(12) PRIMARY KEY, CODIGO_EMPRESA NUMBER(4) NOT NULL, SEQUENCIAL_PDV NUMBER(6),
            SITUACAO VARCHAR2(1), CHAVE_ACESSO VARCHAR2(44), SENHA_CHAVE_ACESSO VARCHAR2(8),
            NUMERO_CUPOM NUMBER(9), NUMERO_DOCUMENTO NUMBER(9), SERIE VARCHAR2(3), SERIE_NFE VARCHAR2(3),
            CODIGO_MODELO_DOCUMENTO VARCHAR2(2), ID_MODELO_DOCUMENTO_EFD NUMBER(6), DATA_EMISSAO DATE,
            TIPO_EMISSAO_NFCE NUMBER(2), ID_TRANSMITIDO NUMBER(12), CPF VARCHAR2(14), CODIGO_CLIENTE NUMBER(10),
            ID_PROPRIEDADE_RURAL NUMBER(10), SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(6), INSCRICAO_ESTADUAL VARCHAR2(20),
            OBSERVACOES VARCHAR2(2000), EMAIL VARCHAR2(200), VALOR_TROCO NUMBER(15,2), TIPO_NOTA VARCHAR2(4),
            DESC_MEIO_PAGAMENTO_SEFAZ VARCHAR2(60), CRIACAO_USER VARCHAR2(30), CRIACAO_DATA DATE,
            SITUACAO_CUPOM_IGNORADO VARCHAR2(1), NUMERO_PROTOCOLO VARCHAR2(20), DATA_AUTORIZACAO DATE,
            CANCELAMENTO_DATA DATE, CANCELAMENTO_MOTIVO VARCHAR2(256), CANCELAMENTO_USER VARCHAR2(30),
            CANCELAMENTO_PROTOCOLO VARCHAR2(20), SITUACAO_WS_OFFLINE VARCHAR2(1), TXT2 CLOB, XML_SEFAZ CLOB,
            RETORNO_SEFAZ CLOB, LOG_OPERACAO_VENDA CLOB, LOG_OPERACAO_ENVIO VARCHAR2(4000),
            RESOLVER_CONTINGENCIA_OFFLINE NUMBER(1), CODIGO_OPERADOR NUMBER(6)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CUPOM_ITEM (
            ID_CUPOM_ITEM NUMBER(12) PRIMARY KEY, ID_CUPOM NUMBER(12) NOT NULL, SEQUENCIAL_INS NUMBER(6),
            SEQUENCIAL_PRODUTO NUMBER(10), CODIGO_BARRA VARCHAR2(14), CODIGO_NATUREZA_OPERACAO VARCHAR2(10),
            QUANTIDADE NUMBER(15,4), VALOR_UNITARIO NUMBER(15,4), VALOR_BRUTO NUMBER(15,2), VALOR_TOTAL NUMBER(15,2),
            VALOR_DESCONTO NUMBER(15,2), VALOR_DESCONTO_VENDA NUMBER(15,2), VALOR_ACRESCIMO NUMBER(15,2),
            VALOR_ACRESCIMO_VENDA NUMBER(15,2), ICMS_CST VARCHAR2(3), ORIGEM NUMBER(1),
            ICMS_BASE_CALCULO NUMBER(15,2), ICMS_ALIQUOTA NUMBER(7,4), ICMS_VALOR NUMBER(15,2),
            ICMS_ALIQUOTA_REDUCAO NUMBER(7,4), ICMS_MODALIDADE NUMBER(2), ICMS_ST_BASE_CALCULO NUMBER(15,2),
            ICMS_ST_VALOR NUMBER(15,2), ICMS_ST_MARGEM_LUCRO NUMBER(7,4), IPI_CST VARCHAR2(3),
            IPI_BASE_CALCULO NUMBER(15,2), IPI_ALIQUOTA NUMBER(7,4), IPI_VALOR NUMBER(15,2), PIS_CST VARCHAR2(2),
            PIS_BASE_CALCULO NUMBER(15,2), PIS_ALIQUOTA NUMBER(7,4), PIS_VALOR NUMBER(15,2), COFINS_CST VARCHAR2(2),
            COFINS_BASE_CALCULO NUMBER(15,2), COFINS_ALIQUOTA NUMBER(7,4), COFINS_VALOR NUMBER(15,2),
            VALOR_APROXIMADO_TRIBUTOS NUMBER(15,2), VALOR_TOTAL_TRIBUTOS NUMBER(15,2),
            VALOR_DESONERACAO_BENEFICIO NUMBER(15,2), CODIGO_BENEFICIO_ICMS VARCHAR2(10)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO NUMBER(6) PRIMARY KEY,
            DESCRICAO VARCHAR2(60), CODIGO_FORMA_PGTO_SEFAZ VARCHAR2(2), DESC_MEIO_PAGAMENTO_SEFAZ VARCHAR2(60),
            TIPO_PAGAMENTO NUMBER(1), ATIVO NUMBER(1)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CARTAO_OPERADORA (ID_CARTAO_OPERADORA NUMBER(6) PRIMARY KEY,
            DESCRICAO VARCHAR2(60), ID_ENTIDADE NUMBER(10), REDE VARCHAR2(30)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO NUMBER(12) PRIMARY KEY,
            ID_CUPOM NUMBER(12) NOT NULL, ID_FORMA_PAGAMENTO NUMBER(6), ID_CARTAO_OPERADORA NUMBER(6),
            ORIGEM VARCHAR2(1), VALOR NUMBER(15,2), PROTOCOLO_AUTORIZACAO VARCHAR2(40), NOME_ADM_CARTAO VARCHAR2(60),
            REDE_CARTAO VARCHAR2(30), RECEBIMENTO_ENVIADO NUMBER(1)))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO NUMBER(12) PRIMARY KEY, "
                       "ID_CUPOM_RECEBIMENTO NUMBER(12), TIPO VARCHAR2(3))"),
        QStringLiteral("CREATE TABLE VORNA_PDV.FECHAMENTO (ID_FECHAMENTO NUMBER(12) PRIMARY KEY, "
                       "SEQUENCIAL_PDV NUMBER(6), DATA_FECHAMENTO DATE)"),
        QStringLiteral("CREATE SEQUENCE VORNA_PDV.SQ_NUMERO_LOTE_NFCE START WITH 1"),
        QStringLiteral("CREATE SEQUENCE VORNA_PDV.SQ_NUMERO_LOTE_NFE START WITH 1"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_PDV.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO) VALUES (65, '65')"),
        QStringLiteral("INSERT INTO VORNA_PDV.MODELO_DOCUMENTO_EFD (ID_MODELO_DOCUMENTO_EFD, CODIGO) VALUES (55, '55')"),
    },
    {
        // Company 1 at the point of sale: the manager of the demo (port 18091).
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_USUARIO, EDOC_HOST, EDOC_PORTA,
            EDOC_GRUPO, EDOC_SENHA, EDOC_MOTIVOS_CONTINGENCIA, EDOC_DELIMITADOR, VERSAO_XML_NFCE, VERSAO_XML,
            IDENTIFICACAO_AMBIENTE_NFCE, CNPJ_RESP_TECNICO, NOME_RESP_TECNICO, EMAIL_RESP_TECNICO, FONE_RESP_TECNICO)
            VALUES (1, 'demo', 'http://127.0.0.1', '18091', 'SERRA_AZUL', 'demo',
            'Sem internet;Servidor da SEFAZ fora do ar', '|', '4.00', '4.00', 1, '11222333000181',
            'Equipe Fiscal', 'fiscal@serraazul.com.br', '4733330000'))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.EMPRESA (CODIGO_EMPRESA, CGC, RAZAO_SOCIAL, NOME_FANTASIA, ENDERECO,
            NUMERO, BAIRRO, CIDADE, UF, CEP, FONE, INSCRICAO_ESTADUAL, REGIME_TRIBUTARIO)
            VALUES (1, '11.222.333/0001-81', 'Frigorífico Serra Azul Ltda', 'Serra Azul Carnes',
            ' Rua das Indústrias ', '', 'Distrito Industrial', 'Blumenau', 'SC', '89010-000', '(47) 3333-0000',
            '251.234.567', 3))"),
        QStringLiteral("INSERT INTO VORNA_PDV.PARAMETROS_VENDA (CODIGO_EMPRESA, SERIE) VALUES (1, '2')"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, NFCE_IMPRESSORA, FORMA_IMPRESSAO,
            SERIE_NOTA) VALUES (1, 1, 'Balcão 1', 'E', '1'))"),
        QStringLiteral("INSERT INTO VORNA_PDV.CIDADE (CODIGO_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
                       "VALUES (4202404, 'Blumenau', 'SC', '4202404')"),
        QStringLiteral("INSERT INTO VORNA_PDV.CIDADE (CODIGO_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
                       "VALUES (4204202, 'Chapecó', 'SC', '4204202')"),
        QStringLiteral("INSERT INTO VORNA_PDV.CEP (CEP, CODIGO_CIDADE) VALUES ('89010-000', 4202404)"),
        QStringLiteral("INSERT INTO VORNA_PDV.CEP (CEP, CODIGO_CIDADE) VALUES ('89801-000', 4204202)"),
        QStringLiteral("INSERT INTO VORNA_PDV.ENTIDADE (ID_ENTIDADE, CPF_CNPJ, NAO_CONTRIBUINTE_ICMS) "
                       "VALUES (8201, '82828282031', 1)"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, CIDADE,
            UF, CEP, FONE, TIPO_PESSOA, ID_ENTIDADE)
            VALUES (8201, 'Marta Ribeiro', ' Rua Sete de Setembro ', '', 'Centro', 'blumenau', 'SC', '89010-000',
            '(47) 99876-5432', 'F', 8201))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, CNPJ_PROPRIEDADE, ENDERECO,
            NUMERO, BAIRRO, CEP, TELEFONE)
            VALUES (8201, '82.828.282/0001-84', 'Estrada Linha Alegre', '12', 'Interior', '89801-000', '4933221100'))"),
        QStringLiteral("INSERT INTO VORNA_PDV.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME) "
                       "VALUES ('5102', 'VENDA DE MERCADORIA')"),
        QStringLiteral("INSERT INTO VORNA_PDV.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, CODIGO_CEST) "
                       "VALUES (8201, '0201.30.00', '04.001.00')"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO,
            CODIGO_UNIDADE_MEDIDA, ID_CLASSIFICACAO_FISCAL) VALUES (8201, '8201', 'PICANHA BOVINA KG', 'KG', 8201))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO,
            CODIGO_UNIDADE_MEDIDA, ID_CLASSIFICACAO_FISCAL) VALUES (8202, '8202', 'LINGUICA TOSCANA KG', 'KG', 8201))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ,
            TIPO_PAGAMENTO, ATIVO) VALUES (8201, 'DINHEIRO', '01', 1, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ,
            TIPO_PAGAMENTO, ATIVO) VALUES (8202, 'VALE ALIMENTACAO', '10', 3, 1))"),
        QStringLiteral("INSERT INTO VORNA_PDV.ENTIDADE (ID_ENTIDADE, CPF_CNPJ) VALUES (8202, '60.419.645/0001-95')"),
        QStringLiteral("INSERT INTO VORNA_PDV.CARTAO_OPERADORA (ID_CARTAO_OPERADORA, DESCRICAO, ID_ENTIDADE, REDE) "
                       "VALUES (8201, 'ALELO REFEICAO', 8202, 'CIELO')"),
        QStringLiteral("INSERT INTO VORNA_PDV.OPERADOR (CODIGO_OPERADOR, NOME, USUARIO) VALUES (8201, 'Caixa 1', 'CAIXA1')"),
    },
});

// A demo coupon of company 1, point of sale 1, made today with one item of
// picanha (ICMS 17 %, PIS and COFINS 01).
struct CupomDemo {
    // Serves as the coupon's key and also as its NUMERO_CUPOM and NUMERO_DOCUMENTO. The item and
    // receipt keys are derived from it as id * 10 + 1, so it has to be unique among the demo
    // coupons.
    int id;
    // One letter, since CUPOM.SITUACAO is VARCHAR2(1). The demo uses D, I, P and A, which
    // DESCRICAO_SITUACAO turns into words.
    const char* situacao;
    // Access key of 44 digits. Cupom cuts the emission type and the numeric code out of it by
    // position, so a key of another length or layout would fill those columns with the wrong
    // digits. The coupon's number is inside it too, as 000008201 in the key of coupon 8201, and
    // has to agree with id.
    const char* chave;
    // Eleven zeros on the coupons that name no client. The others carry 82828282031, the same
    // number as ENTIDADE 8201, which client 8201 points to.
    const char* cpf;
    // Goes into the SET clause as raw SQL, so text values bring their own quotes and expressions
    // such as SYSDATE - 1 work. It must be "" and not null when there is nothing to add, because
    // Cupom reads its first character.
    const char* extra;  // further "COLUMN = value" assignments, or ""
};

// Returns the statements for one coupon in the order they must run: the coupon, its item, then an
// optional UPDATE. The item's amounts are constants that agree with one another: 1.25 x 79.90 is
// 99.875, stored as 99.88; 17 % of 99.88 gives 16.98, 1.65 % gives 1.65 and 7.6 % gives 7.59.
// Changing the quantity or the price means working out each of them again, along with the receipts
// of 99.88 in CuponsDemo.
std::vector<QString> Cupom(const CupomDemo& c)
{
    // Each arg call fills the lowest markers still open, so the calls must keep the order of the
    // numbers; %1 appears three times and one call fills them all. The positions count from zero:
    // in the key of 8205, mid(34, 1) gives 9 for TIPO_EMISSAO_NFCE and mid(35, 8) gives 82050005
    // for SENHA_CHAVE_ACESSO. The last digit of the key is left out of both. In the item, id * 10
    // + 1 makes 82051 the key for coupon 8205.
    std::vector<QString> linhas{
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, CHAVE_ACESSO,
            SENHA_CHAVE_ACESSO, NUMERO_CUPOM, NUMERO_DOCUMENTO, SERIE, SERIE_NFE, CODIGO_MODELO_DOCUMENTO,
            ID_MODELO_DOCUMENTO_EFD, DATA_EMISSAO, TIPO_EMISSAO_NFCE, CPF, TIPO_NOTA, CRIACAO_USER, CRIACAO_DATA,
            CODIGO_OPERADOR)
            VALUES (%1, 1, 1, '%2', '%3', '%4', %1, %1, '1', '2', '65', 65, SYSDATE, %5, '%6', 'NFCE', 'CAIXA1',
            SYSDATE, 8201))")
            .arg(c.id)
            .arg(QLatin1String(c.situacao), QLatin1String(c.chave), QLatin1String(c.chave).mid(35, 8))
            .arg(QLatin1String(c.chave).mid(34, 1), QLatin1String(c.cpf)),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, SEQUENCIAL_PRODUTO,
            CODIGO_BARRA, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL,
            VALOR_DESCONTO, VALOR_DESCONTO_VENDA, VALOR_ACRESCIMO, VALOR_ACRESCIMO_VENDA, ICMS_CST, ORIGEM,
            ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, ICMS_ALIQUOTA_REDUCAO, ICMS_MODALIDADE, PIS_CST, PIS_BASE_CALCULO,
            PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_BASE_CALCULO, COFINS_ALIQUOTA, COFINS_VALOR,
            VALOR_APROXIMADO_TRIBUTOS, IPI_VALOR)
            VALUES (%1, %2, 1, 8201, '7891234567895', '5102', 1.25, 79.9, 99.88, 99.88, 0, 0, 0, 0, '000', 0,
            99.88, 17, 16.98, 0, 3, '01', 99.88, 1.65, 1.65, '01', 99.88, 7.6, 7.59, 28.10, 0))")
            .arg(c.id * 10 + 1)
            .arg(c.id),
    };
    // The UPDATE comes after the INSERT, so it can replace values set there as well as fill
    // columns left null: 8302 moves from point of sale 1 to 83 this way. The extra text is put in
    // before the id, so it must not contain a marker such as %1, which the second arg would fill
    // instead of %2.
    if (*c.extra)
        linhas.push_back(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET %1 WHERE ID_CUPOM = %2")
                             .arg(QLatin1String(c.extra))
                             .arg(c.id));
    // Two statements for a coupon without extras, such as 8204, and three for one with them, such
    // as 8201.
    return linhas;
}

// A receipt of the coupon: cash (form 8201; 8201 is paid 100.00 with 0.12
// change) or the ALELO card through the TEF (form 8202).
QString Recebimento(int id, int idCupom, int forma, double valor)
{
    // Form 8202 is the only one handled as a card; any other id gets the values of a cash receipt.
    const bool cartao = forma == 8202;
    // Markers %4 and %7 stand without quotes in the template because they may become the keyword
    // NULL; the authorisation text therefore brings its own quotes, while the origin letter is
    // quoted by the template. The amount is written with two places and a decimal point whatever
    // the system's locale, as SQL needs. The authorisation code is fixed, so a second card receipt
    // would repeat it.
    return QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO,
        ID_CARTAO_OPERADORA, ORIGEM, VALOR, PROTOCOLO_AUTORIZACAO, RECEBIMENTO_ENVIADO)
        VALUES (%1, %2, %3, %4, '%5', %6, %7, 1))")
        .arg(id)
        .arg(idCupom)
        .arg(forma)
        .arg(cartao ? QStringLiteral("8201") : QStringLiteral("NULL"), cartao ? QStringLiteral("T") : QStringLiteral("M"))
        .arg(valor, 0, 'f', 2)
        .arg(cartao ? QStringLiteral("'AUT8204'") : QStringLiteral("NULL"));
}

// Collects the demo statements in one list: the issued coupons with their receipts, the point of
// sale and cash closing that 8302 needs, then the coupons not yet authorised with theirs. To add a
// coupon, give it an unused id, a key that carries that number, and a receipt in one of the loops
// below.
std::vector<QString> CuponsDemo()
{
    // Keys of company 1 (SC, model 65, series 1); the 35th digit is the
    // emission type, 9 for the coupon typed while the station was offline.
    const std::vector<CupomDemo> cupons{
        {8201, "D", "42261211222333000181650010000082011820100017", "00000000000", "VALOR_TROCO = 0.12"},
        {8202, "D", "42261211222333000181650010000082021820200027", "82828282031",
         "CODIGO_CLIENTE = 8201, EMAIL = 'marta.ribeiro@example.com.br'"},
        {8203, "D", "42261211222333000181650010000082031820300037", "82828282031",
         "CODIGO_CLIENTE = 8201, ID_PROPRIEDADE_RURAL = 8201"},
        {8204, "D", "42261211222333000181650010000082041820400047", "00000000000", ""},
        {8205, "D", "42261211222333000181650010000082059820500052", "00000000000", ""},
        {8206, "I", "42261211222333000181650010000082061820600067", "00000000000", "SITUACAO_CUPOM_IGNORADO = 'N'"},
        {8207, "P", "42261211222333000181650010000082071820700077", "00000000000", ""},
    };
    // Issued ones for the roads after the issue: 8301 authorised at point of
    // sale 1; 8302 authorised yesterday at point of sale 83, whose cash was
    // closed since (it can no longer be cancelled).
    const std::vector<CupomDemo> emitidos{
        {8301, "A", "42261211222333000181650010000083011830100015", "82828282031",
         "CODIGO_CLIENTE = 8201, EMAIL = 'marta.ribeiro@example.com.br', NUMERO_PROTOCOLO = '342260000008301', "
         "DATA_AUTORIZACAO = SYSDATE"},
        {8302, "A", "42261211222333000181650010000083021830200017", "00000000000",
         "SEQUENCIAL_PDV = 83, CRIACAO_DATA = SYSDATE - 1, DATA_EMISSAO = SYSDATE - 1, "
         "NUMERO_PROTOCOLO = '342260000008302', DATA_AUTORIZACAO = SYSDATE - 1"},
    };
    // Statement order matters only within a coupon, where the UPDATE needs the inserted row.
    // Between the tables it is free, as no foreign key is declared: coupon 8302 is listed before
    // the point of sale it names.
    std::vector<QString> demo;
    // The vector returned by Cupom lives until the inner loop ends, so its strings can be taken by
    // non-const reference and moved out instead of copied.
    for (const CupomDemo& c : emitidos)
        for (QString& linha : Cupom(c))
            demo.push_back(std::move(linha));
    // Cash receipts for the full item total of 99.88. The keys come out as 83011 and 83021, the
    // same numbers as the items' keys, which is no clash because they are in another table.
    for (int id : {8301, 8302})
        demo.push_back(Recebimento(id * 10 + 1, id, 8201, 99.88));
    // Point of sale 83 is needed by coupon 8302 alone. Step 950 has already inserted point of sale
    // 1 for this company, and the primary key is the pair of company and point of sale, so the
    // number here must differ from 1.
    demo.push_back(QStringLiteral("INSERT INTO VORNA_PDV.PDV (CODIGO_EMPRESA, SEQUENCIAL_PDV, FORMA_IMPRESSAO, SERIE_NOTA) "
                                  "VALUES (1, 83, 'L', '1')"));
    // SYSDATE - 0.5 is twelve hours ago, while coupon 8302 was created at SYSDATE - 1, so the
    // closing falls after the coupon. FECHAMENTO has no company column and is tied to the point of
    // sale by number only; with 83 here, coupon 8301 at point of sale 1 has no closing after it.
    demo.push_back(QStringLiteral("INSERT INTO VORNA_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
                                  "VALUES (8302, 83, SYSDATE - 0.5)"));
    // The coupons still open to typing, being processed or ignored go through the same builder and
    // stay at point of sale 1, since none of their extras changes it.
    for (const CupomDemo& c : cupons)
        for (QString& linha : Cupom(c))
            demo.push_back(std::move(linha));
    // 8204 is missing from this list because it is paid by card below. On 8201 the receipt holds
    // 99.88 and the 0.12 of change is in the coupon's VALOR_TROCO, which together make the 100.00
    // handed over.
    for (int id : {8201, 8202, 8203, 8205, 8206, 8207})
        demo.push_back(Recebimento(id * 10 + 1, id, 8201, 99.88));
    // The key 82041 follows the same id * 10 + 1 rule, written out because the next row has to
    // repeat it.
    demo.push_back(Recebimento(82041, 8204, 8202, 99.88));
    // Its second value, 82041, is the receipt inserted just above: TEF_OPERACAO reaches the coupon
    // through the receipt and has no coupon column of its own. Change both numbers together.
    demo.push_back(QStringLiteral("INSERT INTO VORNA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO) "
                                  "VALUES (82041, 82041, 'CRT')"));
    // Built from literals and local data only, which matters because the list is made during
    // static initialisation, when globals of other source files may not be constructed yet.
    return demo;
}

// Carries rows only; both structure and base lists are empty. These inserts fail unless step 950
// has created the tables, so the number has to stay above 950.
const SchemaRegistrar kCuponsDemo({QStringLiteral("VORNA_PDV"), 951, {}, {}, CuponsDemo()});

// Takes the value and the number of places, and works on a decimal rather than a binary
// floating-point number, so amounts such as 99.88 are not disturbed before rounding.
QString FormatValorNfce(ne::data::ServerCall& call)
{
    // A null amount gives an empty result and not "0.00", so a caller can still tell a missing
    // value from zero.
    if (call.Arg(0).isNull())
        return {};
    // Null places mean 2, the usual case for money. The argument arrives as a float and the cast
    // drops any fraction, so 4.0 gives 4 and 2.9 gives 2.
    const int casas = call.Arg(1).isNull() ? 2 : int(call.ArgFloat(1));
    // The same count goes to Round and to ToString, so the value is rounded to just the places it
    // is written with.
    return ne::data::DecimalOfValue(call.Arg(0)).Round(casas).ToString(casas);
}

// Three of the names are functions, whose C++ body runs at each call, and two are macros, SQL text
// in which $1 stands for the argument. FORMAT_DATE_NFCE uses $1 twice, once for the date and once
// for the time, so its argument is written into the query twice. The -03:00 it ends with is a
// constant and does not follow the time zone of the database or the date.
const PackageRegistrar kCupomPackages([](ne::data::ServerRegistry& registry) {
    // The situation letter's description, as the point of sale shows it.
    registry.AddFunction(
        QStringLiteral("VORNA_PDV.DESCRICAO_SITUACAO"),
        [](ne::data::ServerCall& call) -> QVariant {
            // Trimming and upper-casing come first, so " d " is read as D. The whole text is
            // compared, not its first letter, so a longer value such as "DA" matches none of the
            // cases.
            const QString letra = call.ArgString(0).trimmed().toUpper();
            if (letra == u"D")
                return QStringLiteral("Digitação");
            if (letra == u"P")
                return QStringLiteral("Em Processamento");
            if (letra == u"A")
                return QStringLiteral("Autorizada");
            if (letra == u"G")
                return QStringLiteral("Denegada");
            if (letra == u"C")
                return QStringLiteral("Cancelada");
            if (letra == u"B")
                return QStringLiteral("Não Transmitido");
            if (letra == u"I")
                return QStringLiteral("Ignorado");
            // An unknown letter comes back as it was compared, trimmed and in upper case, so "x"
            // gives "X" and a blank text gives an empty one. A new situation therefore shows as
            // its bare letter until it gets a case above.
            return letra;
        },
        ne::data::ftString, {{QStringLiteral("P_SITUACAO"), ne::data::ftString, ne::data::ptInput}});
    // A decimal text with the given places and a point, as the layout reads it.
    registry.AddFunction(QStringLiteral("VORNA_PDV.FORMAT_VALOR_NFCE"), FormatValorNfce, ne::data::ftString,
                         {{QStringLiteral("P_VALOR"), ne::data::ftBCD, ne::data::ptInput},
                          {QStringLiteral("P_CASAS"), ne::data::ftFloat, ne::data::ptInput}});
    // The issue date and time of the layout: "2026-12-19T10:20:30-03:00".
    registry.AddMacro(QStringLiteral("VORNA_PDV.FORMAT_DATE_NFCE"),
                      QStringLiteral("(TO_CHAR(($1), 'YYYY-MM-DD') || 'T' || TO_CHAR(($1), 'HH24:MI:SS') || '-03:00')"),
                      ne::data::ftString);
    // Removes seven characters: point, slash, hyphen, space, both brackets and comma.
    // '11.222.333/0001-81' becomes '11222333000181' and '(47) 3333-0000' becomes '4733330000'. Any
    // other character stays, letters included. The brackets around $1 keep a compound argument
    // whole inside the innermost REPLACE.
    registry.AddMacro(QStringLiteral("VORNA_PDV.SO_NUMERO"),
                      QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(($1), '.', ''), '/', ''), "
                                     "'-', ''), ' ', ''), '(', ''), ')', ''), ',', '')"),
                      ne::data::ftString);
    // The payment indicator of the old layout: 0 cash, 1 on credit.
    registry.AddFunction(
        QStringLiteral("VORNA_PDV.RETORNA_FORMA_PGTO_NFCE"),
        [](ne::data::ServerCall& call) -> QVariant {
            // The id is bound as :ID instead of being written into the text, so the statement is
            // the same for every coupon.
            ne::data::Params params;
            // ID_CUPOM is NUMBER(12), which goes past what a 32-bit integer holds, so the id
            // travels as a float here and in the declared parameter.
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            const auto linha = call.Db().SelectRow(
                QStringLiteral("SELECT COUNT(*) FROM VORNA_PDV.CUPOM_RECEBIMENTO R JOIN VORNA_PDV.FORMA_PAGAMENTO F "
                               "ON F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO WHERE R.ID_CUPOM = :ID "
                               "AND F.CODIGO_FORMA_PGTO_SEFAZ NOT IN ('01', '02', '03', '04', '10')"),
                params);
            // One receipt with a code outside the list is enough for 1, even if the rest of the
            // coupon was paid in cash. A coupon without receipts gives 0, and so does a receipt
            // whose form is missing or has a null code, since the join or NOT IN leaves it out of
            // the count. Demo coupon 8204, paid with form 8202 and its code '10', gives 0.
            return !linha.empty() && linha.front().toInt() > 0 ? 1 : 0;
        },
        ne::data::ftInteger, {{QStringLiteral("P_ID_CUPOM"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
