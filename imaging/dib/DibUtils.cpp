/*
 * Works on whole DIBs: recognises image files by signature, converts pixels to gray or 24-bit,
 * copies, inverts, tests for gray and counts samples. Functions taking a handle hold the block
 * through TLockedDib while they read or change it, and many then pass the pointer to a function
 * that works on the DIB itself. Conversions fill a new block, mostly by laying an IPL image header
 * over its pixels so that the library writes them in place, and then copy the resolution. New
 * blocks belong to the caller, but NormalizeDib may return the very handle it was given.
 */
#include "imaging/dib/DibUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "foundation/util/GlobalMem.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// False when the bytes end before the signature would, so a short file is not read past its end.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t offset, const char* text, size_t length)
{
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, text, length) == 0;
}

const TBitmapInfoHeader* InfoOf(const void* Dib)
{
    return DibIsCoreHeader(Dib) ? nullptr : static_cast<const TBitmapInfoHeader*>(Dib);
}

// Taken in 64 bits, because the most negative height gives 2147483648; ConvertFromDib and
// DibIplHeader turn that away by comparing with INT32_MAX.
int64_t DibAbsHeight(const TBitmapInfoHeader* Info) { return std::abs(static_cast<int64_t>(Info->biHeight)); }

// The functions that create a DIB take no resolution, so the conversions add it afterwards.
void CopyResolution(HGLOBAL Target, const TBitmapInfoHeader* Source)
{
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(Target));
    info->biXPelsPerMeter = Source->biXPelsPerMeter;
    info->biYPelsPerMeter = Source->biYPelsPerMeter;
    GlobalUnlock(Target);
}

// A new DIB of the source's size, 8-bit gray (ramp) or 24-bit, whose pixels the IPL library fills
// from the source through a header over them; the resolution copied. None when the block cannot
// be had or the library refuses the source.
HGLOBAL ConvertFromDib(const TBitmapInfoHeader* Source, bool Gray, size_t& Size)
{
    Size = 0;
    // Only plain rows convert; and only they are known to fill the block, so the target's size
    // (which a coded header may declare at any size) is checked against the source's bytes.
    if (Source == nullptr || Source->biWidth <= 0 || Source->biHeight == 0 || DibAbsHeight(Source) > INT32_MAX ||
        !DibHasPlainRows(Source)) {
        return nullptr;
    }
    const auto height = static_cast<int32_t>(DibAbsHeight(Source));
    size_t size = 0;
    HGLOBAL block = Gray ? DibCreateGrayHandle(Source->biWidth, height, 8, size)
                         : DibCreateHandle(Source->biWidth, height, 24, 0, size);
    if (block == nullptr) return nullptr;
    // Starts as a failure, so that the block is also released when no image header can be made.
    IPLStatus status = -1;
    {
        // The scope ends the lock before the block is freed or handed over. The image is declared
        // later and so goes first, while the pixels are still locked.
        TLockedDib target(block);
        TIplImagePtr image = DibIplHeader(DibGetBits(target.Dib()), target.Info());
        if (image) {
            status = iplConvertFromDIBSep(const_cast<TBitmapInfoHeader*>(Source),
                                          static_cast<const char*>(DibGetBits(Source)), image.get());
        }
    }
    if (status != 0) {
        GlobalFree(block);
        return nullptr;
    }
    CopyResolution(block, Source);
    Size = size;
    return block;
}

// A new 8-bit gray DIB of the weighted gray of a 24-bit DIB's samples; the resolution copied.
HGLOBAL WeightedGrayOf24(const TBitmapInfoHeader* Source, size_t& Size)
{
    Size = 0;
    size_t size = 0;
    HGLOBAL result = DibCreateGrayHandle(Source->biWidth, static_cast<int32_t>(DibAbsHeight(Source)), 8, size);
    if (result == nullptr) return nullptr;
    {
        const TLockedDib target(result);
        TIplImagePtr from = DibIplHeader(const_cast<void*>(DibGetBits(Source)), Source);
        TIplImagePtr to = DibIplHeader(DibGetBits(target.Dib()), target.Info());
        if (from && to) {
            iplColorToGray(from.get(), to.get());
            // Size doubles as the mark of success: it is still 0 below if either image header is
            // missing.
            Size = size;
        }
    }
    if (Size == 0) {
        GlobalFree(result);
        return nullptr;
    }
    CopyResolution(result, Source);
    return result;
}

