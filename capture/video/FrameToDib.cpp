#include "capture/video/FrameToDib.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>

#include "capture/video/DsUtils.h"
#include "capture/video/V4l2Device.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// libv4lconvert is loaded where the first frame format that needs converting is set: linked, it
// would be mapped and linked at every start of the program.
#define OB_V4LCONVERT_ENTRIES(X)                        \
    X(CreateWithDevOps, v4lconvert_create_with_dev_ops) \
    X(Convert, v4lconvert_convert)                      \
    X(Destroy, v4lconvert_destroy)
OB_SYSTEM_LIBRARY(TV4lConvertEntries, V4lConvert, OB_LIBV4LCONVERT_PATH, OB_V4LCONVERT_ENTRIES)

// Only a converter that was made is destroyed, so the library is loaded by then.
void DestroyConverter(v4lconvert_data* Converter) { V4lConvert().Destroy(Converter); }

// libv4lconvert reaches the device through these instead of the file descriptor.
int DeviceIoctl(void* Device, int, unsigned long Request, void* Arg)
{
    return V4l2Xioctl(*static_cast<IV4l2Device*>(Device), Request, Arg);
}

ssize_t NoRead(void*, int, void*, size_t)
{
    errno = EINVAL;
    return -1;
}

ssize_t NoWrite(void*, int, const void*, size_t)
{
    errno = EINVAL;
    return -1;
}

const libv4l_dev_ops* DeviceOps()
{
    static const libv4l_dev_ops ops = [] {
        libv4l_dev_ops o{};
        o.ioctl = DeviceIoctl;
        o.read = NoRead;
        o.write = NoWrite;
        return o;
    }();
    return &ops;
}

// The bytes of a line without padding for the raw formats the capture takes (their first plane
// for the planar ones), 0 for compressed frames (JPEG), none for a format it does not take.
// Widths and heights are even for the sub-sampled formats, as every camera sends them.
std::optional<size_t> PlainLineBytes(const v4l2_pix_format& Format)
{
    const size_t width = Format.width;
    const bool evenWidth = width % 2 == 0, evenSize = evenWidth && Format.height % 2 == 0;
    switch (Format.pixelformat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return size_t{0};
    case V4L2_PIX_FMT_RGB24: return width * 3;
    case V4L2_PIX_FMT_GREY: return width;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_RGB565:
        if (!evenWidth) return std::nullopt;
        return width * 2;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV21:
    case V4L2_PIX_FMT_SBGGR8:
    case V4L2_PIX_FMT_SGBRG8:
    case V4L2_PIX_FMT_SGRBG8:
    case V4L2_PIX_FMT_SRGGB8:
        if (!evenSize) return std::nullopt;
        return width;
    default: return std::nullopt;
    }
}

bool IsPlanarYuv(uint32_t PixelFormat)
{
    return PixelFormat == V4L2_PIX_FMT_YUV420 || PixelFormat == V4L2_PIX_FMT_YVU420 ||
           PixelFormat == V4L2_PIX_FMT_NV12 || PixelFormat == V4L2_PIX_FMT_NV21;
}

// The bytes a frame of the format must have at least. libv4lconvert reads raw frames by their
// stated size without looking at the length of the buffer, so a short frame must not reach it;
// compressed frames it reads within their length.
size_t MinimumFrameBytes(const v4l2_pix_format& Format)
{
    if (Format.pixelformat == V4L2_PIX_FMT_MJPEG || Format.pixelformat == V4L2_PIX_FMT_JPEG) return 1;
    const size_t plane = static_cast<size_t>(Format.bytesperline) * Format.height;
    return IsPlanarYuv(Format.pixelformat) ? plane * 3 / 2 : plane;
}

}  // namespace

TFrameToDib::TFrameToDib(IV4l2Device& Device) : device_(Device), convert_(nullptr, DestroyConverter) {}

TFrameToDib::~TFrameToDib() = default;

