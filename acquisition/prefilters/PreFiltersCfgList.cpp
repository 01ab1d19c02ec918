/*
 * Copies, searches and stores a list of filter sets, leaving the work on a single set to the set
 * itself.
 */
#include "acquisition/prefilters/PreFiltersCfgList.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

void TPreFiltersCfgList::Assign(const TPreFiltersCfgList& Source)
{
    // Without this test, Clear would delete the very sets that are to be copied.
    if (&Source == this) return;
    Clear();
    for (const auto& item : Source.items_) {
        auto copy = std::make_unique<TPreFiltersCfg>();
        copy->Assign(*item);
        Add(std::move(copy));
    }
}

TPreFiltersCfg* TPreFiltersCfgList::FindByName(const std::string& Name) const
{
    for (const auto& item : items_)
        if (SameText(item->Name, Name)) return item.get();
    return nullptr;
}

void TPreFiltersCfgList::LoadFromSettings(const TCustomIniFile& Ini, const std::string& Prefix)
{
    // The prefix is the same for all sets, so their names alone keep the sections apart.
    for (const auto& item : items_) item->LoadFromSettings(Ini, Prefix);
}

void TPreFiltersCfgList::SaveToSettings(TCustomIniFile& Ini, const std::string& Prefix) const
{
    for (const auto& item : items_) item->SaveToSettings(Ini, Prefix);
}

}  // namespace orbenta
