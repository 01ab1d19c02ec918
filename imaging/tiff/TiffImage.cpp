#include "imaging/tiff/TiffImage.h"

#include <sys/stat.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/FileUtils.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/formats/ReaderImageBuffer.h"
#include "imaging/tiff/TiffLib.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

[[noreturn]] void Fail(const char* message, const std::string& fileName)
{
    throw Exception(Format(message, fileName));
}

// How the samples of one TIFF row become one buffer row.
enum class TRowKind { Gray8, GrayLow, Gray16, GrayHigh, Rgb, Rgba, PaletteGray, PaletteColour, YCbCr };

struct TSource {
    TTiffLayout Layout;
    uint16_t Photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    TTiffPalette Palette;
    bool Invert = false;
    TRowKind Kind = TRowKind::Gray8;
    int32_t PixelFormat = IppFormat8uC1;
};

// Steps 5 to 8 of reading: the header, the kind of image and its pixel format.
TSource ReadSource(const TTiffFile& file, const std::string& fileName)
{
    TSource s;
    const uint32_t width = file.Get32(TIFFTAG_IMAGEWIDTH, 0);
    const uint32_t height = file.Get32(TIFFTAG_IMAGELENGTH, 0);
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) {
        Fail("TIFF: invalid image dimension.\r\n\r\n%s", fileName);
    }
    s.Layout = {width, height, file.Get16(TIFFTAG_SAMPLESPERPIXEL, 1), file.Get16(TIFFTAG_BITSPERSAMPLE, 0)};
    s.Photometric = file.Get16(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    s.Orientation = file.Get16(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const uint16_t spp = s.Layout.SamplesPerPixel;
    const uint16_t bps = s.Layout.BitsPerSample;
    bool palette = false;
    switch (s.Photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        s.Invert = s.Photometric == PHOTOMETRIC_MINISWHITE;
        if (spp != 1 || bps < 1 || bps > 16) Fail("TIFF: invalid grayscale channels or bits.\r\n\r\n%s", fileName);
        break;
    case PHOTOMETRIC_RGB:
        if (bps != 8 || (spp != 3 && spp != 4)) Fail("TIFF: invalid color channels or bits.\r\n\r\n%s", fileName);
        break;
    case PHOTOMETRIC_PALETTE:
        if (!ReadTiffPalette(file, bps, s.Palette)) Fail("TIFF: invalid palette in palette image.\r\n\r\n%s", fileName);
        // 1- and 4-bit palettes as well: the DIB writer (TiffDib.h) makes them.
        if (spp != 1 || (bps != 1 && bps != 4 && bps != 8)) {
            Fail("TIFF: invalid channels or bits for palette image.\r\n\r\n%s", fileName);
        }
        palette = true;
        break;
    case PHOTOMETRIC_YCBCR:
        if (bps != 8 || spp != 3) Fail("TIFF: invalid color channels or bits.\r\n\r\n%s", fileName);
        s.Kind = TRowKind::YCbCr;
        s.PixelFormat = IppFormat8uC3;
        return s;
    default:
        ShowWarningMsg(Format("TIFF: unknown PhotoMetric (%d).", int32_t{s.Photometric}));
        // Read by its samples as far as they make a known pixel.
        if (!(spp == 1 && bps >= 1 && bps <= 16) && !(bps == 8 && (spp == 3 || spp == 4))) {
            Fail("TIFF: invalid bits per channel.\r\n\r\n%s", fileName);
        }
        break;
    }
    if (palette) {
        // A gray palette gives gray pixels: the mean of its three components.
        if (s.Palette.Gray) {
            for (TRGBQuad& e : s.Palette.Entries) {
                const auto mean = static_cast<uint8_t>((e.rgbBlue + e.rgbGreen + e.rgbRed) / 3);
                e = {mean, mean, mean, 0};
            }
        }
        s.Kind = s.Palette.Gray ? TRowKind::PaletteGray : TRowKind::PaletteColour;
    } else if (spp == 3) {
        s.Kind = TRowKind::Rgb;
    } else if (spp == 4) {
        s.Kind = TRowKind::Rgba;
    } else if (bps == 8) {
        s.Kind = TRowKind::Gray8;
    } else if (bps < 8) {
        s.Kind = TRowKind::GrayLow;
    } else {
        s.Kind = bps == 16 ? TRowKind::Gray16 : TRowKind::GrayHigh;
    }
    const bool colour = s.Kind == TRowKind::Rgb || s.Kind == TRowKind::Rgba || s.Kind == TRowKind::PaletteColour;
    s.PixelFormat = colour ? IppFormat8uC3 : (bps > 8 ? IppFormat16uC1 : IppFormat8uC1);
    return s;
}

// Converts TIFF row samples into a buffer row of the source's pixel format.
void ConvertRow(const TSource& s, const uint8_t* in, uint8_t* out)
{
    const uint32_t width = s.Layout.Width;
    switch (s.Kind) {
    case TRowKind::Gray8: std::memcpy(out, in, width); return;
    case TRowKind::GrayLow: {
        const uint8_t* ramp = GrayRampTable(s.Layout.BitsPerSample);
        UnpackTiffSamples(in, s.Layout.BitsPerSample, width, [&](uint32_t x, uint32_t v) { out[x] = ramp[v]; });
        return;
    }
    case TRowKind::Gray16: std::memcpy(out, in, static_cast<size_t>(width) * 2); return;
    case TRowKind::GrayHigh: {
        // n-bit samples go to the top n bits of the 16-bit sample; the precision step may move them.
        const int32_t shift = 16 - s.Layout.BitsPerSample;
        auto* samples = reinterpret_cast<uint16_t*>(out);
        UnpackTiffSamples(in, s.Layout.BitsPerSample, width,
                          [&](uint32_t x, uint32_t v) { samples[x] = static_cast<uint16_t>(v << shift); });
        return;
    }
    case TRowKind::Rgb:
    case TRowKind::Rgba: {
        const uint32_t stride = s.Kind == TRowKind::Rgb ? 3 : 4;
        for (uint32_t x = 0; x < width; ++x, in += stride, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return;
    }
    case TRowKind::PaletteGray:
        UnpackTiffSamples(in, s.Layout.BitsPerSample, width, [&](uint32_t x, uint32_t v) { out[x] = s.Palette.Entries[v].rgbBlue; });
        return;
    case TRowKind::PaletteColour:
        UnpackTiffSamples(in, s.Layout.BitsPerSample, width, [&](uint32_t x, uint32_t v) {
            const TRGBQuad& e = s.Palette.Entries[v];
            out[3 * x] = e.rgbBlue;
            out[3 * x + 1] = e.rgbGreen;
            out[3 * x + 2] = e.rgbRed;
        });
        return;
    case TRowKind::YCbCr: std::memcpy(out, in, static_cast<size_t>(width) * 3); return;
    }
}

// Whether TIFF rows of the kind are already rows of the buffer (colour only with red and blue
// exchanged).
bool HoldsBufferSamples(TRowKind kind) { return kind == TRowKind::Gray8 || kind == TRowKind::Gray16 || kind == TRowKind::Rgb; }

// Pixels of in with their first and third bytes exchanged into out (which may be in): blue,
// green, red to red, green, blue and back. Where the processor has byte shuffles, five pixels go
// in one step; the sixteenth byte it writes is the next step's first, written again there.
void SwapRedBlueScalar(const uint8_t* in, uint8_t* out, int32_t from, int32_t width)
{
    for (int32_t x = from; x < width; ++x) {
        const uint8_t first = in[3 * x];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 2] = first;
    }
}

#if defined(__x86_64__)
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const uint8_t* in, uint8_t* out, int32_t width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int32_t x = 0;
    for (; x + 6 <= width; x += 5) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * int64_t{x}));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * int64_t{x}), _mm_shuffle_epi8(pixels, order));
    }
    SwapRedBlueScalar(in, out, x, width);
}
#endif

