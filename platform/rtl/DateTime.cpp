#include "platform/rtl/DateTime.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {
namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Days from 1970-01-01 back to 1899-12-30, the TDateTime epoch.
constexpr int64_t EpochOffset = 25569;
// Valid day numbers (days since 1899-12-30): 0001-01-01 .. 9999-12-31.
constexpr int64_t MinDay = -693593;
constexpr int64_t MaxDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// The value as whole days since 1899-12-30 and milliseconds of the day, rounded to the nearest
// millisecond the way stored values have always been read. False outside the valid range.
bool ToTimeStamp(TDateTime value, int64_t& days, int64_t& msecs)
{
    // A first coarse check keeps the multiplication below far from the 64-bit limit.
    if (!std::isfinite(value) || value < MinDay - 2.0 || value > MaxDay + 2.0) {
        return false;
    }
    const auto stamp =
        static_cast<int64_t>(std::nearbyint(value * static_cast<double>(MSecsPerDay)));
    days = stamp / MSecsPerDay;
    msecs = std::llabs(stamp) % MSecsPerDay;
    return days >= MinDay && days <= MaxDay;
}

TDateTime FromDaysAndMSecs(int64_t days, int64_t msecs)
{
    const double time = static_cast<double>(msecs) / static_cast<double>(MSecsPerDay);
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

// A monotonic count of days (1899-12-29 06:00 is -0.75) and back; the stored form keeps the
// time of day positive before the epoch, so arithmetic on times goes through this one.
double ToLinear(TDateTime value)
{
    double integral = 0;
    const double fraction = std::modf(value, &integral);
    return integral + std::fabs(fraction);
}

TDateTime FromLinear(double linear)
{
    const double day = std::floor(linear);
    const double time = linear - day;
    return day >= 0 ? linear : day - time;
}

[[noreturn]] void ThrowDateEncode()
{
    throw EConvertError("Invalid argument to date encode");
}

}  // namespace

const TFormatSettings& DefaultFormatSettings()
{
    static const TFormatSettings settings;
    return settings;
}

namespace {

std::mutex& ProgramFormatMutex()
{
    static std::mutex mutex;
    return mutex;
}

TFormatSettings& ProgramFormat()
{
    static TFormatSettings settings;
    return settings;
}

}  // namespace

TFormatSettings ProgramFormatSettings()
{
    std::lock_guard lock(ProgramFormatMutex());
    return ProgramFormat();
}

void SetProgramFormatSettings(const TFormatSettings& Settings)
{
    std::lock_guard lock(ProgramFormatMutex());
    ProgramFormat() = Settings;
}

bool IsLeapYear(uint16_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint16_t DaysInAMonth(uint16_t year, uint16_t month)
{
    static constexpr uint16_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& result)
{
    if (year < 1 || year > 9999 || day < 1 || day > DaysInAMonth(year, month)) {
        return false;
    }
    result = static_cast<double>(DaysFromCivil(year, month, day) + EpochOffset);
    return true;
}

bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& result)
{
    if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) {
        return false;
    }
    const int64_t ms = ((int64_t{hour} * 60 + min) * 60 + sec) * 1000 + msec;
    result = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) {
        ThrowDateEncode();
    }
    return result;
}

TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, min, sec, msec, result)) {
        throw EConvertError("Invalid argument to time encode");
    }
    return result;
}

bool TryEncodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t min,
                       uint16_t sec, uint16_t msec, TDateTime& result)
{
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time)) {
        return false;
    }
    result = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime EncodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                         uint16_t min, uint16_t sec, uint16_t msec)
{
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, min, sec, msec);
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day)
{
    int64_t days = 0;
    int64_t msecs = 0;
    if (!ToTimeStamp(value, days, msecs)) {
        year = month = day = 0;
        return;
    }
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days - EpochOffset, y, m, d);
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(m);
    day = static_cast<uint16_t>(d);
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec)
{
    int64_t days = 0;
    int64_t msecs = 0;
    if (!ToTimeStamp(value, days, msecs)) {
        hour = min = sec = msec = 0;
        return;
    }
    msec = static_cast<uint16_t>(msecs % 1000);
    sec = static_cast<uint16_t>(msecs / 1000 % 60);
    min = static_cast<uint16_t>(msecs / 60000 % 60);
    hour = static_cast<uint16_t>(msecs / 3600000);
}

void DecodeDateTime(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day,
                    uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec)
{
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    double integral = 0;
    return std::modf(value, &integral);
}

TDateTime Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // A leap second shows as :60 in local time; keep it inside the minute.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    return EncodeDateTime(static_cast<uint16_t>(local.tm_year + 1900),
                          static_cast<uint16_t>(local.tm_mon + 1),
                          static_cast<uint16_t>(local.tm_mday),
                          static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                          static_cast<uint16_t>(sec), static_cast<uint16_t>(now.tv_nsec / 1000000));
}

