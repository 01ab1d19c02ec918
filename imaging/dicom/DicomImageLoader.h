// The DICOM image loader: a DICOM file, or one held in memory, becomes an image data object with
// an uncompressed core, its precision, pixel size and image time. Native and RLE pixel data are
// decoded here; every other case (JPEG, JPEG 2000, pixel layouts of other formats) goes to
// DicomDecode of the image codec library. Only the first frame is loaded.
//
// Pixel formats: 8-bit gray for one sample of up to 8 bits allocated, 16-bit gray for one of 9 to
// 16, 24-bit colour (blue, green, red) for three samples of 8 bits. Signed samples are moved to
// the unsigned range (the sign bit flipped); MONOCHROME1 is inverted within Bits Stored.
//
// Every function raises on failure (the reader's errors, "Error loading DICOM image slice 0: not
// enough data available", the RLE and codec errors); the image data is left as the failing step
// left it. Pixel data shorter than the frame is refused, except OB data that holds at least half
// of it (the rest is zero); nothing is allocated for a frame before that check. No locks: one image data object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxMemoryIntf.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TImageData;
class TDicomReader;

// What the own decoder and DicomDecode deliver: a movable global block of Rows rows of RowStep
// bytes, top row first (nullptr when nothing was decoded), or, for native pixel data, the image
// buffer the rows were read into (bottom row first, as the image data holds them), and the values
// the loader keeps. Pixel spacings in micrometres: row spacing (vertical) first.
struct TDicomDecodedImage {
    HGLOBAL Block = nullptr;
    IntfPtr<IHvxMemoryIpp> Buffer;
    int64_t BlockSize = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t RowStep = 0;
    int32_t SamplesPerPixel = 0;
    int32_t BitsAllocated = 0;
    int32_t BitsStored = 0;
    int32_t HighBit = 0;
    double PixelSpacingRow = 0;
    double PixelSpacingColumn = 0;
    double ImagerPixelSpacingRow = 0;
    double ImagerPixelSpacingColumn = 0;
    TDateTime ImageTime = 0;

    TDicomDecodedImage() = default;
    TDicomDecodedImage(const TDicomDecodedImage&) = delete;
    TDicomDecodedImage& operator=(const TDicomDecodedImage&) = delete;
    ~TDicomDecodedImage();
};

// Loads the file as LoadDicomFromBuf loads its bytes (raises "LoadDicomFromFile: unable to read
// file: %s" when it cannot be read) and, when the image time is still 0, takes the file's date.
// Native pixel data is read from the file straight into the image's rows; only what goes to
// DicomDecode is read whole into memory.
void LoadDicomFromFile(TImageData& image, const std::string& fileName, bool expandPrecision, bool detectPrecision);
// DicomLoadFromBuf; a nonzero result raises "LoadDicomFromBuf: error decompressing
// image.\r\n\r\nError: %s" with the codec library's text for it.
void LoadDicomFromBuf(TImageData& image, const void* buffer, int64_t count, bool expandPrecision,
                      bool detectPrecision);
// The own decoder, else DicomDecode; 0 on success, a negative code when neither decoder gives one
// of the three pixel formats.
int32_t DicomLoadFromBuf(const void* buffer, int64_t count, TImageData& image, bool expandPrecision,
                         bool detectPrecision);
// The own decoder: 0 when it decoded the first frame, -1 when the transfer syntax or the pixel
// layout is not its own.
int32_t DicomLoadImage(const void* buffer, int64_t count, TDicomDecodedImage& image);

// Installs LoadDicomFromFile and LoadDicomFromBuf into the image data's loaders.
void InstallDicomImageLoader();

}  // namespace orbenta
