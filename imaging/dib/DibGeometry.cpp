/*
 * Resizes, crops, mirrors and quarter-turns packed DIBs held in global memory blocks. Code 1
 * mirrors left to right, 2 top to bottom, 4 both ways, and 3 and 5 are the two quarter turns.
 * RotateMirrorDib sends 8, 16, 24 and 32 bits through IPP and lower depths through an 8-bit gray
 * image, while DibRotateMirrorHandle moves pixels with its own loops. An in-place mirror returns
 * the handle it was given; an in-place turn frees that handle and returns another. When a call
 * returns null the caller still owns its handle, except that RotateMirrorDibSteps has freed it by
 * then.
 */
#include "imaging/dib/DibGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/base/HvxApp.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

int32_t AbsHeight(const TBitmapInfoHeader* Info) { return std::abs(Info->biHeight); }

// A new block is bottom-up; a top-down source keeps its row order in the result.
void KeepRowOrder(HGLOBAL Block, const TBitmapInfoHeader* Source)
{
    // A negative biHeight marks a top-down DIB. The rows were filled in stored order, so changing
    // the sign is enough and no row moves.
    if (Source->biHeight >= 0) return;
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(Block));
    info->biHeight = -info->biHeight;
    GlobalUnlock(Block);
}

// Frees a block unless released: results under construction never leak when a step raises.
struct TBlockGuard {
    HGLOBAL Block;
    ~TBlockGuard()
    {
        if (Block != nullptr) GlobalFree(Block);
    }
    // Hands the block over and empties the guard, so the destructor leaves it alone.
    HGLOBAL Release() { return std::exchange(Block, nullptr); }
};

struct TIppFree {
    void operator()(void* p) const { ippFree(p); }
};

// ---- pixel moves of the IPP entries, by pixel size -----------------------------------------------

// Mirrors and transposes move whole pixels, so 16- and 32-bit DIB pixels go through the 16-bit and
// 32-bit float entries unchanged.
struct TPixelMoves {
    IppStatus (*Mirror)(void* data, int step, IppiSize size, IppiAxis axis);
    IppStatus (*Transpose)(const void* source, int sourceStep, void* dest, int destStep, IppiSize size);
};

// The default entry is for 32 bits. RotateMirrorDib lets just 8, 16, 24 and 32 bits through to
// here, and the low depths arrive as 8-bit gray.
TPixelMoves MovesFor(int32_t bitCount)
{
    switch (bitCount) {
    case 8:
        return {[](void* d, int s, IppiSize z, IppiAxis a) { return ippiMirror_8u_C1IR(static_cast<Ipp8u*>(d), s, z, a); },
                [](const void* s, int ss, void* d, int ds, IppiSize z) {
                    return ippiTranspose_8u_C1R(static_cast<const Ipp8u*>(s), ss, static_cast<Ipp8u*>(d), ds, z);
                }};
    case 16:
        return {[](void* d, int s, IppiSize z, IppiAxis a) { return ippiMirror_16u_C1IR(static_cast<Ipp16u*>(d), s, z, a); },
                [](const void* s, int ss, void* d, int ds, IppiSize z) {
                    return ippiTranspose_16u_C1R(static_cast<const Ipp16u*>(s), ss, static_cast<Ipp16u*>(d), ds, z);
                }};
    case 24:
        return {[](void* d, int s, IppiSize z, IppiAxis a) { return ippiMirror_8u_C3IR(static_cast<Ipp8u*>(d), s, z, a); },
                [](const void* s, int ss, void* d, int ds, IppiSize z) {
                    return ippiTranspose_8u_C3R(static_cast<const Ipp8u*>(s), ss, static_cast<Ipp8u*>(d), ds, z);
                }};
    default:
        return {[](void* d, int s, IppiSize z, IppiAxis a) { return ippiMirror_32f_C1IR(static_cast<Ipp32f*>(d), s, z, a); },
                [](const void* s, int ss, void* d, int ds, IppiSize z) {
                    return ippiTranspose_32f_C1R(static_cast<const Ipp32f*>(s), ss, static_cast<Ipp32f*>(d), ds, z);
                }};
    }
}

// A raster the moves work on: the DIB's own pixels or a converted 8-bit gray image.
struct TRasterView {
    void* Data;
    int32_t Step;
    int32_t Width;
    int32_t Height;
    int32_t BitCount;
};

