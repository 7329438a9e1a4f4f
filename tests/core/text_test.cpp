/*
 * Checks the text, date and number helpers on fixed inputs, without a database or a screen. The
 * tests share no state, so they can run in any order. Longer lists of cases are tables walked by a
 * loop, with the input added to the failure trace. Much of what is fixed here is the answer to odd
 * input: empty text, positions outside the text, amounts that cannot be read and ties in rounding.
 */
#include "core/string_utils.h"

#include "platform/util/tdatetime.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ne::core {
namespace {

TEST(TextoUtils, DigitsAndSpaces)
{
    EXPECT_EQ(SomenteNumeros(u"12.345.678/0001-95"), u"12345678000195");
    EXPECT_EQ(SomenteNumeros(u"R$ -1,5 x²"), u"15");  // superscript two is not a digit
    EXPECT_EQ(SomenteNumeros(u""), u"");
    EXPECT_EQ(RemoveEspacosEsquerda(u"    abc "), u"abc ");
    EXPECT_EQ(RemoveEspacosDireita(u" abc   "), u" abc");
    EXPECT_EQ(RemoveEspacos(u"  a b  "), u"a b");
    EXPECT_EQ(RemoveEspacos(u"\tab\n"), u"\tab\n");  // only the space character
    EXPECT_EQ(RepeteCaracter(u'-', 3), u"---");
    EXPECT_EQ(RepeteCaracter(u'-', 0), u"");
    EXPECT_EQ(RepeteCaracter(u'-', -2), u"");
}

TEST(TextoUtils, PaddingCountsTheTextAsGiven)
{
    // The width is a minimum: a longer text is never cut to it. Blanks at both ends of the text
    // are removed, but they still count towards its length when the padding is worked out.
    const struct {
        const char16_t* text;
        int width;
        const char16_t *spaces, *zeros;
    } cases[] = {
        {u"ab", 5, u"   ab", u"000ab"},
        {u"7", 3, u"  7", u"007"},
        {u"abcdef", 3, u"abcdef", u"abcdef"},
        {u" abcd ", 3, u"abcd", u"abcd"},
        // The padding is counted before the spaces go: " 7" in width 3 gets one pad only.
        {u" 7", 3, u" 7", u"07"},
        {u"", 2, u"  ", u"00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " width " + std::to_string(c.width));
        EXPECT_EQ(EspacosEsquerda(c.text, c.width), QString::fromUtf16(c.spaces));
        EXPECT_EQ(ZerosEsquerda(c.text, c.width), QString::fromUtf16(c.zeros));
    }
}

TEST(TextoUtils, ReplaceAndDelete)
{
    EXPECT_EQ(TrocaCaracter(u"1.234.567", u'.', u','), u"1,234,567");
    // Positions start at 1: three characters from position 2 are "bcd", which leaves "aef".
    EXPECT_EQ(RemoveTrecho(u"abcdef", 2, 3), u"aef");
    // A count that runs past the end removes what is there, here "ef". A start outside the text, 0
    // or 7 for six characters, removes nothing.
    EXPECT_EQ(RemoveTrecho(u"abcdef", 5, 10), u"abcd");
    EXPECT_EQ(RemoveTrecho(u"abcdef", 0, 2), u"abcdef");
    EXPECT_EQ(RemoveTrecho(u"abcdef", 7, 1), u"abcdef");
    EXPECT_EQ(RemoveTrecho(u"abcdef", 1, 0), u"abcdef");
}

TEST(TextoUtils, AccentRemoval)
{
    // Each character is replaced by exactly one, so the length stays the same: Æ becomes a single
    // A, and quotes and many symbols become a blank each. Ü and ü are kept as they are.
    const struct {
        const char16_t *text, *expected;
    } cases[] = {
        {u"ç ú Ñ ü", u"c u N ü"},
        {u"AÇÃO São João", u"ACAO Sao Joao"},
        {u"ÀÁÂÃÄÅÆ ÈÉÊË ÌÍÎÏ ÒÓÔÕÖØ ÙÚÛ", u"AAAAAAA EEEE IIII OOOOOO UUU"},
        {u"àáâãäåæ èéêë ìíîï òóôõöø ùúû", u"aaaaaaa eeee iiii oooooo uuu"},
        {u"Nº 5 - 2ª via, 10°", u"No 5 - 2a via, 10o"},
        {u"m² m³ µ ß ƒ ý ÿ ¥ Ý Ÿ Ž Š œ Œ Ð ¡ ¦ ¢ §", u"m2 m3 u b f y y y Y Y Z S S R D I a c o"},
        {u"\"aspas\" 'simples' ”fim", u" aspas   simples   fim"},
        {u"£¤©¬±¶¼½¾¿Þ÷þ†‡", u"               "},
        {u"Ü ð × abc 123", u"Ü ð × abc 123"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(RemoveAcentos(c.text), QString::fromUtf16(c.expected));
    }
}

TEST(TextoUtils, CnpjCpfAsFourteenDigits)
{
    EXPECT_EQ(CNPJCPF14Digitos(u"12.345.678/0001-95"), u"12345678000195");
    // Eleven digits are filled up with three zeros on the left.
    EXPECT_EQ(CNPJCPF14Digitos(u"123.456.789-09"), u"00012345678909");
    EXPECT_EQ(CNPJCPF14Digitos(u"01.234.567/0001-00"), u"01234567000100");
    // A text without digits does not fail but gives fourteen zeros, so the result alone does not
    // show that a document was given.
    EXPECT_EQ(CNPJCPF14Digitos(u"sem número"), u"00000000000000");
    // Seventeen digits are cut from the left, and the last fourteen stay.
    EXPECT_EQ(CNPJCPF14Digitos(u"00012345678000195"), u"12345678000195");
    // Letters belonging to the document are kept and turned to upper case; only the mask goes.
    EXPECT_EQ(CNPJCPF14Digitos(u"xt.9cd.vwj/0001-72"), u"XT9CDVWJ000172");
    EXPECT_EQ(DocumentoSemMascara(u" 12.abc.345/01de-35 "), u"12ABC34501DE35");
    EXPECT_EQ(DocumentoSemMascara(u"12.345.678/0001-95"), u"12345678000195");
    EXPECT_EQ(DocumentoSemMascara(u"12#345"), u"12#345") << "what is not a mask stays, for the check to refuse";
}

TEST(TextoUtils, TextoParaValorReadsBrazilianAmounts)
{
    // The second argument is what comes back when the text is no amount. It differs from each
    // expected value, so a failed reading cannot pass for a good one.
    EXPECT_DOUBLE_EQ(TextoParaValor(u"1.234,56", -1), 1234.56);
    EXPECT_DOUBLE_EQ(TextoParaValor(u"1.234.567,8", -1), 1234567.8);
    EXPECT_DOUBLE_EQ(TextoParaValor(u" 10 ", -1), 10);
    EXPECT_DOUBLE_EQ(TextoParaValor(u"-0,5", -1), -0.5);
    EXPECT_DOUBLE_EQ(TextoParaValor(u"", -1), -1);
    EXPECT_DOUBLE_EQ(TextoParaValor(u"abc", 7), 7);
    // A second decimal comma makes the whole text unreadable, and the fallback is returned rather
    // than the 12,3 in front.
    EXPECT_DOUBLE_EQ(TextoParaValor(u"12,3,4", 7), 7);
}

TEST(TextoUtils, NvlVariantAndMonthNames)
{
    // Both an invalid variant and a null one that has a type are replaced. A 0 is a value and
    // stays.
    EXPECT_EQ(NvlVariant(QVariant(), 5), QVariant(5));
    EXPECT_EQ(NvlVariant(QVariant(QMetaType::fromType<QString>()), u"x"_qs), QVariant(u"x"_qs));
    EXPECT_EQ(NvlVariant(0, 5), QVariant(0));
    EXPECT_EQ(NomeMes(1), u"Janeiro");
    EXPECT_EQ(NomeMes(3), u"Março");
    EXPECT_EQ(NomeMes(12), u"Dezembro");
    EXPECT_THROW(NomeMes(0), std::out_of_range);
    EXPECT_THROW(NomeMes(13), std::out_of_range);
}

TEST(DatasNumeros, DecodificaDataHora)
{
    const TDataHora d = DecodificaDataHora(EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
    EXPECT_EQ(d.Ano, 2024);
    EXPECT_EQ(d.Mes, 3);
    EXPECT_EQ(d.Dia, 5);
    EXPECT_EQ(d.Hora, 14);
    EXPECT_EQ(d.Minuto, 7);
    EXPECT_EQ(d.Segundo, 9);
    EXPECT_EQ(d.Milissegundo, 45);
}

TEST(DatasNumeros, ArredondaDecimaisTiesToEven)
{
    // 0.125 is exactly halfway between 0.12 and 0.13 and goes to the even last digit, 2. The next
    // case, 0.135, goes to 0.14 for the same reason, while 1.2351 is past the half and simply
    // rounds up.
    EXPECT_EQ(ArredondaDecimais(2, 0.125), 0.12);
    EXPECT_EQ(ArredondaDecimais(2, 0.135), 0.14);
    EXPECT_EQ(ArredondaDecimais(2, -0.125), -0.12);
    EXPECT_EQ(ArredondaDecimais(2, 1.2351), 1.24);
    EXPECT_EQ(ArredondaDecimais(0, 2.5), 2);
    EXPECT_EQ(ArredondaDecimais(0, 3.5), 4);
    EXPECT_EQ(ArredondaDecimais(4, 1.23456), 1.2346);
    // A number of decimals far beyond a double's precision leaves the value unchanged.
    EXPECT_EQ(ArredondaDecimais(255, 1.5), 1.5);
}

} // namespace
} // namespace ne::core
