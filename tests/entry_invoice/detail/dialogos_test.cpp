// The lists of the invoice window and their small dialogs, opened from the
// real workbench on the stand-in database and driven as a user does: an
// order linked and its items generated, the tax summary regenerated and the
// withholdings typed, the cost distributed, an attachment stored, freight
// links, export invoices, load lists and cattle receptions, and the tab
// changes of a closed invoice.
#include "bancada_teste.h"
#include "entry_invoice/detail/anexos_dialogo.h"
#include "entry_invoice/detail/anexos_nota.h"
#include "entry_invoice/detail/custo_dialogo.h"
#include "entry_invoice/detail/custo_nota.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/documentos_referenciados_dialogo.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/frete_dialogo.h"
#include "entry_invoice/detail/frete_nota.h"
#include "entry_invoice/detail/guia_transito_nota.h"
#include "entry_invoice/detail/historico_equipamento_dialogo.h"
#include "entry_invoice/detail/historico_equipamento_nota.h"
#include "entry_invoice/detail/invoices_exportacao_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/ordem_compra_dialogo.h"
#include "entry_invoice/detail/ordens_compra_nota.h"
#include "entry_invoice/detail/tributacao_dialogos.h"
#include "entry_invoice/detail/tributacao_nota.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "support/server_log.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using teste::QuandoAbrir;
using ui::testing::ClickButton;
using ui::testing::ReplaceText;

class DialogosTest : public ::testing::Test {
protected:
    DialogosTest()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        // The demo user, whose cost objects the cost lines may charge.
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        if (!forms::F_PesquisaGlobal)
            ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
        if (!forms::F_PesquisaGlobal2)
            ui::Form::CreateForm(forms::F_PesquisaGlobal2, nullptr);
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
        // Stock purchases without a required order, so that saves end open.
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0, OBRIGATORIO_ORDEM_COMPRA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
    }
    ~DialogosTest() override
    {
        if (bancada)
            bancada->Free();
    }

    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    int Conta(const QString& tabela, int chave)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA").arg(tabela),
                      ne::test::Valores({{"NOTA", chave}}))
            .toInt();
    }

    // An open invoice of company 1 from the packaging supplier, entered yesterday.
    void InsereNota(int chave, int numero, const char* situacao = "A", int categoria = 1, double total = 1000,
                    int diasEntrada = 1)
    {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                            "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, "
                            "ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, "
                            "ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, "
                            "DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) "
                            "VALUES (:NOTA, 102, 1, :NUMERO, '1', 'NF', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - :DIAS, :TOTAL, "
                            ":PRODUTOS, :SENHA, 'M', 'N', :SITUACAO, :CATEGORIA, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)"),
             ne::test::Valores({{"NOTA", chave},
                                {"NUMERO", numero},
                                {"DIAS", diasEntrada},
                                {"TOTAL", total},
                                {"PRODUTOS", total},
                                {"SENHA", chave},
                                {"SITUACAO", QString::fromLatin1(situacao)},
                                {"CATEGORIA", categoria}}));
    }
    // Invoice 9581 and its item's cost line charged to asset 2.
    void InsereNotaComBem()
    {
        InsereNota(9581, 95811);
        Exec("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, "
             "SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR, ID_BEM) VALUES (9581, 9581, 9581, 20, 1000, 2)");
    }
    void HistoricoPelaBuscaDoBem(const std::function<void(forms::TF_PesquisaGlobal&)>& naLista);
    // A manual ICMS/IPI line from the tax grid's menu (Ins), the way left
    // once the tab is shown: the tab change hides the grid's buttons.
    static void AdicionaPeloMenu(TF_Nota_Entrada_Detalhe_Novo& f)
    {
        TributacaoNota& tributacao = *f.Detalhes->Tributacao;
        EXPECT_FALSE(tributacao.Panel13->isVisibleTo(&f));
        ui::FocusControl(tributacao.view_Tributacao);
        QTest::keyClick(tributacao.view_Tributacao, Qt::Key_Insert);
    }
    // Opens the invoice from the workbench's Alter and runs `passos` on the window.
    void Altera(int chave, std::function<void(TF_Nota_Entrada_Detalhe_Novo&)> passos)
    {
        for (const auto& caixa : bancada->CaixasSituacao())
            caixa.caixa->SetChecked(true);
        bancada->DataInicialEd->SetDate(QDate::currentDate().addDays(-400));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
        ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(chave)));
        ui::testing::WhileModal([passos] {
            TF_Nota_Entrada_Detalhe_Novo& f = *F_Nota_Entrada_Detalhe_Novo;
            passos(f);
            if (f.isVisible())
                ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Altera"));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }
    // The dialog opened by `abre` is driven by `passos`.
    static void NoDialogo(const std::function<void()>& passos, const std::function<void()>& abre)
    {
        ui::testing::WhileModal(passos);
        abre();
    }
    // The reference dialog the clerk opens with the related documents' add
    // button on that invoice's window, driven by `passos`.
    void NovaReferencia(int chave,
                        const std::function<void(TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo*)>& passos)
    {
        Altera(chave, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            DocumentosReferenciadosNota& referencias = *f.Detalhes->Referencias;
            NoDialogo(
                [&] {
                    auto* dialogo = referencias.F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
                    ASSERT_NE(dialogo, nullptr);
                    passos(dialogo);
                },
                [&] { referencias.b_addDocumentosRelacionadosClick(); });
        });
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros};
};

TEST_F(DialogosTest, LinkingAnOrderGeneratesItsItemsOnceAndTheInvoiceTakesTheOrdersAmounts)
{
    InsereNota(9501, 95011);
    // An order of the same supplier in the other company is not this invoice's.
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR, "
         "CODIGO_EMPRESA, NUMERO_ORDEM, VALOR_TOTAL, ENVIADA, APROVADO) VALUES (2026, 95, TRUNC(SYSDATE) - 9, 102, 2, "
         "'OC-2026/095', 10, 1, 'S')");
    Exec("INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) VALUES (95, 2026, 95, 2001, 1, 0, 10, 10, 1)");
    dialogs.Expect(QStringLiteral("Ordem de Compra não cadastrada ou já baixada!"));
    Altera(9501, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        TF_Nota_Entrada_Detalhe_Ordem_Novo* dialogo = f.Detalhes->Ordens->F_Nota_Entrada_Detalhe_Ordem_Novo;
        NoDialogo(
            [&] {
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("OC-2026/095"));
                ui::FocusControl(dialogo->b_pesquisa);
                QApplication::processEvents();
                EXPECT_TRUE(f.Q_Ordem_Compra_Entregue->FieldByName(u"NUMERO_ORDEM").IsNull());
                // Blanks around the number do not matter.
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral(" OC-2026/017 "));
                ui::FocusControl(dialogo->b_pesquisa);
                QApplication::processEvents();
                ui::testing::Screenshot(dialogo, QStringLiteral("dialogos_ordem_compra"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_add_ordem")); });
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 270.00);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_IPI").AsFloat(), 7.50);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"DESCONTOS").AsFloat(), 10.00) << "the company takes the order's discount";
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_TOTAL").AsFloat(), 267.50);
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 2) << "the items tab shows the generated items";
        // Every later tab change finds the items there and creates none.
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        f.PageControl1->SetActivePage(f.TabSheetItens);
    });
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.ORDEM_COMPRA_ENTREGUE"), 9501), 1);
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.ITEM_ENTRADA"), 9501), 2);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT SUM(VALOR_TOTAL) FROM VORNA_MAT.ITEM_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9501")).toDouble(),
                     270.00);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT TOTAL_PRODUTOS FROM VORNA_MAT.NOTA_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9501")).toDouble(),
                     270.00);
    // The server's generation is idempotent in both forms.
    Exec("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(9501); END;");
    Exec("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(9501, 2026, 17); END;");
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.ITEM_ENTRADA"), 9501), 2);
}

