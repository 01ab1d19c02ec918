/*
 * Encodes pixels within the process, but sends files that are to be read to a separate decoder
 * program, whose reply is used once its shape has been checked. Each operation first asks
 * FactoryReady. HdCompress then passes its settings through a property bag, which validates and
 * converts them, and copies the encoded bytes into a global block. The reading operations go
 * through RunDecoder, which turns failures of the helper into exceptions and returns a reply
 * header with a view of the pixel rows. Factory state and decoder settings are shared by the whole
 * process, each behind its own mutex.
 */
#include "imaging/codecs/HdPhoto.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "imaging/codecs/HdPhotoCodec.h"
#include "imaging/codecs/HdPhotoDecoderProtocol.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/HelperProcess.h"

namespace orbenta {

namespace {

using namespace hdphoto;

// How long the program waits for the decoder by default: beyond the decoder's own processor
// limit, so that only a decoder that blocks is cut off by the wait.
constexpr std::chrono::milliseconds kDefaultDecoderTimeout{45000};

// The factory is made by the first operation that needs it, which loads libjxr there rather than at
// the program's start, and released when the image library ends, so that a module library carrying
// its own copy leaves nothing of the codec behind when it is unloaded.
struct TFactoryState {
    std::mutex lock;
    bool released = false;  // by HdDoneImagingFactory, until HdInitImagingFactory
};

TFactoryState& FactoryState()
{
    // A function-local static is built on first use, so the state is ready even for a caller that
    // runs during static initialisation.
    static TFactoryState state;
    return state;
}

// Whether the factory is there, made now when it was never made or released.
bool FactoryReady()
{
    TFactoryState& state = FactoryState();
    // The codec's factory pointer has no lock of its own, so creating, testing and releasing it
    // here all happen under this one.
    const std::lock_guard guard(state.lock);
    // After a release the factory is only looked up, never made again; otherwise a late operation
    // would load libjxr anew during shutdown. HdInitImagingFactory lifts this.
    return state.released ? HasCodecFactory() : CreateCodecFactory();
}

struct TFactoryLifetime {
    // The state is made first, so that it outlives the release at the end.
    TFactoryLifetime() { FactoryState(); }
    ~TFactoryLifetime() { HdDoneImagingFactory(); }
    // A copy would release the factory when it is destroyed, while the original still stands for
    // its lifetime.
    TFactoryLifetime(const TFactoryLifetime&) = delete;
    TFactoryLifetime& operator=(const TFactoryLifetime&) = delete;
};
const TFactoryLifetime g_factoryLifetime;

struct TDecoderSetup {
    std::mutex lock;
    std::string program;  // empty: the default places
    std::chrono::milliseconds timeout{0};
};

TDecoderSetup& DecoderSetup()
{
    static TDecoderSetup setup;
    return setup;
}

// The timeout is copied out under the lock, so the wait itself holds no lock. Zero and negative
// settings both select the default.
std::chrono::milliseconds DecoderTimeout()
{
    TDecoderSetup& setup = DecoderSetup();
    std::lock_guard guard(setup.lock);
    return setup.timeout.count() > 0 ? setup.timeout : kDefaultDecoderTimeout;
}

// A reply of the decoder, checked against what was asked.
struct TDecoderAnswer {
    TDecoderReply reply{};
    // A view into the output vector given to RunDecoder, which must stay alive and unchanged while
    // the rows are in use.
    std::span<const uint8_t> rows;
};

[[noreturn]] void RaiseBadImage(const char* failedPrefix)
{
    throw EHdPhotoError(failedPrefix + HdErrorText(WINCODEC_ERR_BADIMAGE));
}

// Runs the decoder on the file and returns its answer; raises what the decoder raised, "<prefix>:
// HdPhoto not installed" when it cannot be started, and "<failed prefix>bad image" when it did
// not answer properly (crashed, overran its time or output, or printed something else).
// maxRows bounds the pixels accepted.
TDecoderAnswer RunDecoder(const std::vector<std::string>& arguments, const void* Buffer, size_t ByteCount,
                          uint64_t maxRows, const char* prefix, const char* failedPrefix, std::vector<uint8_t>& output)
{
    THelperRequest request;
    request.Program = HdDecoderProgram();
    request.Arguments = arguments;
    // A null buffer becomes empty input whatever ByteCount says, so no bytes are read through it.
    request.Input = std::span(static_cast<const uint8_t*>(Buffer), Buffer != nullptr ? ByteCount : 0);
    // Room for the largest acceptable reply: the header, the longest message and the permitted
    // rows.
    request.MaxOutput = sizeof(TDecoderReply) + DecoderMaxMessage + maxRows;
    request.Timeout = DecoderTimeout();
    THelperResult result = RunHelperProcess(request);
    if (result.End == THelperResult::TEnd::NotStarted) {
        // A helper others could have changed is never run; the message says why.
        if (result.Error == EPERM) throw EHdPhotoError(Format("%s: %s", prefix, result.Problem));
        if (result.Error == ENOENT || result.Error == EACCES || result.Error == ENOEXEC) {
            throw EHdPhotoError(Format("%s: HdPhoto not installed", prefix));
        }
        // Any other reason for not starting is reported with the out-of-memory text.
        throw EHdPhotoError(failedPrefix + HdErrorText(E_OUTOFMEMORY));
    }
    // The size test must come before the header is copied, as a shorter output would be read past
    // its end.
    if (!result.ExitedWith(0) || result.Output.size() < sizeof(TDecoderReply)) RaiseBadImage(failedPrefix);
    output = std::move(result.Output);

    TDecoderAnswer answer;
    // Copied rather than cast, so that the bytes need not be aligned for the header or already
    // hold such an object.
    std::memcpy(&answer.reply, output.data(), sizeof(answer.reply));
    const TDecoderReply& reply = answer.reply;
    const uint64_t after = output.size() - sizeof(TDecoderReply);
    // The magic is tested first, then the lengths are bounded, and only then must their sum match
    // the bytes received exactly: a truncated reply and one with trailing bytes are both refused.
    if (std::memcmp(reply.Magic, DecoderReplyMagic, sizeof(reply.Magic)) != 0 || reply.Outcome > DecoderTooLarge ||
        reply.MessageLength > DecoderMaxMessage || reply.PayloadLength > maxRows ||
        after != reply.MessageLength + reply.PayloadLength) {
        RaiseBadImage(failedPrefix);
    }
    const auto* message = reinterpret_cast<const char*>(output.data() + sizeof(TDecoderReply));
    // The helper's exception crosses the process boundary as an outcome and a text; it is raised
    // again here under its own type, with no prefix added.
    if (reply.Outcome == DecoderTooLarge) throw EImageTooLarge(std::string(message, reply.MessageLength));
    if (reply.Outcome == DecoderPhotoError) throw EHdPhotoError(std::string(message, reply.MessageLength));
    // A successful reply carries no message. Callers rely on the checks here for a known pixel
    // format and a positive width and height.
    if (reply.MessageLength != 0 || BytesPerPixel(reply.PixelFormat) == 0 || reply.Width <= 0 || reply.Height <= 0) {
        RaiseBadImage(failedPrefix);
    }
    answer.rows = std::span(output.data() + sizeof(TDecoderReply), reply.PayloadLength);
    return answer;
}

}  // namespace

// ---- property bag ------------------------------------------------------------------------------

bool THdPropertyBag::IsKnown(const std::string& Name, THdVarType& Type)
{
    // Type is set only for a known name, so callers must test the result before using it.
    if (Name == "ImageQuality") {
        Type = THdVarType::VT_R4;
        return true;
    }
    if (Name == "Lossless") {
        Type = THdVarType::VT_BOOL;
        return true;
    }
    return false;
}

double THdPropertyBag::Value(const std::string& Name) const
{
    auto it = values_.find(Name);
    // An absent property reads as 0, the same as one stored with 0; Has tells them apart.
    return it == values_.end() ? 0 : it->second.value;
}

THdVarType THdPropertyBag::Type(const std::string& Name) const
{
    auto it = values_.find(Name);
    return it == values_.end() ? THdVarType::VT_R4 : it->second.type;
}

uint32_t THdPropertyBag::Write(const std::string& Name, double Value, THdVarType VarType)
{
    THdVarType expected;
    if (!IsKnown(Name, expected)) return WINCODEC_ERR_PROPERTYNOTFOUND;
    if (expected != VarType) return WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE;
    double stored = Value;
    if (VarType == THdVarType::VT_R4) {
        // The range is tested after narrowing to float, so 1.00000001 becomes 1.0 and is accepted.
        // The negated comparison also refuses NaN, which fails both tests.
        stored = static_cast<float>(Value);
        if (!(stored >= 0.0 && stored <= 1.0)) return E_INVALIDARG;
    } else {
        stored = Value != 0 ? 1 : 0;
    }
    values_[Name] = Entry{stored, VarType};
    return 0;
}

void HdSetEncoderProperty(THdPropertyBag& Bag, const std::string& Name, double Value, THdVarType VarType)
{
    const uint32_t status = Bag.Write(Name, Value, VarType);
    if (status != 0) {
        throw EHdPhotoError(Format("HdCompress failed setting property '%s': %s", Name, HdErrorText(status)));
    }
}

void HdSetEncoderOptions(THdPropertyBag& Bag, bool Lossless, double Quality)
{
    // Quality is ignored when lossless, so even an out-of-range value raises nothing then;
    // otherwise Write refuses it.
    HdSetEncoderProperty(Bag, "ImageQuality", Lossless ? 1.0 : Quality, THdVarType::VT_R4);
    HdSetEncoderProperty(Bag, "Lossless", Lossless ? 1 : 0, THdVarType::VT_BOOL);
}

// ---- factory and decoder -----------------------------------------------------------------------

bool HdInitImagingFactory()
{
    TFactoryState& state = FactoryState();
    const std::lock_guard guard(state.lock);
    state.released = false;
    return CreateCodecFactory();
}

void HdDoneImagingFactory()
{
    TFactoryState& state = FactoryState();
    const std::lock_guard guard(state.lock);
    state.released = true;
    ReleaseCodecFactory();
}

void HdSetDecoderProgram(const std::string& Path)
{
    TDecoderSetup& setup = DecoderSetup();
    std::lock_guard guard(setup.lock);
    setup.program = Path;
}

void HdSetDecoderTimeout(std::chrono::milliseconds Timeout)
{
    TDecoderSetup& setup = DecoderSetup();
    std::lock_guard guard(setup.lock);
    setup.timeout = Timeout;
}

std::string HdDecoderProgram()
{
    {
        TDecoderSetup& setup = DecoderSetup();
        std::lock_guard guard(setup.lock);
        // The returned copy is made before the guard lets go, so a concurrent HdSetDecoderProgram
        // cannot change it halfway.
        if (!setup.program.empty()) return setup.program;
    }
    return HelperProgramFile(DecoderProgramName);
}

// ---- operations --------------------------------------------------------------------------------

HGLOBAL HdCompress(const void* Pixels, size_t ByteCount, int32_t Width, size_t& OutByteCount, bool Lossless,
                   double Quality, double PixelSizeX, double PixelSizeY, int32_t PixelFormat, int32_t Height,
                   int32_t RowStep)
{
    // Cleared before anything can raise, so a failed call leaves a count of 0.
    OutByteCount = 0;
    if (!FactoryReady()) throw EHdPhotoError("HdCompress: WIC not installed.");
    THdPropertyBag options;
    HdSetEncoderOptions(options, Lossless, Quality);
    TEncodeOptions encode;
    encode.Lossless = options.Value("Lossless") != 0;
    encode.Quality = options.Value("ImageQuality");
    // Both sizes are needed: if either is 0, the resolution keeps the defaults of TEncodeOptions.
    if (PixelSizeX != 0 && PixelSizeY != 0) {
        encode.ResolutionX = static_cast<float>(MicronsToDpi(PixelSizeX));
        encode.ResolutionY = static_cast<float>(MicronsToDpi(PixelSizeY));
    }
    const std::vector<uint8_t> output = Encode(Pixels, ByteCount, Width, Height, RowStep, PixelFormat, encode);

    // Allocated only after encoding has succeeded, so an encoder exception leaves no block behind.
    // The block is movable and has to be locked to get an address.
    HGLOBAL block = GlobalAlloc(GHND, output.size());
    if (block == nullptr) throw EHdPhotoError("HdCompress failed: " + HdErrorText(E_OUTOFMEMORY));
    std::memcpy(GlobalLock(block), output.data(), output.size());
    GlobalUnlock(block);
    OutByteCount = output.size();
    return block;
}

void HdGetImageProps(const void* Buffer, size_t ByteCount, THdImageProps& Props)
{
    Props = THdImageProps{};
    // The factory is required here although the decoding happens in the helper, so reading fails
    // after a release just as encoding does.
    if (!FactoryReady()) throw EHdPhotoError("HdGetImageProps: WIC not installed.");
    std::vector<uint8_t> output;
    // With a maxRows of 0, a reply that carries any pixel bytes counts as a bad image.
    const TDecoderAnswer answer = RunDecoder({DecoderCommandProps}, Buffer, ByteCount, 0, "HdGetImageProps",
                                             "HdGetImageProps failed: ", output);
    const TDecoderReply& reply = answer.reply;
    Props.Width = reply.Width;
    Props.Height = reply.Height;
    Props.PixelSizeX = DpiToMicronsF(reply.ResolutionX);
    Props.PixelSizeY = DpiToMicronsF(reply.ResolutionY);
    Props.PixelFormat = reply.PixelFormat;
    Props.OwnEncoder = reply.OwnEncoder != 0;
}

namespace {

// The decoder's rows for a caller's buffer of OutputByteCount bytes, rows RowStep apart; they must
// be the image the decoder names, and fit.
THdDecodedRows RunDecode(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount,
                         const char* failedPrefix)
{
    THdDecodedRows decoded;
    const TDecoderAnswer answer =
        RunDecoder({DecoderCommandDecode, std::to_string(RowStep), std::to_string(OutputByteCount),
                    std::to_string(PixelBufferLimit())},
                   Buffer, ByteCount, OutputByteCount, "HdPhoto Decompress", failedPrefix, decoded.Reply);
    const TDecoderReply& reply = answer.reply;
    const auto rowBytes = static_cast<size_t>(reply.Width) * static_cast<size_t>(BytesPerPixel(reply.PixelFormat));
    // The reply holds packed rows, while the fit is judged with the caller's row step. For 10 by 4
    // pixels in 24-bit colour and a step of 32, the buffer needs 3 * 32 + 30 = 126 bytes, but the
    // reply must hold exactly 4 * 30 = 120.
    if (!RowsFit(reply.Width, reply.Height, RowStep, reply.PixelFormat, OutputByteCount) ||
        answer.rows.size() != rowBytes * static_cast<size_t>(reply.Height)) {
        RaiseBadImage(failedPrefix);
    }
    decoded.Width = reply.Width;
    decoded.Height = reply.Height;
    decoded.PixelFormat = reply.PixelFormat;
    // Points into decoded.Reply; moving the result keeps that vector's storage, so the view stays
    // valid.
    decoded.Rows = answer.rows;
    return decoded;
}

}  // namespace

void THdDecodedRows::CopyTo(void* Pixels, int32_t RowStep) const
{
    // The packed row length is recovered from the total, 120 / 4 = 30 in such a case; the test
    // avoids dividing by zero for an empty result. Pixels must have room for Height - 1 steps plus
    // one packed row, which is not checked here.
    const size_t rowBytes = Height > 0 ? Rows.size() / static_cast<size_t>(Height) : 0;
    auto* out = static_cast<uint8_t*>(Pixels);
    for (int32_t y = 0; y < Height; ++y) {
        std::memcpy(out + static_cast<size_t>(y) * static_cast<size_t>(RowStep), Rows.data() + y * rowBytes, rowBytes);
    }
}

void HdDecompress(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount, void* OutputPixels)
{
    constexpr const char* failedPrefix = "HdPhoto Decompress failed: ";
    if (!FactoryReady()) throw EHdPhotoError("HdPhoto Decompress: WIC not installed.");
    if (OutputPixels == nullptr) throw EHdPhotoError(failedPrefix + HdErrorText(WINCODEC_ERR_INSUFFICIENTBUFFER));
    // The copy starts only once RunDecode has returned a checked image, so an exception from it
    // leaves OutputPixels untouched.
    RunDecode(Buffer, ByteCount, RowStep, OutputByteCount, failedPrefix).CopyTo(OutputPixels, RowStep);
}

THdDecodedRows HdDecompressRows(const void* Buffer, size_t ByteCount, const THdImageProps& Props)
{
    constexpr const char* failedPrefix = "HdPhoto Decompress failed: ";
    if (!FactoryReady()) throw EHdPhotoError("HdPhoto Decompress: WIC not installed.");
    const int32_t pixelBytes = BytesPerPixel(Props.PixelFormat);
    const int64_t rowBytes = CheckedPixelBufferSize(Props.Width, 1, pixelBytes, "HD Photo decoder");
    const int64_t total = CheckedPixelBufferSize(Props.Width, Props.Height, pixelBytes, "HD Photo decoder");
    // The row step travels as a 32-bit value, so a longer row is refused before the cast could
    // change it.
    if (rowBytes > std::numeric_limits<int32_t>::max()) RaiseBadImage(failedPrefix);
    THdDecodedRows decoded =
        RunDecode(Buffer, ByteCount, static_cast<int32_t>(rowBytes), static_cast<size_t>(total), failedPrefix);
    // Matching byte counts do not prove the same image: 200 by 100 in 8-bit gray and 100 by 100 in
    // 16-bit gray both have 200-byte rows and 20000 bytes in all. Callers size their image from
    // Props, so the shape and format must agree too.
    if (decoded.Width != Props.Width || decoded.Height != Props.Height || decoded.PixelFormat != Props.PixelFormat) {
        RaiseBadImage(failedPrefix);
    }
    return decoded;
}

}  // namespace orbenta
