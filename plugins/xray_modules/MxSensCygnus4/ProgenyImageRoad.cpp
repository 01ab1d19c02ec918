/*
 * Takes a raw 16-bit image through the image library and hands back a finished DIB as a global
 * memory block. Brightness is settled on the 16-bit image; the optional filters then work on the
 * converted DIB, each replacing the owner's block with a new one. A filter that cannot get its new
 * block leaves the earlier DIB in place, so the image still goes on. Only unusable input or a
 * failed conversion ends in a null handle.
 */
#include "plugins/xray_modules/MxSensCygnus4/ProgenyImageRoad.h"

#include <cstring>
#include <memory>
#include <utility>

#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/MxSensCygnus4/GlobalBlockOwner.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkRecords.h"

namespace orbenta::MxSensCygnus4 {
namespace {

constexpr int32_t kPixelFormatGray16 = 4;
constexpr int32_t kMirrorTopBottom = 2;

void LogImageRoad(const std::string& Text) { LogDevice(Text, llInfo); }

// With no filter set, the histogram's own default properties drive the stretch and equalisation is
// skipped.
void Illuminate(TIppImage& Image, const TPreFiltersCfg* Filters)
{
    TImageProcessor& processor = *Image.Processor();
    TImageHistogram histogram;
    histogram.SetImage(Image.GetIppBuffer().get());
    if (Filters != nullptr) {
        // Gamma and clips have to be in the properties before the histogram is computed and handed
        // to Stretch.
        histogram.Props->Intensity->Gamma = Filters->Gamma;
        histogram.Props->BlackClip = Filters->BlackClip;
        histogram.Props->WhiteClip = Filters->WhiteClip;
        LogImageRoad(Format("Stretching  with gamma=%f, blackclip=%f, whiteclip=%f ", Filters->Gamma, Filters->BlackClip,
                   Filters->WhiteClip));
    }
    processor.GetHistogram(histogram, histogram.LevelCount, histogram.Props->ClearEnds, histogram.Props->DropPeak, false);
    processor.Stretch(histogram);
    if (Filters != nullptr && Filters->EqualizeEnabled && Filters->EqualizeStrength != 0) {
        LogImageRoad(Format("Equalizing with strength=%f", Filters->EqualizeStrength));
        processor.Equalize(Filters->EqualizeStrength, Filters->Gamma);
    }
}

void ApplySharpness(TGlobalBlockOwner& Dib, const TPreFiltersCfg& Filters)
{
    LogImageRoad("Applying sharpness filter on image");
    // The filter reads one DIB while writing another; a copy of the source gives a destination of
    // the same size and format.
    TGlobalBlockOwner sharpened(CopyDibHandle(Dib.block));
    if (sharpened.block == nullptr) return;
    {
        // Both locks end with this inner block, before the source block is freed below.
        const TLockedDib source(Dib.block);
        const TLockedDib dest(sharpened.block);
        DibLoGFilter(source.Dib(), dest.Dib(), Filters.SuperFilterSd, Filters.SuperFilterAm, 0.0);
    }
    // Assigning a new handle to block does not free the old one, so it is freed here by hand.
    GlobalFree(Dib.block);
    Dib.block = sharpened.release();
}

// The range test is written in the negative so that a NaN radius, for which both comparisons are
// false, also leaves the image alone.
void ApplyNoiseFilter(TGlobalBlockOwner& Dib, const TPreFiltersCfg& Filters)
{
    LogImageRoad("Applying noise filter on image");
    // A radius no blur can take (none, or one whose tap count would overflow) leaves the image.
    if (!(Filters.NoiseRadius > 0 && Filters.NoiseRadius < 1e6)) return;
    if (HGLOBAL blurred = DibGaussianBlur(Dib.block, Filters.NoiseRadius)) {
        GlobalFree(Dib.block);
        Dib.block = blurred;
    }
}

}  // namespace

HGLOBAL ProgenyImageToDib(const TProgenyImageInfo& Image, const TPreFiltersCfg* Filters)
{
    if (!ProgenyImageBytes(Image)) return nullptr;
    LogImageRoad("Loading raw image");
    // Index of the highest used bit: 12 bits per pixel give 11, while a depth outside 1 to 16,
    // such as 0 or 24, is taken as full 16-bit data and gives 15.
    const int32_t highBit = Image.BitsPerPixel >= 1 && Image.BitsPerPixel <= 16 ? Image.BitsPerPixel - 1 : 15;
    auto image = std::make_unique<TIppImage>();
    // The row length of 2 * Width bytes means unpadded rows of two-byte samples: 1000 pixels take
    // 2000 bytes.
    image->LoadRawFromBuffer(Image.Pixels, kPixelFormatGray16, Image.Width, Image.Height, 2 * Image.Width, highBit,
                             false, -1, false, false);
    Illuminate(*image, Filters);
    LogImageRoad("Converting image to Dib");
    size_t size = 0;
    TGlobalBlockOwner dib(image->ConvertToDib(size, false));
    // The 16-bit image is no longer needed, and dropping it here frees its memory before the
    // filters allocate further DIBs.
    image.reset();
    if (dib.block == nullptr) return nullptr;
    if (Filters != nullptr && Filters->SuperFilterEnabled) ApplySharpness(dib, *Filters);
    if (Filters != nullptr && Filters->NoiseFilterEnabled) ApplyNoiseFilter(dib, *Filters);
    RotateMirrorDib(dib.block, kMirrorTopBottom, true);
    return dib.release();
}

}  // namespace orbenta::MxSensCygnus4
