// A small text form of named, typed fields, records and lists that fits one string value (the
// user-role configuration, for example, is kept as one setting). A writer routine and its
// mirror-image reader routine define a record layout; the reader checks every delimiter.
//
// Form (no blanks or line breaks; every character counts):
//   field  = name "~" value          name = one or more of 0-9 A-Z a-z, compared case-sensitively
//   value  = number | string | record | list
//   number = ["-"] decimal digits, or "$" hexadecimal digits (words as 4, bytes as 2 upper-case
//            digits; Booleans are 0 and 1)
//   string = '"' characters, inner '"' doubled, '"'
//   record = "(" fields ")"   list = "[" fields "]"   fields = nothing | field { "|" field }
// A complete text is one field, for example
//   FunctionsEnabled~[FunctionEnabled~(FuncID~12|FuncEnabled~$0001)|FunctionEnabled~(FuncID~13|FuncEnabled~$0000)]
//
// Every reader error raises EStrSerializerError with a numbered code, the whole text and the
// position: FormatErrorCode(code, true) + " Token expected in [<text>] before <position>" and so
// on. A serializer belongs to one thread and is used once.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

// The error codes of the reader.
enum TStrSerializerErrorCode : int32_t {
    sseTokenExpected = 8001,
    sseFieldExpected = 8002,
    sseFieldEndExpected = 8003,
    sseInvalidInteger = 8004,  // also an invalid word
    sseListBeginExpected = 8005,
    sseListEndExpected = 8006,
    sseRecordBeginExpected = 8007,
    sseRecordEndExpected = 8008,
    sseInvalidBoolean = 8010,  // also an invalid byte
    sseInvalidString = 8011,
    sseValueDelimiterExpected = 8012,
};

class EStrSerializerError : public Exception {
public:
    EStrSerializerError(int32_t code, std::string message) : Exception(std::move(message)), Code(code) {}
    const char* ClassName() const noexcept override { return "EStrSerializerError"; }
    int32_t Code;
};

struct IStrSerializerTo : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{16A13481-0A26-4245-9265-C7F3E2B53506}");
    virtual void GetText(std::string& Text) = 0;
    // Appends "|" unless the text is empty or ends with "(" or "[", then Name and "~".
    virtual void WriteName(const std::string& Name) = 0;
    virtual void EndField() = 0;  // appends nothing
    virtual void BeginList() = 0;
    virtual void EndList() = 0;
    virtual void BeginRecord() = 0;
    virtual void EndRecord() = 0;
    virtual void WriteBoolean(const std::string& Name, bool Value) = 0;        // 1 or 0
    virtual void WriteInteger(const std::string& Name, int32_t Value) = 0;     // decimal
    virtual void WriteWord(const std::string& Name, uint16_t Value) = 0;       // "$000A"
    virtual void WriteByte(const std::string& Name, uint8_t Value) = 0;        // "$FF"
    virtual void WriteString(const std::string& Name, const std::string& Value) = 0;
};

struct IStrSerializerFrom : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4188C0BF-170D-4622-8F23-EA1C2F86F14A}");
    // A version the caller may keep with the reader; the reader itself does not use it.
    virtual int32_t GetDataVersion() = 0;
    virtual void SetDataVersion(int32_t Value) = 0;
    // False when Stop; otherwise true unless the next character ends a record or list (the end of
    // the text counts as more).
    virtual bool HasMore(bool Stop) = 0;
    // Requires the name token Name, then "~".
    virtual void ReadName(const std::string& Name) = 0;
    // Consumes "|"; leaves ")", "]" and the end of the text in place; anything else is an error.
    virtual void EndField() = 0;
    virtual void BeginList() = 0;
    virtual void EndList() = 0;
    virtual void BeginRecord() = 0;
    virtual void EndRecord() = 0;
    virtual void ReadBoolean(const std::string& Name, bool& Value) = 0;
    virtual void ReadInteger(const std::string& Name, int32_t& Value) = 0;
    virtual void ReadWord(const std::string& Name, uint16_t& Value) = 0;
    virtual void ReadByte(const std::string& Name, uint8_t& Value) = 0;
    virtual void ReadString(const std::string& Name, std::string& Value) = 0;
};

class TStrSerializerBase : public THvxInterfacedObject {
public:
    explicit TStrSerializerBase(std::string text) : Text(std::move(text)) {}
    std::string Text;
};

// Builds the text field by field; the text only grows.
class TStrSerializerTo : public TStrSerializerBase, public IStrSerializerTo {
public:
    explicit TStrSerializerTo(std::string text = {}) : TStrSerializerBase(std::move(text)) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IStrSerializerTo>(this, iid, obj);
    }

    void GetText(std::string& text) override { text = Text; }
    void WriteName(const std::string& Name) override;
    void EndField() override {}
    void BeginList() override { Text += '['; }
    void EndList() override { Text += ']'; }
    void BeginRecord() override { Text += '('; }
    void EndRecord() override { Text += ')'; }
    void WriteBoolean(const std::string& Name, bool Value) override;
    void WriteInteger(const std::string& Name, int32_t Value) override;
    void WriteWord(const std::string& Name, uint16_t Value) override;
    void WriteByte(const std::string& Name, uint8_t Value) override;
    void WriteString(const std::string& Name, const std::string& Value) override;
};

// Walks the text with the same sequence of calls that wrote it; only moves forward.
class TStrSerializerFrom : public TStrSerializerBase, public IStrSerializerFrom {
public:
    explicit TStrSerializerFrom(std::string text) : TStrSerializerBase(std::move(text)) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IStrSerializerFrom>(this, iid, obj);
    }

    int32_t GetDataVersion() override { return DataVersion; }
    void SetDataVersion(int32_t Value) override { DataVersion = Value; }
    bool HasMore(bool Stop) override;
    void ReadName(const std::string& Name) override;
    void EndField() override;
    void BeginList() override { Expect('[', sseListBeginExpected, " List begin expected in %s before %d"); }
    void EndList() override { Expect(']', sseListEndExpected, " List end expected in %s before %d"); }
    void BeginRecord() override { Expect('(', sseRecordBeginExpected, " Record begin expected in %s before %d"); }
    void EndRecord() override { Expect(')', sseRecordEndExpected, " Record end expected in %s before %d"); }
    void ReadBoolean(const std::string& Name, bool& Value) override;
    void ReadInteger(const std::string& Name, int32_t& Value) override;
    void ReadWord(const std::string& Name, uint16_t& Value) override;
    void ReadByte(const std::string& Name, uint8_t& Value) override;
    void ReadString(const std::string& Name, std::string& Value) override;

    int32_t Position = 1;  // 1-based index of the next character
    int32_t DataVersion = 0;

private:
    char NextChar();
    char Peek() const;
    std::string NameToken();
    std::string NumberText();
    void Expect(char c, int32_t code, const char* text);
    // Raises the coded error; text holds "%s" for the serialized text and "%d" for Position.
    [[noreturn]] void Fail(int32_t code, const char* text) const;
    [[noreturn]] void FailField(const std::string& expected) const;
};

// "<Error code> #<Code>" with the language text 2098, and ":" when WithColon.
std::string FormatErrorCode(int32_t Code, bool WithColon);
// "<Warning code> #<Code>" with the language text 2099.
std::string FormatWarningCode(int32_t Code);
// "<Information code> #<Code>" with the language text 2100.
std::string FormatInfoCode(int32_t Code);

// The serialized text with CR LF inserted after "|" characters (never inside a quoted string) so
// that lines stay within 100 characters where the text allows; used in the reader's messages.
std::string WrapSerializedText(const std::string& Text);

}  // namespace orbenta
