/*
 * Checks reading and writing of ISO date texts while the process runs under a German locale, where
 * dates and decimals look different, so any dependence on the locale would show. A text that
 * cannot be read gives 0, the same value as the day 1899-12-30. Expected values come from
 * EncodeDate and EncodeDateTime, and the two-digit year tests are computed from today's date so
 * that they hold in any year.
 */
#include "foundation/util/IsoDates.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace orbenta {
namespace {

// Expects 0 to 99 and keeps the leading zero: 7 gives "07". A larger value would put a character
// that is no digit in front.
std::string Format2(int value)
{
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

class IsoDatesTest : public ::testing::Test {
protected:
    // The texts must not follow the process locale.
    void SetUp() override
    {
        // The text is copied because a later setlocale call may overwrite the one returned. It has
        // to be stored before the skip below, since TearDown runs for skipped tests as well and
        // restores from it.
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale missing";
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

TEST_F(IsoDatesTest, ParsesDatesAndTimes)
{
    struct Case {
        const char* text;
        TDateTime expected;
    };
    // One-digit months and days, outer blanks and missing seconds are accepted, but a time needs
    // at least hours and minutes. Anything after the date or time that does not fit rejects the
    // whole text.
    const Case cases[] = {
        {"2024-02-29", EncodeDate(2024, 2, 29)},
        {"2024-2-9", EncodeDate(2024, 2, 9)},
        {"  2024-02-29 13:05:09 ", EncodeDateTime(2024, 2, 29, 13, 5, 9, 0)},
        {"2024-02-29 13:05", EncodeDateTime(2024, 2, 29, 13, 5, 0, 0)},
        {"2024-02-29 13:05:09.250", EncodeDateTime(2024, 2, 29, 13, 5, 9, 250)},
        {"1899-12-30", 0},
        {"2023-02-29", 0},     // no such day
        {"2024-13-01", 0},
        {"2024-02-29 24:00:00", 0},
        {"29.02.2024", 0},     // the locale's own form is not read
        {"2024/02/29", 0},
        {"2024-02-29x", 0},
        {"2024-02-29 13", 0},
        {"", 0},
        {"garbage", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.expected, IsoStrToDateTime(c.text, false)) << c.text;
}

TEST_F(IsoDatesTest, TwoDigitYearsUseTheCenturyWindow)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    auto yearOf = [](TDateTime value) {
        uint16_t y = 0, m = 0, d = 0;
        DecodeDate(value, y, m, d);
        return static_cast<int>(y);
    };
    // Window 50: from 50 years ago to 49 years ahead.
    const int ahead = (year + 49) % 100, behind = (year - 50) % 100;
    // In 2024, for example, "73" is read as 2073 and "74" as 1974.
    EXPECT_EQ(year + 49, yearOf(IsoStrToDateTime(Format2(ahead) + "-01-01", false)));
    EXPECT_EQ(year - 50, yearOf(IsoStrToDateTime(Format2(behind) + "-01-01", false)));
    // Window 100: the hundred years before this one.
    EXPECT_EQ(year - 1, yearOf(IsoStrToDateTime(Format2((year - 1) % 100) + "-01-01", true)));
    // The current year's own digits tell the windows apart: in 2024, "24" means 1924 with true and
    // 2024 with false.
    EXPECT_EQ(year - 100, yearOf(IsoStrToDateTime(Format2(year % 100) + "-01-01", true)));
    EXPECT_EQ(year, yearOf(IsoStrToDateTime(Format2(year % 100) + "-01-01", false)));
    // Four digits are taken as they are.
    EXPECT_EQ(24, yearOf(IsoStrToDateTime("0024-01-01", false)));
}

TEST_F(IsoDatesTest, WritesIsoTexts)
{
    EXPECT_EQ("", DateTimeToIsoStr(0));
    EXPECT_EQ("2024-02-29", DateTimeToIsoStr(EncodeDate(2024, 2, 29)));
    EXPECT_EQ("2024-02-29 13:05:09", DateTimeToIsoStr(EncodeDateTime(2024, 2, 29, 13, 5, 9, 0)));
    // Only exactly 0 is written as an empty text; a time on day 0 still gets its date.
    EXPECT_EQ("1899-12-30 12:00:00", DateTimeToIsoStr(0.5));
    // For negative values the whole part counts days back and the fraction still counts forward:
    // one day before 1899-12-30, plus a quarter of a day.
    EXPECT_EQ("1899-12-29 06:00:00", DateTimeToIsoStr(-1.25));
    EXPECT_EQ("2024-02-29", DateToIsoStr(EncodeDateTime(2024, 2, 29, 13, 5, 9, 0)));
    // The time is dropped first, which leaves day 0 and so an empty text.
    EXPECT_EQ("", DateToIsoStr(0.75));
    // Round trip.
    const TDateTime value = EncodeDateTime(1999, 12, 31, 23, 59, 58, 0);
    EXPECT_DOUBLE_EQ(value, IsoStrToDateTime(DateTimeToIsoStr(value), false));
}

}  // namespace
}  // namespace orbenta
