// The arithmetic of the image commands: contrast and brightness steps, the filter bits and the
// cursor commands.
#include <gtest/gtest.h>

#include "app/mainwindow/ImageCommandRules.h"

namespace orbenta {
namespace {

TEST(ImageCommandRules, StepWindowLevel)
{
    struct Case {
        TWindowLevel From;
        int32_t Contrast;
        int32_t Brightness;
        TWindowLevel To;
    } const cases[] = {
        {{0.2, 0.8}, -1, 0, {0.25, 0.75}},  // narrower: more contrast
        {{0.25, 0.75}, -1, 0, {0.3, 0.7}},
        {{0.3, 0.7}, 1, 0, {0.25, 0.75}},   // wider
        {{0.5, 0.5}, -1, 0, {0.5, 0.5}},    // a closed window stays closed
        {{0.5, 0.5}, 1, 0, {0.45, 0.55}},   // but opens
        {{0.2, 0.8}, -3, 0, {0.35, 0.65}},  // several steps at once
        {{0.2, 0.8}, 0, -1, {0.12, 0.72}},  // brighter: the window moves down by the brightness factor
        {{0.2, 0.8}, 0, 2, {0.36, 0.96}},   // darker, not clamped
        {{0.9, 1.0}, 0, 2, {1.06, 1.16}},
    };
    for (const Case& c : cases) {
        const TWindowLevel to = StepWindowLevel(c.From, c.Contrast, c.Brightness, 0.1, 0.08);
        EXPECT_NEAR(c.To.Shadow, to.Shadow, 1e-9) << c.From.Shadow << " " << c.Contrast << " " << c.Brightness;
        EXPECT_NEAR(c.To.Highlight, to.Highlight, 1e-9) << c.From.Shadow << " " << c.Contrast << " " << c.Brightness;
    }
}

TEST(ImageCommandRules, FilterFlagsAfter)
{
    struct Case {
        uint32_t Flags;
        bool Median;
        bool Colour;
        bool Set;
        uint32_t Clear;
        uint32_t Bits;
        uint32_t Expected;
    } const cases[] = {
        {0x2008, false, false, false, 0, 0x1, 0x2009},                   // negative on
        {0x2009, false, false, false, 0, 0x1, 0x2008},                   // and off
        {0x2048, false, false, false, 0x380040, 0x20, 0x2028},           // sharpen drops smoothen
        {0x2028 | 0x280000, false, false, false, 0x380020, 0x40, 0x2048}, // smoothen drops sharpen and super filter
        {0x2028, false, false, true, 0x380060, 0x180000, 0x182008},      // "B": super filter level 2
        {0x182008, false, false, true, 0x380060, 0, 0x2008},             // no button pressed: off
        {0x2008, true, false, false, 0, 0x400000, 0x402008},             // "M" toggles the median filter
        {0x402008, true, false, false, 0, 0x400000, 0x2008},
        // "M" on a colour image clears sharpen, the level bits, median, test and soft-tissue filters.
        {0x3FFFFFF, true, true, false, 0, 0x400000, 0x3FFFFFF & ~0x3700020u},
        {0x2008, true, true, false, 0, 0x400000, 0x2008},
        {0x2008, false, true, false, 0, 0x800000, 0x802008},             // emboss on colour toggles
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, FilterFlagsAfter(c.Flags, c.Median, c.Colour, c.Set, c.Clear, c.Bits))
            << std::hex << c.Flags << " " << c.Bits;
}

TEST(ImageCommandRules, SuperFilterLevelsAndReset)
{
    EXPECT_EQ(0u, SuperFilterBitsOf(0));
    EXPECT_EQ(0x80000u, SuperFilterBitsOf(1));
    EXPECT_EQ(0x180000u, SuperFilterBitsOf(2));
    EXPECT_EQ(0x280000u, SuperFilterBitsOf(3));
    EXPECT_EQ(0x380000u, SuperFilterBitsOf(4));
    EXPECT_EQ(0u, SuperFilterBitsOf(5));

    const uint32_t all = 0x3FFFFFF;
    struct Case {
        uint32_t Flags;
        int32_t FilterMode;
        int32_t SmoothMode;
        uint32_t Expected;
    } const cases[] = {
        {all, 0, 0, all & ~0x3u},                          // filters kept, only negative and pseudo colours go
        {all, 1, 1, all & ~0x3C80063u},                    // every filter and smoothing go
        {0x2009, 2, 2, 0x2068},                            // sharpen and smoothing set
        {0x2040, 0, 1, 0x2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, ResetFilterFlags(c.Flags, c.FilterMode, c.SmoothMode)) << c.FilterMode << c.SmoothMode;
}

TEST(ImageCommandRules, CursorCommands)
{
    const std::pair<int32_t, TCursorMode> table[] = {
        {0, TCursorMode::InArrow},        {14200, TCursorMode::InZoomP}, {14201, TCursorMode::InZoomM},
        {14203, TCursorMode::InContrast}, {14205, TCursorMode::InSubtract}, {14209, TCursorMode::InLoupe},
        {-22, TCursorMode::InDrag},       {-3, TCursorMode::InEnhance}};
    for (const auto& [command, mode] : table) EXPECT_EQ(mode, CursorModeOfCommand(command)) << command;
    for (int32_t other : {1, 14202, 14204, -1, 14210}) EXPECT_FALSE(CursorModeOfCommand(other)) << other;
}

}  // namespace
}  // namespace orbenta
