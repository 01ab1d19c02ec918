// One date and time as the cloud services write it in ISO 8601 ("2023-05-01T10:20:30.5Z"),
// held as separate fields. The shift between local time and UTC follows the zone rules of the
// process's time zone (TZ), daylight saving included, for the day in question.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TIso8601DateTime {
public:
    void Clear() { *this = TIso8601DateTime(); }
    // Reads "yyyy-mm-dd", "yyyy-mm-ddThh:nn:ss[.fff][Z]" or "Thh:nn:ss"; an empty text clears.
    // A wrong number of date or time pieces (a numeric zone offset among them) raises
    // EConvertError "Error parsing date time string"; a piece that is not a decimal integer
    // raises EConvertError too. The fields are not range-checked here (EncodeValue does).
    void Parse(std::string_view Text);
    void SetDateTime(TDateTime Value, bool Utc);
    // The fields as a date-time value, without the milliseconds; a value without a date
    // (year, month and day 0) is its time alone. EConvertError for fields out of range.
    TDateTime EncodeValue() const;
    // Local time (shifted from UTC when IsUtc).
    TDateTime ToDateTime() const;
    // UTC (shifted from local time unless IsUtc). A local time that a clock change skips or
    // repeats is taken as the zone rules resolve it.
    TDateTime ToUtcDateTime() const;
    // "yyyy-mm-ddThh:nn:ss.000Z" of ToUtcDateTime; the date part only when the date is set, the
    // time part only when hour, minute or second is not zero.
    std::string ToIso8601() const;

    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t Millisecond = 0;
    bool IsUtc = false;

private:
    bool HasDate() const { return Year != 0 || Month != 0 || Day != 0; }
};

}  // namespace orbenta
