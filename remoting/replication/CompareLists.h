// The compare lists with which a replication run matches one patient's images across the sides
// (index 0 the local database, 1 the server): per image GUID one entry per side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// One side's view of one image; Present stays false until the side reported the image.
struct TImageCompare {
    std::string ImageId;
    TDateTime ChangeTime = 0;
    uint32_t Checksum = 0;
    bool Present = false;
};

// One image across all sides: exactly one entry per side.
class TImageCompareList {
public:
    TImageCompareList(std::string imageGuid, int32_t sideCount);
    int32_t Count() const { return static_cast<int32_t>(sides_.size()); }
    // Raises EListError for a side outside 0..Count()-1.
    TImageCompare& GetItem(int32_t side) const;
    // The side of that very entry, -1 when it is not one of this list's.
    int32_t IndexOf(const TImageCompare* entry) const;

    const std::string ImageGuid;

private:
    std::vector<std::unique_ptr<TImageCompare>> sides_;
};

// All images of one patient.
class TImagesCompareList {
public:
    explicit TImagesCompareList(int32_t sideCount) : SideCount(sideCount) {}
    int32_t Count() const { return static_cast<int32_t>(images_.size()); }
    // Raises EListError for an index outside 0..Count()-1.
    TImageCompareList& GetItem(int32_t index) const;
    void Delete(int32_t index);
    // The side's entry of the image's list, a new list appended when the GUID has none; GUIDs
    // compare exactly, with case. Raises EListError for a side outside 0..SideCount-1.
    TImageCompare& GetEntry(const std::string& imageGuid, int32_t side);

    const int32_t SideCount;

private:
    std::vector<std::unique_ptr<TImageCompareList>> images_;
    // The lists by GUID: a patient's images are entered one by one on each side, each found at
    // once instead of by a walk over the lists entered before.
    std::unordered_map<std::string, TImageCompareList*> byGuid_;
};

}  // namespace orbenta
