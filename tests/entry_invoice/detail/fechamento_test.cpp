// The road of an invoice through the detail window on the stand-in
// database, as a user drives it: items entered in the real item form with
// the totals and tax lines following them, the save that closes, the locked
// closed invoice reopened; the divergences a validation leaves, their list,
// their write-off (with a login confirmation, or through the workflow), the
// send to analysis and its undo; the refusals of reopening; and a failure in
// the middle of a close or of a deletion, which leaves everything as it was.
#include "bancada_teste.h"
#include "entry_invoice/detail/conferencia_nota.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/observacoes_nota.h"
#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/protocolo_pagamento.h"
#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/detail/workflow_nota.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/reauth.h"
#include "core/road_registry.h"
#include "platform/report/report.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "server/vorna/usuario_banco.h"
#include "support/report_pdf.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <tuple>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;

// Looks every 10 ms, `resta` more times, for a modal window not in `abertas`
// and runs `passos` in it.
void EsperaModal(const QWidgetList& abertas, const std::function<void()>& passos, int resta)
{
    QTimer::singleShot(10, [abertas, passos, resta] {
        QWidget* topo = QApplication::activeModalWidget();
        if (topo && !abertas.contains(topo) && topo->isVisible()) {
            ui::testing::Activate(topo);
            passos();
        } else if (resta > 0) {
            EsperaModal(abertas, passos, resta - 1);
        } else {
            ADD_FAILURE() << "no window opened";
        }
    });
}

// Runs `passos` in the next modal window to open: one not on screen now.
void NoProximoModal(const std::function<void()>& passos, int tentativas = 500)
{
    QWidgetList abertas;
    for (QWidget* janela : QApplication::topLevelWidgets())
        if (janela->isVisible())
            abertas << janela;
    EsperaModal(abertas, passos, tentativas);
}

class FechamentoTest : public ::testing::Test {
protected:
    FechamentoTest()
    {
        standIn.Conn().Session().company = 1;
        // A stock purchase that needs no order.
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        bancada = teste::AbreBancada(erros);
    }
    ~FechamentoTest() override { teste::FechaBancada(bancada); }

    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    // A statement of a case table: `%1` stands for the key, `77%1` for the
    // number of the key's complement (77 followed by the key).
    void ExecComChave(const char* sql, int chave)
    {
        QString texto = QString::fromUtf8(sql);
        data::Params params;
        if (texto.contains(u"77%1")) {
            texto.replace(QStringLiteral("77%1"), QStringLiteral(":COMPLEMENTO"));
            params.CreateParam(data::ftUnknown, QStringLiteral("COMPLEMENTO"))
                .SetValue(QStringLiteral("77%1").arg(chave).toInt());
        }
        if (texto.contains(u"%1")) {
            texto.replace(QStringLiteral("%1"), QStringLiteral(":CHAVE"));
            params.CreateParam(data::ftUnknown, QStringLiteral("CHAVE")).SetValue(chave);
        }
        Exec(texto, params);
    }
    QString Situacao(int chave)
    {
        return Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      ne::test::Valores({{"NOTA", chave}}))
            .toString();
    }
    // Every row of the invoice in those tables, as text, to compare before and after.
    QStringList Linhas(int chave, std::initializer_list<const char*> tabelas = {"NOTA_ENTRADA", "ITEM_ENTRADA",
                                                                               "TRIBUTACAO_ENTRADA",
                                                                               "NOTA_ENTRADA_DIVERGENCIA"})
    {
        QStringList linhas;
        for (const char* tabela : tabelas) {
            data::Query q;
            q.SetDatabase(&standIn.Db());
            q.SQL().SetText(QStringLiteral("SELECT * FROM VORNA_MAT.%1 WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY 1")
                                .arg(QString::fromLatin1(tabela)));
            q.ParamByName(u"NOTA").SetAsInteger(chave);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList valores;
                for (int i = 0; i < q.FieldCount(); ++i)
                    valores << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
                linhas << QString::fromLatin1(tabela) + u':' + valores.join(u'|');
            }
        }
        return linhas;
    }

    // A purchase of company 1 from supplier 102 (the demo invoice's partner,
    // whose materials have entry-tax rules), with `total` of products.
    void InsereNota(int chave, const char* situacao, double total = 0)
    {
        Exec(QStringLiteral(
                 "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                 "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, "
                 "CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, "
                 "IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, "
                 "SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) VALUES (:NOTA, 102, 1, :NUMERO, '1', 'NF', "
                 "TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 2, :TOTAL, :TOTAL, :SENHA, 'M', 'N', :SITUACAO, 1, 1, 'C', 1, 0, "
                 "'NE', 0, 0, 0, 0, 0, 0, 0)"),
             ne::test::Valores({{"NOTA", chave},
                                {"NUMERO", chave},
                                {"TOTAL", total},
                                {"SENHA", chave},
                                {"SITUACAO", QString::fromLatin1(situacao)}}));
    }
    void InsereItem(int chave, int item, double valor)
    {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, "
                            "VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE, "
                            "CREDITA_ICMS) VALUES (:ITEM, :NOTA, 2001, 2, 1, :VALOR, :VALOR, :VALOR, '2102', :VALOR, 10, "
                            ":ICMS, 1)"),
             ne::test::Valores({{"ITEM", item}, {"NOTA", chave}, {"VALOR", valor}, {"ICMS", valor / 10}}));
    }
    // A weighing difference with the reception: a warning only.
    void ComDiferencaDePeso(int chave)
    {
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, PESO_LIQUIDO) "
                            "VALUES (:RECEPCAO, 1, 500)"),
             ne::test::Valores({{"RECEPCAO", chave}}));
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = :RECEPCAO, PESO_LIQUIDO = 480 "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
             ne::test::Valores({{"RECEPCAO", chave}, {"NOTA", chave}}));
    }

    TF_Nota_Entrada_Detalhe_Novo& Detalhe() { return *F_Nota_Entrada_Detalhe_Novo; }
    // Opens the invoice from the workbench's Alter and runs `passos` on the window.
    void Altera(int chave, std::function<void(TF_Nota_Entrada_Detalhe_Novo&)> passos)
    {
        teste::ListaNaNota(*bancada, chave);
        ui::testing::WhileModal([this, passos] {
            passos(Detalhe());
            if (Detalhe().isVisible()) {
                // What the steps left unsaved is dropped, on the invoice they edited.
                Detalhe().MainTable->Cancel();
                ClickButton(&Detalhe(), QStringLiteral("B_Sair"));
            }
        });
        ClickButton(bancada, QStringLiteral("B_Altera"));
    }
    // Enters an item in the item form: the material, quantity and price typed.
    void NovoItem(TF_Nota_Entrada_Detalhe_Novo& f, const QString& quantidade, const QString& preco)
    {
        NoProximoModal([=] {
            auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(QApplication::activeModalWidget());
            ASSERT_NE(item, nullptr);
            ui::testing::TypeInto(item, QStringLiteral("DBEdit1"), QStringLiteral("2001"));
            ui::testing::TypeInto(item, QStringLiteral("DBEdit13"), quantidade);
            ui::testing::TypeInto(item, QStringLiteral("DBEdit3"), preco);
            ui::testing::TypeInto(item, QStringLiteral("DBEdit46"), QString());
            ClickButton(item, QStringLiteral("B_Grava"));
        });
        ClickButton(&f, QStringLiteral("b_add_item"));
    }
    // Closes the divergence list when it opens, after reading it.
    void FechaListaDivergencias(TF_Nota_Entrada_Detalhe_Novo& f, QStringList* tipos = nullptr)
    {
        TF_Consulta_Divergencia_Detalhe_Novo* lista = f.F_Consulta_Divergencia_Detalhe_Novo;
        NoProximoModal([lista, tipos] {
            ui::testing::Screenshot(lista, QStringLiteral("divergencias_lista"));
            for (lista->Q_Compra->First(); tipos && !lista->Q_Compra->Eof(); lista->Q_Compra->Next())
                *tipos << lista->Q_Compra->FieldByName(u"TIPO").AsString();
            ClickButton(lista, QStringLiteral("B_Sair"));
        });
    }
    // Types the justification when its dialog opens and confirms it.
    static void Justifica(const QString& texto)
    {
        NoProximoModal([texto] {
            auto* dialogo = dynamic_cast<TF_Consulta_Divergencia_Baixar*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr) << QApplication::activeModalWidget()->objectName().toStdString();
            dialogo->Memo1->SetText(texto);
            ui::testing::Screenshot(dialogo, QStringLiteral("divergencias_justificativa"));
            ClickButton(dialogo, QStringLiteral("B_OK"));
        });
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
};

TEST_F(FechamentoTest, ItemsFollowedByTotalsAndTaxLinesThenClosedLockedAndReopened)
{
    InsereNota(9100, "A");
    double somaItens = 0;
    Altera(9100, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        NovoItem(f, QStringLiteral("10"), QStringLiteral("12"));
        NovoItem(f, QStringLiteral("5"), QStringLiteral("20"));
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 2);
        // The tax lines were generated from the two items as they were saved.
        EXPECT_GT(Scalar("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9100 "
                         "AND ORIGEM = 'A' AND CODIGO_TIPO_IMPOSTO = 1").toInt(), 0);
        somaItens = Scalar("SELECT SUM(VALOR_TOTAL) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9100")
                        .toDouble();
        EXPECT_GT(somaItens, 200);
        f.MainTable->FieldByName(u"TOTAL_PRODUTOS").SetValue(somaItens);
        f.Valor_Total();
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(9100), QStringLiteral("F"));

    Altera(9100, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Reabrir Nota"));
        EXPECT_FALSE(f.pnTopoEsquerdo->Enabled());
        EXPECT_FALSE(f.b_add_item->Enabled());
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("A"));
        EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Fechar Nota"));
        EXPECT_TRUE(f.pnTopoEsquerdo->Enabled());
        EXPECT_EQ(f.Estado.Tipo_Operacao, QStringLiteral("D"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(9100), QStringLiteral("A"));
}

// A new item in the real item form starts with the CFOP and ICMS code of
// the item entered last, the CFOP checked as if typed (its PIS/COFINS credit
// base comes with it).
TEST_F(FechamentoTest, ANewItemStartsWithTheLastItemsCfopCheckedByTheItemForm)
{
    InsereNota(9180, "A", 100);
    InsereItem(9180, 91801, 100);
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '020' WHERE SEQUENCIAL_ITEM_ENTRADA = 91801");
    Altera(9180, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        NoProximoModal([&] {
            auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(QApplication::activeModalWidget());
            ASSERT_NE(item, nullptr);
            data::Query& novo = *item->MainTable;
            EXPECT_EQ(novo.State(), data::dsInsert);
            EXPECT_EQ(novo.FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("2102"));
            EXPECT_EQ(novo.FieldByName(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), QStringLiteral("020"));
            EXPECT_EQ(item->CFOP_new, 2102);
            EXPECT_EQ(novo.FieldByName(u"CODIGO_BASE_CREDITO").AsInteger(), 1);
            EXPECT_EQ(novo.FieldByName(u"SITUACAO_TRIBUTARIA_PIS").AsString(), QStringLiteral("70"));
            dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
            ClickButton(item, QStringLiteral("B_Sair"));
        });
        ClickButton(&f, QStringLiteral("b_add_item"));
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 1);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Changing an item is the item form's own save: a remark typed in the header
// and not yet answered for still waits for the clerk's answer on leaving.
TEST_F(FechamentoTest, AHeaderChangeStillWaitsForTheAnswerAfterAnItemIsOpened)
{
    InsereNota(9185, "A", 100);
    InsereItem(9185, 91851, 100);
    Altera(9185, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.Observacoes->tbsObservacoes);
        ui::testing::TypeInto(&f, QStringLiteral("DBMemoObservacoes"), QStringLiteral("conferir com o comprador"));
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrCancel);
        QTest::mouseClick(f.B_Sair, Qt::LeftButton);
        QApplication::processEvents();
        dialogs.VerifyDone();
        ASSERT_TRUE(f.isVisible());

        f.PageControl1->SetActivePage(f.TabSheetItens);
        // The item form fills the rates this stored row left empty: its own
        // question is answered No, as the clerk leaving it unchanged would.
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        NoProximoModal([] {
            auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(QApplication::activeModalWidget());
            ASSERT_NE(item, nullptr);
            ui::testing::PressKey(item, Qt::Key_Escape);
        });
        ClickButton(&f, QStringLiteral("b_modifica_item"));
        dialogs.VerifyDone();

        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        QTest::mouseClick(f.B_Sair, Qt::LeftButton);
        QApplication::processEvents();
        dialogs.VerifyDone();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(Scalar("SELECT OBSERVACOES FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9185")
                    .toString()
                    .isEmpty());
}

