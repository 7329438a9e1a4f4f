#pragma once
// PIX on a bank slip: the slip title's PIX input (key, receiver, PSP
// credentials, the charge, the location stored with the slip) and output
// (the BR Code, location and transaction id), and the five operations that
// turn one into the other at the bank's PSP. Only bank 341 has a PSP here;
// any other bank gets empty results.
#include "payments/pix_psp_itau.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>

namespace ne::payments::pix {

struct TEmissaoQrCode {
    int Gerar = 0;  // 1: the slip offers PIX
    QString ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int Ambiente = 0;  // 0 test, 1 production, 2 pre-production
    int TimeOut = 90000;
    double CodigoBanco = 0;
    QString ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
    QString CompradorDocumento, CompradorNome;
    QDate Vencimento;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0, ValorAbatimento = 0;
    int MultaModaliade = 0, JurosModaliade = 0, DescontoModaliade = 0;
    double MultaValorPerc = 0, JurosValorPerc = 0, DescontoValorPerc = 0;
    int TempoExpiracao = 0;  // seconds
    bool AlterarValor = false;
    QString TXID, idLocation, Location;  // stored with the slip
};

struct TQrCodePIX {
    QString idLocation, Location, QrCode, IdTX;
    void Clear() { *this = TQrCodePIX(); }
};

enum class StatusCobranca { Nenhum, ATIVA, CONCLUIDA, REMOVIDA_PELO_USUARIO_RECEBEDOR, REMOVIDA_PELO_PSP };

struct TPagamentoPix {
    QString endToEndId;
    double Valor = 0;
    QDateTime DataHora;
    StatusCobranca Status = StatusCobranca::Nenhum;
    QString Retorno;
};

struct TConsultaImediata {
    TQrCodePIX QrCodePIX;
    ordered_json CobCompleta;
    TPagamentoPix DadosPagamento;
    QString ConsultaJson, RetornoJson;
};

// The title of a slip with its PIX input and output.
class TituloPix {
public:
    // `hosts`: where bank 341's PSP answers (the installation's settings).
    explicit TituloPix(HostsItau hosts = HostsItau::Instalacao()) : hosts_(std::move(hosts)) {}
    TEmissaoQrCode EmissaoQrCode;
    TQrCodePIX QRCodePix;

    // The slip's location: the stored one rebuilt without a request, or a
    // new one. PSP errors give empty fields; invalid data raises.
    const TQrCodePIX& GerarLocationPix();
    // An immediate charge: the stored one while still ATIVA, else a new one.
    const TQrCodePIX& GerarCobrancaImediataPix();
    // A charge with due date replacing the previous one.
    const TQrCodePIX& GerarCobrancaPix();
    // The stored location read back from the PSP; never raises.
    const TQrCodePIX& ConsultarLocation();
    // The stored location and the payment state of its charge; never raises.
    TConsultaImediata ConsultarCobrancaImediataTXId();

private:
    struct Componentes {
        std::unique_ptr<PixCDLoc> loc;
        std::unique_ptr<PixPSPItau> psp;
    };
    // Null PSP for a bank without one.
    Componentes Configura() const;
    ordered_json PedidoCobranca(const PixPSPItau& psp, bool vencimento) const;
    TQrCodePIX DaCobranca(PixCDLoc& loc, const ordered_json& cob, const QString& txid) const;
    HostsItau hosts_;
};

StatusCobranca StatusDoTexto(const QString& texto);

} // namespace ne::payments::pix
