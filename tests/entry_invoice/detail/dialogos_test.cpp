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
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using teste::QuandoAbrir;
using ui::testing::ClickButton;

class DialogosTest : public ::testing::Test {
protected:
    DialogosTest()
    {
        ui::App();
        ui::App().OnException = [this](QObject*, const std::exception& error) {
            if (!dynamic_cast<const ne::EAbort*>(&error))
                erros << QString::fromUtf8(error.what());
        };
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
        ui::App().OnException = nullptr;
    }

    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql)
    {
        data::Params none;
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, none);
        return row.empty() ? QVariant() : row.front();
    }
    int Conta(const QString& tabela, int chave)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SEQUENCIAL_NOTA_ENTRADA = %2").arg(tabela).arg(chave))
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
                            "VALUES (%1, 102, 1, %2, '1', 'NF', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - %5, %4, %4, %1, "
                            "'M', 'N', '%3', %6, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)")
                 .arg(chave)
                 .arg(numero)
                 .arg(QString::fromLatin1(situacao))
                 .arg(total)
                 .arg(diasEntrada)
                 .arg(categoria));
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
    // Types into a dialog's edit as a user does and leaves it.
    static void Digita(QWidget* form, const QString& nome, const QString& texto)
    {
        auto* campo = ui::testing::Find<QLineEdit>(form, nome);
        ASSERT_NE(campo, nullptr);
        ui::FocusControl(campo);
        QApplication::processEvents();
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, texto);
    }
    // The dialog opened by `abre` is driven by `passos`.
    static void NoDialogo(const std::function<void()>& passos, const std::function<void()>& abre)
    {
        ui::testing::WhileModal(passos);
        abre();
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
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
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("OC-2026/095"));
                ui::FocusControl(dialogo->b_pesquisa);
                QApplication::processEvents();
                EXPECT_TRUE(f.Q_Ordem_Compra_Entregue->FieldByName(u"NUMERO_ORDEM").IsNull());
                // Blanks around the number do not matter.
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral(" OC-2026/017 "));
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
                            "IMPOSTO_CREDITADO, ORIGEM) VALUES (%1, 9510, 1, %2, '2101', 50, 0, 0, '%3')")
                 .arg(95100 + i)
                 .arg(i == 3 ? 2 : 1)
                 .arg(i == 3 ? QStringLiteral("M") : QStringLiteral("A")));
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
                Digita(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("6"));
                ui::FocusControl(dialogo->DBEdit1);
                QApplication::processEvents();
                EXPECT_TRUE(dialogo->PanelCodigoRetencao->isVisibleTo(dialogo)) << "IRRF is reported with its code";
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("200"));
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1,5"));
                ui::FocusControl(dialogo->DBEdit3);
                QApplication::processEvents();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible()) << "refused without the retention code";
                Digita(dialogo, QStringLiteral("DBEdit5"), QStringLiteral("1708"));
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
        {"base above the invoice total", "7", "100,006", "está maior que o total da nota"},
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
                    Digita(dialogo, QStringLiteral("DBEdit4"), QString::fromLatin1(caso.imposto));
                    Digita(dialogo, QStringLiteral("DBEdit1"), QString::fromUtf8(caso.base));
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
    // A base of 100.004 rounds to the total and passes.
    Altera(9520, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        auto* dialogo = f.Detalhes->Tributacao->F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;
        NoDialogo(
            [&] {
                Digita(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("7"));
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("100,004"));
                ui::FocusControl(dialogo->DBEdit3);
                QApplication::processEvents();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
            },
            [&] { ClickButton(&f, QStringLiteral("b_add_tributacao")); });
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
                Digita(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("600"));
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1"));
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("10"));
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
        ASSERT_EQ(anexos.Q_NotaEntradaAnexos->RecordCount(), 1);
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
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("102"));
                ui::FocusControl(dialogo->DBEdit2);
                QApplication::processEvents();
                EXPECT_TRUE(dialogo->b_Nota->Enabled());
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("999"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible()) << "no link without the carried invoice";
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("95511"));
                ClickButton(dialogo, QStringLiteral("B_Novo"));
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("102"));
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("95521"));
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
    Exec("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, CHAVE_ACESSO, DATA_EMISSAO) "
         "VALUES (957, 1, 4321, '1', '42260555666777000110570010000043211000043215', TRUNC(SYSDATE) - 3)");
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
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = '%1' "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = 9570")
                 .arg(QString::fromLatin1(caso.tipo)));
        if (caso.recusa)
            dialogs.Expect(QString::fromUtf8(caso.recusa));
        Altera(9570, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            DocumentosReferenciadosNota& referencias = *f.Detalhes->Referencias;
            NoDialogo(
                [&] {
                    auto* dialogo = referencias.F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
                    ASSERT_NE(dialogo, nullptr);
                    EXPECT_EQ(dialogo->pc_Notas->ActivePage(), dialogo->PaginaDoTipo(QString::fromLatin1(caso.tipo)));
                    for (const auto& [campo, texto] : caso.campos)
                        Digita(dialogo, QString::fromLatin1(campo), QString::fromLatin1(texto));
                    ClickButton(dialogo, QStringLiteral("B_Grava"));
                    if (dialogo->isVisible()) {
                        dialogo->MainTable->Cancel();
                        ClickButton(dialogo, QStringLiteral("B_Sair"));
                    }
                },
                [&] { referencias.b_addDocumentosRelacionadosClick(); });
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
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("4"));
                sai();
                // The compressors are not the demo user's to charge.
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1"));
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("50"));
                sai();
                // Slaughter, then the commitment changed to one the company never charges to slaughter.
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("10"));
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("2"));
                sai();
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible());
                Digita(dialogo, QStringLiteral("DBEdit1"), QStringLiteral("20"));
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
                Digita(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("150"));
                ClickButton(dialogo, QStringLiteral("B_Grava"));
                EXPECT_TRUE(dialogo->isVisible());
                // Commitment 1 is the number of the company's raw-material account, with its cost object.
                Digita(dialogo, QStringLiteral("DBEdit2"), QStringLiteral("1"));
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
    Altera(9575, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        DocumentosReferenciadosNota& referencias = *f.Detalhes->Referencias;
        NoDialogo(
            [&] {
                auto* dialogo = referencias.F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
                ASSERT_EQ(dialogo->pc_Notas->ActivePage(), dialogo->ts_nota_saida);
                // 7003 was driven by no carrier of ours and carries nothing to the carrier.
                Digita(dialogo, QStringLiteral("edt_romaneio_ns"), QStringLiteral("7003"));
                ui::FocusControl(dialogo->edt_numero_nota_ns);
                QApplication::processEvents();
                EXPECT_TRUE(dialogo->MainTable->FieldByName(u"SEQUENCIAL_ROMANEIO").IsNull());
                Digita(dialogo, QStringLiteral("edt_romaneio_ns"), QStringLiteral("7001"));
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
            },
            [&] { referencias.b_addDocumentosRelacionadosClick(); });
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
    Altera(9576, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        DocumentosReferenciadosNota& referencias = *f.Detalhes->Referencias;
        NoDialogo(
            [&] {
                auto* dialogo = referencias.F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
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
            },
            [&] { referencias.b_addDocumentosRelacionadosClick(); });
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
                Digita(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("101"));
                ui::FocusControl(dialogo->DBMemo1);
                QApplication::processEvents();
                Digita(dialogo, QStringLiteral("DBEdit4"), QStringLiteral("102"));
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

} // namespace
} // namespace ne::entry_invoice
