// Functions over packed DIBs in movable global memory blocks that the viewer, the TIFF and bitmap
// file code, the tool windows and the DIB filters share: an image file's kind from its first
// bytes, the two normal forms the viewer works with (24-bit colour, or 8-bit gray with the identity
// gray table), gray tests and conversions, copies, inversion, histograms, HSV conversion and row
// copies. Header arithmetic and DIB creation come from imaging/dib/DibHelpers.h; the conversions
// run through the IPL entries of the image codec library (imaging/codecs/HvxImgLib.h), whose
// binding raises when the library cannot be bound.
//
// Functions taking a DIB pointer expect a whole DIB at that address. The "Handle" functions lock
// the block for the call and treat a block that does not hold the whole DIB its header describes
// as no DIB (none, false, or nothing changed). New blocks are movable and zero-filled; the receiver
// owns them. The conversions take info headers (40 bytes or more); a core-header DIB gives none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/codecs/HvxImgLib.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// ---- file kind ---------------------------------------------------------------------------------

// "BM" as the little-endian word at the start of a bitmap file.
inline constexpr uint16_t BmpFileSignature = 19778;

// The extension of the first kind whose signature the file starts with, tested in this order:
// "bmp" ("BM", at least 200 bytes), "png" (PNG signature, 200), "jpg" (FF D8 FF E0 and "JFIF" at
// 6, 107), "j2k" ("jP  " at 4, 363), "tif" ("II*" only, 200), "dcm" ("DICM" at 128, 666), "pic"
// ("DDB", 200); else empty. Raises the file stream's open error when the file cannot be opened.
std::string GetImageFileExtension(const std::string& FileName);

// Whether files of the extension (lower case, with the dot: ".jpg") are images the program
// imports: bitmaps, JPEG, JPEG 2000, TIFF, PNG, DICOM and the raw and vendor formats it reads.
bool IsImportableImageExt(const std::string& Extension);

// ---- IPL headers over DIB pixels ---------------------------------------------------------------

// Frees an IPL image with what the library allocated for it (its ROI, pixels it allocated); pixels
// attached through imageData alone stay their owner's.
struct TIplImageDeleter {
    void operator()(IplImage* Image) const;
};
using TIplImagePtr = std::unique_ptr<IplImage, TIplImageDeleter>;

// An IPL header for the pixels of an info-header DIB: 8-bit DIBs one "GRAY" channel "G", 24-bit
// three "RGB" channels in the order "BGR"; depth 8 (16 with Depth16), bottom-left origin, rows
// aligned to 4 bytes, the header's width and absolute height. With Pixels the header points at
// them (they stay the caller's); without, the library allocates the image. None for other bit
// counts.
TIplImagePtr DibIplHeader(void* Pixels, const TBitmapInfoHeader* Dib, bool Depth16 = false);

// ---- normal form and conversions ---------------------------------------------------------------

// A normal DIB (24-bit, or 8-bit with the identity gray table) is returned itself, Size its total
// size. Otherwise a new DIB: 24-bit when the bit count is above 8 or the colour table is not gray,
// else 8-bit with the 256-entry gray ramp; the resolution fields are copied. None (Size 0) for no
// block or an unusable one.
HGLOBAL NormalizeDib(HGLOBAL Handle, size_t& Size);
HGLOBAL NormalizeDibHandle(HGLOBAL Handle);
// A new 24-bit DIB of the pixels, the resolution copied.
HGLOBAL ConvertDibTo24Bit(const void* Dib, size_t& Size);
// A new 8-bit gray DIB with the 256-entry ramp: the luminance of the colour of each pixel (DIBs
// of 8 bits or fewer) or of its samples (deeper DIBs); the resolution copied.
HGLOBAL DibToGray8(const void* Dib, size_t& Size);
HGLOBAL DibHandleToGray8(HGLOBAL Handle);
// A new DIB of the same size with Bits (1, 4 or 8) bits per pixel and 2^Bits gray entries
// (entry i = i x 255 div (2^Bits - 1)), the resolution copied; each pixel keeps the upper Bits
// bits of its 8-bit gray level, the first pixel of a byte in its upper bits. None for other Bits.
HGLOBAL DibConvertToGrayBits(HGLOBAL Handle, int32_t Bits);

// ---- gray tests --------------------------------------------------------------------------------

