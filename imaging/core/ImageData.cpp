/*
 * Recognises an image by its first bytes and loads it into a core that holds either decoded pixels
 * or the compressed bytes as they came. The entry points for files, streams, memory and handles
 * gather those first bytes, LoadFromStreamInternal picks the loader, and PostLoad then grays and
 * evens out the pixel sizes of decoded images. Compressed loaders first choose the core's form,
 * then read the bytes into it, then take size and precision from them without decoding. TIFF,
 * DICOM, LEAD, raw and metafile input goes through a shared table of replaceable functions. Saving
 * works the other way, converting through temporary objects so that the image itself keeps its
 * form.
 */
#include "imaging/core/ImageData.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "foundation/base/HvxApp.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibPixels.h"
#include "imaging/codecs/HdPhoto.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/codecs/MemoryPointerStream.h"
#include "imaging/codecs/PngFileDecoder.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

// --- base metadata ------------------------------------------------------------------------------

TImageBaseMeta::TImageBaseMeta(bool versioned) : TSortedPersistentValuesClass(versioned) {}

void TImageBaseMeta::SetValues(IPersistentValues* values, bool check)
{
    TSortedPersistentValuesClass::SetValues(values, check);
}

void TImageBaseMeta::GetVersion(uint16_t& major, uint16_t& minor)
{
    TSortedPersistentValuesClass::GetVersion(major, minor);
}

void TImageBaseMeta::SetVersion(uint16_t major, uint16_t minor)
{
    TSortedPersistentValuesClass::SetVersion(major, minor);
}

TDateTime TImageBaseMeta::GetImageTime()
{
    // Without attached values the time reads as 0, the same as a time that was never set; the
    // setter throws in that case instead.
    if (!Values()) return 0;
    return Values()->GetDateTime(IMGBASEMETA_IMAGETIME, 0);
}

void TImageBaseMeta::SetImageTime(TDateTime value)
{
    if (!Values()) throw Exception("TImageBaseMeta: no values attached");
    Values()->SetDateTime(IMGBASEMETA_IMAGETIME, value);
}

// --- signatures ---------------------------------------------------------------------------------

namespace {

// Raw rows of exactly the buffer's pixels into the buffer (format 1, 2 or 4), in the order the
// buffer keeps or reversed (flip), each shifted so that bit highBit becomes the top bit.
void LoadRawRows(const void* rows, int32_t sourceStep, IHvxMemoryIpp* buffer, int32_t highBit, bool flip)
{
    const int32_t format = buffer->GetPixelFormat();
    const TPoint dims = buffer->GetDimensions();
    const int32_t step = buffer->GetStep();
    const size_t rowBytes = static_cast<size_t>(dims.X) * static_cast<size_t>(IppBytes(format));
    const IppiSize row{dims.X, 1};
    // One row at a time: the row's own length is its step (the source's may be negative).
    const auto fromStep = static_cast<int32_t>(rowBytes);
    const int32_t top = format == IppFormat16uC1 ? 15 : 7;
    // Moves the sample's highest used bit to the top: 12-bit data in 16-bit samples has highBit
    // 11, so the shift is 4 and 0x0FFF becomes 0xFFF0. If highBit lies above top the unsigned
    // value wraps, but then the copy branch below is taken and the shift is not used.
    const auto shift = static_cast<Ipp32u>(top - highBit);
    const Ipp32u shifts[3] = {shift, shift, shift};
    for (int32_t y = 0; y < dims.Y; ++y) {
        auto* to = static_cast<uint8_t*>(IppPixelPtr(0, flip ? dims.Y - 1 - y : y, buffer->GetData(), format, step));
        // The offset is computed in signed pointer width, so a negative sourceStep walks backwards
        // from rows, which then has to point at the first row to be read and not at the lowest
        // address.
        const uint8_t* from = static_cast<const uint8_t*>(rows) + static_cast<ptrdiff_t>(y) * sourceStep;
        // Shifted on the way (one pass over the row); 16-bit samples only from an aligned row.
        if (highBit >= top) {
            std::memcpy(to, from, rowBytes);
        } else if (format == IppFormat8uC1) {
            CheckIppStatus(ippiLShiftC_8u_C1R(from, fromStep, shift, to, step, row));
        } else if (format == IppFormat8uC3) {
            CheckIppStatus(ippiLShiftC_8u_C3R(from, fromStep, shifts, to, step, row));
        } else if (reinterpret_cast<uintptr_t>(from) % alignof(Ipp16u) == 0) {
            CheckIppStatus(ippiLShiftC_16u_C1R(reinterpret_cast<const Ipp16u*>(from), fromStep, shift,
                                               reinterpret_cast<Ipp16u*>(to), step, row));
        } else {
            // A row at an odd address cannot be handed over as 16-bit samples, so its bytes are
            // copied first and shifted in place in the buffer.
            std::memcpy(to, from, rowBytes);
            CheckIppStatus(ippiLShiftC_16u_C1IR(shift, reinterpret_cast<Ipp16u*>(to), step, row));
        }
        // The buffer was not cleared: its row padding is.
        std::memset(to + rowBytes, 0, static_cast<size_t>(step) - rowBytes);
    }
}

const uint8_t* Bytes(const void* buffer) { return static_cast<const uint8_t*>(buffer); }

// Stands first in the signature tests, so that the && chain ends before a null or short buffer is
// read. Each minimum has to cover the furthest byte its test looks at.
bool Enough(const void* buffer, int64_t count, int64_t minimum) { return buffer != nullptr && count >= minimum; }

bool StartsWith(const void* buffer, int64_t offset, std::initializer_list<uint8_t> expected)
{
    // Reads as many bytes as are expected without a bounds check; the caller has to have checked
    // the count through Enough.
    return std::equal(expected.begin(), expected.end(), Bytes(buffer) + offset);
}

bool HasText(const void* buffer, int64_t offset, const char* text)
{
    // The text's terminating zero is not compared, so whatever follows the match in the buffer
    // does not matter.
    return std::memcmp(Bytes(buffer) + offset, text, std::strlen(text)) == 0;
}

uint32_t ReadU32(const void* buffer, int64_t offset)
{
    uint32_t value = 0;
    // Copied bytewise because the offset in the buffer need not be aligned for a 32-bit read; the
    // value is taken in the machine's own byte order.
    std::memcpy(&value, Bytes(buffer) + offset, sizeof(value));
    return value;
}

}  // namespace

