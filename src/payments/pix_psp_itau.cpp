#include "payments/pix_psp_itau.h"

#include "platform/util/settings.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFileInfo>
#include <QUuid>

#include <memory>

namespace ne::payments::pix {
namespace {

QString Host(const char* variavel, const char* chave)
{
    QString h = InstallationSetting(variavel, QString::fromLatin1(chave)).trimmed();
    while (h.endsWith(u'/'))
        h.chop(1);
    return h;
}

template <typename T, void (*F)(T*)>
struct Libera {
    void operator()(T* p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Libera<BIO, BIO_free_all>>;
using Chave = std::unique_ptr<EVP_PKEY, Libera<EVP_PKEY, EVP_PKEY_free>>;
using Pedido = std::unique_ptr<X509_REQ, Libera<X509_REQ, X509_REQ_free>>;

} // namespace

HostsItau HostsItau::Instalacao()
{
    return {Host("NE_PIX_ITAU_HOST_TOKEN", "pix_itau/host_token"), Host("NE_PIX_ITAU_HOST_API", "pix_itau/host_api"),
            Host("NE_PIX_ITAU_HOST_SANDBOX", "pix_itau/host_sandbox"),
            InstallationSetting("NE_PIX_CA_BUNDLE", QStringLiteral("pix/ca_bundle")).trimmed()};
}

PixPSPItau::PixPSPItau(PixCDLoc* loc, HostsItau hosts) : PixPSP(loc), hosts_(std::move(hosts))
{
    caBundle = hosts_.caBundle;
}

QString PixPSPItau::ObterURLAmbiente(Ambiente ambiente) const
{
    return ambiente == Ambiente::Producao ? hosts_.apiProducao + QStringLiteral("/pix_recebimentos/v2")
                                          : hosts_.sandbox + QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2");
}

QString PixPSPItau::UrlToken() const
{
    return Loc() && Loc()->ambiente == Ambiente::Producao ? hosts_.tokenProducao + QStringLiteral("/as/token.oauth2")
                                                          : hosts_.sandbox + QStringLiteral("/api/jwt");
}

QString PixPSPItau::UrlSolicitacao() const
{
    return Loc() && Loc()->ambiente == Ambiente::Producao
               ? hosts_.tokenProducao + QStringLiteral("/seguranca/v1/certificado/solicitacao")
               : hosts_.sandbox + QStringLiteral("/sandboxapi/seguranca/v1/certificado/solicitacao");
}

QString PixPSPItau::UrlRenovacao() const
{
    return Loc() && Loc()->ambiente == Ambiente::Producao
               ? hosts_.tokenProducao + QStringLiteral("/seguranca/v1/certificado/renovacao")
               : hosts_.sandbox + QStringLiteral("/sandboxapi/seguranca/v1/certificado/renovacao");
}

void PixPSPItau::Autenticar()
{
    const QString url = UrlToken();
    QUrlQuery form;
    const TextoClaro id = ClientID();
    const TextoClaro segredo = ClientSecret();
    const auto codifica = [](const QByteArray& v) { return QUrl::toPercentEncoding(QString::fromUtf8(v)); };
    const QByteArray corpo = "grant_type=client_credentials&client_id=" + codifica(id.Bytes()) +
                             "&client_secret=" + codifica(segredo.Bytes());
    const RespostaHttp r = TransmitirHttp("POST", url, corpo, "application/x-www-form-urlencoded", QString());
    if (r.status != 200)
        FalhaHttp(QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(r.status).arg(QStringLiteral("POST"), url));
    const ordered_json j = ordered_json::parse(r.corpo.toStdString(), nullptr, false);
    const auto texto = [&](const char* chave) {
        return j.is_object() && j.contains(chave) && j[chave].is_string() ? QString::fromStdString(j[chave].get<std::string>())
                                                                         : QString();
    };
    const QString token = texto("access_token");
    if (token.isEmpty())
        FalhaHttp(QStringLiteral("Erro de Autenticação"));
    const qint64 expira = j.contains("expires_in") && j["expires_in"].is_number() ? j["expires_in"].get<qint64>() : 0;
    DefineToken(token, texto("refresh_token"), expira > 0 ? QDateTime::currentDateTime().addSecs(expira) : QDateTime());
    autenticado_ = true;
}

void PixPSPItau::ConfigurarHeaders(net::HeaderList& headers, const QByteArray& metodo, const QString& url)
{
    PixPSP::ConfigurarHeaders(headers, metodo, url);
    const QString correlacao = xCorrelationID.trimmed();
    headers.append(qMakePair(QByteArray("x-correlationID"),
                               (correlacao.isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces) : correlacao).toLatin1()));
    if (Loc() && Loc()->ambiente == Ambiente::Teste && !Token().Vazio())
        headers.append(qMakePair(QByteArray("x-sandbox-token"), Token().Revela().Bytes()));
}

void PixPSPItau::ConfigurarParametrosConsulta(QUrlQuery& consulta)
{
    if (!sandboxStatusCode.trimmed().isEmpty())
        consulta.addQueryItem(QStringLiteral("status_code"), sandboxStatusCode.trimmed());
}

bool PixPSPItau::UsarCertificado(const QByteArray& metodo, const QString& url) const
{
    return PixPSP::UsarCertificado(metodo, url) && Loc() && Loc()->ambiente == Ambiente::Producao &&
           !url.contains(QStringLiteral("/solicitacao"));
}

QString PixPSPItau::GerarCertificadoCSR()
{
    if (!Loc())
        Falha(EPixException(QStringLiteral("Componente ACBrPSP não atribuido")));
    QByteArray pem;
    if (!ArquivoChavePrivada().isEmpty() && QFileInfo::exists(ArquivoChavePrivada())) {
        QFile f(ArquivoChavePrivada());
        if (f.open(QIODevice::ReadOnly))
            pem = f.readAll();
    }
    if (pem.isEmpty())
        pem = ChavePrivadaEmMemoria().Bytes();
    if (pem.isEmpty() && quandoNecessitarCredenciais) {
        QString resposta;
        quandoNecessitarCredenciais(Credencial::PrivKey, resposta);
        pem = resposta.trimmed().toLatin1();
    }
    const struct {
        QString nome, valor;
    } obrigatorios[] = {
        {QStringLiteral("ClientID"), ClientID().Texto().trimmed()},
        {QStringLiteral("ACBrPixCD.Recebedor.Nome"), Loc()->recebedor.Nome().trimmed()},
        {QStringLiteral("ACBrPixCD.Recebedor.Cidade"), Loc()->recebedor.Cidade().trimmed()},
        {QStringLiteral("ACBrPixCD.Recebedor.UF"), Loc()->recebedor.UF().trimmed()},
        {QStringLiteral("ACBrPixCD.DadosAutomacao.NomeAplicacao"), Loc()->dadosAutomacao.nomeAplicacao.trimmed()},
    };
    for (const auto& o : obrigatorios)
        if (o.valor.isEmpty())
            Falha(EPspException(QStringLiteral("Propriedade %1 não atribuida").arg(o.nome)));
    Bio entrada(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Chave chave(entrada ? PEM_read_bio_PrivateKey(entrada.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!chave)
        Falha(EPspException(QStringLiteral("Chave privada inválida para o pedido de certificado.")));
    Pedido pedido(X509_REQ_new());
    X509_REQ_set_version(pedido.get(), 0);
    X509_NAME* nome = X509_REQ_get_subject_name(pedido.get());
    const auto adiciona = [nome](const char* campo, const QString& valor) {
        const QByteArray utf8 = valor.toUtf8();
        X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                   int(utf8.size()), -1, 0);
    };
    adiciona("CN", obrigatorios[0].valor);
    adiciona("O", obrigatorios[1].valor);
    adiciona("OU", obrigatorios[4].valor);
    adiciona("L", obrigatorios[2].valor);
    adiciona("ST", obrigatorios[3].valor);
    adiciona("C", QStringLiteral("BR"));
    if (X509_REQ_set_pubkey(pedido.get(), chave.get()) != 1 || X509_REQ_sign(pedido.get(), chave.get(), EVP_sha512()) <= 0)
        Falha(EPspException(QStringLiteral("Não foi possível assinar o pedido de certificado.")));
    Bio saida(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(saida.get(), pedido.get());
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(saida.get(), &dados);
    return QString::fromLatin1(dados, tamanho);
}

QString PixPSPItau::PedidoCertificado(const QString& url, const std::optional<QString>& bearer)
{
    const QString csr = GerarCertificadoCSR();
    const RespostaHttp r = TransmitirHttp("POST", url, csr.toLatin1(), "text/plain", bearer);
    if (r.status != 200)
        FalhaHttp(QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(r.status).arg(QStringLiteral("POST"), url));
    return QString::fromUtf8(r.corpo);
}

QString PixPSPItau::SolicitarCertificado(const QString& tokenTemporario)
{
    if (!Loc())
        Falha(EPixException(QStringLiteral("Componente ACBrPSP não atribuido")));
    if (Loc()->ambiente != Ambiente::Producao)
        VerificarAutenticacao();
    return PedidoCertificado(UrlSolicitacao(), tokenTemporario.isEmpty() ? std::nullopt : std::optional(tokenTemporario));
}

QString PixPSPItau::RenovarCertificado()
{
    if (!Loc())
        Falha(EPixException(QStringLiteral("Componente ACBrPSP não atribuido")));
    VerificarAutenticacao();
    return PedidoCertificado(UrlRenovacao(), std::nullopt);
}

} // namespace ne::payments::pix
