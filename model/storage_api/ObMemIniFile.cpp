#include "model/storage_api/ObMemIniFile.h"

namespace orbenta {

namespace {

bool SameIniName(std::string_view a, std::string_view b)
{
    return CompareIniNames(a, b) == 0;
}

}  // namespace

// ---- TMemIniFileSection ----

const std::string* TMemIniFileSection::Find(std::string_view Ident) const
{
    for (const auto& [name, value] : keys_)
        if (SameIniName(name, Ident)) return &value;
    return nullptr;
}

void TMemIniFileSection::SetValue(const std::string& Ident, const std::string& Value)
{
    if (Value.empty()) {
        DeleteKey(Ident);
        return;
    }
    for (auto& key : keys_) {
        if (SameIniName(key.first, Ident)) {
            key = {Ident, Value};
            return;
        }
    }
    keys_.emplace_back(Ident, Value);
}

void TMemIniFileSection::DeleteKey(std::string_view Ident)
{
    std::erase_if(keys_, [&](const auto& key) { return SameIniName(key.first, Ident); });
}

// ---- TObMemIniFile ----

const TMemIniFileSection* TObMemIniFile::FindSection(std::string_view Name) const
{
    const auto it = sections_.find(Name);
    return it == sections_.end() ? nullptr : &it->second;
}

TMemIniFileSection& TObMemIniFile::AddSection(const std::string& Name)
{
    auto it = sections_.find(Name);
    if (it == sections_.end()) it = sections_.emplace(Name, TMemIniFileSection(Name)).first;
    return it->second;
}

std::string TObMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                      const std::string& Default) const
{
    const TMemIniFileSection* section = FindSection(Section);
    const std::string* value = section ? section->Find(Ident) : nullptr;
    return value ? *value : Default;
}

void TObMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (Ident.empty()) return;
    CheckWrite(Section, Ident, Value);
    AddSection(Section).SetValue(Ident, Value);
}

void TObMemIniFile::ReadSection(const std::string& Section, TStrings& Names) const
{
    Names.Clear();
    if (const TMemIniFileSection* section = FindSection(Section))
        for (const auto& key : section->Keys()) Names.Add(key.first);
}

void TObMemIniFile::ReadSections(TStrings& Names) const
{
    Names.Clear();
    for (const auto& entry : sections_) Names.Add(entry.second.Name());
}

void TObMemIniFile::ReadSectionValues(const std::string& Section, TStrings& Lines) const
{
    Lines.Clear();
    if (const TMemIniFileSection* section = FindSection(Section))
        for (const auto& [name, value] : section->Keys()) Lines.Add(name + "=" + value);
}

void TObMemIniFile::EraseSection(const std::string& Section)
{
    const auto it = sections_.find(Section);
    if (it != sections_.end()) sections_.erase(it);
}

void TObMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    const auto it = sections_.find(Section);
    if (it != sections_.end()) it->second.DeleteKey(Ident);
}

// Lines are trimmed; empty lines and comments are skipped; "[name]" starts a section; any other
// line counts only inside a section and is split at its first "=" into a trimmed key and a
// trimmed value. A line without "=" is a key with an empty value, which stores nothing (and so
// removes a key of that name read before); a repeated key takes the later value. The text is
// stored as it is read, without the checks of WriteString: every key read here is one that
// GetText writes back so that it reads the same.
void TObMemIniFile::SetText(std::string_view Text)
{
    Clear();
    TMemIniFileSection* current = nullptr;
    ForEachIniLine(Text, [&](const TIniTextLine& line) {
        using TKind = TIniTextLine::TKind;
        switch (line.Kind) {
        case TKind::Section:
            current = &AddSection(std::string(line.Name));
            break;
        case TKind::Key:
            if (current && !line.Name.empty()) current->SetValue(std::string(line.Name), std::string(line.Value));
            break;
        case TKind::Other:
            if (current) current->DeleteKey(line.Name);
            break;
        case TKind::Blank:
        case TKind::Comment:
            break;
        }
    });
}

std::string TObMemIniFile::GetText() const
{
    std::string text;
    bool first = true;
    for (const auto& entry : sections_) {
        const TMemIniFileSection& section = entry.second;
        // The blank line goes before every written section but the first of the list, even when
        // that first section has no keys and is not written.
        const bool isFirst = std::exchange(first, false);
        if (section.Keys().empty()) continue;
        if (!isFirst) text += "\r\n";
        text += "[" + section.Name() + "]\r\n";
        for (const auto& [name, value] : section.Keys()) text += name + "=" + value + "\r\n";
    }
    return text;
}

void TObMemIniFile::RenameSection(const std::string& OldName, const std::string& NewName)
{
    const auto old = sections_.find(OldName);
    if (old == sections_.end() || SameIniName(OldName, NewName)) return;
    CheckSectionName(NewName);
    const TMemIniFileSection moved = old->second;
    sections_.erase(old);
    TMemIniFileSection& target = AddSection(NewName);
    for (const auto& [name, value] : moved.Keys()) target.SetValue(name, value);
}

void TObMemIniFile::CopyTo(TCustomIniFile& Dest) const
{
    for (const auto& entry : sections_)
        for (const auto& [name, value] : entry.second.Keys()) Dest.WriteString(entry.second.Name(), name, value);
}

}  // namespace orbenta
