#pragma once
// The keys of the demo's inbox documents, which the demo dates by today's
// clock, and the document of NF-e 46001 of Embalagens Sul as the inbox
// receives it today: the fixture files hold it as issued on 2 May 2024, and
// the tests read copies dated today under the demo row's key, signed again
// by the test authority's company certificate.
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"
#include "server/demo_documents.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace ne::entry_invoice::testing {

inline QString ChaveDemo3120()
{
    return server::ChaveAcessoDemo(42, QDate::currentDate().addDays(-31), QStringLiteral("12345678000195"), 55, 1,
                                   3120);
}

inline QString ChaveDemo46001()
{
    return server::ChaveAcessoDemo(41, QDate::currentDate(), QStringLiteral("23456789000195"), 55, 1, 46001);
}

// `xml` without its (first) signature.
inline QByteArray SemAssinatura(QByteArray xml)
{
    const qsizetype inicio = xml.indexOf("<Signature");
    const qsizetype fim = xml.indexOf("</Signature>");
    if (inicio >= 0 && fim > inicio)
        xml.remove(inicio, fim + qsizetype(qstrlen("</Signature>")) - inicio);
    return xml;
}

// `xml` (a processed NF-e or CT-e in UTF-8) with its infNFe/infCte signed by
// the test company's certificate, any earlier signature taken out; what
// stands before the root (byte-order mark, declaration) stays as it was.
inline QByteArray AssinadoPeloEmitente(QByteArray xml)
{
    xml = SemAssinatura(xml);
    const qsizetype raiz = xml.indexOf(xml.contains("<cteProc") ? "<cteProc" : "<nfeProc");
    // The certificates first: the validity is checked at the time of loading.
    static const test::TestPki& pki = test::TestPki::Get();
    static const net::ClientCertificate emitente = net::ClientCertificate::Load(pki.clientPfx, pki.password);
    return xml.left(raiz) +
           net::SignEnveloped(xml.mid(raiz), xml.contains("<cteProc") ? "infCte" : "infNFe", emitente);
}

// The path of fixture `nome` (one of nfe-embalagens-46001*.xml) dated today;
// a copy in UTF-8 signed again (the key and the date changed).
inline QString Documento46001(const QString& nome)
{
    QFile original(QStringLiteral(NE_SOURCE_DIR "/tests/entry_invoice/workbench/fixtures/") + nome);
    if (!original.open(QIODevice::ReadOnly))
        return original.fileName();
    QByteArray xml = original.readAll();
    xml.replace("41240523456789000195550010000460011000460013", ChaveDemo46001().toLatin1());
    xml.replace("2024-05-02", QDate::currentDate().toString(Qt::ISODate).toLatin1());
    if (!nome.contains(u"latin1"))
        xml = AssinadoPeloEmitente(xml);
    const QString pasta = QStringLiteral(NE_TEST_OUTPUT_DIR "/documentos-46001");
    QDir().mkpath(pasta);
    // Written whole or not at all: test programs run side by side.
    QSaveFile copia(pasta + u'/' + nome);
    if (copia.open(QIODevice::WriteOnly)) {
        copia.write(xml);
        copia.commit();
    }
    return copia.fileName();
}

} // namespace ne::entry_invoice::testing
