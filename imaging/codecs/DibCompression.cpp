/*
 * Converts bitmaps between packed DIBs in global memory and the compressed blocks kept in storage.
 * GetExpandedDib picks a decoder by stored format code and then mirrors the result if the record's
 * flags call for it, while the compressing functions go the other way. Row order is the thread
 * through the code: DIB rows normally lie bottom row first and the coders want the top row first,
 * so nearly every path has a flip or a reversed copy. JPEG 2000 goes through TObOpjRawImage, which
 * lends a locked DIB to the codec and frees or gives up the block afterwards. Failures inside the
 * codecs arrive as exceptions and are turned into the caller's error mode at the outer edge of an
 * operation.
 */
#include "imaging/codecs/DibCompression.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/codecs/JpegTransform.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/codecs/ZlibDib.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr size_t OpjStreamBufferSize = 1048576;

// Reports a failure with the caller's error mode and gives none.
HGLOBAL Fail(const std::string& text, int32_t errorMode)
{
    // In the raising error mode this call does not return, so the null below is reached in the
    // other modes. Callers should have released what they hold before they come here.
    ReportErrorMsg(text, errorMode);
    return nullptr;
}

// A new zero-filled block holding Count bytes.
HGLOBAL BlockOf(const void* data, size_t count)
{
    HGLOBAL block = GlobalAlloc(GHND, count);
    if (block == nullptr) throw EOutOfMemory(Format("no memory for a block of %d bytes", count));
    // An empty block is returned as it is, without locking it or copying from data, which may then
    // be null.
    if (count > 0) {
        std::memcpy(GlobalLock(block), data, count);
        GlobalUnlock(block);
    }
    return block;
}

std::string MessageOf(const std::exception& e)
{
    // The library's own exceptions carry their text in Message. The pointer form of the cast gives
    // null for other types, which fall back to what().
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

// The byte count of Count bytes of a block (0: all of it); raises when the block is shorter.
size_t CountWithin(const TLockedBlock& bytes, size_t count)
{
    // With a block of 100 bytes, a count of 0 gives 100, 60 gives 60 and 120 raises. A missing
    // block raises too, so the zlib functions report it like a damaged stream.
    if (bytes.Data() == nullptr) throw Exception("no memory block");
    if (count == 0) return bytes.Size();
    if (count > bytes.Size()) throw Exception(Format("%d bytes asked of a block of %d", count, bytes.Size()));
    return count;
}

void LogCodecMessages(TOpjImage& image, bool withInfo)
{
    // The three kinds are logged at the same level and differ by prefix. Info messages are taken
    // when decoding but not when encoding.
    if (withInfo) image.OnInfo = [](TObject*, const std::string& m) { LogGeneral("jp2000 info: " + m, llInfo); };
    image.OnWarning = [](TObject*, const std::string& m) { LogGeneral("jp2000 warning: " + m, llInfo); };
    image.OnError = [](TObject*, const std::string& m) { LogGeneral("jp2000 error: " + m, llInfo); };
}

// OpenJPEG splits an image into at most 1 + log2(smaller side) resolution levels.
int32_t ResolutionLevels(int32_t width, int32_t height)
{
    int32_t levels = 1;
    // Each halving that still leaves at least 2 pixels adds a level, up to 6. A smaller side of 20
    // runs through 20, 10, 5 and 2 and gives 5 levels; 32 is the first size that gives 6.
    for (int32_t side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
    return levels;
}

}  // namespace

// ---- JPEG --------------------------------------------------------------------------------------

HGLOBAL CompressPackedDibToJpeg(const void* Dib, int32_t Quality, size_t& ByteCount, double PixelSize,
                                int32_t ErrorMode)
{
    ByteCount = 0;
    // Dib must point to a valid header: it is read here before the try block.
    // CompressDibHandleToJpeg checks the lock before it calls.
    const int32_t bitCount = DibBitCount(Dib);
    if (bitCount != 8 && bitCount != 24) return Fail(Format("Fatal error: can't compress %d bpp images.", bitCount), ErrorMode);
    std::string failure;
    HGLOBAL result = nullptr;
    try {
        const TDibSize size = DibGetSize(Dib);
        const int64_t rowBytes = DibRowBytes(Dib);
        // A core header stores its height unsigned and so cannot mark a top-down bitmap; the sign
        // is examined for the larger headers alone.
        const bool topDown = !DibIsCoreHeader(Dib) && static_cast<const TBitmapInfoHeader*>(Dib)->biHeight < 0;
        // The coder takes the top row first; a bottom-up DIB's rows go in reverse.
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(Dib));
        // Declared outside the branch because bits may point into it until JpegCompress has
        // returned.
        std::vector<uint8_t> rows;
        if (!topDown) {
            rows.resize(static_cast<size_t>(rowBytes * size.Height));
            for (int64_t y = 0; y < size.Height; ++y) {
                // Source rows are taken from the end: with a height of 3, output row 0 is stored
                // row 2 and output row 2 is stored row 0.
                std::memcpy(rows.data() + y * rowBytes, bits + (size.Height - 1 - y) * rowBytes, static_cast<size_t>(rowBytes));
            }
            bits = rows.data();
        }
        // A pixel size of 100 gives 254 dots per inch. With zero or a negative size the density is
        // passed as 1 by 1 with unit 0, which in JFIF states an aspect ratio and no resolution.
        const bool densityKnown = PixelSize > 0;
        const int32_t dpi = densityKnown ? MicronsToDpiRounded(PixelSize) : 1;
        HGLOBAL block = nullptr;
        int count = 0;
        // bitCount / 8 is the channel count, 1 or 3, because other depths were refused above.
        const int status = JpegCompress(bits, static_cast<int>(rowBytes), IppiSize{size.Width, size.Height}, bitCount / 8,
                                        8, Quality, densityKnown ? 1 : 0, dpi, dpi, &block, &count);
        if (status != 0) {
            failure = "Error compressing Jpeg: " + CodecErrorText(status);
        } else {
            result = block;
            ByteCount = static_cast<size_t>(count);
        }
    } catch (const std::exception& e) {
        failure = "Fatal exception while compressing JpegCoreProps.\r\n\r\n" + MessageOf(e);
    }
    // Reported after the try block, so that an exception raised by the error mode reaches the
    // caller instead of being caught above and reported a second time.
    if (!failure.empty()) return Fail(failure, ErrorMode);
    return result;
}

