/*
 * Computes the new contrast window, filter flags or cursor mode for an image command. The
 * functions keep no state: the caller passes the current value in and stores the result. Those on
 * flags work on the masks in FilterBits, where the super filter takes an on bit plus a two-bit
 * level.
 */
#include "app/mainwindow/ImageCommandRules.h"

namespace orbenta {

TWindowLevel StepWindowLevel(TWindowLevel Level, int32_t ContrastSteps, int32_t BrightnessSteps, double ContrastFactor,
                             double BrightnessFactor)
{
    // A contrast step takes precedence: BrightnessSteps is ignored unless ContrastSteps is 0.
    if (ContrastSteps == 0) {
        Level.Shadow += BrightnessSteps * BrightnessFactor;
        Level.Highlight += BrightnessSteps * BrightnessFactor;
        return Level;
    }
    // With 0.2 to 0.8, one step of -1 and a factor of 0.1, the width goes from 0.6 to 0.5 around
    // the centre 0.5, giving 0.25 to 0.75.
    double width = Level.Highlight - Level.Shadow;
    if (ContrastSteps < 0) {
        if (Level.Shadow > Level.Highlight) Level.Shadow = Level.Highlight;
        // A closed window cannot get narrower.
        if (Level.Shadow < Level.Highlight) width += ContrastSteps * ContrastFactor;
    } else {
        width += ContrastSteps * ContrastFactor;
    }
    const double centre = (Level.Shadow + Level.Highlight) / 2;
    Level.Shadow = centre - width / 2;
    Level.Highlight = centre + width / 2;
    return Level;
}

uint32_t FilterFlagsAfter(uint32_t Flags, bool MedianMode, bool ColourImage, bool SetMode, uint32_t ClearMask,
                          uint32_t Bits)
{
    if (MedianMode && ColourImage) return Flags & ~FilterBits::ColourMedianClear;
    if (SetMode) return Bits | (Flags & ~ClearMask);
    // ClearMask is applied last here, so a bit in both Bits and ClearMask ends up cleared; with
    // SetMode it ends up set.
    return (Flags ^ Bits) & ~ClearMask;
}

bool PixelFiltersDiffer(uint32_t Before, uint32_t After)
{
    // The exclusive or keeps the bits that changed: 0x21 against 0x20 leaves only Negative, which
    // the mask drops.
    return ((Before ^ After) & FilterBits::PixelFilters) != 0;
}

uint32_t SuperFilterBitsOf(int32_t Level)
{
    if (Level < 1 || Level > 4) return 0;
    // The level is stored less one: level 1 is 0x80000 alone, level 3 is 0x80000 + 0x200000 =
    // 0x280000.
    return FilterBits::SuperFilter + static_cast<uint32_t>(Level - 1) * 0x100000;
}

uint32_t ResetFilterFlags(uint32_t Flags, int32_t FilterMode, int32_t SmoothMode)
{
    using namespace FilterBits;
    // The two modes act independently, and values other than 1 and 2 leave their bits alone. Flags
    // 0x61 with FilterMode 1 and SmoothMode 2 become 0x60, then 0x40, and stay 0x40.
    Flags &= ~(Negative | PseudoColours);
    if (FilterMode == 1) Flags &= ~(Sharpen | SuperFilter | Median | Emboss | TestFilter | SoftTissue);
    if (FilterMode == 2) Flags |= Sharpen;
    if (SmoothMode == 1) Flags &= ~Smoothen;
    if (SmoothMode == 2) Flags |= Smoothen;
    return Flags;
}

std::optional<TCursorMode> CursorModeOfCommand(int32_t Command)
{
    switch (Command) {
    case 0: return TCursorMode::InArrow;
    case 14200: return TCursorMode::InZoomP;
    case 14201: return TCursorMode::InZoomM;
    case 14203: return TCursorMode::InContrast;
    case 14205: return TCursorMode::InSubtract;
    case 14209: return TCursorMode::InLoupe;
    case -22: return TCursorMode::InDrag;
    case -3: return TCursorMode::InEnhance;
    default: return std::nullopt;
    }
}

}  // namespace orbenta
