/*
 * Holds one image as a values list (format name, buffer, quality, precisions, pixel size) and
 * converts it between plain pixels and JPEG, JPEG 2000, PNG, HD Photo or a zipped DIB. CompressTo
 * and DecompressTo pick an encoder or decoder by format name and fill a second core; Compress and
 * Decompress do this through a temporary core and move its values over at the end, so a failed
 * conversion keeps the old image. Plain pixels lie bottom row first while the image codecs work
 * top row first, so those conversions mirror the rows. A destination gets its Init call before its
 * properties and bytes, because a change of format resets both. Setters need an attached values
 * list; the getters answer empty or 0 without one.
 */
#include "imaging/core/ImageDataCore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

#include <zlib.h>

#include "foundation/util/FileUtils.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibPixels.h"
#include "imaging/codecs/HdPhoto.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/codecs/OpenJpeg2000Utils.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// --- small helpers ------------------------------------------------------------------------------

// Owns a global block handed out by an encoder or a DIB conversion until it is given away.
class TGlobalBlock {
public:
    explicit TGlobalBlock(HGLOBAL block = nullptr) : block_(block) {}
    // Frees whatever is still held, so an encoder that fails after allocating its output, or an
    // exception thrown before the bytes are copied, leaks nothing.
    ~TGlobalBlock()
    {
        if (block_ != nullptr) GlobalFree(block_);
    }
    TGlobalBlock(const TGlobalBlock&) = delete;
    TGlobalBlock& operator=(const TGlobalBlock&) = delete;
    // Hands out the handle's own address and frees nothing held before, so it is meant for a block
    // that is still empty, as in the encoders.
    HGLOBAL* Out() { return &block_; }
    HGLOBAL Get() const { return block_; }
    // Leaves null behind, so the destructor has nothing to free and the caller becomes the owner
    // who must call GlobalFree.
    HGLOBAL Release() { return std::exchange(block_, nullptr); }

private:
    HGLOBAL block_;
};

// Keeps a global block locked for a scope.
class TGlobalLock {
public:
    // Declare the lock after the TGlobalBlock it locks: locals go in reverse order, so the block
    // is unlocked before it is freed. Data() is null when the lock failed.
    explicit TGlobalLock(HGLOBAL block) : block_(block), data_(GlobalLock(block)) {}
    ~TGlobalLock()
    {
        if (data_ != nullptr) GlobalUnlock(block_);
    }
    TGlobalLock(const TGlobalLock&) = delete;
    TGlobalLock& operator=(const TGlobalLock&) = delete;
    void* Data() const { return data_; }

private:
    HGLOBAL block_;
    void* data_;
};

// Turns an image buffer upside down now and back again when the scope ends, also on failure:
// the encoders take rows top row first, the buffer holds them bottom row first.
class TFlipAround {
public:
    // If this first flip throws, the destructor does not run, so the rows are not turned a second
    // time. The caller's own pixels are turned, not a copy: nothing else may read the buffer while
    // the scope is open.
    explicit TFlipAround(IHvxMemoryIpp* buffer) : buffer_(buffer) { Flip(); }
    ~TFlipAround()
    {
        // The destructor may run while an encoder's exception is already unwinding; a second
        // exception leaving it would end the program.
        try {
            Flip();
        } catch (...) {
            // A flip of an allocated buffer of a supported format does not fail; nothing to add.
        }
    }
    TFlipAround(const TFlipAround&) = delete;
    TFlipAround& operator=(const TFlipAround&) = delete;

private:
    void Flip() { TImageProcessor::CreateForBuffer(buffer_)->MirrorY(); }
    // Not counted: the caller's pointer has to outlive this object. The encoders declare their
    // source first, so it goes last.
    IHvxMemoryIpp* buffer_;
};

IppiSize SizeOf(IHvxMemoryIpp* buffer)
{
    const TPoint d = buffer->GetDimensions();
    return IppiSize{d.X, d.Y};
}

// A new image buffer of the format and size, sized through the pixel buffer gate first because
// the size comes from a file.
IntfPtr<IHvxMemoryIpp> AllocateChecked(IHvxMemoryIpp* buffer, int32_t format, int32_t width, int32_t height,
                                       const char* what)
{
    // The buffer passed in is allocated in place, so one that already sits in a destination core
    // receives the pixels; the decoders here ignore the returned pointer.
    CheckedPixelBufferSize(width, height, IppBytes(format), what);
    buffer->AllocateWH(format, width, height);
    // A decoder gets this pointer next and would write through null, so a failed allocation
    // becomes an exception here.
    if (buffer->GetData() == nullptr) {
        throw EOutOfMemory(Format("%s: cannot allocate an image of %d x %d pixels", what, width, height));
    }
    return IntfPtr<IHvxMemoryIpp>(buffer);
}

// Copies the encoder's block into the byte block of a compressed core.
void StoreEncodedBytes(IHvxMemoryRtl* target, HGLOBAL block, int64_t count)
{
    // Allocate takes a 32-bit count, hence the upper limit. The block may be larger than count,
    // since GlobalAlloc may round sizes up, but it must not be smaller, or the copy would read
    // past its end.
    if (block == nullptr || count <= 0 || count > std::numeric_limits<int32_t>::max() ||
        static_cast<size_t>(count) > GlobalSize(block)) {
        throw Exception("The encoder returned no data");
    }
    TGlobalLock lock(block);
    if (lock.Data() == nullptr) throw Exception("The encoder returned no data");
    target->Allocate(static_cast<int32_t>(count));
    std::memcpy(target->GetData(), lock.Data(), static_cast<size_t>(count));
}

// 8-bit samples widened to 16 bits (values unchanged), any channel count.
void Widen8To16(IHvxMemoryIpp* source, IHvxMemoryIpp* dest)
{
    // Both buffers must have the same size and channel count. A row is handled as plain samples:
    // 100 pixels of 3 channels are 300 of them. Steps are in bytes, so each row's address is
    // worked out on byte pointers before the cast to 16 bits.
    const IppiSize size = SizeOf(source);
    const int32_t samples = size.width * IppNumChannels(source->GetPixelFormat());
    for (int32_t y = 0; y < size.height; ++y) {
        const auto* in = static_cast<const uint8_t*>(source->GetData()) + static_cast<size_t>(y) * source->GetStep();
        auto* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(dest->GetData()) +
                                                static_cast<size_t>(y) * dest->GetStep());
        for (int32_t i = 0; i < samples; ++i) out[i] = in[i];
    }
}

// An 8-bit copy (8u C1 or 8u C3) of a 16-bit source of precision sourceBits, flipped top to bottom.
IntfPtr<IHvxMemoryIpp> FlippedEightBitCopy(TImageProcessor& source, int32_t sourceBits)
{
    // Any channel count other than 1 is taken as colour with three channels. The source keeps its
    // samples and row order; only the copy is reduced and mirrored.
    const int32_t format = IppNumChannels(source.PixelFormat()) == 1 ? IppFormat8uC1 : IppFormat8uC3;
    IntfPtr<IHvxMemoryIpp> copy = THvxMemoryIpp::CreateAllocatedWH(format, source.Width(), source.Height());
    source.Downscale(copy.get(), sourceBits);
    TImageProcessor::CreateForBuffer(copy.get())->MirrorY();
    return copy;
}

// The byte block's content becomes the count bytes at data.
void ReplaceBytes(IHvxMemoryRtl* target, const void* data, int32_t count)
{
    // The block is allocated anew before the copy, so data must not point into target itself. The
    // callers pass a saved vector or another core's buffer.
    target->Allocate(count);
    if (count > 0) std::memcpy(target->GetData(), data, static_cast<size_t>(count));
}

// Called before the pixel format is asked for, so a core with no pixel buffer, or one never
// allocated, gives this message instead of a null access.
void RequireSource(IHvxMemoryIpp* buffer)
{
    if (buffer == nullptr || buffer->GetData() == nullptr)
        throw Exception("TImageDataCore.Compress: Source image is empty");
}

// --- zlib ---------------------------------------------------------------------------------------

class TCoreInflater {
public:
    // The input is not copied: data must stay valid and unchanged until the last Fill or Finish.
    TCoreInflater(const void* data, size_t count)
    {
        // The const is cast away because zlib declares next_in as a plain pointer; inflate only
        // reads from it.
        stream_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        stream_.avail_in = static_cast<uInt>(std::min<size_t>(count, std::numeric_limits<uInt>::max()));
        if (inflateInit(&stream_) != Z_OK) throw Exception("Error");
        // Set only after inflateInit succeeded, and cleared in End, so that inflateEnd runs once
        // for each opened stream.
        open_ = true;
    }
    ~TCoreInflater()
    {
        if (open_) inflateEnd(&stream_);
    }
    TCoreInflater(const TCoreInflater&) = delete;
    TCoreInflater& operator=(const TCoreInflater&) = delete;

