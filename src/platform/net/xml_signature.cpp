/*
 * Signs an element of an XML document, checks signatures a document carries, and reads a
 * certificate's holder and chain. Signing parses the text, drops blanks between tags, puts an
 * empty signature template beside the element and has xmlsec fill it with the signer's prepared
 * key. Checking changes no text: it tests the Id, the reference and the content before any
 * cryptography, and problems of the document come back in a SignatureCheck instead of an
 * exception. A valid result speaks only for the key of the carried certificate; ChainProblem then
 * ties that certificate to the configured authorities.
 */
#include "platform/net/xml_signature.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/openssl/evp.h>

#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <openssl/x509_vfy.h>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace ne::net {
namespace {

void InitialiseXmlSec()
{
    // A throw inside call_once leaves the flag unset, so the next caller runs the setup again;
    // callers arriving meanwhile wait for the one at work.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Failures reach the caller as messages; xmlsec prints nothing itself.
        xmlSecErrorsDefaultCallbackEnableOutput(0);
        // The order matters: the xmlsec core comes before its OpenSSL part. xmlSecCheckVersion
        // answers 1 for a matching library, while the other calls signal failure with a negative
        // number.
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
            xmlSecCryptoInit() < 0)
            throw ENetError(ENetError::Kind::Signature, QStringLiteral("Biblioteca de assinatura XML indisponível."));
        // The authorisers refuse any line feed between tags or inside the
        // Base64 values (editing characters): the signature is written on one
        // line, and so is every Base64 value xmlsec writes.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        // (The certificate's writer wants a positive line size: one no value
        // reaches.)
        xmlSecBase64SetDefaultLineSize(std::numeric_limits<int>::max());
    });
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// Destroying a context also destroys the key left in its signKey, so a borrowed key has to be
// detached first.
struct CtxFree {
    void operator()(xmlSecDSigCtx* ctx) const { xmlSecDSigCtxDestroy(ctx); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;
using Ctx = std::unique_ptr<xmlSecDSigCtx, CtxFree>;

// Answers a tree that has a root element or throws, so callers use the root without testing it.
// "documento.xml" is only a label for the parser's messages, not a file that is opened.
Doc Parse(const QByteArray& xml)
{
    // No network, no DTD loading, no entity substitution.
    Doc doc(xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr, XML_PARSE_NONET));
    if (!doc || !xmlDocGetRootElement(doc.get()))
        throw ENetError(ENetError::Kind::Signature, QStringLiteral("O documento a assinar não é um XML válido."));
    return doc;
}

// Searches depth first, starting with `node` itself and going on through its following siblings,
// so the match nearest the start of the text wins even when a later one is less deeply nested. A
// null start gives null.
xmlNode* FindElement(xmlNode* node, const QByteArray& name)
{
    for (; node; node = node->next) {
        // libxml2 keeps the prefix apart from the name, so "nfe:infNFe" matches "infNFe"; the
        // namespace is not compared.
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
    // Both a missing attribute and an empty one end as an empty id, which SignEnveloped refuses.
    xmlAttr* attr = xmlHasProp(element, BAD_CAST "Id");
    if (!attr)
        return {};
    xmlChar* value = xmlNodeListGetString(doc, attr->children, 1);
    const QByteArray id(reinterpret_cast<const char*>(value));
    xmlFree(value);
    xmlAddID(nullptr, doc, BAD_CAST id.constData(), attr);
    return id;
}

// Knows the four whitespace characters of XML only: a non-breaking space counts as data. A null or
// empty text counts as whitespace.
bool OnlyWhitespace(const xmlChar* text)
{
    for (const xmlChar* c = text; c && *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            return false;
    return true;
}

// Looks at direct children only. In a processed file the note that holds the Signature is
// therefore left alone, while the wrapper around it can still lose its blanks.
bool HoldsSignature(xmlNode* element)
{
    for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(child, xmlSecNodeSignature, xmlSecDSigNs))
            return true;
    return false;
}

// Drops the whitespace text between tags (an indented document, a template
// written over several lines): what goes out carries none, and the digest is
// taken of what goes out. The text of a leaf element is data and stays, and
// so does an element signed already (a note inside its processed file):
// changing it would break that signature.
void DropWhitespaceBetweenTags(xmlNode* node)
{
    for (xmlNode* child = node->children; child;) {
        // Taken first, because the child may be freed below.
        xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            if (!HoldsSignature(child))
                DropWhitespaceBetweenTags(child);
        } else if (child->type == XML_TEXT_NODE && OnlyWhitespace(child->content) &&
                   (child->prev || child->next)) {
            // Reached only by a blank with a neighbour. An indented parent of one element loses
            // the blanks on both sides of it; a leaf holding a single space has no neighbours and
            // keeps its value. Freeing does not detach a node from the tree, hence the unlink
            // before it.
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

// Dumps the root element rather than the document, which leaves out the XML declaration and
// whatever stands outside the root. The last zero turns indentation off: blanks added here would
// come after the digest and break the signature.
QByteArray Serialise(xmlDoc* doc)
{
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, xmlDocGetRootElement(doc), 0, 0);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

// Joins the text of all descendants. A null node gives an empty result, so a signature without a
// DigestValue yields an empty digest.
QByteArray TextOf(xmlNode* node)
{
    xmlChar* text = xmlNodeGetContent(node);
    QByteArray out(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return out;
}

} // namespace

namespace {

// The signer's key and certificate as xmlsec holds them, read from their PEM
// once per certificate: the PEM copy of the key is wiped at once.
std::shared_ptr<void> PrepareSigningKey(const ClientCertificate& signer)
{
    // Not const, so that the buffer can be overwritten once the key is loaded.
    QByteArray keyPem = signer.Key().toPem();
    const QByteArray certPem = signer.Certificate().toPem();
    xmlSecKeyPtr key = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(keyPem.constData()),
                                                    static_cast<xmlSecSize>(keyPem.size()), xmlSecKeyDataFormatPem,
                                                    nullptr, nullptr, nullptr);
    // Comes before the result is tested, so the failing path wipes the buffer too.
    keyPem.fill('\0');
    // The certificate is attached to the key itself: that is where xmlsec finds it when it fills
    // KeyInfo during signing.
    if (!key || xmlSecCryptoAppKeyCertLoadMemory(key, reinterpret_cast<const xmlSecByte*>(certPem.constData()),
                                                 static_cast<xmlSecSize>(certPem.size()), xmlSecKeyDataFormatPem) < 0) {
        // The key may have loaded and only the certificate failed; nobody else owns the key yet.
        if (key)
            xmlSecKeyDestroy(key);
        throw ENetError(ENetError::Kind::Signature,
                        QStringLiteral("A chave do certificado digital não pôde ser usada para assinar."));
    }
    // The pointer is held as void, so the deleter has to carry the real type.
    return std::shared_ptr<void>(key, [](void* k) { xmlSecKeyDestroy(static_cast<xmlSecKeyPtr>(k)); });
}

// Runs `use` with the signer's prepared key (prepared the first time).
void WithSigningKey(const ClientCertificate& signer, const std::function<void(xmlSecKeyPtr)>& use)
{
    // Comes before the key is prepared, since loading a key needs the library set up.
    // SignSha1RsaBase64 relies on this call and makes none of its own.
    InitialiseXmlSec();
    signer.SigningKey().Use([&] { return PrepareSigningKey(signer); },
                            [&](void* key) { use(static_cast<xmlSecKeyPtr>(key)); });
}

} // namespace

QByteArray SignSha1RsaBase64(const QByteArray& data, const ClientCertificate& signer)
{
    QByteArray signature;
    WithSigningKey(signer, [&](xmlSecKeyPtr key) {
        // Borrowed from the prepared key, which goes on owning it: it must not be freed here.
        EVP_PKEY* pkey = xmlSecOpenSSLEvpKeyDataGetEvp(xmlSecKeyGetValue(key));
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
        size_t size = 0;
        if (!pkey || !context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, pkey) != 1 ||
            EVP_DigestSign(context.get(), nullptr, &size, in, size_t(data.size())) != 1)
            throw ENetError(ENetError::Kind::Signature, QStringLiteral("Não foi possível assinar com o certificado."));
        // The call above had no output buffer and only told the largest size the signature can
        // take. A 2048-bit RSA key gives 256 bytes, which end as 344 characters of Base64.
        signature.resize(qsizetype(size));
        if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, in,
                           size_t(data.size())) != 1)
            throw ENetError(ENetError::Kind::Signature, QStringLiteral("Não foi possível assinar com o certificado."));
        // `size` now holds the bytes really written, so a shorter signature leaves no padding in
        // the Base64.
        signature.resize(qsizetype(size));
    });
    return signature.toBase64();
}

