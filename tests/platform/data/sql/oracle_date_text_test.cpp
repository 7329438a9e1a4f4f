// TO_DATE as the SQLite functions read it: the masks the module's statements
// use, and the texts Oracle refuses.
#include "platform/data/sql/oracle_format.h"
#include "platform/util/tdatetime.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using ne::data::sql::ParseDate;

// Feeds pairs of text and mask to ParseDate and compares the day number it returns, or the absence
// of one when the text must be refused. The first test goes through separators, short years, month
// names, 12-hour times and misfits, and the second covers parts the mask does not mention. No
// database is involved; the date helpers of the program supply the expected values.
TEST(OracleDateText, ReadsEachMaskElementAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char* text;
        const char* mask;
        std::optional<double> day;
    };
    auto at = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
        return std::optional<double>(ne::EncodeDateTime(y, m, d, h, mi, s));
    };
    // Separators need not agree with the mask, and a two-digit year is completed even under YYYY.
    // Month names are Portuguese and read in any case. On the 12-hour clock 01:30 PM is 13:30 and
    // 12:10 AM is 00:10, and AM in the mask also accepts PM in the text.
    const Case cases[] = {
        {"05/03/2024", "DD/MM/YYYY", at(2024, 3, 5)},
        {"05-03-2024 13:45:07", "DD/MM/YYYY HH24:MI:SS", at(2024, 3, 5, 13, 45, 7)},
        {"05/03/49", "DD/MM/YY", at(2049, 3, 5)},
        {"05/03/50", "DD/MM/RR", at(1950, 3, 5)},
        {"05/03/24", "DD/MM/YYYY", at(2024, 3, 5)},
        {"05 mar 2024", "DD MON YYYY", at(2024, 3, 5)},
        {"05 FEVEREIRO 2024", "FMDD MONTH YYYY", at(2024, 2, 5)},
        {"05/03/2024 01:30 PM", "DD/MM/YYYY HH:MI AM", at(2024, 3, 5, 13, 30)},
        {"05/03/2024 12:10 AM", "DD/MM/YYYY HH12:MI PM", at(2024, 3, 5, 0, 10)},
        {"05/03/2024", "DD/MM/YYYY HH24:MI", at(2024, 3, 5)},  // a text shorter than its mask
        {"31/02/2024", "DD/MM/YYYY", std::nullopt},
        {"05/03/2024 10", "DD/MM/YYYY", std::nullopt},          // text left over
        {"xx/03/2024", "DD/MM/YYYY", std::nullopt},
        {"05 abc 2024", "DD MON YYYY", std::nullopt},
        {"05/03/2024 10", "DD/MM/YYYY WW", std::nullopt},       // a mask element not read
    };
    for (const Case& c : cases) {
        const std::optional<double> read = ParseDate(QString::fromUtf8(c.text), QString::fromUtf8(c.mask));
        // A mismatch ends the test here, so below a value that was read always has an expected one
        // to compare with.
        ASSERT_EQ(read.has_value(), c.day.has_value()) << c.text << " / " << c.mask;
        if (read)
            EXPECT_DOUBLE_EQ(*read, *c.day) << c.text << " / " << c.mask;
    }
}

TEST(OracleDateText, AMissingYearOrMonthIsTodays)
{
    const ne::DateParts today = ne::DecodeDateTime(ne::Date());
    // The mask gives only the day, so year and month have to be filled from the current date.
    const std::optional<double> read = ParseDate(u"17", u"DD");
    ASSERT_TRUE(read);
    const ne::DateParts p = ne::DecodeDateTime(*read);
    EXPECT_EQ(p.year, today.year);
    EXPECT_EQ(p.month, today.month);
    EXPECT_EQ(p.day, 17);
}

} // namespace
