// Fiscal tables the edit window of an incoming invoice reads: the freight
// modes of the NF-e ("who pays the freight"), modes 3 and 4 only in the
// layouts from 4.00 on; and the fuel-supply orders of CT-e trips, which the
// supplier's invoice settles.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailFinishVornaFis({
    QStringLiteral("VORNA_FIS"),
    120,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MODALIDADE_FRETE_NFE (
            CODIGO VARCHAR2(1) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (CODIGO)))"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO ADD CODIGO_ORDEM_ABASTECIMENTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO ADD ID_CTE_VIAGEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO ADD CODIGO_FORNECEDOR NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO ADD DATA_CANCELAMENTO DATE"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('0', 'Por conta do remetente (CIF)')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('1', 'Por conta do destinatário (FOB)')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('2', 'Por conta de terceiros')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('3', 'Transporte próprio do remetente')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('4', 'Transporte próprio do destinatário')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('9', 'Sem ocorrência de transporte')"),
        // The letters of invoices typed before the NF-e freight modes.
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('C', 'CIF (anterior à NF-e)')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MODALIDADE_FRETE_NFE (CODIGO, DESCRICAO) VALUES ('F', 'FOB (anterior à NF-e)')"),
    },
    {
        // Fuel taken on trip 71 at the station of supplier 102: two orders
        // open, one cancelled; one of supplier 101.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, CODIGO_ORDEM_ABASTECIMENTO,
            ID_CTE_VIAGEM, CODIGO_FORNECEDOR, DATA_ABASTECIMENTO, QUANTIDADE, VALOR)
            VALUES (7101, 311, 71, 102, TO_DATE('03/12/2026', 'DD/MM/YYYY'), 420, 2520))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, CODIGO_ORDEM_ABASTECIMENTO,
            ID_CTE_VIAGEM, CODIGO_FORNECEDOR, DATA_ABASTECIMENTO, QUANTIDADE, VALOR)
            VALUES (7102, 312, 71, 102, TO_DATE('04/12/2026', 'DD/MM/YYYY'), 380, 2280))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, CODIGO_ORDEM_ABASTECIMENTO,
            ID_CTE_VIAGEM, CODIGO_FORNECEDOR, DATA_ABASTECIMENTO, QUANTIDADE, VALOR, DATA_CANCELAMENTO)
            VALUES (7103, 313, 71, 102, TO_DATE('04/12/2026', 'DD/MM/YYYY'), 100, 600, TO_DATE('05/12/2026', 'DD/MM/YYYY')))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, CODIGO_ORDEM_ABASTECIMENTO,
            ID_CTE_VIAGEM, CODIGO_FORNECEDOR, DATA_ABASTECIMENTO, QUANTIDADE, VALOR)
            VALUES (7104, 314, 71, 101, TO_DATE('04/12/2026', 'DD/MM/YYYY'), 200, 1200))"),
    },
});

} // namespace
} // namespace ne::server
