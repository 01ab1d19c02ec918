// The arithmetic of the main window's image commands: contrast and brightness steps on an image's
// contrast window, the display filter bits, the super-filter levels and the cursor commands.
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/window/O3BitWnd.h"

namespace orbenta {

// Display filter bits of an image record's flag word.
namespace FilterBits {
inline constexpr uint32_t Negative = 0x1;
inline constexpr uint32_t PseudoColours = 0x2;
inline constexpr uint32_t Sharpen = 0x20;
inline constexpr uint32_t Smoothen = 0x40;
inline constexpr uint32_t BatchPrint = 0x100;
inline constexpr uint32_t PrintWide = 0x200;
inline constexpr uint32_t SuperFilter = 0x80000;
inline constexpr uint32_t SuperFilterLevel = 0x300000;
inline constexpr uint32_t Median = 0x400000;
inline constexpr uint32_t Emboss = 0x800000;
inline constexpr uint32_t TestFilter = 0x1000000;
inline constexpr uint32_t SoftTissue = 0x2000000;
// What the median command clears on a colour image instead of toggling the median filter.
inline constexpr uint32_t ColourMedianClear = Sharpen | SuperFilterLevel | Median | TestFilter | SoftTissue;
inline constexpr uint32_t PixelFilters =
    Sharpen | Smoothen | SuperFilter | SuperFilterLevel | Median | Emboss | TestFilter | SoftTissue;
}  // namespace FilterBits

struct TWindowLevel {
    double Shadow = 0;
    double Highlight = 1;
};

// ContrastSteps 0 moves the window by BrightnessSteps x BrightnessFactor; otherwise the window's
// width changes by ContrastSteps x ContrastFactor around its centre (a negative step narrows it,
// and never a window that is already closed). Not clamped.
TWindowLevel StepWindowLevel(TWindowLevel Level, int32_t ContrastSteps, int32_t BrightnessSteps, double ContrastFactor,
                             double BrightnessFactor);

// The flag word after a filter command: on a colour image MedianMode only clears
// ColourMedianClear; else SetMode sets Bits over Flags without ClearMask, and otherwise Bits are
// toggled and ClearMask cleared.
uint32_t FilterFlagsAfter(uint32_t Flags, bool MedianMode, bool ColourImage, bool SetMode, uint32_t ClearMask,
                          uint32_t Bits);

// Whether the filters that change the shown pixels (sharpen, smoothen, the super filter, median,
// emboss, the test and soft-tissue filters) differ between two flag words; negative and pseudo
// colours only change the colour table.
bool PixelFiltersDiffer(uint32_t Before, uint32_t After);

// The bits of super-filter level 1 to 4; 0 (filter off) for any other level.
uint32_t SuperFilterBitsOf(int32_t Level);

// The flag word after resetting the enhancement: FilterMode 1 clears every filter, 2 sets sharpen;
// SmoothMode 1 clears smoothing, 2 sets it; negative and pseudo colours always go.
uint32_t ResetFilterFlags(uint32_t Flags, int32_t FilterMode, int32_t SmoothMode);

// The cursor mode of a cursor command; none for a command that is not one.
std::optional<TCursorMode> CursorModeOfCommand(int32_t Command);

}  // namespace orbenta
