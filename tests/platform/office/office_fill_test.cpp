/*
 * Checks how document models in DOCX and ODT form are filled with rows of data, in memory and
 * without an office program. The fixture builds the same model in either format, FillCopies writes
 * one copy per row to a temporary folder, and the tests read the copies back through ZipEntry and
 * TextOf. Because the suite is parameterised by kKinds, those tests run once per format. The
 * remaining tests cover what belongs to one format, the recognition of a format by its content,
 * the zip container, broken input and the names of the files.
 */
#include "platform/office/office_fill.h"
#include "platform/office/zip_package.h"

#include "support/office_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

using namespace ne::office;
using namespace ne::testing;

namespace {

// The text a reader sees in one XML part: every character data node, a line
// break element read as '\n', paragraphs ended by '|'.
void CollectText(const pugi::xml_node& node, QString& out) {
    // Walks the children in document order. A break adds its character before its own children are
    // read, a paragraph its bar after them, so the bar follows the paragraph's text.
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata) {
            out += QString::fromUtf8(child.value());
        } else if (child.type() == pugi::node_element) {
            const QByteArray name(child.name());
            if (name == "w:br" || name == "text:line-break")
                out += QChar('\n');
            CollectText(child, out);
            if (name == "w:p" || name == "text:p")
                out += QChar('|');
        }
    }
}

// Whitespace-only text nodes are kept by parse_ws_pcdata; the default parse drops them, and a run
// holding just a space would vanish from the comparison. Entities come out decoded, so tests of
// the escaping must look at the raw XML instead.
QString TextOf(const QByteArray& xml) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata));
    QString text;
    CollectText(document, text);
    return text;
}

// What differs between the two formats: the builders of a model and the places where its parts lie
// in the package. The fixture and its tests take everything format-specific from here, so a new
// format needs only a new entry in kKinds.
struct Kind {
    const char* name;
    ModelFormat format;
    // Takes body, header and footer, in that order, as Model passes them.
    QByteArray (*make)(const QByteArray&, const QByteArray&, const QByteArray&);
    QByteArray (*paragraph)(const QList<QByteArray>&);
    QByteArray (*tableOf)(const QByteArray&);
    const char* bodyPart;
    const char* headerPart;  // the part holding header and footer
    const char* footerPart;
    const char* lineBreak;
};

QByteArray DocxTable(const QByteArray& cell) {
    return "<w:tbl><w:tr><w:tc>" + cell + "</w:tc></w:tr></w:tbl>";
}
QByteArray OdtTable(const QByteArray& cell) {
    return "<table:table><table:table-row><table:table-cell>" + cell + "</table:table-cell></table:table-row></table:table>";
}

// In ODT header and footer share styles.xml, so there the header and footer checks read the same
// text. In DOCX each has its own part.
const Kind kKinds[] = {
    {"docx", ModelFormat::Docx, &MakeDocx, &DocxParagraph, &DocxTable, "word/document.xml", "word/header1.xml",
     "word/footer1.xml", "<w:br/>"},
    {"odt", ModelFormat::Odt, &MakeOdt, &OdtParagraph, &OdtTable, "content.xml", "styles.xml", "styles.xml",
     "<text:line-break/>"},
};

class OfficeFill : public ::testing::TestWithParam<Kind> {
protected:
    // Each paragraph is given as a list of pieces, and placeholders are cut at different points,
    // even between the two opening brackets. Word processors split text like this, so a search
    // within single pieces would miss them. The table cell holds the name in lower case, which the
    // column NOME must still fill.
    QByteArray Model() const {
        const Kind& k = GetParam();
        const QByteArray body = k.paragraph({"Contratante: <<NO", "ME", ">> fim"}) +
                                k.tableOf(k.paragraph({"<<nome>>"})) +
                                k.paragraph({"<<APELIDO>>", "|<<SEM_COLUNA>>|", "<<ECO>>"});
        return k.make(body, k.paragraph({"<<N", "OM", "E>>"}), k.paragraph({"<", "<NOME>", ">"}));
    }

    static QList<FillRow> Rows() {
        QList<FillRow> rows;
        // A plain name, one with characters that XML reserves, and one with a line break. In each
        // row APELIDO must stand before CIDADE, as its value is a placeholder for that later
        // column. ECO's value contains its own placeholder and would grow without end if filled
        // again and again.
        for (const QString& nome : {QStringLiteral("Ana"), QStringLiteral("A & B <c>"), QStringLiteral("Linha 1\nLinha 2")})
            rows << FillRow{{"NOME", nome},
                            {"APELIDO", "<<CIDADE>>"},
                            {"CIDADE", "Curitiba"},
                            {"ECO", "x<<ECO>>y"}};
        return rows;
    }
};

