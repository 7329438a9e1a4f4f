// A payable's cost split, payee and conversion through its window on the
// stand-in database, and the invoice's advance and offset pickers: a payable
// split over two commitments, rows refused by their checks, an invoice's
// payable whose rows come from the invoice, a payee with its account, the
// advances linked to an invoice and receivables offset only when the payable
// is stored.
#include "pagar_fixture.h"

#include "payables/consulta_pagar.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/favorecido_titulo.h"
#include "payables/seletores_nota.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payables/titulo_pagar_detalhe_custo.h"
#include "payables/titulos_da_nota.h"

#include "core/module_roads.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/titulos_pagar_nota.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "support/decimal_text.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace ne::payables {
namespace {

using ne::testing::D;

class CustoTituloTest : public test::PagarTest {
protected:
    // Fills the cost line dialog that opens next and saves it.
    static void LinhaDeCusto(const char* valor, QVariant empenho, QVariant objeto)
    {
        ui::testing::WhileModal([=] {
            auto* dialogo = dynamic_cast<TF_Titulo_Pagar_Detalhe_Custo*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            data::Query& linha = *dialogo->MainTable;
            if (valor)
                linha.FieldByName(u"VALOR").SetValue(D(valor).ToDouble());
            linha.FieldByName(u"CODIGO_EMPENHO").SetValue(empenho);
            linha.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
            ui::testing::ClickButton(dialogo, QStringLiteral("B_Grava"));
            if (dialogo->isVisible())
                dialogo->Close();
        });
    }

    // VALOR, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO of the payable's rows.
    std::vector<std::vector<QVariant>> Custos(double titulo)
    {
        return Linhas(QStringLiteral("SELECT VALOR, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO FROM VORNA_FIN.CUSTO_TITULO_PAGAR "
                                     "WHERE SEQUENCIAL_TITULO_PAGAR = :T ORDER BY VALOR DESC"),
                      {{"T", titulo}});
    }

};

TEST_F(CustoTituloTest, APayableIsSplitOverTwoCommitmentsTheSecondRowProposingTheRest)
{
    // Payable 9502 (450.00) of a species whose rows must add up.
    Exec("UPDATE VORNA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 1 WHERE SEQUENCIAL_ESPECIE_TITULO = 3");
    dialogs.Expect(QStringLiteral("O total do rateio custo ( 300,00 ) não confere"))
        .Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes)
        .Expect(QStringLiteral("Faltam 150 a serem distribuídos"));
    Altera(9502, [&](TF_Titulo_Pagar_Detalhe& janela) {
        janela.PageControl1->SetActivePage(janela.TabSheet2);
        DistribuicaoCustoTitulo& custo = *janela.Custo;
        EXPECT_EQ(custo.ADistribuir(), D("450")) << "nothing distributed yet";
        ui::testing::WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_Titulo_Pagar_Detalhe_Custo*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            EXPECT_EQ(dialogo->MainTable->FieldByName(u"VALOR").AsFloat(), 450.0) << "the first row proposes it all";
            dialogo->MainTable->FieldByName(u"VALOR").SetValue(300.0);
            dialogo->MainTable->FieldByName(u"CODIGO_EMPENHO").SetValue(1);
            dialogo->MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(10);
            ui::testing::Screenshot(dialogo, QStringLiteral("titulo_pagar_detalhe_custo"));
            ui::testing::ClickButton(dialogo, QStringLiteral("B_Grava"));
        });
        ui::testing::ClickButton(&janela, QStringLiteral("b_adiciona"));
        EXPECT_EQ(custo.ADistribuir(), D("150"));

        // Closing with rows that do not add up is refused.
        janela.Close();
        EXPECT_TRUE(janela.isVisible());

