/*
 * Turns the service's texts into codes and groups, and codes back into display texts, through
 * three constant tables. Each table has its own numbering from 2 up; 0 stands for a null text and
 * 1 for a text the table does not hold. The lookups cast the code straight to the enumeration, so
 * enumerator values have to equal the table codes. The functions taking a finding or relationship
 * feed its text into these lookups, and GetSoGroup combines category and condition into the group
 * by which RemoveInvalid keeps or drops a finding.
 */
#include "cloud/documents/SoVocabularies.h"

#include <array>
#include <string_view>

#include "cloud/documents/SecondOpinionResponseData.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Text is matched against the reply, Display is what callers get back and may be empty. Both views
// point at string literals, which live as long as the program.
struct TSoVocabularyEntry {
    int32_t Code;
    std::string_view Text;
    std::string_view Display;
};

constexpr std::array SoCategoryEntries{
    TSoVocabularyEntry{2, "anatomy", "Anatomy"},
    TSoVocabularyEntry{3, "calculus", "Calculus"},
    TSoVocabularyEntry{4, "caries", "Caries"},
    TSoVocabularyEntry{5, "margin.discrepancy", "Notable margin"},
    TSoVocabularyEntry{6, "periapical.radiolucency", "Periapical radiolucency"},
    TSoVocabularyEntry{7, "bridge", "Bridge"},
    TSoVocabularyEntry{8, "crown", "Crown"},
    TSoVocabularyEntry{9, "filling", "Filling"},
    TSoVocabularyEntry{10, "implant", "Implant"},
    TSoVocabularyEntry{11, "root.canal", "Root canal"},
};

// Only codes 8 and 9 carry a display text, which SoConditionSuffix returns.
constexpr std::array SoConditionEntries{
    TSoVocabularyEntry{2, "conditions.pathologies.ca.eo", ""},
    TSoVocabularyEntry{3, "conditions.pathologies.ca.id", ""},
    TSoVocabularyEntry{4, "conditions.pathologies.ca.aoip", ""},
    TSoVocabularyEntry{5, "conditions.pathologies.pr", ""},
    TSoVocabularyEntry{6, "conditions.restoration_e.cm", ""},
    TSoVocabularyEntry{7, "conditions.restoration_e.cnm", ""},
    TSoVocabularyEntry{8, "conditions.restoration_e.fm", "metal"},
    TSoVocabularyEntry{9, "conditions.restoration_e.fnm", "non-metal"},
    TSoVocabularyEntry{10, "conditions.restoration_e.rc", ""},
    TSoVocabularyEntry{11, "conditions.restoration_e.im", ""},
    TSoVocabularyEntry{12, "conditions.restoration_e.br", ""},
    TSoVocabularyEntry{13, "conditions.restoration_f.om", ""},
    TSoVocabularyEntry{14, "conditions.restoration_f.sm", ""},
    TSoVocabularyEntry{15, "conditions.pathologies.calculus.low", ""},
    TSoVocabularyEntry{16, "conditions.pathologies.calculus.high", ""},
    TSoVocabularyEntry{17, "conditions.restoration_f.oh", ""},
    TSoVocabularyEntry{18, "conditions.anatomy.tooth", ""},
    TSoVocabularyEntry{19, "conditions.anatomy.biowidth", ""},
    TSoVocabularyEntry{20, "conditions.anatomy.occlusal", ""},
    TSoVocabularyEntry{21, "conditions.pathologies.ca.rd", ""},
    TSoVocabularyEntry{22, "conditions.anatomy.overlap", ""},
};

// The text "conditions.anatomy.occlusal" is 8 here but 20 among the conditions, so a code means
// nothing without its table.
constexpr std::array SoToothPartEntries{
    TSoVocabularyEntry{2, "background", "Background"},
    TSoVocabularyEntry{3, "conditions.anatomy.bone", "Bone"},
    TSoVocabularyEntry{4, "conditions.anatomy.cementum", "Cementum"},
    TSoVocabularyEntry{5, "conditions.anatomy.dentin", "Dentin"},
    TSoVocabularyEntry{6, "conditions.anatomy.enamel", "Enamel"},
    TSoVocabularyEntry{7, "conditions.restoration_e", "Restoration_e"},
    TSoVocabularyEntry{8, "conditions.anatomy.occlusal", "Occlusal"},
};

