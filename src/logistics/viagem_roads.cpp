// The trip form on the roads other folders ask for: the managers' send
// without a window, and the host's window of a load list.
#include "core/module_roads.h"
#include "edoc/monitoramento_viagem.h"
#include "logistics/monitoramento_viagens.h"
#include "payments/integracao_rest.h"

#include <QImage>
#include <QPixmap>

#include <memory>
#include <stdexcept>

namespace ne::logistics {
namespace {

class EnvioViagemMonitorada : public edoc::IEnvioViagemMonitorada {
public:
    edoc::EnvioViagem EnviaViagem(int empresa, double romaneio,
                                  const std::function<void(const QString&, const QColor&)>& log) override
    {
        // Nobody watches a manager's batch: no question is shown, a dialog
        // below the road fails it instead of waiting.
        ui::UnattendedPrompts semJanela;
        ui::ScopedPrompts escopo(semJanela);
        TF_IntegracaoMonitoramentoViagens form;
        form.DefinePrompts(&semJanela);
        form.LogGerenciador = log;
        form.vCodigoEmpresa = empresa;
        form.vSequencialRomaneio = romaneio;
        form.FormShow();
        form.btn_EnviaClick();
        return {form.vViagemFaturada, form.memoRetorno->Lines().join(u'\n')};
    }
};

class MonitoramentoViagem : public core::IMonitoramentoViagem {
public:
    void Mostra(int empresa, double romaneio, const QString& imagem) override
    {
        if (empresa <= 0) {
            const std::vector<QVariant> linha = payments::Linha(
                payments::BancoHost(),
                QStringLiteral("SELECT CODIGO_EMPRESA FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :romaneio"),
                {{QStringLiteral("romaneio"), romaneio}});
            if (linha.empty())
                throw std::runtime_error(QStringLiteral("Romaneio %1 não encontrado.").arg(romaneio).toStdString());
            empresa = linha.front().toInt();
        }
        auto form = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
        form->vCodigoEmpresa = empresa;
        form->vSequencialRomaneio = romaneio;
        form->FormShow();
        if (!imagem.isEmpty()) {
            form->grab().save(imagem);
            return;
        }
        form->ShowModal();
    }
};

const core::RoadRegistration<edoc::IEnvioViagemMonitorada> kEnvio(std::make_shared<EnvioViagemMonitorada>());
const core::RoadRegistration<core::IMonitoramentoViagem> kJanela(std::make_shared<MonitoramentoViagem>());

} // namespace
} // namespace ne::logistics
