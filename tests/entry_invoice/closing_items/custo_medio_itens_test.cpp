// The unit-cost pass of an imported invoice's items on the stand-in
// database: by the invoice's key with no window at all it writes the rows
// the detail window's pass writes; a refused item raises its text when
// nobody watches and leaves the invoice as it was; and a close whose
// transaction rolls back leaves the window showing the stored rows.
#include "../detail/bancada_teste.h"

#include "entry_invoice/closing/custo_medio_itens.h"
#include "entry_invoice/closing/itens_fechamento.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/itens_nota.h"

#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

class CustoMedioItensTest : public ::testing::Test {
protected:
    CustoMedioItensTest()
    {
        standIn.Conn().Session().company = 1;
        // A stock purchase that needs no order.
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    }
    ~CustoMedioItensTest() override { teste::FechaBancada(bancada); }

    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }

    // An imported purchase of company 1 from supplier 102 with a discount
    // and expenses to share, and two items whose IPI is charged, their
    // importer's cost 999.
    void InsereNota(int chave)
    {
        Exec(QStringLiteral(
                 "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                 "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, "
                 "CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, "
                 "IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, "
                 "SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) VALUES (:NOTA, 102, 1, :NUMERO, '1', 'NF', "
                 "TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 2, 300, 300, :SENHA, 'M', 'N', 'A', 1, 1, 'C', 1, 1, 'NE', 30, 12, 0, "
                 "0, 0, 0, 0)"),
             ne::test::Valores({{"NOTA", chave}, {"NUMERO", chave}, {"SENHA", chave}}));
        const std::pair<int, double> itens[] = {{1, 100}, {2, 200}};
        for (const auto& [n, valor] : itens)
            Exec(QStringLiteral(
                     "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                     "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_UND, QUANTIDADE_CONVERSAO, "
                     "UNIDADE_ENTRADA, QUANTIDADE_CAIXA, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL, "
                     "VALOR_IPI, IPI, VALOR_UNITARIO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE, "
                     "CREDITA_ICMS, SITUACAO_TRIBUTARIA_IPI, CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_PIS, "
                     "CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, VALOR_IPI_NFE, BASE_CALCULO_IPI) VALUES (:ITEM, :NOTA, "
                     "2001, 2, 2, 2, 2, 'UN', 1, :UNITARIO, :VALOR, :TOTAL, :IPI, 5, 999, '2102', :VALOR, 10, :ICMS, 1, "
                     "'00', '000', '73', 1, 101, :IPI, :VALOR)"),
                 ne::test::Valores({{"ITEM", chave * 10 + n},
                                    {"NOTA", chave},
                                    {"UNITARIO", valor / 2},
                                    {"VALOR", valor},
                                    {"TOTAL", valor * 1.05},
                                    {"IPI", valor * 0.05},
                                    {"ICMS", valor / 10}}));
    }
    // The rows of the invoice's items and tax lines and its header totals,
    // as text, without the keys that tell two invoices apart.
    QStringList Linhas(int chave)
    {
        QStringList linhas;
        const char* consultas[] = {
            "SELECT * FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY SEQUENCIAL_ITEM_ENTRADA",
            "SELECT * FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
            "ORDER BY CODIGO_TIPO_IMPOSTO, CODIGO_NATUREZA_OPERACAO, ALIQUOTA",
            "SELECT VALOR_TOTAL, DESCONTOS, SUBSTITUICAO_ICMS, FRETE FROM VORNA_MAT.NOTA_ENTRADA "
            "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"};
        for (const char* sql : consultas) {
            data::Query q;
            q.SetDatabase(&standIn.Db());
            q.SQL().SetText(QString::fromLatin1(sql));
            q.ParamByName(u"NOTA").SetAsInteger(chave);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList valores;
                for (int i = 0; i < q.FieldCount(); ++i) {
                    const QString nome = q.Fields(i).FieldName().toUpper();
                    if (nome.startsWith(u"SEQUENCIAL_") || nome == u"SENHA")
                        continue;
                    valores << nome + u'=' + (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
                }
                linhas << valores.join(u'|');
            }
        }
        return linhas;
    }
    QList<double> Custos(int chave)
    {
        QList<double> custos;
        data::Query q;
        q.SetDatabase(&standIn.Db());
        q.SQL().SetText(QStringLiteral("SELECT VALOR_UNITARIO FROM VORNA_MAT.ITEM_ENTRADA WHERE "
                                       "SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY SEQUENCIAL_ITEM_ENTRADA"));
        q.ParamByName(u"NOTA").SetAsInteger(chave);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            custos << q.Fields(0).AsFloat();
        return custos;
    }

    // Opens the invoice in the detail window from the workbench and runs `passos` on it.
    void NaJanela(int chave, const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& passos)
    {
        if (!bancada)
            bancada = teste::AbreBancada(erros);
        teste::ListaNaNota(*bancada, chave);
        ui::testing::WhileModal([passos] {
            TF_Nota_Entrada_Detalhe_Novo& f = *F_Nota_Entrada_Detalhe_Novo;
            passos(f);
            f.MainTable->Cancel();
            ui::testing::ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ui::testing::ClickButton(bancada, QStringLiteral("B_Altera"));
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
};

TEST_F(CustoMedioItensTest, ByKeyWithNoWindowWritesWhatTheWindowsPassWrites)
{
    InsereNota(9301);
    InsereNota(9302);
    ui::App();
    ASSERT_TRUE(QApplication::allWidgets().isEmpty());
    QStringList avisos;
    ui::UnattendedPrompts semNinguem([&avisos](const QString& linha) { avisos << linha; });
    AtualizaCustoMedioUnitario(9301, semNinguem);
    EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << "the pass opens no window";
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    const QList<double> custos = Custos(9301);
    ASSERT_EQ(custos.size(), 2);
    for (double custo : custos)
        EXPECT_NE(custo, 999) << "every item costed again";
    EXPECT_GT(custos[1], custos[0]);

    NaJanela(9302, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        ItensNotaEntrada itens;
        AbaItensNota aba(f, itens);
        EXPECT_NO_THROW(aba.AtualizaCustoMedioUnitario());
        EXPECT_DOUBLE_EQ(itens.Q_Item_Entrada->FieldByName(u"VALOR_UNITARIO").AsFloat(),
                         itens.Q_Item_Entrada->FieldByName(u"VALOR_UNITARIO").OldValue().toDouble())
            << "the list shows the stored rows";
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Linhas(9301), Linhas(9302));
}

// Each refusal ends the pass with its text, through the road's service or
// through the fiscal checks' own message, and nothing of the invoice changes.
TEST_F(CustoMedioItensTest, ARefusedItemRaisesItsTextUnattendedAndWritesNothing)
{
    struct Caso {
        const char* nome;
        const char* item2;  // what spoils the second item
        bool multiCte;
        const char* texto;
    };
    const Caso casos[] = {
        {"no stock quantity", "QUANTIDADE_UND = 0", false, "Quantidade de estoque deve ser maior que ZERO!"},
        {"no stock quantity in a multi CT-e import", "QUANTIDADE_UND = 0", true, kMultiCteInconsistente},
        {"no boxes", "QUANTIDADE_CAIXA = 0", false,
         "A quantidade de \"Quantidade Caixas / Peças\" deve ser maior que zero!"},
        {"reduced base without its rate", "CODIGO_SITUACAO_TRIBUTARIA = '020'", false,
         "Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo"},
    };
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    int chave = 9310;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        InsereNota(++chave);
        Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET %1 WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM")
                 .arg(QString::fromUtf8(caso.item2)),
             ne::test::Valores({{"ITEM", chave * 10 + 2}}));
        const QStringList antes = Linhas(chave);
        ui::UnattendedPrompts semNinguem;
        EntradaCustoMedio entrada;
        entrada.importacaoMultiCte = caso.multiCte;
        try {
            AtualizaCustoMedioUnitario(chave, semNinguem, entrada);
            ADD_FAILURE() << "the item was not refused";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(caso.texto))) << e.what();
            EXPECT_EQ(dynamic_cast<const ui::PromptFailure*>(&e) != nullptr, !caso.multiCte);
        }
        EXPECT_EQ(Linhas(chave), antes);
        EXPECT_FALSE(standIn.Db().InTransaction());
    }
}