HGLOBAL CompressDibHandleToJpeg(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, double PixelSize, int32_t ErrorMode)
{
    ByteCount = 0;
    // Holds the lock until the coder is done, since the packed pointer is valid only while the
    // block stays locked.
    const TLockedDib locked(Dib);
    if (!locked) return Fail("Error compressing Jpeg: no bitmap", ErrorMode);
    return CompressPackedDibToJpeg(locked.Dib(), Quality, ByteCount, PixelSize, ErrorMode);
}

HGLOBAL CompressDibToJpeg(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, int32_t ErrorMode)
{
    double pixelSize = 0;
    {
        const TLockedDib locked(Dib);
        // 10000 pixels per metre become 100 micrometres. A zero or negative value leaves 0, and
        // the file then gets no resolution.
        if (locked.Info() != nullptr && locked.Info()->biXPelsPerMeter > 0) {
            pixelSize = 1000000.0 / locked.Info()->biXPelsPerMeter;
        }
    }
    return CompressDibHandleToJpeg(Dib, Quality, ByteCount, pixelSize, ErrorMode);
}

HGLOBAL CompressDibToStoredJpeg(HGLOBAL Dib, int32_t Quality, uint32_t Flags, size_t& ByteCount, int32_t ErrorMode)
{
    // Our coder writes the DIB's picture as an upright file; rows as they lie are the mirrored
    // picture's.
    if ((Flags & ImageFlagJpegData) != 0) return CompressDibToJpeg(Dib, Quality, ByteCount, ErrorMode);
    // Mirrors the caller's own block in place, so nothing else may read or write that bitmap
    // during the call.
    DibFlipVertical(Dib);
    struct TFlipBack {
        HGLOBAL Dib;
        // Runs after the JPEG has been made, and also when the error mode raises, so the caller's
        // rows are restored on each way out.
        ~TFlipBack() { DibFlipVertical(Dib); }
    } flipBack{Dib};
    return CompressDibToJpeg(Dib, Quality, ByteCount, ErrorMode);
}

