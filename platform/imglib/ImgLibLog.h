// The image codec library's warnings go to its caller's log.
//
// A decoder may read a file that is usable but not quite right (extraneous bytes, an unknown
// header version); the library then succeeds and hands the warning to the log its caller lent it
// for the call (TImgLibCaller, ImgLibGlobalMemory.h). The function must not throw.
#pragma once

namespace orbenta {

using TImgLibLogFn = void (*)(const char* text);

}  // namespace orbenta
