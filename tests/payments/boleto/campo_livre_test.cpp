/*
 * Builds one billing title per bank, asks it for its barcode, and compares the result with
 * hand-split pieces of the free field, the 25 digits each bank arranges in its own way. A shared
 * base title goes through the row's own changes, then the 44-digit code, the 47-digit typeable
 * line and the printed number are checked against each other. Two further tests cover a stored
 * number that must pass through untouched, and the titles that must be refused with an exact
 * message.
 */
#include "payments/boleto/titulo.h"
#include "payments/codigo_barras.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ne::payments::boleto {
namespace {

// One title every bank's row starts from: agency 1234, account 12345-6,
// due on the day the factor restarted, 1 234,56.
TgbTitulo TituloBase(const char* banco)
{
    TgbTitulo titulo;
    // A reference, so the account values below land in the title that is returned.
    auto& conta = titulo.Cedente.ContaBancaria;
    conta.Banco.Codigo = QString::fromLatin1(banco);
    conta.CodigoAgencia = QStringLiteral("1234");
    conta.NumeroConta = QStringLiteral("12345");
    conta.DigitoConta = QStringLiteral("6");
    // With 1 the number's check digit is worked out by the bank's standard rule; the later test
    // sets 0 to have the stored number used as it stands.
    conta.NossoNumeroRegraPadrao = 1;
    titulo.DataVencimento = QDate(2025, 2, 22);
    titulo.ValorDocumento = Decimal::Parse(u"1234.56");
    return titulo;
}

// One named piece of the free field. The length of digitos moves the reading position on, so
// leading zeros must be written out; nome appears in failure messages alone.
struct Trecho {
    const char* nome;
    const char* digitos;
};

// One bank's row. banco fills the account and is also expected as the first three digits of the
// code; prepara runs after the shared values are set, so it may override them.
struct CasoBanco {
    const char* nome;
    const char* banco;
    std::function<void(TgbTitulo&)> prepara;
    std::vector<Trecho> campoLivre;  // in order, 25 digits in all
    const char* nossoNumeroImpresso;
};

// Built on the first call and kept for the whole run. The lambdas capture nothing, so they stay
// valid for as long as the table does.
const std::vector<CasoBanco>& Casos()
{
    static const std::vector<CasoBanco> casos = {
        {"BB convênio de 6", "001",
         [](TgbTitulo& t) {
             // The number starts with the six-digit convênio, and agency and account follow it.
             // The printed 4 is modulus 11 with weights 2 to 9 from the right: the sum is 150, the
             // remainder 7, and 11 - 7 = 4.
             t.Cedente.CodigoConvenio = QStringLiteral("123456");
             t.NossoNumero = QStringLiteral("12345600123");
             t.Carteira = QStringLiteral("18");
         },
         {{"nosso número", "12345600123"}, {"agência", "1234"}, {"conta", "00012345"}, {"carteira", "18"}},
         "12345600123-4"},
        {"BB convênio de 7", "001",
         [](TgbTitulo& t) {
             // A seven-digit convênio gives a 17-digit number that leaves no room for agency or
             // account, and it prints without a digit even though digit printing is on.
             t.Cedente.CodigoConvenio = QStringLiteral("1234567");
             t.NossoNumero = QStringLiteral("12345670000000123");
             t.Carteira = QStringLiteral("18");
         },
         {{"zeros", "000000"}, {"nosso número", "12345670000000123"}, {"carteira", "18"}}, "12345670000000123"},
        {"Santander", "033",
         [](TgbTitulo& t) {
             // Digit of 123: 3*2 + 2*3 + 1*4 = 16, remainder 5 by 11, so 6. It travels inside the
             // 13-digit piece and also prints after the dash.
             t.Cedente.CodigoCedente = QStringLiteral("1234567");
             t.NossoNumero = QStringLiteral("123");
             t.Carteira = QStringLiteral("101");
         },
         {{"fixo 9", "9"}, {"cedente", "1234567"}, {"nosso número e dígito", "0000000001236"}, {"IOF", "0"},
          {"carteira", "101"}},
         "123-6"},
        {"Banrisul", "041",
         [](TgbTitulo& t) {
             // The closing pair covers the 23 digits before it. Modulus 10 sums to 59 and gives 1;
             // modulus 11 with weights 2 to 7, taken over those digits and that 1, sums to 228,
             // remainder 8, and gives 3. The printed 00 is the same pair worked out for 123 alone.
             t.Cedente.CodigoCedente = QStringLiteral("1234567");
             t.NossoNumero = QStringLiteral("123");
         },
         {{"produto e constante", "21"}, {"agência", "1234"}, {"cedente", "1234567"}, {"nosso número", "00000123"},
          {"fixo 40", "40"}, {"duplo dígito", "13"}},
         "123-00"},
        {"Caixa SIGCB", "104",
         [](TgbTitulo& t) {
             // The number is split into three groups with the constants 1 and 4 between them. The
             // last digit covers the 24 before it: their weighted sum is 154, a multiple of 11,
             // which gives 0.
             t.Cedente.CodigoCedente = QStringLiteral("123456");
             t.NossoNumero = QStringLiteral("123");
         },
         {{"beneficiário e dígito", "1234560"}, {"nosso número 3-5", "000"}, {"registrada", "1"},
          {"nosso número 6-8", "000"}, {"emissão beneficiário", "4"}, {"nosso número 9-17", "000000123"},
          {"dígito", "0"}},
         "123-1"},
        {"Caixa beneficiário de 7", "104",
         [](TgbTitulo& t) {
             // Seven digits fill the beneficiary's place, so it carries no digit of its own. The
             // weighted sum becomes 175, remainder 10, and the closing digit changes from 0 to 1.
             t.Cedente.CodigoCedente = QStringLiteral("1234567");
             t.Cedente.Cedente7posicoes = true;
             t.NossoNumero = QStringLiteral("123");
         },
         {{"beneficiário", "1234567"}, {"nosso número 3-5", "000"}, {"registrada", "1"}, {"nosso número 6-8", "000"},
          {"emissão beneficiário", "4"}, {"nosso número 9-17", "000000123"}, {"dígito", "1"}},
         "123-1"},
        {"Bradesco", "237",
         [](TgbTitulo& t) {
             // The printed 9 covers the carteira too: 09 adds 9*7 = 63 to the 16 of 123, and 79
             // leaves 2 by 11.
             t.NossoNumero = QStringLiteral("123");
             t.Carteira = QStringLiteral("09");
         },
         {{"agência", "1234"}, {"carteira", "09"}, {"nosso número", "00000000123"}, {"conta", "0012345"}, {"zero", "0"}},
         "123-9"},
        {"Itaú", "341",
         [](TgbTitulo& t) {
             // Both digits are modulus 10: agency, account, carteira and number sum to 58 and give
             // 2; agency and account alone sum to 29 and give 1.
             t.NossoNumero = QStringLiteral("123");
             t.Carteira = QStringLiteral("109");
         },
         {{"carteira", "109"}, {"nosso número", "00000123"}, {"dígito agência/conta/carteira/número", "2"},
          {"agência", "1234"}, {"conta", "12345"}, {"dígito agência/conta", "1"}, {"zeros", "000"}},
         "123-2"},
        {"Safra", "422", [](TgbTitulo& t) { t.NossoNumero = QStringLiteral("123"); },
         {{"sistema", "7"}, {"agência", "01234"}, {"conta e dígito", "000123456"}, {"nosso número e dígito", "000001236"},
          {"registrada", "2"}},
         "123-6"},
        {"Sicoob", "756",
         [](TgbTitulo& t) {
             // The digit 5 covers agency, client and number with the weights 3, 1, 9, 7 repeated:
             // the sum is 149, remainder 6, and 11 - 6 = 5.
             t.Cedente.CodigoCedente = QStringLiteral("12345");
             t.NossoNumero = QStringLiteral("123");
             t.Carteira = QStringLiteral("1");
             t.Parcela = QStringLiteral("001");
         },
         {{"carteira", "1"}, {"cooperativa", "1234"}, {"modalidade", "01"}, {"cliente", "0012345"},
          {"nosso número e dígito", "00001235"}, {"parcela", "001"}},
         "123-5"},
    };
    return casos;
}

TEST(CampoLivreBoleto, EachBankLaysOutItsFreeFieldAndTheCodesPassTheChecks)
{
    for (const CasoBanco& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        TgbTitulo titulo = TituloBase(caso.banco);
        titulo.Cedente.ContaBancaria.ImprimirDigitoBoleto = true;
        caso.prepara(titulo);
        const TgbCodigoBarra codigo = titulo.CodigoBarra();
        // An ASSERT leaves the whole test, so a code of the wrong length also stops the banks
        // after it; the EXPECTs let the rest of the row be reported.
        ASSERT_EQ(codigo.Codigo.size(), 44) << codigo.Codigo.toStdString();
        EXPECT_EQ(codigo.Codigo.left(3), QString::fromLatin1(caso.banco));
        EXPECT_EQ(codigo.Codigo.mid(3, 1), QStringLiteral("9"));
        EXPECT_EQ(codigo.Codigo.mid(5, 4), QStringLiteral("1000")) << "factor of 2025-02-22";
        EXPECT_EQ(codigo.Codigo.mid(9, 10), QStringLiteral("0000123456"));
        // The free field starts after bank, currency, check digit, factor and value: 3 + 1 + 1 + 4
        // + 10 = 19.
        int posicao = 19;
        for (const Trecho& trecho : caso.campoLivre) {
            const QString esperado = QString::fromLatin1(trecho.digitos);
            EXPECT_EQ(codigo.Codigo.mid(posicao, esperado.size()), esperado)
                << trecho.nome << " at position " << posicao + 1;
            posicao += int(esperado.size());
        }
        // Guards the table itself: a row whose pieces are too short or too long would otherwise
        // leave digits unchecked.
        EXPECT_EQ(posicao, 44) << "the row's pieces make the 25 digits";
        EXPECT_EQ(VerificaCodigoBarra(codigo.Codigo), std::nullopt);
        ASSERT_EQ(codigo.LinhaDigitavel.size(), 47);
        EXPECT_EQ(VerificaLinhaDigitavel(codigo.LinhaDigitavel), std::nullopt);
        EXPECT_EQ(LinhaDigitavelParaCodigoBarra(codigo.LinhaDigitavel), codigo.Codigo);
        EXPECT_EQ(titulo.NossoNumeroImpresso(), QString::fromLatin1(caso.nossoNumeroImpresso));
    }
}

TEST(CampoLivreBoleto, AStoredNumberOutsideTheStandardRuleIsUsedAsItIs)
{
    TgbTitulo titulo = TituloBase("033");
    titulo.Cedente.CodigoCedente = QStringLiteral("1234567");
    titulo.Cedente.ContaBancaria.NossoNumeroRegraPadrao = 0;
    titulo.Cedente.ContaBancaria.ImprimirDigitoBoleto = true;
    titulo.Carteira = QStringLiteral("101");
    // The standard rule would give 6 for 123, so a 9 that survives shows that nothing was worked
    // out again.
    titulo.NossoNumero = QStringLiteral("0000000001239");  // its digit as the bank gave it
    // The piece starts at 27, after the 19 leading digits, the fixed 9 and the seven of the
    // cedente.
    EXPECT_EQ(titulo.CodigoBarra().Codigo.mid(27, 13), QStringLiteral("0000000001239"));
    EXPECT_EQ(titulo.NossoNumeroImpresso(), QStringLiteral("0000000001239"));
}

TEST(CampoLivreBoleto, BanksWithoutALayoutAndBadNumbersAreRefused)
{
    // Returns an empty text when no refusal comes, so a title that is wrongly accepted fails the
    // comparison with the expected message.
    auto recusa = [](const TgbTitulo& titulo) {
        try {
            titulo.CodigoBarra();
        } catch (const BoletoRecusado& erro) {
            return erro.Mensagem();
        }
        return QString();
    };
    TgbTitulo hsbc = TituloBase("399");
    hsbc.NossoNumero = QStringLiteral("123");
    EXPECT_EQ(recusa(hsbc), QStringLiteral("Leiaute de boleto não disponível para o banco 399"));

    TgbTitulo itau = TituloBase("341");
    itau.Carteira = QStringLiteral("109");
    // Blank, a letter, and nine digits where the bank's number has eight places; the message
    // quotes the number as given, so the blank one shows empty brackets.
    for (const char* numero : {"", "12A", "123456789"}) {
        itau.NossoNumero = QString::fromLatin1(numero);
        EXPECT_EQ(recusa(itau), QStringLiteral("Nosso Número em branco ou Inválido (") + itau.NossoNumero + u')');
    }
    // A good number goes back in first, so that the five-digit agency is the one thing left to
    // refuse.
    itau.NossoNumero = QStringLiteral("123");
    itau.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("12345");
    EXPECT_EQ(recusa(itau), QStringLiteral("Campo Agência inválido para o boleto (12345)"));
}

} // namespace
} // namespace ne::payments::boleto
