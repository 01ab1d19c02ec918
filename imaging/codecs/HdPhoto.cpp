#include "imaging/codecs/HdPhoto.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/codecs/ResolutionConversions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"

// libjxr last: its headers define macros (min, max, Call, ...) that must reach no other header.
#include <JXRGlue.h>
#undef min
#undef max
#undef Call
#undef CallIgnoreError
#undef Test
#undef FailIf
#undef Failed
#undef Report

namespace orbenta {

namespace {

// Statuses of the platform and the imaging component, as HdErrorText knows them.
constexpr uint32_t E_NOTIMPL = 0x80004001;
constexpr uint32_t E_FAIL = 0x80004005;
constexpr uint32_t E_OUTOFMEMORY = 0x8007000E;
constexpr uint32_t E_INVALIDARG = 0x80070057;
constexpr uint32_t WINCODEC_ERR_WRONGSTATE = 0x88982F04;
constexpr uint32_t WINCODEC_ERR_UNSUPPORTEDVERSION = 0x88982F0B;
constexpr uint32_t WINCODEC_ERR_NOTINITIALIZED = 0x88982F0C;
constexpr uint32_t WINCODEC_ERR_PROPERTYNOTFOUND = 0x88982F40;
constexpr uint32_t WINCODEC_ERR_BADIMAGE = 0x88982F60;
constexpr uint32_t WINCODEC_ERR_STREAMREAD = 0x88982F72;
constexpr uint32_t WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = 0x88982F80;
constexpr uint32_t WINCODEC_ERR_INSUFFICIENTBUFFER = 0x88982F8C;
constexpr uint32_t WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE = 0x88982F8E;

// The codec's error codes in the platform's terms.
uint32_t StatusOf(ERR err)
{
    switch (err) {
    case WMP_errSuccess: return 0;
    case WMP_errNotYetImplemented:
    case WMP_errAbstractMethod: return E_NOTIMPL;
    case WMP_errOutOfMemory: return E_OUTOFMEMORY;
    case WMP_errFileIO:
    case WMP_errBufferOverflow: return WINCODEC_ERR_STREAMREAD;
    case WMP_errInvalidParameter:
    case WMP_errInvalidArgument: return E_INVALIDARG;
    case WMP_errUnsupportedFormat: return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    case WMP_errIncorrectCodecVersion:
    case WMP_errIncorrectCodecSubVersion: return WINCODEC_ERR_UNSUPPORTEDVERSION;
    case WMP_errOutOfSequence: return WINCODEC_ERR_WRONGSTATE;
    case WMP_errNotInitialized: return WINCODEC_ERR_NOTINITIALIZED;
    case WMP_errIndexNotFound: return WINCODEC_ERR_BADIMAGE;
    default: return E_FAIL;
    }
}

// ---- the codec factory -------------------------------------------------------------------------

PKCodecFactory*& Factory()
{
    static PKCodecFactory* factory = nullptr;
    return factory;
}

// The factory is made when the image library starts.
[[maybe_unused]] const bool g_factoryCreated = HdInitImagingFactory();

// ---- streams over memory -----------------------------------------------------------------------

// A codec stream over a byte vector (growing when written) or over caller memory (read only).
struct MemoryStream {
    WMPStream ws;
    std::vector<uint8_t>* out = nullptr;
    const uint8_t* in = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

MemoryStream* Self(WMPStream* me) { return static_cast<MemoryStream*>(me->state.pvObj); }

// The streams belong to the functions below; the codec's close only lets go of them.
ERR CloseStream(WMPStream** pme)
{
    if (pme != nullptr) *pme = nullptr;
    return WMP_errSuccess;
}

Bool EndOfStream(WMPStream* me) { return Self(me)->pos >= Self(me)->size ? TRUE : FALSE; }

// The decoder reads ahead in whole packets, past the end of the data: a read gives what is left
// (the rest of the buffer stays as it was), as the codec's own memory streams do.
ERR ReadStream(WMPStream* me, void* pv, size_t cb)
{
    MemoryStream* s = Self(me);
    const size_t available = s->size - std::min(s->pos, s->size);
    const size_t n = std::min(cb, available);
    const uint8_t* data = s->out != nullptr ? s->out->data() : s->in;
    if (n > 0) std::memcpy(pv, data + s->pos, n);
    s->pos += n;
    return WMP_errSuccess;
}

ERR WriteStream(WMPStream* me, const void* pv, size_t cb)
{
    MemoryStream* s = Self(me);
    if (s->out == nullptr) return WMP_errFileIO;
    try {
        if (s->pos + cb > s->out->size()) s->out->resize(s->pos + cb);
    } catch (...) {
        return WMP_errOutOfMemory;
    }
    if (cb > 0) std::memcpy(s->out->data() + s->pos, pv, cb);
    s->pos += cb;
    s->size = s->out->size();
    return WMP_errSuccess;
}

ERR SetStreamPos(WMPStream* me, size_t offPos)
{
    MemoryStream* s = Self(me);
    if (s->out == nullptr && offPos > s->size) return WMP_errFileIO;
    s->pos = offPos;
    return WMP_errSuccess;
}

ERR GetStreamPos(WMPStream* me, size_t* poffPos)
{
    *poffPos = Self(me)->pos;
    return WMP_errSuccess;
}

void InitStream(MemoryStream& s)
{
    std::memset(&s.ws, 0, sizeof(s.ws));
    s.ws.state.pvObj = &s;
    // Not a codec memory stream: the codec must go through the functions, never read its buffer.
    s.ws.fMem = FALSE;
    s.ws.Close = &CloseStream;
    s.ws.EOS = &EndOfStream;
    s.ws.Read = &ReadStream;
    s.ws.Write = &WriteStream;
    s.ws.SetPos = &SetStreamPos;
    s.ws.GetPos = &GetStreamPos;
}

struct EncoderRelease {
    void operator()(PKImageEncode* e) const { e->Release(&e); }
};
struct DecoderRelease {
    void operator()(PKImageDecode* d) const { d->Release(&d); }
};

// ---- pixel formats -----------------------------------------------------------------------------

const PKPixelFormatGUID* FormatGuid(int32_t code)
{
    switch (code) {
    case HdPixelFormatGray8: return &GUID_PKPixelFormat8bppGray;
    case HdPixelFormatGray16: return &GUID_PKPixelFormat16bppGray;
    case HdPixelFormatBgr24: return &GUID_PKPixelFormat24bppBGR;
    default: return nullptr;
    }
}

int32_t FormatCode(const PKPixelFormatGUID& guid)
{
    for (int32_t code : {HdPixelFormatGray8, HdPixelFormatGray16, HdPixelFormatBgr24}) {
        if (IsEqualGUID(guid, *FormatGuid(code))) return code;
    }
    return -1;
}

int32_t BytesPerPixel(int32_t code) { return code == HdPixelFormatGray8 ? 1 : (code == HdPixelFormatGray16 ? 2 : 3); }

// Bytes that height rows of width pixels need at RowStep; 0 when they do not fit in size_t.
bool RowsFit(int32_t width, int32_t height, int32_t rowStep, int32_t code, size_t bytes)
{
    if (width <= 0 || height <= 0 || rowStep <= 0) return false;
    const int64_t rowBytes = static_cast<int64_t>(width) * BytesPerPixel(code);
    if (rowStep < rowBytes) return false;
    return static_cast<int64_t>(height - 1) * rowStep + rowBytes <= static_cast<int64_t>(bytes);
}

// The codec's quantizer for a quality: index 1 is exact; lower qualities quantize coarser.
U8 QuantizerIndex(double quality)
{
    if (quality >= 1.0) return 1;
    const double q = std::clamp(quality, 0.0, 1.0);
    return static_cast<U8>(std::clamp(2 + static_cast<int>(std::lround((1.0 - q) * 127)), 2, 255));
}

// The decoder over a buffer, with the texts of one operation.
struct OpenedDecoder {
    MemoryStream stream;
    std::unique_ptr<PKImageDecode, DecoderRelease> decoder;
};

void OpenDecoder(OpenedDecoder& d, const void* Buffer, size_t ByteCount, const char* prefix, const char* failedPrefix)
{
    if (Factory() == nullptr) throw EHdPhotoError(Format("%s: WIC not installed.", prefix));
    PKImageDecode* decoder = nullptr;
    if (Factory()->CreateCodec(&IID_PKImageWmpDecode, reinterpret_cast<void**>(&decoder)) < 0 || decoder == nullptr) {
        throw EHdPhotoError(Format("%s: HdPhoto not installed", prefix));
    }
    d.decoder.reset(decoder);
    InitStream(d.stream);
    d.stream.in = static_cast<const uint8_t*>(Buffer);
    d.stream.size = Buffer != nullptr ? ByteCount : 0;
    ERR err = decoder->Initialize(decoder, &d.stream.ws);
    U32 frames = 0;
    if (err >= 0) err = decoder->GetFrameCount(decoder, &frames);
    if (err < 0) throw EHdPhotoError(std::string(failedPrefix) + HdErrorText(StatusOf(err)));
    if (frames == 0) throw EHdPhotoError(Format("%s: image has no frames", prefix));
    err = decoder->SelectFrame(decoder, 0);
    if (err < 0) throw EHdPhotoError(std::string(failedPrefix) + HdErrorText(StatusOf(err)));
}

// ---- reading in a child process ----------------------------------------------------------------

// libjxr trusts the files it reads: a damaged or hostile file makes it read and write out of
// bounds or stop the process on an assertion (one flipped bit in the coded data is enough). So
// every reading runs in a child process that hands its results back through shared memory; a
// child that dies means a bad image, and the caller's memory stays as it was.

// Anonymous memory that the parent and the child both see.
class TSharedMemory {
public:
    explicit TSharedMemory(size_t size) : size_(std::max<size_t>(size, 1))
    {
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : p;
    }
    ~TSharedMemory()
    {
        if (data_ != nullptr) munmap(data_, size_);
    }
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;
    void* Data() const { return data_; }

private:
    size_t size_;
    void* data_ = nullptr;
};

// How the child's body ended.
struct TChildOutcome {
    static constexpr uint32_t Finished = 0x48445046;  // set last: the body ran to its end
    uint32_t done;
    enum : int32_t { Ok, PhotoError, TooLarge } kind;
    char message[512];
};

void KeepMessage(TChildOutcome& outcome, const std::string& message)
{
    const size_t n = std::min(message.size(), sizeof(outcome.message) - 1);
    std::memcpy(outcome.message, message.data(), n);
    outcome.message[n] = 0;
}

[[noreturn]] void RunChild(TChildOutcome& outcome, const char* failedPrefix, const std::function<void()>& body)
{
    // A crash ends the child quietly: no handler of the program, no core file, and none of the
    // codec's complaints about damaged tags on the program's output.
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    outcome.kind = TChildOutcome::Ok;
    try {
        body();
    } catch (const EImageTooLarge& e) {
        outcome.kind = TChildOutcome::TooLarge;
        KeepMessage(outcome, e.Message);
    } catch (const Exception& e) {
        outcome.kind = TChildOutcome::PhotoError;
        KeepMessage(outcome, e.Message);
    } catch (...) {
        outcome.kind = TChildOutcome::PhotoError;
        KeepMessage(outcome, failedPrefix + HdErrorText(E_FAIL));
    }
    outcome.done = TChildOutcome::Finished;
    _exit(0);
}

// Runs body in a child process and raises in the parent what it raised there (EHdPhotoError or
// EImageTooLarge). A child that does not finish raises failedPrefix + "bad image". The body
// returns its results through shared memory that the caller prepared.
void RunIsolated(const char* failedPrefix, const std::function<void()>& body)
{
    TSharedMemory shared(sizeof(TChildOutcome));
    auto* outcome = static_cast<TChildOutcome*>(shared.Data());
    if (outcome == nullptr) throw EHdPhotoError(failedPrefix + HdErrorText(E_OUTOFMEMORY));
    std::memset(outcome, 0, sizeof(*outcome));
    const pid_t child = fork();
    if (child < 0) throw EHdPhotoError(failedPrefix + HdErrorText(E_OUTOFMEMORY));
    if (child == 0) RunChild(*outcome, failedPrefix, body);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (outcome->done != TChildOutcome::Finished) throw EHdPhotoError(failedPrefix + HdErrorText(WINCODEC_ERR_BADIMAGE));
    if (outcome->kind == TChildOutcome::TooLarge) throw EImageTooLarge(outcome->message);
    if (outcome->kind == TChildOutcome::PhotoError) throw EHdPhotoError(outcome->message);
}

// The properties of frame 0 (runs in the child).
void ReadImageProps(const void* Buffer, size_t ByteCount, THdImageProps& Props)
{
    OpenedDecoder d;
    OpenDecoder(d, Buffer, ByteCount, "HdGetImageProps", "HdGetImageProps failed: ");
    PKImageDecode* decoder = d.decoder.get();
    Float resX = 0, resY = 0;
    I32 width = 0, height = 0;
    PKPixelFormatGUID guid;
    ERR err = decoder->GetResolution(decoder, &resX, &resY);
    if (err >= 0) err = decoder->GetSize(decoder, &width, &height);
    if (err >= 0) err = decoder->GetPixelFormat(decoder, &guid);
    if (err < 0) throw EHdPhotoError("HdGetImageProps failed: " + HdErrorText(StatusOf(err)));
    Props.PixelSizeX = DpiToMicronsF(resX);
    Props.PixelSizeY = DpiToMicronsF(resY);
    Props.Width = width;
    Props.Height = height;
    Props.PixelFormat = FormatCode(guid);
    if (Props.PixelFormat < 0) throw EHdPhotoError("HdGetImageProps: HDP image has unknown format");
}

// Frame 0, whole, in its own pixel format (runs in the child).
void DecodePixels(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount, void* OutputPixels)
{
    OpenedDecoder d;
    OpenDecoder(d, Buffer, ByteCount, "HdPhoto Decompress", "HdPhoto Decompress failed: ");
    PKImageDecode* decoder = d.decoder.get();
    I32 width = 0, height = 0;
    PKPixelFormatGUID guid;
    ERR err = decoder->GetSize(decoder, &width, &height);
    if (err >= 0) err = decoder->GetPixelFormat(decoder, &guid);
    if (err < 0) throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(StatusOf(err)));
    const int32_t code = FormatCode(guid);
    if (code < 0) throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT));
    // The codec decodes whatever a cut file holds without complaint: the image data that the
    // container declares must be there.
    const WmpDEMisc& misc = decoder->WMP.wmiDEMisc;
    if (static_cast<uint64_t>(misc.uImageOffset) + misc.uImageByteCount > ByteCount ||
        (misc.uAlphaByteCount != 0 && static_cast<uint64_t>(misc.uAlphaOffset) + misc.uAlphaByteCount > ByteCount)) {
        throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_STREAMREAD));
    }
    CheckedPixelBufferSize(width, height, BytesPerPixel(code), "HD Photo decoder");
    if (!RowsFit(width, height, RowStep, code, OutputByteCount)) {
        throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_INSUFFICIENTBUFFER));
    }
    const PKRect rect{0, 0, width, height};
    err = decoder->Copy(decoder, &rect, static_cast<U8*>(OutputPixels), static_cast<U32>(RowStep));
    if (err < 0) throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(StatusOf(err)));
}

}  // namespace

