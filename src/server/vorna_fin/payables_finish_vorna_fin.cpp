// What the payable's window still reads of the financial schema: the
// document an academic payable names its enrolment in, the record number of
// a payable brought over from the older billing system, the currency each
// payment was made in, and the description the server gives a payable.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesFinishVornaFin({
    QStringLiteral("VORNA_FIN"),
    225,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD DOCUMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD NUMERO_RECNO_DATAFLEX VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD MOEDA_PAGAMENTO NUMBER(4)"),
    },
    {},
    {},
});

const PackageRegistrar kDescricaoTitulo([](ne::data::ServerRegistry& registry) {
    // The stored payable described by whom it pays: its supplier's name.
    registry.AddMacro(QStringLiteral("VORNA_FIN.DESCRICAO_TITULO"),
                      QStringLiteral("(SELECT F.RAZAO_SOCIAL FROM VORNA_FIN.TITULO_PAGAR TD "
                                     "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = TD.CODIGO_FORNECEDOR "
                                     "WHERE TD.SEQUENCIAL_TITULO_PAGAR = ($1))"),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
