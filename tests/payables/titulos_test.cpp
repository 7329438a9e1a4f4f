// The payables of an invoice on the stand-in database: a payable split into
// instalments with its cost rows, in one transaction.
#include "payables/consulta_pagar.h"
#include "payables/gerador_parcelas.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::payables {
namespace {

Decimal D(const char* texto)
{
    return Decimal::Parse(QString::fromLatin1(texto));
}

class TitulosTest : public ::testing::Test {
protected:
    TitulosTest()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        // An invoice of 1000.00 with one payable of 333.33 charged 200.00 and
        // 133.33 to two cost objects.
        Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
             "NOTA_ENTRADA, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
             "VALUES (7700, 1, 101, 7700, TO_DATE('10/01/2024', 'DD/MM/YYYY'), 1000.00, 'D', 1)");
        Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
             "VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM, "
             "SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SEQUENCIAL_NOTA_ENTRADA, MULTA) "
             "VALUES (7701, 1, '7700-1', 333.33, 333.33, TO_DATE('10/01/2024', 'DD/MM/YYYY'), "
             "TO_DATE('15/01/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY'), 101, 'M', 3, 1, 1, 7700, 6.50)");
        Exec("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
             "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (77011, 7701, 10, 200.00, 'M')");
        Exec("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
             "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (77012, 7701, 20, 133.33, 'M')");
    }

    void Exec(const char* sql) { standIn.Db().ExecSQL(QString::fromUtf8(sql)); }

    // NUMERO_TITULO, VALOR, due date, ORIGEM and the cost rows' sum of each
    // payable of the invoice but the first, in key order.
    std::vector<std::vector<QVariant>> Parcelas()
    {
        return Linhas(QStringLiteral(
            "SELECT T.NUMERO_TITULO, T.VALOR, T.DATA_VENCIMENTO, T.ORIGEM, "
            "(SELECT SUM(C.VALOR) FROM VORNA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = "
            "T.SEQUENCIAL_TITULO_PAGAR), T.MULTA, T.DATA_VENCIMENTO_ORIGINAL, T.CODIGO_EMPRESA_LOCAL, T.DATA_EMISSAO "
            "FROM VORNA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = 7700 "
            "AND T.SEQUENCIAL_TITULO_PAGAR <> 7701 ORDER BY T.SEQUENCIAL_TITULO_PAGAR"));
    }

    test::StandInDb standIn;
};

TEST_F(TitulosTest, InstalmentsCopyThePayableAndItsCostsTheLastTakingTheRemainder)
{
    PedidoParcelas pedido;
    pedido.quantidade = 2;
    pedido.modo = ModoPrazo::ProjecaoDias;
    pedido.dias = 30;
    const std::vector<double> chaves = GeraParcelas(7701, pedido);
    ASSERT_EQ(chaves.size(), 2u);

    const auto parcelas = Parcelas();
    ASSERT_EQ(parcelas.size(), 2u);
    EXPECT_EQ(parcelas[0][0].toString(), QStringLiteral("7700-2"));
    EXPECT_EQ(parcelas[1][0].toString(), QStringLiteral("7700-3"));
    EXPECT_EQ(Valor(parcelas[0][1]), D("333.33"));
    EXPECT_EQ(Valor(parcelas[1][1]), D("333.34"));
    EXPECT_EQ(parcelas[0][2].toDate(), QDate(2024, 2, 14));
    EXPECT_EQ(parcelas[1][2].toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(parcelas[1][6].toDate(), QDate(2024, 3, 15));
    for (const auto& p : parcelas) {
        EXPECT_EQ(p[3].toString(), QStringLiteral("M"));
        EXPECT_EQ(Valor(p[5]), D("6.5"));
        EXPECT_EQ(Valor(p[4]), Valor(p[1])) << "cost rows add up to the instalment";
    }
}

TEST_F(TitulosTest, ForecastInstalmentsOfFixedDayTakeTheirOwnCompanyAndEmission)
{
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO_ORIGINAL = TO_DATE('31/01/2024', 'DD/MM/YYYY') "
         "WHERE SEQUENCIAL_TITULO_PAGAR = 7701");
    PedidoParcelas pedido;
    pedido.quantidade = 2;
    pedido.modo = ModoPrazo::DiaFixo;
    pedido.previsao = true;
    pedido.empresaLocal = 2;
    pedido.emissao = QDate(2024, 1, 20);
    GeraParcelas(7701, pedido);

    const auto parcelas = Parcelas();
    ASSERT_EQ(parcelas.size(), 2u);
    EXPECT_EQ(parcelas[0][2].toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(parcelas[1][2].toDate(), QDate(2024, 3, 31));
    for (const auto& p : parcelas) {
        EXPECT_EQ(p[3].toString(), QStringLiteral("P"));
        EXPECT_EQ(Valor(p[1]), D("333.33")) << "no remainder rule for a forecast";
        EXPECT_EQ(p[7].toInt(), 2);
        EXPECT_EQ(p[8].toDate(), QDate(2024, 1, 20));
    }

    PedidoParcelas semEmpresa = pedido;
    semEmpresa.empresaLocal.reset();
    EXPECT_THROW(GeraParcelas(7701, semEmpresa), ERecusaTitulo);
}

TEST_F(TitulosTest, ARefusedNumberInTheMiddleLeavesNoInstalment)
{
    // The third instalment's number is taken already.
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO) VALUES (7799, 1, '7700-4', 10.00, 101, 3)");
    const QVariant custosAntes = Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR"));
    PedidoParcelas pedido;
    pedido.quantidade = 3;
    try {
        GeraParcelas(7701, pedido);
        ADD_FAILURE() << "the duplicate number was accepted";
    } catch (const ERecusaTitulo& recusa) {
        EXPECT_TRUE(recusa.Aviso());
        EXPECT_TRUE(recusa.Mensagem().contains(QStringLiteral("mesmo número")));
    }
    EXPECT_TRUE(Parcelas().empty());
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR")), custosAntes);
    EXPECT_FALSE(standIn.Db().InTransaction());
}

TEST_F(TitulosTest, CostRowsNeverGoNegativeForASmallInstalment)
{
    CopiaCustoParcela(D("900"), 7799, 7701);   // 200.00 + 700.00
    CopiaCustoParcela(D("100"), 7798, 7701);   // scaled: 60.00 + 40.00
    const auto custos = Linhas(QStringLiteral("SELECT SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, VALOR FROM "
                                              "VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (7798, 7799) "
                                              "ORDER BY SEQUENCIAL_TITULO_PAGAR DESC, CODIGO_OBJETO_CUSTO"));
    ASSERT_EQ(custos.size(), 4u);
    EXPECT_EQ(Valor(custos[0][2]), D("200"));
    EXPECT_EQ(Valor(custos[1][2]), D("700"));
    EXPECT_EQ(Valor(custos[2][2]), D("60"));
    EXPECT_EQ(Valor(custos[3][2]), D("40"));
}

} // namespace
} // namespace ne::payables
