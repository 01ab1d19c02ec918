/*
 * Formats numbers by patterns of "0" and "#", and reads number texts with a fallback value.
 * FormatFloat splits the pattern into sections, turns the double into decimal digits, picks a
 * section by sign and rounded zero, and lets FormatSection write it. Rounding works on the digit
 * text, not on the binary value. Analyse counts the placeholders first and FormatSection walks the
 * same text again, so both must treat quotes, exponents and the point alike.
 */
#include "foundation/util/NumberTexts.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A finite value as decimal digits: value = 0.Digits * 10^Exponent. Digits has no trailing
// zeros; it is empty for zero.
struct TDecimal {
    // 123.45 is held as "12345" with Exponent 3, and 0.05 as "5" with Exponent -1.
    std::string Digits;
    int Exponent = 0;
    bool Negative = false;
};

// 15 significant digits, as the runtime keeps for a double, so that 0.15 rounds like 0.15.
TDecimal ToDecimal(double value)
{
    TDecimal d;
    d.Negative = std::signbit(value);
    value = std::fabs(value);
    if (value == 0) return d;
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string text(buffer, r.ptr);
    const size_t e = text.find('e');
    // Drops the point after the first digit. 0.15 arrives as "1.50000000000000e-01"; the exponent
    // is raised by one because the digits now start after the point, giving "15" with Exponent 0.
    d.Digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.Exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    return d;
}

