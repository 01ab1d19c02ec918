// The module's language manager and its tables: numbered texts in the chosen language, with
// English as the fallback.
//
// A module creates its manager (GlobalLangManager) with no table loaded; its application core
// registers the sections it needs, chooses the language and activates the manager, which loads
// every registered section in the chosen language and in English. A text missing in the chosen
// language comes back as "?" + the English text + "[" + number + "]", so that untranslated texts
// are visible and traceable. A lookup before any table is loaded ends the process.
//
// Table resource ("LANG", version 100; integers little-endian):
//   0 magic "LANG" | 4 version (int32) | 8 LANGID (uint16) | 10 first id (int32) |
//   14 last id (int32) | 18 count (int32) | 22 count entries: uint16 length L, L bytes of text.
// Resource names: the section followed by the LANGID as four upper-case hex digits ("GLOB0009").
// The texts are UTF-8, the platform's code page.
//
// The tables are built during activation and only read afterwards; nothing is locked, so
// activation and deactivation must not overlap lookups on other threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLangMgrResourceBase.h"

namespace orbenta {

// One loaded table.
class TLanguageResource : public TObject {
public:
    int32_t FirstId = 0;
    int32_t LastId = 0;
    std::vector<std::string> Texts;  // index 0 = FirstId
    LANGID LangId = 0;               // as stored; not used for lookups
    std::string ResName;             // the resource's name, for messages

    // The text of Id, or empty when the table does not hold it.
    const std::string* Find(int32_t Id) const;
};

// A set of tables in load order; earlier tables answer first.
class TLanguageResources : public TObject {
public:
    int Count() const { return static_cast<int>(tables_.size()); }
    const TLanguageResource& Table(int Index) const { return *tables_.at(static_cast<size_t>(Index)); }
    void Clear() { tables_.clear(); }

    // The text of Id in the first table whose range holds it; empty for Id <= 0 or no table.
    std::string Lookup(int32_t Id) const;

    // Loads the section's table from Module (see LoadSection in HvxLang.cpp); reports failures
    // through ShowWarningMsg/ShowErrorMsg and returns false then. Never raises for a bad table.
    bool LoadSection(const TModuleResources* Module, const std::string& Section, LANGID LangId);

    // Parses one table resource; raises Exception on a malformed one.
    static std::unique_ptr<TLanguageResource> ParseTable(std::span<const uint8_t> Data);

private:
    std::vector<std::unique_ptr<TLanguageResource>> tables_;
};

// The resource name of Section in LangId: Section + LangIdToHex(LangId), as spelled here, when
// Module has a resource of that name (compared without regard to case); else the first name (in
// directory order) of the same section in another sub-language of the same primary language, as
// the module spells it; empty when there is none.
std::string FindResourceName(const TModuleResources* Module, const std::string& Section, LANGID LangId);

// Creates or clears both table sets, then loads every registered section, in registration order,
// into CurrentLangTables in LangId and into EnglishLangTables in English. Always completes.
void LoadLanguage(LANGID LangId, const TLanguageResNames& ResNames);
// Frees CurrentLangTables (EnglishLangTables stays).
void FreeLanguageTables();

// The chosen language's tables (null while no language is loaded) and the English ones.
extern std::unique_ptr<TLanguageResources> CurrentLangTables;
extern std::unique_ptr<TLanguageResources> EnglishLangTables;

// The text of Id: see the header comment. Without loaded tables, reports "Fatal error: unable
// to run without a language resource loaded" through ShowErrorMsg and ends the process with
// exit code 1.
std::string GetLangStr(int32_t Id);
inline std::string GetLangStrColon(int32_t Id) { return GetLangStr(Id) + ":"; }
inline std::string GetLangStrSpace(int32_t Id) { return GetLangStr(Id) + " "; }
inline std::string GetLangStrDots(int32_t Id) { return GetLangStr(Id) + "..."; }
// True while CurrentLangTables exists.
bool LangResourcesLoaded();

// The concrete manager. Managers share the module's table sets: activating one loads them.
class THvxLangImpl : public TLangMgrResourceBase {
public:
    std::string GetStr(int32_t Id) const override { return GetLangStr(Id); }
    bool IsActive() const override { return LangResourcesLoaded(); }
    // Nothing when Value equals IsActive(); true loads the registered sections in the language of
    // GetLocaleId(); false frees the chosen language's tables.
    void SetActive(bool Value) override;
};

// The module's manager, created when the module starts (inactive, in the user's language) and
// freed when it ends.
extern std::unique_ptr<THvxLangImpl> GlobalLangManager;

// --- Language codes of the settings -------------------------------------------------------

// The LANGID (sub-language 0) of a two-letter language code of the settings, compared without
// regard to case: "us" 9, "nl" 0x13, "dk" 6, "sw" 0x1D, "ge" 7, "it" 0x10, "fr" 0x0C, "es" 0x0A,
// "pt" 0x16, "ru" 0x19, "pl" 0x15, "no" 0x14. Any other code gives English; with Warn it first
// reports "Unknown language ID '<code>'" through ShowErrorMsg.
LANGID LangIdFromCode(const std::string& Code, bool Warn);

// The languages the settings dialog offers, codes and names in the same order.
inline constexpr std::array<const char*, 9> LanguageCodes = {"dk", "nl", "us", "fr", "ge", "it", "es", "sw", "no"};
inline constexpr std::array<const char*, 9> LanguageNames = {
    "Dansk", "Nederlands", "English", "Français", "Deutsch", "Italiano", "Español", "Svenska", "Norsk (Bokmål)"};

// The position (0-8) of Code in LanguageCodes, compared exactly, or -1.
int LanguageCodeIndex(const std::string& Code);

}  // namespace orbenta
