/*
 * Turns the pixel data a TWAIN source delivers into Windows DIBs in global memory.
 * TMemoryTransferImage gathers the strips of a memory transfer into one buffer with rows padded to
 * four bytes, the layout TwainRawToDib reads. TwainRawToDib picks the colour table, copies the
 * rows bottom-up as a DIB wants them, and sends 16-bit gray through Gray16ToDib, which reduces it
 * to 8 bits. A conversion that fails gives a null handle and a text in Problem, while a strip that
 * cannot be placed is reported by false.
 */
#include "capture/scan/TwainDib.h"

#include <algorithm>
#include <cstring>

#include "capture/scan/TwainNames.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/RtlMath.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// The colours of the DIB for a raw image; none for a kind without a DIB of its own here.
std::optional<int32_t> DibColoursOf(const TW_IMAGEINFO& Info, const TW_PALETTE8* Palette)
{
    // For TWPT_RGB the answer is 0, meaning a DIB without colour table; that differs from no
    // value, which means the kind is refused.
    const int32_t bits = Info.BitsPerPixel;
    switch (Info.PixelType) {
    case TWPT_BW: return bits == 1 ? std::optional<int32_t>(2) : std::nullopt;
    // The depths a DIB with a colour table has.
    case TWPT_GRAY: return bits == 1 || bits == 4 || bits == 8 ? std::optional<int32_t>(1 << bits) : std::nullopt;
    case TWPT_RGB: return bits == 24 || bits == 32 ? std::optional<int32_t>(0) : std::nullopt;
    case TWPT_PALETTE:
        if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;
        // The clamp keeps the count within what the depth can index: 200 colours at 4 bits become
        // 16, and 0 becomes 1. Without a palette the full table is used and FillColourTable puts
        // grays into it.
        return Palette != nullptr ? std::clamp<int32_t>(Palette->NumColors, 1, 1 << bits) : (1 << bits);
    default: return std::nullopt;
    }
}

void FillColourTable(void* Dib, const TRawImageFacts& Facts, int32_t Colours)
{
    auto* table = static_cast<TRGBQuad*>(DibGetPalette(Dib));
    switch (Facts.Info.PixelType) {
    case TWPT_BW: {
        // Chocolate: 0 is black.
        const bool vanilla = Facts.PixelFlavor.value_or(TWPF_CHOCOLATE) == TWPF_VANILLA;
        // Vanilla means 0 is white, so black goes to entry 1. Only the table changes; the pixel
        // bits are copied as they came.
        table[vanilla ? 1 : 0] = {0, 0, 0, 0};
        table[vanilla ? 0 : 1] = {255, 255, 255, 0};
        break;
    }
    case TWPT_PALETTE:
        if (Facts.Palette != nullptr) {
            for (int32_t i = 0; i < Colours; ++i) {
                const TW_ELEMENT8& e = Facts.Palette->Colors[i];
                // For an RGB palette the channels 1, 2 and 3 are red, green and blue, while
                // TRGBQuad starts with blue.
                table[i] = {e.Channel3, e.Channel2, e.Channel1, 0};
            }
            break;
        }
        [[fallthrough]];
    default: DibFillGrayRamp(Dib, Colours); break;
    }
}

// One source row into the DIB's row; RGB samples change from red-green-blue to blue-green-red.
void CopyRow(const uint8_t* Source, uint8_t* Target, size_t Bytes, const TW_IMAGEINFO& Info)
{
    std::memcpy(Target, Source, Bytes);
    if (Info.PixelType != TWPT_RGB) return;
    const size_t step = Info.BitsPerPixel == 32 ? 4 : 3;
    // The bound x + 2 < Bytes keeps the swap inside a row cut short by missing data. Padding bytes
    // may be swapped too, which does not show: three 24-bit pixels take 9 of 12 bytes.
    for (size_t x = 0; x + 2 < Bytes; x += step) std::swap(Target[x], Target[x + 2]);
}

