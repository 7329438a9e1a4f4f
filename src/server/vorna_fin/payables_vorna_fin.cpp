// The payables the incoming invoices raise: the rest of a payable's columns
// (dates, charges and discounts, the supplier's bank data, the approval
// state), their cost rows, the species each user may enter, the finance
// parameters of new payables, the routines that number an invoice's payables
// and give a payable's open amount, and demo payables in every approval
// state.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

// Gathers the DDL, seed and demo statements for payables and registers them, along with a
// procedure and an SQL macro that read the resulting table. The column list built here feeds
// DdlContasPagar, whose result goes to kPayablesVornaFin while namespace-scope objects are being
// constructed. The procedure does its work later, on each call: it binds its key through Valores,
// queries the invoice and writes its fourth parameter. The C++ functions share no variables and
// meet only in VORNA_FIN.TITULO_PAGAR, so its columns have to exist before the seed rows fill
// them.
std::vector<QString> DdlTituloPagar()
{
    // Columns a payable carries besides those of the invoice windows.
    static const char* const colunas[] = {
        "DATA_EMISSAO DATE",
        "DATA_VENCIMENTO_ORIGINAL DATE",
        "CODIGO_EMPRESA_LOCAL NUMBER(4)",
        "CODIGO_CLIENTE NUMBER(8)",
        "CODIGO_USUARIO NUMBER(10)",
        "USUARIO_CRIACAO VARCHAR2(30)",
        "CODIGO_EMPENHO NUMBER(8)",
        "CODIGO_OBJETO_CUSTO NUMBER(8)",
        "CODIGO_INDICE NUMBER(4)",
        "MULTA NUMBER(15,2)",
        "JUROS_MULTA NUMBER(9,4)",
        "MORA_DIARIA NUMBER(15,2)",
        "JUROS_MORA NUMBER(9,4)",
        "VALOR_JUROS NUMBER(15,2)",
        "DESCONTO NUMBER(15,2)",
        "TIPO_DESCONTO VARCHAR2(1)",
        "DESC_TIPO_DESCONTO VARCHAR2(1)",
        "DATA_DESCONTO DATE",
        "DESCONTO_DIARIO NUMBER(15,2)",
        "ABATIMENTO NUMBER(15,2)",
        "DESPESAS NUMBER(15,2)",
        "TAXA_BOLETO NUMBER(15,2)",
        "VALOR_PAGO NUMBER(15,2)",
        "NUMERO_TITULO_BANCO VARCHAR2(30)",
        "CODIGO_BANCO NUMBER(4)",
        "OBSERVACAO VARCHAR2(2000)",
        "CAMPO_LIVRE VARCHAR2(25)",
        // The supplier's account the payable is paid into.
        "MODALIDADE_PAGAMENTO VARCHAR2(3)",
        "CODIGO_BANCO_FORNECEDOR NUMBER(4)",
        "CODIGO_AGENCIA_FORNECEDOR VARCHAR2(10)",
        "DIGITO_AGENCIA_FORNECEDOR VARCHAR2(2)",
        "CONTA_CORRENTE_FORNECEDOR VARCHAR2(20)",
        "DIGITO_CONTA_FORNECEDOR VARCHAR2(2)",
        "TIPO_CONTA VARCHAR2(2)",
        "TIPO_DOCUMENTO VARCHAR2(2)",
        "FINALIDADE_DOC VARCHAR2(2)",
        "INSTRUCAO VARCHAR2(2)",
        "CARTEIRA VARCHAR2(3)",
        "FATOR_VENCIMENTO VARCHAR2(4)",
        "DIGITO_CODIGO_BARRA VARCHAR2(1)",
        "NOSSO_NUMERO VARCHAR2(20)",
        "SEQUENCIAL_TRIBUTACAO_ENTRADA NUMBER(10)",
        "PEDIDO_CHEQUE NUMBER(1)",
        // The part of the payable its payment methods do not cover.
        "VALOR_CARTEIRA NUMBER(15,2)",
    };
    // Each entry becomes a statement of its own, so "MULTA NUMBER(15,2)" turns into "ALTER TABLE
    // VORNA_FIN.TITULO_PAGAR ADD MULTA NUMBER(15,2)". An entry must hold both name and type, and
    // must not name a column the table already has, because Oracle rejects that ADD. No entry
    // carries a default or NOT NULL, so payables stored earlier read null in the new columns until
    // the UPDATE in kPayablesVornaFin fills some of them.
    std::vector<QString> ddl;
    for (const char* coluna : colunas)
        ddl.push_back(QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD ") + QString::fromLatin1(coluna));
    return ddl;
}

// Puts the column statements first and appends the rest in written order, which matters where one
// statement needs another: CUSTO_TITULO_PAGAR has to exist before its index. Neither index is
// unique, so a payable may have several cost rows, and the database itself accepts the same
// supplier and number twice. The sequences start above the demo keys used below (100000 against
// 9501 to 9505, 1000 against cost row 901), so generated keys do not collide with them.
std::vector<QString> DdlContasPagar()
{
    std::vector<QString> ddl = DdlTituloPagar();
    const std::vector<QString> resto = {
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_TITULO_PAGAR START WITH 100000"),
        // The duplicate check of a new number looks payables up by supplier.
        QStringLiteral("CREATE INDEX VORNA_FIN.IX_TITULO_PAGAR_FORNECEDOR ON VORNA_FIN.TITULO_PAGAR "
                       "(CODIGO_FORNECEDOR, NUMERO_TITULO)"),
        // How a payable's amount is charged to cost objects and commitments.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.CUSTO_TITULO_PAGAR (
            ID_CUSTO_TITULO_PAGAR NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_PAGAR NUMBER(10) NOT NULL,
            CODIGO_OBJETO_CUSTO NUMBER(8),
            CODIGO_EMPENHO NUMBER(8),
            VALOR NUMBER(15,2),
            ORIGEM VARCHAR2(1),
            ID_HISTORICO NUMBER(10),
            OBSERVACAO VARCHAR2(500),
            PRIMARY KEY (ID_CUSTO_TITULO_PAGAR)))"),
        QStringLiteral("CREATE INDEX VORNA_FIN.IX_CUSTO_TITULO_PAGAR_TITULO ON VORNA_FIN.CUSTO_TITULO_PAGAR "
                       "(SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_CUSTO_TITULO_PAGAR START WITH 1000"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIN.SQ_TITULO_PAGAR_ANEXOS START WITH 1000"),
        // The species of payables each user may enter.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.ESPECIE_TITULO_USUARIO (
            ID_ESPECIE_TITULO NUMBER(6) NOT NULL,
            USUARIO VARCHAR2(30) NOT NULL,
            PRIMARY KEY (ID_ESPECIE_TITULO, USUARIO)))"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD DIAS_MINIMO_VENCIMENTO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD CODIGO_EMPRESA_LOCAL_TIT_PAGAR NUMBER(4)"),
        // The user's local collection company, when finance names none.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.PARAMETRO_LOCAL_COBRANCA (
            USUARIO VARCHAR2(30) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_EMPRESA_LOCAL NUMBER(4),
            PRIMARY KEY (USUARIO, CODIGO_EMPRESA)))"),
    };
    ddl.insert(ddl.end(), resto.begin(), resto.end());
    return ddl;
}

