// The card acquirer of the demo card sale as a partner of its own: the
// payment group names the acquirer as the payer with its state, which the
// card payment reads from the partner with the acquirer's CNPJ.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPagadorCartao({
    QStringLiteral("VORNA_NFE"),
    1000,
    {},
    {},
    {
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                       "SIMPLES_NACIONAL, CPF_CNPJ, INDICADOR_IE, ENDERECO, NUMERO, BAIRRO, CIDADE, "
                       "CODIGO_MUNICIPIO, UF, CEP, ID_PAIS) VALUES (9000518, 9000518, 'CIELO S.A.', 'J', 1, 0, "
                       "'01027058000191', 9, 'ALAMEDA XINGU', '512', 'ALPHAVILLE', 'BARUERI', '3505708', 'SP', "
                       "'06455030', 1)"),
    },
});

} // namespace
} // namespace ne::server