// The first matching row wins. Among the categories "caries" gives 4 and "veneer" gives 1; an
// empty text that is not null also gives 1, as no row has an empty Text.
template <size_t N>
int32_t SoCodeOfText(const std::array<TSoVocabularyEntry, N>& Entries, const TStringValue& Text)
{
    if (Text.IsNull) return 0;
    for (const auto& entry : Entries)
        if (SameText(Text.Value, entry.Text)) return entry.Code;
    return 1;
}

// A code above 1 without a row shows as its number, so 42 gives "42".
template <size_t N>
std::string SoDisplayOfCode(const std::array<TSoVocabularyEntry, N>& Entries, int32_t Code)
{
    if (Code == 0) return {};
    if (Code == 1) return "Unknown";
    for (const auto& entry : Entries)
        if (entry.Code == Code) return std::string(entry.Display);
    return std::to_string(Code);
}

}  // namespace

TSoCategory SoCategoryOfText(const TStringValue& Text)
{
    return static_cast<TSoCategory>(SoCodeOfText(SoCategoryEntries, Text));
}

TSoCondition SoConditionOfText(const TStringValue& Text)
{
    return static_cast<TSoCondition>(SoCodeOfText(SoConditionEntries, Text));
}

TSoToothPart SoToothPartOfText(const TStringValue& Text)
{
    return static_cast<TSoToothPart>(SoCodeOfText(SoToothPartEntries, Text));
}

// Unlike in the table lookups, an empty text counts as none here, the same as null; "x" gives
// solOther.
TSoLevel SoLevelOfText(const TStringValue& Text)
{
    if (Text.IsNull || Text.Value.empty()) return TSoLevel::solNone;
    if (SameText(Text.Value, "h")) return TSoLevel::solHigh;
    if (SameText(Text.Value, "m")) return TSoLevel::solMedium;
    if (SameText(Text.Value, "l")) return TSoLevel::solLow;
    return TSoLevel::solOther;
}

TSoCategory GetSoCategory(const TSoAnnotationsItem& Finding) { return SoCategoryOfText(Finding.category); }
TSoCondition GetSoCondition(const TSoAnnotationsItem& Finding) { return SoConditionOfText(Finding.condition); }
TSoLevel GetSoLevel(const TSoAnnotationsItem& Finding) { return SoLevelOfText(Finding.level); }
TSoToothPart GetSoToothPart(const TSoRelationShipsItem& Relationship)
{
    return SoToothPartOfText(Relationship.prop_value);
}

// The condition matters only for anatomy; the other categories fix the group alone, so a caries
// finding with an unknown condition is still pathology.
TSoGroup GetSoGroup(TSoCategory Category, TSoCondition Condition)
{
    using C = TSoCategory;
    switch (Category) {
    case C::socNone: return TSoGroup::sogNone;
    case C::socAnatomy:
        return Condition == TSoCondition::sconAnatomyBiowidth ? TSoGroup::sogMeasurement : TSoGroup::sogOtherAnatomy;
    case C::socCalculus:
    case C::socCaries:
    case C::socMarginDiscrepancy:
    case C::socPeriapicalRadiolucency: return TSoGroup::sogPathology;
    case C::socBridge:
    case C::socCrown:
    case C::socFilling:
    case C::socImplant:
    case C::socRootCanal: return TSoGroup::sogRestoration;
    case C::socUnknown: break;
    }
    // Also reached by a value that has no case above, so a new category needs its own case or its
    // findings end up as unknown.
    return TSoGroup::sogUnknown;
}

std::string SoCategoryName(TSoCategory Category)
{
    return SoDisplayOfCode(SoCategoryEntries, static_cast<int32_t>(Category));
}

std::string SoToothPartName(TSoToothPart ToothPart)
{
    return SoDisplayOfCode(SoToothPartEntries, static_cast<int32_t>(ToothPart));
}

// Searches the table itself, because SoDisplayOfCode would give "Unknown" for 1 and the number for
// a code without a row, where a suffix has to be empty. Code 8 gives "metal", code 2 an empty
// text.
std::string SoConditionSuffix(TSoCondition Condition)
{
    for (const auto& entry : SoConditionEntries)
        if (entry.Code == static_cast<int32_t>(Condition)) return std::string(entry.Display);
    return {};
}

}  // namespace orbenta
