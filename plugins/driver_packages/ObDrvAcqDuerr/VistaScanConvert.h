// A raw VistaScan Easy image (16-bit gray samples with their pixel size) as the 8-bit gray DIB the
// host keeps: the intensity window from a 256-level histogram of the plate area (a rounded
// rectangle inside the image), black and white clips and gamma, an optional Gaussian noise
// filter, the mirror into the DIB's row order and the image's orientation.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyFiles.h"

namespace orbenta::ObDrvAcqDuerr {

struct TVistaScanConvertOptions {
    bool NoiseFilter = false;
    double NoiseStrength = 1.0;
    bool CustomRotMir = false;
    // 0 none, 1 90, 2 180, 3 270 degrees.
    int32_t Rotation = 0;
    // 0 none, 1 in X, 2 in Y, 3 both.
    int32_t Mirror = 0;
    double Gamma = 0;
    // Millimetres; no mask for a radius of 0.
    double MaskRadius = 6.0;
    double MaskInset = 1.0;
    double BlackClip = 0;
    double WhiteClip = 0;
};

// A length in millimetres as whole pixels of MeanPixelSize micrometres, halves to the even number.
int32_t MaskPixels(double Millimetres, double MeanPixelSize);

// The orientation codes (imaging/dib/DibGeometry.h) applied after the mirror into row order.
std::vector<int32_t> OrientationCodes(const TVistaScanEasyImageData& Image, const TVistaScanConvertOptions& Options);

// The converted image (the caller's), or none after the message that says why. A pixel size of
// 0 is taken as 100 micrometres after its message.
HGLOBAL ConvertVistaScanImage(TVistaScanEasyImageData Image, const TVistaScanConvertOptions& Options);

}  // namespace orbenta::ObDrvAcqDuerr
