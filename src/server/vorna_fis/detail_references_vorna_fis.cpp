// What the referenced documents of an incoming invoice read of a CT-e: its
// state and species, the entities in each of its roles (issuer, sender,
// recipient, payer, dispatcher), so that an invoice refers only to the
// CT-es of its own partner, and the invoice the CT-e itself was entered as;
// and the classification the account lookup of a cost line is ordered by.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailReferencesVornaFis({
    QStringLiteral("VORNA_FIS"),
    180,
    {
        // SITUACAO 'A': authorised.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD SITUACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD ESPECIE VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD EMITENTE_ID_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD REMETENTE_ID_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD DESTINATARIO_ID_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD TOMADOR_ID_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD EXPEDIDOR_ID_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD SEQUENCIAL_NOTA_ENTRADA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CONTA_CONTABIL ADD CLASSIFICACAO VARCHAR2(30)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_FIS.CONTA_CONTABIL SET CLASSIFICACAO = '3.1' WHERE CONTA_PAI IS NULL"),
        QStringLiteral("UPDATE VORNA_FIS.CONTA_CONTABIL SET CLASSIFICACAO = '3.1.' || CONTA WHERE CONTA_PAI IS NOT NULL"),
    },
});

} // namespace
} // namespace ne::server
