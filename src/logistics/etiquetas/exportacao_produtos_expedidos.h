#pragma once
// "Exportação de Produtos Expedidos": the boxes of an origin order beside
// those of a destination order, moved across with ">" (selected), ">>"
// (all), "<" and "<<". The invoice cancellation dialogs open it with both
// orders set (SetarPedidoOrigemDestino: everything moves at once unless the
// origin holds composed or similar products, which go item by item) or run
// the way back without showing it (DesfazerTransferenciaPedidoOrigemDestino).
// The moves themselves are the rules of transferencia_etiquetas.h.
#include "logistics/etiquetas/transferencia_etiquetas.h"

#include "forms/single_forms.h"
#include "platform/ui/num_edit.h"

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::logistics::etiquetas {

class TF_ExportacaoProdutosExpedidos : public forms::TF_Single_Form {
public:
    explicit TF_ExportacaoProdutosExpedidos(QWidget* owner = nullptr);

    ui::GroupBox* GroupOrigem;
    ui::Panel* Panel4;
    ui::TNumEdit* nedtPedOrigem;
    ui::TNumEdit* Edt_ItemOrigem;
    ui::Button* btnPsqPedOrigem;
    ui::Button* b_item_origem;
    ui::Label* lblPedidoOrigem;
    ui::Label* lb_ItemOrigem;
    data::Query* Q_Origem;
    ui::DBGrid* cxGridOrigem;

    ui::Panel* Panel5;
    ui::Button* btnOrigemDestino;
    ui::Button* btnOrigemDestinoTodos;
    ui::Button* btnDestinoOrigem;
    ui::Button* btnDestinoOrigemTodos;

    ui::GroupBox* GroupDestino;
    ui::Panel* Panel3;
    ui::TNumEdit* nedtPedDestino;
    ui::TNumEdit* Edt_ItemDestino;
    ui::Button* btnPsqPedDestino;
    ui::Button* b_item_destino;
    ui::Label* lblPedidoDestino;
    ui::Label* Lb_ItemDestino;
    data::Query* Q_Destino;
    ui::DBGrid* cxGridDestino;

    // Public state the callers read and set.
    bool executandoCancelamentoNFe = false;
    bool vFinalizadaTransferencia = false;

    // The forward transfer of a cancellation (shown modally). Nothing when
    // either order is 0.
    void SetarPedidoOrigemDestino(double AOrigem, double ADestino);
    // Every box of the destination back to the origin, not shown. False,
    // after its message, when composed or similar products keep boxes there.
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino);

    // Field exits (false: refused, the field keeps the focus).
    bool nedtPedOrigemExit();
    bool nedtPedDestinoExit();
    bool Edt_ItemOrigemExit();
    bool Edt_ItemDestinoExit();
    void btnPsqPedOrigemClick();
    void btnPsqPedDestinoClick();
    void b_item_origemClick();
    void b_item_destinoClick();
    void btnOrigemDestinoClick();
    void btnOrigemDestinoTodosClick();
    void btnDestinoOrigemClick();
    void btnDestinoOrigemTodosClick();
    void HabilitarBotoesTransferencia();

protected:
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;
    // Origin and destination share the width.
    void resizeEvent(QResizeEvent* event) override;

private:
    void PerguntaETransfere(int todos, bool daOrigem);
    void TransferirEtiquetas(bool daOrigem, bool todos);
    std::vector<Caixa> Linhas(data::Query* q, ui::DBGrid* grade, bool todas) const;
    void AbreCaixas(data::Query* q, double pedido, Base base, double produto);
    bool Mostrando() const;
    void Foca(ui::Control* controle);
    void EnableAll(bool enabled);

    double pedidoOrigemAntigo = 0;
    double pedidoDestinoAntigo = 0;
    double nSeqItemPedidoOrigem = 0;
    double nSeqItemPedidoDestino = 0;
    int nTodos = 0;
    Base link_PedidoOrigem = Base::Nenhuma;
    Base link_PedidoDestino = Base::Nenhuma;
    bool vSimilarComposicao = true;
    bool vDesfazerTransferenciaPedido = false;
};

// The dialog the cancellation dialogs created; null otherwise.
extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;

} // namespace ne::logistics::etiquetas
