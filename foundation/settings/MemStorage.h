// The settings storage in memory, with its binary and XML forms: how configuration travels
// between dialogs and the objects they configure, and how it is kept in other stores.
//
// Binary form (little-endian), written by SaveToStream and read by LoadFromStream:
//   Storage  = int32 SectionCount, SectionCount x Section,
//              int32 SubCount, SubCount x (WideText Name, Storage)
//   Section  = WideText Name, int32 LineCount, LineCount x WideText Line ("name=value")
//   WideText = int32 CharCount, then CharCount UTF-16LE code units (none when CharCount < 1)
// Sections and sub-storages in the sorted order of their names, lines in their stored order.
//
// XML form: <SettingsStorage version="1.0"> holding, when there is a section, one <Sections>
// with a <Section name="..."> per section (sorted) and in it an <Item name="key">value</Item> per
// line (stored order); UTF-8. Sub-storages are not part of it.
#pragma once

#include <string>

#include "foundation/settings/BaseSettingsStorage.h"

namespace orbenta {

// One section: its name and its lines "name=value" in insertion order. Keys compare by the part
// before the first "=", without regard to ASCII letter case.
class TMemStorageSection : public TObject {
public:
    explicit TMemStorageSection(std::string Name) : name_(std::move(Name)) {}

    const std::string& Name() const { return name_; }
    TStringList& Lines() { return lines_; }
    const TStringList& Lines() const { return lines_; }

private:
    std::string name_;
    TStringList lines_;
};

// Sections and sub-storages are kept in lists sorted by name (ASCII letters compared without
// regard to case, no duplicates); a key inside a section is found by a linear search.
//
// Reads of the memory storage differ from the ini storage on purpose, as callers rely on it:
// ReadInteger of an empty stored text is 0 and other non-numeric text raises EConvertError;
// ReadFloat accepts only "." as the decimal separator, reads an empty stored text as 0 and an
// unreadable one as 1.7e308 after reporting "Invalid number:"; ReadBool is true only for "1".
class TMemStorage : public TBaseSettingsStorage, public IMemStorageXml, public IMemStorageStream {
public:
    TMemStorage();
    ~TMemStorage() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // Removes every section and sub-storage (sub-storages still referenced elsewhere live on).
    void Clear();

    // An empty Ident is ignored. The section is created when missing, also when Value is empty;
    // then the key's line is replaced, or appended when absent; an empty Value removes it.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) override;
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) override;
    void WriteFloat(const std::string& Section, const std::string& Ident, double Value) override;
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) override;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value) override;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
    void ReadSection(const std::string& Section, TStrings& Strings) override;
    void ReadSectionValues(const std::string& Section, TStrings& Strings) override;
    void EraseSection(const std::string& Section) override;
    bool ValueExists(const std::string& Section, const std::string& Ident) override;
    // The sub-storage of that name, created empty on first use; the same one on later calls.
    IntfPtr<ISettingsStorage> GetSubSettings(const std::string& Name) override;
    // In sorted order.
    void ReadSections(TStrings& Strings) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;

    // Nothing happens for a text that is empty or blank. Otherwise the text is parsed as UTF-8
    // and must be well-formed (no DTD or external entity is loaded; only the predefined entities
    // and character references are expanded, a reference to a declared entity stays as written);
    // a text that is not well-formed (an undeclared entity, a lone "&", a repeated attribute, two
    // root elements, a raw control character, ill-formed UTF-8 ...) raises Exception "Invalid XML: ...",
    // a root other than SettingsStorage raises "Not a settings storage XML file", both leaving
    // the content as it was. Then the storage is cleared and filled; an unexpected node in
    // Sections or a Section raises "Expected a 'section' node, but encountered a '<name>' node"
    // ("... an 'item' node ...") and leaves the sections read so far. Sections and items with an
    // empty name, and items with an empty text, are skipped.
    void LoadFromXml(const std::string& Text) override;
    // Indented XML. A name or value that XML cannot carry (invalid UTF-8, a control character
    // other than tab, line feed and carriage return) raises Exception and gives no text.
    void SaveToXml(std::string& Text) override;

    // Clears, then reads the binary form from the stream's position. Counts and texts that run
    // past the end of the stream raise EReadError ("Stream read error"); a repeated section or
    // sub-storage name raises EListError ("String list does not allow duplicates"); sub-storages
    // nested deeper than MaxSubStorageDepth raise EReadError. A failed read leaves what was read.
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

    // Far beyond any real configuration; keeps a corrupt stream from exhausting the stack.
    static constexpr int MaxSubStorageDepth = 1000;

private:
    TMemStorageSection* FindSection(const std::string& Section) const;
    TMemStorageSection* OpenSection(const std::string& Section);
    void ReadStorage(TStream& Stream, int Depth);
    void CheckXmlTexts() const;

    TStringList sections_;     // objects: TMemStorageSection, owned
    TStringList subStorages_;  // objects: TMemStorage, one reference held each
};

}  // namespace orbenta