// After the validation of an invoice imported from XML the items take the
// item form's unit cost, when the first item's codes say its cost carries
// taxes; codes that charge nothing leave the importer's costs alone.
TEST_F(FechamentoTest, AnImportedInvoicesItemsTakeTheFormsUnitCostWhenTheirCodesChargeTaxes)
{
    struct Caso {
        const char* nome;
        const char *ipi, *icms, *pisCofins;
        bool recalcula;
    };
    const Caso casos[] = {
        {"IPI charged", "00", "040", "73", true},
        {"ICMS charged", "03", "000", "73", true},
        {"PIS/COFINS charged", "03", "040", "50", true},
        {"nothing charged", "03", "040", "73", false},
    };
    int chave = 9120;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        InsereNota(++chave, "A", 200);
        InsereItem(chave, chave * 10 + 1, 100);
        InsereItem(chave, chave * 10 + 2, 100);
        Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_UNITARIO = 999, QUANTIDADE_UND = 1, "
                            "QUANTIDADE_CONVERSAO = 1, UNIDADE_ENTRADA = 'UN', QUANTIDADE_CAIXA = 1, "
                            "SITUACAO_TRIBUTARIA_IPI = :IPI, CODIGO_SITUACAO_TRIBUTARIA = :ICMS, "
                            "SITUACAO_TRIBUTARIA_PIS = :PIS WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
             ne::test::Valores({{"IPI", QString::fromLatin1(caso.ipi)},
                                {"ICMS", QString::fromLatin1(caso.icms)},
                                {"PIS", QString::fromLatin1(caso.pisCofins)},
                                {"NOTA", chave}}));
        Altera(chave, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            // A company abroad: the Brazilian code checks stay out of the way.
            f.MainTable->FieldByName(u"CODIGO_PAIS").SetValue(598);
            ItensNotaEntrada itens;
            AbaItensNota aba(f, itens);
            EXPECT_NO_THROW(aba.AtualizaCustoMedioUnitario());
        });
        const QVariant custos = Scalar(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "AND VALOR_UNITARIO = 999"),
            ne::test::Valores({{"NOTA", chave}}));
        EXPECT_EQ(custos.toInt(), caso.recalcula ? 0 : 2);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(FechamentoTest, DeletingTickedItemsIsOneUnitThatAFailureUndoesWhole)
{
    InsereNota(9110, "A", 300);
    InsereItem(9110, 91101, 100);
    InsereItem(9110, 91102, 200);
    // A hand-typed tax line on the key the generation takes next makes it fail.
    const int proxima = Scalar("SELECT VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL FROM DUAL").toInt() + 1;
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_TIPO_IMPOSTO, ORIGEM) VALUES (:LINHA, 9110, 9, 'M')"),
         ne::test::Valores({{"LINHA", proxima}}));
    // The header is saved before the deletion; the deletion is the items and what follows from them.
    const auto itensETributacao = {"ITEM_ENTRADA", "TRIBUTACAO_ENTRADA"};
    const QStringList antes = Linhas(9110, itensETributacao);
    dialogs.Expect(QStringLiteral("Deseja excluir todos os registros selecionados?"), ui::mrYes);
    Altera(9110, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.MarcaTodosItens(1);
        f.Q_Item_Entrada->First();
        f.Q_Item_Entrada->Edit();
        f.Q_Item_Entrada->FieldByName(u"SELECIONADO").SetValue(0);
        f.Q_Item_Entrada->Post();
        ClickButton(&f, QStringLiteral("b_exclui_item"));
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 2) << "the list shows the items still there";
    });
    ASSERT_EQ(erros.size(), 1) << "the failure is reported";
    EXPECT_EQ(Linhas(9110, itensETributacao).join(u'\n').toStdString(), antes.join(u'\n').toStdString());

    // Without the fault the same deletion takes the ticked item, and the tax lines follow.
    erros.clear();
    Exec(QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :LINHA"),
         ne::test::Valores({{"LINHA", proxima}}));
    dialogs.Expect(QStringLiteral("Deseja excluir todos os registros selecionados?"), ui::mrYes);
    Altera(9110, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), 91102.0);
        f.Q_Item_Entrada->Edit();
        f.Q_Item_Entrada->FieldByName(u"SELECIONADO").SetValue(1);
        f.Q_Item_Entrada->Post();
        ClickButton(&f, QStringLiteral("b_exclui_item"));
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 1);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9110").toInt(), 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT SUM(BASE_CALCULO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9110 "
                            "AND ORIGEM = 'A' AND CODIGO_TIPO_IMPOSTO = 1").toDouble(),
                     100);
}

TEST_F(FechamentoTest, AnItemSumMismatchGivesDivergencesAndItsList)
{
    InsereNota(9120, "A", 999);
    InsereItem(9120, 91201, 100);
    QStringList tipos;
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"), ui::mrYes);
    Altera(9120, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        FechaListaDivergencias(f, &tipos);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("D"));
        EXPECT_TRUE(f.pnTopoEsquerdo->Enabled()) << "an invoice with divergences stays open for correction";
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(tipos, QStringList{QStringLiteral("O")});
    EXPECT_EQ(Situacao(9120), QStringLiteral("D"));
}

// An emission day after the entry day, or after today, keeps the invoice
// from closing, with the reason in its divergence list.
TEST_F(FechamentoTest, AnEmissionAfterTheEntryOrInTheFutureIsADivergence)
{
    const QDate hoje = QDate::currentDate();
    const struct {
        QDate emissao, entrada;
        QString motivo;
    } casos[] = {
        {hoje, hoje.addDays(-2),
         QStringLiteral("Data de emissão da nota (%1) posterior à data de entrada (%2).")
             .arg(hoje.toString(u"dd/MM/yyyy"), hoje.addDays(-2).toString(u"dd/MM/yyyy"))},
        {hoje.addDays(2), hoje.addDays(2),
         QStringLiteral("Data de emissão da nota (%1) posterior à data de hoje.").arg(hoje.addDays(2).toString(u"dd/MM/yyyy"))},
    };
    int chave = 9125;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo.toStdString());
        InsereNota(++chave, "A", 100);
        InsereItem(chave, chave * 10, 100);
        QStringList tipos;
        dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"), ui::mrYes);
        Altera(chave, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            ui::testing::ReplaceText(&f, QStringLiteral("DBDateEntrada"), c.entrada.toString(u"ddMMyyyy"));
            ui::testing::ReplaceText(&f, QStringLiteral("DBDateEdit1"), c.emissao.toString(u"ddMMyyyy"));
            ui::testing::PressKey(&f, Qt::Key_Tab);
            FechaListaDivergencias(f, &tipos);
            ClickButton(&f, QStringLiteral("b_conferir_nota"));
            EXPECT_EQ(f.Situacao(), QStringLiteral("D"));
        });
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        EXPECT_EQ(tipos, QStringList{QStringLiteral("O")});
        EXPECT_EQ(Scalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                         ne::test::Valores({{"NOTA", chave}}))
                      .toString(),
                  c.motivo);
        dialogs.VerifyDone();
    }
}

TEST_F(FechamentoTest, WarningsAreWrittenOffWithAJustificationOnceAListedUserConfirms)
{
    InsereNota(9130, "A", 100);
    InsereItem(9130, 91301, 100);
    ComDiferencaDePeso(9130);
    // The write-off asks for the login of a user listed for the company.
    Exec("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET PERMITE_BAIXAR_DIVERGENCIA_NE = 1 WHERE CODIGO_EMPRESA = 1");
    const QString senha = QStringLiteral("Conf#Baixa1");
    QString supervisor = QStringLiteral("SUPERVISOR");
    if (standIn.IsPostgres()) {
        supervisor = QStringLiteral("NE_BAIXA_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')).toUpper();
        standIn.Conn().Execute(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(supervisor, senha).toStdString(),
                               {});
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (CODIGO_EMPRESA, USUARIO) VALUES (1, :USUARIO)"),
             ne::test::Valores({{"USUARIO", supervisor}}));
    } else {
        server::GravaUsuarioBanco(standIn.Db(), supervisor, senha);
    }
    Altera(9130, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        FechaListaDivergencias(f);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        ASSERT_EQ(f.Situacao(), QStringLiteral("V"));
        EXPECT_TRUE(f.b_baixar->Enabled());
        NoProximoModal([&] {
            auto* login = dynamic_cast<core::TF_Login_Confirmacao*>(QApplication::activeModalWidget());
            ASSERT_NE(login, nullptr);
            login->Usuario->selectAll();
            ui::testing::TypeInto(login, QStringLiteral("Usuario"), supervisor);
            ui::testing::TypeInto(login, QStringLiteral("Senha"), senha);
            Justifica(QStringLiteral("Diferença de balança aceita pelo comprador"));
            ClickButton(login, QStringLiteral("B_OK"));
        });
        ClickButton(&f, QStringLiteral("b_baixar"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("F"));
        EXPECT_FALSE(f.pnTopoEsquerdo->Enabled()) << "a written-off invoice is closed and locked";
    });
    if (standIn.IsPostgres())
        standIn.Conn().Execute(QStringLiteral("DROP ROLE \"%1\"").arg(supervisor).toStdString(), {});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(9130), QStringLiteral("F"));
    const QString sessao = Scalar("SELECT USER FROM DUAL").toString();
    ASSERT_NE(sessao, supervisor);
    EXPECT_EQ(Scalar("SELECT USUARIO_BAIXA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9130")
                  .toString(),
              sessao)
        << "the confirming user consents; the session's user writes the warnings off";
    EXPECT_FALSE(Scalar("SELECT DATA_BAIXA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9130")
                     .isNull());
    EXPECT_EQ(Scalar("SELECT JUSTIFICATIVA_BAIXA_DIVERGEN FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9130")
                  .toString(),
              QStringLiteral("Diferença de balança aceita pelo comprador"));
}

