// The server routines the edit window of an incoming invoice calls besides
// the validation: replication mode around corrections, the items copied into
// the remarks of the invoice's payables, the account restriction of cost
// lines, the payment terms of purchase orders and the cost distribution by a
// distribution table.
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include "platform/data/database.h"

#include <gtest/gtest.h>

namespace {

using ne::data::Params;

class InvoiceDetailRoutines : public ::testing::Test {
protected:
    QVariant Scalar(const QString& sql, const Params& params = {})
    {
        const std::vector<QVariant> row = db.SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }

    Params Nota(double nota)
    {
        Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(nota);
        return params;
    }

    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
};

TEST_F(InvoiceDetailRoutines, PayableRemarksCarryTheItemsUntilTheInvoiceReopens)
{
    db.ExecSQL("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
               "SEQUENCIAL_NOTA_ENTRADA) VALUES (8801, 1, '45871/1', 1)");
    db.ExecSQL("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
               "SEQUENCIAL_NOTA_ENTRADA, OBSERVACAO_ITENS) VALUES (8802, 1, 'OUTRA', 2, 'de outra nota')");
    const auto observacao = [this](int titulo) {
        return Scalar(QStringLiteral("SELECT OBSERVACAO_ITENS FROM VORNA_FIN.TITULO_PAGAR "
                                     "WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                      ne::test::Valores({{"TITULO", titulo}}));
    };

    Params params = Nota(1);
    db.ExecSQL("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; "
               "VORNA_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA); "
               "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;",
               params);
    EXPECT_EQ(observacao(8801).toString(),
              QStringLiteral("Itens: 2001 - CAIXA DE PAPELÃO 60X40; 2002 - FILME PLÁSTICO TERMOENCOLHÍVEL"));
    EXPECT_EQ(observacao(8802).toString(), QStringLiteral("de outra nota"));
    EXPECT_EQ(standIn.Conn().Session().values.value("REPLICATION_MODE").toInt(), 0)
        << "the block leaves the session out of replication mode";

    db.ExecSQL("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; "
               "VORNA_FIN.PKG_TITULO_PAGAR.APAGAR_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA); "
               "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;",
               params);
    EXPECT_TRUE(observacao(8801).isNull());
    EXPECT_EQ(observacao(8802).toString(), QStringLiteral("de outra nota"));
}

TEST_F(InvoiceDetailRoutines, ReferencedInvoiceRestrictsTheAccountsOfItsCostLines)
{
    db.ExecSQL("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    db.ExecSQL("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2");
    struct Caso {
        const char* nome;
        double nota;
        int esperado;
    } casos[] = {
        {"refers to another incoming invoice", 3, 1},
        {"stock category with items", 1, 2},
        {"stock category without items", 11, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("sequencial_nota_entrada")).SetAsFloat(caso.nota);
        EXPECT_EQ(Scalar("select vorna_mat.pkg_nota_entrada.verificanotareferenciada(:sequencial_nota_entrada) "
                         "referenciada from dual",
                         params)
                      .toInt(),
                  caso.esperado);
    }
    db.ExecSQL("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    EXPECT_EQ(Scalar("select vorna_mat.pkg_nota_entrada.verificanotareferenciada(1) from dual").toInt(), 0)
        << "a category that does not move stock sets no restriction";
}

TEST_F(InvoiceDetailRoutines, PaymentTermsOfAnOrderListItsInstalmentsPerRow)
{
    db.ExecSQL("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (2026, 8801)");
    db.ExecSQL("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (2026, 8802)");
    db.ExecSQL("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (2026, 8803)");
    for (const char* parcela : {"(2026, 8801, 3, 90)", "(2026, 8801, 1, 30)", "(2026, 8801, 2, 60)", "(2026, 8802, 1, 28)"})
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_PARCELA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                                  "PARCELA, DIAS) VALUES ")
                   + QString::fromUtf8(parcela));
    auto cursor = db.OpenQuery("SELECT O.NUMERO_ORDEM_COMPRA, "
                               "vorna_mat.pkg_ordem_compra.concatena_forma_pagamento(O.NUMERO_ORDEM_COMPRA, "
                               "O.ANO_ORDEM_COMPRA) PRAZO FROM VORNA_MAT.ORDEM_COMPRA O "
                               "WHERE O.NUMERO_ORDEM_COMPRA > 8800 ORDER BY O.NUMERO_ORDEM_COMPRA",
                               {});
    QStringList prazos;
    std::vector<QVariant> row;
    while (cursor->Fetch(row))
        prazos << (row[1].isNull() ? QStringLiteral("<nulo>") : row[1].toString());
    EXPECT_EQ(prazos, (QStringList{"30/60/90 DIAS", "28 DIAS", "<nulo>"}));
}

class CostDistributionTable : public InvoiceDetailRoutines {
protected:
    void SetUp() override
    {
        // Invoice 1 is worth 1.530,00; table 1 splits in three equal thirds.
        db.ExecSQL("INSERT INTO VORNA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (81, 'TERÇOS')");
        db.ExecSQL("INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, "
                   "CODIGO_OBJETO_CUSTO, PERCENTUAL) VALUES (811, 81, 1, 10, 33.3333)");
        db.ExecSQL("INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, "
                   "CODIGO_OBJETO_CUSTO, PERCENTUAL) VALUES (812, 81, 1, 20, 33.3333)");
        db.ExecSQL("INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, "
                   "PERCENTUAL) VALUES (813, 81, 2, 33.3334)");
        db.ExecSQL("INSERT INTO VORNA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (82, 'INCOMPLETA')");
        db.ExecSQL("INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, CODIGO_EMPENHO, "
                   "PERCENTUAL) VALUES (821, 82, 1, 90)");
    }

    void Aplica(double tabela, double nota = 1)
    {
        Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("p_id_tabela_rateio")).SetAsFloat(tabela);
        params.CreateParam(ne::data::ftFloat, QStringLiteral("p_sequencial_nota_entrada")).SetAsFloat(nota);
        db.ExecSQL(" begin     \n   vorna_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(:p_id_tabela_rateio, "
                   ":p_sequencial_nota_entrada); \n end;      ",
                   params);
    }

    QStringList Linhas()
    {
        QStringList linhas;
        auto cursor = db.OpenQuery("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM FROM VORNA_MAT.NOTA_ENTRADA_CUSTO "
                                   "WHERE SEQUENCIAL_NOTA_ENTRADA = 1 ORDER BY ID_NOTA_ENTRADA_CUSTO",
                                   {});
        std::vector<QVariant> row;
        while (cursor->Fetch(row))
            linhas << QStringLiteral("%1/%2 %3 %4")
                          .arg(row[0].toInt())
                          .arg(row[1].isNull() ? QStringLiteral("-") : row[1].toString())
                          .arg(row[2].toDouble(), 0, 'f', 2)
                          .arg(row[3].toString());
        return linhas;
    }

    void Refused(double tabela, const QString& mensagem)
    {
        try {
            Aplica(tabela);
            ADD_FAILURE() << "table " << tabela << " applied";
        } catch (const ne::data::DatabaseError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(mensagem)) << error.what();
        }
    }
};

TEST_F(CostDistributionTable, TheSharesAddUpToTheInvoiceToTheCent)
{
    Aplica(81);
    EXPECT_EQ(Linhas(), (QStringList{"1/10 510.00 M", "1/20 510.00 M", "2/- 510.00 M"}));

    db.ExecSQL("DELETE FROM VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 1");
    db.ExecSQL("UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 100 WHERE SEQUENCIAL_NOTA_ENTRADA = 1");
    Aplica(81);
    EXPECT_EQ(Linhas(), (QStringList{"1/10 33.33 M", "1/20 33.33 M", "2/- 33.34 M"}));
}

TEST_F(CostDistributionTable, OnlyWhatIsNotDistributedYetIsSplitAndNeverMore)
{
    db.ExecSQL("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
               "CODIGO_EMPENHO, VALOR, ORIGEM) VALUES (881, 1, 3, 30.00, 'M')");
    Aplica(81);
    EXPECT_EQ(Linhas(), (QStringList{"3/- 30.00 M", "1/10 500.00 M", "1/20 500.00 M", "2/- 500.00 M"}));
    Refused(81, QStringLiteral("já está totalmente distribuída"));
    EXPECT_EQ(Linhas().size(), 4);
}

TEST_F(CostDistributionTable, ABadTableOrInvoiceWritesNothing)
{
    Refused(82, QStringLiteral("A tabela de rateio 82 soma 90% e deve somar 100%."));
    Refused(99, QStringLiteral("Tabela de rateio 99 não cadastrada."));
    try {
        Aplica(81, 424242);
        ADD_FAILURE() << "an unknown invoice was distributed";
    } catch (const ne::data::DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Nota de entrada 424242 não cadastrada")));
    }
    EXPECT_TRUE(Linhas().isEmpty());
}

TEST_F(CostDistributionTable, TheCallersRollBackTakesTheLinesWithIt)
{
    db.StartTransaction();
    Aplica(81);
    db.Rollback();
    EXPECT_TRUE(Linhas().isEmpty()) << "the distribution committed on its own";
}

} // namespace