// Codes 1, 2 and 4 in place.
void MirrorInPlace(const TRasterView& r, int32_t code)
{
    const TPixelMoves moves = MovesFor(r.BitCount);
    const IppiSize size{r.Width, r.Height};
    // A picture one pixel wide is its own left-to-right mirror image, so no IPP call is made; the
    // next line does the same for a single row.
    if (code == 1 && r.Width > 1) CheckIppStatus(moves.Mirror(r.Data, r.Step, size, ippAxsVertical));
    if (code == 2 && r.Height > 1) CheckIppStatus(moves.Mirror(r.Data, r.Step, size, ippAxsHorizontal));
    if (code == 4) CheckIppStatus(moves.Mirror(r.Data, r.Step, size, ippAxsBoth));
}

// Codes 3 and 5 into Dest (Height x Width pixels, DestStep apart): the transpose, then the mirror
// that makes it the turn of the code.
void QuarterTurnInto(const TRasterView& r, int32_t code, void* dest, int32_t destStep)
{
    const TPixelMoves moves = MovesFor(r.BitCount);
    // Stored rows abc, def transpose to ad, be, cf. Mirroring each row for code 3 gives da, eb,
    // fc; reversing the row order for code 5 gives cf, be, ad. In a bottom-up DIB code 3 is thus a
    // counter-clockwise turn and code 5 a clockwise one.
    CheckIppStatus(moves.Transpose(r.Data, r.Step, dest, destStep, IppiSize{r.Width, r.Height}));
    const IppiSize turned{r.Height, r.Width};
    CheckIppStatus(moves.Mirror(dest, destStep, turned, code == 3 ? ippAxsVertical : ippAxsHorizontal));
}

// A new block with the source's header and colour table for the turned size (resolution fields as
// in the source), rows bottom-up unless the source's are not.
HGLOBAL NewTurnedBlock(const TBitmapInfoHeader* source)
{
    const int64_t headerBytes = DibHeaderAndPaletteSize(source);
    const int32_t width = AbsHeight(source);
    const int32_t height = source->biWidth;
    // The size has to be worked out afresh because rows are padded to four bytes. A 24-bit 100 x
    // 50 source has 50 rows of 300 bytes, 15000 in all; turned it has 100 rows of 152 bytes (150
    // plus padding), 15200 in all.
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(source->biBitCount) * width);
    if (rowBytes * height > UINT32_MAX) return nullptr;
    // GHND zeroes the block, so row padding, and the spare half byte of an odd 4-bit row, hold
    // zero.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(headerBytes + rowBytes * height));
    if (block == nullptr) return nullptr;
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(block));
    // Header and colour table lie together at the start, so one copy takes both; the size fields
    // must be set after it.
    std::memcpy(info, source, static_cast<size_t>(headerBytes));
    info->biWidth = width;
    info->biHeight = source->biHeight < 0 ? -height : height;
    info->biSizeImage = static_cast<uint32_t>(rowBytes * height);
    GlobalUnlock(block);
    return block;
}

// A quarter turn makes the old horizontal axis vertical: 2835 by 5669 pixels per metre becomes
// 5669 by 2835.
void ExchangeResolution(HGLOBAL block)
{
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(block));
    std::swap(info->biXPelsPerMeter, info->biYPelsPerMeter);
    GlobalUnlock(block);
}

TBitmapInfoHeader GrayHeader(int32_t width, int32_t height)
{
    TBitmapInfoHeader header;
    DibInitHeader(header, width, height, 256, 8);
    return header;
}

// An 8-bit gray image of a 1- to 7-bit DIB (the luminance of each pixel's colour).
TIplImagePtr ConvertToGray(TBitmapInfoHeader* info)
{
    const TBitmapInfoHeader gray = GrayHeader(info->biWidth, AbsHeight(info));
    TIplImagePtr image = DibIplHeader(nullptr, &gray);
    if (!image) return nullptr;
    if (iplConvertFromDIBSep(info, static_cast<const char*>(DibGetBits(info)), image.get()) != 0) return nullptr;
    return image;
}