TEST_F(FechamentoTest, UnderTheWorkflowTheWriteOffFilesARequestAndLocksTheWindow)
{
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET FORMA_BAIXAR_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1");
    InsereNota(9140, "A", 100);
    InsereItem(9140, 91401, 100);
    ComDiferencaDePeso(9140);
    Altera(9140, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        FechaListaDivergencias(f);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        Justifica(QStringLiteral("Pedido ao gerente"));
        ClickButton(&f, QStringLiteral("b_baixar"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("V")) << "the approval decides, not the button";
        EXPECT_FALSE(f.DBEdit7->Enabled()) << "the request waits with the invoice locked";
        EXPECT_TRUE(f.b_reabrir->Enabled());
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(9140), QStringLiteral("V"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW WHERE SEQUENCIAL_NOTA_ENTRADA = 9140 "
                     "AND SITUACAO = 'P' AND JUSTIFICATIVA IS NULL").toInt(),
              1)
        << "the request's text is the approvers' answer";
    EXPECT_EQ(Scalar("SELECT JUSTIFICATIVA_BAIXA_DIVERGEN FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9140")
                  .toString(),
              QStringLiteral("Pedido ao gerente"));
}

// Esc in the justification, with a reason half typed, writes nothing off,
// files no request and leaves the invoice as the clerk had it, directly and
// under the workflow.
TEST_F(FechamentoTest, EscInTheJustificationLeavesTheWarningsAsTheyWere)
{
    int chave = 9150;
    for (const int forma : {0, 1}) {
        SCOPED_TRACE(forma ? "workflow" : "direct");
        ++chave;
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET FORMA_BAIXAR_DIVERGENCIA = :FORMA "
                            "WHERE CODIGO_EMPRESA = 1"),
             ne::test::Valores({{"FORMA", forma}}));
        InsereNota(chave, "A", 100);
        InsereItem(chave, chave * 10 + 1, 100);
        ComDiferencaDePeso(chave);
        QStringList antes;
        Altera(chave, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            FechaListaDivergencias(f);
            ClickButton(&f, QStringLiteral("b_conferir_nota"));
            ASSERT_EQ(f.Situacao(), QStringLiteral("V"));
            // The write-off validates the invoice again first: its warnings are
            // written anew, the invoice and its items stay.
            antes = Linhas(chave, {"NOTA_ENTRADA", "ITEM_ENTRADA"});
            bool abriu = false;
            NoProximoModal([&abriu] {
                auto* dialogo = dynamic_cast<TF_Consulta_Divergencia_Baixar*>(QApplication::activeModalWidget());
                ASSERT_NE(dialogo, nullptr);
                abriu = true;
                ui::FocusControl(dialogo->Memo1);
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Diferen"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QApplication::processEvents();
                EXPECT_FALSE(dialogo->isVisible()) << "Esc closes the justification";
            });
            ClickButton(&f, QStringLiteral("b_baixar"));
            EXPECT_TRUE(abriu);
            EXPECT_EQ(f.Situacao(), QStringLiteral("V"));
            EXPECT_TRUE(f.MainTable->FieldByName(u"JUSTIFICATIVA_BAIXA_DIVERGEN").IsNull());
            EXPECT_TRUE(f.MainTable->FieldByName(u"USUARIO_BAIXA_DIVERGENCIA").IsNull());
            EXPECT_TRUE(f.b_baixar->Enabled()) << "the write-off can be asked again";
            EXPECT_TRUE(f.b_conferir_nota->Enabled());
        });
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        EXPECT_EQ(Linhas(chave, {"NOTA_ENTRADA", "ITEM_ENTRADA"}), antes) << "nothing of the invoice changed";
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW "
                                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                         ne::test::Valores({{"NOTA", chave}}))
                      .toInt(),
                  0)
            << "no request is filed";
    }
}

// Under the workflow the approvers' latest answer decides: pending or seen
// locks the open invoice but for New, Save, Exit and "Reabrir
// Divergências"; refused or no request frees it; approved leaves it as it
// was. Reopening the divergences validates again and files nothing. A
// closed invoice is past the workflow; the direct write-off shows its own panel.
TEST_F(FechamentoTest, TheApproversAnswerLocksOrFreesTheOpenInvoice)
{
    InsereNota(9280, "V", 100);
    InsereItem(9280, 92801, 100);
    Altera(9280, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_FALSE(f.Workflow->Panel36->isHidden());
        EXPECT_TRUE(f.Workflow->pnlWorkflow->isHidden());
        EXPECT_TRUE(f.b_reabrir->isHidden());
        EXPECT_FALSE(f.b_reabrir->Enabled());
        EXPECT_TRUE(f.b_baixar->Enabled());
    });
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET FORMA_BAIXAR_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1");
    const auto bloqueada = [](TF_Nota_Entrada_Detalhe_Novo& f, bool sim) {
        EXPECT_EQ(f.DBEdit7->Enabled(), !sim);
        EXPECT_EQ(f.b_add_item->Enabled(), !sim);
        EXPECT_EQ(f.b_conferir_nota->Enabled(), !sim);
        EXPECT_EQ(f.FecharNota1->Enabled(), !sim);
        EXPECT_EQ(f.b_reabrir->Enabled(), sim);
        EXPECT_EQ(f.ReabrirDivergncias1->Enabled(), sim);
        EXPECT_EQ(f.b_baixar->Enabled(), !sim) << "an invoice in V is written off once free";
        EXPECT_TRUE(f.B_Grava->Enabled());
        EXPECT_TRUE(f.B_Sair->Enabled());
    };
    Altera(9280, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_TRUE(f.Workflow->Panel36->isHidden());
        EXPECT_FALSE(f.Workflow->pnlWorkflow->isHidden());
        EXPECT_FALSE(f.b_reabrir->isHidden());
        {
            SCOPED_TRACE("no request");
            bloqueada(f, false);
        }
        // Each answer is a newer request than the one before.
        const struct {
            const char* resposta;  // its SITUACAO
            bool bloqueia;
        } respostas[] = {{"'P'", true}, {"NULL", true}, {"'V'", true}, {"'A'", true}, {"'R'", false}, {"'A'", false}};
        for (const auto& r : respostas) {
            SCOPED_TRACE(r.resposta);
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW (ID_APROVACAO_DIVERG_WORKFLOW, "
                                "SEQUENCIAL_NOTA_ENTRADA, DATA, USUARIO, SITUACAO) VALUES "
                                "(VORNA_MAT.SQ_APROVACAO_DIVERG_WORKFLOW.NEXTVAL, 9280, SYSDATE, 'COMPRADOR', %1)")
                     .arg(QString::fromLatin1(r.resposta)));
            const int pedidos = Scalar("SELECT COUNT(*) FROM VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW "
                                       "WHERE SEQUENCIAL_NOTA_ENTRADA = 9280").toInt();
            if (f.b_reabrir->Enabled())
                ClickButton(&f, QStringLiteral("b_reabrir"));
            else
                f.Workflow->verificaWorkflow();
            bloqueada(f, r.bloqueia);
            if (f.PageControl1->ActivePage() != f.TabSheetConferencia) {
                f.PageControl1->SetActivePage(f.TabSheetConferencia);
                bloqueada(f, r.bloqueia);
                ui::testing::Screenshot(&f, QStringLiteral("conferencia_workflow_pendente"));
            }
            EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW "
                             "WHERE SEQUENCIAL_NOTA_ENTRADA = 9280").toInt(),
                      pedidos);
        }
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(9280), QStringLiteral("V"));

    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'F' WHERE SEQUENCIAL_NOTA_ENTRADA = 9280");
    Exec("UPDATE VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW SET SITUACAO = 'P' WHERE SEQUENCIAL_NOTA_ENTRADA = 9280");
    Altera(9280, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_FALSE(f.b_reabrir->isHidden());
        EXPECT_FALSE(f.b_reabrir->Enabled());
        EXPECT_TRUE(f.b_conferir_nota->Enabled()) << "a closed invoice reopens whatever the request says";
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(FechamentoTest, SendToAnalysisAndItsUndoRestoreThePreviousState)
{
    InsereNota(9150, "D", 100);
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_DIVERGENCIA, TIPO, SITUACAO, DESCRICAO) VALUES (9150, 9150, 'SOMA_ITENS', 'O', 'A', 'soma')");
    Altera(9150, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        dialogs.Expect(QStringLiteral("Confirma o envio das divergências da Nota Fiscal de Entrada para Análise?"),
                       ui::mrYes);
        ClickButton(&f, QStringLiteral("b_EnviarAnalise"));
        EXPECT_EQ(f.b_EnviarAnalise->Caption(), QStringLiteral("Desfazer Envio"));
        EXPECT_FALSE(f.pnTopoEsquerdo->Enabled());
        EXPECT_EQ(Situacao(9150), QStringLiteral("O"));
        dialogs.Expect(QStringLiteral("Deseja \"desfazer\" o envio das divergências da Nota Fiscal de Entrada para "
                                      "Análise?"),
                       ui::mrYes);
        ClickButton(&f, QStringLiteral("b_EnviarAnalise"));
        EXPECT_EQ(f.b_EnviarAnalise->Caption(), QStringLiteral("Enviar para Análise"));
        EXPECT_TRUE(f.pnTopoEsquerdo->Enabled());
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(9150), QStringLiteral("D"));
    EXPECT_TRUE(Scalar("SELECT SITUACAO_ANTERIOR FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9150")
                    .toString()
                    .isEmpty());
}

// Each reason a closed invoice may not be reopened, with its message; the
// invoice stays closed.
TEST_F(FechamentoTest, ReopeningIsRefusedForEachProtectedInvoice)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> preparo;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"closed ICMS assessment",
         {"UPDATE VORNA_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE) - 75 WHERE SEQUENCIAL_NOTA_ENTRADA = %1"},
         "Não é possível reabrir a nota porque a Apuração ICMS/IPI deste período já está fechada. Por favor, reabra a "
         "apuração para prosseguir com a reabertura da Nota!"},
        {"accounting API import",
         {"UPDATE VORNA_MAT.NOTA_ENTRADA SET IMPORTACAO_QUORVANE_API = 7 WHERE SEQUENCIAL_NOTA_ENTRADA = %1"},
         "Esse Documento foi importado pela API Contábil e não pode ser Reaberto! Para manutenção utilizar o cadastro de "
         "Manutenção Nota Entrada! "},
        {"automatic invoice",
         {"UPDATE VORNA_MAT.NOTA_ENTRADA SET ORIGEM = 'A' WHERE SEQUENCIAL_NOTA_ENTRADA = %1"},
         "Essa Nota de Entrada foi gerada automaticamente pelo sistema e não poderá ser reaberta. Por favor Verifique."},
        {"return document",
         {"INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO) VALUES (%1, 1, 'A')",
          "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL) "
          "VALUES (%1, 1, %1, %1)",
          "INSERT INTO VORNA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (%1, %1)",
          "INSERT INTO VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO) VALUES (%1, %1)"},
         "Atenção! Não é possivel reabrir a Nota, pois a mesma esta vinculada a uma Nota de Devolução. \r\nPor favor, "
         "verifique!"},
        {"payables past approval",
         {"UPDATE VORNA.CONFIG_VORNA SET APROVACAO_PAGAMENTO = 1",
          "UPDATE VORNA_FIN.PARAMETROS SET APROVA_TITULO_FECHAMENTO_NOTA = 0, PERMITE_APROVACAO_CRIADOR = 0 "
          "WHERE CODIGO_EMPRESA = 1",
          "INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR_TITULO, "
          "SEQUENCIAL_NOTA_ENTRADA, ORIGEM, SITUACAO_APROVACAO) VALUES (%1, 1, 'T1', 100, %1, 'M', 'A')"},
         "Os títulos a pagar dessa nota já passaram por aprovação financeira! Por favor efetue o cancelamento da "
         "aprovação para depois reabrir a nota!"},
    };
    int chave = 9160;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++chave;
        InsereNota(chave, "F", 100);
        InsereItem(chave, chave * 10, 100);
        for (const char* sql : caso.preparo)
            ExecComChave(sql, chave);
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        Altera(chave, [](TF_Nota_Entrada_Detalhe_Novo& f) {
            ClickButton(&f, QStringLiteral("b_conferir_nota"));
            EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Reabrir Nota"));
        });
        EXPECT_EQ(Situacao(chave), QStringLiteral("F"));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(FechamentoTest, AFailureInTheMiddleOfACloseLeavesTheInvoiceExactlyAsBefore)
{
    // An imported invoice: its tax lines are regenerated, then the validation
    // records its weighing warning, and that insert fails on a taken key.
    InsereNota(9170, "A", 100);
    InsereItem(9170, 91701, 100);
    ComDiferencaDePeso(9170);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET IMPORTADA = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 9170");
    Exec("BEGIN VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM(9170); END;");
    const int proxima = Scalar("SELECT VORNA_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA.NEXTVAL FROM DUAL").toInt() + 1;
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, "
                        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_DIVERGENCIA, TIPO, SITUACAO, DESCRICAO) "
                        "VALUES (:DIVERGENCIA, 9170, 'ANTIGA', 'A', 'R', 'resolvida')"),
         ne::test::Valores({{"DIVERGENCIA", proxima}}));
    const QStringList antes = Linhas(9170);
    ASSERT_GT(Scalar("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9170").toInt(), 0);
    Altera(9170, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("A")) << "the window shows the state the invoice kept";
        EXPECT_EQ(f.Estado.EnviaWebHooks, QStringLiteral("N"));
    });
    ASSERT_EQ(erros.size(), 1) << "the failure is reported";
    EXPECT_EQ(Linhas(9170).join(u'\n').toStdString(), antes.join(u'\n').toStdString());
}

