// The pixel side of a DICOM data set, shared by the image loader (its own decoder) and the
// DICOM decoder of the image codec library: the image attributes the loader takes over, the
// frame bytes of encapsulated pixel data, the RLE decoder (PS3.5 Annex G) and the steps that turn
// stored samples into the program's pixels (byte order, planes, signed samples, photometric).
//
// Pixels are blocks of Rows rows, top row first, RowStep bytes apart; samples of more than 8 bits
// are little-endian 16-bit values. Nothing here raises for damaged pixel data beyond what the
// functions say; every size is checked before anything is allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TDicomDataElements;
class TDicomReader;

namespace DicomTransferSyntax {
inline constexpr const char* ImplicitLittleEndian = "1.2.840.10008.1.2";
inline constexpr const char* ExplicitLittleEndian = "1.2.840.10008.1.2.1";
inline constexpr const char* ExplicitBigEndian = "1.2.840.10008.1.2.2";
inline constexpr const char* Rle = "1.2.840.10008.1.2.5";
inline constexpr const char* JpegBaseline = "1.2.840.10008.1.2.4.50";
inline constexpr const char* JpegExtended = "1.2.840.10008.1.2.4.51";
inline constexpr const char* JpegLossless = "1.2.840.10008.1.2.4.57";
inline constexpr const char* JpegLosslessSV1 = "1.2.840.10008.1.2.4.70";
inline constexpr const char* Jpeg2000Lossless = "1.2.840.10008.1.2.4.90";
inline constexpr const char* Jpeg2000 = "1.2.840.10008.1.2.4.91";
}  // namespace DicomTransferSyntax

// What the loader takes from the data set. Absent numbers are 0, except as noted.
struct TDicomImageAttributes {
    std::string TransferSyntax;
    std::string Photometric;  // trimmed
    int32_t SamplesPerPixel = 0;
    int32_t Rows = 0;
    int32_t Columns = 0;
    int32_t BitsAllocated = 0;
    int32_t BitsStored = 0;  // Bits Allocated when absent or 0
    int32_t HighBit = 0;     // Bits Allocated - 1 when absent or 0
    int32_t PixelRepresentation = 0;
    int32_t PlanarConfiguration = 0;
    int32_t NumberOfFrames = 0;  // 1 when absent
    // Millimetres: row spacing (between rows, vertical), then column spacing (horizontal); each
    // pair 0 when absent, and filled from the other pair when only that one is given.
    double PixelSpacingRow = 0;
    double PixelSpacingColumn = 0;
    double ImagerPixelSpacingRow = 0;
    double ImagerPixelSpacingColumn = 0;
    TDateTime ImageTime = 0;

    int32_t BytesPerSample() const { return (BitsAllocated + 7) / 8; }
    // Columns x samples x bytes per sample, and Rows such rows (64-bit, never negative).
    int64_t RowStep() const;
    int64_t FrameSize() const;
};

// Reads the attributes (the getters' errors, a value of the wrong VR, raise). Pixel Spacing and
// Imager Pixel Spacing are also looked for in the first Pixel Measures item of the first Shared
// Functional Groups item; the image time is Content Date and Time, else Series Date and Time.
TDicomImageAttributes ReadDicomImageAttributes(const TDicomDataElements& elements);

// The bytes of one frame of encapsulated Pixel Data (its fragments one after the other), read
// from the reader's stream; the stream must stand at the start of the Pixel Data value. Errors
// of the offset table and the fragments raise as the reader's do.
std::string ReadDicomFrameBytes(TDicomReader& reader, int32_t frames, int32_t frame);

// One RLE frame: the frame's bytes and the 64-byte RLE header (zeros when the frame is shorter).
class TDicomRLEData {
public:
    TDicomRLEData(const uint8_t* bytes, int64_t count);

    // Decodes into a block of blockSize bytes holding rows of rowStep bytes: samplesPerPixel
    // samples of bytesPerSample bytes per pixel; segment k holds byte (k mod bytesPerSample),
    // most significant first, of sample k div bytesPerSample, written little endian and
    // interleaved. Offsets below 64, or below the previous segment's, raise. Data that ends
    // before the block is full, or goes on after it (a single pad byte aside), sets corrupt and
    // is reported through notice; the block keeps what was decoded.
    void Decode(uint8_t* block, int64_t blockSize, bool& corrupt, int64_t rowStep, int32_t samplesPerPixel,
                int32_t bytesPerSample, int32_t rows, int32_t columns,
                const std::function<void(const std::string&)>& notice = {}) const;
    // The same for a pixel format of the image memory (1 8-bit gray, 2 24-bit colour, 4 16-bit
    // gray).
    void Decode(uint8_t* block, int64_t blockSize, bool& corrupt, int64_t rowStep, int32_t pixelFormat, int32_t rows,
                int32_t columns, const std::function<void(const std::string&)>& notice = {}) const;

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint32_t SegmentCount() const { return header_[0]; }
    uint32_t SegmentOffset(int index) const { return header_[1 + index]; }

    // RLE output is at most this many times its input (a two-byte run gives 128 bytes).
    static constexpr int64_t MaxExpansion = 64;

private:
    std::vector<uint8_t> bytes_;
    uint32_t header_[16] = {};
};

// Swaps the two bytes of every 16-bit sample of count bytes.
void DicomSwapSampleBytes(uint8_t* block, int64_t count);

// Planar Configuration 1 (all red, then all green, then all blue) to interleaved pixels, in
// place: rows x columns pixels of samplesPerPixel samples of bytesPerSample bytes, packed.
void DicomInterleavePlanes(uint8_t* block, int32_t rows, int32_t columns, int32_t samplesPerPixel,
                           int32_t bytesPerSample);

// Signed samples (Pixel Representation 1) of bitsStored bits become unsigned ones of the same
// range order: the sign bit is flipped, so the most negative value becomes 0. One sample per
// pixel of 1 or 2 bytes.
void DicomSignedToUnsigned(uint8_t* block, int64_t rowStep, int32_t rows, int32_t columns, int32_t bytesPerSample,
                           int32_t bitsStored);

// The photometric step on pixels of format 1, 2 or 4: "MONOCHROME1" samples v become
// (2^bitsStored - 1) - v (the bits above are cleared); "RGB" pixels get their first and third
// byte swapped (blue, green, red as the program holds them); anything else stays.
void DicomApplyPhotometric(const std::string& photometric, uint8_t* block, int64_t rowStep, int32_t pixelFormat,
                           int32_t rows, int32_t columns, int32_t bitsStored);

}  // namespace orbenta
