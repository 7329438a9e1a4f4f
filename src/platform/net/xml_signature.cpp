#include "platform/net/xml_signature.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <mutex>

namespace ne::net {
namespace {

void InitialiseXmlSec()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Failures reach the caller as messages; xmlsec prints nothing itself.
        xmlSecErrorsDefaultCallbackEnableOutput(0);
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
            xmlSecCryptoInit() < 0)
            throw ENetError(ENetError::Kind::Signature, QStringLiteral("Biblioteca de assinatura XML indisponível."));
    });
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct CtxFree {
    void operator()(xmlSecDSigCtx* ctx) const { xmlSecDSigCtxDestroy(ctx); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;
using Ctx = std::unique_ptr<xmlSecDSigCtx, CtxFree>;

Doc Parse(const QByteArray& xml)
{
    // No network, no DTD loading, no entity substitution.
    Doc doc(xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr, XML_PARSE_NONET));
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw ENetError(ENetError::Kind::Signature, QStringLiteral("O documento a assinar não é um XML válido."));
    return doc;
}

xmlNode* FindElement(xmlNode* node, const QByteArray& name)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name))
            return node;
        if (xmlNode* found = FindElement(node->children, name))
            return found;
    }
    return nullptr;
}

// Without a DTD the parser does not know Id is an ID: register it so the
// Reference "#ID..." finds the element.
QByteArray RegisterId(xmlDoc* doc, xmlNode* element)
{
    xmlAttr* attr = xmlHasProp(element, BAD_CAST "Id");
    if (!attr)
        return {};
    xmlChar* value = xmlNodeListGetString(doc, attr->children, 1);
    const QByteArray id(reinterpret_cast<const char*>(value));
    xmlFree(value);
    xmlAddID(nullptr, doc, BAD_CAST id.constData(), attr);
    return id;
}

QByteArray Serialise(xmlDoc* doc)
{
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, xmlDocGetRootElement(doc), 0, 0);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

QByteArray TextOf(xmlNode* node)
{
    xmlChar* text = xmlNodeGetContent(node);
    QByteArray out(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return out;
}

} // namespace

QByteArray SignEnveloped(const QByteArray& xml, const QByteArray& element, const ClientCertificate& signer)
{
    using Kind = ENetError::Kind;
    InitialiseXmlSec();
    Doc doc = Parse(xml);
    xmlNode* signedNode = FindElement(xmlDocGetRootElement(doc.get()), element);
    if (!signedNode || !signedNode->parent)
        throw ENetError(Kind::Signature, QStringLiteral("Elemento %1 não encontrado para assinar.")
                                             .arg(QString::fromLatin1(element)));
    const QByteArray id = RegisterId(doc.get(), signedNode);
    if (id.isEmpty())
        throw ENetError(Kind::Signature, QStringLiteral("Elemento %1 sem o atributo Id.").arg(QString::fromLatin1(element)));

    xmlNode* signature = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id,
                                                   nullptr);
    xmlAddChild(signedNode->parent, signature);
    const QByteArray uri = "#" + id;
    xmlNode* reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                         BAD_CAST uri.constData(), nullptr);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlNode* x509 = xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr));
    xmlSecTmplX509DataAddCertificate(x509);

    Ctx ctx(xmlSecDSigCtxCreate(nullptr));
    // The key's PEM lives only for this call and is wiped afterwards.
    QByteArray keyPem = signer.Key().toPem();
    const QByteArray certPem = signer.Certificate().toPem();
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(keyPem.constData()),
                                                static_cast<xmlSecSize>(keyPem.size()), xmlSecKeyDataFormatPem, nullptr, nullptr,
                                                nullptr);
    keyPem.fill('\0');
    if (!ctx->signKey ||
        xmlSecCryptoAppKeyCertLoadMemory(ctx->signKey, reinterpret_cast<const xmlSecByte*>(certPem.constData()),
                                         static_cast<xmlSecSize>(certPem.size()), xmlSecKeyDataFormatPem) < 0)
        throw ENetError(Kind::Signature, QStringLiteral("A chave do certificado digital não pôde ser usada para assinar."));
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        throw ENetError(Kind::Signature, QStringLiteral("Falha ao assinar o documento %1.").arg(QString::fromLatin1(id)));
    return Serialise(doc.get());
}

SignatureCheck VerifyEnveloped(const QByteArray& xml, const QByteArray& element)
{
    InitialiseXmlSec();
    SignatureCheck check;
    Doc doc;
    try {
        doc = Parse(xml);
    } catch (const ENetError& e) {
        check.reason = e.Message();
        return check;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNode* signedNode = FindElement(root, element);
    xmlNode* signature = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
    if (!signedNode || !signature) {
        check.reason = QStringLiteral("documento sem assinatura");
        return check;
    }
    const QByteArray id = RegisterId(doc.get(), signedNode);
    xmlNode* reference = xmlSecFindNode(signature, xmlSecNodeReference, xmlSecDSigNs);
    xmlChar* uri = reference ? xmlGetProp(reference, BAD_CAST "URI") : nullptr;
    const QByteArray referenced(uri ? reinterpret_cast<const char*>(uri) : "");
    xmlFree(uri);
    if (id.isEmpty() || referenced != "#" + id) {
        check.reason = QStringLiteral("a assinatura não se refere ao elemento %1").arg(QString::fromLatin1(element));
        return check;
    }
    xmlNode* certNode = xmlSecFindNode(signature, xmlSecNodeX509Certificate, xmlSecDSigNs);
    const QList<QSslCertificate> certs =
        certNode ? QSslCertificate::fromData(QByteArray::fromBase64(TextOf(certNode).simplified().replace(' ', "")),
                                             QSsl::Der)
                 : QList<QSslCertificate>{};
    if (certs.isEmpty()) {
        check.reason = QStringLiteral("assinatura sem o certificado do signatário");
        return check;
    }
    check.signer = certs.first();
    Ctx ctx(xmlSecDSigCtxCreate(nullptr));
    // Only references inside the document: nothing is fetched.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    const QByteArray der = check.signer.toDer();
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer, nullptr, nullptr,
                                                nullptr);
    if (!ctx->signKey || xmlSecDSigCtxVerify(ctx.get(), signature) < 0) {
        check.reason = QStringLiteral("assinatura ilegível");
        return check;
    }
    check.valid = ctx->status == xmlSecDSigStatusSucceeded;
    if (!check.valid)
        check.reason = QStringLiteral("assinatura difere do calculado");
    return check;
}

} // namespace ne::net
