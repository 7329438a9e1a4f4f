// What the invoice's net and gross weight read of the products its items are
// made of: the product's net weight per box, whether the shipped quantity is
// weighed, and the packaging it leaves in (inner wrapping per unit, the
// package, the outer wrapping).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDocsVornaVen({
    QStringLiteral("VORNA_VEN"),
    185,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD PESO_LIQUIDO NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD APURACAO_QUANTIDADE_EXPEDIDA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD QUANTIDADE_EMBALAGEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD EMBALAGEM_INDIVIDUAL NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD EMBALAGEM_COLETIVA NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD ID_EMBALAGEM NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.EMBALAGEM (
            ID_EMBALAGEM NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PESO NUMBER(15,4),
            PRIMARY KEY (ID_EMBALAGEM)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_VEN.EMBALAGEM (ID_EMBALAGEM, DESCRICAO, PESO) VALUES (1, 'CAIXA 30 KG', 0.85)"),
        // Carcasses are sold by the kilo they weigh; diesel by boxes of a fixed weight.
        QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 1 WHERE SEQUENCIAL_PRODUTO = 502"),
        QStringLiteral(R"(UPDATE VORNA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 0, PESO_LIQUIDO = 20,
            QUANTIDADE_EMBALAGEM = 4, EMBALAGEM_INDIVIDUAL = 0.05, EMBALAGEM_COLETIVA = 0.3, ID_EMBALAGEM = 1
            WHERE SEQUENCIAL_PRODUTO = 501)"),
    },
});

} // namespace
} // namespace ne::server
