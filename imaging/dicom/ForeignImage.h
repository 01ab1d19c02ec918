// The built-in reader of DICOM and other medical image files, for the places that want an 8-bit
// gray or 24-bit packed DIB of such a file. LoadDicomFileToDib loads the file as image data (the
// DICOM image loader with the image codec library) and stretches 16-bit images through their
// histogram; when that fails, LoadForeignImageToDib reads the file with a parser of its own that
// needs no library: uncompressed DICOM and ACR-NEMA files of 8-, 12- or 16-bit gray pixels and the
// Siemens Somatom, Somatom Plus and Magnetom Vision and the Picker CT/MR formats, scaled linearly
// between the image's own minimum and maximum into 8-bit gray.
//
// The format readers show their complaints in plain message boxes and the fallback one error box
// "Dicom error: <text>"; the first path's failures are only logged (device log). Every length,
// count and offset of a file is checked against the file's size before it is used. New DIBs
// belong to the caller. No locks; no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

struct TForeignImageHeader {
    int32_t Columns = 1;
    int32_t Rows = 1;
    int32_t Frames = 1;
    double PixelSpacingX = 1.0;  // millimetres between columns
    double PixelSpacingY = 1.0;  // millimetres between rows
    bool LittleEndian = true;    // byte order of 16-bit pixel data
    int64_t ImageStart = 0;      // byte offset of the pixel data
    int32_t BitsAllocated = 16;  // 8, 12 or 16
    int32_t BitsStored = 16;     // normalised to 8 or 16
    int32_t SamplesPerPixel = 1;

    // The defaults above.
    void Init();
};

// Header ok: the pixel data was located. Image ok: the pixels can be converted.
struct TForeignHeaderResult {
    bool HeaderOk = false;
    bool ImageOk = false;
};

// Finds the file's kind (Somatom, Magnetom Vision, Somatom Plus, Picker, else DICOM/ACR-NEMA) and
// fills the header.
TForeignHeaderResult ReadForeignHeader(const std::string& fileName, TForeignImageHeader& header);
TForeignHeaderResult ReadSiemensVisionHeader(const std::string& fileName, TForeignImageHeader& header);
TForeignHeaderResult ReadPickerHeader(const std::string& fileName, TForeignImageHeader& header);

// An 8-bit gray DIB (bottom row first) of the first slice, or nullptr with errorText set.
HGLOBAL MakeForeignDib(const std::string& fileName, const TForeignImageHeader& header, std::string& errorText);

// The fallback reader: a DIB, or nullptr after the error box. colour tells whether the file holds
// colour (which this reader refuses).
HGLOBAL LoadForeignImageToDib(const std::string& fileName, bool& colour);

// The image data path, else the fallback; nullptr when both fail. colour: more than one channel.
HGLOBAL LoadDicomFileToDib(const std::string& fileName, bool& colour);
// The same for a file's bytes already read (kept by the caller); Name names the file in the log.
// ImageTime: the image time the data set names (content, else series date and time, see
// ReadDicomImageAttributes); 0 when it names none or only the fallback reader could read it.
HGLOBAL LoadDicomBytesToDib(const void* Bytes, size_t Count, const std::string& Name, bool& colour,
                            TDateTime& ImageTime);

}  // namespace orbenta
