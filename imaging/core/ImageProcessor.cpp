/*
 * Runs pixel operations on an attached raster, most of them as one call into the IPP image library
 * chosen by the format number, with plain loops where an operation is written out here. Attaching
 * records the address, format, size and row step that later calls work from. A raster attached as
 * raw memory is merely borrowed; one attached as a buffer object can also be replaced, which
 * rotation and alpha removal need because they build a new raster and hand it to that same object.
 * Methods check the format first and then switch on it, and the variants taking a destination
 * image compare formats and sizes before passing raw pointers on. The JPEG variant works on the
 * encoded bytes in the buffer instead of on pixels.
 */
#include "imaging/core/ImageProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ProcessorCpu.h"
#include "imaging/codecs/JpegTransform.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ParallelRows.h"

namespace orbenta {

namespace {

// Scratch memory of the library, released on every path.
struct IppBuffer {
    void* data = nullptr;
    bool raster = false;  // from ippiMalloc (else ippMalloc)
    IppBuffer() = default;
    // Copying is disabled because two holders of one block would both free it.
    IppBuffer(const IppBuffer&) = delete;
    IppBuffer& operator=(const IppBuffer&) = delete;
    ~IppBuffer()
    {
        if (data == nullptr) return;
        // The two allocators of the library each have their own release call, so raster must be
        // set whenever data came from an ippiMalloc function.
        if (raster) ippiFree(data);
        else ippFree(data);
    }
};

// Address of row y, with step counted in bytes and not in elements of T. The product is formed in
// ptrdiff_t because it can pass the 32-bit range: row 40000 at a step of 60000 starts at byte
// 2400000000.
template <class T>
T* At(void* base, int32_t step, int32_t y)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(base) + static_cast<ptrdiff_t>(y) * step);
}

template <class T>
const T* At(const void* base, int32_t step, int32_t y)
{
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + static_cast<ptrdiff_t>(y) * step);
}

// Number of bits needed to hold v: 0 gives 0, 255 gives 8 and 256 gives 9.
int32_t BitLength(uint32_t v)
{
    return static_cast<int32_t>(std::bit_width(v));
}

// Callers use this as their null check too, so it has to come before their first direct use of the
// buffer.
TPoint DimensionsOf(IHvxMemoryIpp* buffer)
{
    if (buffer == nullptr) throw Exception("Image processor: no image buffer given");
    return buffer->GetDimensions();
}

// True when the three samples of every pixel lie within tolerance of one another; the scan stops
// at the first pixel that fails. All three pairs are compared since two are not enough: with
// tolerance 5, the samples 100, 104 and 97 are each close to 100, but 104 and 97 differ by 7. A
// raster without pixels counts as gray.
template <class T>
bool GrayPixels(const void* data, int32_t step, int32_t width, int32_t height, int32_t tolerance)
{
    for (int32_t y = 0; y < height; ++y) {
        const T* row = At<T>(data, step, y);
        for (int32_t x = 0; x < width; ++x) {
            // Going through double keeps differences of unsigned samples from wrapping and those
            // of 32-bit integers from overflowing.
            const double a = row[3 * x], b = row[3 * x + 1], c = row[3 * x + 2];
            if (std::fabs(a - b) > tolerance || std::fabs(a - c) > tolerance || std::fabs(b - c) > tolerance) return false;
        }
    }
    return true;
}

// The operations written out here meet a missing partner as the library's primitives do.
void RequirePointers(std::initializer_list<const void*> pointers)
{
    for (const void* p : pointers) {
        if (p == nullptr) CheckIppStatus(ippStsNullPtrErr);
    }
}

// dst[x] = (b + g + r) div 3 of the 24-bit pixel x; the AVX2 build of the same loop runs twice
// as fast where the processor has it.
[[gnu::always_inline]] inline void GrayRowOn(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int32_t width)
{
    // The sum is an int of at most 765, so it cannot overflow a byte before the division, which
    // rounds down: 255, 254 and 254 give 763 / 3 = 254.
    for (int32_t x = 0; x < width; ++x) dst[x] = static_cast<Ipp8u>((src[3 * x] + src[3 * x + 1] + src[3 * x + 2]) / 3);
}

// Inlining the shared loop into this function is what lets it be compiled with AVX2 instructions.
// It may run only after ProcessorHasAvx2 has said yes, since a processor without them would stop
// on an illegal instruction.
__attribute__((target("avx2"))) void GrayRowAvx2(const Ipp8u* src, Ipp8u* dst, int32_t width)
{
    GrayRowOn(src, dst, width);
}

void GrayRow(const Ipp8u* src, Ipp8u* dst, int32_t width)
{
    if (ProcessorHasAvx2()) GrayRowAvx2(src, dst, width);
    else GrayRowOn(src, dst, width);
}

}  // namespace

// Builds a raster around memory taken directly from the allocator. This function writes no pixels,
// so a caller has to fill them all; it clears just the padding after each row.
IntfPtr<IHvxMemoryIpp> NewWorkRaster(int32_t format, int32_t width, int32_t height)
{
    // Empty sizes take the ordinary creation path, so that a null pointer from the allocation
    // below can be reported as lack of memory.
    if (width < 1 || height < 1) return THvxMemoryIpp::CreateAllocatedWH(format, width, height);
    IntfPtr<IHvxMemoryIpp> raster = THvxMemoryIpp::Create();
    int32_t step = 0;
    void* data = HvxIppMalloc(format, width, height, step);
    if (data == nullptr) {
        throw EOutOfMemory(Format("AllocMem: ippiMalloc out of memory (%d bytes)", int64_t(width) * height * IppBytes(format)));
    }
    raster->AttachRaw(data, format, TPoint{width, height}, step);
    const int64_t rowBytes = int64_t(width) * IppBytes(format);
    // The step may exceed the bytes a row uses. With 3 bytes per pixel, width 5 and step 32, bytes
    // 15 to 31 of each row are set to zero, so no leftover memory content remains in them.
    if (rowBytes < step) {
        for (int32_t y = 0; y < height; ++y) std::memset(At<uint8_t>(data, step, y) + rowBytes, 0, static_cast<size_t>(step - rowBytes));
    }
    return raster;
}

// Maps an angle to 0 through 359, which lets the callers switch on 90, 180 and 270 alone.
int32_t NormalizeAngle(int32_t angle)
{
    // The remainder takes the sign of the angle in C++: 450 becomes 90 at once, while -90 stays
    // -90 and is lifted to 270 by the loop.
    int32_t result = angle % 360;
    while (result < 0) result += 360;
    return result;
}

// --- attachment -------------------------------------------------------------------------------