        ui::testing::WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_Titulo_Pagar_Detalhe_Custo*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            EXPECT_EQ(dialogo->MainTable->FieldByName(u"VALOR").AsFloat(), 150.0) << "what is still undistributed";
            // Fleet upkeep without a cost object: allowed by its object 0.
            dialogo->MainTable->FieldByName(u"CODIGO_EMPENHO").SetValue(2);
            ui::testing::ClickButton(dialogo, QStringLiteral("B_Grava"));
        });
        // This time from the grid's menu, which does what the button does.
        auto* adiciona = custo.grdCusto->findChild<ui::MenuItem*>(QStringLiteral("Adiciona1"));
        ASSERT_NE(adiciona, nullptr);
        adiciona->Action()->trigger();
        EXPECT_EQ(custo.ADistribuir(), Decimal());
        EXPECT_EQ(custo.Q_Custo_Titulo_Pagar->RecordCount(), 2);
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_distribuicao"));
        const auto custos = Custos(9502);
        ASSERT_EQ(custos.size(), 2u);
        EXPECT_EQ(data::DecimalOfValue(custos[0][0]), D("300"));
        EXPECT_EQ(custos[0][2].toInt(), 10);
        EXPECT_EQ(data::DecimalOfValue(custos[1][0]), D("150"));
        EXPECT_TRUE(custos[1][2].isNull());

        // Deleting a row tells what is left to distribute.
        custo.Q_Custo_Titulo_Pagar->Locate(QStringLiteral("VALOR"), 150.0);
        ui::testing::ClickButton(&janela, QStringLiteral("b_exclui"));
        EXPECT_EQ(Custos(9502).size(), 1u);
        Exec("UPDATE VORNA_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 0");
    });
    dialogs.VerifyDone();
}

TEST_F(CustoTituloTest, ARowTheRulesRefuseIsNotStored)
{
    struct Caso {
        QVariant empenho;
        QVariant objeto;
        const char* mensagem;
    };
    const Caso casos[] = {
        {99, QVariant(), "Empenho Inexistente ou não permitido para o usuário!"},
        {2, 10, "Objeto Custo Inexistente ou não permitido para o usuário!"},
        {1, QVariant(), "Empenho não cadastrado ou não permitido para o objeto de custo!"},
        {4, 10, "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
    };
    // Each refusal keeps the dialog open; it is left without saving.
    for (const Caso& c : casos)
        dialogs.Expect(QString::fromUtf8(c.mensagem)).Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    Altera(9501, [&](TF_Titulo_Pagar_Detalhe& janela) {
        janela.PageControl1->SetActivePage(janela.TabSheet2);
        for (const Caso& c : casos) {
            LinhaDeCusto("10", c.empenho, c.objeto);
            ui::testing::ClickButton(&janela, QStringLiteral("b_adiciona"));
        }
    });
    dialogs.VerifyDone();
    const auto custos = Custos(9501);
    ASSERT_EQ(custos.size(), 1u) << "only the demo row";
}

TEST_F(CustoTituloTest, AnInvoicePayableTakesItsRowsFromTheInvoiceOnly)
{
    // Invoices entered from 2024 on carry their own distribution.
    Exec("UPDATE VORNA.CONFIG_VORNA SET DATA_SISTEMA_CUSTO_NE = TO_DATE('01/01/2024', 'DD/MM/YYYY')");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NOTA_ENTRADA, "
         "DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, ORIGEM) VALUES (7710, 1, 101, 7710, "
         "TO_DATE('10/01/2024', 'DD/MM/YYYY'), 1000.00, 'A', 1, 'M')");
    Exec("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) VALUES (77101, 1, 7710, 10, 700.00)");
    Exec("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) VALUES (77102, 1, 7710, 20, 300.00)");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM, "
         "SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SEQUENCIAL_NOTA_ENTRADA) VALUES (7711, 1, "
         "'7710/1', 1000.00, 1000.00, TO_DATE('10/01/2024', 'DD/MM/YYYY'), TO_DATE('10/02/2024', 'DD/MM/YYYY'), "
         "TO_DATE('10/02/2024', 'DD/MM/YYYY'), 101, 'M', 3, 1, 1, 7710)");
    const QString bloqueio = QStringLiteral("é necessário ajustar a Distribuição Financeira da Nota!");
    dialogs.Expect(bloqueio)
        .Expect(QStringLiteral("Dados alterados"), ui::mrNo)
        .Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes)
        .Expect(bloqueio);
    Altera(7711, [&](TF_Titulo_Pagar_Detalhe& janela) {
        // Coming to the tab regenerates the rows from the invoice's cost objects.
        janela.PageControl1->SetActivePage(janela.tbFavorecido);
        janela.PageControl1->SetActivePage(janela.TabSheet2);
        auto custos = Custos(7711);
        ASSERT_EQ(custos.size(), 2u);
        EXPECT_EQ(data::DecimalOfValue(custos[0][0]), D("700"));
        EXPECT_EQ(data::DecimalOfValue(custos[1][0]), D("300"));

        // A new amount regenerates them on the value's exit.
        janela.Titulo.Q_TituloPagar->FieldByName(u"VALOR").SetValue(500.0);
        janela.DBEdit7->OnExit();
        custos = Custos(7711);
        ASSERT_EQ(custos.size(), 2u);
        EXPECT_EQ(data::DecimalOfValue(custos[0][0]), D("350"));
        EXPECT_EQ(data::DecimalOfValue(custos[1][0]), D("150"));

        // No row added or deleted by hand.
        LinhaDeCusto(nullptr, 1, 10);
        ui::testing::ClickButton(&janela, QStringLiteral("b_adiciona"));
        ui::testing::ClickButton(&janela, QStringLiteral("b_exclui"));
        EXPECT_EQ(Custos(7711).size(), 2u);
    });
    dialogs.VerifyDone();
}

