/*
 * Formats typed values as text and hands them to an ini object through Put, which makes a last
 * pass to keep the text on one line. With SkipDefaults, the methods that may leave a value out
 * first look at what the ini object holds now, since an old differing value has to be overwritten.
 * Dates take no part in this and are written each time.
 */
#include "storage/xdb/IniFileWriter.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "storage/xdb/IniFileReader.h"

namespace orbenta {

namespace {

// Works character by character, so the length stays the same and CR LF gives two blanks. Blanks at
// the ends stay as well, which WriteQuoted relies on.
std::string WithoutBreaks(const std::string& Text)
{
    std::string line = Text;
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return line;
}

std::string OneLine(const std::string& Text)
{
    return Trim(WithoutBreaks(Text));
}

// CR LF counts as one break but LF CR as two: a, CR LF, b, LF CR, c gives a^b^^c.
std::string CaretLines(const std::string& Text)
{
    std::string lines;
    lines.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r') {
            if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            lines += '^';
        } else if (c == '\n') {
            lines += '^';
        } else {
            lines += c;
        }
    }
    return lines;
}

}  // namespace

void TIniFileWriter::Put(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                         const std::string& Text) const
{
    Ini.WriteString(Section, Key, OneLine(Text));
}

void TIniFileWriter::WriteBool(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, bool Default,
                               bool Value) const
{
    // Comparing Value alone is not enough: if the file holds 1 and the default 0 is to be stored,
    // skipping would leave the 1 in place.
    if (SkipDefaults && Value == Default && TIniFileReader::ReadBool(Ini, Section, Key, Default) == Default) return;
    Put(Ini, Section, Key, Value ? "1" : "0");
}

void TIniFileWriter::WriteInteger(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                  int32_t Default, int32_t Value) const
{
    if (SkipDefaults && Value == Default && TIniFileReader::ReadInteger(Ini, Section, Key, Default) == Default)
        return;
    Put(Ini, Section, Key, std::to_string(Value));
}

void TIniFileWriter::WriteFloat(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                double Default, double Value) const
{
    if (SkipDefaults && Value == Default) {
        // The current value without the message a damaged one would show: it is overwritten.
        double current = Default;
        // A missing key already reads as the default. A text that does not parse fails this test,
        // so the default is written over it.
        if (!Ini.ValueExists(Section, Key) || (XdbParseFloat(Ini.ReadString(Section, Key, ""), current) && current == Default))
            return;
    }
    Put(Ini, Section, Key, XdbFloatText(Value));
}

void TIniFileWriter::WriteDateTime(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                   TDateTime Value) const
{
    Put(Ini, Section, Key, XdbDateTimeText(Value));
}

void TIniFileWriter::WriteString(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                 const std::string& Value) const
{
    const std::string text = OneLine(Value);
    // An empty text still has to be written when the key holds something, or the old text would
    // remain.
    if (SkipDefaults && text.empty() && Ini.ReadString(Section, Key, "").empty()) return;
    Put(Ini, Section, Key, text);
}

void TIniFileWriter::WriteMultiLine(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                    const std::string& Value) const
{
    // The breaks must become carets first, because WriteString would turn them into blanks.
    WriteString(Ini, Section, Key, CaretLines(Value));
}

void TIniFileWriter::WriteQuoted(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                 const std::string& Value) const
{
    // The quotes go on before WriteString trims, so blanks inside them survive. An empty value
    // becomes two quotes, which is not an empty text, so SkipDefaults does not drop it.
    WriteString(Ini, Section, Key, "'" + StringReplace(WithoutBreaks(Value), "'", "''", rfReplaceAll) + "'");
}

}  // namespace orbenta