// Pixel bytes of one row (without the padding).
int64_t PixelBytesPerRow(const void* Dib)
{
    // Rounded up to whole bytes: 9 pixels at 1 bit take 2 bytes, and 5 pixels at 24 bits take 15
    // of the row's 16.
    return (static_cast<int64_t>(DibGetSize(Dib).Width) * DibBitCount(Dib) + 7) / 8;
}

bool Within(int a, int b, int c, int32_t tolerance)
{
    // All three pairs count: with a tolerance of 5, the values 100, 105 and 95 fail because the
    // last two are 10 apart.
    return std::abs(a - b) <= tolerance && std::abs(a - c) <= tolerance && std::abs(b - c) <= tolerance;
}

}  // namespace

// ---- file kind ---------------------------------------------------------------------------------

bool IsImportableImageExt(const std::string& Extension)
{
    static constexpr const char* importable[] = {".bmp", ".dib", ".jpg",  ".jpeg", ".jif",  ".jpc",    ".jp2",
                                                 ".j2k", ".tif", ".tiff", ".pic",  ".dcm",  ".dic",    ".rvg",
                                                 ".pano", ".ceph", ".crio", ".crpano", ".crceph", ".png"};
    // Compared exactly as given, so the extension needs its dot and lower case; ".BMP" is not
    // found.
    return std::find(std::begin(importable), std::end(importable), Extension) != std::end(importable);
}

std::string GetImageFileExtension(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = file.Size();
    // 132 bytes reach the end of the deepest signature, 4 bytes at offset 128. The vector then
    // shrinks to what was really read, so StartsWith does not match against the zeros of the
    // unread part.
    std::vector<uint8_t> first(132);
    first.resize(static_cast<size_t>(std::max<int64_t>(0, file.Read(first.data(), static_cast<int64_t>(first.size())))));
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t jfif[4] = {0xFF, 0xD8, 0xFF, 0xE0};
    struct Kind {
        const char* Extension;
        int64_t MinimumSize;
        size_t Offset;
        const char* Signature;
        size_t Length;
    };
    // The first match wins, and the file must also have the minimum size of its kind: 150 bytes
    // starting with BM give the empty string. The results carry no dot, unlike the entries in
    // IsImportableImageExt.
    const Kind kinds[] = {
        {"bmp", 200, 0, "BM", 2},
        {"png", 200, 0, reinterpret_cast<const char*>(png), 8},
        {"jpg", 107, 0, reinterpret_cast<const char*>(jfif), 4},
        {"j2k", 363, 4, "jP  ", 4},
        {"tif", 200, 0, "II*", 3},
        {"dcm", 666, 128, "DICM", 4},
        {"pic", 200, 0, "DDB", 3},
    };
    for (const Kind& kind : kinds) {
        if (size < kind.MinimumSize || !StartsWith(first, kind.Offset, kind.Signature, kind.Length)) continue;
        // A JPEG counts only with its JFIF marker.
        if (std::strcmp(kind.Extension, "jpg") == 0 && !StartsWith(first, 6, "JFIF", 4)) continue;
        return kind.Extension;
    }
    return "";
}

// ---- IPL headers -------------------------------------------------------------------------------

void TIplImageDeleter::operator()(IplImage* Image) const
{
    // Frees the header together with the pixels the library allocated for it; borrowed pixels stay
    // with their owner.
    if (Image != nullptr) iplDeallocate(Image, IPL_IMAGE_ALL);
}