// The clerk picks the order from the lookup: it names the buyer's NIMBI code,
// the days past the promised delivery and what is still to come.
TEST_F(DialogosTest, TheOrderLookupShowsTheNimbiCodeTheDelayAndWhatIsStillToBeDelivered)
{
    InsereNota(9503, 95031);
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR, "
         "CODIGO_EMPRESA, NUMERO_ORDEM, VALOR_TOTAL, ENVIADA, APROVADO, ID_INTEGRACAO, PREVISAO_ENTREGA, CODIGO_INDICE) "
         "VALUES (2026, 96, TRUNC(SYSDATE) - 20, 102, 1, 'OC-2026/096', 50, 1, 'S', 'NB-4471', TRUNC(SYSDATE) - 6, 1)");
    // The first order was quoted under terms of its own; the second has only its instalments.
    Exec("UPDATE VORNA_MAT.ORDEM_COMPRA SET ANO_PROCESSO = 2026, NUMERO_PROCESSO = 96 WHERE NUMERO_ORDEM_COMPRA = 96");
    Exec("INSERT INTO VORNA_MAT.CONDICAO_PAGAMENTO_COMPRA (ID_CONDICAO_PAGAMENTO, DESCRICAO) VALUES (96, '15/30 DDL')");
    Exec("INSERT INTO VORNA_MAT.COTACAO_COMPRA_FORNECEDOR (ANO_PROCESSO, NUMERO_PROCESSO, CODIGO_FORNECEDOR, "
         "ID_CONDICAO_PAGAMENTO) VALUES (2026, 96, 102, 96)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_PARCELA (NUMERO_ORDEM_COMPRA, ANO_ORDEM_COMPRA, PARCELA, DIAS) "
         "VALUES (97, 2026, 1, 45)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR, "
         "CODIGO_EMPRESA, NUMERO_ORDEM, VALOR_TOTAL, ENVIADA, APROVADO, PREVISAO_ENTREGA, CODIGO_INDICE) "
         "VALUES (2026, 97, TRUNC(SYSDATE) - 2, 102, 1, 'OC-2026/097', 10, 1, 'S', TRUNC(SYSDATE) + 5, 1)");
    // Five boxes bought, two received; a refused line never counts.
    Exec("INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) VALUES (96, 2026, 96, 2001, 5, 2, 10, 50, 1)");
    Exec("INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) VALUES (961, 2026, 96, 2001, 4, 0, 10, 40, 0)");
    Exec("INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) VALUES (97, 2026, 97, 2001, 1, 0, 10, 10, 1)");
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    Altera(9503, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        TF_Nota_Entrada_Detalhe_Ordem_Novo* dialogo = f.Detalhes->Ordens->F_Nota_Entrada_Detalhe_Ordem_Novo;
        NoDialogo(
            [&] {
                QuandoAbrir(forms::F_PesquisaGlobal, [] {
                    data::Query& lista = *forms::F_PesquisaGlobal->Query;
                    QStringList colunas;
                    for (int i = 0; i < lista.FieldCount(); ++i)
                        colunas << lista.Fields(i).FieldName();
                    EXPECT_EQ(colunas.join(u','), QStringLiteral("Ordem Compra,Documento,Data,Cód. NIMBI,Processo Compra,"
                                                                 "Previsão Entrega,Atraso,Valor,Vr.Pendente,Índice,"
                                                                 "Valor Índice,Prazo Pagamento"));
                    ASSERT_TRUE(lista.Locate(QStringLiteral("Documento"), QStringLiteral("OC-2026/097")));
                    EXPECT_EQ(lista.FieldByName(u"Atraso").AsInteger(), 0) << "an order not yet due is not late";
                    EXPECT_EQ(lista.FieldByName(u"Prazo Pagamento").AsString(), QStringLiteral("45 DIAS"));
                    ASSERT_TRUE(lista.Locate(QStringLiteral("Documento"), QStringLiteral("OC-2026/096")));
                    EXPECT_EQ(lista.FieldByName(u"Cód. NIMBI").AsString(), QStringLiteral("NB-4471"));
                    EXPECT_EQ(lista.FieldByName(u"Atraso").AsInteger(), 6);
                    EXPECT_DOUBLE_EQ(lista.FieldByName(u"Vr.Pendente").AsFloat(), 30.0);
                    EXPECT_DOUBLE_EQ(lista.FieldByName(u"Valor Índice").AsFloat(), 50.0);
                    EXPECT_EQ(lista.FieldByName(u"Índice").AsString(), QStringLiteral("REAL"));
                    EXPECT_EQ(lista.FieldByName(u"Prazo Pagamento").AsString(), QStringLiteral("15/30 DDL"));
                    EXPECT_EQ(lista.FieldByName(u"Processo Compra").AsString(), QStringLiteral("2026/96"));
                    ClickButton(forms::F_PesquisaGlobal, QStringLiteral("B_OK"));
                });
                ClickButton(dialogo, QStringLiteral("b_pesquisa"));
                EXPECT_EQ(f.Q_Ordem_Compra_Entregue->FieldByName(u"NUMERO_ORDEM").AsString(), QStringLiteral("OC-2026/096"));
                EXPECT_EQ(f.Q_Ordem_Compra_Entregue->FieldByName(u"NUMERO_ORDEM_COMPRA").AsInteger(), 96);
                ClickButton(dialogo, QStringLiteral("B_Sair"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_add_ordem")); });
    });
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.ORDEM_COMPRA_ENTREGUE"), 9503), 0);
}

TEST_F(DialogosTest, ALinkTheChecksRefuseGeneratesNoItems)
{
    InsereNota(9502, 95021);
    // The company allows one order per invoice and this one has one already.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET PERMITE_VARIAS_ORDENS_COMPRA = 0 WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
         "NUMERO_ORDEM_COMPRA) VALUES (9502, 9502, 2026, 18)");
    Exec("UPDATE VORNA_MAT.ORDEM_COMPRA SET ENVIADA = 1, APROVADO = 'S' WHERE NUMERO_ORDEM_COMPRA = 18");
    dialogs.Expect(QStringLiteral("não permite Várias Ordens de Compra"));
    Altera(9502, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        TF_Nota_Entrada_Detalhe_Ordem_Novo* dialogo = f.Detalhes->Ordens->F_Nota_Entrada_Detalhe_Ordem_Novo;
        // A second link posted behind the tab's own check still meets the post check.
        f.Q_Ordem_Compra_Entregue->Insert();
        f.Q_Ordem_Compra_Entregue->FieldByName(u"NUMERO_ORDEM").SetValue(QStringLiteral("OC-2026/017"));
        dialogo->MainTable = f.Q_Ordem_Compra_Entregue;
        EXPECT_THROW(dialogo->GeraItemEntrada(), ne::EAbort);
        f.Q_Ordem_Compra_Entregue->Cancel();
    });
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.ORDEM_COMPRA_ENTREGUE"), 9502), 1);
    // Opening the items of the empty invoice created those of its order, once.
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.ITEM_ENTRADA"), 9502), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9502 "
                                    "AND ID_ITEM_COMPRA IN (17, 18)")).toInt(),
              0)
        << "the refused link generated nothing";
}

TEST_F(DialogosTest, ProcessarReplacesTheAutomaticLinesAndKeepsTheUsersLines)
{
    InsereNota(9510, 95101, "A", 1, 1000);
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ICMS, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, "
         "VALOR_IPI) VALUES (9510, 9510, 2001, 100, 10, 1000, 12, '2101', 1000, 120, 0)");
    // Two stale automatic lines and an exempt line typed by the user.
    for (int i = 1; i <= 3; ++i)
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                            "IMPOSTO_CREDITADO, ORIGEM) VALUES (:LINHA, 9510, 1, :TRIBUTACAO, '2101', 50, 0, 0, :ORIGEM)"),
             ne::test::Valores({{"LINHA", 95100 + i},
                                {"TRIBUTACAO", i == 3 ? 2 : 1},
                                {"ORIGEM", i == 3 ? QStringLiteral("M") : QStringLiteral("A")}}));
    // Leaving the retention code empty is warned at once and refused at the save.
    dialogs.Expect(QStringLiteral("Atenção! Código Retenção não localizado"));
    dialogs.Expect(QStringLiteral("Atenção! É obrigatório informar o Código de Retenção"));
    Altera(9510, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        EXPECT_EQ(f.Edit1->Text(), QStringLiteral("2101"));
        TributacaoNota& tributacao = *f.Detalhes->Tributacao;
        EXPECT_EQ(tributacao.Q_Grid_Tributacao->RecordCount(), 3);
        auto* dialogo = tributacao.F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;
        NoDialogo(
            [&] {
                ReplaceText(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("6"));
                ui::FocusControl(dialogo->DBEdit1);
                QApplication::processEvents();
                EXPECT_TRUE(dialogo->PanelCodigoRetencao->isVisibleTo(dialogo)) << "IRRF is reported with its code";
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("200"));
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1,5"));
                ui::FocusControl(dialogo->DBEdit3);
                QApplication::processEvents();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible()) << "refused without the retention code";
                ReplaceText(dialogo, QStringLiteral("DBEdit5"), QStringLiteral("1708"));
                ui::FocusControl(dialogo->DBEdit1);
                QApplication::processEvents();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_add_tributacao")); });
        ClickButton(&f, QStringLiteral("b_gera_tributacao"));
        EXPECT_EQ(tributacao.Q_Outra_Tributacao->RecordCount(), 1);
        ui::testing::Screenshot(&f, QStringLiteral("dialogos_impostos"));
    });
    const QString onde = QStringLiteral(" FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9510");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*)") + onde + QStringLiteral(" AND SEQUENCIAL_TRIBUTACAO_ENTRADA IN "
                                                                               "(95101, 95102)")).toInt(),
              0)
        << "the stale automatic lines went";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ORIGEM") + onde + QStringLiteral(" AND SEQUENCIAL_TRIBUTACAO_ENTRADA = 95103"))
                  .toString(),
              QStringLiteral("M"));
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT IMPOSTO_CREDITADO") + onde +
                            QStringLiteral(" AND ORIGEM = 'A' AND CODIGO_TIPO_IMPOSTO = 1")).toDouble(),
                     120.00)
        << "the ICMS of the item";
    data::Params semParametros;
    const std::vector<QVariant> irrf = standIn.Db().SelectRow(
        QStringLiteral("SELECT ORIGEM, DESTACADO, ID_TIPO_RETENCAO_IRRF, IMPOSTO_CREDITADO") + onde +
            QStringLiteral(" AND CODIGO_TIPO_IMPOSTO = 6"),
        semParametros);
    ASSERT_EQ(irrf.size(), 4u) << "the withholding survived Processar";
    EXPECT_EQ(irrf[0].toString(), QStringLiteral("M"));
    EXPECT_EQ(irrf[1].toInt(), 0) << "a withholding is not on the document";
    EXPECT_EQ(irrf[2].toInt(), 1);
    EXPECT_DOUBLE_EQ(irrf[3].toDouble(), 3.00);
}