// ---- raw image over a DIB ----------------------------------------------------------------------

TObOpjRawImage::~TObOpjRawImage() { Release(); }

// Gives null without a DIB; the accessors below test dib_ before they follow it.
const TBitmapInfoHeader* TObOpjRawImage::Header() const
{
    return static_cast<const TBitmapInfoHeader*>(dib_);
}

void* TObOpjRawImage::Data() { return dib_ != nullptr ? DibGetBits(dib_) : nullptr; }

int32_t TObOpjRawImage::Width() { return dib_ != nullptr ? Header()->biWidth : 0; }

// The height is passed on with its sign, so a top-down DIB gives a negative number. CompressDib
// takes the absolute value where it needs a size.
int32_t TObOpjRawImage::Height() { return dib_ != nullptr ? Header()->biHeight : 0; }

int32_t TObOpjRawImage::RowStride()
{
    // The product is formed in 64 bits so that a wide image cannot overflow it. Rows are padded to
    // 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    return dib_ != nullptr ? static_cast<int32_t>(DibWidthBytes(int64_t{Header()->biBitCount} * Header()->biWidth)) : 0;
}

int32_t TObOpjRawImage::BitsPerChannel() { return dib_ != nullptr ? 8 : 0; }

int32_t TObOpjRawImage::ChannelCount()
{
    if (dib_ == nullptr) return 0;
    switch (Header()->biBitCount) {
    case 8: return 1;
    case 24: return 3;
    case 32: return 4;
    // CompressDib relies on this to refuse unsupported depths before it sets up the encoder.
    default: throw Exception(Format("DIB biBitcount %d not supported", int32_t{Header()->biBitCount}));
    }
}

TOpjRawChannelOrder TObOpjRawImage::ChannelOrder()
{
    if (dib_ == nullptr) return TOpjRawChannelOrder::coNone;
    switch (Header()->biBitCount) {
    case 24: return TOpjRawChannelOrder::coBGR;
    case 32: return TOpjRawChannelOrder::coBgra;
    default: return TOpjRawChannelOrder::coNone;
    }
}

void TObOpjRawImage::Allocate(int32_t AWidth, int32_t AHeight, int32_t ABitsPerChannel, int32_t AChannelCount)
{
    // Released first, so a refused or failed allocation leaves the object empty and not with the
    // previous image.
    Release();
    size_t size = 0;
    HGLOBAL block = nullptr;
    if (AChannelCount == 1) {
        if (ABitsPerChannel != 8) {
            throw Exception(Format("For gray level images %d bitsperchannel is not supported", ABitsPerChannel));
        }
        block = DibCreateGrayHandle(AWidth, AHeight, 8, size);
    } else if (AChannelCount == 3 || AChannelCount == 4) {
        if (ABitsPerChannel != 8) {
            throw Exception(Format("For color images %d bitsperchannel is not supported", ABitsPerChannel));
        }
        block = DibCreateHandle(AWidth, AHeight, AChannelCount * 8, 0, size);
    } else {
        // Returning without a block leaves HasData false and the size at 0.
        return;
    }
    if (block == nullptr) throw EOutOfMemory(Format("No memory for a bitmap of %d x %d pixels", AWidth, AHeight));
    // Passes ownership on: from here Release or the destructor frees the block, unless Clear gives
    // it up first.
    Attach(block, true, size);
}

void TObOpjRawImage::Release()
{
    // The handle and the ownership flag are saved because Clear resets both. Clear also unlocks
    // the block, which has to come before freeing it. A second call finds nothing to do.
    HGLOBAL block = block_;
    const bool owns = owns_;
    Clear();
    if (owns && block != nullptr) GlobalFree(block);
}