// Describes 8-bit pixels as one gray channel and 24-bit pixels as three in blue, green, red order.
// Pixels passed in are borrowed and must stay locked while the image is used; for a null pointer
// the library allocates its own. Depth16 changes only the sample depth, so the DIB header then
// merely gives the size and the channels. The sign of the height is dropped: the first row in
// memory counts as the bottom one.
TIplImagePtr DibIplHeader(void* Pixels, const TBitmapInfoHeader* Dib, bool Depth16)
{
    if (Dib == nullptr || (Dib->biBitCount != 8 && Dib->biBitCount != 24)) return nullptr;
    if (Dib->biWidth <= 0 || Dib->biHeight == 0 || DibAbsHeight(Dib) > INT32_MAX) return nullptr;
    const bool gray = Dib->biBitCount == 8;
    // Local arrays, because the library takes these names as pointers to non-const characters.
    char grayModel[] = "GRAY";
    char grayOrder[] = "G";
    char rgbModel[] = "RGB";
    char bgrOrder[] = "BGR";
    TIplImagePtr image(iplCreateImageHeader(gray ? 1 : 3, 0, Depth16 ? IPL_DEPTH_16U : IPL_DEPTH_8U,
                                            gray ? grayModel : rgbModel, gray ? grayOrder : bgrOrder,
                                            IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, IPL_ALIGN_4BYTES, Dib->biWidth,
                                            static_cast<int32_t>(DibAbsHeight(Dib)), nullptr, nullptr, nullptr, nullptr));
    if (!image) return nullptr;
    if (Pixels != nullptr) {
        // Only imageData: the library frees what imageDataOrigin names, and these pixels are not its.
        image->imageData = static_cast<char*>(Pixels);
    } else {
        // The zeros ask for no filling, so the new pixels have no defined content.
        iplAllocateImage(image.get(), 0, 0);
        if (image->imageData == nullptr) return nullptr;
    }
    return image;
}

// ---- normal form and conversions ---------------------------------------------------------------

HGLOBAL NormalizeDib(HGLOBAL Handle, size_t& Size)
{
    Size = 0;
    const TLockedDib locked(Handle);
    const TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr) return nullptr;
    // Already in normal form: the caller gets its own handle back and must compare the two before
    // freeing both.
    if (info->biBitCount == 24 || DibHasIdentityGrayTable(info)) {
        Size = static_cast<size_t>(DibTotalSize(info));
        return Handle;
    }
    // A 4-bit DIB whose entries are all gray becomes 8-bit gray; with one coloured entry it
    // becomes 24-bit, as do 16- and 32-bit pixels.
    const bool gray = info->biBitCount <= 8 && DibIsGrayScale(info, 0);
    return ConvertFromDib(info, gray, Size);
}

HGLOBAL NormalizeDibHandle(HGLOBAL Handle)
{
    size_t size = 0;
    return NormalizeDib(Handle, size);
}

// Makes a new block even from a 24-bit source. For a core header InfoOf gives nullptr, which
// ConvertFromDib answers with nullptr.
HGLOBAL ConvertDibTo24Bit(const void* Dib, size_t& Size) { return ConvertFromDib(InfoOf(Dib), false, Size); }

HGLOBAL DibToGray8(const void* Dib, size_t& Size)
{
    Size = 0;
    const TBitmapInfoHeader* info = InfoOf(Dib);
    if (info == nullptr) return nullptr;
    if (info->biBitCount <= 8) return ConvertFromDib(info, true, Size);
    if (info->biBitCount == 24) return WeightedGrayOf24(info, Size);
    // 16- and 32-bit pixels are not three bytes: they go through a 24-bit copy.
    size_t colourSize = 0;
    HGLOBAL colour = ConvertFromDib(info, false, colourSize);
    if (colour == nullptr) return nullptr;
    HGLOBAL result = nullptr;
    {
        const TLockedDib locked(colour);
        // The gray result is a block of its own, so it survives the 24-bit copy, which is unlocked
        // at the end of this scope and then freed.
        result = WeightedGrayOf24(locked.Info(), Size);
    }
    GlobalFree(colour);
    return result;
}

HGLOBAL DibHandleToGray8(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    size_t size = 0;
    return locked ? DibToGray8(locked.Dib(), size) : nullptr;
}

