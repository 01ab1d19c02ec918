/*
 * Turns TIFF files into DIBs held in global memory blocks, writes DIBs and raw gray rows as TIFF,
 * and reduces 16-bit gray samples to bytes. The public load functions all end in
 * LoadTiffToDibFrom, which sees that the TIFF library is loaded, lets Load check the tags and fill
 * a TLoaded, then turns the image upright, inverts it if white is zero and hands the block to the
 * caller. Load gives up by throwing a TLoadFailure, which becomes a report in the caller's message
 * mode. Both save functions set their tags before the first scanline and write inside a callback
 * of WriteTiffFileSafely. ReduceAdaptive16 serves the loader, while TiffWriteRows16 touches no
 * file and converts rows in memory.
 */
#include "imaging/tiff/TiffDib.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/tiff/TiffLib.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// Ends a load with the detail of its report.
struct TLoadFailure {
    std::string Detail;
};

// A block freed unless released.
struct TDibBlock {
    HGLOBAL Block = nullptr;
    ~TDibBlock()
    {
        if (Block != nullptr) GlobalFree(Block);
    }
    // Leaves null behind, so the destructor frees nothing and the block belongs to whoever takes
    // the result.
    HGLOBAL Release() { return std::exchange(Block, nullptr); }
};

// Saturates instead of wrapping: -5 becomes 0 and 300 becomes 255. The window formulas below rely
// on this for samples outside the window.
uint8_t Clamp8(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

// out[x] = table[in[x]] along a row. Eight words are read before their bytes go out as one
// 64-bit store: byte stores may alias anything, as far as the compiler knows, and would make it
// read the words again.
void LookUpBytes(const uint8_t* table, const uint16_t* in, uint8_t* out, int32_t width)
{
    // The table is indexed by the full 16-bit word without a check, so it must have 65536 entries.
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t words[2];
        std::memcpy(words, in + x, 16);
        uint64_t bytes = 0;
        // Word i sits in bits 16 * (i % 4) of words[i / 4] and its byte goes to bits 8 * i, which
        // matches memory order on a little-endian machine. For i = 5 that is bits 16 to 31 of
        // words[1], and the byte lands in bits 40 to 47.
        for (int i = 0; i < 8; ++i) bytes |= uint64_t{table[(words[i / 4] >> (16 * (i % 4))) & 0xFFFF]} << (8 * i);
        std::memcpy(out + x, &bytes, 8);
    }
    // The last width % 8 samples, or the whole row if it is narrower than 8.
    for (; x < width; ++x) out[x] = table[in[x]];
}

// How many samples hold each of the 65536 words, counted by the image library in bands of rows
// that its 32-bit counts hold.
std::vector<int64_t> WordCounts(const uint16_t* Source, int32_t Width, int32_t Height, int32_t SourceStep)
{
    std::vector<int64_t> counts(65536, 0);
    if (Width <= 0 || Height <= 0) return counts;
    // 65537 level boundaries enclose 65536 bins, so with the range 0 to 65536 each bin counts
    // exactly one word value.
    std::vector<Ipp32s> band(65536), levels(65537);
    // A band has at most INT32_MAX samples, so no bin can overflow even if every sample is equal.
    // A width of 10000 gives bands of 214748 rows.
    const int32_t bandRows = std::max(1, std::numeric_limits<int32_t>::max() / Width);
    for (int32_t first = 0; first < Height; first += bandRows) {
        const int32_t rows = std::min(bandRows, Height - first);
        const auto* start =
            reinterpret_cast<const Ipp16u*>(reinterpret_cast<const uint8_t*>(Source) + static_cast<int64_t>(first) * SourceStep);
        CheckIppStatus(ippiHistogramEven_16u_C1R(start, SourceStep, IppiSize{Width, rows}, band.data(), levels.data(), 65537, 0, 65536));
        for (size_t word = 0; word < counts.size(); ++word) counts[word] += static_cast<uint32_t>(band[word]);
    }
    return counts;
}

// ---- loading -----------------------------------------------------------------------------------

enum class TDibKind { Gray, Rgb, Palette };

struct TLoadOptions {
    bool Reduce16Bit;
    bool FullRange;
    bool UseGamma;
    double Gamma;
    uint16_t DefaultOrientation;
    uint8_t MessageMode;
};

// What Load learns, filled in step by step. The defaults stand where the file has no such tag: 100
// pixels per cm gives a pixel size of 100 in LoadTiffToDibFrom. If a load fails midway, the
// destructor of Dib frees the block.
struct TLoaded {
    TDibBlock Dib;
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    bool Invert = false;
    double PerCmX = 100;
    double PerCmY = 100;
    bool ResolutionKnown = false;
    std::string Description;
};

// Gives -1 for a missing tag, which the lower limit in Load rejects. The 64-bit result holds the
// full unsigned 32-bit range, so a huge value does not turn negative.
int64_t Dimension(const TTiffFile& file, uint32_t tag)
{
    uint32_t value = 0;
    return LibTiff().GetField(file.Handle(), tag, &value) == 1 ? value : -1;
}