TEST_F(CustoTituloTest, APayeeIsOneOfTheSuppliersBeneficiaryAccounts)
{
    dialogs.Expect(QStringLiteral("Favorecido inválido, ou não ativo no Sistema!"), ui::mrOk);
    Altera(9501, [&](TF_Titulo_Pagar_Detalhe& janela) {
        janela.PageControl1->SetActivePage(janela.tbFavorecido);
        data::Query& t = *janela.Titulo.Q_TituloPagar;
        FavorecidoTitulo& favorecido = *janela.Favorecido;
        t.FieldByName(u"CODIGO_FAVORECIDO").SetValue(103);
        EXPECT_THROW(favorecido.edtFavorecidoExit(), EAbort);
        EXPECT_TRUE(t.FieldByName(u"RAZAO_FAVORECIDO").IsNull());

        t.FieldByName(u"CODIGO_FAVORECIDO").SetValue(102);
        favorecido.edtFavorecidoExit();
        EXPECT_EQ(t.FieldByName(u"RAZAO_FAVORECIDO").AsString(), QStringLiteral("Embalagens Sul Ltda"));
        EXPECT_EQ(t.FieldByName(u"CODIGO_AGENCIA_FAV").AsString(), QStringLiteral("3344-"));
        EXPECT_EQ(t.FieldByName(u"CONTA_CORRENTE_FAV").AsString(), QStringLiteral("55120-7"));
        EXPECT_EQ(favorecido.lblCNPJ->Caption(), QStringLiteral("CNPJ"));
        EXPECT_FALSE(janela.tbs_Conversao->TabVisible()) << "9501 took part in no conversion";
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_favorecido"));
        ui::testing::ClickButton(&janela, QStringLiteral("B_Grava"));
    });
    dialogs.VerifyDone();
    const auto gravado = Linhas(QStringLiteral("SELECT CODIGO_FAVORECIDO, ID_CONTA_CORRENTE_ENTIDADE FROM VORNA_FIN.TITULO_PAGAR "
                                               "WHERE SEQUENCIAL_TITULO_PAGAR = 9501"));
    EXPECT_EQ(gravado[0][0].toInt(), 102);
    EXPECT_EQ(gravado[0][1].toInt(), 1) << "the account the payee is paid into";

    // The destination of a conversion shows it, itself among the destinations.
    Altera(9503, [&](TF_Titulo_Pagar_Detalhe& janela) {
        EXPECT_TRUE(janela.tbs_Conversao->TabVisible());
        EXPECT_EQ(janela.Favorecido->Q_ConversaoOrigem->FieldByName(u"Chave").AsFloat(), 9502.0);
        EXPECT_EQ(janela.Favorecido->Q_ConversaoDestino->FieldByName(u"Chave").AsFloat(), 9503.0);
    });
}

