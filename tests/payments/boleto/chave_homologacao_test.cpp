/*
 * Joins the parameters of a slip into one text of 58 values parted by bars, enciphers it for
 * storage, and later compares a stored key with a freshly built one. The tests follow that path:
 * the place of the values, the cipher under a secret from the environment, then the differences
 * reported. The comparison takes the enciphered key first and the plain one second, and needs the
 * same secret that enciphered it.
 */
#include "payments/boleto/chave_homologacao.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

OrigemChaveBoleto Origem()
{
    OrigemChaveBoleto origem;
    origem.boleto = {{QStringLiteral("NUMERO_DOCUMENTO_BOLETO"), QStringLiteral("N")},
                     {QStringLiteral("NOME_CEDENTE"), QStringLiteral("Frigorífico Modelo")},
                     {QStringLiteral("CODIGO_CEDENTE"), QStringLiteral("1234567")},
                     {QStringLiteral("NOME_BENEFICIARIO"), QStringLiteral("Frigorífico Modelo Ltda")},
                     {QStringLiteral("BANCO_CORRESPONDENTE"), QVariant()},
                     {QStringLiteral("FLAG_MENSAGEM"), 1}};
    origem.imprimeComprovanteEntrega = QStringLiteral("0");
    origem.observacaoBoleto = QStringLiteral("Não receber após o vencimento.");
    // One text with five bars, which spreads over six values of the key, the empty ones included.
    origem.dadosAgencia = QStringLiteral("1234|5|||6789|0");
    return origem;
}

TEST(ChaveHomologacao, TheKeyHoldsItsFiftyEightValuesInOrder)
{
    // A handful of parameters are set, yet 58 values come back: a missing parameter keeps its
    // empty place, so the positions after it don't move.
    const QStringList valores = montarChaveBoleto(Origem()).split(u'|');
    ASSERT_EQ(valores.size(), 58);
    ASSERT_EQ(RotulosChaveBoleto().size(), 58);
    EXPECT_EQ(valores[0], QStringLiteral("N"));
    EXPECT_EQ(valores[11], QStringLiteral("Frigorífico Modelo"));
    EXPECT_EQ(valores[40], QStringLiteral("Frigorífico Modelo Ltda"));
    EXPECT_EQ(valores[42], QStringLiteral("Não receber após o vencimento."));
    EXPECT_EQ(valores[45], QString()) << "a null value is empty";
    // The six parts of dadosAgencia fill places 46 to 51.
    EXPECT_EQ(valores.mid(46, 6), (QStringList{"1234", "5", "", "", "6789", "0"}));
    EXPECT_EQ(valores[57], QStringLiteral("1"));
}

TEST(ChaveHomologacao, StoredKeysAreEncipheredUnderTheInstallationsKeyOnly)
{
    const QString chave = montarChaveBoleto(Origem());
    {
        testing::ScopedEnv semChave("NE_BOLETO_HOMOLOGACAO_CHAVE", QByteArray());
        EXPECT_THROW(CifraChaveHomologacao(chave), ChaveHomologacaoIndisponivel);
    }
    // Declared outside the block so that the text enciphered under the first secret can be tried
    // under the second.
    QString cifrada;
    {
        testing::ScopedEnv segredo("NE_BOLETO_HOMOLOGACAO_CHAVE", "segredo da instalação de teste");
        cifrada = CifraChaveHomologacao(chave);
        EXPECT_TRUE(cifrada.startsWith(QStringLiteral("v1:")));
        EXPECT_FALSE(cifrada.contains(QStringLiteral("1234567"))) << "no parameter in clear";
        // Two ciphers of one key differ, so stored keys can't be compared as text; they must be
        // deciphered first.
        EXPECT_NE(CifraChaveHomologacao(chave), cifrada) << "a fresh nonce each time";
        EXPECT_EQ(DecifraChaveHomologacao(cifrada), chave);
        QString alterada = cifrada;
        // Place 10 lies past the three characters of the v1: prefix, and the swap between A and B
        // makes sure the character really changes. One altered character makes the whole text
        // unreadable instead of giving a slightly different key.
        alterada[10] = alterada[10] == u'A' ? u'B' : u'A';
        EXPECT_EQ(DecifraChaveHomologacao(alterada), std::nullopt);
        EXPECT_EQ(DecifraChaveHomologacao(QStringLiteral("texto antigo")), std::nullopt);
    }
    testing::ScopedEnv outra("NE_BOLETO_HOMOLOGACAO_CHAVE", "outra instalação");
    // A wrong secret gives no value, while the missing secret above throws, so a caller can tell
    // the two apart.
    EXPECT_EQ(DecifraChaveHomologacao(cifrada), std::nullopt);
}

TEST(ChaveHomologacao, TheComparisonNamesEachChangedFieldOrTheChangedCount)
{
    testing::ScopedEnv segredo("NE_BOLETO_HOMOLOGACAO_CHAVE", "segredo da instalação de teste");
    const QString homologada = CifraChaveHomologacao(montarChaveBoleto(Origem()));
    EXPECT_TRUE(compararChaveBoleto(homologada, montarChaveBoleto(Origem())).divergencias.empty());

    OrigemChaveBoleto renomeada = Origem();
    renomeada.boleto[QStringLiteral("NOME_BENEFICIARIO")] = QStringLiteral("Frigorífico Novo Ltda");
    const ComparacaoChave nome = compararChaveBoleto(homologada, montarChaveBoleto(renomeada));
    EXPECT_EQ(nome.divergencias, (std::vector<DivergenciaHomologacao>{
                                     {"Nome Beneficiário", "Frigorífico Modelo Ltda", "Frigorífico Novo Ltda"}}));
    // A changed field is reported in the list alone; the warning text is kept for a changed count
    // and for an unreadable key.
    EXPECT_TRUE(nome.aviso.isEmpty());

    QStringList menos = montarChaveBoleto(Origem()).split(u'|');
    // Drops the last value, leaving 57 against 58. The report counts one less on both sides, 56
    // and 57, and names no single field.
    menos.removeLast();
    const ComparacaoChave quantidade = compararChaveBoleto(CifraChaveHomologacao(menos.join(u'|')),
                                                           montarChaveBoleto(Origem()));
    EXPECT_EQ(quantidade.divergencias, (std::vector<DivergenciaHomologacao>{
                                           {"ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE", "56", "57"}}));
    EXPECT_EQ(quantidade.aviso,
              QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"));

    // The prefix is right but the rest can't be deciphered. That must come out as a difference
    // with a warning, since an empty list would read as a match.
    const ComparacaoChave ilegivel = compararChaveBoleto(QStringLiteral("v1:AAAA"), montarChaveBoleto(Origem()));
    ASSERT_EQ(ilegivel.divergencias.size(), 1u);
    EXPECT_EQ(ilegivel.divergencias[0].campo, QStringLiteral("CHAVE DE HOMOLOGAÇÃO ILEGÍVEL"));
    EXPECT_FALSE(ilegivel.aviso.isEmpty()) << "never a pass";
}

} // namespace
} // namespace ne::payments::boleto
