// Production parameters of a workstation: the serial port of its optical
// bar-code reader, which the payment methods of payables read slips with.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPaymentMethodsVornaPcp({
    QStringLiteral("VORNA_PCP"),
    110,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.PARAMETRO_BALANCA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            ESTACAO VARCHAR2(60) NOT NULL,
            PORTA_LEITOR VARCHAR2(60),
            BITS_SEGUNDOS_LEITOR NUMBER(6),
            BITS_DADOS_LEITOR NUMBER(2),
            BITS_PARADA_LEITOR NUMBER(3,1),
            PARIDADE_LEITOR VARCHAR2(10),
            CONTROLE_FLUXO_LEITOR VARCHAR2(10),
            PRIMARY KEY (CODIGO_EMPRESA, ESTACAO)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