bool IsBmpSignature(const void* buffer, int64_t count)
{
    return Enough(buffer, count, 200) && HasText(buffer, 0, "BM");
}

bool IsDibSignature(const void* buffer, int64_t count)
{
    // A packed DIB has no magic number, so three header fields stand in for one: the header size
    // of 40, and the used and important colour counts at offsets 32 and 36, neither above 256.
    // DIBs with a longer header are not recognised here.
    return Enough(buffer, count, 200) && ReadU32(buffer, 0) == 40 && ReadU32(buffer, 32) <= 256 &&
           ReadU32(buffer, 36) <= 256;
}

bool IsPngSignature(const void* buffer, int64_t count)
{
    return Enough(buffer, count, 200) && StartsWith(buffer, 0, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
}

bool IsJpegSignature(const void* buffer, int64_t count)
{
    return Enough(buffer, count, 107) && StartsWith(buffer, 0, {0xFF, 0xD8, 0xFF});
}

bool IsJpeg2000Signature(const void* buffer, int64_t count)
{
    // Two forms are accepted: a bare codestream, which begins with FF 4F, and the JP2 file form,
    // whose first box carries its type "jP" and two spaces after a 4-byte length, hence offset 4.
    return Enough(buffer, count, 363) &&
           (StartsWith(buffer, 0, {0xFF, 0x4F}) || StartsWith(buffer, 4, {0x6A, 0x50, 0x20, 0x20}));
}

bool IsHdpSignature(const void* buffer, int64_t count)
{
    // The byte order mark "II" or "MM" is shared with TIFF; the third byte, BC, tells the two
    // apart.
    return Enough(buffer, count, 298) &&
           (StartsWith(buffer, 0, {0x49, 0x49, 0xBC}) || StartsWith(buffer, 0, {0x4D, 0x4D, 0xBC}));
}

bool IsDicomSignature(const void* buffer, int64_t count)
{
    // A DICOM file begins with a 128-byte preamble of free content, so the mark comes after it.
    // The same bytes can therefore also pass a test that looks at offset 0, such as the one for
    // TIFF.
    return Enough(buffer, count, 666) && HasText(buffer, 128, "DICM");
}

bool IsLeadSignature(const void* buffer, int64_t count)
{
    if (!Enough(buffer, count, 639)) return false;
    static constexpr char lead[] = "LEAD";
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>(Bytes(buffer)[i]);
        // Each letter may be upper or lower case on its own: 'L' is 76 and 'l' is 76 + 32 = 108,
        // so "LEAD", "lead" and "Lead" all match.
        if (c != lead[i] && c != lead[i] + ('a' - 'A')) return false;
    }
    return true;
}

bool IsTiffSignature(const void* buffer, int64_t count)
{
    // "II" with 42 stored low byte first, or "MM" with 42 stored high byte first.
    return Enough(buffer, count, 200) &&
           (StartsWith(buffer, 0, {0x49, 0x49, 0x2A, 0x00}) || StartsWith(buffer, 0, {0x4D, 0x4D, 0x00, 0x2A}));
}

bool IsPcxSignature(const void* buffer, int64_t count)
{
    // Only two bytes are tested, and the second just by its range, so this test matches unrelated
    // data more easily than the longer ones and belongs late in the order of tests.
    return Enough(buffer, count, 200) && Bytes(buffer)[0] == 0x0A && Bytes(buffer)[1] <= 10;
}

bool IsZipSignature(const void* buffer, int64_t count)
{
    // 78 DA is the zlib header of a stream written at the best compression level. Streams of the
    // default level begin with 78 9C and are not recognised, so whatever writes these images has
    // to keep to level 9.
    return Enough(buffer, count, 200) && StartsWith(buffer, 0, {0x78, 0xDA});
}

bool IsRawIISignature(const void* buffer, int64_t count)
{
    // Begins with "II" as little-endian TIFF does, but the third byte is 00 where TIFF has 2A, so
    // the two tests cannot both match.
    return Enough(buffer, count, 256) && StartsWith(buffer, 0, {0x49, 0x49, 0x00, 0x01, 0x2C, 0x00});
}

bool IsEmfSignature(const void* buffer, int64_t count)
{
    // The signature field of an enhanced metafile header is " EMF" at offset 40; the comparison
    // starts after its leading space.
    return Enough(buffer, count, 256) && HasText(buffer, 41, "EMF");
}

bool IsDsemfSignature(const void* buffer, int64_t count)
{
    return Enough(buffer, count, 256) && HasText(buffer, 0, "***DSEMF***");
}

// --- loaders of other units ---------------------------------------------------------------------

namespace {

[[noreturn]] void NotInstalled(const char* entry, const char* kind)
{
    throw Exception(Format("%s: no reader of %s is installed", std::string(entry), std::string(kind)));
}

TImageDataLoaders DefaultLoaders()
{
    // Every function this code calls through the table gets a default that throws, so a format
    // without an installed reader fails with a message naming the entry and not with an empty
    // function call.
    TImageDataLoaders loaders;
    loaders.LoadTiffFile = [](TImageData&, const std::string&, int32_t, bool) {
        NotInstalled("LoadTiffFile", "TIFF images");
    };
    loaders.SaveTiffFile = [](TImageData&, const std::string&, bool) { NotInstalled("SaveTiffFile", "TIFF images"); };
    loaders.LoadDicomFromFile = [](TImageData&, const std::string&, bool, bool) {
        NotInstalled("LoadDicomFromFile", "DICOM images");
    };
    loaders.LoadDicomFromBuf = [](TImageData&, const void*, int64_t, bool, bool) {
        NotInstalled("LoadDicomFromBuf", "DICOM images");
    };
    loaders.DoLoadLeadFromBuf = [](TImageData&, const void*, int64_t, int32_t) {
        throw Exception("DoLoadLeadFromBuf: Lead not initialized");
    };
    loaders.LoadRawIIImage = [](TImageData&, TStream&) { NotInstalled("LoadRawIIImage", "raw 16-bit images"); };
    loaders.LoadEmfStream = [](TImageData&, TStream&, int32_t) { NotInstalled("LoadEmfStream", "metafiles"); };
    loaders.LoadDsemf = [](TImageData&, TStream&, int32_t) { NotInstalled("LoadDsemf", "DSEMF pages"); };
    return loaders;
}

}  // namespace