std::unique_ptr<TImageProcessor> TImageProcessor::CreateForBuffer(IHvxMemoryIpp* buffer)
{
    auto processor = std::make_unique<TImageProcessor>();
    processor->AttachBuffer(buffer);
    return processor;
}

// The processor keeps the bare pointer and no owner, so the caller must keep the memory alive
// while the processor is used. Rotate and StripAlphaChannel refuse such an attachment.
std::unique_ptr<TImageProcessor> TImageProcessor::CreateForData(void* data, int32_t pixelFormat, TPoint size, int32_t step)
{
    auto processor = std::make_unique<TImageProcessor>();
    processor->Attach(data, pixelFormat, size, step);
    return processor;
}

// The null check precedes all assignments, so a refused call leaves the previous attachment as it
// was. Dropping buffer_ at the end marks the raster as raw memory; AttachBuffer sets it again
// afterwards.
void TImageProcessor::Attach(void* data, int32_t pixelFormat, TPoint size, int32_t step)
{
    if (data == nullptr) throw Exception("Image processor: cannot attach empty image");
    data_ = data;
    pixelFormat_ = pixelFormat;
    width_ = size.X;
    height_ = size.Y;
    step_ = step;
    buffer_.reset();
}

void TImageProcessor::AttachBuffer(IHvxMemoryIpp* buffer)
{
    if (buffer == nullptr) throw Exception("Image processor: cannot attach empty image");
    // Attach resets buffer_, which may refer to this same object, so a reference is held across
    // the call.
    IntfPtr<IHvxMemoryIpp> keep(buffer);
    Attach(buffer->GetData(), buffer->GetPixelFormat(), buffer->GetDimensions(), buffer->GetStep());
    // This must follow Attach, which would otherwise clear the reference again.
    buffer_ = keep;
}

uint8_t* TImageProcessor::PixelPtr(int32_t x, int32_t y, int32_t pixelFormat, int32_t step, void* base)
{
    return IppPixelPtr(x, y, base, pixelFormat, step);
}

uint8_t* TImageProcessor::PixelPtrAtPointIn(TPoint point, void* base, int32_t pixelFormat, int32_t step)
{
    return PixelPtr(point.X, point.Y, pixelFormat, step, base);
}

// The address belongs to the raster attached now. Fetch it again after any call that replaces the
// raster, such as Rotate or StripAlphaChannel.
uint8_t* TImageProcessor::PixelPtrAt(int32_t x, int32_t y) const
{
    return PixelPtr(x, y, pixelFormat_, step_, data_);
}

uint8_t* TImageProcessor::PixelPtrAtPoint(TPoint point) const
{
    return PixelPtrAt(point.X, point.Y);
}

// A processor with nothing attached fails here with the same message as a wrong format. Once this
// has passed, data_ is not null and the default branch of a following switch stands for the last
// format in the list.
void TImageProcessor::RequireFormat(std::initializer_list<int32_t> formats, const char* message) const
{
    if (data_ == nullptr || std::find(formats.begin(), formats.end(), pixelFormat_) == formats.end()) throw Exception(message);
}

// A rectangle of the operation must lie within the attached raster.
void TImageProcessor::RequireRect(const IppiRect& rect, const char* operation) const
{
    // The sums are made in 64 bits, because a large x plus a large width could wrap in 32 bits and
    // appear to fit. An empty rectangle is accepted, even one that starts exactly at the right or
    // bottom edge.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 || int64_t(rect.x) + rect.width > width_ ||
        int64_t(rect.y) + rect.height > height_) {
        throw Exception(Format("%s: rectangle (%d, %d, %d, %d) lies outside the image", operation, rect.x, rect.y, rect.width,
                               rect.height));
    }
}

// The attached buffer takes over the pixels of `fresh`, which forgets them.
void TImageProcessor::TakeOver(IntfPtr<IHvxMemoryIpp>& fresh)
{
    // Needs an attached buffer object, which both callers check beforehand. The object itself
    // stays the same and merely receives new pixels, so others holding it see the new raster.
    IntfPtr<IHvxMemoryIpp> buffer = buffer_;
    buffer->AttachFrom(fresh.get());
    // Without this, fresh would still refer to the pixels that the attached buffer has just taken
    // when it is released on the next line.
    fresh->Detach();
    fresh.reset();
    // The stored address, size, format and step still describe the old raster until the buffer is
    // attached anew.
    AttachBuffer(buffer.get());
}

// --- copies and geometry ----------------------------------------------------------------------

void TImageProcessor::CopyTo(void* dest, int32_t destStep)
{
    RequireFormat({1, 2, 4, 10}, "CopyTo: format not supported");
    const IppiSize size{width_, height_};
    // The format number fixes both sample type and channel count: 1 is one 8-bit channel, 2 is
    // three 8-bit channels, 4 is one 16-bit channel and 10 is one 32-bit float channel. The same
    // mapping holds for the switches in the other methods. The destination must have room for
    // height_ rows of destStep bytes.
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiCopy_8u_C1R(static_cast<Ipp8u*>(data_), step_, static_cast<Ipp8u*>(dest), destStep, size)); break;
    case 2: CheckIppStatus(ippiCopy_8u_C3R(static_cast<Ipp8u*>(data_), step_, static_cast<Ipp8u*>(dest), destStep, size)); break;
    case 4: CheckIppStatus(ippiCopy_16u_C1R(static_cast<Ipp16u*>(data_), step_, static_cast<Ipp16u*>(dest), destStep, size)); break;
    default: CheckIppStatus(ippiCopy_32f_C1R(static_cast<Ipp32f*>(data_), step_, static_cast<Ipp32f*>(dest), destStep, size)); break;
    }
}

void TImageProcessor::CopyToImage(IHvxMemoryIpp* dest)
{
    const TPoint size = DimensionsOf(dest);
    if (dest->GetPixelFormat() != pixelFormat_ || size.X != width_ || size.Y != height_) {
        throw Exception("CopyTo: images must have same formats");
    }
    CopyTo(dest->GetData(), dest->GetStep());
}