// The order of steps is binding: the Id is registered before the reference to it is resolved, the
// tree takes its final form before the digest, and nothing changes it between signing and
// serialising.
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
    // Must precede signing, since the digest covers the tree as it stands then; a blank removed
    // later would make the signature fail.
    DropWhitespaceBetweenTags(xmlDocGetRootElement(doc.get()));

    // Only a skeleton: the digest, the signature value and the certificate stay empty until
    // xmlSecDSigCtxSign fills them in place.
    xmlNode* signature = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id,
                                                   nullptr);
    // From here the document owns the signature and frees it. It is attached before signing
    // because inclusive canonicalisation of SignedInfo also takes in the namespaces declared by
    // its ancestors.
    xmlAddChild(signedNode->parent, signature);
    // An Id of "NFe123" gives the reference "#NFe123".
    const QByteArray uri = "#" + id;
    xmlNode* reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                         BAD_CAST uri.constData(), nullptr);
    // Transforms run in the order they are added: first the signature is taken out, then the rest
    // is canonicalised. As the signature lies beside the element and not within it, the first step
    // removes nothing from the digest here.
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlNode* x509 = xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr));
    xmlSecTmplX509DataAddCertificate(x509);

    WithSigningKey(signer, [&](xmlSecKeyPtr key) {
        Ctx ctx(xmlSecDSigCtxCreate(nullptr));
        // The context only borrows the key: it is the certificate's, kept for
        // the next document.
        ctx->signKey = key;
        const int signedOk = xmlSecDSigCtxSign(ctx.get(), signature);
        // Detached before the result is tested, so that neither the throw nor the normal exit lets
        // the context destroy the certificate's own key.
        ctx->signKey = nullptr;
        if (signedOk < 0)
            throw ENetError(Kind::Signature, QStringLiteral("Falha ao assinar o documento %1.").arg(QString::fromLatin1(id)));
    });
    return Serialise(doc.get());
}