// Keeps `count` digits (count may be <= 0), rounding half away from zero.
void RoundDigits(TDecimal& d, int count)
{
    // A negative count means even the first digit lies below the rounding place: 0.004 to one
    // decimal has count -1 and becomes zero. Count 0 can still round up: 0.06 to one decimal
    // becomes 0.1.
    if (count < 0) {
        d.Digits.clear();
        return;
    }
    if (static_cast<int>(d.Digits.size()) <= count) return;
    const bool up = d.Digits[static_cast<size_t>(count)] >= '5';
    d.Digits.resize(static_cast<size_t>(count));
    if (up) {
        int i = count - 1;
        // A carry turns nines into zeros, which are simply removed. 9.96 to one decimal cuts "996"
        // to "99", loses both nines and ends as "1" with Exponent raised from 1 to 2, that is 10.
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') {
            d.Digits.pop_back();
            --i;
        }
        if (i < 0) {
            d.Digits = "1";
            ++d.Exponent;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
}

// One section of a pattern, analysed.
struct TSection {
    // A view into the caller's pattern, which must outlive the section.
    std::string_view Text;
    int IntPlaceholders = 0;   // "0" and "#" before the decimal point
    int MinIntDigits = 0;      // placeholders from the first "0" before the point
    int MinDecimals = 0;       // position of the last "0" after the point
    int MaxDecimals = 0;       // placeholders after the point
    bool Thousands = false;
    bool HasPoint = false;
    bool Scientific = false;
    int ExponentDigits = 0;
};

// Skips a quoted literal starting at i; returns the index after it.
size_t SkipQuoted(std::string_view s, size_t i)
{
    // An unclosed quote runs to the end of the text.
    const char quote = s[i];
    size_t j = s.find(quote, i + 1);
    return j == std::string_view::npos ? s.size() : j + 1;
}

bool IsExponentAt(std::string_view s, size_t i)
{
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

std::vector<std::string_view> SplitSections(std::string_view format)
{
    std::vector<std::string_view> sections;
    size_t start = 0, i = 0;
    while (i < format.size()) {
        if (format[i] == '"' || format[i] == '\'') {
            i = SkipQuoted(format, i);
        } else if (format[i] == ';' && sections.size() < 2) {
            sections.push_back(format.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    // Pushed even when empty, so sections[0] exists for every pattern. After two splits, further
    // semicolons stay in the third section as literal text.
    sections.push_back(format.substr(start));
    return sections;
}

TSection Analyse(std::string_view text)
{
    TSection s;
    s.Text = text;
    int firstZero = -1;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = SkipQuoted(text, i);
            continue;
        }
        if (!s.Scientific && IsExponentAt(text, i)) {
            size_t j = i + 2;
            while (j < text.size() && text[j] == '0') ++j;
            // Without a "0" after the sign this is no exponent, and the letter is left as a
            // literal.
            if (j > i + 2) {
                s.Scientific = true;
                s.ExponentDigits = std::min(static_cast<int>(j - i - 2), 4);
                i = j;
                continue;
            }
        }
        if (c == '0' || c == '#') {
            if (s.HasPoint) {
                ++s.MaxDecimals;
                // "0.0#" gives MinDecimals 1 and MaxDecimals 2.
                if (c == '0') s.MinDecimals = s.MaxDecimals;
            } else {
                if (c == '0' && firstZero < 0) firstZero = s.IntPlaceholders;
                ++s.IntPlaceholders;
            }
        } else if (c == '.' && !s.HasPoint) {
            s.HasPoint = true;
        } else if (c == ',' && !s.HasPoint) {
            s.Thousands = true;
        }
        ++i;
    }
    // In "#,##0" the first "0" is placeholder 3 of 4, so one digit is the minimum; "0##" demands
    // three.
    s.MinIntDigits = firstZero < 0 ? 0 : s.IntPlaceholders - firstZero;
    return s;
}

std::string FormatSection(const TSection& s, const TDecimal& value, bool writeSign,
                          const TNumberSeparators& separators)
{
    TDecimal d = value;
    std::string intDigits, fracDigits, exponentText;
    if (s.Scientific) {
        const int intCount = std::max(s.IntPlaceholders, 1);
        if (!d.Digits.empty()) {
            RoundDigits(d, intCount + s.MaxDecimals);
        }
        // Taken after rounding, which may have raised d.Exponent. 12345 under "0.00E+00" keeps
        // "123" and gets exponent 5 - 1 = 4, hence 1.23E+04; 9.99 under "0.0E+0" becomes 1.0E+1.
        int exponent = d.Digits.empty() ? 0 : d.Exponent - intCount;
        std::string all = d.Digits;
        all.resize(static_cast<size_t>(intCount + s.MaxDecimals), '0');
        intDigits = all.substr(0, static_cast<size_t>(intCount));
        fracDigits = all.substr(static_cast<size_t>(intCount));
        // "0.0E+0" of zero keeps a leading zero only where a "0" asks for it.
        size_t lead = 0;
        while (lead + 1 < intDigits.size() && intDigits[lead] == '0' &&
               static_cast<int>(intDigits.size() - lead) > s.MinIntDigits)
            ++lead;
        intDigits.erase(0, lead);
        if (d.Digits.empty() && s.MinIntDigits == 0) intDigits.clear();
        exponentText = std::to_string(std::abs(exponent));
        if (static_cast<int>(exponentText.size()) < s.ExponentDigits)
            exponentText.insert(0, static_cast<size_t>(s.ExponentDigits) - exponentText.size(), '0');
        if (exponent < 0) exponentText.insert(0, "-");
        else exponentText.insert(0, "+");  // dropped below for "E-"
    } else {
        // Counts digits from the front, so the integer places are added to the decimals: 12.345
        // with two decimals keeps 2 + 2 digits and becomes 12.35.
        RoundDigits(d, d.Exponent + s.MaxDecimals);
        if (!d.Digits.empty()) {
            if (d.Exponent > 0) {
                intDigits = d.Digits.substr(0, std::min(d.Digits.size(), static_cast<size_t>(d.Exponent)));
                // Restores the trailing zeros that Digits leaves out: 1200 is stored as "12" with
                // Exponent 4.
                intDigits.resize(static_cast<size_t>(d.Exponent), '0');
                if (d.Digits.size() > static_cast<size_t>(d.Exponent))
                    fracDigits = d.Digits.substr(static_cast<size_t>(d.Exponent));
            } else {
                fracDigits = std::string(static_cast<size_t>(-d.Exponent), '0') + d.Digits;
            }
        }
    }
    // Fraction: at least MinDecimals digits, trailing zeros beyond that dropped.
    if (static_cast<int>(fracDigits.size()) < s.MinDecimals)
        fracDigits.resize(static_cast<size_t>(s.MinDecimals), '0');
    while (static_cast<int>(fracDigits.size()) > s.MinDecimals && fracDigits.back() == '0') fracDigits.pop_back();
    // 0.5 has no integer digits of its own. "0.0" pads it to 0.5, while "#.0" writes .5.
    if (!s.Scientific && static_cast<int>(intDigits.size()) < s.MinIntDigits)
        intDigits.insert(0, static_cast<size_t>(s.MinIntDigits) - intDigits.size(), '0');

    std::string out;
    if (writeSign) out += '-';
    const int intLen = static_cast<int>(intDigits.size());
    int intPlaceholder = 0;  // index among the integer placeholders
    int intPos = 0;          // next integer digit to write
    int fracPos = 0;
    bool pastPoint = false;
    // Writes integer digits up to index upTo, with a separator wherever a multiple of three digits
    // remains: 1234567 gets one after the 1 and one after the 4.
    auto emitInt = [&](int upTo) {
        while (intPos < upTo) {
            out += intDigits[static_cast<size_t>(intPos)];
            ++intPos;
            const int left = intLen - intPos;
            if (s.Thousands && !s.Scientific && left > 0 && left % 3 == 0) out += separators.Thousands;
        }
    };
    const std::string_view t = s.Text;
    for (size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            const size_t end = SkipQuoted(t, i);
            // Leaves out the closing quote. The test end > i + 1 keeps a lone quote at the end
            // from counting as its own closing quote.
            const size_t close = (end > i + 1 && end <= t.size() && t[end - 1] == c) ? end - 1 : end;
            out.append(t.substr(i + 1, close - i - 1));
            i = end;
            continue;
        }
        if (s.Scientific && IsExponentAt(t, i)) {
            size_t j = i + 2;
            while (j < t.size() && t[j] == '0') ++j;
            if (j > i + 2) {
                // The rest of the integer digits go before the exponent.
                emitInt(intLen);
                out += c;
                // "E+" writes either sign, "E-" only a minus.
                if (t[i + 1] == '+' || exponentText[0] == '-') out += exponentText;
                else out += exponentText.substr(1);
                i = j;
                continue;
            }
        }
        if ((c == '0' || c == '#') && !pastPoint) {
            // Placeholder k writes the digit whose place it holds; the first one also writes
            // every digit the pattern has no place for.
            const int ownDigit = intPlaceholder - (s.IntPlaceholders - intLen);
            ++intPlaceholder;
            // 1234 under "##0" has one digit too many, so the first placeholder writes "12". With
            // 5, the first two get a negative ownDigit and write nothing.
            if (ownDigit >= 0) emitInt(ownDigit + 1);
        } else if ((c == '0' || c == '#') && pastPoint) {
            if (fracPos < static_cast<int>(fracDigits.size())) out += fracDigits[static_cast<size_t>(fracPos)];
            ++fracPos;
        } else if (c == '.' && !pastPoint) {
            emitInt(intLen);
            pastPoint = true;
            // The separator depends on remaining decimals, so 5 under "0.##" gives "5" without a
            // point.
            if (!fracDigits.empty()) out += separators.Decimal;
        } else if (c == ',' && !pastPoint) {
            // Only switches grouping on.
        } else {
            out += c;
        }
        ++i;
    }
    emitInt(intLen);
    return out;
}

}  // namespace

TNumberSeparators LocaleNumberSeparators()
{
    TNumberSeparators result;
    if (const lconv* lc = std::localeconv()) {
        // An empty decimal point is ignored, but an empty thousands text is taken over, and
        // grouping then adds nothing.
        if (lc->decimal_point && *lc->decimal_point) result.Decimal = lc->decimal_point;
        if (lc->thousands_sep) result.Thousands = lc->thousands_sep;
    }
    return result;
}

std::string FormatFloat(std::string_view format, double value, const TNumberSeparators& separators)
{
    // Must come before ToDecimal, which expects digits and an exponent in the text.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    const std::vector<std::string_view> sections = SplitSections(format);
    TDecimal d = ToDecimal(value);
    if (format.empty()) return FloatToStr(value);

    // Which section: the negative one for a negative value, the zero one for a value that is
    // zero once rounded to the first section's decimals.
    const TSection first = Analyse(sections[0]);
    // Rounds a copy only to choose the section; FormatSection gets the unrounded digits and rounds
    // them by its own section's decimals.
    TDecimal rounded = d;
    if (!first.Scientific) RoundDigits(rounded, rounded.Exponent + first.MaxDecimals);
    const bool isZero = rounded.Digits.empty() || d.Digits.empty();
    size_t index = 0;
    if (isZero) {
        if (sections.size() >= 3 && !sections[2].empty()) index = 2;
    } else if (d.Negative && sections.size() >= 2 && !sections[1].empty()) {
        index = 1;
    }
    const TSection section = index == 0 ? first : Analyse(sections[index]);
    // -0.04 under "0.0" counts as zero and loses its minus. A negative section supplies its own
    // sign: -5 under "0;(0)" gives "(5)".
    const bool writeSign = index == 0 && d.Negative && !isZero;
    return FormatSection(section, d, writeSign, separators);
}

std::string FloatToStrDot(double X)
{
    return FloatToStr(X);
}

std::string FormatFloatDot(std::string_view Fmt, double X)
{
    return FormatFloat(Fmt, X, TNumberSeparators{".", ""});
}

double StrToFloatDotDef(std::string_view Text, double Default)
{
    double value = 0;
    if (TryStrToFloat(Text, value)) return value;
    // Invalid text is reported to the user as well as replaced by Default, so this is no silent
    // test.
    ShowErrorMsg("Invalid number:\r\n" + std::string(Text));
    return Default;
}

double StrToFloatCommaDef(std::string_view Text, double Default)
{
    std::string dotted(Text);
    // The message for invalid text therefore shows dots where the caller passed commas.
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return StrToFloatDotDef(dotted, Default);
}

std::string FormatByteSize(int64_t Size)
{
    constexpr double KB = 1024.0, MB = KB * 1024.0, GB = MB * 1024.0;
    const TNumberSeparators separators = LocaleNumberSeparators();
    const double size = static_cast<double>(Size);
    // The unit is chosen before rounding: 1536 gives 1.5KB, but one byte below a megabyte shows as
    // 1024.0KB, grouped by the locale. Negative sizes stay in bytes.
    if (Size < 1024) return FormatFloat("###,##0.0B", size, separators);
    if (size < MB) return FormatFloat("###,##0.0KB", size / KB, separators);
    if (size < GB) return FormatFloat("###,##0.0MB", size / MB, separators);
    return FormatFloat("###,##0.0GB", size / GB, separators);
}

}  // namespace orbenta
