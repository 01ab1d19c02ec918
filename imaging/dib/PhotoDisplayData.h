// What the DIB filter processor reads of an image record: the display flags, the structure
// filter's parameters and the intensity record. The image viewer's record implements this view.
#pragma once

#include <cstdint>

#include "imaging/dib/IntensityPalette.h"

namespace orbenta {

// Bits of the image record's flag word that select display filters (the other bits belong to the
// viewer).
inline constexpr uint32_t PhotoFlagInvert = 1u << 0;
inline constexpr uint32_t PhotoFlagPseudoColor = 1u << 1;
inline constexpr uint32_t PhotoFlagSharpen = 1u << 5;
inline constexpr uint32_t PhotoFlagSmooth = 1u << 6;
inline constexpr uint32_t PhotoFlagSuperFilter = 1u << 19;
inline constexpr int32_t PhotoFlagSuperFilterLevelShift = 20;  // preset index 0-3 in bits 20-21
inline constexpr uint32_t PhotoFlagMedian = 1u << 22;
inline constexpr uint32_t PhotoFlagEmboss = 1u << 23;
inline constexpr uint32_t PhotoFlagTestFilter = 1u << 24;
inline constexpr uint32_t PhotoFlagStFilter = 1u << 25;

class IPhotoDisplayData {
public:
    virtual ~IPhotoDisplayData() = default;
    virtual uint32_t GetFlags() const = 0;
    virtual int32_t GetStFilterThreshold() const = 0;
    virtual int32_t GetStFilterArea() const = 0;
    virtual int32_t GetStFilterEffect() const = 0;
    virtual TIntensityRecord GetIntensity() const = 0;
};

}  // namespace orbenta