namespace {

// The first child element of `node` named `name`; null when none.
xmlNode* ChildElement(xmlNode* node, const QByteArray& name)
{
    // Accepts a null node, so a path with a missing step carries null through to its end instead
    // of failing midway. Names are compared without prefix or namespace.
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name))
            return child;
    return nullptr;
}

// Counts direct children and compares the namespace too. A null node counts as zero, so a
// signature without SignedInfo fails the test for exactly one reference.
int CountChildren(xmlNode* node, const xmlChar* name, const xmlChar* ns)
{
    int count = 0;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        count += child->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(child, name, ns) ? 1 : 0;
    return count;
}

// Reads the first X509Data of the signature and keeps the order in which the certificates are
// written. One that cannot be decoded adds nothing to the list; if none can, the caller reports a
// signature without a certificate. The Base64 may be wrapped over lines, so its whitespace is
// removed first.
QList<QSslCertificate> CarriedCertificates(xmlNode* signature)
{
    QList<QSslCertificate> certs;
    xmlNode* data = xmlSecFindNode(signature, xmlSecNodeX509Data, xmlSecDSigNs);
    for (xmlNode* child = data ? data->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(child, xmlSecNodeX509Certificate, xmlSecDSigNs))
            certs += QSslCertificate::fromData(QByteArray::fromBase64(TextOf(child).simplified().replace(' ', "")),
                                               QSsl::Der);
    return certs;
}

// What in the signed content would let a value read differ from the value
// signed: canonicalisation leaves comments and processing instructions out
// and turns CDATA into text, while a reader takes the text before them.
const char* ImpureContent(xmlNode* node)
{
    // Walks `node`, its following siblings and everything below them, and answers the first find
    // as words for the message. With a comment between "12" and "34", the signed value is 1234 but
    // a reader of the first text gets 12.
    for (; node; node = node->next) {
        switch (node->type) {
        case XML_COMMENT_NODE: return "um comentário XML";
        case XML_PI_NODE: return "uma instrução de processamento";
        case XML_CDATA_SECTION_NODE: return "uma seção CDATA";
        // Parse does not substitute entities, so a reference to a declared one stays a node of its
        // own. The predefined ones, such as the ampersand's, are already plain text and pass.
        case XML_ENTITY_REF_NODE:
        case XML_ENTITY_NODE: return "uma referência a entidade";
        default: break;
        }
        if (const char* inner = ImpureContent(node->children))
            return inner;
    }
    return nullptr;
}

