#include "acquisition/interfaces/MxBlock.h"

#include "platform/win/GlobalMemory.h"

namespace orbenta {

// The boundary library holds the one registry of these blocks: the platform's global memory,
// linked into this library only.
namespace {
HGLOBAL ToGlobal(HMXBLOCK Block) { return reinterpret_cast<HGLOBAL>(Block); }
}  // namespace

HMXBLOCK MxBlockAlloc(size_t Bytes) { return reinterpret_cast<HMXBLOCK>(GlobalAlloc(GHND, Bytes)); }
void* MxBlockLock(HMXBLOCK Block) { return GlobalLock(ToGlobal(Block)); }
bool MxBlockUnlock(HMXBLOCK Block) { return GlobalUnlock(ToGlobal(Block)); }
size_t MxBlockSize(HMXBLOCK Block) { return GlobalSize(ToGlobal(Block)); }
HMXBLOCK MxBlockFree(HMXBLOCK Block)
{
    if (Block == nullptr) return nullptr;
    return reinterpret_cast<HMXBLOCK>(GlobalFree(ToGlobal(Block)));
}

}  // namespace orbenta
