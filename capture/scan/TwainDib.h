// Packed DIBs from the pixel rows a scanner source delivers, and the placement of a memory
// transfer's strips into whole rows. Every size comes from the source, so every row and strip is
// checked against the bytes really there; a DIB that would exceed the pixel-buffer limit is not
// made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/scan/TwainTypes.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// What goes with the rows of a raw image.
struct TRawImageFacts {
    TW_IMAGEINFO Info{};
    // Rows top first (a memory transfer), else bottom first (a native transfer's DIB bits).
    bool TopDown = true;
    std::optional<uint16_t> PixelFlavor;  // none: chocolate
    std::optional<uint16_t> Units;        // none: DefaultUnits
    uint16_t DefaultUnits = TWUN_INCHES;
    const TW_PALETTE8* Palette = nullptr;
};

// The DWORD-aligned length of a row of Width pixels of BitsPerPixel bits; 0 when either is not
// positive or the row is too long.
int64_t TwainRowBytes(int32_t BitsPerPixel, int32_t Width);

// Pixels per metre of a FIX32 resolution in Units: inches and centimetres, else 0.
int32_t PelsPerMeterOf(double Resolution, uint16_t Units);

// The rows (TwainRowBytes each, as many as Size holds up to ImageLength) as a packed DIB: black
// and white (palette in the pixel flavour's order), gray up to 8 bits (a gray ramp), 16-bit gray
// windowed through its histogram to 8 bits, RGB of 24 or 32 bits (samples swapped into the DIB's
// blue-green-red order), palette images. Rows the data does not fill stay zero. None with Problem
// "Cannot handle image with pixel type '%s' and '%d' bits per pixel" for other kinds, or a problem
// of the size.
HGLOBAL TwainRawToDib(const TRawImageFacts& Facts, const uint8_t* Data, size_t Size, std::string& Problem);

// The image of a memory transfer: its strips placed into whole rows of TwainRowBytes.
class TMemoryTransferImage {
public:
    // Reserves (RowBytes x ImageLength div Preferred + 1) x Preferred bytes; raises
    // EImageTooLarge when that exceeds the pixel-buffer limit.
    TMemoryTransferImage(const TW_IMAGEINFO& Info, uint32_t Preferred);
    size_t Reserved() const { return reserved_; }
    // Places a strip: by its row layout (Rows rows of BytesPerRow from row YOffset and pixel
    // XOffset) when the source gives one, else its BytesWritten bytes after the bytes so far.
    // False when the strip reaches beyond what a buffer holds or the image may be.
    bool Place(const TW_IMAGEMEMXFER& Strip);
    // The rows received so far.
    const uint8_t* Data() const { return data_.data(); }
    size_t Received() const { return received_; }
    int64_t RowBytes() const { return rowBytes_; }

private:
    bool Grow(size_t End);

    int64_t rowBytes_;
    int32_t bitsPerPixel_;
    size_t reserved_;
    size_t received_ = 0;
    std::vector<uint8_t> data_;
};

}  // namespace orbenta
