/*
 * Turns a word-processor model into filled copies. FillCopies writes the model's bytes to a new
 * path and hands each copy to FillOfficeFile, which opens it as a zip and passes the parts that
 * can hold placeholders through FillXmlPart. There a PartFiller gathers each paragraph's text
 * nodes into Segments, replaces placeholders across their joined text and writes the changed ones
 * back to the XML tree. Replaced parts reach the disk when the archive is closed, so an error
 * before that leaves the copy as it was written. Failures are thrown as EOfficeError.
 */
#include "platform/office/office_fill.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <vector>

namespace ne::office {

namespace {

const char* const kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kOdfTextNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// No XML part of a real model comes near this; a larger one is refused
// rather than inflated into memory.
constexpr zip_uint64_t kMaxPartSize = 256ull * 1024 * 1024;

// pugixml holds its text as UTF-8 here, since parts are loaded and saved with encoding_utf8.
QString FromUtf8(const pugi::char_t* text) { return QString::fromUtf8(text); }

// The prefix the part's root element binds to a namespace, or "" when the
// part does not use it.
QByteArray PrefixOf(const pugi::xml_node& root, const char* ns) {
    for (const pugi::xml_attribute& attribute : root.attributes()) {
        QByteArray name(attribute.name());
        if (name.startsWith("xmlns:") && qstrcmp(attribute.value(), ns) == 0)
            return name.mid(6);
    }
    return {};
}

// Characters XML 1.0 cannot carry are dropped from values; line breaks are
// kept as '\n' and turned into break elements afterwards.
QString XmlSafeValue(const QString& value) {
    QString text = value;
    // The pair goes first, or "\r\n" would end up as two breaks: "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        // A character above U+FFFF takes two QChars. A complete pair is copied whole and the index
        // moved past its second half; half a pair has no UTF-8 form and is dropped.
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out += c;
    }
    return out;
}

// One text node of a paragraph and the text it holds while columns are
// replaced.
struct Segment {
    pugi::xml_node text;  // the character data node
    // Starts as the node's text and is edited in place of it; the node keeps its old text until
    // WriteBack.
    QString value;
    // Set when a replacement touches this segment, so untouched nodes are not rewritten.
    bool changed = false;
};

// Fills one XML part in place. It is built for one format and prefix, and the element names it
// matches and inserts derive from those two, so it cannot be reused for a part that binds another
// prefix.
class PartFiller {
public:
    PartFiller(ModelFormat format, const QByteArray& prefix) : format_(format), prefix_(prefix) {
        paragraphNames_.push_back(prefix + ":p");
        // OpenDocument headings are text:h rather than text:p and hold text the same way; in a
        // docx a heading is an ordinary paragraph.
        if (format == ModelFormat::Odt)
            paragraphNames_.push_back(prefix + ":h");
        textElement_ = prefix + ":t";
    }

    // Returns whether the tree was modified. The paragraph list is complete before the first one
    // is filled, so the elements WriteBack inserts do not disturb the walk.
    bool Fill(pugi::xml_node root, const QList<FillValue>& row) {
        std::vector<pugi::xml_node> paragraphs;
        CollectParagraphs(root, paragraphs);
        bool changed = false;
        for (const pugi::xml_node& paragraph : paragraphs)
            changed = FillParagraph(paragraph, row) || changed;
        return changed;
    }

private:
    bool IsParagraph(const pugi::xml_node& node) const {
        if (node.type() != pugi::node_element)
            return false;
        for (const QByteArray& name : paragraphNames_)
            if (name == node.name())
                return true;
        return false;
    }

    void CollectParagraphs(const pugi::xml_node& node, std::vector<pugi::xml_node>& out) const {
        for (pugi::xml_node child : node.children()) {
            if (IsParagraph(child))
                out.push_back(child);
            // Paragraphs nest (text boxes, notes): each is filled on its own.
            if (child.type() == pugi::node_element)
                CollectParagraphs(child, out);
        }
    }

