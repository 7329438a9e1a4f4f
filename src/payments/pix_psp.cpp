#include "payments/pix_psp.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"

#include <openssl/provider.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QUuid>

#include <memory>

namespace ne::payments::pix {
namespace {

bool Redirecao(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307;
}

// The same PSP: scheme, host and port; a secure address never goes plain.
bool MesmoServidor(const QUrl& de, const QUrl& para)
{
    return de.scheme() == para.scheme() && de.host().compare(para.host(), Qt::CaseInsensitive) == 0 &&
           de.port(de.scheme() == u"https" ? 443 : 80) == para.port(para.scheme() == u"https" ? 443 : 80);
}

// gzip, zlib or raw deflate, whichever the body is.
QByteArray Descomprime(const QByteArray& corpo, bool& ok)
{
    for (const int janela : {15 + 32, -15}) {
        z_stream z{};
        if (inflateInit2(&z, janela) != Z_OK)
            continue;
        QByteArray saida;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(corpo.constData()));
        z.avail_in = uInt(corpo.size());
        int r = Z_OK;
        char bloco[16384];
        while (r == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(bloco);
            z.avail_out = sizeof bloco;
            r = inflate(&z, Z_NO_FLUSH);
            saida.append(bloco, qsizetype(sizeof bloco - z.avail_out));
        }
        inflateEnd(&z);
        if (r == Z_STREAM_END) {
            ok = true;
            return saida;
        }
    }
    ok = false;
    return corpo;
}

// Old PKCS#12 files use ciphers OpenSSL 3 keeps in its legacy provider.
void CarregaProvedorLegado()
{
    static const bool carregado = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return true;
    }();
    (void)carregado;
}

QString Mascara(const net::HeaderList& headers)
{
    QStringList linhas;
    for (const auto& [nome, valor] : headers) {
        const QByteArray n = nome.toLower();
        const bool segredo = n == "authorization" || n == "x-sandbox-token";
        linhas << QString::fromLatin1(nome) + QStringLiteral(": ") +
                      (segredo ? QStringLiteral("********") : QString::fromLatin1(valor));
    }
    return linhas.join(QStringLiteral(", "));
}

// A form body as the log shows it: the secret's value masked.
QString CorpoParaLog(const QByteArray& corpo, const QByteArray& tipo)
{
    if (!tipo.startsWith("application/x-www-form-urlencoded"))
        return QString::fromUtf8(corpo);
    QUrlQuery form(QString::fromLatin1(corpo));
    QStringList pares;
    for (const auto& [nome, valor] : form.queryItems(QUrl::FullyEncoded))
        pares << nome + u'=' + (nome.contains(QStringLiteral("secret"), Qt::CaseInsensitive) ? QStringLiteral("********") : valor);
    return pares.join(u'&');
}

// An answer as the log shows it: the tokens of a token answer masked.
QString RespostaParaLog(const QByteArray& corpo)
{
    ordered_json j = ordered_json::parse(corpo.toStdString(), nullptr, false);
    if (!j.is_object() || (!j.contains("access_token") && !j.contains("refresh_token")))
        return QString::fromUtf8(corpo);
    for (const char* chave : {"access_token", "refresh_token", "id_token"})
        if (j.contains(chave))
            j[chave] = "********";
    return QString::fromStdString(j.dump());
}

} // namespace

QString NovoTxId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

PixPSP::PixPSP(PixCDLoc* loc) : loc_(loc)
{
    if (loc_)
        loc_->RegistrarLog(QStringLiteral("Atribuindo PSP: %1").arg(NomeClasse()));
}

PixPSP::~PixPSP() = default;

void PixPSP::Log(const QString& linha, int nivel) const
{
    if (loc_)
        loc_->RegistrarLog(linha, nivel);
}

void PixPSP::Falha(const EPixException& erro) const
{
    Log(erro.Classe() + QStringLiteral(": ") + erro.Mensagem(), 1);
    if (dynamic_cast<const EPixHttpException*>(&erro))
        throw EPixHttpException(erro.Mensagem());
    if (dynamic_cast<const EPspException*>(&erro))
        throw EPspException(erro.Mensagem());
    throw EPixException(erro.Mensagem());
}