uint8_t* SwapRedBlue(const uint8_t* in, uint8_t* out, int32_t width)
{
#if defined(__x86_64__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        SwapRedBlueSsse3(in, out, width);
        return out;
    }
#endif
    SwapRedBlueScalar(in, out, 0, width);
    return out;
}

// Whether the orientation is turned upright by the mirror step alone (top-left), so that rows
// can go to their upright place as they are read.
bool ReadsUpright(uint16_t orientation)
{
    const TTiffOrientationSteps steps = TiffOrientationSteps(orientation);
    return steps.Supported && steps.Rotate == 0 && !steps.MirrorX && steps.MirrorY;
}

TDPoint PixelSizeOf(const TTiffFile& file)
{
    const TTiffResolution resolution = ReadTiffResolution(file);
    if (!resolution.Known) return {0, 0};
    return {10000 / resolution.PerCmX, 10000 / resolution.PerCmY};
}

// Turns the buffer upright (rows bottom-up) after TIFF row r went to buffer row r.
void ApplyOrientation(TImageProcessor& processor, uint16_t orientation)
{
    const TTiffOrientationSteps steps = TiffOrientationSteps(orientation);
    if (!steps.Supported) {
        ShowWarningMsg(Format("TIFF: unsupported image orientation (%d)", int32_t{orientation}));
        return;
    }
    if (steps.Rotate != 0) processor.Rotate(steps.Rotate);
    if (steps.MirrorX) processor.MirrorX();
    if (steps.MirrorY) processor.MirrorY();
}