    // The text nodes that belong to this paragraph and not to one nested in it.
    void CollectSegments(const pugi::xml_node& node, std::vector<Segment>& out) const {
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_element) {
                // A nested paragraph is in the list of CollectParagraphs in its own right. Taking
                // its text here too would join unrelated texts and could find a placeholder across
                // their border.
                if (IsParagraph(child))
                    continue;
                // In a docx only the text element holds visible text; other character data, such
                // as field instructions, is passed over. OpenDocument puts text straight into the
                // paragraph and its spans, so there character data at any depth counts.
                if (format_ == ModelFormat::Docx && textElement_ == child.name()) {
                    for (pugi::xml_node data : child.children())
                        if (data.type() == pugi::node_pcdata || data.type() == pugi::node_cdata)
                            out.push_back({data, FromUtf8(data.value())});
                    continue;
                }
                CollectSegments(child, out);
            } else if (format_ == ModelFormat::Odt &&
                       (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)) {
                out.push_back({child, FromUtf8(child.value())});
            }
        }
    }

    bool FillParagraph(const pugi::xml_node& paragraph, const QList<FillValue>& row) {
        std::vector<Segment> segments;
        CollectSegments(paragraph, segments);
        if (segments.empty())
            return false;
        bool changed = false;
        // Columns work on the result of those before them: if the value of A contains "<<B>>", it
        // is filled when B comes later in the row and stays as it is when B came earlier.
        for (const FillValue& column : row) {
            const QString placeholder = QStringLiteral("<<") + column.column.toUpper() + QStringLiteral(">>");
            const QString value = XmlSafeValue(column.value);
            // As in Fill, the call comes first so that a column already replaced does not stop the
            // next ones.
            changed = ReplaceAll(segments, placeholder, value) || changed;
        }
        if (!changed)
            return false;
        for (Segment& segment : segments)
            if (segment.changed)
                WriteBack(segment);
        return true;
    }

    // One pass over the joined text: the search goes on after each value put
    // in, so a value holding its own placeholder is not replaced again.
    static bool ReplaceAll(std::vector<Segment>& segments, const QString& placeholder, const QString& value) {
        bool changed = false;
        qsizetype from = 0;
        for (;;) {
            // Joined anew on each turn because a replacement shifts every later offset. The text
            // before `from` is final, so that position stays valid in the new string.
            QString joined;
            for (const Segment& segment : segments)
                joined += segment.value;
            const qsizetype start = joined.indexOf(placeholder, from, Qt::CaseInsensitive);
            if (start < 0)
                break;
            const qsizetype end = start + placeholder.size();
            qsizetype offset = 0;
            bool placed = false;
            for (Segment& segment : segments) {
                const qsizetype segStart = offset;
                const qsizetype segEnd = offset + segment.value.size();
                offset = segEnd;
                // Segments wholly before or after the placeholder are left alone. The first one to
                // get past this test contains the placeholder's start, so it is the one that
                // receives the value and its formatting applies.
                if (segEnd <= start || segStart >= end)
                    continue;
                const qsizetype cutFrom = std::max(start, segStart) - segStart;
                const qsizetype cutTo = std::min(end, segEnd) - segStart;
                QString text = segment.value.left(cutFrom);
                if (!placed) {
                    text += value;
                    placed = true;
                }
                text += segment.value.mid(cutTo);
                segment.value = text;
                segment.changed = true;
            }
            changed = true;
            from = start + value.size();
        }
        return changed;
    }

    // Puts the first line in the existing node and adds a break element and a new text node for
    // each further one. "A\nB\nC" leaves "A" in the node, followed by break, "B", break, "C".
    // Splitting an empty value still yields one empty line, so lines.first() is there even when
    // the placeholder was the whole text and the value is blank.
    void WriteBack(Segment& segment) {
        const QStringList lines = segment.value.split(QChar('\n'));
        segment.text.set_value(lines.first().toUtf8().constData());
        pugi::xml_node holder = segment.text.parent();
        if (format_ == ModelFormat::Docx)
            SetPreserve(holder);
        if (lines.size() == 1)
            return;
        if (format_ == ModelFormat::Docx) {
            // <w:t>a</w:t><w:br/><w:t>b</w:t> inside the same run.
            pugi::xml_node run = holder.parent();
            pugi::xml_node after = holder;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                pugi::xml_node br = run.insert_child_after((prefix_ + ":br").constData(), after);
                pugi::xml_node t = run.insert_child_after(textElement_.constData(), br);
                SetPreserve(t);
                t.append_child(pugi::node_pcdata).set_value(lines.at(i).toUtf8().constData());
                // The next break goes behind the text just added; inserting after the original
                // node each time would reverse the lines.
                after = t;
            }
        } else {
            pugi::xml_node after = segment.text;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // The break goes into the node's own parent, which may be a span, so the further
                // lines keep the formatting of the first.
                pugi::xml_node br = holder.insert_child_after((prefix_ + ":line-break").constData(), after);
                pugi::xml_node data = holder.insert_child_after(pugi::node_pcdata, br);
                data.set_value(lines.at(i).toUtf8().constData());
                after = data;
            }
        }
    }

    static void SetPreserve(pugi::xml_node t) {
        pugi::xml_attribute space = t.attribute("xml:space");
        if (!space)
            space = t.append_attribute("xml:space");
        space.set_value("preserve");
    }

    ModelFormat format_;
    QByteArray prefix_;
    std::vector<QByteArray> paragraphNames_;
    QByteArray textElement_;
};

