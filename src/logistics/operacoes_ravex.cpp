// Ravex: the invoiced trip of a load list with its deliveries, invoices and
// invoice items published, looked up and cancelled.
#include "logistics/monitoramento_viagens.h"

#include "core/road_registry.h"

namespace ne::logistics {

void TF_IntegracaoMonitoramentoViagens::EnviaRavex(double)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("integração Ravex"));
}
void TF_IntegracaoMonitoramentoViagens::openQuerys(const QString&) {}
bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double, const QString&) { return false; }
bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double, const QString&) { return false; }
bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double, const QString&) { return false; }
bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double, const QString&) { return false; }
bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double, const QString&) { return false; }
bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double, const QString&) { return false; }
bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double, const QString&)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("integração Ravex"));
}

} // namespace ne::logistics
