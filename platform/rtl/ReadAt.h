// Reads at chosen offsets of a file or of bytes in memory, for the readers of binary formats that
// check every offset and size against what is there before they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/UniqueFd.h"

namespace orbenta {

// Reads Count bytes at Offset into Buffer; false when the source is shorter.
using TReadAt = std::function<bool(uint64_t Offset, void* Buffer, size_t Count)>;

// One open regular file (a fifo or a device is refused without blocking); every read goes to the
// file opened, even when its name is replaced meanwhile.
class TReadAtFile {
public:
    explicit TReadAtFile(const std::string& Path);

    // False when the file cannot be opened or is not a regular file.
    bool Valid() const { return fd_.Valid(); }
    uint64_t Size() const { return size_; }
    bool ReadAt(uint64_t Offset, void* Buffer, size_t Count) const;
    // A reader of this file, valid while the file object lives.
    TReadAt Reader() const;

private:
    TUniqueFd fd_;
    uint64_t size_ = 0;
};

// A reader of Size bytes at Data, which the caller keeps while the reader is used.
TReadAt ReadAtBytes(const uint8_t* Data, size_t Size);

}  // namespace orbenta