// pugixml delivers the document in several chunks, so each call appends.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

bool IsFilledPart(ModelFormat format, const QString& name) {
    if (format == ModelFormat::Odt)
        return name == QLatin1String("content.xml") || name == QLatin1String("styles.xml");
    // Matches "word/header1.xml" as well as "word/header.xml", but not notes or comments, whose
    // placeholders stay unfilled. For OpenDocument, styles.xml is included because page headers
    // and footers live there.
    static const QRegularExpression wordPart(QStringLiteral("^word/(document|header\\d*|footer\\d*)\\.xml$"));
    return wordPart.match(name).hasMatch();
}

// Discards rather than closes: when an exception unwinds FillOfficeFile, pending replacements are
// dropped and the file on disk stays untouched.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

QString ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied into the QString before zip_error_fini
    // releases it.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Reads the names of a zip held in memory, to tell .docx from .odt.
QStringList ZipEntryNames(const QByteArray& content, QByteArray* mimetype) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(content.constData(), static_cast<zip_uint64_t>(content.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return {};
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // A failed open does not take over the source, so it is freed here; after a successful one
        // zip_discard frees it with the archive.
        zip_source_free(source);
        return {};
    }
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
    if (mimetype) {
        if (zip_file_t* file = zip_fopen(archive, "mimetype", 0)) {
            char buffer[128];
            const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
            if (read > 0)
                *mimetype = QByteArray(buffer, static_cast<qsizetype>(read)).trimmed();
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return names;
}

} // namespace

ModelFormat DetectModelFormat(const QByteArray& content) {
    if (content.startsWith("PK\x03\x04")) {
        QByteArray mimetype;
        const QStringList names = ZipEntryNames(content, &mimetype);
        // Both formats are zips, so the entries decide. The mimetype is compared by its start,
        // which also accepts variants such as "application/vnd.oasis.opendocument.text-template".
        if (names.contains(QStringLiteral("word/document.xml")))
            return ModelFormat::Docx;
        if (mimetype.startsWith("application/vnd.oasis.opendocument.text") && names.contains(QStringLiteral("content.xml")))
            return ModelFormat::Odt;
        return ModelFormat::Unknown;
    }
    // This and the RTF test look at leading bytes alone; nothing behind them is examined.
    if (content.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return ModelFormat::LegacyDoc;
    if (content.startsWith("{\\rtf"))
        return ModelFormat::Rtf;
    return ModelFormat::Unknown;
}

QString ModelExtension(ModelFormat format) {
    switch (format) {
    case ModelFormat::Docx: return QStringLiteral(".docx");
    case ModelFormat::Odt: return QStringLiteral(".odt");
    case ModelFormat::LegacyDoc: return QStringLiteral(".doc");
    case ModelFormat::Rtf: return QStringLiteral(".rtf");
    case ModelFormat::Unknown: break;
    }
    return {};
}

QByteArray FillXmlPart(const QByteArray& xml, ModelFormat format, const FillRow& row) {
    if (format != ModelFormat::Docx && format != ModelFormat::Odt)
        throw EOfficeError(QStringLiteral("Formato de modelo não suportado para preenchimento."));
    pugi::xml_document document;
    // No DTD is read and no entity but XML's own is expanded.
    const pugi::xml_parse_result parsed = document.load_buffer(
        xml.constData(), static_cast<size_t>(xml.size()),
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!parsed)
        throw EOfficeError(QStringLiteral("O modelo está corrompido: %1.").arg(QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = document.document_element();
    const QByteArray prefix = PrefixOf(root, format == ModelFormat::Docx ? kWordNamespace : kOdfTextNamespace);
    // With no prefix there are no element names to look for, so the part goes back as it came.
    if (prefix.isEmpty())
        return xml;
    PartFiller filler(format, prefix);
    if (!filler.Fill(root, row))
        return xml;
    ByteWriter writer;
    // format_raw adds no indentation, which would turn up as text in the document.
    // format_no_declaration only stops pugixml from adding a declaration of its own; the one read
    // from the part is still written.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

void FillOfficeFile(const QString& path, ModelFormat format, const FillRow& row) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(path).constData(), 0, &code));
    if (!archive)
        throw EOfficeError(QStringLiteral("Não foi possível abrir o modelo %1: %2.")
                               .arg(QFileInfo(path).fileName(), ZipErrorText(code)));
    // libzip reads the replaced parts at close: their bytes live until then.
    std::vector<QByteArray> filled;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // At most one result is stored per entry, so push_back never has to move elements whose bytes
    // libzip already points at.
    filled.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS));
        if (!IsFilledPart(format, name))
            continue;
        zip_stat_t stat;
        // The size is needed to allocate the buffer, so an entry that does not state it is refused
        // along with one above the limit.
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartSize)
            throw EOfficeError(QStringLiteral("O modelo está corrompido: %1.").arg(name));
        QByteArray xml(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive.get(), index, 0);
        const zip_int64_t read = file ? zip_fread(file, xml.data(), stat.size) : -1;
        if (file)
            zip_fclose(file);
        // A short read means damaged data; without this test the uninitialised tail of the buffer
        // would reach the parser.
        if (read != static_cast<zip_int64_t>(stat.size))
            throw EOfficeError(QStringLiteral("O modelo está corrompido: %1.").arg(name));
        QByteArray result = FillXmlPart(xml, format, row);
        // An unchanged part comes back sharing the buffer of xml, so the pointer test settles it
        // without comparing contents. Skipping it leaves the entry as stored.
        if (result.constData() == xml.constData() || result == xml)
            continue;
        filled.push_back(std::move(result));
        const QByteArray& bytes = filled.back();
        zip_source_t* source = zip_source_buffer(archive.get(), bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!source || zip_file_replace(archive.get(), index, source, 0) != 0) {
            // The archive owns the source only once zip_file_replace succeeds; until then it has
            // to be freed here.
            if (source)
                zip_source_free(source);
            throw EOfficeError(QStringLiteral("Não foi possível gravar o documento %1.").arg(QFileInfo(path).fileName()));
        }
    }
    // A successful zip_close frees the archive, so the unique_ptr must release it or it would be
    // freed twice. After a failed one the archive still exists: its error text is read, then
    // ZipCloser discards it.
    if (zip_close(archive.get()) != 0)
        throw EOfficeError(QStringLiteral("Não foi possível gravar o documento %1: %2.")
                               .arg(QFileInfo(path).fileName(), QString::fromUtf8(zip_strerror(archive.get()))));
    (void)archive.release();
}

