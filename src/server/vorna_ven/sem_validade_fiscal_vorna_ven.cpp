// Order categories whose documents go out without fiscal validity (samples,
// internal transfers printed on plain paper): their delivery receipts print
// whatever the note's situation at SEFAZ. And how a load list was sold
// (DISTRIBUIR 'C': on consignment), which picks the duplicata listing; and
// the company's pallets an exit note carried, which its customer signs for
// on the pallet voucher.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kSemValidadeFiscalVornaVen({
    QStringLiteral("VORNA_VEN"),
    990,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD GERA_DOC_SEM_VALIDADE_FISCAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD DISTRIBUIR VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD QUANTIDADE_PALLET NUMBER(6)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
