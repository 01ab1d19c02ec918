// The runtime's standard string, number and file-name routines.
//
// Strings are UTF-8. Positions are 1-based where the routine's classic form is (Pos, Copy).
// Number texts never follow the process locale: "." is always the decimal separator.
// Conversion failures raise EConvertError with the runtime's message.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orbenta {

// --- Numbers ------------------------------------------------------------------------------

std::string IntToStr(int64_t value);

// Upper-case hex, at least `digits` digits (at most 32 are padded). Types of up to 32 bits are
// widened to 32 bits as the runtime's Integer is (IntToHex(-1, 2) == "FFFFFFFF"), wider ones
// to 64.
std::string IntToHexBits(uint64_t bits, int digits);
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string IntToHex(T value, int digits)
{
    using Bits = std::conditional_t<(sizeof(T) > 4), uint64_t, uint32_t>;
    return IntToHexBits(static_cast<Bits>(value), digits);
}

// Decimal, or hex after "$" or "0x", with an optional sign; leading blanks are allowed,
// trailing characters are not. Hex may give the type's whole unsigned range ("$FFFFFFFF" = -1).
// Raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t defaultValue);
bool TryStrToInt(std::string_view s, int32_t& value);

// "." as decimal separator, optional sign and exponent, blanks around; no thousands
// separators, no "INF"/"NAN". Raises EConvertError "'<text>' is not a valid floating point
// value"; a value beyond the double range is invalid, one too small for it gives 0.
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloatDef(std::string_view s, double defaultValue);

// "-1"/"0", or "True"/"False" with useBoolStrs.
std::string BoolToStr(bool value, bool useBoolStrs = false);

// --- Strings ------------------------------------------------------------------------------

// Remove characters <= ' ' (blanks and control characters) at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII letters only; every other byte is kept.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Every letter of the UTF-8 text, one character for one character (no "ß" -> "SS");
// bytes that are not valid UTF-8 are kept as they are.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Byte order; CompareText and SameText fold ASCII letters to upper case first.
// The result is <0, 0 or >0 (the difference of the first differing bytes, else the shorter
// text is the smaller).
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

enum TReplaceFlags : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b)
{
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Replaces the first (or, with rfReplaceAll, every) occurrence of oldPattern; rfIgnoreCase
// matches letters of any case, as AnsiUpperCase folds them. An empty pattern changes nothing.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags = {});

// 'text' with inner quotes doubled.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// The text of a leading quoted string, inner doubled quotes made single. s comes back unchanged
// when it does not start with the quote, and when the quoted part is empty or unclosed while s
// does not end with the quote ("'abc" and "''x" stay as they are).
std::string AnsiDequotedStr(std::string_view s, char quote);

// 1-based position of the first occurrence, 0 when absent (or when substr is empty).
int Pos(std::string_view substr, std::string_view s);
// Up to count bytes from the 1-based index; an index below 1 counts as 1, any range is safe.
std::string Copy(std::string_view s, int64_t index, int64_t count = INT64_MAX);

// --- File names ---------------------------------------------------------------------------
// The path delimiter is "/"; stored paths with "\" are normalised where they are read.

inline constexpr char PathDelim = '/';

std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// The part after the last delimiter.
std::string ExtractFileName(std::string_view fileName);
// Up to and including the last delimiter.
std::string ExtractFilePath(std::string_view fileName);
// From the last "." of the name part, including it ("" when there is none).
std::string ExtractFileExt(std::string_view fileName);
// Replaces the extension (or appends ext when there is none); ext includes its ".".
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
// FileExists is true for anything that is not a directory; symbolic links are followed.
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& directory);

// The lines of Text, split at CR LF, LF or CR; a last line break ends the last line (no empty line
// after it).
std::vector<std::string> SplitTextLines(const std::string& Text);

}  // namespace orbenta