HGLOBAL DibConvertToGrayBits(HGLOBAL Handle, int32_t Bits)
{
    if (Bits != 1 && Bits != 4 && Bits != 8) return nullptr;
    const TLockedDib locked(Handle);
    const TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr) return nullptr;
    // The gray levels as a bottom-up 8-bit DIB: the source itself when it is one already.
    HGLOBAL grayBlock = nullptr;
    // The packing loop takes pixel values as gray levels, which is right only where table entry i
    // is gray i. A source without such a table, or a top-down one, goes through DibToGray8 first.
    if (!DibHasIdentityGrayTable(info) || info->biHeight < 0) {
        size_t graySize = 0;
        grayBlock = DibToGray8(info, graySize);
        if (grayBlock == nullptr) return nullptr;
    }
    const TLockedDib grayLock(grayBlock);
    const TBitmapInfoHeader* gray = grayBlock != nullptr ? grayLock.Info() : info;
    const int32_t width = gray->biWidth;
    const auto height = static_cast<int32_t>(DibAbsHeight(gray));
    const int32_t levels = 1 << Bits;
    size_t size = 0;
    HGLOBAL result = DibCreateHandle(width, height, Bits, levels, size);
    if (result != nullptr) {
        const TLockedDib target(result);
        auto* table = static_cast<TRGBQuad*>(DibGetPalette(target.Dib()));
        for (int32_t i = 0; i < levels; ++i) {
            // Leaves no remainder, since 255 is a multiple of 1, 15 and 255. With 4 bits the
            // levels are 17 apart, so entry 5 is 85.
            const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
            table[i] = {v, v, v, 0};
        }
        const int64_t sourceRow = DibRowBytes(gray);
        const int64_t targetRow = DibRowBytes(target.Dib());
        const auto* from = static_cast<const uint8_t*>(DibGetBits(gray));
        auto* to = static_cast<uint8_t*>(DibGetBits(target.Dib()));
        const int32_t perByte = 8 / Bits;
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* in = from + y * sourceRow;
            uint8_t* out = to + y * targetRow;
            for (int32_t x = 0; x < width; ++x) {
                // The leftmost pixel takes the highest bits. At 4 bits, pixel x = 3 with gray 200
                // goes to byte 1 with shift 8 - 4 x 2 = 0 and value 200 >> 4 = 12. The OR below
                // relies on DibCreateHandle's zero-filled block.
                const int shift = 8 - Bits * (x % perByte + 1);
                out[x / perByte] = static_cast<uint8_t>(out[x / perByte] | ((in[x] >> (8 - Bits)) << shift));
            }
        }
    }
    if (grayBlock != nullptr) GlobalFree(grayBlock);
    if (result != nullptr) CopyResolution(result, info);
    return result;
}

// ---- gray tests --------------------------------------------------------------------------------

bool DibHandleIsGrayScale(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    return locked && DibIsGrayScale(locked.Dib(), 0);
}

bool DibIsGrayImage(HGLOBAL Handle, int32_t Tolerance, int32_t PixelsPerRow)
{
    const TLockedDib locked(Handle);
    if (!locked) return false;
    // A colour table decides alone and exactly; Tolerance and PixelsPerRow matter only for 24- and
    // 32-bit pixels without one.
    if (DibNumColors(locked.Dib()) > 0) return DibIsGrayScale(locked.Dib(), 0);
    const int32_t bitCount = DibBitCount(locked.Dib());
    if (bitCount != 24 && bitCount != 32) return false;
    const TDibSize size = DibGetSize(locked.Dib());
    // A negative count means whole rows, and a count above the width is cut to it. With 0 no pixel
    // is looked at and the answer is true.
    const int32_t pixels = PixelsPerRow < 0 ? size.Width : std::min(PixelsPerRow, size.Width);
    const int32_t pixelBytes = bitCount / 8;
    const int64_t rowBytes = DibRowBytes(locked.Dib());
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    for (int64_t y = 0; y < size.Height; ++y) {
        const uint8_t* row = bits + y * rowBytes;
        for (int32_t x = 0; x < pixels; ++x) {
            // The fourth byte of a 32-bit pixel is not compared.
            const uint8_t* p = row + static_cast<int64_t>(x) * pixelBytes;
            if (!Within(p[0], p[1], p[2], Tolerance)) return false;
        }
    }
    return true;
}

bool DibHasIdentityGrayTable(const void* Dib)
{
    // Core headers are left out because their 3-byte entries cannot be read as TRGBQuad.
    if (DibIsCoreHeader(Dib) || DibBitCount(Dib) != 8 || DibNumColors(Dib) != 256) return false;
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(Dib));
    for (int i = 0; i < 256; ++i) {
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i) return false;
    }
    return true;
}

// Goes by DibNumColors, so an 8-bit DIB whose header states no colour count still gets 256
// entries, where DibSetGrayPalette sets nothing.
void DibSetGrayRamp(void* Dib) { DibFillGrayRamp(Dib, DibNumColors(Dib)); }

