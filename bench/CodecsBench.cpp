// Encoding and decoding speed of the image codec library's coding entries on a 3000 x 2000
// image, each beside the library it codes with, called directly in the same process on the same
// pixels with the same settings: TurboJPEG for 8-bit JPEG, GDCM's 12-bit and 16-bit IJG builds
// for 12-bit and lossless JPEG, libopenjp2 for JPEG 2000 (on as many threads as ours:
// ImgLibCodecThreadCount) and libpng for PNG. Counters: MP/s = megapixels per
// second; bytes = size of the coded file (equal or nearly so on both sides of a pair).
#include <benchmark/benchmark.h>

#include <openjpeg.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/IjgPeer.h"
#include "platform/imglib/ImgLibCodecs.h"

namespace orbenta {
namespace {

// A frame has 6 million pixels: 18,000,000 bytes in 8-bit colour, 12,000,000 in gray with two-byte
// samples.
constexpr int Width = 3000;
constexpr int Height = 2000;

// A photograph-like test image: gradients, a few shapes and noise.
std::vector<uint16_t> MakeSamples(int channels, int maxValue)
{
    // The fixed seed gives the same noise on every run, so coded sizes can be compared from run to
    // run with the same standard library.
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0, maxValue / 100.0);
    std::vector<uint16_t> s(static_cast<size_t>(Width) * Height * channels);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double dx = x - Width / 2.0, dy = y - Height / 2.0;
            // A disc of radius 600 around the centre, lighter than the gradient. Its sharp edge
            // gives the coders something other than smooth areas and noise.
            const double disc = dx * dx + dy * dy < 600.0 * 600.0 ? 0.3 : 0.0;
            for (int c = 0; c < channels; ++c) {
                // The disc's share grows with the channel, which gives it a colour. At the centre,
                // before noise, channel 0 of 3 gets 0.25 + 0.15 + 0.1 = 0.5 of maxValue and
                // channel 2 gets 0.7. A gray image has the full 0.3 in its one channel.
                double v = (0.5 * x / Width + 0.3 * y / Height + disc * (c + 1) / channels) * maxValue + noise(rng);
                // Noise can push values below 0 in the dark corner. They are clamped before the
                // cast, because converting a double outside the range of uint16_t is undefined.
                v = v < 0 ? 0 : (v > maxValue ? maxValue : v);
                s[(static_cast<size_t>(y) * Width + x) * channels + c] = static_cast<uint16_t>(v);
            }
        }
    }
    return s;
}

// An image as the coding entries take it: rows from the top with no padding, Step bytes apart.
// Samples of more than 8 bits take two bytes each in the machine's byte order, with the value in
// the low bits.
struct TImage {
    int Channels;
    int Precision;
    int Step;
    std::vector<uint8_t> Bytes;  // BGR rows for colour
};

TImage MakeImage(int channels, int precision)
{
    // 8 bits give 255, 12 bits 4095 and 16 bits 65535, the most that a uint16_t sample holds.
    const int maxValue = (1 << precision) - 1;
    const std::vector<uint16_t> s = MakeSamples(channels, maxValue);
    const int sampleBytes = precision > 8 ? 2 : 1;
    TImage image{channels, precision, Width * channels * sampleBytes, {}};
    image.Bytes.resize(static_cast<size_t>(image.Step) * Height);
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t pixel = i / channels;
        const int c = static_cast<int>(i % channels);
        // Turns the channel order round for colour: sample 3, channel 0 of pixel 1, goes to slot 3
        // + 2 = 5. Gray samples keep their place.
        const size_t slot = pixel * channels + (channels == 3 ? 2 - c : c);
        if (sampleBytes == 1) {
            image.Bytes[slot] = static_cast<uint8_t>(s[i]);
        } else {
            reinterpret_cast<uint16_t*>(image.Bytes.data())[slot] = s[i];
        }
    }
    return image;
}

// Built on the first call and kept for the process, so both sides of a pair code the same bytes.
// The two gray images below work alike.
const TImage& Colour8()
{
    static const TImage image = MakeImage(3, 8);
    return image;
}
const TImage& Gray12()
{
    static const TImage image = MakeImage(1, 12);
    return image;
}
const TImage& Gray16()
{
    static const TImage image = MakeImage(1, 16);
    return image;
}

