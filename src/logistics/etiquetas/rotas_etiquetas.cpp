// The box transfer on the module's road, for the cancellation dialogs and
// the host's command.
#include "logistics/etiquetas/exportacao_produtos_expedidos.h"

#include "core/module_roads.h"

namespace ne::logistics::etiquetas {
namespace {

// Adapts the dialog to the transfer interface: every call builds its own dialog through Com, runs
// one operation and returns a bool, so nothing carries over between calls.
class TransferenciaPelaTela : public core::ITransferenciaEtiquetas {
public:
    bool Transfere(double pedidoOrigem, double pedidoDestino) override
    {
        return Com([&](TF_ExportacaoProdutosExpedidos& f) {
            f.SetarPedidoOrigemDestino(pedidoOrigem, pedidoDestino);
            // Read while the dialog still exists; Com frees it only after this value has been
            // computed.
            return f.vFinalizadaTransferencia;
        });
    }
    bool Desfaz(double pedidoOrigem, double pedidoDestino) override
    {
        return Com([&](TF_ExportacaoProdutosExpedidos& f) {
            return f.DesfazerTransferenciaPedidoOrigemDestino(pedidoOrigem, pedidoDestino);
        });
    }

private:
    // One dialog per use, released whatever happens.
    template <class F>
    static bool Com(F uso)
    {
        auto* dialogo = ui::Form::Create<TF_ExportacaoProdutosExpedidos>(nullptr);
        F_ExportacaoProdutosExpedidos = dialogo;
        struct Libera {
            TF_ExportacaoProdutosExpedidos* d;
            ~Libera()
            {
                // The global is cleared before the form is freed, so it doesn't keep pointing at a
                // released dialog, also when uso throws.
                F_ExportacaoProdutosExpedidos = nullptr;
                d->Free();
            }
        } libera{dialogo};
        return uso(*dialogo);
    }
};

// Registered during static initialization; one shared instance is enough because the class holds
// no state.
const core::RoadRegistration<core::ITransferenciaEtiquetas> kTransferencia(std::make_shared<TransferenciaPelaTela>());

} // namespace
} // namespace ne::logistics::etiquetas
