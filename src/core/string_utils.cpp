/*
 * Cleans and pads text, computes and checks modulus-10 and modulus-11 digits, and encodes digests,
 * keeping no changeable state between calls. A CPF or CNPJ passes through stages: a cleaner drops
 * the mask, length and characters are tested, and a weighted sum becomes a check digit that is
 * compared with the one in the text. WeightedSum and Modulo11Digit serve CPF, CNPJ and access keys
 * alike, and the predicate given to WeightedSum decides whether letters count. Length tests come
 * before indexing, and several conditions rely on that order.
 */
#include "core/string_utils.h"

#include "platform/util/format.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ne::core {

namespace {

// ASCII digits only. QChar::isDigit also accepts digits of other scripts, for which DigitValue
// would give numbers outside 0 to 9.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Also applied to upper-case letters by the CNPJ sums: 'A' (code 65) counts as 17 and 'Z' as 42.
int DigitValue(QChar c) { return c.unicode() - u'0'; }

// A position of a CNPJ before its check digits: a digit or an upper-case letter.
bool IsCnpjCharacter(QChar c) { return IsDigit(c) || (c >= u'A' && c <= u'Z'); }

// An empty text passes, so callers test the length or emptiness first.
bool AllDigits(QStringView text)
{
    for (QChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

} // namespace

// ===== text ====================================================================

QString SomenteNumeros(QStringView text)
{
    QString digits;
    for (QChar c : text)
        if (IsDigit(c))
            digits += c;
    return digits;
}

bool SoDigitos(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDigit);
}

QString RemoveEspacosDireita(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end).toString();
}

QString RemoveEspacosEsquerda(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.mid(start).toString();
}

// The right side is trimmed into a temporary that lives until the whole expression ends, so the
// view over it stays valid while the left side is copied out.
QString RemoveEspacos(QStringView text) { return RemoveEspacosEsquerda(RemoveEspacosDireita(text)); }

QString RepeteCaracter(QChar character, int count) { return count > 0 ? QString(count, character) : QString(); }

namespace {
// The padding is counted on the text as given, before its spaces go.
QString PadLeft(QStringView text, int width, QChar fill)
{
    // Spaces that are trimmed are not made up for: " 7" in a width of 3 gets one zero and gives
    // "07". A negative difference yields no fill.
    return RepeteCaracter(fill, width - static_cast<int>(text.size())) + RemoveEspacos(text);
}
} // namespace

QString EspacosEsquerda(QStringView text, int width) { return PadLeft(text, width, u' '); }

QString ZerosEsquerda(QStringView text, int width) { return PadLeft(text, width, u'0'); }

QString TrocaCaracter(QStringView text, QChar oldCharacter, QChar newCharacter)
{
    return text.toString().replace(oldCharacter, newCharacter);
}

QString RemoveTrecho(QStringView text, int position, int count)
{
    QString result = text.toString();
    // The 1-based position becomes Qt's 0-based index, and QString::remove stops at the end of the
    // text when count reaches further.
    if (position >= 1 && position <= result.size() && count > 0)
        result.remove(position - 1, count);
    return result;
}

namespace {

// The replacement of one character, or the character itself.
char16_t SemAcento(char16_t c)
{
    // The ranges stop short of 220 and 252, so Ü and ü reach the default branch and stay as they
    // are.
    if (c >= 192 && c <= 198) return u'A';
    if (c >= 200 && c <= 203) return u'E';
    if (c >= 204 && c <= 207) return u'I';
    if (c >= 210 && c <= 214) return u'O';
    if (c >= 217 && c <= 219) return u'U';
    if (c >= 224 && c <= 230) return u'a';
    if (c >= 232 && c <= 235) return u'e';
    if (c >= 236 && c <= 239) return u'i';
    if (c >= 242 && c <= 246) return u'o';
    if (c >= 249 && c <= 251) return u'u';
    switch (c) {
    case 34: case 39: case 163: case 164: case 169: case 172: case 177: case 182: case 188: case 189:
    case 190: case 191: case 222: case 247: case 254: case 8221: case 8224: case 8225:
        return u' ';
    case 199: return u'C';
    case 208: return u'D';
    case 161: return u'I';
    case 209: return u'N';
    case 216: return u'O';
    case 338: return u'R';
    case 339: case 352: return u'S';
    case 221: case 376: return u'Y';
    case 381: return u'Z';
    case 166: case 170: return u'a';
    case 223: return u'b';
    case 162: case 231: return u'c';
    case 402: return u'f';
    case 241: return u'n';
    case 167: case 176: case 186: case 248: return u'o';
    case 181: return u'u';
    case 165: case 253: case 255: return u'y';
    case 178: return u'2';
    case 179: return u'3';
    default: return c;
    }
}

} // namespace

