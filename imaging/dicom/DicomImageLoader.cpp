#include "imaging/dicom/DicomImageLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/FileUtils.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/codecs/MemoryPointerStream.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomReader.h"
#include "imaging/formats/ReaderImageBuffer.h"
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

// Data that can fill less than half of the frame is refused before the frame is allocated: a
// header declaring far more pixels than the file holds is damaged or crafted.
void RequireHalfOfFrame(int64_t mostBytes, const TDicomImageAttributes& a)
{
    if (mostBytes < (a.FrameSize() + 1) / 2) NotEnoughData();
}

// A zero-filled movable block of the frame's size.
HGLOBAL AllocateFrame(const TDicomImageAttributes& a)
{
    CheckedPixelBufferSize(a.RowStep(), a.Rows, 1, "DicomLoadImage");
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(a.FrameSize()));
    if (!block) throw EOutOfMemory(Format("DicomLoadImage: unable to allocate %d bytes", a.FrameSize()));
    return block;
}

// Signed samples, MONOCHROME1 and RGB order as the program holds them, on interleaved rows
// rowStep bytes apart.
void DicomGetPhotometric(const TDicomImageAttributes& a, int32_t format, uint8_t* rows, int64_t rowStep)
{
    if (a.PixelRepresentation == 1 && a.SamplesPerPixel == 1)
        DicomSignedToUnsigned(rows, rowStep, a.Rows, a.Columns, a.BytesPerSample(), a.BitsStored);
    DicomApplyPhotometric(a.Photometric, rows, rowStep, format, a.Rows, a.Columns, a.BitsStored);
}

// Frame 0 of encapsulated pixel data: RLE decoded, or (uncompressed syntaxes) the fragments
// copied one after the other. The stream stands at the value's start.
void DicomLoadRleFrame(TDicomReader& reader, const TDicomImageAttributes& a, int32_t format, TDicomDecodedImage& out)
{
    const std::string frame = ReadDicomFrameBytes(reader, a.NumberOfFrames, 0);
    const bool rleFrame = a.TransferSyntax == DicomTransferSyntax::Rle;
    const int64_t frameBytes = static_cast<int64_t>(frame.size());
    RequireHalfOfFrame(rleFrame ? frameBytes * TDicomRLEData::MaxExpansion : frameBytes, a);
    out.Block = AllocateFrame(a);
    out.BlockSize = a.FrameSize();
    TLockedBlock block(out.Block);
    if (!rleFrame) {
        std::copy_n(frame.data(), std::min<int64_t>(frameBytes, out.BlockSize), block.Data());
        if (a.PlanarConfiguration == 1 && a.SamplesPerPixel > 1)
            DicomInterleavePlanes(block.Data(), a.Rows, a.Columns, a.SamplesPerPixel, a.BytesPerSample());
    } else {
        // RLE segments hold whole samples, so its pixels are interleaved already.
        const TDicomRLEData rle(reinterpret_cast<const uint8_t*>(frame.data()), frameBytes);
        bool corrupt = false;
        rle.Decode(block.Data(), out.BlockSize, corrupt, a.RowStep(), format, a.Rows, a.Columns,
                   [](const std::string& text) { ShowInfoMsg(text); });
        if (corrupt) ShowWarningMsg("Probably Dicom RLE data is corrupt");
    }
    DicomGetPhotometric(a, format, block.Data(), a.RowStep());
}

// Copies count pieces of pieceBytes bytes, the first at offset bytes into the Pixel Data value,
// one after the other into targets[0 .. count).
using TNativeSource = std::function<void(int64_t offset, uint8_t* const* targets, int32_t count, int64_t pieceBytes)>;

// The source over the value's own stream.
TNativeSource ValueSource(const TDicomStreamVR& value)
{
    return [&value](int64_t offset, uint8_t* const* targets, int32_t count, int64_t pieceBytes) {
        for (int32_t i = 0; i < count; ++i, offset += pieceBytes)
            if (value.ReadBytes(targets[i], offset, pieceBytes) != pieceBytes) NotEnoughData();
    };
}

