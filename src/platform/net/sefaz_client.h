#pragma once
// The public SEFAZ web services, spoken directly: SOAP 1.2 over HTTPS with
// the company's A1 certificate. One client serves one company and one kind
// of document (NF-e or CT-e), as the e-document settings configure it.
//
//   distribution of DF-e: by access key (NF-e), by last or specific NSU;
//   recipient events of an NF-e (confirmation, science, unawareness,
//   operation not performed) and the service-disagreement event of a CT-e,
//   each signed before it is sent.
//
// Every call answers the service's own answer element (retDistDFeInt,
// retEnvEvento, retEventoCTe) as text, for the answer readers and for the
// history; it throws ENetError with a message for the user when the
// service cannot be reached, does not answer in time or answers something
// that is not its answer.
#include "platform/net/https_client.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcSefaz)

namespace ne::net {

class ClientCertificate;

enum class AmbienteSefaz { Producao = 1, Homologacao = 2 };
enum class ModeloDocumento { NFe, CTe };
enum class ServicoSefaz {
    NFeDistribuicaoDFe,
    NFeRecepcaoEvento,
    CTeDistribuicaoDFe,
    CTeRecepcaoEvento,
    CTeConsulta,
    // The NF-e service status at the state's authoriser (per authoriser:
    // sefaz/NFeStatusServico_<IBGE code>_<env>) and at the two contingency
    // services.
    NFeStatusServico,
    NFeStatusServicoSVCAN,
    NFeStatusServicoSVCRS,
    // The NF-e authorisation of the state's authoriser (per authoriser:
    // sefaz/<service>_<IBGE code>_<env>): the lot, its receipt, one note.
    NFeAutorizacao,
    NFeRetAutorizacao,
    NFeConsultaProtocolo,
    // The events of the issuer (cancellation) at the state's authoriser.
    NFeRecepcaoEventoUF,
    // The voiding of a range of NF-e numbers, at the state's authoriser.
    NFeInutilizacao,
    // A lot and its receipt of a note issued in contingency at the virtual
    // authorisers (tpEmis 6 SVC-AN, 7 SVC-RS).
    NFeAutorizacaoSVCAN,
    NFeRetAutorizacaoSVCAN,
    NFeAutorizacaoSVCRS,
    NFeRetAutorizacaoSVCRS,
    // The CT-e service status at the state's authoriser and at the two
    // virtual contingency authorisers.
    CTeStatusServico,
    CTeStatusServicoSVCSP,
    CTeStatusServicoSVCRS,
};
// SVC-AN serves only NF-e, SVC-SP only CT-e.
enum class ServicoStatus { Normal, SVCAN, SVCRS, SVCSP };

// The address of a service: the installation setting
// sefaz/<service>_<authoriser>_<env> or sefaz/<service>_<env> (env "producao" or
// "homologacao"; environment NE_SEFAZ_<SERVICE>_<AUTHORISER>_<ENV> and
// NE_SEFAZ_<SERVICE>_<ENV>) when set, else the public address. The
// authoriser of a CT-e event is the IBGE code of the state in its key, and
// of a CT-e status the company's state; its public address is that state's
// authoriser's, or the virtual one's that serves the state.
QUrl EnderecoServico(ServicoSefaz servico, AmbienteSefaz ambiente, const QString& ufAutorizador = {});

// The address of a service at the state's NFC-e authoriser: only the
// installation setting sefaz/<service>_NFCE<IBGE code>_<env>
// (NE_SEFAZ_<SERVICE>_NFCE<IBGE code>_<ENV>); throws ENetError naming the
// setting when it is not set, so that a coupon never reaches the NF-e
// authoriser by mistake.
QUrl EnderecoServicoNFCe(ServicoSefaz servico, AmbienteSefaz ambiente, const QString& codigoUf);

// The bodies of requests and answers as the log may show them: the
// certificate and the signature value blanked.
QByteArray SemDadosDoCertificado(QByteArray xml);

struct ConfiguracaoSefaz {
    ModeloDocumento modelo = ModeloDocumento::NFe;
    AmbienteSefaz ambiente = AmbienteSefaz::Producao;
    QString uf;        // the company's state ("SC")
    QString codigoUf;  // its IBGE code ("42")
    QString cnpj;      // the company's CNPJ, digits only
    std::shared_ptr<const ClientCertificate> certificado;
    HttpsOptions https;  // its certificate is set from `certificado`
    // Model 65: the NF-e services at the state's NFC-e authoriser (EnderecoServicoNFCe).
    bool nfce = false;
};

enum class TipoNsu { Ultimo, Especifico };

class SefazClient {
public:
    explicit SefazClient(ConfiguracaoSefaz configuracao);