// Mirrors or turns a 1- to 7-bit DIB by way of an 8-bit gray image. A mirror is converted back
// into a block with the source's depth and colour table; a turn stays 8-bit gray, so a 4-bit DIB
// comes back with 8 bits. Handle's pixels are written just by the final conversion of an in-place
// mirror, so a null return before it leaves them unchanged.
HGLOBAL RotateLowDepth(HGLOBAL handle, int32_t code, bool inPlace)
{
    const bool turn = code == 3 || code == 5;
    HGLOBAL block = turn ? nullptr : (inPlace ? handle : CopyDibHandle(handle));
    if (!turn && block == nullptr) return nullptr;
    // Only blocks made here are freed when a step fails.
    TBlockGuard made{block == handle ? nullptr : block};
    {
        const TLockedDib locked(handle);
        TBitmapInfoHeader* info = locked.Info();
        TIplImagePtr gray = ConvertToGray(info);
        if (!gray) return nullptr;
        const TRasterView raster{gray->imageData, gray->widthStep, gray->width, gray->height, 8};
        if (turn) {
            size_t size = 0;
            made.Block = block = DibCreateGrayHandle(gray->height, gray->width, 8, size);
            if (block == nullptr) return nullptr;
            const TLockedDib target(block);
            QuarterTurnInto(raster, code, DibGetBits(target.Dib()), static_cast<int32_t>(DibRowBytes(target.Dib())));
            target.Info()->biXPelsPerMeter = info->biYPelsPerMeter;
            target.Info()->biYPelsPerMeter = info->biXPelsPerMeter;
            KeepRowOrder(block, info);
        } else {
            MirrorInPlace(raster, code);
            const TLockedDib target(block);
            if (target.Info() == nullptr) return nullptr;  // a copy that is no whole DIB
            iplConvertToDIBSep(gray.get(), target.Info(), static_cast<char*>(DibGetBits(target.Dib())), 0, 0);
        }
    }
    made.Release();
    if (turn && inPlace) GlobalFree(handle);
    return block;
}

// ---- own loops of DibRotateMirrorHandle (4, 8 and 24 bits) ---------------------------------------

struct TPixelRow {
    int32_t Bits;
    uint32_t Get(const uint8_t* row, int64_t x) const
    {
        switch (Bits) {
        // Two pixels share a byte, the left one in the high half: 0xA7 gives 0xA for x = 0 and 7
        // for x = 1.
        case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        case 8: return row[x];
        default: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<uint32_t>(row[3 * x + 2]) << 16;
        }
    }
    void Set(uint8_t* row, int64_t x, uint32_t v) const
    {
        switch (Bits) {
        case 4:
            // The neighbour's half is kept: writing 3 at x = 1 over 0xA7 gives 0xA3. v must fit in
            // four bits, as values from Get with Bits 4 do; at an odd x a larger one would spill
            // into the neighbour.
            row[x / 2] = static_cast<uint8_t>(x % 2 == 0 ? (row[x / 2] & 0x0F) | v << 4 : (row[x / 2] & 0xF0) | v);
            return;
        case 8: row[x] = static_cast<uint8_t>(v); return;
        default:
            row[3 * x] = static_cast<uint8_t>(v);
            row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            return;
        }
    }
};

// Works in place on stored rows. Code 4 runs both parts, and a code other than 1, 2 and 4 changes
// nothing, so DibRotateMirrorHandle returns the picture unmirrored for an unknown code.
void OwnMirror(void* dib, int32_t code)
{
    const TPixelRow pixels{DibBitCount(dib)};
    const TDibSize size = DibGetSize(dib);
    const int64_t rowBytes = DibRowBytes(dib);
    auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
    if (code == 1 || code == 4) {
        for (int64_t y = 0; y < size.Height; ++y) {
            uint8_t* row = bits + y * rowBytes;
            // The two ends walk inwards and an odd middle pixel stays: a width of 5 swaps 0 with 4
            // and 1 with 3.
            for (int64_t l = 0, r = size.Width - 1; l < r; ++l, --r) {
                const uint32_t left = pixels.Get(row, l);
                pixels.Set(row, l, pixels.Get(row, r));
                pixels.Set(row, r, left);
            }
        }
    }
    if (code == 2 || code == 4) {
        for (int64_t top = 0, bottom = size.Height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(bits + top * rowBytes, bits + (top + 1) * rowBytes, bits + bottom * rowBytes);
        }
    }
}

