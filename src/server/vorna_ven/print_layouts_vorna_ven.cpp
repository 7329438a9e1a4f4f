// What the incoming-invoice print layouts read in the sales schema: the
// partner's document, registration, address and phone, the carrier's
// registration, address and plate, and the company's invoice numbering and
// print-type parameters.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Widens three existing sales tables and then fills the new columns on rows that are already
// there. ENTIDADE, TRANSPORTADORA and PARAMETROS and their rows come from the script numbered 20
// in this schema, so these statements must run after it. TRANSPORTADORA gets no UF here because
// the table is created with one, and Oracle rejects adding a column twice. The new columns are
// nullable and have no default, so rows the updates don't name, such as entity 103 or company 2,
// keep nulls that readers must handle. Each update selects by key, and if that row were absent it
// would change nothing and raise no error.
const SchemaRegistrar kPrintLayoutsVornaVen({
    QStringLiteral("VORNA_VEN"),
    60,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD RG_INSCRICAO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD ENDERECO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD NUMERO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD BAIRRO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD CEP VARCHAR2(9)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD CIDADE VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD UF VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD FONE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD REGIME_ESPECIAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD INSCRICAO_ESTADUAL VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD ENDERECO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD NUMERO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD BAIRRO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD CIDADE VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD PLACA_VEICULO VARCHAR2(8)"),
        // 1: invoices are numbered by the species and series below, else by species 'NF'.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CONTROLA_NUMERACAO_NOTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ESPECIE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SERIE VARCHAR2(3)"),
        // 2 or 3: the entry mark is printed on the company's own invoice form.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD IMPRIME_TIPO_NOTA NUMBER(1)"),
    },
    {},
    {
        QStringLiteral(R"(UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '12.345.678/0001-95', RG_INSCRICAO = '251234567',
            ENDERECO = 'Rodovia SC 283', NUMERO = 'km 12', BAIRRO = 'Linha Alegre', CEP = '89800-000',
            CIDADE = 'CHAPECÓ', UF = 'SC', FONE = '(49) 3322-1100' WHERE ID_ENTIDADE = 101)"),
        QStringLiteral(R"(UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '23.456.789/0001-95', RG_INSCRICAO = '9012345678',
            ENDERECO = 'Rua das Indústrias', NUMERO = '450', BAIRRO = 'CIC', CEP = '80010-000',
            CIDADE = 'CURITIBA', UF = 'PR', FONE = '(41) 3030-2020' WHERE ID_ENTIDADE = 102)"),
        QStringLiteral(R"(UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '22.333.444/0001-81', RG_INSCRICAO = '1011121314',
            ENDERECO = 'Avenida Brasil', NUMERO = '1200', BAIRRO = 'Centro', CEP = '80010-000',
            CIDADE = 'CURITIBA', UF = 'PR', FONE = '(41) 3111-4455' WHERE ID_ENTIDADE = 201)"),
        QStringLiteral(R"(UPDATE VORNA_VEN.TRANSPORTADORA SET INSCRICAO_ESTADUAL = '254001122', ENDERECO = 'Rua Xanxerê',
            NUMERO = '77', BAIRRO = 'Efapi', CIDADE = 'CHAPECÓ', PLACA_VEICULO = 'MKL4B21'
            WHERE SEQUENCIAL_TRANSPORTADORA = 1)"),
        QStringLiteral(R"(UPDATE VORNA_VEN.PARAMETROS SET CONTROLA_NUMERACAO_NOTA = 0, ESPECIE = 'NF', SERIE = '1',
            IMPRIME_TIPO_NOTA = 2 WHERE CODIGO_EMPRESA = 1)"),
    },
});

} // namespace
} // namespace ne::server