// Checks the signature that sits beside `signedNode` and refers to it.
SignatureCheck VerifyNode(xmlDoc* doc, xmlNode* signedNode, const QByteArray& element)
{
    // `valid` starts false and is set only after the cryptography, so each early return below is a
    // refusal with its reason.
    SignatureCheck check;
    xmlNode* signature = nullptr;
    for (xmlNode* n = signedNode && signedNode->parent ? signedNode->parent->children : nullptr; n && !signature;
         n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(n, xmlSecNodeSignature, xmlSecDSigNs))
            signature = n;
    if (!signedNode || !signature) {
        // An element that was not found lands here too: the callers pass null and get "absent",
        // not an error.
        check.absent = true;
        check.reason = QStringLiteral("documento sem assinatura");
        return check;
    }
    // The attribute must name this element alone: an Id (or xml:id) met
    // elsewhere first would let the signature cover another element.
    xmlAttr* attr = xmlHasProp(signedNode, BAD_CAST "Id");
    QByteArray id;
    if (attr) {
        xmlChar* value = xmlNodeListGetString(doc, attr->children, 1);
        id = QByteArray(reinterpret_cast<const char*>(value));
        xmlFree(value);
    }
    // Registers the Id unless the document already knows it, then asks that it lead back to this
    // very attribute. When several paths share a document, earlier registrations remain: the same
    // element passes a second time, another one with the same Id is refused.
    if (id.isEmpty() || (xmlGetID(doc, BAD_CAST id.constData()) == nullptr &&
                         xmlAddID(nullptr, doc, BAD_CAST id.constData(), attr) == nullptr) ||
        xmlGetID(doc, BAD_CAST id.constData()) != attr) {
        check.reason = QStringLiteral("o identificador do elemento %1 está ausente ou repetido")
                           .arg(QString::fromLatin1(element));
        return check;
    }
    xmlNode* signedInfo = xmlSecFindChild(signature, xmlSecNodeSignedInfo, xmlSecDSigNs);
    xmlNode* reference = xmlSecFindChild(signedInfo, xmlSecNodeReference, xmlSecDSigNs);
    xmlChar* uri = reference ? xmlGetProp(reference, BAD_CAST "URI") : nullptr;
    // A missing Reference or URI becomes an empty text, which cannot equal "#" followed by a
    // non-empty id, so it is refused below with the same reason.
    const QByteArray referenced(uri ? reinterpret_cast<const char*>(uri) : "");
    xmlFree(uri);
    if (CountChildren(signedInfo, xmlSecNodeReference, xmlSecDSigNs) != 1 || referenced != "#" + id) {
        check.reason = QStringLiteral("a assinatura não se refere ao elemento %1").arg(QString::fromLatin1(element));
        return check;
    }
    // Asked separately because such content can go with a signature that verifies: the
    // cryptography alone would not report it.
    if (const char* impure = ImpureContent(signedNode->children)) {
        check.reason = QStringLiteral("o conteúdo assinado de %1 traz %2, que a assinatura não cobre e a leitura "
                                      "interromperia")
                           .arg(QString::fromLatin1(element), QString::fromUtf8(impure));
        return check;
    }
    // Digest and certificates are stored before the verdict, so a caller finds them in a result
    // that turns out invalid as well.
    check.digest = TextOf(xmlSecFindChild(reference, xmlSecNodeDigestValue, xmlSecDSigNs)).trimmed();
    check.carried = CarriedCertificates(signature);
    if (check.carried.isEmpty()) {
        check.reason = QStringLiteral("assinatura sem o certificado do signatário");
        return check;
    }
    check.signer = check.carried.first();
    Ctx ctx(xmlSecDSigCtxCreate(nullptr));
    // Only references inside the document, and no transform that could
    // choose what is signed: nothing is fetched, nothing is left out.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    for (xmlSecTransformId allowed : {xmlSecTransformEnvelopedId, xmlSecTransformInclC14NId,
                                      xmlSecTransformInclC14NWithCommentsId, xmlSecTransformExclC14NId,
                                      xmlSecTransformExclC14NWithCommentsId, xmlSecTransformSha1Id,
                                      xmlSecTransformSha256Id})
        xmlSecDSigCtxEnableReferenceTransform(ctx.get(), allowed);
    // Checks with the key of the certificate just reported as signer, so the verdict and `signer`
    // speak of the same one. Unlike in signing, this key is loaded for the context alone, which
    // destroys it.
    const QByteArray der = check.signer.toDer();
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer, nullptr, nullptr,
                                                nullptr);
    // A negative answer means the signature could not be processed at all; one that was processed
    // but does not match gets past this test.
    if (!ctx->signKey || xmlSecDSigCtxVerify(ctx.get(), signature) < 0) {
        check.reason = QStringLiteral("assinatura ilegível");
        return check;
    }
    // The call's return value does not tell whether the signature matches; the context's status
    // does.
    check.valid = ctx->status == xmlSecDSigStatusSucceeded;
    if (!check.valid)
        check.reason = QStringLiteral("assinatura difere do calculado");
    return check;
}