TImageDataLoaders& ImageDataLoaders()
{
    // Built on the first call and then shared by the whole process. Callers get a reference, so a
    // reader is installed by assigning to a member. The language guards only the construction
    // against concurrent threads, so installing has to be finished before other threads load
    // images.
    static TImageDataLoaders loaders = DefaultLoaders();
    return loaders;
}

// --- construction and values --------------------------------------------------------------------

TImageData::TImageData(bool versioned)
    : TSortedPersistentValuesClass(versioned),
      core_(MakeOwned<TImageDataCore>(false)),
      meta_(MakeOwned<TImageBaseMeta>(false))
{
    InitFields();
}

// Observers are told in the destructor's body, while core_ and meta_ still exist; the members are
// destroyed only after it.
TImageData::~TImageData() { NotifyDestroying(); }

void TImageData::AddObserver(IImageDataObserver* observer)
{
    // Null and repeated observers are ignored, so each one is told once however often it was
    // added.
    if (observer == nullptr || std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
    observers_.push_back(observer);
}

void TImageData::RemoveObserver(IImageDataObserver* observer) { std::erase(observers_, observer); }

void TImageData::NotifyDestroying()
{
    // Taken out first: an observer may remove itself while it is told.
    std::vector<IImageDataObserver*> observers;
    observers.swap(observers_);
    // RemoveObserver called during this loop works on the emptied member list and takes nobody out
    // of the round in progress, so an observer still waiting for its turn has to stay alive until
    // it is told.
    for (IImageDataObserver* observer : observers) observer->ImageDataDestroying(*this);
}

std::unique_ptr<TImageData> TImageData::Create(bool versioned) { return CreateNew<TImageData>(versioned); }

void TImageData::InitFields()
{
    ExpandPrecision = false;
    DetectPrecision = false;
    pageCount_ = 0;
    newSubfileType_ = 0;
    subfileType_ = 0;
    MetafileDpi = 200;
}

void TImageData::AttachSubValues()
{
    // Core and metadata work on nested value sets inside this object's values, so both have to be
    // pointed at the new sets when the values change. With no values they let go of theirs, or
    // they would go on working on the old ones.
    if (Values()) {
        IntfPtr<IPersistentValues> core = Values()->GetValues(OBIMG_CORE, false);
        IntfPtr<IPersistentValues> meta = Values()->GetValues(OBIMG_BASEMETA, false);
        core_->SetValues(core.get(), false);
        meta_->SetValues(meta.get(), false);
    } else {
        core_->ReleaseValues();
        meta_->ReleaseValues();
    }
}

void TImageData::SetDefaults()
{
    // The qualified call runs the base class's version store even where a derived class overrides
    // it. The core gets its full defaults, the metadata only its version.
    TSortedPersistentValuesClass::StoreVersion();
    core_->SetDefaults();
    meta_->StoreVersion();
}

IntfPtr<IHvxMemoryIpp> TImageData::GetIppBuffer() { return core_->GetIppBuffer(); }

bool TImageData::HasData() { return core_ && meta_ && core_->HasData(); }

// --- virtual operations -------------------------------------------------------------------------

void TImageData::Assign(TImageData& source, bool withCore)
{
    if (withCore) {
        core_->AssignValues(source.GetCore().Values().get());
    } else {
        // Without the core the target ends up with metadata and page count but no pixels, ready to
        // be filled by the caller as SaveToTiffFile does. The load options, such as
        // ExpandPrecision and MetafileDpi, are not copied in either case.
        core_->Reset();
    }
    meta_->AssignValues(source.GetMeta().Values().get());
    pageCount_ = source.PageCount();
}

int32_t TImageData::CompareImageTime(TImageData& other)
{
    // An image without data compares equal to whatever it is compared with.
    if (!HasData() || !other.HasData()) return 0;
    const TDateTime mine = meta_->GetImageTime();
    const TDateTime theirs = other.GetMeta().GetImageTime();
    // The later time comes first: with times 5 and 3 the result is -1, so an ascending sort lists
    // the newest image at the front.
    if (mine > theirs) return -1;
    if (mine < theirs) return 1;
    return 0;
}

bool TImageData::RotateMirror(int32_t angle, bool mirrorX, bool mirrorY, bool recompress)
{
    // The core exchanges the pixel sizes with a quarter turn; doing it here as well would undo it.
    return core_->RotateMirror(angle, mirrorX, mirrorY, recompress, false);
}

// --- loading ------------------------------------------------------------------------------------

namespace {

// Reads up to count bytes from the stream's position into a zero-filled buffer and puts the
// position back.
std::vector<uint8_t> PeekStream(TStream& stream, int64_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count), 0);
    const int64_t position = stream.Position();
    int64_t filled = 0;
    // A read may deliver less than was asked, so reading goes on until the buffer is full or the
    // stream gives nothing more. Bytes beyond the end stay zero.
    while (filled < count) {
        const int64_t got = stream.Read(bytes.data() + filled, count - filled);
        if (got <= 0) break;
        filled += got;
    }
    stream.SetPosition(position);
    return bytes;
}

// A stream's bytes in memory from its position: a memory stream's own memory (nothing copied),
// any other stream's bytes copied into holder.
const uint8_t* StreamBytes(TStream& stream, int64_t& count, std::vector<uint8_t>& holder)
{
    const int64_t left = StreamBytesLeft(stream);
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        // A count too large is cut to what is left for a memory stream but is an error for others:
        // with 100 bytes left and a count of 120, a memory stream yields 100 and a file throws.
        // The caller has to go on with the changed count. The memory stream's position is not
        // moved.
        count = std::clamp<int64_t>(count, 0, std::max<int64_t>(left, 0));
        return static_cast<const uint8_t*>(memory->Memory()) + memory->Position();
    }
    // A negative value of left means that the stream cannot tell its size; then only the read
    // itself can find out that bytes are missing.
    if (count < 0 || (left >= 0 && count > left)) throw EReadError();
    holder.resize(static_cast<size_t>(count));
    stream.ReadBuffer(holder.data(), count);
    // The result points into holder, or into the stream's own memory, so both have to outlive its
    // use.
    return holder.data();
}

}  // namespace