// Samples of more than 8 bits, one 16-bit value each, rows as in the file. The rows come in
// order; the memory grows as they arrive.
std::vector<uint16_t> WideSamples(const TTiffFile& file, const TTiffLayout& layout)
{
    std::vector<uint16_t> samples;
    ReadTiffRows(file, layout, "error reading image.", "error reading image.", [&](uint32_t row, const uint8_t* in) {
        samples.resize((static_cast<size_t>(row) + 1) * layout.Width);
        // Taken anew for each row, because the resize above may have moved the buffer.
        uint16_t* out = samples.data() + static_cast<size_t>(row) * layout.Width;
        UnpackTiffSamples(in, layout.BitsPerSample, layout.Width,
                          [out](uint32_t x, uint32_t v) { out[x] = static_cast<uint16_t>(v); });
    });
    return samples;
}

// Wide samples to 8 bits: the adaptive window for 16-bit files when asked, else the upper 8 of the
// bits the largest sample uses (a plain shift by 4 would wrap bright 16-bit pixels to dark ones).
void ReduceWide(const std::vector<uint16_t>& samples, const TTiffLayout& layout, const TLoadOptions& options,
                uint8_t* bits, int64_t rowBytes)
{
    const auto width = static_cast<int32_t>(layout.Width);
    const auto height = static_cast<int32_t>(layout.Height);
    // Files of 9 to 15 bits take the shift below even when Reduce16Bit is set.
    if (layout.BitsPerSample == 16 && options.Reduce16Bit) {
        // The samples are packed without row padding, so the source step is two bytes per pixel.
        ReduceAdaptive16(samples.data(), width, height, width * 2, bits, static_cast<int32_t>(rowBytes),
                         options.FullRange, options.UseGamma, options.Gamma);
        return;
    }
    const uint16_t largest = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    // A largest sample of 4095 uses 12 bits, so the shift is 4 and 4095 becomes 255. With 300 it
    // is 9 bits and a shift of 1, giving 150. Values that already fit in 8 bits are not shifted,
    // so a dark image is not brightened.
    const int shift = std::max(std::bit_width(largest) - 8, 0);
    for (int64_t y = 0; y < height; ++y) {
        const uint16_t* in = samples.data() + y * width;
        uint8_t* out = bits + y * rowBytes;
        for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(in[x] >> shift);
    }
}

// Fills the DIB from a file of at most 8 bits per sample. File row r goes to stored row r,
// although a bottom-up DIB shows its first stored row at the bottom; Orient puts that right later.
void ReadNarrowRows(const TTiffFile& file, const TTiffLayout& layout, TDibKind kind, void* dib)
{
    auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
    const int64_t rowBytes = DibRowBytes(dib);
    const uint16_t bps = layout.BitsPerSample;
    const uint32_t width = layout.Width;
    ReadTiffRows(file, layout, "error reading image.", "error reading image.", [&](uint32_t row, const uint8_t* in) {
        uint8_t* out = bits + row * rowBytes;
        if (kind == TDibKind::Rgb) {
            const uint8_t* source = in;
            uint8_t* dest = out;
            // TIFF stores red first and a DIB blue first, so both branches swap the two. With four
            // samples per pixel the fourth is dropped, since the DIB has 24 bits.
            if (layout.SamplesPerPixel == 4) {
                CopyRow32To24SwapRB(source, 0, dest, static_cast<int32_t>(width), 0);
            } else {
                CopyRow24SwapRB(in, 0, out, 0, static_cast<int32_t>(width));
            }
        } else if (bps == 1 || bps == 4 || bps == 8) {
            // The packed bytes are taken as they are, for gray and palette alike. The count is
            // rounded up to whole bytes and leaves out the DIB's row padding: 10 pixels of 1 bit
            // take 2 bytes.
            std::memcpy(out, in, static_cast<size_t>((static_cast<int64_t>(width) * bps + 7) / 8));
        } else {
            // 2, 3, 5, 6 and 7 bits: no DIB has them; one 8-bit level per sample through the ramp.
            const uint8_t* ramp = GrayRampTable(bps);
            UnpackTiffSamples(in, bps, width, [&](uint32_t x, uint32_t v) { out[x] = ramp[v]; });
        }
    });
}

// The DIB's bit count for a gray file: 1 and 4 bits stay, everything else becomes 8-bit.
int32_t GrayDibBits(uint16_t bps) { return bps == 1 || bps == 4 ? bps : 8; }