// DibIsGrayScale (imaging/dib/DibHelpers.h) with tolerance 0.
bool DibHandleIsGrayScale(HGLOBAL Handle);
// DIBs without a colour table (24 and 32 bits): true when the first PixelsPerRow pixels of every
// row (all of them when negative) have blue, green and red within Tolerance; other DIBs without
// a table are not gray. DIBs with a table: DibIsGrayScale with tolerance 0.
bool DibIsGrayImage(HGLOBAL Handle, int32_t Tolerance, int32_t PixelsPerRow);
// 8-bit, 256 colours and entry i = (i, i, i) for every i.
bool DibHasIdentityGrayTable(const void* Dib);
// Fills the table's entries (its colour count) with the gray round(255 / (n - 1) x i).
void DibSetGrayRamp(void* Dib);
// Gray level of each colour-table entry of a one-plane 8-bit DIB: round(0.114 blue + 0.587 green
// + 0.299 red); the other entries (and every entry of other DIBs) are 0.
void DibGetGrayLevels(const void* Dib, uint8_t (&Levels)[256]);

// ---- copies and inversion ----------------------------------------------------------------------

// The DIB's total size (imaging/dib/DibHelpers.h DibTotalSize).
int64_t DibTotalSizeEx(const void* Dib);
// A new zero-filled block of DibTotalSizeEx bytes holding a copy; none (Size 0) when the size is 0.
HGLOBAL CopyDibToNewHandle(const void* Dib, size_t& Size);
HGLOBAL CopyDibHandleEx(HGLOBAL Handle, size_t& Size);
HGLOBAL CopyDibHandle(HGLOBAL Handle);
// A new block like CopyDibHandle's whose pixels are left for the caller to write: the header,
// the colour table, each row's padding and any bytes after the rows are copied. None where
// CopyDibHandle gives none.
HGLOBAL NewDibLikeHandle(HGLOBAL Handle);
// Frees the block when set and clears the variable.
void FreeGlobalHandle(HGLOBAL& Handle);
// Complements the pixel bytes of every row in place (the padding stays).
void DibInvertHandle(HGLOBAL Handle);
// Complements every byte of the pixel area of a one-plane 8-bit DIB; other DIBs stay as they are.
void DibInvert8Bit(HGLOBAL Handle);
// The logical palette of a 1- to 8-bit DIB; none for deeper DIBs.
std::unique_ptr<TLogPalette> DibCreatePaletteIfIndexed(const void* Dib);

// ---- pixel routines ----------------------------------------------------------------------------

// 256 counts of the region (X, Y, Width, Height in stored coordinates: Y counts stored rows from
// the first). 8-bit DIBs count pixel values; 24-bit DIBs (blue + green + red) div 3 of each group
// of four pixels in a row, a remainder of one to three pixels per row not being counted. ByteSize
// is 1024. False, with all counts 0, for other bit counts, a region outside the image, no row, or
// fewer than four pixels per row of a 24-bit DIB.
bool DibComputeHistogram(const void* Dib, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                         std::vector<uint32_t>& Counts, int32_t& ByteSize);
// Replaces each of the first Width x 3 bytes of every row by the first byte (rgbBlue) of its
// entry of the 256-entry table.
void Dib24ApplyByteTable(void* Pixels, int32_t Width, int32_t Height, int32_t RowBytes, const TRGBQuad* Table);
// HSV bytes to blue, green and red (S = 0 gives V in all three).
void HsvToRgb8(uint8_t H, uint8_t S, uint8_t V, uint8_t& Blue, uint8_t& Green, uint8_t& Red);
// 0..255 samples to V, S and H in 0..1.
void RgbToHsv(uint8_t R, uint8_t G, uint8_t B, double& V, double& S, double& H);
// Copies Count four-byte pixels from Source + SourceOffset to three-byte pixels at Dest +
// DestOffset, exchanging the first and third byte; both pointers end past what was copied.
void CopyRow32To24SwapRB(const uint8_t*& Source, int32_t SourceOffset, uint8_t*& Dest, int32_t Count,
                         int32_t DestOffset);
// Copies Count three-byte pixels exchanging the first and third byte; nothing for Count < 1.
void CopyRow24SwapRB(const uint8_t* Source, int32_t SourceOffset, uint8_t* Dest, int32_t DestOffset, int32_t Count);
// Target = Other - Target + 128, limited to 0..255, for every byte of RowBytes x Rows.
void SubtractPixelsBiased(uint8_t* Target, const uint8_t* Other, int32_t RowBytes, int32_t Rows);

}  // namespace orbenta
