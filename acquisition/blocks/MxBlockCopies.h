// Copies between the blocks that cross the module boundary and the blocks of the code that calls
// (the program or a module library, each with its own global memory): one for the other's use.
#pragma once

#include "acquisition/interfaces/MxBlock.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// A block of the caller's with a copy of a boundary block; none for no or an empty block.
HGLOBAL GlobalCopyOfMxBlock(HMXBLOCK Block);
// A boundary block with a copy of one of the caller's; none for no block or when either cannot be
// locked. The caller's block stays its own.
HMXBLOCK MxBlockCopyOfGlobal(HGLOBAL Block);

}  // namespace orbenta
