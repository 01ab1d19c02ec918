// The capture plumbing shared by the camera code of the video acquisition form: the media types
// the capture formats are described with, four-character codes, and the log names of crossbar
// connectors and analog video standards.
//
// A media type describes a video format as a bitmap header (VideoInfo format) and a sub-type, the
// V4L2 pixel format that delivers it: RGB 24 is V4L2's BGR24 (the byte order of a 24-bit DIB),
// YUY2 is V4L2's YUYV.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/rtl/Interface.h"
#include "platform/win/Dib.h"

namespace orbenta {

// Results of the capture calls: negative is failure. A failed system call gives its error number
// in the low 16 bits of 0x8007xxxx. (Their own namespace: the image-device layer has its own set.)
namespace capture {
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT HResultFromErrno(int Error)
{
    return Error <= 0 ? E_FAIL : static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(Error) & 0xFFFFu));
}
}  // namespace capture

enum class TMediaMajorType : uint8_t { Video, Interleaved };

// The VideoInfo format block: the source and target rectangles, bit rate and frame time are
// not needed by the capture code, which reads only the bitmap header.
struct TVideoInfoHeader {
    int64_t AvgTimePerFrame = 0;  // 100 ns units; 0 when unknown
    TBitmapInfoHeader bmiHeader{};
};

struct TAmMediaType {
    TMediaMajorType MajorType = TMediaMajorType::Video;
    uint32_t SubType = 0;  // V4L2 pixel format
    // Present for the VideoInfo format type; a media type without it has no format block yet.
    std::optional<TVideoInfoHeader> Format;
};

// Zeroed record with the two types (no format block yet).
std::unique_ptr<TAmMediaType> CreateVideoMediaType(TMediaMajorType MajorType, uint32_t SubType);
// Video, RGB 24: bitmap header size 40, the width and height, 1 plane, 24 bits, BI_RGB.
std::unique_ptr<TAmMediaType> CreateRgbMediaType(int32_t Width, int32_t Height);
// Video, YUY2: as CreateRgbMediaType with the given bit count and the compression "YUY2".
std::unique_ptr<TAmMediaType> CreateYuy2MediaType(int32_t BitsPerPixel, int32_t Width, int32_t Height);
bool IsMediaMajorType(const TAmMediaType& MediaType, TMediaMajorType MajorType);

// Four characters, the first in the lowest byte; texts shorter than four count as padded with
// NUL characters, longer ones are cut.
uint32_t FourCCToInt(const std::string& Code);
// The four bytes lowest first as characters.
std::string FourCCToText(uint32_t Value);

// Crossbar physical connector types as the video form's source modes name them.
inline constexpr int32_t PhysConn_Video_Tuner = 1;
inline constexpr int32_t PhysConn_Video_Composite = 2;
inline constexpr int32_t PhysConn_Video_SVideo = 3;
// 1 "Tuner" ... 15 "Black"; others "Unknown physical connector type: " followed by the number.
std::string PhysicalConnectorName(int32_t Type);

// The log name of an analog video standard value (0 "None", 1 "NTSC_M", ... 1048576
// "PAL_N_COMBO"); any other value its decimal number.
std::string AnalogVideoStandardName(int32_t Standard);
// The V4L2 standard set of an analog video standard value; 0 for 0 and for values that are no
// single standard.
uint64_t AnalogVideoStandardToV4l2(int32_t Standard);

// The text of a capture result: "No error" for success, else the system's text of the error
// number the result carries, or "Unspecified error" / "Operation aborted" for the generic ones.
std::string GetDirectShowErrorText(int32_t Result);

}  // namespace orbenta