// Checks everything that can be checked from the tags before it allocates the DIB, then reads the
// pixels. Orientation and inversion are merely noted in result, because they are applied to the
// finished DIB.
void Load(const TTiffFile& file, const TLoadOptions& options, TLoaded& result)
{
    if (!file) throw TLoadFailure{"unable to open tiff file"};
    const int64_t width = Dimension(file, TIFFTAG_IMAGEWIDTH);
    const int64_t height = Dimension(file, TIFFTAG_IMAGELENGTH);
    char* description = nullptr;
    // The library keeps ownership of this text and it goes away with the file, hence the copy into
    // result.
    if (LibTiff().GetField(file.Handle(), TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description != nullptr) {
        result.Description = description;
    }
    // Without these tags the file counts as one 8-bit gray sample per pixel with black as zero.
    const uint16_t spp = file.Get16(TIFFTAG_SAMPLESPERPIXEL, 1);
    const uint16_t bps = file.Get16(TIFFTAG_BITSPERSAMPLE, 8);
    const uint16_t photometric = file.Get16(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    result.Orientation = file.Get16(TIFFTAG_ORIENTATION, options.DefaultOrientation);
    // Built once because several checks below throw it. Its bpp is bits times samples, so three
    // samples of 16 bits are reported as 48.
    const TLoadFailure unsupported{Format("unsupported image Format:\r\nw,x=%d,%d, bpp=%d", width, height, int64_t{bps} * spp)};
    // Catches the -1 of a missing tag as well as images one pixel wide or high. The upper limit
    // makes the later casts to int32_t lossless.
    if (width <= 1 || height <= 1 || width > INT32_MAX || height > INT32_MAX) throw unsupported;
    const TTiffLayout layout{static_cast<uint32_t>(width), static_cast<uint32_t>(height), spp, bps};

    TDibKind kind = TDibKind::Gray;
    TTiffPalette palette;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        if (spp != 1 || bps < 1 || bps > 16) throw unsupported;
        // The samples are read unchanged; LoadTiffToDibFrom inverts the DIB after it has been
        // turned.
        result.Invert = photometric == PHOTOMETRIC_MINISWHITE;
        break;
    case PHOTOMETRIC_RGB:
        if (bps != 8 || (spp != 3 && spp != 4)) throw unsupported;
        kind = TDibKind::Rgb;
        break;
    case PHOTOMETRIC_PALETTE:
        // 1- and 4-bit palettes as well: SaveDibToTiffFile writes them.
        if (!ReadTiffPalette(file, bps, palette) || (bps != 1 && bps != 4 && bps != 8) || spp != 1) throw unsupported;
        kind = TDibKind::Palette;
        break;
    case PHOTOMETRIC_YCBCR: throw TLoadFailure{"the file is compressed with JPEG; this is not supported."};
    default: throw TLoadFailure{Format("unknown TIFFTAG_PHOTOMETRIC (%d).", int32_t{photometric})};
    }

    const TTiffResolution resolution = ReadTiffResolution(file);
    if (resolution.Known) {
        result.PerCmX = resolution.PerCmX;
        result.PerCmY = resolution.PerCmY;
        // The densities above are taken over whenever they are known, but they are reported as
        // known only if the unit is one of none, inch and centimetre.
        result.ResolutionKnown = resolution.Unit >= RESUNIT_NONE && resolution.Unit <= RESUNIT_CENTIMETER;
    }

    // RGB gives 24 bits, a palette file keeps its own 1, 4 or 8, and gray of 12 bits becomes 8
    // while gray of 4 bits stays 4.
    const int32_t dibBits = kind == TDibKind::Rgb ? 24 : (kind == TDibKind::Palette ? bps : GrayDibBits(bps));
    try {
        // Comes before the allocation, and the bits per row are multiplied in 64 bits, so a large
        // width cannot overflow on the way to the check.
        CheckedPixelBufferSize(DibWidthBytes(int64_t{dibBits} * width), height, 1, "TIFF reader");
    } catch (const EImageTooLarge& e) {
        throw TLoadFailure{e.Message};
    }
    try {
        // Also before the allocation, so that a file failing here costs no pixel memory.
        CheckTiffDataPresent(file, layout, "error reading image.");
    } catch (const Exception& e) {
        throw TLoadFailure{e.Message};
    }
    size_t size = 0;
    // From here on result owns the block, and any throw below frees it when the caller's TLoaded
    // goes out of scope.
    result.Dib.Block = kind == TDibKind::Gray ? DibCreateGrayHandle(layout.Width, layout.Height, dibBits, size)
                                              : DibCreateHandle(layout.Width, layout.Height, dibBits, 1 << dibBits, size);
    if (result.Dib.Block == nullptr) throw TLoadFailure{"error reading image."};
    const TLockedDib locked(result.Dib.Block);
    TBitmapInfoHeader* info = locked.Info();
    // The header counts pixels per metre in a signed 32-bit field: 118.11 per cm becomes 11811.
    // The clamp keeps an absurd density from a file within that field.
    info->biXPelsPerMeter = static_cast<int32_t>(std::clamp<int64_t>(Round(result.PerCmX * 100), 0, INT32_MAX));
    info->biYPelsPerMeter = static_cast<int32_t>(std::clamp<int64_t>(Round(result.PerCmY * 100), 0, INT32_MAX));
    if (kind == TDibKind::Palette) {
        std::memcpy(DibGetPalette(info), palette.Entries.data(), static_cast<size_t>(DibPaletteSize(info)));
    }
    try {
        // Only gray files get here with more than 8 bits, since the checks above hold RGB and
        // palette files to 8 or fewer. That is why ReduceWide can assume one sample per pixel.
        if (bps > 8) {
            ReduceWide(WideSamples(file, layout), layout, options, static_cast<uint8_t*>(DibGetBits(info)),
                       DibRowBytes(info));
        } else {
            ReadNarrowRows(file, layout, kind, info);
        }
    } catch (const Exception&) {
        throw TLoadFailure{"error reading image."};
    }
}

// Turns the DIB (TIFF row r as stored row r) upright with RotateMirrorDib; false when the
// orientation is not one TIFF defines.
bool Orient(HGLOBAL& dib, uint16_t orientation)
{
    const TTiffOrientationSteps steps = TiffOrientationSteps(orientation);
    if (!steps.Supported) return false;
    auto step = [&dib](int32_t code) {
        // dib refers to the handle that TLoaded owns, so a new handle takes over that ownership at
        // once. On a null result the handle stays as it was and the next step works on it.
        if (HGLOBAL result = RotateMirrorDib(dib, code, true)) dib = result;
    };
    // The rotation must come before the mirroring: a quarter turn followed by a mirror gives
    // another image than the same two in reverse order.
    if (steps.Rotate != 0) step(steps.Rotate / 90 + 2);  // 90 -> 3, 180 -> 4, 270 -> 5
    if (steps.MirrorX) step(1);
    if (steps.MirrorY) step(2);
    return true;
}

// Needed for gray files alone, so 24-bit DIBs do not occur here.
void Invert(HGLOBAL dib)
{
    if (DibHandleBitCount(dib) == 8) {
        DibInvert8Bit(dib);
        return;
    }
    // 1- and 4-bit DIBs: white is zero through the colour table.
    const TLockedDib locked(dib);
    if (locked) DibInvertPalette(locked.Dib(), DibNumColors(locked.Dib()));
}

// ---- writing -----------------------------------------------------------------------------------

void SetResolutionPerCm(TIFF* tiff, int32_t xPelsPerMeter, int32_t yPelsPerMeter)
{
    LibTiff().SetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    LibTiff().SetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(xPelsPerMeter / 100.0));
    LibTiff().SetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(yPelsPerMeter / 100.0));
}

