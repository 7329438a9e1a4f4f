// The traceability export on the module's road, on the module's database.
#include "logistics/soap/rastreabilidade.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "platform/data/database.h"

namespace ne::logistics::rastreabilidade {
namespace {

class RastreabilidadeDoModulo : public core::IRastreabilidade {
public:
    void IntegrarSafeTrace(int empresa, double romaneio) override
    {
        // The database is looked up by alias on each call, so no pointer outlives a reconnection;
        // without one the export stops before anything is read or written.
        data::Database* db = data::Database::FindByAlias(core::AliasBanco());
        if (!db)
            throw ERastreabilidade(QStringLiteral("O banco de dados do módulo não está conectado."));
        // The qualification is needed: the bare name would find this two-argument method, not the
        // function in the namespace.
        rastreabilidade::IntegrarSafeTrace(*db, empresa, romaneio, ConexaoRastreabilidadeInstalacao());
    }
};

const core::RoadRegistration<core::IRastreabilidade> kRastreabilidade(std::make_shared<RastreabilidadeDoModulo>());

} // namespace
} // namespace ne::logistics::rastreabilidade
