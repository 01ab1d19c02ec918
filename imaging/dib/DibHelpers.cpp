/*
 * Reads, builds and changes packed DIBs, where the header, colour table and pixel rows lie one
 * after another in a single block. The pointer functions derive positions step by step: biSize
 * places the colour table, the table's size places the pixels, and width and bit count give the
 * row length. Handle functions lock the block, check that it can hold its header and unlock it
 * again; TLockedDib also checks that the table and rows fit. DibCreateHandle builds new blocks
 * from a header filled by DibInitHeader. The rest works on plain rows and numbers: row copying,
 * size fitting, and a Gaussian blur that runs band by band through IPL.
 */
#include "imaging/dib/DibHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imaging/codecs/HvxImgLib.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// biSize is the first field of both header layouts and is compared with these sizes to tell them
// apart.
constexpr uint32_t CoreHeaderSize = sizeof(TBitmapCoreHeader);
constexpr uint32_t InfoHeaderSize = sizeof(TBitmapInfoHeader);

// A cast without a check: for a core header only biSize may be read through it, because the later
// fields lie elsewhere.
const TBitmapInfoHeader* Info(const void* Dib) { return static_cast<const TBitmapInfoHeader*>(Dib); }
const TBitmapCoreHeader* Core(const void* Dib) { return static_cast<const TBitmapCoreHeader*>(Dib); }

