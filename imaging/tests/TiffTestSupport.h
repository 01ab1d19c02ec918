// Helpers of the TIFF tests: fixture files written tag by tag through libtiff (strips or tiles,
// any sample layout, colour maps, orientation), and ImageMagick's reading of a file as the
// independent picture to compare with.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/DibTestSupport.h"

namespace orbenta::testing {

struct TTiffFixture {
    uint32_t Width = 8;
    uint32_t Height = 6;
    uint16_t SamplesPerPixel = 1;
    uint16_t BitsPerSample = 8;
    uint16_t Photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    uint16_t Compression = COMPRESSION_NONE;
    uint32_t RowsPerStrip = 0;  // 0: one strip
    bool Tiled = false;
    uint32_t TileWidth = 16;
    uint32_t TileLength = 16;
    float XResolution = 0;  // 0: no resolution tags
    float YResolution = 0;
    uint16_t ResolutionUnit = RESUNIT_INCH;
    std::vector<uint16_t> Red, Green, Blue;  // colour map
    std::string Description;
    // Sample c of pixel (x, y), y counting the rows as stored in the file.
    std::function<uint32_t(uint32_t x, uint32_t y, uint32_t c)> Sample = [](uint32_t x, uint32_t y, uint32_t) {
        return (x * 7 + y * 13) % 256;
    };
};

// The samples of row y packed as TIFF packs them: MSB first below 8 bits and for 9-15 bits,
// native 16-bit words.
inline std::vector<uint8_t> PackedRow(const TTiffFixture& f, uint32_t y, uint32_t x0, uint32_t count)
{
    const uint32_t samples = count * f.SamplesPerPixel;
    std::vector<uint8_t> row((static_cast<size_t>(samples) * f.BitsPerSample + 7) / 8, 0);
    uint64_t bit = 0;
    for (uint32_t x = x0; x < x0 + count; ++x) {
        for (uint32_t c = 0; c < f.SamplesPerPixel; ++c) {
            const uint32_t v = x < f.Width ? f.Sample(x, y, c) : 0;
            if (f.BitsPerSample == 16) {
                reinterpret_cast<uint16_t*>(row.data())[(x - x0) * f.SamplesPerPixel + c] = static_cast<uint16_t>(v);
                continue;
            }
            for (int b = f.BitsPerSample - 1; b >= 0; --b, ++bit) {
                if (v >> b & 1u) row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | 0x80 >> bit % 8);
            }
        }
    }
    return row;
}

// Adds the fixture as a directory of an open file.
inline void WriteTiffDirectory(TIFF* tiff, const TTiffFixture& f)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, f.Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, f.Height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, f.SamplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, f.BitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, f.Photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, f.Orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, f.Compression);
    if (f.SamplesPerPixel == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (f.XResolution != 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, f.XResolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, f.YResolution);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, f.ResolutionUnit);
    }
    if (!f.Red.empty()) TIFFSetField(tiff, TIFFTAG_COLORMAP, f.Red.data(), f.Green.data(), f.Blue.data());
    if (!f.Description.empty()) TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, f.Description.c_str());
    if (f.Tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, f.TileWidth);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, f.TileLength);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)), 0);
        const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(tiff));
        for (uint32_t y = 0; y < f.Height; y += f.TileLength) {
            for (uint32_t x = 0; x < f.Width; x += f.TileWidth) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t r = 0; r < f.TileLength && y + r < f.Height; ++r) {
                    const std::vector<uint8_t> row = PackedRow(f, y + r, x, f.TileWidth);
                    std::copy(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(row.size(), tileRow)),
                              tile.begin() + static_cast<std::ptrdiff_t>(r * tileRow));
                }
                TIFFWriteTile(tiff, tile.data(), x, y, 0, 0);
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, f.RowsPerStrip == 0 ? f.Height : f.RowsPerStrip);
        for (uint32_t y = 0; y < f.Height; ++y) {
            std::vector<uint8_t> row = PackedRow(f, y, 0, f.Width);
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
    }
    TIFFWriteDirectory(tiff);
}

inline void WriteTiffFixture(const std::string& file, const std::vector<TTiffFixture>& pages)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(nullptr, tiff) << file;
    for (const TTiffFixture& page : pages) WriteTiffDirectory(tiff, page);
    TIFFClose(tiff);
}

inline void WriteTiffFixture(const std::string& file, const TTiffFixture& fixture)
{
    WriteTiffFixture(file, std::vector<TTiffFixture>{fixture});
}

// ImageMagick's upright picture of a file (first page), 8 bits per sample, RGB.
inline TPnm ImageMagickPicture(const std::string& file, const std::string& output)
{
    EXPECT_EQ(0, RunTool({"convert", file + "[0]", "-auto-orient", "-depth", "8", "ppm:" + output})) << file;
    return ReadPnm(output);
}

// tiffdump's or tiffinfo's text of a file.
inline std::string TiffTool(const std::string& tool, const std::string& file)
{
    return ToolOutput({tool, file});
}

}  // namespace orbenta::testing
