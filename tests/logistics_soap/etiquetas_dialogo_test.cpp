// The box transfer dialog as the cancellation dialogs use it: the automatic
// transfer of a cancellation (shown, no question, the origin left empty),
// its undo without a window, and the checks of the order fields.
#include "logistics/etiquetas/exportacao_produtos_expedidos.h"

#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::logistics::etiquetas {
namespace {

class EtiquetasDialogoTest : public ::testing::Test {
protected:
    EtiquetasDialogoTest()
    {
        // Qt widgets need an application object, so this comes before the first form is created.
        ui::App();
        Novo();
    }
    ~EtiquetasDialogoTest() override { Libera(); }
    void Novo()
    {
        dialogo = ui::Form::Create<TF_ExportacaoProdutosExpedidos>(nullptr);
        F_ExportacaoProdutosExpedidos = dialogo;
    }
    void Libera()
    {
        // The global is cleared before the form goes, so it never points at a freed form. Nulling
        // dialogo as well lets the destructor call this again after a test has done so.
        F_ExportacaoProdutosExpedidos = nullptr;
        if (dialogo)
            dialogo->Free();
        dialogo = nullptr;
    }
    double Num(const QString& sql)
    {
        data::Params nenhum;
        const auto linha = standIn.Db().SelectRow(sql, nenhum);
        // No row and a NULL both read as 0, so an expected 0 is firm for COUNT(*) but not for a
        // plain column.
        return linha.empty() ? 0 : linha.front().toDouble();
    }
    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_ExportacaoProdutosExpedidos* dialogo = nullptr;
};

TEST_F(EtiquetasDialogoTest, ACancellationMovesEveryBoxWithoutAskingAndTheUndoBringsThemBack)
{
    // Registered before the transfer because SetarPedidoOrigemDestino holds the modal loop; the
    // click on B_Sair is what lets that call return.
    ui::testing::WhileModal([this] {
        EXPECT_EQ(dialogo->cxGridDestino->RowCount(), 2) << "both boxes already on the destination";
        EXPECT_FALSE(dialogo->nedtPedOrigem->Widget()->isEnabled()) << "the automatic case leaves only the view";
        ui::testing::Screenshot(dialogo, QStringLiteral("exportacao_produtos_expedidos"));
        dialogo->B_Sair->Click();
    });
    dialogo->SetarPedidoOrigemDestino(48101, 48102);
    EXPECT_TRUE(dialogo->vFinalizadaTransferencia);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 481021"), 2);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA"), 2);
    Libera();

    // A fresh form shows that the undo works from the stored rows, not from fields left by the
    // transfer.
    Novo();
    EXPECT_TRUE(dialogo->DesfazerTransferenciaPedidoOrigemDestino(48101, 48102));
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 481011"), 2);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ETIQUETA"), 0);
    Libera();

    // Nothing left to undo: accepted silently.
    Novo();
    EXPECT_TRUE(dialogo->DesfazerTransferenciaPedidoOrigemDestino(48101, 48102));
    EXPECT_EQ(Num("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 481011"), 2);
}

TEST_F(EtiquetasDialogoTest, TheOrderFieldsRefuseWhatCannotBeTransferred)
{
    // Two empty fields count as the same order, so the equality message comes up.
    dialogs.Expect(QStringLiteral("Pedido de Origem e Destino iguais, verifique!"));
    EXPECT_FALSE(dialogo->nedtPedDestinoExit()) << "both empty";
    dialogo->nedtPedOrigem->SetValue(99999999);
    dialogs.Expect(QStringLiteral("Pedido Inexistente ou já Faturado!"));
    EXPECT_FALSE(dialogo->nedtPedOrigemExit());
    // Order 48102 exists, so its refusal below comes from the status 'C' and not from a failed
    // lookup.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = 48102"));
    dialogo->nedtPedOrigem->SetValue(48101);
    EXPECT_TRUE(dialogo->nedtPedOrigemExit());
    EXPECT_FALSE(dialogo->lblPedidoOrigem->text().isEmpty());
    dialogo->nedtPedDestino->SetValue(48102);
    dialogs.Expect(QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!"));
    EXPECT_FALSE(dialogo->nedtPedDestinoExit());
    // The origin is still 48101, so the equality check passes and the lookup decides.
    dialogo->nedtPedDestino->SetValue(48201);
    EXPECT_TRUE(dialogo->nedtPedDestinoExit()) << "found at MASTER";
}

} // namespace
} // namespace ne::logistics::etiquetas
