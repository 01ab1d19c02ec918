/*
 * Moves item pointers through a ring and marks each step in the item's State. The ring does not
 * own the items.
 */
#include "viewer/lists/DbLoadQueue.h"

#include "foundation/util/RecordKeys.h"

namespace orbenta {

TSearchItem::~TSearchItem() { ReleaseThumbnail(); }

std::string TSearchItem::DisplayId() const
{
    return VNumber != 0 ? "v" + std::to_string(VNumber) : UnpadIdKey(ImageID);
}

int64_t TSearchItem::ReleaseThumbnail()
{
    const int64_t bytes = ThumbnailSize;
    if (Thumbnail != nullptr) GlobalFree(Thumbnail);
    Thumbnail = nullptr;
    ThumbnailSize = 0;
    return bytes;
}

// At least one slot, since Push and Pop divide by the capacity.
TDbLoadQueue::TDbLoadQueue(int32_t Capacity) : items_(static_cast<size_t>(Capacity > 0 ? Capacity : 1), nullptr) {}

bool TDbLoadQueue::Push(TSearchItem& Item)
{
    if ((Item.State != lsNotLoaded && Item.State != lsReleased) || Item.Node < 0) return false;
    if (count_ >= Capacity()) {
        // A released item refused here falls back to not loaded.
        Item.State = lsNotLoaded;
        return false;
    }
    items_[static_cast<size_t>(write_)] = &Item;
    // Wraps at the end: with capacity 4, write_ goes from 3 to 0.
    write_ = (write_ + 1) % Capacity();
    ++count_;
    Item.State = lsQueued;
    return true;
}

TSearchItem* TDbLoadQueue::Pop()
{
    if (count_ == 0) return nullptr;
    TSearchItem* item = items_[static_cast<size_t>(read_)];
    items_[static_cast<size_t>(read_)] = nullptr;
    read_ = (read_ + 1) % Capacity();
    --count_;
    item->State = lsTaken;
    return item;
}

}  // namespace orbenta