// Inside the close's transaction the window's list shows the costed rows;
// once that transaction is rolled back it shows the stored ones again.
TEST_F(CustoMedioItensTest, AfterTheCallersRollbackTheWindowShowsTheStoredRows)
{
    InsereNota(9321);
    NaJanela(9321, [this](TF_Nota_Entrada_Detalhe_Novo& f) {
        ItensNotaEntrada itens;
        itens.Abre(9321);
        AbaItensNota aba(f, itens);
        data::Query& lista = *itens.Q_Item_Entrada;
        standIn.Db().StartTransaction();
        aba.AtualizaCustoMedioUnitario();
        EXPECT_NE(lista.FieldByName(u"VALOR_UNITARIO").AsFloat(), 999) << "the costed rows of the open transaction";
        standIn.Db().Rollback();
        EXPECT_TRUE(QTest::qWaitFor([&] { return lista.FieldByName(u"VALOR_UNITARIO").AsFloat() == 999; }, 5000))
            << "the stored rows shown again";
        ASSERT_EQ(lista.RecordCount(), 2);
        for (lista.First(); !lista.Eof(); lista.Next())
            EXPECT_EQ(lista.FieldByName(u"VALOR_UNITARIO").AsFloat(), 999) << "as stored";
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Custos(9321), QList<double>({999, 999}));
}

} // namespace
} // namespace ne::entry_invoice
