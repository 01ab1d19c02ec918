/*
 * Keeps search filters in the order they were added and hands them out by checked index, raising
 * EListError outside the list; ownership stays with the container.
 */
#include "model/storage_api/SelectFilters.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta {

int32_t TDbSelectFilters::Add(std::unique_ptr<TDbSelectFilter> Filter)
{
    filters_.push_back(std::move(Filter));
    // The container has no removal, so an index returned here keeps naming the same filter.
    return GetCount() - 1;
}

TDbSelectFilter* TDbSelectFilters::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError::IndexOutOfBounds(Index);
    return filters_[static_cast<size_t>(Index)].get();
}

const TImagesSelectFilter::TImageSelection& TImagesSelectFilter::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError::IndexOutOfBounds(Index);
    return selections_[static_cast<size_t>(Index)];
}

TPatientsSelectFilter::TPatientsSelectFilter()
{
    ids_.SetSorted(true);
    ids_.SetDuplicates(TDuplicates::dupError);
}

}  // namespace orbenta
