#include "plugins/xray_modules/MxSensRsv/Rsv3Image.h"

#include <cmath>
#include <memory>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensRsv {
namespace {

constexpr int32_t kGray16 = 4;
constexpr int32_t kHighBit = 14;

void Log(const std::string& Text) { LogDevice(Text, llInfo); }

void KeepInverted(TIppImage& Image, int32_t Width, int32_t Height, double PixelSize)
{
    IConfigLink* link = MxModuleBase::PluginLink();
    if (link == nullptr) return;
    ISaveLastImage* keeper = nullptr;
    link->GetLastImagesKeeper(keeper);
    if (keeper == nullptr) return;
    const IntfPtr<IHvxMemoryIpp> buffer = Image.GetIppBuffer();
    if (!buffer || buffer->GetStep() != Width * 2) return;
    Log("Saving last image");
    keeper->SaveRaw16(buffer->GetData(), Width, Now(), PixelSize, Height);
}

void SetPixelSize(HGLOBAL Dib, double PixelSize)
{
    const TLockedDib locked(Dib);
    if (TBitmapInfoHeader* header = locked.Info()) {
        header->biXPelsPerMeter = MicronsToPixelsPerMeter(PixelSize);
        header->biYPelsPerMeter = header->biXPelsPerMeter;
    }
}

}  // namespace

HGLOBAL Rsv3ImageToDib(const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize,
                       const TPreFiltersCfg* Intra, bool Keep, TRsv3StretchInfo* Stretch)
{
    if (Pixels == nullptr || Width <= 0 || Height <= 0) return nullptr;
    Log("Loading raw image");
    TIppImage image;
    image.LoadRawFromBuffer(Pixels, kGray16, Width, Height, Width * 2, kHighBit, false, -1, true, true);
    image.AttachProcessor();
    TImageProcessor& processor = *image.Processor();
    processor.Invert();
    if (Keep) KeepInverted(image, Width, Height, PixelSize);

    TImageHistogram histogram;
    histogram.SetImage(image.GetIppBuffer().get());
    if (Intra != nullptr) {
        histogram.Props->BlackClip = Intra->BlackClip;
        histogram.Props->WhiteClip = Intra->WhiteClip;
        histogram.Props->Intensity->Gamma = Intra->Gamma;
        Log(Format("Stretching  with gamma=%f, blackclip=%f, whiteclip=%f ", Intra->Gamma, Intra->BlackClip,
                   Intra->WhiteClip));
    }
    const int64_t levels = IppLevelCount(kGray16);
    processor.GetHistogram(histogram, static_cast<int32_t>(levels), histogram.Props->ClearEnds,
                           histogram.Props->DropPeak, false);
    // The first pixel of the last row is the sensor's reference, not image: its level is left out.
    const auto* lastRow = static_cast<const uint16_t*>(image.GetIppBuffer()->GetData()) +
                          static_cast<size_t>(Height - 1) * static_cast<size_t>(image.GetIppBuffer()->GetStep() / 2);
    for (const auto& channel : histogram.Source.Channels)
        if (*lastRow < channel->Counts.size()) channel->Counts[*lastRow] = 0;
    processor.Stretch(histogram);
    const double black = histogram.Props->Intensity->WindowBottom;
    const double white = histogram.Props->Intensity->WindowTop;
    Log(Format("Histostretch black - white pos= %d - %d (%d levels)", static_cast<int64_t>(std::lround(levels * black)),
               static_cast<int64_t>(std::lround(levels * white)),
               static_cast<int64_t>(std::lround(levels * white) - std::lround(levels * black))));
    if (Stretch != nullptr) *Stretch = {black, white, levels};
    if (Intra != nullptr && Intra->EqualizeEnabled && Intra->EqualizeStrength != 0) {
        Log(Format("Equalizing with strength=%f", Intra->EqualizeStrength));
        processor.Equalize(Intra->EqualizeStrength / 100, Intra->Gamma);
    }
    Log("Converting image to Dib");
    size_t size = 0;
    HGLOBAL dib = image.ConvertToDib(size, false);
    if (dib == nullptr) return nullptr;
    try {
        if (Intra != nullptr) Intra->ApplyFilters(dib);
        SetPixelSize(dib, PixelSize);
    } catch (...) {
        GlobalFree(dib);
        throw;
    }
    return dib;
}

}  // namespace orbenta::MxSensRsv