TDateTime FileModificationTime(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 ? FileTimeToDateTime(info.st_mtim) : 0;
}

// TIFF 6.0's DateTime: "YYYY:MM:DD HH:MM:SS", whatever the locale.
std::string TiffDateTime(TDateTime value)
{
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, ms);
    char text[32];
    std::snprintf(text, sizeof(text), "%04u:%02u:%02u %02u:%02u:%02u", year % 10000u, month % 100u, day % 100u,
                  hour % 100u, minute % 100u, second % 100u);
    return text;
}

}  // namespace

void LoadTiffFile(TImageData& Image, const std::string& FileName, int32_t Page, bool ExpandPrecision)
{
    if (!FileExists(FileName)) Fail("TIFF: file not found:\r\n\r\n%s", FileName);
    if (!LoadTiffLib()) throw Exception("TIFF: unable to load tiff library");
    const TTiffFile file(FileName, "r", false);
    if (!file) Fail("TIFF: unable to open tiff file.\r\n\r\n%s", FileName);
    const TDateTime imageTime = FileModificationTime(FileName);

    const auto pages = static_cast<int32_t>(std::min<tdir_t>(LibTiff().NumberOfDirectories(file.Handle()), INT32_MAX));
    if (Page > 0 && Page <= pages && LibTiff().SetDirectory(file.Handle(), static_cast<tdir_t>(Page - 1)) != 1) {
        Fail("TIFF: unable to open tiff file.\r\n\r\n%s", FileName);
    }
    const TSource source = ReadSource(file, FileName);
    const TDPoint pixelSize = PixelSizeOf(file);

    // The new pixels are made apart from the image, which changes only when all went well. The
    // strips must be there before anything is allocated for them.
    const std::string stripFailure = Format("TIFF: error reading encoded strip.\r\n\r\n%s", FileName);
    const std::string tileFailure = Format("TIFF: error reading tile.\r\n\r\n%s", FileName);
    CheckTiffDataPresent(file, source.Layout, LibTiff().IsTiled(file.Handle()) ? tileFailure : stripFailure);
    const auto width = static_cast<int32_t>(source.Layout.Width);
    const auto height = static_cast<int32_t>(source.Layout.Height);
    CheckedPixelBufferSize(width, height, IppBitsPerPixel(source.PixelFormat) / 8, "TIFF reader");
    IntfPtr<IHvxMemoryIpp> buffer = NewReaderImageBuffer(source.PixelFormat, width, height, "TIFF reader");

    // Top-left rows (the usual order) go to their upright place at once, bottom row first.
    const bool upright = ReadsUpright(source.Orientation);
    auto* base = static_cast<uint8_t*>(buffer->GetData());
    const int64_t step = buffer->GetStep();
    const int64_t rowBytes = int64_t{width} * IppBytes(source.PixelFormat);
    auto rowAt = [&](uint32_t row) { return base + (upright ? height - 1 - int64_t{row} : int64_t{row}) * step; };
    // Colour rows are decoded into a row that stays in the cache and reach the image once, with red
    // and blue exchanged on the way. Each row's padding is cleared as the row comes in, while its
    // last cache line is at hand.
    const bool swapped = source.Kind == TRowKind::Rgb;
    std::vector<uint8_t> decodedRow(swapped ? static_cast<size_t>(rowBytes) : 0);
    uint8_t* imageRow = nullptr;
    auto decodeTarget = [&](uint32_t row) {
        imageRow = rowAt(row);
        return swapped ? decodedRow.data() : imageRow;
    };
    auto finish = [&](uint8_t* row) {
        if (swapped) SwapRedBlue(row, imageRow, width);
        std::memset(imageRow + rowBytes, 0, static_cast<size_t>(step - rowBytes));
    };
    auto sink = [&](uint32_t row, const uint8_t* samples) {
        uint8_t* target = rowAt(row);
        ConvertRow(source, samples, target);
        std::memset(target + rowBytes, 0, static_cast<size_t>(step - rowBytes));
    };
    // Uncompressed colour rows go from the file's bytes to the image in one pass, not through a
    // decoded copy of each row.
    auto rawColourRow = [&](uint32_t row, const uint8_t* samples) {
        uint8_t* target = rowAt(row);
        SwapRedBlue(samples, target, width);
        std::memset(target + rowBytes, 0, static_cast<size_t>(step - rowBytes));
    };
    if (source.Kind == TRowKind::YCbCr) {
        ReadTiffRgbRows(file, source.Layout, source.Orientation, stripFailure, sink);
    } else if (swapped && ReadTiffRawRows(file, source.Layout, static_cast<uint64_t>(rowBytes), rawColourRow)) {
        // Read in that one pass.
    } else if (HoldsBufferSamples(source.Kind) && TiffReadsByScanline(file)) {
        // The file's samples are the buffer's: decoded straight into its rows.
        ReadTiffScanlines(file, source.Layout, static_cast<uint64_t>(rowBytes), stripFailure, decodeTarget, finish);
    } else {
        ReadTiffRows(file, source.Layout, stripFailure, tileFailure, sink);
    }
    std::unique_ptr<TImageProcessor> processor = TImageProcessor::CreateForBuffer(buffer.get());
    if (source.Invert) processor->Invert();
    if (!upright) ApplyOrientation(*processor, source.Orientation);
    if (ExpandPrecision && source.Layout.BitsPerSample > 8) {
        processor->ExpandFromBits(std::max(processor->DetectPrecision(), 8));
    }

    TImageDataCore& core = Image.GetCore();
    core.InitIpp();
    core.SetBuffer(buffer.get());
    core.SetPrecision(IppBitsPerPixel(source.PixelFormat));
    core.SetOrgPrecision(IppBitsPerPixel(source.PixelFormat));
    core.SetImageRes(pixelSize);
    Image.GetMeta().SetImageTime(imageTime);
    Image.SetPageCount(pages);
    Image.SetNewSubfileType(static_cast<int32_t>(file.Defaulted32(TIFFTAG_SUBFILETYPE, 0)));
    Image.SetSubfileType(file.Defaulted16(TIFFTAG_OSUBFILETYPE, 0));
}

