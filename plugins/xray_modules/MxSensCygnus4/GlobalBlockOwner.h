// The owner of a global memory block while an image is prepared: it frees the block unless the
// block was handed on.
#pragma once

#include <utility>

#include "platform/win/GlobalMemory.h"

namespace orbenta::MxSensCygnus4 {

struct TGlobalBlockOwner {
    explicit TGlobalBlockOwner(HGLOBAL Block) : block(Block) {}
    ~TGlobalBlockOwner()
    {
        if (block != nullptr) GlobalFree(block);
    }
    TGlobalBlockOwner(const TGlobalBlockOwner&) = delete;
    TGlobalBlockOwner& operator=(const TGlobalBlockOwner&) = delete;
    HGLOBAL release() { return std::exchange(block, nullptr); }
    HGLOBAL block;
};

}  // namespace orbenta::MxSensCygnus4
