// Memory blocks whose owner changes at the plug-in boundary (an acquired image a module hands to
// the host, a file the host hands to a module). They live in the boundary library, so a block
// made by one side can be freed by the other although each links its own copy of the lower
// libraries. The semantics are those of movable global memory blocks (platform/win/GlobalMemory.h):
// a block is locked to reach its bytes, and a null or freed handle makes every call fail harmlessly.
// Thread-safe.
#pragma once

#include <cstddef>

#include "acquisition/interfaces/MxExport.h"

namespace orbenta {

using HMXBLOCK = struct MxBlock*;

// A zero-filled block of Bytes bytes (0 is valid); nullptr when the memory cannot be had.
OB_MX_API HMXBLOCK MxBlockAlloc(size_t Bytes);
// The block's bytes, valid until the matching MxBlockUnlock; nullptr for an invalid handle.
OB_MX_API void* MxBlockLock(HMXBLOCK Block);
// True while the block is still locked after this call.
OB_MX_API bool MxBlockUnlock(HMXBLOCK Block);
// The size asked for; 0 for an invalid handle.
OB_MX_API size_t MxBlockSize(HMXBLOCK Block);
// nullptr on success; the handle itself when it is no live block.
OB_MX_API HMXBLOCK MxBlockFree(HMXBLOCK Block);

// Frees the block it holds when it goes out of scope, unless released.
class TMxBlockOwner {
public:
    explicit TMxBlockOwner(HMXBLOCK Block = nullptr) : block_(Block) {}
    TMxBlockOwner(const TMxBlockOwner&) = delete;
    TMxBlockOwner& operator=(const TMxBlockOwner&) = delete;
    ~TMxBlockOwner() { MxBlockFree(block_); }
    HMXBLOCK get() const { return block_; }
    HMXBLOCK release()
    {
        HMXBLOCK block = block_;
        block_ = nullptr;
        return block;
    }

private:
    HMXBLOCK block_;
};

}  // namespace orbenta
