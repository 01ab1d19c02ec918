// What the image codec library needs from its caller: global memory for the blocks its encoders
// return, and a log for its decoders' warnings.
//
// The program and each plug-in library carry copies of their own of the global memory functions
// (each with its own block registry) and of the log, and all of them call the one library of the
// process. A block must come from the copy that locks and frees it, and a function of a plug-in
// must not stay with the library once that plug-in is unloaded. So the library keeps no caller's
// functions beyond a call: before each call a caller lends its own on its thread through
// "ImgLibSetCaller" (ImgLibSetCallerFn) and takes them back after it. Without any, the library
// uses its own copy of the global memory (right only for a caller linked with that same copy, as
// the library's tests are) and drops warnings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imglib/ImgLibLog.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct TImgLibGlobalMemory {
    HGLOBAL (*Alloc)(uint32_t flags, size_t bytes);
    void* (*Lock)(HGLOBAL block);
    bool (*Unlock)(HGLOBAL block);
    HGLOBAL (*Free)(HGLOBAL block);
};

struct TImgLibCaller {
    TImgLibGlobalMemory Memory;
    TImgLibLogFn Log;  // nullptr: warnings are dropped
};

// Sets the calling thread's caller (nullptr: none) and returns the one set before.
using ImgLibSetCallerFn = const TImgLibCaller* (*)(const TImgLibCaller* caller);
inline constexpr char ImgLibSetCallerName[] = "ImgLibSetCaller";

// The calling copy's own functions, ready to lend.
inline TImgLibGlobalMemory HostGlobalMemory() { return {&GlobalAlloc, &GlobalLock, &GlobalUnlock, &GlobalFree}; }

}  // namespace orbenta
