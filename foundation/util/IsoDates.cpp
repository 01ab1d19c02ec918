/*
 * Parses ISO-style date texts and writes them back. Parsing is one left-to-right scan: ReadNumber
 * moves a shared index past the digits it accepts, and the separator test that follows moves it
 * on, so the order of the statements is the grammar. Malformed text and impossible dates both come
 * back as 0, which the writers turn into an empty text, so 0 means "no date" in both directions.
 */
#include "foundation/util/IsoDates.h"

#include <cmath>
#include <optional>

#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Reads an unsigned number of 1 to maxDigits digits at s[i]; the number of digits in `digits`.
std::optional<int> ReadNumber(std::string_view s, size_t& i, size_t maxDigits, size_t& digits)
{
    const size_t start = i;
    int value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < maxDigits) value = value * 10 + (s[i++] - '0');
    digits = i - start;
    if (digits == 0) return std::nullopt;
    return value;
}

std::optional<int> ReadNumber(std::string_view s, size_t& i, size_t maxDigits)
{
    size_t digits = 0;
    return ReadNumber(s, i, maxDigits, digits);
}

// The runtime's two-digit year rule: the window starts `window` years before the current year.
int ExpandYear(int year, int window)
{
    uint16_t currentYear = 0, month = 0, day = 0;
    DecodeDate(Date(), currentYear, month, day);
    const int start = currentYear - window;
    // With current year 2025 and window 50, start is 1975: 80 becomes 1980 and stays, while 30
    // becomes 1930, lies before start and moves to 2030.
    year += start / 100 * 100;
    if (year < start) year += 100;
    return year;
}

}  // namespace

TDateTime IsoStrToDateTime(std::string_view Text, bool Window100)
{
    const std::string trimmed = Trim(Text);
    // The view points into trimmed, which must therefore live as long as the scan.
    const std::string_view s = trimmed;
    size_t i = 0, yearDigits = 0;
    const auto year = ReadNumber(s, i, 4, yearDigits);
    if (!year || i >= s.size() || s[i++] != '-') return 0;
    const auto month = ReadNumber(s, i, 2);
    if (!month || i >= s.size() || s[i++] != '-') return 0;
    const auto day = ReadNumber(s, i, 2);
    if (!day) return 0;
    int y = *year;
    // The count of digits decides, not the value: "25" is expanded, "0025" stays year 25.
    if (yearDigits <= 2) y = ExpandYear(y, Window100 ? 100 : 50);

    int hour = 0, minute = 0, second = 0, msec = 0;
    if (i < s.size()) {
        if (s[i] != ' ') return 0;
        while (i < s.size() && s[i] == ' ') ++i;
        const auto h = ReadNumber(s, i, 2);
        if (!h || i >= s.size() || s[i++] != ':') return 0;
        const auto n = ReadNumber(s, i, 2);
        if (!n) return 0;
        hour = *h;
        minute = *n;
        if (i < s.size() && s[i] == ':') {
            ++i;
            const auto sec = ReadNumber(s, i, 2);
            if (!sec) return 0;
            second = *sec;
            if (i < s.size() && s[i] == '.') {
                ++i;
                size_t digits = 0;
                const auto ms = ReadNumber(s, i, 3, digits);
                if (!ms) return 0;
                // Scales by the digits read, so ".5" is 500 ms and ".05" is 50 ms.
                msec = *ms * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
            }
        }
        // Rejects leftovers, such as the fourth digit of ".1234".
        if (i != s.size()) return 0;
    }
    TDateTime result = 0;
    if (y < 1 || y > 9999 ||
        !TryEncodeDateTime(static_cast<uint16_t>(y), static_cast<uint16_t>(*month), static_cast<uint16_t>(*day),
                           static_cast<uint16_t>(hour), static_cast<uint16_t>(minute), static_cast<uint16_t>(second),
                           static_cast<uint16_t>(msec), result))
        return 0;
    return result;
}

std::string DateTimeToIsoStr(TDateTime Value)
{
    if (Value == 0) return {};
    if (TimeOf(Value) != 0) return FormatDateTime("yyyy-mm-dd hh:nn:ss", Value);
    return FormatDateTime("yyyy-mm-dd", Value);
}

std::string DateToIsoStr(TDateTime Value)
{
    return DateTimeToIsoStr(DateOf(Value));
}

}  // namespace orbenta
