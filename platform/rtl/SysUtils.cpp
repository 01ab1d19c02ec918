/*
 * Converts between text and numbers, and compares, changes and cuts up strings and file names held
 * as bytes in std::string. The integer conversions go through ParseInteger and the floating-point
 * ones through ParseFloat; their callers differ in how they report failure: an exception, a false
 * result or a default. Case handling comes in two kinds, one that folds only ASCII letters byte by
 * byte and one that decodes UTF-8 and asks ICU for each code point. The functions keep no state
 * between calls, and positions and lengths count bytes, not characters.
 */
#include "platform/rtl/SysUtils.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

char AsciiUpper(char c)
{
    // Independent of the locale. Bytes of 0x80 and above pass unchanged, so UTF-8 sequences stay
    // whole.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Callers take a negative result as the end of valid input, so it must stay outside 0..15.
    return -1;
}

// The runtime's integer syntax for a value of `bits` (32 or 64) bits.
bool ParseInteger(std::string_view s, int bits, int64_t& value)
{
    // Leading blanks are skipped, but a trailing one is not a digit and makes the parse fail.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    // The sign comes before the prefix, so "-$10" gives -16.
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Catches empty text, a lone sign and a prefix without digits, such as "$" or "0x".
    if (i == s.size()) return false;

    const uint64_t unsignedMax = bits == 64 ? UINT64_MAX : UINT32_MAX;
    // Hex covers the whole unsigned range (its bits are taken as they are); decimal the signed one.
    const uint64_t limit = hex ? unsignedMax : (unsignedMax >> 1) + (negative ? 1 : 0);
    const unsigned base = hex ? 16 : 10;
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = hex ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
        if (digit < 0) return false;
        // Tests magnitude * base + digit > limit without computing a product that could overflow.
        // For 32 bits, "2147483648" has magnitude 214748364 at its last digit, while (2147483647 -
        // 8) / 10 is 214748363, so it fails; with a minus sign the limit is one higher and it
        // passes.
        if (magnitude > (limit - static_cast<unsigned>(digit)) / base) return false;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
    }
    if (hex) {
        // Reinterpret the bits in the target width, then apply the sign with wrap-around.
        int64_t v = bits == 64 ? static_cast<int64_t>(magnitude)
                               : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
        // The negation is done unsigned because negating the smallest signed value would overflow.
        // At 32 bits "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1; at 64 bits "$FFFFFFFF" stays
        // 4294967295.
        if (negative) v = bits == 64 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v))
                                     : static_cast<int64_t>(static_cast<int32_t>(0u - static_cast<uint32_t>(v)));
        value = v;
    } else {
        // Subtracting in unsigned arithmetic also covers the smallest value, whose magnitude has
        // no positive signed counterpart.
        value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }
    return true;
}