// Copies the coded file out of the block and frees it, so the caller must not use the handle
// afterwards. The size has to come from the encoder, since a global block may be larger than what
// was asked for.
std::vector<uint8_t> Take(HGLOBAL block, int size)
{
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + size);
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

// The invariant rate multiplies the 6 megapixels of one pass by the iterations and divides by the
// time: 20 ms a pass shows as 300 MP/s.
void Rate(benchmark::State& state, size_t codedBytes)
{
    state.counters["MP/s"] = benchmark::Counter(Width * Height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(codedBytes);
}

// ---- our entries -------------------------------------------------------------------------------

using Encoder = int (*)(const TImage&, int quality, HGLOBAL*, int*);

// One entry serves all three JPEG kinds, told apart by the image's precision and the quality: the
// benchmarks use 90 for 8 and 12 bits, and 100 on 16 bits for the lossless file.
int EncodeJpeg(const TImage& image, int quality, HGLOBAL* block, int* size)
{
    return JpegCompress(image.Bytes.data(), image.Step, {Width, Height}, image.Channels, image.Precision, quality, 1, 300,
                        300, block, size);
}

int EncodeJpeg2k(const TImage& image, int quality, HGLOBAL* block, int* size)
{
    return Jpeg2kCompress(image.Bytes.data(), image.Step, {Width, Height}, image.Channels, image.Precision,
                          image.Channels == 3 ? 3 : 1, quality, 11811, 11811, block, size);
}

int EncodePng(const TImage& image, int quality, HGLOBAL* block, int* size)
{
    return PngCompress(image.Bytes.data(), image.Step, {Width, Height}, image.Channels, image.Precision,
                       image.Channels == 3 ? 3 : 1, quality, 11811, 11811, block, size);
}

// Makes the input file of the decoding benchmarks. A failure gives an empty vector, which Decode
// reports as an error instead of timing it.
std::vector<uint8_t> Coded(Encoder encode, const TImage& image, int quality)
{
    HGLOBAL block = nullptr;
    int size = 0;
    if (encode(image, quality, &block, &size) != 0) return {};
    return Take(block, size);
}

// The encoder hands over a new block on each pass, so allocating and freeing it are part of the
// measured time. After SkipWithError the function must leave the loop itself, hence the return.
void Encode(benchmark::State& state, Encoder encode, const TImage& image, int quality)
{
    size_t coded = 0;
    for (auto _ : state) {
        HGLOBAL block = nullptr;
        int size = 0;
        const int status = encode(image, quality, &block, &size);
        if (status != 0) {
            state.SkipWithError(JpegGetErrorStr(status));
            return;
        }
        coded = static_cast<size_t>(size);
        GlobalFree(block);
    }
    Rate(state, coded);
}

using Decoder = int (*)(const void*, int, void*, int, IppiSize, int, int, int);

// Times one decoder on a file coded beforehand. It checks the status only and does not compare the
// pixels with the source image.
void Decode(benchmark::State& state, Decoder decode, const std::vector<uint8_t>& file, const TImage& image)
{
    if (file.empty()) {
        state.SkipWithError("encoding failed");
        return;
    }
    // Made once and written over on each pass, so its allocation is not measured.
    std::vector<uint8_t> out(image.Bytes.size());
    const int colour = image.Channels == 3 ? 3 : 1;
    for (auto _ : state) {
        const int status = decode(file.data(), static_cast<int>(file.size()), out.data(), image.Step, {Width, Height},
                                  image.Channels, image.Precision, colour);
        if (status != 0) {
            state.SkipWithError(JpegGetErrorStr(status));
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Rate(state, file.size());
}

// ---- the libraries called directly --------------------------------------------------------------

// A peer's coding step: the coded file's size, 0 when it failed.
template <class Step>
void Peer(benchmark::State& state, Step step)
{
    // A step must give a size above 0 on success, because 0 is what marks the run as failed. The
    // last pass's size becomes the bytes counter.
    size_t coded = 0;
    for (auto _ : state) {
        coded = step();
        if (coded == 0) {
            state.SkipWithError("the library failed");
            return;
        }
    }
    Rate(state, coded);
}

// TurboJPEG: 4:4:4 sampling and the accurate DCT, as our encoder codes (TurboJPEG's default for
// compressing is the fast DCT).
struct TTurboJpeg {
    // Made once per benchmark and used for all passes, so setting up the library is outside the
    // time.
    tjhandle handle;
    explicit TTurboJpeg(bool compress) : handle(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TTurboJpeg() { tjDestroy(handle); }
};

// Into a buffer of the largest size such a file can have, made once: the library at its fastest.
size_t TurboEncode(tjhandle handle, const TImage& image, int quality, std::vector<uint8_t>& buffer)
{
    // On entry this points to our buffer, and TJFLAG_NOREALLOC keeps the library from replacing
    // it. The buffer must therefore hold tjBufSize bytes for the same dimensions and sampling as
    // in the call.
    unsigned char* file = buffer.data();
    unsigned long size = 0;
    if (tjCompress2(handle, image.Bytes.data(), Width, image.Step, Height, TJPF_BGR, &file, &size, TJSAMP_444, quality,
                    TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC) != 0) {
        return 0;
    }
    benchmark::DoNotOptimize(file);
    return size;
}

// Decoding makes no new file, so the input's size is returned as the sign of success that Peer
// expects.
size_t TurboDecode(tjhandle handle, const std::vector<uint8_t>& file, const TImage& image, std::vector<uint8_t>& out)
{
    const int status = tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), out.data(), Width,
                                     image.Step, Height, TJPF_BGR, TJFLAG_ACCURATEDCT);
    benchmark::DoNotOptimize(out.data());
    return status == 0 ? file.size() : 0;
}

// libopenjp2 over memory: the same coding parameters as our encoder (JP2, 6 resolutions, one
// layer, reversible with the colour transform), the same number of threads.
struct TOpjWriter {
    std::vector<uint8_t> bytes;
    // Where the next write goes. It can lie before the end of bytes after a seek back, or past it
    // after a skip.
    size_t pos = 0;
};

OPJ_SIZE_T OpjWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* w = static_cast<TOpjWriter*>(user);
    // Grows the file only when the write passes its end. libopenjp2 goes back to fill in lengths
    // it learns late: 8 bytes written at 40 in a file of 1000 replace bytes 40 to 47 and leave the
    // size at 1000.
    if (w->pos + count > w->bytes.size()) w->bytes.resize(w->pos + count);
    std::memcpy(w->bytes.data() + w->pos, buffer, count);
    w->pos += count;
    return count;
}

OPJ_OFF_T OpjSkipWrite(OPJ_OFF_T count, void* user)
{
    // Only the position moves; a gap left past the end is filled with zeros when the next write
    // resizes the vector.
    static_cast<TOpjWriter*>(user)->pos += static_cast<size_t>(count);
    return count;
}

OPJ_BOOL OpjSeekWrite(OPJ_OFF_T position, void* user)
{
    static_cast<TOpjWriter*>(user)->pos = static_cast<size_t>(position);
    return OPJ_TRUE;
}

struct TOpjReader {
    // Not owned: the coded file must stay alive as long as the stream that reads it.
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

OPJ_SIZE_T OpjRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* r = static_cast<TOpjReader*>(user);
    // libopenjp2 takes -1, not 0, as the end of the data. With 100 bytes left, a larger request
    // gets those 100 and the next one gets -1.
    if (r->pos >= r->bytes->size()) return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min(count, r->bytes->size() - r->pos);
    std::memcpy(buffer, r->bytes->data() + r->pos, n);
    r->pos += n;
    return n;
}

OPJ_OFF_T OpjSkipRead(OPJ_OFF_T count, void* user)
{
    auto* r = static_cast<TOpjReader*>(user);
    // The sum is made in the signed type so that a negative count moves back. A skip past the end
    // stops at the end, where the next read reports it.
    r->pos = std::min(r->bytes->size(), static_cast<size_t>(static_cast<OPJ_OFF_T>(r->pos) + count));
    return count;
}

OPJ_BOOL OpjSeekRead(OPJ_OFF_T position, void* user)
{
    // A position past the end is stored as it is; the next OpjRead then answers with the end of
    // the data.
    static_cast<TOpjReader*>(user)->pos = static_cast<size_t>(position);
    return OPJ_TRUE;
}

// Takes an 8-bit colour image only. The codec, the picture and the stream are made anew on each
// call, so their setup counts in the time, as does the copying into planes.
size_t OpenJpegEncode(const TImage& image)
{
    opj_image_cmptparm_t params[3];
    // The zeros also set the offsets to 0 and the samples to unsigned.
    std::memset(params, 0, sizeof(params));
    for (opj_image_cmptparm_t& c : params) {
        c.dx = c.dy = 1;
        c.w = Width;
        c.h = Height;
        c.prec = 8;
    }
    opj_image_t* picture = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
    // opj_image_create sizes the components but leaves the extent of the picture itself unset, and
    // the encoder needs it.
    picture->x1 = Width;
    picture->y1 = Height;
    for (size_t i = 0; i < static_cast<size_t>(Width) * Height; ++i) {
        // The library wants one plane of ints per channel, red first: k = 0 takes byte 2 of each
        // BGR pixel.
        for (int k = 0; k < 3; ++k) picture->comps[k].data[i] = image.Bytes[3 * i + 2 - k];
    }
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.numresolution = 6;
    p.tcp_numlayers = 1;
    p.cp_disto_alloc = 1;
    // With one layer, a rate of 0 sets no size limit, so together with the reversible transform
    // below nothing is lost.
    p.tcp_rates[0] = 0;
    p.irreversible = 0;
    p.tcp_mct = 1;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &p, picture);
    // Has to come before opj_start_compress to take effect for this image.
    opj_codec_set_threads(codec, ImgLibCodecThreadCount());
    TOpjWriter writer;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No free function is given, because the writer is a local variable that outlives the stream.
    opj_stream_set_user_data(stream, &writer, nullptr);
    opj_stream_set_write_function(stream, &OpjWrite);
    opj_stream_set_skip_function(stream, &OpjSkipWrite);
    opj_stream_set_seek_function(stream, &OpjSeekWrite);
    // The chain stops at the first step that fails, and the three objects are released below
    // either way.
    const bool ok = opj_start_compress(codec, picture, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(picture);
    return ok ? writer.bytes.size() : 0;
}

// Into interleaved BGR, as our decoder delivers.
size_t OpenJpegDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t p;
    opj_set_default_decoder_parameters(&p);
    opj_setup_decoder(codec, &p);
    opj_codec_set_threads(codec, ImgLibCodecThreadCount());
    TOpjReader reader{&file};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &reader, nullptr);
    // libopenjp2 cannot ask the callbacks how long the file is, so the length is told here; it
    // uses it to know how many bytes are left.
    opj_stream_set_user_data_length(stream, file.size());
    opj_stream_set_read_function(stream, &OpjRead);
    opj_stream_set_skip_function(stream, &OpjSkipRead);
    opj_stream_set_seek_function(stream, &OpjSeekRead);
    opj_image_t* picture = nullptr;
    // The component count is tested last, once the picture exists, because the loop below reads
    // planes 0 to 2.
    bool ok = opj_read_header(stream, codec, &picture) && opj_decode(codec, stream, picture) &&
              opj_end_decompress(codec, stream) && picture->numcomps == 3;
    if (ok) {
        for (size_t i = 0; i < static_cast<size_t>(Width) * Height; ++i) {
            // Back from planes to interleaved bytes, inside the measured time: red, k = 0, goes to
            // byte 2 of the pixel.
            for (int k = 0; k < 3; ++k) out[3 * i + 2 - k] = static_cast<uint8_t>(picture->comps[k].data[i]);
        }
    }
    benchmark::DoNotOptimize(out.data());
    // The picture is still null when the header could not be read; opj_image_destroy accepts that.
    opj_image_destroy(picture);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return ok ? file.size() : 0;
}

