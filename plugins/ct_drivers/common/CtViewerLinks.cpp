#include "plugins/ct_drivers/common/CtViewerLinks.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace orbenta::CtPlugin {

void TCtViewersFactoryList::Register(TCtViewerEntry Entry)
{
    const auto at = std::ranges::upper_bound(entries_, Entry.DisplayName, {}, &TCtViewerEntry::DisplayName);
    entries_.insert(at, std::move(Entry));
}

const TCtViewerEntry* TCtViewersFactoryList::FindByName(const std::string& ViewerId) const
{
    const auto found = std::ranges::find_if(entries_, [&](const TCtViewerEntry& E) { return SameText(E.ViewerId, ViewerId); });
    return found == entries_.end() ? nullptr : &*found;
}

int TCtViewersFactoryList::IndexOf(const std::string& ViewerId) const
{
    const auto found = std::ranges::find(entries_, ViewerId, &TCtViewerEntry::ViewerId);
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

TCtViewersFactoryList& GetCtViewersFactoryList()
{
    static TCtViewersFactoryList list;
    return list;
}

}  // namespace orbenta::CtPlugin
