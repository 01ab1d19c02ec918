// The PNG entries of the library, over libpng. libpng reports errors with longjmp: the steps
// that call it keep their state in one heap object and throw only after returning.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imglib/src/CodecSupport.h"
#include "platform/rtl/Format.h"

namespace orbenta {

using namespace imglib;

namespace {

// The most one text or profile chunk may inflate to (libpng's own default is unlimited here).
constexpr png_alloc_size_t kPngChunkMallocMax = 32u << 20;

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool reading = true;
    char error[256] = {};
    // Reading
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Writing
    std::vector<uint8_t> out;
    std::vector<uint8_t> scratch;
    std::vector<png_bytep> rows;

    ~PngState()
    {
        if (png != nullptr) {
            if (reading) {
                png_destroy_read_struct(&png, &info, nullptr);
            } else {
                png_destroy_write_struct(&png, &info);
            }
        }
    }
};

void ErrorFn(png_structp png, png_const_charp message)
{
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(s->error, sizeof(s->error), "%s", message != nullptr ? message : "PNG error");
    png_longjmp(png, 1);
}

void WarningFn(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, size_t length)
{
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (s->size - s->pos < length) png_error(png, "the data ends before the image (truncated file)");
    std::memcpy(data, s->data + s->pos, length);
    s->pos += length;
}

void WriteData(png_structp png, png_bytep data, size_t length)
{
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        s->out.insert(s->out.end(), data, data + length);
    } catch (...) {
        stored = false;
    }
    // png_error leaves by longjmp, which must not cross a catch handler.
    if (!stored) png_error(png, "out of memory");
}

void FlushData(png_structp) {}

// What the header tells, in the terms of the entries.
struct PngProps {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int channels = 0;
    int precision = 0;
    int colour = 0;
    int ppmX = 0;
    int ppmY = 0;
};

std::unique_ptr<PngState> NewReader(const void* data, int byteCount)
{
    if (data == nullptr || byteCount <= 0) Fail(kCodecBadArgument, "no data");
    if (byteCount < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        Fail(kCodecCorruptData, "not a PNG file (no PNG signature)");
    }
    auto s = std::make_unique<PngState>();
    s->data = static_cast<const uint8_t*>(data);
    s->size = static_cast<size_t>(byteCount);
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s.get(), &ErrorFn, &WarningFn);
    if (s->png == nullptr) Fail(kCodecTooLarge, "cannot create the PNG reader");
    // A chunk of text or a colour profile names its own inflated size: it may not make the
    // reader allocate more than any real one needs.
    png_set_chunk_malloc_max(s->png, kPngChunkMallocMax);
    s->info = png_create_info_struct(s->png);
    if (s->info == nullptr) Fail(kCodecTooLarge, "cannot create the PNG reader");
    return s;
}

// Reads the header into props; -1 when libpng failed.
int ReadHeader(PngState* s, PngProps& p)
{
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_set_read_fn(s->png, s, &ReadData);
    png_read_info(s->png, s->info);
    p.width = static_cast<int>(png_get_image_width(s->png, s->info));
    p.height = static_cast<int>(png_get_image_height(s->png, s->info));
    p.bitDepth = png_get_bit_depth(s->png, s->info);
    p.colorType = png_get_color_type(s->png, s->info);
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(s->png, s->info, &resX, &resY, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        p.ppmX = static_cast<int>(std::min<png_uint_32>(resX, INT32_MAX));
        p.ppmY = static_cast<int>(std::min<png_uint_32>(resY, INT32_MAX));
    }
    int significant = p.bitDepth;
    png_color_8p sig = nullptr;
    if (png_get_sBIT(s->png, s->info, &sig) != 0 && sig != nullptr && (p.colorType & PNG_COLOR_MASK_COLOR) == 0) {
        if (sig->gray >= 1 && sig->gray < p.bitDepth) significant = sig->gray;
    }
    if ((p.colorType & PNG_COLOR_MASK_COLOR) == 0) {
        p.channels = 1;  // an alpha channel of a gray image is dropped
        p.colour = 1;
        p.precision = p.bitDepth == 16 ? significant : 8;
    } else if ((p.colorType & PNG_COLOR_MASK_ALPHA) != 0) {
        p.channels = 4;
        p.colour = 7;
        p.precision = p.bitDepth == 16 ? 16 : 8;
    } else {
        p.channels = 3;  // RGB and palette images
        p.colour = 3;
        p.precision = p.bitDepth == 16 ? 16 : 8;
    }
    return 0;
}