void TImageData::PostLoad(int32_t grayTolerance, bool normalizeImageRes, bool normalizeOnlyGray)
{
    // Images kept in compressed form are left alone: a JPEG loaded with a gray tolerance stays as
    // it is, since there are no pixels to change yet.
    if (!core_->IsIpp()) return;
    if (grayTolerance >= 0) ColorToGray(grayTolerance);
    if (normalizeImageRes) {
        // Fetched only now because ColorToGray may just have replaced the buffer; an image turned
        // gray a moment ago then counts as gray for normalizeOnlyGray.
        IntfPtr<IHvxMemoryIpp> buffer = GetIppBuffer();
        const bool gray = buffer && IppNumChannels(buffer->GetPixelFormat()) == 1;
        if (!normalizeOnlyGray || gray) NormalizeImageRes();
    }
}

void TImageData::LoadFromFile(const std::string& fileName, int32_t page, int32_t grayTolerance, bool normalizeImageRes,
                              bool normalizeOnlyGray)
{
    auto file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
    // The tests always see 1024 bytes: a shorter file is tested with zero padding.
    const std::vector<uint8_t> first = PeekStream(*file, ImageSignatureBytes);
    if (IsTiffSignature(first.data(), ImageSignatureBytes)) {
        // Closed before the loaders below, which open the file again by its name.
        file.reset();
        // A DICOM file may carry a TIFF header in its preamble, so a match for TIFF is not final
        // until the DICOM mark has been looked for.
        if (IsDicomSignature(first.data(), ImageSignatureBytes)) {
            LoadDicomFile(fileName);
        } else {
            LoadTiffFile(fileName, page);
        }
    } else {
        const int64_t size = file->Size();
        LoadFromStreamInternal(*file, size, first.data(), ImageSignatureBytes, page, grayTolerance, normalizeImageRes,
                               normalizeOnlyGray);
        file.reset();
    }
    struct stat info {};
    // Set after loading, so the file's modification time replaces any image time a loader stored;
    // it is 0 when the file's status cannot be read.
    meta_->SetImageTime(::stat(fileName.c_str(), &info) == 0 ? FileTimeToDateTime(info.st_mtim) : 0);
    // For BMP and DIB files this is the second run, as LoadDibFromBuf has already made one. Where
    // that one evened out the pixel sizes, NormalizeImageRes now finds them equal and does
    // nothing.
    PostLoad(grayTolerance, normalizeImageRes, normalizeOnlyGray);
}

void TImageData::LoadFromPointerStream(TStream& stream, int64_t byteCount, int32_t grayTolerance,
                                       bool normalizeImageRes, bool normalizeOnlyGray)
{
    const int64_t position = stream.Position();
    const int64_t size = stream.Size();
    // A stream of known size is tested with its real length, not padded to the full 1024 bytes as
    // a file is. The minimum counts of the tests therefore apply: 150 bytes of PNG are recognised
    // from a file but not from memory.
    const int64_t examined = size < 0 ? ImageSignatureBytes : std::min<int64_t>(size, ImageSignatureBytes);
    stream.SetPosition(0);
    std::vector<uint8_t> first = PeekStream(stream, examined);
    // The format is judged from the stream's start, but loading begins where the caller had
    // positioned the stream.
    stream.SetPosition(position);
    LoadFromStreamInternal(stream, byteCount, first.data(), examined, 0, grayTolerance, normalizeImageRes,
                           normalizeOnlyGray);
    PostLoad(grayTolerance, normalizeImageRes, normalizeOnlyGray);
}

void TImageData::LoadFromMemory(const void* data, int64_t byteCount, int32_t grayTolerance, bool normalizeImageRes,
                                bool normalizeOnlyGray)
{
    // No memory is no bytes: nothing is read through a null pointer.
    const int64_t count = data == nullptr ? 0 : std::max<int64_t>(byteCount, 0);
    TMemoryPointerStream stream(data, count);
    LoadFromPointerStream(stream, count, grayTolerance, normalizeImageRes, normalizeOnlyGray);
}

void TImageData::LoadFromGlobalHandle(HGLOBAL handle, int64_t byteCount, int32_t grayTolerance, bool normalizeImageRes,
                                      bool normalizeOnlyGray)
{
    // From here on each way out has to unlock the handle once, which is why the load sits in a try
    // block that unlocks and rethrows.
    void* data = GlobalLock(handle);
    if (data == nullptr) throw Exception("LoadFromGlobalHandle: invalid memory handle");
    try {
        // Never beyond the block, whatever the caller counts.
        const int64_t count = std::clamp<int64_t>(byteCount, 0, static_cast<int64_t>(GlobalSize(handle)));
        LoadFromMemory(data, count, grayTolerance, normalizeImageRes, normalizeOnlyGray);
    } catch (...) {
        GlobalUnlock(handle);
        throw;
    }
    GlobalUnlock(handle);
}

void TImageData::LoadFromStreamInternal(TStream& stream, int64_t byteCount, const void* firstBytes, int64_t examined,
                                        int32_t page, int32_t grayTolerance, bool normalizeImageRes,
                                        bool normalizeOnlyGray)
{
    // Reset first so that no count from an earlier image survives; formats without pages leave it
    // at 0.
    pageCount_ = 0;
    const void* b = firstBytes;
    const int64_t n = examined;
    // The first match decides, so the order matters: DICOM is tested before TIFF because its
    // preamble may hold a TIFF header, and the weak PCX test comes after the formats with longer
    // marks.
    if (IsBmpSignature(b, n)) {
        LoadBmpFromStream(stream, stream.Size(), grayTolerance, normalizeImageRes, normalizeOnlyGray);
    } else if (IsDibSignature(b, n)) {
        LoadDibFromStream(stream, stream.Size(), grayTolerance, normalizeImageRes, normalizeOnlyGray);
    } else if (IsJpegSignature(b, n)) {
        LoadJpegFromStream(stream, byteCount);
    } else if (IsJpeg2000Signature(b, n)) {
        LoadJpeg2kFromStream(stream, byteCount);
    } else if (IsPngSignature(b, n)) {
        LoadPngCompressed(stream, stream.Size());
    } else if (IsHdpSignature(b, n)) {
        LoadHdpFromStream(stream, byteCount);
    } else if (IsDicomSignature(b, n)) {
        LoadDicomFromStream(stream, byteCount);
    } else if (IsLeadSignature(b, n) || IsTiffSignature(b, n) || IsPcxSignature(b, n)) {
        // TIFF data from a stream ends up here with the LEAD reader; only LoadFromFile, which has
        // a file name to pass on, uses LoadTiffFile.
        LoadLeadFromStream(stream, byteCount, page);
    } else if (IsZipSignature(b, n)) {
        LoadZipFromStream(stream, byteCount);
    } else if (IsRawIISignature(b, n)) {
        ImageDataLoaders().LoadRawIIImage(*this, stream);
    } else if (IsEmfSignature(b, n)) {
        ImageDataLoaders().LoadEmfStream(*this, stream, MetafileDpi);
    } else if (IsDsemfSignature(b, n)) {
        ImageDataLoaders().LoadDsemf(*this, stream, MetafileDpi);
    } else {
        throw Exception("LoadFromStreamInternal: Unable to detect the format of the image");
    }
}

