/*
 * Loads the SDK's bitmap into an image object and sets its pixel size from the image record, or
 * zero by zero when that is unknown.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImageData.h"

#include <cmath>

#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

constexpr double kMicrometresPerMillimetre = 1000.0;

double Micrometres(double Millimetres)
{
    // A pixel of 0.1 mm becomes 100; NaN, infinite, zero and negative sizes become 0, which the
    // caller takes as unknown.
    return std::isfinite(Millimetres) && Millimetres > 0 ? Millimetres * kMicrometresPerMillimetre : 0.0;
}

}  // namespace

bool GipImageToImageData(const void* SgipImage, HGLOBAL Dib, TObImageData& Image)
{
    if (Dib == nullptr) return false;
    Image.LoadFromDibHandle(Dib);
    double width = 0;
    double height = 0;
    // The null test comes first because the type is read from the record.
    if (SgipImage != nullptr && IsXrayImageType(GipImageType(SgipImage))) {
        const TGipPixelSize size = GipPixelSize(SgipImage);
        width = Micrometres(size.Width);
        height = Micrometres(size.Height);
        // One bad direction makes the whole size unknown rather than half right.
        if (width == 0 || height == 0) width = height = 0;
    }
    Image.GetCore().SetImageRes(width, height);
    return true;
}

}  // namespace orbenta::ObDrvAcqKodak