// Entries a full colour table has at this depth; 0 means that the bit count implies no table.
int32_t NaturalColors(int32_t BitCount)
{
    switch (BitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Widened to 64 bits so that sums starting from a huge biSize do not wrap.
int64_t HeaderSize(const void* Dib) { return Info(Dib)->biSize; }

// An info header's height is negative when rows are stored top first. It is widened before abs
// because the magnitude of INT32_MIN does not fit in 32 bits.
int64_t AbsHeight(const void* Dib)
{
    if (DibIsCoreHeader(Dib)) return Core(Dib)->bcHeight;
    return std::abs(static_cast<int64_t>(Info(Dib)->biHeight));
}

int64_t Width(const void* Dib)
{
    if (DibIsCoreHeader(Dib)) return Core(Dib)->bcWidth;
    return Info(Dib)->biWidth;
}

// Calls F on the locked block and unlocks it again; Default when the block cannot be locked or
// is too small for the header it starts with.
template <class R, class F>
R WithLocked(HGLOBAL Handle, R Default, F&& Body)
{
    void* dib = GlobalLock(Handle);
    if (dib == nullptr) return Default;
    const size_t size = GlobalSize(Handle);
    R result = Default;
    // The order matters: biSize may be read only once four bytes are known to exist, and it then
    // decides which header size the block must hold.
    if (size >= sizeof(uint32_t) && size >= (DibIsCoreHeader(dib) ? CoreHeaderSize : InfoHeaderSize)) result = Body(dib);
    GlobalUnlock(Handle);
    return result;
}

// Entry i of the colour table as (blue, green, red), whatever the entry size.
struct Bgr {
    uint8_t* p;
};

// Core headers use 3-byte entries, all others 4-byte ones. The index is not checked here, so
// callers bound it by the colour count or by the room in the block.
Bgr PaletteEntry(void* Dib, int64_t i)
{
    const int64_t entrySize = DibIsCoreHeader(Dib) ? 3 : 4;
    return {static_cast<uint8_t*>(DibGetPalette(Dib)) + i * entrySize};
}

}  // namespace

// Every other size is treated as an info header, so longer headers that begin with the same fields
// work too.
bool DibIsCoreHeader(const void* Dib) { return Info(Dib)->biSize == CoreHeaderSize; }

void* DibGetPalette(void* Dib) { return static_cast<uint8_t*>(Dib) + HeaderSize(Dib); }
const void* DibGetPalette(const void* Dib) { return static_cast<const uint8_t*>(Dib) + HeaderSize(Dib); }

// A non-zero biClrUsed wins over the bit count: an 8-bit DIB with biClrUsed 16 has 16 entries, and
// with 0 it has 256. Core headers have no such field.
int32_t DibNumColors(const void* Dib)
{
    if (DibIsCoreHeader(Dib)) return NaturalColors(Core(Dib)->bcBitCount);
    const TBitmapInfoHeader* h = Info(Dib);
    // biClrUsed is unsigned; a value beyond int32 cannot describe a real table.
    if (h->biClrUsed > 0) return static_cast<int32_t>(std::min<uint32_t>(uint32_t{h->biClrUsed}, INT32_MAX));
    return NaturalColors(h->biBitCount);
}

int32_t DibHandleNumColors(HGLOBAL Handle)
{
    return WithLocked<int32_t>(Handle, 0, [](void* dib) { return DibNumColors(dib); });
}

int32_t DibBitCount(const void* Dib)
{
    if (DibIsCoreHeader(Dib)) return Core(Dib)->bcBitCount;
    return Info(Dib)->biBitCount;
}

int32_t DibHandleBitCount(HGLOBAL Handle)
{
    return WithLocked<int32_t>(Handle, 0, [](void* dib) { return DibBitCount(dib); });
}

int64_t DibPaletteSize(const void* Dib)
{
    return static_cast<int64_t>(DibNumColors(Dib)) * (DibIsCoreHeader(Dib) ? 3 : 4);
}

// Offset of the first pixel byte. An 8-bit DIB with a 40-byte header and 256 entries gives 40 +
// 1024 = 1064.
int64_t DibHeaderAndPaletteSize(const void* Dib)
{
    int64_t size = HeaderSize(Dib) + DibPaletteSize(Dib);
    // Three 32-bit colour masks follow the header only when it has exactly the basic info size; a
    // 16-bit DIB of this kind has its pixels at 40 + 12 = 52.
    if (Info(Dib)->biSize == InfoHeaderSize && Info(Dib)->biCompression == BI_BITFIELDS) size += 3 * 4;
    return size;
}

void* DibGetBits(void* Dib) { return static_cast<uint8_t*>(Dib) + DibHeaderAndPaletteSize(Dib); }
const void* DibGetBits(const void* Dib) { return static_cast<const uint8_t*>(Dib) + DibHeaderAndPaletteSize(Dib); }

// Decided by the colour table, not by the bit count, so a 32-bit DIB without a table also gives 3.
int32_t DibSamplesPerPixel(const void* Dib) { return DibNumColors(Dib) > 0 ? 1 : 3; }

int32_t DibMaxBitCount(const void* /*Dib*/) { return 8; }

// The height here has no sign, unlike DibHeight's; the one magnitude beyond int32, 2147483648,
// becomes INT32_MAX.
TDibSize DibGetSize(const void* Dib)
{
    return {static_cast<int32_t>(Width(Dib)), static_cast<int32_t>(std::min<int64_t>(AbsHeight(Dib), INT32_MAX))};
}

int32_t DibWidth(const void* Dib) { return static_cast<int32_t>(Width(Dib)); }

// Keeps the sign, so callers can see a top-down DIB; use DibGetSize for a count of rows.
int32_t DibHeight(const void* Dib)
{
    return DibIsCoreHeader(Dib) ? static_cast<int32_t>(Core(Dib)->bcHeight) : Info(Dib)->biHeight;
}

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes.
int64_t DibWidthBytes(int64_t Bits) { return (Bits + 31) / 32 * 4; }

int64_t DibRowBytes(const void* Dib) { return DibWidthBytes(static_cast<int64_t>(DibBitCount(Dib)) * Width(Dib)); }

// A stated biSizeImage is preferred because the length of compressed pixels cannot be computed
// from width and height; with 0 the size comes from the rows.
int64_t DibTotalSize(const void* Dib)
{
    if (!DibIsCoreHeader(Dib) && Info(Dib)->biSizeImage > 0) {
        return DibHeaderAndPaletteSize(Dib) + Info(Dib)->biSizeImage;
    }
    return DibHeaderAndPaletteSize(Dib) + DibRowBytes(Dib) * AbsHeight(Dib);
}

int64_t DibHandleTotalSize(HGLOBAL Handle)
{
    return WithLocked<int64_t>(Handle, 0, [](void* dib) { return DibTotalSize(dib); });
}

int64_t DibImageSize(const void* Dib)
{
    if (!DibIsCoreHeader(Dib) && Info(Dib)->biSizeImage > 0) return Info(Dib)->biSizeImage;
    return DibRowBytes(Dib) * AbsHeight(Dib);
}

// The header itself must already be readable, since Size only judges what it claims. biSizeImage
// plays no part: the rows are measured from width, bit count and height. With 5064 bytes, 1064
// before the pixels and 100-byte rows, at most 4000 / 100 = 40 rows fit. A row size of 0 passes
// before the division.
bool DibFitsIn(const void* Dib, int64_t Size)
{
    // A header size other than a core header's that is below an info header's would put the
    // colour table over the header: no DIB.
    const int64_t headerSize = HeaderSize(Dib);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize) return false;
    if (headerSize > Size) return false;
    const int64_t headerAndPalette = DibHeaderAndPaletteSize(Dib);
    const int64_t rowBytes = DibRowBytes(Dib);
    if (headerAndPalette < 0 || rowBytes < 0 || headerAndPalette > Size) return false;
    // Rows x height may exceed 64 bits: compare by division.
    return rowBytes == 0 || AbsHeight(Dib) <= (Size - headerAndPalette) / rowBytes;
}