bool SetFileDate(const std::string& fileName, TDateTime fileDate)
{
    // A date of 0 leaves the file's time alone and counts as success.
    return fileDate == 0 || SetFileModificationTime(fileName, fileDate) == 0;
}

}  // namespace

// The log entry is written in every mode and comes first, so it exists even when the call ends in
// an exception. With TiffMessageRaise the function does not return, so callers must hold their
// resources in objects that clean up by themselves; in the other modes they go on and return a
// failure.
void ReportTiffLoadError(const std::string& FileName, const std::string& Detail, uint8_t MessageMode)
{
    const std::string text = FileName.empty() ? "Error loading TIFF image\r\n\r\n" + Detail
                                              : "Error loading TIFF image " + FileName + "\r\n\r\n" + Detail;
    LogImage(text, llInfo);
    if (MessageMode == TiffMessageBox) ShowErrorMsg(text);
    if (MessageMode == TiffMessageRaise) throw Exception(text);
}

namespace {

// The load of LoadTiffToDibEx from the file Open gives; FileName names it in the reports.
HGLOBAL LoadTiffToDibFrom(const std::function<std::unique_ptr<TTiffFile>(bool LogWarnings)>& Open,
                          const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange,
                          uint16_t DefaultOrientation, double& PixelSizeX, double& PixelSizeY, bool& ResolutionKnown,
                          std::string& Description, bool UseGamma, double Gamma, uint8_t MessageMode)
{
    // Cleared before anything can fail. PixelSizeX and PixelSizeY are different: they keep the
    // caller's values when the load fails.
    Size = 0;
    ResolutionKnown = false;
    Description.clear();
    // The library is left as it was found.
    const bool loadedHere = !IsTiffLibLoaded();
    if (loadedHere && !LoadTiffLib()) {
        ReportTiffLoadError(FileName, "unable to load tiff library", MessageMode);
        return nullptr;
    }
    // Unloads the library on every way out, exceptions included, but only if this call loaded it.
    // It is declared before the file is opened, so the file, which closes at the end of the try
    // block, is gone before the library is.
    struct TFreeLibrary {
        bool Free;
        ~TFreeLibrary()
        {
            if (Free) FreeTiffLib();
        }
    } freeLibrary{loadedHere};

    TLoaded loaded;
    try {
        const std::unique_ptr<TTiffFile> file = Open(MessageMode == TiffMessageSilentWithWarnings);
        Load(*file, {Reduce16Bit, FullRange, UseGamma, Gamma, DefaultOrientation, MessageMode}, loaded);
    } catch (const TLoadFailure& failure) {
        ReportTiffLoadError(FileName, failure.Detail, MessageMode);
        return nullptr;
    }
    // There are 10000 micrometres in a centimetre, so 100 pixels per cm give a pixel size of 100.
    PixelSizeX = 10000 / loaded.PerCmX;
    PixelSizeY = 10000 / loaded.PerCmY;
    ResolutionKnown = loaded.ResolutionKnown;
    Description = loaded.Description;
    // An unknown orientation is reported but does not fail the load: the image is returned as
    // stored. With TiffMessageRaise the report throws instead, and loaded frees the DIB.
    if (!Orient(loaded.Dib.Block, loaded.Orientation)) {
        ReportTiffLoadError(FileName, Format("unsupported image orientation:\r\n\r\nOrientation=%d", int32_t{loaded.Orientation}),
                            MessageMode);
    }
    if (loaded.Invert) Invert(loaded.Dib.Block);
    // Measured after the rotation, because a quarter turn changes the row padding. An 8-bit image
    // of 10 x 3 has 3 rows of 12 bytes, but turned it has 10 rows of 4.
    Size = static_cast<size_t>(DibHandleTotalSize(loaded.Dib.Block));
    // From here the caller owns the block and has to free it.
    return loaded.Dib.Release();
}

}  // namespace