TEST_F(CustoTituloTest, SettledAdvancesAndContractsAreLinkedAnUnsettledAdvanceIsNot)
{
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NOTA_ENTRADA, "
         "DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, ORIGEM) VALUES (7720, 1, 101, 7720, "
         "TRUNC(SYSDATE), 2000.00, 'A', 1, 'M')");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO) VALUES (7721, 1, 'ADT-16', 80.00, 101, 'A', 2)");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO) VALUES (7722, 1, 'CT-9', 90.00, 101, 'T', 2)");
    // The invoice was delivered against the purchase order advance 9505 paid.
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (77201, 7720, 2024, 77)");
    const auto nota = [](double titulo) {
        return Escalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_FIN.TITULO_PAGAR "
                                      "WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                       {{"T", titulo}});
    };
    // A second settled advance of the same order, after 9505 in the list.
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "VALOR_TITULO, VALOR_PAGO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_BAIXA, CODIGO_FORNECEDOR, ORIGEM, "
         "SEQUENCIAL_ESPECIE_TITULO) VALUES (9606, 1, 'ADT-19', 70.00, 70.00, 70.00, TRUNC(SYSDATE) - 20, "
         "TRUNC(SYSDATE) - 20, TRUNC(SYSDATE) - 20, 101, 'A', 2)");
    Exec("INSERT INTO VORNA_FIN.ADIANTAMENTO_FORNECEDOR (SEQUENCIAL_TITULO_PAGAR, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) "
         "VALUES (9606, 2024, 77)");
    TF_Nota_Entrada_Detalhe_Titulo_Adiantamento picker;
    picker.vSequencialNotaEntrada = 7720;
    picker.Abre(QStringLiteral("12.345.678/0001-95"), 1);
    EXPECT_EQ(picker.Q_Titulo_Adiantamento->RecordCount(), 4);
    // Due dates that already pay the whole invoice take no advance.
    picker.VinculaAdiantamentosDasOrdens(Decimal(0));
    EXPECT_TRUE(nota(9505).isNull()) << "nothing is left to pay";
    dialogs.Expect(QStringLiteral("Atenção! Adiantamento gerado a partir da Ordem de Compra 2024/77 incluído "
                                  "automaticamente.\nTítulo: ADT-15 Valor Compensado: 0,00"));
    picker.VinculaAdiantamentosDasOrdens(Decimal(2000));
    dialogs.VerifyDone();
    EXPECT_EQ(nota(9505).toInt(), 7720) << "the order's first settled advance";
    EXPECT_TRUE(nota(9606).isNull()) << "one advance per order is linked at once";
    EXPECT_TRUE(nota(7721).isNull()) << "an advance of no order of the invoice waits for the user";

    const auto marca = [&picker](double titulo) {
        data::Query& lista = *picker.Q_Titulo_Adiantamento;
        ASSERT_TRUE(lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), titulo));
        lista.Edit();
        lista.FieldByName(u"SELECIONADO").SetValue(1);
        lista.Post();
    };
    dialogs.Expect(QStringLiteral("É necessário selecionar o(s) Titulo(s) !"))
        .Expect(QStringLiteral("Efetue a liquidação deste título (ADT-16)"));
    EXPECT_THROW(picker.SpeedButton1Click(), EAbort);
    marca(7721);
    EXPECT_THROW(picker.SpeedButton1Click(), EAbort);
    EXPECT_TRUE(nota(7721).isNull());
    marca(7722);
    picker.SpeedButton1Click();
    EXPECT_EQ(nota(7722).toInt(), 7720) << "a contract's payable needs no settlement";
    dialogs.VerifyDone();

    TF_Titulo_Pagar_Vencimentos_Notas_Entrada vencimentos;
    vencimentos.pb_Sequencial_Nota_Entrada = 7720;
    ui::testing::WhileModal([&] {
        EXPECT_EQ(vencimentos.Q_VencimentosNotaEntrada->RecordCount(), 2);
        vencimentos.Close();
    });
    vencimentos.ShowModal();
}

