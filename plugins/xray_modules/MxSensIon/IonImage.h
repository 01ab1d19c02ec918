// The image road of a slide-scanner snapshot: the capture source's newest frame as a 24-bit DIB
// of the capture format's size, and that DIB as the 8-bit gray DIB the module delivers, at most
// 1000 pixels on its longer side and at 100 micrometres a pixel. Frames come from the device:
// outside input, never read past their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/util/Geometry.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta::MxSensIon {

// The longer side of a delivered snapshot at most.
inline constexpr int32_t IonMaxSnapshotSide = 1000;
// The pixel size of a delivered snapshot, micrometres.
inline constexpr double IonSnapshotPixelSize = 100.0;

// A zero-filled 24-bit DIB of Width x Height with at most its pixel bytes copied from the Length
// bytes of Rows (DIB rows, bottom row first): a longer frame is cut, a shorter one leaves the
// rest black. None (the caller owns what it gets) when the size gives no DIB.
HGLOBAL FrameToDib24(const uint8_t* Rows, size_t Length, int32_t Width, int32_t Height);

// The size of the delivered snapshot: unchanged when neither side exceeds 1000, else the longer
// side 1000 and the shorter one scaled by the same factor, rounded.
TPoint IonSnapshotSize(int32_t Width, int32_t Height);

// The 24-bit DIB as a new packed 8-bit gray DIB of (R + G + B) / 3, resampled by super-sampling
// to IonSnapshotSize, its resolution that of 100 micrometres; Log hears the steps. None for a DIB
// that is not a 24-bit one of a usable size. The caller owns the result; Dib stays the caller's.
HGLOBAL IonSnapshotDib(HGLOBAL Dib, size_t& Size, const std::function<void(const std::string&)>& Log);

}  // namespace orbenta::MxSensIon
