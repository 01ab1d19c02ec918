// Date and time values as the runtime stores them, and their text forms.
//
// A TDateTime is a double: the integral part counts days since 1899-12-30, the fraction is the
// time of day. Before that day the integral part is negative and the fraction's absolute value
// is still the time: -1.25 is 1899-12-29 06:00. Values are stored in files and databases in
// this form, so every helper keeps that meaning exactly.
//
// Texts never depend on the process locale: formatting uses a fixed TFormatSettings record
// ("yyyy-mm-dd", "hh:nn:ss", "-", ":", ".", English month and day names). All functions are
// thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbenta {

using TDateTime = double;

// 1970-01-01 as a TDateTime.
inline constexpr TDateTime UnixDateDelta = 25569.0;

// The separators, formats and names that date and time texts use. "/" in a pattern stands for
// DateSeparator and ":" for TimeSeparator.
struct TFormatSettings {
    char DateSeparator = '-';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    // Index 0 is Sunday, as DayOfWeek() - 1.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    // A two-digit year typed by the user lies in the 100 years starting this many years before
    // the current year.
    int TwoDigitYearCenturyWindow = 50;
};

// The fixed settings every text helper uses unless given others.
const TFormatSettings& DefaultFormatSettings();

// The forms of the dates, times and numbers the program shows to the user: the fixed ones until
// the program sets its own from its settings. Texts stored in files, databases and logs never use
// them.
TFormatSettings ProgramFormatSettings();
void SetProgramFormatSettings(const TFormatSettings& Settings);

// Year 1..9999, month 1..12, day within the month. Raise EConvertError
// "Invalid argument to date encode" / "Invalid argument to time encode" on a bad argument.
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);
TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec);
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& result);
bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& result);
// Date plus time; before 1899-12-30 the time is subtracted so that it stays the time of day.
TDateTime EncodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                         uint16_t min, uint16_t sec, uint16_t msec);
bool TryEncodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t min,
                       uint16_t sec, uint16_t msec, TDateTime& result);

// Decoding first rounds the value to the nearest millisecond (halves to even), so 23:59:59.9996
// decodes as the next day's 00:00:00.000. A value outside 0001-01-01 .. 9999-12-31 23:59:59.999
// (-693593 .. 2958466), infinite or not a number, decodes as year, month and day 0 and time
// 00:00:00.000.
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);
void DecodeDateTime(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day,
                    uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);

// The integral part (the day at midnight) and the fractional part (the time of day; negative
// for a negative value, whose absolute value is the time).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// The current local date and time, to the millisecond; Date() is today at midnight.
TDateTime Now();
TDateTime Date();

bool IsLeapYear(uint16_t year);
// 28..31; 0 for a month outside 1..12.
uint16_t DaysInAMonth(uint16_t year, uint16_t month);
// 1 = Sunday .. 7 = Saturday; 0 for a value that does not decode.
int DayOfWeek(TDateTime value);

// Moves by whole days, keeping the time of day, also across 1899-12-30.
TDateTime IncDay(TDateTime value, int numberOfDays = 1);
// Moves by calendar months, keeping the time; the day is clamped to the target month's length
// (Jan 31 + 1 month = Feb 28/29). Raises EConvertError when the result leaves year 1..9999.
TDateTime IncMonth(TDateTime value, int numberOfMonths = 1);

// Seconds since 1970-01-01 00:00:00 (no time zone is applied) and back; rounded to the second.
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime value);

// Formats with the runtime's specifiers (letters in any case):
//   yy yyyy           two-digit year (one or two letters), four-digit year (three or more)
//   m mm mmm mmmm     month number, with zero, short name, long name; "m"/"mm" right after an
//                     hour specifier means minutes
//   d dd ddd dddd     day number, with zero, short day name, long day name;
//   ddddd dddddd      short date format, long date format
//   h hh n nn s ss    hour, minute, second (with zero for the doubled form)
//   z zzz             milliseconds (zzz with zeros)
//   t tt              short time format, long time format
//   c                 short date format, then a blank and the long time format unless the time
//                     is exactly midnight; also what an empty format gives
//   am/pm a/p ampm    12-hour clock for the hours; "am/pm" and "a/p" keep their letter case,
//                     "ampm" gives TimeAMString/TimePMString
//   / :               DateSeparator, TimeSeparator
//   'x' "x"           literal text; any other character is copied
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);

// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" (month, day, hour, minute and
// second with one or two digits; blanks around the text are ignored).
bool TryStrToDateTime(std::string_view text, TDateTime& result);
// As TryStrToDateTime; raises EConvertError "'<text>' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text);

}  // namespace orbenta