void OwnQuarterTurn(const void* source, void* dest, int32_t code)
{
    const TPixelRow pixels{DibBitCount(source)};
    const TDibSize size = DibGetSize(source);  // W x H; the destination is H x W
    const int64_t sourceRow = DibRowBytes(source);
    const int64_t destRow = DibRowBytes(dest);
    const auto* from = static_cast<const uint8_t*>(DibGetBits(source));
    auto* to = static_cast<uint8_t*>(DibGetBits(dest));
    for (int64_t j = 0; j < size.Width; ++j) {
        uint8_t* row = to + j * destRow;
        for (int64_t i = 0; i < size.Height; ++i) {
            // For a 3 x 2 source, destination row 0, column 0 reads source x = 0, y = 1 with code
            // 3 and x = 2, y = 0 with code 5.
            const int64_t x = code == 3 ? j : size.Width - 1 - j;
            const int64_t y = code == 3 ? size.Height - 1 - i : i;
            pixels.Set(row, i, pixels.Get(from + y * sourceRow, x));
        }
    }
}

// The caller must have checked the rectangle with InsideImage and the depth to be whole bytes:
// below 8 bits pixelBytes would be 0 and x would have no effect. firstStoredRow counts rows as
// they lie in memory. The resolution fields are not carried over here.
HGLOBAL CopyRegion(const void* dib, int32_t x, int32_t firstStoredRow, int32_t width, int32_t height)
{
    const int32_t bitCount = DibBitCount(dib);
    size_t size = 0;
    HGLOBAL block = DibCreateHandle(width, height, bitCount, DibNumColors(dib), size);
    if (block == nullptr) return nullptr;
    const TLockedDib target(block);
    std::memcpy(DibGetPalette(target.Dib()), DibGetPalette(dib), static_cast<size_t>(DibPaletteSize(target.Dib())));
    const int64_t pixelBytes = bitCount / 8;
    const auto* from = static_cast<const uint8_t*>(DibGetBits(dib)) + firstStoredRow * DibRowBytes(dib) + x * pixelBytes;
    CopyImageRows(from, DibGetBits(target.Dib()), height, static_cast<int32_t>(DibRowBytes(dib)),
                  static_cast<int32_t>(DibRowBytes(target.Dib())));
    return block;
}

bool InsideImage(const void* dib, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const TDibSize size = DibGetSize(dib);
    // Right and bottom are exclusive: 0, 0, Width, Height is the whole picture and passes. An
    // empty or reversed rectangle fails.
    return left >= 0 && top >= 0 && right > left && bottom > top && right <= size.Width && bottom <= size.Height;
}

}  // namespace

// Gives a 24-bit result for a 24-bit source and an 8-bit gray one for the other depths it accepts.
// The bytes of an 8-bit source are resampled as they stand, so they are taken as gray levels. The
// caller owns the new block and keeps Handle.
HGLOBAL ResizeDib(HGLOBAL Handle, int32_t NewWidth, int32_t NewHeight, bool Smooth)
{
    const TLockedDib locked(Handle);
    TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr || info->biWidth < 1 || info->biHeight == 0 || NewWidth <= 1 || NewHeight <= 1) return nullptr;
    const int32_t bitCount = info->biBitCount;
    if (bitCount > 8 && bitCount != 24) return nullptr;
    const int32_t width = info->biWidth;
    const int32_t height = AbsHeight(info);
    // Both flags are true for an unchanged size. From 100 x 100, a target of 50 x 50 is
    // super-sampled with or without Smooth; 200 x 50 is cubic with Smooth and linear without; 100
    // x 100 is cubic with Smooth and super-sampled without.
    const bool grows = NewWidth >= width || NewHeight >= height;
    const bool shrinks = NewWidth <= width && NewHeight <= height;
    // Super-sampling cannot enlarge: an unsmoothed enlargement is linear.
    const int32_t interpolation =
        Smooth && grows ? IPPI_INTER_CUBIC : (shrinks ? IPPI_INTER_SUPER : IPPI_INTER_LINEAR);

    TIplImagePtr gray;
    const void* pixels = DibGetBits(info);
    int32_t step = static_cast<int32_t>(DibRowBytes(info));
    if (bitCount < 8) {
        gray = ConvertToGray(info);
        if (!gray) return nullptr;
        pixels = gray->imageData;
        step = gray->widthStep;
    }
    const int32_t channels = bitCount == 24 ? 3 : 1;
    size_t size = 0;
    TBlockGuard result{channels == 3 ? DibCreateHandle(NewWidth, NewHeight, 24, 0, size)
                                     : DibCreateGrayHandle(NewWidth, NewHeight, 8, size)};
    if (result.Block == nullptr) return nullptr;
    {
        const TLockedDib target(result.Block);
        const IppiRect sourceRect = MakeIppiRect(0, 0, width, height);
        const IppiRect destRect = MakeIppiRect(0, 0, NewWidth, NewHeight);
        int bufferSize = 0;
        // The scratch size depends on the rectangles, channels and interpolation, so these must be
        // the same values that the resize call gets.
        CheckIppStatus(ippiResizeGetBufSize(sourceRect, destRect, channels, interpolation, &bufferSize));
        const std::unique_ptr<void, TIppFree> buffer(ippMalloc(bufferSize));
        if (!buffer) return nullptr;
        auto* dest = static_cast<Ipp8u*>(DibGetBits(target.Dib()));
        const auto destStep = static_cast<int32_t>(DibRowBytes(target.Dib()));
        // The cast keeps the fraction: 150 over 100 gives 1.5, where integer division would give
        // 1.
        const double xFactor = static_cast<double>(NewWidth) / width;
        const double yFactor = static_cast<double>(NewHeight) / height;
        auto* work = static_cast<Ipp8u*>(buffer.get());
        const auto* source = static_cast<const Ipp8u*>(pixels);
        CheckIppStatus(channels == 3 ? ippiResizeSqrPixel_8u_C3R(source, IppiSize{width, height}, step, sourceRect, dest,
                                                                 destStep, destRect, xFactor, yFactor, 0, 0,
                                                                 interpolation, work)
                                     : ippiResizeSqrPixel_8u_C1R(source, IppiSize{width, height}, step, sourceRect, dest,
                                                                 destStep, destRect, xFactor, yFactor, 0, 0,
                                                                 interpolation, work));
    }
    KeepRowOrder(result.Block, info);
    return result.Release();
}