    // Inflates into out until it is full or the stream ends; the bytes produced.
    size_t Fill(void* out, size_t count)
    {
        // Each call goes on where the last one stopped, so a caller can take the header first and
        // the rows afterwards.
        stream_.next_out = static_cast<Bytef*>(out);
        stream_.avail_out = static_cast<uInt>(count);
        const int result = inflate(&stream_, Z_SYNC_FLUSH);
        // Z_BUF_ERROR means that no progress was possible. With room left in the output and no
        // input left, the data stopped early; with the output full it is harmless, and the test
        // below lets it pass.
        if (result == Z_BUF_ERROR && stream_.avail_out > 0 && stream_.avail_in == 0) {
            throw Exception("The zipped bitmap is truncated");
        }
        // zlib's failures all read "Error", as the system has always reported them.
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && stream_.avail_out == 0)) {
            throw Exception("Error");
        }
        // A call that fills the output exactly can return Z_OK although no more data follows,
        // because the stream's trailer has not been read yet. Full output is therefore no proof of
        // the end, and InflateDib still calls Finish.
        ended_ = result == Z_STREAM_END;
        // A cut stream can first give a short count without an error; the next call then makes no
        // progress and raises.
        return count - stream_.avail_out;
    }
    bool Ended() const { return ended_; }
    // Inflates the rest of the stream, dropping its output, up to the stream's end, where zlib
    // checks the Adler-32 checksum of everything inflated: a cut or damaged stream raises.
    void Finish()
    {
        // One small buffer is overwritten again and again, so surplus data of any length costs no
        // memory. The loop ends because each Fill makes progress, reaches the end or raises.
        uint8_t rest[4096];
        while (!ended_) Fill(rest, sizeof(rest));
    }
    void End()
    {
        // Cleared before the call, so the destructor does not end the stream a second time when
        // this raises.
        open_ = false;
        if (inflateEnd(&stream_) != Z_OK) throw Exception("Error");
    }

private:
    z_stream stream_{};
    bool open_ = false;
    bool ended_ = false;
};

// Used by InflateDib as a ceiling: a stream of 100 bytes can unpack to no more than 103,200 bytes,
// so a header that claims a larger bitmap is refused.
constexpr int64_t MaxDeflateRatio = 1032;

// The header of a zipped core's DIB, checked before any of its numbers is used.
void CheckZippedDibHeader(const TBitmapInfoHeader& header)
{
    // A negative height is allowed, since it marks a DIB with its top row first. The smallest
    // 32-bit value is not: it has no positive counterpart, and GetZipProps takes the absolute
    // value in 32 bits. The limits on biSize and biClrUsed keep the header and palette small in
    // the size sum of InflateDib.
    if (header.biSize < sizeof(header) || header.biSize > 1024 || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == std::numeric_limits<int32_t>::min() || header.biBitCount == 0 || header.biBitCount > 32 ||
        header.biClrUsed > 256) {
        throw Exception("The zipped data holds no valid bitmap");
    }
}

// The packed DIB a zipped core holds. Its header is inflated and checked first, so a corrupt or
// hostile stream never leads to an allocation beyond the pixel buffer limit. The stream must end,
// its checksum right, after the DIB: a damaged stream is no image.
std::vector<uint8_t> InflateDib(const void* data, size_t count)
{
    TCoreInflater inflater(data, count);
    TBitmapInfoHeader header{};
    // Just the fixed header is unpacked at first; its numbers decide how much memory the rest may
    // take.
    if (inflater.Fill(&header, sizeof(header)) != sizeof(header)) throw Exception("The zipped data holds no bitmap");
    CheckZippedDibHeader(header);
    // Widened before the sign is dropped and before the width is multiplied by the bits, so
    // neither can overflow 32 bits.
    const int64_t height = std::abs(static_cast<int64_t>(header.biHeight));
    // DIB rows take whole units of 4 bytes: 10 pixels of 24 bits are 240 bits or 30 bytes, stored
    // as 32.
    const int64_t rowBytes = DibWidthBytes(static_cast<int64_t>(header.biWidth) * header.biBitCount);
    // Row bytes are passed as the width with 1 byte per pixel, so the limit applies to the padded
    // size.
    CheckedPixelBufferSize(rowBytes, height, 1, "Zip decoder");
    const int64_t total = DibHeaderAndPaletteSize(&header) + rowBytes * height;
    // Deflate packs at most 1032 bytes into one: a header that claims more than the stream can
    // hold (a damaged one, say) is refused before its bitmap is allocated.
    if (total > static_cast<int64_t>(count) * MaxDeflateRatio) throw Exception("The zipped bitmap is truncated");
    std::vector<uint8_t> dib(static_cast<size_t>(total));
    // The stream has already moved past these bytes, so they are put back from the copy and
    // filling goes on right behind them.
    std::memcpy(dib.data(), &header, sizeof(header));
    size_t filled = sizeof(header);
    while (filled < dib.size() && !inflater.Ended()) {
        const size_t got = inflater.Fill(dib.data() + filled, dib.size() - filled);
        // Stops a loop that would otherwise spin when a call yields nothing and the stream has not
        // ended.
        if (got == 0 && !inflater.Ended()) throw Exception("The zipped bitmap is truncated");
        filled += got;
    }
    if (filled < dib.size()) throw Exception("The zipped bitmap is truncated");
    // Bytes after the rows (a larger stated image size) are read for the checksum, not kept.
    inflater.Finish();
    inflater.End();
    return dib;
}

// --- file dates ---------------------------------------------------------------------------------

// Dates a file can carry in the DOS date of the platform the format comes from.
TDateTime ClampFileDate(TDateTime value)
{
    // A DOS date stores the year as 7 bits counted from 1980, which gives 1980 to 2107. A date in
    // 2150 becomes 31 December 2107; a clamped date loses its time of day, a date within the range
    // is returned unchanged.
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    if (year < 1980) return EncodeDate(1980, 1, 1);
    if (year > 2107) return EncodeDate(2107, 12, 31);
    return value;
}

}  // namespace

std::string CodecErrorText(int status)
{
    // Used for the statuses of the JPEG, JPEG 2000 and PNG calls alike; a status without a text,
    // say 7, reads "error 7".
    const char* text = JpegGetErrorStr(status);
    return text != nullptr ? std::string(text) : Format("error %d", status);
}

TDPoint JpegDensityToImageRes(int unit, int densityX, int densityY)
{
    // Unit 1 counts dots per inch (25,400 micrometres), unit 2 dots per centimetre (10,000): 300
    // per inch gives about 84.67, 100 per centimetre gives 100. Any other unit states no real
    // size, so the result is 0 by 0, meaning unknown. EncodeJpeg writes unit 0 with density 1 by 1
    // for an unknown size, which comes back here as unknown.
    auto inverse = [](double numerator, int density) { return density == 0 ? 0.0 : numerator / density; };
    if (unit == 1) return TDPoint{inverse(25400.0, densityX), inverse(25400.0, densityY)};
    if (unit == 2) return TDPoint{inverse(10000.0, densityX), inverse(10000.0, densityY)};
    return TDPoint{};
}

int SetFileModificationTime(const std::string& fileName, TDateTime value)
{
    // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
    // time. Failure is returned as errno, not raised, so the caller chooses how to report it.
    const timespec times[2] = {{0, UTIME_OMIT}, DateTimeToFileTime(value)};
    return utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0 ? 0 : errno;
}

