// What the coding entries share: the error text of the last failure, the guard that turns
// exceptions into statuses at the C boundary, the pixel buffer gate and the output blocks.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/imglib/ImgLibCodecs.h"

// Every entry of the library: C linkage, exported by name (as in ImgLibCommon.h).
#ifndef OB_IMGLIB_API
#define OB_IMGLIB_API extern "C" __attribute__((visibility("default")))
#endif

namespace orbenta::imglib {

// A failure with its status and text; the entries' guard turns it into the status.
class CodecFailure {
public:
    CodecFailure(int status, std::string message) : Status(status), Message(std::move(message)) {}
    int Status;
    std::string Message;
};

[[noreturn]] void Fail(int status, std::string message);

// Runs an entry body; any exception becomes a status whose text JpegGetErrorStr then gives,
// prefixed with the entry's name.
int CodecGuard(const char* entry, int (*body)(void*), void* context) noexcept;

template <class F>
int Guarded(const char* entry, F&& body) noexcept
{
    using Body = std::remove_reference_t<F>;
    return CodecGuard(entry, [](void* f) { return (*static_cast<Body*>(f))(); }, &body);
}

// Bytes of a pixel buffer of width x height x pixelBytes; fails with kCodecTooLarge beyond the
// library's pixel buffer limit.
int64_t PixelBytes(int64_t width, int64_t height, int64_t pixelBytes, const char* what);

// Checks a caller's raster: pointer, size within the pixel buffer limit, a step of at least
// width x channels x sampleBytes, and 16-bit samples aligned (pointer and step even).
void CheckRaster(const void* pixels, int step, IppiSize size, int channels, int sampleBytes, const char* what);

// Hands a warning to the host's log function, when one is installed; never throws.
void LogWarning(const std::string& text) noexcept;

// Copies the bytes into a new movable global block through the installed functions.
int OutputBlock(const void* bytes, size_t size, HGLOBAL* block, int* byteCount);
inline int OutputBlock(const std::vector<uint8_t>& bytes, HGLOBAL* block, int* byteCount)
{
    return OutputBlock(bytes.data(), bytes.size(), block, byteCount);
}

// Samples: bytes per sample for a precision (1 up to 8 bits, else 2).
inline int SampleBytes(int precision) { return precision <= 8 ? 1 : 2; }

}  // namespace orbenta::imglib
