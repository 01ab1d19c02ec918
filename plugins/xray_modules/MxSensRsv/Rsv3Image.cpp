/*
 * Turns one raw frame into a DIB in a single pass through one TIppImage, which its processor
 * changes in place, so the order of the steps decides the result. Inversion comes first, because
 * the kept copy, the histogram and the reference pixel's level all have to be in inverted values.
 * The histogram object then carries the clip settings into the stretch and the window limits out
 * of it. The pre-filter set's own filters run last, on the finished DIB.
 */
#include "plugins/xray_modules/MxSensRsv/Rsv3Image.h"

#include <cmath>
#include <cstring>
#include <vector>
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
// The index of the highest bit in use: samples fill bits 0 to 14 of a 16-bit word, so the largest
// is 32767.
constexpr int32_t kHighBit = 14;

void Log(const std::string& Text) { LogDevice(Text, llInfo); }

// The image library keeps rows bottom-up, each Step bytes long: buffer row 0 is the image's last.
const uint16_t* BufferRow(IHvxMemoryIpp& Buffer, int32_t Row)
{
    // The offset is counted in bytes, since Step may be longer than Width x 2. The pointer is good
    // only while the buffer lives.
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(Buffer.GetData()) +
                                             static_cast<size_t>(Row) * static_cast<size_t>(Buffer.GetStep()));
}

// Keeping is optional: without a host link, a keeper or a buffer it returns quietly and the image
// is still delivered.
void KeepInverted(TIppImage& Image, int32_t Width, int32_t Height, double PixelSize)
{
    IConfigLink* link = MxModuleBase::PluginLink();
    if (link == nullptr) return;
    ISaveLastImage* keeper = nullptr;
    link->GetLastImagesKeeper(keeper);
    if (keeper == nullptr) return;
    const IntfPtr<IHvxMemoryIpp> buffer = Image.GetIppBuffer();
    if (!buffer) return;
    Log("Saving last image");
    // The keeper takes the rows top row first, without gaps.
    std::vector<uint16_t> rows(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    // Turns the row order round and drops the padding: with Height 3, y = 0 copies buffer row 2
    // and y = 2 copies buffer row 0.
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(&rows[static_cast<size_t>(y) * static_cast<size_t>(Width)], BufferRow(*buffer, Height - 1 - y),
                    static_cast<size_t>(Width) * 2);
    keeper->SaveRaw16(rows.data(), Width, Now(), PixelSize, Height);
}

void SetPixelSize(HGLOBAL Dib, double PixelSize)
{
    const TLockedDib locked(Dib);
    if (TBitmapInfoHeader* header = locked.Info()) {
        // Pixel size is a distance and the header wants a density: 20 micrometres correspond to
        // 50000 pixels per metre.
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
    // The frame's top row first; the image library's rows go bottom-up, so it is loaded flipped.
    image.LoadRawFromBuffer(Pixels, kGray16, Width, Height, Width * 2, kHighBit, true, -1, true, true);
    image.AttachProcessor();
    TImageProcessor& processor = *image.Processor();
    processor.Invert();
    // Must stay between the inversion and the stretch, so that the keeper gets inverted samples
    // with their full range.
    if (Keep) KeepInverted(image, Width, Height, PixelSize);

    TImageHistogram histogram;
    histogram.SetImage(image.GetIppBuffer().get());
    // Without a set the histogram keeps its own default clips and gamma.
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
    const uint16_t* lastRow = BufferRow(*image.GetIppBuffer(), 0);
    // Clears the whole level, so other pixels of the same value stop counting too; the pixels
    // themselves are unchanged. It has to happen after the counting and before the stretch reads
    // the counts. The size test guards against a sample beyond the last counted level.
    for (const auto& channel : histogram.Source.Channels)
        if (*lastRow < channel->Counts.size()) channel->Counts[*lastRow] = 0;
    processor.Stretch(histogram);
    // Valid only after Stretch. The fractions scale to levels for the log: with 1000 levels, 0.1
    // and 0.9 give "100 - 900 (800 levels)".
    const double black = histogram.Props->Intensity->WindowBottom;
    const double white = histogram.Props->Intensity->WindowTop;
    Log(Format("Histostretch black - white pos= %d - %d (%d levels)", static_cast<int64_t>(std::lround(levels * black)),
               static_cast<int64_t>(std::lround(levels * white)),
               static_cast<int64_t>(std::lround(levels * white) - std::lround(levels * black))));
    if (Stretch != nullptr) *Stretch = {black, white, levels};
    // The strength is a percentage, so 50 is passed on as 0.5; 0 skips the step.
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
        // The caller has not received the handle yet, so it must be freed here before the error
        // goes on.
        GlobalFree(dib);
        throw;
    }
    return dib;
}

}  // namespace orbenta::MxSensRsv
