// Values, parameters and names without a database.
#include "platform/data/params.h"
#include "platform/data/types.h"

#include <gtest/gtest.h>

using namespace ne::data;

TEST(Values, ConversionsFollowTheFieldType)
{
    EXPECT_FALSE(ConvertValue(QString(""), ftString).isValid());
    EXPECT_EQ(ConvertValue(QStringLiteral("12,5"), ftFloat).toDouble(), 12.5);
    EXPECT_EQ(ConvertValue(QStringLiteral("12.5"), ftFloat).toDouble(), 12.5);
    EXPECT_EQ(ConvertValue(15.0, ftString).toString(), QStringLiteral("15"));
    EXPECT_EQ(ConvertValue(QStringLiteral("05/03/2024"), ftDateTime).toDateTime(), QDate(2024, 3, 5).startOfDay());
    EXPECT_THROW(ConvertValue(QStringLiteral("abc"), ftFloat), DataError);
}

TEST(Values, RefusalNamesTheValueInReadablePortuguese)
{
    const std::pair<FieldType, const char*> cases[] = {{ftFloat, "'46002ABC' não é um valor numérico válido"},
                                                       {ftDateTime, "'46002ABC' não é um valor de data válido"}};
    for (const auto& [type, message] : cases) {
        try {
            ConvertValue(QStringLiteral("46002ABC"), type);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

TEST(Values, IdentifierCheckRefusesAnythingButNames)
{
    for (const char* good : {"CODIGO_EMPRESA", "VORNA.CONFIG_VORNA", "vorna_mat.sq_nota_entrada", "A$B#1"})
        EXPECT_NO_THROW(CheckIdentifier(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "1ABC", "A B", "X; DROP TABLE Y", "A.B.C.D", "NOME'--", "\"X\"", "A..B", "CODIGO\n",
                            "VORNA.X\n; DROP TABLE Y"})
        EXPECT_THROW(CheckIdentifier(QString::fromLatin1(bad)), DataError) << bad;
}

TEST(Values, ParamsByNameCaseInsensitiveAndCopied)
{
    Params params;
    params.CreateParam(ftFloat, QStringLiteral("Chave")).SetValue(QStringLiteral("42"));
    EXPECT_EQ(params.ParamByName(u"CHAVE").BoundValue(), QVariant(42.0));
    EXPECT_THROW(params.ParamByName(u"OUTRA"), DataError);
    Params copy = params;
    copy.ParamByName(u"chave").SetAsFloat(7);
    EXPECT_EQ(params.ParamByName(u"Chave").AsFloat(), 42.0);
    Params other;
    other.CreateParam(ftUnknown, QStringLiteral("CHAVE"));
    other.AssignValues(copy);
    EXPECT_EQ(other[0].DataType(), ftFloat);
    EXPECT_EQ(other[0].AsFloat(), 7.0);
}

TEST(Values, DecimalsFromEveryKindOfValue)
{
    const auto d = [](const char* text) { return ne::Decimal::Parse(QString::fromLatin1(text)); };
    const std::pair<QVariant, ne::Decimal> cases[] = {
        {QVariant(), d("0")},
        {QString(), d("0")},
        {0.1 + 0.2, d("0.3")},  // the double's noise past the tenth place is gone
        {12345678901.23, d("12345678901.23")},
        {QVariant(qlonglong(123456789012345678)), d("123456789012345678")},
        {QStringLiteral("1.234,56"), d("1234.56")},
        {QStringLiteral(" -0.05 "), d("-0.05")},
        {QVariant::fromValue(d("0.3")), d("0.3")},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(DecimalOfValue(value), expected) << value.toString().toStdString();
    EXPECT_THROW(DecimalOfValue(QStringLiteral("12abc")), DataError);
}

TEST(Values, ADecimalParameterKeepsItsDigitsUntilBound)
{
    Params params;
    params.CreateParam(ftUnknown, QStringLiteral("V")).SetAsDecimal(ne::Decimal::Parse(u"12345678901.23"));
    const Param& param = params.ParamByName(u"V");
    EXPECT_EQ(param.DataType(), ftBCD);
    EXPECT_EQ(param.BoundValue().value<ne::Decimal>(), ne::Decimal::Parse(u"12345678901.23"));
    EXPECT_EQ(param.AsString(), QStringLiteral("12345678901.23"));
    EXPECT_EQ(param.AsFloat(), 12345678901.23);
    EXPECT_EQ(ConvertValue(param.Value(), ftString).toString(), QStringLiteral("12345678901.23"));
}
