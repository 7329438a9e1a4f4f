// The reception comparison of composite products on the stand-in database:
// each component under its product, with every source of what came and went
// counted once in its own column and kilos only for what is sold by the kilo;
// and how the comparison's cells are drawn.
#include "entry_invoice/detail/componentes_recepcao.h"

#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

class ComponentesTest : public ::testing::Test {
protected:
    void Exec(const char* sql) { standIn.Db().ExecSQL(QString::fromUtf8(sql)); }
    void Exec(const QString& sql, data::Params params) { standIn.Db().ExecSQL(sql, params); }
    // An invoice of supplier 102; `complemento` is the invoice it complements (none when null).
    void InsereNota(int chave, const QVariant& complemento = {})
    {
        Exec(
            QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                           "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, "
                           "ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, "
                           "ID_MODELO_DOCUMENTO_EFD, IMPORTADA, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO) VALUES (:NOTA, 102, 1, "
                           ":NUMERO, '1', 'NF', TRUNC(SYSDATE), TRUNC(SYSDATE), 0, 0, :SENHA, 'M', 'N', 'A', 1, 1, 'C', 1, 0, "
                           ":COMPLEMENTO, '1')"),
            ne::test::Valores({{"NOTA", chave}, {"NUMERO", chave}, {"SENHA", chave}, {"COMPLEMENTO", complemento}}));
    }

    test::StandInDb standIn;
};

TEST_F(ComponentesTest, EachSourceCountsInItsColumnUnderTheProduct)
{
    // Invoice 9890 enters 10 boxes (2001), a kit of half a kilo of film (2002)
    // each, and a product 1001 whose load list names 6 litres of detergent (3001).
    InsereNota(9890);
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (9890, 2001)");
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (9891, 2002)");
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (9892, 3001)");
    Exec("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) "
         "VALUES (9890, 9891, 0.5)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "CODIGO_ALMOXARIFADO, QUANTIDADE) VALUES (98901, 9890, 2001, 2, 10)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "CODIGO_ALMOXARIFADO, QUANTIDADE) VALUES (98902, 9890, 1001, 2, 1)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA_COMPOSTO (ID_ITEM_ENTRADA_COMPOSTO, SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE) VALUES (98902, 98902, 3001, 6)");
    // Received: 4 film rolls by themselves (4.2 kg), 2 boxes whole, and the
    // detergent of a return that went through the reception.
    Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA) VALUES (9890, 1)");
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = 9890 WHERE SEQUENCIAL_NOTA_ENTRADA = 9890");
    Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO_ITEM (ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, QUANTIDADE, PESO) "
         "VALUES (9890, 2002, 4, 4.2)");
    Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO_ITEM (ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, QUANTIDADE, PESO) "
         "VALUES (9890, 2001, 2, 0)");
    // Bulletins: film re-invoiced, detergent received back, detergent not received.
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, OPERACAO, "
         "GERA_RECEPCAO_FISICA) VALUES (9890, 9890, 'R', 1)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, OPERACAO, "
         "GERA_RECEPCAO_FISICA) VALUES (9891, 9890, 'I', 1)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, OPERACAO, "
         "GERA_RECEPCAO_FISICA) VALUES (9892, 9890, 'P', 0)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, QUANTIDADE, "
         "PESO) VALUES (9890, 9891, 1.5, 1.5)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, QUANTIDADE, "
         "PESO) VALUES (9891, 9892, 2, 2.4)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, QUANTIDADE, "
         "PESO) VALUES (9892, 9892, 7, 7)");
    // A complement invoice with a litre more of detergent.
    InsereNota(9891, 9890);
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "CODIGO_ALMOXARIFADO, QUANTIDADE) VALUES (98011, 9891, 1001, 2, 1)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA_COMPOSTO (ID_ITEM_ENTRADA_COMPOSTO, SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE) VALUES (98011, 98011, 3001, 1)");
    // Film given back on an issued return invoice; a cancelled one counts nothing.
    for (const auto& [chave, situacao] : {std::pair{9890, "I"}, std::pair{9891, "C"}}) {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SITUACAO, CODIGO_EMPRESA, NOTA_SAIDA) "
                            "VALUES (:SAIDA, :SITUACAO, 1, 1)"),
             ne::test::Valores({{"SAIDA", chave}, {"SITUACAO", QString::fromLatin1(situacao)}}));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) "
                            "VALUES (:DEVOLUCAO, :SAIDA)"),
             ne::test::Valores({{"DEVOLUCAO", chave}, {"SAIDA", chave}}));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO) "
                            "VALUES (9890, :DEVOLUCAO)"),
             ne::test::Valores({{"DEVOLUCAO", chave}}));
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA_PRODUTO, "
                            "SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (:ITEM, :SAIDA, 9891, 0.5, 0.6)"),
             ne::test::Valores({{"ITEM", chave}, {"SAIDA", chave}}));
    }
    // The reception's adjustments: film off the entry, detergent as an exit.
    Exec("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_CONTA_CORRENTE_ESTOQUE_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, TIPO, QUANTIDADE, PESO) VALUES (9890, 9890, 2002, 'E', 0.2, 0.3)");
    Exec("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_CONTA_CORRENTE_ESTOQUE_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, TIPO, QUANTIDADE, PESO) VALUES (9891, 9890, 3001, 'S', 1, 9)");

    data::Query componentes;
    componentes.SetDatabase(&standIn.Db());
    componentes.SQL().SetText(SqlComponentesRecepcao());
    componentes.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(9890);
    componentes.Open();
    struct Linha {
        int pai, componente;
        std::vector<std::pair<const char16_t*, double>> valores;
    };
    // Litres weigh nothing here; the film is sold by the kilo.
    const Linha esperadas[] = {
        {1001, 3001, {{u"QTDE_NOTA", 6}, {u"PESO_NOTA", 0}, {u"QTDE_RECEPCAO", 2}, {u"PESO_RECEPCAO", 0},
                      {u"QTDE_REFATURAMENTO", 0}, {u"QTDE_DEVOLUCAO", 0}, {u"QTDE_COMPLEMENTO", 1},
                      {u"PESO_COMPLEMENTO", 0}, {u"QTDE_AJUSTE_ENTRADA", 0}, {u"QTDE_AJUSTE_SAIDA", 1}}},
        {2001, 2002, {{u"QTDE_NOTA", 5}, {u"PESO_NOTA", 5}, {u"QTDE_RECEPCAO", 5}, {u"PESO_RECEPCAO", 5.2},
                      {u"QTDE_REFATURAMENTO", 1.5}, {u"PESO_REFATURAMENTO", 1.5}, {u"QTDE_DEVOLUCAO", 0.5},
                      {u"PESO_DEVOLUCAO", 0.6}, {u"QTDE_COMPLEMENTO", 0}, {u"QTDE_AJUSTE_ENTRADA", 0.3},
                      {u"QTDE_AJUSTE_SAIDA", 0}}},
    };
    ASSERT_EQ(componentes.RecordCount(), 2);
    componentes.First();
    for (const Linha& linha : esperadas) {
        SCOPED_TRACE(linha.componente);
        EXPECT_EQ(componentes.FieldByName(u"CODIGO_MATERIAL_PAI").AsInteger(), linha.pai);
        EXPECT_EQ(componentes.FieldByName(u"CODIGO_MATERIAL").AsInteger(), linha.componente);
        for (const auto& [coluna, valor] : linha.valores)
            EXPECT_NEAR(componentes.FieldByName(coluna).AsFloat(), valor, 1e-9) << QString::fromUtf16(coluna).toStdString();
        componentes.Next();
    }
}

