/*
 * Checks how MontaInstrucoes turns a DadosInstrucoes into the instruction text of a slip, and how
 * the substituir functions replace one placeholder at a time. Dados supplies a small common input;
 * the tests then set more fields on the same object and call again, so each expectation depends on
 * the assignments above it. Results are read in three forms: the whole text in observacao, the
 * full list in instrucoes, and the shortened list from LinhasGravadas.
 */
#include "payments/boleto/instrucoes.h"

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

DadosInstrucoes Dados(const QString& observacao)
{
    DadosInstrucoes dados;
    dados.observacaoBoleto = observacao;
    dados.codigoBanco = 237;
    dados.valor = Decimal::Parse(u"1234.56");
    // Stored as text, this is the 2 that comes out in "Apos o vencimento cobrar 2%" when there is
    // no template.
    dados.multaGuardada = QStringLiteral("2");
    return dados;
}

TEST(InstrucoesBoleto, ATemplateWithoutPlaceholdersIsKeptAndTheMethodLinesFollowOnlyWithoutOne)
{
    DadosInstrucoes dados = Dados(QStringLiteral("Não receber após o vencimento."));
    // Has no visible effect on the first call, because a template is present. It stays set for the
    // second call, where the method lines appear.
    dados.metodoFaturamento = QStringLiteral("METODO_E");
    InstrucoesBoleto comModelo = MontaInstrucoes(dados);
    // The template text follows a first entry of two spaces, so its index in the list is 1, not 0.
    EXPECT_EQ(comModelo.instrucoes, (QStringList{QStringLiteral("  "), QStringLiteral("Não receber após o vencimento.")}));
    EXPECT_FALSE(comModelo.observacaoValorAbatimento);
    EXPECT_FALSE(comModelo.observacaoDiasProtesto);

    dados.observacaoBoleto = QString();
    const InstrucoesBoleto semModelo = MontaInstrucoes(dados);
    EXPECT_EQ(semModelo.instrucoes, (QStringList{QStringLiteral("Apos o vencimento cobrar 2%"),
                                                 QStringLiteral("***Ordem de pagamento nao quita o boleto***"),
                                                 QStringLiteral("Sujeito a protesto apos 03 dias do vencimento")}));
    EXPECT_EQ(semModelo.especie, TEspecieDocumento::edFatura);
    EXPECT_EQ(semModelo.LinhasGravadas().first(), QStringLiteral("Apos o vencimento cobrar 2%"));

    // codigoBanco is still 237 here, so the correspondent alone is what empties the list.
    dados.bancoCorrespondente = QStringLiteral("320");
    EXPECT_TRUE(MontaInstrucoes(dados).instrucoes.isEmpty()) << "the correspondent 320 gets no lines of its own";
    dados.observacaoBoleto = QStringLiteral("Texto.");
    EXPECT_EQ(MontaInstrucoes(dados).instrucoes, QStringList{QStringLiteral("Texto.")}) << "nor the blank first line";
}

