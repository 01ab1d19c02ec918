// A finished image of a Digora scanner as the host's image data: the 8-bit bitmap the control
// wrote loaded as it is, or its 12-bit raw rows (little-endian samples, first row at the bottom,
// no header) as 16-bit gray with the samples moved to the top bits and the rows turned upright;
// with the scanner's pixel size, scale factor, parameter lines and modality.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/records/ObImageData.h"
#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

namespace orbenta::ObDrvAcqDigora {

// The largest side the conversion takes.
inline constexpr int32_t DsdMaxImageSide = 65535;

// Width x Height 12-bit samples of Raw (rows bottom first) into Out (rows top first), each
// multiplied by 16. Raw holds at least Width x Height x 2 bytes, Out Width x Height samples.
void ExpandDsdRaw12(const uint8_t* Raw, int32_t Width, int32_t Height, uint16_t* Out);

// Fills Image from the file of Parms. A symbolic link or anything but a regular file is refused;
// a raw image must be 12 bits (format 1) of 1 to DsdMaxImageSide pixels a side within the file.
// Raises "Digora image has wrong format: BitCnt=%d, ImgFmt=%d" or "Dsd 16-bits ImageData size is
// too small (filesize:%d, should be: %d)"; the image library's errors propagate.
void DsdImageToImageData(const MxSensDigora::TDsdImageParms& Parms, TObImageData& Image);

}  // namespace orbenta::ObDrvAcqDigora