// libpng: zlib level 3, the default filters and a pHYs chunk, as our encoder writes.
void PngWrite(png_structp png, png_bytep data, png_size_t count)
{
    // The pointer is the vector given to png_set_write_fn. It grows as libpng delivers data, so
    // this growth is part of the time.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

size_t LibPngEncode(const TImage& image)
{
    // Stands before setjmp, so that a jump back on an error does not skip its destructor.
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here. The 0 returned
    // then counts as a failure in Peer.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &file, &PngWrite, nullptr);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // 11811 pixels per metre are 300 per inch, and the same figures go into EncodePng.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The file holds RGB while the rows are BGR, so libpng swaps the bytes as it writes each row.
    // The call belongs after the header and before the first row.
    png_set_bgr(png);
    for (int y = 0; y < Height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.Bytes.data() + static_cast<size_t>(y) * image.Step));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file.size();
}

size_t LibPngDecode(const std::vector<uint8_t>& file, const TImage& image, std::vector<uint8_t>& out)
{
    png_image reader;
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    std::memset(&reader, 0, sizeof(reader));
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, file.data(), file.size())) return 0;
    // Reading the header filled in the file's own format; setting it here, between the two calls,
    // asks for BGR output instead.
    reader.format = PNG_FORMAT_BGR;
    // The row stride counts components, not bytes. With 8-bit samples both are 9000, so Step fits.
    const bool ok = png_image_finish_read(&reader, nullptr, out.data(), image.Step, nullptr);
    png_image_free(&reader);
    benchmark::DoNotOptimize(out.data());
    return ok ? file.size() : 0;
}