// True when each row has the fixed length DibRowBytes gives, so rows can be addressed by number.
// Run-length and other coded pixels fail, and bit fields count only at 16 and 32 bits.
bool DibHasPlainRows(const TBitmapInfoHeader* Info)
{
    switch (Info->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    return Info->biCompression == BI_RGB ||
           (Info->biCompression == BI_BITFIELDS && (Info->biBitCount == 16 || Info->biBitCount == 32));
}

bool DibHasGrayPalette(const void* Dib, int32_t Tolerance)
{
    const int32_t n = DibNumColors(Dib);
    if (n <= 0) return false;
    void* dib = const_cast<void*>(Dib);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* e = PaletteEntry(dib, i).p;
        const int b = e[0], g = e[1], r = e[2];
        // All three pairs are needed: with Tolerance 5, red 100, green 105 and blue 95 pass both
        // tests against red, but green and blue are 10 apart.
        if (std::abs(r - g) > Tolerance || std::abs(r - b) > Tolerance || std::abs(g - b) > Tolerance) return false;
    }
    return true;
}

// One-plane 8-bit info-header DIBs with biClrUsed 0 are answered without reading the table. Others
// need a table whose entries are gray within Tolerance, so a DIB without a table gives false.
bool DibIsGrayScale(const void* Dib, int32_t Tolerance)
{
    if (!DibIsCoreHeader(Dib)) {
        const TBitmapInfoHeader* h = Info(Dib);
        if (h->biPlanes == 1 && h->biBitCount == 8 && h->biClrUsed == 0) return true;
    }
    return DibHasGrayPalette(Dib, Tolerance);
}

bool DibHandleHasColourPalette(HGLOBAL Handle)
{
    return WithLocked<bool>(Handle, false, [Handle](void* dib) {
        if (DibBitCount(dib) != 8) return false;
        const int32_t planes = DibIsCoreHeader(dib) ? Core(dib)->bcPlanes : Info(dib)->biPlanes;
        if (planes != 1) return false;
        // A damaged colours-used count must not lead the scan past the block.
        const int64_t entrySize = DibIsCoreHeader(dib) ? 3 : 4;
        // Whole entries that fit behind the header: a 1000-byte block with a 40-byte header has
        // room for 240. A header size beyond the block makes this negative, and the scan then does
        // not run.
        const int64_t room = (static_cast<int64_t>(GlobalSize(Handle)) - HeaderSize(dib)) / entrySize;
        const int64_t n = std::min<int64_t>(DibNumColors(dib), room);
        for (int64_t i = 0; i < n; ++i) {
            const uint8_t* e = PaletteEntry(dib, i).p;
            if (e[0] != e[1] || e[1] != e[2]) return true;
        }
        return false;
    });
}