// The invoice's detail window opened from the real workbench.
class CompensacaoNotaTest : public CustoTituloTest {
protected:
    CompensacaoNotaTest()
    {
        // Company 1 offsets receivables; supplier 101 owes two.
        Exec("UPDATE VORNA_FIN.PARAMETROS SET UTILIZA_COMPENSACAO_FINANCEIRA = 1 WHERE CODIGO_EMPRESA = 1");
        Exec("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
             "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO) VALUES (8801, 1, 101, "
             "'R-1', TRUNC(SYSDATE) - 5, TRUNC(SYSDATE) + 5, 1, 60.00, 60.00)");
        Exec("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, "
             "NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO) VALUES (8802, 1, 101, "
             "'R-2', TRUNC(SYSDATE) - 5, TRUNC(SYSDATE) + 9, 1, 40.00, 40.00)");
        // The supplier's advance is spent already.
        Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
             "SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (8899, 1, 9505, 500.00)");
        Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
             "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
             "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
             "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
             "VALOR_SERVICO, VALOR_FCP_ST) VALUES (8910, 101, 1, 8910, '1', 'NF', TRUNC(SYSDATE) - 2, "
             "TRUNC(SYSDATE) - 1, 250, 250, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)");
    }

    // Runs `passos` in the payable's window once it is the modal window: it
    // opens after the picker has closed, while the invoice's window is modal.
    static void QuandoAbrirJanela(std::function<void(TF_Titulo_Pagar_Detalhe&)> passos, QDeadlineTimer prazo)
    {
        QTimer::singleShot(10, [passos, prazo] {
            auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
            if (!janela) {
                if (prazo.hasExpired())
                    ADD_FAILURE() << "the payable's window did not open";
                else
                    QuandoAbrirJanela(passos, prazo);
                return;
            }
            passos(*janela);
            QApplication::processEvents();
            if (janela->isVisible()) {
                ADD_FAILURE() << "the payable's window was left open";
                janela->done(ui::mrCancel);
            }
        });
    }

    // Marks the first receivable in the offset picker that opens next and
    // presses OK; `depois` then runs in the payable's window.
    static void CompensaPrimeiro(std::function<void(TF_Titulo_Pagar_Detalhe&)> depois)
    {
        ui::testing::WhileModal([depois] {
            auto* picker = dynamic_cast<TF_Nota_Entrada_Detalhe_Titulos_Compensacao*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->Q_Titulo_Compensacao->RecordCount(), 2);
            picker->InverteSelecaoTitulosCompensacao();
            picker->InverteSelecaoTitulosCompensacao();
            EXPECT_EQ(picker->ContaTitulosSelecionados(), 0) << "twice inverted is as before";
            picker->Q_Titulo_Compensacao->First();
            picker->Q_Titulo_Compensacao->Edit();
            picker->Q_Titulo_Compensacao->FieldByName(u"SELECIONADO").SetValue(1);
            picker->Q_Titulo_Compensacao->Post();
            QuandoAbrirJanela(depois, QDeadlineTimer(5000));
            ui::testing::ClickButton(picker, QStringLiteral("btnAdiciona"));
        });
    }

    QVariant Compensacoes()
    {
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO "
                                      "WHERE SEQUENCIAL_NOTA_ENTRADA = 8910"));
    }

    test::BancadaNotas bancada;
};