void WriteFileReplacing(const std::string& fileName, const std::function<void(TStream& stream)>& write)
{
    // The temporary file lies beside the target, so the rename stays within one directory. Its
    // name depends on fileName alone: two writers of the same file must not run at the same time.
    const std::string temporary = fileName + ".~partial";
    try {
        {
            std::unique_ptr<TFileStream> file;
            try {
                file = std::make_unique<TFileStream>(temporary, fmCreate);
            } catch (EFCreateError& e) {
                // Named after the file asked for, not the temporary one.
                const size_t at = e.Message.find(temporary);
                if (at != std::string::npos) e.Message.replace(at, temporary.size(), fileName);
                throw;
            }
            // The braces around this close the file before the rename. An exception from write
            // skips the rename, so a file already at fileName keeps its old content.
            write(*file);
        }
        std::error_code error;
        // Replaces an existing file in one step, so a reader of fileName sees the old content or
        // the complete new one, not a part of it.
        std::filesystem::rename(temporary, fileName, error);
        if (error) {
            throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName, error.message()));
        }
    } catch (...) {
        // The removal reports into a separate code instead of raising, so a failed clean-up cannot
        // take the place of the error being passed on.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

// --- construction and values --------------------------------------------------------------------

TImageDataCore::TImageDataCore(bool versioned) : TSortedPersistentValuesClass(versioned) {}

std::unique_ptr<TImageDataCore> TImageDataCore::Create() { return CreateNew<TImageDataCore>(false); }

// The setters go through here and raise without a values list. The getters test Values()
// themselves and answer empty or 0 instead.
IPersistentValues& TImageDataCore::Vals()
{
    if (!Values()) throw Exception("TImageDataCore: no values attached");
    return *Values();
}

void TImageDataCore::SetDefaults()
{
    TSortedPersistentValuesClass::StoreVersion();
    // Reset even when no values are attached. The format is then written straight to the list, not
    // through SetFormat, so whatever format was there is overwritten.
    FormatChangeAllowed = true;
    if (!Values()) return;
    Vals().SetString(IMGCORE_FORMAT, ImgFormatIpp);
    SetBuffer(THvxMemoryIpp::Create().get());
    SetQuality(100);
}

bool TImageDataCore::CheckVersion(bool force, bool raiseError)
{
    // The data is checked only once the version has been accepted.
    if (!TSortedPersistentValuesClass::CheckVersion(force, raiseError)) return false;
    return CheckData(raiseError);
}

bool TImageDataCore::CheckData(bool raiseError)
{
    std::string error;
    // The buffer object must exist but may be empty, which is the state SetDefaults leaves.
    // Quality matters only once there is data: InitFormat sets most compressed formats to 0, so 0
    // with data means that whoever stored the bytes did not set their properties.
    if (GetFormat().empty() || !GetBuffer()) {
        error = "TImageDataCore.CheckData: Invalid core data";
    } else if (HasData() && GetQuality() == 0) {
        error = "TImageDataCore.CheckData: Quality is not set";
    }
    if (error.empty()) return true;
    // The same text is either raised or shown to the user; in the second case the caller must act
    // on the false result.
    if (raiseError) throw Exception(error);
    ShowErrorMsg(error);
    return false;
}

void TImageDataCore::SetValues(IPersistentValues* values, bool check)
{
    TSortedPersistentValuesClass::SetValues(values, check);
}

void TImageDataCore::GetVersion(uint16_t& major, uint16_t& minor)
{
    TSortedPersistentValuesClass::GetVersion(major, minor);
}

void TImageDataCore::SetVersion(uint16_t major, uint16_t minor)
{
    TSortedPersistentValuesClass::SetVersion(major, minor);
}

IntfPtr<IHvxMemory> TImageDataCore::GetBuffer()
{
    if (!Values()) return {};
    return Values()->GetMemory(IMGCORE_BUFFER);
}

void TImageDataCore::SetBuffer(IHvxMemory* buffer) { Vals().SetMemory(IMGCORE_BUFFER, buffer); }

// Null when the buffer is not a byte block, as in an uncompressed core. GetIppBuffer is the
// counterpart and gives null for compressed data, so callers must reckon with null whenever the
// format is not known.
IntfPtr<IHvxMemoryRtl> TImageDataCore::GetByteBuffer() { return Supports<IHvxMemoryRtl>(GetBuffer()); }

IntfPtr<IHvxMemoryIpp> TImageDataCore::GetIppBuffer() { return Supports<IHvxMemoryIpp>(GetBuffer()); }

// The buffer object stays in the values list, so the core still has a buffer afterwards and can
// allocate it again.
void TImageDataCore::FreeBuffer()
{
    if (IntfPtr<IHvxMemory> buffer = GetBuffer()) buffer->FreeMemory();
}

void TImageDataCore::DetachBuffer()
{
    if (IntfPtr<IHvxMemory> buffer = GetBuffer()) buffer->Detach();
}

bool TImageDataCore::HasData()
{
    if (!Values()) return false;
    IntfPtr<IHvxMemory> buffer = GetBuffer();
    return buffer && buffer->GetData() != nullptr;
}

std::string TImageDataCore::GetFormat()
{
    if (!Values()) return {};
    return Values()->GetString(IMGCORE_FORMAT, "");
}

// Setting the present name again is accepted even when changes are forbidden, and so is the first
// name of a core that has none. Only the name changes here: buffer, quality and precision still
// belong to the old format until the caller replaces them.
void TImageDataCore::SetFormat(const std::string& name)
{
    const std::string current = GetFormat();
    if (current == name) return;
    if (!current.empty() && !FormatChangeAllowed) {
        throw Exception(
            Format("TImageDataCore.SetFormat: Format change is not allowed (from '%s' to '%s')", current, name));
    }
    Vals().SetString(IMGCORE_FORMAT, name);
}

bool TImageDataCore::IsIpp() { return GetFormat() == ImgFormatIpp; }
bool TImageDataCore::IsJpeg() { return GetFormat() == ImgFormatJpeg; }
bool TImageDataCore::IsJpeg2k() { return GetFormat() == ImgFormatJpeg2k; }
bool TImageDataCore::IsHdp() { return GetFormat() == ImgFormatHdp; }
bool TImageDataCore::IsZip() { return GetFormat() == ImgFormatZip; }

int32_t TImageDataCore::GetQuality()
{
    if (!Values()) return 0;
    return Values()->GetInteger(IMGCORE_QUALITY, 0);
}

void TImageDataCore::SetQuality(int32_t quality) { Vals().SetInteger(IMGCORE_QUALITY, quality); }

TDPoint TImageDataCore::GetImageRes()
{
    if (!Values()) return {};
    return Values()->GetDPoint(IMGCORE_IMAGERES);
}

void TImageDataCore::SetImageRes(double x, double y) { Vals().SetDPoint(IMGCORE_IMAGERES, TDPoint{x, y}); }

void TImageDataCore::SetImageResUniform(double res) { SetImageRes(res, res); }

double TImageDataCore::GetMeanImageRes()
{
    const TDPoint res = GetImageRes();
    return (res.X + res.Y) / 2;
}

int32_t TImageDataCore::GetPrecision()
{
    if (!Values()) return 0;
    return Values()->GetInteger(IMGCORE_PRECISION, 0);
}

// The bits the samples had before coding. A 16-bit image coded as JPEG with 12 bits has precision
// 12 and original precision 16; after decoding both hold the file's 12.
int32_t TImageDataCore::GetOrgPrecision()
{
    if (!Values()) return 0;
    return Values()->GetInteger(IMGCORE_ORGPRECISION, 0);
}

void TImageDataCore::SetPrecision(int32_t precision) { Vals().SetInteger(IMGCORE_PRECISION, precision); }

void TImageDataCore::SetOrgPrecision(int32_t precision) { Vals().SetInteger(IMGCORE_ORGPRECISION, precision); }

void TImageDataCore::SetProps(int32_t precision, int32_t orgPrecision, int32_t quality, const TDPoint& imageRes)
{
    SetPrecision(precision);
    SetOrgPrecision(orgPrecision);
    SetQuality(quality);
    SetImageRes(imageRes);
}

// The compressed size in percent of the raw size, but at least 100. A picture of 1000 x 1000
// pixels with 3 channels of 8 bits is 3,000,000 bytes raw: a file of 300,000 bytes gives 10 and so
// 100, one of 3,600,000 gives 120. Samples of more than 8 bits count as 2 bytes. A loaded file
// thus never looks like one coded with a lower quality.
int32_t TImageDataCore::QualityFromCompressedSize(int32_t precision, int32_t channels, TPoint size,
                                                  int64_t compressedSize)
{
    // The raw size in 64 bits: a large colour image overflows 32 bits.
    const int64_t raw = int64_t(size.X) * size.Y * channels * (precision <= 8 ? 1 : 2);
    // A zero width, height or channel count would otherwise lead to a division by zero.
    if (raw <= 0) return 100;
    const double ratio = static_cast<double>(compressedSize) * 100.0 / static_cast<double>(raw);
    const double rounded = std::floor(ratio + 0.5);  // halves away from zero, as MulDiv
    // Tested before the cast, because converting a double beyond the 32-bit range is undefined.
    if (rounded > std::numeric_limits<int32_t>::max()) return 100;
    return std::max<int32_t>(100, static_cast<int32_t>(rounded));
}

void TImageDataCore::SetPropsFromCompressedSize(int32_t precision, int32_t orgPrecision, int32_t channels, TPoint size,
                                                int64_t compressedSize, const TDPoint& imageRes)
{
    SetProps(precision, orgPrecision, QualityFromCompressedSize(precision, channels, size, compressedSize), imageRes);
}

// Does nothing when the core already has this format, so its buffer and properties stay. Otherwise
// the core gets a new empty buffer of the matching kind and its precisions go to 0; the pixel size
// is kept. Most compressed formats start with quality 0, which CompressTo refuses unless the
// encoder has stored another value.
void TImageDataCore::InitFormat(const char* name, bool ipp, int32_t quality)
{
    if (GetFormat() == name) return;
    // Comes first because it can refuse the change; buffer and properties are then still
    // untouched.
    SetFormat(name);
    if (ipp) {
        SetBuffer(THvxMemoryIpp::Create().get());
    } else {
        SetBuffer(THvxMemoryRtl::Create().get());
    }
    SetPrecision(0);
    SetOrgPrecision(0);
    SetQuality(quality);
}

void TImageDataCore::InitIpp() { InitFormat(ImgFormatIpp, true, 100); }
void TImageDataCore::InitJpeg() { InitFormat(ImgFormatJpeg, false, 0); }
void TImageDataCore::InitJpeg2k() { InitFormat(ImgFormatJpeg2k, false, 0); }
void TImageDataCore::InitPng() { InitFormat(ImgFormatPng, false, 0); }
void TImageDataCore::InitHdp() { InitFormat(ImgFormatHdp, false, 0); }
void TImageDataCore::InitZip() { InitFormat(ImgFormatZip, false, 100); }

// --- compression --------------------------------------------------------------------------------

void TImageDataCore::CompressTo(TImageDataCore& dest, const std::string& name, int32_t bits, int32_t quality)
{
    // Recoding from one compressed format to another therefore takes a Decompress first.
    if (!IsIpp()) {
        throw Exception(Format("TImageDataCore.Compress: Source image is compressed as '%s', but must be uncompressed",
                               GetFormat()));
    }
    if (name == ImgFormatJpeg) {
        EncodeJpeg(dest, bits, quality);
    } else if (name == ImgFormatJpeg2k) {
        EncodeJpeg2kOrPng(dest, false, bits, quality);
    } else if (name == ImgFormatPng) {
        EncodeJpeg2kOrPng(dest, true, bits, quality);
    } else if (name == ImgFormatHdp) {
        EncodeHdp(dest, bits, quality);
    } else if (name == ImgFormatZip) {
        EncodeZip(dest, bits, quality);
    } else if (name == ImgFormatIpp) {
        throw Exception("TImageDataCore.Compress: Cannot compress image to uncompressed");
    } else {
        // Refused before anything is encoded, so an in-place compression keeps the image.
        throw Exception(Format("TImageDataCore.Compress: Unknown image format '%s'", name));
    }
    // A caller's own quality of 0 is also stored by the encoders, so it ends here at the latest,
    // with dest already filled.
    if (dest.GetQuality() == 0) throw Exception("TImageDataCore.Compress: Quality not stored in compressed image core");
}

void TImageDataCore::Compress(const std::string& name, int32_t bits, int32_t quality)
{
    // All encoding happens in a separate core; if it raises, this one has not been changed.
    std::unique_ptr<TImageDataCore> temporary = Create();
    CompressTo(*temporary, name, bits, quality);
    // Asks for permission to change the format while the old buffer is still in place. From here
    // until the move the name and the buffer do not match, so nothing may come between the two
    // lines.
    SetFormat(name);
    temporary->MoveValuesTo(*this);
}

void TImageDataCore::EncodeJpeg(TImageDataCore& dest, int32_t bits, int32_t quality)
{
    IntfPtr<IHvxMemoryIpp> source = GetIppBuffer();
    RequireSource(source.get());
    const int32_t format = source->GetPixelFormat();
    // p is what the pixel format can hold, op is what gets coded. 16-bit gray with bits 12 gives p
    // 16 and op 12; 16-bit colour with bits 0 or 12 gives op 8.
    const int32_t p = IppPrecision(format);
    const int32_t channels = IppNumChannels(format);
    // Colour JPEGs are read back with 8 bits only: more would make a file the decoder refuses.
    const int32_t op = channels > 1 ? std::min(bits == 0 ? p : bits, 8) : (bits == 0 ? p : bits);
    const TDPoint res = GetImageRes();
    // When either axis is unknown, both densities are written as 1 with unit 0, which states no
    // physical size.
    const bool densityKnown = res.X != 0 && res.Y != 0;
    const int32_t dpiX = densityKnown ? MicronsToDpiRounded(res.X) : 1;
    const int32_t dpiY = densityKnown ? MicronsToDpiRounded(res.Y) : 1;

    TGlobalBlock block;
    int byteCount = 0;
    int result = 0;
    // Shared by both paths below; the layout comes from the pixels passed, since a copy may have
    // another format than the source. The outcome is left in result, block and byteCount.
    auto encode = [&](IHvxMemoryIpp* pixels) {
        result =
            JpegCompress(pixels->GetData(), pixels->GetStep(), SizeOf(pixels), IppNumChannels(pixels->GetPixelFormat()),
                         op, quality, densityKnown ? 1 : 0, dpiX, dpiY, block.Out(), &byteCount);
    };
    // The source itself goes to the encoder only when its samples already are what the encoder
    // codes: 8-bit samples, or (lossless) the container's own precision. A 16-bit source coded
    // with fewer bits, or an 8-bit one with more, goes through a copy with the samples moved to
    // the precision coded, so that no sample is clipped or misread.
    const bool direct = (p <= 8 && op <= 8) || (quality == 100 && op == p);
    // Examples: 8-bit samples coded with 8 bits go straight in at any quality. 16-bit samples
    // coded with 16 bits do so only at quality 100; at 90 they are copied first, though not
    // shifted.
    if (direct) {
        // The scope ends before result is examined, so the source has its rows back in order even
        // when the encoder failed.
        TFlipAround flip(source.get());
        encode(source.get());
    } else {
        std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(source.get());
        IntfPtr<IHvxMemoryIpp> copy;
        if (op <= 8) {
            // Only a 16-bit source gets here, since 8 bits to 8 or fewer is coded directly. The
            // copy comes back already mirrored.
            copy = FlippedEightBitCopy(*processor, p);
        } else {
            copy = THvxMemoryIpp::CreateAllocatedWH(channels == 1 ? IppFormat16uC1 : IppFormat16uC3, processor->Width(),
                                                    processor->Height());
            if (p <= 8) {
                Widen8To16(source.get(), copy.get());
            } else {
                processor->CopyToImage(copy.get());
            }
            std::unique_ptr<TImageProcessor> onCopy = TImageProcessor::CreateForBuffer(copy.get());
            // The copy is mirrored instead of the source, which this branch leaves as it was.
            onCopy->MirrorY();
            // The samples move from the p bits they use to the op bits coded.
            if (p > op) {
                onCopy->ReducePrec(p - op);
            } else if (op > p) {
                onCopy->ExpandPrec(op - p);
            }
        }
        encode(copy.get());
    }
    if (result != 0) throw Exception("Error compressing Jpeg image: " + CodecErrorText(result));

    // dest is not touched until the encoder has succeeded. InitJpeg has to come first: it creates
    // the byte block fetched below and would wipe properties set before it.
    dest.InitJpeg();
    dest.SetProps(op, p, quality, res);
    StoreEncodedBytes(dest.GetByteBuffer().get(), block.Get(), byteCount);
}

void TImageDataCore::EncodeJpeg2kOrPng(TImageDataCore& dest, bool png, int32_t bits, int32_t quality)
{
    IntfPtr<IHvxMemoryIpp> source = GetIppBuffer();
    RequireSource(source.get());
    const int32_t format = source->GetPixelFormat();
    const int32_t p = IppPrecision(format);
    // More bits than the samples have cannot be coded from them, and a PNG file records no fewer
    // than 8: the precision stored is the one the file really holds.
    int32_t op = bits == 0 ? p : std::min(bits, p);
    // A PNG asked for with 4 bits gets 8, from an 8-bit or a 16-bit source alike. JPEG 2000 keeps
    // the 4.
    if (png && op < 8) op = std::min(8, p);
    const int32_t colour = format == IppFormat8uC3 ? 3 : 1;
    const TDPoint res = GetImageRes();
    const int32_t ppmX = MicronsToPixelsPerMeter(res.X);
    const int32_t ppmY = MicronsToPixelsPerMeter(res.Y);

    TGlobalBlock block;
    int byteCount = 0;
    int result = 0;
    auto encode = [&](IHvxMemoryIpp* pixels) {
        const IppiSize size = SizeOf(pixels);
        const int32_t channels = IppNumChannels(pixels->GetPixelFormat());
        result = png ? PngCompress(pixels->GetData(), pixels->GetStep(), size, channels, op, colour, quality, ppmX,
                                   ppmY, block.Out(), &byteCount)
                     : Jpeg2kCompress(pixels->GetData(), pixels->GetStep(), size, channels, op, colour, quality, ppmX,
                                      ppmY, block.Out(), &byteCount);
    };
    // Fewer bits mean that samples change, so the work is done on a copy and the image keeps its
    // full precision.
    if (op < p) {
        std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(source.get());
        IntfPtr<IHvxMemoryIpp> copy;
        if (p > 8 && op <= 8) {
            // 8 bits or fewer are coded from 8-bit samples.
            copy = FlippedEightBitCopy(*processor, p);
        } else {
            copy = THvxMemoryIpp::CreateAllocatedWH(format, processor->Width(), processor->Height());
            // Copies and mirrors in one step, so the copy needs no flip of its own.
            processor->MirrorYToImage(copy.get());
        }
        TImageProcessor::CreateForBuffer(copy.get())->ReduceToBits(op);
        encode(copy.get());
    } else {
        // Nothing is reduced here, so the source itself is encoded, turned only for the length of
        // the call.
        TFlipAround flip(source.get());
        encode(source.get());
    }
    if (result != 0) {
        throw Exception(std::string(png ? "Error compressing Png image: " : "Error compressing Jpeg2k image: ") +
                        CodecErrorText(result));
    }

    if (png) {
        dest.InitPng();
    } else {
        dest.InitJpeg2k();
    }
    dest.SetProps(op, p, quality, res);
    StoreEncodedBytes(dest.GetByteBuffer().get(), block.Get(), byteCount);
}

void TImageDataCore::EncodeHdp(TImageDataCore& dest, int32_t bits, int32_t quality)
{
    IntfPtr<IHvxMemoryIpp> source = GetIppBuffer();
    RequireSource(source.get());
    const int32_t format = source->GetPixelFormat();
    int32_t hdFormat = 0;
    // Checked before anything is flipped or encoded. 16-bit colour is not among the formats taken
    // and has to be converted beforehand.
    switch (format) {
    case IppFormat8uC1: hdFormat = HdPixelFormatGray8; break;
    case IppFormat8uC3: hdFormat = HdPixelFormatBgr24; break;
    case IppFormat16uC1: hdFormat = HdPixelFormatGray16; break;
    default: throw Exception(Format("Hdp.Compress: invalid source datatype %d", format));
    }
    const int32_t p = IppPrecision(format);
    // Only recorded in dest: the codec is not given this number and codes the samples as they are.
    const int32_t op = bits == 0 ? p : bits;
    const TDPoint res = GetImageRes();
    const IppiSize size = SizeOf(source.get());

    TGlobalBlock block;
    size_t byteCount = 0;
    try {
        // Turned back when the try block ends, by success or by exception. A quality of 80 reaches
        // the codec as 0.8, while 100 and 120 both ask for lossless coding.
        TFlipAround flip(source.get());
        // Quality 100 or more (a loaded file whose size exceeds the raw size) asks for lossless
        // coding; the codec takes qualities up to 1 only.
        const bool lossless = quality >= 100;
        *block.Out() =
            HdCompress(source->GetData(), static_cast<size_t>(source->GetSize()), size.width, byteCount, lossless,
                       lossless ? 1.0 : quality / 100.0, res.X, res.Y, hdFormat, size.height, source->GetStep());
    } catch (const Exception&) {
        // The codec's own message is dropped; callers see this one text for any codec failure.
        throw Exception("Error compressing HD Photo image");
    }
    if (block.Get() == nullptr || byteCount == 0) throw Exception("Error compressing HD Photo image");

    dest.InitHdp();
    dest.SetProps(op, p, quality, res);
    StoreEncodedBytes(dest.GetByteBuffer().get(), block.Get(), static_cast<int64_t>(byteCount));
}

void TImageDataCore::EncodeZip(TImageDataCore& dest, int32_t bits, int32_t quality)
{
    try {
        size_t dibSize = 0;
        // The rows stay in their stored order, since a DIB with positive height also starts with
        // its bottom row. The DIB holds 8 bits per channel, so a 16-bit image loses precision in
        // this format.
        TGlobalBlock dib(ConvertToDib(dibSize, false));
        if (dib.Get() == nullptr) throw Exception("Image is empty");
        TGlobalLock lock(dib.Get());
        // compressBound gives the largest size the packed data can have, so compress2 cannot run
        // out of room. packedSize goes in as the capacity and comes back as the bytes used.
        std::vector<uint8_t> packed(compressBound(static_cast<uLong>(dibSize)));
        uLongf packedSize = static_cast<uLongf>(packed.size());
        const int result = compress2(packed.data(), &packedSize, static_cast<const Bytef*>(lock.Data()),
                                     static_cast<uLong>(dibSize), Z_BEST_COMPRESSION);
        if (result != Z_OK) throw Exception(Format("zlib error %d", result));
        const TDPoint res = GetImageRes();
        // Reached only after packing succeeded, so a failure leaves dest as it was.
        dest.InitZip();
        dest.SetProps(bits, bits, quality, res);
        IntfPtr<IHvxMemoryRtl> target = dest.GetByteBuffer();
        target->Allocate(static_cast<int32_t>(packedSize));
        std::memcpy(target->GetData(), packed.data(), packedSize);
    } catch (const Exception& e) {
        throw Exception("Error ZIPPING image: \r\n\r\n" + e.Message);
    }
}

// --- decompression ------------------------------------------------------------------------------

void TImageDataCore::DecompressTo(TImageDataCore& dest)
{
    // The decoders leave dest as an uncompressed core. This core's pixel size is then copied over
    // the one read from the file, even when it is 0, so a loader that wants to keep a file's
    // resolution has to store it in the compressed core.
    const std::string format = GetFormat();
    if (format == ImgFormatJpeg) {
        DecodeJpeg(dest);
    } else if (format == ImgFormatJpeg2k) {
        DecodeJpeg2k(dest);
    } else if (format == ImgFormatPng) {
        DecodePng(dest);
    } else if (format == ImgFormatHdp) {
        DecodeHdp(dest);
    } else if (format == ImgFormatZip) {
        DecodeZip(dest);
    } else if (format == ImgFormatIpp) {
        throw Exception("TImageDataCore.Decompress: Image is already uncompressed");
    } else {
        throw Exception(Format("Unable to decompress image with format '%s'", format));
    }
    // The pixel size of the core wins over the file's own resolution.
    dest.SetImageRes(GetImageRes());
}

void TImageDataCore::Decompress()
{
    // Unlike DecompressTo, which raises for an uncompressed image, this accepts one and leaves it
    // alone.
    if (IsIpp()) return;
    std::unique_ptr<TImageDataCore> temporary = Create();
    DecompressTo(*temporary);
    // As in Compress, a forbidden format change raises here, before the compressed bytes are
    // replaced.
    SetFormat(ImgFormatIpp);
    temporary->MoveValuesTo(*this);
}

void TImageDataCore::GetUncompressedBuffer(std::unique_ptr<TImageDataCore>& temporary, IntfPtr<IHvxMemoryIpp>& buffer)
{
    // For an uncompressed core temporary stays null and buffer is the core's own, so writing to it
    // changes the image. Otherwise temporary takes over the decoded core that the pixels come
    // from, and this core stays compressed.
    temporary.reset();
    if (IsIpp()) {
        buffer = GetIppBuffer();
        return;
    }
    std::unique_ptr<TImageDataCore> core = Create();
    DecompressTo(*core);
    buffer = core->GetIppBuffer();
    temporary = std::move(core);
}

void TImageDataCore::DecodeJpeg(TImageDataCore& dest)
{
    IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
    // A core without a byte block passes null and a count of 0; the codec's status then decides
    // what is reported.
    const void* data = bytes ? bytes->GetData() : nullptr;
    const int count = bytes ? bytes->GetSize() : 0;
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0, process = 0, arithmetic = 0, reserved = 0;
    int unit = 0, densityX = 0, densityY = 0;
    int result = JpegDecompressProps(data, count, &size, &channels, &precision, &colour, &process, &arithmetic,
                                     &reserved, &unit, &densityX, &densityY);
    if (result != 0) throw Exception(Format("Error getting properties jpeg. Error: %s", CodecErrorText(result)));

    // Before the buffer is fetched, because a dest of another format gets a new pixel buffer here.
    dest.InitIpp();
    IntfPtr<IHvxMemoryIpp> target = dest.GetIppBuffer();
    if (colour == 5 || colour == 6) {
        // CMYK and YCCK files: four ink bytes per pixel, converted to blue-green-red.
        IntfPtr<IHvxMemoryIpp> inks = THvxMemoryIpp::Create();
        // The four-channel format serves only as a container of 4 bytes per pixel; the fourth byte
        // is an ink, not alpha.
        AllocateChecked(inks.get(), IppFormat8uAC4, size.width, size.height, "Jpeg decoder");
        result = JpegDecompress(data, count, inks->GetData(), inks->GetStep(), size, 4, 8, 5);
        if (result != 0) throw Exception(Format("Error decompressing jpeg. Error: %s", CodecErrorText(result)));
        AllocateChecked(target.get(), IppFormat8uC3, size.width, size.height, "Jpeg decoder");
        TImageProcessor::CreateForBuffer(target.get())
            ->CopyFromCmyk(inks->GetData(), inks->GetStep(), 5, TPoint{size.width, size.height});
    } else {
        int32_t format = 0;
        int decodeColour = 0;
        // Gray of 12 bits goes into 16-bit samples. Four channels that are not CMYK or YCCK are
        // asked for as three. Colour with 12 bits matches no branch and is refused, which is why
        // EncodeJpeg limits colour to 8.
        if (channels == 1 && precision == 8) {
            format = IppFormat8uC1;
            decodeColour = 1;
        } else if (channels == 1 && precision > 8 && precision <= 16) {
            format = IppFormat16uC1;
            decodeColour = 1;
        } else if ((channels == 3 || channels == 4) && precision == 8) {
            format = IppFormat8uC3;
            decodeColour = 3;
        } else {
            throw Exception(Format("Unable to decompress this type of Jpeg image (Channels=%d, Precision=%d)", channels,
                                   precision));
        }
        AllocateChecked(target.get(), format, size.width, size.height, "Jpeg decoder");
        result = JpegDecompress(data, count, target->GetData(), target->GetStep(), size, IppNumChannels(format),
                                precision, decodeColour);
        if (result != 0) throw Exception(Format("Error decompressing jpeg. Error: %s", CodecErrorText(result)));
    }
    std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(target.get());
    processor->MirrorY();
    // Moves the samples to the top of their container: those of a 12-bit file end up in the upper
    // 12 of 16 bits, so images of different depth share one full scale.
    processor->ExpandFromBits(precision);

    // The file's own channel count is used, so the raw size of a CMYK file counts 4 bytes per
    // pixel although the result has 3.
    dest.SetPropsFromCompressedSize(precision, precision, channels, TPoint{size.width, size.height}, count,
                                    JpegDensityToImageRes(unit, densityX, densityY));
}

namespace {

// The pixel format for a decoded JPEG 2000 or PNG image; 0 when none fits. One channel of up to
// 8 bits or of 9 to 16 bits (the samples are moved to the top bits afterwards), three or four
// channels of 8 bits.
int32_t DecodedFormat(int channels, int precision)
{
    // Three channels of 16 bits, or gray with an alpha channel (two channels), match no line and
    // get 0, which the callers turn into an exception.
    if (channels == 1 && precision >= 1 && precision <= 8) return IppFormat8uC1;
    if (channels == 1 && precision > 8 && precision <= 16) return IppFormat16uC1;
    if (channels == 3 && precision == 8) return IppFormat8uC3;
    if (channels == 4 && precision == 8) return IppFormat8uAC4;
    return 0;
}

// After decoding: alpha dropped, rows bottom-up, samples left-aligned.
void FinishDecoded(IHvxMemoryIpp* target, int precision)
{
    std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(target);
    // Done first, so the mirroring and the move of the samples work on three channels instead of
    // four.
    if (target->GetPixelFormat() == IppFormat8uAC4) processor->StripAlphaChannel();
    processor->MirrorY();
    // For 4-bit gray the samples move to the upper half of their byte.
    processor->ExpandFromBits(precision);
}

}  // namespace

void TImageDataCore::DecodeJpeg2k(TImageDataCore& dest)
{
    IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
    const void* data = bytes ? bytes->GetData() : nullptr;
    const int count = bytes ? bytes->GetSize() : 0;
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0;
    double resX = 0, resY = 0;
    int result = Jpeg2kDecompressProps(data, count, &size, &channels, &precision, &colour, &resX, &resY);
    // Raised, so a file that cannot be read never turns into an empty image.
    if (result != 0) throw Exception(Format("Error getting Jpeg2k properties. Error: %s", CodecErrorText(result)));
    // Settled before dest is touched, so an unsupported file leaves it unchanged.
    const int32_t format = DecodedFormat(channels, precision);
    if (format == 0) {
        throw Exception(
            Format("Error decompressing jpeg2k: Invalid channels and/or precision (%d, %d).", channels, precision));
    }
    dest.InitIpp();
    IntfPtr<IHvxMemoryIpp> target = dest.GetIppBuffer();
    AllocateChecked(target.get(), format, size.width, size.height, "Jpeg2k decoder");
    // With version 7 of the image library, colour goes through the OpenJPEG decoder and gray
    // through the library's own. Both get the same arguments, and FinishDecoded treats their
    // output alike.
    if (ImgLibIsV7() && (format == IppFormat8uC3 || format == IppFormat8uAC4)) {
        result = Jpeg2kDecompressOpj(data, count, target->GetData(), target->GetStep(), size, IppNumChannels(format),
                                     precision, colour);
    } else {
        result = Jpeg2kDecompress(data, count, target->GetData(), target->GetStep(), size, IppNumChannels(format),
                                  precision, colour);
    }
    if (result != 0) throw Exception(Format("Error decompressing jpeg2k. Error: %s", CodecErrorText(result)));
    FinishDecoded(target.get(), precision);
    dest.SetPropsFromCompressedSize(precision, precision, channels, TPoint{size.width, size.height}, count,
                                    TDPoint{resX, resY});
}

void TImageDataCore::DecodePng(TImageDataCore& dest)
{
    IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
    const void* data = bytes ? bytes->GetData() : nullptr;
    const int count = bytes ? bytes->GetSize() : 0;
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0, ppmX = 0, ppmY = 0;
    int result = PngDecompressProps(data, count, &size, &channels, &precision, &colour, &ppmX, &ppmY);
    if (result != 0) throw Exception(Format("Error getting Png properties. Error: %s", CodecErrorText(result)));
    const int32_t format = DecodedFormat(channels, precision);
    if (format == 0) {
        throw Exception(
            Format("Error decompressing Png: Invalid channels and/or precision (%d, %d).", channels, precision));
    }
    const int decodeColour = format == IppFormat8uC3 ? 3 : (format == IppFormat8uAC4 ? 7 : 1);
    dest.InitIpp();
    IntfPtr<IHvxMemoryIpp> target = dest.GetIppBuffer();
    AllocateChecked(target.get(), format, size.width, size.height, "Png decoder");
    result = PngDecompress(data, count, target->GetData(), target->GetStep(), size, IppNumChannels(format), precision,
                           decodeColour);
    if (result != 0) throw Exception(Format("Error decompressing Png. Error: %s", CodecErrorText(result)));
    FinishDecoded(target.get(), precision);
    // A PNG stores its resolution in pixels per metre: 11,811 corresponds to about 84.67
    // micrometres per pixel.
    dest.SetPropsFromCompressedSize(precision, precision, channels, TPoint{size.width, size.height}, count,
                                    TDPoint{PixelsPerMeterToMicrons(ppmX), PixelsPerMeterToMicrons(ppmY)});
}

void TImageDataCore::DecodeHdp(TImageDataCore& dest)
{
    try {
        IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
        if (!bytes || bytes->GetData() == nullptr) throw Exception("no data");
        const auto count = static_cast<size_t>(bytes->GetSize());
        THdImageProps props;
        HdGetImageProps(bytes->GetData(), count, props);
        int32_t format = 0;
        int32_t precision = 0;
        // The counterpart of the table in EncodeHdp: the same three formats are accepted. The
        // precision is that of the container, so 16-bit gray is recorded as 16 even if its samples
        // use fewer bits.
        switch (props.PixelFormat) {
        case HdPixelFormatGray8:
            format = IppFormat8uC1;
            precision = 8;
            break;
        case HdPixelFormatGray16:
            format = IppFormat16uC1;
            precision = 16;
            break;
        case HdPixelFormatBgr24:
            format = IppFormat8uC3;
            precision = 8;
            break;
        default: throw Exception("unknown pixel format");
        }
        // The image is allocated once the decoder has delivered its pixels, not for the size the
        // header declares: that takes a few bytes to write, the pixels take the file.
        const THdDecodedRows decoded = HdDecompressRows(bytes->GetData(), count, props);
        dest.InitIpp();
        IntfPtr<IHvxMemoryIpp> target = dest.GetIppBuffer();
        AllocateChecked(target.get(), format, props.Width, props.Height, "HD Photo decoder");
        // The decoded rows come first row on top; they are written with the target's own step and
        // mirrored afterwards.
        decoded.CopyTo(target->GetData(), target->GetStep());
        std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(target.get());
        processor->MirrorY();
        // Our encoder codes samples exactly as the core held them, so they come back as they
        // were. A file of another writer does not say how many of its 16 bits are used: its
        // samples are moved to the top by the bits they use. 8-bit samples are full-range by
        // nature and stay as they are.
        if (format == IppFormat16uC1 && !props.OwnEncoder) processor->ExpandFromBits(processor->DetectPrecision());
        dest.SetPropsFromCompressedSize(precision, precision, IppNumChannels(format), TPoint{props.Width, props.Height},
                                        static_cast<int64_t>(count), TDPoint{props.PixelSizeX, props.PixelSizeY});
    } catch (const Exception&) {
        throw Exception("Error decompressing HD Photo");
    }
}

void TImageDataCore::DecodeZip(TImageDataCore& dest)
{
    try {
        IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
        if (!bytes || bytes->GetData() == nullptr) throw Exception("no data");
        const std::vector<uint8_t> dib = InflateDib(bytes->GetData(), static_cast<size_t>(bytes->GetSize()));
        // LoadDibFromBuf replaces only the buffer, so the format has to be set to uncompressed
        // here, and the properties follow once the pixels are in.
        dest.InitIpp();
        dest.LoadDibFromBuf(dib.data(), dib.size());
        TBitmapInfoHeader header;
        // The header is copied out of the byte vector instead of being read through a cast
        // pointer.
        std::memcpy(&header, dib.data(), sizeof(header));
        // The precision is 8 because EncodeZip packs DIBs of 8 bits per channel.
        dest.SetProps(
            8, 8, 100,
            TDPoint{PixelsPerMeterToMicrons(header.biXPelsPerMeter), PixelsPerMeterToMicrons(header.biYPelsPerMeter)});
    } catch (const Exception& e) {
        throw Exception("Error unzipping image: \r\n\r\n" + e.Message);
    }
}

// --- DIBs ---------------------------------------------------------------------------------------

void TImageDataCore::LoadDibFromBuf(const void* dib, size_t byteCount)
{
    // Must live to the end of the method, because dib may point into it after the next line.
    std::vector<uint32_t> aligned;
    dib = AlignedDib(dib, static_cast<int64_t>(byteCount), aligned);
    // The layout is checked against byteCount before any pixel is read; the result is where the
    // pixels start, counted from the header.
    const int64_t offset = CheckDibLayout(dib, static_cast<int64_t>(byteCount), "LoadDibFromBuf");
    IntfPtr<IHvxMemoryIpp> pixels = DibPixelsToIppBuffer(static_cast<const TBitmapInfoHeader*>(dib),
                                                         static_cast<const uint8_t*>(dib) + offset, "LoadDibFromBuf");
    // Comes last, so a DIB that is refused leaves the old buffer in place. Format name, precision
    // and pixel size are the caller's business.
    SetBuffer(pixels.get());
}

HGLOBAL TImageDataCore::ConvertToDib(size_t& size, bool flip)
{
    // Set at once, so the size reads 0 on each path that returns null or raises.
    size = 0;
    std::unique_ptr<TImageDataCore> temporary;
    IntfPtr<IHvxMemoryIpp> buffer;
    GetUncompressedBuffer(temporary, buffer);
    if (!buffer) return nullptr;
    const int32_t format = buffer->GetPixelFormat();
    if (format != IppFormat8uC1 && format != IppFormat8uC3 && format != IppFormat16uC1) {
        throw Exception("ConvertToDib: format not supported");
    }
    const IppiSize dims = SizeOf(buffer.get());
    size_t dibSize = 0;
    // Colour becomes a 24-bit DIB; 8-bit and 16-bit gray both become an 8-bit gray one.
    TGlobalBlock block(format == IppFormat8uC3 ? DibCreateHandle(dims.width, dims.height, 24, 0, dibSize)
                                               : DibCreateGrayHandle(dims.width, dims.height, 8, dibSize));
    if (block.Get() == nullptr) return nullptr;  // an empty image, or one beyond any DIB
    {
        TGlobalLock lock(block.Get());
        auto* header = static_cast<TBitmapInfoHeader*>(lock.Data());
        const TDPoint res = GetImageRes();
        header->biXPelsPerMeter = MicronsToPixelsPerMeter(res.X);
        header->biYPelsPerMeter = MicronsToPixelsPerMeter(res.Y);
        auto* bits = static_cast<uint8_t*>(DibGetBits(header));
        // The DIB's row length and the buffer's step can differ through padding, so rows are
        // copied one by one, each with its own step.
        const auto rowBytes = static_cast<int32_t>(DibRowBytes(header));
        if (format == IppFormat16uC1) {
            TImageProcessor::Convert16uTo8uAuto(static_cast<const Ipp16u*>(buffer->GetData()), buffer->GetStep(), dims,
                                                rowBytes, bits);
        } else {
            CopyImageRows(buffer->GetData(), bits, dims.height, buffer->GetStep(), rowBytes);
        }
    }
    // Frees the decoded copy as soon as its rows are in the DIB. The lock's scope has closed too,
    // so the block is unlocked when the flip gets its handle.
    temporary.reset();
    if (flip) DibFlipVertical(block.Get());
    size = dibSize;
    // The caller owns the block from here on and must free it; EncodeZip does so through a
    // TGlobalBlock.
    return block.Release();
}

// --- properties ---------------------------------------------------------------------------------

void TImageDataCore::GetJpeg2kProps(TImagePropRecord& props)
{
    IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
    const void* data = bytes ? bytes->GetData() : nullptr;
    const int count = bytes ? bytes->GetSize() : 0;
    props = TImagePropRecord{};
    props.CompressedSize = count;
    props.FormatName = ImgFormatJpeg2k;
    IppiSize size{};
    int channels = 0, precision = 0, colour = 0;
    double resX = 0, resY = 0;
    const int result = Jpeg2kDecompressProps(data, count, &size, &channels, &precision, &colour, &resX, &resY);
    if (result != 0) throw Exception(Format("Error getting Jpeg2k properties. Error: %s", CodecErrorText(result)));
    props.Width = size.width;
    props.Height = size.height;
    props.ImageRes = TDPoint{resX, resY};
    props.Precision = precision;
    // Other combinations leave PixelFormat at the record's default and the call still succeeds, so
    // a caller has to test that field before relying on it.
    if (channels == 1 && precision == 8) {
        props.PixelFormat = IppFormat8uC1;
    } else if (channels == 1 && precision >= 12 && precision <= 16) {
        props.PixelFormat = IppFormat16uC1;
    } else if (channels == 3 && precision == 8) {
        props.PixelFormat = IppFormat8uC3;
    }
}

void TImageDataCore::GetZipProps(TImagePropRecord& props)
{
    props = TImagePropRecord{};
    try {
        IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
        if (!bytes || bytes->GetData() == nullptr) throw Exception("no data");
        // Only the start of the packed DIB is needed: its header.
        uint8_t head[1000] = {};
        TCoreInflater inflater(bytes->GetData(), static_cast<size_t>(bytes->GetSize()));
        // A small image may unpack to fewer than 1000 bytes; that is fine as long as the header is
        // complete. The rest is not unpacked, so damage further on shows only when the image is
        // decoded.
        const size_t got = inflater.Fill(head, sizeof(head));
        inflater.End();
        if (got < sizeof(TBitmapInfoHeader)) throw Exception("no bitmap header");
        TBitmapInfoHeader header;
        std::memcpy(&header, head, sizeof(header));
        // Also makes the 32-bit absolute value of the height below well defined.
        CheckZippedDibHeader(header);
        props.CompressedSize = bytes->GetSize();
        props.FormatName = ImgFormatZip;
        props.Width = header.biWidth;
        props.Height = std::abs(header.biHeight);
        // Matches what EncodeZip writes: 8 bits for gray, 24 for colour.
        props.PixelFormat = header.biBitCount < 24 ? IppFormat8uC1 : IppFormat8uC3;
        props.ImageRes =
            TDPoint{PixelsPerMeterToMicrons(header.biXPelsPerMeter), PixelsPerMeterToMicrons(header.biYPelsPerMeter)};
        props.Precision = 8;
    } catch (const Exception& e) {
        throw Exception("Error getting properties from zipped image: " + e.Message);
    }
}

// --- rotation and mirroring ---------------------------------------------------------------------

void TImageDataCore::ExchangeImageRes()
{
    // A quarter turn swaps the axes, so pixels of 100 x 150 micrometres become 150 x 100. Equal
    // sizes need no write.
    const TDPoint res = GetImageRes();
    if (res.X != res.Y) SetImageRes(res.Y, res.X);
}

void TImageDataCore::RotateMirrorIpp(int32_t angle, bool mirrorX, bool mirrorY, bool mirrorFirst)
{
    // Works on the core's own pixels and leaves the pixel size alone; after a quarter turn the
    // caller exchanges it.
    std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(GetIppBuffer().get());
    auto mirrors = [&] {
        if (mirrorX) processor->MirrorX();
        if (mirrorY) processor->MirrorY();
    };
    // The order matters for quarter turns: mirroring left to right and then turning by 90 degrees
    // gives the same picture as turning first and then mirroring top to bottom, not left to right.
    if (mirrorFirst) mirrors();
    if (angle != 0) processor->Rotate(angle);
    if (!mirrorFirst) mirrors();
}

bool TImageDataCore::RotateMirrorJpegLosslessly(int32_t angle, bool mirrorX, bool mirrorY, bool mirrorFirst)
{
    IntfPtr<IHvxMemoryRtl> bytes = GetByteBuffer();
    if (!bytes || bytes->GetData() == nullptr) return false;
    const auto* data = static_cast<const uint8_t*>(bytes->GetData());
    // A full copy, because the processor changes the attached byte block in place and a later step
    // may fail after an earlier one succeeded.
    const std::vector<uint8_t> original(data, data + bytes->GetSize());
    TJpegProcessor processor;
    processor.Attach(bytes.get());
    bool ok = true;
    auto mirrors = [&] {
        // Once a step has failed, ok stays false and the remaining steps are skipped.
        if (ok && mirrorX) ok = processor.MirrorX();
        if (ok && mirrorY) ok = processor.MirrorY();
    };
    if (mirrorFirst) mirrors();
    if (ok && angle != 0) ok = processor.JpegRotate(angle);
    if (!mirrorFirst) mirrors();
    // All steps or none: a half-done transform would be turned once more by the fallback.
    if (!ok) ReplaceBytes(bytes.get(), original.data(), static_cast<int32_t>(original.size()));
    // False means that the bytes are back as they were, so the caller can try the recoding path
    // from the original image.
    return ok;
}

bool TImageDataCore::RotateMirrorJpegRecoded(int32_t angle, bool mirrorX, bool mirrorY, bool mirrorFirst)
{
    // A stored quality of 85 is used again as it is; 130 (from a loaded file) and 0 (none stored)
    // both become 100 below.
    const int32_t quality = GetQuality();
    try {
        // Decoding, turning and encoding run on separate cores, so a failure at any of these steps
        // leaves this image as it was.
        std::unique_ptr<TImageDataCore> pixels = Create();
        DecompressTo(*pixels);
        pixels->RotateMirrorIpp(angle, mirrorX, mirrorY, mirrorFirst);
        std::unique_ptr<TImageDataCore> encoded = Create();
        // A file's own quality is its size in percent of the raw size (100 and more): the
        // encoder's best then, as for a core without quality.
        pixels->CompressTo(*encoded, ImgFormatJpeg, GetPrecision(), quality >= 1 && quality <= 100 ? quality : 100);
        IntfPtr<IHvxMemoryRtl> coded = encoded->GetByteBuffer();
        // Only the bytes are replaced; the core keeps its stored quality and precision.
        ReplaceBytes(GetByteBuffer().get(), coded->GetData(), coded->GetSize());
    } catch (const Exception& e) {
        // Logged and answered with false instead of raised, so RotateMirror reports the failure
        // through its result.
        LogImage("The JPEG image cannot be rotated or mirrored: " + e.Message, llInfo);
        return false;
    }
    return true;
}

bool TImageDataCore::RotateMirror(int32_t angle, bool mirrorX, bool mirrorY, bool recompress, bool mirrorFirst)
{
    // Comes before the format is looked at, so doing nothing succeeds even for a format that
    // cannot be turned.
    if (angle == 0 && !mirrorX && !mirrorY) return true;
    const int32_t normalized = NormalizeAngle(angle);
    const bool quarterTurn = normalized == 90 || normalized == 270;
    const std::string format = GetFormat();
    // Refused before anything changes, so a bad angle never leaves the image half transformed.
    if (normalized % 90 != 0) throw Exception(Format("Rotate: Invalid rotation %d", normalized));

    if (format == ImgFormatIpp) {
        RotateMirrorIpp(angle, mirrorX, mirrorY, mirrorFirst);
        if (quarterTurn) ExchangeImageRes();
        return true;
    }
    if (format == ImgFormatJpeg) {
        // The recoding runs only when the lossless transform has failed. If both fail, the bytes
        // and the pixel size are unchanged.
        if (!RotateMirrorJpegLosslessly(normalized, mirrorX, mirrorY, mirrorFirst) &&
            !RotateMirrorJpegRecoded(normalized, mirrorX, mirrorY, mirrorFirst)) {
            return false;
        }
        if (quarterTurn) ExchangeImageRes();
        return true;
    }
    if (format == ImgFormatJpeg2k || format == ImgFormatZip || format == ImgFormatHdp) {
        // Decompressed, transformed and compressed again as it was (lossless for "Zip" and for
        // files coded losslessly).
        std::string recompressAs = format;
        int32_t precision = 0;
        int32_t quality = 100;
        // Quality and precision are read while the compressed bytes are still there; after
        // Decompress they would describe the decoded core. For JPEG 2000 the precision comes from
        // the code stream itself.
        if (format == ImgFormatJpeg2k) {
            quality = GetQuality();
            TImagePropRecord props;
            GetJpeg2kProps(props);
            precision = props.Precision;
        } else if (format == ImgFormatHdp) {
            quality = GetQuality();
            precision = GetPrecision();
        }
        // This core itself becomes uncompressed, so it raises when format changes are forbidden,
        // and without recompress the image stays uncompressed.
        Decompress();
        // Known only now: the precision follows from the pixel format the DIB was decoded to.
        if (format == ImgFormatZip) precision = IppPrecision(GetIppBuffer()->GetPixelFormat());
        RotateMirrorIpp(angle, mirrorX, mirrorY, mirrorFirst);
        // Has to precede Compress, because the encoders write the pixel size into the new data.
        if (quarterTurn) ExchangeImageRes();
        if (recompress) Compress(recompressAs, precision, quality);
        return true;
    }
    // Reached by "Png", among others: such a core has to be decompressed by the caller first.
    throw Exception(Format("Unable to rotate/mirror image with format '%s'", format));
}

// --- files --------------------------------------------------------------------------------------

void TImageDataCore::WriteBufferToFile(const std::string& fileName, TDateTime imageTime)
{
    IntfPtr<IHvxMemory> buffer = GetBuffer();
    WriteFileReplacing(fileName, [&](TStream& file) {
        // The bytes go out exactly as the core holds them, with no header added, so the result is
        // an image file only for a format whose bytes are one. A core without data gives an empty
        // file.
        if (buffer && buffer->GetData() != nullptr) file.WriteBuffer(buffer->GetData(), buffer->GetSize());
    });
    // 0 stands for an unknown time; the file then keeps the time at which it was written.
    if (imageTime != 0) {
        const int code = SetFileModificationTime(fileName, ClampFileDate(imageTime));
        // The file is complete and in place by now; this exception concerns only its date.
        if (code != 0) throw Exception(Format("Error %d setting file date: \"%s\"", code, fileName));
    }
}

}  // namespace orbenta