void DibInitHeader(TBitmapInfoHeader& Header, int32_t Width, int32_t Height, int32_t Colours, int32_t BitCount)
{
    std::memset(&Header, 0, sizeof(Header));
    Header.biSize = InfoHeaderSize;
    Header.biWidth = Width;
    Header.biHeight = Height;
    Header.biPlanes = 1;
    Header.biBitCount = static_cast<uint16_t>(BitCount);
    Header.biCompression = BI_RGB;
    const int64_t imageSize = DibWidthBytes(static_cast<int64_t>(BitCount) * Width) * Height;
    // A size that does not fit the field is left at 0, which makes DibTotalSize and DibImageSize
    // compute it from the rows.
    Header.biSizeImage = imageSize > 0 && imageSize <= UINT32_MAX ? static_cast<uint32_t>(imageSize) : 0;
    // Limited to what the depth allows: 300 colours at 8 bits become 256, and 24-bit DIBs get 0.
    // Asking for 0 at 8 bits still means a 256-entry table, as DibNumColors then goes by the bit
    // count.
    Header.biClrUsed = static_cast<uint32_t>(std::max(0, std::min(Colours, NaturalColors(BitCount))));
}

// The block is returned unlocked and belongs to the caller; Size stays 0 on every failure. A 100 x
// 50 DIB of 24 bits takes 40 + 300 * 50 = 15040 bytes.
HGLOBAL DibCreateHandle(int32_t Width, int32_t Height, int32_t BitCount, int32_t Colours, size_t& Size)
{
    Size = 0;
    if (Width <= 0 || Height <= 0 || BitCount <= 0) return nullptr;
    TBitmapInfoHeader header;
    DibInitHeader(header, Width, Height, Colours, BitCount);
    // The header's biSizeImage is 32-bit; the real size is measured from the rows.
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(BitCount) * Width);
    int64_t pixels = 0;
    try {
        pixels = CheckedPixelBufferSize(rowBytes, Height, 1, "DibCreateHandle");
    } catch (const EImageTooLarge&) {
        return nullptr;
    }
    if (static_cast<uint64_t>(pixels) > UINT32_MAX) return nullptr;
    const int64_t total = DibHeaderAndPaletteSize(&header) + pixels;
    // GHND gives movable memory filled with zeros, so the colour table and pixels need no clearing
    // and only the header is written.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(total));
    if (block == nullptr) return nullptr;
    void* dib = GlobalLock(block);
    std::memcpy(dib, &header, sizeof(header));
    GlobalUnlock(block);
    Size = static_cast<size_t>(total);
    return block;
}

HGLOBAL DibCreateGrayHandle(int32_t Width, int32_t Height, int32_t BitCount, size_t& Size)
{
    // The bound of 30 keeps the shift within int32. Depths without a table may pass a large count
    // here, since DibInitHeader cuts it to 0 and no ramp is then written.
    const int32_t colours = BitCount >= 1 && BitCount <= 30 ? (1 << BitCount) : 0;
    HGLOBAL block = DibCreateHandle(Width, Height, BitCount, colours, Size);
    if (block != nullptr) {
        DibSetGrayPalette(GlobalLock(block));
        GlobalUnlock(block);
    }
    return block;
}

void DibSetGrayPalette(void* Dib)
{
    DibFillGrayRamp(Dib, DibIsCoreHeader(Dib) ? DibNumColors(Dib) : static_cast<int32_t>(Info(Dib)->biClrUsed));
}

// Spreads Count grays evenly from 0 to 255: 4 entries become 0, 85, 170 and 255. Fewer than 2
// would divide by zero and are left alone. The table must have room for Count entries.
void DibFillGrayRamp(void* Dib, int32_t Count)
{
    if (Count < 2) return;
    const double factor = 255.0 / (Count - 1);
    for (int32_t i = 0; i < Count; ++i) {
        uint8_t* e = PaletteEntry(Dib, i).p;
        const auto v = static_cast<uint8_t>(std::clamp<int64_t>(Round(factor * i), 0, 255));
        e[0] = e[1] = e[2] = v;
        // Core entries have no fourth byte; writing one would hit the next entry or, after the
        // last, the first pixel.
        if (!DibIsCoreHeader(Dib)) e[3] = 0;
    }
}