TEST_P(OfficeFill, EveryRowGetsItsOwnCopyWithSplitPlaceholdersReplacedEverywhere) {
    const Kind& k = GetParam();
    QTemporaryDir folder;
    // The last copy keeps the model's name and earlier ones get their index, so three rows give
    // contrato0, contrato1 and contrato.
    const QString model = QStringLiteral("contrato.") + k.name;
    const QStringList paths = FillCopies(Model(), k.format, model, Rows(), folder.path());

    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(QFileInfo(paths[0]).fileName(), QStringLiteral("contrato0.") + k.name);
    EXPECT_EQ(QFileInfo(paths[1]).fileName(), QStringLiteral("contrato1.") + k.name);
    EXPECT_EQ(QFileInfo(paths[2]).fileName(), model);

    // In the order of Rows, since copy i is compared with name i.
    const QStringList names{"Ana", "A & B <c>", "Linha 1\nLinha 2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        const QByteArray file = ReadFileBytes(paths[i]);
        EXPECT_EQ(DetectModelFormat(file), k.format);
        const QByteArray bodyXml = ZipEntry(file, k.bodyPart);
        const QString body = TextOf(bodyXml);
        const QString header = TextOf(ZipEntry(file, k.headerPart));
        const QString footer = TextOf(ZipEntry(file, k.footerPart));
        // Case is ignored so that the lower-case placeholder of the table cell counts too.
        EXPECT_FALSE(body.contains("<<NOME>>", Qt::CaseInsensitive)) << body.toStdString();
        // For the first row the three pieces become "Contratante: Ana fim|". For the third, TextOf
        // reads the break element as a line feed, so the name compares equal to its original
        // value.
        EXPECT_TRUE(body.contains("Contratante: " + names[i] + " fim|")) << body.toStdString();
        // The first bar ends the paragraph before the table and the second ends the cell's own.
        EXPECT_TRUE(body.contains("|" + names[i] + "|")) << "table cell: " << body.toStdString();
        // An earlier value naming a later column is filled by that column;
        // a column the query lacks stays; a value holding its own
        // placeholder is put in once.
        EXPECT_TRUE(body.contains("Curitiba|<<SEM_COLUNA>>|x<<ECO>>y|")) << body.toStdString();
        EXPECT_TRUE(header.contains(names[i] + "|")) << header.toStdString();
        EXPECT_FALSE(header.contains("<<")) << header.toStdString();
        EXPECT_TRUE(footer.contains(names[i] + "|")) << footer.toStdString();
        if (i == 1) {
            // Looks at the raw XML because TextOf has already decoded the entities.
            EXPECT_TRUE(bodyXml.contains("A &amp; B &lt;c&gt;")) << bodyXml.toStdString();
        }
        if (i == 2) {
            // A line feed inside the XML text would show as a mere space, so the format's own
            // break element is required.
            EXPECT_TRUE(bodyXml.contains(k.lineBreak)) << bodyXml.toStdString();
        }
    }
}

TEST_P(OfficeFill, NoRowsGiveOneUnfilledCopyUnderTheModelName) {
    const Kind& k = GetParam();
    QTemporaryDir folder;
    const QByteArray model = Model();
    const QStringList paths = FillCopies(model, k.format, QStringLiteral("termo.") + k.name, {}, folder.path());
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(QFileInfo(paths[0]).fileName(), QStringLiteral("termo.") + k.name);
    // The whole package must equal the model byte for byte, not only in its text.
    EXPECT_EQ(ReadFileBytes(paths[0]), model);
}

TEST_P(OfficeFill, APartWithoutPlaceholdersKeepsItsBytes) {
    const Kind& k = GetParam();
    const QByteArray xml = ZipEntry(Model(), k.bodyPart);
    // The row has no column that the part names. Equal bytes show that the XML is not written
    // anew, which could alter its spacing or declaration.
    EXPECT_EQ(FillXmlPart(xml, k.format, {{"OUTRA", "valor"}}), xml);
}

