// The records of the clinic-wide image list and the bounded queue through which painted rows ask
// for their thumbnails.
//
// Thread rules: a TSearchItem is created, filled and freed on the GUI thread. Its State,
// Thumbnail and ThumbnailSize are shared with the unload pass and are read or written only while
// the owning list's TDbLockLoadQueue is locked; every other field belongs to the GUI thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// One patient as the list shows it; kept in the list's patient cache.
struct TImageListViewPatInfo {
    std::string PatientLink;
    std::string FirstName;
    std::string LastName;
    TDateTime BirthDate = 0;
};

// Load states of a TSearchItem.
inline constexpr int32_t lsNotLoaded = 0;
inline constexpr int32_t lsQueued = 1;
inline constexpr int32_t lsTaken = 2;
inline constexpr int32_t lsLoaded = 3;  // with or without a picture
inline constexpr int32_t lsReleased = 4;

// One image record of the list.
class TSearchItem {
public:
    TSearchItem() = default;
    ~TSearchItem();
    TSearchItem(const TSearchItem&) = delete;
    TSearchItem& operator=(const TSearchItem&) = delete;

    // "v<number>" when the visible number is not 0, else the unpadded image id.
    std::string DisplayId() const;
    // Frees the thumbnail block; returns the bytes it held. Caller holds the queue's lock.
    int64_t ReleaseThumbnail();

    std::string PatientID;                      // padded key form
    const TImageListViewPatInfo* Patient = nullptr;  // the cache's; none until loaded
    HGLOBAL Thumbnail = nullptr;                // packed DIB, owned
    int64_t ThumbnailSize = 0;
    std::string ImageID;
    int32_t VNumber = 0;
    TDateTime CreatedTime = 0;
    std::string ToothCodes;
    int32_t PocketIndex = 0;
    std::string Notes;
    int32_t State = lsNotLoaded;
    int32_t Node = -1;  // the row that shows the item; -1 when filtered out
};

// A ring buffer of item references with a fixed capacity.
class TDbLoadQueue {
public:
    explicit TDbLoadQueue(int32_t Capacity);

    // Takes only items in state 0 or 4 that have a row: stored (state 1) while there is room,
    // else left in state 0. True when stored.
    bool Push(TSearchItem& Item);
    // The oldest item (now state 2), or none when empty.
    TSearchItem* Pop();
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }

private:
    std::vector<TSearchItem*> items_;
    int32_t write_ = 0;
    int32_t read_ = 0;
    int32_t count_ = 0;
};

// The queue behind a mutex; the same lock guards the shared fields of the items.
class TDbLockLoadQueue {
public:
    explicit TDbLockLoadQueue(int32_t Capacity) : queue_(Capacity) {}
    TDbLoadQueue& Lock()
    {
        mutex_.lock();
        return queue_;
    }
    void Unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
    TDbLoadQueue queue_;
};

// Holds the queue's lock for a scope.
class TLoadQueueLock {
public:
    explicit TLoadQueueLock(TDbLockLoadQueue& Queue) : owner_(Queue), queue_(Queue.Lock()) {}
    ~TLoadQueueLock() { owner_.Unlock(); }
    TLoadQueueLock(const TLoadQueueLock&) = delete;
    TLoadQueueLock& operator=(const TLoadQueueLock&) = delete;
    TDbLoadQueue& operator*() const { return queue_; }
    TDbLoadQueue* operator->() const { return &queue_; }

private:
    TDbLockLoadQueue& owner_;
    TDbLoadQueue& queue_;
};

}  // namespace orbenta
