#pragma once
// A processed NF-e or CT-e signed again as its issuer and SEFAZ sign it:
// infNFe/infCte by a certificate of the test authority for the issuer's
// CNPJ (emit/CNPJ), the protocol's digVal set to that signature's digest,
// and infProt signed by the test SEFAZ certificate. Earlier signatures are
// taken out; what stands before the root (byte-order mark, declaration)
// stays as it was.
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <mutex>

namespace ne::test {

struct AssinaturaDeTeste {
    QString pfxEmitente;          // empty: the test authority's for emit/CNPJ
    bool assinaProtocolo = true;  // SEFAZ's signature on infProt
    QByteArray digVal;            // the protocol's; empty: the signature's digest
};

inline const net::ClientCertificate& CertificadoDeTeste(const QString& pfx)
{
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<const net::ClientCertificate>> carregados;
    const std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<const net::ClientCertificate>& cert = carregados[pfx];
    if (!cert)
        cert = std::make_shared<const net::ClientCertificate>(net::ClientCertificate::Load(pfx, TestPki::Get().password));
    return *cert;
}

// `xml` without any signature.
inline QByteArray SemAssinaturas(QByteArray xml)
{
    for (qsizetype inicio; (inicio = xml.indexOf("<Signature")) >= 0;) {
        const qsizetype fim = xml.indexOf("</Signature>", inicio);
        if (fim < 0)
            break;
        xml.remove(inicio, fim + qsizetype(qstrlen("</Signature>")) - inicio);
    }
    return xml;
}

inline QByteArray AssinadoComoEmitente(QByteArray xml, const AssinaturaDeTeste& como = {})
{
    xml = SemAssinaturas(xml);
    const bool cte = xml.contains("<cteProc");
    const qsizetype raiz = xml.indexOf(cte ? "<cteProc" : "<nfeProc");
    // SEFAZ writes the document's own key into its protocol.
    static const QRegularExpression id(QStringLiteral("<inf(?:NFe|Cte)[^>]* Id=\"(?:NFe|CTe)(\\d{44})\""));
    static const QRegularExpression chaveDoProtocolo(QStringLiteral("<(ch(?:NFe|CTe))>\\d{44}</ch(?:NFe|CTe)>"));
    const QString chave = id.match(QString::fromUtf8(xml)).captured(1);
    const qsizetype protocolo = xml.indexOf("<infProt");
    if (!chave.isEmpty() && protocolo >= 0)
        xml = xml.left(protocolo) + QString::fromUtf8(xml.mid(protocolo))
                                        .replace(chaveDoProtocolo, QStringLiteral("<\\1>") + chave + QStringLiteral("</\\1>"))
                                        .toUtf8();
    static const QRegularExpression emitente(QStringLiteral("<emit>\\s*<CNPJ>(\\d{14})</CNPJ>"));
    const QString cnpj = emitente.match(QString::fromUtf8(xml)).captured(1);
    const QString pfx = como.pfxEmitente.isEmpty() ? TestPki::Get().IssuerPfx(cnpj) : como.pfxEmitente;
    QByteArray assinado = net::SignEnveloped(xml.mid(raiz), cte ? "infCte" : "infNFe", CertificadoDeTeste(pfx));
    static const QRegularExpression digest(QStringLiteral("<DigestValue>([^<]*)</DigestValue>"));
    const QString valor = como.digVal.isEmpty() ? digest.match(QString::fromUtf8(assinado)).captured(1)
                                                : QString::fromLatin1(como.digVal);
    static const QRegularExpression digVal(QStringLiteral("<digVal>[^<]*</digVal>"));
    const QByteArray novo = "<digVal>" + valor.toLatin1() + "</digVal>";
    if (assinado.contains("<digVal>"))
        assinado = QString::fromUtf8(assinado).replace(digVal, QString::fromLatin1(novo)).toUtf8();
    else
        assinado.replace("</nProt>", "</nProt>" + novo);
    if (como.assinaProtocolo && assinado.contains("<infProt")) {
        // A protocol SEFAZ signs carries its Id: "ID" and the protocol number.
        static const QRegularExpression numero(QStringLiteral("<nProt>(\\d+)</nProt>"));
        if (!assinado.contains("<infProt Id="))
            assinado.replace("<infProt", "<infProt Id=\"ID" +
                                             numero.match(QString::fromUtf8(assinado)).captured(1).toLatin1() + "\"");
        assinado = net::SignEnveloped(assinado, "infProt", CertificadoDeTeste(TestPki::Get().sefazPfx));
    }
    return xml.left(raiz) + assinado;
}

// The installation's ICP-Brasil authorities while it lives: the test
// authority unless another bundle is named.
struct CadeiaIcpBrasil {
    explicit CadeiaIcpBrasil(const QString& autoridades = TestPki::Get().caPem)
    {
        qputenv("NE_CADEIA_ICP_BRASIL", autoridades.toUtf8());
    }
    ~CadeiaIcpBrasil() { qunsetenv("NE_CADEIA_ICP_BRASIL"); }
    CadeiaIcpBrasil(const CadeiaIcpBrasil&) = delete;
    CadeiaIcpBrasil& operator=(const CadeiaIcpBrasil&) = delete;
};

} // namespace ne::test
