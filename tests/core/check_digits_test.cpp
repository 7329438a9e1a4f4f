#include "core/string_utils.h"

#include <gtest/gtest.h>

namespace ne::core {
namespace {

// Bank slips paid in real life (Banco do Brasil, Bradesco, Itaú, Santander):
// typeable line and the bar code it stands for.
struct Boleto {
    const char16_t* banco;
    const char16_t* linhaDigitavel;
    const char16_t* codigoBarras;
};
const Boleto boletosReais[] = {
    {u"001", u"00190500954014481606906809350314337370000000100", u"00193373700000001000500940144816060680935031"},
    {u"237", u"23793381286000782713695000063305975520000370000", u"23799755200003700003381260007827139500006330"},
    {u"341", u"34191090086357127730871444640008574210000003000", u"34195742100000030001090063571277307144464000"},
    {u"033", u"03399632906400000000600125201020456140000017832", u"03394561400000178329632964000000000012520102"},
};

TEST(CodigoBarras, RealSlipsOfSeveralBanksAreValid)
{
    for (const Boleto& b : boletosReais) {
        SCOPED_TRACE(QString::fromUtf16(b.banco).toStdString());
        EXPECT_TRUE(ValidaCodigoBarras(b.codigoBarras));
        EXPECT_TRUE(ValidaLinhaDigitavel(b.linhaDigitavel));
    }
}

TEST(CodigoBarras, GeneralDigitIsOneForRemaindersZeroOneAndTen)
{
    // Built from the Banco do Brasil slip by changing its last two digits so that
    // the weighted sum leaves remainder 10, 1 and 0: the general digit is 1 each time.
    for (const char16_t* code : {u"00191373700000001000500940144816060680935001",
                                 u"00191373700000001000500940144816060680935002",
                                 u"00191373700000001000500940144816060680935007"}) {
        SCOPED_TRACE(QString::fromUtf16(code).toStdString());
        EXPECT_TRUE(ValidaCodigoBarras(code));
        QString wrong = QString::fromUtf16(code);
        wrong[4] = u'2';
        EXPECT_FALSE(ValidaCodigoBarras(wrong));
    }
}

TEST(CodigoBarras, WrongDigitsAndMalformedInputAreRefused)
{
    QString typo = u"00193373700000001000500940144816060680935031"_qs;
    typo[20] = u'9';
    const QString valid = u"00193373700000001000500940144816060680935031"_qs;
    for (const QString& bad : {typo, valid.left(43), valid + u'1', QString(), valid.left(10) + u'A' + valid.mid(11),
                               valid.left(4) + u'X' + valid.mid(5), u"0019.3373700000001000500940144816060680935031"_qs}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(ValidaCodigoBarras(bad));
    }
}

TEST(LinhaDigitavel, EachFieldDigitIsChecked)
{
    const QString valid = u"00190500954014481606906809350314337370000000100"_qs;
    for (int checkPosition : {10, 21, 32}) {  // 1-based positions of the field digits
        QString wrong = valid;
        wrong[checkPosition - 1] = QChar(u'0' + (wrong[checkPosition - 1].unicode() - u'0' + 1) % 10);
        SCOPED_TRACE(checkPosition);
        EXPECT_FALSE(ValidaLinhaDigitavel(wrong));
    }
    // The general digit (33) and the due factor and amount are not part of this check.
    QString amount = valid;
    amount[46] = u'9';
    EXPECT_TRUE(ValidaLinhaDigitavel(amount));
}

TEST(LinhaDigitavel, MalformedInputIsRefused)
{
    const QString valid = u"00190500954014481606906809350314337370000000100"_qs;
    for (const QString& bad : {valid.left(46), valid + u'0', QString(),
                               u"00190.50095 40144.816069 06809.350314 3 37370000000100"_qs,
                               valid.left(5) + u'a' + valid.mid(6)}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(ValidaLinhaDigitavel(bad));
    }
}

TEST(CalculaDigitoModulo, TenAndEleven)
{
    // The fields of a real typeable line give its field digits.
    EXPECT_EQ(CalculaDigitoModulo(u"001905009", 10), 5);
    EXPECT_EQ(CalculaDigitoModulo(u"4014481606", 10), 9);
    EXPECT_EQ(CalculaDigitoModulo(u"0680935031", 10), 4);
    // Formatting characters take no weight.
    EXPECT_EQ(CalculaDigitoModulo(u"00190.5009", 10), 5);
    // 9x2 = 18 -> 1+8, 9x1, 4x2: weighted sum 26 -> 4.
    EXPECT_EQ(CalculaDigitoModulo(u"499", 10), 4);
    EXPECT_EQ(CalculaDigitoModulo(u"0", 10), 0);
    const struct {
        const char16_t* digits;
        int expected;  // weighted sum, remainder
    } eleven[] = {
        {u"9191", 0},       // 78, remainder 1
        {u"0", 0},          // remainder 0
        {u"19", 1},         // 21, remainder 10
        {u"123456789", 7},  // 202, remainder 4
        {u"100000000", 9},  // the ninth digit from the right weighs 2 again
    };
    for (const auto& c : eleven) {
        SCOPED_TRACE(QString::fromUtf16(c.digits).toStdString());
        EXPECT_EQ(CalculaDigitoModulo(c.digits, 11), c.expected);
    }
    EXPECT_EQ(CalculaDigitoModulo(u"123", 7), 0);
}

TEST(Modulo11, AccessKeysOfRealDocuments)
{
    for (const char16_t* key : {u"35121268252816000146570010000016161002008470",
                                u"41181028796029000140570260000000081486169211",
                                u"15231207933914000154550010006643501427015088",
                                u"35170358716523000119550010000000301000000300",
                                u"42210775277525000178550030000266631762885493"}) {
        const QString k = QString::fromUtf16(key);
        SCOPED_TRACE(k.toStdString());
        EXPECT_EQ(Modulo11(QStringView(k).left(43), 9, false), k.right(1));
    }
}

TEST(Modulo11, RemainderFlagHighestWeightAndMalformedInput)
{
    EXPECT_EQ(Modulo11(u"9191", 9, true), u"1");
    EXPECT_EQ(Modulo11(u"9191", 9, false), u"0");
    EXPECT_EQ(Modulo11(u"1994", 9, true), u"10");
    EXPECT_EQ(Modulo11(u"1994", 9, false), u"1");
    EXPECT_EQ(Modulo11(u"100000000", 7, false), u"7");  // weights 2..7: the ninth digit weighs 4
    for (const char16_t* bad : {u"12a4", u"1.234", u" 12", u""}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_EQ(Modulo11(bad, 9, false), QString());
    }
}

TEST(DigitoVerificadorConta, WeightsOnSevenDigits)
{
    const struct {
        const char16_t *number, *digit;
    } cases[] = {
        {u"23", u"0"},  // weighted sum 12, remainder 1
        {u"1", u"9"},
        {u"1234567", u"4"},
        {u"0001234", u"3"},
        {u"1234", u"3"},
        {u"0", u"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        EXPECT_EQ(DigitoVerificadorConta(c.number), QString::fromUtf16(c.digit));
    }
    for (const char16_t* bad : {u"", u"12345678", u"12a", u"12-3"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_EQ(DigitoVerificadorConta(bad), QString());
    }
}

TEST(DigitoChaveAcesso, NumericAndAlphanumericIssuers)
{
    // A numeric key keeps the digit its documents carry; an alphanumeric
    // issuer weighs its letters; letters anywhere else have no digit.
    EXPECT_EQ(DigitoChaveAcesso(u"3520011122233300018155001000000002106277716"), Modulo11(u"3520011122233300018155001000000002106277716", 9, false));
    EXPECT_EQ(DigitoChaveAcesso(u"352001XT9CDVWJ00017255001000000002106277716"), u"7");
    EXPECT_EQ(DigitoChaveAcesso(u"352001xt9cdvwj00017255001000000002106277716"), QString());
    EXPECT_EQ(DigitoChaveAcesso(u"3A2001XT9CDVWJ00017255001000000002106277716"), QString());
    EXPECT_EQ(DigitoChaveAcesso(u"352001XT9CDVWJ0001725500100000000210627771A"), QString());
    EXPECT_EQ(DigitoChaveAcesso(u"352001XT9CDVWJ0001725500100000000210627771"), QString());
}

TEST(DocumentoPessoa, CpfAndCnpjCheckDigits)
{
    struct Caso {
        const char16_t* documento;
        bool cpf;
        bool valido;
    } casos[] = {
        {u"529.982.247-25", true, true},  {u"52998224725", true, true},      {u"52998224724", true, false},
        {u"111.111.111-11", true, false}, {u"5299822472", true, false},      {u"11.222.333/0001-81", false, true},
        {u"11222333000181", false, true}, {u"11222333000180", false, false}, {u"00000000000000", false, false},
        {u"23.456.789/0001-95", false, true}, {u"23.456.789/0001-06", false, false},
        {u"11.222.333/0001-81", true, false}, {u"529.982.247-25", false, false},
        // Alphanumeric CNPJs: letters in the first twelve positions, weighed
        // as their code minus 48; the check digits stay numeric.
        {u"XT9CDVWJ000172", false, true},    {u"XT.9CD.VWJ/0001-72", false, true},
        {u"xt9cdvwj000172", false, true},    {u"12.ABC.345/01DE-35", false, true},
        {u"12ABC34501DE35", false, true},    {u"XT9CDVWJ000173", false, false},
        {u"12ABC34501DE36", false, false},   {u"XT9CDVWJ00017A", false, false},
        {u"XT9CDVWJ0001-7", false, false},   {u"AAAAAAAAAAAAAA", false, false},
        {u"XT9CDVWJ0001#72", false, false},  {u"XT9CDVWJ000172", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.documento).toStdString());
        EXPECT_EQ(c.cpf ? ValidaCPF(c.documento) : ValidaCNPJ(c.documento), c.valido);
    }
}

} // namespace
} // namespace ne::core