void DibGetGrayLevels(const void* Dib, uint8_t (&Levels)[256])
{
    std::fill(std::begin(Levels), std::end(Levels), uint8_t{0});
    const TBitmapInfoHeader* info = InfoOf(Dib);
    if (info == nullptr || info->biPlanes != 1 || info->biBitCount != 8) return;
    // Capped because a header may state more than 256 colours, and Levels has room for no more.
    // Levels beyond a shorter table stay 0.
    const int32_t count = std::min(DibNumColors(Dib), 256);
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(Dib));
    for (int32_t i = 0; i < count; ++i) {
        // The weights add up to 1, so a gray entry keeps its value; pure red gives 0.299 x 255 =
        // 76.245, stored as 76.
        const double level = 0.114 * table[i].rgbBlue + 0.587 * table[i].rgbGreen + 0.299 * table[i].rgbRed;
        Levels[i] = static_cast<uint8_t>(std::clamp<int64_t>(Round(level), 0, 255));
    }
}

// ---- copies and inversion ----------------------------------------------------------------------

int64_t DibTotalSizeEx(const void* Dib) { return DibTotalSize(Dib); }

// Reads as many bytes as the header claims, a stated image size included, so the caller must know
// that Dib has them.
HGLOBAL CopyDibToNewHandle(const void* Dib, size_t& Size)
{
    Size = 0;
    const int64_t total = DibTotalSizeEx(Dib);
    if (total <= 0) return nullptr;
    // Not cleared first: every byte is copied.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(total));
    if (block == nullptr) return nullptr;
    std::memcpy(GlobalLock(block), Dib, static_cast<size_t>(total));
    GlobalUnlock(block);
    Size = static_cast<size_t>(total);
    return block;
}

HGLOBAL CopyDibHandleEx(HGLOBAL Handle, size_t& Size)
{
    Size = 0;
    const TLockedDib locked(Handle);
    // The header's image size may claim more than the rows need: never copy past the block.
    if (!locked || DibTotalSizeEx(locked.Dib()) > static_cast<int64_t>(GlobalSize(Handle))) return nullptr;
    return CopyDibToNewHandle(locked.Dib(), Size);
}

HGLOBAL CopyDibHandle(HGLOBAL Handle)
{
    size_t size = 0;
    return CopyDibHandleEx(Handle, size);
}

// Makes a block of the same size and copies everything but the pixels: header, colour table, row
// padding and what follows the rows. The pixel bytes are left uninitialised, so the caller must
// write them before reading any. Only the fallback for odd headers copies the pixels too.
HGLOBAL NewDibLikeHandle(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    if (!locked) return nullptr;
    const int64_t total = DibTotalSizeEx(locked.Dib());
    if (total <= 0 || total > static_cast<int64_t>(GlobalSize(Handle))) return nullptr;
    const auto* from = static_cast<const uint8_t*>(locked.Dib());
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    const int64_t rowBytes = DibRowBytes(locked.Dib());
    const int64_t pixelBytes = PixelBytesPerRow(locked.Dib());
    const int64_t rows = DibGetSize(locked.Dib()).Height;
    const int64_t head = bits - from;
    // Rows that the header places outside the block's size: the whole copy, as before.
    if (head < 0 || pixelBytes > rowBytes || head + rows * rowBytes > total) {
        size_t size = 0;
        return CopyDibToNewHandle(locked.Dib(), size);
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(total));
    if (block == nullptr) return nullptr;
    auto* to = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(to, from, static_cast<size_t>(head));
    if (rowBytes > pixelBytes) {
        for (int64_t y = 0; y < rows; ++y) {
            // With 5 pixels at 24 bits a row has 15 pixel bytes and 1 byte of padding; only that
            // last byte is copied.
            const int64_t padding = head + y * rowBytes + pixelBytes;
            std::memcpy(to + padding, from + padding, static_cast<size_t>(rowBytes - pixelBytes));
        }
    }
    // A stated image size may exceed what the rows need; the surplus behind them is copied too.
    // The test above keeps its length from going below 0.
    const int64_t tail = head + rows * rowBytes;
    std::memcpy(to + tail, from + tail, static_cast<size_t>(total - tail));
    GlobalUnlock(block);
    return block;
}

