// Sales tables the edit window of an incoming invoice reads: the series and
// species the company numbers its own entry documents with, the entity
// register as the partner lookups see it, rural properties with their address,
// the weights of product receptions, return bulletins of an invoice with the
// sales orders they come from, and the export invoices expenses are charged
// to.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kInvoiceDetailVornaVen({
    QStringLiteral("VORNA_VEN"),
    70,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD VERSAO_XML_NFE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SERIE_MATERIA_PRIMA VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ESPECIE_MATERIA_PRIMA VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SERIE_DEVOLUCAO_SAIDA VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ESPECIE_DEVOLUCAO_SAIDA VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SERIE_NFE_ENT_PRODUTOR_RURAL VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ESPECIE_NFE_ENT_PRODUTOR_RURAL VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD NOME_FANTASIA VARCHAR2(100)"),
        QStringLiteral(R"(CREATE VIEW VORNA_VEN.V_ENTIDADE AS
            SELECT E.ID_ENTIDADE, E.CODIGO_ENTIDADE, E.NOME, E.NOME_FANTASIA FANTASIA, E.CPF_CNPJ,
                   E.TIPO_ENTIDADE, E.ATIVA
              FROM VORNA_VEN.ENTIDADE E)"),
        QStringLiteral("DROP VIEW VORNA_VEN.V_PROPRIEDADE_RURAL"),
        QStringLiteral(R"(CREATE VIEW VORNA_VEN.V_PROPRIEDADE_RURAL AS
            SELECT P.ID_PROPRIEDADE_RURAL, P.DESCRICAO, P.CEP, P.ID_ENTIDADE, P.INSCRICAO_PRODUTOR,
                   P.ENDERECO, P.BAIRRO, P.CNPJ_PROPRIEDADE
              FROM VORNA_PEC.PROPRIEDADE_RURAL P)"),
        // The weights the scale recorded when the goods came in.
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD PESO_BRUTO NUMBER(15,3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD PESO_LIQUIDO NUMBER(15,3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD SEQUENCIAL_NOTA_ENTRADA NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PEDIDO (
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            CODIGO_CLIENTE NUMBER(8),
            DATA_PEDIDO DATE,
            ID_ESPECIE_COBRANCA NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_PEDIDO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ORDEM_VENDA (
            ID_ORDEM_VENDA NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4),
            DESCRICAO VARCHAR2(200),
            PRIMARY KEY (ID_ORDEM_VENDA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.INVOICE (
            ID_INVOICE NUMBER(10) NOT NULL,
            NUMERO_INVOICE VARCHAR2(30),
            ID_ORDEM_VENDA NUMBER(10),
            PRIMARY KEY (ID_INVOICE)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
