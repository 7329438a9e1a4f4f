/*
 * Builds small .docx and .odt packages in memory for tests and reads parts back out of such a zip.
 * The paragraph helpers turn plain text into escaped XML, which a test passes as body, header or
 * footer to the matching package builder; that wraps each fragment in a complete part and zips the
 * parts. The builders insert the fragments as they are, so escaping happens in the paragraph
 * helpers and a hand-written fragment must already be well-formed XML. The file helpers move bytes
 * to and from disk, and the script writer builds on the plain one.
 */
#include "support/office_files.h"

#include "platform/office/zip_package.h"

#include <QFile>

#include <zip.h>

#include <gtest/gtest.h>

namespace ne::testing {

QByteArray ZipEntry(const QByteArray& zip, const QString& name) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes owned by the caller: libzip reads them in place, so zip must outlive
    // the archive.
    zip_source_t* source = zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // A failed open leaves the source with the caller, while a successful one hands it to the
    // archive; hence it is freed here and nowhere else.
    if (!archive) {
        zip_source_free(source);
        return {};
    }
    QByteArray bytes;
    zip_stat_t stat;
    // A name the archive lacks makes zip_stat return -1, and bytes stays empty. Otherwise the
    // uncompressed size sets the buffer before reading, as zip_fread fills memory that must
    // already exist.
    if (zip_stat(archive, name.toUtf8().constData(), 0, &stat) == 0) {
        bytes.resize(static_cast<qsizetype>(stat.size));
        zip_file_t* file = zip_fopen(archive, name.toUtf8().constData(), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
    }
    // Closes the archive without writing anything back and releases the source with it.
    zip_discard(archive);
    return bytes;
}

// An empty result means either an empty file or one that could not be opened.
QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The expectations are not fatal, so the path comes back even after a failed write. The file
// closes on return, which flushes the bytes before the caller uses the path.
QString WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// The body needs no interpreter line, since one is put before it: "exit 3\n" becomes
// "#!/bin/sh\nexit 3\n".
QString WriteExecutable(const QString& folder, const QString& name, const QByteArray& body) {
    const QString path = WriteFileBytes(folder + QStringLiteral("/") + name, "#!/bin/sh\n" + body);
    // Replaces the whole permission set: the owner may read, write and execute, group and others
    // get nothing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

namespace {
// Declared on the root of the document, header and footer parts, so that fragments can use the w:
// and r: prefixes without declaring them.
const char* const kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
}

// The header and footer parts are written even when their arguments are empty, so the
// relationships and content types below hold for every call.
QByteArray MakeDocx(const QByteArray& bodyXml, const QByteArray& headerXml, const QByteArray& footerXml) {
    // The xml default covers only generic XML; each Word part needs an Override naming its own
    // type, so a part added to the package needs one here too.
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                       "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
                       "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
                       "</Types>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                      "</Relationships>";
    // These ids must match the r:id values in the document's sectPr. Targets are relative to the
    // folder of document.xml, so header1.xml means word/header1.xml.
    QByteArray docRels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
                         "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
                         "</Relationships>";
    // The section properties come after bodyXml because w:sectPr must be the last child of w:body.
    QByteArray document = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + kW +
                          "><w:body>" + bodyXml +
                          "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                          "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/></w:sectPr></w:body></w:document>";
    // An empty argument becomes one empty paragraph, as a header or footer part needs some block
    // content; the footer does the same.
    QByteArray header = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr ") + kW + ">" +
                        (headerXml.isEmpty() ? QByteArray("<w:p/>") : headerXml) + "</w:hdr>";
    QByteArray footer = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:ftr ") + kW + ">" +
                        (footerXml.isEmpty() ? QByteArray("<w:p/>") : footerXml) + "</w:ftr>";
    return ne::office::ZipPackage({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/_rels/document.xml.rels", docRels},
                    {"word/document.xml", document}, {"word/header1.xml", header}, {"word/footer1.xml", footer}});
}

namespace {
// Shared by the roots of content.xml and styles.xml; it carries the office:version attribute
// besides the namespaces, so both parts state the same version.
const char* const kOdfNs = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\"";
}

QByteArray MakeOdt(const QByteArray& bodyXml, const QByteArray& headerXml, const QByteArray& footerXml) {
    // Lists every XML part packed below except the manifest itself; a new part needs its own
    // entry.
    QByteArray manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
                          "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                          "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                          "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                          "</manifest:manifest>";
    QByteArray content = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + kOdfNs +
                         "><office:body><office:text>" + bodyXml + "</office:text></office:body></office:document-content>";
    // ODF keeps headers and footers in the master page, not in the content. The page layout name
    // pm1 must be the same where it is defined and where the master page refers to it.
    QByteArray styles = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") + kOdfNs +
                        "><office:automatic-styles><style:page-layout style:name=\"pm1\"/></office:automatic-styles>"
                        "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
                        "<style:header>" + (headerXml.isEmpty() ? QByteArray("<text:p/>") : headerXml) + "</style:header>"
                        "<style:footer>" + (footerXml.isEmpty() ? QByteArray("<text:p/>") : footerXml) + "</style:footer>"
                        "</style:master-page></office:master-styles></office:document-styles>";
    // ODF expects mimetype to be the first entry of the package, so it heads the list.
    return ne::office::ZipPackage({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"META-INF/manifest.xml", manifest},
                    {"content.xml", content}, {"styles.xml", styles}});
}

namespace {
// Reads the bytes as UTF-8 and replaces markup characters: "a<b & c" becomes "a&lt;b &amp; c".
QByteArray Escaped(const QByteArray& text) {
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}
} // namespace

// Each run is bold and keeps its outer blanks through xml:space; without that, Word may drop the
// blank ending "Total " when "10" follows in the next run. An empty list gives a paragraph without
// runs.
QByteArray DocxParagraph(const QList<QByteArray>& runs) {
    QByteArray p = "<w:p>";
    for (const QByteArray& run : runs)
        p += "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + Escaped(run) + "</w:t></w:r>";
    return p + "</w:p>";
}

// The spans follow each other with no text between them, so {"To", "tal"} reads as "Total"
// although the markup splits the word.
QByteArray OdtParagraph(const QList<QByteArray>& spans) {
    QByteArray p = "<text:p>";
    for (const QByteArray& span : spans)
        p += "<text:span>" + Escaped(span) + "</text:span>";
    return p + "</text:p>";
}

} // namespace ne::testing