HGLOBAL CropDibHandle(HGLOBAL Handle, const TRect& Rectangle)
{
    const TLockedDib locked(Handle);
    const TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr) return nullptr;
    if (info->biBitCount != 8 && info->biBitCount != 24) {
        ShowErrorMsg(Format("Error: unable to Copy image with %d bpp.", int32_t{info->biBitCount}));
        return nullptr;
    }
    const int32_t left = std::min(Rectangle.Left, Rectangle.Right);
    const int32_t right = std::max(Rectangle.Left, Rectangle.Right);
    const int32_t top = std::min(Rectangle.Top, Rectangle.Bottom);
    const int32_t bottom = std::max(Rectangle.Top, Rectangle.Bottom);
    if (!InsideImage(info, left, top, right, bottom)) return nullptr;
    // top is used as a stored row number, so in a bottom-up DIB the rectangle's vertical positions
    // count from the bottom of the picture.
    HGLOBAL block = CopyRegion(info, left, top, right - left, bottom - top);
    if (block == nullptr) return nullptr;
    auto* target = static_cast<TBitmapInfoHeader*>(GlobalLock(block));
    target->biXPelsPerMeter = info->biXPelsPerMeter;
    target->biYPelsPerMeter = info->biYPelsPerMeter;
    GlobalUnlock(block);
    return block;
}

// Takes a DIB that is already locked, and unlike CropDibHandle does not reorder the corners: a
// reversed rectangle gives null, as does an unsupported depth.
HGLOBAL DibCopyRect(const void* Dib, const TRect& Rectangle)
{
    if (Dib == nullptr || DibIsCoreHeader(Dib)) return nullptr;
    const int32_t bitCount = DibBitCount(Dib);
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return nullptr;
    if (!InsideImage(Dib, Rectangle.Left, Rectangle.Top, Rectangle.Right, Rectangle.Bottom)) return nullptr;
    const int32_t height = DibGetSize(Dib).Height;
    // The rectangle counts from the top of the picture while a bottom-up DIB stores its last row
    // first. With 100 rows, top 10 and bottom 30 start at stored row 70 and take rows 70 to 89.
    return CopyRegion(Dib, Rectangle.Left, height - Rectangle.Bottom, Rectangle.Right - Rectangle.Left,
                      Rectangle.Bottom - Rectangle.Top);
}

