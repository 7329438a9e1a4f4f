/*
 * Gives each optional step around an NF-e one text that serves both as its key in the core::Road
 * registry and as the name shown in the log, so registering, removing and running a step meet
 * through NomeGancho alone.
 */
#include "edoc/nfe/ganchos_nfe.h"

#include "platform/ui/prompts.h"

namespace ne::edoc::nfe {

QString NomeGancho(GanchoNFe gancho)
{
    switch (gancho) {
    case GanchoNFe::PagamentosAntesEnvio:
        return QStringLiteral("Pagamentos antes do envio");
    case GanchoNFe::PagamentosAposEnvio:
        return QStringLiteral("Pagamentos após o envio");
    case GanchoNFe::PagamentosAposResolve:
        return QStringLiteral("Pagamentos após a resolução");
    case GanchoNFe::PagamentosAposCancelamento:
        return QStringLiteral("Pagamentos após o cancelamento");
    case GanchoNFe::BoletosAposEnvio:
        return QStringLiteral("Boletos após o envio");
    case GanchoNFe::ValePallet:
        return QStringLiteral("Vale pallet");
    case GanchoNFe::MonitoramentoViagem:
        return QStringLiteral("Monitoramento de viagem");
    case GanchoNFe::EmailTransportadora:
        return QStringLiteral("E-mail da transportadora");
    case GanchoNFe::ArquivoExpedicao:
        return QStringLiteral("Arquivo de expedição por e-mail");
    case GanchoNFe::EmailAposEnvio:
        return QStringLiteral("E-mail após o envio");
    }
    // The switch has no default label: each enumerator returns above, so this is reached only by a
    // value cast from outside the enum.
    return {};
}

void RegistraGancho(GanchoNFe gancho, std::shared_ptr<IGanchoNFe> implementacao)
{
    core::Road<IGanchoNFe>::Register(std::move(implementacao), NomeGancho(gancho));
}

void RemoveGancho(GanchoNFe gancho)
{
    core::Road<IGanchoNFe>::Unregister(NomeGancho(gancho));
}

void ExecutaGancho(GanchoNFe gancho, const PedidoNFe& pedido, ui::RoadLog& log)
{
    const QString nome = NomeGancho(gancho);
    // The registry is asked before Get, so a step nobody registered costs one log line and a
    // return instead of a lookup of a key that is not there.
    if (!core::Road<IGanchoNFe>::Available(nome)) {
        log.Write(QStringLiteral("%1 não disponível.").arg(nome));
        return;
    }
    core::Road<IGanchoNFe>::Get(nome).Executa(pedido, log);
}

} // namespace ne::edoc::nfe
