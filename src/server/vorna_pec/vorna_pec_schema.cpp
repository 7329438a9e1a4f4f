// Livestock schema: the rural properties cattle come from and their
// breeders, whose documents identify the issuer of a producer invoice and
// whose address and producer registration the print layouts show in place of
// the partner's own.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kVornaPec({
    QStringLiteral("VORNA_PEC"),
    22,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.PROPRIEDADE_RURAL (
            ID_PROPRIEDADE_RURAL NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            INSCRICAO_PRODUTOR VARCHAR2(20),
            BAIRRO VARCHAR2(60),
            CEP VARCHAR2(9),
            CNPJ_PROPRIEDADE VARCHAR2(18),
            ID_ENTIDADE NUMBER(10),
            PRIMARY KEY (ID_PROPRIEDADE_RURAL)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.PECUARISTA (
            ID_ENTIDADE NUMBER(10) NOT NULL,
            POSSUI_CNPJ NUMBER(1),
            CPF_CNPJ VARCHAR2(18),
            CNPJ VARCHAR2(18),
            PRIMARY KEY (ID_ENTIDADE)))"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, INSCRICAO_PRODUTOR,
            BAIRRO, CEP, CNPJ_PROPRIEDADE, ID_ENTIDADE)
            VALUES (1, 'FAZENDA BOA VISTA', 'PR-2540012', 'Interior', '80010-000', NULL, 601))"),
        QStringLiteral("INSERT INTO VORNA_PEC.PECUARISTA (ID_ENTIDADE, POSSUI_CNPJ, CPF_CNPJ, CNPJ) VALUES (601, 0, '12345678909', NULL)"),
    },
});

} // namespace
} // namespace ne::server