HGLOBAL LoadTiffToDibEx(const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange,
                        uint16_t DefaultOrientation, double& PixelSizeX, double& PixelSizeY, bool& ResolutionKnown,
                        std::string& Description, bool UseGamma, double Gamma, uint8_t MessageMode)
{
    return LoadTiffToDibFrom([&](bool LogWarnings) { return std::make_unique<TTiffFile>(FileName, "r", LogWarnings); },
                             FileName, Size, Reduce16Bit, FullRange, DefaultOrientation, PixelSizeX, PixelSizeY,
                             ResolutionKnown, Description, UseGamma, Gamma, MessageMode);
}

// Loads from an open descriptor; Name serves the file object and the reports. Resolution and
// description are read but dropped.
HGLOBAL LoadTiffToDibFromDescriptor(int Descriptor, const std::string& Name, size_t& Size, bool Reduce16Bit,
                                    bool FullRange, bool UseGamma, double Gamma, uint8_t MessageMode)
{
    double x = 0, y = 0;
    bool known = false;
    std::string description;
    // Read, never mapped: a file another user may shorten meanwhile must end the read with an
    // error, not the process with a bus error.
    const auto open = [&](bool LogWarnings) {
        ::lseek(Descriptor, 0, SEEK_SET);
        return std::make_unique<TTiffFile>(Descriptor, Name, "rm", LogWarnings);
    };
    return LoadTiffToDibFrom(open, Name, Size, Reduce16Bit, FullRange, ORIENTATION_TOPLEFT, x, y, known, description,
                             UseGamma, Gamma, MessageMode);
}

HGLOBAL LoadTiffToDib(const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange, double& PixelSizeX,
                      double& PixelSizeY, bool& ResolutionKnown, bool UseGamma, double Gamma, uint8_t MessageMode)
{
    std::string description;
    return LoadTiffToDibEx(FileName, Size, Reduce16Bit, FullRange, ORIENTATION_TOPLEFT, PixelSizeX, PixelSizeY,
                           ResolutionKnown, description, UseGamma, Gamma, MessageMode);
}

HGLOBAL LoadTiffToDibSimple(const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange, bool UseGamma,
                            double Gamma, uint8_t MessageMode)
{
    double x = 0, y = 0;
    bool known = false;
    return LoadTiffToDib(FileName, Size, Reduce16Bit, FullRange, x, y, known, UseGamma, Gamma, MessageMode);
}

bool SaveDibToTiffFile(const std::string& FileName, HGLOBAL Dib, bool Compress, TDateTime FileDate, bool /*Quiet*/)
{
    if (!LoadTiffLib()) return false;
    // 16- and 32-bit pixels are written as the RGB of their colours.
    TDibBlock converted;
    HGLOBAL source = Dib;
    {
        // In a scope of its own, so this lock has ended before source, which may be the same
        // block, is locked again.
        const TLockedDib locked(Dib);
        if (locked.Info() == nullptr) return false;
        const int32_t bitCount = locked.Info()->biBitCount;
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 16 && bitCount != 32) {
            return false;
        }
        if (bitCount == 16 || bitCount == 32) {
            size_t size = 0;
            converted.Block = ConvertDibTo24Bit(locked.Info(), size);
            if (converted.Block == nullptr) return false;
            source = converted.Block;
        }
    }
    const TLockedDib locked(source);
    const TBitmapInfoHeader* info = locked.Info();
    const int32_t bitCount = info->biBitCount;
    const TDibSize size = DibGetSize(info);
    const int64_t rowBytes = DibRowBytes(info);
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(info));
    // A negative height in the header marks a DIB whose first stored row is the top one.
    const bool topDown = info->biHeight < 0;
    std::string error;
    const bool written = WriteTiffFileSafely(
        FileName,
        [&](TTiffFile& file) {
            TIFF* tiff = file.Handle();
            const TTiffEntries& lib = LibTiff();
            SetTiffStripLayout(tiff, static_cast<uint32_t>(size.Width), static_cast<uint32_t>(size.Height), Compress,
                               bitCount == 8 || bitCount == 24);
            SetResolutionPerCm(tiff, info->biXPelsPerMeter, info->biYPelsPerMeter);
            lib.SetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
            if (bitCount == 24) {
                lib.SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
                lib.SetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
                lib.SetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            } else {
                lib.SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
                lib.SetField(tiff, TIFFTAG_BITSPERSAMPLE, bitCount);
                // Even a gray DIB is written as a palette image, so its colour table survives as
                // it is. Load accepts 1, 4 and 8 bits with a palette, so the result can be read
                // back.
                lib.SetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
                const size_t entries = size_t{1} << bitCount;
                // The library reads 2^bitCount values from each of the three arrays, however few
                // colours the DIB has. The arrays therefore have full length and the unused
                // entries stay black.
                std::vector<uint16_t> red(entries, 0), green(entries, 0), blue(entries, 0);
                const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(info));
                for (size_t i = 0; i < std::min<size_t>(entries, static_cast<size_t>(DibNumColors(info))); ++i) {
                    // TIFF colour maps have 16 bits per channel. The factor 257 repeats the byte
                    // in both halves, so 255 becomes 65535 and 128 becomes 32896; a factor of 256
                    // would leave white short of the maximum.
                    red[i] = static_cast<uint16_t>(table[i].rgbRed * 257);
                    green[i] = static_cast<uint16_t>(table[i].rgbGreen * 257);
                    blue[i] = static_cast<uint16_t>(table[i].rgbBlue * 257);
                }
                lib.SetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
            }
            // Each row is written from a copy, because the swap of red and blue works in place and
            // must not change the caller's DIB.
            std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
            for (int32_t y = 0; y < size.Height; ++y) {
                // The file is written top row first. In a bottom-up DIB of 100 rows, file row 0 is
                // stored row 99.
                const int64_t stored = topDown ? y : size.Height - 1 - y;
                std::memcpy(row.data(), bits + stored * rowBytes, row.size());
                if (bitCount == 24) CopyRow24SwapRB(row.data(), 0, row.data(), 0, size.Width);
                if (lib.WriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
            }
            return true;
        },
        error);
    // The date is set after the file is complete, as writing would change it again. If setting it
    // fails, the result is false although the image has been written.
    return written && SetFileDate(FileName, FileDate);
}