int DecodeRows(PngState* s, const PngProps& p, void* dst, int dstStep, int channels, int precision)
{
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_structp png = s->png;
    if (p.colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (p.colorType == PNG_COLOR_TYPE_GRAY && p.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    const bool fileColour = (p.colorType & PNG_COLOR_MASK_COLOR) != 0;
    // A palette with transparent entries expands to RGBA.
    const bool fileAlpha = (p.colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                           (p.colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, s->info, PNG_INFO_tRNS) != 0);
    if (p.bitDepth == 16 && precision <= 8) png_set_strip_16(png);
    if (channels == 1) {
        if (fileColour) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
        if (fileAlpha) png_set_strip_alpha(png);
    } else {
        if (!fileColour) png_set_gray_to_rgb(png);
        if (channels == 3 && fileAlpha) png_set_strip_alpha(png);
        if (channels == 4 && !fileAlpha) png_set_add_alpha(png, precision <= 8 ? 0xFF : 0xFFFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
    }
    if (precision > 8) png_set_swap(png);  // 16-bit samples in the host's order
    png_set_interlace_handling(png);
    png_read_update_info(png, s->info);
    const size_t rowBytes = png_get_rowbytes(png, s->info);
    const size_t expected = static_cast<size_t>(p.width) * channels * SampleBytes(precision);
    if (rowBytes != expected) png_error(png, "unexpected row layout");
    s->rows.resize(static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        s->rows[static_cast<size_t>(y)] = static_cast<png_bytep>(dst) + static_cast<size_t>(y) * dstStep;
    }
    png_read_image(png, s->rows.data());
    png_read_end(png, nullptr);
    return 0;
}

int EncodeRows(PngState* s, const uint8_t* src, int srcStep, IppiSize size, int channels, int precision, int ppmX,
               int ppmY)
{
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_structp png = s->png;
    png_set_write_fn(png, s, &WriteData, &FlushData);
    // Radiographs of tens of megapixels: a fast zlib level keeps saving quick at a small cost in size.
    png_set_compression_level(png, 3);
    const int bitDepth = precision <= 8 ? 8 : 16;
    const int colorType = channels == 1 ? PNG_COLOR_TYPE_GRAY
                                        : (channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
    png_set_IHDR(png, s->info, static_cast<png_uint_32>(size.width), static_cast<png_uint_32>(size.height), bitDepth,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (bitDepth == 16 && precision < 16) {
        png_color_8 sig;
        std::memset(&sig, 0, sizeof(sig));
        sig.gray = static_cast<png_byte>(precision);
        png_set_sBIT(png, s->info, &sig);
    }
    if (ppmX > 0 && ppmY > 0) {
        png_set_pHYs(png, s->info, static_cast<png_uint_32>(ppmX), static_cast<png_uint_32>(ppmY), PNG_RESOLUTION_METER);
    }
    png_write_info(png, s->info);
    if (channels > 1) png_set_bgr(png);
    if (bitDepth == 8) {
        for (int y = 0; y < size.height; ++y) {
            png_write_row(png, const_cast<png_bytep>(src + static_cast<size_t>(y) * srcStep));
        }
    } else {
        // Big-endian 16-bit samples, the significant bits moved to the top as the sBIT chunk says.
        const int shift = 16 - precision;
        const unsigned maxValue = (1u << precision) - 1;
        for (int y = 0; y < size.height; ++y) {
            const auto* in = reinterpret_cast<const uint16_t*>(src + static_cast<size_t>(y) * srcStep);
            uint8_t* o = s->scratch.data();
            for (int x = 0; x < size.width; ++x) {
                const unsigned v = std::min<unsigned>(in[x], maxValue) << shift;
                o[2 * x] = static_cast<uint8_t>(v >> 8);
                o[2 * x + 1] = static_cast<uint8_t>(v);
            }
            png_write_row(png, s->scratch.data());
        }
    }
    png_write_end(png, s->info);
    return 0;
}

template <class T>
void Put(T* out, T value)
{
    if (out != nullptr) *out = value;
}

}  // namespace

OB_IMGLIB_API int PngCompress(const void* src, int srcStep, IppiSize size, int channels, int precision, int /*colour*/,
                              int /*quality*/, int ppmX, int ppmY, HGLOBAL* block, int* byteCount)
{
    return Guarded("PngCompress", [&] {
        if (block == nullptr || byteCount == nullptr) Fail(kCodecBadArgument, "no place for the result");
        if (channels != 1 && channels != 3 && channels != 4) Fail(kCodecUnsupported, Format("%d channels", channels));
        if (precision < 1 || precision > 16 || (channels > 1 && precision > 8)) {
            Fail(kCodecUnsupported, Format("%d channels of %d bits", channels, precision));
        }
        CheckRaster(src, srcStep, size, channels, SampleBytes(precision), "PNG encoder");
        auto s = std::make_unique<PngState>();
        s->reading = false;
        s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s.get(), &ErrorFn, &WarningFn);
        if (s->png == nullptr) Fail(kCodecTooLarge, "cannot create the PNG writer");
        s->info = png_create_info_struct(s->png);
        if (s->info == nullptr) Fail(kCodecTooLarge, "cannot create the PNG writer");
        if (precision > 8) s->scratch.resize(static_cast<size_t>(size.width) * 2);
        if (EncodeRows(s.get(), static_cast<const uint8_t*>(src), srcStep, size, channels, precision, ppmX, ppmY) != 0) {
            Fail(kCodecError, std::string("PNG encoder: ") + s->error);
        }
        return OutputBlock(s->out, block, byteCount);
    });
}

OB_IMGLIB_API int PngDecompressProps(const void* data, int byteCount, IppiSize* size, int* channels, int* precision,
                                     int* colour, int* ppmX, int* ppmY)
{
    return Guarded("PngDecompressProps", [&] {
        std::unique_ptr<PngState> s = NewReader(data, byteCount);
        PngProps p;
        if (ReadHeader(s.get(), p) != 0) Fail(kCodecCorruptData, std::string("PNG header: ") + s->error);
        Put(size, IppiSize{p.width, p.height});
        Put(channels, p.channels);
        Put(precision, p.precision);
        Put(colour, p.colour);
        Put(ppmX, p.ppmX);
        Put(ppmY, p.ppmY);
        return 0;
    });
}

OB_IMGLIB_API int PngDecompress(const void* data, int byteCount, void* dst, int dstStep, IppiSize size, int channels,
                                int precision, int colour)
{
    return Guarded("PngDecompress", [&] {
        const int wanted = colour == 1 ? 1 : (colour == 3 ? 3 : (colour == 7 ? 4 : 0));
        if (wanted == 0) Fail(kCodecUnsupported, Format("colour code %d", colour));
        if (channels != wanted) {
            Fail(kCodecBadArgument, Format("colour code %d needs %d channels, not %d", colour, wanted, channels));
        }
        std::unique_ptr<PngState> s = NewReader(data, byteCount);
        PngProps p;
        if (ReadHeader(s.get(), p) != 0) Fail(kCodecCorruptData, std::string("PNG header: ") + s->error);
        if (p.width != size.width || p.height != size.height) {
            Fail(kCodecSizeMismatch, Format("the destination is %d x %d pixels, the image %d x %d", size.width,
                                            size.height, p.width, p.height));
        }
        if (precision > 8 && p.bitDepth != 16) {
            Fail(kCodecUnsupported, Format("the image has %d bits per sample, the destination %d", p.bitDepth, precision));
        }
        CheckRaster(dst, dstStep, size, channels, SampleBytes(precision), "PNG decoder");
        if (DecodeRows(s.get(), p, dst, dstStep, channels, precision) != 0) {
            Fail(kCodecCorruptData, std::string("PNG decoder: ") + s->error);
        }
        // Fewer significant bits than 16: the samples come right-aligned.
        if (precision > 8 && precision < 16) {
            const int shift = 16 - precision;
            for (int y = 0; y < size.height; ++y) {
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * dstStep);
                for (int i = 0; i < size.width * channels; ++i) row[i] = static_cast<uint16_t>(row[i] >> shift);
            }
        }
        return 0;
    });
}

}  // namespace orbenta
