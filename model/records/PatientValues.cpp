/*
 * Appends, reads and removes the nested lists that stand for saved views and time ranges, handing
 * them out as plain value lists rather than typed records.
 */
#include "model/records/PatientValues.h"

namespace orbenta::pv {

TSavedViews::TSavedViews(bool versioned)
    : TObPersistentValuesClass(versioned), view_(MakeOwned<TSavedView>(false))
{
}

TSavedViews::~TSavedViews() = default;

IntfPtr<IPersistentValues> TSavedViews::AddView()
{
    if (!Values()) return {};
    IntfPtr<IPersistentValues> entry = Values()->AddValuesItem();
    // The shared view_ is attached only to write the defaults through its typed setters, then
    // released before the entry is returned.
    view_->SetValues(entry.get(), false);
    view_->SetSplitType(6);
    view_->SetSelectedViewIndex(-1);
    view_->ReleaseValues();
    return entry;
}

int32_t TSavedViews::GetCount() const { return Values() ? Values()->GetCount() : 0; }

IntfPtr<IPersistentValues> TSavedViews::GetView(int32_t index) const
{
    if (!Values()) return {};
    return Supports<IPersistentValues>(Values()->GetItem(index));
}

IntfPtr<IPersistentValues> TTimeRangeList::AddTimeRange()
{
    IntfPtr<IPersistentValues> ranges = GetTimeRangesValues();
    return ranges ? ranges->AddValuesItem() : IntfPtr<IPersistentValues>();
}

void TTimeRangeList::ClearTimeRanges()
{
    // Drops the whole nested list; the next AddTimeRange creates it again through GetList.
    // CurRangeIx keeps its old value.
    if (Values()) Values()->Remove("TimeRanges");
}

}  // namespace orbenta::pv
