#include "remoting/replication/CompareLists.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

void CheckIndex(int32_t index, size_t count)
{
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw EListError(Format("List index out of bounds (%d)", index));
}

}  // namespace

TImageCompareList::TImageCompareList(std::string imageGuid, int32_t sideCount) : ImageGuid(std::move(imageGuid))
{
    for (int32_t i = 0; i < sideCount; ++i) sides_.push_back(std::make_unique<TImageCompare>());
}

TImageCompare& TImageCompareList::GetItem(int32_t side) const
{
    CheckIndex(side, sides_.size());
    return *sides_[static_cast<size_t>(side)];
}

int32_t TImageCompareList::IndexOf(const TImageCompare* entry) const
{
    for (size_t i = 0; i < sides_.size(); ++i)
        if (sides_[i].get() == entry) return static_cast<int32_t>(i);
    return -1;
}

TImageCompareList& TImagesCompareList::GetItem(int32_t index) const
{
    CheckIndex(index, images_.size());
    return *images_[static_cast<size_t>(index)];
}

void TImagesCompareList::Delete(int32_t index)
{
    CheckIndex(index, images_.size());
    byGuid_.erase(images_[static_cast<size_t>(index)]->ImageGuid);
    images_.erase(images_.begin() + index);
}

TImageCompare& TImagesCompareList::GetEntry(const std::string& imageGuid, int32_t side)
{
    CheckIndex(side, static_cast<size_t>(SideCount < 0 ? 0 : SideCount));
    if (const auto found = byGuid_.find(imageGuid); found != byGuid_.end()) return found->second->GetItem(side);
    images_.push_back(std::make_unique<TImageCompareList>(imageGuid, SideCount));
    byGuid_.emplace(imageGuid, images_.back().get());
    return images_.back()->GetItem(side);
}

}  // namespace orbenta