// Writes 8- or 16-bit gray rows uncompressed with black as zero. RowStride is in bytes and may be
// larger than the row; the surplus is not written.
bool SaveRawToTiffFile(const std::string& FileName, int32_t Width, int32_t RowStride, TDateTime FileDate,
                       int32_t Height, int32_t BitsPerSample, int32_t XPelsPerMeter, int32_t YPelsPerMeter,
                       const void* Pixels, bool Quiet, bool RowsTopDown)
{
    if (!LoadTiffLib()) return false;
    const int64_t rowBytes = static_cast<int64_t>(Width) * BitsPerSample / 8;
    // The stride must cover a row, which also excludes negative strides; RowsTopDown expresses the
    // row order instead. For 100 pixels of 16 bits the stride must be at least 200.
    const bool usable = Pixels != nullptr && Width > 0 && Height > 0 && (BitsPerSample == 8 || BitsPerSample == 16) &&
                        RowStride >= rowBytes;
    bool created = false;
    std::string error;
    const bool written = usable && WriteTiffFileSafely(
                                       FileName,
                                       [&](TTiffFile& file) {
                                           // Set once the callback runs, which tells a failure
                                           // while writing from one before it and so selects the
                                           // message below. Unusable arguments are also reported
                                           // as a write error.
                                           created = true;
                                           TIFF* tiff = file.Handle();
                                           const TTiffEntries& lib = LibTiff();
                                           SetTiffStripLayout(tiff, static_cast<uint32_t>(Width),
                                                              static_cast<uint32_t>(Height), false, false);
                                           SetResolutionPerCm(tiff, XPelsPerMeter, YPelsPerMeter);
                                           lib.SetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
                                           lib.SetField(tiff, TIFFTAG_BITSPERSAMPLE, BitsPerSample);
                                           lib.SetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
                                           const auto* rows = static_cast<const uint8_t*>(Pixels);
                                           std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
                                           for (int32_t y = 0; y < Height; ++y) {
                                               const int64_t stored = RowsTopDown ? y : Height - 1 - y;
                                               std::memcpy(row.data(), rows + stored * RowStride, row.size());
                                               if (lib.WriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) < 0) {
                                                   return false;
                                               }
                                           }
                                           return true;
                                       },
                                       error);
    const bool ok = written && SetFileDate(FileName, FileDate);
    if (!ok && !Quiet) {
        ShowErrorMsg((created || !usable ? "Error writing tiff file:\r\n\r\n" : "Error creating tiff file:\r\n\r\n") + FileName);
    }
    return ok;
}

// ---- reductions --------------------------------------------------------------------------------

