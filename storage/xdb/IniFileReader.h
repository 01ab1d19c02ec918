// Typed values of Xdb record files as the Xdb readers read them: a missing section or key reads as
// its default.
//
// Encodings (the writer, IniFileWriter.h, writes the same):
//   Boolean     "1" / "0"; read as an integer, nonzero true
//   Integer     decimal; read also as hexadecimal after "0x" or "$"
//   Float       shortest general form, "." as separator; "," is read as one too, an empty value is
//               0 and a text that is no number reports "Invalid number:" with the text and reads
//               as XdbInvalidFloat
//   Date-time   "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd" at midnight, empty for 0; a two-digit year
//               lies within 50 years of today; an unreadable text is 0
//   Multi-line  each line break written as "^"
//   Quoted      enclosed in single quotes, inner quotes doubled
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;

inline constexpr double XdbInvalidFloat = 1.7E+308;

class TIniFileReader {
public:
    static bool ReadBool(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key, bool Default);
    static int32_t ReadInteger(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                               int32_t Default);
    static double ReadFloat(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                            double Default);
    static TDateTime ReadDateTime(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key);
    static std::string ReadString(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                  const std::string& Default);
    // "^" becomes CR LF.
    static std::string ReadMultiLine(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                     const std::string& Default);
    // The text without its quotes when it is quoted (inner doubled quotes become one), else as it is.
    static std::string ReadQuoted(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                  const std::string& Default);
};

// The value forms on their own, for the writer and the tests.
std::string XdbFloatText(double Value);
// False for a text that is no number (Value then XdbInvalidFloat); an empty text is 0.
bool XdbParseFloat(const std::string& Text, double& Value);
std::string XdbDateTimeText(TDateTime Value);
// 0 for an empty or unreadable text.
TDateTime XdbParseDateTime(const std::string& Text);

}  // namespace orbenta
