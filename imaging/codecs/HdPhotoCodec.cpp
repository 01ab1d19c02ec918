#include "imaging/codecs/HdPhotoCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/DynamicLibrary.h"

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

namespace hdphoto {

namespace {

constexpr uint32_t E_NOTIMPL = 0x80004001;
constexpr uint32_t WINCODEC_ERR_WRONGSTATE = 0x88982F04;
constexpr uint32_t WINCODEC_ERR_UNSUPPORTEDVERSION = 0x88982F0B;
constexpr uint32_t WINCODEC_ERR_NOTINITIALIZED = 0x88982F0C;

// The software name our encoder writes into every file. Its files hold their samples exactly as
// given; files of other writers may hold 16-bit samples right-aligned (see HdGetImageProps).
constexpr char kOwnSoftware[] = "Orbenta";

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

// libjxr is loaded where HD Photo is first coded: linked, it and its codec library would be
// mapped and bound at every start of the program. Its identifiers are data of the library, bound
// as pointers to them.
#define OB_JXR_ENTRIES(X)                                \
    X(CreateCodecFactory, PKCreateCodecFactory)          \
    X(ImageWmpEncode, IID_PKImageWmpEncode)              \
    X(ImageWmpDecode, IID_PKImageWmpDecode)              \
    X(PixelFormat8bppGray, GUID_PKPixelFormat8bppGray)   \
    X(PixelFormat16bppGray, GUID_PKPixelFormat16bppGray) \
    X(PixelFormat24bppBGR, GUID_PKPixelFormat24bppBGR)
OB_SYSTEM_LIBRARY(TJxrEntries, Jxr, OB_LIBJXRGLUE_PATH, OB_JXR_ENTRIES)

PKCodecFactory*& Factory()
{
    static PKCodecFactory* factory = nullptr;
    return factory;
}

// ---- streams over memory -----------------------------------------------------------------------

// A codec stream over a byte vector (growing when written) or over caller memory (read only).
struct MemoryStream {
    WMPStream ws;
    std::vector<uint8_t>* out = nullptr;
    const uint8_t* in = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Reads that found nothing left: the decoder's read-ahead makes one at most. Many mean the
    // coded data of the image the header declares is not in the file, and the decoder would
    // go on making up its pixels from what it read last.
    int readsPastEnd = 0;
};

constexpr int kMaxReadsPastEnd = 8;

MemoryStream* Self(WMPStream* me) { return static_cast<MemoryStream*>(me->state.pvObj); }

// The streams belong to the functions below; the codec's close only lets go of them.
ERR CloseStream(WMPStream** pme)
{
    if (pme != nullptr) *pme = nullptr;
    return WMP_errSuccess;
}

Bool EndOfStream(WMPStream* me) { return Self(me)->pos >= Self(me)->size ? TRUE : FALSE; }

// The decoder reads ahead in whole packets, past the end of the data: a read gives what is left
// (the rest of the buffer stays as it was), as the codec's own memory streams do, until the
// decoder keeps asking for data that is not there.
ERR ReadStream(WMPStream* me, void* pv, size_t cb)
{
    MemoryStream* s = Self(me);
    const size_t available = s->size - std::min(s->pos, s->size);
    const size_t n = std::min(cb, available);
    if (n == 0 && cb > 0 && ++s->readsPastEnd > kMaxReadsPastEnd) return WMP_errFileIO;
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
    case HdPixelFormatGray8: return Jxr().PixelFormat8bppGray;
    case HdPixelFormatGray16: return Jxr().PixelFormat16bppGray;
    case HdPixelFormatBgr24: return Jxr().PixelFormat24bppBGR;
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

// The codec's quantizer for a quality: index 1 is exact; lower qualities quantize coarser.
U8 QuantizerIndex(double quality)
{
    if (quality >= 1.0) return 1;
    const double q = std::clamp(quality, 0.0, 1.0);
    return static_cast<U8>(std::clamp(2 + static_cast<int>(std::lround((1.0 - q) * 127)), 2, 255));
}

// ---- reading -----------------------------------------------------------------------------------

// The decoder over a buffer, with the texts of one operation.
struct OpenedDecoder {
    MemoryStream stream;
    std::unique_ptr<PKImageDecode, DecoderRelease> decoder;
};

void OpenDecoder(OpenedDecoder& d, const void* Buffer, size_t ByteCount, const char* prefix, const char* failedPrefix)
{
    if (Factory() == nullptr) throw EHdPhotoError(Format("%s: WIC not installed.", prefix));
    PKImageDecode* decoder = nullptr;
    if (Factory()->CreateCodec(Jxr().ImageWmpDecode, reinterpret_cast<void**>(&decoder)) < 0 || decoder == nullptr) {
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

bool WrittenByOwnEncoder(PKImageDecode* decoder)
{
    const DPKPROPVARIANT& software = decoder->WMP.sDescMetadata.pvarSoftware;
    return software.vt == DPKVT_LPSTR && software.VT.pszVal != nullptr &&
           std::strcmp(software.VT.pszVal, kOwnSoftware) == 0;
}

}  // namespace

int32_t BytesPerPixel(int32_t PixelFormat)
{
    switch (PixelFormat) {
    case HdPixelFormatGray8: return 1;
    case HdPixelFormatGray16: return 2;
    case HdPixelFormatBgr24: return 3;
    default: return 0;
    }
}

bool RowsFit(int32_t Width, int32_t Height, int32_t RowStep, int32_t PixelFormat, size_t Bytes)
{
    if (Width <= 0 || Height <= 0 || RowStep <= 0 || BytesPerPixel(PixelFormat) == 0) return false;
    const int64_t rowBytes = static_cast<int64_t>(Width) * BytesPerPixel(PixelFormat);
    if (RowStep < rowBytes) return false;
    return static_cast<uint64_t>(static_cast<int64_t>(Height - 1) * RowStep + rowBytes) <= Bytes;
}

bool CreateCodecFactory()
{
    if (Factory() == nullptr) {
        try {
            PKCodecFactory* factory = nullptr;
            if (Jxr().CreateCodecFactory(&factory, WMP_SDK_VERSION) >= 0) Factory() = factory;
        } catch (const Exception&) {
            // A library that does not load leaves no factory, which every operation reports.
        }
    }
    return Factory() != nullptr;
}

void ReleaseCodecFactory()
{
    if (Factory() != nullptr) {
        PKCodecFactory* factory = Factory();
        Factory() = nullptr;
        factory->Release(&factory);
    }
}

bool HasCodecFactory() { return Factory() != nullptr; }

std::vector<uint8_t> Encode(const void* Pixels, size_t ByteCount, int32_t Width, int32_t Height, int32_t RowStep,
                            int32_t PixelFormat, const TEncodeOptions& Options)
{
    std::vector<uint8_t> output;
    MemoryStream stream;
    InitStream(stream);
    stream.out = &output;
    if (Factory() == nullptr) throw EHdPhotoError("HdCompress: WIC not installed.");
    PKImageEncode* raw = nullptr;
    if (Factory()->CreateCodec(Jxr().ImageWmpEncode, reinterpret_cast<void**>(&raw)) < 0 || raw == nullptr) {
        throw EHdPhotoError("HdCompress: HdPhoto not installed");
    }
    // Releasing an encoder closes its stream, so it has one from the start.
    raw->pStream = &stream.ws;
    std::unique_ptr<PKImageEncode, EncoderRelease> encoder(raw);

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
    parameters.uiDefaultQPIndex = Options.Lossless ? 1 : QuantizerIndex(Options.Quality);
    parameters.uiDefaultQPIndexAlpha = 1;

    char software[sizeof(kOwnSoftware)];
    std::memcpy(software, kOwnSoftware, sizeof(software));
    DESCRIPTIVEMETADATA description;
    std::memset(&description, 0, sizeof(description));
    description.pvarSoftware.vt = DPKVT_LPSTR;
    description.pvarSoftware.VT.pszVal = software;

    uint32_t status = 0;
    ERR err = encoder->Initialize(encoder.get(), &stream.ws, &parameters, sizeof(parameters));
    if (err >= 0) err = encoder->SetDescriptiveMetadata(encoder.get(), &description);
    if (err >= 0 && Options.ResolutionX != 0 && Options.ResolutionY != 0) {
        err = encoder->SetResolution(encoder.get(), Options.ResolutionX, Options.ResolutionY);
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
    return output;
}

TFileInfo ReadFileInfo(const void* Buffer, size_t ByteCount)
{
    OpenedDecoder d;
    OpenDecoder(d, Buffer, ByteCount, "HdGetImageProps", "HdGetImageProps failed: ");
    PKImageDecode* decoder = d.decoder.get();
    TFileInfo info;
    PKPixelFormatGUID guid;
    ERR err = decoder->GetResolution(decoder, &info.ResolutionX, &info.ResolutionY);
    if (err >= 0) err = decoder->GetSize(decoder, &info.Width, &info.Height);
    if (err >= 0) err = decoder->GetPixelFormat(decoder, &guid);
    if (err < 0) throw EHdPhotoError("HdGetImageProps failed: " + HdErrorText(StatusOf(err)));
    info.PixelFormat = FormatCode(guid);
    if (info.PixelFormat < 0) throw EHdPhotoError("HdGetImageProps: HDP image has unknown format");
    info.OwnEncoder = WrittenByOwnEncoder(decoder);
    return info;
}

TFileInfo DecodeRows(const void* Buffer, size_t ByteCount, int32_t RowStep, size_t OutputByteCount,
                     std::vector<uint8_t>& Rows)
{
    OpenedDecoder d;
    OpenDecoder(d, Buffer, ByteCount, "HdPhoto Decompress", "HdPhoto Decompress failed: ");
    PKImageDecode* decoder = d.decoder.get();
    TFileInfo info;
    PKPixelFormatGUID guid;
    ERR err = decoder->GetSize(decoder, &info.Width, &info.Height);
    if (err >= 0) err = decoder->GetPixelFormat(decoder, &guid);
    if (err < 0) throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(StatusOf(err)));
    info.PixelFormat = FormatCode(guid);
    if (info.PixelFormat < 0) {
        throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT));
    }
    info.OwnEncoder = WrittenByOwnEncoder(decoder);
    // The codec decodes whatever a cut file holds without complaint: the image data that the
    // container declares must be there.
    const WmpDEMisc& misc = decoder->WMP.wmiDEMisc;
    if (static_cast<uint64_t>(misc.uImageOffset) + misc.uImageByteCount > ByteCount ||
        (misc.uAlphaByteCount != 0 && static_cast<uint64_t>(misc.uAlphaOffset) + misc.uAlphaByteCount > ByteCount)) {
        throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_STREAMREAD));
    }
    const int64_t bytes = CheckedPixelBufferSize(info.Width, info.Height, BytesPerPixel(info.PixelFormat), "HD Photo decoder");
    if (!RowsFit(info.Width, info.Height, RowStep, info.PixelFormat, OutputByteCount)) {
        throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_INSUFFICIENTBUFFER));
    }
    // In bands of whole macroblock rows, about 16 MiB each (the codec's set-up per call costs
    // time), so that a file whose coded data is missing stops at the first band that finds it
    // missing, and the rows are only touched as they are decoded.
    const auto rowBytes = static_cast<size_t>(info.Width) * static_cast<size_t>(BytesPerPixel(info.PixelFormat));
    constexpr size_t bandBytes = size_t{16} << 20;
    const auto bandRows = static_cast<int32_t>(std::max<size_t>(16, bandBytes / rowBytes / 16 * 16));
    Rows.clear();
    Rows.reserve(static_cast<size_t>(bytes));
    for (int32_t top = 0; top < info.Height; top += bandRows) {
        const int32_t rows = std::min(bandRows, info.Height - top);
        Rows.resize(Rows.size() + rowBytes * static_cast<size_t>(rows));
        const PKRect rect{0, top, info.Width, rows};
        err = decoder->Copy(decoder, &rect, Rows.data() + rowBytes * static_cast<size_t>(top), static_cast<U32>(rowBytes));
        if (d.stream.readsPastEnd > kMaxReadsPastEnd) {
            throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(WINCODEC_ERR_STREAMREAD));
        }
        if (err < 0) throw EHdPhotoError("HdPhoto Decompress failed: " + HdErrorText(StatusOf(err)));
    }
    return info;
}

}  // namespace hdphoto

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