namespace {

// This helper and the next three treat any format other than 1, 2 and 4 as 32-bit float, so a
// caller must have restricted the format with RequireFormat first.
void MirrorInPlace(int32_t format, void* data, int32_t step, IppiSize size, IppiAxis axis)
{
    switch (format) {
    case 1: CheckIppStatus(ippiMirror_8u_C1IR(static_cast<Ipp8u*>(data), step, size, axis)); break;
    case 2: CheckIppStatus(ippiMirror_8u_C3IR(static_cast<Ipp8u*>(data), step, size, axis)); break;
    case 4: CheckIppStatus(ippiMirror_16u_C1IR(static_cast<Ipp16u*>(data), step, size, axis)); break;
    default: CheckIppStatus(ippiMirror_32f_C1IR(static_cast<Ipp32f*>(data), step, size, axis)); break;
    }
}

void MirrorInto(int32_t format, const void* src, int32_t srcStep, void* dst, int32_t dstStep, IppiSize size, IppiAxis axis)
{
    switch (format) {
    case 1: CheckIppStatus(ippiMirror_8u_C1R(static_cast<const Ipp8u*>(src), srcStep, static_cast<Ipp8u*>(dst), dstStep, size, axis)); break;
    case 2: CheckIppStatus(ippiMirror_8u_C3R(static_cast<const Ipp8u*>(src), srcStep, static_cast<Ipp8u*>(dst), dstStep, size, axis)); break;
    case 4: CheckIppStatus(ippiMirror_16u_C1R(static_cast<const Ipp16u*>(src), srcStep, static_cast<Ipp16u*>(dst), dstStep, size, axis)); break;
    default: CheckIppStatus(ippiMirror_32f_C1R(static_cast<const Ipp32f*>(src), srcStep, static_cast<Ipp32f*>(dst), dstStep, size, axis)); break;
    }
}

// size is that of the source; the destination receives size.height columns and size.width rows,
// and its step must suit that shape.
void TransposeInto(int32_t format, const void* src, int32_t srcStep, void* dst, int32_t dstStep, IppiSize size)
{
    switch (format) {
    case 1: CheckIppStatus(ippiTranspose_8u_C1R(static_cast<const Ipp8u*>(src), srcStep, static_cast<Ipp8u*>(dst), dstStep, size)); break;
    case 2: CheckIppStatus(ippiTranspose_8u_C3R(static_cast<const Ipp8u*>(src), srcStep, static_cast<Ipp8u*>(dst), dstStep, size)); break;
    case 4: CheckIppStatus(ippiTranspose_16u_C1R(static_cast<const Ipp16u*>(src), srcStep, static_cast<Ipp16u*>(dst), dstStep, size)); break;
    default: CheckIppStatus(ippiTranspose_32f_C1R(static_cast<const Ipp32f*>(src), srcStep, static_cast<Ipp32f*>(dst), dstStep, size)); break;
    }
}

// The library chooses the step and returns it through the reference. The block has to be released
// with ippiFree, so an IppBuffer holding it needs raster set.
void* RasterMalloc(int32_t format, int32_t width, int32_t height, int32_t& step)
{
    switch (format) {
    case 1: return ippiMalloc_8u_C1(width, height, &step);
    case 2: return ippiMalloc_8u_C3(width, height, &step);
    case 4: return ippiMalloc_16u_C1(width, height, &step);
    default: return ippiMalloc_32f_C1(width, height, &step);
    }
}

}  // namespace

void TImageProcessor::MirrorX()
{
    RequireFormat({1, 2, 4, 10}, "MirrorX: format not supported");
    // A single column is its own mirror image, and an empty raster has nothing to swap.
    if (width_ < 2) return;
    // Mirroring about the vertical axis swaps left and right: a row 1, 2, 3 becomes 3, 2, 1.
    // MirrorY uses the horizontal axis and swaps top and bottom.
    MirrorInPlace(pixelFormat_, data_, step_, IppiSize{width_, height_}, ippAxsVertical);
}

void TImageProcessor::MirrorY()
{
    RequireFormat({1, 2, 4, 10}, "MirrorY: format not supported");
    if (height_ < 2) return;
    MirrorInPlace(pixelFormat_, data_, step_, IppiSize{width_, height_}, ippAxsHorizontal);
}

void TImageProcessor::MirrorYTo(void* dest, int32_t destStep)
{
    RequireFormat({1, 2, 4, 10}, "MirrorYTo: format not supported");
    if (height_ == 0) return;
    // One row equals its own mirror image, but unlike the in-place version this one must still
    // deliver it to the destination.
    if (height_ == 1) {
        CopyTo(dest, destStep);
        return;
    }
    MirrorInto(pixelFormat_, data_, step_, dest, destStep, IppiSize{width_, height_}, ippAxsHorizontal);
}

void TImageProcessor::MirrorXTo(void* dest, int32_t destStep)
{
    RequireFormat({1, 2, 4, 10}, "MirrorXTo: format not supported");
    if (width_ == 0) return;
    if (width_ == 1) {
        CopyTo(dest, destStep);
        return;
    }
    MirrorInto(pixelFormat_, data_, step_, dest, destStep, IppiSize{width_, height_}, ippAxsVertical);
}

void TImageProcessor::RotateToImage(int32_t angle, IHvxMemoryIpp* dest)
{
    const int32_t normalized = NormalizeAngle(angle);
    // Zero is refused here although RotateTo accepts it as a plain copy. The angle, destination
    // and format are checked before the allocation, so a refused call leaves dest alone.
    if (normalized != 90 && normalized != 180 && normalized != 270) throw Exception(Format("Rotate: Invalid rotation %d", normalized));
    if (dest == nullptr) throw Exception("Image processor: no image buffer given");
    RequireFormat({1, 2, 4, 10}, "Rotate: format not supported");
    // A half turn keeps the shape, while a quarter turn swaps the sides: 640 x 480 becomes 480 x
    // 640.
    if (normalized == 180) dest->AllocateWH(pixelFormat_, width_, height_);
    else dest->AllocateWH(pixelFormat_, height_, width_);
    RotateTo(normalized, dest->GetData(), dest->GetStep());
}

void TImageProcessor::MirrorYToImage(IHvxMemoryIpp* dest)
{
    const TPoint size = DimensionsOf(dest);
    if (dest->GetPixelFormat() != pixelFormat_ || size.X != width_ || size.Y != height_) {
        throw Exception("MirrorYTo: images must have same formats");
    }
    MirrorYTo(dest->GetData(), dest->GetStep());
}

