// The JPEG 2000 entries of the library, over OpenJPEG (loaded by the first of them). The encoder writes JP2 files (with the
// capture resolution when the caller gives one); the decoder reads JP2 files and J2K
// codestreams, converts sYCC, e-sYCC and CMYK to RGB and brings subsampled components to the
// full image size (each pixel takes the component sample whose cell covers it).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imglib/src/OpenJp2Library.h"
#include "platform/imglib/src/CodecSupport.h"
#include "platform/rtl/Format.h"

namespace orbenta {

using namespace imglib;

namespace {

// ---- streams over memory -----------------------------------------------------------------------

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// OpenJPEG repeats reads that return 0: the end is (OPJ_SIZE_T)-1.
OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* r = static_cast<MemoryReader*>(user);
    if (r->pos >= r->size) return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min(count, r->size - r->pos);
    std::memcpy(buffer, r->data + r->pos, n);
    r->pos += n;
    return n;
}

OPJ_OFF_T SkipReadFn(OPJ_OFF_T count, void* user)
{
    auto* r = static_cast<MemoryReader*>(user);
    if (count < 0) {
        if (static_cast<size_t>(-count) > r->pos) return -1;
        r->pos -= static_cast<size_t>(-count);
    } else {
        r->pos = std::min(r->size, r->pos + static_cast<size_t>(count));
    }
    return count;
}

OPJ_BOOL SeekReadFn(OPJ_OFF_T position, void* user)
{
    auto* r = static_cast<MemoryReader*>(user);
    if (position < 0 || static_cast<uint64_t>(position) > r->size) return OPJ_FALSE;
    r->pos = static_cast<size_t>(position);
    return OPJ_TRUE;
}

struct MemoryWriter {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* w = static_cast<MemoryWriter*>(user);
    try {
        if (w->pos + count > w->bytes.size()) w->bytes.resize(w->pos + count);
    } catch (...) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    std::memcpy(w->bytes.data() + w->pos, buffer, count);
    w->pos += count;
    return count;
}

OPJ_OFF_T SkipWriteFn(OPJ_OFF_T count, void* user)
{
    auto* w = static_cast<MemoryWriter*>(user);
    if (count < 0 && static_cast<size_t>(-count) > w->pos) return -1;
    w->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(w->pos) + count);
    return count;
}

OPJ_BOOL SeekWriteFn(OPJ_OFF_T position, void* user)
{
    auto* w = static_cast<MemoryWriter*>(user);
    if (position < 0) return OPJ_FALSE;
    w->pos = static_cast<size_t>(position);
    return OPJ_TRUE;
}

struct StreamFree {
    void operator()(opj_stream_t* s) const { OpenJp2Library().opj_stream_destroy(s); }
};
struct CodecFree {
    void operator()(opj_codec_t* c) const { OpenJp2Library().opj_destroy_codec(c); }
};
struct ImageFree {
    void operator()(opj_image_t* i) const { OpenJp2Library().opj_image_destroy(i); }
};
using StreamPtr = std::unique_ptr<opj_stream_t, StreamFree>;
using CodecPtr = std::unique_ptr<opj_codec_t, CodecFree>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageFree>;

constexpr OPJ_SIZE_T StreamBuffer = 1 << 20;

StreamPtr InputStream(MemoryReader& reader)
{
    const TOpenJp2Entries& opj = OpenJp2Library();
    StreamPtr s(opj.opj_stream_create(StreamBuffer, OPJ_TRUE));
    if (!s) Fail(kCodecTooLarge, "cannot create the JPEG 2000 stream");
    opj.opj_stream_set_user_data(s.get(), &reader, nullptr);
    opj.opj_stream_set_user_data_length(s.get(), reader.size);
    opj.opj_stream_set_read_function(s.get(), &ReadFn);
    opj.opj_stream_set_skip_function(s.get(), &SkipReadFn);
    opj.opj_stream_set_seek_function(s.get(), &SeekReadFn);
    return s;
}

// The codec's error messages, one per line, for the failure's text.
void CollectError(const char* message, void* user)
{
    auto* text = static_cast<std::string*>(user);
    std::string m = message != nullptr ? message : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    if (!text->empty()) *text += "; ";
    *text += m;
}

void Quiet(const char*, void*) {}

void InstallHandlers(opj_codec_t* codec, std::string& errors)
{
    const TOpenJp2Entries& opj = OpenJp2Library();
    opj.opj_set_info_handler(codec, &Quiet, nullptr);
    opj.opj_set_warning_handler(codec, &Quiet, nullptr);
    opj.opj_set_error_handler(codec, &CollectError, &errors);
}

