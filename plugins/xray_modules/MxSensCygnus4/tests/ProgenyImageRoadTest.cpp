// The road of an SDK image to the host's DIB: the picture stays the right way up and the right way
// round, the filters run in their order, and a set that equalises with strength 0 does not.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenyImageRoad.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensCygnus4 {
namespace {

constexpr int32_t kWidth = 8;
constexpr int32_t kHeight = 6;

// Brighter to the right and downwards, with one bright pixel in the SDK's first row, leftmost.
std::vector<uint16_t> AsymmetricPixels()
{
    std::vector<uint16_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[size_t(y * kWidth + x)] = uint16_t(10000 + 1500 * x + 700 * y);
    pixels[0] = 60000;
    return pixels;
}

// The DIB's picture as rows from the top, each left to right.
std::vector<std::vector<uint8_t>> PictureRows(HGLOBAL Dib)
{
    const TLockedDib locked(Dib);
    const TBitmapInfoHeader& info = *locked.Info();
    EXPECT_EQ(8, info.biBitCount);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    const int64_t stride = DibRowBytes(locked.Dib());
    const int32_t height = std::abs(info.biHeight);
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t row = 0; row < height; ++row) {
        // A bottom-up DIB keeps the picture's top row last.
        const int32_t stored = info.biHeight > 0 ? height - 1 - row : row;
        rows.emplace_back(bits + stored * stride, bits + stored * stride + info.biWidth);
    }
    return rows;
}

class ProgenyImageRoadTest : public ::testing::Test {
protected:
    void SetUp() override { MxModuleBase::InitModuleLibrary(nullptr, &link_, {}); }
    void TearDown() override { MxModuleBase::ExitModuleLibrary(); }

    HGLOBAL Road(const TPreFiltersCfg* Filters)
    {
        const TProgenyImageInfo image{0, kWidth, kHeight, 2 * kWidth, 16, pixels_.data(),
                                      int32_t(pixels_.size() * sizeof(uint16_t))};
        return ProgenyImageToDib(image, Filters);
    }
    std::vector<std::string> FilterLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : link_.Log)
            if (line.rfind("Applying", 0) == 0 || line.rfind("Equalizing", 0) == 0 || line.rfind("Stretching", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    testing_support::TTempFolder folder_{"progenyroad"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    MxTest::TRecordingLink link_;
    std::vector<uint16_t> pixels_ = AsymmetricPixels();
};

TEST_F(ProgenyImageRoadTest, ThePictureKeepsTheSdksTopRowOnTopAndItsLeftOnTheLeft)
{
    HGLOBAL dib = Road(nullptr);
    ASSERT_NE(nullptr, dib);
    const auto rows = PictureRows(dib);
    GlobalFree(dib);
    ASSERT_EQ(size_t(kHeight), rows.size());
    ASSERT_EQ(size_t(kWidth), rows[0].size());
    EXPECT_EQ(255, rows[0][0]) << "the bright pixel left its corner";
    // Everywhere else the picture grows brighter to the right and downwards, as the samples do.
    EXPECT_LT(rows[0][1], rows[0][kWidth - 1]);
    EXPECT_LT(rows[1][0], rows[kHeight - 1][0]);
    EXPECT_LT(rows[kHeight - 1][0], rows[kHeight - 1][kWidth - 1]);
    EXPECT_TRUE(FilterLog().empty()) << FilterLog().front();
}

TEST_F(ProgenyImageRoadTest, TheSuperFilterRunsBeforeTheNoiseFilterAndTheOrientationHolds)
{
    TPreFiltersCfg filters("Intra");
    filters.Gamma = 0.5;
    filters.BlackClip = 0.2;
    filters.WhiteClip = 0.3;
    filters.SuperFilterEnabled = true;
    filters.NoiseFilterEnabled = true;
    filters.NoiseRadius = 0.6;
    // Filters of the set that are not on this road.
    filters.Negative = true;
    filters.MedianEnabled = true;
    filters.UnsharpEnabled = true;
    HGLOBAL dib = Road(&filters);
    ASSERT_NE(nullptr, dib);
    const auto rows = PictureRows(dib);
    GlobalFree(dib);
    EXPECT_EQ((std::vector<std::string>{"Stretching  with gamma=0.50, blackclip=0.20, whiteclip=0.30 ",
                                        "Applying sharpness filter on image", "Applying noise filter on image"}),
              FilterLog());
    // Not inverted, not mirrored: the bright corner is still the brightest of the four corners.
    const uint8_t corner = rows[0][0];
    EXPECT_GT(corner, rows[0][kWidth - 1]);
    EXPECT_GT(corner, rows[kHeight - 1][0]);
}

TEST_F(ProgenyImageRoadTest, EqualisingWithStrengthZeroIsSkipped)
{
    TPreFiltersCfg filters("Intra");
    filters.EqualizeEnabled = true;
    filters.EqualizeStrength = 0;
    GlobalFree(Road(&filters));
    EXPECT_EQ(1u, FilterLog().size());
    filters.EqualizeStrength = 0.5;
    GlobalFree(Road(&filters));
    EXPECT_EQ("Equalizing with strength=0.50", FilterLog().back());
}

TEST_F(ProgenyImageRoadTest, AnImageWhosePixelsDoNotHoldItGivesNoDib)
{
    const TProgenyImageInfo image{0, kWidth, kHeight, 2 * kWidth, 16, pixels_.data(), 10};
    EXPECT_EQ(nullptr, ProgenyImageToDib(image, nullptr));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4
