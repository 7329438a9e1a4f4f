#pragma once
// How the module reaches a company's e-document manager: the company's
// e-document settings (VORNA_NFE.PARAMETROS) say whether its documents go
// through the e-document manager server (MENSAGEIRO "M") or through the
// fiscal components inside the module, and the factory hands out the manager
// of that road. The managers register themselves on core's road registry;
// until one is there, asking for it refuses with "Função não disponível".
//
// The fiscal components are set up from their ini file beside the host
// program (or a carrier's own CT-e and MDF-e ini files) through a small
// contract the component implements.
#include "core/road_registry.h"
#include "edoc/i_implements_edoc.h"

#include <QString>

#include <memory>

namespace ne::edoc {

// The company's e-document settings, as a value the caller keeps. The
// certificate's password is not among them: it is read where it is used.
struct ParametrosEdoc {
    double codigoEmpresa = 0;
    bool cadastrado = false;  // the company has a VORNA_NFE.PARAMETROS row
    QString mensageiro;       // "M": the e-document manager server
    QString cnpj;             // digits only
    QString uf;
    QString caminhoCertificado;
    QString arquivoLogo;
    QString ambiente;         // IDENTIFICACAO_AMBIENTE_NFE as text
    QString fusoHorario;      // the state's, "" when the state has none
};

// Empty settings (cadastrado false) for a company without a row.
ParametrosEdoc CarregaParametrosEdoc(double codigoEmpresa);
// MENSAGEIRO alone, as stored ("" without a row).
QString RetornaMensageiro(int codigoEmpresa);
// The company's certificate password, read at each call and never kept.
QString SenhaCertificadoEmpresa(double codigoEmpresa);

// Only "M", exactly, takes the manager server; "m" or " M" do not.
bool UsaGerenciadorServidor(const ParametrosEdoc& parametros);

// A manager of one road, registered on the road registry under
// kGerenciadorServidor or kGerenciadorComponentes.
class IFabricaGerenciadorEdoc {
public:
    virtual ~IFabricaGerenciadorEdoc() = default;
    virtual std::unique_ptr<IImplementsEdoc> Cria(const ParametrosEdoc& parametros, int idTransportadora) = 0;

    static QString RoadDescription(const QString& key);
};
inline const QString kGerenciadorServidor = QStringLiteral("servidor");
inline const QString kGerenciadorComponentes = QStringLiteral("componentes");

// The manager of the company's road; the caller owns it. `idTransportadora`
// 0: the company's own certificate for the CT-e and MDF-e components.
// Raises core::EFuncaoIndisponivel while that road has no manager.
std::unique_ptr<IImplementsEdoc> CriaGerenciadorEdoc(int idTransportadora, double codigoEmpresa);

// ---- the fiscal components' set-up ----------------------------------------

enum class TipoComponente { NFe, CTe, MDFe, NFCe };

// What the set-up asks of a fiscal component, in the order it asks it.
class IComponenteFiscal {
public:
    virtual ~IComponenteFiscal() = default;
    virtual void SetAtualizarArquivoServidores(bool atualizar) = 0;
    // The component's own configuration file; raises what the component
    // raises for a file it cannot read.
    virtual void LoadConfig(const QString& arquivoIni) = 0;
    virtual void SetCNPJ(const QString& cnpj) = 0;
    virtual void SetUF(const QString& uf) = 0;
    virtual void SetCaminhoCertificado(const QString& caminho) = 0;
    virtual void SetSenhaCertificado(const QString& senha) = 0;
    virtual void SetLogotipoEmitente(const QString& arquivo) = 0;
};

// "nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini", "nfceConfig.ini".
QString ArquivoIniComponente(TipoComponente tipo);
// Where the components' ini files live: the installation's
// edoc/pasta_componentes, else the host program's folder.
QString PastaDosComponentes();

// Sets the component up from the company's settings or, for a CT-e or
// MDF-e with a carrier other than 0, from the carrier's registration
// (VORNA_VEN.TRANSPORTADORA), whose certificate path, certificate password
// and both ini paths must be filled ("Atenção! ... não Informado no Cadastro
// de Entidades - Transportadora ..."). A missing ini file is no error: the
// component stays as created and the answer is false. `pastaPrograma` empty:
// PastaDosComponentes().
bool ConfiguraComponente(IComponenteFiscal& componente, TipoComponente tipo, const ParametrosEdoc& parametros,
                         int idTransportadora = 0, const QString& pastaPrograma = {});

} // namespace ne::edoc
