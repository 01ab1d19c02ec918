/*
 * Decodes a PNG held in memory into a pixel buffer whose bottom row comes first. DecodePngFile
 * wraps the bytes in a cursor, lets DecodePng run libpng and fill an intermediate record, then
 * allocates the final buffer and copies the rows in reverse. libpng pulls its input through
 * PngRead and reports failures through PngError, which jumps back to the setjmp in DecodePng. The
 * vectors for pixels and row pointers belong to DecodePngFile, so a jump never skips their
 * destructors.
 */
#include "imaging/codecs/PngFileDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {

namespace {

struct TPngDecoded {
    int32_t Format = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Step = 0;
    std::vector<uint8_t> Pixels;  // top row first
    uint32_t PpmX = 0;
    uint32_t PpmY = 0;
    std::string Error;
};

struct TPngSource {
    const uint8_t* Data;
    size_t Size;
    size_t Offset;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    // Offset never passes Size, so this subtraction cannot wrap, while Offset + count could for a
    // huge count. png_error does not return, so a short read copies nothing.
    if (count > source->Size - source->Offset) png_error(png, "unexpected end of file");
    std::memcpy(out, source->Data + source->Offset, count);
    source->Offset += count;
}

// libpng requires an error handler that does not return; the jump lands in DecodePng with a
// nonzero setjmp result.
void PngError(png_structp png, png_const_charp message)
{
    auto* decoded = static_cast<TPngDecoded*>(png_get_error_ptr(png));
    decoded->Error = message != nullptr ? message : "unknown error";
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Plain C flow between setjmp and longjmp: only libpng frames are skipped, and every object
// that needs cleaning up lives in the caller's frame.
bool DecodePng(TPngSource& source, TPngDecoded& out, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, PngError, PngWarning);
    if (png == nullptr) return false;
    // A chunk of text or a colour profile may not make the reader allocate more than a real one
    // needs.
    png_set_chunk_malloc_max(png, 32u << 20);
    png_infop info = png_create_info_struct(png);
    // png and info get their values before setjmp and are not assigned again before the cleanup,
    // so both are still defined after a jump back. Without an info struct the condition
    // short-circuits and only the read struct is destroyed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    png_uint_32 ppmX = 0, ppmY = 0;
    int unit = 0;
    // A pHYs chunk may state only an aspect ratio, without a unit; it is then ignored and both
    // densities stay 0.
    if (png_get_pHYs(png, info, &ppmX, &ppmY, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        out.PpmX = ppmX;
        out.PpmY = ppmY;
    }
    bool grayPalette = false;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &palette, &entries) != 0) {
            grayPalette = true;
            for (int i = 0; i < entries; ++i) {
                // A single entry with unequal components makes the whole file colour, whether or
                // not a pixel uses it.
                if (palette[i].red != palette[i].green || palette[i].green != palette[i].blue) grayPalette = false;
            }
        }
    }
    if (bitDepth == 16 && colourType == PNG_COLOR_TYPE_GRAY) {
        out.Format = IppFormat16uC1;
        // PNG stores 16-bit samples high byte first; the swap gives little-endian words.
        png_set_swap(png);
    } else if (colourType == PNG_COLOR_TYPE_GRAY || grayPalette) {
        out.Format = IppFormat8uC1;
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            // Scales as well as unpacks: the sample 1 of a 1-bit file becomes 255, the sample 5 of
            // a 4-bit file 85.
            png_set_expand_gray_1_2_4_to_8(png);
        } else {
            png_set_palette_to_rgb(png);
            // Action 1 converts without a warning or error, and negative weights select libpng's
            // defaults. Each palette entry has equal components here, so its gray value is that
            // component.
            png_set_rgb_to_gray_fixed(png, 1, -1, -1);
        }
    } else {
        out.Format = IppFormat8uC3;
        if (bitDepth == 16) png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        // Gray files with alpha also take this branch, so their gray value is repeated over three
        // channels.
        if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
    }
    // Alpha of the file, or of a palette with transparent entries (expanded with the palette).
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // Makes the info struct describe the transformed rows, so it has to follow the png_set calls
    // above and precede png_get_rowbytes.
    png_read_update_info(png, info);
    out.Width = static_cast<int32_t>(width);
    out.Height = static_cast<int32_t>(height);
    out.Step = static_cast<int32_t>(png_get_rowbytes(png, info));
    const int64_t expected = static_cast<int64_t>(width) * IppBytes(out.Format);
    // The buffers below rely on rows without padding: an 8u C3 image 5 pixels wide must report 15
    // bytes.
    if (width == 0 || height == 0 || out.Step != expected) png_error(png, "unexpected row layout");
    // Sized through the gate before anything is allocated (a failure is raised by the caller).
    if (static_cast<int64_t>(width) * height * IppBytes(out.Format) > PixelBufferLimit())
        png_error(png, "image too large");
    out.Pixels.resize(static_cast<size_t>(out.Step) * height);
    rows.resize(height);
    // libpng writes through these pointers, so Pixels must not be resized once they are taken.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.Pixels.data() + static_cast<size_t>(y) * out.Step;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

TDecodedPng DecodePngFile(const void* data, size_t count)
{
    // Null data becomes an empty source, which fails at the first read just as a cut-off file
    // does.
    TPngSource source{static_cast<const uint8_t*>(data), data != nullptr ? count : 0, 0};
    TPngDecoded decoded;
    std::vector<png_bytep> rows;
    if (!DecodePng(source, decoded, rows)) throw Exception("Error reading Png from stream");
    IntfPtr<IHvxMemoryIpp> buffer = THvxMemoryIpp::CreateAllocatedWH(decoded.Format, decoded.Width, decoded.Height);
    if (buffer->GetData() == nullptr) throw EOutOfMemory("Error reading Png from stream");
    // Bottom row first, as the buffer holds it.
    for (int32_t y = 0; y < decoded.Height; ++y) {
        // Source and target rows are each addressed with their own step, as the two may differ.
        // With Height 3, target row 0 takes decoded row 2.
        std::memcpy(static_cast<uint8_t*>(buffer->GetData()) + static_cast<size_t>(y) * buffer->GetStep(),
                    decoded.Pixels.data() + static_cast<size_t>(decoded.Height - 1 - y) * decoded.Step,
                    static_cast<size_t>(decoded.Step));
    }
    return TDecodedPng{buffer, TDPoint{PixelsPerMeterToMicrons(decoded.PpmX), PixelsPerMeterToMicrons(decoded.PpmY)}};
}

}  // namespace orbenta
