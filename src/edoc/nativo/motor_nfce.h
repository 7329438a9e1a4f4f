#pragma once
// The native engine's NFC-e (model 65): the NF-e engine spoken to the
// state's NFC-e authoriser, whose signed coupons carry the consumer's QR
// code (infNFeSupl). The QR code is made with the company's CSC (the
// taxpayer's security code SEFAZ gave it), an installation setting per CNPJ
// and environment read at each call: it is never logged, written or shown,
// and without it nothing is signed.
#include "edoc/componente_nfe.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/nativo/motor_nfe.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace ne::edoc::nativo {

// The CSC of a CNPJ in an environment: settings nfce/csc_id_<CNPJ>_<env>
// and nfce/csc_<CNPJ>_<env> (NE_NFCE_CSC_ID_<CNPJ>_<ENV>,
// NE_NFCE_CSC_<CNPJ>_<ENV>; env "producao" or "homologacao"). None when
// either is blank.
struct CscNFCe {
    QString id;
    QString token;
};
std::optional<CscNFCe> LeCscNFCe(const QString& cnpj, net::AmbienteSefaz ambiente);

// The state's consumer addresses: nfce/url_qrcode_<UF>_<env> and
// nfce/url_chave_<UF>_<env> (NE_NFCE_URL_QRCODE_<UF>_<ENV> ...); empty when unset.
QString UrlQrCodeNFCe(const QString& uf, net::AmbienteSefaz ambiente);
QString UrlChaveNFCe(const QString& uf, net::AmbienteSefaz ambiente);

// What the QR code of a coupon is made of; `diaEmissao`, `valorNF` and
// `digestValue` (the signature's, Base64) serve only the offline form
// (emission type 9, the 35th digit of the key).
struct DadosQrCode {
    QString chave;
    net::AmbienteSefaz ambiente = net::AmbienteSefaz::Producao;
    QString diaEmissao;   // "19"
    QString valorNF;      // "99.88"
    QByteArray digestValue;
};
// The QR code's text, version 2: the address, "?p=", the parameters joined
// by "|" and, last, the upper-case SHA-1 of the parameters followed by the
// CSC. Online: key|2|environment|CSC id; offline: key|2|environment|day|
// value|digest in hexadecimal|CSC id.
QString QrCodeNFCe(const QString& urlQrCode, const DadosQrCode& dados, const CscNFCe& csc);

// The point of sale's lot as the NF-e writer takes it, whichever model the
// coupon is issued as: a field given twice at a document's own level stands
// as given last, and an anonymous consumer's coupon has no recipient.
QString TextoDoCupom(const QString& lote);

// The NF-e engine with what sets the coupon apart: the lot's key naming, the
// QR code at signing, model-65 keys only, no EPEC, the DANFC-e.
class MotorNFCe final : public MotorNFe {
public:
    // `configuracao`: the company's, its certificate loaded; the engine
    // speaks to the NFC-e authoriser whatever it says.
    explicit MotorNFCe(net::ConfiguracaoSefaz configuracao);

    // The coupon's lot (its key as "NFCE" or "NFe" and the 44 digits).
    QByteArray ConverterLoteParaXml(const QString& loteTX2) override;
    // Signs each coupon and adds its QR code and consumer address; refuses
    // before signing when the CSC or the state's addresses are not set.
    QByteArray AssinarNota(const QByteArray& xml) override;
    QByteArray ConsultarNF(const QString& chave) override;
    QByteArray CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                 const QString& dataHoraEvento, int sequencia, const QString& fuso,
                                 const QString& idLote) override;
    // Refused: the coupon's contingency is the offline issue.
    QByteArray MontarEPEC(const QString& lote, const QByteArray& xmlLote, const QString& dataHoraEvento,
                          const QString& fuso) override;
    QByteArray AssinarEPEC(const QByteArray& xml) override;
    QByteArray EnviarEPEC(const QByteArray& xmlAssinado) override;
    // The DANFC-e.
    void ExportarDanfe(const QString& chave, const QString& arquivoPdf) override;

    // The NFC-e service status of the company's state (retConsStatServ).
    QByteArray StatusDoServico();
    // The coupon's cancellation event (110111) of a model-65 key.
    QByteArray CancelarNF(const QString& chave, const QString& protocolo, const QString& justificativa,
                          const QString& dataHoraEvento, const QString& fuso, const QString& idLote);

    // The DANFC-e of the coupon the engine processed (or signed offline),
    // as an 80 mm PDF or on the printer ("" the station's default).
    void ExportarDanfce(const QString& chave, const QString& arquivoPdf);
    bool ImprimirDanfce(const QString& chave, const QString& impressora);

private:
    QByteArray XmlDoCupom(const QString& chave) const;
    static net::ConfiguracaoSefaz DaNFCe(net::ConfiguracaoSefaz configuracao);
};

// The company's NFC-e component: the engine set up from "nfceConfig.ini" in
// `pastaPrograma` (empty: PastaDosComponentes()) and the company's certificate.
// Refuses when that file is missing.
std::unique_ptr<MotorNFCe> CriaComponenteNFCe(const ParametrosEdoc& parametros, const QString& pastaPrograma = {});

} // namespace ne::edoc::nativo
