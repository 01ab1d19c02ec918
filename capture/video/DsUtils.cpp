/*
 * Describes capture formats as media types and turns codes, connector types, TV standards and
 * results into text or V4L2 values. Both format makers go through one helper, which takes the
 * record from CreateVideoMediaType and adds the bitmap header. The name and the V4L2 set of a
 * standard come from one table, so the two lookups stay in step. Nothing here keeps state or
 * touches a device.
 */
#include "capture/video/DsUtils.h"

#include <linux/videodev2.h>

#include <array>
#include <utility>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

std::unique_ptr<TAmMediaType> CreateVideoMediaType(TMediaMajorType MajorType, uint32_t SubType)
{
    auto type = std::make_unique<TAmMediaType>();
    type->MajorType = MajorType;
    type->SubType = SubType;
    return type;
}

namespace {

std::unique_ptr<TAmMediaType> VideoInfoMediaType(uint32_t SubType, int32_t BitCount, uint32_t Compression,
                                                 int32_t Width, int32_t Height)
{
    auto type = CreateVideoMediaType(TMediaMajorType::Video, SubType);
    TVideoInfoHeader info;
    info.bmiHeader.biSize = sizeof(TBitmapInfoHeader);
    info.bmiHeader.biWidth = Width;
    // A positive height means the bottom row comes first, the usual order of a DIB.
    info.bmiHeader.biHeight = Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(BitCount);
    info.bmiHeader.biCompression = Compression;
    type->Format = info;
    return type;
}

}  // namespace

std::unique_ptr<TAmMediaType> CreateRgbMediaType(int32_t Width, int32_t Height)
{
    return VideoInfoMediaType(V4L2_PIX_FMT_BGR24, 24, BI_RGB, Width, Height);
}

std::unique_ptr<TAmMediaType> CreateYuy2MediaType(int32_t BitsPerPixel, int32_t Width, int32_t Height)
{
    // The sub-type carries the V4L2 code while the header carries the four-character code, so the
    // same format is named in two ways.
    return VideoInfoMediaType(V4L2_PIX_FMT_YUYV, BitsPerPixel, FourCCToInt("YUY2"), Width, Height);
}

bool IsMediaMajorType(const TAmMediaType& MediaType, TMediaMajorType MajorType)
{
    return MediaType.MajorType == MajorType;
}

uint32_t FourCCToInt(const std::string& Code)
{
    uint32_t value = 0;
    // "YUY2" gives 0x32595559. The step through uint8_t keeps a character above 0x7F from being
    // sign-extended over the higher bytes.
    for (size_t i = 0; i < 4 && i < Code.size(); ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(Code[i])) << (8 * i);
    return value;
}

std::string FourCCToText(uint32_t Value)
{
    std::string text(4, '\0');
    // The result has four characters even for a shorter code: "AB" comes back followed by two
    // NULs.
    for (size_t i = 0; i < 4; ++i) text[i] = static_cast<char>((Value >> (8 * i)) & 0xFF);
    return text;
}

std::string PhysicalConnectorName(int32_t Type)
{
    static constexpr std::array<const char*, 15> names = {
        "Tuner", "Composite", "S-Video", "RGB", "YRYBY", "SerialDigital", "ParallelDigital", "SCSI",
        "AUX", "1394", "USB", "VideoDecoder", "VideoEncoder", "SCART", "Black"};
    // Types count from 1 and the array from 0, so 3 gives names[2], "S-Video"; 0 and 16 fall
    // through to the text with the number.
    if (Type >= 1 && Type <= static_cast<int32_t>(names.size())) return names[static_cast<size_t>(Type - 1)];
    return "Unknown physical connector type: " + std::to_string(Type);
}

namespace {

// Value is the number in the setting and V4l2 the matching set; the two use different bit
// positions, so one cannot stand in for the other.
struct TStandardName {
    int32_t Value;
    const char* Name;
    uint64_t V4l2;
};

// The standards the video form's setting names, with the V4L2 set each one selects.
constexpr std::array<TStandardName, 20> StandardNames = {{
    {0, "None", 0},
    {1, "NTSC_M", V4L2_STD_NTSC_M},
    {2, "NTSC_M_J", V4L2_STD_NTSC_M_JP},
    {4, "NTSC_433", V4L2_STD_NTSC_443},
    {16, "PAL_B", V4L2_STD_PAL_B},
    {32, "PAL_D", V4L2_STD_PAL_D},
    {128, "PAL_H", V4L2_STD_PAL_H},
    {256, "PAL_I", V4L2_STD_PAL_I},
    {512, "PAL_M", V4L2_STD_PAL_M},
    {1024, "PAL_N", V4L2_STD_PAL_N},
    {2048, "PAL_60", V4L2_STD_PAL_60},
    {4096, "SECAM_B", V4L2_STD_SECAM_B},
    {8192, "SECAM_D", V4L2_STD_SECAM_D},
    {16384, "SECAM_G", V4L2_STD_SECAM_G},
    {32768, "SECAM_H", V4L2_STD_SECAM_H},
    {65536, "SECAM_K", V4L2_STD_SECAM_K},
    {131072, "SECAM_K1", V4L2_STD_SECAM_K1},
    {262144, "SECAM_L", V4L2_STD_SECAM_L},
    {524288, "SECAM_L1", V4L2_STD_SECAM_LC},
    {1048576, "PAL_N_COMBO", V4L2_STD_PAL_Nc},
}};

const TStandardName* FindStandard(int32_t Standard)
{
    // Only exact values match. A combination such as 48, PAL_B with PAL_D, finds nothing, so its
    // name is "48" and its V4L2 set 0.
    for (const TStandardName& entry : StandardNames)
        if (entry.Value == Standard) return &entry;
    return nullptr;
}

}  // namespace

std::string AnalogVideoStandardName(int32_t Standard)
{
    if (const TStandardName* entry = FindStandard(Standard)) return entry->Name;
    return std::to_string(Standard);
}

uint64_t AnalogVideoStandardToV4l2(int32_t Standard)
{
    // 64 is not in the table, so AnalogVideoStandardName gives "64" for it while this still
    // selects a standard.
    if (Standard == 64) return V4L2_STD_PAL_G;  // a standard without a log name of its own
    const TStandardName* entry = FindStandard(Standard);
    return entry != nullptr ? entry->V4l2 : 0;
}

std::string GetDirectShowErrorText(int32_t Result)
{
    if (Result >= 0) return "No error";
    const auto code = static_cast<uint32_t>(Result);
    // Undoes HResultFromErrno: 0x80070005 carries error number 5 in its low half. The comparison
    // is made unsigned because failures are negative as int32_t.
    if ((code & 0xFFFF0000u) == 0x80070000u) return SysErrorMessage(static_cast<int>(code & 0xFFFFu));
    if (Result == capture::E_ABORT) return "Operation aborted";
    if (Result == capture::E_NOTIMPL) return "Not implemented";
    // E_FAIL ends here, as does a failure code not handled above.
    return "Unspecified error";
}

}  // namespace orbenta