void PixPSP::SetChavePIX(const QString& chave)
{
    if (chave == chave_)
        return;
    const TipoChave tipo = DetectaTipoChave(chave);
    if (tipo == TipoChave::Nenhuma)
        Falha(EPixException(QStringLiteral("Chave Inválida: %1").arg(chave)));
    chave_ = chave.trimmed();
    tipoChave_ = tipo;
}

void PixPSP::SetClientID(const QString& valor)
{
    if (!clientId_.Igual(valor))
        autenticado_ = false;
    clientId_.Define(valor);
}

void PixPSP::SetClientSecret(const QString& valor)
{
    if (!clientSecret_.Igual(valor))
        autenticado_ = false;
    clientSecret_.Define(valor);
}

void PixPSP::DefineToken(const QString& token, const QString& refresh, const QDateTime& validade)
{
    token_.Define(token);
    refresh_.Define(refresh);
    validade_ = validade;
}

QString PixPSP::ObterURLAmbiente(Ambiente) const
{
    throw EPixHttpException(
        QStringLiteral("Método %1 não implementado na Classe %2").arg(QStringLiteral("ObterURLAmbiente"), NomeClasse()));
}

void PixPSP::Autenticar()
{
    autenticado_ = true;
}

void PixPSP::RenovarToken()
{
    Log(QStringLiteral("RenovarToken"), 3);
    Autenticar();
    if (onDepoisAutenticar)
        onDepoisAutenticar(token_.Revela().Texto(), validade_);
}

void PixPSP::VerificarAutenticacao()
{
    if (!autenticado_ && onAntesAutenticar) {
        QString token;
        QDateTime validade;
        onAntesAutenticar(token, validade);
        if (!token.isEmpty() && validade.isValid()) {
            DefineToken(token, {}, validade);
            autenticado_ = true;
            Log(QStringLiteral("Efetuada autenticação manual, validade: %1").arg(validade.toString(Qt::ISODate)), 2);
        }
    }
    if (!autenticado_) {
        Log(QStringLiteral("Autenticar"), 3);
        Autenticar();
        if (onDepoisAutenticar)
            onDepoisAutenticar(token_.Revela().Texto(), validade_);
        return;
    }
    if (validade_.isValid() && QDateTime::currentDateTime().addSecs(margemRenovacaoS) >= validade_)
        RenovarToken();
}

bool PixPSP::MaterialTls() const
{
    return !pfx_.isEmpty() || !arquivoPfx_.isEmpty() || !certificado_.isEmpty() || !arquivoCertificado_.isEmpty();
}

bool PixPSP::UsarCertificado(const QByteArray&, const QString&) const
{
    return MaterialTls();
}

std::unique_ptr<net::ClientCertificate> PixPSP::Certificado() const
{
    const TextoClaro senha = senhaPfx_.Revela();
    if (!pfx_.isEmpty() || !arquivoPfx_.isEmpty()) {
        CarregaProvedorLegado();
        QByteArray conteudo = pfx_;
        if (conteudo.isEmpty()) {
            QFile f(arquivoPfx_);
            if (!f.open(QIODevice::ReadOnly))
                Falha(EPixException(QStringLiteral("Arquivo PFX não encontrado: %1").arg(arquivoPfx_)));
            conteudo = f.readAll();
        }
        QBuffer buffer(&conteudo);
        buffer.open(QIODevice::ReadOnly);
        QSslKey chave;
        QSslCertificate certificado;
        QList<QSslCertificate> cadeia;
        if (!QSslCertificate::importPkcs12(&buffer, &chave, &certificado, &cadeia, senha.Bytes()))
            Falha(EPixException(QStringLiteral("Não foi possível ler o PFX do PSP (senha ou arquivo inválidos).")));
        return std::make_unique<net::ClientCertificate>(net::ClientCertificate::FromParts(certificado, chave, cadeia));
    }
    const auto le = [this](const QString& arquivo, const QByteArray& memoria) {
        if (!memoria.isEmpty() || arquivo.isEmpty())
            return memoria;
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            Falha(EPixException(QStringLiteral("Arquivo não encontrado: %1").arg(arquivo)));
        return f.readAll();
    };
    const QByteArray certificado = le(arquivoCertificado_, certificado_);
    const QByteArray chave = le(arquivoChave_, chave_mem_.Revela().Bytes());
    const QList<QSslCertificate> certificados = QSslCertificate::fromData(certificado, QSsl::Pem);
    const QSslKey key(chave, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, senha.Bytes());
    if (certificados.isEmpty() || key.isNull())
        Falha(EPixException(QStringLiteral("Certificado ou chave privada do PSP inválidos.")));
    return std::make_unique<net::ClientCertificate>(
        net::ClientCertificate::FromParts(certificados.first(), key, certificados.mid(1)));
}

