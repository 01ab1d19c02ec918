// What the scanner library hands over about a scan: its features record (52 bytes), the
// information record of one image (104 bytes) and the image's 16-bit pixels, turned here into the
// 8-bit gray DIB the program keeps. Records are decoded byte by byte (little-endian), whatever the
// library's own alignment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

inline constexpr size_t VistaScanFeaturesSize = 52;
inline constexpr size_t VistaScanInfoSize = 104;
inline constexpr size_t VistaScanDiagSize = 24;
// The scanner model whose slots 3 and 4 are not shown and whose images are not turned.
inline constexpr int32_t VistaScanModelUnturned = 12;
// The largest side of a plate image taken into memory.
inline constexpr int32_t VistaScanMostSide = 16384;

struct TVistaScanFeatures {
    std::array<uint8_t, VistaScanFeaturesSize> Bytes{};
    int32_t Model() const;
    bool AutoEraseSupported() const { return Bytes[13] != 0; }
};

struct TVistaScanInfo {
    std::array<uint8_t, VistaScanInfoSize> Bytes{};
    int32_t Width() const;
    int32_t Height() const;
    // Pixel size in nanometres.
    int32_t ResX() const;
    int32_t ResY() const;
    // Bit n - 1: the plate came from slot n.
    uint8_t SlotMask() const { return Bytes[28]; }
    // The scan's date and time; none (false) when they form no valid moment.
    bool ScanTime(TDateTime& Time) const;
    // Width and Height both 1 .. VistaScanMostSide.
    bool SizeAccepted() const;
};

// The slot number (1 to 8) of a mask with exactly one bit, else 0.
int32_t VistaScanSlot(uint8_t Mask);

// The scanner's pixels, top row first, complemented in place and mirrored top to bottom, as the
// library delivers them for the host's bottom-up DIB rows.
void InvertAndMirrorScan(std::vector<uint16_t>& Pixels, int32_t Width, int32_t Height);
// The pixels (after InvertAndMirrorScan) as an 8-bit gray DIB with an automatic intensity window
// and round(1e9 / ResX) and round(1e9 / ResY) pixels per metre (both 0 when either is 0); none
// when the block cannot be had. Pixels holds Width x Height samples.
HGLOBAL ScanToGrayDib(const std::vector<uint16_t>& Pixels, int32_t Width, int32_t Height, int32_t ResX, int32_t ResY);
// The Gaussian noise filter of Radius over Dib (replaced); a radius no blur can take (not above
// 0, or too large for its taps) leaves it as it is.
void FilterScanNoise(HGLOBAL& Dib, double Radius);

}  // namespace orbenta
