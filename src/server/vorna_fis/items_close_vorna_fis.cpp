// The tax assessments of the fiscal books: once an ICMS/IPI or PIS/COFINS
// assessment of a period is closed (DATA_FECHAMENTO set), the invoices
// entered in that period cannot be reopened.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemsCloseVornaFis({
    QStringLiteral("VORNA_FIS"),
    80,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.APURACAO_ICMS (
            ID_APURACAO_ICMS NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            DATA_INICIAL DATE NOT NULL,
            DATA_FINAL DATE NOT NULL,
            DATA_FECHAMENTO DATE,
            PRIMARY KEY (ID_APURACAO_ICMS)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.APURACAO_PIS_COFINS (
            ID_APURACAO_PIS_COFINS NUMBER(10) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            DATA_INICIAL DATE NOT NULL,
            DATA_FINAL DATE NOT NULL,
            DATA_FECHAMENTO DATE,
            PRIMARY KEY (ID_APURACAO_PIS_COFINS)))"),
    },
    {},
    {
        // Company 1 closed its ICMS/IPI books of two months ago.
        QStringLiteral("INSERT INTO VORNA_FIS.APURACAO_ICMS (ID_APURACAO_ICMS, CODIGO_EMPRESA, DATA_INICIAL, "
                       "DATA_FINAL, DATA_FECHAMENTO) VALUES (1, 1, TRUNC(SYSDATE) - 90, TRUNC(SYSDATE) - 60, "
                       "TRUNC(SYSDATE) - 50)"),
    },
});

} // namespace
} // namespace ne::server
