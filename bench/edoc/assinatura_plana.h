#pragma once
// The plain baseline of the engines' signing: libxml2 and xmlsec called
// directly, the company's key read from its PKCS#12 once, each document
// parsed, signed as the authorisers want it (RSA-SHA1 over the inclusive
// C14N, the certificate in KeyInfo, one line) and written back. None of the
// module's own layers is in the way, so what the engines spend beyond this is
// theirs.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <climits>
#include <cstring>
#include <stdexcept>

namespace ne::bench {

class AssinaturaPlana {
public:
    AssinaturaPlana(const QString& pfx, const QString& senha)
    {
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw std::runtime_error("xmlsec unavailable");
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        xmlSecBase64SetDefaultLineSize(INT_MAX);
        chave_ = xmlSecCryptoAppKeyLoad(QFile::encodeName(pfx).constData(), xmlSecKeyDataFormatPkcs12,
                                        senha.toUtf8().constData(), nullptr, nullptr);
        if (!chave_)
            throw std::runtime_error("the company's PKCS#12 is unreadable");
    }
    ~AssinaturaPlana() { xmlSecKeyDestroy(chave_); }
    AssinaturaPlana(const AssinaturaPlana&) = delete;
    AssinaturaPlana& operator=(const AssinaturaPlana&) = delete;

    // `xml` with the element `elemento` (which carries Id) signed; written
    // without a declaration, as the engines write it.
    QByteArray Assina(const QByteArray& xml, const char* elemento) const
    {
        xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "doc.xml", nullptr, XML_PARSE_NONET);
        xmlNodePtr alvo = doc ? Procura(xmlDocGetRootElement(doc), elemento) : nullptr;
        xmlAttrPtr id = alvo ? xmlHasProp(alvo, BAD_CAST "Id") : nullptr;
        if (!id)
            throw std::runtime_error("nothing to sign");
        xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
        xmlAddID(nullptr, doc, valor, id);
        const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char*>(valor));
        xmlFree(valor);
        xmlNodePtr assinatura =
            xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(alvo->parent, assinatura);
        xmlNodePtr referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                                BAD_CAST uri.constData(), nullptr);
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId);
        xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr)));
        xmlSecDSigCtxPtr contexto = xmlSecDSigCtxCreate(nullptr);
        contexto->signKey = chave_;
        const int resultado = xmlSecDSigCtxSign(contexto, assinatura);
        contexto->signKey = nullptr;
        xmlSecDSigCtxDestroy(contexto);
        if (resultado < 0)
            throw std::runtime_error("xmlsec could not sign");
        xmlBufferPtr saida = xmlBufferCreate();
        xmlNodeDump(saida, doc, xmlDocGetRootElement(doc), 0, 0);
        QByteArray assinado(reinterpret_cast<const char*>(xmlBufferContent(saida)), xmlBufferLength(saida));
        xmlBufferFree(saida);
        xmlFreeDoc(doc);
        return assinado;
    }

private:
    static xmlNodePtr Procura(xmlNodePtr no, const char* nome)
    {
        for (; no; no = no->next) {
            if (no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0)
                return no;
            if (xmlNodePtr achado = Procura(no->children, nome))
                return achado;
        }
        return nullptr;
    }

    xmlSecKeyPtr chave_ = nullptr;
};

} // namespace ne::bench
