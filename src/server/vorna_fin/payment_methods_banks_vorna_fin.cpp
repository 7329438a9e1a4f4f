// Finance tables of the bank settings the payment methods read beyond the
// first set: the purposes, service complements and TED purposes a bank's
// payment file takes (as data, per bank), a cheque's print positions, the
// mapping of a bank statement's texts to bank histories, and the financial
// products a bank offers.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Builds the DDL and seed rows for bank settings as plain SQL text and registers them while
// namespace-scope objects are constructed. DdlConfiguracaoBancos turns this column list into
// statements and adds the tables and views; Seed fills the option table through Opcao. What ties
// the two together is the LISTA text, which each view filters on and each option row carries. This
// array must stay above kPaymentMethodsBanksVornaFin: objects in one source file are initialized
// in order of definition, and the registrar's arguments already read it.
const QString kChequeColunas[] = {
    QStringLiteral("QUANTIDADE_CHEQUES"), QStringLiteral("QUANTIDADE_LINHAS"), QStringLiteral("LARGURA"),
    QStringLiteral("IMPRESSAO_OITAVOS"), QStringLiteral("LINHA_VALOR"), QStringLiteral("COLUNA_VALOR"),
    QStringLiteral("LINHA_EXTENSO1"), QStringLiteral("COLUNA_EXTENSO1"), QStringLiteral("LINHA_EXTENSO2"),
    QStringLiteral("COLUNA_EXTENSO2"), QStringLiteral("LINHA_NOMINAL"), QStringLiteral("COLUNA_NOMINAL"),
    QStringLiteral("LINHA_DATA"), QStringLiteral("COLUNA_DATA"), QStringLiteral("LINHA_ANO"),
    QStringLiteral("COLUNA_ANO"), QStringLiteral("LINHA_VENCIMENTO"), QStringLiteral("COLUNA_VENCIMENTO"),
};

