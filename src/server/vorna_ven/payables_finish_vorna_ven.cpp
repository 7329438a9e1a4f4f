// What a payable of a returned sale reads of the sales schema: the payment
// conditions its sales order was sold on, with their instalments in days,
// and the commercial agreement's discount of the order's items, which the
// company may grant on the payable (finance parameter).
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesFinishVornaVen({
    QStringLiteral("VORNA_VEN"),
    226,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONDICAO_PAGAMENTO (
            ID_CONDICAO_PAGAMENTO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(60),
            PRIMARY KEY (ID_CONDICAO_PAGAMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PARCELA_CONDICAO (
            ID_PARCELA_CONDICAO NUMBER(10) NOT NULL,
            ID_CONDICAO_PAGAMENTO NUMBER(10) NOT NULL,
            QUANTIDADE_DIAS NUMBER(4) NOT NULL,
            PRIMARY KEY (ID_PARCELA_CONDICAO)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD ID_CONDICAO_PAGAMENTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ITEM_PEDIDO ADD DESCONTO_CONTRATUAL NUMBER(7,4)"),
        // 1: payables of returned sales carry the agreement's discount.
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD GERA_DESC_TIT_ACORDO_COMERCIAL NUMBER(1)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