// Turns clockwise, taking row 0 as the top, and leaves the source unchanged. The destination must
// be separate memory, with width and height swapped for 90 and 270 degrees.
void TImageProcessor::RotateTo(int32_t angle, void* dest, int32_t destStep)
{
    RequireFormat({1, 2, 4, 10}, "Rotate: format not supported");
    const int32_t normalized = NormalizeAngle(angle);
    const IppiSize size{width_, height_};
    switch (normalized) {
    case 0: CopyTo(dest, destStep); return;
    case 180: MirrorInto(pixelFormat_, data_, step_, dest, destStep, size, ippAxsBoth); return;
    case 270:
        // The rows 1 2 3 and 4 5 6 transpose to 1 4, 2 5, 3 6, and swapping top and bottom then
        // gives 3 6, 2 5, 1 4.
        TransposeInto(pixelFormat_, data_, step_, dest, destStep, size);
        // The destination already has the transposed shape, so its width is height_ and its height
        // is width_.
        MirrorInPlace(pixelFormat_, dest, destStep, IppiSize{height_, width_}, ippAxsHorizontal);
        return;
    // Here the top-bottom swap comes first: 1 2 3 and 4 5 6 become 4 5 6 and 1 2 3, which
    // transpose to 4 1, 5 2, 6 3. The swapped rows go to scratch memory because the source must
    // not change.
    case 90: {
        IppBuffer scratch;
        scratch.raster = true;
        int32_t scratchStep = 0;
        scratch.data = RasterMalloc(pixelFormat_, width_, height_, scratchStep);
        if (scratch.data == nullptr) throw EOutOfMemory(Format("Rotate: ippiMalloc out of memory (%d x %d)", width_, height_));
        MirrorInto(pixelFormat_, data_, step_, scratch.data, scratchStep, size, ippAxsHorizontal);
        TransposeInto(pixelFormat_, scratch.data, scratchStep, dest, destStep, size);
        return;
    }
    default: throw Exception(Format("Rotate: Invalid rotation %d", normalized));
    }
}

void TImageProcessor::Rotate(int32_t angle)
{
    RequireFormat({1, 2, 4, 10}, "Rotate: format not supported");
    const int32_t normalized = NormalizeAngle(angle);
    // Raw memory cannot be exchanged for a raster of another shape. The refusal covers every
    // angle, including 0 and 180.
    if (!buffer_) {
        throw Exception(Format("Error in TImageProcessor.Rotate: cannot rotate %d degrees without reallocating image memory",
                               normalized));
    }
    if (normalized % 90 != 0) throw Exception(Format("Rotate: Invalid rotation %d", normalized));
    const bool quarter = normalized == 90 || normalized == 270;
    IntfPtr<IHvxMemoryIpp> fresh =
        THvxMemoryIpp::CreateAllocatedWH(pixelFormat_, quarter ? height_ : width_, quarter ? width_ : height_);
    // The turn is written to a separate buffer and taken over only when complete, so an exception
    // up to here leaves the attached image as it was.
    RotateTo(normalized, fresh->GetData(), fresh->GetStep());
    TakeOver(fresh);
    // Raised after the takeover, so a handler that looks at the processor finds the turned image.
    // The angle it gets is 0, 90, 180 or 270; a call with 0 raises the event as well.
    if (OnRotate) OnRotate(this, normalized);
}

// Copies the pixels whose mask byte is not zero and leaves the others in the destination as they
// are. Only the source rectangle is checked here; a caller with raw pointers must itself see that
// the destination and the mask are large enough.
void TImageProcessor::CopyMaskedTo(void* dest, const void* mask, int32_t destStep, int32_t maskStep, IppiRect source,
                                   TPoint destPoint)
{
    RequireFormat({1, 2, 4}, "CopyMaskedTo: format not supported");
    RequireRect(source, "CopyMaskedTo");
    const IppiSize size{source.width, source.height};
    if (size.width == 0 || size.height == 0) return;
    const uint8_t* from = PixelPtrAt(source.x, source.y);
    uint8_t* to = PixelPtr(destPoint.X, destPoint.Y, pixelFormat_, destStep, dest);
    // The mask is read from its own first pixel, not from the source offset: mask pixel (0, 0)
    // governs source pixel (source.x, source.y). It has 8-bit samples even for a 16-bit image.
    const auto* m = static_cast<const Ipp8u*>(mask);
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiCopy_8u_C1MR(from, step_, to, destStep, size, m, maskStep)); break;
    case 2: CheckIppStatus(ippiCopy_8u_C3MR(from, step_, to, destStep, size, m, maskStep)); break;
    default:
        CheckIppStatus(ippiCopy_16u_C1MR(reinterpret_cast<const Ipp16u*>(from), step_, reinterpret_cast<Ipp16u*>(to), destStep,
                                         size, m, maskStep));
        break;
    }
}

void TImageProcessor::CopyMaskedToImage(IHvxMemoryIpp* dest, IHvxMemoryIpp* mask, TPoint destPoint, IppiRect source)
{
    const TPoint destSize = DimensionsOf(dest);
    const TPoint maskSize = DimensionsOf(mask);
    // The rectangle must also fit the destination at destPoint: nothing is written outside it.
    const bool fits = destPoint.X >= 0 && destPoint.Y >= 0 && int64_t(destPoint.X) + source.width <= destSize.X &&
                      int64_t(destPoint.Y) + source.height <= destSize.Y;
    // The mask has to cover the rectangle, not the whole image. For the destination, a point at X
    // = 90 in an image 100 wide admits a rectangle 10 wide, and 11 throws. Whether the rectangle
    // lies inside the source is checked in CopyMaskedTo.
    if (dest->GetPixelFormat() != pixelFormat_ || mask->GetPixelFormat() != 1 || maskSize.X < source.width ||
        maskSize.Y < source.height || !fits) {
        throw Exception("CopyMaskedTo: images must have same formats");
    }
    CopyMaskedTo(dest->GetData(), mask->GetData(), dest->GetStep(), mask->GetStep(), source, destPoint);
}

void TImageProcessor::StripAlphaChannel()
{
    if (data_ == nullptr || pixelFormat_ != 3) throw Exception("StripAlphaChannel: not 4 channel image");
    if (!buffer_) throw Exception("Error in TImageProcessor.StripAlphaChannel: cannot strip the alpha channel without reallocating image memory");
    IntfPtr<IHvxMemoryIpp> fresh = THvxMemoryIpp::CreateAllocatedWH(2, width_, height_);
    // Copies the first three samples of each 4-channel pixel in their order and drops the fourth,
    // giving format 2.
    CheckIppStatus(ippiCopy_8u_AC4C3R(static_cast<Ipp8u*>(data_), step_, static_cast<Ipp8u*>(fresh->GetData()), fresh->GetStep(),
                                      IppiSize{width_, height_}));
    TakeOver(fresh);
}

// --- point operations -------------------------------------------------------------------------

void TImageProcessor::Invert()
{
    RequireFormat({1, 2, 4}, "Invert: format not supported");
    // Flipping all bits equals subtracting from the largest sample value, so 200 becomes 55, and a
    // second call restores the image. A 16-bit image is inverted over its full range even if it
    // uses fewer bits: 100 becomes 65435.
    const IppiSize size{width_, height_};
    const Ipp8u white[3] = {255, 255, 255};
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiXorC_8u_C1IR(255, static_cast<Ipp8u*>(data_), step_, size)); break;
    case 2: CheckIppStatus(ippiXorC_8u_C3IR(white, static_cast<Ipp8u*>(data_), step_, size)); break;
    default: CheckIppStatus(ippiXorC_16u_C1IR(65535, static_cast<Ipp16u*>(data_), step_, size)); break;
    }
}