// A manual ICMS/IPI line takes only exempt or other amounts and starts as
// exempt; leaving the panel for another control saves it and closes the
// dialog. A freight invoice's lines are not typed.
TEST_F(DialogosTest, AManualIcmsLineIsExemptOrOtherAndLeavingThePanelSavesIt)
{
    for (int chave : {9520, 9521}) {
        InsereNota(chave, chave * 10, "A", 1, 1000);
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                            "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, "
                            "BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, ORIGEM) VALUES (:LINHA, :NOTA, 1, 1, '2101', 1000, "
                            "12, 120, 'A')"),
             ne::test::Valores({{"LINHA", chave}, {"NOTA", chave}}));
    }
    const auto linhasManuais = [this](int chave) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE ORIGEM = 'M' AND "
                                     "SEQUENCIAL_NOTA_ENTRADA = :NOTA AND CODIGO_TIPO_TRIBUTACAO = 2"),
                      ne::test::Valores({{"NOTA", chave}}))
            .toInt();
    };
    Altera(9520, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        auto* dialogo = f.Detalhes->Tributacao->F_Nota_Entrada_Detalhe_Tributacao_Novo;
        NoDialogo(
            [&] {
                EXPECT_EQ(dialogo->MainTable->FieldByName(u"CODIGO_TIPO_TRIBUTACAO").AsInteger(), 2) << "Isentas";
                for (int i = 0; i < 5; ++i)
                    EXPECT_EQ(dialogo->cx->ItemButton(i)->isEnabled(), i == 1 || i == 2) << "taxation item " << i;
                EXPECT_TRUE(dialogo->DBEdit1->Enabled());
                EXPECT_FALSE(dialogo->DBEdit2->Enabled()) << "the rate comes from the items";
                EXPECT_FALSE(dialogo->DBEdit3->Enabled());
                // A control of the dialog outside the panel takes the focus.
                auto* fora = new QLineEdit(dialogo);
                fora->setGeometry(0, 0, 10, 10);
                fora->show();
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("50"));
                fora->setFocus(Qt::TabFocusReason);
                for (int i = 0; i < 10 && dialogo->isVisible(); ++i)
                    QApplication::processEvents();
                EXPECT_FALSE(dialogo->isVisible()) << "leaving the panel closes the dialog";
                delete fora;
            },
            [&] { AdicionaPeloMenu(f); });
    });
    EXPECT_EQ(linhasManuais(9520), 1) << "saved on leaving the panel";
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT BASE_CALCULO FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE ORIGEM = 'M' "
                                           "AND SEQUENCIAL_NOTA_ENTRADA = 9520"))
                         .toDouble(),
                     50.0);

    // The invoices' category becomes a freight category.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Altera(9521, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_EQ(f.MainTable->FieldByName(u"EH_FRETE").AsInteger(), 1);
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        auto* dialogo = f.Detalhes->Tributacao->F_Nota_Entrada_Detalhe_Tributacao_Novo;
        NoDialogo(
            [&] {
                for (ui::Control* c : std::initializer_list<ui::Control*>{dialogo->DBEdit1, dialogo->rtipoimposto,
                                                                          dialogo->cx, dialogo->DBEdit2,
                                                                          dialogo->DBEdit3, dialogo->DBEdit4})
                    EXPECT_FALSE(c->Enabled()) << c->Name().toStdString() << " of a freight invoice";
                dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
                ClickButton(dialogo, QStringLiteral("B_Sair"));
            },
            [&] { AdicionaPeloMenu(f); });
    });
}

// Under the tax reform the tax lines end with the items' IBS and CBS summed
// per rate; they are the items' own, not lines that could be deleted.
TEST_F(DialogosTest, TheTaxLinesSumTheItemsIbsAndCbsPerRateFromTheReformsStart)
{
    InsereNota(9590, 95901);
    struct Item {
        int chave;
        double base, ibsUf, cbs, aliquotaCbs;
    };
    // The last one carries neither tax.
    for (const Item& i : {Item{95901, 1000, 1.00, 9.00, 0.9}, Item{95902, 500, 0.50, 4.50, 0.9},
                          Item{95903, 200, 0.20, 1.00, 0.5}, Item{95904, 300, 0, 0, 0}})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_MATERIAL, QUANTIDADE, VALOR_TOTAL, ICMS, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, "
                            "VALOR_ICMS_NFE, BASE_CALCULO_IBS_CBS, ALIQUOTA_IBS_UF, ALIQUOTA_IBS_MUN, VALOR_IBS_UF, "
                            "VALOR_IBS_MUN, VALOR_IBS, ALIQUOTA_CBS, VALOR_CBS) VALUES (:ITEM, 9590, 2001, 1, :BASE, 12, "
                            "'2101', :BASE, :ICMS, :BASE, :ALIQUOTA_UF, 0, :IBS, 0, :IBS, :ALIQUOTA_CBS, :CBS)"),
             ne::test::Valores({{"ITEM", i.chave},
                                {"BASE", i.base},
                                {"ICMS", i.base * 0.12},
                                {"ALIQUOTA_UF", i.ibsUf > 0 ? 0.1 : 0.0},
                                {"IBS", i.ibsUf},
                                {"ALIQUOTA_CBS", i.aliquotaCbs},
                                {"CBS", i.cbs}}));
    using Resumo = std::tuple<QString, double, double, double>;  // tax, rate, base, amount
    struct Caso {
        const char* inicio;  // of the reform in the configuration
        std::vector<Resumo> resumos;
    };
    const std::vector<Resumo> todos{{QStringLiteral("IBS"), 0.1, 1700, 1.70},
                                    {QStringLiteral("CBS"), 0.5, 200, 1.00},
                                    {QStringLiteral("CBS"), 0.9, 1500, 13.50}};
    for (const Caso& caso : {Caso{"TO_DATE('01/01/2026', 'DD/MM/YYYY')", todos}, Caso{"NULL", {}},
                             Caso{"TRUNC(SYSDATE)", {}}}) {
        SCOPED_TRACE(caso.inicio);
        Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = ") +
             QString::fromLatin1(caso.inicio));
        Altera(9590, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.PageControl1->SetActivePage(f.TabSheetImpostos);
            data::Query& linhas = *f.Detalhes->Tributacao->Q_Grid_Tributacao;
            std::vector<Resumo> resumos;
            int guardadas = 0;
            for (linhas.First(); !linhas.Eof(); linhas.Next()) {
                const QString tipo = linhas.FieldByName(u"TIPO_IMPOSTO").AsString();
                if (tipo != u"IBS" && tipo != u"CBS") {
                    ++guardadas;
                    EXPECT_TRUE(resumos.empty()) << "the stored lines come first";
                    continue;
                }
                resumos.emplace_back(tipo, linhas.FieldByName(u"ALIQUOTA").AsFloat(),
                                     linhas.FieldByName(u"BASE_CALCULO").AsFloat(),
                                     linhas.FieldByName(u"IMPOSTO_CREDITADO").AsFloat());
                EXPECT_EQ(linhas.FieldByName(u"TRIBUTACAO").AsString(), QStringLiteral("Tributado"));
                EXPECT_TRUE(linhas.FieldByName(u"CODIGO_NATUREZA_OPERACAO").IsNull());
                EXPECT_FALSE(f.Detalhes->Tributacao->b_exclui_tributacao->Enabled()) << "a sum of the items";
            }
            EXPECT_GT(guardadas, 0) << "the lines generated from the items";
            EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.TRIBUTACAO_ENTRADA"), 9590), guardadas) << "no sum is stored";
            ASSERT_EQ(resumos.size(), caso.resumos.size());
            for (size_t i = 0; i < resumos.size(); ++i) {
                EXPECT_EQ(std::get<0>(resumos[i]), std::get<0>(caso.resumos[i]));
                EXPECT_NEAR(std::get<1>(resumos[i]), std::get<1>(caso.resumos[i]), 1e-9);
                EXPECT_NEAR(std::get<2>(resumos[i]), std::get<2>(caso.resumos[i]), 1e-9);
                EXPECT_NEAR(std::get<3>(resumos[i]), std::get<3>(caso.resumos[i]), 1e-9);
            }
            if (!resumos.empty()) {
                ClickButton(&f, QStringLiteral("b_gera_tributacao"));
                EXPECT_EQ(linhas.RecordCount(), guardadas + int(resumos.size())) << "Processar leaves the sums as they are";
                ui::testing::Screenshot(&f, QStringLiteral("dialogos_impostos_reforma"));
            }
        });
    }
}

TEST_F(DialogosTest, AnOtherTaxLineIsCheckedAgainstTheInvoice)
{
    struct Caso {
        const char* nome;
        const char* imposto;
        const char* base;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"ISS is a main tax of a goods invoice", "11", "10", "Tipo imposto inválido !"},
        {"base above the invoice total", "7", "100,01", "está maior que o total da nota"},
    };
    InsereNota(9520, 95201, "A", 1, 100);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        Altera(9520, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.PageControl1->SetActivePage(f.TabSheetImpostos);
            auto* dialogo = f.Detalhes->Tributacao->F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;
            NoDialogo(
                [&] {
                    ReplaceText(dialogo, QStringLiteral("DBEdit4"), QString::fromLatin1(caso.imposto));
                    ReplaceText(dialogo, QStringLiteral("DBEdit1"), QString::fromUtf8(caso.base));
                    ui::FocusControl(dialogo->DBEdit3);
                    QApplication::processEvents();
                    ClickButton(dialogo, QStringLiteral("B_Grava"));
                    EXPECT_TRUE(dialogo->isVisible());
                    dialogo->MainTable->Cancel();
                    ClickButton(dialogo, QStringLiteral("B_Sair"));
                },
                [&] { ClickButton(&f, QStringLiteral("b_add_tributacao")); });
        });
        EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.TRIBUTACAO_ENTRADA"), 9520), 0);
    }
    // A base typed 100,004 keeps the two decimals its column holds (the
    // third is refused at the keyboard): the total, and it passes. The
    // invoice entered before the cost system started keeps its entry date.
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE)");
    Altera(9520, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        auto* dialogo = f.Detalhes->Tributacao->F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;
        NoDialogo(
            [&] {
                ReplaceText(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("7"));
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("100,004"));
                ui::FocusControl(dialogo->DBEdit3);
                QApplication::processEvents();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_add_tributacao")); });
        EXPECT_FALSE(f.DBDateEntrada->Enabled());
    });
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT ALIQUOTA FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE "
                                           "SEQUENCIAL_NOTA_ENTRADA = 9520 AND CODIGO_TIPO_IMPOSTO = 7")).toDouble(),
                     11.0)
        << "the fixed rate of INSS";
}

