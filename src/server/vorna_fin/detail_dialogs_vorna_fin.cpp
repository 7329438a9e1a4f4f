// The values of the finance indexes (currencies and price indexes) per day,
// and VALOR_INDICE, which converts an amount in an index at a date.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDialogsVornaFin({
    QStringLiteral("VORNA_FIN"),
    95,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.INDICE_VALOR (
            CODIGO_INDICE NUMBER(4) NOT NULL,
            DATA DATE NOT NULL,
            VALOR NUMBER(17,8),
            PRIMARY KEY (CODIGO_INDICE, DATA)))"),
    },
    {},
    {},
});

const PackageRegistrar kValorIndice([](ne::data::ServerRegistry& registry) {
    // VALOR_INDICE(index, date): the index's value on the last day it was
    // quoted up to that date; null when it never was.
    registry.AddMacro(QStringLiteral("VORNA_FIN.VALOR_INDICE"),
                      QStringLiteral("(SELECT V.VALOR FROM VORNA_FIN.INDICE_VALOR V WHERE V.CODIGO_INDICE = ($1) "
                                     "AND V.DATA = (SELECT MAX(W.DATA) FROM VORNA_FIN.INDICE_VALOR W "
                                     "WHERE W.CODIGO_INDICE = ($1) AND W.DATA <= ($2)))"),
                      ne::data::ftFloat);
});

} // namespace
} // namespace ne::server