// Returns the statements in the order they have to run. OPCAO_PAGAMENTO_BANCO comes before the
// three views because Oracle refuses a plain CREATE VIEW over a table that does not exist yet.
std::vector<QString> DdlConfiguracaoBancos()
{
    std::vector<QString> ddl;
    // Every cheque setting gets the same type, a whole number of at most 9999, so LARGURA becomes
    // "ADD LARGURA NUMBER(4)". A setting of another type, such as DIGITO_IMPRESSORA_CHEQUE, needs
    // its own statement below.
    for (const QString& coluna : kChequeColunas)
        ddl.push_back(QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD %1 NUMBER(4)").arg(coluna));
    // A new option list needs a view with its own LISTA value and rows seeded under exactly the
    // same text; a row whose LISTA matches no view is stored but shows up in none of them. The key
    // includes LISTA, so one bank can have code '01' in two lists but not twice in the same list.
    // No foreign keys are declared here, so bank, species and product codes are not checked
    // against their tables.
    ddl.insert(ddl.end(), {
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD DIGITO_IMPRESSORA_CHEQUE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD VERSAO_LEIAUTE_ARQUIVO_PAGFOR VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD VERSAO_LEIAUTE_LOTE_PAGFOR VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD DENSIDADE_GRAVACAO_PAGFOR VARCHAR2(5)"),
        // One table holds the three option lists; the views are what the
        // payment methods read.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.OPCAO_PAGAMENTO_BANCO (
            CODIGO_BANCO NUMBER(4) NOT NULL,
            LISTA VARCHAR2(20) NOT NULL,
            CODIGO VARCHAR2(5) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (CODIGO_BANCO, LISTA, CODIGO)))"),
        QStringLiteral(R"(CREATE VIEW VORNA_FIN.V_FINALIDADE_DOC_PAGTO AS
            SELECT CODIGO FINALIDADE_DOC, DESCRICAO DESCRICAO_FINALIDADE_DOC, CODIGO_BANCO
              FROM VORNA_FIN.OPCAO_PAGAMENTO_BANCO WHERE LISTA = 'FINALIDADE_DOC')"),
        QStringLiteral(R"(CREATE VIEW VORNA_FIN.V_COMP_TIPO_SERVICO_PAGTO AS
            SELECT CODIGO COMP_TIPO_SERVICO, DESCRICAO DESCRICAO_COMP_TIPO_SERVICO, CODIGO_BANCO
              FROM VORNA_FIN.OPCAO_PAGAMENTO_BANCO WHERE LISTA = 'COMP_TIPO_SERVICO')"),
        QStringLiteral(R"(CREATE VIEW VORNA_FIN.V_FINALIDADE_TED_PAGTO AS
            SELECT CODIGO FINALIDADE_TED, DESCRICAO DESCRICAO_FINALIDADE_TED, CODIGO_BANCO
              FROM VORNA_FIN.OPCAO_PAGAMENTO_BANCO WHERE LISTA = 'FINALIDADE_TED')"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ESPECIE_MOVIMENTO (
            CODIGO_ESPECIE_MOVIMENTO NUMBER(4) NOT NULL,
            DESCRICAO VARCHAR2(60),
            TIPO VARCHAR2(1) NOT NULL,
            PRIMARY KEY (CODIGO_ESPECIE_MOVIMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_BANCARIO (
            CODIGO_HISTORICO_BANCARIO NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(60),
            CODIGO_ESPECIE_MOVIMENTO NUMBER(4) NOT NULL,
            PRIMARY KEY (CODIGO_HISTORICO_BANCARIO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.HISTORICO_CONCILIACAO_EXTRATO (
            ID_HISTOR_CONCILIACAO_EXTRATO NUMBER(10) NOT NULL,
            CODIGO_BANCO NUMBER(4) NOT NULL,
            HISTORICO_CORRESPONDENTE VARCHAR2(100) NOT NULL,
            CODIGO_HISTORICO_BANCARIO NUMBER(6),
            CODIGO_HISTORICO_BANCARIO_DEB NUMBER(6),
            ATUALIZA_EXTRATO NUMBER(1),
            FORMA_BUSCA_HIST_BANCARIO NUMBER(1),
            PRIMARY KEY (ID_HISTOR_CONCILIACAO_EXTRATO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PRODUTO_FINANCEIRO (
            ID_PRODUTO_FINANCEIRO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_PRODUTO_FINANCEIRO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.BANCO_PRODUTO_FINANCEIRO (
            ID_BANCO_PRODUTO_FINANCEIRO NUMBER(10) NOT NULL,
            ID_PRODUTO_FINANCEIRO NUMBER(10) NOT NULL,
            CODIGO_BANCO NUMBER(4) NOT NULL,
            PRIMARY KEY (ID_BANCO_PRODUTO_FINANCEIRO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO START WITH 1000"),
    });
    return ddl;
}

// The bank number replaces %1 first, then one call fills %2 to %4 together, so a percent sign in a
// description is not taken for a placeholder. Texts go between quotes unescaped, so they must be
// constants without an apostrophe. Only the description is read as UTF-8, because it carries
// accents; list and code are plain ASCII.
QString Opcao(int banco, const char* lista, const char* codigo, const char* descricao)
{
    return QStringLiteral("INSERT INTO VORNA_FIN.OPCAO_PAGAMENTO_BANCO (CODIGO_BANCO, LISTA, CODIGO, DESCRICAO) "
                          "VALUES (%1, '%2', '%3', '%4')")
        .arg(banco)
        .arg(QLatin1String(lista), QLatin1String(codigo), QString::fromUtf8(descricao));
}

std::vector<QString> Seed()
{
    std::vector<QString> seed;
    // The purposes the payment files of these banks take (FEBRABAN codes).
    for (int banco : {41, 637, 748, 756}) {
        // Each bank receives eight rows, 32 in all. Codes are text, so '01' keeps its leading zero
        // and differs from '1'; the FINALIDADE_TED codes are written without one. Adding a code
        // already present in the same list breaks the primary key for every bank in the loop.
        seed.push_back(Opcao(banco, "FINALIDADE_DOC", "01", "Crédito em Conta Corrente"));
        seed.push_back(Opcao(banco, "FINALIDADE_DOC", "03", "Pagamento de Duplicatas/Títulos"));
        seed.push_back(Opcao(banco, "FINALIDADE_DOC", "07", "Pagamento a Fornecedores"));
        seed.push_back(Opcao(banco, "FINALIDADE_DOC", "20", "Pagamento Fornecedor"));
        seed.push_back(Opcao(banco, "COMP_TIPO_SERVICO", "01", "Crédito em Conta"));
        seed.push_back(Opcao(banco, "COMP_TIPO_SERVICO", "05", "Pagamento de Impostos"));
        seed.push_back(Opcao(banco, "FINALIDADE_TED", "5", "Pagamento a Fornecedores"));
        seed.push_back(Opcao(banco, "FINALIDADE_TED", "10", "Crédito em Conta"));
    }
    // The bank histories point to the movement species by code: 10 to species 1, a credit 'C', and
    // 20 to species 2, a debit 'D'. Changing a species code means changing the histories with it.
    seed.insert(seed.end(), {
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_MOVIMENTO (CODIGO_ESPECIE_MOVIMENTO, DESCRICAO, TIPO) VALUES (1, 'CRÉDITO', 'C')"),
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_MOVIMENTO (CODIGO_ESPECIE_MOVIMENTO, DESCRICAO, TIPO) VALUES (2, 'DÉBITO', 'D')"),
        QStringLiteral("INSERT INTO VORNA_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) VALUES (10, 'DEPÓSITO', 1)"),
        QStringLiteral("INSERT INTO VORNA_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO, DESCRICAO, CODIGO_ESPECIE_MOVIMENTO) VALUES (20, 'TARIFA BANCÁRIA', 2)"),
        QStringLiteral("INSERT INTO VORNA_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (1, 'CDB')"),
        QStringLiteral("INSERT INTO VORNA_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (2, 'CAPITAL DE GIRO')"),
        QStringLiteral("INSERT INTO VORNA_FIN.PRODUTO_FINANCEIRO (ID_PRODUTO_FINANCEIRO, DESCRICAO) VALUES (3, 'COBRANÇA REGISTRADA')"),
    });
    return seed;
}

// The three demo banks are not among those Seed gives options to, so its rows add nothing for them
// to the views. Their cheque columns stay null, as the inserts do not name them.
const SchemaRegistrar kPaymentMethodsBanksVornaFin({
    QStringLiteral("VORNA_FIN"),
    155,
    DdlConfiguracaoBancos(),
    Seed(),
    {
        QStringLiteral("INSERT INTO VORNA_FIN.BANCO (CODIGO_BANCO, NOME, REMESSA_PAGAMENTO_ELETRONICO, LEIAUTE_PAGFOR) VALUES (356, 'BANCO REAL', '/remessa/356', 'CNAB 240')"),
        QStringLiteral("INSERT INTO VORNA_FIN.BANCO (CODIGO_BANCO, NOME, REMESSA_PAGAMENTO_ELETRONICO, LEIAUTE_PAGFOR) VALUES (399, 'HSBC', '/remessa/399', 'CNAB 240')"),
        QStringLiteral("INSERT INTO VORNA_FIN.BANCO (CODIGO_BANCO, NOME, REMESSA_PAGAMENTO_ELETRONICO, LEIAUTE_PAGFOR) VALUES (745, 'CITIBANK', '/remessa/745', 'CNAB 240')"),
    },
});

} // namespace
} // namespace ne::server
