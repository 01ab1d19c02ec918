// The normalisation of the sensor box's samples before they become an 8-bit image.
#include <gtest/gtest.h>

#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensCygnus4/MpseImageRoad.h"

namespace orbenta::MxSensCygnus4::test {
namespace {

// Checks the sample conversion on single values and then on a whole memory block. Each sample is
// swapped if asked, reduced to its significant bits at the top of the word and finally inverted if
// asked.
TEST(MpseImageRoadTest, SamplesAreSwappedAndKeepTheirSignificantBits)
{
    // The word 0x3412 read from the box's big-endian data is its sample 0x1234.
    struct TCase {
        int32_t Bits;
        bool Swap, KeepHigh, Invert;
        uint16_t Expected;
    };
    // From 0x1234 with 12 bits, KeepHigh clears the low four bits (0x1230); without it the low 12
    // bits move up by four (0x2340). Inverting 0x1230 gives 0xEDCF.
    const TCase cases[] = {
        {12, true, true, false, 0x1230},  {12, false, true, false, 0x3410}, {12, true, false, false, 0x2340},
        {12, true, true, true, 0xEDCF},   {16, true, true, false, 0x1234},  {8, true, false, false, 0x3400},
    };
    const uint16_t source = 0x3412;
    for (const TCase& c : cases) {
        uint16_t target = 0;
        Normalize16BitSamples(&source, &target, 1, 1, c.Bits, c.Swap, c.KeepHigh, c.Invert);
        EXPECT_EQ(c.Expected, target) << c.Bits << c.Swap << c.KeepHigh << c.Invert;
    }
}

TEST(MpseImageRoadTest, TheBlockHoldsEveryRowAndNoneIsMadeForAnEmptyImage)
{
    const uint16_t rows[6] = {0x3412, 0x3412, 0x3412, 0x0100, 0x0100, 0x0100};
    HGLOBAL block = Normalize16BitBlock(rows, 3, 2, 12, true, true);
    ASSERT_NE(nullptr, block);
    // Two rows of three 2-byte samples, without row padding.
    EXPECT_EQ(12u, GlobalSize(block));
    const auto* samples = static_cast<const uint16_t*>(GlobalLock(block));
    EXPECT_EQ(0x1230, samples[2]);
    EXPECT_EQ(0x0000, samples[3]) << "0x0100 swapped is 0x0001, below the 12 significant bits";
    GlobalUnlock(block);
    GlobalFree(block);
    // Width 0 gives no block, so there is nothing to free.
    EXPECT_EQ(nullptr, Normalize16BitBlock(rows, 0, 2, 12, true, true));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4::test