[[noreturn]] void InvalidInteger(std::string_view s)
{
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

// Whether a well-formed decimal number text that from_chars found out of range is too small
// (rather than too large) for a double: its decimal magnitude is negative.
bool IsUnderflow(std::string_view digits)
{
    // The text has no sign here, as ParseFloat has already taken it off.
    bool seenSignificant = false, afterPoint = false;
    int64_t intDigits = 0, leadingFractionZeros = 0;
    size_t i = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c == '.') {
            afterPoint = true;
        } else if (IsDigit(c)) {
            if (c != '0') seenSignificant = true;
            if (!afterPoint) {
                if (seenSignificant) ++intDigits;
            } else if (!seenSignificant) {
                ++leadingFractionZeros;
            }
        } else {
            break;  // the exponent
        }
    }
    if (!seenSignificant) return true;
    // The first significant digit stands for 10^magnitude.
    const int64_t magnitude = intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1);
    int64_t exponent = 0;
    if (i < digits.size()) {
        ++i;  // 'e' or 'E'
        bool negative = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
        for (; i < digits.size() && IsDigit(digits[i]); ++i) {
            // The cap keeps a very long exponent from overflowing int64_t while leaving it far
            // beyond the range of a double.
            exponent = std::min<int64_t>(exponent * 10 + (digits[i] - '0'), int64_t{1} << 40);
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent < 0;
}

bool ParseFloat(std::string_view s, double& value)
{
    size_t begin = 0, end = s.size();
    while (begin < end && s[begin] == ' ') ++begin;
    while (end > begin && s[end - 1] == ' ') --end;
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading plus.
    if (begin < end && (s[begin] == '+' || s[begin] == '-')) negative = s[begin++] == '-';
    // A digit or the point must follow: this keeps out "inf", "nan" and a second sign.
    if (begin == end || !(IsDigit(s[begin]) || s[begin] == '.')) return false;

    const char* first = s.data() + begin;
    const char* last = s.data() + end;
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    // The whole text must be used up, so "1.5x" fails. This also holds for an out-of-range number,
    // where ptr still marks the end of the matched text.
    if (ptr != last) return false;
    if (ec == std::errc::result_out_of_range) {
        if (!IsUnderflow(std::string_view(first, static_cast<size_t>(last - first)))) return false;
        // Too small a number becomes zero rather than an error, and keeps its sign: "-1e-400"
        // gives -0.0. Too large a number fails.
        parsed = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    // value is written only on success, so callers keep what they had after a failure.
    value = negative ? -parsed : parsed;
    return true;
}

// Appends the code point, or the ill-formed bytes it came from.
template <class Map>
std::string MapCodePoints(std::string_view s, Map map)
{
    std::string result;
    result.reserve(s.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const size_t length = s.size();
    size_t i = 0;
    while (i < length) {
        const size_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative code point for ill-formed input but still moves i on, so the
        // loop ends and those bytes are copied as they are.
        if (c < 0) {
            result.append(s.substr(start, i - start));
            continue;
        }
        c = map(c);
        uint8_t encoded[U8_MAX_LENGTH];
        size_t n = 0;
        // The macro checks no bounds; U8_MAX_LENGTH is room enough for one code point. The mapped
        // form may take more or fewer bytes than the source, so the result can differ in length
        // from s.
        U8_APPEND_UNSAFE(encoded, n, c);
        result.append(reinterpret_cast<const char*>(encoded), n);
    }
    return result;
}

// Length in bytes of a case-insensitive match of pattern at the start of text, or npos.
size_t MatchIgnoreCase(std::string_view text, std::string_view pattern)
{
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const auto* p = reinterpret_cast<const uint8_t*>(pattern.data());
    size_t i = 0, j = 0;
    while (j < pattern.size()) {
        if (i == text.size()) return std::string_view::npos;
        // Start positions are kept because U8_NEXT moves i and j, and the ill-formed case compares
        // the original bytes.
        const size_t ti = i, pj = j;
        UChar32 a = 0, b = 0;
        U8_NEXT(t, i, text.size(), a);
        U8_NEXT(p, j, pattern.size(), b);
        if (a < 0 || b < 0) {
            // Ill-formed bytes only match the same bytes.
            if (text.substr(ti, i - ti) != pattern.substr(pj, j - pj)) return std::string_view::npos;
        } else if (u_toupper(a) != u_toupper(b)) {
            return std::string_view::npos;
        }
    }
    // Bytes of text, not of pattern, as the two may differ: U+017F takes two bytes and matches the
    // one-byte "s", since both map to "S". An empty pattern matches with length 0.
    return i;
}

size_t LastDelimiter(std::string_view s, std::string_view delimiters)
{
    return s.find_last_of(delimiters);
}

}  // namespace

// --- Numbers ------------------------------------------------------------------------------

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string IntToHexBits(uint64_t bits, int digits)
{
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string hex(buffer, ptr);
    for (char& c : hex) c = AsciiUpper(c);
    // digits is a minimum width, clamped to 0..32: 255 with 4 digits gives "00FF", while a longer
    // number is not cut.
    const size_t width = static_cast<size_t>(std::clamp(digits, 0, 32));
    if (hex.size() < width) hex.insert(0, width - hex.size(), '0');
    return hex;
}

int32_t StrToInt(std::string_view s)
{
    int64_t value = 0;
    if (!ParseInteger(s, 32, value)) InvalidInteger(s);
    // Parsing with 32 bits has already limited the value to the int32_t range, so the cast loses
    // nothing.
    return static_cast<int32_t>(value);
}

int64_t StrToInt64(std::string_view s)
{
    int64_t value = 0;
    if (!ParseInteger(s, 64, value)) InvalidInteger(s);
    return value;
}

int32_t StrToIntDef(std::string_view s, int32_t defaultValue)
{
    int32_t value = 0;
    return TryStrToInt(s, value) ? value : defaultValue;
}

bool TryStrToInt(std::string_view s, int32_t& value)
{
    int64_t parsed = 0;
    if (!ParseInteger(s, 32, parsed)) return false;
    // Reached only after a successful parse; on failure the caller's value stays untouched.
    value = static_cast<int32_t>(parsed);
    return true;
}

double StrToFloat(std::string_view s)
{
    double value = 0;
    if (!ParseFloat(s, value)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return value;
}

bool TryStrToFloat(std::string_view s, double& value)
{
    return ParseFloat(s, value);
}

double StrToFloatDef(std::string_view s, double defaultValue)
{
    double value = 0;
    return ParseFloat(s, value) ? value : defaultValue;
}

std::string BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

// --- Strings ------------------------------------------------------------------------------

std::string Trim(std::string_view s)
{
    return TrimRight(TrimLeft(s));
}

// Removes control characters as well as blanks. The unsigned cast keeps UTF-8 bytes of 0x80 and
// above from being taken for them.
std::string TrimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s)
{
    std::string result(s);
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

std::string LowerCase(std::string_view s)
{
    std::string result(s);
    for (char& c : result) c = AsciiLower(c);
    return result;
}

std::string AnsiUpperCase(std::string_view s)
{
    // u_toupper maps one code point to one code point, so "ß", whose full upper case is two
    // letters, stays as it is.
    return MapCodePoints(s, [](UChar32 c) { return u_toupper(c); });
}

std::string AnsiLowerCase(std::string_view s)
{
    return MapCodePoints(s, [](UChar32 c) { return u_tolower(c); });
}

int CompareStr(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, which puts UTF-8 text in code point order. Only the sign
        // of the result has a meaning.
        const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (d != 0) return d;
    }
    // When one string begins with the other, the shorter comes first: "ab" sorts before "abc".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Folding to upper rather than lower case decides where the characters between 'Z' and 'a'
        // sort: '_' (0x5F) comes after 'b', which is compared as 'B' (0x42). Letters outside ASCII
        // are not folded, so "é" and "É" differ.
        const int d = static_cast<unsigned char>(AsciiUpper(a[i])) - static_cast<unsigned char>(AsciiUpper(b[i]));
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b)
{
    // The ASCII folding keeps lengths, so strings of different size cannot be equal and need no
    // comparison.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags)
{
    // An empty pattern would match with length 0 at each position, and the loop would never
    // advance.
    if (oldPattern.empty()) return std::string(s);
    const bool all = (flags & rfReplaceAll) != 0;
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    std::string result;
    size_t i = 0;
    bool replaced = false;
    while (i < s.size()) {
        if (!replaced || all) {
            if (ignoreCase) {
                const size_t n = MatchIgnoreCase(s.substr(i), oldPattern);
                if (n != std::string_view::npos) {
                    result.append(newPattern);
                    // n is the matched length in s, which may differ from oldPattern.size().
                    i += n;
                    replaced = true;
                    continue;
                }
                // Advance by a whole character so a match never starts inside one.
                const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
                const size_t start = i;
                UChar32 c = 0;
                U8_NEXT(bytes, i, s.size(), c);
                result.append(s.substr(start, i - start));
                continue;
            }
            const size_t found = s.find(oldPattern, i);
            if (found != std::string_view::npos) {
                result.append(s.substr(i, found - i));
                result.append(newPattern);
                // The search goes on after the match, so inserted text is not searched again:
                // replacing all "aa" by "a" in "aaa" gives "aa".
                i = found + oldPattern.size();
                replaced = true;
                continue;
            }
        }
        // Reached when no further match exists or the single allowed replacement is done; the rest
        // is copied in one piece.
        result.append(s.substr(i));
        break;
    }
    return result;
}

std::string QuotedStr(std::string_view s)
{
    return AnsiQuotedStr(s, '\'');
}

std::string AnsiQuotedStr(std::string_view s, char quote)
{
    std::string result;
    result.reserve(s.size() + 2);
    result += quote;
    for (char c : s) {
        result += c;
        // Doubling inner quotes lets a reader tell them from the closing one: a"b becomes "a""b".
        if (c == quote) result += quote;
    }
    result += quote;
    return result;
}

std::string AnsiDequotedStr(std::string_view s, char quote)
{
    if (s.empty() || s.front() != quote) return std::string(s);
    std::string result;
    size_t i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                result += quote;
                i += 2;
                continue;
            }
            ++i;  // past the closing quote
            break;
        }
        result += s[i++];
    }
    // An empty or unclosed quoted part counts only when the text also ends with the quote.
    const bool atEnd = i == s.size();
    // 'ab' gives ab, and 'ab'x also gives ab, dropping what follows the closing quote. The
    // unclosed 'ab and the empty part in ''x come back unchanged.
    if ((result.empty() || atEnd) && s.back() != quote) return std::string(s);
    return result;
}

