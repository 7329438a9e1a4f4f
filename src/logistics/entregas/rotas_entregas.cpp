// The delivery-tracking road on the module's road, on the module's database.
#include "logistics/entregas/monitoramento_entregas.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "platform/data/database.h"

#include <stdexcept>

namespace ne::logistics::entregas {
namespace {

// Looked up by alias on every call, so no connection is kept between calls; without one the caller
// gets an exception, not a null pointer.
data::Database& BancoDoModulo()
{
    data::Database* db = data::Database::FindByAlias(core::AliasBanco());
    if (!db)
        throw std::runtime_error("O banco de dados do módulo não está conectado.");
    return *db;
}

class MonitoramentoEntregasDoModulo : public core::IMonitoramentoEntregas {
public:
    Resultado Envia(int empresa, double romaneio) override
    {
        const EnvioMonitoramento e = EnviarMonitoramentoViagem(BancoDoModulo(), empresa, romaneio, true);
        return {e.xmlEnvio, e.xmlRetorno, e.mensagem, e.protocolo};
    }
    Resultado Cancela(int idViagem, const QString& identificador, const QString& cnpj, int empresa) override
    {
        const CancelamentoMonitoramento c =
            CancelarMonitoramentoViagem(BancoDoModulo(), idViagem, identificador, cnpj, empresa, true);
        // A cancel gives back no request copy, so the first member is empty; the braces follow
        // Resultado's member order.
        return {QString(), c.xmlRetorno, c.mensagem, c.id};
    }
};

// Built during static initialisation; the database is looked up later, inside each call, so it
// need not be connected yet.
const core::RoadRegistration<core::IMonitoramentoEntregas> kEntregas(
    std::make_shared<MonitoramentoEntregasDoModulo>());

} // namespace
} // namespace ne::logistics::entregas
