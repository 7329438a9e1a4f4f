// What the slip selection reads of a receivable title: its bank, collecting
// and correspondent accounts, species and discount; each account's
// beneficiary code and nosso-número rule, each bank's payment place and
// default account, the portfolio an account prints for a species, and the
// collection parameters (PIX) of an account. The finance package functions
// the selection calls: the parcel of a title, its open and updated values,
// and the beneficiary code as the bank's remittance writes it.
// Demo: one collecting account per bank whose slip layout is built, each
// with an open title of species 3 (collection), the one at 341 offering PIX.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

#include <QStringList>

namespace ne::server {
namespace {

std::vector<QString> ContasDemo()
{
    struct Conta {
        int agencia, banco;
        const char* codigoAgencia;
        int conta;
        const char* numero;
        const char* digito;
        const char* cedente;
        const char* carteira;
        int titulo;
        const char* nossoNumero;
    };
    const Conta contas[] = {
        {11, 1, "1234", 11, "55001", "2", "123456", "17", 611, "12345600001"},
        {12, 33, "0501", 12, "13000", "4", "1234567", "101", 612, "123"},
        {13, 41, "0100", 13, "3500108", "1", "1234567", "1", 613, "123"},
        {14, 104, "1234", 14, "1500", "3", "123456", "1", 614, "123"},
        {15, 237, "1234", 15, "0012345", "6", "1234567", "09", 615, "123"},
        {16, 341, "0810", 16, "99001", "7", "99001", "109", 616, "123"},
        {17, 422, "00200", 17, "00500123", "4", "1234567", "1", 617, "123"},
        {18, 756, "3069", 18, "12345", "0", "1234567", "1", 618, "123"},
    };
    std::vector<QString> sql = {
        QStringLiteral("INSERT INTO VORNA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (422, 'SAFRA')"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CARTEIRA,
            TIPO_IDENTIFICADOR_BOLETO, COBRANCA_REGISTRADA) VALUES (3, 'COBRANÇA BANCÁRIA', 'CO', '1', 4, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.INSTRUCAO_COBRANCA (ID_INSTRUCAO_COBRANCA, DESCRICAO, CAMPO_MODIFICACAO,
            TIPO_COMPLEMENTO, TIPO_MODIFICACAO) VALUES (1, 'CONCEDER ABATIMENTO', 'A', 'N', NULL))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.INSTRUCAO_COBRANCA (ID_INSTRUCAO_COBRANCA, DESCRICAO, CAMPO_MODIFICACAO,
            TIPO_COMPLEMENTO, TIPO_MODIFICACAO) VALUES (2, 'CANCELAR ABATIMENTO', 'A', 'N', 'S'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.INSTRUCAO_COBRANCA (ID_INSTRUCAO_COBRANCA, DESCRICAO, CAMPO_MODIFICACAO,
            TIPO_COMPLEMENTO, TIPO_MODIFICACAO) VALUES (3, 'PROTESTAR', NULL, 'N', NULL))"),
    };
    for (const Conta& c : contas) {
        const QStringList linhas = {QStringLiteral("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) "
                              "VALUES (%1, %2, '%3', 'AGENCIA COBRANCA %2')")
                   .arg(c.agencia)
                   .arg(c.banco)
                   .arg(QLatin1String(c.codigoAgencia))
            , QStringLiteral("INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, "
                              "NUMERO_CONTA, DIGITO, NOME, CODIGO_CEDENTE, DIGITO_CEDENTE, NOSSO_NUMERO_REGRA_PADRAO, "
                              "IMPRIME_DIGITO_VERIFICADOR, ACEITE_COBRANCA) "
                              "VALUES (%1, %2, '%3', '%4', 'COBRANCA %5', '%6', NULL, 1, 1, 'N')")
                   .arg(c.conta)
                   .arg(c.agencia)
                   .arg(QLatin1String(c.numero), QLatin1String(c.digito))
                   .arg(c.banco)
                   .arg(QLatin1String(c.cedente))
            , QStringLiteral("UPDATE VORNA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = %1 WHERE CODIGO_BANCO = %2")
                   .arg(c.conta)
                   .arg(c.banco)
            , QStringLiteral("INSERT INTO VORNA_FIN.CARTEIRA_COBRANCA (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
                              "CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, TIPO_COBRANCA_CARTEIRA) "
                              "VALUES (%1, 3, '%2', 'DM', 0, 0)")
                   .arg(c.conta)
                   .arg(QLatin1String(c.carteira))
            , QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                              "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                              "CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, CODIGO_BANCO, "
                              "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA) "
                              "VALUES (%1, 1, 1, 501, '92%1/1', TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, 1, 1234.56, "
                              "1234.56, '%2', %3, %4, 3, 0, 0.41, 2)")
                   .arg(c.titulo)
                   .arg(QLatin1String(c.nossoNumero))
                   .arg(c.banco)
                   .arg(c.conta)};
        sql.insert(sql.end(), linhas.begin(), linhas.end());
    }
    // The Itaú account's slips carry a PIX QR code; the client's credentials
    // are the installation's own and stay empty in the demo.
    sql.push_back(QStringLiteral("INSERT INTO VORNA_FIN.PARAMETROS_COBRANCA (CODIGO_EMPRESA, SEQUENCIAL_CONTA, "
                          "ID_ESPECIE_COBRANCA, IMPRIME_BOLETO, QR_CODE_GERAR, QR_CODE_CHAVE_PIX) "
                          "VALUES (1, 16, 3, 1, 1, '11222333000181')"));
    return sql;
}

const SchemaRegistrar kBoletoSelecaoVornaFin({
    QStringLiteral("VORNA_FIN"),
    960,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD CODIGO_BANCO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD SEQUENCIAL_CONTA_CORRENTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD BANCO_CORRESPONDENTE NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD SEQ_CONTA_CORRESPONDENTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD ID_ESPECIE_COBRANCA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD DESCONTO NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD DATA_DESCONTO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_RECEBER ADD DATA_VENCIMENTO_ORIGINAL DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD CARTEIRA VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD TIPO_IDENTIFICADOR_BOLETO NUMBER(2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD COBRANCA_REGISTRADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD IMPRESSAO_VENCIMENTO_FAT VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD LOCAL_PAGAMENTO VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD SEQUENCIAL_CONTA_CORRENTE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.AGENCIA ADD DIGITO_AGENCIA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.AGENCIA ADD POSTO_AGENCIA VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD CODIGO_CEDENTE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD DIGITO_CEDENTE VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD NOSSO_NUMERO_REGRA_PADRAO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD IMPRIME_DIGITO_VERIFICADOR NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD CODIGO_EMPRESA_BANCO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD ACEITE_COBRANCA VARCHAR2(1)"),
        // What some banks' layouts print of the account: the bank's use
        // field, the company's identification at the bank, the payer's stub
        // with its typeable line, the beneficiary's own name, the slip
        // prefix, the account kind and the CIP code.
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD USO_BANCO_COBRANCA VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD IDENTIFICACAO_EMPRESA_COBRANCA VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD LINHA_DIGITAVEL_RECIB_PAGADOR NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD NOME_BENEFICIARIO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD PREFIXO_BOLETO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD ID_TIPO_CONTA NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD CIP VARCHAR2(3)"),
        // The species' minimum slip value and extra fee; a client's own
        // daily interest, when it uses one.
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD VALOR_MINIMO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD TAXA_ADICIONAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD UTILIZA_MORA_DIARIA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD PERCENTUAL_MORA_DIARIA NUMBER(7,4)"),
        // The parameters a slip run reads once: the interest method, the
        // abatement flag, the delivery stub, the beneficiary's district.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD CALCULO_MORA VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD DESCONTO_ABATIMENTO_BOLETO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD IMPRIME_COMPROVANTE_ENTREGA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD BAIRRO VARCHAR2(60)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CARTEIRA_COBRANCA (
            SEQUENCIAL_CONTA_CORRENTE NUMBER(10) NOT NULL,
            ID_ESPECIE_COBRANCA NUMBER(10) NOT NULL,
            CARTEIRA_IMPRESSAO VARCHAR2(5),
            ESPECIE_BOLETO VARCHAR2(5),
            DIAS_PROTESTO NUMBER(4),
            TIPO_COBRANCA_CARTEIRA NUMBER(1),
            PRIMARY KEY (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PARAMETROS_COBRANCA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            SEQUENCIAL_CONTA NUMBER(10) NOT NULL,
            ID_ESPECIE_COBRANCA NUMBER(10) NOT NULL,
            IMPRIME_BOLETO NUMBER(1),
            QR_CODE_GERAR NUMBER(1),
            QR_CODE_CHAVE_PIX VARCHAR2(100),
            QR_CODE_CLIENT_ID VARCHAR2(200),
            QR_CODE_CLIENT_SECRET VARCHAR2(200),
            QR_CODE_CAMINHO_CERTIFICADO VARCHAR2(260),
            QR_CODE_CAMINHO_ARQ_KEY VARCHAR2(260),
            PRIMARY KEY (CODIGO_EMPRESA, SEQUENCIAL_CONTA, ID_ESPECIE_COBRANCA)))"),
        // The collection instructions: each type says which value of the
        // title it changes ('A' the abatement), what complement it takes ('N'
        // a number) and whether it adds or subtracts ('S'); a title holds its
        // instructions with their complements, a bank may be told not to
        // receive a type, and a client keeps a complement of its own.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.INSTRUCAO_COBRANCA (
            ID_INSTRUCAO_COBRANCA NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            CAMPO_MODIFICACAO VARCHAR2(1),
            TIPO_COMPLEMENTO VARCHAR2(1),
            TIPO_MODIFICACAO VARCHAR2(1),
            PRIMARY KEY (ID_INSTRUCAO_COBRANCA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.INSTRUCAO_TITULO (
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            ID_INSTRUCAO_COBRANCA NUMBER(6) NOT NULL,
            COMPLEMENTO VARCHAR2(100),
            PRIMARY KEY (SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.INSTRUCAO_BANCO (
            CODIGO_BANCO NUMBER(4) NOT NULL,
            ID_INSTRUCAO_COBRANCA NUMBER(6) NOT NULL,
            NAO_ENVIAR NUMBER(1),
            PRIMARY KEY (CODIGO_BANCO, ID_INSTRUCAO_COBRANCA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.INSTRUCAO_CLIENTE (
            CODIGO_CLIENTE NUMBER(10) NOT NULL,
            COMPLEMENTO VARCHAR2(100),
            PRIMARY KEY (CODIGO_CLIENTE)))"),
    },
    {},
    ContasDemo(),
});

const PackageRegistrar kPkgBoletoSelecao([](ne::data::ServerRegistry& registry) {
    // The parcel of a title: what follows the '/' of its number, three digits.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PARCELA"),
                      QStringLiteral("(SELECT LPAD(NVL(SUBSTR(TRP.NUMERO_TITULO, INSTR(TRP.NUMERO_TITULO, '/') + 1), "
                                     "'1'), 3, '0') FROM VORNA_FIN.TITULO_RECEBER TRP "
                                     "WHERE TRP.SEQUENCIAL_TITULO_RECEBER = ($1))"),
                      ne::data::ftString);
    // The stand-in corrects by no price index: the updated value is the open one.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO"),
                      QStringLiteral("(SELECT NVL(TRVU.VALOR_ABERTO, TRVU.VALOR) FROM VORNA_FIN.TITULO_RECEBER TRVU "
                                     "WHERE TRVU.SEQUENCIAL_TITULO_RECEBER = ($1))"),
                      ne::data::ftFloat);
    // The remittance writes the code with its digit and without separators.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE"),
                      QStringLiteral("REPLACE(REPLACE(($2), '-', ''), '.', '')"), ne::data::ftString);
});

} // namespace
} // namespace ne::server
