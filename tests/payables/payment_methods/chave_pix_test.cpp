#include "payables/payment_methods/chave_pix.h"

#include <gtest/gtest.h>

namespace ne::payments {
namespace {

TEST(ChavePix, KeysOfEachTypeAreCheckedAndStoredInTheDirectorysForm)
{
    const QString email = QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
    const QString tamanho = QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
    const QString digito = QStringLiteral("Tipo Chave CPF/CNPJ com dígito verificador inválido!\r\nFavor verificar.");
    const QString telefone = QStringLiteral("Tipo Chave Telefone precisa conter +55, o DDD e o número!\r\nFavor verificar.");
    struct Caso {
        QString tipo;
        QString chave;
        std::optional<QString> recusa;
        QString armazenada;
    } casos[] = {
        {kChaveTelefone, QStringLiteral("+5511987654321"), {}, QStringLiteral("+5511987654321")},
        {kChaveTelefone, QStringLiteral("+551133334444"), {}, QStringLiteral("+551133334444")},
        {kChaveTelefone, QStringLiteral("+55119"), telefone, {}},
        {kChaveTelefone, QStringLiteral("11987654321"), telefone, {}},
        {kChaveEmail, QStringLiteral(" Financeiro@Fornecedor.com.br "), {}, QStringLiteral("financeiro@fornecedor.com.br")},
        {kChaveEmail, QStringLiteral("financeiro.fornecedor.com.br"), email, {}},
        // The key directory's pattern: no '%', dots anywhere in the local
        // part, a domain of one label or more, its labels not starting or
        // ending with '-', 77 characters at most.
        {kChaveEmail, QStringLiteral("financeiro@fornecedor"), {}, QStringLiteral("financeiro@fornecedor")},
        {kChaveEmail, QStringLiteral(".fin..anceiro.@fornecedor.com"), {}, QStringLiteral(".fin..anceiro.@fornecedor.com")},
        {kChaveEmail, QStringLiteral("o'neil+nf{1}~x@forn-ecedor.com.br"), {}, QStringLiteral("o'neil+nf{1}~x@forn-ecedor.com.br")},
        {kChaveEmail, QStringLiteral("fin%anceiro@fornecedor.com"), email, {}},
        {kChaveEmail, QStringLiteral("financeiro@-fornecedor.com"), email, {}},
        {kChaveEmail, QStringLiteral("financeiro@fornecedor-.com"), email, {}},
        {kChaveEmail, QStringLiteral("financeiro@fornecedor..com"), email, {}},
        {kChaveEmail, QStringLiteral("financeiro@fornecedor.com."), email, {}},
        {kChaveEmail, QStringLiteral("@fornecedor.com"), email, {}},
        {kChaveEmail, QStringLiteral("a@b@fornecedor.com"), email, {}},
        {kChaveEmail, QStringLiteral("fin anceiro@fornecedor.com"), email, {}},
        {kChaveEmail, QString(64, u'a') + QStringLiteral("@fornec.com.b"), {}, QString(64, u'a') + QStringLiteral("@fornec.com.b")},
        {kChaveEmail, QString(64, u'a') + QStringLiteral("@fornec.com.br"), email, {}},
        {kChaveCpfCnpj, QStringLiteral("XT.9CD.VWJ/0001-72"), {}, QStringLiteral("XT9CDVWJ000172")},
        {kChaveCpfCnpj, QStringLiteral("xt9cdvwj000172"), {}, QStringLiteral("XT9CDVWJ000172")},
        {kChaveCpfCnpj, QStringLiteral("XT9CDVWJ000173"), digito, {}},
        {kChaveCpfCnpj, QStringLiteral("5299822472A"), tamanho, {}},
        {kChaveCpfCnpj, QStringLiteral("529.982.247-25"), {}, QStringLiteral("52998224725")},
        {kChaveCpfCnpj, QStringLiteral("11222333000181"), {}, QStringLiteral("11222333000181")},
        {kChaveCpfCnpj, QStringLiteral("529982247250"), tamanho, {}},
        {kChaveCpfCnpj, QStringLiteral("52998224726"), digito, {}},
        {kChaveCpfCnpj, QStringLiteral("11222333000182"), digito, {}},
        // A random key is lower-case; upper-casing it would name another key.
        {kChaveAleatoria, QStringLiteral("7d9f0335-8dcc-4054-9bf9-0dbd61d36906"), {},
         QStringLiteral("7d9f0335-8dcc-4054-9bf9-0dbd61d36906")},
        {kChaveAleatoria, QStringLiteral("7D9F0335-8DCC-4054-9BF9-0DBD61D36906"), {},
         QStringLiteral("7d9f0335-8dcc-4054-9bf9-0dbd61d36906")},
        {kChaveAleatoria, QStringLiteral("7d9f03358dcc40549bf90dbd61d36906"), QStringLiteral(
             "Tipo Chave Aleatória precisa estar no formato xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx!\r\nFavor verificar."), {}},
        {kChaveEmail, QStringLiteral("  "), {}, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.tipo + u' ' + c.chave).toStdString());
        EXPECT_EQ(VerificaChavePix(c.tipo, c.chave), c.recusa);
        if (!c.recusa) {
            EXPECT_EQ(NormalizaChavePix(c.tipo, c.chave), c.armazenada);
        }
    }
}

TEST(ChavePix, TelephoneAidAndLengths)
{
    QString texto;
    for (QChar tecla : {u'1', u'a', u'1', u'9'})
        if (auto novo = DigitaChavePix(kChaveTelefone, texto, tecla))
            texto = *novo;
    EXPECT_EQ(texto, u"+55119");
    // A prefix typed by the clerk is not doubled.
    texto.clear();
    for (QChar tecla : {u'+', u'5', u'5', u'1', u'1', u'+'})
        if (auto novo = DigitaChavePix(kChaveTelefone, texto, tecla))
            texto = *novo;
    EXPECT_EQ(texto, u"+5511");
    EXPECT_FALSE(DigitaChavePix(kChaveCpfCnpj, QStringLiteral("123"), u'.'));
    EXPECT_EQ(DigitaChavePix(kChaveCpfCnpj, QStringLiteral("XT9"), u'c'), QStringLiteral("XT9C"));
    EXPECT_EQ(DigitaChavePix(kChaveEmail, QStringLiteral("a"), u'@'), QStringLiteral("a@"));
    EXPECT_EQ(TamanhoMaximoChavePix(kChaveTelefone), 14);
    EXPECT_EQ(TamanhoMaximoChavePix(kChaveEmail), 77);
    EXPECT_EQ(TamanhoMaximoChavePix(kChaveCpfCnpj), 14);
    EXPECT_EQ(TamanhoMaximoChavePix(kChaveAleatoria), 40);
}

} // namespace
} // namespace ne::payments
