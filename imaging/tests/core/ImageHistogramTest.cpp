#include "imaging/core/ImageHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "foundation/values/HvxMemory.h"

namespace orbenta {
namespace {

// A one-channel 256-level histogram with the given counts.
void Give(TImageHistogram& h, const std::vector<std::pair<int, uint32_t>>& counts)
{
    h.SetSize(1, 256);
    for (const auto& [level, count] : counts) h.Source.Channels[0]->Counts[level] = count;
    h.Source.Channels[0]->ComputeTotals();
}

TEST(ImageHistogramTest, SetImageSizesByFormat)
{
    TImageHistogram h;
    h.SetImage(THvxMemoryIpp::CreateAllocatedWH(2, 4, 3).get());
    EXPECT_EQ(h.ChannelCount(), 3);
    EXPECT_EQ(h.LevelCount, 256);
    for (THistogramData* data : {&h.Source, &h.Display}) {
        ASSERT_EQ(data->Channels.size(), 3u);
        ASSERT_EQ(data->SecondChannels.size(), 3u);
        EXPECT_EQ(data->Channels[2]->Counts.size(), 256u);
        EXPECT_EQ(data->Channels[2]->Marker, -1);
    }
    h.SetImage(THvxMemoryIpp::CreateAllocatedWH(4, 4, 3).get());
    EXPECT_EQ(h.ChannelCount(), 1);
    EXPECT_EQ(h.LevelCount, 65536);
    EXPECT_EQ(h.Source.Channels[0]->Counts.size(), 65536u);
    EXPECT_TRUE(h.Image);

    h.ClearImage();
    EXPECT_FALSE(h.Image);
    EXPECT_EQ(h.ChannelCount(), 0);
    EXPECT_EQ(h.LevelCount, 0);
    h.ClearImage();  // clearing an empty histogram does nothing
    EXPECT_EQ(h.LevelCount, 0);
}

TEST(ImageHistogramTest, ReverseTwiceRestoresTheCounts)
{
    TImageHistogram h;
    h.SetSize(2, 8);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 8; ++i) h.Source.Channels[c]->Counts[i] = static_cast<uint32_t>(10 * c + i);
    }
    const std::vector<uint32_t> before = h.Source.Channels[1]->Counts;
    h.Reverse();
    EXPECT_EQ(h.Source.Channels[1]->Counts.front(), 17u);
    EXPECT_EQ(h.Source.Channels[1]->Counts.back(), 10u);
    h.Reverse();
    EXPECT_EQ(h.Source.Channels[1]->Counts, before);
}

TEST(ImageHistogramTest, DefaultsOfTheProperties)
{
    THistogramProps props;
    EXPECT_TRUE(props.ClearEnds);
    EXPECT_TRUE(props.DropPeak);
    EXPECT_DOUBLE_EQ(props.BlackClip, 0.01);
    EXPECT_DOUBLE_EQ(props.WhiteClip, 0.1);
    props.Intensity->Gamma = 2;
    props.Intensity->WindowTop = 0.3;
    props.BlackClip = 5;
    props.SetDefaults();
    EXPECT_DOUBLE_EQ(props.BlackClip, 0.01);
    EXPECT_DOUBLE_EQ(props.Intensity->Gamma, 0.0);
    EXPECT_DOUBLE_EQ(props.Intensity->WindowTop, 1.0);
    EXPECT_DOUBLE_EQ(props.Intensity->Contrast, 0.5);
}

TEST(ImageHistogramTest, WindowOfAnImageOfOneLevel)
{
    TImageHistogram h;
    Give(h, {{100, 5000}});
    h.ComputeIntensityWindow();
    EXPECT_DOUBLE_EQ(h.Props->Intensity->WindowBottom, 100.0 / 256);
    EXPECT_DOUBLE_EQ(h.Props->Intensity->WindowTop, 101.0 / 256);
    // The display falls along a line from the one level at its bottom; a steep line keeps the
    // last of the points drawn at a position.
    const THistogramChannel& shown = *h.Display.Channels[0];
    EXPECT_EQ(shown.PeakLevel, 0);
    EXPECT_NEAR(shown.PeakCount, 5000, 25);
    EXPECT_GT(shown.Total, 5000u);
    EXPECT_EQ(shown.Counts[255], 0u);
}