void FreeGlobalHandle(HGLOBAL& Handle) { FreeGlobalMem(Handle); }

// Leaves the row padding and the colour table alone. With indexed pixels it is the indices that
// change, so what is seen depends on the table. In 32-bit pixels the fourth byte is inverted as
// well.
void DibInvertHandle(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    if (!locked) return;
    const int64_t rowBytes = DibRowBytes(locked.Dib());
    const int64_t pixelBytes = PixelBytesPerRow(locked.Dib());
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
    for (int64_t y = 0; y < DibGetSize(locked.Dib()).Height; ++y) {
        uint8_t* row = bits + y * rowBytes;
        for (int64_t i = 0; i < pixelBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
}

void DibInvert8Bit(HGLOBAL Handle)
{
    const TLockedDib locked(Handle);
    const TBitmapInfoHeader* info = locked.Info();
    if (info == nullptr || info->biPlanes != 1 || info->biBitCount != 8) return;
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
    // Counts whole rows, so the padding is inverted too, unlike in DibInvertHandle.
    const int64_t count = DibRowBytes(info) * DibAbsHeight(info);
    for (int64_t i = 0; i < count; ++i) bits[i] = static_cast<uint8_t>(~bits[i]);
}

std::unique_ptr<TLogPalette> DibCreatePaletteIfIndexed(const void* Dib)
{
    const int32_t bitCount = DibBitCount(Dib);
    // A DIB above 8 bits may carry an optional table; testing the bit count keeps it from yielding
    // a palette.
    if (bitCount < 1 || bitCount > 8) return nullptr;
    return DibCreatePalette(Dib);
}

// ---- pixel routines ----------------------------------------------------------------------------

bool DibComputeHistogram(const void* Dib, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                         std::vector<uint32_t>& Counts, int32_t& ByteSize)
{
    // Set before the tests, so a false result comes with 256 zero counts. 1024 is their size at 4
    // bytes each.
    Counts.assign(256, 0);
    ByteSize = 1024;
    const int32_t bitCount = DibBitCount(Dib);
    if (bitCount != 8 && bitCount != 24) return false;
    const TDibSize size = DibGetSize(Dib);
    const int32_t minimumWidth = bitCount == 24 ? 4 : 1;
    // Added in 64 bits, so large values cannot wrap past the test. The 32-bit X + Width in the
    // loops relies on this.
    if (X < 0 || Y < 0 || Width < minimumWidth || Height < 1 || static_cast<int64_t>(X) + Width > size.Width ||
        static_cast<int64_t>(Y) + Height > size.Height) {
        return false;
    }
    const int64_t rowBytes = DibRowBytes(Dib);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(Dib));
    // Y counts rows as stored, so in a bottom-up DIB row 0 is the lowest.
    for (int64_t y = Y; y < static_cast<int64_t>(Y) + Height; ++y) {
        const uint8_t* row = bits + y * rowBytes;
        if (bitCount == 8) {
            // Counts the stored indices; the colour table is not consulted.
            for (int32_t x = X; x < X + Width; ++x) ++Counts[row[x]];
            continue;
        }
        // Only whole groups of 4 pixels count: a width of 10 counts 8, and the minimum width of 4
        // leaves at least one group. Each pixel is counted under the truncated mean of its
        // samples: 10, 20 and 40 give 23.
        const int32_t counted = Width / 4 * 4;
        for (int32_t x = X; x < X + counted; ++x) {
            const uint8_t* p = row + static_cast<int64_t>(x) * 3;
            ++Counts[(p[0] + p[1] + p[2]) / 3];
        }
    }
    return true;
}

void Dib24ApplyByteTable(void* Pixels, int32_t Width, int32_t Height, int32_t RowBytes, const TRGBQuad* Table)
{
    auto* rows = static_cast<uint8_t*>(Pixels);
    for (int64_t y = 0; y < Height; ++y) {
        uint8_t* row = rows + y * RowBytes;
        // The blue member serves all three samples. Table needs 256 entries, since any byte value
        // may index it; the padding stays as it is.
        for (int64_t i = 0; i < static_cast<int64_t>(Width) * 3; ++i) row[i] = Table[row[i]].rgbBlue;
    }
}

void HsvToRgb8(uint8_t H, uint8_t S, uint8_t V, uint8_t& Blue, uint8_t& Green, uint8_t& Red)
{
    // Spreads the hue byte over six sectors: k is the sector, f the position in it. 255 would land
    // on 6 and wraps to 0, the same red as H = 0. H = 128 with full S and V gives k = 3 and f =
    // 0.0118, hence red 0, green 252, blue 255.
    double h = H / 255.0 * 6;
    if (h >= 6) h = 0;
    const int k = static_cast<int>(h);
    const double f = h - k;
    const double v = V / 255.0;
    const double s = S / 255.0;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r = v, g = v, b = v;
    switch (k) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    // v itself is the byte V: no rounding detour for it.
    auto byte = [&](double value) {
        // With S = 0, p, q and t all equal v, so a gray gets exactly V in each sample.
        return value == v ? V : static_cast<uint8_t>(std::clamp<int64_t>(Round(value * 255), 0, 255));
    };
    Red = byte(r);
    Green = byte(g);
    Blue = byte(b);
}

void RgbToHsv(uint8_t R, uint8_t G, uint8_t B, double& V, double& S, double& H)
{
    const int maximum = std::max({R, G, B});
    const int minimum = std::min({R, G, B});
    V = maximum / 255.0;
    // A gray has no hue, and the divisions by range and maximum below would be by zero for black.
    if (maximum == minimum || maximum == 0) {
        S = 0;
        H = 0;
        return;
    }
    // V, S and H come out as fractions of 1, not bytes. Each of r, g and b tells how far its
    // sample lies below the maximum, from 0 for the largest to 1 for the smallest.
    const double range = maximum - minimum;
    S = range / maximum;
    const double r = (maximum - R) / range;
    const double g = (maximum - G) / range;
    const double b = (maximum - B) / range;
    double h6 = 0;
    if (R == maximum) {
        // Pure red has G at the minimum and b = 1, so the sum is 6 and H becomes 1, not 0. Pure
        // green gives 1 + 1 = 2 and H = 1/3, pure blue 3 + 1 = 4 and H = 2/3.
        h6 = G == minimum ? 5 + b : 1 - g;
    } else if (G == maximum) {
        h6 = B == minimum ? 1 + r : 3 - b;
    } else {
        h6 = R == minimum ? 3 + g : 5 - r;
    }
    H = h6 / 6;
}

void CopyRow32To24SwapRB(const uint8_t*& Source, int32_t SourceOffset, uint8_t*& Dest, int32_t Count,
                         int32_t DestOffset)
{
    // Both pointers are the caller's own and end behind the last pixel copied, so the gap between
    // rows can be the offset of the next call. Source and Dest must not overlap: in place, Dest[0]
    // would overwrite Source[0] before it is read.
    Source += SourceOffset;
    Dest += DestOffset;
    for (int32_t i = 0; i < Count; ++i, Source += 4, Dest += 3) {
        Dest[0] = Source[2];
        Dest[1] = Source[1];
        Dest[2] = Source[0];
    }
}

void CopyRow24SwapRB(const uint8_t* Source, int32_t SourceOffset, uint8_t* Dest, int32_t DestOffset, int32_t Count)
{
    const uint8_t* s = Source + SourceOffset;
    uint8_t* d = Dest + DestOffset;
    for (int32_t i = 0; i < Count; ++i, s += 3, d += 3) {
        // Kept aside so that a row can be swapped in place, where writing d[0] destroys s[0].
        const uint8_t first = s[0];
        d[1] = s[1];
        d[0] = s[2];
        d[2] = first;
    }
}

void SubtractPixelsBiased(uint8_t* Target, const uint8_t* Other, int32_t RowBytes, int32_t Rows)
{
    const int64_t count = static_cast<int64_t>(RowBytes) * Rows;
    for (int64_t i = 0; i < count; ++i) {
        // Equal samples give 128, the middle. Other 200 and Target 50 give 278, cut to 255; Other
        // 10 and Target 200 give -62, cut to 0. The run covers whole rows with their padding, so
        // both images need the same layout.
        Target[i] = static_cast<uint8_t>(std::clamp(Other[i] - Target[i] + 128, 0, 255));
    }
}

}  // namespace orbenta