void TImageProcessor::FillColor(uint32_t value)
{
    RequireFormat({1, 2, 4}, "FillColor: format not supported");
    const IppiSize size{width_, height_};
    // 8-bit formats take the low byte, and the three-channel format repeats it in each channel, so
    // the fill is always a gray there. The value 0x1234 fills 8-bit samples with 0x34 and 16-bit
    // samples with 0x1234.
    const auto byte = static_cast<Ipp8u>(value);
    const Ipp8u triple[3] = {byte, byte, byte};
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiSet_8u_C1R(byte, static_cast<Ipp8u*>(data_), step_, size)); break;
    case 2: CheckIppStatus(ippiSet_8u_C3R(triple, static_cast<Ipp8u*>(data_), step_, size)); break;
    default: CheckIppStatus(ippiSet_16u_C1R(static_cast<Ipp16u>(value), static_cast<Ipp16u*>(data_), step_, size)); break;
    }
}

void TImageProcessor::ReducePrec(int32_t n)
{
    RequireFormat({1, 2, 4}, "ReducePrec: format not supported");
    const IppiSize size{width_, height_};
    // A negative count is treated as 0 and leaves the samples as they are. A shift by 3 turns 200
    // into 25.
    const auto shift = static_cast<Ipp32u>(std::max(n, 0));
    const Ipp32u shifts[3] = {shift, shift, shift};
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiRShiftC_8u_C1IR(shift, static_cast<Ipp8u*>(data_), step_, size)); break;
    case 2: CheckIppStatus(ippiRShiftC_8u_C3IR(shifts, static_cast<Ipp8u*>(data_), step_, size)); break;
    default: CheckIppStatus(ippiRShiftC_16u_C1IR(shift, static_cast<Ipp16u*>(data_), step_, size)); break;
    }
}

void TImageProcessor::ExpandPrec(int32_t n)
{
    RequireFormat({1, 2, 4}, "ExpandPrec: format not supported");
    const IppiSize size{width_, height_};
    // As in ReducePrec, a negative count means no shift. Bits pushed past the top of a sample are
    // lost, so the samples need n unused high bits to keep their value.
    const auto shift = static_cast<Ipp32u>(std::max(n, 0));
    const Ipp32u shifts[3] = {shift, shift, shift};
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiLShiftC_8u_C1IR(shift, static_cast<Ipp8u*>(data_), step_, size)); break;
    case 2: CheckIppStatus(ippiLShiftC_8u_C3IR(shifts, static_cast<Ipp8u*>(data_), step_, size)); break;
    default: CheckIppStatus(ippiLShiftC_16u_C1IR(shift, static_cast<Ipp16u*>(data_), step_, size)); break;
    }
}

// The shift follows the format's sample width (8 or 16 bits): a 16-bit image asked for 7 bits
// or fewer is shifted as 16-bit samples, never as pairs of bytes.
void TImageProcessor::ReduceToBits(int32_t n)
{
    RequireFormat({1, 2, 4}, "ReducePrec: format not supported");
    const int32_t bits = IppPrecision(pixelFormat_);
    // An image that already fits in n bits by its format needs no shift. For 16-bit samples and n
    // = 12 the shift is 4, taking 65535 to 4095.
    if (n >= bits || n < 0) return;
    ReducePrec(bits - n);
}

void TImageProcessor::ExpandFromBits(int32_t n)
{
    RequireFormat({1, 2, 4}, "ExpandPrec: format not supported");
    const int32_t bits = IppPrecision(pixelFormat_);
    // Moves n used bits to the top of the sample: for 16 bits and n = 12, 4095 becomes 65520. Low
    // bits dropped by an earlier ReduceToBits come back as zeros.
    if (n >= bits || n < 0) return;
    ExpandPrec(bits - n);
}

void TImageProcessor::Threshold8uITo(void* dest, int32_t destStep, int32_t level)
{
    RequireFormat({1, 4}, "Threshold8uITo: format not supported");
    RequirePointers({dest});
    for (int32_t y = 0; y < height_; ++y) {
        Ipp8u* d = At<Ipp8u>(dest, destStep, y);
        if (pixelFormat_ == 1) {
            const Ipp8u* s = At<Ipp8u>(data_, step_, y);
            // A sample equal to level becomes 255. The comparison is made in int, so a level of 0
            // turns everything to 255 and a level above the sample range turns everything to 0.
            for (int32_t x = 0; x < width_; ++x) d[x] = s[x] < level ? 0 : 255;
        } else {
            const Ipp16u* s = At<Ipp16u>(data_, step_, y);
            for (int32_t x = 0; x < width_; ++x) d[x] = s[x] < level ? 0 : 255;
        }
    }
}

void TImageProcessor::Threshold8uIToImage(IHvxMemoryIpp* dest, int32_t level)
{
    const TPoint size = DimensionsOf(dest);
    // The destination may be larger than the source; its pixels beyond the source area are not
    // written.
    if (dest->GetPixelFormat() != 1 || size.X < width_ || size.Y < height_) throw Exception("Threshold8uITo: dest image must be 8u");
    Threshold8uITo(dest->GetData(), dest->GetStep(), level);
}

void TImageProcessor::AlphaBlendTo(void* dest, const void* mask, int32_t width, int32_t height, int32_t destStep, int32_t maskStep)
{
    RequireFormat({1, 4}, "AlphaBlendTo: format not supported");
    RequirePointers({dest, mask});
    // Only where the source has pixels.
    width = std::min(width, width_);
    height = std::min(height, height_);
    for (int32_t y = 0; y < height; ++y) {
        const Ipp8u* m = At<Ipp8u>(mask, maskStep, y);
        if (pixelFormat_ == 1) {
            const Ipp8u* s = At<Ipp8u>(data_, step_, y);
            Ipp8u* d = At<Ipp8u>(dest, destStep, y);
            for (int32_t x = 0; x < width; ++x) {
                // The mask byte weights the source and 255 minus it weights the destination. With
                // mask 128, destination 100 and source 200 this is (127 * 100 + 128 * 200) >> 8 =
                // 149.
                d[x] = static_cast<Ipp8u>(std::min<uint32_t>(((255u - m[x]) * d[x] + uint32_t(m[x]) * s[x]) >> 8, 255));
            }
        } else {
            const Ipp16u* s = At<Ipp16u>(data_, step_, y);
            Ipp16u* d = At<Ipp16u>(dest, destStep, y);
            for (int32_t x = 0; x < width; ++x) {
                // The products stay within 32 bits, since 255 * 65535 is the largest weighted sum.
                d[x] = static_cast<Ipp16u>(std::min<uint32_t>(((255u - m[x]) * d[x] + uint32_t(m[x]) * s[x]) >> 8, 65535));
            }
        }
    }
}

