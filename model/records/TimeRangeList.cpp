/*
 * Holds time ranges as the objects of a keyed string list, hands them out as plain interface
 * pointers and finds them by identity rather than by key, since new entries share one key.
 */
#include "model/records/TimeRangeList.h"

#include <memory>

namespace orbenta {

namespace {

constexpr const char* NewRangeKey = "??";

}  // namespace

void TTimeRangeItem::Assign(const TTimeRangeItem& Source)
{
    RangeBegin = Source.RangeBegin;
    RangeEnd = Source.RangeEnd;
    RangeName = Source.RangeName;
}

ITimeRangeItem* TTimeRangeList::Add()
{
    auto item = std::make_unique<TTimeRangeItem>();
    // The smart pointer keeps the item until the list has it, so a throwing AddObject leaks
    // nothing.
    AddObject(NewRangeKey, item.get());
    return item.release();
}

void TTimeRangeList::Remove(ITimeRangeItem* Item)
{
    for (int i = 0; i < TObjStringList::Count(); ++i) {
        // Cast down first, then to the interface: this yields the address Add and GetItem return,
        // which may differ from the stored object pointer.
        if (static_cast<ITimeRangeItem*>(static_cast<TTimeRangeItem*>(Objects(i))) == Item) {
            Delete(i);
            return;
        }
    }
}

TTimeRangeItem& TTimeRangeList::Item(int32_t Index) const
{
    return *static_cast<TTimeRangeItem*>(Objects(Index));
}

void TTimeRangeList::Assign(const TTimeRangeList& Source)
{
    TObjStringList::Clear();
    for (int i = 0; i < Source.TObjStringList::Count(); ++i) {
        auto copy = std::make_unique<TTimeRangeItem>();
        copy->Assign(Source.Item(i));
        AddObject(Source.Strings(i), copy.get());
        copy.release();
    }
}

}  // namespace orbenta