TEST(EstiloRecepcaoTest, DisregardedLinesAreStruckAndMissingWeightIsRedBoldOutOfFocus)
{
    struct Caso {
        const char* coluna;
        QVariant desconsiderar, diferenca;
        EstiloRecepcao esperado;
        bool focada = false;
    };
    const EstiloRecepcao comum{}, preto{false, false, Qt::black}, faltou{false, true, Qt::red},
        emFoco{false, false, Qt::white, QColor(0x0A, 0x24, 0x6A)};
    const Caso casos[] = {
        {"PESO_NOTA", QStringLiteral("0"), -5, comum},
        {"PESO_NOTA", QStringLiteral("1"), -5, {true, false, Qt::black}},
        {"DIFERENCA_PESO", QStringLiteral("0"), -0.6, faltou},
        {"DIFERENCA_PESO", QStringLiteral("0"), -0.4, preto},  // rounds to no kilo missing
        {"DIFERENCA_PESO", QStringLiteral("0"), 3, preto},
        {"DIFERENCA_PESO", QStringLiteral("1"), -2, {true, true, Qt::red}},
        {"DIFERENCA_QTDE", QStringLiteral("0"), -2, comum},
        // The row in focus: the weight difference white and regular on dark blue.
        {"DIFERENCA_PESO", QStringLiteral("0"), -5, emFoco, true},
        {"DIFERENCA_PESO", QStringLiteral("0"), 5, emFoco, true},
        {"PESO_NOTA", QStringLiteral("0"), -5, comum, true},
    };
    for (const Caso& caso : casos) {
        const EstiloRecepcao estilo =
            EstiloCelulaRecepcao(QString::fromLatin1(caso.coluna), caso.desconsiderar, caso.diferenca, caso.focada);
        EXPECT_EQ(estilo, caso.esperado) << caso.coluna << " " << caso.desconsiderar.toString().toStdString() << " "
                                         << caso.diferenca.toDouble();
    }
}

TEST(EstiloRecepcaoTest, TheToleranceReadsAsAPercentage)
{
    EXPECT_EQ(TextoTolerancia(5.0), QStringLiteral("    5,00%"));
    EXPECT_EQ(TextoTolerancia(12.345), QStringLiteral("   12,35%"));
    EXPECT_EQ(TextoTolerancia(QVariant()), QString());
}

} // namespace
} // namespace ne::entry_invoice
