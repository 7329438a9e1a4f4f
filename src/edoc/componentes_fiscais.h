#pragma once
// The fiscal components of a company: the SEFAZ clients for its NF-e and
// CT-e, configured from its e-document settings (VORNA_NFE.PARAMETROS:
// environment, A1 certificate file and password) and the installation's
// settings (CA bundle, time-outs, service addresses), and the state data
// the events need.
#include "edoc/componente_mdfe.h"
#include "edoc/componente_nfe.h"
#include "edoc/gerenciador_edoc.h"
#include "platform/net/sefaz_client.h"

#include <QString>

#include <memory>

namespace ne::edoc {

// The caller owns the component. Refuses a company without e-document
// settings and a certificate that is missing, unreadable or out of date.
std::unique_ptr<net::SefazClient> CriaComponenteNFe(double codigoEmpresa);
// What the company's components are made of: its environment, state, CNPJ,
// loaded certificate and the installation's time limits; refuses as
// CriaComponenteNFe.
net::ConfiguracaoSefaz ConfiguracaoSefazEmpresa(double codigoEmpresa, net::ModeloDocumento modelo);
// `idTransportadora` 0: the company's own certificate.
std::unique_ptr<net::SefazClient> CriaComponenteCTe(double codigoEmpresa, int idTransportadora);

// The SEFAZ client as a fiscal component set up from an ini file (section
// [Sefaz]: Ambiente 1 production / 2 homologation, CaBundle,
// TimeoutConexaoMs, TimeoutTotalMs) and the company's or the carrier's
// certificate. The password stays only until Cria().
class ComponenteSefaz final : public IComponenteFiscal {
public:
    explicit ComponenteSefaz(net::ModeloDocumento modelo);
    void SetAtualizarArquivoServidores(bool) override {}
    // Throws std::runtime_error for an ini file that cannot be read.
    void LoadConfig(const QString& arquivoIni) override;
    void SetCNPJ(const QString& cnpj) override;
    void SetUF(const QString& uf) override;
    void SetCaminhoCertificado(const QString& caminho) override { caminhoCertificado_ = caminho; }
    void SetSenhaCertificado(const QString& senha) override { senha_ = senha; }
    void SetLogotipoEmitente(const QString&) override {}  // the DANFE takes the company's logo itself

    const net::ConfiguracaoSefaz& Configuracao() const { return config_; }
    const QString& CaminhoCertificado() const { return caminhoCertificado_; }
    // The client of what was set, its certificate loaded now; throws
    // net::ENetError for a certificate that cannot be used.
    std::unique_ptr<net::SefazClient> Cria();
    // The native NF-e engine of what was set, signing with that certificate;
    // throws as Cria().
    std::unique_ptr<IComponenteNFe> CriaMotorNFe();
    // The native MDF-e engine of what was set; throws as Cria().
    std::unique_ptr<IComponenteMDFe> CriaMotorMDFe();

private:
    // The certificate loaded with the password, which is then forgotten.
    net::ConfiguracaoSefaz ConfiguracaoComCertificado();

    net::ConfiguracaoSefaz config_;
    QString caminhoCertificado_;
    QString senha_;
};

// The company's NF-e component for issuing notes: the native engine set up
// from "nfeConfig.ini" in `pastaPrograma` (empty: PastaDosComponentes()) and the
// company's settings. Refuses when that file is missing, as the component
// would otherwise talk to SEFAZ without the company's certificate.
std::unique_ptr<IComponenteNFe> CriaComponenteEmissaoNFe(const ParametrosEdoc& parametros,
                                                        const QString& pastaPrograma = {});

// The company's MDF-e component: the native engine set up from
// "mdfeConfig.ini" in `pastaPrograma` (empty: PastaDosComponentes()), or from
// the carrier's certificate and ini for `idTransportadora` other than 0;
// without that file, from the company's settings, as its CT-e engine is.
// A carrier's manifest without its file is refused: the company's
// certificate does not sign for the carrier.
std::unique_ptr<IComponenteMDFe> CriaComponenteEmissaoMDFe(const ParametrosEdoc& parametros, int idTransportadora,
                                                          const QString& pastaPrograma = {});

// The state's time zone ("-03:00"); "-03:00" when the state has none.
QString RetornaFusoHorario(const QString& uf);
// The state's IBGE code as SEFAZ names it ("42").
QString RetornaCodigoOrgaoSefaz(const QString& uf);
// The user's temporary folder; empty when the system gives none.
QString RetornaPastaTemporaria();
// A folder of this session's own in the temporary folder, for copies the
// user opens after the call that made them; it goes, with what it holds,
// when the module is unloaded. Empty when it cannot be made.
QString PastaTemporariaDaSessao();

} // namespace ne::edoc
