/*
 * Checks the video helper functions: names for connector types and analogue standards,
 * four-character codes, media types, error texts and camera kinds. Each test calls them with fixed
 * input and shares no state with the others, so the order of the tests does not matter. The loops
 * put the current row in a SCOPED_TRACE, so that a failure tells which case it came from.
 */
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>

#include "capture/video/CaptureSource.h"
#include "capture/video/DsUtils.h"

namespace orbenta {
namespace {

TEST(DsUtilsTest, PhysicalConnectorNames)
{
    const struct {
        int32_t Type;
        const char* Name;
    } cases[] = {{1, "Tuner"},   {2, "Composite"}, {3, "S-Video"},
                 {10, "1394"},   {15, "Black"},     {0, "Unknown physical connector type: 0"},
                 {16, "Unknown physical connector type: 16"}, {99, "Unknown physical connector type: 99"},
                 {-1, "Unknown physical connector type: -1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(c.Name, PhysicalConnectorName(c.Type));
    }
}

TEST(DsUtilsTest, AnalogVideoStandardsHaveLogNamesAndV4l2Sets)
{
    const struct {
        int32_t Value;
        const char* Name;
        uint64_t V4l2;
    } cases[] = {
        {0, "None", 0},
        {1, "NTSC_M", V4L2_STD_NTSC_M},
        {2, "NTSC_M_J", V4L2_STD_NTSC_M_JP},
        {16, "PAL_B", V4L2_STD_PAL_B},
        {64, "64", V4L2_STD_PAL_G},  // no log name of its own
        {2048, "PAL_60", V4L2_STD_PAL_60},
        {524288, "SECAM_L1", V4L2_STD_SECAM_LC},
        {1048576, "PAL_N_COMBO", V4L2_STD_PAL_Nc},
        {3, "3", 0},  // two standards at once are no standard to set
        {-5, "-5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // A value without a name comes back as its decimal digits, so 64 gives "64" while still
        // mapping to a V4L2 set.
        EXPECT_EQ(c.Name, AnalogVideoStandardName(c.Value));
        EXPECT_EQ(c.V4l2, AnalogVideoStandardToV4l2(c.Value));
    }
}

TEST(DsUtilsTest, FourCharacterCodesKeepTheFirstCharacterInTheLowestByte)
{
    // 'Y' is 0x59, 'U' 0x55 and '2' 0x32; with the first character lowest, "YUY2" reads
    // 0x32595559.
    EXPECT_EQ(0x32595559u, FourCCToInt("YUY2"));
    EXPECT_EQ("YUY2", FourCCToText(0x32595559u));
    EXPECT_EQ(V4L2_PIX_FMT_MJPEG, FourCCToInt("MJPG"));
    // A short code is filled up with zero bytes. The explicit length 4 is needed, since a plain
    // literal would end at the first zero.
    EXPECT_EQ(std::string("AB\0\0", 4), FourCCToText(FourCCToInt("AB")));
    // Characters after the fourth are ignored.
    EXPECT_EQ(FourCCToInt("ABCD"), FourCCToInt("ABCDEF"));
}

TEST(DsUtilsTest, MediaTypesDescribeTheirBitmap)
{
    const auto rgb = CreateRgbMediaType(640, 480);
    // Must stop the test here, because the header is read through the optional below.
    ASSERT_TRUE(rgb->Format.has_value());
    EXPECT_TRUE(IsMediaMajorType(*rgb, TMediaMajorType::Video));
    EXPECT_EQ(V4L2_PIX_FMT_BGR24, rgb->SubType);
    const TBitmapInfoHeader& h = rgb->Format->bmiHeader;
    EXPECT_EQ(40u, h.biSize);
    EXPECT_EQ(640, h.biWidth);
    EXPECT_EQ(480, h.biHeight);
    EXPECT_EQ(1, h.biPlanes);
    EXPECT_EQ(24, h.biBitCount);
    EXPECT_EQ(BI_RGB, h.biCompression);

    const auto yuy2 = CreateYuy2MediaType(16, 640, 480);
    EXPECT_EQ(V4L2_PIX_FMT_YUYV, yuy2->SubType);
    EXPECT_EQ(16, yuy2->Format->bmiHeader.biBitCount);
    EXPECT_EQ("YUY2", FourCCToText(yuy2->Format->bmiHeader.biCompression));

    // Subtype 0 leaves the type without a format block, so callers have to test Format before
    // reading a header.
    const auto bare = CreateVideoMediaType(TMediaMajorType::Interleaved, 0);
    EXPECT_FALSE(bare->Format.has_value());
    EXPECT_FALSE(IsMediaMajorType(*bare, TMediaMajorType::Video));
}

TEST(DsUtilsTest, ResultTexts)
{
    EXPECT_EQ("No error", GetDirectShowErrorText(S_OK));
    EXPECT_EQ(std::strerror(ENOENT), GetDirectShowErrorText(capture::HResultFromErrno(ENOENT)));
    EXPECT_EQ(std::strerror(EBUSY), GetDirectShowErrorText(capture::HResultFromErrno(EBUSY)));
    // Failure codes are negative, which is what callers test for.
    EXPECT_LT(capture::HResultFromErrno(ENODEV), 0);
    EXPECT_EQ("Operation aborted", GetDirectShowErrorText(capture::E_ABORT));
    EXPECT_EQ("Unspecified error", GetDirectShowErrorText(capture::E_FAIL));
}

TEST(DsUtilsTest, OnlyTheUsbKindsHaveACapturePath)
{
    for (uint8_t kind = 0; kind <= 12; ++kind) {
        // As int, because a uint8_t would be printed as a character.
        SCOPED_TRACE(int{kind});
        // Both ends belong to the range: 3 and 10 have a path, 2 and 11 do not.
        EXPECT_EQ(kind >= 3 && kind <= 10, CameraKindHasPath(kind));
    }
    EXPECT_EQ("FireWire DV cameras (camera kind 1) cannot be used on this system", NoCapturePathMessage(1));
}

}  // namespace
}  // namespace orbenta