TEST_F(FechamentoTest, TheDemoInvoicesItemsShowTheirWarehouseQuantityUnitAndPrice)
{
    Altera(1, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::DBGrid& grade = *f.grdItens;
        ui::testing::Screenshot(&f, QStringLiteral("itens_nota_45871"));
        ASSERT_EQ(grade.RowCount(), 2);
        const std::pair<const char*, const char*> caixas[] = {{"NOME_ALMOXARIFADO", "EMBALAGENS"},
                                                              {"QUANTIDADE_CONVERSAO", "1.000,0000"},
                                                              {"UNIDADE_ENTRADA", "UN"},
                                                              {"VALOR_UNITARIO_ITEM", "1,2300000"}};
        for (const auto& [coluna, texto] : caixas)
            EXPECT_EQ(grade.CellText(0, QString::fromLatin1(coluna)), QString::fromUtf8(texto)) << coluna;
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(FechamentoTest, AnItemRefusedWhileTheCloseCostsTheItemsStaysInTheGridBehindItsMessage)
{
    // An imported invoice whose second item came without its stock quantity.
    InsereNota(9175, "A", 200);
    InsereItem(9175, 91751, 100);
    InsereItem(9175, 91752, 100);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET IMPORTADA = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 9175");
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET QUANTIDADE_CONVERSAO = 1, QUANTIDADE_UND = 1, UNIDADE_ENTRADA = 'UN', "
         "QUANTIDADE_CAIXA = 1, CODIGO_SITUACAO_TRIBUTARIA = '000', SITUACAO_TRIBUTARIA_IPI = '03', "
         "SITUACAO_TRIBUTARIA_PIS = '73', CODIGO_BASE_CREDITO = 1, CODIGO_TIPO_CREDITO = 101 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9175");
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET QUANTIDADE_UND = NULL WHERE SEQUENCIAL_ITEM_ENTRADA = 91752");
    // What the grid shows while the message is on screen.
    struct OlhaAGrade : ui::testing::ScriptedDialogs {
        std::function<void()> aoMostrar;
        ui::DialogAnswer Ask(const ui::DialogRequest& pedido) override
        {
            if (pedido.text.contains(QStringLiteral("Quantidade de estoque deve ser maior que ZERO!")) && aoMostrar)
                aoMostrar();
            return ScriptedDialogs::Ask(pedido);
        }
    } mensagens;
    mensagens.Expect(QStringLiteral("Quantidade de estoque deve ser maior que ZERO!"));
    Altera(9175, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::DBGrid& grade = *f.grdItens;
        bool viu = false;
        mensagens.aoMostrar = [&] {
            viu = true;
            ui::testing::Screenshot(&f, QStringLiteral("fechamento_item_recusado"));
            // A list whose dataset has its controls disabled paints nothing behind the message.
            EXPECT_FALSE(f.Q_Item_Entrada->ControlsDisabled());
            ASSERT_EQ(grade.RowCount(), 2);
            for (int linha = 0; linha < 2; ++linha)
                EXPECT_EQ(grade.CellText(linha, QStringLiteral("VALOR_TOTAL")), QStringLiteral("100,00")) << linha;
            EXPECT_EQ(f.Q_Item_Entrada->FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsInteger(), 91752)
                << "the current row is the item at fault";
            EXPECT_EQ(grade.currentIndex().row(), 1);
        };
        FechaListaDivergencias(f);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_TRUE(viu);
        ASSERT_EQ(grade.RowCount(), 2) << "the items are listed after the message too";
        EXPECT_EQ(f.Q_Item_Entrada->FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsInteger(), 91752);
        EXPECT_EQ(grade.currentIndex().row(), 1);
        mensagens.aoMostrar = nullptr;
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(FechamentoTest, AnInvoiceDiscountIsSpreadOverTheItemsWithTheRoundingOnTheLargest)
{
    InsereNota(9190, "A", 300);
    for (int item : {91901, 91902, 91903})
        InsereItem(9190, item, 100);
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 0, CODIGO_TIPO_TRIBUTACAO = 1 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9190");
    Altera(9190, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.MainTable->FieldByName(u"DESCONTOS").SetValue(10);
        f.TotaisExit(f.DBEdit8);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_TOTAL").AsFloat(), 290);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Scalar("SELECT SUM(DESCONTO_NOTA) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9190")
                         .toDouble(),
                     10);
    EXPECT_DOUBLE_EQ(Scalar("SELECT DESCONTO_NOTA FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 91901")
                         .toDouble(),
                     3.34)
        << "the first of the largest items takes the cent";
    EXPECT_DOUBLE_EQ(Scalar("SELECT DESCONTOS FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9190").toDouble(),
                     10);
    // The ICMS base follows the discount, and so do the generated tax lines.
    EXPECT_NEAR(Scalar("SELECT SUM(BASE_CALCULO) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9190 "
                       "AND ORIGEM = 'A' AND CODIGO_TIPO_IMPOSTO = 1").toDouble(),
                Scalar("SELECT SUM(BASE_CALCULO_ICMS) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9190")
                    .toDouble(),
                1e-9);
    EXPECT_LT(Scalar("SELECT SUM(BASE_CALCULO_ICMS) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9190")
                  .toDouble(),
              300);
}

// The cost split of an item against its amount, to the cent: a difference is
// a warning and the post goes on; adding payables is refused.
TEST_F(FechamentoTest, TheItemCostSplitIsComparedToTheCent)
{
    InsereNota(9180, "A", 100);
    InsereItem(9180, 91801, 100);
    InsereItem(9180, 91802, 0);
    struct Caso {
        const char* nome;
        int item;
        std::vector<double> rateio;
        bool avisa;
    };
    const std::vector<Caso> casos = {
        {"split equal to the amount", 91801, {60, 40}, false},
        {"split in thirds", 91801, {33.33, 33.33, 33.34}, false},
        {"split a cent short", 91801, {60, 39.99}, true},
        {"no value and no split", 91802, {}, false},
        {"no value and a split of nothing", 91802, {0}, false},
        {"no value and a split of something", 91802, {10}, true},
    };
    Altera(9180, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ItensNotaEntrada itens;
        itens.Abre(9180);
        AbaItensNota aba(f, itens);
        int id = 91800;
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.nome);
            Exec("DELETE FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9180");
            for (double valor : caso.rateio)
                Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                                    "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) "
                                    "VALUES (:RATEIO, :ITEM, 9180, 10, :VALOR)"),
                     ne::test::Valores({{"RATEIO", ++id}, {"ITEM", caso.item}, {"VALOR", valor}}));
            ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), double(caso.item)));
            if (caso.avisa)
                dialogs.Expect(QStringLiteral("O total do rateio custo ( "));
            EXPECT_TRUE(aba.VerificaRateioItem());
            EXPECT_EQ(dialogs.Pending(), 0);
        }
        // Payables wait until every item the category distributes agrees to
        // the cent; the item of no value and no split agrees.
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        for (const auto& [resto, recusa] : {std::pair{39.99, true}, std::pair{40.0, false}}) {
            SCOPED_TRACE(resto);
            Exec("DELETE FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9180");
            for (double valor : {60.0, resto})
                Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                                    "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) "
                                    "VALUES (:RATEIO, 91801, 9180, 10, :VALOR)"),
                     ne::test::Valores({{"RATEIO", ++id}, {"VALOR", valor}}));
            if (recusa) {
                dialogs.Expect(QStringLiteral("Existem os itens (2001) com divergência de rateio de custo."));
                EXPECT_THROW(aba.VerificaDivergenciaRateioItens(), EAbort);
            } else {
                EXPECT_NO_THROW(aba.VerificaDivergenciaRateioItens());
            }
            EXPECT_EQ(dialogs.Pending(), 0);
        }
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The checks before an item is posted, on the row as the item form leaves
// it: each case changes a valid item (of a company outside Brazil unless it
// says 55, so the fiscal codes stay out of the way) and meets the first
// refusal in the order, or passes with the row completed.
TEST_F(FechamentoTest, ItemChecksRefuseInTheirOrderAndCompleteTheRow)
{
    InsereNota(9200, "A", 100);
    InsereItem(9200, 92001, 100);
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char16_t*, QVariant>> item;
        const char* categoria;  // SET clause of category 1 for the case
        int pais;
        const char* mensagem;   // the refusal's start; none: it passes
        bool quantidadeDigitada = false;  // the stock quantity is typed by hand
        const char* embarque = "B";       // how the returned order item was shipped
    };
    // A return of the invoice whose order item the case ships one way or the other.
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, "
         "SEQUENCIAL_PEDIDO) VALUES (9200, 9200, 9200)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO) "
         "VALUES (9200, 9200)");
    Exec("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) "
         "VALUES (9200, 9200, 9200, 'B')");
    const QVariant bemAgregado = Scalar("SELECT ID_BEM FROM VORNA_FIS.BEM WHERE CODIGO_BEM = 101");
    // The company's warehouse 1 no longer takes the material; its warehouse 9 never stocked it.
    Exec("UPDATE VORNA_MAT.ESTOQUE SET ATIVO = '0' WHERE CODIGO_MATERIAL = 2001 AND CODIGO_ALMOXARIFADO = 1");
    Exec("INSERT INTO VORNA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (9, 'INSUMOS', 1)");
    const std::vector<Caso> casos = {
        {"a valid item", {}, nullptr, 1058, nullptr},
        {"no stock quantity", {{u"QUANTIDADE_UND", 0}}, nullptr, 1058, "Quantidade de estoque deve ser maior que ZERO!"},
        {"no stock quantity on a complement", {{u"QUANTIDADE_UND", 0}}, "NOTA_COMPLEMENTO = 1", 1058, nullptr},
        {"deferral above 100%", {{u"ICMS_DIFERIDO", 100.01}}, nullptr, 55,
         "Atenção! O Porcentagem de ICMS Diferido não pode ser maior 100%"},
        {"negative deferral", {{u"ICMS_DIFERIDO", -0.01}}, nullptr, 55,
         "Atenção! O Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%"},
        {"deferral outside Brazil is not checked", {{u"ICMS_DIFERIDO", 100.01}}, nullptr, 1058, nullptr},
        {"clearance state EX", {{u"UF_DESEMBARACO", QStringLiteral("EX")}}, nullptr, 1058,
         "UF do desembaraço deve ser diferente de EX!"},
        {"negative unit cost", {{u"VALOR_UNITARIO", -1}}, nullptr, 1058, "O Custo Médio Unitário não pode ficar negativo!"},
        {"ST code without its base", {{u"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("010")}}, nullptr, 1058,
         "Informe Base Calculo ICMS ST "},
        {"ST value without its format", {{u"VALOR_ICMS_ST", 5}}, nullptr, 1058,
         "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST"},
        {"CIAP of 47 parcels at its original value",
         {{u"GERAR_CIAP_BEM", 1}, {u"NUMERO_PARCELA_CIAP_BEM", 47}, {u"VALOR_BASE_CIAP_BEM", 100},
          {u"VALOR_ORIGINAL_CIAP_BEM", 100}},
         "CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'T'", 1058,
         "O Valor Original do CIAP tem que ser maior que o Valor Base do Ciap"},
        {"CIAP of 48 parcels at its original value",
         {{u"GERAR_CIAP_BEM", 1}, {u"NUMERO_PARCELA_CIAP_BEM", 48}, {u"VALOR_BASE_CIAP_BEM", 100},
          {u"VALOR_ORIGINAL_CIAP_BEM", 100}},
         "CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'T'", 1058, nullptr},
        {"book remark without the supplier's ICMS", {{u"IMPRIME_OBS_LIVROS", 1}}, nullptr, 1058,
         "Após marcar a opção \"Imprime na OBS. dos Livros\""},
        {"no boxes", {{u"QUANTIDADE_CAIXA", 0}}, "UTILIZA_QUANTIDADE_CAIXA = 1", 1058,
         "A quantidade de \"Quantidade Caixas / Peças\" deve ser maior que zero!"},
        {"no boxes with the stock quantity typed", {{u"QUANTIDADE_CAIXA", 0}}, "UTILIZA_QUANTIDADE_CAIXA = 1", 1058,
         nullptr, true},
        {"no boxes typed back from an order shipped box by box", {{u"QUANTIDADE_CAIXA", 0}},
         "UTILIZA_QUANTIDADE_CAIXA = 1", 1058, "A quantidade de \"Quantidade Caixas / Peças\" deve ser maior que zero!",
         true, "L"},
        {"an aggregate asset", {{u"CODIGO_AGREGADO", QStringLiteral("101")}}, nullptr, 1058, nullptr},
        {"an aggregate asset taken off", {{u"ID_AGREGADO", 7}}, nullptr, 1058, nullptr},
        {"own import needs no intermediary", {{u"IMPORT_TIPO_INTERMEDIADOR", 1}}, nullptr, 1058, nullptr},
        {"intermediated import without the intermediary", {{u"IMPORT_TIPO_INTERMEDIADOR", 3}}, nullptr, 1058,
         "Campo Intermediador não informado."},
        {"no remittance", {}, "REALIZAR_APONTAMENTO_RET_REM = 1", 1058, "Operação não permitida! A Categoria Nota Entrada"},
        {"unknown ICMS code", {{u"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("999")}}, nullptr, 1058,
         "Código Situação Tributária ICMS inválido!"},
        {"reduced base without its rate", {{u"CODIGO_SITUACAO_TRIBUTARIA", QStringLiteral("020")}}, nullptr, 1058,
         "Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo"},
        {"a warehouse of the other company", {{u"CODIGO_ALMOXARIFADO", 3}}, nullptr, 1058,
         "ATENÇÃO: O almoxarifado 3 não pertence a empresa 1, ou não pertence ao material 2001! Por favor, verifique! "},
        {"a warehouse that does not stock the material", {{u"CODIGO_ALMOXARIFADO", 9}}, nullptr, 1058,
         "ATENÇÃO: O almoxarifado 9 não pertence a empresa 1, ou não pertence ao material 2001!"},
        {"a warehouse deactivated for the material", {{u"CODIGO_ALMOXARIFADO", 1}}, nullptr, 1058,
         "Operação não permitida! Almoxarifado 1 desativado para o Material 2001! Verifique o cadastro de Materiais!"},
    };
    Altera(9200, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ItensNotaEntrada itens;
        itens.Abre(9200);
        AbaItensNota aba(f, itens);
        data::Query& item = *itens.Q_Item_Entrada;
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.nome);
            Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 0, CONTROLE_PATRIMONIAL = 0, "
                 "UTILIZA_QUANTIDADE_CAIXA = 0, REALIZAR_APONTAMENTO_RET_REM = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
            if (caso.categoria)
                Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET %1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1")
                         .arg(QString::fromUtf8(caso.categoria)));
            if (f.MainTable->State() == data::dsBrowse)
                f.MainTable->Edit();
            f.MainTable->FieldByName(u"CODIGO_PAIS").SetValue(caso.pais);
            f.Estado.vInformarQtdeAuxMovEstoque = caso.quantidadeDigitada ? 1 : 0;
            Exec(QStringLiteral("UPDATE VORNA_VEN.ITEM_PEDIDO SET MODO_EMBARQUE = :EMBARQUE WHERE SEQUENCIAL_PEDIDO = 9200"),
                 ne::test::Valores({{"EMBARQUE", QString::fromLatin1(caso.embarque)}}));
            item.First();
            item.Edit();
            item.FieldByName(u"QUANTIDADE_UND").SetValue(10);
            item.FieldByName(u"UNIDADE_ENTRADA").SetValue(QStringLiteral("UN"));
            item.FieldByName(u"QUANTIDADE_CAIXA").SetValue(1);
            item.FieldByName(u"SITUACAO_TRIBUTARIA_PIS").SetValue(QStringLiteral("50"));
            for (const auto& [coluna, valor] : caso.item)
                item.FieldByName(coluna).SetValue(valor);
            if (caso.mensagem) {
                dialogs.Expect(QString::fromUtf8(caso.mensagem));
                EXPECT_THROW(aba.VerificaItem(item), EAbort);
            } else {
                EXPECT_NO_THROW(aba.VerificaItem(item));
                EXPECT_EQ(item.FieldByName(u"UTILIZACAO").AsString(), QStringLiteral("C"));
                EXPECT_DOUBLE_EQ(item.FieldByName(u"QUANTIDADE").AsFloat(), item.FieldByName(u"QUANTIDADE_UND").AsFloat())
                    << "in the material's own unit";
                EXPECT_EQ(item.FieldByName(u"SITUACAO_TRIBUTARIA_COFINS").AsString(), QStringLiteral("50"));
                EXPECT_EQ(item.FieldByName(u"NOME_ALMOXARIFADO").AsString(), QStringLiteral("EMBALAGENS"));
                // The aggregate asset follows its code.
                EXPECT_EQ(item.FieldByName(u"ID_AGREGADO").IsNull(), item.FieldByName(u"CODIGO_AGREGADO").IsNull());
                EXPECT_EQ(item.FieldByName(u"ID_AGREGADO").AsInteger(),
                          item.FieldByName(u"CODIGO_AGREGADO").IsNull() ? 0 : bemAgregado.toInt());
            }
            EXPECT_EQ(dialogs.Pending(), 0);
            if (QString::fromUtf8(caso.nome).startsWith(u"CIAP of 47")) {
                EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 0) << "the original value is cleared";
            }
            item.Cancel();
        }
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Deleting the last items takes what hangs on them and the invoice's DIFAL
// payables, in one unit; a question answered No deletes nothing.
TEST_F(FechamentoTest, DeletingItemsTakesTheirDependentRowsAndTheLastTakesTheDifalPayables)
{
    InsereNota(9210, "A", 300);
    InsereItem(9210, 92101, 100);
    InsereItem(9210, 92102, 200);
    const auto dependentes = {
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA, NUMERO_ADICAO) "
        "VALUES (%1, %1, 1)",
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA) VALUES (%1, %1)",
        "INSERT INTO VORNA_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE) VALUES (%1, %1, 1)",
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, NUMERO_PARCELA, "
        "VALOR) VALUES (%1, %1, 1, 2)",
        "INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, "
        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) VALUES (%1, %1, 9210, 10, 100)",
        "INSERT INTO VORNA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE, ETIQUETA_IMPRESSA) "
        "VALUES (%1, %1, 1, 1)",
    };
    for (int item : {92101, 92102})
        for (const char* sql : dependentes)
            ExecComChave(sql, item);
    Exec("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_CONTA_CORRENTE_ESTOQUE_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, TIPO, QUANTIDADE) VALUES (9210, 9210, 2001, 'E', 1)");
    // A DIFAL tax line typed by hand and its payable, beside a payable of the invoice itself.
    Exec("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET GERAR_TITULO_PAGAR_DIFAL = 1 WHERE CODIGO_EMPRESA = 1");
    Exec("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, DIFERENCIAL_ALIQUOTA, ORIGEM) VALUES (92100, 9210, 1, 4, 6, 'M')");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR_TITULO, "
         "SEQUENCIAL_NOTA_ENTRADA, ORIGEM, SEQUENCIAL_TRIBUTACAO_ENTRADA) VALUES (92100, 1, 'DIFAL', 12, 9210, 'M', 92100)");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR_TITULO, "
         "SEQUENCIAL_NOTA_ENTRADA, ORIGEM) VALUES (92101, 1, 'NF', 300, 9210, 'M')");
    const auto contagem = [this] {
        QStringList n;
        for (const char* sql :
             {"SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9210",
              "SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_ADICAO WHERE SEQUENCIAL_ITEM_ENTRADA IN (92101, 92102)",
              "SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA IN (92101, 92102)",
              "SELECT COUNT(*) FROM VORNA_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA IN (92101, 92102)",
              "SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA IN (92101, 92102)",
              "SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA IN (92101, 92102)",
              "SELECT COUNT(*) FROM VORNA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA IN (92101, 92102)",
              "SELECT COUNT(*) FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE WHERE SEQUENCIAL_NOTA_ENTRADA = 9210",
              "SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 9210"})
            n << QString::number(Scalar(QString::fromUtf8(sql)).toInt());
        return n.join(u' ');
    };
    ASSERT_EQ(contagem(), QStringLiteral("2 2 2 2 2 2 2 1 2"));

    const QString pergunta = QStringLiteral("Deseja excluir todos os registros selecionados?");
    const QString etiquetas = QStringLiteral("Atenção!Existem etiquetas impressas para o lote de validade!");
    // The second item's question answered No: nothing goes, the first's included.
    dialogs.Expect(pergunta, ui::mrYes);
    dialogs.Expect(etiquetas, ui::mrYes);
    dialogs.Expect(QStringLiteral("Atenção! Este item possui ajuste de recepção física"), ui::mrYes);
    dialogs.Expect(etiquetas, ui::mrNo);
    Altera(9210, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.MarcaTodosItens(1);
        ClickButton(&f, QStringLiteral("b_exclui_item"));
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 2);
    });
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(contagem(), QStringLiteral("2 2 2 2 2 2 2 1 2"));

    // Both items are of the material the adjustment is of: each asks.
    const auto excluiTodos = [&](int restantes) {
        dialogs.Expect(pergunta, ui::mrYes);
        for (int item = 0; item < 2; ++item) {
            dialogs.Expect(etiquetas, ui::mrYes);
            dialogs.Expect(QStringLiteral("Atenção! Este item possui ajuste de recepção física"), ui::mrYes);
        }
        Altera(9210, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.MarcaTodosItens(1);
            ClickButton(&f, QStringLiteral("b_exclui_item"));
            EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), restantes);
        });
    };
    // A tax line on the key the regeneration for the item left takes next
    // makes the deletion of the other fail at its end: its dependent rows
    // come back with it.
    const int proxima = Scalar("SELECT VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL FROM DUAL").toInt() + 1;
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_TIPO_IMPOSTO, ORIGEM) VALUES (:LINHA, 9999, 9, 'M')"),
         ne::test::Valores({{"LINHA", proxima}}));
    dialogs.Expect(pergunta, ui::mrYes);
    dialogs.Expect(etiquetas, ui::mrYes);
    dialogs.Expect(QStringLiteral("Atenção! Este item possui ajuste de recepção física"), ui::mrYes);
    Altera(9210, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.Q_Item_Entrada->First();
        f.Q_Item_Entrada->Edit();
        f.Q_Item_Entrada->FieldByName(u"SELECIONADO").SetValue(1);
        f.Q_Item_Entrada->Post();
        ClickButton(&f, QStringLiteral("b_exclui_item"));
        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 2);
    });
    ASSERT_EQ(erros.size(), 1) << "the failure is reported";
    EXPECT_EQ(contagem(), QStringLiteral("2 2 2 2 2 2 2 1 2"));
    erros.clear();
    Exec(QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :LINHA"),
         ne::test::Valores({{"LINHA", proxima}}));

    excluiTodos(0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(contagem(), QStringLiteral("0 0 0 0 0 0 0 0 1")) << "the invoice's own payable stays";
}

