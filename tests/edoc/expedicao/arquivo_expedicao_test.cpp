// The expedition file as the customer's system reads it: each format's
// separators and trimming, the value rules of numbers, times, texts, dates
// and masks, the CSV and JSON forms, windows-1252 and CR LF.
#include "edoc/expedicao/arquivo_expedicao.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace ne::edoc::expedicao {
namespace {

CampoLayout Texto(const char* descricao, const char* formato)
{
    return {QStringLiteral("C"), QString::fromUtf8(descricao), QString::fromUtf8(formato), false};
}

CampoLayout Numero(const char* descricao, const char* formato)
{
    return {QStringLiteral("C"), QString::fromUtf8(descricao), QString::fromUtf8(formato), true};
}

QString Arquivo(const std::vector<CampoLayout>& campos, const std::vector<std::vector<QVariant>>& linhas,
                const char* formato)
{
    return QString::fromLatin1(GerarArquivoLayout({campos, linhas}, QString::fromLatin1(formato)));
}

TEST(ArquivoExpedicao, ValueRules)
{
    const struct {
        const char* nome;
        QString obtido;
        QString esperado;
    } casos[] = {
        {"N: nines drop leading zeros, the comma mask shows a comma", FormatarNumeroMascara("99999,99", 1234.5),
         "1234,5"},
        {"N: zeros keep their places", FormatarNumeroMascara("00000.00", 12.345), "00012.35"},
        {"N: exact decimals, half up", FormatarNumeroMascara("999.999", 0.0005), ".001"},
        {"N: an integer mask rounds", FormatarNumeroMascara("9999", 12.5), "13"},
        {"N: zero is written", FormatarNumeroMascara("999", 0), "0"},
        {"N: negative", FormatarNumeroMascara("9999,99", -3.1), "-3,1"},
        {"N: too many digits", FormatarNumeroMascara("99", 12345), "###"},
        {"N: a number read from text", FormatarNumeroMascara("999.99", QStringLiteral("7,25")), "7.25"},
        {"H: time of a date-time", FormatarHoraMascara(QDateTime(QDate(2026, 12, 19), QTime(14, 5, 9)), "HH24:MI:SS"),
         "14:05:09"},
        {"H: date elements, comma read as point", FormatarHoraMascara(QStringLiteral("19/12/2026 08:30:00"), "DD,MM,YYYY"),
         "19.12.2026"},
        {"X: padded to the mask", CompletarComEspacos("XXXXXXXXXX", QStringLiteral("abc")), "abc       "},
        {"X: cut to the mask", CompletarComEspacos("XXX", QStringLiteral("abcdef")), "abc"},
        {"X: null is blanks", CompletarComEspacos("XXXX", QVariant()), "    "},
        {"K: CNPJ mask", AplicarMascaraEdicao("99.999.999/9999-99", "12345678000195"), "12.345.678/0001-95"},
        {"K: text already formatted keeps its literals", AplicarMascaraEdicao("99.999-999", "12.345-678"), "12.345-678"},
        {"K: short text leaves blanks", AplicarMascaraEdicao("9999-9999", "123"), "123 -    "},
        {"D: yyyymmdd", FormatarComoData("05/03/2026", "yyyymmdd"), "20260305"},
        {"D: minutes after hours", FormatarComoData("05/03/2026 14:07:00", "dd/mm/yy hh:mm"), "05/03/26 14:07"},
        {"D: not a date", FormatarComoData("12.5", "yyyymmdd"), ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.obtido, c.esperado) << c.nome;
}

TEST(ArquivoExpedicao, FormatsWriteTheirSeparatorsAndRules)
{
    const std::vector<CampoLayout> campos = {
        Texto("Data Emissao", "yyyymmdd"),  Texto("Produto", "XXXXXXXXXX"), Numero("Quantidade", "99999"),
        Texto("Texto Fixo Loja", "LJ;01|A"), Texto("Peso Liquido", "XXXXX"),  Texto("Zeros Reserva", "0000"),
        Texto("Hora Saida", "HH24MI"),
    };
    const std::vector<std::vector<QVariant>> linhas = {
        {QDate(2026, 3, 5), QStringLiteral("CARNE"), QVariant(), QVariant(), QStringLiteral("12,5"), QVariant(),
         QStringLiteral("05/03/2026 14:07:00")},
        {QDate(2026, 3, 6), QStringLiteral("COSTELA BOVINA"), 40.0, QVariant(), QStringLiteral("3"), QVariant(),
         QStringLiteral("06/03/2026 06:00:00")},
    };
    const struct {
        const char* formato;
        QString esperado;
    } casos[] = {
        // Fixed width: padded, cut, one blank for a null number of nines, the
        // zeros field as a number of its own mask.
        {"F", "20260305CARNE      LJ;01|A12,5 00001407\r\n"
              "20260306COSTELA BO40LJ;01|A3    00000600\r\n"},
        {"P", "20260305;CARNE;;LJ 01|A;12.5;0000;1407\r\n"
              "20260306;COSTELA BOVINA;40;LJ 01|A;3;0000;0600\r\n"},
        {"I", "20260305|CARNE||LJ;01 A|12.5|0000|1407\r\n"
              "20260306|COSTELA BOVINA|40|LJ;01 A|3|0000|0600\r\n"},
        {"T", "20260305,CARNE,,LJ;01|A,12.5,0000,1407\r\n"
              "20260306,COSTELA BOVINA,40,LJ;01|A,3,0000,0600\r\n"},
        {"E", "Data Emissao;Produto;Quantidade;Texto Fixo Loja;Peso Liquido;Zeros Reserva;Hora Saida\r\n"
              "20260305;CARNE;;\"LJ;01|A\";12,5;0000;1407\r\n"
              "20260306;COSTELA BO;40;\"LJ;01|A\";3;0000;0600\r\n"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Arquivo(campos, linhas, c.formato), c.esperado) << c.formato;
    EXPECT_TRUE(Arquivo(campos, linhas, "X").isEmpty());
    EXPECT_TRUE(Arquivo(campos, {}, "P").isEmpty());
}

TEST(ArquivoExpedicao, JsonKeepsExactNumbersAndTheLayoutOrder)
{
    const std::vector<CampoLayout> campos = {Texto("Produto", "X"), Numero("Valor", "999.99"),
                                             Texto("Data Entrega", "yyyy-mm-dd"), Texto("Texto Fixo Origem", "SC")};
    EXPECT_EQ(Arquivo(campos,
                      {{QStringLiteral("PICANHA \"A\""), 0.1, QDate(2026, 1, 2), QVariant()},
                       {QStringLiteral("FRALDINHA"), QVariant(), QVariant(), QVariant()}},
                      "J"),
              QStringLiteral("[{\"Produto\":\"PICANHA \\\"A\\\"\",\"Valor\":0.1,\"Data Entrega\":\"2026-01-02\","
                             "\"Texto Fixo Origem\":\"SC\"},{\"Produto\":\"FRALDINHA\",\"Valor\":null,"
                             "\"Data Entrega\":\"\",\"Texto Fixo Origem\":\"SC\"}]\r\n"));
}

TEST(ArquivoExpedicao, TextIsWindows1252AndABadMaskNamesItsField)
{
    const QByteArray arquivo =
        GerarArquivoLayout({{Texto("Descrição", "XXXXXXXX")}, {{QStringLiteral("AÇÚCAR €")}}}, QStringLiteral("P"));
    EXPECT_EQ(arquivo, QByteArray("A\xC7\xDA" "CAR \x80\r\n"));
    try {
        GerarArquivoLayout({{Texto("Produto", "X"), Numero("Peso", "99.99.9")}, {{QStringLiteral("A"), 1.0}}},
                           QStringLiteral("F"));
        FAIL() << "a mask with two decimal points must fail";
    } catch (const EFormatoCampo& e) {
        EXPECT_EQ(e.Campo(), QStringLiteral("2 - Peso"));
    }
}

} // namespace
} // namespace ne::edoc::expedicao