// ---- JPEG --------------------------------------------------------------------------------------

const std::vector<uint8_t>& Jpeg8File()
{
    // Coded by our encoder and read by both decoders of the pair, so they work on the same bytes.
    // The other file functions do the same for their formats.
    static const std::vector<uint8_t> file = Coded(&EncodeJpeg, Colour8(), 90);
    return file;
}
const std::vector<uint8_t>& Jpeg12File()
{
    static const std::vector<uint8_t> file = Coded(&EncodeJpeg, Gray12(), 90);
    return file;
}
const std::vector<uint8_t>& Jpeg16LosslessFile()
{
    static const std::vector<uint8_t> file = Coded(&EncodeJpeg, Gray16(), 100);
    return file;
}

// The IJG peers code gray rows of 16-bit samples, as the test images hold them.
const uint16_t* Samples(const TImage& image) { return reinterpret_cast<const uint16_t*>(image.Bytes.data()); }

using IjgDecoder = void (*)(const std::vector<uint8_t>&, uint16_t*, int, int);

void IjgDecode(benchmark::State& state, IjgDecoder decode, const std::vector<uint8_t>& file)
{
    // Holds one gray image of two-byte samples, reused by all passes.
    std::vector<uint16_t> out(static_cast<size_t>(Width) * Height);
    Peer(state, [&] {
        decode(file, out.data(), Width, Height);
        benchmark::DoNotOptimize(out.data());
        // The decoder returns nothing, so the file's size stands in as the result Peer needs.
        return file.size();
    });
}