// The close's own refusals beyond the validation: the divergence console's
// pending occurrences and unapproved complements, a return that lost weight
// beyond the limit, a finished inventory after the entry date; each leaves
// the invoice open and every row as it was.
TEST_F(FechamentoTest, TheCloseIsRefusedByTheConsoleTheReturnWeightAndAFinishedInventory)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> preparo;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"a console occurrence still waiting",
         {"UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
          "CODIGO_DIVERGENCIA, TIPO, SITUACAO, DESCRICAO) VALUES (%1, %1, 'PESO_RECEPCAO', 'A', 'R', 'peso')",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORRENCIA (ID_NOTA_ENTRADA_OCORRENCIA, SEQUENCIAL_NOTA_ENTRADA, SITUACAO) "
          "VALUES (%1, %1, 'R')",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
          "ID_NOTA_ENTRADA_OCORRENCIA, ID_OCORRENCIAS_COMPRAS, SITUACAO) VALUES (%1, %1, %1, 1, 'N')"},
         "Operação não Permitida!\rFalta a finalização da ocorrência Resolvida pelo Console de Divergência de "
         "Compras:\rOcorrência %1 - ACEITAR E SOLICITAR NF COMPLEMENTO"},
        {"a complement of an invoice whose console occurrence is not approved",
         {"UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1",
          "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, "
          "SERIE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, SENHA, ORIGEM) VALUES (%1 + 100, 102, 1, 77%1, '1', 'F', 1, 1, 'M')",
          "UPDATE VORNA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 77%1, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = %1",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
          "CODIGO_DIVERGENCIA, TIPO, SITUACAO, DESCRICAO) VALUES (%1, %1 + 100, 'PESO_RECEPCAO', 'A', 'R', 'peso')",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
          "ID_OCORRENCIAS_COMPRAS, SITUACAO) VALUES (%1, %1, 1, 'N')"},
         "Operação não Permitida!\rEmpresas que utilizam o Console de Divergências de Compras de Suprimentos"},
        {"a return that lost weight beyond the limit",
         {"UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITAR_BOLETIM_OCORRENCIA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1",
          "UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET LIMITE_QUEBRA_PESO = 1 WHERE CODIGO_EMPRESA = 1",
          "INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, "
          "GERA_RECEPCAO_FISICA, CODIGO_MOTIVO_DEVOLUCAO_VENDA) VALUES (%1, %1, 0, 2)",
          "UPDATE VORNA_MAT.ITEM_ENTRADA SET UNIDADE_ENTRADA = 'KG', QUANTIDADE = 100 WHERE SEQUENCIAL_NOTA_ENTRADA = %1",
          "INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA) VALUES (%1, 1)",
          "INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO_ITEM (ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, QUANTIDADE, PESO) "
          "VALUES (%1, 2001, 0, 95)",
          "UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = %1 WHERE SEQUENCIAL_NOTA_ENTRADA = %1"},
         "Existe divergência, por favor verificar na aba conferência, detalhes da recepção física (Diferença)!"},
        {"a finished inventory after the entry",
         {"UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'N' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1",
          "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (%1, 2001)",
          "INSERT INTO VORNA_PCP.INVENTARIO (ID_INVENTARIO, CODIGO_ALMOXARIFADO, SITUACAO, DATA_BASE_ESTOQUE) "
          "VALUES (%1, 2, 2, TRUNC(SYSDATE))",
          "INSERT INTO VORNA_PCP.INVENTARIO_PRODUTO (ID_INVENTARIO, SEQUENCIAL_PRODUTO) VALUES (%1, %1)"},
         "Atenção! Não é possível Fechar a Nota pois existe o Inventário %1 finalizado com data posterior a data de "
         "Entrada da Nota."},
    };
    int chave = 9220;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++chave;
        InsereNota(chave, "A", 100);
        InsereItem(chave, chave * 10, 100);
        for (const char* sql : caso.preparo)
            ExecComChave(sql, chave);
        const QStringList antes = Linhas(chave);
        dialogs.Expect(QString::fromUtf8(caso.mensagem).replace(QStringLiteral("%1"), QString::number(chave)));
        Altera(chave, [](TF_Nota_Entrada_Detalhe_Novo& f) { ClickButton(&f, QStringLiteral("b_conferir_nota")); });
        EXPECT_EQ(dialogs.Pending(), 0);
        EXPECT_EQ(Linhas(chave).join(u'\n').toStdString(), antes.join(u'\n').toStdString());
        Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 0 WHERE CODIGO_EMPRESA = 1");
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 0, SOLICITAR_BOLETIM_OCORRENCIA = 0, "
             "ATUALIZA_ESTOQUE_ENTRADA = 'S' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A complement invoice with the console settles its origin's approved