[[noreturn]] void CodecFailed(int status, const char* step, const std::string& errors)
{
    Fail(status, errors.empty() ? std::string(step) : Format("%s (%s)", step, errors));
}

// ---- JP2 boxes ---------------------------------------------------------------------------------

struct Box {
    uint32_t type = 0;
    size_t start = 0;    // of the header
    size_t content = 0;  // of the content
    size_t end = 0;
};

constexpr uint32_t Fourcc(const char (&s)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
}

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The box at pos within [pos, limit); false when its header or length does not fit.
bool ReadBox(const uint8_t* d, size_t pos, size_t limit, Box& box)
{
    if (limit < pos || limit - pos < 8) return false;
    uint64_t length = Be32(d + pos);
    box.type = Be32(d + pos + 4);
    box.start = pos;
    size_t header = 8;
    if (length == 1) {
        if (limit - pos < 16) return false;
        length = uint64_t{Be32(d + pos + 8)} << 32 | Be32(d + pos + 12);
        header = 16;
    } else if (length == 0) {
        length = limit - pos;
    }
    if (length < header || length > limit - pos) return false;
    box.content = pos + header;
    box.end = pos + static_cast<size_t>(length);
    return true;
}

bool FindBox(const uint8_t* d, size_t from, size_t limit, uint32_t type, Box& found)
{
    Box box;
    for (size_t pos = from; ReadBox(d, pos, limit, box); pos = box.end) {
        if (box.type == type) {
            found = box;
            return true;
        }
        if (box.end <= pos) break;
    }
    return false;
}

bool IsJp2(const uint8_t* d, size_t n)
{
    static const uint8_t signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return n >= 12 && std::memcmp(d, signature, 12) == 0;
}

// Pixels per metre of the capture resolution (else the default display resolution); 0 without.
void ReadResolution(const uint8_t* d, size_t n, double& ppmX, double& ppmY)
{
    ppmX = ppmY = 0;
    if (!IsJp2(d, n)) return;
    Box header, res, rbox;
    if (!FindBox(d, 0, n, Fourcc("jp2h"), header)) return;
    if (!FindBox(d, header.content, header.end, Fourcc("res "), res)) return;
    if (!FindBox(d, res.content, res.end, Fourcc("resc"), rbox) &&
        !FindBox(d, res.content, res.end, Fourcc("resd"), rbox)) {
        return;
    }
    if (rbox.end - rbox.content < 10) return;
    const uint8_t* p = d + rbox.content;
    const double vn = p[0] << 8 | p[1], vd = p[2] << 8 | p[3], hn = p[4] << 8 | p[5], hd = p[6] << 8 | p[7];
    const auto ve = static_cast<int8_t>(p[8]), he = static_cast<int8_t>(p[9]);
    if (vd == 0 || hd == 0) return;
    ppmY = vn / vd * std::pow(10.0, ve);
    ppmX = hn / hd * std::pow(10.0, he);
}

// Numerator and exponent of a resolution: N x 10^E with N in 16 bits.
void ResolutionParts(int ppm, uint16_t& numerator, int8_t& exponent)
{
    double v = ppm;
    exponent = 0;
    while (std::lround(v) > 65535) {
        v /= 10;
        ++exponent;
    }
    numerator = static_cast<uint16_t>(std::max<long>(1, std::lround(v)));
}

