// Frames as the device states them, turned into DIB rows or refused when they cannot be whole.
#include <cerrno>

#include "capture/video/DsUtils.h"
#include "capture/video/FrameToDib.h"
#include "capture/video/tests/VideoTestSupport.h"

namespace orbenta::videotest {
namespace {

// Drives TFrameToDib with hand-made V4L2 formats and buffers of chosen lengths, and checks the two
// places where it can refuse: SetFormat for a format that cannot be right, Convert for a buffer
// too short for the format accepted before. Each round makes its own fake camera, opens a device
// from it, sets the format and then converts one frame. The first test looks at acceptance and the
// size of the output, the second at the content of the rows.
TEST(FrameToDibTest, FramesShorterThanTheirFormatOrOfImpossibleFormatsGiveNoRows)
{
    const struct {
        const char* Name;
        uint32_t PixelFormat, Width, Height, BytesPerLine;
        size_t Used;
        // FormatOk is SetFormat's answer, Rows whether Convert returns rows; a refused format ends
        // its round before Convert. BGR24 may lack the last line's padding, YUYV may not: two
        // BGR24 lines of 16 bytes pass with 16 + 12 = 28, while two YUYV lines of 64 fail with 100
        // bytes, although the last pixel ends at 64 + 8 = 72.
        bool FormatOk, Rows;
    } cases[] = {
        {"whole bgr24", V4L2_PIX_FMT_BGR24, 4, 2, 12, 24, true, true},
        {"bgr24 without the last row's padding", V4L2_PIX_FMT_BGR24, 4, 2, 16, 28, true, true},
        {"short bgr24", V4L2_PIX_FMT_BGR24, 4, 2, 12, 23, true, false},
        {"whole yuyv", V4L2_PIX_FMT_YUYV, 4, 2, 8, 16, true, true},
        {"short yuyv", V4L2_PIX_FMT_YUYV, 4, 2, 8, 15, true, false},
        {"yuyv with long lines, short", V4L2_PIX_FMT_YUYV, 4, 2, 64, 100, true, false},
        {"bayer, short", V4L2_PIX_FMT_SBGGR8, 910, 1284, 0, 16, true, false},
        {"bayer without a line length", V4L2_PIX_FMT_SBGGR8, 4, 8, 0, 32, true, true},
        {"yuyv without a line length", V4L2_PIX_FMT_YUYV, 4, 2, 0, 16, true, true},
        {"bayer lines shorter than the width", V4L2_PIX_FMT_SBGGR8, 4, 8, 2, 32, false, false},
        {"yuyv lines shorter than the width", V4L2_PIX_FMT_YUYV, 4, 2, 6, 16, false, false},
        {"odd yuyv width", V4L2_PIX_FMT_YUYV, 5, 2, 10, 20, false, false},
        {"unknown format", FourCCToInt("ABCD"), 4, 2, 8, 100, false, false},
        {"bgr24 lines too short", V4L2_PIX_FMT_BGR24, 4, 2, 6, 24, false, false},
        {"absurd lines", V4L2_PIX_FMT_YUYV, 4, 2, 100000, 1000000, false, false},
        {"no pixels", V4L2_PIX_FMT_BGR24, 0, 2, 0, 24, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fakecam::TFakeCameraConfig config;
        config.PixelFormats = {c.PixelFormat};
        auto camera = fakecam::TFakeCamera::Create(config);
        int error = 0;
        auto device = camera->Opener()("", error);
        TFrameToDib convert(*device);
        v4l2_pix_format format{};
        format.pixelformat = c.PixelFormat;
        format.width = c.Width;
        format.height = c.Height;
        format.bytesperline = c.BytesPerLine;
        std::string message;
        EXPECT_EQ(c.FormatOk, convert.SetFormat(format, message)) << message;
        if (!c.FormatOk) {
            EXPECT_FALSE(message.empty());
            continue;
        }
        const std::vector<uint8_t> frame(c.Used, 0x80);
        const uint8_t* rows = convert.Convert(frame.data(), frame.size());
        EXPECT_EQ(c.Rows, rows != nullptr);
        if (rows != nullptr) {
            // DIB rows are padded to a multiple of four bytes: width 4 gives (12 + 3) & ~3 = 12
            // bytes, times 2 lines is 24.
            EXPECT_EQ(((c.Width * 3 + 3) & ~3u) * c.Height, convert.ImageBytes());
        }
    }
}

// A driver that states no line length gets plain lines: the same rows as the length stated.
TEST(FrameToDibTest, FramesWithoutALineLengthHavePlainLines)
{
    for (const uint32_t pixelFormat : {V4L2_PIX_FMT_SBGGR8, V4L2_PIX_FMT_YUYV}) {
        SCOPED_TRACE(FourCCToText(pixelFormat));
        const uint32_t width = 6, height = 4, plainLine = pixelFormat == V4L2_PIX_FMT_YUYV ? width * 2 : width;
        std::vector<uint8_t> frame(plainLine * height);
        // 37 is odd, so no value comes back within 256 bytes and the 24 or 48 bytes here all
        // differ; a line read from a wrong offset changes the rows.
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<std::vector<uint8_t>> rows;
        // Zero first, so rows[0] comes from the format without a line length and rows[1] from the
        // stated one.
        for (const uint32_t bytesPerLine : {0u, plainLine}) {
            fakecam::TFakeCameraConfig config;
            config.PixelFormats = {pixelFormat};
            auto camera = fakecam::TFakeCamera::Create(config);
            int error = 0;
            auto device = camera->Opener()("", error);
            TFrameToDib convert(*device);
            v4l2_pix_format format{};
            format.pixelformat = pixelFormat;
            format.width = width;
            format.height = height;
            format.bytesperline = bytesPerLine;
            std::string message;
            ASSERT_TRUE(convert.SetFormat(format, message)) << message;
            const uint8_t* converted = convert.Convert(frame.data(), frame.size());
            ASSERT_NE(nullptr, converted);
            // Copied, because the converter that gave the pointer is destroyed at the end of this
            // round.
            rows.emplace_back(converted, converted + convert.ImageBytes());
        }
        EXPECT_EQ(rows[1], rows[0]);
    }
}

}  // namespace
}  // namespace orbenta::videotest
