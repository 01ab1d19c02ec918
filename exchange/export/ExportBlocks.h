// A global memory block with one owner, for the export steps that load, convert and write image
// data and must free every block they made on every path.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TExportBlock {
public:
    TExportBlock() = default;
    explicit TExportBlock(HGLOBAL Handle) : handle_(Handle) {}
    ~TExportBlock() { Reset(); }
    TExportBlock(const TExportBlock&) = delete;
    TExportBlock& operator=(const TExportBlock&) = delete;
    TExportBlock(TExportBlock&& Other) noexcept : handle_(Other.Release()) {}
    TExportBlock& operator=(TExportBlock&& Other) noexcept
    {
        if (this != &Other) Reset(Other.Release());
        return *this;
    }

    HGLOBAL Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HGLOBAL Release() { return std::exchange(handle_, nullptr); }
    // Frees the block held unless it is the new one.
    void Reset(HGLOBAL Handle = nullptr)
    {
        if (handle_ != nullptr && handle_ != Handle) GlobalFree(handle_);
        handle_ = Handle;
    }

private:
    HGLOBAL handle_ = nullptr;
};

}  // namespace orbenta