QString RemoveAcentos(QStringView text)
{
    QString result = text.toString();
    // One character replaces one character, so the length and the column positions of a
    // fixed-width text do not change.
    for (QChar& c : result)
        c = QChar(SemAcento(c.unicode()));
    return result;
}

QString DocumentoSemMascara(QStringView text)
{
    QString bare;
    for (QChar c : text)
        if (c != u'.' && c != u'/' && c != u'-' && c != u' ')
            bare += c.toUpper();
    return bare;
}

QString DocumentoSemMascaraSql(const QString& expressao)
{
    // Must drop the same four characters and fold case as DocumentoSemMascara does; otherwise a
    // stored document and a typed one no longer compare equal.
    return QStringLiteral("UPPER(REPLACE(REPLACE(REPLACE(REPLACE(%1, '.', ''), '/', ''), '-', ''), ' ', ''))")
        .arg(expressao);
}

QString CNPJCPF14Digitos(QStringView text)
{
    const QString bare = DocumentoSemMascara(text);
    // Only a text with at least one letter takes this branch; a purely numeric one of 14 digits
    // goes on below. The size is tested first, which keeps begin() + 12 inside the text.
    if (bare.size() == 14 && !AllDigits(bare) && AllDigits(QStringView(bare).right(2)) &&
        std::all_of(bare.begin(), bare.begin() + 12, IsCnpjCharacter))
        return bare;
    // Anything that is not a well-formed alphanumeric CNPJ ends here, where its letters are
    // dropped with the mask.
    QString digits = SomenteNumeros(text);
    // Read as a number: leading zeros beyond the 14 positions go.
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    // rightJustified pads but does not cut: more than 14 digits left after the zeros are removed
    // come back at their full length.
    return digits.rightJustified(14, u'0');
}

double TextoParaValor(QStringView text, double defaultValue)
{
    QString plain = text.toString();
    // With a comma as decimal separator "1.234,56" becomes "1234,56" before it is parsed. The
    // points go wherever they stand, so "12.5" is then read as 125.
    if (FormatSettings().DecimalSeparator == u',')
        plain.remove(u'.');  // thousands separators
    double value = 0;
    return TryStrToFloat(plain, value) ? value : defaultValue;
}

QVariant NvlVariant(const QVariant& value, const QVariant& defaultValue)
{
    return value.isNull() ? defaultValue : value;
}

QString NomeMes(int month)
{
    static const std::array<QString, 12> names = {
        u"Janeiro"_qs, u"Fevereiro"_qs, u"Março"_qs,    u"Abril"_qs,   u"Maio"_qs,     u"Junho"_qs,
        u"Julho"_qs,   u"Agosto"_qs,    u"Setembro"_qs, u"Outubro"_qs, u"Novembro"_qs, u"Dezembro"_qs};
    // The range is tested before the cast to size_t, which would turn month 0 into a huge index.
    if (month < 1 || month > 12)
        throw std::out_of_range("Mês inválido: " + std::to_string(month));
    return names[static_cast<size_t>(month - 1)];
}

// ===== dates and numbers ===========================================================

TDataHora DecodificaDataHora(TDateTime value)
{
    const DateParts p = DecodeDateTime(value);
    // Brace initialisation refuses to narrow an int to 16 bits, so each part is cast explicitly.
    // The values are positional and must follow the field order of TDataHora.
    auto u16 = [](int part) { return static_cast<std::uint16_t>(part); };
    return {u16(p.year), u16(p.month), u16(p.day), u16(p.hour), u16(p.minute), u16(p.second), u16(p.millisecond)};
}

double ArredondaDecimais(std::uint8_t decimals, double value) { return RoundTo(value, -static_cast<int>(decimals)); }

// ===== check digits ================================================================