void TImageProcessor::AlphaBlendToImage(IHvxMemoryIpp* dest, IHvxMemoryIpp* mask)
{
    const TPoint size = DimensionsOf(dest);
    const TPoint maskSize = DimensionsOf(mask);
    // The mask need only cover the area that both images share: a destination 100 wide and a
    // source 80 wide call for a mask at least 80 wide.
    if (dest->GetPixelFormat() != pixelFormat_ || mask->GetPixelFormat() != 1 || maskSize.X < std::min(size.X, width_) ||
        maskSize.Y < std::min(size.Y, height_)) {
        throw Exception("AlphaBlendTo: format not supported");
    }
    AlphaBlendTo(dest->GetData(), mask->GetData(), size.X, size.Y, dest->GetStep(), mask->GetStep());
}

// --- conversions ------------------------------------------------------------------------------

void TImageProcessor::Downscale(IHvxMemoryIpp* dest, int32_t n)
{
    RequireFormat({1, 2, 4}, "Downscale: format not supported");
    const TPoint size = DimensionsOf(dest);
    // Width and height stay the same; it is the sample depth that is brought to 8 bits. Format 4
    // therefore needs a destination of format 1, while formats 1 and 2 keep their own.
    const int32_t wanted = pixelFormat_ == 2 ? 2 : 1;
    if (dest->GetPixelFormat() != wanted || size.X != width_ || size.Y != height_) throw Exception("Downscale: format not supported");
    const IppiSize roi{width_, height_};
    // n is the number of bits in use, and the shift moves them to the top of the byte: with n = 6
    // the shift is 2 and 63 becomes 252. The 16-bit case hands n itself on, as its shift is
    // counted from 16.
    const auto shift = static_cast<Ipp32u>(std::clamp(8 - n, 0, 8));
    const Ipp32u shifts[3] = {shift, shift, shift};
    auto* to = static_cast<Ipp8u*>(dest->GetData());
    switch (pixelFormat_) {
    case 1: CheckIppStatus(ippiLShiftC_8u_C1R(static_cast<Ipp8u*>(data_), step_, shift, to, dest->GetStep(), roi)); break;
    case 2: CheckIppStatus(ippiLShiftC_8u_C3R(static_cast<Ipp8u*>(data_), step_, shifts, to, dest->GetStep(), roi)); break;
    default: Convert16uTo8uShift(static_cast<Ipp16u*>(data_), step_, roi, dest->GetStep(), to, n); break;
    }
}

void TImageProcessor::Convert16uTo8uShift(const Ipp16u* source, int32_t sourceStep, IppiSize size, int32_t destStep, Ipp8u* dest,
                                          int32_t n)
{
    if (size.width <= 0 || size.height <= 0) return;
    // Lifts the n used bits to the top of the 16-bit sample before it is reduced to 256 levels.
    // With n = 12 the shift is 4 and 4095 becomes 65520; without it, a 12-bit image would come out
    // nearly black.
    const auto shift = static_cast<Ipp32u>(std::clamp(16 - n, 0, 16));
    if (shift == 0) {
        // All 16 bits used: the levels as they are, without a shifted copy.
        ForEachRowBand(size.height, int64_t{2} * size.width, [=](int32_t first, int32_t end) {
            // Source and destination are both addressed from the band's first row, so the bands
            // write separate rows.
            CheckIppStatus(ippiReduceBits_16u8u_C1R(At<Ipp16u>(source, sourceStep, first), sourceStep, At<Ipp8u>(dest, destStep, first),
                                                    destStep, IppiSize{size.width, end - first}, 0, ippDitherNone, 256));
        });
        return;
    }
    // Row by row through a shifted copy of the row, in row bands (each with its own row).
    ForEachRowBand(size.height, int64_t{3} * size.width, [=](int32_t first, int32_t end) {
        IppBuffer row;
        // The row is allocated inside the band, so bands do not overwrite each other's shifted
        // samples, and it is released when the band ends, also by an exception.
        row.data = ippMalloc(size.width * 2);
        if (row.data == nullptr) throw EOutOfMemory(Format("Convert16uTo8uShift: ippMalloc out of memory (%d bytes)", size.width * 2));
        const IppiSize line{size.width, 1};
        for (int32_t y = first; y < end; ++y) {
            CheckIppStatus(ippiLShiftC_16u_C1R(At<Ipp16u>(source, sourceStep, y), sourceStep, shift, static_cast<Ipp16u*>(row.data),
                                               size.width * 2, line));
            CheckIppStatus(ippiReduceBits_16u8u_C1R(static_cast<Ipp16u*>(row.data), size.width * 2, At<Ipp8u>(dest, destStep, y),
                                                    destStep, line, 0, ippDitherNone, 256));
        }
    });
}

// The brightest sample decides the scaling: a maximum of 1000 needs 10 bits, so the shift is 6 and
// 1000 becomes 64000 before the reduction. Two images with different maxima can thus be scaled
// differently.
void TImageProcessor::Convert16uTo8uAuto(const Ipp16u* source, int32_t sourceStep, IppiSize size, int32_t destStep, Ipp8u* dest)
{
    Ipp16u max = 0;
    CheckIppStatus(ippiMax_16u_C1R(source, sourceStep, size, &max));
    Convert16uTo8uShift(source, sourceStep, size, destStep, dest, BitLength(max));
}

// Answers with the bits needed for the brightest sample present, not with the width of the format:
// a 16-bit image whose maximum is 1023 gives 10, and an all-black one gives 0. For three channels
// the largest of the three maxima counts.
int32_t TImageProcessor::DetectPrecision()
{
    RequireFormat({1, 2, 4}, "DetectPrecision: format not supported");
    const IppiSize size{width_, height_};
    switch (pixelFormat_) {
    case 1: {
        Ipp8u max = 0;
        CheckIppStatus(ippiMax_8u_C1R(static_cast<Ipp8u*>(data_), step_, size, &max));
        return BitLength(max);
    }
    case 2: {
        Ipp8u max[3] = {};
        CheckIppStatus(ippiMax_8u_C3R(static_cast<Ipp8u*>(data_), step_, size, max));
        return BitLength(std::max({max[0], max[1], max[2]}));
    }
    default: {
        Ipp16u max = 0;
        CheckIppStatus(ippiMax_16u_C1R(static_cast<Ipp16u*>(data_), step_, size, &max));
        return BitLength(max);
    }
    }
}