TEST_F(DialogosTest, DistributionByHandAndByTableLeavesNothingToDistribute)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
    InsereNota(9530, 95301, "A", 1, 1000);
    dialogs.Expect(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela"), ui::mrYes);
    dialogs.Expect(QStringLiteral("Não há mais Saldo a ser Distribuído!!!"));
    Altera(9530, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        DistribuicaoCustoNota& custo = *f.Detalhes->Custo;
        EXPECT_TRUE(f.GrCusto->isVisibleTo(&f));
        auto* dialogo = custo.F_Nota_Entrada_Detalhe_Custo_Novo;
        NoDialogo(
            [&] {
                EXPECT_DOUBLE_EQ(dialogo->MainTable->FieldByName(u"VALOR").AsFloat(), 1000.0) << "the whole remainder";
                ReplaceText(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("600"));
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1"));
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("10"));
                ui::FocusControl(dialogo->DBEdit4);
                QApplication::processEvents();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_AdicionaCusto")); });
        EXPECT_DOUBLE_EQ(custo.ADistribuir(), 400.0);
        // The rest by the distribution table (70% / 30%).
        f.Edit2->SetText(QStringLiteral("1"));
        f.Edit2Exit();
        ClickButton(&f, QStringLiteral("SpeedButton3"));
        f.PageControl1->SetActivePage(f.TabSheetItens);
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        EXPECT_DOUBLE_EQ(custo.ADistribuir(), 0.0);
        EXPECT_EQ(custo.Q_DistribuicaoCusto->RecordCount(), 3);
        ui::testing::Screenshot(&f, QStringLiteral("dialogos_distribuicao_financeira"));
        ClickButton(&f, QStringLiteral("b_AdicionaCusto"));
    });
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT SUM(VALOR) FROM VORNA_MAT.NOTA_ENTRADA_CUSTO "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9530")).toDouble(),
                     1000.0);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT VALOR FROM VORNA_MAT.NOTA_ENTRADA_CUSTO "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9530 AND CODIGO_OBJETO_CUSTO = 20")).toDouble(),
                     120.0);
}

TEST_F(DialogosTest, ALineTheItemsProducedIsDeletedNeitherByTheButtonNorByTheGridMenu)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
    InsereNota(9534, 95341);
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, VALOR, "
         "ORIGEM) VALUES (9534, 9534, 1, 300, 'A')");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, VALOR, "
         "ORIGEM) VALUES (9535, 9534, 1, 200, 'M')");
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
    Altera(9534, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        DistribuicaoCustoNota& custo = *f.Detalhes->Custo;
        data::Query& linhas = *custo.Q_DistribuicaoCusto;
        ASSERT_NE(custo.Exclui8, nullptr);
        EXPECT_EQ(custo.Exclui8->ShortCut(), QKeySequence(QStringLiteral("Ctrl+Del")));
        EXPECT_EQ(f.b_ModificaCusto->Hint(), QStringLiteral("Modifica registro "));
        EXPECT_EQ(f.b_ExcluiCusto->Hint(), QStringLiteral("Exclui registro "));

        // Another session changes a line: the totals are read again on each move.
        Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_CUSTO SET VALOR = 250 WHERE ID_NOTA_ENTRADA_CUSTO = 9535");
        ASSERT_TRUE(linhas.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), 9535.0));
        EXPECT_DOUBLE_EQ(custo.ADistribuir(), 450.0);
        ASSERT_TRUE(linhas.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), 9534.0));
        EXPECT_FALSE(f.b_ExcluiCusto->Enabled());
        EXPECT_FALSE(custo.Exclui8->Enabled());
        // Ctrl+Del in the lines, as a clerk presses it.
        const auto excluiPeloTeclado = [&f, &custo] {
            ui::testing::Activate(&f);
            ui::FocusControl(custo.grd_DistribuicaoCusto);
            ui::testing::PressKey(&f, Qt::Key_Delete, Qt::ControlModifier);
        };
        excluiPeloTeclado();
        EXPECT_EQ(linhas.RecordCount(), 2) << "the items' line stays";

        ASSERT_TRUE(linhas.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), 9535.0));
        EXPECT_TRUE(f.b_ExcluiCusto->Enabled());
        EXPECT_TRUE(custo.Exclui8->Enabled());
        excluiPeloTeclado();
        EXPECT_EQ(linhas.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(custo.ADistribuir(), 700.0);
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 9534"))
                  .toInt(),
              1);
}

TEST_F(DialogosTest, AnAttachmentIsStoredWithItsBytesAndReadBackTheSame)
{
    InsereNota(9540, 95401);
    QTemporaryDir pasta;
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i % 256));
    const QString arquivo = pasta.filePath(QStringLiteral("laudo técnico.bin"));
    QFile saida(arquivo);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(bytes);
    saida.close();
    const QString sumido = pasta.filePath(QStringLiteral("sumido.pdf"));
    QFile(sumido).open(QIODevice::WriteOnly);
    // The cattle settlement that lists the invoice pays it with payables 95402
    // (which names the invoice too) and 95403: the list shows each receipt
    // once beside the invoice's own file.
    Exec("INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO) VALUES (9540)");
    Exec("INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (9540, 9540)");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, ORIGEM, VALOR, "
         "NUMERO_TITULO, DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (95402, 1, 102, 'P', 100, 'AC-9540', "
         "TRUNC(SYSDATE), 9540)");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, ORIGEM, VALOR, "
         "NUMERO_TITULO, DATA_VENCIMENTO) VALUES (95403, 1, 102, 'P', 50, 'AC-9540B', TRUNC(SYSDATE))");
    for (int titulo : {95402, 95403}) {
        const data::Params doTitulo = ne::test::Valores({{"TITULO", titulo}});
        Exec(QStringLiteral("INSERT INTO VORNA_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) "
                            "VALUES (9540, :TITULO)"),
             doTitulo);
        Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, "
                            "NOME_ARQUIVO, DESCRICAO) VALUES (:TITULO, :TITULO, 'recibo.pdf', 'Recibo do acerto')"),
             doTitulo);
    }
    dialogs.ExpectFile(ui::DialogRequest::Kind::OpenFile, {sumido});
    dialogs.Expect(QStringLiteral("Não foi possível ler o arquivo"));
    dialogs.ExpectFile(ui::DialogRequest::Kind::OpenFile, {arquivo});
    Altera(9540, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        AnexosNota& anexos = *f.Detalhes->Anexos;
        f.PageControl1->SetActivePage(anexos.tbsAnexos);
        auto* dialogo = anexos.F_Nota_Entrada_Detalhe_Anexos_Novo;
        NoDialogo(
            [&] {
                ClickButton(dialogo, QStringLiteral("B_Anexo"));
                QTest::keyClicks(dialogo->edtDescricao, QString(260, u'x'));
                EXPECT_EQ(dialogo->edtDescricao->Text().size(), 250) << "typing stops at 250 characters";
                dialogo->MainTable->FieldByName(u"DESCRICAO").SetValue(QStringLiteral("Laudo"));
                // The file goes before the save reads it: nothing is written.
                QFile::remove(sumido);
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible());
                ClickButton(dialogo, QStringLiteral("B_Anexo"));
                EXPECT_EQ(dialogo->MainTable->FieldByName(u"NOME_ARQUIVO").AsString(), QStringLiteral("laudo técnico.bin"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("B_AdicionaAnexos")); });
        ASSERT_EQ(anexos.Q_NotaEntradaAnexos->RecordCount(), 3);
        EXPECT_EQ(anexos.cxGridAnexos->CellText(0, QStringLiteral("DESCRICAO")), QStringLiteral("Laudo"));
        EXPECT_EQ(anexos.cxGridAnexos->CellText(1, QStringLiteral("ORIGEM")), QStringLiteral("Título - AC-9540"));
        EXPECT_EQ(anexos.cxGridAnexos->CellText(2, QStringLiteral("ORIGEM")), QStringLiteral("Título - AC-9540B"));
        anexos.Q_NotaEntradaAnexos->First();
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_anexos"));
        QFile copia(anexos.CopiaTemporaria());
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
        EXPECT_EQ(copia.readAll(), bytes) << "read back byte for byte";
    });
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.NOTA_ENTRADA_ANEXOS"), 9540), 1);
}

TEST_F(DialogosTest, AFreightInvoiceLinksTheGoodsInvoicesItCarried)
{
    // The carrier's freight invoice (on paper) and two goods invoices of the
    // packaging supplier it carried, one entered the same day, one before.
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, "
         "SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, CONFERIDA, SITUACAO, "
         "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
         "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
         "VALOR_SERVICO, VALOR_FCP_ST) VALUES (9550, 112, 1, 95501, '1', 'NF', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 1, "
         "90, 0, 9550, 'M', 'N', 'A', 2, 1, '0', 1, 0, 'NE', 0, 0, 0, 0, 0, 90, 0)");
    InsereNota(9551, 95511, "A", 1, 500, 1);
    InsereNota(9552, 95521, "A", 1, 700, 2);
    dialogs.Expect(QStringLiteral("Não existe Nota de Entrada com o Número 999"));
    dialogs.Expect(QStringLiteral("A nota entrada 95521 a qual irá fazer o rateio possui data entrada"), ui::mrYes);
    Altera(9550, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        FreteNota& frete = *f.Detalhes->Frete;
        auto* dialogo = frete.F_Nota_Entrada_Frete_Novo;
        NoDialogo(
            [&] {
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("102"));
                ui::FocusControl(dialogo->DBEdit2);
                QApplication::processEvents();
                EXPECT_TRUE(dialogo->b_Nota->Enabled());
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("999"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible()) << "no link without the carried invoice";
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("95511"));
                ClickButton(dialogo, QStringLiteral("B_Novo"));
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("102"));
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("95521"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { frete.B_Adiciona_NotaClick(); });
        EXPECT_EQ(frete.Q_Frete_Nota->RecordCount(), 2);
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_FRETE = 9550 "
                                    "AND SEQUENCIAL_NOTA_ENTRADA IN (9551, 9552)")).toInt(),
              2);
}