TDateTime Date()
{
    return DateOf(Now());
}

int DayOfWeek(TDateTime value)
{
    int64_t days = 0;
    int64_t msecs = 0;
    if (!ToTimeStamp(value, days, msecs)) {
        return 0;
    }
    // 1899-12-30 was a Saturday (7).
    return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

TDateTime IncDay(TDateTime value, int numberOfDays)
{
    return FromLinear(ToLinear(value) + numberOfDays);
}

TDateTime IncMonth(TDateTime value, int numberOfMonths)
{
    int64_t days = 0;
    int64_t msecs = 0;
    if (!ToTimeStamp(value, days, msecs)) {
        ThrowDateEncode();
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days - EpochOffset, year, month, day);
    const int64_t months = year * 12 + (month - 1) + numberOfMonths;
    const int64_t newYear = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const auto newMonth = static_cast<unsigned>(months - newYear * 12 + 1);
    if (newYear < 1 || newYear > 9999) {
        ThrowDateEncode();
    }
    const auto y16 = static_cast<uint16_t>(newYear);
    const auto m16 = static_cast<uint16_t>(newMonth);
    const uint16_t lastDay = DaysInAMonth(y16, m16);
    const auto d16 = static_cast<uint16_t>(day > lastDay ? lastDay : day);
    const auto newDays = static_cast<int64_t>(EncodeDate(y16, m16, d16));
    return FromDaysAndMSecs(newDays, msecs);
}

TDateTime UnixToDateTime(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return FromDaysAndMSecs(days + EpochOffset, rest * 1000);
}

int64_t DateTimeToUnix(TDateTime value)
{
    return Round((ToLinear(value) - UnixDateDelta) * 86400.0);
}

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char UpperAsciiLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Case-insensitive: does text at pos start with the upper-case word?
bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word)
{
    if (text.size() - pos < word.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (UpperAsciiLetter(text[pos + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const TFormatSettings& settings) : settings_(settings)
    {
        DecodeDateTime(value, year_, month_, day_, hour_, min_, sec_, msec_);
        dayOfWeek_ = DayOfWeek(value);
    }

    // Nested formats (c, t, ddddd) expand one level deep only, so a format that names itself
    // cannot recurse.
    void Append(std::string_view format, int level)
    {
        if (level >= 2) {
            return;
        }
        char lastToken = ' ';
        bool use12HourClock = false;
        size_t pos = 0;
        while (pos < format.size()) {
            const char starter = format[pos++];
            char token = UpperAsciiLetter(starter);
            if (IsAsciiLetter(token)) {
                // "m" right after an hour means minutes.
                if (token == 'M' && lastToken == 'H') {
                    token = 'N';
                }
                lastToken = token;
            }
            auto count = [&] {
                int n = 1;
                while (pos < format.size() && format[pos] == starter) {
                    ++pos;
                    ++n;
                }
                return n;
            };
            switch (token) {
            case 'Y':
                if (count() <= 2) {
                    Number(year_ % 100, 2);
                } else {
                    Number(year_, 4);
                }
                break;
            case 'M': {
                const int n = count();
                if (n <= 2) {
                    Number(month_, n);
                } else if (month_ >= 1 && month_ <= 12) {
                    out_ += n == 3 ? settings_.ShortMonthNames[month_ - 1]
                                   : settings_.LongMonthNames[month_ - 1];
                }
                break;
            }
            case 'D': {
                const int n = count();
                if (n <= 2) {
                    Number(day_, n);
                } else if (n <= 4) {
                    DayName(n == 3);
                } else {
                    Append(n == 5 ? settings_.ShortDateFormat : settings_.LongDateFormat,
                           level + 1);
                }
                break;
            }
            case 'H': {
                const int n = count();
                if (!use12HourClock) {
                    use12HourClock = AmPmFollows(format, pos);
                }
                int hour = hour_;
                if (use12HourClock) {
                    hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
                }
                Number(hour, n > 2 ? 2 : n);
                break;
            }
            case 'N': {
                const int n = count();
                Number(min_, n > 2 ? 2 : n);
                break;
            }
            case 'S': {
                const int n = count();
                Number(sec_, n > 2 ? 2 : n);
                break;
            }
            case 'Z': {
                const int n = count();
                Number(msec_, n > 3 ? 3 : n);
                break;
            }
            case 'T':
                Append(count() == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat,
                       level + 1);
                break;
            case 'C':
                count();
                Append(settings_.ShortDateFormat, level + 1);
                if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
                    out_ += ' ';
                    Append(settings_.LongTimeFormat, level + 1);
                }
                break;
            case 'A': {
                const size_t start = pos - 1;
                const bool pm = hour_ >= 12;
                if (StartsWithNoCase(format, start, "AM/PM")) {
                    out_.append(format.substr(start + (pm ? 3 : 0), 2));
                    pos = start + 5;
                    use12HourClock = true;
                } else if (StartsWithNoCase(format, start, "A/P")) {
                    out_ += format[start + (pm ? 2 : 0)];
                    pos = start + 3;
                    use12HourClock = true;
                } else if (StartsWithNoCase(format, start, "AMPM")) {
                    out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
                    pos = start + 4;
                    use12HourClock = true;
                } else if (StartsWithNoCase(format, start, "AAAA")) {
                    DayName(false);
                    pos = start + 4;
                } else if (StartsWithNoCase(format, start, "AAA")) {
                    DayName(true);
                    pos = start + 3;
                } else {
                    out_ += starter;
                }
                break;
            }
            case '/':
                if (settings_.DateSeparator != '\0') {
                    out_ += settings_.DateSeparator;
                }
                break;
            case ':':
                if (settings_.TimeSeparator != '\0') {
                    out_ += settings_.TimeSeparator;
                }
                break;
            case '\'':
            case '"': {
                const size_t end = format.find(starter, pos);
                const size_t stop = end == std::string_view::npos ? format.size() : end;
                out_.append(format.substr(pos, stop - pos));
                pos = end == std::string_view::npos ? stop : stop + 1;
                break;
            }
            default:
                out_ += starter;
                break;
            }
        }
    }

    std::string Take() { return std::move(out_); }

private:
    void Number(int value, int digits)
    {
        const std::string text = std::to_string(value);
        if (static_cast<int>(text.size()) < digits) {
            out_.append(static_cast<size_t>(digits) - text.size(), '0');
        }
        out_ += text;
    }

    void DayName(bool shortName)
    {
        if (dayOfWeek_ >= 1 && dayOfWeek_ <= 7) {
            out_ += shortName ? settings_.ShortDayNames[dayOfWeek_ - 1]
                              : settings_.LongDayNames[dayOfWeek_ - 1];
        }
    }

    // Whether the next "a" outside quotes, before any further hour, starts a 12-hour marker.
    static bool AmPmFollows(std::string_view format, size_t pos)
    {
        bool quoted = false;
        for (; pos < format.size(); ++pos) {
            const char c = format[pos];
            if (c == '\'' || c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == 'a' || c == 'A')) {
                return StartsWithNoCase(format, pos, "AM/PM") ||
                       StartsWithNoCase(format, pos, "A/P") ||
                       StartsWithNoCase(format, pos, "AMPM");
            } else if (!quoted && (c == 'h' || c == 'H')) {
                return false;
            }
        }
        return false;
    }

    const TFormatSettings& settings_;
    std::string out_;
    uint16_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
    int dayOfWeek_ = 0;
};

// Reads 1..maxDigits decimal digits at pos.
bool ReadNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits,
                uint16_t& value)
{
    size_t digits = 0;
    unsigned result = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        result = result * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
        ++digits;
    }
    value = static_cast<uint16_t>(result);
    return digits >= minDigits;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings)
{
    DateTimeWriter writer(value, settings);
    writer.Append(format.empty() ? std::string_view("c") : format, 0);
    return writer.Take();
}