void PixPSP::ConfigurarHeaders(net::HeaderList& headers, const QByteArray&, const QString&)
{
    headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip, compress, deflate")));
}

net::HttpResponse PixPSP::EnviaPedidoHttp(QByteArray& metodo, QString& url, QByteArray& corpo,
                                          const QByteArray& tipoConteudo, const std::optional<QString>& bearer)
{
    net::HeaderList headers;
    const std::optional<QString> portador = bearer ? bearer : (token_.Vazio() ? std::nullopt : std::optional(token_.Revela().Texto()));
    if (portador && !portador->isEmpty())
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + portador->toUtf8()));
    if (!corpo.isEmpty() || metodo != "GET")
        headers.append(qMakePair(QByteArray("Content-Type"), tipoConteudo));
    ConfigurarHeaders(headers, metodo, url);
    if (quandoTransmitirHttp)
        quandoTransmitirHttp(url, metodo, headers, corpo);
    Log(QStringLiteral("  Req.Headers: ") + Mascara(headers), 3);
    if (!corpo.isEmpty())
        Log(QStringLiteral("  Req.Body: ") + CorpoParaLog(corpo, tipoConteudo), 3);
    net::HttpRequestOptions pedido;
    pedido.method = metodo;
    pedido.url = QUrl(url);
    pedido.headers = headers;
    pedido.body = corpo;
    pedido.hasBody = metodo != "GET";
    if (loc_->timeOutMs > 0)
        pedido.connectTimeoutMs = pedido.totalTimeoutMs = loc_->timeOutMs;
    pedido.caBundle = caBundle;
    std::unique_ptr<net::ClientCertificate> certificado;
    if (UsarCertificado(metodo, url)) {
        certificado = Certificado();
        pedido.certificate = certificado.get();
        Log(QStringLiteral("  TLS: certificado de cliente em uso"), 4);
    }
    net::HttpResponse r;
    try {
        r = net::HttpRequest(pedido);
    } catch (const net::ENetError& e) {
        FalhaHttp(e.Message());
    }
    Log(QStringLiteral("  ResultCode: %1").arg(r.status), 2);
    return r;
}

std::optional<QUrl> PixPSP::DestinoDaRedirecao(const net::HttpResponse& r, const QString& url, const QUrl& origem) const
{
    QByteArray destino = r.Header("Location");
    destino = destino.left(destino.indexOf(';') < 0 ? destino.size() : destino.indexOf(';')).trimmed();
    if (destino.isEmpty())
        return std::nullopt;
    const QUrl proximo = QUrl(url).resolved(QUrl::fromEncoded(destino));
    // Headers, token and certificate go nowhere but to the PSP itself.
    if (!MesmoServidor(origem, proximo)) {
        Log(QStringLiteral("  Redirect recusado para outro servidor: %1").arg(proximo.host()), 2);
        return std::nullopt;
    }
    return proximo;
}

RespostaHttp PixPSP::RespostaRecebida(const net::HttpResponse& r, const QString& url, const QByteArray& metodo)
{
    RespostaHttp resposta;
    resposta.status = r.status;
    resposta.corpo = r.body;
    const QByteArray codificacao = r.Header("Content-Encoding").toLower();
    if (codificacao.contains("gzip") || codificacao.contains("deflate") || codificacao.contains("compress")) {
        Log(QStringLiteral("    Decompress Content"), 3);
        bool ok = false;
        resposta.corpo = Descomprime(r.body, ok);
    }
    if (quandoReceberRespostaHttp)
        quandoReceberRespostaHttp(url, metodo, r.headers, resposta.status, resposta.corpo);
    Log(QStringLiteral("  Resp.Body: ") + RespostaParaLog(resposta.corpo), 3);
    return resposta;
}