TEST_F(DialogosTest, EachKindOfReferencedDocumentIsResolvedAndChecked)
{
    InsereNota(9570, 95701);
    InsereNota(9571, 95711);
    Exec("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, CHAVE_ACESSO, DATA_EMISSAO, SITUACAO, "
         "TOMADOR_ID_ENTIDADE) VALUES (957, 1, 4321, '1', '42260555666777000181570010000043211000043215', "
         "TRUNC(SYSDATE) - 3, 'A', 102)");
    struct Caso {
        const char* tipo;
        std::vector<std::pair<const char*, const char*>> campos;
        const char* recusa;  // the refusal, or null when the row is saved
        const char* tipoLinha;
    };
    const Caso casos[] = {
        {"NE", {{"edt_numero_nota_ne", "95711"}}, nullptr, "E"},
        {"NE", {{"edt_numero_nota_ne", "95701"}}, "não pode ser relacionada a ela mesma", nullptr},
        {"NE", {{"edt_numero_nota_ne", "123456"}}, "A nota de entrada informada não foi localizada", nullptr},
        // A typed CNPJ restricts the number to that partner's invoices.
        {"NE", {{"edt_fornecedor_cliente_ne", "23.456.789/0001-95"}, {"edt_numero_nota_ne", "95711"}}, nullptr, "E"},
        {"NE", {{"edt_fornecedor_cliente_ne", "34.567.890/0001-30"}, {"edt_numero_nota_ne", "95711"}},
         "A nota de entrada informada não foi localizada", nullptr},
        {"NS", {{"edt_numero_nota_ns", "5501"}}, nullptr, "S"},
        {"CT", {{"edtNumeroCTe", "957"}}, nullptr, "C"},
        {"NP",
         {{"DBEditNumeroNP", "778"}, {"DBEditSerieNP", "1"}, {"DBEditPecuarista", "601"}, {"DBEditPropriedade", "1"}},
         nullptr, "P"},
        {"NP", {{"DBEditNumeroNP", "779"}, {"DBEditPecuarista", "601"}, {"DBEditPropriedade", "1"}},
         "A Série deve ser informada", nullptr},
        {"NP", {{"DBEditNumeroNP", "780"}, {"DBEditSerieNP", "1"}}, "Propriedade Rural inválida para o Pecuarista", nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.tipo) + " " + caso.campos.front().second);
        Exec(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9570"));
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = :TIPO "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = 9570"),
             ne::test::Valores({{"TIPO", QString::fromLatin1(caso.tipo)}}));
        if (caso.recusa)
            dialogs.Expect(QString::fromUtf8(caso.recusa));
        NovaReferencia(9570, [&](TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo) {
            EXPECT_EQ(dialogo->pc_Notas->ActivePage(), dialogo->PaginaDoTipo(QString::fromLatin1(caso.tipo)));
            for (const auto& [campo, texto] : caso.campos)
                ReplaceText(dialogo, QString::fromLatin1(campo), QString::fromLatin1(texto));
            ClickButton(dialogo, QStringLiteral("B_Grava"));
            if (dialogo->isVisible()) {
                dialogo->MainTable->Cancel();
                ClickButton(dialogo, QStringLiteral("B_Sair"));
            }
        });
        EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(TIPO) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS "
                                        "WHERE SEQUENCIAL_NOTA_ENTRADA = 9570")).toString(),
                  caso.tipoLinha ? QString::fromLatin1(caso.tipoLinha) : QString());
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE "
                                    "SEQUENCIAL_NOTA_ENTRADA = 9570")).toInt(),
              0)
        << "the refused producer invoice wrote nothing";
}

TEST_F(DialogosTest, ExportInvoicesAreChosenByTheirLookupAndStoredAsPosted)
{
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_INVOICE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    InsereNota(9590, 95901);
    // The lookup offers the invoices still shipping: not the one whose container was cancelled.
    const auto escolheInvoice = [](int invoice) {
        QuandoAbrir(forms::F_PesquisaGlobal5, [invoice] {
            forms::TF_PesquisaGlobal5& lista = *forms::F_PesquisaGlobal5;
            EXPECT_FALSE(lista.Query->Locate(QStringLiteral("Código"), 3.0)) << "its container was cancelled";
            EXPECT_TRUE(lista.Query->Locate(QStringLiteral("Código"), double(invoice)));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
    };
    dialogs.Expect(QStringLiteral("Selecione a invoice da linha pela pesquisa"));
    dialogs.Expect(QStringLiteral("Selecione uma invoice que não esteja relacionada"));
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
    Altera(9590, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.tbsInvoices->TabVisible());
        f.PageControl1->SetActivePage(f.tbsInvoices);
        InvoicesExportacaoNota& invoices = *f.Detalhes->Invoices;
        data::Query& linhas = *invoices.Q_NotaEntradaInvoice;
        ClickButton(&f, QStringLiteral("SpeedButton4"));
        linhas.FieldByName(u"VALOR").SetValue(100.0);
        linhas.Post();
        EXPECT_EQ(linhas.State(), data::dsInsert) << "a line without its invoice";
        escolheInvoice(2);
        ClickButton(&f, QStringLiteral("b_PesquisaInvoice"));
        EXPECT_EQ(linhas.FieldByName(u"NUMERO_INVOICE").AsString(), QStringLiteral("SA-2026/032"));
        EXPECT_EQ(linhas.FieldByName(u"DESCRICAO").AsString(), QStringLiteral("EXPORTAÇÃO MIÚDOS - XANGAI"));
        linhas.Post();
        EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.NOTA_ENTRADA_INVOICE"), 9590), 1) << "stored as posted";
        ClickButton(&f, QStringLiteral("SpeedButton4"));
        escolheInvoice(2);
        ClickButton(&f, QStringLiteral("b_PesquisaInvoice"));
        linhas.Post();
        EXPECT_EQ(linhas.State(), data::dsInsert) << "the same invoice twice";
        escolheInvoice(1);
        ClickButton(&f, QStringLiteral("b_PesquisaInvoice"));
        linhas.FieldByName(u"VALOR").SetValue(50.0);
        linhas.Post();
        EXPECT_EQ(invoices.grd_NotaEntradaInvoice->FooterText(QStringLiteral("VALOR")), QStringLiteral("150,00"));
        ui::testing::Screenshot(&f, QStringLiteral("dialogos_invoices_exportacao"));
        ASSERT_TRUE(linhas.Locate(QStringLiteral("ID_INVOICE"), 2.0));
        ClickButton(&f, QStringLiteral("SpeedButton6"));
        // Only 50 of the invoice's value is apportioned: leaving is asked.
        dialogs.Expect(QStringLiteral("A soma das despesas por Invoices deverá ser igual ao Valor total da Nota! "
                                      "Deseja continuar?"),
                       ui::mrYes);
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_INVOICE || '/' || VALOR FROM VORNA_MAT.NOTA_ENTRADA_INVOICE "
                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = 9590")).toString(),
              QStringLiteral("1/50"));
}

TEST_F(DialogosTest, ACostLineChargesOnlyTheUsersCostObjectsOfAnExpenseCommitment)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
    InsereNota(9531, 95311, "A", 1, 1000);
    dialogs.Expect(QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário"));
    dialogs.Expect(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"));
    dialogs.Expect(QStringLiteral("Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"));
    Altera(9531, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        auto* dialogo = f.Detalhes->Custo->F_Nota_Entrada_Detalhe_Custo_Novo;
        const auto sai = [dialogo] {
            ui::FocusControl(dialogo->DBEdit4);
            QApplication::processEvents();
        };
        NoDialogo(
            [&] {
                // A revenue commitment takes no invoice cost.
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("4"));
                sai();
                // The compressors are not the demo user's to charge.
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1"));
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("50"));
                sai();
                // Slaughter, then the commitment changed to one the company never charges to slaughter.
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("10"));
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("2"));
                sai();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible());
                ReplaceText(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("20"));
                sai();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_AdicionaCusto")); });
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODIGO_EMPENHO || '/' || CODIGO_OBJETO_CUSTO FROM VORNA_MAT.NOTA_ENTRADA_CUSTO "
                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = 9531")).toString(),
              QStringLiteral("2/20"));
}

TEST_F(DialogosTest, UnderTheUnifiedChartACostLineNeedsAFinancialAccountOfTheCompany)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30, PLANO_CONTAS_UNIFICADO = 1");
    InsereNota(9532, 95321, "A", 1, 1000);
    // A line stored on an active financial expense commitment whose number no
    // account of the company has (any more).
    Exec("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, CODIGO_GRUPO_EMPENHO) "
         "VALUES (5, 'ALUGUÉIS', 1, 1, 1)");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, VALOR, "
         "ORIGEM) VALUES (9532, 9532, 5, 100, 'M')");
    // The raw-material account takes a cost object: its only linked one.
    Exec("UPDATE VORNA_FIS.CONTA_CONTABIL SET POSSUI_CENTRO_CUSTO = 1 WHERE CODIGO_CONTA_CONTABIL = 2");
    // Another line on the commitment an item's distribution charges.
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, VALOR, "
         "ORIGEM) VALUES (9533, 9532, 2, 50, 'M')");
    Exec("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR, CODIGO_EMPENHO) VALUES (9532, 9532, 9532, 20, 50, 2)");
    dialogs.Expect(QStringLiteral("Por favor, altere a distribuição pelo item !"));
    dialogs.Expect(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro!"));
    Altera(9532, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        auto* dialogo = f.Detalhes->Custo->F_Nota_Entrada_Detalhe_Custo_Novo;
        data::Query& linhas = *f.Detalhes->Custo->Q_DistribuicaoCusto;
        ASSERT_TRUE(linhas.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), 9533.0));
        ClickButton(&f, QStringLiteral("b_ModificaCusto"));
        ASSERT_TRUE(linhas.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), 9532.0));
        NoDialogo(
            [&] {
                ReplaceText(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("150"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible());
                // Commitment 1 is the number of the company's raw-material account, with its cost object.
                ReplaceText(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1"));
                ui::FocusControl(dialogo->DBEdit4);
                QApplication::processEvents();
                EXPECT_EQ(dialogo->MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 10) << "its only one";
                EXPECT_FALSE(dialogo->b_ObjetoCusto->Enabled());
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_ModificaCusto")); });
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODIGO_EMPENHO || '/' || CODIGO_OBJETO_CUSTO || '/' || VALOR FROM "
                                    "VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = 9532")).toString(),
              QStringLiteral("1/10/150"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODIGO_CONTA_CONTABIL FROM VORNA_MAT.NOTA_ENTRADA_CUSTO "
                                    "WHERE ID_NOTA_ENTRADA_CUSTO = 9532")).toInt(),
              2)
        << "the account whose number the new commitment is";
}

