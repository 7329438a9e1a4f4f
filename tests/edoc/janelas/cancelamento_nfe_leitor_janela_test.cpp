// The cancellation dialog of the demo's note 9000650, invoiced from load
// list 9000650 with its picanha shipped by the reader: the clerk gives up the
// sale against a closed physical reception (an empty or an open one is
// refused), or invoices the goods again on another order, to which the
// shipped boxes are transferred; leaving the dialog or going back to giving
// up the sale undoes the transfer, and a refused undo keeps things as they
// were; with note 9000654 of the same load list, each note is answered on
// its own row of a grid. The boxes' transfer is a recording double of the
// labels' road.
#include "edoc/janelas/cancelamento_nfe_janela.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using namespace ne::ui::testing;

class TransferenciaGravada final : public core::ITransferenciaEtiquetas {
public:
    bool Transfere(double origem, double destino) override
    {
        chamadas << QStringLiteral("transfere %1 %2").arg(origem, 0, 'f', 0).arg(destino, 0, 'f', 0);
        return true;
    }
    bool Desfaz(double origem, double destino) override
    {
        chamadas << QStringLiteral("desfaz %1 %2").arg(origem, 0, 'f', 0).arg(destino, 0, 'f', 0);
        return desfazPermitido;
    }
    QStringList chamadas;
    bool desfazPermitido = true;
};