void TImageData::LoadDibFromBuf(const void* dib, int64_t byteCount, int32_t grayTolerance, bool normalizeImageRes,
                                bool normalizeOnlyGray)
{
    core_->InitIpp();
    std::vector<uint32_t> aligned;
    // The DIB may be moved into aligned, and dib then points there, so aligned has to stay in
    // scope until the pixels are converted.
    dib = AlignedDib(dib, byteCount, aligned);
    // The layout is checked against byteCount before any header field is used; the result is the
    // distance from the header to the rows.
    const int64_t offset = CheckDibLayout(dib, byteCount, "LoadDibFromBuf");
    const auto* header = static_cast<const TBitmapInfoHeader*>(dib);
    IntfPtr<IHvxMemoryIpp> pixels =
        DibPixelsToIppBuffer(header, static_cast<const uint8_t*>(dib) + offset, "LoadDibFromBuf");
    // Only a 16-bit gray DIB counts as 16 bits deep; all others are 8 bits per channel, palettes
    // and 1-bit images included. The original precision is the same because nothing has been
    // rescaled.
    const int32_t precision = DibIsGray16(*header) ? 16 : 8;
    core_->SetBuffer(pixels.get());
    core_->SetPrecision(precision);
    core_->SetOrgPrecision(precision);
    // The header gives pixels per metre while the core keeps the pixel size in microns: 300 dpi is
    // 11811 pixels per metre, or about 84.7 microns.
    core_->SetImageRes(PixelsPerMeterToMicrons(header->biXPelsPerMeter),
                       PixelsPerMeterToMicrons(header->biYPelsPerMeter));
    PostLoad(grayTolerance, normalizeImageRes, normalizeOnlyGray);
}

void TImageData::LoadDibFromStream(TStream& stream, int64_t byteCount, int32_t grayTolerance, bool normalizeImageRes,
                                   bool normalizeOnlyGray)
{
    // Declared here because dib may point into it for the whole of the load below.
    std::vector<uint8_t> holder;
    int64_t count = byteCount;
    const uint8_t* dib = StreamBytes(stream, count, holder);
    LoadDibFromBuf(dib, count, grayTolerance, normalizeImageRes, normalizeOnlyGray);
}

void TImageData::LoadBmpFromStream(TStream& stream, int64_t byteCount, int32_t grayTolerance, bool normalizeImageRes,
                                   bool normalizeOnlyGray)
{
    TBitmapFileHeader header{};
    // With fewer than 14 bytes nothing is read, the header stays zero and the type check reports
    // that there is no bitmap, instead of a read error.
    if (byteCount > 13) stream.ReadBuffer(&header, sizeof(header));
    if (header.bfType != 0x4D42) throw Exception("TImageValuesIpp.LoadBmpFromStream: stream does not contain a bitmap");
    // The DIB follows the 14-byte file header directly. The file header's own offset to the rows
    // is not used; LoadDibFromBuf works it out from the DIB.
    LoadDibFromStream(stream, byteCount - 14, grayTolerance, normalizeImageRes, normalizeOnlyGray);
}

void TImageData::LoadFromDibHandle(HGLOBAL handle, int32_t grayTolerance, bool normalizeImageRes,
                                   bool normalizeOnlyGray)
{
    // A null handle leaves the current image untouched, whereas a handle that cannot be locked is
    // an error.
    if (handle == nullptr) return;
    void* dib = GlobalLock(handle);
    if (dib == nullptr) throw Exception("LoadFromDibHandle: invalid memory handle");
    try {
        LoadDibFromBuf(dib, static_cast<int64_t>(GlobalSize(handle)), grayTolerance, normalizeImageRes,
                       normalizeOnlyGray);
    } catch (...) {
        GlobalUnlock(handle);
        throw;
    }
    GlobalUnlock(handle);
}

