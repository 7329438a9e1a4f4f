#pragma once
// Word-processor files built by tests: the smallest valid .docx and .odt
// around a body the test writes, and reading a part back.
#include <QByteArray>
#include <QList>
#include <QString>

namespace ne::testing {

// The bytes of one entry of a zip held in memory; empty when missing.
QByteArray ZipEntry(const QByteArray& zip, const QString& name);
QByteArray ReadFileBytes(const QString& path);
// Writes bytes to path (a test failure when it cannot); returns the path.
QString WriteFileBytes(const QString& path, const QByteArray& bytes);
// A shell script in folder, executable by its owner; returns its path.
QString WriteExecutable(const QString& folder, const QString& name, const QByteArray& body);

// A .docx whose body holds bodyXml (w:p and w:tbl elements) and, when given,
// a header and a footer with their own paragraphs.
QByteArray MakeDocx(const QByteArray& bodyXml, const QByteArray& headerXml = {}, const QByteArray& footerXml = {});
// An .odt whose office:text holds bodyXml and whose master page's header and
// footer (in styles.xml) hold headerXml and footerXml.
QByteArray MakeOdt(const QByteArray& bodyXml, const QByteArray& headerXml = {}, const QByteArray& footerXml = {});

// One w:p with the given pieces (plain text, escaped here) as separate runs.
QByteArray DocxParagraph(const QList<QByteArray>& runs);
// One text:p with the given pieces (plain text) as separate spans.
QByteArray OdtParagraph(const QList<QByteArray>& spans);

} // namespace ne::testing
