/*
 * Turns an acquired image into a DIB and runs the enabled filters over it, all from the values
 * held in the set itself. ApplyIllumination works on the image and yields a DIB handle;
 * ApplyFilters changes or replaces such a handle, so the caller must go on with the one it gets
 * back. LoadFromSource fills the same values from a driver's interfaces, with Defaults for what is
 * not offered. The local helpers do the 16-bit stretch, the swap of a DIB for its filtered copy
 * and the copying of value groups.
 */
#include "acquisition/prefilters/PreFiltersCfg.h"

#include <functional>
#include <memory>
#include <utility>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/prefilters/UnsharpMask.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/ui/BitmapDcImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

void Log(const std::string& Text) { LogDevice(Text, llInfo); }

// Dib replaced by a copy that Filter(source, dest) wrote from it; Dib stays when the copy cannot
// be made or the filter raises.
void ReplaceByFiltered(HGLOBAL& Dib, const std::function<void(const void* Source, void* Dest)>& Filter)
{
    // The filter reads one block and writes another; a copy gives the target the same header and
    // size.
    HGLOBAL result = CopyDibHandle(Dib);
    if (result == nullptr) throw EOutOfMemory("ApplyFilters: no memory for a copy of the image");
    try {
        const TLockedDib source(Dib);
        const TLockedDib dest(result);
        Filter(source.Dib(), dest.Dib());
    } catch (...) {
        // Both locks are released by the time the handler runs, so the unfinished copy can be
        // freed; Dib still holds the old handle.
        GlobalFree(result);
        throw;
    }
    // The old block is freed only now, with the filter done and the locks gone at the end of the
    // try block.
    GlobalFree(Dib);
    Dib = result;
}

// The stretch and equalisation of a 16-bit gray image in place.
void Illuminate(const TPreFilterValues& Values, TIppImage& Image)
{
    TImageProcessor& processor = *Image.Processor();
    const TPoint size{processor.Width(), processor.Height()};
    // The levels are measured inside the mask only: the pixels outside it are 0 in the copy, and
    // the histogram leaves the lowest level out.
    std::unique_ptr<TIppImage> masked;
    // A radius of 0 measures the whole image, even with the mask enabled.
    if (Values.MaskEnabled && Values.MaskRadius > 0) {
        const std::unique_ptr<TImageData> mask = CreateRoundRectMaskImage(size, Values.MaskInset, Values.MaskRadius);
        Log(Format("Using mask: inset=%d, radius=%d", Values.MaskInset, Values.MaskRadius));
        masked = TIppImage::CreateLike(*Image.GetIppBuffer());
        processor.CopyMaskedToImage(masked->GetIppBuffer().get(), mask->GetIppBuffer().get(), TPoint{0, 0},
                                    IppiRect{0, 0, size.X, size.Y});
    }
    TImageHistogram histogram;
    TImageProcessor& measured = masked ? *masked->Processor() : processor;
    histogram.SetImage(masked ? masked->GetIppBuffer().get() : Image.GetIppBuffer().get());
    // One level for each 16-bit value, 0 to 65535.
    measured.GetHistogram(histogram, 65536, histogram.Props->ClearEnds, histogram.Props->DropPeak, false);
    histogram.Props->Intensity->Gamma = Values.Gamma;
    histogram.Props->BlackClip = Values.BlackClip;
    histogram.Props->WhiteClip = Values.WhiteClip;
    Log(Format("Stretching  with gamma=%f, blackclip=%f, whiteclip=%f ", Values.Gamma, Values.BlackClip,
               Values.WhiteClip));
    // The levels come from the masked copy if there is one, but the stretch is applied to the
    // whole image.
    processor.Stretch(histogram);
    if (Values.EqualizeEnabled && Values.EqualizeStrength != 0) {
        Log(Format("Equalizing with strength=%f", Values.EqualizeStrength));
        // A strength of 50 percent is passed on as 0.5.
        processor.Equalize(Values.EqualizeStrength / 100, Values.Gamma);
    }
}

// The values that the illumination interface offers, and all the others.
void CopyIlluminationValues(const TPreFilterValues& From, TPreFilterValues& To)
{
    To.Gamma = From.Gamma;
    To.BlackClip = From.BlackClip;
    To.WhiteClip = From.WhiteClip;
    To.EqualizeEnabled = From.EqualizeEnabled;
    To.EqualizeStrength = From.EqualizeStrength;
}

void CopyFilterValues(const TPreFilterValues& From, TPreFilterValues& To)
{
    // Takes everything from From and puts back the illumination values of To, so a Gamma already
    // loaded into To survives. A field newly added to TPreFilterValues counts as a filter value
    // here unless CopyIlluminationValues lists it.
    TPreFilterValues result = From;
    CopyIlluminationValues(To, result);
    To = result;
}

}  // namespace

TPreFiltersCfg::TPreFiltersCfg(std::string Name) : Name(std::move(Name)) { ResetToDefaults(); }

// The cast assigns the value part alone; Name and Defaults stay.
void TPreFiltersCfg::ResetToDefaults() { static_cast<TPreFilterValues&>(*this) = Defaults; }