TEST_F(DialogosTest, AWholeLoadListGivesOneReferencePerExitInvoiceAndKeepsTheOtherRows)
{
    // A freight invoice of the carrier that drove load list 7001; it already
    // refers to a CT-e, a row that names no exit invoice.
    InsereNota(9575, 95751);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET CODIGO_FORNECEDOR = 112, TIPO_DOCUMENTOS_RELACIONADOS = 'NS' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9575");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
         "ID_CTE) VALUES (9575, 9575, 'C', 957)");
    dialogs.Expect(QStringLiteral("O Romaneio informado não foi transportado pela transportadora informada na nota"));
    NovaReferencia(9575, [&](TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo) {
        ASSERT_EQ(dialogo->pc_Notas->ActivePage(), dialogo->ts_nota_saida);
        // 7003 was driven by no carrier of ours and carries nothing to the carrier.
        ReplaceText(dialogo, QStringLiteral("edt_romaneio_ns"), QStringLiteral("7003"));
        ui::FocusControl(dialogo->edt_numero_nota_ns);
        QApplication::processEvents();
        EXPECT_TRUE(dialogo->MainTable->FieldByName(u"SEQUENCIAL_ROMANEIO").IsNull());
        ReplaceText(dialogo, QStringLiteral("edt_romaneio_ns"), QStringLiteral("7001"));
        ui::FocusControl(dialogo->edt_numero_nota_ns);
        QApplication::processEvents();
        // The number's lookup lists the list's sales and its transshipment's, not the cancelled one.
        QuandoAbrir(forms::F_PesquisaGlobal2, [] {
            forms::TF_PesquisaGlobal2& lista = *forms::F_PesquisaGlobal2;
            EXPECT_EQ(lista.Query->RecordCount(), 3);
            EXPECT_FALSE(lista.Query->Locate(QStringLiteral("Número Documento"), 5504.0));
            ClickButton(&lista, QStringLiteral("B_Cancela"));
        });
        ClickButton(dialogo, QStringLiteral("b_numero_nota_ns"));
        ui::testing::Screenshot(dialogo, QStringLiteral("dialogos_referencia_romaneio"));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9575 "
                                    "AND TIPO = 'S' AND SEQUENCIAL_ROMANEIO = 7001 AND NOTA_SAIDA_RELACIONADA IN (2, 3, 5)"))
                  .toInt(),
              3);
    EXPECT_EQ(Conta(QStringLiteral("VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS"), 9575), 4)
        << "the CT-e row stays and the load list's own row is gone";
}

TEST_F(DialogosTest, ACattleReceptionIsReferencedWithItsProducerInvoiceAndFreight)
{
    InsereNota(9576, 95761);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = 'RG' WHERE SEQUENCIAL_NOTA_ENTRADA = 9576");
    dialogs.Expect(QStringLiteral("Uma nota fiscal de produtor deve ser informada!"));
    NovaReferencia(9576, [&](TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo) {
        ASSERT_EQ(dialogo->pc_Notas->ActivePage(), dialogo->TabNFP);
        data::Query& linha = *dialogo->MainTable;
        EXPECT_EQ(linha.FieldByName(u"DESCRICAO_FORNECEDOR").AsString(), QStringLiteral("<Todos>"));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
        EXPECT_TRUE(dialogo->isVisible());
        // Every supplier: the producer invoices of lots whose freight the plant pays.
        QuandoAbrir(forms::F_PesquisaGlobal2, [] {
            forms::TF_PesquisaGlobal2& lista = *forms::F_PesquisaGlobal2;
            EXPECT_EQ(lista.Query->RecordCount(), 2) << "not the lot the rancher delivered";
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Código"), 902.0));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ClickButton(dialogo, QStringLiteral("BT_NFP"));
        EXPECT_TRUE(linha.FieldByName(u"DESCRICAO_NOTA").AsString().startsWith(QStringLiteral("3302 - ")));
        EXPECT_DOUBLE_EQ(linha.FieldByName(u"VALOR_TOTAL").AsFloat(), 21300.0);
        EXPECT_EQ(linha.FieldByName(u"ID_RECEBIMENTO_GADO").AsInteger(), 821) << "the lot's first reception";
        EXPECT_DOUBLE_EQ(linha.FieldByName(u"VALOR_FRETE").AsFloat(), 420.0);
        EXPECT_FALSE(dialogo->b_recebimento->Enabled());
        ui::testing::Screenshot(dialogo, QStringLiteral("dialogos_referencia_recebimento_gado"));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TIPO || '/' || ID_NOTA_FISCAL_PRODUTOR || '/' || ID_RECEBIMENTO_GADO FROM "
                                    "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9576")).toString(),
              QStringLiteral("R/902/821"));
}

TEST_F(DialogosTest, TheEquipmentHistoryNamesOnlyAssetsTheItemsWereChargedTo)
{
    InsereNota(9580, 95801);
    Exec("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR, ID_BEM) VALUES (9580, 9580, 9580, 20, 1000, 2)");
    dialogs.Expect(QStringLiteral("Bem Inválido! Não existe lançamento para o mesmo nesta nota !"));
    Altera(9580, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        HistoricoEquipamentoNota& historico = *f.Detalhes->Equipamentos;
        auto* dialogo = historico.F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo;
        NoDialogo(
            [&] {
                ReplaceText(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("101"));
                ui::FocusControl(dialogo->DBMemo1);
                QApplication::processEvents();
                ReplaceText(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("102"));
                ui::FocusControl(dialogo->DBMemo1);
                QApplication::processEvents();
                dialogo->MainTable->FieldByName(u"OBSERVACOES").SetValue(QStringLiteral("Troca da lâmina"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { historico.b_AdicionaHistorico->Click(); });
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_BEM FROM VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO WHERE "
                                    "SEQUENCIAL_NOTA_ENTRADA = 9580")).toInt(),
              2);
}

// Invoice 9581, whose item was charged to asset 2, gets a line of equipment
// history through the asset lookup; `naLista` sees the lookup's list before
// its OK.
void DialogosTest::HistoricoPelaBuscaDoBem(const std::function<void(forms::TF_PesquisaGlobal&)>& naLista)
{
    Altera(9581, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        HistoricoEquipamentoNota& historico = *f.Detalhes->Equipamentos;
        auto* dialogo = historico.F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo;
        NoDialogo(
            [&] {
                QuandoAbrir(forms::F_PesquisaGlobal, [&] {
                    forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
                    naLista(lista);
                    ClickButton(&lista, QStringLiteral("B_OK"));
                });
                ClickButton(dialogo, QStringLiteral("b_equipamento"));
                dialogo->MainTable->FieldByName(u"OBSERVACOES").SetValue(QStringLiteral("Revisão"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { historico.b_AdicionaHistorico->Click(); });
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_BEM FROM VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO WHERE "
                                    "SEQUENCIAL_NOTA_ENTRADA = 9581")).toInt(),
              2);
}

TEST_F(DialogosTest, TheEquipmentLookupTakesTheInvoiceAsAParameterNotAsText)
{
    InsereNotaComBem();
    HistoricoPelaBuscaDoBem([](forms::TF_PesquisaGlobal& lista) {
        const QString sql = lista.Query->SQL().Text();
        EXPECT_TRUE(sql.contains(QStringLiteral("= :NOTA"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("9581"))) << sql.toStdString();
        EXPECT_EQ(lista.Query->ParamByName(u"NOTA").AsInteger(), 9581);
        EXPECT_EQ(lista.Query->RecordCount(), 1) << "the asset the invoice's item was charged to";
    });
}

// The server itself receives the invoice of the lookup as the value of a
// placeholder, not written into the statement.
TEST_F(DialogosTest, TheServerLogShowsTheEquipmentLookupsInvoiceAsAParameter)
{
    InsereNotaComBem();
    const test::ServerStatementLog log(standIn.Conn());
    if (!log.Available())
        GTEST_SKIP() << log.WhyNot().toStdString();
    HistoricoPelaBuscaDoBem([](forms::TF_PesquisaGlobal&) {});
    const QString written = QString::fromUtf8(log.WrittenSince("OBJETO_CUSTO_ITEM_ENTRADA"));
    // The lookup's entry (assets joined to the cost lines) and the
    // parameters the server logs beside it.
    static const QRegularExpression lookup(
        QStringLiteral("LOG:  (?:execute|statement)[^\\n]*?: ([^\\n]*VORNA_FIS\"?\\.\"?BEM\\b[^\\n]*OBJETO_CUSTO_ITEM_ENTRADA[^\\n]*)"
                       "\\n[^\\n]*DETAIL:  parameters: ([^\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch entry = lookup.match(written);
    ASSERT_TRUE(entry.hasMatch()) << written.toStdString();
    const QString statement = entry.captured(1), parameters = entry.captured(2);
    static const QRegularExpression byPlaceholder(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA\"? = (\\$\\d+)"));
    const QRegularExpressionMatch placeholder = byPlaceholder.match(statement);
    ASSERT_TRUE(placeholder.hasMatch()) << statement.toStdString();
    EXPECT_FALSE(statement.contains(QStringLiteral("9581"))) << statement.toStdString();
    EXPECT_TRUE(parameters.contains(placeholder.captured(1) + QStringLiteral(" = '9581'"))) << parameters.toStdString();
}

TEST_F(DialogosTest, TheTabChangesOfAClosedInvoiceWriteNothing)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
    // A closed invoice with an order but no items, tax lines or costs: every
    // generation would find something to do.
    InsereNota(9560, 95601, "F");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, "
         "NUMERO_ORDEM_COMPRA) VALUES (9560, 9560, 2026, 17)");
    const QString assinatura = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9560) || '/' || "
        "(SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9560) || '/' || "
        "(SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 9560) || '/' || "
        "N.VALOR_TOTAL || '/' || N.SITUACAO FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 9560");
    const QString antes = Scalar(assinatura).toString();
    Altera(9560, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        for (int vez = 0; vez < 2; ++vez)
            for (int i = 0; i < f.PageControl1->PageCount(); ++i)
                f.PageControl1->SetActivePage(f.PageControl1->Page(i));
    });
    EXPECT_EQ(Scalar(assinatura).toString(), antes);
}

