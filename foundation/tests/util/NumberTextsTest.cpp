/*
 * Checks the conversions between numbers and text: pattern formatting, parsing with a default, and
 * byte sizes. FormatFloat receives its separators as an argument, the dot forms always use a
 * point, and FormatByteSize follows the process locale, which is why some tests switch the locale
 * through a scoped object. A parse failure returns the given default and reports the text, to the
 * log when a core exists and in a message box when none does.
 */
#include "foundation/util/NumberTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "foundation/testing/CoreTestDouble.h"

namespace orbenta {
namespace {

// Switches the process locale for a test and back.
class TScopedLocale {
public:
    // Copies the current name before switching, because setlocale may reuse its buffer. An unknown
    // name leaves the locale unchanged and ok() false, so the caller can skip the test.
    explicit TScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~TScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

TEST(FormatFloatTest, Patterns)
{
    const TNumberSeparators en{".", ","};
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // Sections split by semicolons serve positive, negative and zero values; the negative section
    // gets the value without its sign, so -1.5 becomes "(1.5)". A missing zero section falls back
    // to the first. The double for 0.15 lies slightly below 0.15, yet it has to round to 0.2.
    // Rounding may add a digit, as when 99.96 becomes 100.0.
    const Case cases[] = {
        {"###,##0.0", 1023, "1,023.0"},
        {"###,##0.0", 1234567.25, "1,234,567.3"},  // more digits than places; half away from zero
        {"###,##0.0", 0, "0.0"},
        {"###,##0.0", -5, "-5.0"},
        {"###,##0.0", -0.04, "0.0"},                // rounds to zero: no sign
        {"0.00", 0.125, "0.13"},
        {"0.00", 0.15, "0.15"},
        {"0.0", 0.15, "0.2"},                       // on the decimal digits, not the binary value
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {"0.0#", 1.256, "1.26"},
        {"0.0#", 1.2, "1.2"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.0;(0.0);zero", -1.5, "(1.5)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"0.0;(0.0)", 0, "0.0"},
        {"\"x=\"0.0' kg'", 2, "x=2.0 kg"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.###E+0", 0.5, "5E-1"},
        {"#,##0", 999999.5, "1,000,000"},
        {"0.0", 99.96, "100.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FormatFloat(c.format, c.value, en)) << c.format << " " << c.value;
    EXPECT_EQ("1.023,0", FormatFloat("###,##0.0", 1023, TNumberSeparators{",", "."}));
}

TEST(FormatFloatTest, DotFormsIgnoreTheLocale)
{
    TScopedLocale german("de_DE.UTF-8");
    if (!german.ok()) GTEST_SKIP() << "de_DE.UTF-8 locale missing";
    // The pattern asks for grouping, but the dot form leaves it out so that the text can be parsed
    // again.
    EXPECT_EQ("1234.5", FormatFloatDot("###,##0.0", 1234.5));  // no thousands separator
    EXPECT_EQ("0.1", FloatToStrDot(0.1));
    EXPECT_EQ("1E20", FloatToStrDot(1e20));
    EXPECT_EQ("-2.5", FloatToStrDot(-2.5));
}

TEST(StrToFloatTest, DotAndCommaForms)
{
    TCoreTestDouble core;
    // The comma form reads both decimal signs, while the dot form rejects a comma, as shown below.
    EXPECT_DOUBLE_EQ(3.5, StrToFloatCommaDef("3,5", 0));
    EXPECT_DOUBLE_EQ(3.5, StrToFloatCommaDef("3.5", 0));
    EXPECT_DOUBLE_EQ(-1e3, StrToFloatDotDef(" -1E3 ", 0));
    EXPECT_TRUE(core.Logs().empty());

    EXPECT_DOUBLE_EQ(0, StrToFloatDotDef("3,5", 0));
    EXPECT_EQ((std::vector<std::string>{"Invalid number:\r\n3,5"}), core.LogsAt(3));
    // A thousands separator is not accepted either way.
    EXPECT_DOUBLE_EQ(9, StrToFloatCommaDef("1,234.5", 9));
    EXPECT_DOUBLE_EQ(9, StrToFloatDotDef("", 9));
    EXPECT_DOUBLE_EQ(9, StrToFloatDotDef("NAN", 9));
    // The log adds up over the test: "3,5", "1,234.5", the empty text and "NAN" each left one
    // entry.
    EXPECT_EQ(4u, core.LogsAt(3).size());
}

TEST(StrToFloatTest, FailureWithoutCoreShowsOneBox)
{
    TMessageBoxRecorder boxes;
    EXPECT_DOUBLE_EQ(1.5, StrToFloatDotDef("abc", 1.5));
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Invalid number:\r\nabc", boxes.Boxes()[0].Text);
}

TEST(FormatByteSizeTest, UnitsAndLocaleSeparators)
{
    struct Case {
        int64_t size;
        const char* german;
        const char* plain;  // the C locale has no thousands separator
    };
    // The unit is chosen from the exact size before rounding: 1048575 / 1024 is 1023.999, shown as
    // 1024.0KB. GB is the largest unit used here, so 5000 GB stays in GB, and a negative size
    // stays in bytes.
    const Case cases[] = {
        {0, "0,0B", "0.0B"},
        {1023, "1.023,0B", "1023.0B"},
        {1024, "1,0KB", "1.0KB"},
        {1536, "1,5KB", "1.5KB"},
        {1048575, "1.024,0KB", "1024.0KB"},  // just below a MB rounds up within the KB form
        {1048576, "1,0MB", "1.0MB"},
        {1073741824, "1,0GB", "1.0GB"},
        {5368709120, "5,0GB", "5.0GB"},
        {int64_t{5000} << 30, "5.000,0GB", "5000.0GB"},
        {-5, "-5,0B", "-5.0B"},
    };
    {
        // The inner block ends this object before the German one is created, so each restores the
        // locale it found.
        TScopedLocale plain("C");
        for (const Case& c : cases) EXPECT_EQ(c.plain, FormatByteSize(c.size)) << c.size;
    }
    TScopedLocale german("de_DE.UTF-8");
    if (!german.ok()) GTEST_SKIP() << "de_DE.UTF-8 locale missing";
    for (const Case& c : cases) EXPECT_EQ(c.german, FormatByteSize(c.size)) << c.size;
}

}  // namespace
}  // namespace orbenta