// Names each run after its format, as in
// Formats/OfficeFill.APartWithoutPlaceholdersKeepsItsBytes/docx, instead of after an index.
INSTANTIATE_TEST_SUITE_P(Formats, OfficeFill, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST(OfficeFillOdt, MimetypeStaysFirstAndStoredSoSuitesRecogniseTheCopy) {
    QTemporaryDir folder;
    const QByteArray model = MakeOdt(OdtParagraph({"<<NOME>>"}));
    const QStringList paths = FillCopies(model, ModelFormat::Odt, "d.odt", {FillRow{{"NOME", "Ana"}}}, folder.path());
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(paths[0]).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    // Asks for entry 0 by position, not by name, since the position is what is being tested.
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
    EXPECT_STREQ(stat.name, "mimetype");
    EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    // Closes the archive without writing. It comes after the checks because stat.name points into
    // memory that the archive owns.
    zip_discard(archive);
    EXPECT_TRUE(TextOf(ZipEntry(ReadFileBytes(paths[0]), "content.xml")).contains("Ana"));
}

TEST(OfficeFillDocx, ValuesWithSpacesAndControlCharactersStayValidXml) {
    // The square brackets make spaces at both ends of the value visible in the comparison.
    const QByteArray xml = ZipEntry(MakeDocx(DocxParagraph({"[<<NOME>>]"})), "word/document.xml");
    // XML 1.0 does not allow the character 0x01, so it has to be left out while the spaces around
    // the words stay.
    const QByteArray filled = FillXmlPart(xml, ModelFormat::Docx, {{"NOME", QString("  dois\x01 espa\xc3\xa7os  ")}});
    EXPECT_EQ(TextOf(filled), QString("[  dois espaços  ]|"));
    // Without this attribute Word drops spaces at the ends of a text run.
    EXPECT_TRUE(filled.contains("xml:space=\"preserve\""));
}

// The last three cases are refusals: a sound zip without an office document in it, plain text, and
// data that only begins like a zip. The zip signature alone therefore decides nothing.
TEST(OfficeFill, ModelFormatIsToldByContent) {
    const struct {
        QByteArray content;
        ModelFormat format;
    } cases[] = {
        {MakeDocx(DocxParagraph({"x"})), ModelFormat::Docx},
        {MakeOdt(OdtParagraph({"x"})), ModelFormat::Odt},
        {QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'), ModelFormat::LegacyDoc},
        {"{\\rtf1\\ansi Ola}", ModelFormat::Rtf},
        {ZipPackage({{"x.txt", "x"}}), ModelFormat::Unknown},
        {"texto", ModelFormat::Unknown},
        {QByteArray("PK\x03\x04 truncado", 14), ModelFormat::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectModelFormat(c.content), c.format) << c.content.left(20).toHex().toStdString();
}

TEST(ZipPackage, OdfMimetypeGoesFirstUncompressedAndEntriesComeBack) {
    // Readers recognise an OpenDocument file by the plain mimetype right
    // after the first local header (30 bytes and the name).
    const QByteArray mimetype = "application/vnd.oasis.opendocument.text";
    const QByteArray corpo(5000, 'a');
    const QByteArray pacote = ZipPackage({{"mimetype", mimetype}, {QString("conteúdo.xml"), corpo}});
    // The name takes 8 bytes and the content follows directly. Compression, or an extra field
    // between the two, would break the equality.
    EXPECT_EQ(pacote.mid(30, 8 + mimetype.size()), "mimetype" + mimetype);
    EXPECT_EQ(ZipEntry(pacote, QString("conteúdo.xml")), corpo);
    // Five thousand equal letters shrink well, so a package smaller than them shows that entries
    // other than the mimetype are compressed.
    EXPECT_LT(pacote.size(), corpo.size());
}

// Covers damage at two levels: XML that ends inside a tag, and bytes that are no zip although the
// caller names a format.
TEST(OfficeFill, CorruptPartsAreRefusedWithAMessage) {
    EXPECT_THROW(FillXmlPart("<w:document", ModelFormat::Docx, {{"A", "b"}}), EOfficeError);
    QTemporaryDir folder;
    EXPECT_THROW(FillCopies("não é zip", ModelFormat::Docx, "m.docx", {FillRow{{"A", "b"}}}, folder.path()), EOfficeError);
}

// Separators, colons, question marks and line breaks become underscores, then leading dots go:
// "../../etc/passwd" turns into ".._.._etc_passwd" and then "_.._etc_passwd". If nothing is left,
// as with "..", the name is "documento".
TEST(OfficeFileNames, NamesFromDataStayInsideTheFolder) {
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"contrato.docx", "contrato.docx"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..\\modelo:1?.odt", "_modelo_1_.odt"},
        {"  .oculto.docx  ", "oculto.docx"},
        {"", "documento"},
        {"..", "documento"},
        {"a\nb.docx", "a_b.docx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizedFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe)) << c.name;
    // The 405 characters are cut to at most 150, and the cut must fall before the extension, which
    // decides how the file is opened.
    EXPECT_LE(SanitizedFileName(QString(400, 'x') + ".docx").size(), 150);
    EXPECT_TRUE(SanitizedFileName(QString(400, 'x') + ".docx").endsWith(".docx"));
}

// The arguments after the name are the index from zero, the number of copies and an optional
// suffix. Index 0 of 3 puts a 0 before the last extension, giving "termo.v20.docx"; index 2 is the
// last and gets no number. A single copy is also a last one.
TEST(OfficeFileNames, CopiesBeforeTheLastAreNumberedAndSuffixesGoBeforeTheExtension) {
    EXPECT_EQ(CopyFileName("termo.v2.docx", 0, 3), "termo.v20.docx");
    EXPECT_EQ(CopyFileName("termo.v2.docx", 2, 3), "termo.v2.docx");
    EXPECT_EQ(CopyFileName("contrato.odt", 0, 1, "-1001"), "contrato-1001.odt");
    EXPECT_EQ(CopyFileName("contrato.odt", 0, 2, "-1001"), "contrato0-1001.odt");
    // The suffix can come from data too, so its slash is replaced as in a name.
    EXPECT_EQ(CopyFileName("contrato.odt", 0, 1, "-../x"), "contrato-.._x.odt");
}

} // namespace
