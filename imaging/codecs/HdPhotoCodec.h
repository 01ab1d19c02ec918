// The HD Photo (JPEG XR) codec of libjxr behind the HD Photo operations: the process's codec
// factory, encoding a buffer into a file, and reading a file's properties and pixels. The
// reading half runs only inside the decoder helper program (ObHdPhotoDecoder), never in the
// program itself, because libjxr does not survive damaged files. Failures raise EHdPhotoError
// with the texts of the HD Photo operations (HdPhoto.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/codecs/HdPhoto.h"

namespace orbenta::hdphoto {

// Statuses of the platform and the imaging component, as HdErrorText knows them.
inline constexpr uint32_t E_FAIL = 0x80004005;
inline constexpr uint32_t E_OUTOFMEMORY = 0x8007000E;
inline constexpr uint32_t E_INVALIDARG = 0x80070057;
inline constexpr uint32_t WINCODEC_ERR_PROPERTYNOTFOUND = 0x88982F40;
inline constexpr uint32_t WINCODEC_ERR_BADIMAGE = 0x88982F60;
inline constexpr uint32_t WINCODEC_ERR_STREAMREAD = 0x88982F72;
inline constexpr uint32_t WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = 0x88982F80;
inline constexpr uint32_t WINCODEC_ERR_INSUFFICIENTBUFFER = 0x88982F8C;
inline constexpr uint32_t WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE = 0x88982F8E;

// Bytes per pixel of a pixel-format code (0, 1, 2); 0 for any other code.
int32_t BytesPerPixel(int32_t PixelFormat);
// Whether Height rows of Width pixels fit at RowStep into Bytes bytes.
bool RowsFit(int32_t Width, int32_t Height, int32_t RowStep, int32_t PixelFormat, size_t Bytes);

bool CreateCodecFactory();
void ReleaseCodecFactory();
bool HasCodecFactory();

// What the encoder is told besides the pixels.
struct TEncodeOptions {
    bool Lossless = false;
    double Quality = 1;                         // 0..1
    float ResolutionX = 0, ResolutionY = 0;     // dots per inch; 0 and 0: none
};

// The HD Photo file of Height rows of RowStep bytes at Pixels (ByteCount bytes in all). The file
// names this system as its software, which tells the decoder its samples are exactly the given ones.
std::vector<uint8_t> Encode(const void* Pixels, size_t ByteCount, int32_t Width, int32_t Height, int32_t RowStep,
                            int32_t PixelFormat, const TEncodeOptions& Options);

// A file's frame 0 as the decoder sees it.
struct TFileInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelFormat = 0;
    float ResolutionX = 0, ResolutionY = 0;  // dots per inch
    bool OwnEncoder = false;                 // written by Encode above
};

// The properties (texts of HdGetImageProps).
TFileInfo ReadFileInfo(const void* Buffer, size_t ByteCount);
// The whole frame 0 in its own pixel format, rows of Width pixels without padding, top row first
// (texts of HdPhoto Decompress). RowStep and OutputByteCount are the caller's buffer: an image
// that would not fit there raises "insufficient buffer" before anything is decoded.
TFileInfo DecodeRows(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount,
                     std::vector<uint8_t>& Rows);

}  // namespace orbenta::hdphoto