TEST_F(CompensacaoNotaTest, OffsetsAreStoredWithThePayableAndNotWithoutIt)
{
    const QString pergunta = QStringLiteral("Existem Títulos a Receber abertos a compensar");
    dialogs.Expect(pergunta, ui::mrYes)
        .Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo)
        .Expect(pergunta, ui::mrYes);
    bancada.Altera(8910, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        // The payable is given up: no offset stays behind.
        CompensaPrimeiro([this](TF_Titulo_Pagar_Detalhe& janela) {
            EXPECT_EQ(Compensacoes().toInt(), 0) << "nothing written before the payable";
            janela.Close();
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_EQ(Compensacoes().toInt(), 0);

        CompensaPrimeiro([](TF_Titulo_Pagar_Detalhe& janela) {
            // No purchase order proposed a due date: the user types it.
            data::Query& t = *janela.Titulo.Q_TituloPagar;
            EXPECT_TRUE(t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").IsNull());
            const QDateTime vencimento(QDate::currentDate().addDays(20), QTime(0, 0));
            t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(vencimento);
            t.FieldByName(u"DATA_VENCIMENTO").SetValue(vencimento);
            ui::testing::ClickButton(&janela, QStringLiteral("B_Grava"));
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        // The invoice shows the receivable it offsets.
        data::Query& compensados = TitulosCompensadosDaNota(f);
        ASSERT_EQ(compensados.RecordCount(), 1);
        EXPECT_EQ(compensados.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsInteger(), 8801);
        EXPECT_EQ(compensados.FieldByName(u"VALOR_ABERTO").DisplayText(), QStringLiteral("60,00"));
        EXPECT_EQ(data::DecimalOfValue(compensados.FieldByName(u"VALOR_COMPENSADO").Value()), Decimal());
        f.PageControl1->SetActivePage(f.tbsTituloReceber);
        ui::testing::Screenshot(&f, QStringLiteral("nota_titulos_compensados"));

        // The offset is settled by two receipts of 25.00 and 5.00; a receipt
        // of another settlement does not count.
        Exec("INSERT INTO VORNA_FIN.TRANSACAO_RECEBER_PAGAR (ID_TRANSACAO_RECEBER_PAGAR, ID_TRANSACAO_LIQUIDACAO) "
             "SELECT 1, 77 FROM DUAL UNION ALL SELECT 2, 78 FROM DUAL");
        Exec("INSERT INTO VORNA_FIN.TRANSACAO_TITULO_RECEBER (ID_TRANSACAO_TITULO_RECEBER, ID_TRANSACAO_RECEBER_PAGAR, "
             "SEQUENCIAL_TITULO_RECEBER) SELECT 1, 1, 8801 FROM DUAL UNION ALL SELECT 2, 2, 8801 FROM DUAL");
        Exec("INSERT INTO VORNA_FIN.RECEBIMENTO_FATURA (ID_RECEBIMENTO_FATURA, SEQUENCIAL_TITULO_RECEBER, VALOR_LIQUIDO) "
             "SELECT 1, 8801, 25.00 FROM DUAL UNION ALL SELECT 2, 8801, 5.00 FROM DUAL UNION ALL "
             "SELECT 3, 8801, 9.00 FROM DUAL");
        Exec("INSERT INTO VORNA_FIN.TRANSACAO_BAIXAS_EFETUADAS (ID_TRANSACAO_BAIXAS_EFETUADAS, "
             "ID_TRANSACAO_TITULO_RECEBER, ID_RECEBIMENTO_FATURA) SELECT 1, 1, 1 FROM DUAL UNION ALL "
             "SELECT 2, 1, 2 FROM DUAL UNION ALL SELECT 3, 1, 1 FROM DUAL UNION ALL SELECT 4, 2, 3 FROM DUAL");
        Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_COMPENSACAO SET ID_TRANSACAO_LIQUIDACAO = 77 "
             "WHERE SEQUENCIAL_NOTA_ENTRADA = 8910");
        // Removing a payable reads the offsets again.
        const auto titulos = f.Q_Titulo_Pagar->RecordCount();
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrNo);
        ui::testing::ClickButton(&f, QStringLiteral("b_exclui_vencimento"));
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), titulos);
        EXPECT_EQ(data::DecimalOfValue(TitulosCompensadosDaNota(f).FieldByName(u"VALOR_COMPENSADO").Value()), Decimal(30));
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    const auto linhas = Linhas(QStringLiteral("SELECT C.SEQUENCIAL_TITULO_RECEBER, T.SEQUENCIAL_NOTA_ENTRADA "
                                              "FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO C JOIN VORNA_FIN.TITULO_PAGAR T "
                                              "ON T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR "
                                              "WHERE C.SEQUENCIAL_NOTA_ENTRADA = 8910"));
    ASSERT_EQ(linhas.size(), 1u) << "one offset, tied to the stored payable";
    EXPECT_EQ(linhas[0][0].toInt(), 8801) << "the receivable due first";
    EXPECT_EQ(linhas[0][1].toInt(), 8910);
    dialogs.VerifyDone();
}

// The payables already cover the invoice: no payable and no warning, yet
// the receivables chosen offset the payable the user is on; with none chosen
// that payable keeps what it has. A later payable with nothing chosen takes
// the invoice's earlier offsets.
TEST_F(CompensacaoNotaTest, OffsetsOfACoveredInvoiceGoToTheCurrentPayableAndANewPayableTakesThemToo)
{
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_INDICE) VALUES (8920, 1, '8910-1', 250.00, 250.00, TRUNC(SYSDATE) - 1, "
         "TRUNC(SYSDATE) + 30, 101, 'M', 2, 8910, 1)");
    const QString pergunta = QStringLiteral("Existem Títulos a Receber abertos a compensar");
    const auto ligacoes = [] {
        return Linhas(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_TITULO_PAGAR FROM "
                                     "VORNA_MAT.NOTA_ENTRADA_COMPENSACAO WHERE SEQUENCIAL_NOTA_ENTRADA = 8910 "
                                     "ORDER BY SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_TITULO_RECEBER"));
    };
    dialogs.Expect(pergunta, ui::mrYes).Expect(pergunta, ui::mrNo);
    bancada.Altera(8910, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_EQ(f.Q_Titulo_Pagar->RecordCount(), 1);
        ui::testing::WhileModal([] {
            auto* picker = dynamic_cast<TF_Nota_Entrada_Detalhe_Titulos_Compensacao*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            data::Query& lista = *picker->Q_Titulo_Compensacao;
            lista.First();
            lista.Edit();
            lista.FieldByName(u"SELECIONADO").SetValue(1);
            lista.Post();
            ui::testing::ClickButton(picker, QStringLiteral("btnAdiciona"));
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 1) << "nothing is left to pay";
        ASSERT_EQ(TitulosCompensadosDaNota(f).RecordCount(), 1);

        // Nothing chosen: the payable already carries the invoice's offsets.
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    auto linhas = ligacoes();
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0][0].toInt(), 8801);
    EXPECT_EQ(linhas[0][1].toInt(), 8920);

    // The invoice grows by 50.00: the new payable, with no receivable chosen,
    // is offset by what the invoice already offsets.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 300, TOTAL_PRODUTOS = 300 WHERE SEQUENCIAL_NOTA_ENTRADA = 8910");
    dialogs.Expect(pergunta, ui::mrNo);
    bancada.Altera(8910, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        QuandoAbrirJanela(
            [](TF_Titulo_Pagar_Detalhe& janela) {
                data::Query& t = *janela.Titulo.Q_TituloPagar;
                EXPECT_EQ(t.FieldByName(u"VALOR").AsDecimal(), Decimal(50));
                const QDateTime vencimento(QDate::currentDate().addDays(40), QTime(0, 0));
                t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(vencimento);
                t.FieldByName(u"DATA_VENCIMENTO").SetValue(vencimento);
                ui::testing::ClickButton(&janela, QStringLiteral("B_Grava"));
            },
            QDeadlineTimer(5000));
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 2);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    linhas = ligacoes();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[1][0].toInt(), 8801);
    EXPECT_NE(linhas[1][1].toInt(), 8920) << "the new payable";
    EXPECT_EQ(Escalar(QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                      {{"T", linhas[1][1]}})
                  .toInt(),
              50);
}

