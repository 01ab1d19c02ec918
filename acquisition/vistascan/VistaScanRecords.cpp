/*
 * Decodes the scanner's byte records at fixed offsets and turns 16-bit scans into 8-bit gray DIBs.
 * The record accessors assemble their values from the stored bytes on each call.
 * InvertAndMirrorScan changes a sample buffer in place, ScanToGrayDib builds a new DIB from such a
 * buffer, and FilterScanNoise may replace a DIB with a blurred one.
 */
#include "acquisition/vistascan/VistaScanRecords.h"

#include <algorithm>
#include <cmath>

#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

int32_t Int32At(const uint8_t* Bytes, size_t At)
{
    // Little-endian whatever the host's order. Widening to unsigned first keeps a high top byte
    // from being shifted into the sign bit; FF FF FF FF gives -1.
    return static_cast<int32_t>(uint32_t{Bytes[At]} | uint32_t{Bytes[At + 1]} << 8 | uint32_t{Bytes[At + 2]} << 16 |
                                uint32_t{Bytes[At + 3]} << 24);
}

// Far beyond any blur a plate needs; larger radii would make the filter's tap count overflow.
constexpr double MostRadius = 1e6;

}  // namespace

int32_t TVistaScanFeatures::Model() const { return Int32At(Bytes.data(), 0); }

int32_t TVistaScanInfo::Width() const { return Int32At(Bytes.data(), 0); }
int32_t TVistaScanInfo::Height() const { return Int32At(Bytes.data(), 4); }
int32_t TVistaScanInfo::ResX() const { return Int32At(Bytes.data(), 8); }
int32_t TVistaScanInfo::ResY() const { return Int32At(Bytes.data(), 12); }

bool TVistaScanInfo::ScanTime(TDateTime& Time) const
{
    const uint16_t year = static_cast<uint16_t>(Bytes[30] | Bytes[31] << 8);
    return TryEncodeDateTime(year, Bytes[32], Bytes[33], Bytes[34], Bytes[35], Bytes[36], 0, Time);
}

bool TVistaScanInfo::SizeAccepted() const
{
    return Width() > 0 && Height() > 0 && Width() <= VistaScanMostSide && Height() <= VistaScanMostSide;
}

// Turns a mask with exactly one bit set into its 1-based position: 0x04 gives 3. Zero or several
// bits give 0.
int32_t VistaScanSlot(uint8_t Mask)
{
    for (int32_t slot = 1; slot <= 8; ++slot)
        if (Mask == 1u << (slot - 1)) return slot;
    return 0;
}

void InvertAndMirrorScan(std::vector<uint16_t>& Pixels, int32_t Width, int32_t Height)
{
    if (Width <= 0 || Height <= 0) {
        // Without a usable size there are no rows to swap, so the samples are only complemented.
        for (uint16_t& pixel : Pixels) pixel = static_cast<uint16_t>(~pixel);
        return;
    }
    // One pass: the rows of a top-bottom pair change places complemented.
    const size_t row = static_cast<size_t>(Width);
    const size_t rows = std::min(static_cast<size_t>(Height), Pixels.size() / row);
    for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        uint16_t* upper = Pixels.data() + row * top;
        uint16_t* lower = Pixels.data() + row * bottom;
        for (size_t x = 0; x < row; ++x) {
            const auto wasUpper = static_cast<uint16_t>(~upper[x]);
            upper[x] = static_cast<uint16_t>(~lower[x]);
            lower[x] = wasUpper;
        }
    }
    // Of 5 rows the loop swaps 0 with 4 and 1 with 3; row 2 has no partner and is complemented
    // here.
    if (rows % 2 == 1) {
        uint16_t* middle = Pixels.data() + row * (rows / 2);
        for (size_t x = 0; x < row; ++x) middle[x] = static_cast<uint16_t>(~middle[x]);
    }
    // Samples after the last counted row keep their place but are complemented too.
    for (size_t i = row * rows; i < Pixels.size(); ++i) Pixels[i] = static_cast<uint16_t>(~Pixels[i]);
}

HGLOBAL ScanToGrayDib(const std::vector<uint16_t>& Pixels, int32_t Width, int32_t Height, int32_t ResX, int32_t ResY)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Width, Height, 8, size);
    if (dib == nullptr) return nullptr;
    TLockedBlock locked(dib);
    auto* header = reinterpret_cast<TBitmapInfoHeader*>(locked.Data());
    // Sizes are in nanometres per pixel: 50000 gives 20000 pixels per metre. One zero clears both
    // axes.
    const bool resolution = ResX != 0 && ResY != 0;
    header->biXPelsPerMeter = resolution ? static_cast<int32_t>(std::lround(1e9 / ResX)) : 0;
    header->biYPelsPerMeter = resolution ? static_cast<int32_t>(std::lround(1e9 / ResY)) : 0;
    TiffWriteRows16(Pixels.data(), Width, Height, static_cast<uint8_t*>(DibGetBits(locked.Data())), Width * 2,
                    static_cast<int32_t>(DibRowBytes(locked.Data())), true, false, false, false, false, 16, 0xFFFF, false,
                    0);
    return dib;
}

void FilterScanNoise(HGLOBAL& Dib, double Radius)
{
    // Written as a negated range so that NaN is refused too.
    if (!(Radius > 0 && Radius < MostRadius)) return;
    // The old handle is freed only once the blurred DIB exists; if blurring yields none, Dib stays
    // as it was. After a swap, other copies of the old handle are invalid.
    if (HGLOBAL blurred = DibGaussianBlur(Dib, Radius)) {
        GlobalFree(Dib);
        Dib = blurred;
    }
}

}  // namespace orbenta