// Appends a resolution box (capture resolution) to the JP2 header box.
void AddResolution(std::vector<uint8_t>& file, int ppmX, int ppmY)
{
    Box header;
    if (!IsJp2(file.data(), file.size()) || !FindBox(file.data(), 0, file.size(), Fourcc("jp2h"), header) ||
        header.content - header.start != 8) {
        Fail(kCodecError, "JP2 header box not found");
    }
    uint16_t vn, hn;
    int8_t ve, he;
    ResolutionParts(ppmY, vn, ve);
    ResolutionParts(ppmX, hn, he);
    const uint8_t box[26] = {0, 0, 0, 26, 'r', 'e', 's', ' ', 0, 0, 0, 18, 'r', 'e', 's', 'c',
                             static_cast<uint8_t>(vn >> 8), static_cast<uint8_t>(vn), 0, 1,
                             static_cast<uint8_t>(hn >> 8), static_cast<uint8_t>(hn), 0, 1,
                             static_cast<uint8_t>(ve), static_cast<uint8_t>(he)};
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(header.end), box, box + sizeof(box));
    const uint32_t length = static_cast<uint32_t>(header.end - header.start + sizeof(box));
    for (int i = 0; i < 4; ++i) file[header.start + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

// ---- decoding ----------------------------------------------------------------------------------

struct Decoder {
    std::string errors;
    CodecPtr codec;
    ImagePtr image;
};

// Reads the header (and with full, the whole image) of a JP2 file or J2K codestream.
void Open(Decoder& dec, MemoryReader& reader, bool full)
{
    const TOpenJp2Entries& opj = OpenJp2Library();
    const bool jp2 = IsJp2(reader.data, reader.size);
    dec.codec.reset(opj.opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!dec.codec) Fail(kCodecError, "cannot create the JPEG 2000 decoder");
    InstallHandlers(dec.codec.get(), dec.errors);
    opj_dparameters_t parameters;
    opj.opj_set_default_decoder_parameters(&parameters);
    if (!opj.opj_setup_decoder(dec.codec.get(), &parameters)) {
        CodecFailed(kCodecError, "failed to setup the decoder", dec.errors);
    }
    // Threads are set between the set-up and the header, or not at all. As many as the processors
    // the thread may run on (opj_get_num_cpus counts the machine's, ignoring the affinity mask),
    // within the caller's limit.
    if (full) opj.opj_codec_set_threads(dec.codec.get(), ImgLibCodecThreadCount());
    StreamPtr stream = InputStream(reader);
    opj_image_t* image = nullptr;
    const bool header = opj.opj_read_header(stream.get(), dec.codec.get(), &image);
    dec.image.reset(image);
    if (!header || image == nullptr || image->numcomps == 0) {
        CodecFailed(kCodecCorruptData, "failed to read the header", dec.errors);
    }
    if (image->x1 <= image->x0 || image->y1 <= image->y0) Fail(kCodecCorruptData, "empty image area");
    // A codestream may claim up to 2^32 - 1 pixels a side; sizes here are 32-bit signed.
    if (image->x1 - image->x0 > INT32_MAX || image->y1 - image->y0 > INT32_MAX) {
        Fail(kCodecTooLarge, Format("image of %d x %d pixels", image->x1 - image->x0, image->y1 - image->y0));
    }
    if (!full) return;
    PixelBytes(image->x1 - image->x0, image->y1 - image->y0, 4 * static_cast<int64_t>(image->numcomps),
               "JPEG 2000 decoder");
    if (!opj.opj_decode(dec.codec.get(), stream.get(), image) ||
        !opj.opj_end_decompress(dec.codec.get(), stream.get())) {
        CodecFailed(kCodecCorruptData, "failed to decode image", dec.errors);
    }
}

// What the decoder delivers for an image.
struct Layout {
    int channels;
    int precision;
    int colour;
    bool cmyk;
    bool sycc;
};

Layout LayoutOf(const opj_image_t* image)
{
    const opj_image_comp_t* c = image->comps;
    Layout l{};
    l.cmyk = image->color_space == OPJ_CLRSPC_CMYK && image->numcomps >= 4;
    l.sycc = image->numcomps >= 3 &&
             (image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC ||
              (image->numcomps == 3 && c[0].dx == c[0].dy && c[1].dx != 1));
    if (image->numcomps <= 2) {
        l.channels = 1;
        l.colour = 1;
    } else if (image->numcomps == 3 || l.cmyk) {
        l.channels = 3;
        l.colour = 3;
    } else {
        l.channels = 4;
        l.colour = 7;
    }
    l.precision = l.cmyk ? 8 : static_cast<int>(c[0].prec);
    return l;
}

// Sample of a component at image pixel (x, y): the sample whose cell covers the pixel,
// unsigned.
struct ComponentView {
    const int* data;
    std::vector<int> columns;  // index of the sample for each image column
    int w, h, dy;
    int y0, imageY0;
    int offset;  // added to signed samples
    int maxValue;

    ComponentView(const opj_image_t* image, const opj_image_comp_t& c, int width)
        : data(c.data), w(static_cast<int>(c.w)), h(static_cast<int>(c.h)), dy(static_cast<int>(c.dy)),
          y0(static_cast<int>(c.y0)), imageY0(static_cast<int>(image->y0)),
          offset(c.sgnd ? 1 << (c.prec - 1) : 0), maxValue((1 << c.prec) - 1)
    {
        columns.resize(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
            const int64_t absolute = static_cast<int64_t>(image->x0) + x;
            columns[static_cast<size_t>(x)] =
                static_cast<int>(std::clamp<int64_t>(absolute / c.dx - c.x0, 0, static_cast<int64_t>(w) - 1));
        }
    }
    const int* Row(int y) const
    {
        const int64_t row = std::clamp<int64_t>((static_cast<int64_t>(imageY0) + y) / dy - y0, 0, h - 1);
        return data + row * w;
    }
};

template <class P>
void WritePixels(const opj_image_t* image, const Layout& l, void* dst, int dstStep, int width, int height, int channels,
                 int outMax)
{
    const int used = std::min<int>(static_cast<int>(image->numcomps), l.cmyk ? 4 : std::max(l.channels, 1));
    std::vector<ComponentView> views;
    views.reserve(static_cast<size_t>(used));
    for (int k = 0; k < used; ++k) views.emplace_back(image, image->comps[k], width);
    const int prec = static_cast<int>(image->comps[0].prec);
    const int half = 1 << (prec - 1);
    const int upb = (1 << prec) - 1;
    const bool esycc = image->color_space == OPJ_CLRSPC_EYCC;
    float cmykScale[4] = {};
    for (int k = 0; l.cmyk && k < 4; ++k) cmykScale[k] = 1.0F / static_cast<float>((1 << image->comps[k].prec) - 1);

    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<P*>(static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstStep);
        const int* rows[4] = {};
        for (int k = 0; k < used; ++k) rows[k] = views[static_cast<size_t>(k)].Row(y);
        for (int x = 0; x < width; ++x) {
            int v[4] = {0, 0, 0, outMax};
            for (int k = 0; k < used; ++k) {
                const ComponentView& view = views[static_cast<size_t>(k)];
                v[k] = std::clamp(rows[k][view.columns[static_cast<size_t>(x)]] + view.offset, 0, view.maxValue);
            }
            if (l.cmyk) {
                const float C = 1.0F - static_cast<float>(v[0]) * cmykScale[0];
                const float M = 1.0F - static_cast<float>(v[1]) * cmykScale[1];
                const float Y = 1.0F - static_cast<float>(v[2]) * cmykScale[2];
                const float K = 1.0F - static_cast<float>(v[3]) * cmykScale[3];
                v[0] = static_cast<int>(255.0F * C * K);
                v[1] = static_cast<int>(255.0F * M * K);
                v[2] = static_cast<int>(255.0F * Y * K);
                v[3] = outMax;
            } else if (l.sycc && esycc) {
                const auto fy = static_cast<float>(v[0]);
                const auto cb = static_cast<float>(v[1] - (image->comps[1].sgnd ? 0 : half));
                const auto cr = static_cast<float>(v[2] - (image->comps[2].sgnd ? 0 : half));
                v[0] = std::clamp(static_cast<int>(fy - 0.0000368F * cb + 1.40199F * cr + 0.5F), 0, upb);
                v[1] = std::clamp(static_cast<int>(1.0003F * fy - 0.344125F * cb - 0.7141128F * cr + 0.5F), 0, upb);
                v[2] = std::clamp(static_cast<int>(0.999823F * fy + 1.77204F * cb - 0.000008F * cr + 0.5F), 0, upb);
            } else if (l.sycc) {
                const int cb = v[1] - half, cr = v[2] - half;
                const int yy = v[0];
                v[0] = std::clamp(yy + static_cast<int>(1.402 * static_cast<float>(cr)), 0, upb);
                v[1] = std::clamp(yy - static_cast<int>(0.344 * static_cast<float>(cb) + 0.714 * static_cast<float>(cr)), 0, upb);
                v[2] = std::clamp(yy + static_cast<int>(1.772 * static_cast<float>(cb)), 0, upb);
            }
            P* o = out + static_cast<size_t>(x) * channels;
            if (channels == 1) {
                o[0] = static_cast<P>(l.channels == 1 ? v[0] : (v[0] * 299 + v[1] * 587 + v[2] * 114 + 500) / 1000);
            } else {
                const bool gray = l.channels == 1;
                o[0] = static_cast<P>(gray ? v[0] : v[2]);
                o[1] = static_cast<P>(gray ? v[0] : v[1]);
                o[2] = static_cast<P>(v[0]);
                if (channels == 4) o[3] = static_cast<P>(l.channels == 4 ? v[3] : outMax);
            }
        }
    }
}

