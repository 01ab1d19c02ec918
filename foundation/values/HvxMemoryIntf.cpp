#include "foundation/values/HvxMemoryIntf.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

struct FormatInfo {
    int32_t channels;
    int32_t bytes;
    int32_t precision;
};

// Indexed by format code 1..14.
constexpr FormatInfo kFormats[IppFormatLast + 1] = {
    {0, 0, 0},    // 0: none
    {1, 1, 8},    // 8u C1
    {3, 3, 8},    // 8u C3
    {4, 4, 8},    // 8u AC4
    {1, 2, 16},   // 16u C1
    {3, 6, 16},   // 16u C3
    {1, 2, 16},   // 16s C1
    {3, 6, 16},   // 16s C3
    {1, 4, 32},   // 32s C1
    {3, 12, 32},  // 32s C3
    {1, 4, 32},   // 32f C1
    {3, 12, 32},  // 32f C3
    {1, 8, 32},   // 32fc C1
    {3, 24, 32},  // 32fc C3
    {1, 8, 64},   // 64f C1
};

const FormatInfo& Info(int32_t format, const char* function)
{
    if (format < 1 || format > IppFormatLast) throw Exception(std::string(function) + ": format not supported");
    return kFormats[format];
}

}  // namespace

int32_t IppNumChannels(int32_t format) { return Info(format, "IppNumChannels").channels; }
int32_t IppPrecision(int32_t format) { return Info(format, "IppPrecision").precision; }
int32_t IppBytes(int32_t format) { return Info(format, "IppBytes").bytes; }
int32_t IppBitsPerPixel(int32_t format) { return IppBytes(format) * 8; }
int64_t IppLevelCount(int32_t format)
{
    // Meant for the 8- and 16-bit formats; the 64-bit one would not fit.
    const int32_t precision = IppPrecision(format);
    return precision < 63 ? int64_t(1) << precision : INT64_MAX;
}

}  // namespace orbenta
