/*
 * Carries a scanner picture from raw video rows to the gray snapshot that gets delivered.
 * FrameToDib24 wraps rows in a 24-bit DIB, and IonSnapshotDib takes such a DIB, averages it to
 * gray, shrinks it when IonSnapshotSize asks for that, and writes an 8-bit DIB. Both return a new
 * global handle that the caller must free, and null when they fail.
 */
#include "plugins/xray_modules/MxSensIon/IonImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/values/HvxMemory.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Format.h"

namespace orbenta::MxSensIon {
namespace {

constexpr int32_t kSuperSampling = 8;

}  // namespace

HGLOBAL FrameToDib24(const uint8_t* Rows, size_t Length, int32_t Width, int32_t Height)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(Width, Height, 24, 0, size);
    if (dib == nullptr) return nullptr;
    const TLockedDib locked(dib);
    if (!locked) {
        GlobalFree(dib);
        return nullptr;
    }
    // The copy is bounded by both the DIB's pixel bytes and the frame's length, so neither buffer
    // is overrun. The rows are copied as one run, so they must already have the DIB's row padding.
    const auto pixels = static_cast<size_t>(DibImageSize(locked.Dib()));
    if (Rows != nullptr) std::memcpy(DibGetBits(locked.Dib()), Rows, std::min(pixels, Length));
    return dib;
}

TPoint IonSnapshotSize(int32_t Width, int32_t Height)
{
    if (Width <= IonMaxSnapshotSide && Height <= IonMaxSnapshotSide) return {Width, Height};
    const int32_t longer = std::max(Width, Height);
    // 3000 x 2000 gives 2000 * 1000 / 3000 = 666.67, so 1000 x 667. Working in double keeps the
    // product from overflowing int32_t.
    const auto shorter = static_cast<int32_t>(std::lround(static_cast<double>(std::min(Width, Height)) * IonMaxSnapshotSide / longer));
    // A very narrow image would round to nothing: 5000 x 2 gives 0.4, hence 0, and is kept at one
    // pixel.
    const int32_t other = std::max(shorter, 1);
    return Width >= Height ? TPoint{IonMaxSnapshotSide, other} : TPoint{other, IonMaxSnapshotSide};
}

HGLOBAL IonSnapshotDib(HGLOBAL Dib, size_t& Size, const std::function<void(const std::string&)>& Log)
{
    Size = 0;
    const TLockedDib locked(Dib);
    const TBitmapInfoHeader* info = locked.Info();
    // The null test must come first, as the others read the header. A negative height, which marks
    // a top-down DIB, is refused too, and the size test comes before any pixel is read.
    if (info == nullptr || info->biBitCount != 24 || info->biCompression != 0 || info->biWidth <= 0 ||
        info->biHeight <= 0 || !DibFitsIn(locked.Dib(), static_cast<int64_t>(GlobalSize(Dib))))
        return nullptr;
    const int32_t width = info->biWidth, height = info->biHeight;
    // The rows as stored (bottom row first): gray and resampled rows keep that order.
    const auto rgb = TImageProcessor::CreateForData(DibGetBits(locked.Dib()), IppFormat8uC3, {width, height},
                                                    static_cast<int32_t>(DibRowBytes(locked.Dib())));
    Log("Converting to gray scale");
    IntfPtr<IHvxMemoryIpp> gray = THvxMemoryIpp::Create();
    rgb->RgbToGrayTo(gray.get());
    Log(Format("Original image dimension: %d X %d", width, height));
    const TPoint size = IonSnapshotSize(width, height);
    if (size.X != width || size.Y != height) {
        Log(Format("Resampling image to: %d X %d", size.X, size.Y));
        IntfPtr<IHvxMemoryIpp> resampled = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, size.X, size.Y);
        TImageProcessor::CreateForBuffer(gray.get())->ResampleToImage(resampled.get(), kSuperSampling);
        gray = resampled;
    }
    HGLOBAL result = DibCreateGrayHandle(size.X, size.Y, 8, Size);
    if (result == nullptr) return nullptr;
    const TLockedDib target(result);
    TBitmapInfoHeader* header = target.Info();
    // 100 micrometres a pixel is 10000 pixels a metre, written whether or not the image was
    // resampled.
    header->biXPelsPerMeter = header->biYPelsPerMeter = MicronsToPixelsPerMeter(IonSnapshotPixelSize);
    // The gray buffer and the DIB may pad their rows differently, so each side is walked with its
    // own step.
    CopyImageRows(gray->GetData(), DibGetBits(target.Dib()), size.Y, gray->GetStep(),
                  static_cast<int32_t>(DibRowBytes(target.Dib())));
    return result;
}

}  // namespace orbenta::MxSensIon