namespace {

// Modulo-10 digit of a typeable-line field: weights 2, 1, 2, ... from the
// right, a product above 9 counted as the sum of its two digits.
int Modulo10(QStringView digits)
{
    // Worked example, "261533" from the right: 3*2=6, 3*1=3, 5*2=10 counted as 1, 1*1=1, 6*2=12
    // counted as 3, 2*1=2. The sum is 16, the remainder 6 and the digit 4.
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        // A skipped character does not advance the weight, so separators leave the result
        // unchanged.
        if (!IsDigit(digits[i]))
            continue;
        const int product = DigitValue(digits[i]) * weight;
        sum += product / 10 + product % 10;
        weight = weight == 2 ? 1 : 2;
    }
    const int remainder = sum % 10;
    return remainder == 0 ? 0 : 10 - remainder;
}

// Weighted sum from the right, weights 2 up to maxWeight and again from 2,
// of the characters `weighed` accepts (each counted as its code minus 48);
// the others skipped.
int WeightedSum(QStringView characters, int maxWeight, bool (*weighed)(QChar) = IsDigit)
{
    // With IsCnpjCharacter, "A1" gives 1*2 + 17*3 = 53. With maxWeight 9 the weights run 2 to 9
    // over eight accepted characters, and the ninth gets 2 again.
    int sum = 0;
    int weight = 2;
    for (qsizetype i = characters.size() - 1; i >= 0; --i) {
        if (!weighed(characters[i]))
            continue;
        sum += DigitValue(characters[i]) * weight;
        weight = weight >= maxWeight ? 2 : weight + 1;
    }
    return sum;
}

// 11 minus the remainder of the weighted sum, or 0 for remainders 0 and 1.
QString Modulo11Digit(int weightedSum)
{
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit. A sum of 53 leaves 9
    // and gives "2".
    const int remainder = weightedSum % 11;
    return QString::number(remainder > 1 ? 11 - remainder : 0);
}

} // namespace

bool ValidaCodigoBarras(QStringView codigoBarras)
{
    if (codigoBarras.size() != 44 || !AllDigits(codigoBarras))
        return false;
    // Every position but the check digit's (5) is weighed, from position 44 leftwards.
    const QString weighed = codigoBarras.left(4).toString() + codigoBarras.mid(5).toString();
    const int remainder = WeightedSum(weighed, 9) % 11;
    // Unlike Modulo11Digit, results that do not fit in one digit become 1 here, not 0, so that
    // helper cannot replace this line.
    const int digit = (remainder == 0 || remainder == 1 || remainder == 10) ? 1 : 11 - remainder;
    return digit == DigitValue(codigoBarras[4]);
}

bool ValidaLinhaDigitavel(QStringView linhaDigitavel)
{
    if (linhaDigitavel.size() != 47 || !AllDigits(linhaDigitavel))
        return false;
    struct Field {
        int start, length;
    };
    // Fields 1-9, 11-20 and 22-31, each followed by its check digit.
    for (const Field field : {Field{0, 9}, Field{10, 10}, Field{21, 10}}) {
        // Each field is weighed on its own, restarting with weight 2 at its last digit. The starts
        // are 0-based, so the check digits are read at indexes 9, 20 and 31.
        if (Modulo10(linhaDigitavel.mid(field.start, field.length)) !=
            DigitValue(linhaDigitavel[field.start + field.length]))
            return false;
    }
    return true;
}

int CalculaDigitoModulo(QStringView digitos, int modulo)
{
    if (modulo == 10)
        return Modulo10(digitos);
    if (modulo != 11)
        return 0;
    // A text without digits sums to 0 and gives 0, the same answer as an unsupported modulus; the
    // caller cannot tell them apart.
    const int remainder = WeightedSum(digitos, 9) % 11;
    return remainder <= 1 ? 0 : 11 - remainder;
}

QString Modulo11(QStringView digitos, int pesoMaximo, bool resto)
{
    // Stricter than CalculaDigitoModulo: a separator makes the result empty instead of being
    // skipped, so masks must be removed beforehand.
    if (digitos.isEmpty() || !AllDigits(digitos))
        return {};
    if (resto)
        return QString::number(WeightedSum(digitos, pesoMaximo) % 11);
    return Modulo11Digit(WeightedSum(digitos, pesoMaximo));
}

