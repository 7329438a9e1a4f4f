// What the service notes (NFS-e) read: the service items' amounts and tax
// rates, the exit note's service activity and carrier, the customer's city
// code, municipal registration and billing address, the company's municipal
// registration, city code and financial e-mail; VORNA.EXTENSO, an amount in
// words. Demo: the Blumenau company and a Birigui company, each with a
// service note in typing and one in processing.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"
#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include <array>

namespace ne::server {
namespace {

// Writes an amount in Brazilian Portuguese words and adds the columns and demo rows that service
// notes need. VORNA.EXTENSO hands its argument to Extenso, which splits it into reais and
// centavos; Inteiro breaks each of these into millions, thousands and units, and Centenas words
// one group of up to three digits. Nothing is shared between calls except constant word tables.
// The schema part is independent of the wording: it first adds columns, then fills them with demo
// companies, a customer, notes, items and receivables that refer to each other by fixed ids.
QString Centenas(int n)
{
    // Indexed by the number itself up to 19, since 11 to 19 have words of their own. Entry 0 is
    // only a filler: the lookups below are made for nonzero values.
    static const std::array<const char*, 20> unidades = {
        "",      "um",    "dois",     "três",    "quatro",   "cinco",     "seis",      "sete",      "oito",
        "nove",  "dez",   "onze",     "doze",    "treze",    "quatorze",  "quinze",    "dezesseis", "dezessete",
        "dezoito", "dezenove"};
    // Indexed by the tens digit. Entries 0 and 1 are fillers, because anything below 20 is worded
    // from the table above.
    static const std::array<const char*, 10> dezenas = {"",         "",        "vinte",   "trinta",  "quarenta",
                                                        "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
    // Indexed by the hundreds digit. Entry 1 is the form used before further words, as in "cento e
    // um".
    static const std::array<const char*, 10> centenas = {"",           "cento",      "duzentos",  "trezentos",
                                                         "quatrocentos", "quinhentos", "seiscentos", "setecentos",
                                                         "oitocentos", "novecentos"};
    // Exactly 100 has its own word and must leave before the table is used, or it would read
    // "cento".
    if (n == 100)
        return QStringLiteral("cem");
    // Collects the words without any joining text, so that a missing hundred or unit leaves no
    // stray " e " behind.
    QStringList partes;
    // n has to lie between 0 and 999: the index is not checked, and 1000 would read past the end
    // of the table. Inteiro keeps to this by passing remainders of a division by 1000.
    if (n >= 100)
        partes << QString::fromUtf8(centenas[size_t(n / 100)]);
    // What is left below the hundred decides between one word and two: 345 leaves 45, 316 leaves
    // 16.
    const int resto = n % 100;
    if (resto >= 20) {
        // 45 takes "quarenta" from the tens digit 4 and "cinco" from the units digit 5.
        partes << QString::fromUtf8(dezenas[size_t(resto / 10)]);
        // A round ten ends with its own word; adding the empty entry 0 would turn 40 into
        // "quarenta e ".
        if (resto % 10)
            partes << QString::fromUtf8(unidades[size_t(resto % 10)]);
    } else if (resto > 0) {
        // 1 to 19 are a single word, so 17 is "dezessete" and not a ten followed by a unit. A rest
        // of 0 adds nothing, which leaves 300 as "trezentos".
        partes << QString::fromUtf8(unidades[size_t(resto)]);
    }
    // 345 becomes "trezentos e quarenta e cinco". For 0 the list is empty and so is the result,
    // which is why Inteiro leaves out groups that are zero.
    return partes.join(QStringLiteral(" e "));
}

// Words a whole number that must not be negative; Extenso sees to that by taking the absolute
// value first. Each nonzero group becomes one entry of a list, and the list is then joined by the
// rules for commas and "e".
QString Inteiro(long long n)
{
    // With all groups zero nothing would be collected and the text would be empty, so zero is
    // answered here.
    if (n == 0)
        return QStringLiteral("zero");
    // 2345678 splits into 2 millions, 345 thousands and 678 units. The millions are not cut to
    // three digits and keep whatever stands above.
    const long long milhoes = n / 1000000;
    // The modulo takes the millions off again, which keeps the group within the 0 to 999 that
    // Centenas accepts.
    const int milhares = int((n / 1000) % 1000);
    const int unidades = int(n % 1000);
    QStringList partes;
    // The count of millions can exceed 999, too much for Centenas, so it goes through this
    // function again. The recursion ends because the number shrinks a million times at each step
    // and zero millions are not passed on. Only a count of exactly 1 takes the singular: "um
    // milhão", "dois milhões".
    if (milhoes)
        partes << Inteiro(milhoes) + (milhoes == 1 ? QStringLiteral(" milhão") : QStringLiteral(" milhões"));
    // One thousand is just "mil", without "um" before it; 2000 is "dois mil".
    if (milhares)
        partes << (milhares == 1 ? QStringLiteral("mil") : Centenas(milhares) + QStringLiteral(" mil"));
    // An empty group must not enter the list, or 2000 would end in a dangling comma.
    if (unidades)
        partes << Centenas(unidades);
    // Commas separate the groups at first: 1234567 reads "um milhão, duzentos e trinta e quatro
    // mil, quinhentos e sessenta e sete".
    QString texto = partes.join(QStringLiteral(", "));
    // "mil e cem", "mil e vinte": the last group joins with "e" when it is round or small.
    if (partes.size() > 1 && unidades && (unidades < 100 || unidades % 100 == 0)) {
        // The condition asks for nonzero units, so the entry removed here is the units group and
        // not the thousands. That is why 2005000 keeps its comma, "dois milhões, cinco mil".
        partes.removeLast();
        // Only the last joint changes and earlier commas stay: 1002100 reads "um milhão, dois mil
        // e cem".
        texto = partes.join(QStringLiteral(", ")) + QStringLiteral(" e ") + Centenas(unidades);
    }
    return texto;
}

// VORNA.EXTENSO(amount): the amount in words, in reais and centavos.
QString Extenso(const Decimal& valor)
{
    // Rounds to whole centavos before the split, so a fraction can carry into the reais: 1.999
    // becomes 200 centavos and reads "dois reais". The sign is dropped, so -5 and 5 give the same
    // words.
    const long long totalCentavos = (valor.Abs() * Decimal(100)).Round(0).TruncToInt();
    // From here on the arithmetic is on integers and exact: 1234.56 is 123456 centavos, which
    // gives 1234 reais and 56 centavos.
    const long long reais = totalCentavos / 100;
    const long long centavos = totalCentavos % 100;
    QString texto;
    // A round number of millions takes "de" before the currency: 2000000 is "dois milhões de
    // reais", while 2000001 is "dois milhões e um reais" and 1000 is "mil reais". With no reais
    // the part is left out, so that 0.05 does not start with "zero reais".
    if (reais > 0)
        texto = Inteiro(reais) + (reais >= 1000000 && reais % 1000000 == 0 ? QStringLiteral(" de") : QString()) +
                (reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais"));
    // The " e " is added only after a reais part: 0.05 reads "cinco centavos", and 1234.56 ends in
    // "reais e cinquenta e seis centavos".
    if (centavos > 0)
        texto += (texto.isEmpty() ? QString() : QStringLiteral(" e ")) + Inteiro(centavos) +
                 (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    // Both parts are missing when the amount is zero or rounds to zero, as 0.001 does; the caller
    // still gets words.
    return texto.isEmpty() ? QStringLiteral("zero reais") : texto;
}

const PackageRegistrar kExtenso([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.EXTENSO"),
        [](ne::data::ServerCall& call) -> QVariant {
            // A null amount stays null instead of being worded as zero, so a caller can tell a
            // missing value from "zero reais".
            if (call.Arg(0).isNull())
                return {};
            // The argument is turned into a Decimal, the type Extenso does its scaling and
            // rounding in before it goes over to integers.
            return Extenso(ne::data::DecimalOfValue(call.Arg(0)));
        },
        ne::data::ftString, {{QStringLiteral("P_VALOR"), ne::data::ftBCD, ne::data::ptInput}});
});

// The demo rows go in from parent to child: company, customer, note, exit note, items, receivables
// and their links. Their totals agree and should be changed together: note 1235 has items of 455
// and 45 and one title of 500; note 124 has items of 800 and 400 and two titles of 600. Notes 1236
// and 125 leave values null: 1236 has no total and no items, and the item of 125 has no tax
// figures beyond the ISS rate. NOME_DEST and VALOR_TOTAL of NOTA_FISCAL come from another
// registrar's columns and must exist before these inserts.
const SchemaRegistrar kNfseVornaNfe({
    QStringLiteral("VORNA_NFE"),
    900,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD VALOR_UNITARIO NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD ALIQUOTA_ISS NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD BASE_PIS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD ALIQUOTA_PIS NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD BASE_COFINS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD ALIQUOTA_COFINS NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD ALIQUOTA_CSLL NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD ALIQUOTA_IR NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD ALIQUOTA_INSS NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_NOTA_SERVICO ADD CODIGO_NATUREZA_OPERACAO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD CODIGO_ATIVIDADE_SERVICO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD SEQUENCIAL_TRANSPORTADORA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD CODIGO_MUNICIPIO VARCHAR2(7)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD INSCRICAO_MUNICIPAL VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD ENDERECO_COBRANCA VARCHAR2(150)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD INSCRICAO_MUNICIPAL VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD CODIGO_MUNICIPIO VARCHAR2(7)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD EMAIL_FINANCEIRO VARCHAR2(100)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET INSCRICAO_MUNICIPAL = '40213', CODIGO_MUNICIPIO = '4202404', "
                       "EMAIL_FINANCEIRO = 'financeiro@serraazul.com.br' WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC,
            INSCRICAO_ESTADUAL, UF, CEP, ID_PAIS, RAMO_ATIVIDADE, CIDADE, INSCRICAO_MUNICIPAL, CODIGO_MUNICIPIO,
            EMAIL_FINANCEIRO)
            VALUES (852, 'Serra Azul Serviços Birigui Ltda', 'Serra Azul Birigui', '11.222.333/0004-24', '214123456110',
            'SP', '16200-000', 1, 'SERV', 'BIRIGUI', '7781', '3506508', 'financeiro.birigui@serraazul.com.br'))"),
        QStringLiteral("INSERT INTO VORNA_NFE.PARAMETROS (CODIGO_EMPRESA, AMBIENTE, IDENTIFICACAO_AMBIENTE_NFE, "
                       "MENSAGEIRO, EDOC_DELIMITADOR) VALUES (852, 1, 1, 'M', '|')"),
        // The customer the service notes are issued to.
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                       "SIMPLES_NACIONAL, CPF_CNPJ) VALUES (52201, 52201, 'Mercado Bom Preço Ltda', 'J', 1, 0, "
                       "'52525252000138')"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, CEP, ID_ENTIDADE, ORGAO_PUBLICO,
            CONSUMIDOR_FINAL, TIPO_PESSOA, ENDERECO, NUMERO, BAIRRO, CIDADE, FONE, INSCRICAO_ESTADUAL, CODIGO_MUNICIPIO,
            INSCRICAO_MUNICIPAL, ENDERECO_COBRANCA)
            VALUES (52501, 'Mercado Bom Preço Ltda', '52.525.252/0001-38', 'PR', '80010-000', 52201, 0, 0, 'J',
            'Rua XV de Novembro', '1200', 'Centro', 'Curitiba', '4130001234', '9012345678', '4106902', '88123',
            'Rua XV de Novembro, 1200 - Centro - Curitiba/PR'))"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (52001, 52201, 'FA', 'faturamento@bompreco.com.br')"),
        // The standard company: 1235 typed, 1236 in processing.
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, USUARIO_CRIACAO, DATA_CRIACAO, NOME_DEST, VALOR_TOTAL)
            VALUES (52001, 1, 0, 'D', 1, 1235, '1', 1, 'DEMO', TRUNC(SYSDATE), 'Mercado Bom Preço Ltda', 500))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, USUARIO_CRIACAO, DATA_CRIACAO, NOME_DEST, VALOR_TOTAL)
            VALUES (52002, 1, 0, 'P', 1, 1236, '1', 1, 'DEMO', TRUNC(SYSDATE) - 1, 'Mercado Bom Preço Ltda', NULL))"),
        // The Birigui company: 124 typed, 125 in processing.
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, USUARIO_CRIACAO, DATA_CRIACAO, NOME_DEST, VALOR_TOTAL)
            VALUES (52003, 852, 0, 'D', 1, 124, 'E', 1, 'DEMO', TRUNC(SYSDATE), 'Mercado Bom Preço Ltda', 1200))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, USUARIO_CRIACAO, DATA_CRIACAO, NOME_DEST, VALOR_TOTAL)
            VALUES (52004, 852, 0, 'P', 1, 125, 'E', 1, 'DEMO', TRUNC(SYSDATE) - 1, 'Mercado Bom Preço Ltda', 300))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE,
            CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, ID_NOTA_FISCAL, OBSERVACOES, OBSERVACOES_CORPO,
            CODIGO_ATIVIDADE_SERVICO)
            VALUES (52011, 1, 1235, '1', 'NFSe', 52501, 'I', TRUNC(SYSDATE), 52001, 'Desossa sob encomenda',
            'Desossa sob encomenda', '0105'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE,
            CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, ID_NOTA_FISCAL, OBSERVACOES, CODIGO_ATIVIDADE_SERVICO)
            VALUES (52012, 1, 1236, '1', 'NFSe', 52501, 'I', TRUNC(SYSDATE) - 1, 52002, NULL, '0105'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE,
            CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, ID_NOTA_FISCAL, OBSERVACOES, CODIGO_ATIVIDADE_SERVICO,
            SEQUENCIAL_TRANSPORTADORA)
            VALUES (52013, 852, 124, 'E', 'NFSe', 52501, 'I', TRUNC(SYSDATE), 52003, 'Frete e armazenagem', '1401', NULL))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE,
            CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, ID_NOTA_FISCAL, OBSERVACOES, CODIGO_ATIVIDADE_SERVICO)
            VALUES (52014, 852, 125, 'E', 'NFSe', 52501, 'I', TRUNC(SYSDATE) - 1, 52004, NULL, '1401'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA,
            DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS, BASE_PIS, ALIQUOTA_PIS,
            BASE_COFINS, ALIQUOTA_COFINS, ALIQUOTA_CSLL, ALIQUOTA_IR, ALIQUOTA_INSS, CODIGO_NATUREZA_OPERACAO)
            VALUES (520111, 52011, 'DESOSSA DE TRASEIRO', 'UN', 10, 45.5, 455, 2, 455, 0.65, 455, 3, 1, 1.5, 0, '1'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA,
            DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS, BASE_PIS, ALIQUOTA_PIS,
            BASE_COFINS, ALIQUOTA_COFINS, ALIQUOTA_CSLL, ALIQUOTA_IR, ALIQUOTA_INSS, CODIGO_NATUREZA_OPERACAO)
            VALUES (520112, 52011, 'EMBALAGEM A VACUO', 'UN', 10, 4.5, 45, 2, 45, 0.65, 45, 3, 1, 1.5, 0, '1'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA,
            DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS, BASE_PIS, ALIQUOTA_PIS,
            BASE_COFINS, ALIQUOTA_COFINS, ALIQUOTA_CSLL, ALIQUOTA_IR, ALIQUOTA_INSS, CODIGO_NATUREZA_OPERACAO)
            VALUES (520131, 52013, 'FRETE MUNICIPAL', 'UN', 1, 800, 800, 3, 800, 0.65, 800, 3, 0, 0, 0, '2'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA,
            DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS, BASE_PIS, ALIQUOTA_PIS,
            BASE_COFINS, ALIQUOTA_COFINS, ALIQUOTA_CSLL, ALIQUOTA_IR, ALIQUOTA_INSS, CODIGO_NATUREZA_OPERACAO)
            VALUES (520132, 52013, 'ARMAZENAGEM FRIGORIFICADA', 'UN', 2, 200, 400, 3, 400, 0.65, 400, 3, 0, 0, 0, '1'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA,
            DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS)
            VALUES (520141, 52014, 'FRETE MUNICIPAL', 'UN', 1, 300, 300, 3))"),
        // 1235 has one title; 124 two instalments.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO)
            VALUES (52101, 1, 52501, '1235/1', TRUNC(SYSDATE), TO_DATE('10/01/2027', 'DD/MM/YYYY'), 1, 500, 500))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO)
            VALUES (52102, 852, 52501, '124/1', TRUNC(SYSDATE), TO_DATE('10/01/2027', 'DD/MM/YYYY'), 1, 600, 600))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE,
            NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO)
            VALUES (52103, 852, 52501, '124/2', TRUNC(SYSDATE), TO_DATE('10/02/2027', 'DD/MM/YYYY'), 1, 600, 600))"),
        QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_NOTA_SAIDA) VALUES (52101, 0, 52011)"),
        QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_NOTA_SAIDA) VALUES (52102, 0, 52013)"),
        QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_NOTA_SAIDA) VALUES (52103, 0, 52013)"),
    },
});

} // namespace
} // namespace ne::server