// Coming back to the financial tab shows the offsets stored meanwhile.
TEST_F(CompensacaoNotaTest, TheFinancialTabReadsTheOffsetsAgain)
{
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO, "
         "SEQUENCIAL_NOTA_ENTRADA, CODIGO_INDICE) VALUES (8920, 1, '8910-1', 250.00, 250.00, TRUNC(SYSDATE) - 1, "
         "TRUNC(SYSDATE) + 30, 101, 'M', 2, 8910, 1)");
    GravaCompensacoes(8910, 8920, {8801});
    bancada.Altera(8910, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.tbsTituloReceber->TabVisible());
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        EXPECT_EQ(TitulosCompensadosDaNota(f).RecordCount(), 1);
        f.PageControl1->SetActivePage(f.TabSheetItens);
        GravaCompensacoes(8910, 8920, {8802});
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        EXPECT_EQ(TitulosCompensadosDaNota(f).RecordCount(), 2);
        ui::testing::Screenshot(&f, QStringLiteral("financeiro_titulos_compensados"));
        f.PageControl1->SetActivePage(f.tbsTituloReceber);
        ui::testing::Screenshot(&f, QStringLiteral("titulos_receber_compensados"));
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// An ICMS transfer of no value owes the ICMS it credits, exempt lines and
// other taxes apart.
TEST_F(CustoTituloTest, AnIcmsTransferOfNoValueOwesItsCreditedIcms)
{
    Exec("INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
         "NOTA_TRANSFERENCIA_ICMS) VALUES (7790, 'TRANSF ICMS', 1)");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NOTA_ENTRADA, "
         "DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, ORIGEM) VALUES (7791, 1, 101, 7791, "
         "TRUNC(SYSDATE), 0, 'A', 7790, 'M')");
    // ICMS credited 18.00 and 2.50, an exempt ICMS line, an IPI line.
    Exec("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, IMPOSTO_CREDITADO) "
         "SELECT 77911, 7791, 1, 1, 18.00 FROM DUAL UNION ALL SELECT 77912, 7791, 1, 3, 2.50 FROM DUAL UNION ALL "
         "SELECT 77913, 7791, 1, 2, 7.00 FROM DUAL UNION ALL SELECT 77914, 7791, 2, 1, 4.00 FROM DUAL");
    EXPECT_EQ(LeSaldoNota(7791).total, D("20.50"));
    // With a value of its own, that value counts.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 100 WHERE SEQUENCIAL_NOTA_ENTRADA = 7791");
    EXPECT_EQ(LeSaldoNota(7791).total, D("100"));
    // Another category of no value owes nothing.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 0, SEQUENCIAL_CATEGORIA_ENTRADA = 1 "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 7791");
    EXPECT_TRUE(LeSaldoNota(7791).total.IsZero());
}

} // namespace
} // namespace ne::payables
