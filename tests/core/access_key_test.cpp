// The access key typed on an invoice checked against the invoice's header.
#include "core/string_utils.h"
#include "core/u_vorna_fiscal.h"

#include <gtest/gtest.h>

namespace {

using ne::core::ValidaChaveAcesso;

// A real NF-e key: SP (35), March 2017, issuer 58.716.523/0001-19, model 55,
// series 1, number 30.
const QString kChave = QStringLiteral("35170358716523000119550010000000301000000300");
const QString kEmitente = QStringLiteral("58716523000119");
const QDateTime kEmissao(QDate(2017, 3, 14), QTime(10, 0));

// The key with a part replaced and its check digit made right again.
QString ChaveCom(int posicao, const QString& parte)
{
    QString chave = kChave.left(43);
    chave.replace(posicao - 1, parte.size(), parte);
    return chave + ne::core::DigitoChaveAcesso(chave);
}

QString Valida(const QString& chave, const QString& emitente = kEmitente, const QString& alternativo = {},
               int uf = 35, int serie = 1, double numero = 30)
{
    QString mensagem = QStringLiteral("anterior");
    ValidaChaveAcesso(chave, uf, emitente, kEmissao, 55, serie, numero, alternativo, mensagem);
    return mensagem;
}

const QString kCabecalho = QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada na Nota: \r\n");
const QString kRodape = QStringLiteral("Por Favor Corrija a Informação e Tente Novamente!");

TEST(ValidaChaveAcesso, MatchingInvoiceGivesNoMessage)
{
    EXPECT_EQ(Valida(kChave), QString());
    // A formatted CNPJ is compared by its digits.
    EXPECT_EQ(Valida(kChave, QStringLiteral("58.716.523/0001-19")), QString());
}

TEST(ValidaChaveAcesso, MalformedKeysGiveOnlyTheirLine)
{
    struct Case {
        QString chave;
        const char* mensagem;
    };
    const Case cases[] = {
        {kChave.left(43), "Chave de Acesso deve possuir 44 dígitos\r\n"},
        {kChave + u'1', "Chave de Acesso deve possuir 44 dígitos\r\n"},
        {QString(), "Chave de Acesso deve possuir 44 dígitos\r\n"},
        {kChave.left(43) + u'1', "Chave de Acesso Inválida!\r\n"},
        {QStringLiteral("3517035871652300011955001000000030100000030X"), "Chave de Acesso Inválida!\r\n"},
        {QStringLiteral("35A70358716523000119550010000000301000000300"), "Chave de Acesso Inválida!\r\n"},
        {QString(44, u' '), "Chave de Acesso Inválida!\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Valida(c.chave, QStringLiteral("00000000000000"), {}, 99, 9, 9), QString::fromUtf8(c.mensagem))
            << c.chave.toStdString();
}

TEST(ValidaChaveAcesso, WithoutIssuerOnlyTheKeyItselfIsChecked)
{
    EXPECT_EQ(Valida(kChave, QString(), {}, 43, 7, 99), QString());
}

TEST(ValidaChaveAcesso, EveryDivergenceIsListedInOrder)
{
    QString mensagem;
    ValidaChaveAcesso(kChave, 43, QStringLiteral("11111111000111"), QDateTime(QDate(2018, 4, 1), QTime()), 57, 2,
                      31, {}, mensagem);
    EXPECT_EQ(mensagem, kCabecalho +
                            QStringLiteral("   Estado inválido\r\n   Mês Inválido\r\n   Ano Inválido\r\n"
                                           "   CNPJ/CPF inválido\r\n   Modelo inválido\r\n   Série inválida\r\n"
                                           "   Número inválido\r\n") +
                            kRodape);
}

TEST(ValidaChaveAcesso, IssuerMayBeTheAlternativeDocumentOrATaxOfficeSeries)
{
    const QString outro = QStringLiteral("11111111000111");
    const QString linhaCnpj = kCabecalho + QStringLiteral("   CNPJ/CPF inválido\r\n") + kRodape;
    EXPECT_EQ(Valida(kChave, outro), linhaCnpj);
    EXPECT_EQ(Valida(kChave, outro, QStringLiteral("22222222000122")), linhaCnpj);
    EXPECT_EQ(Valida(kChave, outro, kEmitente), QString());
    // A CPF issuer: padded with zeros to the key's 14 positions.
    const QString chaveCpf = ChaveCom(7, QStringLiteral("00012345678909"));
    EXPECT_EQ(Valida(chaveCpf, QStringLiteral("12345678909")), QString());
    // Series 890 to 899 are issued by the tax office under its own CNPJ.
    for (int serie : {889, 890, 899, 900}) {
        const QString chave = ChaveCom(23, QString::number(serie));
        const bool avulsa = serie >= 890 && serie <= 899;
        EXPECT_EQ(Valida(chave, outro, {}, 35, serie), avulsa ? QString() : linhaCnpj) << serie;
    }
}

TEST(ValidaChaveAcesso, AnAlphanumericIssuerIsCheckedOverItsCharacterValues)
{
    // SP, January 2020, issuer XT.9CD.VWJ/0001-72, model 55, series 1, number 2.
    const QString chave = QStringLiteral("352001XT9CDVWJ000172550010000000021062777167");
    const QDateTime emissao(QDate(2020, 1, 10), QTime(9, 0));
    for (QChar ultimo : QStringLiteral("0123456789")) {
        QString mensagem;
        ValidaChaveAcesso(chave.left(43) + ultimo, 35, QStringLiteral("xt.9cd.vwj/0001-72"), emissao, 55, 1, 2, {},
                          mensagem);
        EXPECT_EQ(mensagem, ultimo == u'7' ? QString() : QStringLiteral("Chave de Acesso Inválida!\r\n")) << ultimo.toLatin1();
    }
    QString mensagem;
    ValidaChaveAcesso(chave, 35, QStringLiteral("XT9CDVWJ000253"), emissao, 55, 1, 2, {}, mensagem);
    EXPECT_EQ(mensagem, kCabecalho + QStringLiteral("   CNPJ/CPF inválido\r\n") + kRodape);
}

} // namespace