// occurrences when it closes, and the return batches end with the close and
// take up again with the reopen.
TEST_F(FechamentoTest, TheCloseLinksTheComplementAndStampsTheReturnBatches)
{
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    InsereNota(9230, "A", 100);
    InsereItem(9230, 92301, 100);
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, "
         "SERIE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, SENHA, ORIGEM) VALUES (9231, 102, 1, 779231, '1', 'F', 1, 1, 'M')");
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 779231, SERIE_COMPLEMENTO = '1' "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9230");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_DIVERGENCIA, TIPO, SITUACAO, DESCRICAO) VALUES (9231, 9231, 'PESO_RECEPCAO', 'A', 'R', 'peso')");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
         "ID_OCORRENCIAS_COMPRAS, SITUACAO, DATA_APROVACAO) VALUES (9231, 9231, 1, 'A', SYSDATE)");
    // A return batch whose order left on an exit invoice.
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, "
         "SEQUENCIAL_PEDIDO) VALUES (9230, 9230, 9230)");
    Exec("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) "
         "VALUES (9230, 1, 9230, 9230)");
    Exec("INSERT INTO VORNA_VEN.LOTE_DEVOLUCAO (ID_LOTE_DEVOLUCAO, ID_BOLETIM_OCORRENCIA_DEV) VALUES (9230, 9230)");

    Altera(9230, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("F"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar("SELECT SEQUENCIAL_NOTA_VINCULADA FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM "
                     "WHERE ID_NOTA_ENTRADA_OCORR_ITEM = 9231").toInt(),
              9230);
    EXPECT_FALSE(Scalar("SELECT DATA_FIM_PROCESSO FROM VORNA_VEN.LOTE_DEVOLUCAO WHERE ID_LOTE_DEVOLUCAO = 9230").isNull());

    Altera(9230, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("A"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(Scalar("SELECT DATA_FIM_PROCESSO FROM VORNA_VEN.LOTE_DEVOLUCAO WHERE ID_LOTE_DEVOLUCAO = 9230").isNull());
}

// The inventory rule's dates, by the company's choice of the base date or
// the end of the count.
TEST_F(FechamentoTest, AFinishedInventoryBarsEntriesBeforeItsDate)
{
    InsereNota(9240, "A", 100);
    InsereItem(9240, 92401, 100);
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'N' WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL) VALUES (9240, 2001)");
    Exec("INSERT INTO VORNA_PCP.INVENTARIO_PRODUTO (ID_INVENTARIO, SEQUENCIAL_PRODUTO) VALUES (9240, 9240)");
    struct Caso {
        const char* nome;
        int baseDeInventario;      // UTILIZA_DATA_BASE_INVENTARIO of company 1
        const char* inventario;    // SITUACAO, DATA_BASE_ESTOQUE, DATA_FIM_CONTAGEM; the entry is 2 days ago
        bool fecharBarrado, reabrirBarrado;
    };
    const std::vector<Caso> casos = {
        {"base date after the entry", 1, "2, TRUNC(SYSDATE), NULL", true, true},
        {"base date on the entry day", 1, "2, TRUNC(SYSDATE) - 2, NULL", false, true},
        {"base date before the entry", 1, "2, TRUNC(SYSDATE) - 5, NULL", false, false},
        {"count ended after the entry", 0, "2, NULL, TRUNC(SYSDATE)", true, true},
        {"count ended before the entry", 0, "2, NULL, TRUNC(SYSDATE) - 5", false, false},
        {"inventory not finished", 1, "1, TRUNC(SYSDATE), NULL", false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec(QStringLiteral("UPDATE VORNA_PCP.PARAMETROS SET UTILIZA_DATA_BASE_INVENTARIO = :BASE WHERE CODIGO_EMPRESA = 1"),
             ne::test::Valores({{"BASE", caso.baseDeInventario}}));
        Exec("DELETE FROM VORNA_PCP.INVENTARIO WHERE ID_INVENTARIO = 9240");
        Exec(QStringLiteral("INSERT INTO VORNA_PCP.INVENTARIO (ID_INVENTARIO, CODIGO_ALMOXARIFADO, SITUACAO, "
                            "DATA_BASE_ESTOQUE, DATA_FIM_CONTAGEM) VALUES (9240, 2, %1)")
                 .arg(QString::fromUtf8(caso.inventario)));
        for (const auto& [verbo, barrado] : {std::pair{"Fechar", caso.fecharBarrado}, {"Reabrir", caso.reabrirBarrado}}) {
            if (barrado)
                dialogs.Expect(QStringLiteral("Atenção! Não é possível %1 a Nota pois existe o Inventário 9240")
                                   .arg(QString::fromLatin1(verbo)));
            EXPECT_EQ(VerificaInventarioFinalizado(9240, QString::fromLatin1(verbo)), barrado) << verbo;
            EXPECT_EQ(dialogs.Pending(), 0);
        }
    }
    EXPECT_FALSE(VerificaInventarioFinalizado(9240, QStringLiteral("Outro")));
}

// The payment protocol: one block per payable of the invoice by due date,
// the payee's bank only where the supplier has one; none without payables.
TEST_F(FechamentoTest, ThePaymentProtocolPrintsEachPayableOfTheInvoice)
{
    InsereNota(9250, "F", 300);
    InsereItem(9250, 92501, 300);
    dialogs.Expect(QStringLiteral("Não existe Protocolo a ser impresso!"));
    ImprimeProtocoloPagamento(9250);
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(MontaProtocoloPagamento(9250, 1058).relatorio, nullptr);

    Exec("UPDATE VORNA_MAT.FORNECEDOR SET CODIGO_BANCO = 341, CODIGO_AGENCIA = 1234, DIGITO_AGENCIA = '5', "
         "CONTA_CORRENTE_FORNECEDOR = 98765, DIGITO_CONTA_CORRENTE = '0' WHERE CODIGO_FORNECEDOR = 102");
    for (const auto& [titulo, dias, origem] : {std::tuple{92501, 40, "M"}, {92502, 10, "M"}, {92503, 20, "A"}})
        Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                            "VALOR_TITULO, DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA, ORIGEM, NUMERO_TITULO_BANCO) "
                            "VALUES (:TITULO, 1, :NUMERO, 150, TRUNC(SYSDATE) + :DIAS, 9250, :ORIGEM, :BANCO)"),
             ne::test::Valores({{"TITULO", titulo},
                                {"NUMERO", QStringLiteral("T%1").arg(titulo)},
                                {"DIAS", dias},
                                {"ORIGEM", QString::fromLatin1(origem)},
                                {"BANCO", QStringLiteral("2379%1").arg(titulo)}}));
    ProtocoloPagamento protocolo = MontaProtocoloPagamento(9250, 1058);
    ASSERT_NE(protocolo.relatorio, nullptr);
    const QString pdf = report::test::OutputPath(QStringLiteral("protocolo_pagamento.pdf"));
    report::test::RenderPdf(*protocolo.relatorio, pdf);
    report::test::SaveFirstPagePng(pdf);
    const QString texto = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(u"Protocolo de Pagamento")) << texto.toStdString();
    const qsizetype primeiro = texto.indexOf(u"92502"), segundo = texto.indexOf(u"92501");
    EXPECT_GE(primeiro, 0) << texto.toStdString();
    EXPECT_GT(segundo, primeiro) << "by due date";
    EXPECT_FALSE(texto.contains(u"92503")) << "an advance is not paid through the protocol";
    EXPECT_TRUE(texto.contains(u"341 - ITAU UNIBANCO")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Autorização") && texto.contains(u"Conferência") && texto.contains(u"Recepção"));
    EXPECT_FALSE(texto.contains(u"Vendedor:")) << "no seller named, no seller line";
}

