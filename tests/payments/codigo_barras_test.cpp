#include "payments/codigo_barras.h"

#include <gtest/gtest.h>

namespace ne::payments {
namespace {

struct Boleto {
    const char* linha;
    const char* codigoBarra;
};
// Slips paid in real life, and slips due after the factor restarted on
// 2025-02-22 (their digits computed apart from this code).
const Boleto kBoletos[] = {
    {"00190500954014481606906809350314337370000000100", "00193373700000001000500940144816060680935031"},
    {"23793381286000782713695000063305975520000370000", "23799755200003700003381260007827139500006330"},
    {"34191090086357127730871444640008574210000003000", "34195742100000030001090063571277307144464000"},
    {"03399632906400000000600125201020456140000017832", "03394561400000178329632964000000000012520102"},
    {"00190000090284444500300074556176110000000015075", "00191100000000150750000002844445000007455617"},
    {"34191090086120772730871140063000416620000123456", "34194166200001234561090061207727307114006300"},
};

TEST(Boleto, TypeableLineAndBarCodeConvertBothWays)
{
    for (const Boleto& b : kBoletos) {
        SCOPED_TRACE(b.linha);
        EXPECT_EQ(LinhaDigitavelParaCodigoBarra(QString::fromLatin1(b.linha)), QString::fromLatin1(b.codigoBarra));
        EXPECT_EQ(CodigoBarraParaLinhaDigitavel(QString::fromLatin1(b.codigoBarra)), QString::fromLatin1(b.linha));
        EXPECT_FALSE(VerificaLinhaDigitavel(QString::fromLatin1(b.linha)));
        EXPECT_FALSE(VerificaCodigoBarra(QString::fromLatin1(b.codigoBarra)));
    }
}

TEST(Boleto, RefusesWrongLengthsAndWrongDigits)
{
    const QString linha = QString::fromLatin1(kBoletos[1].linha);
    const QString barra = QString::fromLatin1(kBoletos[1].codigoBarra);
    const QString linhaErrada = QStringLiteral("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
    const QString barraErrada =
        QStringLiteral("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
    // The amount typed 3.800,00 for 3.700,00: the field digits still hold,
    // only the bar code's general digit catches it.
    QString valorTrocado = linha;
    valorTrocado[42] = u'8';
    // Fields of a real Itaú slip right, its general digit not.
    const QString soCamposCertos = QStringLiteral("34191790010104351004791020150008182510000026000");
    struct Caso {
        QString codigo;
        bool ehLinha;
        std::optional<QString> mensagem;
    } casos[] = {
        {linha.left(46), true, QStringLiteral("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!")},
        {linha + u'0', true, QStringLiteral("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!")},
        {valorTrocado, true, linhaErrada},
        {soCamposCertos, true, linhaErrada},
        {QString(linha).replace(5, 1, u'9'), true, linhaErrada},
        {barra.left(43), false, QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!")},
        {barra + u'1', false, QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!")},
        {QString(barra).replace(30, 1, u'0'), false, barraErrada},
        {QString(barra).replace(30, 1, u'x'), false, barraErrada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        EXPECT_EQ(c.ehLinha ? VerificaLinhaDigitavel(c.codigo) : VerificaCodigoBarra(c.codigo), c.mensagem);
    }
    EXPECT_EQ(LinhaDigitavelParaCodigoBarra(linha.left(46)), QString());
    EXPECT_EQ(CodigoBarraParaLinhaDigitavel(barra.left(43)), QString());
}

TEST(Boleto, DueDateFactorRestartsAtThousandOn20250222)
{
    struct Caso {
        QDate data;
        int fator;
        QDate referencia;
    } casos[] = {
        {QDate(2000, 7, 3), 1000, QDate(2000, 7, 1)},
        {QDate(2018, 6, 11), 7552, QDate(2018, 5, 20)},
        {QDate(2025, 2, 21), 9999, QDate(2025, 2, 1)},
        {QDate(2025, 2, 22), 1000, QDate(2025, 2, 1)},
        {QDate(2025, 2, 23), 1001, QDate(2025, 3, 10)},
        {QDate(2026, 12, 16), 1662, QDate(2026, 12, 1)},
        {QDate(2049, 10, 13), 9999, QDate(2049, 9, 1)},
        {QDate(2049, 10, 14), 1000, QDate(2049, 10, 1)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.data.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FatorVencimento(c.data), c.fator);
        EXPECT_EQ(DataDoFatorVencimento(c.fator, c.referencia), c.data);
    }
    EXPECT_FALSE(DataDoFatorVencimento(0, QDate(2026, 1, 1)).isValid());
    EXPECT_FALSE(DataDoFatorVencimento(999, QDate(2026, 1, 1)).isValid());
}

TEST(Boleto, PartsOfTheBarCode)
{
    const auto partes = PartesDoBoleto(QString::fromLatin1(kBoletos[5].codigoBarra));
    ASSERT_TRUE(partes);
    EXPECT_EQ(partes->banco, 341);
    EXPECT_EQ(partes->moeda, u"9");
    EXPECT_EQ(partes->digitoGeral, u"4");
    EXPECT_EQ(partes->fatorVencimento, u"1662");
    EXPECT_EQ(partes->valor, Decimal::Parse(u"1234.56"));
    EXPECT_EQ(partes->campoLivre, u"1090061207727307114006300");
    EXPECT_FALSE(PartesDoBoleto(QString::fromLatin1(kBoletos[5].codigoBarra).left(43)));
}

// Collection slips of utilities and taxes: three paid in real life (energy,
// municipality, telephone; modulo 10) and two built for modulo 11 and for
// segment 6, whose due date sits elsewhere.
struct Arrecadacao {
    const char* codigoBarra;
    const char* blocos[4];
    const char* valor;
    QDate vencimento;
};
const Arrecadacao kArrecadacoes[] = {
    {"83640000001331201380008128846271108013618155",
     {"836400000011", "331201380002", "812884627116", "080136181551"}, "133.12", {}},
    {"81770000000010936599704113107970300143370831",
     {"817700000000", "010936599702", "411310797039", "001433708318"}, "1.09", {}},
    {"84670000001435900240200240500024384221010811",
     {"846700000017", "435900240209", "024050002435", "842210108119"}, "143.59", {}},
    {"85880000012345600012025031500000000000000000",
     {"858800000121", "345600012025", "503150000002", "000000000000"}, "1234.56", QDate(2025, 3, 15)},
    {"86820000009876512345678202601100000000000000",
     {"868200000098", "876512345679", "820260110006", "000000000000"}, "987.65", QDate(2026, 1, 10)},
};

TEST(Arrecadacao, DecomposesIntoFourBlocksAmountAndDueDate)
{
    for (const Arrecadacao& a : kArrecadacoes) {
        SCOPED_TRACE(a.codigoBarra);
        const DecomposicaoFEBRABAN d = DecompoeCodBarFEBRABAN(QString::fromLatin1(a.codigoBarra));
        ASSERT_TRUE(d.codigo) << d.recusa.toStdString();
        EXPECT_EQ(d.codigo->linhaDigitavelBloco1, QString::fromLatin1(a.blocos[0]));
        EXPECT_EQ(d.codigo->linhaDigitavelBloco2, QString::fromLatin1(a.blocos[1]));
        EXPECT_EQ(d.codigo->linhaDigitavelBloco3, QString::fromLatin1(a.blocos[2]));
        EXPECT_EQ(d.codigo->linhaDigitavelBloco4, QString::fromLatin1(a.blocos[3]));
        EXPECT_EQ(d.codigo->valor, Decimal::Parse(QString::fromLatin1(a.valor)));
        EXPECT_EQ(d.codigo->dataVencimento, a.vencimento);
        EXPECT_EQ(LinhaArrecadacaoParaCodigoBarra(d.codigo->LinhaDigitavel()), QString::fromLatin1(a.codigoBarra));
        for (const char* bloco : a.blocos)
            EXPECT_FALSE(VerificaBlocoArrecadacao(QString::fromLatin1(bloco), QString::fromLatin1(a.blocos[0])));
    }
}

TEST(Arrecadacao, RefusalsAndDueDateBeforeEmission)
{
    const QString codigo = QString::fromLatin1(kArrecadacoes[3].codigoBarra);
    const QString quantidade = QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
    const QString digito = QStringLiteral("Atenção! Dígito Verificador não confere!");
    EXPECT_EQ(DecompoeCodBarFEBRABAN(codigo.left(43)).recusa, quantidade);
    EXPECT_EQ(DecompoeCodBarFEBRABAN(codigo + u'0').recusa, quantidade);
    EXPECT_EQ(DecompoeCodBarFEBRABAN(QString(codigo).replace(10, 1, u'9')).recusa, digito);
    // A due date before the payable was issued is no due date; on the day it is.
    EXPECT_FALSE(DecompoeCodBarFEBRABAN(codigo, QDate(2025, 3, 16)).codigo->dataVencimento.isValid());
    EXPECT_EQ(DecompoeCodBarFEBRABAN(codigo, QDate(2025, 3, 15)).codigo->dataVencimento, QDate(2025, 3, 15));

    const QString bloco1 = QString::fromLatin1(kArrecadacoes[3].blocos[0]);
    EXPECT_EQ(VerificaBlocoArrecadacao(bloco1.left(11), bloco1),
              QStringLiteral("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique."));
    EXPECT_EQ(VerificaBlocoArrecadacao(QString::fromLatin1(kArrecadacoes[3].blocos[1]), bloco1.left(5)),
              QStringLiteral("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique."));
    EXPECT_EQ(VerificaBlocoArrecadacao(QStringLiteral("345600012024"), bloco1),
              QStringLiteral("Atenção! Dígito Verificardo não confere!"));
}

} // namespace
} // namespace ne::payments
