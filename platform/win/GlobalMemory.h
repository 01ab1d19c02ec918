// Global memory blocks: the handle-based memory in which images and files travel between
// modules, the clipboard and files. The semantics callers rely on are the operating system's:
//
// - GlobalAlloc returns nullptr when the memory cannot be had; a block of 0 bytes is valid.
// - GlobalLock returns the block's address and counts the lock (movable blocks); the address
//   stays valid until the matching GlobalUnlock. Fixed blocks are not counted: their address
//   never changes anyway.
// - GlobalReAlloc keeps the content (up to the smaller size). A block that is locked, or a
//   fixed block reallocated without GMEM_MOVEABLE, only changes in place: growth beyond the
//   space it already has fails (nullptr) and leaves the block as it was.
// - GlobalFree returns nullptr on success and the handle itself when it is not a live block;
//   freeing a locked block is allowed (its addresses die with it).
// - A null or already freed handle makes every call fail harmlessly (nullptr, 0, false).
//
// All functions are thread-safe; a block may be locked and unlocked from several threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbenta {

using HGLOBAL = struct GlobalBlock*;

inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr uint32_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr uint32_t GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags: the low byte is the lock count.
inline constexpr uint32_t GMEM_LOCKCOUNT = 0x00FF;
inline constexpr uint32_t GMEM_INVALID_HANDLE = 0x8000;

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
// True while the block is still locked after this call; false when this was the last lock,
// the block was not locked, or the handle is not a live block.
bool GlobalUnlock(HGLOBAL block);
// The size asked for at allocation (or the last reallocation); 0 for an invalid handle.
size_t GlobalSize(HGLOBAL block);
// The same handle on success, nullptr on failure (the block then stays as it was).
// GMEM_ZEROINIT zero-fills the bytes a block grows by.
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, uint32_t flags);
HGLOBAL GlobalFree(HGLOBAL block);
// The lock count in the low byte (capped at 255); GMEM_INVALID_HANDLE for an invalid handle.
uint32_t GlobalFlags(HGLOBAL block);

// A block's bytes locked for a scope; no bytes (nullptr, size 0) for an invalid handle.
class TLockedBlock {
public:
    explicit TLockedBlock(HGLOBAL block) : block_(block), data_(static_cast<uint8_t*>(GlobalLock(block))) {}
    ~TLockedBlock()
    {
        if (data_ != nullptr) GlobalUnlock(block_);
    }
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;
    uint8_t* Data() const { return data_; }
    size_t Size() const { return data_ != nullptr ? GlobalSize(block_) : 0; }

private:
    HGLOBAL block_;
    uint8_t* data_;
};

}  // namespace orbenta