TEST(ImageHistogramTest, ClipsCutThePercentagesAtBothEnds)
{
    TImageHistogram h;
    // 1000 pixels: 5 at level 10, 985 between, 10 at level 240.
    Give(h, {{10, 5}, {50, 485}, {200, 500}, {240, 10}});
    h.Props->BlackClip = 0;  // stops at the first nonzero level
    h.Props->WhiteClip = 0;  // and at the last
    h.ComputeIntensityWindow();
    EXPECT_DOUBLE_EQ(h.Props->Intensity->WindowBottom, 10.0 / 256);
    EXPECT_DOUBLE_EQ(h.Props->Intensity->WindowTop, 241.0 / 256);

    h.Props->BlackClip = 0.5;  // 5 pixels: the scan passes level 10 (5 is not below 5)
    h.Props->WhiteClip = 1.0;  // 10 pixels: passes level 240
    h.ComputeIntensityWindow();
    EXPECT_DOUBLE_EQ(h.Props->Intensity->WindowBottom, 50.0 / 256);
    EXPECT_DOUBLE_EQ(h.Props->Intensity->WindowTop, 201.0 / 256);

    // Display: level 50 at the bottom, level 200 at the top of the stretched range.
    const THistogramChannel& shown = *h.Display.Channels[0];
    EXPECT_GT(shown.Counts[0], 300u);
    EXPECT_LE(shown.Counts[0], 485u);
    EXPECT_EQ(shown.PeakCount, 500u);
    EXPECT_EQ(shown.PeakLevel, 255);
}

// Counts of 256 levels: `base` everywhere, then the given levels set.
std::vector<uint32_t> Levels(uint32_t base, const std::vector<std::pair<int, uint32_t>>& set = {})
{
    std::vector<uint32_t> counts(256, base);
    for (const auto& [level, count] : set) counts[level] = count;
    return counts;
}

// A triangle of height 1000 falling by 20 a level on both sides of `peak`.
std::vector<uint32_t> Triangle(int peak)
{
    std::vector<uint32_t> counts(256, 0);
    for (int i = 0; i < 256; ++i) counts[i] = static_cast<uint32_t>(std::max(0, 1000 - 20 * std::abs(i - peak)));
    return counts;
}

TEST(ImageHistogramTest, AutoWindowFindsTheFlanksOfThePeak)
{
    // 256 levels: w = 51, the flanks are read 35 levels left and 30 right of the peak.
    const struct {
        const char* name;
        std::vector<uint32_t> counts;
        int32_t bottom, top;
    } cases[] = {
        {"centred triangle", Triangle(128), 78, 178},
        // Peak 10, left reference clamped to level 0 (800): the line meets 0 at -40, which is
        // kept; the right one (level 40, 400) at 60.
        {"peak near the dark end", Triangle(10), -40, 60},
        // 1000 at 128 on a plateau of 999: the lines meet 0 far outside; only the top is limited.
        {"flat flanks", Levels(999, {{128, 1000}}), 128 - 1000 * 35, 255},
        {"flat flanks beyond 32 bits", Levels(4000000000u, {{128, 4000000001u}}), INT32_MIN, 255},
        // Parallel lines never meet: 0.
        {"all equal", Levels(1000), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THistogramData data;
        data.Channels.push_back(std::make_unique<THistogramChannel>());
        data.Channels[0]->Counts = c.counts;
        data.AutoWindow();
        EXPECT_TRUE(data.AutoValid);
        EXPECT_EQ(data.AutoBottom, c.bottom);
        EXPECT_EQ(data.AutoTop, c.top);
    }
}

}  // namespace
}  // namespace orbenta