void TObOpjRawImage::Clear()
{
    // Balances the lock taken in Attach. Ownership is dropped too, so a caller who wants the block
    // must fetch the handle beforehand.
    if (dib_ != nullptr) GlobalUnlock(block_);
    block_ = nullptr;
    dib_ = nullptr;
    size_ = 0;
    owns_ = false;
}

void TObOpjRawImage::Attach(HGLOBAL Block, bool Owns, size_t Size)
{
    // Frees the current block if it is owned, so the same owned block must not be attached again:
    // it would be gone before the lock below.
    Release();
    block_ = Block;
    owns_ = Owns;
    size_ = Size;
    dib_ = GlobalLock(Block);
}

// ---- JPEG 2000 ---------------------------------------------------------------------------------

TObJpeg2000Utils::TObJpeg2000Utils() : functions_(std::make_unique<TOpenJp2FunctionsDll>()) {}

TObJpeg2000Utils::~TObJpeg2000Utils() = default;

TOpenJp2Functions& TObJpeg2000Utils::Functions()
{
    // The mutex covers the loading on first use, not the coding that follows, so several threads
    // can compress and decompress at once. Both operations call this inside their try block, so a
    // library that fails to load is reported as a codec error.
    const std::lock_guard lock(mutex_);
    if (!functions_->IsLoaded()) functions_->Load();
    return *functions_;
}

HGLOBAL TObJpeg2000Utils::CompressDib(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, int32_t ErrorMode)
{
    ByteCount = 0;
    try {
        TOpenJp2Functions& functions = Functions();
        TObOpjRawImage raw;
        {
            // Checks the bitmap in a scope of its own, so the lock is gone before the block is
            // copied.
            const TLockedDib locked(Dib);
            if (locked.Info() == nullptr) throw Exception("The block holds no bitmap");
        }
        // The raw image reads the stored rows top row first: a copy turned upside down is upright.
        HGLOBAL copy = CopyGlobalMemEx(Dib, 0);
        if (copy == nullptr) throw EOutOfMemory("No memory for a copy of the bitmap");
        DibFlipVertical(copy);
        // The raw image owns the copy from here and frees it on return or on an exception; the
        // caller's bitmap is left untouched.
        raw.Attach(copy, true, GlobalSize(copy));
        const int32_t channels = raw.ChannelCount();

        TOpenjp2Stream stream(functions, OpjStreamBufferSize, false, true, new TMemoryStream);
        opj_cparameters_t parameters;
        // Fields not set below stay zero, including the rates and layers when the image is stored
        // losslessly.
        std::memset(&parameters, 0, sizeof(parameters));
        parameters.numresolution = ResolutionLevels(raw.Width(), std::abs(raw.Height()));
        parameters.cblockw_init = 64;
        parameters.cblockh_init = 64;
        parameters.prog_order = OPJ_LRCP;
        parameters.roi_compno = -1;
        parameters.subsampling_dx = 1;
        parameters.subsampling_dy = 1;
        parameters.decod_format = -1;
        parameters.cod_format = 0;
        parameters.irreversible = 0;
        parameters.tcp_mct = static_cast<char>(255);
        if (Quality < 100) {
            parameters.tcp_numlayers = channels;
            // OpenJPEG rates are compression ratios: Quality 90 asks for 10 to 1. A 24-bit DIB
            // gets three layers with that same rate, and cp_disto_alloc makes the encoder allocate
            // by these rates.
            for (int32_t i = 0; i < channels; ++i) parameters.tcp_rates[i] = static_cast<float>(100 - Quality);
            parameters.cp_disto_alloc = 1;
        }
        TOpjImage image(functions);
        LogCodecMessages(image, false);
        image.Encode(stream, raw, parameters);
        auto* output = static_cast<TMemoryStream*>(stream.Stream());
        // An encoder that returns normally but leaves no output counts as a failure, so an empty
        // block is not handed out as an image.
        if (output->Size() <= 0) throw Exception("The coder wrote nothing");
        HGLOBAL result = BlockOf(output->Memory(), static_cast<size_t>(output->Size()));
        ByteCount = static_cast<size_t>(output->Size());
        return result;
    } catch (const std::exception& e) {
        return Fail("Error compressing JPEG2000 image.\r\n\r\n" + MessageOf(e), ErrorMode);
    }
}

