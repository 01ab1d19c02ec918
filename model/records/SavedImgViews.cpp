/*
 * Keeps saved views in the order they were added and finds them by checked index or by name. Each
 * view has its own heap block, so pointers from Add survive growth.
 */
#include "model/records/SavedImgViews.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

ISavedImgView* TSavedImgViews::Add()
{
    views_.push_back(std::make_unique<TSavedImgView>());
    return views_.back().get();
}

TSavedImgView& TSavedImgViews::Item(int32_t Index) const
{
    if (Index < 0 || Index >= static_cast<int32_t>(views_.size()))
        throw EListError::IndexOutOfBounds(Index);
    return *views_[static_cast<size_t>(Index)];
}

void TSavedImgViews::Delete(int32_t Index)
{
    // Called only for its range check, which must come before erase.
    Item(Index);
    views_.erase(views_.begin() + Index);
}

int32_t TSavedImgViews::IndexOfName(const std::string& Name) const
{
    const std::string wanted = AnsiLowerCase(Trim(Name));
    // Searching " Front " finds a stored "FRONT" but not a stored "Front ".
    for (size_t i = 0; i < views_.size(); ++i)
        if (AnsiLowerCase(views_[i]->Name) == wanted) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace orbenta
