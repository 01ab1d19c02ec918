// An ini file that lives only in memory, filled from ini text by a strict parser that rejects
// malformed text with its line and column, and turned back into ini text (sorted, without
// comments). Descendants keep the text where they like (settings groups in the database).
//
// Objects belong to one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/IniFiles.h"

namespace orbenta {

class TIniValue {
public:
    std::string Value;
};

// The keys of one section, sorted, names compared case-insensitively. Changes through this
// class set the owning file's Modified flag.
class TIniSection {
public:
    using TKeys = std::map<std::string, TIniValue, TIniNameLess>;

    explicit TIniSection(bool& modified) : modified_(modified) {}

    const TKeys& Keys() const { return keys_; }
    // Null when the key is missing.
    const TIniValue* Find(std::string_view key) const;
    // Adds the key, or replaces a value that differs in any character; sets Modified then.
    void SetValue(const std::string& key, const std::string& value);
    // Removes the key when present (Modified := true); returns whether it was.
    bool DeleteKey(std::string_view key);

private:
    friend class TIniFileParser;  // fills the keys without touching Modified
    TKeys keys_;
    bool& modified_;
};

class THvxMemIniFile : public TCustomIniFile {
public:
    using TSections = std::map<std::string, std::unique_ptr<TIniSection>, TIniNameLess>;

    THvxMemIniFile();
    ~THvxMemIniFile() override;

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const override;
    // Creates the section when missing; adds the key or replaces a value that differs
    // (case-sensitive comparison), setting Modified. Names and values that the ini text cannot
    // hold raise EIniFileException (see TCustomIniFile::CheckWrite; here also a section name
    // starting with "[" or "=").
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    void EraseSection(const std::string& Section) override;
    // Clears Strings, then adds the key names in sorted order.
    void ReadSection(const std::string& Section, TStrings& Strings) const override;
    // Adds the section names in sorted order; Strings is not cleared first.
    void ReadSections(TStrings& Strings) const override;
    // Clears Strings, then adds "key=value" per key in sorted order.
    void ReadSectionValues(const std::string& Section, TStrings& Strings) const override;
    // Nothing here; descendants store their content.
    void UpdateFile() override {}

    // Removes all sections; Modified := false.
    virtual void Clear();
    // Discards the content and parses Text (TIniFileParser); afterwards Modified is false. A
    // syntax error raises Exception "Syntax error at <line>:<column>: ..." and leaves what was
    // read before it.
    void SetText(std::string_view Text);
    // Sections in sorted order, a blank line before each but the first, "[name]" and one
    // "key=value" line per key in sorted order, a ";" of a value written as "\;"; lines end with
    // CR LF.
    std::string GetText() const;

    bool Modified() const { return modified_; }
    const TSections& Sections() const { return sections_; }

protected:
    void SetModified(bool value) { modified_ = value; }

private:
    friend class TIniFileParser;
    TIniSection& AddSection(const std::string& name);

    TSections sections_;
    bool modified_ = false;
};

// Fills a THvxMemIniFile from ini text; one object parses one text at a time.
//
// Grammar, line by line: "[" name "]" opens a section; key "=" value adds a key; ";" starts a
// comment that runs to the line's end, also after a value, except right after a "\" in a value,
// where "\;" stands for a ";" of the value. Leading blanks are skipped and
// trailing blanks trimmed from names and values. Keys before the first section, a repeated
// key (the first wins) and every key of a repeated section are dropped.
class TIniFileParser {
public:
    explicit TIniFileParser(THvxMemIniFile& File) : file_(File) {}
    // Clears the file, then fills it; raises Exception "Syntax error at %d:%d: %s".
    void Parse(std::string_view Text);

private:
    void Process(char Ch);
    void StoreKey(std::string value);
    void CloseSection();
    [[noreturn]] void Error(const std::string& detail) const;
    [[noreturn]] void ErrorExpected(char Ch) const;
    [[noreturn]] void ErrorMissingEquals() const;
    [[noreturn]] void ErrorUnexpected(char Ch) const;

    THvxMemIniFile& file_;
    std::string_view text_;
    size_t Position = 1;  // 1-based, in bytes
    int Line = 1;
    int Column = 1;       // 1-based, in characters
    std::string T;
    std::string Key;
    std::string Value;
    std::string SectionName;
    TIniSection* CurrentSection = nullptr;
    int State = 0;
};

}  // namespace orbenta
