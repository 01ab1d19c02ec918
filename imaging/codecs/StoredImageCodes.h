// The codes that stored image blocks carry, the compression settings of the program's image
// settings and how a DIB picks one, and the orientation bits of an image record's flags word.
// Everything here is pure bookkeeping except ApplyOrientationFlags, which turns a DIB
// (imaging/dib/DibGeometry.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TCustomIniFile;

// ---- stored formats and compression codes ------------------------------------------------------

// The format of a stored image block.
inline constexpr int32_t StoredFormatDib = 0;  // uncompressed packed DIB
inline constexpr int32_t StoredFormatJpeg = 1;  // JPEG file
inline constexpr int32_t StoredFormatDib2 = 2;  // uncompressed packed DIB
inline constexpr int32_t StoredFormatZip = 3;  // zlib stream of a packed DIB
inline constexpr int32_t StoredFormatJpeg2000 = 4;  // JPEG 2000 codestream or JP2 file
inline constexpr int32_t StoredFormatJpeg2000b = 6;  // JPEG 2000 codestream or JP2 file

// The kind of compression. One numbering serves both the compression codes of stored formats and
// the modes of compression settings: the program ini's "...CompressMode" keys, the compression
// pair that new images are stored with and the large thumbnails' mode all count 0 none, 1 JPEG,
// 2 lossless zlib, 3 JPEG 2000 (so the documents' default mode 2 is zlib). Any other mode means
// no compression.
inline constexpr int32_t CompressionNone = 0;
inline constexpr int32_t CompressionJpeg = 1;
inline constexpr int32_t CompressionZip = 2;
inline constexpr int32_t CompressionJpeg2000 = 3;

// 0 and 2 give 0, 1 gives 1, 3 gives 2, 4 and 6 give 3; any other code 0.
int32_t StoredFormatToCompression(int32_t StoredFormat);
// "None", "JPEG", "Zip", "JPEG2000"; any other code "(unknown)".
std::string CompressionTypeName(int32_t Compression);

// ---- compression settings ----------------------------------------------------------------------

// A compression setting: Mode counts as the Compression... codes above.
struct TCompressionSetting {
    uint8_t Mode = 0;
    int32_t Quality = 0;
    friend bool operator==(const TCompressionSetting&, const TCompressionSetting&) = default;
};

void MakeCompressionParams(uint8_t Mode, int32_t Quality, TCompressionSetting& Setting);

// The compression part of the program's image settings. The defaults are the preset that an
// "XRImageCompressMode" of 9999 selects.
struct TImageCompressionSettings {
    TCompressionSetting XRay{CompressionJpeg, 90};       // gray X-ray images
    TCompressionSetting Camera{CompressionJpeg, 80};     // colour camera images
    TCompressionSetting LargeThumb{CompressionJpeg, 75};  // large thumbnails
    TCompressionSetting Document{CompressionZip, 60};    // documents
    friend bool operator==(const TImageCompressionSettings&, const TImageCompressionSettings&) = default;
};

// Reads section "Images" of the program ini: "XRImageCompressMode" (default 9999, which selects the
// preset and reads nothing else), "XRImageCompressFact" (90), "IOImageCompressMode" (1) and
// "IOImageCompressFact" (80), "IOLargeThumbCompressMode" (1) and "IOLargeThumbCompressFact" (75),
// "DocCompressMode" (2) and "DocCompressFact" (75). A mode is a byte: its low 8 bits count.
TImageCompressionSettings ReadImageCompressionSettings(const TCustomIniFile& Ini);

// The program's settings: the preset until the program settings loader installs what it read.
// Set them at start-up, before other threads compress images.
TImageCompressionSettings& ImageCompressionSettings();

// The JPEG setting for a DIB: the camera setting when its mode is JPEG, else JPEG at 85; then, for
// a DIB of at most 8 bits with a gray colour table, the X-ray setting when its mode is JPEG, else
// JPEG at 90. A block that is no usable DIB gets the camera choice.
TCompressionSetting GetCompressionParamsForDibHandle(HGLOBAL Dib);
// Mode 0 and quality 0 unless Wanted; then the document setting for DIBs with more than one plane
// or fewer than 8 bits, the X-ray setting for DIBs with a gray colour table, the camera setting
// for one-plane 24-bit DIBs, and mode 0, quality 0 for anything else.
TCompressionSetting GetCompressionParamsForDib(HGLOBAL Dib, bool Wanted);

// ---- orientation bits of the image record's flags ------------------------------------------------

// Bit 3: the stored rows are in the current order; when it is clear (rows of older versions) the
// stored picture is upside down. Bit 13: the JPEG data was coded from the DIB's rows mirrored top
// to bottom, which makes an upright JPEG file; a JPEG without it holds the DIB's rows as they lie
// (bottom row first), a file that shows upright only when turned. Every JPEG the program stores
// for an image carries bit 13; large thumbnails, read with bit 3 alone, hold the rows as they lie.
inline constexpr uint32_t ImageFlagNormalRows = 0x8;
inline constexpr uint32_t ImageFlagJpegData = 0x2000;

// Bits 14-16 := Rotation (0 none, 1 a quarter turn, 2 a half turn, 3 three quarters), bit 17 :=
// MirrorX, bit 18 := MirrorY; the other bits stay.
void EncodeOrientationFlags(uint32_t& Flags, int32_t Rotation, bool MirrorX, bool MirrorY);
void DecodeOrientationFlags(uint32_t Flags, int32_t& Rotation, bool& MirrorX, bool& MirrorY);
// Rotation 1, 2, 3 turns the DIB with RotateMirrorDib codes 3, 4, 5; then mirror X (code 1), then
// mirror Y (code 2); each in place, the variable receiving each result.
void ApplyOrientationFlags(uint32_t Flags, HGLOBAL& Dib);

// Whether the picture our decoders give of a stored block of StoredFormat (a JPEG file as any
// viewer shows it) is mirrored top to bottom to show the image: for JPEG when exactly one of bits
// 3 and 13 is set, for every other format when bit 3 is clear.
bool ExpandedDibNeedsFlip(uint32_t Flags, int32_t StoredFormat);

}  // namespace orbenta