// Planes (Planar Configuration 1) are no rows: the frame is interleaved in memory first, and
// the rows are served from there.
TNativeSource InterleavedSource(const TDicomImageAttributes& a, int64_t present, const TNativeSource& source,
                                std::vector<uint8_t>& frame)
{
    frame.assign(static_cast<size_t>(a.FrameSize()), 0);
    uint8_t* start = frame.data();
    source(0, &start, 1, std::min(present, a.FrameSize()));
    DicomInterleavePlanes(frame.data(), a.Rows, a.Columns, a.SamplesPerPixel, a.BytesPerSample());
    return [&frame](int64_t offset, uint8_t* const* targets, int32_t count, int64_t pieceBytes) {
        for (int32_t i = 0; i < count; ++i, offset += pieceBytes)
            std::memcpy(targets[i], frame.data() + offset, static_cast<size_t>(pieceBytes));
    };
}

// Native pixel data of present bytes read straight into a new image buffer, bottom row first,
// and turned into the program's samples there. Short OB data leaves the missing part zero.
void LoadNativeFrame(int64_t present, bool isOB, const TDicomImageAttributes& a, int32_t format,
                     const TNativeSource& valueSource, TDicomDecodedImage& out)
{
    const int64_t size = a.FrameSize();
    if (present < size && !isOB) NotEnoughData();
    RequireHalfOfFrame(present, a);
    CheckedPixelBufferSize(a.RowStep(), a.Rows, 1, "DicomLoadImage");
    std::vector<uint8_t> interleaved;
    const TNativeSource source = a.PlanarConfiguration == 1 && a.SamplesPerPixel > 1
                                     ? InterleavedSource(a, present, valueSource, interleaved)
                                     : valueSource;
    if (!interleaved.empty()) present = size;

    IntfPtr<IHvxMemoryIpp> buffer = NewReaderImageBuffer(format, a.Columns, a.Rows, "DicomLoadImage");
    auto* base = static_cast<uint8_t*>(buffer->GetData());
    const int64_t step = buffer->GetStep();
    const int64_t rowBytes = a.RowStep();
    std::vector<uint8_t*> rows(static_cast<size_t>(a.Rows));
    for (int32_t r = 0; r < a.Rows; ++r) rows[static_cast<size_t>(r)] = base + (a.Rows - 1 - int64_t{r}) * step;

    // Rows go in bands small enough to stay in the cache, whose padding is cleared right after.
    constexpr int32_t kBandRows = 128;
    const int64_t padding = step - rowBytes;
    const auto whole = static_cast<int32_t>(std::min<int64_t>(a.Rows, present / rowBytes));
    for (int32_t first = 0; first < whole; first += kBandRows) {
        const int32_t count = std::min(kBandRows, whole - first);
        source(first * rowBytes, &rows[static_cast<size_t>(first)], count, rowBytes);
        for (int32_t r = first; r < first + count; ++r)
            std::memset(rows[static_cast<size_t>(r)] + rowBytes, 0, static_cast<size_t>(padding));
    }
    for (int32_t r = whole; r < a.Rows; ++r) {
        const int64_t part = r == whole ? present - whole * rowBytes : 0;
        if (part > 0) source(whole * rowBytes, &rows[static_cast<size_t>(r)], 1, part);
        std::memset(rows[static_cast<size_t>(r)] + part, 0, static_cast<size_t>(step - part));
    }
    if (a.TransferSyntax == DicomTransferSyntax::ExplicitBigEndian && format == IppFormat16uC1)
        for (uint8_t* row : rows) DicomSwapSampleBytes(row, rowBytes);
    DicomGetPhotometric(a, format, base, step);
    out.Buffer = buffer;
    out.BlockSize = size;
}

// The own decoder over a reader: 0 when it decoded the first frame, -1 when the transfer syntax
// or the pixel layout is not its own. Native rows come through the source made for the value.
int32_t DecodeOwn(TDicomReader& reader, TDicomDecodedImage& out,
                  const std::function<TNativeSource(const TDicomStreamVR&)>& nativeSource)
{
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
        LoadNativeFrame(value->Length, pixelData->VR == DicomVr::OB, a, format, nativeSource(*value), out);
    }
    return 0;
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