    const QString& UF() const { return config_.uf; }
    const QString& CNPJ() const { return config_.cnpj; }
    ModeloDocumento Modelo() const { return config_.modelo; }

    // NF-e only: the document of one access key.
    QByteArray ConsultarDistribuicaoDFeChave(const QString& codigoUf, const QString& cnpj, const QString& chave);
    // Documents after the last NSU, or the one of a specific NSU.
    QByteArray ConsultarDistribuicaoDFe(const QString& codigoUf, const QString& cnpj, const QString& nsu,
                                        TipoNsu tipo);

    // NF-e recipient event `tipo` 1 confirmation (210200), 2 science
    // (210210), 3 unawareness (210220), 4 operation not performed (210240).
    // `dataHoraEvento` "yyyy-MM-ddThh:mm:ss", `fuso` "-03:00".
    QByteArray EnviarManifestacaoDestinatario(int tipo, const QString& chave, const QString& cnpj,
                                              const QString& justificativa, const QString& dataHoraEvento,
                                              int sequencia, const QString& fuso, const QString& codigoOrgao);
    // CT-e only: the situation of one CT-e (retConsSitCTe, with its
    // protocol and events), asked of the authoriser of the state in its key.
    QByteArray ConsultarSituacaoCTe(const QString& chave);
    // The service status (retConsStatServ, or retConsStatServCTe for the CT-e
    // client) of the company's state at the service the emission mode uses,
    // within the client's time limits.
    QByteArray ConsultarStatusServico(const QString& codigoUf, ServicoStatus servico = ServicoStatus::Normal);
    // NF-e only, at the authoriser of the state `codigoUf`: a signed enviNFe
    // lot (retEnviNFe), the result of a lot's receipt (retConsReciNFe) and the
    // situation of one note (retConsSitNFe).
    // `servico` SVCAN or SVCRS: at that virtual authoriser instead.
    QByteArray EnviarLoteNFe(const QByteArray& enviNFe, const QString& codigoUf,
                             ServicoStatus servico = ServicoStatus::Normal);
    QByteArray ConsultarReciboNFe(const QString& recibo, const QString& codigoUf,
                                  ServicoStatus servico = ServicoStatus::Normal);
    QByteArray ConsultarProtocoloNFe(const QString& chave);
    // A signed envEvento of the issuer (retEnvEvento), at the authoriser of
    // the state `codigoUf`.
    QByteArray EnviarEventoEmitenteNFe(const QByteArray& envEvento, const QString& codigoUf);
    // A signed envEvento of prior emission in contingency (EPEC, 110140), at
    // the national environment.
    QByteArray EnviarEventoEPEC(const QByteArray& envEvento);
    // A signed inutNFe (retInutNFe), at the authoriser of the state `codigoUf`.
    QByteArray InutilizarNumeracaoNFe(const QByteArray& inutNFe, const QString& codigoUf);
    // CT-e only: a signed eventoCTe of the issuer (retEventoCTe), at the
    // authoriser of the state in the CT-e's key.
    QByteArray EnviarEventoCTe(const QByteArray& eventoCTe, const QString& chaveCTe);
    // CT-e service-disagreement event (610110); `dataHoraEvento` with zone.
    QByteArray EnviarDesacordo(const QString& chaveCTe, const QString& dataHoraEvento, const QString& observacao,
                               int sequencia);

private:
    QByteArray Chama(ServicoSefaz servico, const QString& ufAutorizador, const QByteArray& action,
                     const QByteArray& corpo);

    ConfiguracaoSefaz config_;
};

} // namespace ne::net
