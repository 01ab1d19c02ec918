/*
 * Keeps a module's named byte blocks in one vector sorted by name without regard to letter case,
 * so that a lookup is a binary search. Both ways of adding a block build an entry and leave its
 * placing to Insert, which upholds the order Find depends on. Registration objects fill the
 * module's single instance during start-up.
 */
#include "foundation/base/ModuleResources.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace orbenta {

void TModuleResources::Insert(std::string_view name, Entry entry)
{
    entry.name = std::string(name);
    // The position found is either the entry of the same name, which is overwritten, or the place
    // where a new one keeps the order.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const Entry& e, std::string_view n) { return CompareText(e.name, n) < 0; });
    if (it != entries_.end() && CompareText(it->name, name) == 0)
        *it = std::move(entry);
    else
        entries_.insert(it, std::move(entry));
}

void TModuleResources::AddStatic(std::string_view Name, std::span<const uint8_t> Data)
{
    Entry entry;
    entry.data = Data;
    Insert(Name, std::move(entry));
}

void TModuleResources::Add(std::string_view Name, std::span<const uint8_t> Data)
{
    Entry entry;
    entry.copy.assign(Data.begin(), Data.end());
    entry.data = entry.copy;  // the vector's buffer moves with it, so the span stays valid
    Insert(Name, std::move(entry));
}

bool TModuleResources::Find(std::string_view Name, std::span<const uint8_t>& Data) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), Name,
                               [](const Entry& e, std::string_view n) { return CompareText(e.name, n) < 0; });
    // The search stops at the next greater name when there is no match, so equality is tested
    // here; on a miss Data keeps its old value.
    if (it == entries_.end() || CompareText(it->name, Name) != 0) return false;
    Data = it->data;
    return true;
}

TModuleResources* HInstance()
{
    // Created on first use, so that registrations running before this unit's own start-up find it.
    static TModuleResources resources;
    return &resources;
}

TResourceRegistration::TResourceRegistration(std::span<const TResourceEntry> Entries)
{
    for (const TResourceEntry& e : Entries) HInstance()->AddStatic(e.Name, {e.Data, e.Size});
}

}  // namespace orbenta
