/*
 * Turns the bytes of a received document into UTF-8 text and translates offsets in such text into
 * the line and column that errors report. Utf8TextOf looks at the leading bytes first, which
 * settle UTF-32 and UTF-16, and only then at the encoding named in the XML declaration; a name
 * that disagrees with the bytes is refused. UTF-16 and single-byte text is decoded into the
 * caller's buffer, while text taken as UTF-8 or US-ASCII is returned without a copy. Whether UTF-8
 * sequences are valid is not checked here.
 */
#include "fiscal_xml/engine/encoding.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/engine/names.h"

namespace ne::xml::detail {

namespace {

using Byte = unsigned char;

// Utf16 is the name without a byte order: it fits both orders, and the bytes decide which one is
// read.
enum class Encoding { Utf8, Ascii, Latin1, Windows1252, Utf16, Utf16LE, Utf16BE };

struct EncodingName {
    std::string_view name;
    Encoding encoding;
};

// The names (compared without regard to case) under which the issuers'
// systems declare the encodings that are read.
constexpr EncodingName kEncodingNames[] = {
    {"UTF-8", Encoding::Utf8},           {"UTF8", Encoding::Utf8},
    {"US-ASCII", Encoding::Ascii},       {"ASCII", Encoding::Ascii},
    {"ISO-8859-1", Encoding::Latin1},    {"ISO_8859-1", Encoding::Latin1},
    {"ISO8859-1", Encoding::Latin1},     {"LATIN1", Encoding::Latin1},
    {"L1", Encoding::Latin1},            {"CP819", Encoding::Latin1},
    {"IBM819", Encoding::Latin1},        {"ISO-IR-100", Encoding::Latin1},
    {"WINDOWS-1252", Encoding::Windows1252}, {"CP1252", Encoding::Windows1252},
    {"X-CP1252", Encoding::Windows1252}, {"UTF-16", Encoding::Utf16},
    {"UTF-16LE", Encoding::Utf16LE},     {"UTF-16BE", Encoding::Utf16BE},
};

constexpr const char* kEncodingsRead = "são lidas UTF-8, UTF-16, ISO-8859-1 e windows-1252";

// The characters of windows-1252 bytes 0x80 to 0x9F (quotes, dashes, the euro
// sign ...); 0 for the five bytes that have none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<Encoding> EncodingNamed(std::string_view name)
{
    for (const EncodingName& known : kEncodingNames)
        if (EqualsIgnoringAsciiCase(known.name, name))
            return known.encoding;
    return std::nullopt;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `name` is a view into the text that was searched, so a Declaration must not outlive that text or
// a change to it.
struct Declaration {
    std::string_view name;
    std::size_t offset; // of the name in the text
};

// The encoding named by the XML declaration at the start of ASCII-compatible
// text, if any. Only the name is looked for; the well-formedness check reads
// the declaration as a whole.
std::optional<Declaration> DeclaredEncoding(std::string_view text)
{
    const std::size_t start = StartsWith(text, kUtf8Bom) ? kUtf8Bom.size() : 0;
    // The size test guarantees a character after "<?xml", which is read next.
    if (!StartsWith(text.substr(start), "<?xml") || text.size() < start + 6)
        return std::nullopt;
    // A blank must follow, or a target such as "<?xml-stylesheet" would pass for the declaration.
    const char afterTarget = text[start + 5];
    if (afterTarget != ' ' && afterTarget != '\t' && afterTarget != '\r' && afterTarget != '\n')
        return std::nullopt;
    const std::size_t end = text.find("?>", start);
    if (end == std::string_view::npos)
        return std::nullopt;
    // Cutting the text at "?>" keeps the word "encoding" in the document's body from being found.
    // Offsets still count from the start of the whole text, mark included.
    const std::string_view declaration = text.substr(0, end);
    std::size_t at = declaration.find("encoding", start);
    if (at == std::string_view::npos)
        return std::nullopt;
    at += 8;
    const auto skipBlanks = [&] {
        while (at < declaration.size() &&
               (declaration[at] == ' ' || declaration[at] == '\t' || declaration[at] == '\r' || declaration[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=')
        return std::nullopt;
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return std::nullopt;
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    // In `<?xml version="1.0" encoding="UTF-8"?>` the opening quote is at 29 and the closing one
    // at 35, so the name has 35 - 29 - 1 = 5 characters and its offset is 30.
    return Declaration{declaration.substr(at + 1, close - at - 1), at + 1};
}

// Writes one code point in one to four bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
// Surrogates are not checked for, so DecodeUtf16 must join the pairs before calling.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ByteText(Byte b)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", b);
    return hex;
}

XmlEncodingError Unsupported(std::string_view utf8, const Declaration& declared)
{
    int line = 0, column = 0;
    LineColumn(utf8, declared.offset, line, column);
    return XmlEncodingError("Codificação \"" + std::string(declared.name) +
                                "\" do documento XML não é suportada (linha " + std::to_string(line) + ", coluna " +
                                std::to_string(column) + "); " + kEncodingsRead,
                            line, column);
}

XmlEncodingError Contradiction(std::string_view utf8, const Declaration& declared, const char* actual)
{
    int line = 0, column = 0;
    LineColumn(utf8, declared.offset, line, column);
    return XmlEncodingError("O documento XML declara a codificação \"" + std::string(declared.name) + "\" (linha " +
                                std::to_string(line) + ", coluna " + std::to_string(column) + "), mas está gravado em " +
                                actual,
                            line, column);
}

// Single-byte text decoded to UTF-8; `high` gives the characters of the bytes
// 0x80 to 0x9F (null: the byte's own code, as in ISO-8859-1).
std::string DecodeSingleByte(std::string_view text, const char16_t* high, const char* encodingName)
{
    std::string out;
    // The extra eighth is only an estimate for characters that grow to two or three bytes; the
    // string still grows when there are more.
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const auto b = static_cast<Byte>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        std::uint32_t c = b;
        // The table covers just 0x80 to 0x9F. From 0xA0 on, both encodings use the byte's value as
        // the code point, so byte 0xE9 is U+00E9 either way.
        if (high && b < 0xA0) {
            c = high[b - 0x80];
            // `out` holds just the text before the bad byte, already in UTF-8, so its end is the
            // position to report.
            if (c == 0)
                throw ParseErrorAt(out, out.size(),
                                   "o byte " + ByteText(b) + " não representa caractere algum em " + encodingName);
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Decodes UTF-16 in the given byte order, without any leading mark. Surrogate pairs are joined,
// and a unit without its partner or a text cut inside a character throws.
std::string DecodeUtf16(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() / 2 + text.size() / 8);
    // Reads two bytes, so the caller must make sure that i + 1 is still inside the text.
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<Byte>(text[i]), second = static_cast<Byte>(text[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2) {
        std::uint32_t c = unitAt(i);
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair is a high surrogate (up to 0xDBFF) followed by a low one (0xDC00 to 0xDFFF);
            // a low one that comes first is therefore never paired.
            const bool paired = c <= 0xDBFF && i + 3 < text.size() && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) <= 0xDFFF;
            if (!paired) {
                if (c <= 0xDBFF && i + 3 >= text.size())
                    break; // cut inside the pair: reported as the early end below
                char unit[8];
                std::snprintf(unit, sizeof unit, "0x%04X", static_cast<unsigned>(c));
                throw ParseErrorAt(out, out.size(),
                                   std::string("unidade UTF-16 ") + unit + " sem o par que completa o caractere");
            }
            // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            // Skips the second unit of the pair; the loop's own step skips the first.
            i += 2;
        }
        AppendUtf8(out, c);
    }
    // Bytes are left over when the length is odd or when the loop stopped inside a pair. With 5
    // bytes the loop ends at i = 4, and the last byte is reported.
    if (i < text.size())
        throw ParseErrorAt(out, out.size(), "o documento terminou antes do fim, no meio de um caractere UTF-16");
    return out;
}

bool IsUtf16Name(Encoding e, bool bigEndian)
{
    return e == Encoding::Utf16 || e == (bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE);
}

} // namespace

XmlParseError ParseErrorAt(std::string_view utf8, std::size_t offset, const std::string& reason)
{
    int line = 0, column = 0;
    LineColumn(utf8, offset, line, column);
    return XmlParseError(reason, line, column);
}

void LineColumn(std::string_view utf8, std::size_t offset, int& line, int& column)
{
    if (offset > utf8.size())
        offset = utf8.size();
    line = 1;
    column = 1;
    // A leading byte order mark takes up no column, so the first character after it is still in
    // column 1.
    std::size_t i = StartsWith(utf8, kUtf8Bom) && offset >= kUtf8Bom.size() ? kUtf8Bom.size() : 0;
    for (; i < offset; ++i) {
        const auto c = static_cast<Byte>(utf8[i]);
        if (c == '\n' || c == '\r') {
            ++line;
            column = 1;
            // The LF is skipped only when it lies before `offset`; otherwise the walk would run
            // past the position asked for.
            if (c == '\r' && i + 1 < offset && utf8[i + 1] == '\n')
                ++i;
        } else if ((c & 0xC0) != 0x80) { // not a continuation byte
            ++column;
        }
    }
}

// Returns a reference to either `received` or `decoded`, so both must stay alive and unchanged
// while the result is used. A decoded text keeps its declaration as written and may still name the
// old encoding, which is why Document::Activate tells pugixml explicitly that the text is UTF-8.
const std::string& Utf8TextOf(const std::string& received, std::string& decoded)
{
    const auto starts = [&](std::string_view bytes) { return StartsWith(received, bytes); };
    using namespace std::string_view_literals;
    // This test must come before the UTF-16 one, because the UTF-32 mark FF FE 00 00 begins with
    // the UTF-16 mark FF FE. The sv suffix keeps the length of literals that contain zero bytes;
    // without it they would end at the first zero.
    if (starts("\0\0\xFE\xFF"sv) || starts("\xFF\xFE\0\0"sv) || starts("\0\0\0<"sv) || starts("<\0\0\0"sv))
        throw XmlEncodingError(std::string("Documento XML em UTF-32, codificação que não é suportada; ") +
                                   kEncodingsRead,
                               1, 1);

    const bool utf16Mark = starts("\xFE\xFF"sv) || starts("\xFF\xFE"sv);
    // Without a mark, UTF-16 is recognised by "<?" written in two-byte units: 00 3C 00 3F or 3C 00
    // 3F 00.
    if (utf16Mark || starts("\0<\0?"sv) || starts("<\0?\0"sv)) {
        const bool bigEndian = received[0] == '\xFE' || received[0] == '\0';
        decoded = DecodeUtf16(std::string_view(received).substr(utf16Mark ? 2 : 0), bigEndian);
        // The mark has been read off the bytes; a second one is a character
        // before the document, which the UTF-8 reading would take for a mark.
        if (StartsWith(decoded, kUtf8Bom))
            throw ParseErrorAt(decoded, 0, "marca de ordem de bytes repetida antes do início do documento");
        // UTF-16 text without a declared encoding is accepted, since its bytes have already shown
        // what it is.
        if (const std::optional<Declaration> declared = DeclaredEncoding(decoded)) {
            const std::optional<Encoding> named = EncodingNamed(declared->name);
            if (!named)
                throw Unsupported(decoded, *declared);
            if (!IsUtf16Name(*named, bigEndian))
                throw Contradiction(decoded, *declared, bigEndian ? "UTF-16 (big-endian)" : "UTF-16 (little-endian)");
        }
        return decoded;
    }

    // From here on the bytes are ASCII-compatible or unknown, so the declaration can be searched
    // in them directly. When it names no encoding, the text is taken as UTF-8.
    const std::optional<Declaration> declared = DeclaredEncoding(received);
    if (!declared)
        return received;
    const std::optional<Encoding> named = EncodingNamed(declared->name);
    if (!named)
        throw Unsupported(received, *declared);
    // The UTF-8 mark rules out every other name, US-ASCII included.
    if (starts(kUtf8Bom) && *named != Encoding::Utf8)
        throw Contradiction(received, *declared, "UTF-8 (começa pela marca de ordem de bytes do UTF-8)");
    switch (*named) {
    case Encoding::Utf8:
        return received;
    case Encoding::Ascii:
        // All bytes before the first high one are ASCII, so `i` is also a valid offset for
        // counting lines and columns in UTF-8.
        for (std::size_t i = 0; i < received.size(); ++i)
            if (static_cast<Byte>(received[i]) >= 0x80)
                throw ParseErrorAt(received, i,
                                   "o byte " + ByteText(static_cast<Byte>(received[i])) + " não existe em US-ASCII");
        return received;
    case Encoding::Latin1:
        decoded = DecodeSingleByte(received, nullptr, "ISO-8859-1");
        return decoded;
    case Encoding::Windows1252:
        decoded = DecodeSingleByte(received, kWindows1252High, "windows-1252");
        return decoded;
    case Encoding::Utf16:
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        // A UTF-16 name that could be read byte by byte proves that the text is not in UTF-16, so
        // these names leave the switch for the error below.
        break;
    }
    throw Contradiction(received, *declared, "uma codificação de 8 bits, não em UTF-16");
}

} // namespace ne::xml::detail
