// The image codec library's warnings go to its host's log.
//
// A decoder may read a file that is usable but not quite right (extraneous bytes, an unknown
// header version); the library then succeeds and hands the warning to one function that the host
// installs right after loading it: the library exports "ImgLibSetLog" (ImgLibSetLogFn). Until a
// host installs one, warnings are dropped. The function may be called from any thread at once and
// must not throw.
#pragma once

namespace orbenta {

using TImgLibLogFn = void (*)(const char* text);

// Installs the host's log function (nullptr: warnings are dropped). Returns 0.
using ImgLibSetLogFn = int (*)(TImgLibLogFn log);
inline constexpr char ImgLibSetLogName[] = "ImgLibSetLog";

}  // namespace orbenta
