#include "platform/rtl/IniFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsIniBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    return CompareIniNames(a, b) == 0;
}

// ---- integers and floats as the file holds them ----

// Trims the blanks around text and takes one leading sign off it; true for "-".
bool TrimAndTakeSign(std::string_view& text)
{
    text = TrimBlanks(text);
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

bool ParseInteger(std::string_view text, int32_t& result)
{
    const bool negative = TrimAndTakeSign(text);
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, magnitude, base);
    if (ec != std::errc() || ptr != end) return false;
    int64_t value;
    if (base == 16) {
        // Colours and flags are kept as "0xFFFFFFFF": hexadecimal is the 32-bit pattern.
        if (magnitude > 0xFFFFFFFFull) return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        if (negative) value = -value;
    } else {
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
            return false;
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
    result = static_cast<int32_t>(value);
    return true;
}

bool ParseIniFloat(std::string_view text, double& result)
{
    const bool negative = TrimAndTakeSign(text);
    // from_chars takes no sign of its own here, and never follows the locale.
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
    result = negative ? -value : value;
    return true;
}

// ---- reading whole files ----

// Far beyond any settings file; a bigger one is not one.
constexpr int64_t MaxIniFileBytes = int64_t{64} << 20;

// False when the file does not exist; raises EFOpenError when it exists but cannot be read. Ini
// files may lie in folders others can write: a link, FIFO, device or oversized file in place of
// one is refused (OpenRegularFileForReading).
bool ReadWholeFile(const std::string& fileName, std::string& content)
{
    content.clear();
    if (fileName.empty()) return false;
    int openError = 0;
    int fd = OpenRegularFileForReading(fileName, MaxIniFileBytes, openError);
    if (fd < 0) {
        if (openError == ENOENT) return false;
        throw EFOpenError::ForFile(fileName, SysErrorMessage(openError));
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            throw EFOpenError::ForFile(fileName, SysErrorMessage(error));
        }
        content.append(buffer, static_cast<size_t>(n));
        if (static_cast<int64_t>(content.size()) > MaxIniFileBytes) {
            ::close(fd);
            throw EFOpenError::ForFile(fileName, SysErrorMessage(EFBIG));
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

int CompareIniNames(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---- TCustomIniFile ----

int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const
{
    int32_t value;
    return ParseInteger(ReadString(Section, Ident, ""), value) ? value : Default;
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const
{
    double value;
    return ParseIniFloat(ReadString(Section, Ident, ""), value) ? value : Default;
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    WriteString(Section, Ident, FloatToStr(Value));
}

bool TCustomIniFile::SectionExists(const std::string& Section) const
{
    TStringList keys;
    ReadSection(Section, keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    TStringList keys;
    ReadSection(Section, keys);
    for (int i = 0; i < keys.Count(); ++i)
        if (SameName(keys[i], TrimBlanks(Ident))) return true;
    return false;
}

namespace {

bool HasLineBreakOrNul(const std::string& s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}


bool HasBlankEnd(std::string_view s)
{
    return !s.empty() && (static_cast<unsigned char>(s.front()) <= ' ' || static_cast<unsigned char>(s.back()) <= ' ');
}

}  // namespace

const char* RefusedIniValue(std::string_view Value)
{
    if (Value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "a line break or NUL character is not allowed";
    if (HasBlankEnd(Value)) return "a value cannot start or end with a blank";
    return nullptr;
}

void TCustomIniFile::RefuseWrite(const std::string& Section, const std::string& Ident, const char* why)
{
    throw EIniFileException(Format("Cannot write key \"%s\" of section \"%s\": %s", Ident, Section, why));
}

void TCustomIniFile::CheckSectionName(const std::string& Section)
{
    CheckSection(Section, "");
}

void TCustomIniFile::CheckSection(const std::string& Section, const std::string& Ident)
{
    if (HasLineBreakOrNul(Section)) RefuseWrite(Section, Ident, "a line break or NUL character is not allowed");
    if (TrimBlanks(Section).empty()) RefuseWrite(Section, Ident, "the section name is empty");
    if (HasBlankEnd(Section)) RefuseWrite(Section, Ident, "a section name cannot start or end with a blank");
    if (Section.find(']') != std::string::npos) RefuseWrite(Section, Ident, "a section name cannot hold \"]\"");
}

void TCustomIniFile::CheckWrite(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (HasLineBreakOrNul(Section) || HasLineBreakOrNul(Ident) || HasLineBreakOrNul(Value))
        RefuseWrite(Section, Ident, "a line break or NUL character is not allowed");
    CheckSection(Section, Ident);
    if (TrimBlanks(Ident).empty()) RefuseWrite(Section, Ident, "the key is empty");
    if (HasBlankEnd(Ident)) RefuseWrite(Section, Ident, "a key cannot start or end with a blank");
    if (Ident.find_first_of("=;") != std::string::npos || Ident.front() == '[' || Ident.front() == ']')
        RefuseWrite(Section, Ident, "a key cannot hold \"=\" or \";\" or start with \"[\" or \"]\"");
    if (const char* why = RefusedIniValue(Value)) RefuseWrite(Section, Ident, why);
}

void ForEachIniLine(std::string_view Text, const std::function<void(const TIniTextLine&)>& Visit)
{
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    size_t pos = 0;
    while (pos < Text.size()) {
        const size_t end = Text.find_first_of("\r\n", pos);
        TIniTextLine line;
        line.Text = Text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (end == std::string_view::npos) {
            pos = Text.size();
        } else {
            pos = end + 1;
            if (Text[end] == '\r' && pos < Text.size() && Text[pos] == '\n') ++pos;
        }

        const std::string_view trimmed = TrimBlanks(line.Text);
        const size_t eq = trimmed.find('=');
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            line.Kind = TIniTextLine::TKind::Section;
            line.Name = TrimBlanks(trimmed.substr(1, trimmed.size() - 2));
        } else if (trimmed.starts_with(';')) {
            line.Kind = TIniTextLine::TKind::Comment;
        } else if (eq != std::string_view::npos) {
            line.Kind = TIniTextLine::TKind::Key;
            line.Name = TrimBlanks(trimmed.substr(0, eq));
            line.Value = TrimBlanks(trimmed.substr(eq + 1));
        } else {
            line.Kind = trimmed.empty() ? TIniTextLine::TKind::Blank : TIniTextLine::TKind::Other;
            line.Name = trimmed;
        }
        Visit(line);
    }
}

// ---- the lines of a file ----

// Not file-local: TIniLines, which the header declares, holds them.
struct TIniLine {
    std::string text;  // as read or as last written
    std::string key;   // empty for comments, blank and other lines
    std::string value;
    bool IsKey() const { return !key.empty(); }
};

struct TIniSectionLines {
    std::string name;
    std::string header;
    std::vector<TIniLine> lines;
    // The place in lines of each key's first line, so that a section of many keys is read and
    // written in n log n, not n squared.
    std::map<std::string, size_t, TIniNameLess> keyAt;

    void Append(TIniLine Line)
    {
        if (Line.IsKey()) keyAt.emplace(Line.key, lines.size());
        lines.push_back(std::move(Line));
    }
    void Reindex()
    {
        keyAt.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].IsKey()) keyAt.emplace(lines[i].key, i);
    }
};

struct TIniLines {
    std::vector<std::string> preamble;  // lines before the first section
    std::vector<TIniSectionLines> sections;
    // Each section's place in sections by its name, so that files with many sections read in
    // linear time.
    std::map<std::string, size_t, TIniNameLess> sectionAt;

    static TIniLines FromText(std::string_view text);
    static TIniLines FromFile(const std::string& fileName);
    std::string Text() const;

    const TIniSectionLines* FindSection(std::string_view name) const;
    TIniSectionLines* FindSection(std::string_view name)
    {
        return const_cast<TIniSectionLines*>(std::as_const(*this).FindSection(name));
    }
    static const TIniLine* FindKey(const TIniSectionLines& section, std::string_view ident);
    TIniSectionLines& AddSection(std::string name, std::string header);

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
    // These return whether anything changed.
    bool WriteString(const std::string& section, const std::string& ident, const std::string& value);
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& ident);
    void ReadSection(const std::string& section, TStrings& strings) const;
    void ReadSections(TStrings& strings) const;
    void ReadSectionValues(const std::string& section, TStrings& strings) const;
};

TIniLines TIniLines::FromText(std::string_view text)
{
    TIniLines result;
    TIniSectionLines* current = nullptr;
    ForEachIniLine(text, [&](const TIniTextLine& line) {
        if (line.Kind == TIniTextLine::TKind::Section) {
            // A repeated section continues the first one; its header is not written again.
            current = result.FindSection(line.Name);
            if (!current) current = &result.AddSection(std::string(line.Name), std::string(line.Text));
            return;
        }
        if (!current) {
            result.preamble.emplace_back(line.Text);
            return;
        }
        TIniLine entry{std::string(line.Text), {}, {}};
        if (line.Kind == TIniTextLine::TKind::Key) {
            entry.key = line.Name;
            entry.value = line.Value;
        }
        current->Append(std::move(entry));
    });
    return result;
}

TIniLines TIniLines::FromFile(const std::string& fileName)
{
    std::string content;
    ReadWholeFile(fileName, content);
    return FromText(content);
}

std::string TIniLines::Text() const
{
    std::string out;
    for (const auto& line : preamble) out.append(line).append("\r\n");
    for (const auto& section : sections) {
        out.append(section.header).append("\r\n");
        for (const auto& line : section.lines) out.append(line.text).append("\r\n");
    }
    return out;
}

const TIniSectionLines* TIniLines::FindSection(std::string_view name) const
{
    const auto at = sectionAt.find(name);
    return at == sectionAt.end() ? nullptr : &sections[at->second];
}

TIniSectionLines& TIniLines::AddSection(std::string name, std::string header)
{
    sectionAt.emplace(name, sections.size());
    sections.push_back({std::move(name), std::move(header), {}, {}});
    return sections.back();
}

const TIniLine* TIniLines::FindKey(const TIniSectionLines& section, std::string_view ident)
{
    const auto at = section.keyAt.find(ident);
    return at == section.keyAt.end() ? nullptr : &section.lines[at->second];
}

std::string TIniLines::ReadString(const std::string& section, const std::string& ident, const std::string& def) const
{
    const TIniSectionLines* s = FindSection(section);
    const TIniLine* line = s ? FindKey(*s, TrimBlanks(ident)) : nullptr;
    return line ? line->value : def;
}

bool TIniLines::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    const std::string key(TrimBlanks(ident));
    TIniSectionLines* s = FindSection(TrimBlanks(section));
    if (!s) {
        // Keep a blank line between the previous content and the new section.
        std::vector<std::string>* lastPreamble = sections.empty() ? &preamble : nullptr;
        if (lastPreamble && !lastPreamble->empty() && !TrimBlanks(lastPreamble->back()).empty())
            lastPreamble->emplace_back();
        if (!sections.empty() && (sections.back().lines.empty() || !TrimBlanks(sections.back().lines.back().text).empty()))
            sections.back().Append({});
        const std::string name(TrimBlanks(section));
        s = &AddSection(name, "[" + name + "]");
    }
    if (auto* line = const_cast<TIniLine*>(FindKey(*s, key))) {
        if (line->value == value) return false;
        line->value = value;
        line->text = line->key + "=" + value;
        return true;
    }
    // A new key goes after the section's last non-blank line, before the blank lines that
    // separate it from the next section.
    size_t at = s->lines.size();
    while (at > 0 && TrimBlanks(s->lines[at - 1].text).empty()) --at;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), TIniLine{key + "=" + value, key, value});
    // Only blank lines follow the new one: no other key moves.
    s->keyAt.emplace(key, at);
    return true;
}

