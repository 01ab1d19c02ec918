/*
 * Loads numbered texts from binary table resources and answers lookups by number. Activating a
 * manager runs LoadLanguage, which for each registered section finds a resource name, parses the
 * bytes and appends the table to one of two sets, the chosen language's and the English one.
 * GetLangStr asks the first set and falls back to a marked text built from the second. Both sets
 * belong to the module rather than to a manager, so the existence of the first one is the active
 * state.
 */
#include "foundation/lang/HvxLang.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::unique_ptr<TLanguageResources> CurrentLangTables;
std::unique_ptr<TLanguageResources> EnglishLangTables;
std::unique_ptr<THvxLangImpl> GlobalLangManager = std::make_unique<THvxLangImpl>();

namespace {

constexpr int32_t kTableVersion = 100;

// Reads the little-endian fields of a table, raising the stream's read error at the end of the data.
class TableReader {
public:
    explicit TableReader(std::span<const uint8_t> data) : data_(data) {}

    size_t Remaining() const { return data_.size() - pos_; }
    const uint8_t* Take(size_t count)
    {
        // Checked before pos_ moves, so pos_ cannot pass the end and the subtraction in Remaining
        // cannot wrap. The pointer returned refers to the resource's own bytes; whatever must
        // outlive them has to be copied.
        if (count > Remaining()) throw EReadError();
        const uint8_t* p = data_.data() + pos_;
        pos_ += count;
        return p;
    }
    uint16_t U16()
    {
        const uint8_t* p = Take(2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    int32_t I32()
    {
        const uint8_t* p = Take(4);
        // Combined as unsigned, so that a high top byte is not shifted into a sign bit. The bytes
        // 64 00 00 00 give 100, the version ParseTable accepts.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Both ends belong to the range, and a table whose LastId is below its FirstId covers nothing.
bool Covers(const TLanguageResource& table, int32_t id) { return table.FirstId <= id && id <= table.LastId; }

}  // namespace

const std::string* TLanguageResource::Find(int32_t Id) const
{
    if (!Covers(*this, Id)) return nullptr;
    // A table whose count is smaller than its range holds no text for the ids beyond its entries.
    const int64_t index = static_cast<int64_t>(Id) - FirstId;
    // With FirstId 100, LastId 110 and three texts, id 102 gives index 2 and is found, while id
    // 103 gives index 3 and has no text although it lies in the range.
    if (index >= static_cast<int64_t>(Texts.size())) return nullptr;
    return &Texts[static_cast<size_t>(index)];
}

std::string TLanguageResources::Lookup(int32_t Id) const
{
    if (Id <= 0) return {};
    for (const auto& table : tables_)
        if (Covers(*table, Id)) {
            // The first covering table decides even when it holds no text for the id; later tables
            // with the same id are not asked.
            const std::string* text = table->Find(Id);
            return text ? *text : std::string();
        }
    return {};
}

std::unique_ptr<TLanguageResource> TLanguageResources::ParseTable(std::span<const uint8_t> Data)
{
    TableReader reader(Data);
    if (std::memcmp(reader.Take(4), "LANG", 4) != 0) throw Exception("Resource is corrupted");
    const int32_t version = reader.I32();
    if (version != kTableVersion) throw Exception(Format("Unknown language resource version %d", version));
    auto table = std::make_unique<TLanguageResource>();
    table->LangId = reader.U16();
    table->FirstId = reader.I32();
    table->LastId = reader.I32();
    const int32_t count = reader.I32();
    if (count < 0) throw Exception("Resource is corrupted");
    // Each entry takes at least its two length bytes: never reserve more than the data can hold.
    table->Texts.reserve(std::min(static_cast<size_t>(count), reader.Remaining() / 2));
    for (int32_t i = 0; i < count; ++i) {
        // A length of zero is accepted and stores an empty text, which GetLangStr later treats as
        // missing.
        const uint16_t length = reader.U16();
        const uint8_t* text = reader.Take(length);
        table->Texts.emplace_back(reinterpret_cast<const char*>(text), length);
    }
    return table;
}

std::string FindResourceName(const TModuleResources* Module, const std::string& Section, LANGID LangId)
{
    if (!Module) return {};
    const std::string name = Section + LangIdToHex(LangId);
    // The exact name keeps the spelling it was asked with (the section as registered); only a
    // name found by the sub-language search comes back as the module spells it.
    std::span<const uint8_t> data;
    if (Module->Find(name, data)) return name;
    // The same section in another sub-language: the sub-language bits are the first two of the
    // four hex digits, so compare with those two digits set to "0".
    std::string pattern = name;
    // For "GLOB0409" the pattern is "GLOB0009", and an entry "GLOB0809" is reduced to the same
    // text and matches. The positions exist even for an empty section, because LangIdToHex
    // supplies four digits.
    pattern[pattern.size() - 4] = '0';
    pattern[pattern.size() - 3] = '0';
    for (int i = 0; i < Module->Count(); ++i) {
        std::string candidate = Module->Name(i);
        // A name this short has no section in front of the digits, and below four characters the
        // index would wrap.
        if (candidate.size() <= 4) continue;
        candidate[candidate.size() - 4] = '0';
        candidate[candidate.size() - 3] = '0';
        if (SameText(candidate, pattern)) return Module->Name(i);
    }
    return {};
}

bool TLanguageResources::LoadSection(const TModuleResources* Module, const std::string& Section, LANGID LangId)
{
    std::string resName = FindResourceName(Module, Section, LangId);
    // A section missing in the chosen language is loaded in English instead. For an English LangId
    // the search has already covered the other sub-languages, so it is not repeated. LangId itself
    // changes, so a warning after a failed retry names the resource ending in 0409.
    if (resName.empty() && PrimaryLangOf(LangId) != 9) {
        LangId = MakeLangId(9, 1);
        resName = FindResourceName(Module, Section, LangId);
    }
    // A null Module gives an empty name in both searches and so leaves here, before Module is
    // dereferenced below.
    if (resName.empty()) {
        ShowWarningMsg(Format("Language resource '%s%s' not found", Section, LangIdToHex(LangId)));
        return false;
    }

    std::unique_ptr<TLanguageResource> table;
    try {
        std::span<const uint8_t> data;
        // The result needs no check, since FindResourceName returns only names that this module
        // holds.
        Module->Find(resName, data);
        table = ParseTable(data);
        table->ResName = resName;
        // An overlap is reported but does not stop the load. The new table goes behind the older
        // ones, which keep answering for the shared ids.
        for (const auto& old : tables_) {
            if (Covers(*old, table->FirstId) || Covers(*old, table->LastId))
                ShowWarningMsg(Format("Language resource '%s'(%d to %d) overlaps with '%s'(%d to %d)", table->ResName,
                                      table->FirstId, table->LastId, old->ResName, old->FirstId, old->LastId));
        }
        // Added only after parsing has succeeded, so a malformed resource leaves the set as it
        // was.
        tables_.push_back(std::move(table));
        return true;
    } catch (const Exception& e) {
        ShowErrorMsg("Error loading language resource " + resName + "\r\n\r\n" + e.Message);
        return false;
    } catch (const std::bad_alloc&) {
        ShowErrorMsg("Error loading language resource " + resName + "\r\n\r\nOut of memory");
        return false;
    }
}

void LoadLanguage(LANGID LangId, const TLanguageResNames& ResNames)
{
    // Emptying both sets first makes a repeated call replace the tables; otherwise the old ones,
    // being earlier, would go on answering.
    if (CurrentLangTables)
        CurrentLangTables->Clear();
    else
        CurrentLangTables = std::make_unique<TLanguageResources>();
    if (EnglishLangTables)
        EnglishLangTables->Clear();
    else
        EnglishLangTables = std::make_unique<TLanguageResources>();

    for (int i = 0; i < ResNames.Count(); ++i) {
        // The results are ignored because LoadSection has already reported a failure, and the
        // remaining sections should still load.
        CurrentLangTables->LoadSection(ResNames.Module(i), ResNames.Strings(i), LangId);
        EnglishLangTables->LoadSection(ResNames.Module(i), ResNames.Strings(i), EnglishLangId);
    }
}

void FreeLanguageTables() { CurrentLangTables.reset(); }

bool LangResourcesLoaded() { return CurrentLangTables != nullptr; }

std::string GetLangStr(int32_t Id)
{
    if (!CurrentLangTables) {
        ShowErrorMsg("Fatal error: unable to run without a language resource loaded");
        std::exit(1);
    }
    std::string text = CurrentLangTables->Lookup(Id);
    // An empty text counts as missing. If English has "Open" for id 12 the result is "?Open[12]",
    // and if English lacks it too, "?[12]".
    if (!text.empty()) return text;
    const std::string english = EnglishLangTables ? EnglishLangTables->Lookup(Id) : std::string();
    return Format("?%s[%d]", english, Id);
}

void THvxLangImpl::SetActive(bool Value)
{
    // Activating twice does not reload. To change the language, deactivate, set the locale, then
    // activate again, as SetLocaleId refuses while active.
    if (Value == IsActive()) return;
    if (Value)
        LoadLanguage(LangIdOfLocale(GetLocaleId()), ResNames());
    else
        FreeLanguageTables();
}

LANGID LangIdFromCode(const std::string& Code, bool Warn)
{
    // The ids carry no sub-language, so "ge" leads to a resource name ending in 0007, and
    // FindResourceName takes another German sub-language when that name is absent.
    static constexpr struct {
        const char* code;
        LANGID langId;
    } kCodes[] = {{"us", 0x09}, {"nl", 0x13}, {"dk", 0x06}, {"sw", 0x1D}, {"ge", 0x07}, {"it", 0x10},
                  {"fr", 0x0C}, {"es", 0x0A}, {"pt", 0x16}, {"ru", 0x19}, {"pl", 0x15}, {"no", 0x14}};
    for (const auto& c : kCodes)
        if (SameText(Code, c.code)) return c.langId;
    if (Warn) ShowErrorMsg(Format("Unknown language ID '%s'", Code));
    return EnglishLangId;
}

int LanguageCodeIndex(const std::string& Code)
{
    // "pt", "ru" and "pl" are known to LangIdFromCode but are not in this list, so they give -1.
    for (size_t i = 0; i < LanguageCodes.size(); ++i)
        if (Code == LanguageCodes[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace orbenta