// Parses `xml` for a check: a text that is no XML is a reason, not a throw.
Doc ParseForCheck(const QByteArray& xml, SignatureCheck& check)
{
    // A null document always goes with a reason in `check`, which the callers hand on as their
    // result.
    Doc doc;
    try {
        doc = Parse(xml);
    } catch (const ENetError& e) {
        check.reason = e.Message();
        return {};
    }
    // Entities of a DTD would let what is signed differ from what is read.
    if (xmlGetIntSubset(doc.get())) {
        check.reason = QStringLiteral("documento com declaração DOCTYPE");
        return {};
    }
    return doc;
}

} // namespace

SignatureCheck VerifyEnveloped(const QByteArray& xml, const QByteArray& element)
{
    InitialiseXmlSec();
    SignatureCheck check;
    Doc doc = ParseForCheck(xml, check);
    if (!doc)
        return check;
    // A null from FindElement needs no test here: VerifyNode reports it as absent.
    return VerifyNode(doc.get(), FindElement(xmlDocGetRootElement(doc.get()), element), element);
}

SignatureCheck VerifyEnvelopedAt(const QByteArray& xml, const QList<QByteArray>& path)
{
    // One path gives exactly one result, so first() has an element to take.
    return VerifyEnvelopedEach(xml, {path}).first();
}

// Answers one result per path, in the order of `paths`, so callers can pair them by index.
QList<SignatureCheck> VerifyEnvelopedEach(const QByteArray& xml, const QList<QList<QByteArray>>& paths)
{
    InitialiseXmlSec();
    SignatureCheck unreadable;
    Doc doc = ParseForCheck(xml, unreadable);
    QList<SignatureCheck> checks;
    for (const QList<QByteArray>& path : paths) {
        if (!doc) {
            // An unreadable document repeats its reason for each path, which keeps the count equal
            // to that of the paths.
            checks += unreadable;
            continue;
        }
        // The walk begins below the root, whose own name is neither part of the path nor compared:
        // for {"NFe", "infNFe"} it takes the root's child NFe and then that one's child infNFe.
        xmlNode* node = xmlDocGetRootElement(doc.get());
        for (const QByteArray& step : path)
            node = ChildElement(node, step);
        checks += VerifyNode(doc.get(), node, path.isEmpty() ? QByteArray() : path.last());
    }
    return checks;
}

