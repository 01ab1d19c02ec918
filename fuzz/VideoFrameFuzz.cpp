// The frames a camera hands the capture thread, turned into DIB rows: the frame format the
// device states (pixel format, width, height, bytes per line) and the bytes of one buffer.
// Input: one byte choosing the pixel format, width and height (16 bits each, little-endian),
// bytes per line (16 bits), then the frame's bytes.
#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/video/FrameToDib.h"
#include "capture/video/fake/FakeV4l2Device.h"

namespace {

constexpr uint32_t PixelFormats[] = {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV,   V4L2_PIX_FMT_MJPEG,
                                     V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_NV12,
                                     V4L2_PIX_FMT_UYVY,  V4L2_PIX_FMT_GREY,   V4L2_PIX_FMT_SBGGR8};

uint32_t Word(const uint8_t* Data) { return Data[0] | (static_cast<uint32_t>(Data[1]) << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 7) return 0;
    v4l2_pix_format format{};
    format.pixelformat = PixelFormats[Data[0] % (sizeof PixelFormats / sizeof PixelFormats[0])];
    format.width = Word(Data + 1);
    format.height = Word(Data + 3);
    format.bytesperline = Word(Data + 5);
    format.field = V4L2_FIELD_NONE;
    const uint8_t* frame = Data + 7;
    const size_t used = Size - 7;
    format.sizeimage = static_cast<uint32_t>(used);

    orbenta::fakecam::TFakeCameraConfig config;
    config.PixelFormats = {format.pixelformat};
    config.Sizes = {{format.width == 0 ? 1 : format.width, format.height == 0 ? 1 : format.height}};
    auto camera = orbenta::fakecam::TFakeCamera::Create(config);
    int error = 0;
    auto device = camera->Opener()("", error);
    orbenta::TFrameToDib convert(*device);
    std::string message;
    if (!convert.SetFormat(format, message)) return 0;
    if (const uint8_t* rows = convert.Convert(frame, used)) {
        // The rows are whole: touch the last byte.
        volatile uint8_t last = rows[convert.ImageBytes() - 1];
        (void)last;
    }
    return 0;
}