// ---- property bag ------------------------------------------------------------------------------

bool THdPropertyBag::IsKnown(const std::string& Name, THdVarType& Type)
{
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
    HdSetEncoderProperty(Bag, "ImageQuality", Lossless ? 1.0 : Quality, THdVarType::VT_R4);
    HdSetEncoderProperty(Bag, "Lossless", Lossless ? 1 : 0, THdVarType::VT_BOOL);
}

// ---- factory -----------------------------------------------------------------------------------

bool HdInitImagingFactory()
{
    if (Factory() == nullptr) {
        PKCodecFactory* factory = nullptr;
        if (PKCreateCodecFactory(&factory, WMP_SDK_VERSION) >= 0) Factory() = factory;
    }
    return Factory() != nullptr;
}

void HdDoneImagingFactory()
{
    if (Factory() != nullptr) {
        PKCodecFactory* factory = Factory();
        Factory() = nullptr;
        factory->Release(&factory);
    }
}

// ---- operations --------------------------------------------------------------------------------

HGLOBAL HdCompress(const void* Pixels, size_t ByteCount, int32_t Width, size_t& OutByteCount, bool Lossless,
                   double Quality, double PixelSizeX, double PixelSizeY, int32_t PixelFormat, int32_t Height,
                   int32_t RowStep)
{
    OutByteCount = 0;
    std::vector<uint8_t> output;
    MemoryStream stream;
    InitStream(stream);
    stream.out = &output;
    if (Factory() == nullptr) throw EHdPhotoError("HdCompress: WIC not installed.");
    PKImageEncode* raw = nullptr;
    if (Factory()->CreateCodec(&IID_PKImageWmpEncode, reinterpret_cast<void**>(&raw)) < 0 || raw == nullptr) {
        throw EHdPhotoError("HdCompress: HdPhoto not installed");
    }
    // Releasing an encoder closes its stream, so it has one from the start.
    raw->pStream = &stream.ws;
    std::unique_ptr<PKImageEncode, EncoderRelease> encoder(raw);

    THdPropertyBag options;
    HdSetEncoderOptions(options, Lossless, Quality);
    const PKPixelFormatGUID* format = FormatGuid(PixelFormat);
    if (format == nullptr) throw EHdPhotoError("HdCompress invalid source buffer format");

    CWMIStrCodecParam parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.cfColorFormat = PixelFormat == HdPixelFormatBgr24 ? YUV_444 : Y_ONLY;
    parameters.bdBitDepth = BD_LONG;
    parameters.bfBitstreamFormat = FREQUENCY;
    parameters.bProgressiveMode = TRUE;
    parameters.olOverlap = OL_ONE;
    parameters.sbSubband = SB_ALL;
    parameters.uiDefaultQPIndex = options.Value("Lossless") != 0 ? 1 : QuantizerIndex(options.Value("ImageQuality"));
    parameters.uiDefaultQPIndexAlpha = 1;

    uint32_t status = 0;
    ERR err = encoder->Initialize(encoder.get(), &stream.ws, &parameters, sizeof(parameters));
    if (err >= 0 && PixelSizeX != 0 && PixelSizeY != 0) {
        err = encoder->SetResolution(encoder.get(), static_cast<Float>(MicronsToDpi(PixelSizeX)),
                                     static_cast<Float>(MicronsToDpi(PixelSizeY)));
    }
    if (err >= 0) {
        err = encoder->SetPixelFormat(encoder.get(), *format);
        if (err >= 0 && !IsEqualGUID(encoder->guidPixFormat, *format)) {
            throw EHdPhotoError("HdCompress compressor cannot handle output format:" + Format("%.8x", E_FAIL));
        }
    }
    if (err >= 0) err = encoder->SetSize(encoder.get(), Width, Height);
    if (err >= 0) {
        if (Pixels == nullptr || !RowsFit(Width, Height, RowStep, PixelFormat, ByteCount)) {
            status = E_INVALIDARG;
        } else {
            CheckedPixelBufferSize(Width, Height, BytesPerPixel(PixelFormat), "HD Photo encoder");
            err = encoder->WritePixels(encoder.get(), static_cast<U32>(Height),
                                       const_cast<U8*>(static_cast<const U8*>(Pixels)), static_cast<U32>(RowStep));
        }
    }
    if (status == 0 && err < 0) status = StatusOf(err);
    // Writing all rows has written the whole file; releasing the encoder only lets go of it.
    encoder.reset();
    if (status != 0) throw EHdPhotoError("HdCompress failed: " + HdErrorText(status));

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
    if (Factory() == nullptr) throw EHdPhotoError("HdGetImageProps: WIC not installed.");
    TSharedMemory shared(sizeof(THdImageProps));
    auto* props = static_cast<THdImageProps*>(shared.Data());
    if (props == nullptr) throw EHdPhotoError("HdGetImageProps failed: " + HdErrorText(E_OUTOFMEMORY));
    RunIsolated("HdGetImageProps failed: ", [&] { ReadImageProps(Buffer, ByteCount, *props); });
    Props = *props;
}

