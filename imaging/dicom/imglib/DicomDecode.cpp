// DicomDecode: the first frame of a DICOM file as pixels the host holds (top row first; gray
// samples of up to 8 bits in bytes, of more in 16-bit values; colour as blue, green, red bytes).
// It reads the file with the DICOM classes of the image library and decodes JPEG (baseline,
// extended, lossless), JPEG 2000 and RLE frames with this library's own codecs; native frames are
// taken as they are. Samples end as the host's loader leaves its own: byte order, planes and
// signed samples normalised, MONOCHROME1 inverted, colour of more than 8 bits reduced to 8.
//
// Callers use one of two signatures by the library file's path (see DicomDecodeSignature.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/imglib/ImgLibCodecs.h"
#include "platform/imglib/src/CodecSupport.h"
#include "platform/imglib/src/DicomDecodeSignature.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

using namespace imglib;

namespace {

struct TFrame {
    std::vector<uint8_t> Pixels;
    int32_t RowStep = 0;
    int32_t Samples = 0;
    int32_t BitsAllocated = 0;  // 8 or 16 in Pixels
    int32_t BitsStored = 0;
    bool SignedSamples = false;  // still two's complement
};

bool Is(const std::string& uid, const char* syntax) { return uid == syntax; }

bool IsJpeg(const std::string& uid)
{
    return Is(uid, DicomTransferSyntax::JpegBaseline) || Is(uid, DicomTransferSyntax::JpegExtended) ||
           Is(uid, DicomTransferSyntax::JpegLossless) || Is(uid, DicomTransferSyntax::JpegLosslessSV1);
}

bool IsJpeg2000(const std::string& uid)
{
    return Is(uid, DicomTransferSyntax::Jpeg2000Lossless) || Is(uid, DicomTransferSyntax::Jpeg2000);
}

// A codec entry's failure, with its text, ends the decoding.
void Check(int status)
{
    if (status != 0) Fail(status, JpegGetErrorStr(status));
}

// The size the codec reports must be the data set's.
void CheckSize(const TDicomImageAttributes& a, IppiSize size, int channels)
{
    if (size.width != a.Columns || size.height != a.Rows || channels != a.SamplesPerPixel)
        Fail(kCodecCorruptData, Format("the frame holds %d x %d pixels of %d samples, the data set says %d x %d of %d",
                                       size.width, size.height, channels, a.Columns, a.Rows, a.SamplesPerPixel));
}

// Nothing is allocated for a frame that the coded data cannot fill: a header declaring far more
// pixels than the file holds is damaged or crafted.
void RequireFillable(const TDicomImageAttributes& a, int bitsAllocated, int64_t codedBytes, int64_t expansion)
{
    const int64_t pixelBytes = int64_t{a.SamplesPerPixel} * (bitsAllocated / 8);
    const int64_t frameBytes = PixelBytes(a.Columns, a.Rows, pixelBytes, "DicomDecode");
    if (codedBytes > frameBytes / expansion) return;
    if (codedBytes * expansion < frameBytes)
        Fail(kCodecCorruptData, Format("%d bytes of coded data cannot fill an image of %d x %d pixels", codedBytes,
                                       a.Columns, a.Rows));
}

// The most bytes a byte of JPEG data decodes into: a DCT block of 64 samples needs at least a
// DC and an end-of-block code (2 bits), a lossless sample at least 1 bit; 16-bit samples and
// colour from subsampled chroma stay well within.
constexpr int64_t kMaxJpegExpansion = 1024;

void AllocateFrame(TFrame& frame, const TDicomImageAttributes& a, int bitsAllocated)
{
    frame.Samples = a.SamplesPerPixel;
    frame.BitsAllocated = bitsAllocated;
    frame.BitsStored = std::min(a.BitsStored, bitsAllocated);
    const int64_t pixelBytes = int64_t{a.SamplesPerPixel} * (bitsAllocated / 8);
    const int64_t size = PixelBytes(a.Columns, a.Rows, pixelBytes, "DicomDecode");
    frame.RowStep = static_cast<int32_t>(a.Columns * pixelBytes);
    frame.Pixels.assign(static_cast<size_t>(size), 0);
}

void DecodeJpeg(const std::string& data, const TDicomImageAttributes& a, TFrame& frame)
{
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0, process = 0, arithmetic = 0, reserved = 0, unit = 0, dx = 0, dy = 0;
    const int count = static_cast<int>(data.size());
    Check(JpegDecompressProps(data.data(), count, &size, &channels, &precision, &colour, &process, &arithmetic,
                              &reserved, &unit, &dx, &dy));
    CheckSize(a, size, channels);
    RequireFillable(a, precision > 8 ? 16 : 8, count, kMaxJpegExpansion);
    AllocateFrame(frame, a, precision > 8 ? 16 : 8);
    frame.BitsStored = std::min(frame.BitsStored, precision);
    frame.SignedSamples = a.PixelRepresentation == 1;
    Check(JpegDecompress(data.data(), count, frame.Pixels.data(), frame.RowStep, size, channels, precision,
                         channels == 1 ? 1 : 3));
}

uint32_t ReadBe32(const std::string& data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(data[at + i]);
    return v;
}

// Where the code stream starts: at 0, or in the contiguous code stream box of a JP2 file; npos
// when neither.
size_t CodeStreamStart(const std::string& data)
{
    auto byte = [&data](size_t at) { return at < data.size() ? static_cast<uint8_t>(data[at]) : 0; };
    if (byte(0) == 0xFF && byte(1) == 0x4F) return 0;
    size_t at = 0;
    while (at + 8 <= data.size()) {
        uint64_t length = ReadBe32(data, at);
        size_t header = 8;
        if (length == 1) {
            if (at + 16 > data.size()) break;
            length = uint64_t{ReadBe32(data, at + 8)} << 32 | ReadBe32(data, at + 12);
            header = 16;
        } else if (length == 0) {
            length = data.size() - at;
        }
        if (data.compare(at + 4, 4, "jp2c") == 0) return at + header;
        if (length < header || length > data.size() - at) break;
        at += static_cast<size_t>(length);
    }
    return std::string::npos;
}

// Whether the first component is signed: bit 7 of its Ssiz in the SIZ segment, which follows
// the start-of-codestream marker (two bytes each of SOC, SIZ, Lsiz, Rsiz, eight 32-bit sizes
// and offsets, Csiz).
bool FirstComponentSigned(const std::string& data)
{
    const size_t start = CodeStreamStart(data);
    if (start == std::string::npos || start + 43 > data.size()) return false;
    if (static_cast<uint8_t>(data[start + 2]) != 0xFF || static_cast<uint8_t>(data[start + 3]) != 0x51) return false;
    return (static_cast<uint8_t>(data[start + 42]) & 0x80) != 0;
}

void DecodeJpeg2000(const std::string& data, const TDicomImageAttributes& a, TFrame& frame)
{
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0;
    double sizeX = 0, sizeY = 0;
    const int count = static_cast<int>(data.size());
    Check(Jpeg2kDecompressProps(data.data(), count, &size, &channels, &precision, &colour, &sizeX, &sizeY));
    CheckSize(a, size, channels);
    AllocateFrame(frame, a, precision > 8 ? 16 : 8);
    frame.BitsStored = std::min(frame.BitsStored, precision);
    Check(Jpeg2kDecompress(data.data(), count, frame.Pixels.data(), frame.RowStep, size, channels, precision,
                           channels == 1 ? 1 : 3));
    if (a.PixelRepresentation != 1 || channels != 1) return;
    // The decoder moves signed components up by half the code stream's range, which may be wider
    // than Bits Stored: back to two's complement, so that the sign is taken at Bits Stored as for
    // every other transfer syntax.
    if (FirstComponentSigned(data)) {
        const uint32_t half = 1u << (precision - 1);
        if (frame.BitsAllocated == 8) {
            for (uint8_t& v : frame.Pixels) v = static_cast<uint8_t>(v - half);
        } else {
            for (size_t i = 0; i + 1 < frame.Pixels.size(); i += 2) {
                uint16_t v = 0;
                std::memcpy(&v, frame.Pixels.data() + i, 2);
                v = static_cast<uint16_t>(v - half);
                std::memcpy(frame.Pixels.data() + i, &v, 2);
            }
        }
    }
    frame.SignedSamples = true;
}

void DecodeRle(const std::string& data, const TDicomImageAttributes& a, TFrame& frame)
{
    RequireFillable(a, a.BytesPerSample() * 8, static_cast<int64_t>(data.size()), TDicomRLEData::MaxExpansion);
    AllocateFrame(frame, a, a.BytesPerSample() * 8);
    const TDicomRLEData rle(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
    bool corrupt = false;
    rle.Decode(frame.Pixels.data(), static_cast<int64_t>(frame.Pixels.size()), corrupt, frame.RowStep,
               a.SamplesPerPixel, a.BytesPerSample(), a.Rows, a.Columns);
    if (corrupt) Fail(kCodecCorruptData, "the RLE data does not match the image size");
    frame.SignedSamples = a.PixelRepresentation == 1;
    // RLE gives red, green, blue like native data.
    if (a.SamplesPerPixel == 3 && a.BytesPerSample() == 1)
        for (size_t i = 0; i + 2 < frame.Pixels.size(); i += 3) std::swap(frame.Pixels[i], frame.Pixels[i + 2]);
}

void DecodeNative(const TDicomStreamVR& value, const TDicomImageAttributes& a, TFrame& frame)
{
    const int64_t size = PixelBytes(a.Columns, a.Rows, int64_t{a.SamplesPerPixel} * a.BytesPerSample(), "DicomDecode");
    if (value.Length < size) Fail(kCodecCorruptData, "not enough pixel data for the image size");
    AllocateFrame(frame, a, a.BytesPerSample() * 8);
    if (value.ReadBytes(frame.Pixels.data(), 0, size) != size) Fail(kCodecCorruptData, "the pixel data cannot be read");
    if (Is(a.TransferSyntax, DicomTransferSyntax::ExplicitBigEndian) && frame.BitsAllocated == 16)
        DicomSwapSampleBytes(frame.Pixels.data(), size);
    if (a.PlanarConfiguration == 1)
        DicomInterleavePlanes(frame.Pixels.data(), a.Rows, a.Columns, a.SamplesPerPixel, a.BytesPerSample());
    frame.SignedSamples = a.PixelRepresentation == 1;
    if (a.SamplesPerPixel == 3 && a.BytesPerSample() == 1)
        for (size_t i = 0; i + 2 < frame.Pixels.size(); i += 3) std::swap(frame.Pixels[i], frame.Pixels[i + 2]);
}

// 16-bit colour samples to their top 8 significant bits, blue and red exchanged.
void ReduceColourTo8Bits(TFrame& frame, const TDicomImageAttributes& a)
{
    const int shift = std::max(0, frame.BitsStored - 8);
    std::vector<uint8_t> reduced(static_cast<size_t>(a.Rows) * a.Columns * 3);
    for (size_t i = 0; i < reduced.size(); i += 3) {
        uint16_t rgb[3];
        std::memcpy(rgb, frame.Pixels.data() + 2 * i, 6);
        for (int c = 0; c < 3; ++c) reduced[i + c] = static_cast<uint8_t>(std::min(255, rgb[2 - c] >> shift));
    }
    frame.Pixels = std::move(reduced);
    frame.BitsAllocated = 8;
    frame.BitsStored = 8;
    frame.RowStep = a.Columns * 3;
}

TFrame DecodeFirstFrame(const void* data, int byteCount, TDicomImageAttributes& a)
{
    if (data == nullptr || byteCount <= 0) Fail(kCodecBadArgument, "no data");
    auto* stream = new TPointerStream(const_cast<void*>(data), byteCount);
    TDicomReader reader(stream, 0, true);
    a = ReadDicomImageAttributes(*reader.DataElements);
    if (a.Rows <= 0 || a.Columns <= 0 || (a.SamplesPerPixel != 1 && a.SamplesPerPixel != 3) ||
        (a.BitsAllocated != 8 && a.BitsAllocated != 16))
        Fail(kCodecUnsupported, Format("a pixel layout of %d x %d pixels, %d samples of %d bits", a.Columns, a.Rows,
                                       a.SamplesPerPixel, a.BitsAllocated));
    TDicomDataElement* pixelData = reader.DataElements->FindElement(DicomTag::PixelData);
    auto* value = pixelData && pixelData->GetValueCount() > 0 ? dynamic_cast<TDicomStreamVR*>(pixelData->GetValue(0))
                                                              : nullptr;
    if (!value) Fail(kCodecCorruptData, "the file holds no pixel data");

    TFrame frame;
    if (value->Length != DicomUndefinedLength) {
        DecodeNative(*value, a, frame);
    } else {
        reader.GetStream()->Seek(value->StartPosition, TSeekOrigin::soBeginning);
        const std::string bytes = ReadDicomFrameBytes(reader, a.NumberOfFrames, 0);
        if (IsJpeg(a.TransferSyntax)) {
            DecodeJpeg(bytes, a, frame);
        } else if (IsJpeg2000(a.TransferSyntax)) {
            DecodeJpeg2000(bytes, a, frame);
        } else if (Is(a.TransferSyntax, DicomTransferSyntax::Rle)) {
            DecodeRle(bytes, a, frame);
        } else {
            Fail(kCodecUnsupported, Format("encapsulated pixel data of transfer syntax %s", a.TransferSyntax));
        }
    }
    if (frame.Samples == 1) {
        if (frame.SignedSamples)
            DicomSignedToUnsigned(frame.Pixels.data(), frame.RowStep, a.Rows, a.Columns, frame.BitsAllocated / 8,
                                  frame.BitsStored);
        DicomApplyPhotometric(a.Photometric, frame.Pixels.data(), frame.RowStep, frame.BitsAllocated == 8 ? 1 : 4,
                              a.Rows, a.Columns, frame.BitsStored);
    } else if (frame.BitsAllocated == 16) {
        ReduceColourTo8Bits(frame, a);
    }
    return frame;
}

// The older signature reports one precision (the bits stored): samples of 8 bits or fewer in a
// 16-bit container go out as bytes then.
void NarrowForOlderCallers(TFrame& frame, const TDicomImageAttributes& a)
{
    if (frame.BitsAllocated != 16 || frame.BitsStored > 8 || frame.Samples != 1) return;
    std::vector<uint8_t> narrow(static_cast<size_t>(a.Rows) * a.Columns);
    for (size_t i = 0; i < narrow.size(); ++i)
        narrow[i] = static_cast<uint8_t>(std::min<int>(255, frame.Pixels[2 * i] | frame.Pixels[2 * i + 1] << 8));
    frame.Pixels = std::move(narrow);
    frame.BitsAllocated = 8;
    frame.RowStep = a.Columns;
}

template <class T>
void Put(void* out, T value)
{
    if (out != nullptr) *static_cast<T*>(out) = value;
}

}  // namespace

OB_IMGLIB_API int DicomDecode(OB_DICOM_DECODE_PARAMETERS)
{
    return Guarded("DicomDecode", [&] {
        Put<HGLOBAL>(p3, nullptr);
        TDicomImageAttributes a;
        TFrame frame = DecodeFirstFrame(data, byteCount, a);
        const bool v7 = DicomDecodeIsV7();
        if (!v7) NarrowForOlderCallers(frame, a);
        int count = 0;
        HGLOBAL block = nullptr;
        OutputBlock(frame.Pixels, &block, &count);
        Put(p3, block);
        Put<int>(p4, 0);
        Put<int>(p5, frame.RowStep);
        Put(p6, IppiSize{a.Columns, a.Rows});
        Put<int>(p7, frame.Samples);
        // Pixel sizes in micrometres: horizontal is the column spacing, vertical the row spacing.
        const double pixelX = a.PixelSpacingColumn * 1000, pixelY = a.PixelSpacingRow * 1000;
        const double imagerX = a.ImagerPixelSpacingColumn * 1000, imagerY = a.ImagerPixelSpacingRow * 1000;
        if (v7) {
            Put<int>(p8, frame.BitsAllocated);
            Put<int>(p9, frame.BitsStored);
            Put<int>(p10, frame.BitsStored - 1);
            Put<int>(p11, 0);
            Put(p12, imagerX);
            Put(p13, imagerY);
            Put(p14, pixelX);
            Put(p15, pixelY);
            Put(p16, static_cast<double>(a.ImageTime));
        } else {
            // The older form has no precision: the caller takes the original precision for both.
            Put<int>(p8, frame.BitsStored);
            Put<int>(p9, 0);
            Put(p10, imagerX);
            Put(p11, imagerY);
            Put(p12, pixelX);
            Put(p13, pixelY);
            Put(p14, static_cast<double>(a.ImageTime));
        }
        return 0;
    });
}

}  // namespace orbenta
