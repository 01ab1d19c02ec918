// An ini file held in memory over a text that lives elsewhere (the settings column of a device
// connection, a settings row of the database). It never touches a file.
//
// Sections are kept sorted, names compared without regard to ASCII letter case; the keys of a
// section stay in the order of their first writing. A key exists only with a non-empty value:
// writing an empty value removes it. A section may exist without keys.
//
// Objects belong to one thread at a time.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/IniFiles.h"

namespace orbenta {

class TMemIniFileSection {
public:
    explicit TMemIniFileSection(std::string Name) : name_(std::move(Name)) {}

    const std::string& Name() const { return name_; }
    // The keys as (name, value) in the order of first writing.
    const std::vector<std::pair<std::string, std::string>>& Keys() const { return keys_; }

    // Null when the key is missing.
    const std::string* Find(std::string_view Ident) const;
    // Sets the key (a new one goes last, an existing one keeps its place and takes the new
    // spelling of the name); an empty Value removes the key.
    void SetValue(const std::string& Ident, const std::string& Value);
    void DeleteKey(std::string_view Ident);

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> keys_;
};

class TObMemIniFile : public TCustomIniFile {
public:
    TObMemIniFile() : TCustomIniFile("") {}

    // The key's value, or Default when the section or the key is missing.
    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const override;
    // Nothing when Ident is empty. Otherwise creates the section when missing and sets the key
    // (an empty Value removes it). Names and values that the text form cannot hold raise
    // EIniFileException (TCustomIniFile::CheckWrite), so GetText always reads back the same.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    // Clears Names, then adds the section's key names in stored order.
    void ReadSection(const std::string& Section, TStrings& Names) const override;
    // Clears Names, then adds every section name in sorted order.
    void ReadSections(TStrings& Names) const override;
    // Clears Lines, then adds the section's "name=value" lines in stored order.
    void ReadSectionValues(const std::string& Section, TStrings& Lines) const override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    // Nothing: the text is taken with GetText.
    void UpdateFile() override {}

    // Removes every section.
    void Clear() { sections_.clear(); }
    // Replaces the content by the sections and keys of Text (see the .cpp for the rules).
    void SetText(std::string_view Text);
    // The sections with keys in sorted order: "[name]", then one "name=value" line per key in
    // stored order; an empty line before every written section except the first of the list.
    // Lines end with CR LF, the last one too.
    std::string GetText() const;
    // Moves the keys of OldName into NewName (created when missing; its keys of the same names
    // are overwritten) and removes OldName. Nothing when OldName is missing or the names are
    // equal without regard to case. A NewName the text cannot hold raises EIniFileException.
    void RenameSection(const std::string& OldName, const std::string& NewName);
    // Writes every key of every section into Dest through Dest's own WriteString.
    void CopyTo(TCustomIniFile& Dest) const;

private:
    using TSections = std::map<std::string, TMemIniFileSection, TIniNameLess>;

    const TMemIniFileSection* FindSection(std::string_view Name) const;
    TMemIniFileSection& AddSection(const std::string& Name);

    TSections sections_;
};

}  // namespace orbenta