// Tries the alternative names first and the common name only when they give neither number.
CertificateHolder HolderOf(const QSslCertificate& certificate)
{
    CertificateHolder holder;
    const QByteArray der = certificate.toDer();
    // d2i_X509 moves the pointer it is given, hence a separate variable for it.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    const auto digits = [](const QByteArray& text) {
        QString out;
        for (const char c : text)
            if (c >= '0' && c <= '9')
                out += QLatin1Char(c);
        return out;
    };
    if (x509) {
        using Names = std::unique_ptr<GENERAL_NAMES, void (*)(GENERAL_NAMES*)>;
        // Null when the certificate has no such extension; the loop then does not run.
        Names names(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x509.get(), NID_subject_alt_name, nullptr, nullptr)),
                    [](GENERAL_NAMES* n) { GENERAL_NAMES_free(n); });
        for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
            if (name->type != GEN_OTHERNAME || !name->d.otherName->value)
                continue;
            char oid[64] = {};
            // The final 1 asks for the dotted number even where OpenSSL knows a name for the
            // identifier, since the comparisons below are with numbers.
            OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
            const ASN1_TYPE* value = name->d.otherName->value;
            // The ICP-Brasil profiles write these values as OCTET STRING,
            // PrintableString or UTF8String: all are strings underneath.
            if (value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL || value->type == V_ASN1_OBJECT)
                continue;
            const ASN1_STRING* text = value->value.asn1_string;
            // Copied with its length, as an ASN.1 string need not end in a zero byte.
            const QByteArray raw(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)), ASN1_STRING_length(text));
            // The CPF is found by position: in "0101198011122233344" the first 8 characters are
            // the birth date and the next 11, 11122233344, are the number. The CNPJ is the first
            // 14 digits of its value.
            if (qstrcmp(oid, "2.16.76.1.3.3") == 0)
                holder.cnpj = digits(raw).left(14);
            else if (qstrcmp(oid, "2.16.76.1.3.1") == 0)
                holder.cpf = digits(raw.mid(8, 11));
        }
    }
    if (holder.cnpj.isEmpty() && holder.cpf.isEmpty()) {
        const QStringList cn = certificate.subjectInfo(QSslCertificate::CommonName);
        const QString tail = cn.isEmpty() ? QString() : cn.first().section(u':', -1);
        // Without the test for ':' a name made only of digits would count, because section answers
        // the whole text when the separator is missing.
        const QString number = cn.isEmpty() || !cn.first().contains(u':') ? QString() : digits(tail.toLatin1());
        // The tail must be the number and nothing else: "11222333000181" passes, while
        // "11.222.333/0001-81" has the same 14 digits in 18 characters and is refused.
        if (number.size() == 14 && number.size() == tail.trimmed().size())
            holder.cnpj = number;
        else if (number.size() == 11 && number.size() == tail.trimmed().size())
            holder.cpf = number;
    }
    return holder;
}

QString ChainProblem(const SignatureCheck& check, const QString& authorities, const QDateTime& when)
{
    using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
    using StoreCtx = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;
    using Stack = std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)>;
    // Answers a certificate the caller must free, or null when the bytes cannot be read.
    const auto toX509 = [](const QSslCertificate& cert) {
        const QByteArray der = cert.toDer();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
        return d2i_X509(nullptr, &p, long(der.size()));
    };
    Store store(X509_STORE_new(), X509_STORE_free);
    // A bundle that cannot be loaded gets its own message, so a wrong setting is not mistaken for
    // a bad signer.
    if (!store || X509_STORE_load_locations(store.get(), QFile::encodeName(authorities).constData(), nullptr) != 1)
        return QStringLiteral("a cadeia de certificação configurada (%1) não pôde ser lida").arg(authorities);
    std::unique_ptr<X509, decltype(&X509_free)> leaf(toX509(check.signer), X509_free);
    Stack intermediates(sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); });
    // Starts at 1 because the first one is the signer, already the leaf. The others only help to
    // build the path, which must still end in the configured store; unreadable ones are skipped.
    for (qsizetype i = 1; i < check.carried.size(); ++i)
        if (X509* cert = toX509(check.carried[i]))
            sk_X509_push(intermediates.get(), cert);
    // Declared last so that it is destroyed first: it refers to the store, the leaf and the
    // intermediates without owning them.
    StoreCtx ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!leaf || !ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), intermediates.get()) != 1)
        return QStringLiteral("o certificado do signatário é ilegível");
    // At the time the document was signed: an A1 certificate expires within
    // a year, the document stays valid.
    if (when.isValid())
        X509_STORE_CTX_set_time(ctx.get(), 0, time_t(when.toSecsSinceEpoch()));
    // Only 1 means success; zero and negative answers both lead to the message below. When `when`
    // is invalid no time was set, and OpenSSL judges by the present moment.
    if (X509_verify_cert(ctx.get()) == 1)
        return {};
    return QStringLiteral("o certificado do signatário não pertence à cadeia de certificação configurada (%1)")
        .arg(QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()))));
}

} // namespace ne::net