void TPreFiltersCfg::Assign(const TPreFiltersCfg& Source)
{
    Name = Source.Name;
    Defaults = Source.Defaults;
    static_cast<TPreFilterValues&>(*this) = Source;
}

void TPreFiltersCfg::LoadFromSource(IInterface* Source)
{
    // The two interfaces are asked for separately: an entry with illumination alone keeps its own
    // Gamma and takes, say, MaskRadius from Defaults.
    if (const IntfPtr<ICt2DImageIllumination> illumination = Supports<ICt2DImageIllumination>(Source)) {
        Gamma = illumination->GetGamma();
        BlackClip = illumination->GetBlackClip();
        WhiteClip = illumination->GetWhiteClip();
        EqualizeEnabled = illumination->GetEqualizeEnabled();
        EqualizeStrength = illumination->GetEqualizeStrength();
    } else {
        CopyIlluminationValues(Defaults, *this);
    }
    if (const IntfPtr<ICt2DImageFilters> filters = Supports<ICt2DImageFilters>(Source)) {
        MaskEnabled = filters->GetMaskEnabled();
        MaskInset = filters->GetMaskInset();
        MaskRadius = filters->GetMaskRadius();
        NoiseFilterEnabled = filters->GetNoiseFilterEnabled();
        NoiseRadius = filters->GetNoiseRadius();
        SuperFilterEnabled = filters->GetSuperFilterEnabled();
        SuperFilterSd = filters->GetSuperFilterSd();
        SuperFilterAm = filters->GetSuperFilterAm();
        SuperFilterThreshold = filters->GetSuperFilterThreshold();
        Negative = filters->GetNegative();
        UnsharpEnabled = filters->GetUnsharpEnabled();
        UnsharpRadius = filters->GetUnsharpRadius();
        UnsharpAmount = filters->GetUnsharpAmount();
        UnsharpThreshold = filters->GetUnsharpThreshold();
        MedianEnabled = filters->GetMedianEnabled();
    } else {
        CopyFilterValues(Defaults, *this);
    }
}

HGLOBAL TPreFiltersCfg::ApplyIllumination(TIppImage* Image) const
{
    if (Image == nullptr) return nullptr;
    // Illuminate uses the processor without a check, so it must be attached first.
    Image->AttachProcessor();
    const IntfPtr<IHvxMemoryIpp> buffer = Image->GetIppBuffer();
    if (buffer && buffer->GetPixelFormat() == IppFormat16uC1) Illuminate(*this, *Image);
    Log("Converting image to Dib");
    size_t size = 0;
    return Image->ConvertToDib(size, false);
}

void TPreFiltersCfg::ApplyFilters(HGLOBAL& Dib) const
{
    if (Dib == nullptr) return;
    if (Negative) {
        Log("Inverting image");
        DibInvertHandle(Dib);
    }
    if (MedianEnabled) {
        Log("Applying median filter on image");
        ReplaceByFiltered(Dib, [](const void* Source, void* Dest) { DibMedianFilter(const_cast<void*>(Source), Dest, 3); });
    }
    if (NoiseFilterEnabled) {
        Log(Format("Applying noise filter on image (radius=%f)", NoiseRadius));
        // A radius of 1.1 blurs. Zero, a negative value or NaN fails this comparison and only
        // gives the warning, after which the later filters still run; 1e6 and above, infinity
        // included, raises.
        if (NoiseRadius > 0) {
            // The blur's tap count must stay a number (a driver's value could make it overflow).
            if (!(NoiseRadius < 1e6)) throw Exception(Format("ApplyFilters: noise radius %g is out of range", NoiseRadius));
            // Gray DIBs only: others stay as they are.
            if (HGLOBAL blurred = DibGaussianBlur(Dib, NoiseRadius)) {
                // DibGaussianBlur makes its own block, so ReplaceByFiltered is not needed; the old
                // one is freed only once there is a new one.
                GlobalFree(Dib);
                Dib = blurred;
            }
        } else {
            ShowWarningMsg("Gaussian radius must be greater than zero.");
        }
    }
    if (SuperFilterEnabled) {
        Log(Format("Applying super filter on image (Sd=%f, Am=%f))", SuperFilterSd, SuperFilterAm));
        // The lambda runs before ReplaceByFiltered returns, so capturing this is enough, and the
        // filter sees what the earlier ones left in Dib.
        ReplaceByFiltered(Dib, [this](const void* Source, void* Dest) {
            DibLoGFilter(const_cast<void*>(Source), Dest, SuperFilterSd, SuperFilterAm, 0.0);
        });
    }
    if (UnsharpEnabled) {
        Log(Format("Applying unsharp IIR filter on image (Radius=%f, Amount=%f, Threshold=%d)", UnsharpRadius,
                   UnsharpAmount, UnsharpThreshold));
        ReplaceByFiltered(Dib, [this](const void* Source, void* Dest) {
            DibUnsharpMask(Source, Dest, UnsharpRadius, UnsharpAmount, UnsharpThreshold);
        });
    }
}

}  // namespace orbenta
