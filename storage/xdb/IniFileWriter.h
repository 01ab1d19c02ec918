// Typed values written into Xdb record files, in the forms IniFileReader.h reads.
//
// With skip-defaults a Boolean, integer or float equal to its default, and an empty text, is not
// written when the file's current value (read with the same default) is the default too, so that
// a record of mostly default values stays short and every value still reads back unchanged.
//
// Every value is kept to one line: a line break or NUL in a one-line text becomes a blank (it
// could otherwise start a key of its own), and blanks around a value are dropped, as every reader
// of these files drops them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;

class TIniFileWriter {
public:
    explicit TIniFileWriter(bool SkipDefaults) : SkipDefaults(SkipDefaults) {}

    void WriteBool(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, bool Default,
                   bool Value) const;
    void WriteInteger(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, int32_t Default,
                      int32_t Value) const;
    void WriteFloat(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, double Default,
                    double Value) const;
    void WriteDateTime(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                       TDateTime Value) const;
    void WriteString(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                     const std::string& Value) const;
    // Each line break (CR LF, CR or LF) written as "^".
    void WriteMultiLine(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                        const std::string& Value) const;
    // Enclosed in single quotes, inner single quotes doubled, so that blanks at its ends stay.
    void WriteQuoted(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                     const std::string& Value) const;

    const bool SkipDefaults;

private:
    void Put(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, const std::string& Text) const;
};

}  // namespace orbenta