TEST_F(DialogosTest, TheTabChangeShowsTheTransitGuideAndWhatTheRowsAndTheKindCallFor)
{
    // Company 1 sends transit guides; material 1001 (fiscal class 2) is live cattle.
    Exec("UPDATE VORNA_PEC.PARAMETROS SET ENVIA_GTA_XML = 1 WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE VORNA_FIS.CLASSIFICACAO_FISCAL SET ANIMAL_VIVO = 1 WHERE ID_CLASSIFICACAO_FISCAL = 2");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET RELACIONAR_DOCUMENTOS = 1, FRETE = 1 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Exec("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET FECHAMENTO_FRETE_FATURAMENTO = 1 WHERE CODIGO_EMPRESA = 1");
    InsereNota(9580, 95801);
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, VALOR_TOTAL) VALUES (95801, 9580, 2001, 10, 100)");
    for (int i = 1; i <= 2; ++i)
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                            "IMPOSTO_CREDITADO, ORIGEM) VALUES (:LINHA, 9580, 1, :TRIBUTACAO, '2101', 50, 0, 0, :ORIGEM)"),
             ne::test::Valores({{"LINHA", 95800 + i},
                                {"TRIBUTACAO", i},
                                {"ORIGEM", i == 1 ? QStringLiteral("A") : QStringLiteral("M")}}));
    Altera(9580, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_FALSE(f.tbsGTA->TabVisible()) << "no live animal among the items";
        Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
             "QUANTIDADE, VALOR_TOTAL) VALUES (95802, 9580, 1001, 1, 900)");
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        EXPECT_TRUE(f.tbsGTA->TabVisible());
        // An automatic line is replaced only by "Processar"; the user's line may go.
        TributacaoNota& tributacao = *f.Detalhes->Tributacao;
        ASSERT_TRUE(tributacao.Q_Grid_Tributacao->Locate(QStringLiteral("ORIGEM"), QStringLiteral("A")));
        EXPECT_FALSE(tributacao.b_exclui_tributacao->Enabled());
        ASSERT_TRUE(tributacao.Q_Grid_Tributacao->Locate(QStringLiteral("ORIGEM"), QStringLiteral("M")));
        EXPECT_TRUE(tributacao.b_exclui_tributacao->Enabled());

        f.PageControl1->SetActivePage(f.tbsGTA);
        GuiaTransitoNota& gta = *f.Detalhes->Gta;
        ReplaceText(&f, QStringLiteral("edtNumeroGTA"), QStringLiteral("778899"));
        ReplaceText(&f, QStringLiteral("edtUFGTA"), QStringLiteral("PR"));
        ui::FocusControl(gta.edtNumeroGTA);
        QApplication::processEvents();
        EXPECT_EQ(f.MainTable->FieldByName(u"DESC_GTA_UF").AsString(), QStringLiteral("PARANÁ"));
        EXPECT_EQ(f.MainTable->FieldByName(u"GTA_NUMERO").AsString(), QStringLiteral("778899"));
        ui::testing::Screenshot(&f, QStringLiteral("dialogos_guia_transito"));
        f.MainTable->Cancel();
    });

    // The list's dates and freight follow the kind of the documents referred to.
    struct Caso {
        const char* tipo;
        bool emissao, entrada, frete;
    };
    for (const Caso& caso : {Caso{"CT", true, false, false}, Caso{"NE", false, true, false}, Caso{"NS", false, true, true}}) {
        SCOPED_TRACE(caso.tipo);
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = :TIPO "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = 9580"),
             ne::test::Valores({{"TIPO", QString::fromLatin1(caso.tipo)}}));
        Altera(9580, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.PageControl1->SetActivePage(f.tbsDocumentosRelacionados);
            const auto visivel = [&f](const char* coluna) {
                return f.grdDocumentosRelacionados->Column(QString::fromLatin1(coluna))->Visible();
            };
            EXPECT_EQ(visivel("DATA_EMISSAO"), caso.emissao);
            EXPECT_EQ(visivel("DATA_ENTRADA"), caso.entrada);
            EXPECT_EQ(visivel("VALOR_FRETE_DOCUMENTO"), caso.frete);
        });
    }
}

// The demo's 46120 with its two payables: when the window grows (the host
// maximises it) with "Financeiro" showing, the payables still fill the tab
// down to its bottom, with no blank band beneath them.
TEST_F(DialogosTest, ThePayablesFillTheFinancialTabWhenTheWindowGrows)
{
    Altera(21, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::testing::ClickTab(f.PageControl1, f.tbsFinanceiro);
        const auto vaoAbaixo = [&f] { return f.tbsFinanceiro->Height() - (f.GrTitulo->Top() + f.GrTitulo->Height()); };
        const int antes = vaoAbaixo();
        f.resize(f.width() + 200, f.height() + 240);
        QApplication::processEvents();
        ASSERT_GT(f.tbsFinanceiro->Height(), 400);
        EXPECT_EQ(vaoAbaixo(), antes);
        EXPECT_LE(vaoAbaixo(), 8);
        EXPECT_EQ(f.grdTitulos->Top() + f.grdTitulos->Height(), f.GrTitulo->Height() - 6);
        ui::testing::Screenshot(&f, QStringLiteral("dialogos_financeiro_maior"));
    });
}

TEST_F(DialogosTest, TheCostGroupGrowsWithItsLinesAndThePayablesWaitForTheWholeDistribution)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
    InsereNota(9585, 95851, "A", 1, 1000);
    // One payable, for the change and delete buttons to have a row.
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA, ORIGEM) VALUES (95859, 1, '9585/1', 1000, TRUNC(SYSDATE) + 30, 9585, 'M')");
    const auto linhas = [this](int quantas, double valor) {
        Exec("DELETE FROM VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 9585");
        for (int i = 0; i < quantas; ++i)
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                                "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:LINHA, 9585, 1, 10, :VALOR, 'M')"),
                 ne::test::Valores({{"LINHA", 95850 + i}, {"VALOR", valor / quantas}}));
    };
    Altera(9585, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        const auto abreFinanceiro = [&f] {
            f.PageControl1->SetActivePage(f.TabSheetItens);
            f.PageControl1->SetActivePage(f.tbsFinanceiro);
        };
        const auto pagarEmVista = [&f] {
            EXPECT_GE(f.GrTitulo->Top(), f.GrCusto->Top() + f.GrCusto->Height()) << "the payables stay below";
            EXPECT_LE(f.GrTitulo->Top() + f.GrTitulo->Height(), f.tbsFinanceiro->Height()) << "and within the tab";
            EXPECT_GE(f.grdTitulos->Height(), 100) << "with room for their rows and total";
        };
        // On the window's first size (a laptop's screen) and on a taller one, the
        // lines' group grows with them (ten at most) while the payables below
        // keep their rows and total in view.
        const QSize tamanhoInicial = f.size();
        for (const QSize& tamanho : {tamanhoInicial, tamanhoInicial + QSize(0, 400)}) {
            f.resize(tamanho);
            QApplication::processEvents();
            abreFinanceiro();
            EXPECT_GE(f.GrCusto->Height(), 115) << "never lower than two lines";
            std::map<int, int> alturas;
            for (int quantas : {1, 3, 10, 12}) {
                linhas(quantas, 600);
                abreFinanceiro();
                alturas[quantas] = f.GrCusto->Height();
                pagarEmVista();
            }
            EXPECT_GT(alturas[3], alturas[1]);
            EXPECT_GE(alturas[10], alturas[3]);
            EXPECT_EQ(alturas[12], alturas[10]) << "ten lines at most";
        }
        for (ui::Control* b : std::initializer_list<ui::Control*>{f.b_add_vencimento, f.b_modifica_vencimento,
                                                                  f.b_exclui_vencimento})
            EXPECT_FALSE(b->Enabled()) << b->Name().toStdString() << " while 400,00 remain";
        f.resize(tamanhoInicial);
        QApplication::processEvents();
        linhas(2, 1000);
        abreFinanceiro();
        ui::testing::Screenshot(&f, QStringLiteral("dialogos_financeiro_distribuido"));
        for (ui::Control* b : std::initializer_list<ui::Control*>{f.b_add_vencimento, f.b_modifica_vencimento,
                                                                  f.b_exclui_vencimento})
            EXPECT_TRUE(b->Enabled()) << b->Name().toStdString() << " once all is distributed";
    });
}

