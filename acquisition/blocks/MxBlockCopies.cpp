/*
 * Copies a memory block's bytes into a newly allocated block of the other handle kind, holding
 * locks for the copying.
 */
#include "acquisition/blocks/MxBlockCopies.h"

#include <cstring>

namespace orbenta {

HGLOBAL GlobalCopyOfMxBlock(HMXBLOCK Block)
{
    const size_t size = MxBlockSize(Block);
    if (size == 0) return nullptr;
    const void* source = MxBlockLock(Block);
    if (source == nullptr) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy != nullptr) {
        std::memcpy(GlobalLock(copy), source, size);
        GlobalUnlock(copy);
    }
    // Runs after a failed allocation too, since the source is locked by then.
    MxBlockUnlock(Block);
    return copy;
}

HMXBLOCK MxBlockCopyOfGlobal(HGLOBAL Block)
{
    if (Block == nullptr) return nullptr;
    const TLockedBlock source(Block);
    if (source.Data() == nullptr) return nullptr;
    HMXBLOCK copy = MxBlockAlloc(source.Size());
    if (void* target = MxBlockLock(copy)) {
        std::memcpy(target, source.Data(), source.Size());
        MxBlockUnlock(copy);
    } else {
        // A target that cannot be locked is freed instead of being returned unfilled.
        copy = MxBlockFree(copy);
    }
    return copy;
}

}  // namespace orbenta