bool TImageProcessor::IsGrayColor(int32_t tolerance)
{
    // Answers false instead of throwing when nothing is attached or the format does not have three
    // channels, so a single-channel image is not reported as gray. The range test comes before the
    // format number is used to look up its channel count.
    if (data_ == nullptr || pixelFormat_ < 1 || pixelFormat_ > IppFormatLast || IppNumChannels(pixelFormat_) != 3) return false;
    switch (pixelFormat_) {
    case IppFormat8uC3: return GrayPixels<Ipp8u>(data_, step_, width_, height_, tolerance);
    case IppFormat16uC3: return GrayPixels<Ipp16u>(data_, step_, width_, height_, tolerance);
    case IppFormat16sC3: return GrayPixels<Ipp16s>(data_, step_, width_, height_, tolerance);
    case IppFormat32sC3: return GrayPixels<Ipp32s>(data_, step_, width_, height_, tolerance);
    case IppFormat32fC3: return GrayPixels<Ipp32f>(data_, step_, width_, height_, tolerance);
    default: return false;  // the complex formats
    }
}

void TImageProcessor::RgbToGrayTo(IHvxMemoryIpp* dest)
{
    RequireFormat({2}, "RgbToGrayTo: format not supported");
    if (dest == nullptr) throw Exception("Image processor: no image buffer given");
    dest->AllocateWH(1, width_, height_);
    // Address and step are read after the allocation, which determines them, and before the bands
    // start, so that the bands share fixed values.
    void* const gray = dest->GetData();
    const int32_t grayStep = dest->GetStep();
    ForEachRowBandShared(height_, int64_t{4} * width_, [this, gray, grayStep](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) GrayRow(At<Ipp8u>(data_, step_, y), At<Ipp8u>(gray, grayStep, y), width_);
    });
}

bool TImageProcessor::ColorToGrayTo(int32_t tolerance, IHvxMemoryIpp* dest)
{
    const bool gray = IsGrayColor(tolerance);
    // dest is allocated and written only when the image passes the test; on false it is left as it
    // was.
    if (gray) RgbToGrayTo(dest);
    return gray;
}

void TImageProcessor::CopyFromCmyk(const void* source, int32_t sourceStep, int32_t colourSpace, TPoint sourceSize)
{
    // Any other colour space is ignored silently, before the format and the source pointer are
    // checked.
    if (colourSpace != 5) return;
    RequireFormat({2}, "CopyFromCmyk: format not supported");
    RequirePointers({source});
    // Just the area common to source and target is converted; target pixels beyond it keep their
    // values.
    const int32_t width = std::min(sourceSize.X, width_);
    const int32_t height = std::min(sourceSize.Y, height_);
    // Inverts an ink sample, scales it by the share of light the black sample leaves, and rounds
    // to the nearest integer.
    auto channel = [](uint8_t b, double k) { return static_cast<Ipp8u>(std::nearbyint((1 - b / 255.0) * 255 * k)); };
    for (int32_t y = 0; y < height; ++y) {
        const Ipp8u* s = At<Ipp8u>(source, sourceStep, y);
        Ipp8u* d = At<Ipp8u>(data_, step_, y);
        for (int32_t x = 0; x < width; ++x) {
            // For the source bytes 51, 0, 255, 51, k is 0.8 and the results are 163, 204 and 0.
            // They are stored in reverse, because the target pixel begins with blue: byte 0 of the
            // source ends up at offset 2.
            const double k = 1 - s[4 * x + 3] / 255.0;
            d[3 * x + 2] = channel(s[4 * x], k);
            d[3 * x + 1] = channel(s[4 * x + 1], k);
            d[3 * x] = channel(s[4 * x + 2], k);
        }
    }
}

// --- resampling and histogram -----------------------------------------------------------------

void TImageProcessor::ResampleTo(int32_t x, int32_t y, int32_t sourceWidth, int32_t sourceHeight, int32_t interpolation, void* dest,
                                 int32_t destStep, int32_t destWidth, int32_t destHeight)
{
    // An empty source has nothing to scale, and it would make the factors below divide by zero.
    if (sourceWidth == 0 || sourceHeight == 0) return;
    RequireFormat({1, 2, 4}, "ResampleTo: format not supported");
    RequireRect(IppiRect{x, y, sourceWidth, sourceHeight}, "ResampleTo");
    // The rectangles start at 0 because the source pointer already points at (x, y); putting the
    // offset here too would apply it twice.
    const IppiRect srcRect = MakeIppiRect(0, 0, sourceWidth, sourceHeight);
    const IppiRect dstRect = MakeIppiRect(0, 0, destWidth, destHeight);
    const double xFactor = static_cast<double>(destWidth) / sourceWidth;
    const double yFactor = static_cast<double>(destHeight) / sourceHeight;
    // Super-sampling only reduces.
    if (interpolation == IPPI_INTER_SUPER && (destWidth >= sourceWidth || destHeight >= sourceHeight)) interpolation = IPPI_INTER_CUBIC;
    const int32_t channels = IppNumChannels(pixelFormat_);
    int32_t bufferSize = 0;
    // The work buffer size depends on the interpolation, so it is asked for only after
    // super-sampling may have been changed to cubic. That change happens if either side is not
    // reduced: 400 x 300 to 100 x 300 is resampled as cubic.
    CheckIppStatus(ippiResizeGetBufSize(srcRect, dstRect, channels, interpolation, &bufferSize));
    IppBuffer work;
    work.data = ippMalloc(bufferSize);
    const IppiSize srcSize{sourceWidth, sourceHeight};
    const uint8_t* from = PixelPtrAt(x, y);
    auto* buffer = static_cast<Ipp8u*>(work.data);
    switch (pixelFormat_) {
    case 1:
        CheckIppStatus(ippiResizeSqrPixel_8u_C1R(from, srcSize, step_, srcRect, static_cast<Ipp8u*>(dest), destStep, dstRect,
                                                 xFactor, yFactor, 0, 0, interpolation, buffer));
        break;
    case 2:
        CheckIppStatus(ippiResizeSqrPixel_8u_C3R(from, srcSize, step_, srcRect, static_cast<Ipp8u*>(dest), destStep, dstRect,
                                                 xFactor, yFactor, 0, 0, interpolation, buffer));
        break;
    default:
        CheckIppStatus(ippiResizeSqrPixel_16u_C1R(reinterpret_cast<const Ipp16u*>(from), srcSize, step_, srcRect,
                                                  static_cast<Ipp16u*>(dest), destStep, dstRect, xFactor, yFactor, 0, 0,
                                                  interpolation, buffer));
        break;
    }
}

void TImageProcessor::ResampleWholeTo(int32_t interpolation, void* dest, int32_t destStep, int32_t destWidth, int32_t destHeight)
{
    ResampleTo(0, 0, width_, height_, interpolation, dest, destStep, destWidth, destHeight);
}