// The checking tab compares the invoice with its physical reception per
// material: received and adjusted against invoiced, a missing weight in red.
TEST_F(FechamentoTest, TheCheckingTabComparesTheInvoiceWithItsReception)
{
    InsereNota(9260, "A", 100);
    InsereItem(9260, 92601, 100);
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET UNIDADE_ENTRADA = 'KG', QUANTIDADE = 100, QUANTIDADE_CAIXA = 10 "
         "WHERE SEQUENCIAL_ITEM_ENTRADA = 92601");
    Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA) VALUES (9260, 1)");
    Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO_ITEM (ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, QUANTIDADE, PESO) "
         "VALUES (9260, 2001, 10, 97)");
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = 9260 WHERE SEQUENCIAL_NOTA_ENTRADA = 9260");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_RECEPCAO_FISICA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Exec("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_CONTA_CORRENTE_ESTOQUE_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_MATERIAL, TIPO, QUANTIDADE, PESO) VALUES (9260, 9260, 2001, 'S', 0, 1)");
    // The product is shipped as its components: they are compared under it.
    Exec("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, ROMANEIO_COMPOSICAO) VALUES (9260, 2001, 1)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA_COMPOSTO (ID_ITEM_ENTRADA_COMPOSTO, SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE) VALUES (9260, 92601, 2002, 4)");
    Exec("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO_ITEM (ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL, QUANTIDADE, PESO) "
         "VALUES (9260, 2002, 3, 0)");
    Altera(9260, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        data::Query& linhas = *f.Conferencia->Q_DivergenciaRecepcaoFisica;
        ASSERT_TRUE(linhas.Active());
        EXPECT_TRUE(f.grpRecepcaoFisica->Visible());
        ASSERT_EQ(linhas.RecordCount(), 1);
        EXPECT_EQ(linhas.FieldByName(u"PRODUTO").AsString(), QStringLiteral("2001 - CAIXA DE PAPELÃO 60X40"));
        EXPECT_DOUBLE_EQ(linhas.FieldByName(u"QTDE_NOTA").AsFloat(), 10);
        EXPECT_DOUBLE_EQ(linhas.FieldByName(u"PESO_NOTA").AsFloat(), 100);
        EXPECT_DOUBLE_EQ(linhas.FieldByName(u"PESO_RECEPCAO").AsFloat(), 97);
        EXPECT_DOUBLE_EQ(linhas.FieldByName(u"AJUSTE_SAIDA").AsFloat(), 1);
        EXPECT_DOUBLE_EQ(linhas.FieldByName(u"DIFERENCA_QTDE").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(linhas.FieldByName(u"DIFERENCA_PESO").AsFloat(), -2);
        ui::DBGrid& grade = *f.Conferencia->grd_RecepcaoFisica;
        ui::GridCellStyle estilo;
        grade.OnDrawColumnCell(0, *grade.Column(QStringLiteral("DIFERENCA_PESO")), false, estilo);
        EXPECT_EQ(estilo.text, QColor(Qt::red));
        EXPECT_TRUE(estilo.bold);
        EXPECT_FALSE(estilo.strikeOut);
        ui::testing::Screenshot(&f, QStringLiteral("conferencia_recepcao_fisica"));
        EXPECT_TRUE(grade.Column(QStringLiteral("QTDE_NOTA"))->Visible());
        EXPECT_EQ(grade.Column(QStringLiteral("PESO_NOTA"))->Caption(), QStringLiteral("Kg"));
        // Without occurrence bulletins: complements and returns, the tolerance beside the product.
        EXPECT_TRUE(grade.Header()->BandRect(QStringLiteral("bndNfSaida")).isEmpty());
        EXPECT_FALSE(grade.Header()->BandRect(QStringLiteral("bndNfComplemento")).isEmpty());
        EXPECT_FALSE(grade.Header()->BandRect(QStringLiteral("bndNfDevolucao")).isEmpty());
        EXPECT_EQ(grade.Column(QStringLiteral("TOLERANCIA"))->Band(), QStringLiteral("bndProduto"));
        EXPECT_EQ(grade.Column(QStringLiteral("PRODUTO"))->Width(), f.Estado.v_larguracoluna);
        // How to resolve the product's divergence shows beside the grid.
        EXPECT_EQ(f.Conferencia->memoComoResolver->parentWidget()->parentWidget(), f.grpRecepcaoFisica);
        EXPECT_EQ(f.Conferencia->memoComoResolver->DataField(), QStringLiteral("COMO_RESOLVER"));
        EXPECT_FALSE(f.Conferencia->grd_RecepcaoFisicaDet->isHidden());
        data::Query& componentes = *f.Conferencia->Q_DivergenciaRecepcaoFisicaDet;
        ASSERT_EQ(componentes.RecordCount(), 1);
        EXPECT_EQ(componentes.FieldByName(u"CODIGO_MATERIAL").AsInteger(), 2002);
        EXPECT_DOUBLE_EQ(componentes.FieldByName(u"QTDE_NOTA").AsFloat(), 4);
        EXPECT_DOUBLE_EQ(componentes.FieldByName(u"QTDE_RECEPCAO").AsFloat(), 3);
    });
    // A category that receives materials compares quantities, not pieces.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_RECEPCAO_FISICA = 0, POSSUI_RECEPCAO_MATERIAL = 1 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Altera(9260, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        ui::DBGrid& grade = *f.Conferencia->grd_RecepcaoFisica;
        EXPECT_TRUE(f.grpRecepcaoFisica->Visible());
        EXPECT_FALSE(grade.Column(QStringLiteral("QTDE_NOTA"))->Visible());
        EXPECT_FALSE(grade.Column(QStringLiteral("DIFERENCA_QTDE"))->Visible());
        EXPECT_EQ(grade.Column(QStringLiteral("PESO_NOTA"))->Caption(), QStringLiteral("Quantidade"));
        ui::testing::Screenshot(&f, QStringLiteral("conferencia_recepcao_material"));
    });
    // With occurrence bulletins the reception is compared with their exit
    // invoices, without tolerance: its room goes to the product's name.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_RECEPCAO_MATERIAL = 0, SOLICITAR_BOLETIM_OCORRENCIA = 1 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Altera(9260, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        ui::DBGrid& grade = *f.Conferencia->grd_RecepcaoFisica;
        ui::GridHeader& cabecalho = *grade.Header();
        EXPECT_FALSE(cabecalho.BandRect(QStringLiteral("bndNfSaida")).isEmpty());
        EXPECT_EQ(grade.Column(QStringLiteral("PESO_NOTA"))->Caption(), QStringLiteral("Kg"));
        EXPECT_TRUE(cabecalho.BandRect(QStringLiteral("bndNfComplemento")).isEmpty());
        EXPECT_TRUE(cabecalho.BandRect(QStringLiteral("bndNfDevolucao")).isEmpty());
        EXPECT_FALSE(grade.Column(QStringLiteral("TOLERANCIA"))->Visible());
        EXPECT_EQ(grade.Column(QStringLiteral("PRODUTO"))->Width(),
                  f.Estado.v_larguracoluna + grade.Column(QStringLiteral("TOLERANCIA"))->Width());
        EXPECT_EQ(cabecalho.BandRect(QStringLiteral("bndProduto")).width(),
                  grade.Column(QStringLiteral("CODIGO_MATERIAL"))->Width() + grade.Column(QStringLiteral("PRODUTO"))->Width() +
                      grade.Column(QStringLiteral("UNIDADE_ENTRADA"))->Width());
        ui::testing::Screenshot(&f, QStringLiteral("conferencia_recepcao_boletim"));
        // Leaving the tab puts the complements back.
        f.PageControl1->SetActivePage(f.TabSheetItens);
        EXPECT_TRUE(grade.Column(QStringLiteral("TOLERANCIA"))->Visible());
        EXPECT_TRUE(cabecalho.BandRect(QStringLiteral("bndNfSaida")).isEmpty());
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// With the divergence console the checking tab splits the invoice's
// divergences: those still the invoice's own (a mandatory one in red), those
// the console took up and has not resolved (with the reception and the send
// to analysis), those it resolved. Without it every divergence is listed
// on the first sheet alone.
TEST_F(FechamentoTest, TheConsoleSheetsSplitTheDivergencesByWhereTheyAreResolved)
{
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1");
    InsereNota(9290, "D", 100);
    InsereItem(9290, 92901, 100);
    for (const char* divergencia : {"(92901, 'SOMA_ITENS', 'O', 'soma dos itens')",
                                    "(92902, 'PRECO_ORDEM_COMPRA', 'A', 'preço da ordem')",
                                    "(92903, 'PESO_RECEPCAO', 'A', 'peso da recepção')"})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, "
                            "CODIGO_DIVERGENCIA, TIPO, DESCRICAO, SEQUENCIAL_NOTA_ENTRADA, SITUACAO) VALUES %1")
                 .arg(QString::fromUtf8(divergencia).replace(QStringLiteral(")"), QStringLiteral(", 9290, 'A')"))));
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORRENCIA (ID_NOTA_ENTRADA_OCORRENCIA, SEQUENCIAL_NOTA_ENTRADA, SITUACAO) "
         "VALUES (92901, 9290, 'A')");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORRENCIA (ID_NOTA_ENTRADA_OCORRENCIA, SEQUENCIAL_NOTA_ENTRADA, SITUACAO, "
         "DATA, USUARIO) VALUES (92902, 9290, 'R', SYSDATE, 'COMPRADOR')");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
         "ID_NOTA_ENTRADA_OCORRENCIA, ID_OCORRENCIAS_COMPRAS, SITUACAO) VALUES (92902, 92902, 92901, 2, 'P')");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
         "ID_NOTA_ENTRADA_OCORRENCIA, ID_OCORRENCIAS_COMPRAS, SITUACAO, JUSTIFICATIVA, USUARIO_APROVACAO, DATA_APROVACAO) "
         "VALUES (92903, 92903, 92902, 1, 'A', 'Complemento pedido ao fornecedor', 'GERENTE', SYSDATE)");
    const auto ocorrencias = [](data::Query& q, const char* coluna) {
        QStringList valores;
        for (q.First(); !q.Eof(); q.Next())
            valores << q.FieldByName(QString::fromLatin1(coluna)).AsString();
        return valores.join(u'|');
    };
    Altera(9290, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ConferenciaNota& c = *f.Conferencia;
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        EXPECT_TRUE(c.tbsDivergenciaCompra->TabVisible());
        EXPECT_TRUE(c.tbsDivergenciaResolvida->TabVisible());
        EXPECT_EQ(ocorrencias(*f.Q_Compra, "OCORRENCIA"), QStringLiteral("soma dos itens"));
        ui::GridCellStyle estilo;
        f.grdDivergencias->OnDrawColumnCell(0, *f.grdDivergencias->Column(QStringLiteral("OCORRENCIA")), false, estilo);
        EXPECT_EQ(estilo.text, QColor(Qt::red)) << "a mandatory divergence";
        f.grdDivergencias->OnDrawColumnCell(0, *f.grdDivergencias->Column(QStringLiteral("OCORRENCIA")), true, estilo);
        EXPECT_EQ(estilo.text, QColor(Qt::white));
        EXPECT_EQ(estilo.background, QColor(0x0A, 0x24, 0x6A));
        ui::testing::Screenshot(&f, QStringLiteral("conferencia_console_nota"));

        c.pgcConferencia->SetActivePage(c.tbsDivergenciaCompra);
        EXPECT_EQ(f.grpRecepcaoFisica->parentWidget(), c.tbsDivergenciaCompra) << "compared where it is resolved";
        EXPECT_EQ(ocorrencias(*c.Q_DivergenciaCompra, "OCORRENCIA"), QStringLiteral("preço da ordem"));
        EXPECT_EQ(ocorrencias(*c.Q_DivergenciaCompra, "SITUACAO_OCORRENCIA"), QStringLiteral("Aguardando Aprovação"));
        c.cxGrid1->OnDrawColumnCell(0, *c.cxGrid1->Column(QStringLiteral("OCORRENCIA")), false, estilo);
        EXPECT_EQ(estilo.text, QColor(Qt::black)) << "a warning";
        EXPECT_TRUE(f.b_EnviarAnalise->Enabled());
        EXPECT_EQ(f.b_EnviarAnalise->Caption(), QStringLiteral("Enviar para Análise"));
        ui::testing::Screenshot(&f, QStringLiteral("conferencia_console_compra"));

        c.pgcConferencia->SetActivePage(c.tbsDivergenciaResolvida);
        data::Query& resolvidas = *c.Q_ItensOcorencias;
        EXPECT_EQ(ocorrencias(resolvidas, "DIVERGENCIA"), QStringLiteral("peso da recepção"));
        EXPECT_EQ(ocorrencias(resolvidas, "TIPO_DIVERGENCIA"), QStringLiteral("Nota Entrada x Físico"));
        EXPECT_EQ(ocorrencias(resolvidas, "SITUACAO"), QStringLiteral("Aprovada"));
        EXPECT_EQ(ocorrencias(resolvidas, "USUARIO_CRIACAO"), QStringLiteral("COMPRADOR"));
        ui::testing::Screenshot(&f, QStringLiteral("conferencia_console_resolvidas"));
        dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();

    // Under analysis the button takes the invoice back, whichever sheet shows.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'O', SITUACAO_ANTERIOR = 'D' WHERE SEQUENCIAL_NOTA_ENTRADA = 9290");
    Altera(9290, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.b_EnviarAnalise->Caption(), QStringLiteral("Desfazer Envio"));
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        f.Conferencia->pgcConferencia->SetActivePage(f.Conferencia->tbsDivergenciaCompra);
        EXPECT_EQ(f.b_EnviarAnalise->Caption(), QStringLiteral("Desfazer Envio"));
        EXPECT_TRUE(f.b_EnviarAnalise->Enabled());
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();

    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 0 WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'D' WHERE SEQUENCIAL_NOTA_ENTRADA = 9290");
    Altera(9290, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        EXPECT_FALSE(f.Conferencia->tbsDivergenciaCompra->TabVisible());
        EXPECT_FALSE(f.Conferencia->tbsDivergenciaResolvida->TabVisible());
        EXPECT_EQ(ocorrencias(*f.Q_Compra, "OCORRENCIA"),
                  QStringLiteral("soma dos itens|preço da ordem|peso da recepção"));
        EXPECT_EQ(f.grpRecepcaoFisica->parentWidget(), f.Conferencia->tbsDivergenciaNota);
        dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The checking tab reads its lists as it is entered: closed from another
// tab, the invoice shows there what the close left, not what it had.
TEST_F(FechamentoTest, TheCheckingTabEnteredAfterACloseShowsWhatTheCloseLeft)
{
    InsereNota(9295, "D", 100);
    InsereItem(9295, 92951, 100);
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, CODIGO_DIVERGENCIA, TIPO, "
         "DESCRICAO, SEQUENCIAL_NOTA_ENTRADA, SITUACAO) VALUES (92951, 'PESO_RECEPCAO', 'A', 'peso antigo', 9295, 'A')");
    Altera(9295, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        ASSERT_EQ(f.Q_Compra->RecordCount(), 1);
        f.PageControl1->SetActivePage(f.PageControl1->Page(0));
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("F"));
        f.PageControl1->SetActivePage(f.TabSheetConferencia);
        EXPECT_TRUE(f.Q_Compra->IsEmpty()) << "the divergence the close settled";
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("A"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// An importer closes the invoice it names: the return batches stamped are
// those of that invoice.
TEST_F(FechamentoTest, AnImportClosesTheInvoiceItNames)
{
    InsereNota(9300, "A", 100);
    InsereItem(9300, 93001, 100);
    for (int nota : {9300, 9301}) {
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, "
                            "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (:NOTA, :NOTA, :NOTA)"),
             ne::test::Valores({{"NOTA", nota}}));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                            "SEQUENCIAL_PEDIDO) VALUES (:SAIDA, 1, :NUMERO, :PEDIDO)"),
             ne::test::Valores({{"SAIDA", nota}, {"NUMERO", nota}, {"PEDIDO", nota}}));
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.LOTE_DEVOLUCAO (ID_LOTE_DEVOLUCAO, ID_BOLETIM_OCORRENCIA_DEV) "
                            "VALUES (:NOTA, :NOTA)"),
             ne::test::Valores({{"NOTA", nota}}));
    }
    Altera(9300, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        struct Importando {
            TF_Nota_Entrada_Detalhe_Novo& f;
            Importando(TF_Nota_Entrada_Detalhe_Novo& form) : f(form)
            {
                f.Importacao.importacaoXML = true;
                f.Importacao.sequenceNotaEntradaImportacao = 9301;
            }
            ~Importando()
            {
                f.Importacao = ModoImportacao{};
            }
        } importando{f};
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_FALSE(Scalar("SELECT DATA_FIM_PROCESSO FROM VORNA_VEN.LOTE_DEVOLUCAO WHERE ID_LOTE_DEVOLUCAO = 9301").isNull());
    EXPECT_TRUE(Scalar("SELECT DATA_FIM_PROCESSO FROM VORNA_VEN.LOTE_DEVOLUCAO WHERE ID_LOTE_DEVOLUCAO = 9300").isNull());
}