// The decoded pixels into the image data's core, bottom row first: the buffer the native rows
// were read into, or a copy of the decoded block.
void StoreDecodedImage(TImageData& image, TDicomDecodedImage& decoded, int32_t format, bool expandPrecision,
                       bool detectPrecision)
{
    const int64_t rows = decoded.Height;
    const int64_t rowBytes = int64_t{decoded.Width} * IppBytes(format);
    const bool complete = decoded.Buffer ? decoded.Buffer->GetPixelFormat() == format
                                         : decoded.Block && decoded.RowStep >= rowBytes &&
                                               decoded.BlockSize >= (rows - 1) * decoded.RowStep + rowBytes;
    if (decoded.Width <= 0 || rows <= 0 || !complete)
        throw Exception(Format("LoadDicomFromBuf: the decoded image of %d x %d pixels is incomplete", decoded.Width,
                               decoded.Height));
    IntfPtr<IHvxMemoryIpp> buffer = decoded.Buffer;
    if (!buffer) {
        buffer = NewReaderImageBuffer(format, decoded.Width, decoded.Height, "LoadDicomFromBuf");
        TLockedBlock block(decoded.Block);
        if (!block.Data()) throw Exception("LoadDicomFromBuf: the decoded pixels cannot be read");
        auto* last = static_cast<uint8_t*>(buffer->GetData()) + (rows - 1) * buffer->GetStep();
        CopyImageRows(block.Data(), last, decoded.Height, decoded.RowStep, -buffer->GetStep());
        ClearRowPadding(*buffer);
    }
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
    core.SetBuffer(buffer.get());
    if (expandPrecision) {
        auto processor = TImageProcessor::CreateForBuffer(buffer.get());
        processor->ExpandFromBits(detectPrecision ? processor->DetectPrecision() : decoded.HighBit + 1);
    }
}

// The decoded image into the image data: 0, or -1 for a pixel layout of none of the three
// formats.
int32_t StoreDecoded(TImageData& image, TDicomDecodedImage& decoded, bool expandPrecision, bool detectPrecision)
{
    const int32_t format = PixelFormatOf(decoded.SamplesPerPixel, decoded.BitsAllocated);
    if (format == 0) return -1;
    StoreDecodedImage(image, decoded, format, expandPrecision, detectPrecision);
    return 0;
}

void RaiseForResult(int32_t result)
{
    if (result != 0)
        throw Exception(Format("LoadDicomFromBuf: error decompressing image.\r\n\r\nError: %s", CodecErrorText(result)));
}

// An open regular file, read without blocking on a FIFO or device.
class TDicomInputFile {
public:
    explicit TDicomInputFile(const std::string& fileName) : fd_(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            throw Exception(Format("LoadDicomFromFile: unable to read file: %s", fileName));
        size_ = st.st_size;
        date_ = FileTimeToDateTime(st.st_mtim);
    }
    ~TDicomInputFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    TDicomInputFile(const TDicomInputFile&) = delete;
    TDicomInputFile& operator=(const TDicomInputFile&) = delete;

    int Fd() const { return fd_; }
    int64_t Size() const { return size_; }
    TDateTime Date() const { return date_; }

private:
    int fd_;
    int64_t size_ = 0;
    TDateTime date_ = 0;
};