HGLOBAL TObJpeg2000Utils::DecompressToDib(HGLOBAL Block, size_t& ByteCount, int32_t ErrorMode)
{
    ByteCount = 0;
    try {
        TOpenJp2Functions& functions = Functions();
        // The stream adapter takes the data's length when it is made: the bytes go in first.
        auto memory = std::make_unique<TMemoryStream>();
        bool jp2 = false;
        {
            const TLockedBlock bytes(Block);
            // An empty block gives null without a report, unlike the failures below;
            // GetExpandedDib turns it into false.
            if (bytes.Size() == 0) return nullptr;
            memory->WriteBuffer(bytes.Data(), static_cast<int64_t>(bytes.Size()));
            jp2 = IsJp2Signature(bytes.Data(), static_cast<int64_t>(bytes.Size()));
        }
        // Writing left the position at the end, and the decoder has to read from the first byte.
        memory->SetPosition(0);
        TOpenjp2Stream stream(functions, OpjStreamBufferSize, true, true, memory.release());
        opj_dparameters_t parameters;
        std::memset(&parameters, 0, sizeof(parameters));
        // Chosen by the data's signature and not by the stored format code: 1 stands for a JP2
        // file, 0 for a bare codestream.
        parameters.decod_format = jp2 ? 1 : 0;
        parameters.cod_format = -1;
        TOpjImage image(functions);
        LogCodecMessages(image, true);
        TObOpjRawImage raw;
        image.Decode(stream, raw, parameters);
        // Handle and size are read before Clear, which resets them. Clear rather than Release
        // keeps the block alive, so the destructor of raw has nothing left to free.
        HGLOBAL result = raw.Block();
        ByteCount = raw.BlockSize();
        raw.Clear();
        // The decoder wrote the top row first; the flip turns that into the usual bottom-up order.
        DibFlipVertical(result);
        return result;
    } catch (const std::exception& e) {
        return Fail("Error decompressing JPEG2000 image.\r\n\r\n" + MessageOf(e), ErrorMode);
    }
}

TObJpeg2000Utils& ObJpeg2000Utils()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive together.
    static TObJpeg2000Utils instance;
    return instance;
}

HGLOBAL CompressDibToJpeg2000(HGLOBAL Dib, int32_t Quality, size_t& ByteCount, int32_t ErrorMode)
{
    return ObJpeg2000Utils().CompressDib(Dib, Quality, ByteCount, ErrorMode);
}

HGLOBAL DecompressJpeg2000ToDib(HGLOBAL Block, size_t& ByteCount, int32_t ErrorMode)
{
    return ObJpeg2000Utils().DecompressToDib(Block, ByteCount, ErrorMode);
}

// ---- zlib --------------------------------------------------------------------------------------

HGLOBAL ZipDibHandle(HGLOBAL Block, size_t Count, size_t& ByteCount, int32_t ErrorMode)
{
    ByteCount = 0;
    try {
        const TLockedBlock bytes(Block);
        const std::vector<uint8_t> packed = DeflateBest(bytes.Data(), CountWithin(bytes, Count));
        HGLOBAL result = BlockOf(packed.data(), packed.size());
        ByteCount = packed.size();
        return result;
    } catch (const std::exception&) {
        return Fail("Error ZIPPING image", ErrorMode);
    }
}

