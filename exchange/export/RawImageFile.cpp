#include "exchange/export/RawImageFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>

#include "foundation/base/HvxApp.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// No raw file of a real sensor comes near this; the largest the header can describe is 1 GiB.
constexpr int64_t MaxRawFileBytes = int64_t{1} << 31;

bool ReadRawBytesAt(int Fd, void* Buffer, size_t Count, off_t Offset)
{
    auto* bytes = static_cast<char*>(Buffer);
    while (Count > 0) {
        const ssize_t n = ::pread(Fd, bytes, Count, Offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        Count -= static_cast<size_t>(n);
        Offset += n;
    }
    return true;
}

int32_t RawInt16(const std::array<uint8_t, RawImageHeaderBytes>& Header, size_t Offset)
{
    return static_cast<int16_t>(static_cast<uint16_t>(Header[Offset] | (Header[Offset + 1] << 8)));
}

int32_t RawUint16(const std::array<uint8_t, RawImageHeaderBytes>& Header, size_t Offset)
{
    return Header[Offset] | (Header[Offset + 1] << 8);
}

// The box names the file by its full path, as the user may have typed a relative one.
void ReportRawReadError(const std::string& FileName, int32_t ErrorMode)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(FileName, error);
    ReportErrorMsg("Error reading file:\r\n" + (error ? FileName : full.string()), ErrorMode);
}

int32_t PelsPerMetre(int32_t Dpi) { return static_cast<int32_t>(std::lround(Dpi / 0.0254)); }

// The DIB, or none when the file is not a raw image it can hold.
HGLOBAL DecodeRawImage(int Fd, size_t& Size)
{
    Size = 0;
    struct stat status {};
    if (::fstat(Fd, &status) != 0 || status.st_size < static_cast<off_t>(RawImageHeaderBytes)) return nullptr;
    std::array<uint8_t, RawImageHeaderBytes> header{};
    if (!ReadRawBytesAt(Fd, header.data(), header.size(), 0)) return nullptr;
    const int32_t width = RawInt16(header, 26);
    const int32_t height = RawInt16(header, 28);
    if (width <= 0 || height <= 0) return nullptr;
    // The rows must be in the file before the picture is allocated: a header alone never makes
    // the program take memory the file does not back.
    const int64_t pixelBytes = int64_t{width} * height;
    if (status.st_size - static_cast<int64_t>(RawImageHeaderBytes) < pixelBytes) return nullptr;
    HGLOBAL dib = DibCreateGrayHandle(width, height, 8, Size);
    if (dib == nullptr) return nullptr;
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    const int32_t dpiX = RawUint16(header, 58);
    const int32_t dpiY = RawUint16(header, 60);
    if (dpiX != 0 && dpiY != 0) {
        info->biXPelsPerMeter = PelsPerMetre(dpiX);
        info->biYPelsPerMeter = PelsPerMetre(dpiY);
    }
    auto* bits = static_cast<uint8_t*>(DibGetBits(info));
    const int64_t rowBytes = DibRowBytes(info);
    bool complete = true;
    // Row k of the file is the k-th from the top: row height - 1 - k of the bottom-up DIB.
    for (int32_t k = 0; k < height && complete; ++k)
        complete = ReadRawBytesAt(Fd, bits + (height - 1 - k) * rowBytes, size_t(width),
                                  static_cast<off_t>(RawImageHeaderBytes + int64_t{k} * width));
    GlobalUnlock(dib);
    if (!complete) {
        GlobalFree(dib);
        Size = 0;
        return nullptr;
    }
    return dib;
}

}  // namespace

HGLOBAL ReadRawImageFile(int Fd, const std::string& FileName, int32_t ErrorMode, size_t& Size)
{
    HGLOBAL dib = DecodeRawImage(Fd, Size);
    if (dib == nullptr) ReportRawReadError(FileName, ErrorMode);
    return dib;
}

HGLOBAL ReadRawImageFile(const std::string& FileName, size_t& Size)
{
    Size = 0;
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(FileName, MaxRawFileBytes, error));
    if (!fd.Valid()) {
        ReportRawReadError(FileName, ErrorModeBox);
        return nullptr;
    }
    return ReadRawImageFile(fd.Get(), FileName, ErrorModeBox, Size);
}

}  // namespace orbenta
