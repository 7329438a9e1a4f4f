// Livestock schema: the rural properties of producers, whose address and
// producer registration the incoming-invoice print layouts show in place of
// the partner's own.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kVornaPec({
    QStringLiteral("VORNA_PEC"),
    60,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.PROPRIEDADE_RURAL (
            ID_PROPRIEDADE_RURAL NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            INSCRICAO_PRODUTOR VARCHAR2(20),
            BAIRRO VARCHAR2(60),
            CEP VARCHAR2(9),
            PRIMARY KEY (ID_PROPRIEDADE_RURAL)))"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, INSCRICAO_PRODUTOR,
            BAIRRO, CEP) VALUES (1, 'Fazenda Boa Esperança', 'PR-2540012', 'Interior', '89801-000'))"),
    },
});

} // namespace
} // namespace ne::server