// The file as a stream for the reader (its size is the size the file had when opened).
class TDicomFileStream final : public TStream {
public:
    explicit TDicomFileStream(const TDicomInputFile& file) : file_(file) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t want = std::clamp<int64_t>(file_.Size() - position_, 0, count);
        int64_t done = 0;
        while (done < want) {
            const ssize_t n = ::pread(file_.Fd(), static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(want - done),
                                      position_ + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        position_ += done;
        return done;
    }
    int64_t Write(const void*, int64_t) override { throw EWriteError(); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : file_.Size();
        position_ = std::max<int64_t>(0, base + offset);
        return position_;
    }
    int64_t Size() override { return file_.Size(); }

private:
    const TDicomInputFile& file_;
    int64_t position_ = 0;
};

// Native rows straight from the file into their places, as many in one system call as it takes.
TNativeSource FileRowSource(const TDicomInputFile& file, int64_t valueStart)
{
    return [&file, valueStart](int64_t offset, uint8_t* const* targets, int32_t count, int64_t pieceBytes) {
        std::vector<iovec> pieces;
        int64_t position = valueStart + offset;
        int32_t next = 0;      // first piece not complete
        int64_t started = 0;   // bytes of that piece already read
        while (next < count) {
            pieces.clear();
            for (int32_t i = next; i < count && pieces.size() < IOV_MAX; ++i) {
                const int64_t skip = i == next ? started : 0;
                pieces.push_back({targets[i] + skip, static_cast<size_t>(pieceBytes - skip)});
            }
            const ssize_t n = ::preadv(file.Fd(), pieces.data(), static_cast<int>(pieces.size()), position);
            if (n < 0 && errno == EINTR) continue;
            // The file shrank since it was opened.
            if (n <= 0) NotEnoughData();
            position += n;
            for (int64_t left = n; left > 0;) {
                const int64_t used = std::min(left, pieceBytes - started);
                left -= used;
                started += used;
                if (started == pieceBytes) {
                    ++next;
                    started = 0;
                }
            }
        }
    };
}

}  // namespace

TDicomDecodedImage::~TDicomDecodedImage()
{
    if (Block) GlobalFree(Block);
}

int32_t DicomLoadImage(const void* buffer, int64_t count, TDicomDecodedImage& out)
{
    TDicomReader reader(new TMemoryPointerStream(buffer, std::max<int64_t>(count, 0)), 0, true);
    return DecodeOwn(reader, out, ValueSource);
}

int32_t DicomLoadFromBuf(const void* buffer, int64_t count, TImageData& image, bool expandPrecision,
                         bool detectPrecision)
{
    TDicomDecodedImage decoded;
    int32_t result = DicomLoadImage(buffer, count, decoded);
    if (result != 0) result = CallDicomDecode(buffer, count, decoded);
    if (result != 0) return result;
    return StoreDecoded(image, decoded, expandPrecision, detectPrecision);
}

void LoadDicomFromBuf(TImageData& image, const void* buffer, int64_t count, bool expandPrecision,
                      bool detectPrecision)
{
    RaiseForResult(DicomLoadFromBuf(buffer, count, image, expandPrecision, detectPrecision));
}

void LoadDicomFromFile(TImageData& image, const std::string& fileName, bool expandPrecision, bool detectPrecision)
{
    const TDicomInputFile file(fileName);
    TDicomDecodedImage decoded;
    int32_t result = 0;
    {
        TDicomFileStream stream(file);
        TBufferedReadStream buffered(stream);
        TDicomReader reader(&buffered, 0, false);
        result = DecodeOwn(reader, decoded, [&file](const TDicomStreamVR& value) {
            return FileRowSource(file, value.StartPosition);
        });
    }
    if (result != 0) {
        // The codec library decodes from the whole file in memory.
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::max<int64_t>(file.Size(), 1)));
        TDicomFileStream stream(file);
        stream.ReadBuffer(bytes.get(), file.Size());
        result = CallDicomDecode(bytes.get(), file.Size(), decoded);
    }
    if (result == 0) result = StoreDecoded(image, decoded, expandPrecision, detectPrecision);
    RaiseForResult(result);
    if (image.GetMeta().GetImageTime() == 0) image.GetMeta().SetImageTime(file.Date());
}

void InstallDicomImageLoader()
{
    TImageDataLoaders& loaders = ImageDataLoaders();
    loaders.LoadDicomFromFile = LoadDicomFromFile;
    loaders.LoadDicomFromBuf = LoadDicomFromBuf;
}

}  // namespace orbenta
