#pragma once
// The keys of the demo's inbox documents, which the demo dates by today's
// clock, and the document of NF-e 46001 of Embalagens Sul as the inbox
// receives it today: the fixture files hold it as issued on 2 May 2024, and
// the tests read copies dated today under the demo row's key, signed again
// as their issuer and SEFAZ would, with certificates of the test authority.
#include "fakes/documento_assinado.h"
#include "server/demo_documents.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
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

// `xml` without its signatures.
inline QByteArray SemAssinatura(const QByteArray& xml)
{
    return test::SemAssinaturas(xml);
}

// `xml` (a processed NF-e or CT-e in UTF-8) signed again by a certificate of
// the test authority for its issuer, its protocol by the test SEFAZ.
inline QByteArray AssinadoPeloEmitente(const QByteArray& xml)
{
    return test::AssinadoComoEmitente(xml);
}

// The path of fixture `nome` (one of nfe-embalagens-46001*.xml) dated today;
// a copy in UTF-8 signed again (the key and the date changed).
inline QString Documento46001(const QString& nome)
{
    QFile original(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/entry_invoice/workbench/fixtures/") + nome);
    if (!original.open(QIODevice::ReadOnly))
        return original.fileName();
    QByteArray xml = original.readAll();
    xml.replace("41240523456789000195550010000460011000460013", ChaveDemo46001().toLatin1());
    // Issued and authorised just after the test program first asked, the
    // same for every copy: the test certificates are valid from when the
    // program made them.
    static const QDateTime agora = QDateTime::currentDateTime();
    xml.replace("2024-05-02T08:15:00", agora.addSecs(60).toString(Qt::ISODate).left(19).toLatin1());
    xml.replace("2024-05-02T08:16:01", agora.addSecs(120).toString(Qt::ISODate).left(19).toLatin1());
    xml.replace("2024-05-02", QDate::currentDate().toString(Qt::ISODate).toLatin1());
    if (!nome.contains(u"latin1"))
        xml = AssinadoPeloEmitente(xml);
    // A folder of this test program's own: the programs run side by side,
    // each signing with the test authority it made, so a copy another one
    // wrote would not chain to this one's.
    const QString pasta = QString::fromUtf8(ne::testing::BuildTestOutputDir()) + QStringLiteral("/documentos-46001/") +
                          QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(pasta);
    QSaveFile copia(pasta + u'/' + nome);
    if (copia.open(QIODevice::WriteOnly)) {
        copia.write(xml);
        copia.commit();
    }
    return copia.fileName();
}

} // namespace ne::entry_invoice::testing