void BM_Jpeg8Encode(benchmark::State& state) { Encode(state, &EncodeJpeg, Colour8(), 90); }
void BM_Jpeg8Encode_TurboJpeg(benchmark::State& state)
{
    const TTurboJpeg turbo(true);
    // The sampling here must match the one in TurboEncode, since it decides how large the buffer
    // has to be.
    std::vector<uint8_t> buffer(tjBufSize(Width, Height, TJSAMP_444));
    Peer(state, [&] { return TurboEncode(turbo.handle, Colour8(), 90, buffer); });
}
void BM_Jpeg8Decode(benchmark::State& state) { Decode(state, &JpegDecompress, Jpeg8File(), Colour8()); }
void BM_Jpeg8Decode_TurboJpeg(benchmark::State& state)
{
    const TTurboJpeg turbo(false);
    std::vector<uint8_t> out(Colour8().Bytes.size());
    Peer(state, [&] { return TurboDecode(turbo.handle, Jpeg8File(), Colour8(), out); });
}
void BM_Jpeg12Encode(benchmark::State& state) { Encode(state, &EncodeJpeg, Gray12(), 90); }
void BM_Jpeg12Encode_Ijg12(benchmark::State& state)
{
    // Precision 12 and quality 90 repeat what EncodeJpeg is given for this image, so the two coded
    // sizes can be compared.
    Peer(state, [] { return bench::ijg12::Encode(Samples(Gray12()), Width, Height, 12, 90, false).size(); });
}
void BM_Jpeg12Decode(benchmark::State& state) { Decode(state, &JpegDecompress, Jpeg12File(), Gray12()); }
void BM_Jpeg12Decode_Ijg12(benchmark::State& state) { IjgDecode(state, &bench::ijg12::Decode, Jpeg12File()); }
void BM_Jpeg16LosslessEncode(benchmark::State& state) { Encode(state, &EncodeJpeg, Gray16(), 100); }
void BM_Jpeg16LosslessEncode_Ijg16(benchmark::State& state)
{
    Peer(state, [] { return bench::ijg16::Encode(Samples(Gray16()), Width, Height, 16, 100, true).size(); });
}
void BM_Jpeg16LosslessDecode(benchmark::State& state)
{
    Decode(state, &JpegDecompress, Jpeg16LosslessFile(), Gray16());
}
void BM_Jpeg16LosslessDecode_Ijg16(benchmark::State& state)
{
    IjgDecode(state, &bench::ijg16::Decode, Jpeg16LosslessFile());
}