RespostaHttp PixPSP::TransmitirHttp(QByteArray metodo, QString url, QByteArray corpo, const QByteArray& tipoConteudo,
                                    const std::optional<QString>& bearer)
{
    if (!loc_)
        Falha(EPixException(QStringLiteral("Componente ACBrPSP não atribuido")));
    Log(QStringLiteral("TransmitirHttp( %1, %2 )").arg(QString::fromLatin1(metodo), url), 2);
    const QUrl origem(url);
    net::HttpResponse r;
    for (int salto = 0;; ++salto) {
        r = EnviaPedidoHttp(metodo, url, corpo, tipoConteudo, bearer);
        if (!Redirecao(r.status) || salto >= 11)
            break;
        const std::optional<QUrl> proximo = DestinoDaRedirecao(r, url, origem);
        if (!proximo)
            break;
        Log(QStringLiteral("  Redirect: %1").arg(salto + 1), 3);
        if (r.status == 303 || ((r.status == 301 || r.status == 302) && metodo == "POST")) {
            metodo = "GET";
            corpo.clear();
        }
        url = proximo->toString(QUrl::FullyEncoded);
    }
    return RespostaRecebida(r, url, metodo);
}

RespostaHttp PixPSP::AcessarEndPoint(const QByteArray& metodo, const QString& endpoint, const QStringList& caminho,
                                     const QByteArray& corpo, const QByteArray& tipoConteudo)
{
    if (!loc_)
        Falha(EPixException(QStringLiteral("Componente ACBrPSP não atribuido")));
    RespostaHttp resposta;
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        VerificarAutenticacao();
        Log(QStringLiteral("AcessarEndPoint( %1 %2 )").arg(QString::fromLatin1(metodo), endpoint), 2);
        QString url = ObterURLAmbiente(loc_->ambiente);
        while (url.endsWith(u'/'))
            url.chop(1);
        url += endpoint.trimmed();
        for (const QString& parte : caminho) {
            QString p = QString::fromLatin1(QUrl::toPercentEncoding(parte));
            while (p.endsWith(u'/'))
                p.chop(1);
            url += u'/' + p;
        }
        QUrlQuery consulta;
        ConfigurarParametrosConsulta(consulta);
        if (!consulta.isEmpty())
            url += u'?' + consulta.toString(QUrl::FullyEncoded);
        Log(QStringLiteral("CalcularURLEndPoint( %1 )").arg(url), 4);
        resposta = TransmitirHttp(metodo, url, corpo, tipoConteudo);
        // A token the PSP dropped before its time: one new one, one repeat.
        if (resposta.status != 401 || tentativa > 0)
            break;
        autenticado_ = false;
        token_.Define({});
    }
    return resposta;
}

void PixPSP::TratarRetornoComErro(const RespostaHttp& resposta, Problema& problema)
{
    Log(QStringLiteral("TratarRetornoComErro( %1 )").arg(resposta.status), 3);
    if (resposta.status == 401)
        autenticado_ = false;
    problema.Clear();
    if (!resposta.corpo.trimmed().isEmpty()) {
        const ordered_json j = ordered_json::parse(resposta.corpo.toStdString(), nullptr, false);
        if (j.is_object()) {
            const auto texto = [&](const char* chave) {
                return j.contains(chave) && j[chave].is_string() ? QString::fromStdString(j[chave].get<std::string>()) : QString();
            };
            problema.type = texto("type");
            problema.title = texto("title");
            problema.detail = texto("detail");
            problema.correlationId = texto("correlationId");
            problema.status = j.contains("status") && j["status"].is_number_integer() ? j["status"].get<int>() : 0;
            if (j.contains("violacoes"))
                problema.violacoes = QString::fromStdString(j["violacoes"].dump());
        }
    }
    if (problema.detail.isEmpty()) {
        if (problema.status == 0)
            problema.status = resposta.status;
        if (problema.title.isEmpty())
            problema.title = resposta.textoStatus.isEmpty() ? QStringLiteral("HTTP %1").arg(resposta.status) : resposta.textoStatus;
        problema.detail = QString::fromUtf8(resposta.corpo);
    }
}