class CancelamentoLeitorTest : public ::testing::Test {
protected:
    CancelamentoLeitorTest()
    {
        ui::App();
        core::Road<core::ITransferenciaEtiquetas>::Register(transferencia);
        standIn.Db().ExecSQL(
            QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1"));
    }
    ~CancelamentoLeitorTest() override { core::Road<core::ITransferenciaEtiquetas>::Unregister(); }

    static DadosCancelamentoNFe DaNota(bool notaFaturamento = true)
    {
        return {nfe::DocumentosCancelamento({9000650}), notaFaturamento};
    }
    static void DigitaJustificativa(QWidget* dialogo)
    {
        TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"), QStringLiteral("Cliente desistiu da compra"));
    }
    // The field typed and left with Tab, as the clerk moves on.
    static void DigitaESai(QWidget* dialogo, const QString& campo, const QString& texto)
    {
        ReplaceText(dialogo, campo, texto);
        PressKey(dialogo, Qt::Key_Tab);
    }
    static void ClicaRadio(ui::RadioButton* radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
    // The grid's column shown under `titulo`; -1 (and a failure) when none.
    static int ColunaDe(ui::DBGrid* grade, const QString& titulo)
    {
        for (int c = 0; c < grade->model()->columnCount(); ++c)
            if (grade->model()->headerData(c, Qt::Horizontal).toString() == titulo)
                return c;
        ADD_FAILURE() << "no column " << titulo.toStdString() << " shown";
        return -1;
    }
    // How far the shown columns stop short of the grid's right edge.
    static int FaltaAteABorda(ui::DBGrid* grade)
    {
        return grade->viewport()->width() - grade->horizontalHeader()->length();
    }
    // The row's "Transferir", the last column shown.
    static void ClicaBotaoDaLinha(ui::DBGrid* grade, int linha)
    {
        ClickCell(grade, linha, grade->model()->columnCount() - 1);
    }
    // A cell of the grid typed as a clerk does: clicked, the number typed
    // (the first key opens the cell), Enter.
    static void DigitaNaCelula(ui::DBGrid* grade, int linha, const QString& titulo, const QString& texto)
    {
        const int coluna = ColunaDe(grade, titulo);
        ASSERT_GE(coluna, 0);
        ClickCell(grade, linha, coluna);
        QTest::keyClick(grade, texto.at(0).toLatin1());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, texto.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    static DadosCancelamentoNFe DasDuasNotas()
    {
        return {nfe::DocumentosCancelamento({9000650, 9000654}), true};
    }

    test::StandInDb standIn;
    std::shared_ptr<TransferenciaGravada> transferencia = std::make_shared<TransferenciaGravada>();
};

TEST_F(CancelamentoLeitorTest, NotFromTheLoadListOnlyTheJustificationIsAsked)
{
    TF_eDocNFeCancelamento dialogo(nullptr, DaNota(false));
    WhileModal([&] {
        for (ui::Panel* painel : {dialogo.pnlMotivoCancelamento, dialogo.pnlRecepcaoFisica, dialogo.pnlPedidoDestino,
                                  dialogo.pnlRealizouTransferencia})
            EXPECT_FALSE(painel->Visible()) << painel->Name().toStdString();
        DigitaJustificativa(&dialogo);
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
    EXPECT_EQ(dialogo.Resposta().motivo, "D");
    EXPECT_EQ(dialogo.Resposta().idRecepcaoProduto, 0);
}

// Giving up the sale needs a closed reception of the note: an empty one is
// refused on OK with the focus on it, an open one as the field is left.
TEST_F(CancelamentoLeitorTest, GivingUpTheSaleNeedsAClosedReception)
{
    TF_eDocNFeCancelamento dialogo(nullptr, DaNota());
    WhileModal([&] {
        EXPECT_TRUE(dialogo.pnlMotivoCancelamento->Visible());
        EXPECT_TRUE(dialogo.pnlRecepcaoFisica->Visible());
        EXPECT_TRUE(dialogo.rdbDesistenciaVenda->Checked());
        EXPECT_FALSE(dialogo.edtPedidoDestino->Enabled());
        EXPECT_FALSE(dialogo.btnTranferenciaExpedicao->Visible());
        DigitaJustificativa(&dialogo);
        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma "
                                          "Recepção Física encerrada e a mesma se encontra sem preenchimento!"));
            ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
            EXPECT_TRUE(dialogo.edtRecepcaoFisica->Focused());
        }
        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi "
                                          "Encerrado! Por favor, verifique!"));
            DigitaESai(&dialogo, QStringLiteral("edtRecepcaoFisica"), QStringLiteral("9000652"));
            dialogs.VerifyDone();
            EXPECT_TRUE(dialogo.edtRecepcaoFisica->Focused()) << "the focus stays on the open reception";
            // Typed and confirmed at once, the open reception is refused too.
            dialogs.Expect(QStringLiteral("não foi Encerrado!"));
            ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
        }
        EXPECT_EQ(dialogo.ModalResult(), ui::mrNone);
        ScriptedDialogs nenhum;
        DigitaESai(&dialogo, QStringLiteral("edtRecepcaoFisica"), QStringLiteral("9000651"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
    EXPECT_EQ(dialogo.Resposta().motivo, "D");
    EXPECT_EQ(dialogo.Resposta().idRecepcaoProduto, 9000651);
    EXPECT_EQ(dialogo.Resposta().sequencialPedidoDestino, 0);
    EXPECT_TRUE(transferencia->chamadas.isEmpty());
}

// A new invoicing needs another order, which receives the shipped boxes
// before OK passes; going back to giving up the sale undoes the transfer,
// and a refused undo keeps the new invoicing.
TEST_F(CancelamentoLeitorTest, ANewInvoicingTransfersTheBoxesToAnotherOrderFirst)
{
    TF_eDocNFeCancelamento dialogo(nullptr, DaNota());
    WhileModal([&] {
        DigitaJustificativa(&dialogo);
        ClicaRadio(dialogo.rdbNovoFaturamento);
        ASSERT_TRUE(dialogo.rdbNovoFaturamento->Checked());
        EXPECT_TRUE(dialogo.edtPedidoDestino->Enabled());
        EXPECT_FALSE(dialogo.edtRecepcaoFisica->Enabled());
        EXPECT_TRUE(dialogo.btnTranferenciaExpedicao->Visible());
        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
            DigitaESai(&dialogo, QStringLiteral("edtPedidoDestino"), QStringLiteral("9000650"));
            dialogs.Expect(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado não é valido"));
            DigitaESai(&dialogo, QStringLiteral("edtPedidoDestino"), QStringLiteral("9000699"));
        }
        {
            ScriptedDialogs dialogs;
            DigitaESai(&dialogo, QStringLiteral("edtPedidoDestino"), QStringLiteral("9000653"));
            dialogs.Expect(QStringLiteral("restaram itens da expedição pra serem transferidos"));
            ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
            EXPECT_EQ(dialogo.ModalResult(), ui::mrNone) << "nothing transferred yet";
            dialogs.Expect(QStringLiteral("Transferência Concluída"));
            ClickButton(&dialogo, QStringLiteral("btnTranferenciaExpedicao"));
            EXPECT_TRUE(dialogo.ckbRealizaTransferencia->Checked());
            Screenshot(&dialogo, QStringLiteral("edoc_cancelamento_novo_faturamento"));
        }
        transferencia->desfazPermitido = false;
        ClicaRadio(dialogo.rdbDesistenciaVenda);
        EXPECT_TRUE(dialogo.rdbNovoFaturamento->Checked()) << "the boxes could not go back";
        EXPECT_EQ(dialogo.edtPedidoDestino->Text(), "9000653");
        transferencia->desfazPermitido = true;
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
    EXPECT_EQ(dialogo.Resposta().motivo, "N");
    EXPECT_EQ(dialogo.Resposta().sequencialPedidoDestino, 9000653);
    EXPECT_EQ(dialogo.Resposta().idRecepcaoProduto, 0);
    EXPECT_EQ(transferencia->chamadas, (QStringList{"transfere 9000650 9000653", "desfaz 9000650 9000653"}))
        << "a confirmed transfer stays";
}

// The reception is picked from the note's closed ones with F3, and the
// destination order from the company's approved ones with the button.
TEST_F(CancelamentoLeitorTest, TheReceptionAndTheOrderArePickedFromTheirSearches)
{
    if (!forms::F_PesquisaGlobal5)
        ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    forms::TF_PesquisaGlobal5& pesquisa = *forms::F_PesquisaGlobal5;
    TF_eDocNFeCancelamento dialogo(nullptr, DaNota());
    WhileModal([&] {
        WhileModal([&] {
            EXPECT_FALSE(pesquisa.Query->Locate(QStringLiteral("Nº Recepção Física"), 9000652.0)) << "still open";
            EXPECT_FALSE(pesquisa.Query->Locate(QStringLiteral("Nº Recepção Física"), 9000655.0)) << "another note's";
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Recepção Física"), 9000651.0));
            ClickButton(&pesquisa, QStringLiteral("B_OK"));
        });
        dialogo.edtRecepcaoFisica->SetFocus();
        PressKey(&dialogo, Qt::Key_F3);
        EXPECT_EQ(dialogo.edtRecepcaoFisica->Text(), "9000651");

        ClicaRadio(dialogo.rdbNovoFaturamento);
        WhileModal([&] {
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Pedido Destino"), 9000656.0));
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Pedido Destino"), 9000653.0));
            ClickButton(&pesquisa, QStringLiteral("B_OK"));
        });
        ClickButton(&dialogo, QStringLiteral("spBtnPesquisaPedidoDestino"));
        EXPECT_EQ(dialogo.edtPedidoDestino->Text(), "9000653");
        ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
    });
    dialogo.ShowModal();
}

// Orders that cannot receive the boxes here: shipped for other orders (taken
// off the field), with similar products or with composed ones.
TEST_F(CancelamentoLeitorTest, AnOrderThatCannotReceiveTheBoxesIsRefused)
{
    data::Database& db = standIn.Db();
    // Order 9000650's boxes left with load list 9000650, which also carries
    // order 9000654; two more approved orders of load list 9000653.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, "
                              "SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE) VALUES (9000690, 9000650, 10)"));
    for (const int pedido : {9000691, 9000692}) {
        auto params = ne::test::Valores({{"PEDIDO", pedido}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                                  "SEQUENCIAL_ROMANEIO, SITUACAO) VALUES (:PEDIDO, 1, 501, 9000653, 'A')"),
                   params);
    }
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, UNIDADE, DESCRICAO, "
                              "ROMANEIO_COMPOSICAO) VALUES (9000691, 'CX', 'KIT CHURRASCO', 0)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, UNIDADE, DESCRICAO, "
                              "ROMANEIO_COMPOSICAO) VALUES (9000692, 'CX', 'CAIXA MISTA', 1)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, "
                              "PRODUTO_SUBSTITUIDO) VALUES (9000691, 9000691, 71)"));
    for (const int pedido : {9000691, 9000692}) {
        auto params = ne::test::Valores({{"ITEM", pedido}, {"PEDIDO", pedido}, {"PRODUTO", pedido}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                                  "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (:ITEM, :PEDIDO, :PRODUTO, 5, 'L')"),
                   params);
    }
    struct Caso {
        const char* pedido;
        const char* recusa;
        bool limpa;
    };
    TF_eDocNFeCancelamento dialogo(nullptr, DaNota());
    WhileModal([&] {
        ClicaRadio(dialogo.rdbNovoFaturamento);
        for (const Caso& caso : {
                 Caso{"9000654", "possui Romaneio Expedido! Por favor, verifique!", true},
                 Caso{"9000691", "possui itens de Composição ou Similares e será obrigado a fazer a transferência de "
                                 "produtos Expedidos manualmente! ",
                      false},
                 Caso{"9000692", "possui itens de Composição ou Similares", false},
             }) {
            ScriptedDialogs dialogs;
            dialogs.Expect(QString::fromUtf8(caso.recusa));
            DigitaESai(&dialogo, QStringLiteral("edtPedidoDestino"), QString::fromLatin1(caso.pedido));
            dialogs.VerifyDone();
            EXPECT_EQ(dialogo.edtPedidoDestino->Text(), caso.limpa ? QString() : QString::fromLatin1(caso.pedido))
                << caso.pedido;
        }
        ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
    });
    dialogo.ShowModal();
    EXPECT_TRUE(transferencia->chamadas.isEmpty());
}

// "Sair" after a transfer gives the boxes back; while they cannot go back
// the dialog stays open.
TEST_F(CancelamentoLeitorTest, SairAfterATransferUndoesItOrStaysOpen)
{
    TF_eDocNFeCancelamento dialogo(nullptr, DaNota());
    WhileModal([&] {
        ClicaRadio(dialogo.rdbNovoFaturamento);
        DigitaESai(&dialogo, QStringLiteral("edtPedidoDestino"), QStringLiteral("9000653"));
        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Transferência Concluída"));
            ClickButton(&dialogo, QStringLiteral("btnTranferenciaExpedicao"));
        }
        transferencia->desfazPermitido = false;
        ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
        // The close is asked once the click is done; the refused undo keeps
        // the dialog without a result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogo.ModalResult() == ui::mrNone; }, 5000));
        EXPECT_TRUE(dialogo.isVisible()) << "the undo was refused";
        transferencia->desfazPermitido = true;
        ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrCancel);
    EXPECT_FALSE(dialogo.Resposta().confirmado);
    EXPECT_EQ(dialogo.Resposta().reimprime, 0);
    EXPECT_EQ(transferencia->chamadas, (QStringList{"transfere 9000650 9000653", "desfaz 9000650 9000653",
                                                    "desfaz 9000650 9000653"}));
}

// Two notes with the reader: giving up the sale needs a closed reception on
// every row.
TEST_F(CancelamentoLeitorTest, TwoNotesGivingUpTheSaleNeedAClosedReceptionEach)
{
    if (!forms::F_PesquisaGlobal5)
        ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    forms::TF_PesquisaGlobal5& pesquisa = *forms::F_PesquisaGlobal5;
    TF_eDocNFeCancelamento dialogo(nullptr, DasDuasNotas());
    ui::DBGrid* grade = dialogo.cxGrid2Level1NotasFat;
    WhileModal([&] {
        EXPECT_TRUE(dialogo.pnlDocumentosItensLeitor->Visible());
        EXPECT_FALSE(dialogo.pnlRecepcaoFisica->Visible()) << "the grid asks instead";
        EXPECT_TRUE(grade->Column("ID_RECEPCAO_PRODUTO")->Visible());
        EXPECT_FALSE(grade->Column("SEQUENCIAL_PEDIDO_DESTINO")->Visible());
        EXPECT_EQ(FaltaAteABorda(grade), 0) << "the rows reach the grid's edge";
        // The justification starts under the toolbar, with no empty band.
        const QWidget* rotulo = ui::FindByName<QWidget>(&dialogo, QStringLiteral("LabelJustificativa"));
        ASSERT_NE(rotulo, nullptr);
        EXPECT_LT(rotulo->y() - (dialogo.Panel_ToolBar->y() + dialogo.Panel_ToolBar->height()), 16);
        DigitaJustificativa(&dialogo);
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("é obrigatório informar uma Recepção Física encerrada para Documento Nº 9000650,"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
        // An open reception is refused as Enter leaves its cell, which keeps
        // the clerk on the row; OK refuses it again.
        const QString aberta = QStringLiteral("Documento Nº 9000650, não será possível cancelar a Nota porque a "
                                              "Recepção Física informada não foi Encerrado!");
        dialogs.Expect(aberta);
        DigitaNaCelula(grade, 0, "Recepção Física", "9000652");
        dialogs.VerifyDone();
        EXPECT_EQ(grade->Data().CurrentRow(), 0);
        dialogs.Expect(aberta);
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
        // A closed one passes and Enter goes down to the next note's cell.
        DigitaNaCelula(grade, 0, "Recepção Física", "9000651");
        EXPECT_EQ(grade->Data().CurrentRow(), 1);
        EXPECT_EQ(grade->SelectedColumn()->FieldName(), "ID_RECEPCAO_PRODUTO");
        dialogs.Expect(QStringLiteral("Recepção Física encerrada para Documento Nº 9000654,"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
        dialogs.VerifyDone();
        EXPECT_EQ(dialogo.ModalResult(), ui::mrNone);
        // The second note's reception picked with the "..." beside it.
        WhileModal([&] {
            EXPECT_FALSE(pesquisa.Query->Locate(QStringLiteral("Nº Recepção Física"), 9000651.0)) << "another note's";
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Recepção Física"), 9000655.0));
            ClickButton(&pesquisa, QStringLiteral("B_OK"));
        });
        ClickCell(grade, 1, ColunaDe(grade, QStringLiteral("Recepção Física")) + 1);
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
    const nfe::RespostaCancelamentoNFe& r = dialogo.Resposta();
    EXPECT_EQ(r.motivo, "D");
    ASSERT_EQ(r.porNota.size(), 2u);
    EXPECT_EQ(r.porNota.at(9000650).idRecepcaoProduto, 9000651);
    EXPECT_EQ(r.porNota.at(9000654).idRecepcaoProduto, 9000655);
    EXPECT_EQ(r.porNota.at(9000654).sequencialPedidoDestino, 0);
}

// A company whose returns are received automatically: the grid shows the
// reception column but takes no typing or search there, and OK asks none.
TEST_F(CancelamentoLeitorTest, AutomaticReceptionAsksNoNoteForItsReception)
{
    standIn.Db().ExecSQL(
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET REALIZA_RECEPCAO_AUTO = 1 WHERE CODIGO_EMPRESA = 1"));
    TF_eDocNFeCancelamento dialogo(nullptr, DasDuasNotas());
    ui::DBGrid* grade = dialogo.cxGrid2Level1NotasFat;
    WhileModal([&] {
        EXPECT_TRUE(dialogo.pnlDocumentosItensLeitor->Visible());
        const int coluna = ColunaDe(grade, QStringLiteral("Recepção Física"));
        ASSERT_GE(coluna, 0);
        ClickCell(grade, 0, coluna);
        QTest::keyClick(grade, '9');
        EXPECT_EQ(QApplication::focusWidget(), grade) << "no editor opens on the reception";
        PressKey(grade, Qt::Key_F3);
        ClickCell(grade, 0, coluna + 1);
        EXPECT_EQ(QApplication::activeModalWidget(), &dialogo) << "no search opens";
        DigitaJustificativa(&dialogo);
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
    const nfe::RespostaCancelamentoNFe& r = dialogo.Resposta();
    EXPECT_EQ(r.motivo, "D");
    ASSERT_EQ(r.porNota.size(), 2u);
    EXPECT_EQ(r.porNota.at(9000650).idRecepcaoProduto, 0);
}

// Two notes with the reader and a new invoicing: each row needs its
// destination order and its boxes transferred before OK; "Sair" gives back
// every transfer, and stays while one cannot go back.
TEST_F(CancelamentoLeitorTest, TwoNotesInvoicedAgainNeedEachRowsTransfer)
{
    TF_eDocNFeCancelamento confirmado(nullptr, DasDuasNotas());
    ui::DBGrid* grade = confirmado.cxGrid2Level1NotasFat;
    WhileModal([&] {
        DigitaJustificativa(&confirmado);
        ClicaRadio(confirmado.rdbNovoFaturamento);
        EXPECT_TRUE(grade->Column("SEQUENCIAL_PEDIDO_DESTINO")->Visible());
        EXPECT_TRUE(grade->Column("FINALIZADA_TRANSFERENCIA")->Visible());
        EXPECT_FALSE(grade->Column("ID_RECEPCAO_PRODUTO")->Visible());
        EXPECT_TRUE(grade->Column("BOTAO_TRANFERENCIA_PEDIDO")->Visible());
        EXPECT_TRUE(grade->Column("BOTAO_PESQUISA_PEDIDO")->Visible());
        EXPECT_FALSE(grade->Column("BOTAO_PESQUISA_RECEPCAO")->Visible());
        EXPECT_EQ(FaltaAteABorda(grade), 0) << "the rows reach the grid's edge";
        ScriptedDialogs dialogs;
        // The note's own order is refused as Enter leaves the cell.
        dialogs.Expect(QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
        DigitaNaCelula(grade, 0, "Pedido Destino", "9000650");
        dialogs.VerifyDone();
        DigitaNaCelula(grade, 0, "Pedido Destino", "9000653");
        dialogs.Expect(QStringLiteral("é obrigatório informar um Pedido de Destino para Documento Nº 9000654,"));
        ClickButton(&confirmado, QStringLiteral("SpeedButton2"));
        DigitaNaCelula(grade, 1, "Pedido Destino", "9000656");
        dialogs.Expect(QStringLiteral("restaram itens da expedição pra serem transferidos"));
        ClickButton(&confirmado, QStringLiteral("SpeedButton2"));
        // Each row's own button: the first by the mouse, the second by Space.
        dialogs.Expect(QStringLiteral("Transferência Concluída"));
        ClicaBotaoDaLinha(grade, 0);
        dialogs.Expect(QStringLiteral("Transferência Concluída"));
        ClickCell(grade, 1, ColunaDe(grade, "Documento"));
        QTest::keyClick(grade, Qt::Key_End);
        QTest::keyClick(grade, Qt::Key_Space);
        dialogs.VerifyDone();
        EXPECT_EQ(grade->CellValue(0, QStringLiteral("FINALIZADA_TRANSFERENCIA")).toInt(), 1);
        EXPECT_EQ(grade->CellValue(1, QStringLiteral("FINALIZADA_TRANSFERENCIA")).toInt(), 1);
        Screenshot(&confirmado, QStringLiteral("edoc_cancelamento_grade_novo_faturamento"));
        ClickButton(&confirmado, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(confirmado.ShowModal(), ui::mrOk);
    EXPECT_EQ(confirmado.Resposta().motivo, "N");
    EXPECT_EQ(confirmado.Resposta().porNota.at(9000650).sequencialPedidoDestino, 9000653);
    EXPECT_EQ(confirmado.Resposta().porNota.at(9000654).sequencialPedidoDestino, 9000656);
    EXPECT_EQ(transferencia->chamadas, (QStringList{"transfere 9000650 9000653", "transfere 9000654 9000656"}));

    transferencia->chamadas.clear();
    TF_eDocNFeCancelamento deixado(nullptr, DasDuasNotas());
    WhileModal([&] {
        ClicaRadio(deixado.rdbNovoFaturamento);
        DigitaNaCelula(deixado.cxGrid2Level1NotasFat, 0, "Pedido Destino", "9000653");
        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Transferência Concluída"));
            ClicaBotaoDaLinha(deixado.cxGrid2Level1NotasFat, 0);
        }
        transferencia->desfazPermitido = false;
        ClickButton(&deixado, QStringLiteral("SpeedButton1"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return deixado.ModalResult() == ui::mrNone; }, 5000));
        EXPECT_TRUE(deixado.isVisible()) << "the undo was refused";
        transferencia->desfazPermitido = true;
        ClickButton(&deixado, QStringLiteral("SpeedButton1"));
    });
    EXPECT_EQ(deixado.ShowModal(), ui::mrCancel);
    EXPECT_EQ(transferencia->chamadas, (QStringList{"transfere 9000650 9000653", "desfaz 9000650 9000653",
                                                    "desfaz 9000650 9000653"}));
}

// F3 in a row's destination, or the "..." beside it, picks the order from
// the search; another order typed after a transfer takes the boxes back first,
// and while they cannot go back the row keeps the order that has them.
TEST_F(CancelamentoLeitorTest, AnotherOrderTypedOnARowUndoesItsTransferFirst)
{
    if (!forms::F_PesquisaGlobal5)
        ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    forms::TF_PesquisaGlobal5& pesquisa = *forms::F_PesquisaGlobal5;
    TF_eDocNFeCancelamento dialogo(nullptr, DasDuasNotas());
    ui::DBGrid* grade = dialogo.cxGrid2Level1NotasFat;
    WhileModal([&] {
        ClicaRadio(dialogo.rdbNovoFaturamento);
        const int destino = ColunaDe(grade, QStringLiteral("Pedido Destino"));
        ClickCell(grade, 1, destino);
        WhileModal([&] {
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Pedido Destino"), 9000656.0));
            ClickButton(&pesquisa, QStringLiteral("B_OK"));
        });
        QTest::keyClick(grade, Qt::Key_F3);
        EXPECT_EQ(grade->CellValue(1, QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).toInt(), 9000656);
        // The "..." beside the row's destination.
        WhileModal([&] {
            EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Nº Pedido Destino"), 9000653.0));
            ClickButton(&pesquisa, QStringLiteral("B_OK"));
        });
        ClickCell(grade, 0, destino + 1);
        EXPECT_EQ(grade->CellValue(0, QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).toInt(), 9000653);
        // The offscreen platform gives the dialog back no activation.
        Activate(&dialogo);

        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Transferência Concluída"));
            ClicaBotaoDaLinha(grade, 0);
        }
        transferencia->desfazPermitido = false;
        DigitaNaCelula(grade, 0, "Pedido Destino", "9000656");
        EXPECT_EQ(grade->CellValue(0, QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).toInt(), 9000653)
            << "the boxes stayed with 9000653";
        EXPECT_EQ(grade->CellValue(0, QStringLiteral("FINALIZADA_TRANSFERENCIA")).toInt(), 1);
        transferencia->desfazPermitido = true;
        DigitaNaCelula(grade, 0, "Pedido Destino", "9000656");
        EXPECT_EQ(grade->CellValue(0, QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).toInt(), 9000656);
        EXPECT_EQ(grade->CellValue(0, QStringLiteral("FINALIZADA_TRANSFERENCIA")).toInt(), 0);
        Screenshot(&dialogo, QStringLiteral("edoc_cancelamento_grade_por_linha"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton1"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrCancel);
    EXPECT_EQ(transferencia->chamadas, (QStringList{"transfere 9000650 9000653", "desfaz 9000650 9000653",
                                                    "desfaz 9000650 9000653"}))
        << "nothing left to undo on leaving";
}

} // namespace
} // namespace ne::edoc::janelas