HGLOBAL Gray16ToDib(const TRawImageFacts& Facts, const uint8_t* Data, size_t Size, int32_t PelsPerMeter)
{
    const TW_IMAGEINFO& info = Facts.Info;
    // The source rows are padded at 16 bits a pixel and the DIB's at 8, so the two steps differ: a
    // width of 101 gives 204 and 104 bytes.
    const int64_t sourceStep = TwainRowBytes(16, info.ImageWidth);
    size_t dibSize = 0;
    HGLOBAL dib = DibCreateGrayHandle(info.ImageWidth, info.ImageLength, 8, dibSize);
    if (dib == nullptr || sourceStep <= 0) return dib;
    // Rows into top-down 16-bit samples of their own (the data need not be aligned).
    const size_t rows = static_cast<size_t>(info.ImageLength);
    // Zero filled, so rows or row ends that the data does not reach have defined samples when they
    // are reduced.
    std::vector<uint16_t> samples(static_cast<size_t>(sourceStep / 2) * rows, 0);
    for (size_t y = 0; y < rows; ++y) {
        const size_t from = y * static_cast<size_t>(sourceStep);
        if (from >= Size) break;
        // Data that comes bottom row first is turned over here, so the reduction below can count
        // on top-down rows.
        const size_t target = Facts.TopDown ? y : rows - 1 - y;
        std::memcpy(samples.data() + target * static_cast<size_t>(sourceStep / 2), Data + from,
                    std::min<size_t>(static_cast<size_t>(sourceStep), Size - from));
    }
    TLockedBlock locked(dib);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    header->biXPelsPerMeter = header->biYPelsPerMeter = PelsPerMeter;
    const int64_t dibStride = DibRowBytes(locked.Data());
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Data()));
    // The DIB's first row is the bottom one: walk it with a negative step from its top row.
    ReduceAdaptive16(samples.data(), info.ImageWidth, info.ImageLength, static_cast<int32_t>(sourceStep),
                     bits + (rows - 1) * static_cast<size_t>(dibStride), static_cast<int32_t>(-dibStride), false,
                     false, 0);
    return dib;
}

}  // namespace

int64_t TwainRowBytes(int32_t BitsPerPixel, int32_t Width)
{
    // Zero stands for "no usable row" and callers test for it.
    if (BitsPerPixel <= 0 || Width <= 0) return 0;
    // Rounds the bits up to whole 32-bit words: 1700 pixels of 1 bit give 1731 / 32 = 54 words, or
    // 216 bytes. The 64-bit product keeps wide rows from overflowing.
    return (int64_t{BitsPerPixel} * Width + 31) / 32 * 4;
}

int32_t PelsPerMeterOf(double Resolution, uint16_t Units)
{
    double value = 0;
    // 300 per inch gives 300 / 2.54 * 100 = 11811.02, rounded to 11811.
    if (Units == TWUN_INCHES) value = Resolution / 2.54 * 100;
    else if (Units == TWUN_CENTIMETERS) value = Resolution * 100;
    // Written as a negated range so that a NaN also ends up as 0. Units other than inches and
    // centimetres leave value at 0 and come out here as well.
    if (!(value > 0 && value < 1e9)) return 0;
    return static_cast<int32_t>(Round(value));
}

HGLOBAL TwainRawToDib(const TRawImageFacts& Facts, const uint8_t* Data, size_t Size, std::string& Problem)
{
    Problem.clear();
    const TW_IMAGEINFO& info = Facts.Info;
    const int32_t pelsPerMeter = PelsPerMeterOf(Fix32ToFloat(info.XResolution), Facts.Units.value_or(Facts.DefaultUnits));
    const int32_t yPelsPerMeter =
        PelsPerMeterOf(Fix32ToFloat(info.YResolution), Facts.Units.value_or(Facts.DefaultUnits));
    // Tested apart from the colours, because DibColoursOf has no answer for 16-bit gray.
    const bool gray16 = info.PixelType == TWPT_GRAY && info.BitsPerPixel == 16;
    const std::optional<int32_t> colours = DibColoursOf(info, Facts.Palette);
    if (!gray16 && !colours) {
        Problem = Format("Cannot handle image with pixel type '%s' and '%d' bits per pixel", PixelTypeName(info.PixelType),
                         static_cast<int32_t>(info.BitsPerPixel));
        return nullptr;
    }
    // Must come before the DIB is made: the code below converts width and length to unsigned
    // sizes, where a negative one would become huge.
    if (info.ImageWidth <= 0 || info.ImageLength <= 0) {
        Problem = Format("The scanned image has no size (%d x %d)", info.ImageWidth, info.ImageLength);
        return nullptr;
    }
    HGLOBAL dib = nullptr;
    if (gray16) {
        dib = Gray16ToDib(Facts, Data, Size, pelsPerMeter);
    } else {
        size_t dibSize = 0;
        dib = DibCreateHandle(info.ImageWidth, info.ImageLength, info.BitsPerPixel, *colours, dibSize);
        if (dib != nullptr) {
            TLockedBlock locked(dib);
            auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
            header->biClrUsed = static_cast<uint32_t>(*colours);
            header->biClrImportant = 0;
            FillColourTable(locked.Data(), Facts, *colours);
            // The DIB's row step also serves as the step through Data, since both pad rows to four
            // bytes.
            const size_t stride = static_cast<size_t>(DibRowBytes(locked.Data()));
            auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Data()));
            const size_t rows = static_cast<size_t>(info.ImageLength);
            for (size_t y = 0; y < rows && y * stride < Size; ++y) {
                // A DIB stores its bottom row first, so of 4 top-down rows source row 0 goes to
                // row 3.
                const size_t target = Facts.TopDown ? rows - 1 - y : y;
                // The last row may be incomplete; only the bytes that Data still has are copied.
                CopyRow(Data + y * stride, bits + target * stride, std::min(stride, Size - y * stride), info);
            }
        }
    }
    if (dib == nullptr) {
        Problem = Format("The scanned image of %d x %d pixels is too large", info.ImageWidth, info.ImageLength);
        return nullptr;
    }
    TLockedBlock locked(dib);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    // Set for both branches; for 16-bit gray this replaces the vertical value, which Gray16ToDib
    // filled with the horizontal one.
    header->biXPelsPerMeter = pelsPerMeter;
    header->biYPelsPerMeter = yPelsPerMeter;
    return dib;
}

