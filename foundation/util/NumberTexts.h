// Number texts: the locale-independent form used in files, settings and logs ("." as decimal
// separator, no thousands separator), pattern formatting, and byte-size texts for the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbenta {

// The separators a pattern is formatted with. An empty Thousands inserts none.
struct TNumberSeparators {
    std::string Decimal = ".";
    std::string Thousands;
};

// The separators of the process locale (LC_NUMERIC, as the program set it at start).
TNumberSeparators LocaleNumberSeparators();

// The runtime's pattern formatting of a float. Up to three sections separated by ";" (positive;
// negative; zero). In a section: "0" a digit or a zero, "#" a digit if any, the first "." the
// decimal separator, "," anywhere before it thousands grouping, "E+" "E-" "e+" "e-" followed by
// zeros an exponent, '...' and "..." literal text; any other character is copied. Digits are
// rounded half away from zero on the value's 15 significant decimal digits. A non-finite value
// gives "NAN", "INF" or "-INF".
std::string FormatFloat(std::string_view format, double value, const TNumberSeparators& separators);

// General float text with up to 15 significant digits in the locale-independent form.
std::string FloatToStrDot(double X);
// FormatFloat in the locale-independent form ("." and no thousands separator).
std::string FormatFloatDot(std::string_view Fmt, double X);

// Parses Text in the locale-independent form (blanks around allowed). On failure reports
// "Invalid number:" CR LF Text through ShowErrorMsg and returns Default.
double StrToFloatDotDef(std::string_view Text, double Default);
// Accepts "," as well as "." as the decimal separator (no thousands separators).
double StrToFloatCommaDef(std::string_view Text, double Default);

// "1,023.0B", "1.0KB", "5.0GB": one decimal, B/KB/MB/GB by powers of 1024, with the locale's
// separators. A negative size uses the byte form.
std::string FormatByteSize(int64_t Size);

}  // namespace orbenta