template <class T>
void Put(T* out, T value)
{
    if (out != nullptr) *out = value;
}

}  // namespace

OB_IMGLIB_API int Jpeg2kCompress(const void* src, int srcStep, IppiSize size, int channels, int precision,
                                 int /*colour*/, int quality, int ppmX, int ppmY, HGLOBAL* block, int* byteCount)
{
    return Guarded("Jpeg2kCompress", [&] {
        if (block == nullptr || byteCount == nullptr) Fail(kCodecBadArgument, "no place for the result");
        if (channels != 1 && channels != 3 && channels != 4) Fail(kCodecUnsupported, Format("%d channels", channels));
        if (precision < 1 || precision > 16 || (channels > 1 && precision > 8)) {
            Fail(kCodecUnsupported, Format("%d channels of %d bits", channels, precision));
        }
        CheckRaster(src, srcStep, size, channels, SampleBytes(precision), "JPEG 2000 encoder");

        opj_image_cmptparm_t params[4];
        std::memset(params, 0, sizeof(params));
        for (int k = 0; k < channels; ++k) {
            params[k].dx = params[k].dy = 1;
            params[k].w = static_cast<OPJ_UINT32>(size.width);
            params[k].h = static_cast<OPJ_UINT32>(size.height);
            params[k].prec = static_cast<OPJ_UINT32>(precision);
        }
        const TOpenJp2Entries& opj = OpenJp2Library();
        ImagePtr image(opj.opj_image_create(static_cast<OPJ_UINT32>(channels), params,
                                            channels == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
        if (!image) Fail(kCodecTooLarge, "cannot create the JPEG 2000 image");
        image->x1 = static_cast<OPJ_UINT32>(size.width);
        image->y1 = static_cast<OPJ_UINT32>(size.height);
        if (channels == 4) image->comps[3].alpha = 1;
        const int maxValue = (1 << precision) - 1;
        for (int y = 0; y < size.height; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(src) + static_cast<size_t>(y) * srcStep;
            const size_t base = static_cast<size_t>(y) * size.width;
            if (precision > 8) {
                const auto* in = reinterpret_cast<const uint16_t*>(row);
                for (int x = 0; x < size.width; ++x) image->comps[0].data[base + x] = std::min<int>(in[x], maxValue);
            } else if (channels == 1) {
                for (int x = 0; x < size.width; ++x) image->comps[0].data[base + x] = std::min<int>(row[x], maxValue);
            } else {
                static constexpr int order[4] = {2, 1, 0, 3};  // BGR(A) to RGB(A)
                for (int x = 0; x < size.width; ++x) {
                    for (int k = 0; k < channels; ++k) {
                        image->comps[k].data[base + x] = std::min<int>(row[x * channels + order[k]], maxValue);
                    }
                }
            }
        }

        opj_cparameters_t p;
        opj.opj_set_default_encoder_parameters(&p);
        p.numresolution = 6;
        while (p.numresolution > 1 && (1 << (p.numresolution - 1)) > std::min(size.width, size.height)) --p.numresolution;
        p.tcp_numlayers = 1;
        p.cp_disto_alloc = 1;
        if (quality >= 100) {
            p.tcp_rates[0] = 0;  // lossless
            p.irreversible = 0;
        } else {
            p.tcp_rates[0] = static_cast<float>(std::max(1, 100 - quality));
            p.irreversible = 1;
        }
        p.tcp_mct = channels >= 3 ? 1 : 0;

        std::string errors;
        CodecPtr codec(opj.opj_create_compress(OPJ_CODEC_JP2));
        if (!codec) Fail(kCodecError, "cannot create the JPEG 2000 encoder");
        InstallHandlers(codec.get(), errors);
        if (!opj.opj_setup_encoder(codec.get(), &p, image.get())) {
            CodecFailed(kCodecError, "failed to setup the encoder", errors);
        }
        opj.opj_codec_set_threads(codec.get(), ImgLibCodecThreadCount());
        MemoryWriter writer;
        StreamPtr stream(opj.opj_stream_create(StreamBuffer, OPJ_FALSE));
        if (!stream) Fail(kCodecTooLarge, "cannot create the JPEG 2000 stream");
        opj.opj_stream_set_user_data(stream.get(), &writer, nullptr);
        opj.opj_stream_set_write_function(stream.get(), &WriteFn);
        opj.opj_stream_set_skip_function(stream.get(), &SkipWriteFn);
        opj.opj_stream_set_seek_function(stream.get(), &SeekWriteFn);
        if (!opj.opj_start_compress(codec.get(), image.get(), stream.get()) ||
            !opj.opj_encode(codec.get(), stream.get()) || !opj.opj_end_compress(codec.get(), stream.get())) {
            CodecFailed(kCodecError, "failed to encode image", errors);
        }
        stream.reset();
        if (ppmX > 0 && ppmY > 0) AddResolution(writer.bytes, ppmX, ppmY);
        return OutputBlock(writer.bytes, block, byteCount);
    });
}

OB_IMGLIB_API int Jpeg2kDecompressProps(const void* data, int byteCount, IppiSize* size, int* channels, int* precision,
                                        int* colour, double* pixelSizeX, double* pixelSizeY)
{
    return Guarded("Jpeg2kDecompressProps", [&] {
        if (data == nullptr || byteCount <= 0) Fail(kCodecBadArgument, "no data");
        MemoryReader reader{static_cast<const uint8_t*>(data), static_cast<size_t>(byteCount), 0};
        Decoder dec;
        Open(dec, reader, false);
        const Layout l = LayoutOf(dec.image.get());
        Put(size, IppiSize{static_cast<int>(dec.image->x1 - dec.image->x0), static_cast<int>(dec.image->y1 - dec.image->y0)});
        Put(channels, l.channels);
        Put(precision, l.precision);
        Put(colour, l.colour);
        double ppmX = 0, ppmY = 0;
        ReadResolution(reader.data, reader.size, ppmX, ppmY);
        Put(pixelSizeX, ppmX > 0 ? 1e6 / ppmX : 0.0);
        Put(pixelSizeY, ppmY > 0 ? 1e6 / ppmY : 0.0);
        return 0;
    });
}

OB_IMGLIB_API int Jpeg2kDecompress(const void* data, int byteCount, void* dst, int dstStep, IppiSize size, int channels,
                                   int precision, int colour)
{
    return Guarded("Jpeg2kDecompress", [&] {
        if (data == nullptr || byteCount <= 0) Fail(kCodecBadArgument, "no data");
        const int wanted = colour == 1 ? 1 : (colour == 3 ? 3 : (colour == 7 ? 4 : 0));
        if (wanted == 0) Fail(kCodecUnsupported, Format("colour code %d", colour));
        if (channels != wanted) {
            Fail(kCodecBadArgument, Format("colour code %d needs %d channels, not %d", colour, wanted, channels));
        }
        MemoryReader reader{static_cast<const uint8_t*>(data), static_cast<size_t>(byteCount), 0};
        Decoder dec;
        Open(dec, reader, false);
        const opj_image_t* header = dec.image.get();
        const int width = static_cast<int>(header->x1 - header->x0);
        const int height = static_cast<int>(header->y1 - header->y0);
        if (width != size.width || height != size.height) {
            Fail(kCodecSizeMismatch, Format("the destination is %d x %d pixels, the image %d x %d", size.width,
                                            size.height, width, height));
        }
        const Layout l = LayoutOf(header);
        if ((l.precision > 8) != (precision > 8)) {
            Fail(kCodecUnsupported, Format("the image has %d bits per sample, the destination %d", l.precision, precision));
        }
        for (OPJ_UINT32 k = 0; k < header->numcomps; ++k) {
            if (header->comps[k].prec < 1 || header->comps[k].prec > 16 || header->comps[k].dx == 0 ||
                header->comps[k].dy == 0) {
                Fail(kCodecUnsupported, Format("component %d has %d bits", k, header->comps[k].prec));
            }
        }
        CheckRaster(dst, dstStep, size, channels, SampleBytes(precision), "JPEG 2000 decoder");
        // Decode for real now that the destination is known to fit.
        reader.pos = 0;
        Decoder full;
        Open(full, reader, true);
        const opj_image_t* image = full.image.get();
        for (OPJ_UINT32 k = 0; k < image->numcomps; ++k) {
            if (image->comps[k].data == nullptr || image->comps[k].w == 0 || image->comps[k].h == 0) {
                Fail(kCodecCorruptData, Format("component %d was not decoded", k));
            }
        }
        if (precision > 8) {
            WritePixels<uint16_t>(image, l, dst, dstStep, width, height, channels, (1 << l.precision) - 1);
        } else {
            WritePixels<uint8_t>(image, l, dst, dstStep, width, height, channels, 255);
        }
        return 0;
    });
}

}  // namespace orbenta