void DibInvertPalette(void* Dib, int32_t Count)
{
    // Capped at the table's own size so that pixel bytes behind it are never inverted.
    const int32_t n = std::min(Count, DibNumColors(Dib));
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* e = PaletteEntry(Dib, i).p;
        for (int c = 0; c < 3; ++c) e[c] = static_cast<uint8_t>(255 - e[c]);
    }
}

std::unique_ptr<TLogPalette> DibCreatePalette(const void* Dib)
{
    const int32_t n = DibNumColors(Dib);
    if (n <= 0) return nullptr;
    auto palette = std::make_unique<TLogPalette>();
    palette->palVersion = 0x300;
    palette->palPalEntry.resize(static_cast<size_t>(n));
    void* dib = const_cast<void*>(Dib);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* e = PaletteEntry(dib, i).p;
        // DIB entries are stored blue first, palette entries red first, hence the reversed order.
        palette->palPalEntry[static_cast<size_t>(i)] = {e[2], e[1], e[0], 0};
    }
    return palette;
}

// Swaps the stored rows from the outside inwards and leaves the header as it is. With 5 rows it
// swaps 0 with 4 and 1 with 3, and row 2 stays. A block too short for its rows is left unchanged.
void DibFlipVertical(HGLOBAL Handle)
{
    void* dib = GlobalLock(Handle);
    if (dib == nullptr) return;
    const int64_t height = AbsHeight(dib);
    const int64_t rowBytes = DibRowBytes(dib);
    // Never beyond the block, whatever the header claims.
    const int64_t available = static_cast<int64_t>(GlobalSize(Handle)) - DibHeaderAndPaletteSize(dib);
    if (height > 1 && rowBytes > 0 && available >= rowBytes * height) {
        auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
        for (int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(bits + top * rowBytes, bits + (top + 1) * rowBytes, bits + bottom * rowBytes);
        }
    }
    GlobalUnlock(Handle);
}

TLockedDib::TLockedDib(HGLOBAL Handle) : handle_(Handle)
{
    void* dib = GlobalLock(Handle);
    if (dib == nullptr) return;
    // Set before the checks, so the destructor releases the lock even when the block is rejected
    // and dib_ stays null.
    locked_ = true;
    const auto size = static_cast<int64_t>(GlobalSize(Handle));
    if (size < static_cast<int64_t>(sizeof(uint32_t))) return;
    if (size < (DibIsCoreHeader(dib) ? CoreHeaderSize : InfoHeaderSize)) return;
    if (!DibFitsIn(dib, size)) return;
    dib_ = dib;
}

TLockedDib::~TLockedDib()
{
    if (locked_) GlobalUnlock(handle_);
}

// Null also for a valid DIB with a core header, so callers must test the result. The pointer is
// good only while this object holds the lock.
TBitmapInfoHeader* TLockedDib::Info() const
{
    if (dib_ == nullptr || DibIsCoreHeader(dib_)) return nullptr;
    return static_cast<TBitmapInfoHeader*>(dib_);
}

// Copies the shorter of the two steps per row, which drops or leaves out padding. A negative step
// walks upwards, and its pointer must then start at the row highest in memory: steps 100 and -104
// copy 100 bytes per row and reverse the row order. Source and destination must not overlap.
void CopyImageRows(const void* Source, void* Destination, int32_t Rows, int32_t SourceStep, int32_t DestinationStep)
{
    const size_t bytes = static_cast<size_t>(std::min(std::abs(static_cast<int64_t>(SourceStep)),
                                                      std::abs(static_cast<int64_t>(DestinationStep))));
    const auto* s = static_cast<const uint8_t*>(Source);
    auto* d = static_cast<uint8_t*>(Destination);
    for (int32_t y = 0; y < Rows; ++y) {
        std::memcpy(d, s, bytes);
        s += SourceStep;
        d += DestinationStep;
    }
}