// A new invoice discount reaches each item's cost distribution and unit cost.
TEST_F(FechamentoTest, ADiscountReachesTheItemsDistributionAndUnitCost)
{
    InsereNota(9270, "A", 300);
    InsereItem(9270, 92701, 100);
    InsereItem(9270, 92702, 200);
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 0, CODIGO_TIPO_TRIBUTACAO = 1, QUANTIDADE_UND = 10 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9270");
    // The unit cost counts every item of the same material together.
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_MATERIAL = 2002 WHERE SEQUENCIAL_ITEM_ENTRADA = 92702");
    for (const auto& [id, valor] : {std::pair{92701, 60}, {92702, 40}})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                            "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) "
                            "VALUES (:RATEIO, 92701, 9270, 10, :VALOR)"),
             ne::test::Valores({{"RATEIO", id}, {"VALOR", valor}}));
    Altera(9270, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.MainTable->FieldByName(u"DESCONTOS").SetValue(30);
        f.TotaisExit(f.DBEdit8);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 92701")
                         .toDouble(),
                     54);
    EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 92702")
                         .toDouble(),
                     36)
        << "the last row takes what the shares left";
    EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR_UNITARIO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 92701")
                         .toDouble(),
                     9);
    EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR_UNITARIO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 92702")
                         .toDouble(),
                     18);
}

// The unit cost is what all the invoice's items of the material cost
// together, over each item's own quantity.
TEST_F(FechamentoTest, ItemsOfOneMaterialShareTheirCostOverTheirOwnQuantity)
{
    InsereNota(9280, "A", 600);
    InsereItem(9280, 92801, 100);
    InsereItem(9280, 92802, 200);
    InsereItem(9280, 92803, 300);
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET TRIBUTACAO_ALTERADA_MANUAL = 0, CODIGO_TIPO_TRIBUTACAO = 1, QUANTIDADE_UND = 10 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 9280");
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET QUANTIDADE_UND = 5 WHERE SEQUENCIAL_ITEM_ENTRADA = 92801");
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_MATERIAL = 2002 WHERE SEQUENCIAL_ITEM_ENTRADA = 92803");
    Altera(9280, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.MainTable->FieldByName(u"DESCONTOS").SetValue(60);
        f.TotaisExit(f.DBEdit8);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    // 2001: 100 + 200 less their share of the discount (30) is 270; 2002: 300 less 30.
    for (const auto& [item, custo] : {std::pair{"92801", 54.0}, {"92802", 27.0}, {"92803", 27.0}})
        EXPECT_DOUBLE_EQ(
            Scalar(QStringLiteral("SELECT VALOR_UNITARIO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = ") +
                   QLatin1String(item))
                .toDouble(),
            custo)
            << item;
}

} // namespace
} // namespace ne::entry_invoice