void ReduceAdaptive16(const uint16_t* Source, int32_t Width, int32_t Height, int32_t SourceStep, uint8_t* Dest,
                      int32_t DestStep, bool FullRange, bool UseGamma, double Gamma)
{
    constexpr int32_t Levels = 65536;
    std::vector<int64_t> h(Levels, 0);
    auto row = [&](int32_t y) {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(Source) + static_cast<int64_t>(y) * SourceStep);
    };
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) ++h[row(y)[x]];
    // Pure black and pure white samples often say nothing about the picture, so they take no part
    // in finding the window. They are still converted at the end.
    h[0] = h[Levels - 1] = 0;
    int64_t total = 0;
    for (int64_t count : h) total += count;

    // Both searches stop 10 levels short of the far end and return that limit if no count passes:
    // 65526 here and 10 in lastFrom. The window is then negative, and the width test further down
    // replaces it.
    auto firstFrom = [](const std::vector<int64_t>& counts, int64_t threshold) {
        for (int32_t i = 0; i < 65526; ++i)
            if (counts[static_cast<size_t>(i)] > threshold) return i;
        return 65526;
    };
    auto lastFrom = [](const std::vector<int64_t>& counts, int64_t threshold) {
        for (int32_t i = 65535; i > 10; --i)
            if (counts[static_cast<size_t>(i)] > threshold) return i;
        return 10;
    };

    int32_t lo = 0;
    int32_t width = 65535;
    // Only the extreme levels (or nothing): they keep their meaning, black and white; a flat image
    // stays flat.
    if (total > 0) {
        lo = firstFrom(h, 0);
        const int32_t hi = lastFrom(h, 0);
        // Looks at the darkest fifth of the occupied range. With levels 1000 to 5000 in use, d is
        // 1800.
        const auto d = static_cast<int32_t>(lo + Round((hi - lo) * 0.2));
        int64_t low = 0;
        for (int32_t i = lo; i <= std::min(d, Levels - 1); ++i) low += h[static_cast<size_t>(i)];
        // If that fifth holds at least 8 percent of the counted samples it is part of the picture,
        // and just levels 0 to 15 are dropped. Otherwise it is a thin dark tail and is dropped
        // whole, so the window starts above it.
        const int32_t cleared = low * 100 >= total * 8 ? 15 : std::min(d, Levels - 1);
        for (int32_t i = 0; i <= cleared; ++i) h[static_cast<size_t>(i)] = 0;

        int32_t windowLo = 0, windowHi = 0;
        if (FullRange) {
            windowLo = firstFrom(h, 0);
            windowHi = lastFrom(h, 0);
        } else {
            // Moving sum of the 30 levels i - 14 .. i + 15.
            std::vector<int64_t> s(Levels, 0);
            int64_t sum = 0;
            // The sum for level 0, whose lower part would lie below the histogram. Each step then
            // adds level i + 16 and removes level i - 14, which gives the sum for i + 1.
            for (int32_t i = 0; i <= 15; ++i) sum += h[static_cast<size_t>(i)];
            int64_t peak = 0;
            for (int32_t i = 0; i < Levels; ++i) {
                s[static_cast<size_t>(i)] = sum / 30;
                peak = std::max(peak, s[static_cast<size_t>(i)]);
                if (i + 16 < Levels) sum += h[static_cast<size_t>(i + 16)];
                if (i - 14 >= 0) sum -= h[static_cast<size_t>(i - 14)];
            }
            // The dark end needs 2 percent of the smoothed peak, the bright end a mere 0.1
            // percent, so faint highlights stay inside the window. A peak of 10000 gives
            // thresholds of 200 and 10.
            windowLo = firstFrom(s, Round(peak * 0.02));
            windowHi = lastFrom(s, Round(peak * 0.001));
        }
        lo = windowLo;
        width = windowHi - windowLo;
        // Keeps the division below from meeting a zero or negative width, as with an image of one
        // single level.
        if (width <= 1) width = Levels;
    }
    const double power = 1 - Gamma;
    // The curve applies for a Gamma below 1 only; from 1 upwards the exponent would be zero or
    // negative, and the mapping is linear.
    const bool curved = UseGamma && power > 0;
    for (int32_t y = 0; y < Height; ++y) {
        const uint16_t* in = row(y);
        uint8_t* out = Dest + static_cast<int64_t>(y) * DestStep;
        for (int32_t x = 0; x < Width; ++x) {
            const int64_t v = in[x];
            if (curved) {
                // Samples at or below lo are set apart because a negative base with a fractional
                // exponent has no real result. With lo 1000, width 4000 and Gamma 0.5, sample 1160
                // gives the root of 0.04, which is 0.2, and so 51.
                out[x] = v <= lo ? 0 : Clamp8(Round(std::pow(static_cast<double>(v - lo) / width, power) * 255));
            } else {
                // The same sample without the curve: 160 * 255 / 4000 gives 10. Samples outside
                // the window end at 0 or 255 in Clamp8.
                out[x] = Clamp8((v - lo) * 255 / width);
            }
        }
    }
}

