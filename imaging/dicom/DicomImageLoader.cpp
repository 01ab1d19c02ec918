#include "imaging/dicom/DicomImageLoader.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/codecs/MemoryPointerStream.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// A movable global block that is locked while this object lives.
class TLockedBlock {
public:
    explicit TLockedBlock(HGLOBAL block) : block_(block), data_(static_cast<uint8_t*>(GlobalLock(block))) {}
    ~TLockedBlock()
    {
        if (data_) GlobalUnlock(block_);
    }
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;
    uint8_t* Data() const { return data_; }

private:
    HGLOBAL block_;
    uint8_t* data_;
};

// The pixel format of the image memory for a layout, 0 for none of the three.
int32_t PixelFormatOf(int32_t samplesPerPixel, int32_t bitsAllocated)
{
    if (samplesPerPixel == 1 && bitsAllocated >= 1 && bitsAllocated <= 8) return IppFormat8uC1;
    if (samplesPerPixel == 1 && bitsAllocated >= 9 && bitsAllocated <= 16) return IppFormat16uC1;
    if (samplesPerPixel == 3 && bitsAllocated == 8) return IppFormat8uC3;
    return 0;
}

bool IsOwnTransferSyntax(const std::string& uid)
{
    return uid == DicomTransferSyntax::ImplicitLittleEndian || uid == DicomTransferSyntax::ExplicitLittleEndian ||
           uid == DicomTransferSyntax::ExplicitBigEndian || uid == DicomTransferSyntax::Rle;
}

[[noreturn]] void NotEnoughData()
{
    throw Exception("Error loading DICOM image slice 0: not enough data available");
}

// A zero-filled movable block of the frame's size.
HGLOBAL AllocateFrame(const TDicomImageAttributes& a)
{
    CheckedPixelBufferSize(a.RowStep(), a.Rows, 1, "DicomLoadImage");
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(a.FrameSize()));
    if (!block) throw EOutOfMemory(Format("DicomLoadImage: unable to allocate %d bytes", a.FrameSize()));
    return block;
}

// Samples as the program holds them: native interleaved, unsigned, MONOCHROME1 inverted, colour
// in blue, green, red order.
void DicomGetPhotometric(const TDicomImageAttributes& a, int32_t format, uint8_t* block, bool planesPossible)
{
    if (planesPossible && a.PlanarConfiguration == 1 && a.SamplesPerPixel > 1)
        DicomInterleavePlanes(block, a.Rows, a.Columns, a.SamplesPerPixel, a.BytesPerSample());
    if (a.PixelRepresentation == 1 && a.SamplesPerPixel == 1)
        DicomSignedToUnsigned(block, a.RowStep(), a.Rows, a.Columns, a.BytesPerSample(), a.BitsStored);
    DicomApplyPhotometric(a.Photometric, block, a.RowStep(), format, a.Rows, a.Columns, a.BitsStored);
}

// Frame 0 of encapsulated pixel data: RLE decoded, or (uncompressed syntaxes) the fragments
// copied one after the other. The stream stands at the value's start.
void DicomLoadRleFrame(TDicomReader& reader, const TDicomImageAttributes& a, int32_t format, TDicomDecodedImage& out)
{
    const std::string frame = ReadDicomFrameBytes(reader, a.NumberOfFrames, 0);
    out.Block = AllocateFrame(a);
    out.BlockSize = a.FrameSize();
    TLockedBlock block(out.Block);
    if (a.TransferSyntax != DicomTransferSyntax::Rle) {
        std::copy_n(frame.data(), std::min<int64_t>(static_cast<int64_t>(frame.size()), out.BlockSize), block.Data());
    } else {
        const TDicomRLEData rle(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int64_t>(frame.size()));
        bool corrupt = false;
        rle.Decode(block.Data(), out.BlockSize, corrupt, a.RowStep(), format, a.Rows, a.Columns,
                   [](const std::string& text) { ShowInfoMsg(text); });
        if (corrupt) ShowWarningMsg("Probably Dicom RLE data is corrupt");
    }
    // RLE segments hold whole samples, so its pixels are interleaved already.
    DicomGetPhotometric(a, format, block.Data(), a.TransferSyntax != DicomTransferSyntax::Rle);
}

