// The payee's bank account and PIX key kept on the supplier, which a new
// payment method of the supplier's payables starts from.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Extends the supplier table with nine bank and PIX columns and fills the bank part for one demo
// supplier. The new columns have no default and allow NULL, so existing suppliers hold NULL in
// them until someone enters the data. The UPDATE names seven of the new columns, so it depends on
// the ALTER statements having run; supplier 102 keeps TIPO_CHAVE and CHAVE_PIX NULL. Bank, branch
// and account are numbers, which drop leading zeros (branch 0012 becomes 12), while the check
// digits are text.
const SchemaRegistrar kPaymentMethodsVornaMat({
    QStringLiteral("VORNA_MAT"),
    110,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD CODIGO_BANCO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD CODIGO_AGENCIA NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD DIGITO_AGENCIA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD CONTA_CORRENTE_FORNECEDOR NUMBER(15)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD DIGITO_CONTA_CORRENTE VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD TIPO_CONTA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD TIPO_PESSOA VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD TIPO_CHAVE VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD CHAVE_PIX VARCHAR2(77)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET CODIGO_BANCO = 237, CODIGO_AGENCIA = 1234, DIGITO_AGENCIA = '5', "
                       "CONTA_CORRENTE_FORNECEDOR = 98765, DIGITO_CONTA_CORRENTE = '0', TIPO_CONTA = '1', TIPO_PESSOA = 'J' "
                       "WHERE CODIGO_FORNECEDOR = 102"),
    },
});

} // namespace
} // namespace ne::server
