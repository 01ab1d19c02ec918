/*
 * Turns a raw 16-bit grey scan into a DIB block that the caller must free. The grey levels are
 * measured, through a rounded mask if one is set, and stretched by the clips and gamma; then the
 * image becomes a DIB, is blurred if wanted and is brought to its final orientation. A holder owns
 * the block between the steps, so an early return frees it, and a null result means that a step
 * failed.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanConvert.h"

#include <cmath>
#include <memory>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/ui/BitmapDcImage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

constexpr int32_t IppGray16 = 4;
// These values go to RotateMirrorDib and also index the names that ConvertVistaScanImage logs, so
// 5 must stay matched with "270".
constexpr int32_t MirrorX = 1;
constexpr int32_t MirrorY = 2;
constexpr int32_t Turn90 = 3;
constexpr int32_t Turn180 = 4;
constexpr int32_t Turn270 = 5;
constexpr double FallbackPixelSize = 100;

void LogConvert(const std::string& Text) { LogDevice(Text, llInfo); }

// Frees the block unless it was handed on.
struct TDibHolder {
    HGLOBAL Dib = nullptr;
    ~TDibHolder()
    {
        if (Dib != nullptr) GlobalFree(Dib);
    }
    HGLOBAL Release()
    {
        HGLOBAL dib = Dib;
        Dib = nullptr;
        return dib;
    }
};

}  // namespace

// The pixel size is in micrometres, hence the factor 1000: 2 mm at 50 gives 40 pixels.
// MeanPixelSize must not be zero, which is why ConvertVistaScanImage puts in its fallback first.
int32_t MaskPixels(double Millimetres, double MeanPixelSize)
{
    return static_cast<int32_t>(std::nearbyint(Millimetres * 1000 / MeanPixelSize));
}

// The codes are applied in list order, the turn first and the mirrors after it. Custom settings
// replace the automatic turn entirely: rotation 0 with mirror 0 gives an empty list, and rotation
// 1 with mirror 3 gives 3, 1, 2.
std::vector<int32_t> OrientationCodes(const TVistaScanEasyImageData& Image, const TVistaScanConvertOptions& Options)
{
    std::vector<int32_t> codes;
    if (Options.CustomRotMir) {
        static constexpr int32_t Turns[] = {0, Turn90, Turn180, Turn270};
        if (Options.Rotation >= 1 && Options.Rotation <= 3) codes.push_back(Turns[Options.Rotation]);
        if (Options.Mirror == 1 || Options.Mirror == 3) codes.push_back(MirrorX);
        if (Options.Mirror == 2 || Options.Mirror == 3) codes.push_back(MirrorY);
        return codes;
    }
    // The Perio scanner and the network scanners deliver their images upright already.
    if (Image.Perio || SameText(Image.DeviceType, "IMDA")) return codes;
    codes.push_back(Image.Modality == 1 ? Turn270 : Turn180);
    return codes;
}

HGLOBAL ConvertVistaScanImage(TVistaScanEasyImageData Image, const TVistaScanConvertOptions& Options)
{
    // One missing value replaces both, and the conversion goes on after the message. Image is a
    // copy, so the caller's sizes stay as they were.
    if (Image.ResX == 0 || Image.ResY == 0) {
        ShowErrorMsg("VistaScan pixel size is zero. 100um assumed");
        Image.ResX = Image.ResY = FallbackPixelSize;
    }
    {
        // Only proves that the memory of the result is there.
        size_t size = 0;
        TDibHolder probe{DibCreateGrayHandle(Image.Width, Image.Height, 8, size)};
        if (probe.Dib == nullptr) {
            ShowErrorMsg(Format("Could not create 8-bit gray scale image (%d x %d)", Image.Width, Image.Height));
            return nullptr;
        }
    }
    TIppImage image;
    // Rows are taken as packed with two bytes per pixel, so a width of 1000 makes rows of 2000
    // bytes.
    image.LoadRawFromBuffer(Image.Pixels, IppGray16, Image.Width, Image.Height, Image.Width * 2, 15, false, -1, false,
                            false);
    image.GetCore().SetImageRes(Image.ResX, Image.ResY);
    TImageProcessor& processor = *image.Processor();

    const double mean = (Image.ResX + Image.ResY) / 2;
    // Declared outside the block because the histogram is measured on this copy further down.
    std::unique_ptr<TIppImage> masked;
    if (Options.MaskRadius > 0) {
        const std::unique_ptr<TImageData> mask =
            CreateRoundRectMaskImage(TPoint{Image.Width, Image.Height}, MaskPixels(Options.MaskInset, mean),
                                     MaskPixels(Options.MaskRadius, mean));
        masked = TIppImage::CreateLike(*image.GetIppBuffer());
        processor.CopyMaskedToImage(masked->GetIppBuffer().get(), mask->GetIppBuffer().get(), TPoint{0, 0},
                                    IppiRect{0, 0, Image.Width, Image.Height});
    }
    TImageHistogram histogram;
    histogram.SetImage(masked ? masked->GetIppBuffer().get() : image.GetIppBuffer().get());
    TImageProcessor& measured = masked ? *masked->Processor() : processor;
    measured.GetHistogram(histogram, 256, histogram.Props->ClearEnds, histogram.Props->DropPeak, false);
    LogConvert(Format("Apply black clip (%f) and white clip (%f)", Options.BlackClip, Options.WhiteClip));
    histogram.Props->BlackClip = Options.BlackClip;
    histogram.Props->WhiteClip = Options.WhiteClip;
    histogram.Props->Intensity->Gamma = Options.Gamma;
    // The stretch goes to the full image even when the levels were measured on the masked copy, so
    // the mask steers the levels and cuts nothing from the result.
    processor.Stretch(histogram);
    size_t size = 0;
    TDibHolder result{image.ConvertToDib(size, false)};
    if (result.Dib == nullptr) return nullptr;

    if (Options.NoiseFilter) {
        LogConvert(Format("Applying Gaussian noise filter with strength=%f", Options.NoiseStrength));
        if (Options.NoiseStrength > 0) {
            // A null from the blur keeps the unblurred image.
            if (HGLOBAL blurred = DibGaussianBlur(result.Dib, Options.NoiseStrength)) {
                GlobalFree(result.Dib);
                result.Dib = blurred;
            }
        } else {
            AppMessageDlg("Gaussian radius must be greater than zero.", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        }
    }
    LogConvert("Rotate: MirrorY to convert to dib default orientation");
    // Release empties the holder before the call, so afterwards it owns just the block that comes
    // back. This flip comes ahead of the orientation codes, custom ones included.
    result.Dib = RotateMirrorDib(result.Release(), MirrorY, true);
    if (Options.CustomRotMir) LogConvert("Use custom rotation/mirror");
    for (const int32_t code : OrientationCodes(Image, Options)) {
        static constexpr const char* Names[] = {"", "MirrorX", "MirrorY", "90", "180", "270"};
        LogConvert(std::string("Rotate: ") + Names[code]);
        // A failed step leaves null here, which ends the loop and is returned to the caller.
        if (result.Dib == nullptr) break;
        result.Dib = RotateMirrorDib(result.Release(), code, true);
    }
    return result.Release();
}

}  // namespace orbenta::ObDrvAcqDuerr