// The longer side is set to its own limit, up or down, and the other follows in proportion: 400 x
// 200 with limits of 100 becomes 100 x 50. Equal sides go by the height. The shorter side never
// drops below 2 when scaled, so 1000 x 3 becomes 100 x 2. A zero side leaves the size unchanged.
void FitSizeKeepAspect(int32_t Width, int32_t Height, int32_t MaxWidth, int32_t MaxHeight, int32_t& NewWidth,
                       int32_t& NewHeight)
{
    NewWidth = Width;
    NewHeight = Height;
    if (Width == 0 || Height == 0) return;
    if (Height < Width) {
        if (Width != MaxWidth) {
            NewWidth = MaxWidth;
            NewHeight = static_cast<int32_t>(std::max<int64_t>(2, Round(static_cast<double>(Height) * MaxWidth / Width)));
        }
    } else if (Height != MaxHeight) {
        NewHeight = MaxHeight;
        NewWidth = static_cast<int32_t>(std::max<int64_t>(2, Round(static_cast<double>(Width) * MaxHeight / Height)));
    }
}

void FitSizeKeepAspectSquare(int32_t Width, int32_t Height, int32_t Max, int32_t& NewWidth, int32_t& NewHeight)
{
    FitSizeKeepAspect(Width, Height, Max, Max, NewWidth, NewHeight);
}

// The taps are divided by their sum, so they add up to 1 and the blur keeps the overall
// brightness. Count 3 with Sigma 1 gives about 0.274, 0.452 and 0.274.
void GaussianKernel(double Sigma, int32_t Count, std::vector<float>& Values)
{
    Values.assign(static_cast<size_t>(std::max(0, Count)), 0.0f);
    if (Count <= 0) return;
    const int32_t a = (Count - 1) / 2;
    // Written as a negation so that a NaN Sigma also ends here.
    if (!(Sigma > 0)) {
        // No spread: the identity kernel.
        Values[static_cast<size_t>(a)] = 1.0f;
        return;
    }
    double sum = 0;
    std::vector<double> taps(Values.size());
    for (int32_t i = 0; i < Count; ++i) {
        const double offset = i - a;
        taps[static_cast<size_t>(i)] = std::exp(-(offset * offset) / (2 * Sigma * Sigma));
        sum += taps[static_cast<size_t>(i)];
    }
    for (size_t i = 0; i < taps.size(); ++i) Values[i] = static_cast<float>(taps[i] / sum);
}