bool TIniLines::EraseSection(const std::string& section)
{
    const auto at = sectionAt.find(TrimBlanks(section));
    if (at == sectionAt.end()) return false;
    sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(at->second));
    sectionAt.clear();
    for (size_t i = 0; i < sections.size(); ++i) sectionAt.emplace(sections[i].name, i);
    return true;
}

bool TIniLines::DeleteKey(const std::string& section, const std::string& ident)
{
    TIniSectionLines* s = FindSection(TrimBlanks(section));
    if (!s) return false;
    // Every copy goes, so that a later duplicate does not come to light.
    const std::string_view key = TrimBlanks(ident);
    const auto removed = std::erase_if(s->lines, [&](const TIniLine& l) { return l.IsKey() && SameName(l.key, key); });
    if (removed > 0) s->Reindex();
    return removed > 0;
}

void TIniLines::ReadSection(const std::string& section, TStrings& strings) const
{
    strings.Clear();
    const TIniSectionLines* s = FindSection(TrimBlanks(section));
    if (!s) return;
    // A repeated key counts once, where it first appears (as reads find it).
    std::set<std::string_view, TIniNameLess> seen;
    for (const auto& line : s->lines)
        if (line.IsKey() && seen.insert(line.key).second) strings.Add(line.key);
}

void TIniLines::ReadSections(TStrings& strings) const
{
    strings.Clear();
    for (const auto& section : sections) strings.Add(section.name);
}