void TImageData::LoadFromHBitmap(const TDibSectionInfo& bitmap)
{
    core_->InitIpp();
    const TBitmapInfoHeader& header = bitmap.Header;
    const int32_t bits = header.biBitCount;
    if (!((bits >= 1 && bits <= 8) || bits == 16 || bits == 24 || bits == 32)) {
        throw Exception("LoadFromHBitmap: Unsupported bit count: " + std::to_string(bits));
    }
    // The converter reads a packed header and colour table, so the section's are put together.
    const uint32_t natural = bits <= 8 ? (1u << bits) : 0;
    // A count of 0 means the full palette, and larger counts are cut to it: at 8 bits 0 gives 256,
    // 16 stays 16 and 1000 gives 256. Above 8 bits no table is built.
    const uint32_t colours = bits <= 8 ? (header.biClrUsed != 0 ? std::min(header.biClrUsed, natural) : natural) : 0;
    // A full 8-bit palette gives 40 + 256 * 4 = 1064 bytes. The rows are not part of it; they are
    // handed to the converter separately from bitmap.Bits.
    std::vector<uint8_t> packed(sizeof(TBitmapInfoHeader) + colours * sizeof(TRGBQuad), 0);
    TBitmapInfoHeader copy = header;
    copy.biSize = sizeof(TBitmapInfoHeader);
    // The count is written out even where the section had 0, so that the header agrees with the
    // table placed behind it.
    copy.biClrUsed = colours;
    copy.biCompression = bits == 16 || bits == 32 ? header.biCompression : BI_RGB;
    if (copy.biCompression == BI_BITFIELDS) copy.biCompression = BI_RGB;  // masks are not carried over
    std::memcpy(packed.data(), &copy, sizeof(copy));
    if (colours > 0) {
        if (bitmap.ColourTable == nullptr) throw Exception("LoadFromHBitmap: the bitmap has no colour table");
        std::memcpy(packed.data() + sizeof(copy), bitmap.ColourTable, colours * sizeof(TRGBQuad));
    }
    // Widened before abs, since the lowest 32-bit height has no positive counterpart in 32 bits. A
    // negative height means rows stored from the top down.
    const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
    // DIB rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(header.biWidth) * bits);
    if (header.biWidth <= 0 || height == 0 || bitmap.Bits == nullptr)
        throw Exception("LoadFromHBitmap: the bitmap is empty");
    // Called for its check alone; it comes before the product of row bytes and height is formed in
    // the next test.
    CheckedPixelBufferSize(rowBytes, height, 1, "LoadFromHBitmap");
    if (bitmap.ByteCount < rowBytes * height) throw Exception("LoadFromHBitmap: the bitmap's rows are incomplete");
    IntfPtr<IHvxMemoryIpp> pixels =
        DibPixelsToIppBuffer(reinterpret_cast<const TBitmapInfoHeader*>(packed.data()), bitmap.Bits, "LoadFromHBitmap");
    // Unlike LoadDibFromBuf, this sets neither precision nor pixel size and does not run PostLoad,
    // so a caller that needs those has to see to them.
    core_->SetBuffer(pixels.get());
}

void TImageData::LoadRawFromBuffer(const void* rows, int32_t pixelFormat, int32_t width, int32_t height,
                                   int32_t sourceStep, int32_t highBit, bool flip)
{
    core_->InitIpp();
    IntfPtr<IHvxMemoryIpp> buffer = GetIppBuffer();
    if (pixelFormat < 1 || pixelFormat > IppFormatLast) throw Exception("LoadRawFromBuffer: unknown format");
    const bool loadable = pixelFormat == IppFormat8uC1 || pixelFormat == IppFormat8uC3 || pixelFormat == IppFormat16uC1;
    // Our own buffer is not cleared first where the rows below write every byte.
    auto* own = loadable ? dynamic_cast<THvxMemoryIpp*>(buffer.get()) : nullptr;
    // Leaves the memory uncleared, so each path below has to write or clear every byte, row
    // padding included. Other buffer classes are allocated in the ordinary way.
    if (own != nullptr) own->AllocateForRead(pixelFormat, width, height);
    else buffer->AllocateWH(pixelFormat, width, height);
    if (!loadable) throw Exception("LoadRawFromBuffer: unknown format");
    if (buffer->GetData() == nullptr) return;
    const int32_t step = buffer->GetStep();
    const int64_t pixelBytes = static_cast<int64_t>(width) * IppBytes(pixelFormat);
    // True when one of the two steps has no padding and the other is no shorter. For 5 gray pixels
    // and a buffer step of 8, a source step of 5 or -5 goes to LoadRawRows, while one of 8 takes
    // the general way below.
    if (std::min(std::abs(static_cast<int64_t>(sourceStep)), static_cast<int64_t>(step)) == pixelBytes) {
        // Rows of exactly the pixels: each is copied to its place and shifted on the way.
        LoadRawRows(rows, sourceStep, buffer.get(), highBit, flip);
        return;
    }
    // Clears what AllocateForRead left undefined, because the source rows may not cover the whole
    // step.
    if (own != nullptr) std::memset(buffer->GetData(), 0, static_cast<size_t>(int64_t(height) * step));
    CopyImageRows(rows, buffer->GetData(), height, sourceStep, step);
    const IppiSize size{width, height};
    switch (pixelFormat) {
    case IppFormat8uC1: {
        auto* data = static_cast<Ipp8u*>(buffer->GetData());
        // Bits 0 to 5 in use means highBit 5 and a shift of 2, so 0x3F becomes 0xFC. At 7 the
        // samples already fill the byte.
        if (highBit < 7) CheckIppStatus(ippiLShiftC_8u_C1IR(static_cast<Ipp32u>(7 - highBit), data, step, size));
        // Mirroring about the horizontal axis exchanges top and bottom rows; it runs after the
        // shift, in place.
        if (flip) CheckIppStatus(ippiMirror_8u_C1IR(data, step, size, ippAxsHorizontal));
        break;
    }
    case IppFormat8uC3: {
        auto* data = static_cast<Ipp8u*>(buffer->GetData());
        const auto shift = static_cast<Ipp32u>(7 - highBit);
        const Ipp32u shifts[3] = {shift, shift, shift};
        if (highBit < 7) CheckIppStatus(ippiLShiftC_8u_C3IR(shifts, data, step, size));
        if (flip) CheckIppStatus(ippiMirror_8u_C3IR(data, step, size, ippAxsHorizontal));
        break;
    }
    // Only 16-bit gray gets here, since loadable let through no more than the three formats.
    default: {
        auto* data = static_cast<Ipp16u*>(buffer->GetData());
        if (highBit < 15) CheckIppStatus(ippiLShiftC_16u_C1IR(static_cast<Ipp32u>(15 - highBit), data, step, size));
        if (flip) CheckIppStatus(ippiMirror_16u_C1IR(data, step, size, ippAxsHorizontal));
        break;
    }
    }
}

void TImageData::ReadCompressedBytes(TStream& stream, int64_t byteCount)
{
    // A count the stream cannot have fails as the short read would, before anything is allocated.
    const int64_t left = StreamBytesLeft(stream);
    // The upper limit is there because the byte buffer takes a 32-bit count. A stream of unknown
    // size passes the last test and is left to fail in the read.
    if (byteCount < 0 || byteCount > std::numeric_limits<int32_t>::max() || (left >= 0 && byteCount > left)) {
        throw EReadError();
    }
    core_->GetByteBuffer()->LoadFromStream(stream, static_cast<int32_t>(byteCount));
}

