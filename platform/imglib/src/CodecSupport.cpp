#include "platform/imglib/src/CodecSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/SystemInfo.h"
#include "platform/imglib/src/CodecStatus.h"

namespace orbenta {

namespace imglib {

namespace {

// The caller of the thread's current call. Plain storage, as below.
thread_local const TImgLibCaller* t_caller = nullptr;
std::atomic<int> g_codecThreadLimit{0};  // 0: none

// The last failure of the calling thread. Plain storage: a thread-local object with a destructor
// would keep the library from being unloaded while the thread lives.
thread_local int t_lastStatus = 0;
thread_local char t_lastText[1024] = {};

int Remember(int status, const std::string& text)
{
    t_lastStatus = status;
    const size_t n = std::min(text.size(), sizeof(t_lastText) - 1);
    std::memcpy(t_lastText, text.data(), n);
    t_lastText[n] = 0;
    return status;
}

const char* StatusText(int status)
{
    switch (status) {
    case 0: return "No error";
    case kCodecError: return "Codec error";
    case kCodecBadArgument: return "Invalid argument";
    case kCodecUnsupported: return "Image format not supported by the codec";
    case kCodecCorruptData: return "The data is no readable image of the format";
    case kCodecTooLarge: return "The image is too large";
    case kCodecSizeMismatch: return "The destination size does not match the image";
    case kCodecNotSupported: return "The codec is not supported by this build of the image library";
    default: return "Unknown codec error";
    }
}

}  // namespace

void Fail(int status, std::string message) { throw CodecFailure(status, std::move(message)); }

int CodecGuard(const char* entry, int (*body)(void*), void* context) noexcept
{
    try {
        const int status = body(context);
        return status;
    } catch (const CodecFailure& f) {
        return Remember(f.Status, Format("%s: %s", entry, f.Message));
    } catch (const EImageTooLarge& e) {
        return Remember(kCodecTooLarge, Format("%s: %s", entry, e.Message));
    } catch (const std::bad_alloc&) {
        return Remember(kCodecTooLarge, Format("%s: out of memory", entry));
    } catch (const std::exception& e) {
        try {
            return Remember(kCodecError, Format("%s: %s", entry, e.what()));
        } catch (...) {
            return kCodecError;
        }
    } catch (...) {
        return kCodecError;
    }
}

int64_t PixelBytes(int64_t width, int64_t height, int64_t pixelBytes, const char* what)
{
    return CheckedPixelBufferSize(width, height, pixelBytes, what);
}

void CheckRaster(const void* pixels, int step, IppiSize size, int channels, int sampleBytes, const char* what)
{
    const int pixelBytes = channels * sampleBytes;
    if (pixels == nullptr) Fail(kCodecBadArgument, Format("%s: no pixels", what));
    if (size.width <= 0 || size.height <= 0) {
        Fail(kCodecBadArgument, Format("%s: invalid size %d x %d", what, size.width, size.height));
    }
    PixelBytes(size.width, size.height, pixelBytes, what);
    if (step <= 0 || static_cast<int64_t>(step) < static_cast<int64_t>(size.width) * pixelBytes) {
        Fail(kCodecBadArgument, Format("%s: row step %d is too small for %d pixels of %d bytes", what, step,
                                       size.width, pixelBytes));
    }
    if (sampleBytes > 1 && (step % sampleBytes != 0 || reinterpret_cast<uintptr_t>(pixels) % sampleBytes != 0)) {
        Fail(kCodecBadArgument, Format("%s: 16-bit samples need an even address and row step (step %d)", what, step));
    }
}

void LogWarning(const std::string& text) noexcept
{
    if (t_caller != nullptr && t_caller->Log != nullptr) t_caller->Log(text.c_str());
}

int OutputBlock(const void* bytes, size_t size, HGLOBAL* block, int* byteCount)
{
    if (size > static_cast<size_t>(INT32_MAX)) Fail(kCodecTooLarge, "the coded image exceeds 2 GiB");
    const TImgLibGlobalMemory* host = t_caller != nullptr ? &t_caller->Memory : nullptr;
    auto alloc = host != nullptr ? host->Alloc : &GlobalAlloc;
    auto lock = host != nullptr ? host->Lock : &GlobalLock;
    auto unlock = host != nullptr ? host->Unlock : &GlobalUnlock;
    HGLOBAL h = alloc(GHND, size);
    if (h == nullptr) Fail(kCodecTooLarge, Format("cannot allocate a block of %d bytes", size));
    if (size > 0) {
        void* p = lock(h);
        std::memcpy(p, bytes, size);
        unlock(h);
    }
    *block = h;
    *byteCount = static_cast<int>(size);
    return 0;
}

}  // namespace imglib

using namespace imglib;

OB_IMGLIB_API const TImgLibCaller* ImgLibSetCaller(const TImgLibCaller* caller)
{
    const TImgLibCaller* previous = t_caller;
    t_caller = caller;
    return previous;
}

void ImgLibSetCodecThreadLimit(int threads) { g_codecThreadLimit.store(std::max(threads, 0)); }

int ImgLibCodecThreadCount()
{
    const int usable = UsableProcessorCount();
    const int limit = g_codecThreadLimit.load();
    return limit > 0 ? std::min(limit, usable) : usable;
}

OB_IMGLIB_API const char* JpegGetErrorStr(int status)
{
    if (status != 0 && status == t_lastStatus && t_lastText[0] != 0) return t_lastText;
    return StatusText(status);
}

}  // namespace orbenta