void TIniLines::ReadSectionValues(const std::string& section, TStrings& strings) const
{
    strings.Clear();
    const TIniSectionLines* s = FindSection(TrimBlanks(section));
    if (!s) return;
    std::set<std::string_view, TIniNameLess> seen;
    for (const auto& line : s->lines)
        if (line.IsKey() && seen.insert(line.key).second) strings.Add(line.key + "=" + line.value);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const std::string& fileName)
    : TCustomIniFile(fileName), lines_(std::make_unique<TIniLines>(TIniLines::FromFile(fileName)))
{
}

TMemIniFile::TMemIniFile(const std::string& fileName, std::string_view content)
    : TCustomIniFile(fileName), lines_(std::make_unique<TIniLines>(TIniLines::FromText(content)))
{
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const
{
    return lines_->ReadString(Section, Ident, Default);
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    CheckWrite(Section, Ident, Value);
    lines_->WriteString(Section, Ident, Value);
}

void TMemIniFile::ReadSection(const std::string& Section, TStrings& Strings) const
{
    lines_->ReadSection(Section, Strings);
}

void TMemIniFile::ReadSections(TStrings& Strings) const
{
    lines_->ReadSections(Strings);
}

void TMemIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) const
{
    lines_->ReadSectionValues(Section, Strings);
}

