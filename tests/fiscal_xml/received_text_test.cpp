// What a supplier's file may look like on arrival: hand-made variants of one
// real NF-e (every fault a parser must refuse, every encoding read, cuts at
// several points), each with the values it reads or the error and where it
// points. libxml2, a conforming parser, gives its own verdict on each.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "conforming_parser.h"
#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/procNFe_v400_paths.h"
#include "fixture_files.h"

namespace nfe = ne::xml::procNFe_v400;
using ne::xml::Document;
using ne::xml::test::MemberText;

namespace {

const std::string& Sample()
{
    static const std::string text = ne::xml::test::Sample("nfe-4.00-3-items.xml");
    return text;
}

// The literal is split before "Compras" because a hex escape takes every hex digit that follows,
// and the C would be read as part of \x9C.
constexpr const char* kCurlyQuotes = "\xE2\x80\x9C" "Compras\xE2\x80\x9D \xE2\x80\x93 10 \xE2\x82\xAC \xE2\x80\x94 fim";

// What the sample reads, whatever its encoding.
const std::vector<MemberText> kSampleMembers = {
    {"NFe/infNFe/ide/natOp", "Compras"},
    {"NFe/infNFe/dest/xNome", "E.G.O. Elektro-Gerätebau GmbH"},
    {"NFe/infNFe/det#", "3"},
    {"NFe/infNFe/det[2]/prod/xProd", "J-MT/OC/21/02979: [0149000059] CHAVE EGO 00 20 50 57021 010 01"},
    {"NFe/infNFe/total/ICMSTot/vNF", "95700.68"},
};

// Changes the first occurrence only. A missing pattern throws, since a variant that silently
// stayed equal to the sample would test nothing.
std::string Replace(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::logic_error("not in the sample: " + std::string(from));
    return text.replace(at, from.size(), to);
}

std::string Natop(std::string_view value)
{
    return Replace(Sample(), "<natOp>Compras</natOp>", "<natOp>" + std::string(value) + "</natOp>");
}

// Keeps the text through the first occurrence of marker, the marker included; the marker must
// occur in the text. Parser errors for such a cut are expected one column past the last character
// kept.
std::string CutAfter(const std::string& text, std::string_view marker)
{
    return text.substr(0, text.find(marker) + marker.size());
}

// Changes the declared name alone and leaves the bytes as they are. Callers convert the result
// with SingleByte or Utf16 to make both agree, or skip that step to get a contradiction.
std::string Declaring(const std::string& text, std::string_view encoding)
{
    return Replace(text, "encoding=\"utf-8\"", "encoding=\"" + std::string(encoding) + "\"");
}

// Every element name of the NF-e namespace with the prefix n.
std::string Prefixed(const std::string& text)
{
    // A letter must follow "<" or "</", so <NFe> becomes <n:NFe> and </NFe> becomes </n:NFe>,
    // while the XML declaration and comments pass through unchanged.
    const std::string names = std::regex_replace(text, std::regex("<(/?)([A-Za-z])"), "<$1n:$2");
    // The default declaration has to become one for n as well, or the new prefix would be
    // undeclared and the document malformed.
    return std::regex_replace(names, std::regex("xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
                              "xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"");
}

// Expects well-formed UTF-8: the lead byte alone decides the length, and continuation bytes are
// not checked. Faulty bytes are therefore put in after conversion, or into text that never passes
// through here.
std::vector<std::uint32_t> CodePoints(std::string_view utf8)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte, leaving 5, 4 or 3 payload bits for
        // lengths 2, 3 and 4. For "ä" (C3 A4), 0xC3 & 0x1F gives 3, and the loop makes it (3 << 6)
        // | 0x24 = 0xE4.
        std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(c);
        i += length;
    }
    return points;
}

// UTF-8 text in ISO-8859-1, or in windows-1252 with its quotes, dashes and euro sign.
std::string SingleByte(std::string_view utf8, bool windows1252)
{
    std::string out;
    for (const std::uint32_t c : CodePoints(utf8)) {
        // From 0xA0 to 0xFF both encodings use the code point itself as the byte. They part at
        // 0x80 to 0x9F, which pass straight through for ISO-8859-1 but stand for other characters
        // in windows-1252, as the table shows: the euro sign U+20AC becomes byte 0x80.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (!windows1252 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        const std::pair<std::uint32_t, char> windows[] = {{0x20AC, '\x80'}, {0x2018, '\x91'}, {0x2019, '\x92'},
                                                          {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2013, '\x96'},
                                                          {0x2014, '\x97'}};
        bool found = false;
        for (const auto& [point, byte] : windows)
            if (windows1252 && point == c) {
                out += byte;
                found = true;
            }
        // Throwing keeps a character from being dropped or replaced unseen, which would leave the
        // variant holding other text than its expected members.
        if (!found)
            throw std::logic_error("no single byte for this character");
    }
    return out;
}

