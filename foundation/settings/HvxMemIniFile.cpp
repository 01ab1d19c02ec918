#include "foundation/settings/HvxMemIniFile.h"

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Parser states.
enum : int {
    stLineStart = 0,
    stAfterOpen = 1,     // after "["
    stSectionName = 2,
    stAfterClose = 3,    // after "]"
    stKey = 4,
    stAfterEquals = 5,
    stValue = 6,
    stComment = 7,
    stFinished = 8,
};

std::string TrimRight(std::string s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// ---- TIniSection ----

const TIniValue* TIniSection::Find(std::string_view key) const
{
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
}

void TIniSection::SetValue(const std::string& key, const std::string& value)
{
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        keys_.emplace(key, TIniValue{value});
        modified_ = true;
    } else if (it->second.Value != value) {
        it->second.Value = value;
        modified_ = true;
    }
}

bool TIniSection::DeleteKey(std::string_view key)
{
    auto it = keys_.find(key);
    if (it == keys_.end()) return false;
    keys_.erase(it);
    modified_ = true;
    return true;
}

// ---- THvxMemIniFile ----

THvxMemIniFile::THvxMemIniFile() : TCustomIniFile("") {}

THvxMemIniFile::~THvxMemIniFile() = default;

TIniSection& THvxMemIniFile::AddSection(const std::string& name)
{
    auto [it, added] = sections_.try_emplace(name, nullptr);
    if (added) it->second = std::make_unique<TIniSection>(modified_);
    return *it->second;
}

std::string THvxMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                       const std::string& Default) const
{
    auto it = sections_.find(Section);
    if (it == sections_.end()) return Default;
    const TIniValue* value = it->second->Find(Ident);
    return value ? value->Value : Default;
}

void THvxMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // What GetText could not write so that SetText reads it back would make the whole text
    // unreadable later (a settings group kept in the database), so it is refused here. Beyond the
    // common rules, this parser reads "[[" and "[=" as no section name.
    CheckWrite(Section, Ident, Value);
    if (Section.front() == '[' || Section.front() == '=')
        RefuseWrite(Section, Ident, "a section name cannot start with \"[\" or \"=\"");
    AddSection(Section).SetValue(Ident, Value);
}

void THvxMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    auto it = sections_.find(Section);
    if (it != sections_.end()) it->second->DeleteKey(Ident);
}

void THvxMemIniFile::EraseSection(const std::string& Section)
{
    auto it = sections_.find(Section);
    if (it == sections_.end()) return;
    sections_.erase(it);
    modified_ = true;
}

void THvxMemIniFile::ReadSection(const std::string& Section, TStrings& Strings) const
{
    Strings.Clear();
    auto it = sections_.find(Section);
    if (it == sections_.end()) return;
    for (const auto& [key, value] : it->second->Keys()) Strings.Add(key);
}

void THvxMemIniFile::ReadSections(TStrings& Strings) const
{
    for (const auto& [name, section] : sections_) Strings.Add(name);
}

void THvxMemIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) const
{
    Strings.Clear();
    auto it = sections_.find(Section);
    if (it == sections_.end()) return;
    for (const auto& [key, value] : it->second->Keys()) Strings.Add(key + "=" + value.Value);
}

void THvxMemIniFile::Clear()
{
    sections_.clear();
    modified_ = false;
}

void THvxMemIniFile::SetText(std::string_view Text)
{
    TIniFileParser parser(*this);
    parser.Parse(Text);
}

std::string THvxMemIniFile::GetText() const
{
    std::string out;
    bool first = true;
    for (const auto& [name, section] : sections_) {
        if (!first) out += "\r\n";
        first = false;
        out.append("[").append(name).append("]\r\n");
        for (const auto& [key, value] : section->Keys()) {
            out.append(key).append("=");
            // ";" would start a comment: it is written as "\;", which no text this program wrote
            // before held (it could not hold ";" at all).
            for (const char c : value.Value) {
                if (c == ';') out += '\\';
                out += c;
            }
            out.append("\r\n");
        }
    }
    return out;
}

// ---- TIniFileParser ----

void TIniFileParser::Parse(std::string_view Text)
{
    file_.Clear();
    text_ = Text;
    State = stLineStart;
    T.clear();
    Key.clear();
    Value.clear();
    SectionName.clear();
    Position = 1;
    Line = 1;
    Column = 1;
    CurrentSection = nullptr;
    while (State != stFinished) {
        // Past the text, and at an embedded NUL, the character is the end mark.
        const char Ch = Position <= text_.size() ? text_[Position - 1] : '\0';
        Process(Ch);
        ++Position;
        if (Ch == '\n') {
            ++Line;
            Column = 1;
        } else if (Ch != '\r' && !IsUtf8Continuation(Ch)) {
            // Columns count characters: the bytes that continue a UTF-8 sequence add nothing.
            ++Column;
        }
    }
    file_.modified_ = false;
}