int Pos(std::string_view substr, std::string_view s)
{
    if (substr.empty()) return 0;
    const size_t found = s.find(substr);
    // Positions start at 1, so 0 is free to mean not found. The bound keeps found + 1 within int.
    if (found == std::string_view::npos || found >= static_cast<size_t>(INT_MAX)) return 0;
    return static_cast<int>(found) + 1;
}

std::string Copy(std::string_view s, int64_t index, int64_t count)
{
    // A start below 1 is moved to 1 without shortening count: index 0 and count 2 on "abc" give
    // "ab".
    if (index < 1) index = 1;
    const auto length = static_cast<int64_t>(s.size());
    if (count <= 0 || index > length) return {};
    const int64_t start = index - 1;
    // Taking the minimum with what is left avoids adding start and count, which could overflow for
    // a huge count. Index 3 and count 2 on "abcdef" give "cd".
    return std::string(s.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(count, length - start))));
}

// --- File names ---------------------------------------------------------------------------

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string result(path);
    // An empty path becomes the delimiter alone.
    if (result.empty() || result.back() != PathDelim) result += PathDelim;
    return result;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path)
{
    // At most one delimiter is removed, and a path of just the delimiter becomes empty.
    if (!path.empty() && path.back() == PathDelim) path.remove_suffix(1);
    return std::string(path);
}