// The size of dest sets the scale, separately for width and height, so the proportions are kept
// only if dest has them.
void TImageProcessor::ResampleToImage(IHvxMemoryIpp* dest, int32_t interpolation)
{
    const TPoint size = DimensionsOf(dest);
    if (dest->GetPixelFormat() != pixelFormat_) throw Exception("ResampleTo: format not supported");
    ResampleWholeTo(interpolation, dest->GetData(), dest->GetStep(), size.X, size.Y);
}

void TImageProcessor::GetHistogram(TImageHistogram& histogram, int32_t levels, bool clearEnds, bool dropPeak, bool reverse)
{
    RequireFormat({1, 2, 4}, "GetHistogram: format not supported");
    // The library's answer to fewer than two level boundaries, given before the histogram is
    // sized (a negative count could not be).
    if (levels < 1) CheckIppStatus(ippStsLUTNofLevelsErr);
    const int32_t channels = IppNumChannels(pixelFormat_);
    histogram.SetSize(channels, levels);
    const IppiSize size{width_, height_};
    // The upper boundary is exclusive: one past the top level, so that the top level is counted.
    const Ipp32s upper = pixelFormat_ == 4 ? 65536 : 256;
    IppBuffer boundaries[3];
    for (int32_t c = 0; c < channels; ++c) {
        // n levels are enclosed by n + 1 boundaries of 4 bytes each. For 8-bit samples and 256
        // levels the 257 boundaries run from 0 to 256, one value per level; for 16-bit samples
        // each of 256 levels spans 256 values.
        boundaries[c].data = ippMalloc((levels + 1) * 4);
        if (boundaries[c].data == nullptr) throw EOutOfMemory(Format("GetHistogram: ippMalloc out of memory (%d bytes)", (levels + 1) * 4));
    }
    // The library writes straight into the histogram's own arrays, so SetSize must have given them
    // room for all levels before this is used.
    auto counts = [&](int32_t c) { return reinterpret_cast<Ipp32s*>(histogram.Source.Channels[c]->Counts.data()); };
    switch (pixelFormat_) {
    case 1:
        CheckIppStatus(ippiHistogramEven_8u_C1R(static_cast<Ipp8u*>(data_), step_, size, counts(0),
                                                static_cast<Ipp32s*>(boundaries[0].data), levels + 1, 0, upper));
        break;
    case 2: {
        // The first sample of a pixel is blue: IPP channel 0 goes to histogram channel 2.
        Ipp32s* hist[3] = {counts(2), counts(1), counts(0)};
        Ipp32s* bounds[3] = {static_cast<Ipp32s*>(boundaries[0].data), static_cast<Ipp32s*>(boundaries[1].data),
                             static_cast<Ipp32s*>(boundaries[2].data)};
        int count[3] = {levels + 1, levels + 1, levels + 1};
        Ipp32s lower[3] = {0, 0, 0};
        Ipp32s uppers[3] = {upper, upper, upper};
        CheckIppStatus(ippiHistogramEven_8u_C3R(static_cast<Ipp8u*>(data_), step_, size, hist, bounds, count, lower, uppers));
        break;
    }
    default:
        CheckIppStatus(ippiHistogramEven_16u_C1R(static_cast<Ipp16u*>(data_), step_, size, counts(0),
                                                 static_cast<Ipp32s*>(boundaries[0].data), levels + 1, 0, upper));
        break;
    }
    // Reversing comes before the peak search, so that PeakLevel is an index into the reversed
    // order.
    if (reverse) histogram.Reverse();
    for (int32_t c = 0; c < channels; ++c) {
        THistogramChannel& channel = *histogram.Source.Channels[c];
        // The ends are cleared before the search so that large black or white areas cannot become
        // the peak. Counts of 50, 3, 9, 4, 70 become 0, 3, 9, 4, 0, and the peak is 9 at index 2.
        if (clearEnds) {
            channel.Counts.front() = 0;
            channel.Counts.back() = 0;
        }
        Ipp32s max = 0;
        int index = 0;
        CheckIppStatus(ippsMaxIndx_32s(counts(c), levels, &max, &index));
        // The count is removed from the array, but PeakLevel and PeakCount below still report it.
        // ComputeTotals runs last, when the counts have their final values.
        if (dropPeak) channel.Counts[index] = 0;
        channel.PeakLevel = index;
        channel.PeakCount = static_cast<uint32_t>(max);
        channel.ComputeTotals();
    }
}

// --- JPEG and HD Photo ------------------------------------------------------------------------

bool TJpegProcessor::Transform(int32_t code)
{
    // Needs a buffer object, since the result can have another length and the buffer must be
    // resized. Raw attachments are answered with false.
    if (!buffer_ || buffer_->GetData() == nullptr) return false;
    HGLOBAL block = nullptr;
    size_t size = 0;
    const int32_t result = JpegTransformBuffer(buffer_->GetData(), static_cast<size_t>(buffer_->GetSize()), block, size, code, -1, 0,
                                               0, 0, 0, 0, 0);
    // A result of 1 counts as failure, and the buffer still holds its earlier data.
    if (result == 1) return false;
    // The block returned by the transform is freed on both ways out, as resizing the buffer may
    // throw.
    try {
        // The size is set before GetData is called for the copy, because resizing may move the
        // buffer's memory.
        buffer_->SetSize(static_cast<int32_t>(size));
        if (size > 0) {
            const void* bytes = GlobalLock(block);
            std::memcpy(buffer_->GetData(), bytes, size);
            GlobalUnlock(block);
        }
    } catch (...) {
        GlobalFree(block);
        throw;
    }
    GlobalFree(block);
    return true;
}

bool TJpegProcessor::JpegRotate(int32_t angle)
{
    const int32_t normalized = NormalizeAngle(angle);
    int32_t code = 0;
    switch (normalized) {
    case 90: code = 7; break;
    case 180: code = 6; break;
    case 270: code = 5; break;
    // Angle 0 ends here too, unlike in TImageProcessor::Rotate, as do angles that are not a
    // quarter turn. Since the angle is normalized first, 450 is handled as 90.
    default: throw Exception(Format("JpegRotate: unsupported angle: %d", normalized));
    }
    if (!Transform(code)) return false;
    // The event is raised only after the buffer holds the transformed data; a failed transform
    // returns false without it.
    if (OnRotate) OnRotate(this, normalized);
    return true;
}

// Passes the encoded data through Transform instead of swapping rows in memory, and reports
// failure by its result.
bool TJpegProcessor::MirrorY()
{
    return Transform(2);
}

bool TJpegProcessor::MirrorX()
{
    return Transform(1);
}

void THdpProcessor::Rotate(int32_t angle)
{
    const int32_t normalized = NormalizeAngle(angle);
    if (OnRotate) OnRotate(this, normalized);
}

}  // namespace orbenta
