// The routines the import's save calls after it wrote the invoice: the
// purchase orders it delivered written off on its entry date, and the boxes
// its items brought recorded on the transfer orders it receives.
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace {

using ne::test::Scalar;

class ImportSavePackages : public ::testing::Test {
protected:
    void Exec(const char* sql) { db.ExecSQL(QString::fromLatin1(sql)); }
    void Chama(const char* rotina)
    {
        ne::data::Params p;
        p.CreateParam(ne::data::ftFloat, QStringLiteral("SEQ")).SetAsFloat(880001);
        db.ExecSQL(QStringLiteral("BEGIN %1(:SEQ); END;").arg(QString::fromLatin1(rotina)), p);
    }
    void SetUp() override
    {
        Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, DATA_ENTRADA, "
             "SITUACAO) VALUES (880001, 1, 77, TO_DATE('05/03/2026', 'DD/MM/YYYY'), 'A')");
    }

    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
};

TEST_F(ImportSavePackages, DeliveredOrdersAreWrittenOffOnTheEntryDateOnce)
{
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA) VALUES (2026, 88501, 1)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA_BAIXA) VALUES "
         "(2026, 88502, 1, TO_DATE('01/01/2026', 'DD/MM/YYYY'))");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA) VALUES (2026, 88503, 1)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (880011, 880001, 2026, 88501)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (880012, 880001, 2026, 88502)");
    Chama("vorna_mat.pkg_nota_entrada.AtualizaOrdemCompra");
    const auto baixa = [&](int numero) {
        return Scalar(db, QStringLiteral("SELECT TO_CHAR(DATA_BAIXA, 'DD/MM/YYYY') FROM VORNA_MAT.ORDEM_COMPRA WHERE "
                                         "NUMERO_ORDEM_COMPRA = :NUMERO"),
                      ne::test::Valores({{"NUMERO", numero}}))
            .toString();
    };
    EXPECT_EQ(baixa(88501), QStringLiteral("05/03/2026"));
    EXPECT_EQ(baixa(88502), QStringLiteral("01/01/2026"));  // written off before: kept
    EXPECT_EQ(baixa(88503), QString());                     // not delivered by this invoice
}

TEST_F(ImportSavePackages, TheItemsBoxesGoToTheTransferOrdersTheInvoiceReceives)
{
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE_CAIXA) VALUES "
         "(880101, 880001, 12)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE_CAIXA) VALUES "
         "(880102, 880001, 30)");
    Exec("INSERT INTO VORNA_PCP.ORDEM_TRANSFERENCIA_NOTA (ID_ORDEM_TRANSFERENCIA, SEQUENCIAL_NOTA_ENTRADA) VALUES "
         "(41, 880001)");
    Exec("INSERT INTO VORNA_PCP.ORDEM_TRANSFERENCIA_NOTA (ID_ORDEM_TRANSFERENCIA, SEQUENCIAL_NOTA_ENTRADA, "
         "QUANTIDADE_CAIXA_NOTA) VALUES (41, 880002, 5)");
    Chama("vorna_pcp.pkg_ordem_transferencia.atualiza_qtde_cx_nota_entrada");
    EXPECT_EQ(Scalar(db, "SELECT QUANTIDADE_CAIXA_NOTA FROM VORNA_PCP.ORDEM_TRANSFERENCIA_NOTA WHERE "
                         "SEQUENCIAL_NOTA_ENTRADA = 880001")
                  .toInt(),
              42);
    EXPECT_EQ(Scalar(db, "SELECT QUANTIDADE_CAIXA_NOTA FROM VORNA_PCP.ORDEM_TRANSFERENCIA_NOTA WHERE "
                         "SEQUENCIAL_NOTA_ENTRADA = 880002")
                  .toInt(),
              5);
}

}  // namespace