void HdDecompress(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount, void* OutputPixels)
{
    if (Factory() == nullptr) throw EHdPhotoError("HdPhoto Decompress: WIC not installed.");
    if (OutputPixels == nullptr) {
        throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_INSUFFICIENTBUFFER));
    }
    // The child decodes into a shared copy of the output, which replaces the output once it
    // succeeded (the bytes between the rows stay as they were).
    TSharedMemory shared(OutputByteCount);
    if (shared.Data() == nullptr) throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(E_OUTOFMEMORY));
    std::memcpy(shared.Data(), OutputPixels, OutputByteCount);
    RunIsolated("HdPhoto Decompress failed: ",
                [&] { DecodePixels(Buffer, ByteCount, RowStep, OutputByteCount, shared.Data()); });
    std::memcpy(OutputPixels, shared.Data(), OutputByteCount);
}

std::string HdErrorText(uint32_t Status)
{
    static const struct {
        uint32_t code;
        const char* text;
    } texts[] = {
        {0x80004001, "not implemented"},
        {0x80004004, "aborted"},
        {0x80004005, "generic error"},
        {0x80070005, "access denied"},
        {0x8007000E, "out of memory"},
        {0x80070057, "invalid parameter"},
        {0x80070216, "value overflow"},
        {0x88982F04, "wrong state"},
        {0x88982F05, "value out of range"},
        {0x88982F07, "unknown image format"},
        {0x88982F0B, "unsupported version"},
        {0x88982F0C, "not initialized"},
        {0x88982F0D, "already locked"},
        {0x88982F40, "property not found"},
        {0x88982F41, "property not supported"},
        {0x88982F42, "property size"},
        {0x88982F43, "code present"},
        {0x88982F44, "codec no thumbnail"},
        {0x88982F45, "palette unavailable"},
        {0x88982F46, "codec too many scanlines"},
        {0x88982F48, "internal error"},
        {0x88982F49, "source rect does not match dimensions"},
        {0x88982F50, "component not found"},
        {0x88982F51, "image size out of range"},
        {0x88982F52, "too much metadata"},
        {0x88982F60, "bad image"},
        {0x88982F61, "bad header"},
        {0x88982F62, "frame missing"},
        {0x88982F63, "bad meta data header"},
        {0x88982F70, "bad streamdata"},
        {0x88982F71, "stream write"},
        {0x88982F72, "stream read"},
        {0x88982F73, "stream not available"},
        {0x88982F80, "unsupported pixel format"},
        {0x88982F81, "unsupported operation"},
        {0x88982F8A, "invalid registration"},
        {0x88982F8B, "component initialize failure"},
        {0x88982F8C, "insufficient buffer"},
        {0x88982F8D, "duplicate metadata present"},
        {0x88982F8E, "property unexpected type"},
        {0x88982F8F, "unexpected size"},
        {0x88982F90, "invalid query request"},
        {0x88982F91, "unexpected metadata"},
        {0x88982F92, "request only validate metadata root"},
        {0x88982F93, "invalid query character"},
    };
    for (const auto& t : texts) {
        if (t.code == Status) return t.text;
    }
    return Format("unknown error: %.8x", Status);
}

}  // namespace orbenta
