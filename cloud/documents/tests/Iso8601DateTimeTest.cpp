// ISO 8601 texts of the cloud services: the parse table and the shift between local time and UTC
// by the zone rules, on both sides of the daylight-saving changes of a European zone.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "cloud/documents/Iso8601DateTime.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// Runs the test in Europe/Berlin (CET +1, CEST +2 from the last Sunday of March to the last
// Sunday of October) and puts the process's zone back afterwards.
class IsoZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = getenv("TZ")) saved_ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::string IsoFields(const TIso8601DateTime& V)
{
    char text[80];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u%s", V.Year, V.Month, V.Day, V.Hour, V.Minute,
             V.Second, V.Millisecond, V.IsUtc ? " UTC" : "");
    return text;
}

TEST(Iso8601DateTime, ParseTable)
{
    struct Case {
        const char* Text;
        const char* Fields;  // or the error message
        bool Fails;
    } cases[] = {
        {"2023-05-01T10:20:30.5Z", "2023-05-01 10:20:30.005 UTC", false},
        {"2023-05-01T10:20:30.500Z", "2023-05-01 10:20:30.500 UTC", false},
        {"2023-05-01T10:20:30", "2023-05-01 10:20:30.000", false},
        {"2023-05-01", "2023-05-01 00:00:00.000", false},
        {"2023- 5- 1", "2023-05-01 00:00:00.000", false},
        {"2023--05-01", "2023-05-01 00:00:00.000", false},
        {"T08:09:10Z", "0000-00-00 08:09:10.000 UTC", false},
        {"", "0000-00-00 00:00:00.000", false},
        {"2023-05-01T10:20", "Error parsing date time string", true},
        {"2023-05-01T10:20:30+02:00", "Error parsing date time string", true},
        {"2023-05", "Error parsing date time string", true},
        {"2023-05-01-02", "Error parsing date time string", true},
        {"2023-05-0xT10:20:30", "'0x' is not a valid integer value", true},
        {"2023-05-01T10:20:30+0200", "'30+0200' is not a valid integer value", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TIso8601DateTime value;
        value.Year = 1999;
        try {
            value.Parse(c.Text);
            EXPECT_FALSE(c.Fails);
            EXPECT_EQ(IsoFields(value), c.Fields);
        } catch (const EConvertError& e) {
            EXPECT_TRUE(c.Fails);
            EXPECT_EQ(e.Message, c.Fields);
        }
    }
}

TEST_F(IsoZoneTest, FormatTableAcrossDaylightSavingChanges)
{
    struct Case {
        const char* Local;  // a local time (IsUtc false) or, ending in Z, a UTC one
        const char* Text;
    } cases[] = {
        {"2023-01-15T12:00:00", "2023-01-15T11:00:00.000Z"},
        {"2023-07-01T12:00:00", "2023-07-01T10:00:00.000Z"},
        // the last winter hour before the change and the first summer hour after it
        {"2023-03-26T01:30:00", "2023-03-26T00:30:00.000Z"},
        {"2023-03-26T03:30:00", "2023-03-26T01:30:00.000Z"},
        // local midnight in summer lies on the day before in UTC
        {"2023-07-01", "2023-06-30T22:00:00.000Z"},
        {"2023-10-29T04:00:00", "2023-10-29T03:00:00.000Z"},
        {"2023-05-01T10:20:30.5Z", "2023-05-01T10:20:30.000Z"},
        {"2023-05-01T00:00:00Z", "2023-05-01"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Local);
        TIso8601DateTime value;
        value.Parse(c.Local);
        EXPECT_EQ(value.ToIso8601(), c.Text);
    }
}

TEST_F(IsoZoneTest, UtcToLocalFollowsTheRulesOfTheDay)
{
    struct Case {
        const char* Utc;
        const char* Local;
    } cases[] = {
        {"2023-01-15T11:00:00Z", "2023-01-15 12:00:00"},
        {"2023-07-01T10:00:00Z", "2023-07-01 12:00:00"},
        {"2023-03-26T01:00:00Z", "2023-03-26 03:00:00"},
        // the hour that the autumn change repeats: once in summer time, once in winter time
        {"2023-10-29T00:30:00Z", "2023-10-29 02:30:00"},
        {"2023-10-29T01:30:00Z", "2023-10-29 02:30:00"},
        {"2023-10-29T02:30:00Z", "2023-10-29 03:30:00"},
        {"2023-12-31T23:30:00Z", "2024-01-01 00:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Utc);
        TIso8601DateTime value;
        value.Parse(c.Utc);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", value.ToDateTime()), c.Local);
        // A local value is not shifted again.
        value.IsUtc = false;
        EXPECT_EQ(value.ToDateTime(), value.EncodeValue());
    }
}

TEST_F(IsoZoneTest, SetDateTimeKeepsMillisecondsButFormatsWithout)
{
    TIso8601DateTime value;
    value.SetDateTime(EncodeDateTime(2023, 5, 1, 10, 20, 30, 250), true);
    EXPECT_EQ(IsoFields(value), "2023-05-01 10:20:30.250 UTC");
    EXPECT_EQ(value.ToIso8601(), "2023-05-01T10:20:30.000Z");
    EXPECT_EQ(value.EncodeValue(), EncodeDateTime(2023, 5, 1, 10, 20, 30, 0));

    value.SetDateTime(EncodeDateTime(2023, 8, 1, 9, 0, 0, 0), false);
    EXPECT_FALSE(value.IsUtc);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", value.ToUtcDateTime()), "2023-08-01 07:00:00");
}

TEST(Iso8601DateTime, FieldsOutOfRangeFailOnEncoding)
{
    TIso8601DateTime value;
    value.Parse("2023-13-01T10:00:00Z");
    EXPECT_THROW(value.EncodeValue(), EConvertError);
    value.Parse("2023-05-01T25:00:00Z");
    EXPECT_THROW(value.ToIso8601(), EConvertError);
}

}  // namespace
}  // namespace orbenta