TEST(InstrucoesBoleto, PlaceholdersTakeTheTitlesValuesInOrder)
{
    DadosInstrucoes dados = Dados(QStringLiteral(
        "NF <numero nota> pedido <numero pedido> cliente <codigo cliente>/<codigo agente>;<valor abatimento>; "
        "multa <valor multa> (<percentual multa>%); mora <valor mora diaria>; desconto <valor desconto> "
        "até <data desconto>; <dias protesto>; protesto em <data protesto>"));
    dados.notaSaida = QStringLiteral("4711");
    dados.numeroPedido = QStringLiteral("88");
    dados.codigoCliente = QStringLiteral("12");
    dados.codigoRepresentante = QStringLiteral("7");
    // The template's abatement placeholder becomes a whole sentence with the amount grouped and
    // given two decimals: 1500 is written R$1.500,00.
    dados.descontoAbatimento = Decimal::Parse(u"1500");
    dados.valorMulta = Decimal::Parse(u"24.69");
    dados.percentualMulta = Decimal::Parse(u"2");
    dados.moraDiaria = Decimal::Parse(u"0.41");
    dados.valorDesconto = Decimal::Parse(u"12.35");
    // This date comes in year-month-day form and is printed as 01/03/2025, while dataProtesto
    // below is already in day/month/year form.
    dados.dataDesconto = QStringLiteral("2025-03-01");
    dados.diasProtesto = 5;
    dados.dataProtesto = QStringLiteral("15/03/2025");
    dados.gerarObsPadraoVariaveis = 1;
    const InstrucoesBoleto instrucoes = MontaInstrucoes(dados);
    EXPECT_EQ(instrucoes.observacao,
              QStringLiteral("NF 4711 pedido 88 cliente 12/7; Conceder Abatimento de R$1.500,00 sobre o Valor do "
                             "Título; multa 24,69 (2,00%); mora 0,41; desconto 12,35 até 01/03/2025; Sujeito a "
                             "Protesto após 5 dias do Vencimento; protesto em 15/03/2025"));
    EXPECT_TRUE(instrucoes.observacaoValorAbatimento);
    EXPECT_TRUE(instrucoes.observacaoDiasProtesto);

    const QString abatimento = QStringLiteral("a<valor abatimento>b");
    EXPECT_EQ(substituirValorAbatimento(abatimento, 1, 0, Decimal(0)), QStringLiteral("ab"));
    EXPECT_EQ(substituirValorAbatimento(abatimento, 1, 1, Decimal(10)), QStringLiteral("ab")) << "updated values";
    // With 0 as the second argument a zero amount is still written, as 0,00; with 1, as above, the
    // placeholder vanishes and its neighbours join.
    EXPECT_EQ(substituirValorAbatimento(abatimento, 0, 0, Decimal(0)), QStringLiteral("a0,00b"));
    EXPECT_EQ(substituirDiasProtesto(QStringLiteral("<dias protesto>"), 1, 0), QString());
    EXPECT_EQ(substituirDiasProtesto(QStringLiteral("<dias protesto>"), 0, 3), QStringLiteral("3"));
    EXPECT_EQ(substituirDataProtesto(QStringLiteral("31/02/2025"), QStringLiteral("em <data protesto>")),
              QStringLiteral("em <data protesto>"))
        << "a date that does not read leaves the text";
    // A blank date removes the placeholder but keeps the text around it, including the trailing
    // space. An unreadable one, as above, leaves the placeholder standing.
    EXPECT_EQ(substituirDataProtesto(QStringLiteral(" "), QStringLiteral("em <data protesto>")), QStringLiteral("em "));
}

TEST(InstrucoesBoleto, TheStoredLinesAreTheFirstEightSentencesAsWritten)
{
    QString texto;
    // Nine sentences are one more than the stored list takes, and the tail added below has no full
    // stop to end it.
    for (int i = 1; i <= 9; ++i)
        texto += QStringLiteral("Instrução número %1. ").arg(i);
    texto += QStringLiteral("\r\nsem ponto final");
    const InstrucoesBoleto instrucoes = MontaInstrucoes(Dados(texto));
    const QStringList linhas = instrucoes.LinhasGravadas();
    // Stops the test on a wrong size, since first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(linhas.size(), 8);
    EXPECT_EQ(linhas.first(), QStringLiteral("Instrução número 1.")) << "accents kept";
    EXPECT_EQ(linhas.last(), QStringLiteral("Instrução número 8."));
    EXPECT_TRUE(instrucoes.instrucoes.last().endsWith(QStringLiteral("sem ponto final")));

    DadosInstrucoes dados = Dados(QString());
    dados.opcaoValor = 2;
    const QStringList atualizado = MontaInstrucoes(dados).LinhasGravadas();
    // The sentence has 85 characters and is stored cut to 70, so it ends in "NO CA". The next one
    // has 61 and is kept whole.
    EXPECT_EQ(atualizado.at(0), QStringLiteral("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO "
                                               "VENCIMENTO.").left(70));
    EXPECT_EQ(atualizado.at(1), QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."));
    // Unused places are empty strings, so the third entry can be read although just two sentences
    // exist.
    EXPECT_EQ(atualizado.at(2), QString());
}

} // namespace
} // namespace ne::payments::boleto
