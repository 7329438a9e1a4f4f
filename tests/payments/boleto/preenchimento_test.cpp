/*
 * Checks how a selected database row and a set of parameters become a TgbTitulo, and how a PIX
 * request is then added to it. LinhaBase gives a complete row for a bank; the first test runs a
 * table of cases, each changing its own copy of the row or parameters before PreencheTitulo and
 * inspecting the title afterwards. PreenchePix works on a title already filled, so it comes
 * second. The last test covers the formatting of a guarantor's document on its own.
 */
#include "payments/boleto/preenchimento.h"

#include <gtest/gtest.h>

#include <functional>

namespace ne::payments::boleto {
namespace {

// The base row that the cases alter. Some values are in raw form: the postal code has a ninth
// digit, the state a third letter and the company's document its punctuation, and the "payer and
// guarantor" case shows them reduced. CARTEIRA_IMPRESSAO is null, so a case that needs a printed
// portfolio must set it.
QVariantMap LinhaBase(int banco)
{
    return {{QStringLiteral("CODIGO_BANCO"), banco},
            {QStringLiteral("CODIGO_CEDENTE"), QStringLiteral("1234567")},
            {QStringLiteral("DIGITO_CEDENTE"), QStringLiteral("8")},
            {QStringLiteral("CODIGO_EMPRESA_BANCO"), QStringLiteral("EMP01")},
            {QStringLiteral("CARTEIRA"), QStringLiteral("09")},
            {QStringLiteral("CARTEIRA_IMPRESSAO"), QVariant()},
            {QStringLiteral("COBRANCA_REGISTRADA"), 1},
            {QStringLiteral("VALOR"), 1234.56},
            {QStringLiteral("VALOR_DESCONTO"), 12.35},
            {QStringLiteral("DATA_DESCONTO"), QDate(2025, 3, 1)},
            {QStringLiteral("MORA_DIARIA"), 0.41},
            {QStringLiteral("DATA_VENCIMENTO"), QDate(2025, 3, 10)},
            {QStringLiteral("NUMERO_TITULO"), QStringLiteral("NF 123/1")},
            {QStringLiteral("NOME_CLIENTE"), QStringLiteral("Açougue São João")},
            {QStringLiteral("CNPJ_CLIENTE"), QStringLiteral("98765432000110")},
            {QStringLiteral("CEP"), QStringLiteral("89801000-9")},
            {QStringLiteral("UF"), QStringLiteral("SCX")},
            {QStringLiteral("CNPJ"), QStringLiteral("12.345.678/0001-90")}};
}

// One row of the table. prepara may be left empty when the base row is enough, and the loop tests
// it before calling; confere is called without a test, so each case must supply it, as an empty
// std::function throws when called.
struct CasoPreenchimento {
    const char* nome;
    int banco;
    std::function<void(QVariantMap&, ParametrosPreenchimento&)> prepara;
    std::function<void(const TgbTitulo&)> confere;
};

TEST(PreenchimentoBoleto, EachBanksRulesFillTheTitle)
{
    const std::vector<CasoPreenchimento> casos = {
        {"107 as Bradesco", 107, {}, [](const TgbTitulo& t) {
             // Bank 107 is issued under code 237, with the portfolio taken from the row as it
             // stands.
             EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo, QStringLiteral("237"));
             EXPECT_EQ(t.Carteira, QStringLiteral("09"));
         }},
        {"741 keeps its portfolio", 741,
         [](QVariantMap& l, ParametrosPreenchimento&) { l[QStringLiteral("CARTEIRA_IMPRESSAO")] = QStringLiteral("09"); },
         [](const TgbTitulo& t) {
             EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo, QStringLiteral("237"));
             // The row asks for 09 in both portfolio columns, yet the title gets 19: the bank's
             // fixed value wins over the row.
             EXPECT_EQ(t.Carteira, QStringLiteral("19"));
         }},
        {"33 with 7 characters", 33, {},
         [](const TgbTitulo& t) { EXPECT_EQ(t.Cedente.CodigoCedente, QStringLiteral("1234567")); }},
        {"33 with 8 characters", 33,
         [](QVariantMap& l, ParametrosPreenchimento&) { l[QStringLiteral("CODIGO_CEDENTE")] = QStringLiteral("12345678"); },
         [](const TgbTitulo& t) {
             // Eight characters are padded on the left to nine, 12345678 becoming 012345678, while
             // the seven-character code of the case above goes through unchanged. The agreement
             // code comes from CODIGO_EMPRESA_BANCO.
             EXPECT_EQ(t.Cedente.CodigoCedente, QStringLiteral("012345678"));
             EXPECT_EQ(t.Cedente.CodigoConvenio, QStringLiteral("EMP01"));
         }},
        {"104 with 7 characters", 104, {}, [](const TgbTitulo& t) { EXPECT_TRUE(t.Cedente.Cedente7posicoes); }},
        {"104 with 6 characters", 104,
         [](QVariantMap& l, ParametrosPreenchimento&) { l[QStringLiteral("CODIGO_CEDENTE")] = QStringLiteral("123456"); },
         [](const TgbTitulo& t) { EXPECT_FALSE(t.Cedente.Cedente7posicoes); }},
        {"453 contract", 453,
         [](QVariantMap& l, ParametrosPreenchimento&) {
             // Read by position: after the four letters come the contract type 02, the seven-digit
             // number 1234567 and the check digit 9.
             l[QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")] = QStringLiteral("ABCD0212345679");
         },
         [](const TgbTitulo& t) {
             EXPECT_EQ(t.Cedente.ContaBancaria.TipoContrato, QStringLiteral("02"));
             EXPECT_EQ(t.Cedente.ContaBancaria.NumeroContrato, QStringLiteral("1234567"));
             EXPECT_EQ(t.Cedente.ContaBancaria.DigitoContrato, QStringLiteral("9"));
             EXPECT_EQ(t.Carteira, QStringLiteral("CS-46"));
         }},
        {"399 registered", 399, {}, [](const TgbTitulo& t) { EXPECT_EQ(t.Carteira, QStringLiteral("CSB")); }},
        {"399 not registered", 399,
         [](QVariantMap& l, ParametrosPreenchimento&) {
             // This flag separates the two 399 cases: 1 gives CSB and 0 gives CNR. Neither the 09
             // nor the 00 of the row reaches the title.
             l[QStringLiteral("COBRANCA_REGISTRADA")] = 0;
             l[QStringLiteral("CARTEIRA_IMPRESSAO")] = QStringLiteral("00");
             l[QStringLiteral("ENDERECO_CEDENTE")] = QStringLiteral("Rua do Cedente, 1");
         },
         [](const TgbTitulo& t) {
             EXPECT_EQ(t.Carteira, QStringLiteral("CNR"));
             EXPECT_EQ(t.Cedente.Endereco.Rua, QStringLiteral("Rua do Cedente, 1"));
         }},
        {"1 with a 17-digit number", 1,
         [](QVariantMap&, ParametrosPreenchimento& p) { p.numeroBoletoTitulo = QStringLiteral("12345670000000123"); },
         [](const TgbTitulo& t) {
             EXPECT_EQ(t.Cedente.CodigoConvenio, QStringLiteral("1234567"));
             // The 17 digits set in prepara replace the default 123 and arrive unchanged.
             EXPECT_EQ(t.NossoNumero, QStringLiteral("12345670000000123"));
         }},
        {"updated values", 237,
         [](QVariantMap& l, ParametrosPreenchimento& p) {
             p.opcaoValor = 2;
             l[QStringLiteral("DATA_VENCIMENTO")] = QDate(2025, 4, 30);  // the base date, as the selection gives it
         },
         [](const TgbTitulo& t) {
             // The row still carries a discount of 12.35 and daily interest of 0.41; opcaoValor 2
             // is what keeps both off the title.
             EXPECT_TRUE(t.ValorDesconto.IsZero());
             EXPECT_TRUE(t.ValorAbatimento.IsZero());
             EXPECT_TRUE(t.ValorMoraJuros.IsZero());
             EXPECT_EQ(t.DataVencimento, QDate(2025, 4, 30));
         }},
        {"abatement billing and interest by percentage", 237,
         [](QVariantMap&, ParametrosPreenchimento& p) {
             // Under this method the row's discount and its date move to the abatement fields, and
             // the discount itself stays zero so the amount is not granted twice.
             p.metodoFaturamento = QStringLiteral("METODO_E");
             p.calculoMora = QStringLiteral("METODO_C");
         },
         [](const TgbTitulo& t) {
             EXPECT_EQ(t.ValorAbatimento, Decimal::Parse(u"12.35"));
             EXPECT_EQ(t.DataAbatimento, QDate(2025, 3, 1));
             EXPECT_TRUE(t.ValorDesconto.IsZero());
             // METODO_C reads MORA_DIARIA as a percentage of the value: 1234.56 x 0.41 / 100 =
             // 5.061696, which rounds to 5.06. The title keeps more decimals, hence the rounding
             // before the comparison.
             EXPECT_EQ(t.ValorMoraJuros.Round(2), Decimal::Parse(u"5.06"));
         }},
        {"payer and guarantor", 237,
         [](QVariantMap& l, ParametrosPreenchimento&) {
             l[QStringLiteral("IMPRIME_SACADOR_AVALISTA")] = 1;
             l[QStringLiteral("SACADOR_AVALISTA")] = QStringLiteral("Avalista S.A.");
             // A document without digits. Formatted alone it would give fourteen zeros, as the
             // last test shows, but the filled title takes the row's CNPJ instead, stripped of
             // punctuation.
             l[QStringLiteral("SACADOR_AVALISTA_CNPJ")] = QStringLiteral("isento");
         },
         [](const TgbTitulo& t) {
             EXPECT_EQ(t.Sacado.Endereco.CEP, QStringLiteral("89801000"));
             EXPECT_EQ(t.Sacado.Endereco.Estado, QStringLiteral("SC"));
             EXPECT_EQ(t.NumeroDocumento, QStringLiteral("NF 123-1"));
             EXPECT_EQ(t.SacadoAvalista.NumeroCPFCGC, QStringLiteral("12345678000190")) << "the company's";
         }},
    };
    for (const CasoPreenchimento& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Row and parameters are built anew in each round, so a change made by one case cannot
        // leak into the next.
        QVariantMap linha = LinhaBase(caso.banco);
        ParametrosPreenchimento parametros;
        // Set before prepara runs, so that a case can override it, as the one with the 17-digit
        // number does.
        parametros.numeroBoletoTitulo = QStringLiteral("123");
        if (caso.prepara)
            caso.prepara(linha, parametros);
        caso.confere(PreencheTitulo(linha, parametros));
    }
}

TEST(PreenchimentoBoleto, APixSlipAsksForAChargeExpiringTwoDaysAfterTheDueDate)
{
    QVariantMap linha = LinhaBase(341);
    linha[QStringLiteral("CEP_CEDENTE")] = QStringLiteral("89800000");
    linha[QStringLiteral("CIDADE_CEDENTE")] = QStringLiteral("Chapecó");
    linha[QStringLiteral("UF_CEDENTE")] = QStringLiteral("SC");
    linha[QStringLiteral("QR_CODE_ID_LOCATION")] = QStringLiteral("77");
    ParametrosPreenchimento parametros;
    parametros.numeroBoletoTitulo = QStringLiteral("123");
    TgbTitulo titulo = PreencheTitulo(linha, parametros);
    // The current time is passed in rather than read from the clock, which keeps the expected
    // expiry fixed.
    const QDateTime agora(QDate(2025, 3, 7), QTime(15, 0));
    // Run first on the untouched title: with the parameter at 0 nothing is requested, even though
    // the row already has a location id.
    PreenchePix(titulo, linha, {{QStringLiteral("QR_CODE_GERAR"), 0}}, agora);
    EXPECT_EQ(titulo.EmissaoQrCode().Gerar, 0) << "no PIX without the parameter";

    PreenchePix(titulo, linha,
                {{QStringLiteral("QR_CODE_GERAR"), 1}, {QStringLiteral("QR_CODE_CHAVE_PIX"), QStringLiteral("chave@pix")}},
                agora);
    const pix::TEmissaoQrCode& pedido = titulo.EmissaoQrCode();
    EXPECT_EQ(pedido.Gerar, 1);
    EXPECT_EQ(pedido.ChavePIX, QStringLiteral("chave@pix"));
    EXPECT_EQ(pedido.RecebedorCidade, QStringLiteral("Chapecó")) << "the account's when the beneficiary has none";
    EXPECT_EQ(pedido.CodigoBanco, 341);
    EXPECT_DOUBLE_EQ(pedido.ValorOriginal, 1234.56);
    // From 15:00 on 7 March to midnight on 10 March is 2 days and 9 hours. The hours are dropped
    // before the 2 extra days are added, giving 4 x 86400 = 345600 seconds.
    EXPECT_EQ(pedido.TempoExpiracao, (2 + 2) * 86400) << "2 whole days and 9 hours to the due date, plus 2";
    EXPECT_EQ(pedido.idLocation, QStringLiteral("77"));
}

TEST(PreenchimentoBoleto, AGuarantorDocumentWithoutDigitsIsFourteenZeros)
{
    EXPECT_EQ(formatarDocumentoAvalista(QStringLiteral("isento")), QStringLiteral("00000000000000"));
    // The punctuation goes and the eleven digits are padded on the left with three zeros to
    // fourteen.
    EXPECT_EQ(formatarDocumentoAvalista(QStringLiteral("123.456.789-09")), QStringLiteral("00012345678909"));
}

} // namespace
} // namespace ne::payments::boleto
