// The picture of FakeSironaPicture.h as the Sirona stand-ins leave it: an 8-bit gray TIFF file.
#pragma once

#include <tiffio.h>

#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqSirona/tests/FakeSironaPicture.h"

namespace orbenta::ObDrvAcqSirona::test {

// Writes the picture top row first and replaces an existing file at Path. The result is true only
// if the file could be opened and each row was written; after a failed row an incomplete file can
// remain.
inline bool WriteFakeSironaTiff(const std::string& Path, int Width, int Height)
{
    TIFF* tiff = TIFFOpen(Path.c_str(), "w");
    if (tiff == nullptr) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(Height));
    bool ok = true;
    std::vector<uint8_t> row(static_cast<size_t>(Width));
    for (int y = 0; y < Height && ok; ++y) {
        // With one 8-bit sample per pixel a row is exactly Width bytes. For 40 x 30 the samples
        // run from 20 at the top left to 20 + 60 + 170 = 250 at the bottom right, so none
        // overflows a byte.
        for (int x = 0; x < Width; ++x) row[static_cast<size_t>(x)] = FakeSironaSample(x, y, Width, Height);
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

}  // namespace orbenta::ObDrvAcqSirona::test
