// Measures, construction and inspection of packed DIBs, and a few size helpers.
//
// A packed DIB (platform/win/Dib.h) is a header, a colour table and the pixel rows, bottom row
// first, each padded to 4 bytes. A header whose size field is 12 is a core header (3-byte colour
// entries); any other is read as an info header (4-byte entries). Functions taking a DIB pointer
// expect a whole DIB at that address; the "Handle" variants lock the global memory block for the
// call. New blocks are movable and zero-filled; the receiver owns them.
//
// Sizes are computed in 64 bits, so no header value can wrap them. Heights are positive
// (bottom-up); the byte sizes count the absolute height so that a top-down DIB is measured right.
// The DIB functions do not raise; GaussianBlurIpl raises as the codec library's binding does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct TDibSize {
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TDibSize&, const TDibSize&) = default;
};

// ---- measures and tests ------------------------------------------------------------------------

bool DibIsCoreHeader(const void* Dib);
// The colour table: the DIB's address plus its header size.
void* DibGetPalette(void* Dib);
const void* DibGetPalette(const void* Dib);
// Info header: biClrUsed when above 0, else the natural count of the bit count (1 -> 2, 4 -> 16,
// 8 -> 256, other -> 0). Core header: the natural count.
int32_t DibNumColors(const void* Dib);
int32_t DibHandleNumColors(HGLOBAL Handle);
int32_t DibBitCount(const void* Dib);
int32_t DibHandleBitCount(HGLOBAL Handle);
// DibNumColors x 3 (core) or x 4 (info).
int64_t DibPaletteSize(const void* Dib);
// Header size + colour table (+ the three colour masks of a 40-byte BI_BITFIELDS header, which
// the BMP layout places there).
int64_t DibHeaderAndPaletteSize(const void* Dib);
void* DibGetBits(void* Dib);
const void* DibGetBits(const void* Dib);
// 1 with a colour table, 3 without.
int32_t DibSamplesPerPixel(const void* Dib);
// 8: the bits per sample that the DICOM export states.
int32_t DibMaxBitCount(const void* Dib);
// Width and absolute height.
TDibSize DibGetSize(const void* Dib);
// The width and the height as the header states them (16-bit fields of a core header, 32-bit
// fields of an info header; an info header's height keeps its sign).
int32_t DibWidth(const void* Dib);
int32_t DibHeight(const void* Dib);
// (Bits + 31) div 32 x 4.
int64_t DibWidthBytes(int64_t Bits);
int64_t DibRowBytes(const void* Dib);
// Core: row bytes x height + colour table + header. Info with biSizeImage above 0: header +
// colour table + biSizeImage; else header + colour table + row bytes x height.
int64_t DibTotalSize(const void* Dib);
int64_t DibHandleTotalSize(HGLOBAL Handle);
// Bytes of the pixels: biSizeImage when above 0 (info header), else row bytes x height.
int64_t DibImageSize(const void* Dib);
// Whether Size bytes hold the header, the colour table and the rows of the absolute height that
// the DIB describes; computed so that no header value can overflow it. A header size that is
// neither a core header's nor at least an info header's fits nowhere. Size is at least 4.
bool DibFitsIn(const void* Dib, int64_t Size);
// Whether the pixels are plain rows of a bit count rows can have (1, 4, 8, 16, 24 or 32; bit
// fields at 16 and 32): coded pixels (run lengths, JPEG, PNG, an unknown compression) are no rows
// to move or convert, and their header's size need not cover the rows it declares.
bool DibHasPlainRows(const TBitmapInfoHeader* Info);
// False without a colour table; true when in every entry red, green and blue differ pairwise by
// at most Tolerance.
bool DibHasGrayPalette(const void* Dib, int32_t Tolerance);
// True for a one-plane 8-bit DIB whose info header gives no colour count (read as a gray ramp
// without looking at the table); otherwise DibHasGrayPalette.
bool DibIsGrayScale(const void* Dib, int32_t Tolerance);
// True when an 8-bit, one-plane DIB has an entry whose red, green and blue are not all equal.
bool DibHandleHasColourPalette(HGLOBAL Handle);

// ---- construction ------------------------------------------------------------------------------

