#include "foundation/settings/StrSerializer.h"

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr size_t kMessageLineWidth = 100;

bool IsNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

// --- Writer -------------------------------------------------------------------------------

void TStrSerializerTo::WriteName(const std::string& Name)
{
    if (!Text.empty() && Text.back() != '(' && Text.back() != '[') Text += '|';
    Text += Name;
    Text += '~';
}

void TStrSerializerTo::WriteBoolean(const std::string& Name, bool Value)
{
    WriteName(Name);
    Text += Value ? '1' : '0';
    EndField();
}

void TStrSerializerTo::WriteInteger(const std::string& Name, int32_t Value)
{
    WriteName(Name);
    Text += IntToStr(Value);
    EndField();
}

void TStrSerializerTo::WriteWord(const std::string& Name, uint16_t Value)
{
    WriteName(Name);
    Text += Format("$%0.4x", static_cast<uint32_t>(Value));
    EndField();
}

void TStrSerializerTo::WriteByte(const std::string& Name, uint8_t Value)
{
    WriteName(Name);
    Text += Format("$%0.2x", static_cast<uint32_t>(Value));
    EndField();
}

void TStrSerializerTo::WriteString(const std::string& Name, const std::string& Value)
{
    WriteName(Name);
    Text += '"';
    for (char c : Value) {
        if (c == '"') Text += '"';
        Text += c;
    }
    Text += '"';
    EndField();
}

// --- Reader -------------------------------------------------------------------------------

char TStrSerializerFrom::Peek() const
{
    return (Position >= 1 && static_cast<size_t>(Position) <= Text.size()) ? Text[static_cast<size_t>(Position) - 1]
                                                                            : '\0';
}

char TStrSerializerFrom::NextChar()
{
    const char c = Peek();
    if (static_cast<size_t>(Position) <= Text.size()) ++Position;
    return c;
}

std::string TStrSerializerFrom::NameToken()
{
    std::string token;
    while (static_cast<size_t>(Position) <= Text.size() && IsNameChar(Peek())) token += NextChar();
    return token;
}

std::string TStrSerializerFrom::NumberText()
{
    std::string number;
    if (Peek() == '$') {
        number += NextChar();
        while (static_cast<size_t>(Position) <= Text.size() && IsHexDigit(Peek())) number += NextChar();
        return number;
    }
    // The writer writes negative integers with a minus sign, so the reader takes one.
    if (Peek() == '-') number += NextChar();
    while (static_cast<size_t>(Position) <= Text.size() && IsDigit(Peek())) number += NextChar();
    return number;
}

void TStrSerializerFrom::Fail(int32_t code, const char* text) const
{
    throw EStrSerializerError(code, FormatErrorCode(code, true) + Format(text, WrapSerializedText(Text), Position));
}

void TStrSerializerFrom::FailField(const std::string& expected) const
{
    throw EStrSerializerError(sseFieldExpected, FormatErrorCode(sseFieldExpected, true) +
                                                    Format(" Field %s expected in %s before %d", expected,
                                                           WrapSerializedText(Text), Position));
}

void TStrSerializerFrom::Expect(char c, int32_t code, const char* text)
{
    if (NextChar() != c) Fail(code, text);
}

bool TStrSerializerFrom::HasMore(bool Stop)
{
    if (Stop) return false;
    const char c = Peek();
    return c != ')' && c != ']';
}

void TStrSerializerFrom::ReadName(const std::string& Name)
{
    const std::string token = NameToken();
    if (token.empty()) Fail(sseTokenExpected, " Token expected in [%s] before %d");
    if (token != Name) FailField(Name);
    Expect('~', sseValueDelimiterExpected, " Value delimiter is expected in %s before %d");
}

void TStrSerializerFrom::EndField()
{
    const bool atEnd = static_cast<size_t>(Position) > Text.size();
    const char c = Peek();
    if (c == '|')
        NextChar();
    else if (!atEnd && c != ')' && c != ']')
        Fail(sseFieldEndExpected, " Field end expected in %s before %d");
}

void TStrSerializerFrom::ReadInteger(const std::string& Name, int32_t& Value)
{
    ReadName(Name);
    const std::string number = NumberText();
    int32_t value = 0;
    if (number.empty() || !TryStrToInt(number, value)) Fail(sseInvalidInteger, " Invalid integer in %s before %d");
    Value = value;
    EndField();
}

void TStrSerializerFrom::ReadWord(const std::string& Name, uint16_t& Value)
{
    ReadName(Name);
    const std::string number = NumberText();
    int64_t value = -1;
    if (!number.empty()) {
        try {
            value = StrToInt64(number);
        } catch (const EConvertError&) {
            value = -1;
        }
    }
    if (value < 0 || value > 0xFFFF) Fail(sseInvalidInteger, " Invalid word in %s before %d");
    Value = static_cast<uint16_t>(value);
    EndField();
}

void TStrSerializerFrom::ReadBoolean(const std::string& Name, bool& Value)
{
    int32_t value = 0;
    ReadInteger(Name, value);
    if (value != 0 && value != 1) Fail(sseInvalidBoolean, " Invalid boolen in %s before %d");
    Value = value == 1;
}

void TStrSerializerFrom::ReadByte(const std::string& Name, uint8_t& Value)
{
    int32_t value = 0;
    ReadInteger(Name, value);
    if (value < 0 || value > 0xFF) Fail(sseInvalidBoolean, " Invalid byte in %s before %d");
    Value = static_cast<uint8_t>(value);
}

void TStrSerializerFrom::ReadString(const std::string& Name, std::string& Value)
{
    ReadName(Name);
    if (NextChar() != '"') Fail(sseInvalidString, " Invalid string in %s before %d");
    std::string value;
    for (;;) {
        if (static_cast<size_t>(Position) > Text.size()) Fail(sseInvalidString, " Invalid string in %s before %d");
        const char c = NextChar();
        if (c == '"') {
            if (Peek() != '"') break;
            NextChar();
        }
        value += c;
    }
    Value = std::move(value);
    EndField();
}

// --- Message codes ------------------------------------------------------------------------

std::string FormatErrorCode(int32_t Code, bool WithColon)
{
    return Format("%s #%d%s", GetLangStr(2098), Code, WithColon ? ":" : "");
}

std::string FormatWarningCode(int32_t Code) { return Format("%s #%d", GetLangStr(2099), Code); }

std::string FormatInfoCode(int32_t Code) { return Format("%s #%d", GetLangStr(2100), Code); }

std::string WrapSerializedText(const std::string& Text)
{
    // Pieces end after a "|" outside quotes; lines are filled with whole pieces.
    std::string result;
    size_t lineLength = 0;
    bool inQuote = false;
    size_t pieceStart = 0;
    for (size_t i = 0; i <= Text.size(); ++i) {
        const bool end = i == Text.size();
        if (!end) {
            if (Text[i] == '"') inQuote = !inQuote;
            if (Text[i] != '|' || inQuote) continue;
        }
        const size_t pieceEnd = end ? i : i + 1;
        const size_t pieceLength = pieceEnd - pieceStart;
        if (lineLength > 0 && lineLength + pieceLength > kMessageLineWidth) {
            result += "\r\n";
            lineLength = 0;
        }
        result.append(Text, pieceStart, pieceLength);
        lineLength += pieceLength;
        pieceStart = pieceEnd;
    }
    return result;
}

}  // namespace orbenta
