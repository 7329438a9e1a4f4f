#pragma once
// The client of the ApisulLog SMP service (trip monitoring: an SMP is the
// monitoring request of one trip). SOAP 1.1 document/literal over verified
// HTTPS; the endpoint, the namespaces and the time limits are settings. The
// trip form inserts, reads and cancels SMPs; the service's other nine
// operations and their data contracts are there for the roads that will
// call them.
//
// The data contracts are data (soap::Type): a request is a soap::Object of
// the contract's type, and only the members set are written.
#include "platform/net/soap.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace ne::logistics::smp {

struct ConfiguracaoSMP {
    // The provider's integration host ("integracao.apisul.example"); the
    // endpoint is https://<host>/ApisulLog.Integracao.SMP.svc.
    QString host;
    // The platform's default service namespace and data-contract base, as
    // the service's WSDL gives them.
    QByteArray namespaceServico = "http://tempuri.org/";
    QByteArray baseContratos = "http://schemas.datacontract.org/2004/07/";
    int tempoConexaoMs = 10000;
    int tempoTotalMs = 30000;
    QString autoridades;  // PEM bundle; empty: the system's authorities
};

// The installation's settings: NE_SMP_HOST / smp/host (a port may follow
// the host: "127.0.0.1:8443"), NE_SMP_NAMESPACE / smp/namespace,
// NE_SMP_CONTRATOS / smp/contratos, NE_SMP_TEMPO_CONEXAO_MS,
// NE_SMP_TEMPO_LIMITE_MS and NE_SMP_CA_BUNDLE (smp/tempo_conexao_ms,
// smp/tempo_limite_ms, smp/ca_bundle); read on each call.
ConfiguracaoSMP ConfiguracaoSMPInstalacao();

// The default endpoint of a configuration.
QUrl EnderecoSMP(const ConfiguracaoSMP& configuracao);

// The service's data contracts.
class ContratoSMP {
public:
    explicit ContratoSMP(const ConfiguracaoSMP& configuracao);
    ~ContratoSMP();
    ContratoSMP(const ContratoSMP&) = delete;
    ContratoSMP& operator=(const ContratoSMP&) = delete;

    const net::soap::Type& SMP() const;  // SMPModeloIntegracao
    const net::soap::Type& Veiculo() const;
    const net::soap::Type& Rastreador() const;
    const net::soap::Type& Motorista() const;
    const net::soap::Type& Ponto() const;
    const net::soap::Type& BuscaSMP() const;
    const net::soap::Type& CancelaSMP() const;
    // Any contract by its XML name ("PreSMPModeloIntegracao",
    // "FinalizaSMPModeloIntegracao" ...); an unknown name is a programming
    // error (std::logic_error).
    const net::soap::Type& Tipo(const QByteArray& nomeXml) const;

    struct Tipos;
    const Tipos& tipos() const { return *tipos_; }

private:
    std::unique_ptr<Tipos> tipos_;
};

class ISMP {
public:
    virtual ~ISMP() = default;
    // Each answer is the operation's "...Result" object as the service sent
    // it (TransacaoOk tells the outcome). A fault, an HTTP or connection
    // failure raises net::ENetError with its message.
    virtual net::soap::Object InsereSMP(int token, const net::soap::Object& smp) = 0;
    virtual net::soap::Object BuscaSMP(int token, const net::soap::Object& busca) = 0;
    virtual net::soap::Object BuscaListaSMP(int token) = 0;
    virtual net::soap::Object CancelaSMP(int token, const net::soap::Object& cancela) = 0;
    // `pontos`: SMPPontoModeloIntegracao objects, added to the SMP `idSMP`.
    virtual net::soap::Object InserePontoSMP(int token, const std::vector<net::soap::Object>& pontos,
                                             qint64 idSMP) = 0;
    virtual net::soap::Object FinalizaSMP(int token, const net::soap::Object& finaliza) = 0;
    virtual net::soap::Object BuscaTiposCarga(int token, const net::soap::Object& busca) = 0;
    virtual net::soap::Object BuscaTipoCarga(int token, const net::soap::Object& busca) = 0;
    virtual net::soap::Object BuscaSMPPlanoViagem(int token, const net::soap::Object& busca) = 0;
    virtual net::soap::Object AtualizaPreSMPCarregamento(int token, const net::soap::Object& preSMP) = 0;
    virtual net::soap::Object ReprogramaSMP(int token, const net::soap::Object& reprogramacao) = 0;
    virtual net::soap::Object InserePreSMP(int token, const net::soap::Object& preSMP) = 0;

    const ContratoSMP& Contrato() const { return *contrato_; }

protected:
    explicit ISMP(std::shared_ptr<const ContratoSMP> contrato) : contrato_(std::move(contrato)) {}
    std::shared_ptr<const ContratoSMP> contrato_;
};

// Sees each request before it leaves, with the token blanked, and each
// answer as it came.
struct Captura {
    std::function<void(const QByteArray& requisicao)> requisicao;
    std::function<void(int status, const QByteArray& resposta)> resposta;
};

// The interface over the configuration's endpoint (an empty address) or the
// address given.
std::unique_ptr<ISMP> GetISMP(const ConfiguracaoSMP& configuracao, const QUrl& endereco = {},
                              Captura captura = {});

} // namespace ne::logistics::smp