// A 40-byte header: planes 1, BI_RGB, biSizeImage = row bytes x height, biClrUsed = the smaller
// of Colours and the natural count of BitCount.
void DibInitHeader(TBitmapInfoHeader& Header, int32_t Width, int32_t Height, int32_t Colours, int32_t BitCount);
// A zero-filled movable block of DibTotalSize bytes holding the header (the colour table stays
// zero), Size its byte count. nullptr (Size 0) when Width or Height is 0 or less, the total size
// is 0, it exceeds the pixel buffer limit or the memory cannot be had.
HGLOBAL DibCreateHandle(int32_t Width, int32_t Height, int32_t BitCount, int32_t Colours, size_t& Size);
// DibCreateHandle with 2^BitCount colours and the gray ramp of DibSetGrayPalette.
HGLOBAL DibCreateGrayHandle(int32_t Width, int32_t Height, int32_t BitCount, size_t& Size);
// For n = biClrUsed entries (n >= 2): entry i gets blue = green = red = round(255 / (n - 1) x i),
// halves to even, reserved 0. Nothing for fewer than 2 entries.
void DibSetGrayPalette(void* Dib);
// The same ramp over the first Count entries of the colour table.
void DibFillGrayRamp(void* Dib, int32_t Count);
// 255 - value for blue, green and red of the first Count colour-table entries (at most the
// table's entries).
void DibInvertPalette(void* Dib, int32_t Count);
// A logical palette with one entry (red, green, blue, flags 0) per colour-table entry; nullptr
// for a DIB without colour table.
std::unique_ptr<TLogPalette> DibCreatePalette(const void* Dib);
// Turns the rows upside down in place (nothing for a height of 1 or less, or no block).
void DibFlipVertical(HGLOBAL Handle);

// ---- locking ------------------------------------------------------------------------------------

// Locks a DIB block for a scope and unlocks it on every path. Dib() is nullptr when there is no
// block, it cannot be locked, or it does not hold the whole DIB its header describes (header,
// colour table and the rows of the absolute height), so callers never read past the block.
class TLockedDib {
public:
    explicit TLockedDib(HGLOBAL Handle);
    ~TLockedDib();
    TLockedDib(const TLockedDib&) = delete;
    TLockedDib& operator=(const TLockedDib&) = delete;

    void* Dib() const { return dib_; }
    // The info header; nullptr without a DIB or for a core header.
    TBitmapInfoHeader* Info() const;
    explicit operator bool() const { return dib_ != nullptr; }

private:
    HGLOBAL handle_;
    void* dib_ = nullptr;
    bool locked_ = false;
};

// ---- other helpers -----------------------------------------------------------------------------

// Copies Rows rows of min(|SourceStep|, |DestinationStep|) bytes, advancing each pointer by its
// own signed step.
void CopyImageRows(const void* Source, void* Destination, int32_t Rows, int32_t SourceStep, int32_t DestinationStep);
// Scales (Width, Height) to touch MaxWidth (landscape) or MaxHeight (otherwise), keeping the
// aspect; the other side is rounded (halves to even) and at least 2. Grows as well as shrinks.
// The size stays when Width or Height is 0, or the governing side already has its maximum.
void FitSizeKeepAspect(int32_t Width, int32_t Height, int32_t MaxWidth, int32_t MaxHeight, int32_t& NewWidth,
                       int32_t& NewHeight);
void FitSizeKeepAspectSquare(int32_t Width, int32_t Height, int32_t Max, int32_t& NewWidth, int32_t& NewHeight);
// Count taps of a normalised Gaussian for the offsets -a..a, a = (Count - 1) div 2.
void GaussianKernel(double Sigma, int32_t Count, std::vector<float>& Values);
// Gaussian blur of a gray image (Depth 16: 16-bit samples, else 8-bit; rows bottom-up, each
// padded to 4 bytes) into Destination of the same layout, through the IPL entries of the image
// codec library: scaled to floats 0..1, convolved with round(3 Sigma) x 2 + 1 taps in each
// direction (edges replicated) and scaled back. Binds the library (raises as the binding does).
void GaussianBlurIpl(const void* Source, void* Destination, int32_t Depth, int32_t Width, int32_t Height, double Sigma);

}  // namespace orbenta