TMemoryTransferImage::TMemoryTransferImage(const TW_IMAGEINFO& Info, uint32_t Preferred)
    : rowBytes_(TwainRowBytes(Info.BitsPerPixel, Info.ImageWidth)), bitsPerPixel_(Info.BitsPerPixel)
{
    // At least 1, because the buffer count below divides by it.
    const int64_t preferred = std::max<int64_t>(Preferred, 1);
    // A source that does not know the length yet may report a negative one; it counts as 0,
    // leaving one buffer reserved, and Grow enlarges the image as strips arrive.
    const int64_t length = std::max<int32_t>(Info.ImageLength, 0);
    int64_t imageBytes = 0;
    if (__builtin_mul_overflow(rowBytes_, length, &imageBytes))
        throw EImageTooLarge("The scanned image is too large");
    // One buffer more than the whole rows need, even when they fill whole buffers exactly.
    const int64_t total = (imageBytes / preferred + 1) * preferred;
    // The size passes the pixel buffer check before any memory is reserved. With 1,000,000 image
    // bytes and buffers of 65,536 it is 16 buffers, 1,048,576 bytes.
    CheckedPixelBufferSize(total, 1, 1, "Memory transfer");
    reserved_ = static_cast<size_t>(total);
    // Reserved, not yet filled: the rows are zeroed as strips reach them.
    data_.reserve(reserved_);
}

bool TMemoryTransferImage::Grow(size_t End)
{
    if (End <= data_.size()) return true;
    if (static_cast<int64_t>(End) > PixelBufferLimit()) return false;
    // Within the reservation the rows stay where they are; beyond it (a source that learns the
    // length only at the end) the image grows by half at a time.
    if (End > data_.capacity()) data_.reserve(std::max(End, data_.capacity() + data_.capacity() / 2));
    // New bytes are zeroed, so rows that no strip covers stay 0.
    data_.resize(End, 0);
    return true;
}

bool TMemoryTransferImage::Place(const TW_IMAGEMEMXFER& Strip)
{
    const uint8_t* source = static_cast<const uint8_t*>(Strip.Memory.TheMem);
    // The smaller of the two counts limits what is read from the strip's memory.
    const size_t written = std::min<size_t>(Strip.BytesWritten, Strip.Memory.Length);
    const bool laidOut = Strip.Rows != TWON_DONTCARE32 && Strip.BytesPerRow != TWON_DONTCARE32 &&
                         Strip.YOffset != TWON_DONTCARE32 && Strip.Rows > 0 && Strip.BytesPerRow > 0;
    if (!laidOut || rowBytes_ <= 0) {
        // Strips without a usable layout are joined in the order they arrive, starting at
        // received_.
        if (!Grow(received_ + written)) return false;
        if (written > 0) std::memcpy(data_.data() + received_, source, written);
        received_ += written;
        return true;
    }
    const uint64_t bytesPerRow = Strip.BytesPerRow;
    // Ensures that the copy loop below never reads past the bytes the strip really holds.
    if (uint64_t{Strip.Rows} * bytesPerRow > written) return false;
    const uint64_t xOffset = Strip.XOffset == TWON_DONTCARE32 ? 0 : uint64_t{Strip.XOffset} * bitsPerPixel_ / 8;
    const uint64_t row = static_cast<uint64_t>(rowBytes_);
    if (xOffset >= row) return false;
    // Cuts off what would run into the next row. At 24 bits and 850 pixels a row has 2552 bytes; a
    // tile at XOffset 512 starts at byte 1536, so of its 1536 bytes a row only 1016 are copied.
    const size_t length = static_cast<size_t>(std::min(bytesPerRow, row - xOffset));
    const uint64_t end = (uint64_t{Strip.YOffset} + Strip.Rows) * row;
    if (end > static_cast<uint64_t>(PixelBufferLimit()) || !Grow(static_cast<size_t>(end))) return false;
    for (uint32_t r = 0; r < Strip.Rows; ++r) {
        std::memcpy(data_.data() + (uint64_t{Strip.YOffset} + r) * row + xOffset, source + r * bytesPerRow, length);
    }
    // The maximum, because tiles side by side end at the same row and a later strip may lie higher
    // up; received_ must not go back.
    received_ = std::max(received_, static_cast<size_t>(end));
    return true;
}

}  // namespace orbenta
