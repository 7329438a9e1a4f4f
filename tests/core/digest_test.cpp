#include "core/string_utils.h"

#include <gtest/gtest.h>

namespace ne::core {
namespace {

TEST(SHA1, PublishedVectors)
{
    EXPECT_EQ(SHA1Hexadecimal(GeraSHA1(u"abc")), u"a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(SHA1Hexadecimal(GeraSHA1(u"")), u"da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(GeraSHA1(u"abc").size(), 20);
    EXPECT_EQ(SHA1Hexadecimal(QByteArray::fromHex("00ff10")), u"00ff10");
}

TEST(CodificaBase64, FixedVectorsOfTheSystemAlphabet)
{
    EXPECT_EQ(CodificaBase64(u"abc"), u"OM9Z");
    EXPECT_EQ(CodificaBase64(u"Ma"), u"JM4");
    EXPECT_EQ(CodificaBase64(u"M"), u"JG");
    EXPECT_EQ(CodificaBase64(u""), u"");
    // The responsible-technician hash: the hex text of a SHA-1 digest.
    const QString hex = SHA1Hexadecimal(GeraSHA1(u"abc"));
    EXPECT_EQ(CodificaBase64(hex), u"OJavEJDbCpOqDp0sE34sOM9XCsKoDJSnDpWrC6CoDcCvOsGmP3WvP0");
}

TEST(CodificaBase64, LengthIsCeilingOfEightBitsPerSixAndNoPadding)
{
    EXPECT_EQ(CodificaBase64(QString(40, u'x')).size(), 54);
    EXPECT_EQ(CodificaBase64(QString(20, u'x')).size(), 27);
    EXPECT_FALSE(CodificaBase64(u"ab").contains(u'='));
}

// The encoding is Base64 with another alphabet: mapped back to the standard
// alphabet it decodes to the text it came from.
TEST(CodificaBase64, RoundTripThroughTheStandardAlphabet)
{
    const QByteArray standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const QByteArray system(AlfabetoBase64);
    ASSERT_EQ(system.size(), 64);
    for (const QString& text : {u"a"_qs, u"ab"_qs, u"abc"_qs, u"CT-e 4.00 hashCSRT \x7f"_qs, QString(57, u'z')}) {
        SCOPED_TRACE(text.toStdString());
        QByteArray mapped;
        for (QChar c : CodificaBase64(text)) {
            const qsizetype index = system.indexOf(static_cast<char>(c.unicode()));
            ASSERT_GE(index, 0);
            mapped += standard[index];
        }
        EXPECT_EQ(QByteArray::fromBase64(mapped), text.toLatin1());
    }
}

} // namespace
} // namespace ne::core
