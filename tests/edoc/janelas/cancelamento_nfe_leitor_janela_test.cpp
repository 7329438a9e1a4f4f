// The cancellation dialog of the demo's note 9000650, invoiced from load
// list 9000650 with its picanha shipped by the reader: the clerk gives up the
// sale against a closed physical reception (an empty or an open one is
// refused), or invoices the goods again on another order, to which the
// shipped boxes are transferred; leaving the dialog or going back to giving
// up the sale undoes the transfer, and a refused undo keeps things as they
// were. The boxes' transfer is a recording double of the labels' road.
#include "edoc/janelas/cancelamento_nfe_janela.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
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

} // namespace
} // namespace ne::edoc::janelas
