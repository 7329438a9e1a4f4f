#include "fakes/psp_fake.h"

#include "fakes/test_pki.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>
#include <QJsonDocument>
#include <QUrlQuery>
#include <zlib.h>

namespace ne::test {
namespace {

QByteArray Comprime(const QByteArray& corpo, bool gzip)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(int(deflateBound(&z, uLong(corpo.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(corpo.constData()));
    z.avail_in = uInt(corpo.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return saida;
}

CannedReply Problema(int status, const char* titulo)
{
    const QJsonObject p{{"type", "https://pix.bcb.gov.br/api/v2/error/Problema"}, {"title", titulo}, {"status", status},
                        {"detail", QStringLiteral("%1 (%2)").arg(QString::fromLatin1(titulo)).arg(status)}};
    return CannedReply{status, "application/problem+json", QJsonDocument(p).toJson(QJsonDocument::Compact), {}, false};
}

// Subject of a PKCS#10 request whose signature holds; empty otherwise.
QString VerificaCsr(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!req)
        return {};
    QString subject;
    EVP_PKEY* chave = X509_REQ_get0_pubkey(req);
    if (chave && X509_REQ_verify(req, chave) == 1 && X509_REQ_get_signature_nid(req) == NID_sha512WithRSAEncryption) {
        char linha[512];
        X509_NAME_oneline(X509_REQ_get_subject_name(req), linha, sizeof linha);
        subject = QString::fromUtf8(linha);
    }
    X509_REQ_free(req);
    return subject;
}

} // namespace

PspFake::PspFake() : service_(LoopbackService::Transport::HttpsAskClient)
{
    service_.On("POST", QStringLiteral("/as/token.oauth2"), [this](const ReceivedRequest& r) { return Token(r, true); });
    service_.On("POST", QStringLiteral("/api/jwt"), [this](const ReceivedRequest& r) { return Token(r, false); });
    for (const QString& base : {QStringLiteral("/pix_recebimentos/v2"), QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2")})
        Rotas(base);
    const auto certificado = [this](const ReceivedRequest& r) {
        if (!r.headers.value("authorization").startsWith("Bearer ") || r.headers.value("authorization").size() < 8)
            return Problema(401, "Não autorizado");
        SubjectCsr = VerificaCsr(r.body);
        if (SubjectCsr.isEmpty())
            return Problema(400, "Pedido de certificado inválido");
        QFile pem(TestPki::Get().clientPem);
        pem.open(QIODevice::ReadOnly);
        return CannedReply{200, "text/plain", pem.readAll(), {}, false};
    };
    for (const QString& caminho : {QStringLiteral("/seguranca/v1/certificado/solicitacao"),
                                   QStringLiteral("/sandboxapi/seguranca/v1/certificado/solicitacao")})
        service_.On("POST", caminho, certificado);
}

QList<ReceivedRequest> PspFake::RequestsTo(const QString& sufixo) const
{
    QList<ReceivedRequest> lista;
    for (const ReceivedRequest& r : service_.Requests())
        if (r.path.endsWith(sufixo))
            lista << r;
    return lista;
}

CannedReply PspFake::Token(const ReceivedRequest& r, bool producao)
{
    if (producao && r.clientCertificate.isEmpty())
        return Problema(403, "Certificado de cliente obrigatório");
    const QUrlQuery form(QString::fromLatin1(r.body));
    if (form.queryItemValue("grant_type") != u"client_credentials" || form.queryItemValue("client_id").isEmpty() ||
        form.queryItemValue("client_secret", QUrl::FullyDecoded) != u"segredo do cliente +&=")
        return Problema(401, "Credenciais inválidas");
    token_ = "TOKEN-" + QByteArray::number(++tokens_) + "-3f9a";
    const QJsonObject j{{"access_token", QString::fromLatin1(token_)}, {"token_type", "Bearer"},
                        {"expires_in", ExpiresIn}, {"refresh_token", "REFRESH"}};
    return CannedReply{200, "application/json", QJsonDocument(j).toJson(QJsonDocument::Compact), {}, false};
}

bool PspFake::Portador(const ReceivedRequest& r, CannedReply& negado) const
{
    if (!token_.isEmpty() && r.headers.value("authorization") == "Bearer " + token_)
        return true;
    negado = Problema(401, "Token expirado");
    return false;
}

CannedReply PspFake::Responde(const QJsonObject& objeto, int status) const
{
    QByteArray corpo = QJsonDocument(objeto).toJson(QJsonDocument::Compact);
    CannedReply reply{status, "application/json", corpo, {}, false};
    if (!Compressao.isEmpty()) {
        reply.body = Comprime(corpo, Compressao == "gzip");
        reply.headers.append({"Content-Encoding", Compressao});
    }
    return reply;
}

void PspFake::Rotas(const QString& base)
{
    service_.On("POST", base + QStringLiteral("/loc"), [this](const ReceivedRequest& r) { return CriaLoc(r); });
    bases_.append(base);
    for (const QString& recurso : {QStringLiteral("/cob/"), QStringLiteral("/cobv/")}) {
        const QString prefixo = base + recurso;
        service_.OnPrefix("PUT", prefixo, [this, prefixo](const ReceivedRequest& r) {
            CannedReply negado;
            if (!Portador(r, negado))
                return negado;
            const QString txid = r.path.mid(prefixo.size());
            QJsonObject cob = QJsonDocument::fromJson(r.body).object();
            if (cob.value("chave").toString().isEmpty())
                return Problema(400, "Chave ausente");
            const int id = ++locs_;
            cob.insert("txid", txid);
            cob.insert("status", "ATIVA");
            cob.insert("loc", QJsonObject{{"id", id}, {"location", QStringLiteral("pix.example.com.br/qr/v2/cob%1").arg(id)}});
            cobs_.insert(txid, cob);
            return Responde(cob, 201);
        });
        service_.OnPrefix("GET", prefixo, [this, prefixo](const ReceivedRequest& r) {
            CannedReply negado;
            if (!Portador(r, negado))
                return negado;
            const QString txid = r.path.mid(prefixo.size());
            return cobs_.contains(txid) ? Responde(cobs_.value(txid), 200) : Problema(404, "Cobrança não encontrada");
        });
        service_.OnPrefix("PATCH", prefixo, [this, prefixo](const ReceivedRequest& r) {
            CannedReply negado;
            if (!Portador(r, negado))
                return negado;
            const QString txid = r.path.mid(prefixo.size());
            if (!cobs_.contains(txid))
                return Problema(404, "Cobrança não encontrada");
            QJsonObject cob = cobs_.value(txid);
            const QJsonObject alteracao = QJsonDocument::fromJson(r.body).object();
            for (auto it = alteracao.begin(); it != alteracao.end(); ++it)
                cob.insert(it.key(), it.value());
            cobs_.insert(txid, cob);
            return Responde(cob, 200);
        });
    }
}

CannedReply PspFake::CriaLoc(const ReceivedRequest& r)
{
    CannedReply negado;
    if (!Portador(r, negado))
        return negado;
    const QJsonObject pedido = QJsonDocument::fromJson(r.body).object();
    if (pedido.value("tipoCob").toString() != u"cob" && pedido.value("tipoCob").toString() != u"cobv")
        return Problema(400, "tipoCob inválido");
    const int id = ++locs_;
    const QJsonObject loc{{"id", id},
                          {"location", QStringLiteral("pix.example.com.br/qr/v2/%1").arg(QString::number(id).rightJustified(32, u'a'))},
                          {"tipoCob", pedido.value("tipoCob")},
                          {"criacao", "2025-03-05T10:00:00Z"}};
    for (const QString& base : bases_)
        service_.On("GET", base + QStringLiteral("/loc/%1").arg(id), [this, loc](const ReceivedRequest& g) {
            CannedReply n;
            return Portador(g, n) ? Responde(loc, 200) : n;
        });
    return Responde(loc, StatusCriacao);
}

} // namespace ne::test