void LoadNativeFrame(const TDicomStreamVR& value, bool isOB, const TDicomImageAttributes& a, int32_t format,
                     TDicomDecodedImage& out)
{
    const int64_t size = a.FrameSize();
    if (size == 0) return;
    if (!isOB && value.Length < size) NotEnoughData();
    out.Block = AllocateFrame(a);
    out.BlockSize = size;
    TLockedBlock block(out.Block);
    const int64_t wanted = std::min<int64_t>(value.Length, size);
    if (value.ReadBytes(block.Data(), 0, wanted) != wanted) NotEnoughData();
    if (a.TransferSyntax == DicomTransferSyntax::ExplicitBigEndian && format == IppFormat16uC1)
        DicomSwapSampleBytes(block.Data(), size);
    DicomGetPhotometric(a, format, block.Data(), true);
}

// The library's decoder, with the outputs in this loader's form.
int32_t CallDicomDecode(const void* buffer, int64_t count, TDicomDecodedImage& out)
{
    if (count > INT_MAX) throw Exception(Format("LoadDicomFromBuf: %d bytes are too many for the decoder", count));
    int unused1 = 0;
    int unused2 = 0;
    int rowStep = 0;
    IppiSize size{};
    int samples = 0;
    int precision = 0;
    int originalPrecision = 0;
    int highBit = 0;
    double fallbackX = 0, fallbackY = 0, pixelX = 0, pixelY = 0, when = 0;
    const int result = DicomDecode(buffer, static_cast<int>(count), &out.Block, &unused1, &rowStep, &size, &samples,
                                   &precision, &originalPrecision, &highBit, &unused2, &fallbackX, &fallbackY, &pixelX,
                                   &pixelY, &when);
    out.BlockSize = out.Block ? static_cast<int64_t>(GlobalSize(out.Block)) : 0;
    out.Width = size.width;
    out.Height = size.height;
    out.RowStep = rowStep;
    out.SamplesPerPixel = samples;
    out.BitsAllocated = precision;
    out.BitsStored = originalPrecision;
    out.HighBit = highBit;
    out.PixelSpacingColumn = pixelX;
    out.PixelSpacingRow = pixelY;
    out.ImagerPixelSpacingColumn = fallbackX;
    out.ImagerPixelSpacingRow = fallbackY;
    out.ImageTime = when;
    return result;
}

// The decoded block into the image data's core, bottom row first.
void StoreDecodedImage(TImageData& image, TDicomDecodedImage& decoded, int32_t format, bool expandPrecision,
                       bool detectPrecision)
{
    const int64_t rows = decoded.Height;
    const int64_t rowBytes = int64_t{decoded.Width} * IppBytes(format);
    if (decoded.Width <= 0 || rows <= 0 || decoded.RowStep < rowBytes || !decoded.Block ||
        decoded.BlockSize < (rows - 1) * decoded.RowStep + rowBytes)
        throw Exception(Format("LoadDicomFromBuf: the decoded image of %d x %d pixels is incomplete", decoded.Width,
                               decoded.Height));
    TImageDataCore& core = image.GetCore();
    core.InitIpp();
    core.SetOrgPrecision(decoded.BitsStored);
    core.SetPrecision(decoded.BitsAllocated);
    // Pixel Spacing is row spacing (vertical), then column spacing (horizontal).
    if (decoded.PixelSpacingRow != 0 && decoded.PixelSpacingColumn != 0)
        core.SetImageRes(decoded.PixelSpacingColumn, decoded.PixelSpacingRow);
    else
        core.SetImageRes(decoded.ImagerPixelSpacingColumn, decoded.ImagerPixelSpacingRow);
    image.GetMeta().SetImageTime(decoded.ImageTime);

    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(format, decoded.Width, decoded.Height);
    {
        TLockedBlock block(decoded.Block);
        if (!block.Data()) throw Exception("LoadDicomFromBuf: the decoded pixels cannot be read");
        auto* last = static_cast<uint8_t*>(buffer->GetData()) + (rows - 1) * buffer->GetStep();
        CopyImageRows(block.Data(), last, decoded.Height, decoded.RowStep, -buffer->GetStep());
    }
    core.SetBuffer(buffer.get());
    if (expandPrecision) {
        auto processor = TImageProcessor::CreateForBuffer(buffer.get());
        processor->ExpandFromBits(detectPrecision ? processor->DetectPrecision() : decoded.HighBit + 1);
    }
}

}  // namespace

