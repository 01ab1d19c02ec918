/*
 * Checks the conversions between a pixel size in microns and the densities that image files store.
 * An inch is 25400 microns and a metre 1,000,000, so the same division serves both directions, and
 * a zero argument gives zero instead of dividing by it.
 */
#include "imaging/codecs/ResolutionConversions.h"

#include <gtest/gtest.h>

namespace orbenta {
namespace {

TEST(ResolutionConversionsTest, ConversionsAndZeroes)
{
    EXPECT_DOUBLE_EQ(300.0, MicronsToDpi(25400.0 / 300));
    // 25400 / 84.666 is about 300.002, which the rounded variant turns into the integer 300.
    EXPECT_EQ(300, MicronsToDpiRounded(84.666));
    EXPECT_EQ(0, DpiToMicrons(0));
    EXPECT_DOUBLE_EQ(254.0, DpiToMicrons(100));
    EXPECT_DOUBLE_EQ(84.0, DpiToMicronsF(25400.0 / 84));
    EXPECT_EQ(10000, MicronsToPixelsPerMeter(100));
    EXPECT_EQ(2, MicronsToPixelsPerMeter(400000));  // 2.5 rounds to even
    EXPECT_DOUBLE_EQ(100.0, PixelsPerMeterToMicrons(10000));
    EXPECT_DOUBLE_EQ(10000.0, PixelsPerMeterToMicrons(100));  // and back
    EXPECT_DOUBLE_EQ(100.0, MicronsToPixelsPer10mm(100));
    EXPECT_DOUBLE_EQ(20.0, MicronsToPixelsPerMm(50));
    EXPECT_EQ(12, MicronsToPixelsPerMmRounded(80));  // 12.5 rounds to even
    // The factor is the density divided by 100: 100 microns are 254 dpi, hence 2.54.
    EXPECT_DOUBLE_EQ(2.54, MicronsToDpiFactor(100));
    EXPECT_DOUBLE_EQ(0.0, MicronsToDpiFactor(0));
    for (double (*f)(double) : {&PixelsPerMeterToMicrons, &MicronsToDpi, &DpiToMicronsF, &MicronsToPixelsPer10mm,
                                &MicronsToPixelsPerMm}) {
        EXPECT_EQ(0.0, f(0));
    }
    EXPECT_EQ(0, MicronsToPixelsPerMeter(0));
    EXPECT_EQ(0, MicronsToDpiRounded(0));
    EXPECT_EQ(0, MicronsToPixelsPerMmRounded(0));
    // Tiny pixel sizes saturate instead of wrapping.
    EXPECT_EQ(INT32_MAX, MicronsToPixelsPerMeter(1e-9));

    TDPoint res;
    // The axes convert separately: 1,000,000 / 10000 gives 100 microns for X, while the Y density
    // of 0 stays 0.
    SetImageResFromPixelsPerMeter(res, 10000, 0);
    EXPECT_EQ((TDPoint{100, 0}), res);
    SetImageResFromDpi(res, TPoint{254, 100});
    EXPECT_EQ((TDPoint{100, 254}), res);
}

}  // namespace
}  // namespace orbenta