std::string Utf16(std::string_view utf8, bool bigEndian, bool withMark)
{
    std::string out;
    // Appends one 16-bit unit as two bytes in the chosen order. The mark 0xFEFF thus comes out as
    // FE FF in big-endian and FF FE in little-endian.
    const auto unit = [&](std::uint32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (withMark)
        unit(0xFEFF);
    for (const std::uint32_t c : CodePoints(utf8)) {
        if (c < 0x10000) {
            unit(c);
        } else {
            // Beyond U+FFFF a character takes two units, the upper ten bits of c - 0x10000 first.
            // U+1F600 leaves 0xF600, which gives 0xD83D and then 0xDE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Reads must bind and give the expected values. The other three each name a different exception
// type: XmlParseError, XmlEncodingError and XmlForbiddenConstructError.
enum class Outcome { Reads, Malformed, BadEncoding, Forbidden };

// Which fields count depends on outcome: members for Reads, reason with line and column for
// Malformed, reason alone for BadEncoding, and none of them for Forbidden.
struct Variant {
    std::string name;
    std::string text;
    Outcome outcome;
    std::vector<MemberText> members = {}; // read: what the variant holds
    std::string reason = {};              // refused: a part of the message
    // Lines and columns start at 1, and columns count characters, not bytes. They stay 0 where no
    // position is compared.
    int line = 0;
    int column = 0;
};

// The members default to those of the sample, because a change of encoding or prefix must not
// change a single value.
Variant Reads(std::string name, std::string text, std::vector<MemberText> members = kSampleMembers)
{
    return {std::move(name), std::move(text), Outcome::Reads, std::move(members)};
}

Variant Malformed(std::string name, std::string text, std::string reason, int line, int column)
{
    return {std::move(name), std::move(text), Outcome::Malformed, {}, std::move(reason), line, column};
}

Variant BadEncoding(std::string name, std::string text, std::string reason)
{
    return {std::move(name), std::move(text), Outcome::BadEncoding, {}, std::move(reason)};
}

std::vector<Variant> Variants()
{
    const std::string& sample = Sample();
    const std::string bom = "\xEF\xBB\xBF";
    // Declaration and bytes are changed together. This works while the sample holds no character
    // above U+00FF; SingleByte throws on one.
    const std::string latin1 = SingleByte(Declaring(sample, "ISO-8859-1"), false);
    const std::string earlyEnd = "o documento terminou antes do fim";
    // Still 8-bit text that merely declares UTF-16: Utf16 turns it into real UTF-16, and used as
    // it stands it is the mismatch case. The lone surrogate is written over the "C" of "Compras"
    // at byte 2 * (1 + index), the 1 being the byte-order mark; this holds while all text before
    // it is ASCII.
    const std::string utf16 = Declaring(sample, "UTF-16");
    // The entity stands at column 41 when "ä" counts as one character; counting its two UTF-8
    // bytes would give 42. The same position is expected in ISO-8859-1 and UTF-16.
    const std::string entityAfterUmlaut = Replace(sample, "Gerätebau", "Gerätebau &nome;");
    std::vector<MemberText> windowsMembers = kSampleMembers;
    // Entry 0 must remain natOp, the one value this variant changes.
    windowsMembers[0].text = kCurlyQuotes;

    return {
        // --- what a conforming parser refuses ---
        Malformed("undefined entity", Natop("Compras &nome;"), "entidade &nome; não definida", 8, 24),
        Malformed("reference to NUL", Natop("&#0;Compras"), "&#0;", 8, 16),
        Malformed("reference to a control character in an attribute",
                  Replace(sample, "versao=\"4.00\" Id", "versao=\"4.00&#1;\" Id"), "&#1;", 4, 25),
        Malformed("reference to a non-character", Natop("Compras&#xFFFE;"), "&#xFFFE;", 8, 23),
        Malformed("raw control character", Natop("Com\x01pras"), "U+0001", 8, 19),
        Malformed("raw NUL byte", Natop(std::string("Com\0pras", 8)), "U+0000", 8, 19),
        Malformed("ISO-8859-1 byte in a UTF-8 document", Replace(sample, "Gerätebau", "Ger\xE4tebau"), "0xE4", 48, 34),
        Malformed("fault after a non-ASCII character: the column counts characters", entityAfterUmlaut, "&nome;", 48, 41),
        Malformed("lone ampersand", Natop("Compras & Cia"), "'&' solto", 8, 24),
        Malformed("'<' in an attribute value", Replace(sample, "versao=\"4.00\" Id", "versao=\"4<00\" Id"), "'<'", 4, 22),
        Malformed("repeated attribute", Replace(sample, "<det nItem=\"1\">", "<det nItem=\"1\" nItem=\"1\">"),
                  "atributo nItem repetido", 62, 22),
        Malformed("undeclared prefix", Natop("Compras</natOp><x:natOp>Outra</x:natOp><natOp>Compras"),
                  "prefixo \"x\" não declarado", 8, 32),
        Malformed("end tag of another element", Replace(sample, "Compras</natOp>", "Compras</natop>"),
                  "</natop>", 8, 23),
        Malformed("\"]]>\" in text", Natop("Compras]]>"), "\"]]>\"", 8, 23),
        Malformed("\"--\" inside a comment", Natop("Compras<!-- a -- b -->"), "\"--\"", 8, 30),
        Malformed("text after the root element", sample + "texto", "após o fim do elemento raiz", 364, 1),
        Malformed("second root element", sample + "<nfeProc/>", "segundo elemento raiz", 364, 1),
        Malformed("XML declaration after a blank line", "\n" + sample, "declaração XML fora do início", 2, 1),
        Malformed("nothing at all", "", "documento sem elemento raiz", 1, 1),

        // --- cut short ---
        Malformed("cut inside a start tag", CutAfter(sample, "<natOp"), earlyEnd + ", com o elemento <ide> aberto", 8,
                  15),
        Malformed("cut inside text", CutAfter(sample, "<natOp>Com"), earlyEnd + ", com o elemento <natOp> aberto", 8, 19),
        Malformed("cut inside an attribute value", CutAfter(sample, "Id=\"NFe4221"), earlyEnd, 4, 38),
        Malformed("cut inside an end tag", CutAfter(sample, "</natO"), earlyEnd, 8, 29),
        Malformed("cut between elements", sample.substr(0, sample.find("      <det nItem=\"1\">")),
                  earlyEnd + ", com o elemento <infNFe> aberto", 62, 1),
        Malformed("cut inside a UTF-8 character", CutAfter(sample, "Ger\xC3"), earlyEnd, 48, 34), // at the character
        Malformed("cut inside the XML declaration", sample.substr(0, 20), earlyEnd, 1, 21),
        Malformed("cut before the root's last '>'", sample.substr(0, sample.size() - 2),
                  earlyEnd + ", com o elemento <nfeProc> aberto", 363, 10),

        // --- encodings ---
        Reads("UTF-8 with a byte-order mark", bom + sample),
        Malformed("fault after a byte-order mark: the mark is no column", bom + Natop("Compras &nome;"), "&nome;", 8,
                  24),
        Malformed("CR LF line ends", std::regex_replace(Natop("Compras &nome;"), std::regex("\n"), "\r\n"), "&nome;",
                  8, 24),
        Malformed("CR line ends", std::regex_replace(Natop("Compras &nome;"), std::regex("\n"), "\r"), "&nome;", 8,
                  24),
        Reads("ISO-8859-1", latin1),
        Reads("ISO-8859-1 declared in lower case", SingleByte(Declaring(sample, "iso-8859-1"), false)),
        Malformed("fault in ISO-8859-1 after a non-ASCII character",
                  SingleByte(Declaring(entityAfterUmlaut, "ISO-8859-1"), false), "&nome;", 48, 41),
        Reads("windows-1252 quotes, dashes and euro", SingleByte(Declaring(Natop(kCurlyQuotes), "windows-1252"), true),
              windowsMembers),
        Malformed("windows-1252 byte without a character", Declaring(Natop("\x81" "Compras"), "windows-1252"), "0x81",
                  8, 16),
        Reads("UTF-16 little-endian, prefixed names", Utf16(Declaring(Prefixed(sample), "UTF-16"), false, true)),
        Reads("UTF-16 big-endian, prefixed names", Utf16(Declaring(Prefixed(sample), "UTF-16"), true, true)),
        Reads("UTF-16 little-endian without byte-order mark", Utf16(utf16, false, false)),
        Malformed("UTF-16 with the byte-order mark twice", Utf16(bom + utf16, false, true),
                  "marca de ordem de bytes repetida", 1, 1),
        Malformed("fault in UTF-16 after a non-ASCII character",
                  Utf16(Declaring(entityAfterUmlaut, "UTF-16"), true, true), "&nome;", 48, 41),
        Malformed("UTF-16 surrogate without its pair",
                  Utf16(utf16, false, true).replace(2 * (1 + utf16.find("Compras")), 2, "\x00\xD8", 2),
                  "0xD800", 8, 16),
        BadEncoding("encoding that is not read", Declaring(sample, "Shift_JIS"), "\"Shift_JIS\""),
        BadEncoding("byte-order mark of UTF-8, ISO-8859-1 declared", bom + Declaring(sample, "ISO-8859-1"),
                    "\"ISO-8859-1\""),
        BadEncoding("UTF-16 bytes, UTF-8 declared", Utf16(sample, false, true), "\"utf-8\""),
        BadEncoding("UTF-16 declared, 8-bit bytes", utf16, "\"UTF-16\""),
        {"document type declaration", Replace(sample, "<nfeProc ", "<!DOCTYPE nfeProc>\n<nfeProc "), Outcome::Forbidden},
    };
}

} // namespace

TEST(FiscalXmlReceivedText, VariantsOfARealDocument)
{
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        // Construction stands outside the try blocks, so a refusal has to come from Activate; an
        // exception thrown here would end the test and leave the remaining variants unchecked.
        Document doc(v.text);
        switch (v.outcome) {
        case Outcome::Reads: {
            const nfe::IXMLTNfeProc root = nfe::GetnfeProc(doc);
            for (const MemberText& m : v.members)
                EXPECT_EQ(nfe::paths::Read(root, m.path), m.text) << m.path;
            // Compared after the values were read, so neither decoding nor binding may touch the
            // stored bytes, byte-order mark and original encoding included.
            EXPECT_EQ(doc.ReceivedXML(), v.text) << "the received bytes changed";
            EXPECT_TRUE(ne::xml::test::ConformingParserAccepts(v.text)) << "libxml2 refuses what binds";
            break;
        }
        case Outcome::Malformed:
            try {
                doc.Activate();
                ADD_FAILURE() << "accepted";
            } catch (const ne::xml::XmlEncodingError& e) {
                // Caught apart from the parse error: a malformed document refused on account of
                // its encoding counts as a failure here.
                ADD_FAILURE() << e.what();
            } catch (const ne::xml::XmlParseError& e) {
                EXPECT_NE(std::string(e.what()).find(v.reason), std::string::npos) << e.what();
                EXPECT_EQ(e.line(), v.line) << e.what();
                EXPECT_EQ(e.column(), v.column) << e.what();
            }
            EXPECT_FALSE(ne::xml::test::ConformingParserAccepts(v.text)) << "libxml2 accepts it";
            break;
        case Outcome::BadEncoding:
            try {
                doc.Activate();
                ADD_FAILURE() << "accepted";
            } catch (const ne::xml::XmlEncodingError& e) {
                EXPECT_NE(std::string(e.what()).find(v.reason), std::string::npos) << e.what();
                // The first letter is left off so that the word matches with a capital or a small
                // c.
                EXPECT_NE(std::string(e.what()).find("odificação"), std::string::npos) << e.what();
            }
            break;
        case Outcome::Forbidden:
            // A document type declaration is legal XML, so this refusal is the reader's own rule
            // and libxml2 is not asked for its verdict.
            EXPECT_THROW(doc.Activate(), ne::xml::XmlForbiddenConstructError);
            break;
        }
    }
}

TEST(FiscalXmlReceivedText, CarriageReturnInValuesSurvivesTheWorkingCopy)
{
    // XML turns a literal CR LF, or a CR alone, into LF on reading, but leaves a CR written as
    // &#13; alone. That is why the references must read back as "\r", in the attribute as well as
    // in the text.
    Document doc("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00&#13;\"><NFe><infNFe>"
                 "<ide><natOp>linha 1&#13;\nlinha 2&#13;</natOp><verProc><![CDATA[a]]></verProc></ide>"
                 "</infNFe></NFe></nfeProc>");
    const nfe::IXMLIde ide = nfe::GetnfeProc(doc).NFe().infNFe().ide();
    EXPECT_EQ(ide.natOp(), "linha 1\r\nlinha 2\r");
    // The element held a CDATA section, where &#13; would be plain text and a raw CR would be read
    // back as LF. The new value survives only if it is written outside such a section.
    ide.Set_verProc("x\ry");

    // The second parse is the real check: a CR serialized raw would come back as LF in text and as
    // a space in the attribute.
    Document again(doc.SerializeDOM());
    const nfe::IXMLTNfeProc root = nfe::GetnfeProc(again);
    EXPECT_EQ(root.versao(), "4.00\r");
    EXPECT_EQ(root.NFe().infNFe().ide().natOp(), "linha 1\r\nlinha 2\r");
    EXPECT_EQ(root.NFe().infNFe().ide().verProc(), "x\ry") << again.ReceivedXML();
}
