#pragma once
// Plain text, check-digit and digest routines used across the module: text
// cleaning and padding for fixed-width printing and fiscal texts, accent
// removal, the check digits of bank slips, bank accounts and NF-e access
// keys, and the digest of the CT-e responsible-technician hash.
// Pure functions: no database, no settings other than the process's
// formatting settings (TextoParaValor).
#include "platform/util/tdatetime.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>

namespace ne::core {

// --- text -----------------------------------------------------------------

// The text's digits 0 to 9, in order; everything else dropped.
QString SomenteNumeros(QStringView text);
// True when the text is not empty and holds the digits 0 to 9 only.
bool SoDigitos(QStringView text);

// Without trailing / leading / both kinds of space characters (code 32 only;
// tabs and line breaks stay).
QString RemoveEspacosDireita(QStringView text);
QString RemoveEspacosEsquerda(QStringView text);
QString RemoveEspacos(QStringView text);

// `character` repeated `count` times; empty for a count of 0 or less.
QString RepeteCaracter(QChar character, int count);

// Right-aligned in `width` for fixed-width printing: spaces (zeros) for the
// width minus the length of the text as given, then the text without its
// surrounding spaces. A text longer than the width comes back trimmed and
// unpadded. EspacosEsquerda("ab", 5) = "   ab"; ZerosEsquerda("7", 3) = "007".
QString EspacosEsquerda(QStringView text, int width);
QString ZerosEsquerda(QStringView text, int width);

// Every `oldCharacter` replaced by `newCharacter`.
QString TrocaCaracter(QStringView text, QChar oldCharacter, QChar newCharacter);

// `count` characters deleted from the 1-based `position` (to the end of the
// text at most); nothing deleted when the position is outside the text.
QString RemoveTrecho(QStringView text, int position, int count);

// Accented letters to plain ones (ç -> c, Ñ -> N, º -> o, ² -> 2), quotes and
// a few symbols (" ' £ © ± ¿ ...) to a space; every other character is kept,
// ü and Ü among them, so the texts fit the fiscal documents' character set.
QString RemoveAcentos(QStringView text);

// A CNPJ or CPF as typed or printed, without its mask: '.', '/', '-' and
// spaces dropped, letters upper-cased (CNPJs issued since July 2026 carry
// letters in their first twelve positions). Any other character is kept, so
// the checks refuse it. "xt.9cd.vwj/0001-72" -> "XT9CDVWJ000172".
QString DocumentoSemMascara(QStringView text);
// The same cleaning as an SQL expression over `expressao`, a column of a
// statement (never a typed value): registers store CNPJs with their mask, and
// a typed CNPJ, cleaned by DocumentoSemMascara, is compared with it.
QString DocumentoSemMascaraSql(const QString& expressao);

// A CNPJ or CPF, formatted or not, as the 14 positions of the fiscal files:
// a numeric one's digits read as a number and zero-padded on the left to at
// least 14 ("00000000000000" without digits); an alphanumeric CNPJ as its 14
// characters without the mask. "12.345.678/0001-95" -> "12345678000195";
// "123.456.789-09" -> "00012345678909"; "XT.9CD.VWJ/0001-72" -> "XT9CDVWJ000172".
QString CNPJCPF14Digitos(QStringView text);

// An amount written with the Brazilian separators ("1.234,56"), as written in
// the texts of XML documents and screens; `defaultValue` when it is not a
// number. Never throws.
double TextoParaValor(QStringView text, double defaultValue);

// `defaultValue` when `value` is null (or invalid), else `value`.
QVariant NvlVariant(const QVariant& value, const QVariant& defaultValue);

// The Portuguese name of month 1 to 12 ("Janeiro" ... "Dezembro");
// std::out_of_range for any other number.
QString NomeMes(int month);

// --- dates and numbers -----------------------------------------------------

struct TDataHora {
    std::uint16_t Ano = 0;
    std::uint16_t Mes = 0;
    std::uint16_t Dia = 0;
    std::uint16_t Hora = 0;
    std::uint16_t Minuto = 0;
    std::uint16_t Segundo = 0;
    std::uint16_t Milissegundo = 0;
};
TDataHora DecodificaDataHora(TDateTime value);

// `value` rounded to `decimals` places, ties to the even neighbour:
// ArredondaDecimais(2, 0.125) = 0.12, ArredondaDecimais(2, 0.135) = 0.14.
double ArredondaDecimais(std::uint8_t decimals, double value);

// --- check digits ----------------------------------------------------------
// Malformed input (a wrong length, a character that is not a digit where a
// digit is weighed or checked) is refused: false, or an empty text, never a
// read outside the text.

// Bar code of a bank slip, 44 digits: true when its general check digit
// (position 5, modulo 11) is right.
bool ValidaCodigoBarras(QStringView codigoBarras);

// Typeable line of a bank slip, 47 digits without separators: true when the
// modulo-10 check digits of its three fields (positions 10, 21 and 32) are
// right. The general digit (position 33) is not checked here.
bool ValidaLinhaDigitavel(QStringView linhaDigitavel);

// Check digit of a digit string, modulus 10 or 11 (any other modulus gives 0);
// characters that are not digits are skipped (a formatted field can be passed).
int CalculaDigitoModulo(QStringView digitos, int modulo);

// Modulo-11 check digit as text, weights 2 up to `pesoMaximo` from the right.
// With `resto` the text is the remainder itself (0 to 10); without it,
// 11 - remainder, or "0" for remainders 0 and 1. NF-e access keys use
// Modulo11(first 43 digits, 9, false). Empty text when a character is not a
// digit.
QString Modulo11(QStringView digitos, int pesoMaximo, bool resto);

// The check digit of an NF-e / CT-e access key from its first 43 positions:
// modulus 11, weights 2 to 9, each character counted as its code minus 48,
// so the letters of an alphanumeric issuer CNPJ (positions 7 to 20) weigh in
// and a numeric key keeps its digit. Empty text when a position outside the
// issuer's holds anything but a digit, or the issuer's anything but a digit
// or an upper-case letter.
QString DigitoChaveAcesso(QStringView primeiras43);

// Check digit of a bank agency or account number of 1 to 7 digits; empty
// text for an empty or longer number or one with a non-digit.
QString DigitoVerificadorConta(QStringView numero);

// The Receita Federal's check digits of a CPF (11 digits) and of a CNPJ (14
// positions), formatted ("529.982.247-25", "11.222.333/0001-81") or bare:
// false for another count and for the repeated-character numbers no one
// holds. A CNPJ may carry letters (either case) in its first twelve
// positions, each counted as its upper-case code minus 48 in the same
// modulus-11 weights, so a numeric CNPJ keeps its digits; its two check
// digits are numeric. The one check of a person's document in the module.
bool ValidaCPF(QStringView documento);
bool ValidaCNPJ(QStringView documento);

// --- digests and encodings -------------------------------------------------

// The 20-byte SHA-1 digest of the text, each character taken as one byte
// (Latin-1; the digested texts are ASCII).
QByteArray GeraSHA1(QStringView text);
// 40 lower-case hexadecimal characters of a digest, high half of each byte first.
QString SHA1Hexadecimal(const QByteArray& digest);

// The system's Base64-like encoding of the CT-e responsible-technician hash:
// the text's bytes (Latin-1) taken 6 bits at a time into the alphabet below,
// the last bits zero-filled, no '=' padding: ceil(8 * length / 6) characters.
inline constexpr char AlfabetoBase64[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
QString CodificaBase64(QStringView text);

} // namespace ne::core