bool TMemIniFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    // The key looked up where it is, without listing the section first.
    const TIniSectionLines* section = lines_->FindSection(TrimBlanks(Section));
    return section && TIniLines::FindKey(*section, TrimBlanks(Ident));
}

void TMemIniFile::EraseSection(const std::string& Section)
{
    lines_->EraseSection(Section);
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    lines_->DeleteKey(Section, Ident);
}

void TMemIniFile::UpdateFile()
{
    WriteFileSafely(FileName(), Text());
}

std::string TMemIniFile::Text() const { return lines_->Text(); }

// ---- TIniFile ----

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const
{
    return TIniLines::FromFile(FileName()).ReadString(Section, Ident, Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    CheckWrite(Section, Ident, Value);
    TIniLines lines = TIniLines::FromFile(FileName());
    if (lines.WriteString(Section, Ident, Value)) WriteFileSafely(FileName(), lines.Text());
}

void TIniFile::ReadSection(const std::string& Section, TStrings& Strings) const
{
    TIniLines::FromFile(FileName()).ReadSection(Section, Strings);
}

void TIniFile::ReadSections(TStrings& Strings) const
{
    TIniLines::FromFile(FileName()).ReadSections(Strings);
}

void TIniFile::ReadSectionValues(const std::string& Section, TStrings& Strings) const
{
    TIniLines::FromFile(FileName()).ReadSectionValues(Section, Strings);
}

void TIniFile::EraseSection(const std::string& Section)
{
    TIniLines lines = TIniLines::FromFile(FileName());
    if (lines.EraseSection(Section)) WriteFileSafely(FileName(), lines.Text());
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    TIniLines lines = TIniLines::FromFile(FileName());
    if (lines.DeleteKey(Section, Ident)) WriteFileSafely(FileName(), lines.Text());
}

}  // namespace orbenta
