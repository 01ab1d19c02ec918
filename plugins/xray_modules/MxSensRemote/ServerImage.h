// A server image (the persistent form of an image data object) turned into a block the host
// takes: a JPEG file (Format 1). A JPEG of 8 bits is handed over unchanged; every other image is
// decoded, reduced to 8 bits when it has more, and compressed as JPEG of quality 90, so that no
// image the server sends is one the host would drop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "acquisition/interfaces/MxBlock.h"
#include "acquisition/interfaces/MxIntf.h"

namespace orbenta {
class TObImageData;
}

namespace orbenta::MxSensRemote {

// The block the caller owns (none when the image holds no data or could not be converted; an
// unknown format is reported as "Unexpected imageformat '%s'"), with its format code, the
// category of "IMGMETA_MODALITY" and its size. Decoding and encoding errors propagate.
HMXBLOCK ConvertServerImage(TObImageData& Image, int32_t& Format, TXrayDeviceCategory& Category, size_t& Size);

// "Intra" 0, "Pan" 1, "Ceph" 2, "Tomo" 4, "Occl" 5, any other text 0 (exact comparison).
TXrayDeviceCategory CategoryOfModality(const std::string& Modality);

}  // namespace orbenta::MxSensRemote