namespace {

// IPL objects released on every path.
struct IplImageFree {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
struct IplHeaderFree {
    // For headers whose pixels belong to the caller or to another image: only the header may be
    // freed.
    void operator()(IplImage* image) const { iplDeallocateHeader(image); }
};
struct IplKernelFree {
    void operator()(IplConvKernelFP* kernel) const { iplDeleteConvKernelFP(kernel); }
};

// Rows per band of the Gaussian blur: a band's two float copies stay in the processor's cache.
constexpr int32_t kGaussianBandRows = 64;

// A one-channel gray header of the depth and alignment, bottom-left origin.
IplImage* GrayHeader(int32_t depth, int32_t align, int32_t width, int32_t height)
{
    // Writable arrays, because string literals cannot be passed as plain char pointers.
    char model[] = "GRAY";
    char sequence[] = "G";
    return iplCreateImageHeader(1, 0, depth, model, sequence, IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, align, width, height,
                                nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Any Depth other than 16 is taken as 8 bits. Rows on both sides must be padded to 4 bytes, as
// DibWidthBytes gives them. Destination must not overlap Source, because a band reads source rows
// that lie in its neighbours' ranges.
void GaussianBlurIpl(const void* Source, void* Destination, int32_t Depth, int32_t Width, int32_t Height, double Sigma)
{
    const int32_t depth = Depth == 16 ? IPL_DEPTH_16U : IPL_DEPTH_8U;
    // Three sigmas to each side plus the centre: Sigma 2 gives 6 * 2 + 1 = 13 taps. The count is
    // always odd, so count / 2 is the centre tap; a Sigma of 0 gives one tap and leaves the
    // picture as it is.
    const auto count = static_cast<int32_t>(std::max<int64_t>(0, Round(3 * Sigma)) * 2 + 1);
    std::vector<float> taps;
    GaussianKernel(Sigma, count, taps);
    std::unique_ptr<IplConvKernelFP, IplKernelFree> horizontal(
        iplCreateConvKernelFP(count, 1, count / 2, 0, taps.data()));
    std::unique_ptr<IplConvKernelFP, IplKernelFree> vertical(iplCreateConvKernelFP(1, count, 0, count / 2, taps.data()));
    if (!horizontal || !vertical) throw EOutOfMemory("GaussianBlurIpl: no kernels");
    const int32_t reach = count / 2;
    // Band by band, each band's float rows stay in the cache between the three steps instead of
    // two float images of the whole picture going through memory. A band's float rows reach the
    // kernel's rows beyond it, so each of its rows comes out as from one pass over the picture.
    ForEachOfRowBands(Height, (Height + kGaussianBandRows - 1) / kGaussianBandRows, [&](int32_t First, int32_t End) {
        // For First 64, End 128 and a reach of 6, rows 58 to 133 are read. Cutting off at the
        // picture's edges leaves the missing rows to the border mode below.
        const int32_t low = std::max(0, First - reach), high = std::min(Height, End + reach);
        std::unique_ptr<IplImage, IplHeaderFree> source(GrayHeader(depth, IPL_ALIGN_DWORD, Width, high - low));
        std::unique_ptr<IplImage, IplHeaderFree> destination(GrayHeader(depth, IPL_ALIGN_DWORD, Width, End - First));
        std::unique_ptr<IplImage, IplImageFree> scaled(GrayHeader(IPL_DEPTH_32F, IPL_ALIGN_QWORD, Width, high - low));
        std::unique_ptr<IplImage, IplImageFree> blurred(GrayHeader(IPL_DEPTH_32F, IPL_ALIGN_QWORD, Width, high - low));
        // A view into blurred: the same width, depth and alignment give it the same row step, and
        // it owns no pixels.
        std::unique_ptr<IplImage, IplHeaderFree> inner(GrayHeader(IPL_DEPTH_32F, IPL_ALIGN_QWORD, Width, End - First));
        if (!source || !destination || !scaled || !blurred || !inner) throw EOutOfMemory("GaussianBlurIpl: no image headers");
        // The 64-bit product keeps the offset from overflowing on large pictures. The const is
        // cast away only because the header's field is not const; the source is just read.
        source->imageData = static_cast<char*>(const_cast<void*>(Source)) + int64_t(low) * source->widthStep;
        source->imageDataOrigin = source->imageData;
        destination->imageData = static_cast<char*>(Destination) + int64_t(First) * destination->widthStep;
        destination->imageDataOrigin = destination->imageData;
        iplAllocateImageFP(scaled.get(), 0, 0);
        iplAllocateImageFP(blurred.get(), 0, 0);
        // The allocation calls return nothing, so a failure shows only as a null pixel pointer.
        if (scaled->imageData == nullptr || blurred->imageData == nullptr) {
            throw EOutOfMemory("GaussianBlurIpl: no memory for the float rows");
        }
        // Maps the full integer range to 0..1, so 255 at 8 bits becomes 1.0; the last scaling step
        // maps it back.
        iplScaleFP(source.get(), scaled.get(), 0.0f, 1.0f);
        // Repeats the outermost pixels, so the picture's edges do not darken; it must be set
        // before the convolution. Where a band ends inside the picture, the repeated rows affect
        // only the extra rows, which are discarded.
        iplSetBorderMode(scaled.get(), IPL_BORDER_REPLICATE, IPL_SIDE_ALL, 0);
        iplConvolveSep2DFP(scaled.get(), blurred.get(), horizontal.get(), vertical.get());
        // Only the band's own rows go back; the rows beyond it were read, not written.
        inner->imageData = blurred->imageData + int64_t(First - low) * blurred->widthStep;
        inner->imageDataOrigin = inner->imageData;
        iplScaleFP(inner.get(), destination.get(), 0.0f, 1.0f);
    });
}

}  // namespace orbenta