TDicomDecodedImage::~TDicomDecodedImage()
{
    if (Block) GlobalFree(Block);
}

int32_t DicomLoadImage(const void* buffer, int64_t count, TDicomDecodedImage& out)
{
    TDicomReader reader(new TMemoryPointerStream(buffer, std::max<int64_t>(count, 0)), 0, true);
    const TDicomImageAttributes a = ReadDicomImageAttributes(*reader.DataElements);
    if (!IsOwnTransferSyntax(a.TransferSyntax)) return -1;
    const int32_t format = PixelFormatOf(a.SamplesPerPixel, a.BitsAllocated);
    if (format == 0 || a.Rows == 0 || a.Columns == 0) return -1;

    out.Width = a.Columns;
    out.Height = a.Rows;
    out.RowStep = static_cast<int32_t>(a.RowStep());
    out.SamplesPerPixel = a.SamplesPerPixel;
    out.BitsAllocated = a.BitsAllocated;
    out.BitsStored = a.BitsStored;
    out.HighBit = a.HighBit;
    out.PixelSpacingRow = a.PixelSpacingRow * 1000;
    out.PixelSpacingColumn = a.PixelSpacingColumn * 1000;
    out.ImagerPixelSpacingRow = a.ImagerPixelSpacingRow * 1000;
    out.ImagerPixelSpacingColumn = a.ImagerPixelSpacingColumn * 1000;
    out.ImageTime = a.ImageTime;

    TDicomDataElement* pixelData = reader.DataElements->FindElement(DicomTag::PixelData);
    auto* value = pixelData && pixelData->GetValueCount() > 0 ? dynamic_cast<TDicomStreamVR*>(pixelData->GetValue(0))
                                                              : nullptr;
    if (!value) throw Exception("Error loading DICOM image slice 0: the file holds no pixel data");
    if (value->Length == DicomUndefinedLength) {
        reader.GetStream()->Seek(value->StartPosition, TSeekOrigin::soBeginning);
        DicomLoadRleFrame(reader, a, format, out);
    } else {
        LoadNativeFrame(*value, pixelData->VR == DicomVr::OB, a, format, out);
    }
    return 0;
}

int32_t DicomLoadFromBuf(const void* buffer, int64_t count, TImageData& image, bool expandPrecision,
                         bool detectPrecision)
{
    TDicomDecodedImage decoded;
    int32_t result = DicomLoadImage(buffer, count, decoded);
    if (result != 0) result = CallDicomDecode(buffer, count, decoded);
    if (result != 0) return result;
    const int32_t format = PixelFormatOf(decoded.SamplesPerPixel, decoded.BitsAllocated);
    if (format == 0) return -1;
    StoreDecodedImage(image, decoded, format, expandPrecision, detectPrecision);
    return 0;
}

void LoadDicomFromBuf(TImageData& image, const void* buffer, int64_t count, bool expandPrecision,
                      bool detectPrecision)
{
    const int32_t result = DicomLoadFromBuf(buffer, count, image, expandPrecision, detectPrecision);
    if (result != 0)
        throw Exception(Format("LoadDicomFromBuf: error decompressing image.\r\n\r\nError: %s", CodecErrorText(result)));
}

void LoadDicomFromFile(TImageData& image, const std::string& fileName, bool expandPrecision, bool detectPrecision)
{
    int64_t size = 0;
    TDateTime fileDate = 0;
    HGLOBAL file = LoadFileToGlobalMem(fileName, size, fileDate);
    if (!file) throw Exception(Format("LoadDicomFromFile: unable to read file: %s", fileName));
    struct TFreeBlock {
        HGLOBAL& block;
        ~TFreeBlock() { FreeGlobalMem(block); }
    } freeFile{file};
    {
        TLockedBlock bytes(file);
        LoadDicomFromBuf(image, bytes.Data(), size, expandPrecision, detectPrecision);
    }
    if (image.GetMeta().GetImageTime() == 0) image.GetMeta().SetImageTime(fileDate);
}

void InstallDicomImageLoader()
{
    TImageDataLoaders& loaders = ImageDataLoaders();
    loaders.LoadDicomFromFile = LoadDicomFromFile;
    loaders.LoadDicomFromBuf = LoadDicomFromBuf;
}

}  // namespace orbenta
