// An image-file library of the tests in place of the sensor maker's: it writes the frames it is
// given as real TIFF files with libtiff (16 bits with the significant bits named, or 8 bits).
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeDcam.h"

using orbenta::MxSensHamamatsu::test::TFakeDcamImgScript;

// Stands in for the image-file library and writes real files, so that a test can have them judged
// by an outside tool. Both save entries log the call, answer 0 if the script says FailSave, and
// otherwise hand the 16-bit pixels to WriteTiff with the depth of the file. Loading, file
// information and BMP answer 0 without being logged.
OB_PLUGIN_NOTE("DCamImg", "DCam image library of the tests", "3.1.0")

namespace {

TFakeDcamImgScript Script;

// Returns 1 when each row was written and 0 when the file could not be opened or a row failed.
// Buffer must hold Width x Height 16-bit pixels without padding, top row first, for both depths.
int32_t WriteTiff(const char* FileName, const void* Buffer, int32_t Width, int32_t Height, int Bits)
{
    TIFF* tiff = TIFFOpen(FileName, "w");
    if (tiff == nullptr) return 0;
    // The layout tags have to stand before the first scanline, since libtiff sizes and places the
    // rows by them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(Bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The whole image becomes one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(Height));
    const auto* source = static_cast<const uint16_t*>(Buffer);
    bool ok = true;
    for (int32_t y = 0; y < Height && ok; ++y) {
        if (Bits == 16) {
            // The row is copied because TIFFWriteScanline takes a buffer that is not const. The
            // offset counts pixels, and the cast comes before the product so that it is formed in
            // size_t.
            std::vector<uint16_t> row(source + static_cast<size_t>(y) * Width, source + static_cast<size_t>(y + 1) * Width);
            ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
        } else {
            std::vector<uint8_t> row(static_cast<size_t>(Width));
            // Scales 12 bits to 8: 4095 becomes 255 and 2048 becomes 128. A value above 12 bits is
            // held at 255 instead of wrapping, as 4096 would to 0.
            for (int32_t x = 0; x < Width; ++x) row[size_t(x)] = static_cast<uint8_t>(std::min<int>(source[size_t(y) * Width + x] >> 4, 255));
            ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
        }
    }
    // Reached after a failed row too, so the handle is released either way.
    TIFFClose(tiff);
    return ok ? 1 : 0;
}

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT TFakeDcamImgScript* FakeDcamImgScript() { return &Script; }

FAKE_EXPORT int32_t DcamImgTiffGetInfo(const char*, int32_t*, int32_t*, int32_t*) { return 0; }
FAKE_EXPORT int32_t DcamImgTiffLoad(const char*, void*, int32_t) { return 0; }
FAKE_EXPORT int32_t DcamImgTiffSave(const char* FileName, const void* Buffer, int32_t Width, int32_t Height, int32_t Bits,
                                    int32_t BitsPerPixel)
{
    // The two depths are only logged; the file gets 16 bits whatever they are.
    Script.Calls.push_back("DcamImgTiffSave " + std::to_string(Bits) + "," + std::to_string(BitsPerPixel));
    if (Script.FailSave) return 0;
    return WriteTiff(FileName, Buffer, Width, Height, 16);
}
FAKE_EXPORT int32_t DcamImgTiffSave8(const char* FileName, const void* Buffer, int32_t Width, int32_t Height, int32_t,
                                     int32_t, int32_t, int32_t)
{
    Script.Calls.push_back("DcamImgTiffSave8");
    if (Script.FailSave) return 0;
    return WriteTiff(FileName, Buffer, Width, Height, 8);
}
FAKE_EXPORT int32_t DcamImgBmpSave8(const char*, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
// The value comes from the script and does not depend on which call failed.
FAKE_EXPORT int32_t DcamImgGetLastError() { return Script.LastError; }