// ---- JPEG 2000 ---------------------------------------------------------------------------------

const std::vector<uint8_t>& Jpeg2kFile()
{
    // At quality 100 the coding is meant to match the reversible settings in OpenJpegEncode; a
    // change here needs one there.
    static const std::vector<uint8_t> file = Coded(&EncodeJpeg2k, Colour8(), 100);
    return file;
}

void BM_Jpeg2kEncode(benchmark::State& state) { Encode(state, &EncodeJpeg2k, Colour8(), 100); }
void BM_Jpeg2kEncode_OpenJpeg(benchmark::State& state)
{
    Peer(state, [] { return OpenJpegEncode(Colour8()); });
}
void BM_Jpeg2kDecode(benchmark::State& state) { Decode(state, &Jpeg2kDecompress, Jpeg2kFile(), Colour8()); }
void BM_Jpeg2kDecode_OpenJpeg(benchmark::State& state)
{
    // Must have room for three bytes per pixel, because OpenJpegDecode writes without checking its
    // size.
    std::vector<uint8_t> out(Colour8().Bytes.size());
    Peer(state, [&] { return OpenJpegDecode(Jpeg2kFile(), out); });
}

// ---- PNG ---------------------------------------------------------------------------------------

const std::vector<uint8_t>& PngFile()
{
    // Read by our decoder and by LibPngDecode alike.
    static const std::vector<uint8_t> file = Coded(&EncodePng, Colour8(), 100);
    return file;
}

void BM_PngEncode(benchmark::State& state) { Encode(state, &EncodePng, Colour8(), 100); }
void BM_PngEncode_LibPng(benchmark::State& state)
{
    Peer(state, [] { return LibPngEncode(Colour8()); });
}
void BM_PngDecode(benchmark::State& state) { Decode(state, &PngDecompress, PngFile(), Colour8()); }
void BM_PngDecode_LibPng(benchmark::State& state)
{
    std::vector<uint8_t> out(Colour8().Bytes.size());
    Peer(state, [&] { return LibPngDecode(PngFile(), Colour8(), out); });
}

constexpr auto Ms = benchmark::kMillisecond;

// Each entry is registered just before its peer, so the report lists them as pairs. Real time is
// used because processor time is by default that of the calling thread, which would leave out work
// done on other threads.
BENCHMARK(BM_Jpeg8Encode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg8Encode_TurboJpeg)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg8Decode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg8Decode_TurboJpeg)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg12Encode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg12Encode_Ijg12)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg12Decode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg12Decode_Ijg12)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg16LosslessEncode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg16LosslessEncode_Ijg16)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg16LosslessDecode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg16LosslessDecode_Ijg16)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg2kEncode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg2kEncode_OpenJpeg)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg2kDecode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_Jpeg2kDecode_OpenJpeg)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_PngEncode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_PngEncode_LibPng)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_PngDecode)->Unit(Ms)->UseRealTime();
BENCHMARK(BM_PngDecode_LibPng)->Unit(Ms)->UseRealTime();

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