// Characters are replaced before the ends are trimmed: "../x" becomes ".._x" and then "_x", while
// "..." loses everything and becomes "documento".
QString SanitizedFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            out += QChar('_');
        else
            out += c;
    }
    out = out.trimmed();
    while (out.startsWith(QChar('.')))
        out.remove(0, 1);
    while (out.endsWith(QChar('.')) || out.endsWith(QChar(' ')))
        out.chop(1);
    if (out.isEmpty())
        out = QStringLiteral("documento");
    // Long names are cut keeping the extension, under every file system's limit.
    constexpr qsizetype kMaxLength = 150;
    if (out.size() > kMaxLength) {
        const QString suffix = QFileInfo(out).suffix();
        // For a name ending in ".docx", keep is 5, so 145 characters plus the extension make 150.
        // A suffix of 16 characters or more is treated as part of the name and cut with it.
        const qsizetype keep = suffix.size() < 16 ? suffix.size() + 1 : 0;
        out = out.left(kMaxLength - keep) + (keep ? QStringLiteral(".") + suffix : QString());
    }
    return out;
}

// Three copies of "model.docx" are named "model0.docx", "model1.docx" and "model.docx"; with the
// suffix "-1001" the first is "model0-1001.docx". A single copy has index 0 and count 1, so it
// gets no number. Only the last extension is split off: "a.b.docx" has the base "a.b".
QString CopyFileName(const QString& modelName, int index, int count, const QString& suffix) {
    const QFileInfo info(modelName);
    const QString extension = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString base = info.completeBaseName();
    const QString number = index < count - 1 ? QString::number(index) : QString();
    return SanitizedFileName(base + number + suffix + extension);
}

QStringList FillCopies(const QByteArray& model, ModelFormat format, const QString& modelName,
                       const QList<FillRow>& rows, const QString& folder, const QString& suffix) {
    if (format != ModelFormat::Docx && format != ModelFormat::Odt)
        throw EOfficeError(QStringLiteral("Formato de modelo não suportado para preenchimento."));
    QDir().mkpath(folder);
    const QString name = SanitizedFileName(modelName);
    const int count = rows.isEmpty() ? 1 : static_cast<int>(rows.size());
    QStringList paths;
    // A failure on one row throws and leaves the copies already written in the folder. A file
    // already there under the same name is overwritten.
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(CopyFileName(name, i, count, suffix));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(model) != model.size())
            throw EOfficeError(QStringLiteral("Não foi possível gravar o documento %1.").arg(QFileInfo(path).fileName()));
        // Closed before filling, so that libzip, which opens the path itself, finds the whole
        // model on disk.
        file.close();
        if (!rows.isEmpty())
            FillOfficeFile(path, format, rows.at(i));
        paths << path;
    }
    return paths;
}

} // namespace ne::office
