#pragma once
// The PSP of bank 341: its PIX API address per environment, the token by
// client credentials, the bank's headers (a correlation id per send, the
// sandbox token in the test environment), the client certificate only in
// production and never on the certificate request itself, and the
// certificate request and renewal with a PKCS#10 request signed SHA-512.
#include "payments/pix_psp.h"

namespace ne::payments::pix {

// The three hosts: installation settings.
struct HostsItau {
    QString tokenProducao, apiProducao, sandbox;
    // The authorities the bank's certificates chain to; empty: the system's.
    QString caBundle;
    // NE_PIX_ITAU_HOST_TOKEN, _API, _SANDBOX and NE_PIX_CA_BUNDLE.
    static HostsItau Instalacao();
};

class PixPSPItau : public PixPSP {
public:
    explicit PixPSPItau(PixCDLoc* loc, HostsItau hosts = HostsItau::Instalacao());

    QString xCorrelationID;
    QString sandboxStatusCode;
    enum class Credencial { PubKey, PrivKey, PFX, CertX509 };
    std::function<void(Credencial, QString& resposta)> quandoNecessitarCredenciais;

    QString UrlToken() const;
    QString UrlSolicitacao() const;
    QString UrlRenovacao() const;

    // The PKCS#10 request of the client certificate (PEM).
    QString GerarCertificadoCSR();
    QString SolicitarCertificado(const QString& tokenTemporario);
    QString RenovarCertificado();

protected:
    QString NomeClasse() const override { return QStringLiteral("TPixCDPSPItau"); }
    QString ObterURLAmbiente(Ambiente ambiente) const override;
    void Autenticar() override;
    void ConfigurarHeaders(net::HeaderList& headers, const QByteArray& metodo, const QString& url) override;
    void ConfigurarParametrosConsulta(QUrlQuery& consulta) override;
    bool UsarCertificado(const QByteArray& metodo, const QString& url) const override;

private:
    QString PedidoCertificado(const QString& url, const std::optional<QString>& bearer);
    HostsItau hosts_;
};

} // namespace ne::payments::pix
