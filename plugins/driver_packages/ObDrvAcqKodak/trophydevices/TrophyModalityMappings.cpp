/*
 * Keeps the list of mappings in a settings storage as a count plus one numbered section per
 * mapping. Loading relies on neither alone: it takes the smaller of the stored count and the limit
 * found by scanning the section names, then reads the sections in order. Saving numbers the
 * sections by list position, so a list that dropped entries while loading is written back without
 * gaps.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappings.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

constexpr const char* CountKey = "DevMappingCnt";

std::string MappingSection(const std::string& Section, int Index) { return Section + "_dm" + std::to_string(Index); }

// One past the highest index of a stored S_dm<i> section; 0 without any.
int StoredSectionLimit(ISettingsStorage& Storage, const std::string& Section)
{
    TStringList sections;
    Storage.ReadSections(sections);
    const std::string prefix = AnsiLowerCase(Section + "_dm");
    int limit = 0;
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string name = AnsiLowerCase(sections[i]);
        // Both sides are lower-cased, so the match ignores case. A name equal to the prefix has no
        // index to read.
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        int index = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        const auto [end, error] = std::from_chars(first, last, index);
        // The whole rest must be a number: with S_dm0, S_dm3 and S_dm7x stored the limit is 4,
        // since the x fails the end test. INT32_MAX is refused because index + 1 would overflow.
        if (error == std::errc() && end == last && index >= 0 && index < INT32_MAX) limit = std::max(limit, index + 1);
    }
    return limit;
}

// The stored count, also when another tool wrote it as text; 0 when it is no number.
int StoredCount(ISettingsStorage& Storage, const std::string& Section)
{
    try {
        return std::max(0, Storage.ReadInteger(Section, CountKey, 0));
    } catch (const std::exception&) {
        // When the integer read throws, the value is parsed as text: " 3 " gives 3, "3x" gives 0,
        // and a negative number is raised to 0.
        const std::string text = Trim(Storage.ReadString(Section, CountKey, ""));
        int count = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
        return error == std::errc() && end == text.data() + text.size() ? std::max(0, count) : 0;
    }
}

}  // namespace

void TTrophyModalityMapping::LoadMapping(ISettingsStorage& Storage, const std::string& Section)
{
    Modality = Storage.ReadString(Section, "Modality", "");
    SensorType = Storage.ReadString(Section, "SensorType", "");
    DeviceId = Storage.ReadString(Section, "DeviceID", "");
    LineId = Storage.ReadString(Section, "LineID", "");
    LineName = Storage.ReadString(Section, "LineName", "");
}

void TTrophyModalityMapping::SaveMapping(ISettingsStorage& Storage, const std::string& Section) const
{
    Storage.WriteString(Section, "Modality", Modality);
    Storage.WriteString(Section, "SensorType", SensorType);
    Storage.WriteString(Section, "DeviceID", DeviceId);
    Storage.WriteString(Section, "LineID", LineId);
    Storage.WriteString(Section, "LineName", LineName);
}

TTrophyModalityMapping* TTrophyModalityMappings::FindMapping(const std::string& Modality, bool Create)
{
    // Items sit on the heap behind unique pointers, so a pointer returned here survives later
    // additions; it dies when the list is cleared, which Assign and LoadMappings also do.
    for (const std::unique_ptr<TTrophyModalityMapping>& item : items_)
        if (SameText(item->Modality, Modality)) return item.get();
    if (!Create) return nullptr;
    items_.push_back(std::make_unique<TTrophyModalityMapping>());
    items_.back()->Modality = Modality;
    return items_.back().get();
}

void TTrophyModalityMappings::Assign(const TTrophyModalityMappings& Other)
{
    // Without this test Clear would empty the source before it is copied.
    if (&Other == this) return;
    Clear();
    for (const std::unique_ptr<TTrophyModalityMapping>& item : Other.items_)
        if (!item->Modality.empty()) items_.push_back(std::make_unique<TTrophyModalityMapping>(*item));
}

void TTrophyModalityMappings::LoadMappings(ISettingsStorage& Storage, const std::string& Section)
{
    Clear();
    // A count of 5 with S_dm2 as the highest section gives 3, so a wrong count cannot run on far
    // past the stored sections.
    const int count = std::min(StoredCount(Storage, Section), StoredSectionLimit(Storage, Section));
    for (int i = 0; i < count; ++i) {
        auto mapping = std::make_unique<TTrophyModalityMapping>();
        mapping->LoadMapping(Storage, MappingSection(Section, i));
        // The first mapping of a modality wins; a gap in the numbering reads as an empty modality
        // and is skipped.
        if (!mapping->Modality.empty() && FindMapping(mapping->Modality) == nullptr) items_.push_back(std::move(mapping));
    }
}

void TTrophyModalityMappings::SaveMappings(ISettingsStorage& Storage, const std::string& Section) const
{
    Storage.WriteInteger(Section, CountKey, Count());
    for (int i = 0; i < Count(); ++i) Item(i).SaveMapping(Storage, MappingSection(Section, i));
}

}  // namespace orbenta::ObDrvAcqKodak