// Converts rows of words with 1 to 16 significant bits to bytes, by a plain shift or through a
// window found automatically. Both steps are in bytes, and Dest needs room for Width bytes in each
// row.
void TiffWriteRows16(const uint16_t* Source, int32_t Width, int32_t Height, uint8_t* Dest, int32_t SourceStep,
                     int32_t DestStep, bool AutoWindow, bool FullRange, bool Invert, bool LeftAligned, bool SwapBytes,
                     int32_t SignificantBits, uint16_t Mask, bool UseGamma, double Gamma)
{
    const int32_t n = std::clamp(SignificantBits, 1, 16);
    const int64_t levels = int64_t{1} << n;
    // A sample depends on its word alone: every step below works on the 65536 words, and the
    // pixels are read twice, once to count their words and once to look their bytes up.
    auto sampleOf = [&](uint16_t word) -> int64_t {
        if (SwapBytes) word = static_cast<uint16_t>(word << 8 | word >> 8);
        if (LeftAligned) word = static_cast<uint16_t>(word >> (16 - n));
        return word & Mask & (levels - 1);
    };
    auto sourceRow = [&](int32_t y) {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(Source) + static_cast<int64_t>(y) * SourceStep);
    };
    int64_t lo = 0;
    int64_t window = levels;
    if (AutoWindow) {
        const std::vector<int64_t> words = WordCounts(Source, Width, Height, SourceStep);
        std::vector<int64_t> h(static_cast<size_t>(levels), 0);
        // Several words can give the same sample, for example when they differ in masked bits, so
        // their counts are added up.
        for (int32_t word = 0; word < 65536; ++word)
            h[static_cast<size_t>(sampleOf(static_cast<uint16_t>(word)))] += words[static_cast<size_t>(word)];
        // Empty and saturated samples would otherwise dominate the peak.
        h.front() = h.back() = 0;
        const auto fullest = static_cast<int64_t>(std::max_element(h.begin(), h.end()) - h.begin());
        if (levels >= 3) {
            if (fullest == 0) {
                h[0] = h[1];
            } else if (fullest == levels - 1) {
                h[static_cast<size_t>(fullest)] = h[static_cast<size_t>(levels - 2)];
            } else {
                // A single spike is levelled to the mean of its neighbours, so that it does not
                // raise the thresholds taken from the peak. A count of 5000 between 300 and 500
                // becomes 400.
                h[static_cast<size_t>(fullest)] = (h[static_cast<size_t>(fullest - 1)] + h[static_cast<size_t>(fullest + 1)]) / 2;
            }
        }
        const int64_t peak = *std::max_element(h.begin(), h.end());
        // The comparisons below are strict, so in full range a level needs at least 2 samples to
        // count. Otherwise a peak of 1000 gives thresholds of 50 and 10, and the upper one never
        // falls below 4, which keeps stray bright pixels out.
        const int64_t lowThreshold = FullRange ? 1 : Round(peak * 0.05);
        const int64_t highThreshold = FullRange ? 1 : std::max<int64_t>(Round(peak * 0.01), 4);
        const int64_t lowStart = FullRange ? 0 : 10;
        const int64_t highStart = FullRange ? levels - 1 : levels - 10;
        // These starting values remain if no level passes. With 64 levels or fewer neither loop
        // runs at all, so 6 bits without full range give the window 10 to 54.
        int64_t hi = highStart;
        lo = lowStart;
        for (int64_t i = lowStart; i < levels - 64; ++i) {
            if (h[static_cast<size_t>(i)] > lowThreshold) {
                lo = i;
                break;
            }
        }
        for (int64_t i = highStart; i > 64; --i) {
            if (h[static_cast<size_t>(i)] > highThreshold) {
                hi = i;
                break;
            }
        }
        window = hi - lo;
        // Reached for instance with 4 bits: lo is 10 and hi is 6, and the window of -4 is replaced
        // by 16.
        if (window <= 1) window = levels;
    }
    // Every sample of one level becomes the same byte: the bytes of all levels first, then one
    // look-up per sample (a plate has millions of samples, at most 65536 levels).
    const double power = 1 - Gamma;
    std::vector<uint8_t> bytes(static_cast<size_t>(levels));
    for (int64_t level = 0; level < levels; ++level) {
        int64_t v = level;
        int64_t value = 0;
        if (!AutoWindow) {
            // Without a window the upper 8 bits are kept or fewer bits are moved up: 4095 of 12
            // bits becomes 255, 63 of 6 bits becomes 252.
            value = n >= 8 ? v >> (n - 8) : v << (8 - n);
        } else {
            if (UseGamma && power > 0) {
                // Unlike in ReduceAdaptive16, the curve is applied before lo is subtracted. With
                // window 4000, lo 100 and Gamma 0.5, level 1000 is raised to 2000 and then gives
                // 1900 * 255 / 4000 = 121.
                v = Round(std::pow(static_cast<double>(std::max<int64_t>(v, 1)) / window, power) * window);
            }
            value = (v - lo) * 255 / window;
        }
        const uint8_t byte = Clamp8(value);
        // Inverted after the clamp, so levels below the window become white and those above it
        // black.
        bytes[static_cast<size_t>(level)] = Invert ? static_cast<uint8_t>(255 - byte) : byte;
    }
    // Joins the two mappings, word to sample and sample to byte, in one table of the size that
    // LookUpBytes needs. Swapping, shifting and masking thus cost nothing per pixel.
    std::vector<uint8_t> byteOfWord(65536);
    for (int32_t word = 0; word < 65536; ++word)
        byteOfWord[static_cast<size_t>(word)] = bytes[static_cast<size_t>(sampleOf(static_cast<uint16_t>(word)))];
    for (int32_t y = 0; y < Height; ++y) LookUpBytes(byteOfWord.data(), sourceRow(y), Dest + static_cast<int64_t>(y) * DestStep, Width);
}

}  // namespace orbenta