std::string FormatDateTime(std::string_view format, TDateTime value)
{
    return FormatDateTime(format, value, DefaultFormatSettings());
}

bool TryStrToDateTime(std::string_view text, TDateTime& result)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    const TFormatSettings& settings = DefaultFormatSettings();
    size_t pos = 0;
    uint16_t year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
    auto separator = [&](char c) {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    if (!ReadNumber(text, pos, 4, 4, year) || !separator(settings.DateSeparator) ||
        !ReadNumber(text, pos, 1, 2, month) || !separator(settings.DateSeparator) ||
        !ReadNumber(text, pos, 1, 2, day)) {
        return false;
    }
    if (pos < text.size()) {
        if (!IsBlank(text[pos])) {
            return false;
        }
        while (pos < text.size() && IsBlank(text[pos])) {
            ++pos;
        }
        if (!ReadNumber(text, pos, 1, 2, hour) || !separator(settings.TimeSeparator) ||
            !ReadNumber(text, pos, 1, 2, min)) {
            return false;
        }
        if (separator(settings.TimeSeparator) && !ReadNumber(text, pos, 1, 2, sec)) {
            return false;
        }
        if (pos != text.size()) {
            return false;
        }
    }
    return TryEncodeDateTime(year, month, day, hour, min, sec, 0, result);
}

TDateTime StrToDateTime(std::string_view text)
{
    TDateTime result = 0;
    if (!TryStrToDateTime(text, result)) {
        throw EConvertError(Format("'%s' is not a valid date and time", text));
    }
    return result;
}

}  // namespace orbenta