void TImageData::LoadJpegFromStream(TStream& stream, int64_t byteCount)
{
    // The form is chosen before the bytes are read, as they go into the core's byte buffer. The
    // image stays a JPEG: only its properties are read here, and decoding is left for later.
    core_->InitJpeg();
    ReadCompressedBytes(stream, byteCount);
    IntfPtr<IHvxMemoryRtl> bytes = core_->GetByteBuffer();
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0, process = 0, arithmetic = 0, reserved = 0, unit = 0, dx = 0, dy = 0;
    const int result = JpegDecompressProps(bytes->GetData(), bytes->GetSize(), &size, &channels, &precision, &colour,
                                           &process, &arithmetic, &reserved, &unit, &dx, &dy);
    if (result != 0) throw Exception(Format("Error getting Jpeg properties. Error: %s", CodecErrorText(result)));
    core_->SetPropsFromCompressedSize(precision, precision, channels, TPoint{size.width, size.height}, bytes->GetSize(),
                                      JpegDensityToImageRes(unit, dx, dy));
}

void TImageData::LoadJpeg2kFromStream(TStream& stream, int64_t byteCount)
{
    core_->InitJpeg2k();
    ReadCompressedBytes(stream, byteCount);
    IntfPtr<IHvxMemoryRtl> bytes = core_->GetByteBuffer();
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0;
    double resX = 0, resY = 0;
    const int result =
        Jpeg2kDecompressProps(bytes->GetData(), bytes->GetSize(), &size, &channels, &precision, &colour, &resX, &resY);
    // Thrown with the bytes already in the core, and nothing here puts the previous image back, so
    // after a failed load the object should not be taken for the old image. The other compressed
    // loaders behave alike.
    if (result != 0) throw Exception(Format("Error getting Jpeg2k properties. Error: %s", CodecErrorText(result)));
    core_->SetPropsFromCompressedSize(precision, precision, channels, TPoint{size.width, size.height}, bytes->GetSize(),
                                      TDPoint{resX, resY});
}

void TImageData::LoadPngCompressed(TStream& stream, int64_t byteCount)
{
    // Without PNG support in the image library the file is decoded to pixels at once. PostLoad can
    // then work on it, whereas a PNG kept compressed is passed over.
    if (!ImgLibHasPng()) {
        LoadPngFromStream(stream);
        return;
    }
    core_->InitPng();
    ReadCompressedBytes(stream, byteCount);
    IntfPtr<IHvxMemoryRtl> bytes = core_->GetByteBuffer();
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0, ppmX = 0, ppmY = 0;
    const int result =
        PngDecompressProps(bytes->GetData(), bytes->GetSize(), &size, &channels, &precision, &colour, &ppmX, &ppmY);
    if (result != 0) throw Exception(Format("Error getting Png properties. Error: %s", CodecErrorText(result)));
    core_->SetPropsFromCompressedSize(precision, precision, channels, TPoint{size.width, size.height}, bytes->GetSize(),
                                      TDPoint{PixelsPerMeterToMicrons(ppmX), PixelsPerMeterToMicrons(ppmY)});
}

void TImageData::LoadHdpFromStream(TStream& stream, int64_t byteCount)
{
    core_->InitHdp();
    ReadCompressedBytes(stream, byteCount);
    IntfPtr<IHvxMemoryRtl> bytes = core_->GetByteBuffer();
    THdImageProps props;
    HdGetImageProps(bytes->GetData(), static_cast<size_t>(bytes->GetSize()), props);
    // Only the 16-bit gray format gives 16 bits and only 24-bit BGR gives 3 channels; every other
    // pixel format is entered as 8 bits and one channel.
    const int32_t precision = props.PixelFormat == HdPixelFormatGray16 ? 16 : 8;
    const int32_t channels = props.PixelFormat == HdPixelFormatBgr24 ? 3 : 1;
    core_->SetPropsFromCompressedSize(precision, precision, channels, TPoint{props.Width, props.Height},
                                      bytes->GetSize(), TDPoint{props.PixelSizeX, props.PixelSizeY});
}

void TImageData::LoadZipFromStream(TStream& stream, int64_t byteCount)
{
    core_->InitZip();
    ReadCompressedBytes(stream, byteCount);
    TImagePropRecord props;
    // The properties come out of the compressed stream, so the bytes have to be in the core first.
    core_->GetZipProps(props);
    const int32_t channels = props.PixelFormat == IppFormat8uC3 ? 3 : 1;
    core_->SetPropsFromCompressedSize(8, 8, channels, TPoint{props.Width, props.Height}, props.CompressedSize,
                                      props.ImageRes);
}

void TImageData::LoadPngFromStream(TStream& stream)
{
    core_->InitIpp();
    std::vector<uint8_t> holder;
    // Covers everything from the current position to the end; a negative result means that the
    // size is unknown.
    int64_t count = StreamBytesLeft(stream);
    const uint8_t* data = nullptr;
    if (count < 0) {
        // A stream of unknown size is read to its end.
        uint8_t chunk[65536];
        for (int64_t got; (got = stream.Read(chunk, sizeof(chunk))) > 0;) {
            holder.insert(holder.end(), chunk, chunk + got);
        }
        data = holder.data();
        count = static_cast<int64_t>(holder.size());
    } else {
        data = StreamBytes(stream, count, holder);
    }
    const TDecodedPng decoded = DecodePngFile(data, static_cast<size_t>(count));
    core_->SetBuffer(decoded.Pixels.get());
    core_->SetImageRes(decoded.ImageRes);
}

void TImageData::LoadTiffFile(const std::string& fileName, int32_t page)
{
    ImageDataLoaders().LoadTiffFile(*this, fileName, page, ExpandPrecision);
}

void TImageData::LoadDicomFile(const std::string& fileName)
{
    ImageDataLoaders().LoadDicomFromFile(*this, fileName, ExpandPrecision, DetectPrecision);
}

void TImageData::LoadDicomFromStream(TStream& stream, int64_t byteCount)
{
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        // A memory stream's memory from its start.
        const int64_t count = std::clamp<int64_t>(byteCount, 0, memory->Size());
        ImageDataLoaders().LoadDicomFromBuf(*this, memory->Memory(), count, ExpandPrecision, DetectPrecision);
        return;
    }
    std::vector<uint8_t> holder;
    int64_t count = byteCount;
    const uint8_t* data = StreamBytes(stream, count, holder);
    ImageDataLoaders().LoadDicomFromBuf(*this, data, count, ExpandPrecision, DetectPrecision);
}