bool TFrameToDib::SetFormat(const v4l2_pix_format& Format, std::string& Error)
{
    rows_.clear();
    rowBytes_ = 0;
    format_ = Format;
    int64_t bytes = 0;
    try {
        bytes = CheckedPixelBufferSize(Format.width, Format.height, 3, "Video frame");
    } catch (const std::exception& e) {
        Error = e.what();
        return false;
    }
    if (bytes > INT32_MAX) {  // libv4lconvert counts in int
        Error = "Video frame of " + std::to_string(Format.width) + " x " + std::to_string(Format.height) + " is too large";
        return false;
    }
    // No pixel format has more than 4 bytes a pixel; a line beyond that is no real format.
    if (Format.bytesperline > static_cast<uint64_t>(Format.width) * 4 + 4096) {
        Error = "Bad frame format: " + std::to_string(Format.bytesperline) + " bytes per line";
        return false;
    }
    rowBytes_ = (static_cast<size_t>(Format.width) * 3 + 3) & ~size_t{3};
    if (Format.pixelformat == V4L2_PIX_FMT_BGR24) {
        if (Format.bytesperline != 0 && Format.bytesperline < Format.width * 3) {
            Error = "Bad frame format: " + std::to_string(Format.bytesperline) + " bytes per line";
            return false;
        }
    } else {
        const std::optional<size_t> lineBytes = PlainLineBytes(Format);
        if (!lineBytes) {
            Error = "Frames in " + FourCCToText(Format.pixelformat) + " at " + std::to_string(Format.width) + " x " +
                    std::to_string(Format.height) + " cannot be shown";
            return false;
        }
        // libv4lconvert steps from line to line by the stated line length (its Bayer white balance
        // by the length less the width, unsigned): a driver that states none gets plain lines, and a
        // line shorter than its pixels is no frame.
        if (format_.bytesperline == 0) {
            format_.bytesperline = static_cast<uint32_t>(*lineBytes);
        } else if (format_.bytesperline < *lineBytes) {
            Error = "Bad frame format: " + std::to_string(Format.bytesperline) + " bytes per line";
            return false;
        }
        minimumBytes_ = MinimumFrameBytes(format_);
        if (!convert_) {
            try {
                convert_.reset(V4lConvert().CreateWithDevOps(-1, &device_, DeviceOps()));
            } catch (const std::exception& e) {
                Error = e.what();
                return false;
            }
        }
        if (!convert_) {
            Error = "No frame conversion for this device";
            return false;
        }
        converted_.resize(static_cast<size_t>(bytes));
    }
    rows_.resize(rowBytes_ * Format.height);
    return true;
}

const uint8_t* TFrameToDib::Convert(const uint8_t* Frame, size_t Used)
{
    if (rows_.empty()) return nullptr;
    if (format_.pixelformat == V4L2_PIX_FMT_BGR24) {
        const size_t stride = format_.bytesperline != 0 ? format_.bytesperline : static_cast<size_t>(format_.width) * 3;
        // The last row needs its pixels only, not the padding after them.
        const size_t needed = stride * (format_.height - 1) + static_cast<size_t>(format_.width) * 3;
        if (Used < needed) return nullptr;
        FlipInto(Frame, stride);
        return rows_.data();
    }
    v4l2_format source{};
    source.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    source.fmt.pix = format_;
    v4l2_format target = source;
    target.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    target.fmt.pix.bytesperline = format_.width * 3;
    target.fmt.pix.sizeimage = static_cast<uint32_t>(converted_.size());
    if (Used < minimumBytes_ || Used > static_cast<size_t>(INT32_MAX)) return nullptr;
    // libv4lconvert reads the source buffer as given; it is not changed.
    const int written = V4lConvert().Convert(convert_.get(), &source, &target, const_cast<uint8_t*>(Frame),
                                             static_cast<int>(Used), converted_.data(),
                                             static_cast<int>(converted_.size()));
    if (written < 0 || static_cast<size_t>(written) < converted_.size()) return nullptr;
    FlipInto(converted_.data(), static_cast<size_t>(format_.width) * 3);
    return rows_.data();
}

void TFrameToDib::FlipInto(const uint8_t* TopDown, size_t SourceStride)
{
    const size_t pixels = static_cast<size_t>(format_.width) * 3;
    const size_t height = format_.height;
    for (size_t row = 0; row < height; ++row) {
        uint8_t* target = rows_.data() + (height - 1 - row) * rowBytes_;
        std::memcpy(target, TopDown + row * SourceStride, pixels);
        std::memset(target + pixels, 0, rowBytes_ - pixels);
    }
}

}  // namespace orbenta
