/*
 * Checks in one forward pass that a text is sound UTF-8 and well-formed XML, building no tree and
 * throwing at the first fault. A single cursor, `p_`, moves through the string; a method that
 * reads a construct expects it at the beginning and leaves it past the end. The prolog comes
 * first, then the root element in a loop driven by the stack `open_`, then whatever trails the
 * root. Start tags gather their attributes in `attributes_` and, when prefixes or xmlns appear,
 * check them against `bindings_`, whose entries last as long as the declaring element. Names and
 * values are views into the text.
 */
#include "fiscal_xml/engine/well_formed.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fiscal_xml/engine/encoding.h"
#include "fiscal_xml/engine/errors.h"
#include "fiscal_xml/engine/names.h"

namespace ne::xml::detail {

namespace {

using Byte = unsigned char;

// What a byte means to the scanning loops; kPlain bytes are passed over.
enum ByteClass : Byte { kPlain, kLess, kAmpersand, kBracket, kQuote, kApostrophe, kControl, kNonAscii };

// Fills a lookup table at compile time. A ']' matters just in text, where "]]>" is refused; the
// quotes matter just in attribute values, where one of them ends the value. NUL falls in kControl,
// so a scan over kPlain bytes halts at the string's closing NUL and equally at a NUL inside the
// text; the scanners tell the two apart by comparing with `end_`.
constexpr std::array<Byte, 256> ByteClasses(bool inAttributeValue)
{
    std::array<Byte, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        Byte k = kPlain;
        if (c >= 0x80)
            k = kNonAscii;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            k = kControl;
        else if (c == '<')
            k = kLess;
        else if (c == '&')
            k = kAmpersand;
        else if (!inAttributeValue && c == ']')
            k = kBracket;
        else if (inAttributeValue && c == '"')
            k = kQuote;
        else if (inAttributeValue && c == '\'')
            k = kApostrophe;
        classes[static_cast<std::size_t>(c)] = k;
    }
    return classes;
}
// Also consulted inside comments, CDATA and processing instructions, where just its kControl class
// matters.
constexpr std::array<Byte, 256> kTextBytes = ByteClasses(false);
constexpr std::array<Byte, 256> kAttributeBytes = ByteClasses(true);

// ASCII characters of names, as bits: kNameStart may begin one, kNamePart
// only follow; a colon (the namespace prefix's end) also has kColon.
enum NameClass : Byte { kNotName = 0, kNameStart = 1, kNamePart = 2, kColon = 4 };

// NUL and the bytes from 0x80 up stay kNotName. That is what stops the inner loop of Name, both at
// the end of the text and at a character that has to be decoded first.
constexpr std::array<Byte, 256> AsciiNameClasses()
{
    std::array<Byte, 256> classes{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
            classes[static_cast<std::size_t>(c)] = kNameStart;
        else if (c == ':')
            classes[static_cast<std::size_t>(c)] = kNameStart | kColon;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[static_cast<std::size_t>(c)] = kNamePart;
    }
    return classes;
}
constexpr std::array<Byte, 256> kAsciiName = AsciiNameClasses();

// DecodeUtf8 has already refused surrogates, but a numeric reference such as &#xD800; comes here
// without decoding, so the gap from 0xD800 to 0xDFFF must stay. 0, U+FFFE and U+FFFF are refused
// too.
bool IsXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Non-ASCII characters that may begin a name.
bool IsNameStart(std::uint32_t c)
{
    // The gaps are meant: 0xD7 and 0xF7, the multiplication and division signs, lie between
    // ranges. ASCII is answered by kAsciiName, so the list begins at 0xC0.
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// A name may go on with U+0301, a combining accent, but not begin with it.
bool IsNamePart(std::uint32_t c)
{
    return IsNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Both failure codes are below 1, so a caller that does not care which one it got tests `length <=
// 0`.
constexpr int kCut = -1;     // the text ends inside the sequence
constexpr int kInvalid = 0;  // not UTF-8

// The character of the UTF-8 sequence at `p` and its length, or kCut / kInvalid.
int DecodeUtf8(const Byte* p, const Byte* end, std::uint32_t& c)
{
    // The caller makes sure that `p` is before `end`; just the continuation bytes are checked
    // against it below.
    const Byte lead = *p;
    int length = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could lead to nothing but overlong forms of ASCII. Leaving them out here is
    // why the two-byte length needs no range check at the end.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
    } else {
        return kInvalid;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC,
    // the euro sign.
    for (int i = 1; i < length; ++i) {
        if (p + i >= end)
            return kCut;
        if ((p[i] & 0xC0) != 0x80)
            return kInvalid;
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    // E0 80 80 adds up to 0, which belongs in one byte; F4 90 80 80 adds up to 0x110000, one past
    // the last code point.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return kInvalid; // overlong form, beyond Unicode or a UTF-16 surrogate
    return length;
}

std::string CodePointText(std::uint32_t c)
{
    // The longest text for a character, "U+10FFFF", takes eight bytes and the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

bool IsBlank(Byte c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Declared values are compared with this one: neither a prefix nor the default namespace may be
// bound to it.
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Holds the position and the open scopes of one check. Nothing rewinds them, so a Checker serves
// for a single Run.
class Checker {
public:
    // `text` must stay alive and unchanged while the checker is in use. It has to be a std::string
    // rather than a view, because the scanning loops rely on the NUL that stands at `end_`.
    explicit Checker(const std::string& text)
        : text_(text), begin_(reinterpret_cast<const Byte*>(text.data())), p_(begin_), end_(begin_ + text.size())
    {
        // Spares reallocation down to 32 levels; a deeper document just makes the vector grow.
        open_.reserve(32);
    }

    CheckedText Run()
    {
        // The mark is skipped, yet error offsets still count from `begin_`, which is before it.
        if (At("\xEF\xBB\xBF"))
            p_ += 3;
        // "<?xml-stylesheet" begins with the same five characters, so the sixth decides; such an
        // instruction is left to Misc. The size test keeps p_[5] inside the text.
        if (At("<?xml") && end_ - p_ > 5 && (IsBlank(p_[5]) || p_[5] == '?'))
            XmlDeclaration();
        Misc(true);
        // Misc(true) returns either on the '<' of the root or at the end of the text, so being at
        // the end means that no root was found.
        if (p_ == end_)
            Fail(p_, "documento sem elemento raiz");
        Element();
        Misc(false);
        return CheckedText{prefixedElementNames_};
    }

private:
    // `at` is the first byte of the attribute's name, where errors about it point.
    struct Attribute {
        std::string_view name;
        std::string_view value;
        const Byte* at;
    };
    // `depth` is the size of `open_` while the start tag is checked, before its element is pushed:
    // 0 for the root, 1 for its children.
    struct PrefixBinding {
        std::string_view prefix;
        std::string_view uri;
        std::size_t depth; // of the element that declares it
    };

    // Turns the pointer into a byte offset from the start of the text. As it does not return, code
    // after a failed test can take the condition as met, and a switch case may end with it without
    // a break.
    [[noreturn]] void Fail(const Byte* at, const std::string& reason) const
    {
        throw ParseErrorAt(text_, static_cast<std::size_t>(at - begin_), reason);
    }
    // `at`: where the last, incomplete construct begins, when it is one
    // character; otherwise the end.
    [[noreturn]] void EndedEarly(const Byte* at = nullptr) const
    {
        Fail(at ? at : end_, open_.empty() ? std::string("o documento terminou antes do fim")
                                 : "o documento terminou antes do fim, com o elemento <" + std::string(open_.back()) +
                                       "> aberto");
    }

    bool At(std::string_view s) const
    {
        // The size test comes first, so memcmp does not read beyond the text.
        return static_cast<std::size_t>(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }
    // The text ends inside `s`: what remains is a proper beginning of it.
    bool CutInside(std::string_view s) const
    {
        // With nothing left this is true as well, so a caller need not test for the end
        // separately.
        const auto left = static_cast<std::size_t>(end_ - p_);
        return left < s.size() && std::memcmp(p_, s.data(), left) == 0;
    }
    // The result tells whether at least one blank was passed; callers use it where a separator is
    // required, as between attributes.
    bool SkipBlanks()
    {
        const Byte* from = p_;
        while (p_ < end_ && IsBlank(*p_))
            ++p_;
        return p_ != from;
    }
    // `where` ends with `name`, if any: the message is only made on failure.
    void Expect(char c, const char* where, std::string_view name = {}, const char* afterName = "")
    {
        if (p_ == end_ || *p_ != static_cast<Byte>(c))
            Missing(c, where, name, afterName);
        ++p_;
    }
    [[noreturn]] void Missing(char c, const char* where, std::string_view name, const char* afterName) const
    {
        // The end of the text is reported as such, not as a missing character.
        if (p_ == end_)
            EndedEarly();
        Fail(p_, std::string("'") + c + "' esperado " + where + std::string(name) + afterName);
    }

    // One non-ASCII character of UTF-8 text.
    void NonAsciiCharacter()
    {
        std::uint32_t c = 0;
        const int length = DecodeUtf8(p_, end_, c);
        if (length == kCut)
            EndedEarly(p_);
        if (length == kInvalid) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", *p_);
            Fail(p_, std::string("byte ") + byte + " inválido em UTF-8, a codificação declarada ou presumida do documento");
        }
        // U+FFFE is sound UTF-8 (EF BF BE) but no XML character, hence a second test after
        // decoding.
        if (!IsXmlChar(c))
            Fail(p_, "o caractere " + CodePointText(c) + " não é permitido em XML");
        p_ += length;
    }
    // For places where markup has no meaning. The caller must have checked that `p_` is before
    // `end_`; otherwise the closing NUL would be reported as a control character.
    void AnyCharacter()
    {
        if (*p_ >= 0x80)
            NonAsciiCharacter();
        else if (kTextBytes[*p_] == kControl)
            ControlCharacter();
        else
            ++p_;
    }
    [[noreturn]] void ControlCharacter() const
    {
        Fail(p_, "o caractere de controle " + CodePointText(*p_) + " não é permitido em XML");
    }

    // A name; `hasColon` tells whether it holds a colon. A name never ends
    // the text: something must follow it.
    std::string_view Name(const char* kind, bool* hasColon = nullptr)
    {
        // `p_` stays on the first byte until the whole name is read. Colons are accepted anywhere
        // here, even first or twice; QualifiedName judges them later.
        const Byte* start = p_;
        const Byte* p = p_;
        if (p == end_)
            EndedEarly();
        Byte seen = 0;
        if (*p < 0x80) {
            seen = kAsciiName[*p];
            if (!(seen & kNameStart))
                Fail(p, std::string("nome de ") + kind + " inválido");
            ++p;
        } else {
            std::uint32_t c = 0;
            const int length = DecodeUtf8(p, end_, c);
            // `p_` still equals `p`, so NonAsciiCharacter decodes the same bytes, fails the same
            // way and throws. The half-built `c` does not reach IsNameStart.
            if (length <= 0)
                NonAsciiCharacter(); // reports the bytes
            if (!IsNameStart(c))
                Fail(p, std::string("nome de ") + kind + " inválido");
            p += length;
        }
        for (;;) {
            Byte k = 0;
            while ((k = kAsciiName[*p]) != kNotName) { // stops at the closing NUL
                seen |= k;
                ++p;
            }
            if (p == end_)
                EndedEarly();
            // An ASCII character outside names ends the name, and so does a non-ASCII one that
            // IsNamePart refuses. Whether it may stand there is for the caller to judge.
            if (*p < 0x80)
                break;
            std::uint32_t c = 0;
            const int length = DecodeUtf8(p, end_, c);
            if (length <= 0) {
                // Moves the cursor so that the error points at the bad sequence instead of the
                // start of the name.
                p_ = p;
                NonAsciiCharacter();
            }
            if (!IsNamePart(c))
                break;
            p += length;
        }
        p_ = p;
        // `seen` joins the classes of the ASCII characters met, so a single colon leaves its bit
        // set: "a:b" gives 1 | 4 = 5.
        if (hasColon)
            *hasColon = (seen & kColon) != 0;
        return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)};
    }

    // Unlike AttributeValue, it does not look at the characters of the value; XmlDeclaration then
    // admits a narrow set for each one.
    std::string_view Quoted(const char* where)
    {
        if (p_ == end_)
            EndedEarly();
        const Byte quote = *p_;
        if (quote != '"' && quote != '\'')
            Fail(p_, std::string("valor entre aspas esperado ") + where);
        const Byte* start = ++p_;
        while (p_ < end_ && *p_ != quote)
            ++p_;
        if (p_ == end_)
            EndedEarly();
        ++p_;
        // `p_` is already past the closing quote, hence the - 1.
        return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - 1 - start)};
    }

    // <?xml version="1.x" encoding="..." standalone="yes|no"?>
    void XmlDeclaration()
    {
        const auto malformed = [this] { Fail(p_, "declaração XML malformada"); };
        p_ += 5;
        SkipBlanks();
        if (!At("version"))
            malformed();
        const Byte* valueAt = nullptr;
        const std::string_view version = DeclarationValue("version", valueAt);
        // "1." alone is too short; for "1.0" the prefix matches and the loop has just the '0' left
        // to test.
        bool digits = version.size() > 2 && version.substr(0, 2) == "1.";
        for (std::size_t i = 2; digits && i < version.size(); ++i)
            digits = version[i] >= '0' && version[i] <= '9';
        if (!digits)
            Fail(valueAt, "versão de XML \"" + std::string(version) + "\" inválida");
        // Remembers whether a separator came before whatever follows. Without an encoding it still
        // speaks for the blank after the version, so the test at standalone holds in both cases.
        bool blank = SkipBlanks();
        if (At("encoding")) {
            if (!blank)
                malformed();
            const std::string_view name = DeclarationValue("encoding", valueAt);
            // The name is checked for its form. It does not change how the bytes are read, which
            // is as UTF-8.
            bool valid = !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
            for (const char c : name)
                valid = valid && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '.' || c == '_' || c == '-');
            if (!valid)
                Fail(valueAt, "nome de codificação \"" + std::string(name) + "\" inválido");
            blank = SkipBlanks();
        }
        // The parts are looked for once and in this order, so an encoding placed after standalone
        // is not recognised and ends as malformed below.
        if (At("standalone")) {
            if (!blank)
                malformed();
            const std::string_view standalone = DeclarationValue("standalone", valueAt);
            if (standalone != "yes" && standalone != "no")
                Fail(valueAt, "standalone deve ser \"yes\" ou \"no\"");
            SkipBlanks();
        }
        // Tested before the mismatch: a text that ends here or after the '?' is cut short, not
        // malformed.
        if (CutInside("?>"))
            EndedEarly();
        if (!At("?>"))
            malformed();
        p_ += 2;
    }

    // name = "value" in the XML declaration, at `name`: the value, and in
    // `valueAt` where it begins.
    std::string_view DeclarationValue(std::string_view name, const Byte*& valueAt)
    {
        constexpr const char* kWhere = "na declaração XML";
        p_ += name.size();
        SkipBlanks();
        Expect('=', kWhere);
        SkipBlanks();
        // Just past the opening quote. Quoted has not confirmed that quote yet, but when it is
        // missing Quoted throws and the pointer goes unused.
        valueAt = p_ + 1;
        return Quoted(kWhere);
    }

    // Comments, processing instructions and blanks around the root element.
    void Misc(bool beforeRoot)
    {
        // Before the root, the loop returns at the root's '<' or at the end of the text; after the
        // root, at the end of the text alone.
        for (;;) {
            SkipBlanks();
            if (p_ == end_)
                return;
            if (*p_ != '<')
                Fail(p_, beforeRoot ? "texto antes do elemento raiz" : "conteúdo após o fim do elemento raiz");
            if (At("<!--")) {
                Comment();
            } else if (At("<?")) {
                ProcessingInstruction();
            } else if (beforeRoot && At("<!DOCTYPE")) {
                // With document types refused, no document can declare entities of its own, which
                // is why Reference knows just the five predefined names.
                throw XmlForbiddenConstructError("Documento XML com declaração DOCTYPE não é aceito");
            } else if (p_ + 1 == end_ || CutInside("<!--") || (beforeRoot && CutInside("<!DOCTYPE"))) {
                // Has to come before the tests on p_[1]: "<!" or "<!DOC" at the end of the text is
                // unfinished rather than wrong, and a lone '<' has nothing after it to judge.
                EndedEarly();
            } else if (p_[1] == '!' || p_[1] == '/') {
                Fail(p_, beforeRoot ? "marcação inválida antes do elemento raiz" : "conteúdo após o fim do elemento raiz");
            } else if (beforeRoot) {
                return; // the root's start tag
            } else {
                Fail(p_, "segundo elemento raiz: um documento XML tem um só");
            }
        }
    }

    void Element()
    {
        // The stack `open_` takes the place of recursion, so deep nesting costs vector space and
        // not call stack. If the root is an empty tag, StartTag pushes nothing and the loop is not
        // entered; otherwise it ends when the root's end tag pops the last name.
        StartTag();
        while (!open_.empty()) {
            Content();
            // Content stops at a '<' or at the end of the text. This one test covers the end and a
            // lone '<', and guarantees that p_[1] belongs to the text.
            if (end_ - p_ < 2)
                EndedEarly();
            switch (p_[1]) { // *p_ is '<'
            case '/':
                EndTag();
                break;
            case '?':
                ProcessingInstruction();
                break;
            case '!':
                if (At("<!--"))
                    Comment();
                else if (At("<![CDATA["))
                    CData();
                else if (CutInside("<!--") || CutInside("<![CDATA["))
                    EndedEarly();
                else
                    Fail(p_, "marcação inválida");
                break;
            default:
                // Anything else is taken for a child's start tag; Name then refuses what cannot
                // begin a name, as in "< a>".
                StartTag();
            }
        }
    }

    // Text inside an element, up to the next markup.
    void Content()
    {
        for (;;) {
            const Byte* p = p_;
            while (kTextBytes[*p] == kPlain) // stops at the closing NUL
                ++p;
            p_ = p;
            if (p_ == end_)
                return;
            switch (kTextBytes[*p_]) {
            case kLess:
                return;
            case kAmpersand:
                Reference();
                break;
            case kBracket:
                // Passing one bracket at a time matters: in "]]]>" the first ']' is plain text and
                // the match begins at the second.
                if (At("]]>"))
                    Fail(p_, "\"]]>\" não é permitido no texto");
                ++p_;
                break;
            case kControl:
                // No break is needed, since this throws. A NUL inside the text lands here, because
                // `p_` is not yet at `end_`.
                ControlCharacter();
            default:
                NonAsciiCharacter();
            }
        }
    }

    // &name; or &#digits; or &#xhex;
    void Reference()
    {
        // Keeps the position of the '&', where errors about the reference point.
        const Byte* at = p_;
        ++p_;
        if (p_ == end_)
            EndedEarly();
        if (*p_ == '#') {
            ++p_;
            // A capital 'X' is not accepted: it is no digit, so "&#X41;" ends as malformed.
            const bool hex = p_ < end_ && *p_ == 'x';
            if (hex)
                ++p_;
            const Byte* digits = p_;
            std::uint32_t value = 0;
            for (; p_ < end_; ++p_) {
                unsigned digit = 0;
                if (*p_ >= '0' && *p_ <= '9')
                    digit = *p_ - '0';
                else if (hex && *p_ >= 'a' && *p_ <= 'f')
                    digit = *p_ - 'a' + 10;
                else if (hex && *p_ >= 'A' && *p_ <= 'F')
                    digit = *p_ - 'A' + 10;
                else
                    break;
                // Keeps the sum from wrapping round: the largest value still multiplied is
                // 0x10FFFF, which gives at most 0x10FFFFFF and fits in 32 bits. Without the test
                // "&#x100000041;" would wrap to 0x41 and pass as 'A'. In the ordinary case
                // "&#x41;" goes from 4 to 4 * 16 + 1 = 65.
                if (value <= 0x10FFFF) // past that it is refused anyway
                    value = value * (hex ? 16 : 10) + digit;
            }
            if (p_ == end_)
                EndedEarly();
            // A reference without digits, "&#;" or "&#x;", is refused just like one without its
            // ';'.
            if (p_ == digits || *p_ != ';')
                Fail(at, "referência de caractere malformada");
            ++p_;
            if (!IsXmlChar(value))
                Fail(at, "a referência " + std::string(reinterpret_cast<const char*>(at), p_ - at) +
                             " indica um caractere não permitido em XML");
            return;
        }
        // Gives "a & b" a message of its own. A non-ASCII byte goes on to Name, which decodes it.
        if (*p_ < 0x80 && !(kAsciiName[*p_] & kNameStart))
            Fail(at, "'&' solto no texto: escreva &amp;");
        const std::string_view name = Name("entidade");
        // *p_ is a byte of the text here, since Name does not return at its end.
        if (*p_ != ';')
            Fail(at, "referência &" + std::string(name) + " sem o ';' final");
        ++p_;
        if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos")
            Fail(at, "entidade &" + std::string(name) + "; não definida");
    }

    void StartTag()
    {
        const Byte* tagAt = p_;
        ++p_; // '<'
        // Set when a colon or xmlns turns up in the tag. A tag with neither declares nothing and
        // uses no prefix, so it skips CheckNamespaces.
        bool namespaces = false;
        const std::string_view name = Name("elemento", &namespaces);
        // One vector serves the start tags in turn: a tag is done with its attributes before the
        // next one is read.
        attributes_.clear();
        bool empty = false;
        for (;;) {
            // Blanks are optional before '>' and '/', but an attribute needs one: <a b="1"c="2">
            // is refused at c.
            const bool blank = SkipBlanks();
            if (p_ == end_)
                EndedEarly();
            if (*p_ == '>') {
                ++p_;
                break;
            }
            if (*p_ == '/') {
                ++p_;
                Expect('>', "após '/'");
                empty = true;
                break;
            }
            if (!blank)
                Fail(p_, "espaço esperado antes do atributo na tag <" + std::string(name) + ">");
            const Byte* attributeAt = p_;
            bool prefixed = false;
            const std::string_view attribute = Name("atributo", &prefixed);
            SkipBlanks();
            Expect('=', "após o atributo ", attribute);
            SkipBlanks();
            const std::string_view value = AttributeValue(attribute);
            // Compares names as written. Two prefixes of one namespace are left to
            // CheckNamespaces, which runs when the declarations of the whole tag are known.
            for (const Attribute& other : attributes_)
                if (other.name == attribute)
                    Fail(attributeAt, "atributo " + std::string(attribute) + " repetido na tag <" + std::string(name) + ">");
            attributes_.push_back({attribute, value, attributeAt});
            namespaces = namespaces || prefixed || attribute == "xmlns";
        }
        // Must run before the push below: the size of `open_` is the depth recorded in the
        // bindings, and the drop at the end of the element has to find that same number.
        if (namespaces)
            CheckNamespaces(name, tagAt + 1);
        // An empty tag has no end tag to drop its declarations, so they go at once; otherwise a
        // later sibling could use its prefixes.
        if (empty)
            DropBindingsFrom(open_.size());
        else
            open_.push_back(name);
    }

    // Returns the raw text between the quotes: references in it are checked but not replaced.
    std::string_view AttributeValue(std::string_view attribute)
    {
        if (p_ == end_)
            EndedEarly();
        const Byte quote = *p_;
        if (quote != '"' && quote != '\'')
            Fail(p_, "valor do atributo " + std::string(attribute) + " sem aspas");
        const Byte quoteClass = quote == '"' ? kQuote : kApostrophe;
        const Byte* start = ++p_;
        for (;;) {
            const Byte* p = p_;
            while (kAttributeBytes[*p] == kPlain) // stops at the closing NUL
                ++p;
            p_ = p;
            if (p_ == end_)
                EndedEarly();
            const Byte k = kAttributeBytes[*p_];
            if (k == quoteClass) {
                ++p_;
                return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - 1 - start)};
            }
            switch (k) {
            case kQuote:
            case kApostrophe:
                // The other kind of quote is ordinary text here, like the apostrophe in "d'agua".
                ++p_;
                break;
            case kLess:
                Fail(p_, "'<' não é permitido no valor do atributo " + std::string(attribute));
            case kAmpersand:
                Reference();
                break;
            case kControl:
                ControlCharacter();
            default:
                NonAsciiCharacter();
            }
        }
    }

    void EndTag()
    {
        const Byte* at = p_;
        // What falls through is an end tag with blanks before its '>', one that names another
        // element, or a broken one. `p_` has not moved then, so the tag is read again from its
        // start.
        if (ClosesInnermost())
            return;
        p_ += 2;
        const std::string_view name = Name("elemento");
        SkipBlanks();
        Expect('>', "na tag de fechamento </", name, ">");
        if (name != open_.back())
            Fail(at, "a tag de fechamento </" + std::string(name) + "> não corresponde à de abertura <" +
                         std::string(open_.back()) + ">");
        // Pop first, as the new size is the depth of the element just closed. Closing a child of
        // the root takes the size from 2 to 1 and drops the bindings of depth 1, leaving the
        // root's at 0.
        open_.pop_back();
        DropBindingsFrom(open_.size());
    }

    // The usual end tag, </name> of the innermost element, passed over
    // without reading the name again.
    bool ClosesInnermost()
    {
        const std::string_view open = open_.back();
        const Byte* p = p_ + 2;
        // Equality is refused too, to leave room for the '>': "item" needs five bytes.
        if (static_cast<std::size_t>(end_ - p) <= open.size())
            return false;
        for (const char c : open)
            if (*p++ != static_cast<Byte>(c))
                return false;
        // With "item" open, "</items>" matches up to this point; the 's' sends it back to EndTag,
        // which reports the mismatch.
        if (*p != '>')
            return false;
        p_ = p + 1;
        open_.pop_back();
        DropBindingsFrom(open_.size());
        return true;
    }

    void Comment()
    {
        // Steps over the whole "<!--", so its dashes do not count towards the closing: "<!-->" is
        // still open. Later a "--" must be the start of "-->", which makes "--->" an error.
        p_ += 4;
        for (;;) {
            if (p_ == end_)
                EndedEarly();
            if (*p_ == '-' && end_ - p_ >= 2 && p_[1] == '-') {
                if (end_ - p_ < 3)
                    EndedEarly();
                if (p_[2] != '>')
                    Fail(p_, "\"--\" não é permitido dentro de um comentário");
                p_ += 3;
                return;
            }
            AnyCharacter();
        }
    }

    void CData()
    {
        p_ += 9;
        CharactersUpTo("]]>");
    }

    // Any characters, then `end`.
    void CharactersUpTo(std::string_view end)
    {
        // The terminator is tried at each character, so in "]]]>" the first ']' is content and the
        // rest closes the section.
        for (;;) {
            if (p_ == end_)
                EndedEarly();
            if (At(end)) {
                p_ += end.size();
                return;
            }
            AnyCharacter();
        }
    }

    void ProcessingInstruction()
    {
        const Byte* at = p_;
        p_ += 2;
        const std::string_view target = Name("instrução de processamento");
        // Setting bit 0x20 turns capitals into small letters, so "XML" is caught as well, while
        // the size lets "xml-stylesheet" through. Run has already consumed a declaration at the
        // start, so one met here is misplaced.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            Fail(at, "declaração XML fora do início do documento");
        if (target.find(':') != std::string_view::npos)
            Fail(at, "nome de instrução de processamento com ':'");
        // A "?>" right after the target is left in place for CharactersUpTo to pass.
        if (!At("?>") && !SkipBlanks()) {
            if (CutInside("?>"))
                EndedEarly();
            Fail(p_, "espaço esperado após o nome da instrução de processamento");
        }
        CharactersUpTo("?>");
    }

    // Namespace rules of the element just read and of its attributes: its
    // own declarations apply to its own name already.
    void CheckNamespaces(std::string_view element, const Byte* elementAt)
    {
        // Declarations are gathered first and names checked after, because in <a:x a:y="1"
        // xmlns:a="u"> the prefix is used before the attribute that declares it.
        const std::size_t depth = open_.size();
        for (const Attribute& a : attributes_) {
            const bool declaresDefault = a.name == "xmlns";
            if (!declaresDefault && a.name.substr(0, 6) != "xmlns:")
                continue;
            const std::string_view prefix = declaresDefault ? std::string_view() : a.name.substr(6);
            if (prefix == "xml") {
                if (a.value != kXmlNamespace)
                    Fail(a.at, "o prefixo xml não pode indicar outro espaço de nomes");
                // No binding is stored, since NamespaceOf knows this prefix by itself.
                continue;
            }
            if (prefix == "xmlns")
                Fail(a.at, "o prefixo xmlns não pode ser declarado");
            if (a.value == kXmlNamespace || a.value == kXmlnsNamespace)
                Fail(a.at, "o espaço de nomes " + std::string(a.value) + " é reservado");
            // The default namespace is not stored, as unprefixed names are not looked up, and
            // xmlns="" is allowed. A prefix needs a non-empty value, because an empty one is how
            // NamespaceOf says undeclared.
            if (!declaresDefault) {
                if (a.value.empty())
                    Fail(a.at, "o prefixo " + std::string(prefix) + " não pode ser declarado vazio");
                // "xmlns:" and "xmlns:a:b" can get this far; QualifiedName refuses them in the
                // loop below.
                bindings_.push_back({prefix, a.value, depth});
            }
        }
        if (QualifiedName(element, elementAt, true))
            prefixedElementNames_ = true;
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            const Attribute& a = attributes_[i];
            // QualifiedName stands first so that xmlns: names are validated too before being
            // skipped. An attribute without prefix is in no namespace and cannot clash with a
            // prefixed one.
            if (!QualifiedName(a.name, a.at, false) || a.name.substr(0, 6) == "xmlns:")
                continue;
            // a:x and b:x are the same attribute when a and b mean the same namespace.
            const std::size_t colon = a.name.find(':');
            const std::string_view uri = NamespaceOf(a.name.substr(0, colon));
            // The earlier attributes have been through QualifiedName, so their prefixes are known
            // to be declared; the error falls on the later of the pair.
            for (std::size_t j = 0; j < i; ++j) {
                const std::string_view other = attributes_[j].name;
                const std::size_t otherColon = other.find(':');
                if (otherColon != std::string_view::npos && other.substr(0, 6) != "xmlns:" &&
                    other.substr(otherColon + 1) == a.name.substr(colon + 1) &&
                    NamespaceOf(other.substr(0, otherColon)) == uri)
                    Fail(a.at, "atributo " + std::string(a.name) + " repetido na tag <" + std::string(element) +
                                   "> (mesmo espaço de nomes de " + std::string(other) + ")");
            }
        }
    }

    // Checks a prefixed name: one colon between two non-empty parts, the
    // prefix declared. False for a name without prefix.
    bool QualifiedName(std::string_view name, const Byte* at, bool isElement) const
    {
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos)
            return false;
        const std::string_view prefix = name.substr(0, colon);
        const std::string_view local = name.substr(colon + 1);
        bool valid = !prefix.empty() && !local.empty() && local.find(':') == std::string_view::npos;
        if (valid) {
            const auto first = static_cast<Byte>(local[0]);
            std::uint32_t c = first;
            // Name took digits after a colon as ordinary name parts, so the beginning of the local
            // part is judged again: "a:1" fails here.
            valid = first < 0x80 ? kAsciiName[first] == kNameStart
                                 : DecodeUtf8(reinterpret_cast<const Byte*>(local.data()),
                                              reinterpret_cast<const Byte*>(local.data() + local.size()), c) > 0 &&
                                       IsNameStart(c);
        }
        if (!valid)
            Fail(at, "nome \"" + std::string(name) + "\" inválido com espaços de nomes");
        if (prefix == "xmlns") {
            if (isElement)
                Fail(at, "o prefixo xmlns não pode ser usado em elemento");
            return true;
        }
        if (prefix != "xml" && NamespaceOf(prefix).empty())
            Fail(at, "prefixo \"" + std::string(prefix) + "\" não declarado");
        return true;
    }

    std::string_view NamespaceOf(std::string_view prefix) const
    {
        if (prefix == "xml")
            return kXmlNamespace;
        // Searched from the back, so that the innermost declaration of a prefix hides the outer
        // ones.
        for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
            if (b->prefix == prefix)
                return b->uri;
        return {};
    }

    void DropBindingsFrom(std::size_t depth)
    {
        // A binding gets the depth of the element being opened, so depths do not decrease along
        // the vector and looking at its back is enough.
        while (!bindings_.empty() && bindings_.back().depth >= depth)
            bindings_.pop_back();
    }

    std::string_view text_;
    const Byte* begin_;
    // Next byte to read. It may equal `end_`, where reading yields the closing NUL.
    const Byte* p_;
    const Byte* end_;
    std::vector<std::string_view> open_; // names of the open elements, the innermost last
    std::vector<Attribute> attributes_;  // of the start tag being read
    std::vector<PrefixBinding> bindings_;
    bool prefixedElementNames_ = false;
};

} // namespace

// The checker and its views end with this call; the result keeps no reference to the text.
CheckedText CheckWellFormed(const std::string& utf8)
{
    return Checker(utf8).Run();
}

} // namespace ne::xml::detail