// The order of the last list matters. The UPDATE of TITULO_PAGAR has no WHERE clause and marks
// every payable present at that moment as approved 'A', issued 30 days before it falls due. The
// demo payables come after it; placed before, 9501 with 'N' and 9503 with 'R' would both become
// 'A' and lose their own issue dates. Species 3 is inserted in the list above because the demo
// user and payables 9501 to 9504 refer to it. A settled demo row sets DATA_BAIXA and a VALOR_PAGO
// equal to its VALOR, as 9504 does with 310.00.
const SchemaRegistrar kPayablesVornaFin({
    QStringLiteral("VORNA_FIN"),
    105,
    DdlContasPagar(),
    {
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, CODIGO_ESPECIE, DESCRICAO) "
                       "VALUES (3, 'DUP', 'DUPLICATA')"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) VALUES (1, 'DEMO')"),
        QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_TITULO_USUARIO (ID_ESPECIE_TITULO, USUARIO) VALUES (3, 'DEMO')"),
        QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 0, APROVA_TITULO_FECHAMENTO_NOTA = 0, "
                       "PERMITE_APROVACAO_CRIADOR = 1"),
        QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET DATA_EMISSAO = DATA_VENCIMENTO - 30, "
                       "DATA_VENCIMENTO_ORIGINAL = DATA_VENCIMENTO, SEQUENCIAL_ESPECIE_TITULO = NVL(SEQUENCIAL_ESPECIE_TITULO, 1), "
                       "CODIGO_INDICE = 1, CODIGO_EMPRESA_LOCAL = NVL(CODIGO_EMPRESA, 1), SITUACAO_APROVACAO = 'A'"),
        // Payables of supplier 101 in each approval state, one settled.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR, VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM,
            SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO, MULTA, MORA_DIARIA)
            VALUES (9501, 1, '7001-1', 450.00, 450.00, TRUNC(SYSDATE) - 10, TRUNC(SYSDATE) + 20,
            TRUNC(SYSDATE) + 20, 101, 'M', 3, 1, 1, 'N', 9.00, 0.15))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR, VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM,
            SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO)
            VALUES (9502, 1, '7001-2', 450.00, 450.00, TRUNC(SYSDATE) - 10, TRUNC(SYSDATE) + 50,
            TRUNC(SYSDATE) + 50, 101, 'M', 3, 1, 1, 'A'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR, VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM,
            SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO)
            VALUES (9503, 1, '7002', 120.00, 120.00, TRUNC(SYSDATE) - 8, TRUNC(SYSDATE) + 22,
            TRUNC(SYSDATE) + 22, 101, 'M', 3, 1, 1, 'R'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR, VALOR_TITULO, VALOR_PAGO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, DATA_BAIXA,
            CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO)
            VALUES (9504, 1, '6990', 310.00, 310.00, 310.00, TRUNC(SYSDATE) - 40, TRUNC(SYSDATE) - 10,
            TRUNC(SYSDATE) - 10, TRUNC(SYSDATE) - 10, 101, 'M', 3, 1, 1, 'A'))"),
        // A settled advance of supplier 101, to be offset against its invoices.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO,
            VALOR, VALOR_TITULO, VALOR_PAGO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, DATA_BAIXA,
            CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO)
            VALUES (9505, 1, 'ADT-15', 500.00, 500.00, 500.00, TRUNC(SYSDATE) - 30, TRUNC(SYSDATE) - 30,
            TRUNC(SYSDATE) - 30, TRUNC(SYSDATE) - 30, 101, 'A', 2, 1, 1, 'A'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR,
            CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (901, 9501, 10, 450.00, 'M'))"),
    },
});