QString DigitoChaveAcesso(QStringView primeiras43)
{
    // cUF, year-month (1-6), the issuer (7-20), then model to cNF (21-43).
    if (primeiras43.size() != 43 || !AllDigits(primeiras43.left(6)) || !AllDigits(primeiras43.mid(20)) ||
        !std::all_of(primeiras43.begin() + 6, primeiras43.begin() + 20, IsCnpjCharacter))
        return {};
    // For a key of digits only this equals Modulo11(primeiras43, 9, false); the wider predicate
    // matters only when the issuer's part carries letters.
    return Modulo11Digit(WeightedSum(primeiras43, 9, IsCnpjCharacter));
}

QString DigitoVerificadorConta(QStringView numero)
{
    if (numero.isEmpty() || numero.size() > 7 || !AllDigits(numero))
        return {};
    // Padding to exactly seven digits lines the number up with the fixed weights. "1234" becomes
    // "0001234": 1*5 + 2*4 + 3*3 + 4*2 = 30, remainder 8, digit "3".
    const QString padded = ZerosEsquerda(numero, 7);
    static constexpr int weights[7] = {2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += DigitValue(padded[i]) * weights[i];
    const int remainder = sum % 11;
    return QString::number(remainder <= 1 ? 0 : 11 - remainder);
}

namespace {

// The document's digits when it has `tamanho` of them, not all the same.
QString DigitosDoDocumento(QStringView documento, int tamanho)
{
    const QString digitos = SomenteNumeros(documento);
    // The size test runs first, so digitos[0] is not read on an empty text.
    if (digitos.size() != tamanho || digitos.count(digitos[0]) == tamanho)
        return {};
    return digitos;
}

} // namespace

bool ValidaCPF(QStringView documento)
{
    const QString digitos = DigitosDoDocumento(documento, 11);
    if (digitos.isEmpty())
        return false;
    // The first digit weighs nine digits with 2 to 10, the second ten digits with 2 to 11, so the
    // weights do not wrap. For 529982247 the first sum is 295, remainder 9, digit 2; with that 2
    // appended the second is 347, remainder 6, digit 5.
    const QString primeiro = Modulo11(QStringView(digitos).left(9), 10, false);
    return digitos.right(2) == primeiro + Modulo11(digitos.left(9) + primeiro, 11, false);
}

bool ValidaCNPJ(QStringView documento)
{
    // Only the mask is dropped here, not every non-digit as for a CPF: letters must survive to be
    // weighed, and a stray character must stay so that the tests below refuse it.
    const QString cnpj = DocumentoSemMascara(documento);
    if (cnpj.size() != 14 || cnpj.count(cnpj[0]) == 14 || !AllDigits(QStringView(cnpj).right(2)) ||
        !std::all_of(cnpj.begin(), cnpj.begin() + 12, IsCnpjCharacter))
        return false;
    // Twelve characters exceed the eight weights, so they wrap. For 112223330001 the sum is 102,
    // remainder 3, digit 8; the second pass includes that 8, sums to 120, leaves 10 and gives 1.
    const QString primeiro = Modulo11Digit(WeightedSum(QStringView(cnpj).left(12), 9, IsCnpjCharacter));
    return cnpj.right(2) == primeiro + Modulo11Digit(WeightedSum(cnpj.left(12) + primeiro, 9, IsCnpjCharacter));
}

// ===== digests and encodings =======================================================

QByteArray GeraSHA1(QStringView text)
{
    return QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha1);
}

QString SHA1Hexadecimal(const QByteArray& digest) { return QString::fromLatin1(digest.toHex()); }

QString CodificaBase64(QStringView text)
{
    QString encoded;
    unsigned buffer = 0;
    int pendingBits = 0;
    for (const char byte : text.toLatin1()) {
        // The cast keeps bytes above 127 from being sign-extended into the bits already held in
        // the buffer.
        buffer = (buffer << 8) | static_cast<unsigned char>(byte);
        pendingBits += 8;
        while (pendingBits >= 6) {
            pendingBits -= 6;
            encoded += QLatin1Char(AlfabetoBase64[(buffer >> pendingBits) & 0x3F]);
        }
        // At most four bits remain after the inner loop, so the buffer cannot overflow however
        // long the text is.
        buffer &= (1u << pendingBits) - 1;  // keep only the bits not yet emitted
    }
    // "a" (01100001) emits 011000 = 24 as 'O' in the loop; the remaining 01 is shifted to 010000 =
    // 16 and emits 'G', giving "OG".
    if (pendingBits > 0)
        encoded += QLatin1Char(AlfabetoBase64[(buffer << (6 - pendingBits)) & 0x3F]);
    return encoded;
}

} // namespace ne::core