std::string ExtractFileName(std::string_view fileName)
{
    const size_t i = LastDelimiter(fileName, "/");
    return std::string(i == std::string_view::npos ? fileName : fileName.substr(i + 1));
}

std::string ExtractFilePath(std::string_view fileName)
{
    const size_t i = LastDelimiter(fileName, "/");
    // The slash stays with the path, so this result followed by ExtractFileName's gives the full
    // name again.
    return i == std::string_view::npos ? std::string() : std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileExt(std::string_view fileName)
{
    // Searching for the slash as well keeps a dot in a directory name from counting: "dir.d/file"
    // has no extension. "a.tar.gz" gives ".gz", and ".profile" is all extension.
    const size_t i = LastDelimiter(fileName, "./");
    if (i == std::string_view::npos || fileName[i] != '.') return {};
    return std::string(fileName.substr(i));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext)
{
    size_t i = LastDelimiter(fileName, "./");
    // With no extension to replace, ext is appended. It is used as given, so it must bring its own
    // dot, and an empty ext removes the old one.
    if (i == std::string_view::npos || fileName[i] != '.') i = fileName.size();
    std::string result(fileName.substr(0, i));
    result.append(ext);
    return result;
}

bool FileExists(const std::string& fileName)
{
    if (fileName.empty()) return false;
    std::error_code ec;
    // The error_code form reports a failed lookup through ec instead of throwing. Links are
    // followed, so the answer is about the target.
    const auto status = std::filesystem::status(fileName, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DirectoryExists(const std::string& directory)
{
    if (directory.empty()) return false;
    std::error_code ec;
    // The left side runs first and sets ec, so the order of the two operands matters.
    return std::filesystem::is_directory(std::filesystem::status(directory, ec)) && !ec;
}

std::vector<std::string> SplitTextLines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // CR LF is taken as one break. Empty lines between breaks are kept: "a\r\n\nb" gives a, an
        // empty line and b.
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        // A moved-from string has an unspecified value, so it is cleared before the next line is
        // collected.
        line.clear();
    }
    // Text after the last break is a line of its own; a final break adds no empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace orbenta