void TImageData::LoadLeadFromStream(TStream& stream, int64_t byteCount, int32_t page)
{
    std::vector<uint8_t> holder;
    int64_t count = byteCount;
    const uint8_t* data = StreamBytes(stream, count, holder);
    ImageDataLoaders().DoLoadLeadFromBuf(*this, data, count, page);
}

// --- after loading ------------------------------------------------------------------------------

bool TImageData::ColorToGray(int32_t tolerance)
{
    if (tolerance < 0) return false;
    IntfPtr<IHvxMemoryIpp> buffer = GetIppBuffer();
    // Only 3-channel 8-bit images with pixels are examined; an image that is gray already returns
    // false, which here means that nothing was changed.
    if (!buffer || buffer->GetData() == nullptr || buffer->GetPixelFormat() != IppFormat8uC3) return false;
    IntfPtr<IHvxMemoryIpp> gray = THvxMemoryIpp::Create();
    // The gray version goes into a separate buffer, so when the conversion is refused the colour
    // image is still in place.
    if (!TImageProcessor::CreateForBuffer(buffer.get())->ColorToGrayTo(tolerance, gray.get())) return false;
    core_->SetBuffer(gray.get());
    return true;
}

bool TImageData::NormalizeImageRes()
{
    const TDPoint res = core_->GetImageRes();
    // Pixel sizes that differ by no more than 0.1 micron count as square, which spares a
    // resampling for rounding differences.
    if (std::abs(res.X - res.Y) <= 0.1) return false;
    // The finer size is kept, so the coarser axis gains pixels and neither loses any: 100 x 200
    // pixels of 80 x 40 microns give m = 40, width 100 * 80 / 40 = 200 and height 200.
    const double m = std::min(res.X, res.Y);
    // A size of 0 or below gives no usable scale, and m is the divisor below.
    if (m <= 0) return false;
    IntfPtr<IHvxMemoryIpp> buffer = GetIppBuffer();
    if (!buffer || buffer->GetData() == nullptr) return false;
    const TPoint size = buffer->GetDimensions();
    // Sized through the gate before narrowing: pixel sizes far apart give sizes beyond 32 bits.
    const int64_t width = Round(size.X * res.X / m);
    const int64_t height = Round(size.Y * res.Y / m);
    CheckedPixelBufferSize(width, height, IppBytes(buffer->GetPixelFormat()), "NormalizeImageRes");
    // The buffer takes 32-bit sizes, so each side has to fit on its own before the casts below.
    if (width > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max()) {
        throw EImageTooLarge(Format("NormalizeImageRes: image of %d x %d pixels is too large", width, height));
    }
    IntfPtr<IHvxMemoryIpp> resampled = THvxMemoryIpp::CreateAllocatedWH(buffer->GetPixelFormat(),
                                                                        static_cast<int32_t>(width),
                                                                        static_cast<int32_t>(height));
    TImageProcessor::CreateForBuffer(buffer.get())->ResampleToImage(resampled.get(), 4);
    core_->SetBuffer(resampled.get());
    // Set together with the new buffer: the pixels now measure m both ways, and a second call ends
    // at the first test.
    core_->SetImageResUniform(m);
    return true;
}

// --- writing ------------------------------------------------------------------------------------

void TImageData::SaveToBmpFile(const std::string& fileName)
{
    size_t dibSize = 0;
    // The DIB's memory belongs to this method from here on, so both the normal way and the catch
    // block unlock and free it. A null handle means there is no image to save.
    HGLOBAL dib = core_->ConvertToDib(dibSize, false);
    if (dib == nullptr) throw Exception(Format("Cannot save image to '%s', image is empty", fileName));
    try {
        const void* bytes = GlobalLock(dib);
        TBitmapFileHeader header{};
        header.bfType = 0x4D42;
        header.bfSize = static_cast<uint32_t>(dibSize + sizeof(header));
        // The rows start after the 14-byte file header, the info header and the palette: with 256
        // colours that is 14 + 40 + 1024 = 1078.
        header.bfOffBits = static_cast<uint32_t>(DibHeaderAndPaletteSize(bytes) + sizeof(header));
        WriteFileReplacing(fileName, [&](TStream& file) {
            file.WriteBuffer(&header, sizeof(header));
            file.WriteBuffer(bytes, static_cast<int64_t>(dibSize));
        });
    } catch (...) {
        GlobalUnlock(dib);
        GlobalFree(dib);
        throw;
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    const TDateTime time = meta_->GetImageTime();
    if (time != 0) {
        // A date that cannot be set is only logged, because the image itself has been written by
        // then; a time of 0 leaves the file's own date.
        if (const int code = SetFileModificationTime(fileName, time); code != 0) {
            CoreLogMessage(Format("Error %d setting file date: \"%s\"", code, fileName), 0, 2);
        }
    }
}

void TImageData::SaveToTiffFile(const std::string& fileName, bool compress)
{
    if (core_->IsIpp()) {
        ImageDataLoaders().SaveTiffFile(*this, fileName, compress);
        return;
    }
    std::unique_ptr<TImageData> temporary = Create(false);
    // Takes over metadata and page count without the core, which is filled next with the
    // decompressed pixels. This image keeps its compressed form.
    temporary->Assign(*this, false);
    core_->DecompressTo(temporary->GetCore());
    ImageDataLoaders().SaveTiffFile(*temporary, fileName, compress);
}

void TImageData::SaveToJpegFile(const std::string& fileName, int32_t bits, int32_t quality)
{
    const std::string format = core_->GetFormat();
    if (format == ImgFormatJpeg) {
        // The stored JPEG bytes are written as they are, so nothing is lost by compressing again,
        // and bits and quality have no effect.
        core_->WriteBufferToFile(fileName, meta_->GetImageTime());
    } else if (format == ImgFormatIpp) {
        std::unique_ptr<TImageDataCore> temporary = TImageDataCore::Create();
        // Compressed into a separate core, so that this image keeps its pixels and can be saved
        // again with another quality.
        core_->CompressTo(*temporary, ImgFormatJpeg, bits, quality);
        temporary->WriteBufferToFile(fileName, meta_->GetImageTime());
    } else {
        // Other compressed forms are refused, not converted; the caller has to decompress the
        // image first.
        throw Exception("SaveToJpegFile: Cannot save to jpeg file, image is already compressed as " + format);
    }
}

}  // namespace orbenta
