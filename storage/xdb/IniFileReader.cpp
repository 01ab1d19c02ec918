/*
 * Turns the texts of ini values into numbers, dates and strings, and numbers and dates back into
 * text. The static readers fetch a value from the ini file they are given and pass floats and
 * date-times to the free Xdb functions, which need no file. Unreadable input does not throw here:
 * a date becomes 0, and a float becomes XdbInvalidFloat, for which ReadFloat also shows an error
 * box. Date parsing first checks the digits and lengths of the parts, and its conversions rely on
 * that.
 */
#include "storage/xdb/IniFileReader.h"

#include <cmath>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// An empty part counts as no number, so a doubled or trailing separator makes the whole date or
// time unreadable. Signs and blanks are refused too.
bool AllDigits(std::string_view Text)
{
    if (Text.empty()) return false;
    for (char c : Text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The numbers of a date or time part separated by Separator: exactly Count of them, each of
// digits only.
bool SplitNumbers(std::string_view Text, char Separator, size_t Count, std::vector<std::string_view>& Parts)
{
    // The parts are views into Text, so the caller has to keep that string alive while it uses
    // them. After a failure they may hold a partial result.
    Parts.clear();
    size_t start = 0;
    for (;;) {
        const size_t at = Text.find(Separator, start);
        Parts.push_back(Text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        // At most four digits means at most 9999, so the later std::stoi calls cannot overflow and
        // the casts to uint16_t lose nothing.
        if (!AllDigits(Parts.back()) || Parts.back().size() > 4) return false;
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return Parts.size() == Count;
}

// A two-digit year within 50 years of the current year.
int WindowedYear(int Year, size_t Digits)
{
    // The number of digits decides, not the value: "0024" stays the year 24, while "24" is placed
    // near today.
    if (Digits > 2) return Year;
    uint16_t thisYear = 0, month = 0, day = 0;
    DecodeDate(Now(), thisYear, month, day);
    // Starts in the current century and moves by one if needed, giving a year from 49 before to 50
    // after this one. In 2024, 74 stays 2074 and 75 becomes 1975; in 2060, 05 becomes 2105.
    int year = thisYear / 100 * 100 + Year;
    if (year > thisYear + 50) year -= 100;
    if (year <= thisYear - 50) year += 100;
    return year;
}

}  // namespace

std::string XdbFloatText(double Value)
{
    return FloatToStr(Value);
}

bool XdbParseFloat(const std::string& Text, double& Value)
{
    std::string text = Trim(Text);
    if (text.empty()) {
        Value = 0;
        return true;
    }
    // A comma is taken as the decimal separator, not as one for thousands: "1,234" reads as 1.234.
    for (char& c : text)
        if (c == ',') c = '.';
    // Infinity and NaN count as no number, even if the conversion accepts them.
    if (TryStrToFloat(text, Value) && std::isfinite(Value)) return true;
    Value = XdbInvalidFloat;
    return false;
}

std::string XdbDateTimeText(TDateTime Value)
{
    if (Value == 0) return {};
    // Midnight is written without its time of day.
    const double day = std::floor(Value);
    // The fraction of the day in whole seconds: 0.5 gives 43200, written as 12:00:00. Rounding can
    // reach 86400 just before the next midnight, hence the second comparison below.
    const double seconds = std::round((Value - day) * 86400.0);
    if (seconds == 0 || seconds == 86400.0) return FormatDateTime("yyyy-mm-dd", Value);
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", Value);
}

TDateTime XdbParseDateTime(const std::string& Text)
{
    const std::string text = Trim(Text);
    if (text.empty()) return 0;
    const size_t blank = text.find(' ');
    // Without a blank, the position is npos and the whole text is the date.
    const std::string_view datePart = std::string_view(text).substr(0, blank);
    std::vector<std::string_view> date, time;
    if (!SplitNumbers(datePart, '-', 3, date)) return 0;
    TDateTime result = 0;
    const int year = WindowedYear(std::stoi(std::string(date[0])), date[0].size());
    // The year is checked after windowing. Month and day may have one or two digits; whether the
    // day exists is left to TryEncodeDate.
    if (year < 1 || year > 9999 || date[1].size() > 2 || date[2].size() > 2) return 0;
    if (!TryEncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(std::stoi(std::string(date[1]))),
                       static_cast<uint16_t>(std::stoi(std::string(date[2]))), result))
        return 0;
    if (blank == std::string::npos) return result;
    const std::string timePart = Trim(std::string_view(text).substr(blank + 1));
    // Hours, minutes and seconds are tried first, then hours and minutes, so "14:30" reads with 0
    // seconds. A bad time makes the whole value 0, not just the date without its time.
    const bool withSeconds = SplitNumbers(timePart, ':', 3, time);
    if (!withSeconds && !SplitNumbers(timePart, ':', 2, time)) return 0;
    for (std::string_view part : time)
        if (part.size() > 2) return 0;
    TDateTime dayTime = 0;
    if (!TryEncodeTime(static_cast<uint16_t>(std::stoi(std::string(time[0]))),
                       static_cast<uint16_t>(std::stoi(std::string(time[1]))),
                       withSeconds ? static_cast<uint16_t>(std::stoi(std::string(time[2]))) : 0, 0, dayTime))
        return 0;
    // In a negative TDateTime the time of day counts away from zero: day -1 at 06:00 is -1.25, not
    // -0.75.
    return result >= 0 ? result + dayTime : result - dayTime;
}

bool TIniFileReader::ReadBool(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                              bool Default)
{
    return Ini.ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

int32_t TIniFileReader::ReadInteger(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                    int32_t Default)
{
    return Ini.ReadInteger(Section, Key, Default);
}

double TIniFileReader::ReadFloat(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                 double Default)
{
    // Tells a missing key from an empty value: the first gives Default, the second 0.
    if (!Ini.ValueExists(Section, Key)) return Default;
    const std::string text = Ini.ReadString(Section, Key, "");
    double value = 0;
    if (!XdbParseFloat(text, value))
        AppMessageDlg("Invalid number:\r\n" + text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return value;
}

TDateTime TIniFileReader::ReadDateTime(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key)
{
    return XdbParseDateTime(Ini.ReadString(Section, Key, ""));
}

std::string TIniFileReader::ReadString(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                       const std::string& Default)
{
    return Ini.ReadString(Section, Key, Default);
}

std::string TIniFileReader::ReadMultiLine(const TCustomIniFile& Ini, const std::string& Section,
                                          const std::string& Key, const std::string& Default)
{
    // The default goes through the same replacement, so a "^" in it becomes a line break too.
    return StringReplace(Ini.ReadString(Section, Key, Default), "^", "\r\n", rfReplaceAll);
}

std::string TIniFileReader::ReadQuoted(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                       const std::string& Default)
{
    const std::string text = Ini.ReadString(Section, Key, Default);
    // The length check keeps a lone quote, which is both first and last character, from being
    // taken as a pair.
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return text;
    // The outer quotes go first, so they cannot pair up with inner ones: 'it''s' gives it's, and
    // '' gives an empty text.
    return StringReplace(text.substr(1, text.size() - 2), "''", "'", rfReplaceAll);
}

}  // namespace orbenta