void SaveTiffFile(TImageData& Image, const std::string& FileName, bool Compress)
{
    if (!LoadTiffLib()) throw Exception("TIFF: unable to load tiff library");
    IntfPtr<IHvxMemoryIpp> buffer = Image.GetIppBuffer();
    const int32_t format = buffer ? buffer->GetPixelFormat() : 0;
    uint16_t samples = 0, bits = 0, photometric = 0;
    switch (format) {
    case IppFormat8uC1: samples = 1, bits = 8, photometric = PHOTOMETRIC_MINISBLACK; break;
    case IppFormat8uC3: samples = 3, bits = 8, photometric = PHOTOMETRIC_RGB; break;
    case IppFormat16uC1: samples = 1, bits = 16, photometric = PHOTOMETRIC_MINISBLACK; break;
    default: throw Exception(Format("TIFF: image has invalid datatype: %d", format));
    }
    const TPoint size = buffer->GetDimensions();
    const TDPoint pixelSize = Image.GetCore().GetImageRes();
    const TDateTime imageTime = Image.GetMeta().GetImageTime();
    const int32_t step = buffer->GetStep();
    const size_t rowBytes = static_cast<size_t>(size.X) * samples * bits / 8;
    bool scanlineFailed = false;
    std::string error;
    const bool written = WriteTiffFileSafely(
        FileName,
        [&](TTiffFile& file) {
            TIFF* tiff = file.Handle();
            const TTiffEntries& lib = LibTiff();
            SetTiffStripLayout(tiff, static_cast<uint32_t>(size.X), static_cast<uint32_t>(size.Y), Compress, bits <= 8);
            lib.SetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            lib.SetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(MicronsToDpi(pixelSize.X)));
            lib.SetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(MicronsToDpi(pixelSize.Y)));
            lib.SetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
            lib.SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
            lib.SetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
            lib.SetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
            lib.SetField(tiff, TIFFTAG_DATETIME, TiffDateTime(imageTime).c_str());
            // The top row first: the last row in memory. Colour goes from blue-green-red to RGB.
            auto* base = static_cast<uint8_t*>(buffer->GetData());
            if (!Compress) {
                // Uncompressed, the strip is the rows in the file's order: made here a band of
                // rows at a time in a buffer that stays in the cache, each band appended to the
                // strip as it is (libtiff adds raw data to the end of the strip), which spares
                // libtiff's own copy and a strip-sized buffer.
                constexpr size_t kBandBytes = size_t{1} << 20;
                const auto bandRows = static_cast<int32_t>(std::clamp<size_t>(kBandBytes / std::max<size_t>(rowBytes, 1), 1,
                                                                              static_cast<size_t>(size.Y)));
                const auto band = std::make_unique_for_overwrite<uint8_t[]>(rowBytes * static_cast<size_t>(bandRows));
                for (int32_t first = 0; first < size.Y; first += bandRows) {
                    const int32_t rows = std::min(bandRows, size.Y - first);
                    for (int32_t r = 0; r < rows; ++r) {
                        const uint8_t* source = base + static_cast<int64_t>(size.Y - 1 - first - r) * step;
                        uint8_t* target = band.get() + static_cast<size_t>(r) * rowBytes;
                        if (samples == 3) {
                            SwapRedBlue(source, target, size.X);
                        } else {
                            std::memcpy(target, source, rowBytes);
                        }
                    }
                    const auto bytes = static_cast<tmsize_t>(rowBytes * static_cast<size_t>(rows));
                    if (lib.WriteRawStrip(tiff, 0, band.get(), bytes) != bytes) {
                        scanlineFailed = true;
                        return false;
                    }
                }
                return true;
            }
            // The predictor changes the rows it is given: those rows go through a copy; the others
            // are handed over as they are.
            const bool copyRows = samples == 3 || bits <= 8;
            std::vector<uint8_t> row(copyRows ? rowBytes : 0);
            for (int32_t y = 0; y < size.Y; ++y) {
                uint8_t* source = base + static_cast<int64_t>(size.Y - 1 - y) * step;
                if (samples == 3) {
                    source = SwapRedBlue(source, row.data(), size.X);
                } else if (copyRows) {
                    source = static_cast<uint8_t*>(std::memcpy(row.data(), source, rowBytes));
                }
                if (lib.WriteScanline(tiff, source, static_cast<uint32_t>(y), 0) < 0) {
                    scanlineFailed = true;
                    return false;
                }
            }
            return true;
        },
        error);
    if (scanlineFailed) throw Exception("TIFF: exception writing scanlines");
    if (!written) Fail("TIFF: unable to create tiff file.\r\n\r\n%s", FileName);
    if (imageTime != 0 && SetFileModificationTime(FileName, imageTime) != 0) {
        throw Exception("Tiff: error setting file date");
    }
}

void InstallTiffImageDataLoaders()
{
    TImageDataLoaders& loaders = ImageDataLoaders();
    loaders.LoadTiffFile = &LoadTiffFile;
    loaders.SaveTiffFile = &SaveTiffFile;
}

}  // namespace orbenta
