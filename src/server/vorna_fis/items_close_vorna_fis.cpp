// The tax assessments of the fiscal books: once an ICMS/IPI or PIS/COFINS
// assessment of a period is closed (DATA_FECHAMENTO set), the invoices
// entered in that period cannot be reopened. Also the books' exempt and other
// amounts of each incoming item.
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
        // How each incoming item enters the ICMS and IPI books, as its tax
        // lines do: an item without ICMS rate goes whole to the exempt
        // amounts, an item without IPI whole to the other amounts.
        QStringLiteral("CREATE VIEW VORNA_FIS.V_NOTA_ENTRADA_ICMS AS SELECT I.SEQUENCIAL_ITEM_ENTRADA ID_ITEM_NOTA, "
                       "I.SEQUENCIAL_NOTA_ENTRADA, "
                       "CASE WHEN NVL(I.ICMS, 0) > 0 THEN 0 ELSE NVL(I.VALOR_TOTAL, 0) END VALOR_ICMS_ISENTAS, "
                       "0 VALOR_ICMS_OUTRAS, 0 VALOR_IPI_ISENTAS, "
                       "CASE WHEN NVL(I.VALOR_IPI, 0) > 0 AND NVL(I.BASE_CALCULO_IPI, I.VALOR_TOTAL) > 0 THEN 0 "
                       "ELSE NVL(I.VALOR_TOTAL, 0) END VALOR_IPI_OUTRAS FROM VORNA_MAT.ITEM_ENTRADA I"),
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