TEST_F(DialogosTest, ACostLineProposesTheAccountOfItsDestinationWithinWhatTheReferencesAllow)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 30");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET RELACIONAR_DOCUMENTOS = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    // Fleet maintenance (2) charges the slaughter line (20) to raw material
    // (account 1); it has no account of its own, and account 2 bears its number.
    Exec("UPDATE VORNA_GER.EMPENHO_CONTA SET CODIGO_CONTA_CONTABIL = 2 WHERE CODIGO_EMPENHO = 2 AND CODIGO_OBJETO_CUSTO = 20");
    InsereNota(9590, 95901, "A", 1, 1000);
    // The invoice referred to charged fleet maintenance's account only.
    InsereNota(9591, 95911, "F", 1, 500);
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
         "CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, CONTA, VALOR, ORIGEM) VALUES (95910, 9591, 2, 30, 3, 2, 500, 'M')");
    struct Caso {
        bool referencia;
        const char* empenho;
        const char* objeto;
        QVariant conta;  // the account proposed, null when none
    };
    const Caso casos[] = {
        {false, "1", "10", 1},          // the commitment's own account
        {false, "2", "20", 1},          // the company's table for commitment and cost object
        {false, "2", "30", 2},          // the account that bears the commitment's number
        {true, "2", "20", 2},           // only the account the referred invoice charged
        {true, "1", "10", QVariant()},  // nothing the references allow
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.empenho) + "/" + caso.objeto + (caso.referencia ? " referring" : ""));
        Exec("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9590");
        if (caso.referencia)
            Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, "
                 "NOTA_ENTRADA_RELACIONADA, TIPO) VALUES (95900, 9590, 9591, 'E')");
        Altera(9590, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.PageControl1->SetActivePage(f.tbsDocumentosRelacionados);
            f.PageControl1->SetActivePage(f.tbsFinanceiro);
            auto* dialogo = f.Detalhes->Custo->F_Nota_Entrada_Detalhe_Custo_Novo;
            NoDialogo(
                [&] {
                    ReplaceText(dialogo, QStringLiteral("DBEdit2"), QString::fromLatin1(caso.empenho));
                    ReplaceText(dialogo, QStringLiteral("DBEdit1"), QString::fromLatin1(caso.objeto));
                    ui::FocusControl(dialogo->DBEdit4);
                    QApplication::processEvents();
                    EXPECT_EQ(dialogo->MainTable->FieldByName(u"CONTA").Value().toInt(), caso.conta.toInt());
                    EXPECT_EQ(dialogo->MainTable->FieldByName(u"CONTA").IsNull(), caso.conta.isNull());
                    dialogo->MainTable->Cancel();
                    ClickButton(dialogo, QStringLiteral("B_Sair"));
                },
                [&] { ClickButton(&f, QStringLiteral("b_AdicionaCusto")); });
        });
    }
}

TEST_F(DialogosTest, AProducerInvoiceIsTypedWithItsModelRancherAndProperty)
{
    InsereNota(9595, 95951);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = 'NP' WHERE SEQUENCIAL_NOTA_ENTRADA = 9595");
    // A rancher without any property.
    Exec("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA) "
         "VALUES (9595, 9595, 'Rancho Sem Terra', 'F', 1)");
    Exec("INSERT INTO VORNA_VEN.RELACIONAMENTO_ENTIDADE (ID_ENTIDADE, ID_TIPO_ENTIDADE) VALUES (9595, 5)");
    dialogs.Expect(QStringLiteral("O Código selecionado não é um pecuarista válido!"));
    dialogs.Expect(QStringLiteral("Não existe Propriedade Rural cadastrada para o Pecuarista!"));
    NovaReferencia(9595, [&](TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo) {
        data::Query& linha = *dialogo->MainTable;
        EXPECT_EQ(linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").AsInteger(), 4);
        EXPECT_EQ(linha.FieldByName(u"ESPECIE").AsString(), QStringLiteral("NFP"));
        EXPECT_FALSE(dialogo->DBEditChaveNP->Enabled());
        // The model decides the species; only an electronic one takes a key.
        const std::pair<int, const char*> modelos[] = {{5, "NFe"}, {6, "NF"}, {7, "GTA"}, {1, "NFP"}};
        for (const auto& [modelo, especie] : modelos) {
            linha.FieldByName(u"CHAVE_ACESSO").SetValue(QStringLiteral("4226"));
            linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").SetValue(modelo);
            dialogo->DBLookupComboBox1CloseUp();
            EXPECT_EQ(linha.FieldByName(u"ESPECIE").AsString(), QString::fromLatin1(especie)) << modelo;
            EXPECT_EQ(dialogo->DBEditChaveNP->Enabled(), modelo == 5) << modelo;
            EXPECT_EQ(linha.FieldByName(u"CHAVE_ACESSO").IsNull(), modelo != 5) << modelo;
        }
        const auto pecuarista = [&](const char* codigo) {
            ReplaceText(dialogo, QStringLiteral("DBEditPecuarista"), QString::fromLatin1(codigo));
            ui::FocusControl(dialogo->DBEditNumeroNP);
            QApplication::processEvents();
        };
        pecuarista("102");  // an entity, but no rancher
        EXPECT_TRUE(linha.FieldByName(u"CLIENTE_FORNECEDOR").IsNull());
        pecuarista("9595");
        EXPECT_TRUE(linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").IsNull());
        pecuarista("601");
        EXPECT_EQ(linha.FieldByName(u"CLIENTE_FORNECEDOR").AsString(), QStringLiteral("João da Silva Pereira"));
        EXPECT_EQ(linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").AsInteger(), 1) << "the rancher's first property";
        EXPECT_EQ(linha.FieldByName(u"DESC_PROPRIEDADE_RURAL").AsString(), QStringLiteral("FAZENDA BOA VISTA"));
        ReplaceText(dialogo, QStringLiteral("DBEditNumeroNP"), QStringLiteral("4455"));
        ReplaceText(dialogo, QStringLiteral("DBEditSerieNP"), QStringLiteral("a"));
        ui::FocusControl(dialogo->DBEditPecuarista);
        QApplication::processEvents();
        ui::testing::Screenshot(dialogo, QStringLiteral("dialogos_nota_produtor"));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
    });
    data::Params semParametros;
    const std::vector<QVariant> linha = standIn.Db().SelectRow(
        QStringLiteral("SELECT TIPO, ESPECIE, NUMERO_DOCUMENTO, SERIE, CODIGO_ENTIDADE, NP_ID_PROPRIEDADE_RURAL "
                       "FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9595"),
        semParametros);
    ASSERT_EQ(linha.size(), 6u);
    EXPECT_EQ(linha[0].toString(), QStringLiteral("P"));
    EXPECT_EQ(linha[1].toString(), QStringLiteral("NFP"));
    EXPECT_EQ(linha[2].toInt(), 4455);
    EXPECT_EQ(linha[3].toString(), QStringLiteral("A")) << "the series in upper case";
    EXPECT_EQ(linha[4].toInt(), 601);
    EXPECT_EQ(linha[5].toInt(), 1);
}

TEST_F(DialogosTest, AReferenceTakesOnlyTheAuthorisedCtesOfTheInvoicesPartnerAndAPageChangeForgetsTheDocument)
{
    InsereNota(9597, 95971);
    InsereNota(9598, 95981);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = 'CT' WHERE SEQUENCIAL_NOTA_ENTRADA = 9597");
    // The supplier (entity 102) as sender, as issuer but cancelled, not at
    // all, and as payer of a CT-e another invoice refers to.
    const struct {
        int id;
        const char* situacao;
        QVariant remetente, emitente;
    } ctes[] = {{9971, "A", 102, QVariant()}, {9972, "C", QVariant(), 102}, {9973, "A", 101, 101}, {9974, "A", QVariant(), 102}};
    for (const auto& cte : ctes)
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, SITUACAO, REMETENTE_ID_ENTIDADE, EMITENTE_ID_ENTIDADE, "
                            "CODIGO_EMPRESA, NUMERO_CTE, SERIE, DATA_EMISSAO) VALUES (:CTE, :SITUACAO, :REMETENTE, :EMITENTE, "
                            "1, 77, '1', TRUNC(SYSDATE))"),
             ne::test::Valores({{"CTE", cte.id},
                                {"SITUACAO", QString::fromLatin1(cte.situacao)},
                                {"REMETENTE", cte.remetente},
                                {"EMITENTE", cte.emitente}}));
    Exec("UPDATE VORNA_FIS.CTE SET TOMADOR_ID_ENTIDADE = 102, EMITENTE_ID_ENTIDADE = NULL WHERE ID_CTE = 9974");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, ID_CTE, TIPO) "
         "VALUES (95980, 9598, 9974, 'C')");
    NovaReferencia(9597, [&](TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo) {
        data::Query& linha = *dialogo->MainTable;
        for (const auto& [cte, aceito] : {std::pair{"9972", false}, {"9973", false}, {"9974", false}, {"9971", true}}) {
            linha.FieldByName(u"NUMERO_DOCUMENTO").Clear();
            ReplaceText(dialogo, QStringLiteral("edtNumeroCTe"), QString::fromLatin1(cte));
            dialogo->edtNumeroCTeExit();
            EXPECT_EQ(linha.FieldByName(u"NUMERO_DOCUMENTO").IsNull(), !aceito) << cte;
        }
        EXPECT_EQ(linha.FieldByName(u"CLIENTE_FORNECEDOR").AsString(), QStringLiteral("Embalagens Sul Ltda"));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID_CTE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS "
                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = 9597")).toInt(),
              9971);

    // An invoice that names no kind picks entry, exit or reception page by
    // page; leaving a page drops what it chose.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 9597");
    NovaReferencia(9597, [&](TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo) {
        for (ui::TabSheet* p : {dialogo->ts_nota_entrada, dialogo->ts_nota_saida, dialogo->TabNFP})
            EXPECT_TRUE(p->TabVisible()) << p->Name().toStdString();
        EXPECT_FALSE(dialogo->TabCTe->TabVisible());
        ReplaceText(dialogo, QStringLiteral("edt_numero_nota_ne"), QStringLiteral("95981"));
        ui::FocusControl(dialogo->edt_serie_ne);
        QApplication::processEvents();
        EXPECT_FALSE(dialogo->nota_entrada_relacionada.isNull());
        dialogo->pc_Notas->SetActivePage(dialogo->ts_nota_saida);
        EXPECT_TRUE(dialogo->nota_entrada_relacionada.isNull());
        EXPECT_TRUE(dialogo->MainTable->FieldByName(u"NUMERO_DOCUMENTO").IsNull());
        EXPECT_TRUE(dialogo->MainTable->FieldByName(u"CLIENTE_FORNECEDOR").IsNull());
        dialogo->MainTable->Cancel();
        ClickButton(dialogo, QStringLiteral("B_Sair"));
    });
}

} // namespace
} // namespace ne::entry_invoice