HGLOBAL UnzipDibHandle(HGLOBAL Block, size_t Count, size_t& ByteCount, int32_t ErrorMode)
{
    ByteCount = 0;
    // Declared outside the try block so that the handler can free a block that was allocated
    // before the stream proved damaged.
    HGLOBAL result = nullptr;
    try {
        const TLockedBlock bytes(Block);
        // The inflater asks for its output memory through this callback once it knows the size.
        // The block is handed over locked and stays so until the unlock below.
        const size_t total = InflatePackedDib(bytes.Data(), CountWithin(bytes, Count), [&result](size_t size) {
            result = GlobalAlloc(GHND, size);
            return result != nullptr ? static_cast<uint8_t*>(GlobalLock(result)) : nullptr;
        });
        GlobalUnlock(result);
        ByteCount = total;
        return result;
    } catch (const std::exception& e) {
        if (result != nullptr) GlobalFree(result);
        // The reported text is fixed, so the actual cause is found in the log alone.
        LogGeneral("UnzipDibHandle: " + MessageOf(e), llInfo);
        return Fail("Error UNZIPPING image", ErrorMode);
    }
}

// ---- image files -------------------------------------------------------------------------------

HGLOBAL DecodeImageHandleToDib(HGLOBAL Block, size_t& ByteCount, int32_t ErrorMode)
{
    ByteCount = 0;
    try {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->LoadFromGlobalHandle(Block, static_cast<int64_t>(GlobalSize(Block)));
        HGLOBAL dib = image->GetCore().ConvertToDib(ByteCount, false);
        // Raised here so that an empty image takes the same reporting path as a file that cannot
        // be read.
        if (dib == nullptr) throw Exception("The image is empty");
        return dib;
    } catch (const std::exception& e) {
        // The conversion may already have stored a size, and a null result must come with 0.
        ByteCount = 0;
        return Fail(MessageOf(e), ErrorMode);
    }
}

bool IsImageHandleGray(HGLOBAL Block)
{
    size_t size = 0;
    // Silent mode makes an unreadable image answer false without a message.
    HGLOBAL dib = DecodeImageHandleToDib(Block, size, ErrorModeSilent);
    if (dib == nullptr) return false;
    // An image that decodes to 8-bit gray brings a gray table and so answers false; the test is
    // for colour files whose pixels happen to be gray.
    const bool gray = DibHandleNumColors(dib) == 0 && DibIsGrayImage(dib, 4, -1);
    GlobalFree(dib);
    return gray;
}

bool JpegTransformInPlace(HGLOBAL& Block, size_t& ByteCount)
{
    HGLOBAL gray = nullptr;
    size_t size = 0;
    if (JpegTransformHandle(Block, gray, size, 0, 0, -1) != 0) return false;
    // The old block is freed only after the transform has succeeded. Other copies of the old
    // handle are invalid from here on.
    GlobalFree(Block);
    Block = gray;
    ByteCount = size;
    return true;
}

bool GetExpandedDib(uint32_t Flags, HGLOBAL Block, size_t Count, size_t& DibByteCount, int32_t StoredFormat,
                    HGLOBAL& Dib, bool Copy, int32_t ErrorMode)
{
    Dib = nullptr;
    DibByteCount = 0;
    if (Block == nullptr) return false;
    switch (StoredFormat) {
    case StoredFormatDib:
    case StoredFormatDib2:
        if (Copy) {
            Dib = CopyDibHandleEx(Block, DibByteCount);
        } else {
            // Dib and Block are now the same handle, so the caller must free it once, and the flip
            // below changes the stored block itself. A second call with the same arguments would
            // turn it back.
            Dib = Block;
            DibByteCount = Count;
        }
        break;
    // The JPEG and JPEG 2000 decoders take the whole block and ignore Count; the zip case honours
    // it.
    case StoredFormatJpeg: Dib = DecodeImageHandleToDib(Block, DibByteCount, ErrorMode); break;
    case StoredFormatZip: Dib = UnzipDibHandle(Block, Count, DibByteCount, ErrorMode); break;
    case StoredFormatJpeg2000:
    case StoredFormatJpeg2000b: Dib = DecompressJpeg2000ToDib(Block, DibByteCount, ErrorMode); break;
    default: ReportErrorMsg("GetExpandedDib: Unexpected error: unknown image file Format!", ErrorMode); return false;
    }
    // The decoders have reported their own failures by now, so nothing further is reported here.
    if (Dib == nullptr) return false;
    if (ExpandedDibNeedsFlip(Flags, StoredFormat)) DibFlipVertical(Dib);
    return true;
}

}  // namespace orbenta
