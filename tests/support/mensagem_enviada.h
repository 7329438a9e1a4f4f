#pragma once
// A message as it reached the loopback SEFAZ, read as an authoriser reads it:
// the document inside the SOAP body's *DadosMsg (unpacked when it went as
// Base64 of gzip), any whitespace text between its tags or inside a Base64
// value of a signature (the "editing characters" SEFAZ refuses), and every
// signature of it checked by the xmlsec1 command line tool, which shares no
// code with the module's signing.
#include "fakes/test_pki.h"
#include "platform/net/sefaz_answers.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace ne::test {

// The document the SOAP envelope `corpo` carries for SEFAZ: the element
// inside the body's *DadosMsg, byte for byte; unpacked when it is Base64.
inline QByteArray DadosDaMensagem(const QByteArray& corpo)
{
    const qsizetype abre = corpo.indexOf("DadosMsg");
    const qsizetype inicio = abre < 0 ? -1 : corpo.indexOf('>', abre) + 1;
    // Up to the closing tag of *DadosMsg itself, not the first inner one.
    const qsizetype ultimo = corpo.lastIndexOf("</", corpo.lastIndexOf("DadosMsg>"));
    if (inicio <= 0 || ultimo < inicio)
        return {};
    const QByteArray dentro = corpo.mid(inicio, ultimo - inicio);
    if (dentro.startsWith('<'))
        return dentro;
    return net::DescompactarXMLZip(dentro.trimmed());
}

// Where `xml` carries an editing character: whitespace text between tags,
// a Base64 value of a signature written over several lines, whitespace
// before or after the root; empty when none.
inline QString CaracterDeEdicao(const QByteArray& xml)
{
    if (!xml.isEmpty() && (QByteArray(" \t\r\n").contains(xml.front()) || QByteArray(" \t\r\n").contains(xml.back())))
        return QStringLiteral("espaço no início ou no fim da mensagem");
    QXmlStreamReader leitor(xml);
    QStringList caminho;
    while (!leitor.atEnd()) {
        switch (leitor.readNext()) {
        case QXmlStreamReader::StartElement: caminho << leitor.name().toString(); break;
        case QXmlStreamReader::EndElement: caminho.removeLast(); break;
        case QXmlStreamReader::Characters: {
            const QString texto = leitor.text().toString();
            const QString onde = caminho.join(u'/');
            if (leitor.isWhitespace())
                return QStringLiteral("texto de espaços em %1").arg(onde);
            static const QStringList kBase64{"SignatureValue", "DigestValue", "X509Certificate"};
            if (kBase64.contains(caminho.value(caminho.size() - 1)) &&
                (texto.contains(u'\n') || texto.contains(u'\r') || texto.contains(u' ') || texto.contains(u'\t')))
                return QStringLiteral("Base64 quebrado em %1").arg(onde);
            break;
        }
        default: break;
        }
    }
    return leitor.hasError() ? QStringLiteral("XML ilegível: %1").arg(leitor.errorString()) : QString();
}

// Whether the xmlsec1 tool is at hand.
inline bool TemXmlsec1() { return !QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty(); }

// Each signature of `xml` verified by xmlsec1 against the test authority,
// the key taken from the certificate the signature carries: empty when all
// verify, else xmlsec1's words. The signed elements are those SEFAZ signs.
inline QString FalhaNoXmlsec1(const QByteArray& xml)
{
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(QStringLiteral("mensagem.xml")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(xml) != xml.size())
        return QStringLiteral("não gravou a mensagem");
    arquivo.close();
    const int assinaturas = int(xml.count("<Signature ") + xml.count("<Signature>"));
    if (assinaturas == 0)
        return QStringLiteral("mensagem sem assinatura");
    QStringList ids;
    for (const char* ns : {"nfe", "cte", "mdfe"})
        for (const char* elemento : {"infNFe", "infEvento", "infInut", "infCte", "infMDFe"})
            ids << QStringLiteral("--id-attr:Id") << QStringLiteral("http://www.portalfiscal.inf.br/%1:%2")
                                                          .arg(QLatin1String(ns), QLatin1String(elemento));
    for (int n = 1; n <= assinaturas; ++n) {
        QProcess xmlsec;
        xmlsec.start(QStringLiteral("xmlsec1"),
                     QStringList{"--verify", "--enabled-key-data", "x509", "--trusted-pem", TestPki::Get().caPem,
                                 "--node-xpath", QStringLiteral("(//*[local-name()='Signature'])[%1]").arg(n)} +
                         ids + QStringList{arquivo.fileName()});
        if (!xmlsec.waitForFinished(30000) || xmlsec.exitCode() != 0)
            return QStringLiteral("assinatura %1: %2").arg(n).arg(QString::fromUtf8(xmlsec.readAllStandardError()));
    }
    return {};
}

// What an authoriser would hold against the SOAP request `corpo`: an editing
// character in the envelope or in the document it carries, or a signature
// xmlsec1 does not verify (checked where the tool is installed); empty when
// nothing.
inline QString ProblemaDaMensagem(const QByteArray& corpo)
{
    const QByteArray dados = DadosDaMensagem(corpo);
    if (dados.isEmpty())
        return QStringLiteral("pedido sem documento: ") + QString::fromUtf8(corpo.left(300));
    if (const QString envelope = CaracterDeEdicao(corpo); !envelope.isEmpty())
        return QStringLiteral("envelope: ") + envelope;
    if (const QString documento = CaracterDeEdicao(dados); !documento.isEmpty())
        return QStringLiteral("documento: ") + documento;
    return TemXmlsec1() ? FalhaNoXmlsec1(dados) : QString();
}

} // namespace ne::test