// Takes over Handle: each step gets the block the step before returned, and when a step returns
// null the current block is freed. With no codes Handle comes back unchanged.
HGLOBAL RotateMirrorDibSteps(HGLOBAL Handle, std::span<const int32_t> Codes)
{
    for (const int32_t code : Codes) {
        HGLOBAL turned = RotateMirrorDib(Handle, code, true);
        if (turned == nullptr) {
            GlobalFree(Handle);
            return nullptr;
        }
        Handle = turned;
    }
    return Handle;
}

HGLOBAL RotateMirrorDib(HGLOBAL Handle, int32_t Code, bool InPlace)
{
    int32_t bitCount = 0;
    {
        const TLockedDib locked(Handle);
        if (locked.Info() == nullptr || !DibHasPlainRows(locked.Info())) return nullptr;
        bitCount = locked.Info()->biBitCount;
    }
    const bool turn = Code == 3 || Code == 5;
    const bool mirror = Code == 1 || Code == 2 || Code == 4;
    // An unknown code is no error: the picture is returned as it is, copied when InPlace is false.
    if (!turn && !mirror) return InPlace ? Handle : CopyDibHandle(Handle);
    if (bitCount < 8) return RotateLowDepth(Handle, Code, InPlace);
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return nullptr;
    if (mirror) {
        HGLOBAL block = InPlace ? Handle : CopyDibHandle(Handle);
        if (block == nullptr) return nullptr;
        // An in-place block is the caller's, so the guard gets null and a raised IPP error frees
        // just a copy made here.
        TBlockGuard made{InPlace ? nullptr : block};
        {
            const TLockedDib target(block);
            const TBitmapInfoHeader* t = target.Info();
            if (t == nullptr) return nullptr;  // a copy that is no whole DIB
            MirrorInPlace({DibGetBits(target.Dib()), static_cast<int32_t>(DibRowBytes(t)), t->biWidth, AbsHeight(t),
                           bitCount},
                          Code);
        }
        made.Release();
        return block;
    }
    TBlockGuard result{nullptr};
    {
        const TLockedDib locked(Handle);
        const TBitmapInfoHeader* source = locked.Info();
        result.Block = NewTurnedBlock(source);
        if (result.Block == nullptr) return nullptr;
        const TLockedDib target(result.Block);
        QuarterTurnInto({DibGetBits(locked.Dib()), static_cast<int32_t>(DibRowBytes(source)), source->biWidth,
                         AbsHeight(source), bitCount},
                        Code, DibGetBits(target.Dib()), static_cast<int32_t>(DibRowBytes(target.Dib())));
    }
    ExchangeResolution(result.Block);
    // Freed last, when the turned picture is complete, so an earlier failure or exception leaves
    // the caller's block intact.
    if (InPlace) GlobalFree(Handle);
    return result.Release();
}

// Differs from RotateMirrorDib in that 4-bit pictures keep their depth and colour table when
// turned, as whole pixel values are moved.
HGLOBAL DibRotateMirrorHandle(HGLOBAL Handle, int32_t Code, bool InPlace)
{
    int32_t bitCount = 0;
    {
        const TLockedDib locked(Handle);
        if (locked.Info() == nullptr || !DibHasPlainRows(locked.Info())) return nullptr;
        bitCount = locked.Info()->biBitCount;
    }
    const bool turn = Code == 3 || Code == 5;
    if (bitCount != 4 && bitCount != 8 && bitCount != 24) {
        ShowErrorMsg(Format("Error: Can't rotate/mirror %dbpp images.", bitCount));
        // An unsupported depth is reported, yet the caller gets the picture back unturned, or a
        // copy of it when InPlace is false.
        return InPlace ? Handle : CopyDibHandle(Handle);
    }
    if (!turn) {
        HGLOBAL block = InPlace ? Handle : CopyDibHandle(Handle);
        if (block == nullptr) return nullptr;
        TBlockGuard made{InPlace ? nullptr : block};
        {
            const TLockedDib target(block);
            if (target.Dib() == nullptr) return nullptr;  // a copy that is no whole DIB
            OwnMirror(target.Dib(), Code);
        }
        made.Release();
        return block;
    }
    TBlockGuard result{nullptr};
    {
        const TLockedDib locked(Handle);
        result.Block = NewTurnedBlock(locked.Info());
        if (result.Block == nullptr) return nullptr;
        const TLockedDib target(result.Block);
        OwnQuarterTurn(locked.Dib(), target.Dib(), Code);
    }
    if (InPlace) GlobalFree(Handle);
    return result.Release();
}

}  // namespace orbenta