// Turns name and value pairs into query parameters, so a caller can bind them in one expression.
// Names are given without the colon: "NOTA" fills :NOTA. The type is left as ftUnknown because the
// values arrive as QVariants whose type is not known here.
ne::data::Params Valores(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    ne::data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(ne::data::ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
    return params;
}

// The number of an invoice's next payable: the invoice's number, "-" and the
// complement (when the company numbers by complement and the invoice has
// one), "/" and one more than the payables the invoice already has.
void ComplementoTitulo(ne::data::ServerCall& call)
{
    ne::data::Params nota = Valores({{"NOTA", call.Arg(0)}});
    // The count comes from a correlated subquery, so invoice number and payable count arrive in
    // one row. An invoice without payables still gives a row, with count 0, and its first number
    // ends in "/1".
    const std::vector<QVariant> linha = call.Db().SelectRow(
        QStringLiteral("SELECT N.NOTA_ENTRADA, (SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR T "
                       "WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
                       "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        nota);
    // No row means the invoice does not exist or the argument was null, since a comparison with
    // null matches nothing in SQL. The caller then gets a null number instead of an error and has
    // to check for it.
    if (linha.empty()) {
        call.SetOut(3, QVariant());
        return;
    }
    QString numero = QString::number(linha[0].toLongLong());
    // The complement needs both the flag equal to 1 and a number that is neither null nor 0. A
    // null flag converts to 0 and so leaves the complement out.
    if (call.Arg(1).toInt() == 1 && !call.Arg(2).isNull() && call.Arg(2).toLongLong() != 0)
        numero += u'-' + QString::number(call.Arg(2).toLongLong());
    // Invoice 7001 with complement 2 and two payables gives "7001-2/3"; without the complement it
    // gives "7001/3". The count covers all payables of the invoice, settled ones included.
    numero += u'/' + QString::number(linha[1].toLongLong() + 1);
    call.SetOut(3, numero);
}

// ComplementoTitulo reads its arguments by position, so the parameter list must keep this order:
// indexes 0 to 2 are the inputs and 3 is the output. The macro yields a scalar subquery for the
// payable whose key stands in $1. A payable with DATA_BAIXA set has 0 open whatever was paid;
// otherwise nulls count as 0, so 450.00 with 100.00 paid leaves 350.00 and with nothing paid
// leaves 450.00. A key that matches no payable gives null, not 0.
const PackageRegistrar kPkgTitulosNota([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_FIN.COMPLEMENTO_TITULO"), ComplementoTitulo,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_COMPLEMENTO_TITULO"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_NUMERO_COMPLEMENTO"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_COMPLEMENTO_TITULO_NUMERO"), ne::data::ftString, ne::data::ptOutput}});
    // What of a payable is still to be paid.
    registry.AddMacro(QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO"),
                      QStringLiteral("(SELECT CASE WHEN TP.DATA_BAIXA IS NULL THEN NVL(TP.VALOR, 0) - NVL(TP.VALOR_PAGO, 0) "
                                     "ELSE 0 END FROM VORNA_FIN.TITULO_PAGAR TP "
                                     "WHERE TP.SEQUENCIAL_TITULO_PAGAR = ($1))"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