void TIniFileParser::Process(char Ch)
{
    enum class Kind { End, Break, Blank, Semicolon, Equals, Open, Close, Other };
    Kind kind;
    switch (Ch) {
    case '\0': kind = Kind::End; break;
    case '\r':
    case '\n': kind = Kind::Break; break;
    case ' ':
    case '\t': kind = Kind::Blank; break;
    case ';': kind = Kind::Semicolon; break;
    case '=': kind = Kind::Equals; break;
    case '[': kind = Kind::Open; break;
    case ']': kind = Kind::Close; break;
    default: kind = Kind::Other; break;
    }

    switch (State) {
    case stLineStart:
        switch (kind) {
        case Kind::End: State = stFinished; break;
        case Kind::Break:
        case Kind::Blank: break;
        case Kind::Semicolon: State = stComment; break;
        case Kind::Equals:
        case Kind::Close: T += Ch; break;  // dropped when the next token starts
        case Kind::Open: State = stAfterOpen; break;
        case Kind::Other:
            T.assign(1, Ch);
            State = stKey;
            break;
        }
        break;

    case stAfterOpen:
        switch (kind) {
        case Kind::End:
        case Kind::Break: ErrorExpected(Ch);
        case Kind::Blank: break;
        case Kind::Semicolon:
        case Kind::Other:
            T.assign(1, Ch);
            State = stSectionName;
            break;
        case Kind::Equals: T += Ch; break;  // dropped when the name starts
        case Kind::Open: ErrorUnexpected(Ch);
        case Kind::Close: Error("Section name cannot be empty");
        }
        break;

    case stSectionName:
        switch (kind) {
        case Kind::End:
        case Kind::Break: ErrorExpected(Ch);
        case Kind::Close:
            CloseSection();
            State = stAfterClose;
            break;
        default: T += Ch; break;
        }
        break;

    case stAfterClose:
        switch (kind) {
        case Kind::End:
        case Kind::Break: State = stLineStart; break;
        case Kind::Blank: break;
        case Kind::Semicolon: State = stComment; break;
        case Kind::Equals: T += Ch; break;
        case Kind::Open:
        case Kind::Close:
        case Kind::Other: ErrorUnexpected(Ch);
        }
        break;

    case stKey:
        switch (kind) {
        case Kind::End:
        case Kind::Break:
        case Kind::Semicolon: ErrorMissingEquals();
        case Kind::Equals:
            Key = TrimRight(T);
            State = stAfterEquals;
            break;
        default: T += Ch; break;
        }
        break;

    case stAfterEquals:
        switch (kind) {
        case Kind::End:
        case Kind::Break:
            StoreKey("");
            State = stLineStart;
            break;
        case Kind::Blank: break;
        case Kind::Semicolon:
            StoreKey("");
            State = stComment;
            break;
        case Kind::Equals:
        case Kind::Open:
        case Kind::Close:
        case Kind::Other:
            // "=", "[" and "]" start a value like any other character, so that a value written
            // with WriteString reads back unchanged.
            T.assign(1, Ch);
            State = stValue;
            break;
        }
        break;

    case stValue:
        switch (kind) {
        case Kind::End:
        case Kind::Break:
            StoreKey(TrimRight(T));
            State = stLineStart;
            break;
        case Kind::Semicolon:
            if (T.back() == '\\') {  // "\;" is a ";" of the value (GetText)
                T.back() = ';';
                break;
            }
            StoreKey(TrimRight(T));
            State = stComment;
            break;
        default: T += Ch; break;
        }
        break;

    case stComment:
        if (kind == Kind::End)
            State = stFinished;
        else if (kind == Kind::Break)
            State = stLineStart;
        break;
    }
}

void TIniFileParser::StoreKey(std::string value)
{
    Value = std::move(value);
    // The first occurrence of a key wins; keys outside a section (or in a repeated one) are dropped.
    if (!Key.empty() && CurrentSection && !CurrentSection->Find(Key)) CurrentSection->keys_.emplace(Key, TIniValue{Value});
}

void TIniFileParser::CloseSection()
{
    SectionName = TrimRight(T);
    if (!SectionName.empty() && file_.sections_.find(SectionName) == file_.sections_.end())
        CurrentSection = &file_.AddSection(SectionName);
    else
        CurrentSection = nullptr;  // a repeated section: all its keys are dropped
}

void TIniFileParser::Error(const std::string& detail) const
{
    throw Exception(Format("Syntax error at %d:%d: %s", Line, Column, detail));
}

void TIniFileParser::ErrorExpected(char Ch) const
{
    // The end mark is shown as "#0": a NUL inside the message would cut it short wherever it is
    // shown as a C string.
    const std::string met = Ch == '\0' ? std::string("#0") : std::string(1, Ch);
    Error(Format("Expected '%s', but '%s' encountered", "]", met));
}

void TIniFileParser::ErrorMissingEquals() const
{
    Error(Format("Missing '=' after '%s' in section '%s'", T, SectionName));
}

void TIniFileParser::ErrorUnexpected(char Ch) const
{
    // The whole character, not only the first byte of its UTF-8 sequence.
    std::string ch(1, Ch);
    for (size_t p = Position; p < text_.size() && IsUtf8Continuation(text_[p]) && ch.size() < 4; ++p) ch += text_[p];
    Error(Format("unexpected '%s'", ch));
}

}  // namespace orbenta
