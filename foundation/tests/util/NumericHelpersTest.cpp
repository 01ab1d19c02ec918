/*
 * Checks small numeric helpers: clamping, logarithm and power, the size of a Gauss kernel, and the
 * cubic scale of a track bar. The bounds come before the value in the clamping calls, and the two
 * track bar functions are tested as inverses of each other.
 */
#include "foundation/util/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orbenta {
namespace {

TEST(NumericHelpersTest, Clamping)
{
    EXPECT_EQ(0, ClampInt(0, 10, -5));
    EXPECT_EQ(10, ClampInt(0, 10, 11));
    EXPECT_EQ(7, ClampInt(0, 10, 7));
    EXPECT_DOUBLE_EQ(0.5, ClampFloat(0.5, 1.5, 0.1));
    EXPECT_DOUBLE_EQ(1.5, ClampFloat(0.5, 1.5, 9));

    struct Case {
        double x;
        int32_t expected;
    };
    // Ties go to the even neighbour: 0.5 gives 0, but 1.5 and 2.5 both give 2. Values outside the
    // range end at its bounds.
    const Case cases[] = {{-3, 0},  {0.49, 0}, {0.5, 0},  {1.5, 2},   {2.5, 2},
                          {254.5, 254}, {254.6, 255}, {255, 255}, {1e9, 255}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, RoundClamp(0, 255, c.x)) << c.x;
}

TEST(NumericHelpersTest, LogsAndPowers)
{
    EXPECT_NEAR(2.0, Log10(100), 1e-15);
    EXPECT_DOUBLE_EQ(0, PowerOrZero(0, 2.2));
    // The root of 1e-13 would be about 3.2e-7, so it is the base that is compared with zero, not
    // the result.
    EXPECT_DOUBLE_EQ(0, PowerOrZero(1e-13, 0.5));  // zero within the standard tolerance
    EXPECT_NEAR(8.0, PowerOrZero(2, 3), 1e-12);
    EXPECT_NEAR(1.0, PowerOrZero(5, 0), 1e-15);
}

TEST(NumericHelpersTest, GaussKernelSize)
{
    struct Case {
        double sigma;
        int32_t size;
    };
    // The sizes fit 2 * round(3 * sigma) + 1, which is odd and so leaves a centre element: 0.75
    // gives 2.25, rounded to 2, and a size of 5.
    const Case cases[] = {{1.0, 7}, {0.75, 5}, {0.5, 5}, {0, 1}, {2.0, 13}, {0.25, 3}};
    for (const Case& c : cases) EXPECT_EQ(c.size, GaussKernelSize(c.sigma)) << c.sigma;
}

TEST(NumericHelpersTest, MapRangeToOffsets)
{
    double d = 0, s = 0;
    MapRangeToOffsets(d, s, 0.25, 0.75);
    EXPECT_DOUBLE_EQ(0.5, d);
    EXPECT_DOUBLE_EQ(0.0, s);
}

TEST(NumericHelpersTest, CubicTrackBar)
{
    EXPECT_DOUBLE_EQ(0, TrackBarToCubicValue(0, 100));
    // The value is the maximum times the cube of the relative position: 100 * 0.5^3 = 12.5.
    EXPECT_DOUBLE_EQ(12.5, TrackBarToCubicValue(50, 100));
    EXPECT_DOUBLE_EQ(100, TrackBarToCubicValue(100, 100));
    EXPECT_EQ(50, CubicValueToTrackBar(100, 12.5));
    EXPECT_EQ(0, CubicValueToTrackBar(100, 0));
    // Every position has to survive the way there and back; a cube root cut off instead of rounded
    // could land one step too low.
    for (int position = 0; position <= 100; ++position)
        EXPECT_EQ(position, CubicValueToTrackBar(100, TrackBarToCubicValue(position, 100))) << position;
}

}  // namespace
}  // namespace orbenta
