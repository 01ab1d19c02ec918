// HD Photo (JPEG XR) images in memory: compression of an uncompressed buffer, its properties and
// decompression, through the HD Photo codec of libjxr.
//
// The codec factory is created once for the process by the first operation, which loads libjxr
// (or by HdInitImagingFactory), and released when the image library ends (HdDoneImagingFactory);
// without it (libjxr does not load, or it was released) every operation fails with its
// "WIC not installed." message. Pixel-format codes: 0 8-bit gray, 1 16-bit gray, 2 24-bit colour
// in blue-green-red order. Pixel sizes are micrometres (0: none).
// Every failure raises EHdPhotoError with the texts below; nothing is logged. Not thread-safe
// beyond what the codec is: callers use one operation at a time.
//
// Reading a file (HdGetImageProps, HdDecompress) runs the codec in the helper program
// "ObHdPhotoDecoder", installed in the program's library folder, because the codec does not survive damaged
// data. The helper limits its own memory and processor time; the program waits for it at most a
// timeout and kills it on an overrun. A file that brings the helper down (crash, hang, a reply
// of the wrong shape) fails with "... failed: bad image"; a helper that is missing fails with
// "...: HdPhoto not installed", one that others could have changed with "...: " and why it was
// refused. Either way the caller's memory stays as it was. Encoding runs in
// the program: its input is the program's own pixels.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(EHdPhotoError, Exception);

inline constexpr int32_t HdPixelFormatGray8 = 0;
inline constexpr int32_t HdPixelFormatGray16 = 1;
inline constexpr int32_t HdPixelFormatBgr24 = 2;

struct THdImageProps {
    int32_t Width = 0;
    int32_t Height = 0;
    double PixelSizeX = 0;  // micrometres
    double PixelSizeY = 0;
    int32_t PixelFormat = 0;
    // Written by this system's encoder, which codes samples exactly as given. Other writers may
    // leave 16-bit samples right-aligned, which the image core then moves up.
    bool OwnEncoder = false;
};

// Variant types of encoder properties (the platform's codes).
enum class THdVarType : uint16_t { VT_R4 = 4, VT_BOOL = 11 };

// The encoder's options: each known property with its value, converted to its variant type.
class THdPropertyBag {
public:
    // The properties the HD Photo encoder understands and the type each one has.
    static bool IsKnown(const std::string& Name, THdVarType& Type);
    bool Has(const std::string& Name) const { return values_.count(Name) != 0; }
    double Value(const std::string& Name) const;
    THdVarType Type(const std::string& Name) const;
    // A status: 0, 0x88982F40 (property not found), 0x88982F8E (property unexpected type) or
    // 0x80070057 (invalid parameter: a quality outside 0..1).
    uint32_t Write(const std::string& Name, double Value, THdVarType VarType);

private:
    struct Entry {
        double value;
        THdVarType type;
    };
    std::map<std::string, Entry> values_;
};

// Creates the process's codec factory now; true when it is there.
bool HdInitImagingFactory();
// Releases it (unit end); later operations fail with "WIC not installed." until HdInitImagingFactory.
void HdDoneImagingFactory();

// The decoder helper used: the one set for tests, else "ObHdPhotoDecoder" in the program's library
// folder (HelperProgramFile: test programs of the build tree also look where it was built).
std::string HdDecoderProgram();
// Tests: another decoder program (empty: the default places) and another timeout (0: 45 s).
void HdSetDecoderProgram(const std::string& Path);
void HdSetDecoderTimeout(std::chrono::milliseconds Timeout);

// Compresses Height rows of RowStep bytes at Pixels (ByteCount bytes in all) into a new movable,
// zero-filled global block holding the HD Photo file; the caller owns it. Quality 0..1 (the image
// core passes its quality / 100); Lossless codes exactly. Pixel sizes of 0 write no resolution.
HGLOBAL HdCompress(const void* Pixels, size_t ByteCount, int32_t Width, size_t& OutByteCount, bool Lossless,
                   double Quality, double PixelSizeX, double PixelSizeY, int32_t PixelFormat, int32_t Height,
                   int32_t RowStep);
// The file's size, pixel size (from its resolution) and pixel-format code. Props is zeroed first,
// so a failed read leaves it zero.
void HdGetImageProps(const void* Buffer, size_t ByteCount, THdImageProps& Props);
// Decodes the whole first frame, in its own pixel format, into OutputPixels (OutputByteCount
// bytes, rows RowStep bytes apart, top row first). OutputPixels is changed only on success.
void HdDecompress(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount, void* OutputPixels);
// Decoded pixels: Height rows, top row first, Width pixels long without padding.
struct THdDecodedRows {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelFormat = 0;
    std::vector<uint8_t> Reply;
    std::span<const uint8_t> Rows;  // within Reply
    // Into Pixels, rows RowStep bytes apart; the bytes between the rows stay as they were.
    void CopyTo(void* Pixels, int32_t RowStep) const;
};
// The decoded pixels of the image Props describes (as HdGetImageProps read them). For callers that
// allocate their own image only once the decoder has delivered it: a header of a few bytes can
// declare gigabytes.
THdDecodedRows HdDecompressRows(const void* Buffer, size_t ByteCount, const THdImageProps& Props);

// Writes a property after converting Value to VarType; a refusal raises
// "HdCompress failed setting property '%s': %s".
void HdSetEncoderProperty(THdPropertyBag& Bag, const std::string& Name, double Value, THdVarType VarType);
// "ImageQuality" (VT_R4): 1.0 when lossless, else Quality; then "Lossless" (VT_BOOL).
void HdSetEncoderOptions(THdPropertyBag& Bag, bool Lossless, double Quality);

// The short text of a status of the codec or the platform; "unknown error: " and eight uppercase
// hexadecimal digits for any other code.
std::string HdErrorText(uint32_t Status);

}  // namespace orbenta
