// The intake of an image a Digora scanner has finished: the file the DSD engine left (raw 16-bit
// rows or an 8-bit bitmap) becomes the 8-bit DIB the module hands to the host, with a copy kept
// by the host's last-image keeper and the device's pre-filters applied; and the image category of
// the engine's image type. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/MxIntf.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

namespace orbenta {
class TPreFiltersCfg;
}

namespace orbenta::MxSensDigora {

// The file of Params as a new packed 8-bit DIB the caller owns; nullptr for a format other than
// raw (Bits 12 or more) and bitmap (Bits 8), a file that cannot be read, or a raw file shorter
// than its Width x Height 16-bit pixels. Filters (nullptr: none) converts and filters it. The
// image library's errors propagate; nothing made here is left behind.
HGLOBAL ReadDsdImageFile(const TDsdImageParms& Params, const TPreFiltersCfg* Filters);

// A copy of the packed DIB for the host's keeper of the last images (none: nothing).
void KeepLastImageDib(HGLOBAL Dib, double PixelSize);

// ImageType (Fallback when it is 0 and Fallback is above 0): 2 panoramic, 3 cephalometric,
// 4 tomographic, 5 occlusal, anything else intra-oral.
TXrayDeviceCategory DsdImageTypeToCategory(int32_t ImageType, int32_t Fallback);

// The name of a category's pre-filter setting ("Intra", "Pan", "Ceph", "Tmj", "Tomo", "Occl",
// "Col", "Doc"; the top bit ignored); empty for any other value.
std::string PreFilterCategoryName(uint8_t Category);

// Gamma 0: true, nothing changed. Otherwise, for an 8-bit DIB of 0 or 256 colours, each pixel p
// becomes round(256 x (red(p) / 255)^(1 - Gamma)) limited to 0..255 (a red of 0 taken as 1), and
// the palette the gray ramp; false.
bool ApplyDibGamma(HGLOBAL Dib, double Gamma);

}  // namespace orbenta::MxSensDigora