void EndPointLoc::Clear()
{
    problema.Clear();
    locCompleta = Location();
    copiaECola.clear();
}

namespace {

Location LeLocation(const QByteArray& corpo)
{
    Location l;
    l.json = ordered_json::parse(corpo.toStdString(), nullptr, false);
    if (!l.json.is_object())
        return l;
    if (l.json.contains("id") && l.json["id"].is_number_integer())
        l.id = l.json["id"].get<qlonglong>();
    const auto texto = [&](const char* chave) {
        return l.json.contains(chave) && l.json[chave].is_string() ? QString::fromStdString(l.json[chave].get<std::string>()) : QString();
    };
    l.location = texto("location");
    l.tipoCob = texto("tipoCob");
    l.txid = texto("txid");
    return l;
}

} // namespace

bool EndPointLoc::CriarLocation(const QString& txid)
{
    if (psp_.Loc())
        psp_.Loc()->RegistrarLog(QStringLiteral("CriarLocation( %1 )").arg(txid), 2);
    QByteArray corpo = QByteArray::fromStdString(locSolicitada.dump()).trimmed();
    if (corpo.isEmpty() || corpo == "{}" || corpo == "null")
        corpo = "{\"tipoCob\" : \"cob\"}";
    Clear();
    const RespostaHttp r = psp_.AcessarEndPoint("POST", QStringLiteral("/loc"), {}, corpo);
    if (r.status != 201) {
        psp_.TratarRetornoComErro(r, problema);
        return false;
    }
    locCompleta = LeLocation(r.corpo);
    PixCDLoc* loc = psp_.Loc();
    if (copiaECola.isEmpty() && loc && !locCompleta.location.isEmpty() && !loc->recebedor.Nome().isEmpty() &&
        !loc->recebedor.Cidade().isEmpty()) {
        try {
            copiaECola = loc->GerarQRCodeDinamico(locCompleta.location);
        } catch (const std::exception&) {
            copiaECola.clear();
        }
    }
    return true;
}

bool EndPointLoc::ConsultarLocation(const QString& idLocation)
{
    if (idLocation.trimmed().isEmpty())
        return false;
    if (psp_.Loc())
        psp_.Loc()->RegistrarLog(QStringLiteral("ConsultarLocation( %1 )").arg(idLocation), 2);
    Clear();
    const RespostaHttp r = psp_.AcessarEndPoint("GET", QStringLiteral("/loc"), {idLocation.trimmed()});
    if (r.status != 200) {
        psp_.TratarRetornoComErro(r, problema);
        return false;
    }
    locCompleta = LeLocation(r.corpo);
    return true;
}

bool EndPointCob::CriarCobranca(const QString& txid)
{
    problema.Clear();
    const RespostaHttp r =
        psp_.AcessarEndPoint("PUT", Caminho(), {txid}, QByteArray::fromStdString(cobSolicitada.dump()));
    if (r.status != 201) {
        psp_.TratarRetornoComErro(r, problema);
        return false;
    }
    cobCompleta = ordered_json::parse(r.corpo.toStdString(), nullptr, false);
    return cobCompleta.is_object();
}

bool EndPointCob::ConsultarCobranca(const QString& txid)
{
    problema.Clear();
    const RespostaHttp r = psp_.AcessarEndPoint("GET", Caminho(), {txid});
    if (r.status != 200) {
        psp_.TratarRetornoComErro(r, problema);
        return false;
    }
    cobCompleta = ordered_json::parse(r.corpo.toStdString(), nullptr, false);
    return cobCompleta.is_object();
}

bool EndPointCob::RevisarCobranca(const QString& txid, const ordered_json& alteracao)
{
    problema.Clear();
    const RespostaHttp r = psp_.AcessarEndPoint("PATCH", Caminho(), {txid}, QByteArray::fromStdString(alteracao.dump()));
    if (r.status != 200) {
        psp_.TratarRetornoComErro(r, problema);
        return false;
    }
    cobCompleta = ordered_json::parse(r.corpo.toStdString(), nullptr, false);
    return true;
}

} // namespace ne::payments::pix
