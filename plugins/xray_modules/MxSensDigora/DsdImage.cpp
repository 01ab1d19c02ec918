/*
 * Turns a finished image file, raw 16-bit or 8-bit bitmap, into a DIB in global memory, which
 * passes to the caller. ReadDsdImageFile picks the path by format; each path checks the
 * parameters, loads the file, shows the host's keeper the picture before the filters run, converts
 * it and applies them if given. A null handle means the image was refused or could not be read,
 * while an exception from a filter goes on to the caller. Lookups for device and filter categories
 * stand beside this.
 */
#include "plugins/xray_modules/MxSensDigora/DsdImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <type_traits>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/common/LastImages.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensDigora {
namespace {

constexpr int32_t kMinRawBits = 12;

// Lets a unique_ptr own a global block, so early returns and exceptions free it.
struct TGlobalFree {
    void operator()(HGLOBAL Handle) const { GlobalFree(Handle); }
};
using TGlobalBlock = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, TGlobalFree>;

// The host's keeper of the last images; none with the neutral link.
ISaveLastImage* LastImageKeeper() { return MxModuleBase::HostLastImageKeeper(); }

void Log(const std::string& Text) { LogDevice(Text, llInfo); }

// Whether the file of Size bytes holds Width x Height 16-bit pixels.
bool HoldsRawPixels(int64_t Size, int32_t Width, int32_t Height)
{
    // Dividing instead of multiplying avoids overflow, and the width limit keeps the row length
    // Width * 2 within 32 bits. For 1000 x 500, a file of 1000000 bytes gives 500 rows and passes;
    // 999999 bytes give 499 and fail. A longer file passes too.
    return Width > 0 && Height > 0 && Width <= INT32_MAX / 2 && Size / 2 / Width >= Height;
}

// Filters over Dib, which it owns: the filtered DIB, or, when a filter raises, nothing left.
HGLOBAL Filtered(HGLOBAL Dib, const TPreFiltersCfg& Filters)
{
    try {
        Filters.ApplyFilters(Dib);
    } catch (...) {
        // The caller has already given up the handle, so the block would leak if it were not freed
        // here.
        GlobalFree(Dib);
        throw;
    }
    return Dib;
}

HGLOBAL ReadRawFile(const TDsdImageParms& Params, const TPreFiltersCfg* Filters)
{
    Log("Reading DSD image received as RAW: " + Params.FileName);
    if (Params.Bits < kMinRawBits) return nullptr;
    ISaveLastImage* keeper = LastImageKeeper();
    int64_t size = 0;
    TDateTime fileDate = 0;
    const TGlobalBlock file(LoadFileToGlobalMem(Params.FileName, size, fileDate));
    if (!file) return nullptr;
    // The engine's parameters and the file must agree: rows beyond the file are never read.
    if (!HoldsRawPixels(size, Params.Width, Params.Height)) {
        Log(Format("DSD raw image refused: %d bytes cannot hold %d x %d pixels of 16 bits", size, Params.Width,
                   Params.Height));
        return nullptr;
    }
    const void* pixels = GlobalLock(file.get());
    // Declared after the file's owner and so destroyed before it: the block is unlocked first,
    // then freed.
    struct TUnlock {
        HGLOBAL Handle;
        ~TUnlock() { GlobalUnlock(Handle); }
    } unlock{file.get()};
    TIppImage image;
    Log("Loading raw image");
    // The file's first row is the top one; the image library keeps its rows bottom first.
    image.LoadRawFromBuffer(pixels, IppFormat16uC1, Params.Width, Params.Height, Params.Width * 2,
                            std::min(Params.Bits, 16) - 1, true, -1, false, false);
    // The keeper takes raw images itself; the 8-bit copy is kept only by a keeper without.
    if (keeper != nullptr) keeper->SaveRaw16(pixels, Params.Width, Now(), Params.PixelSizeH, Params.Height);
    Log("Converting image to 8 bits");
    size_t dibSize = 0;
    // With filters, their illumination step makes the DIB in place of the plain conversion.
    HGLOBAL dib = Filters != nullptr ? Filters->ApplyIllumination(&image) : image.ConvertToDib(dibSize, false);
    if (dib == nullptr || Filters == nullptr) return dib;
    Log("Applying Orbenta filters to image");
    return Filtered(dib, *Filters);
}

HGLOBAL ReadBitmapFile(const TDsdImageParms& Params, const TPreFiltersCfg* Filters)
{
    Log("Reading DSD image received as DIB: " + Params.FileName);
    if (Params.Bits != 8) return nullptr;
    TIppImage image;
    image.LoadFromFile(Params.FileName, 0, -1, false, false);
    size_t size = 0;
    TGlobalBlock dib(image.ConvertToDib(size, false));
    if (!dib) return nullptr;
    // Must come before gamma and filters, which change this same block.
    KeepLastImageDib(dib.get(), Params.PixelSizeH);
    if (Filters == nullptr) return dib.release();
    Log("Applying Orbenta filters to image");
    // The gamma of an 8-bit file: its raw counterpart gets it with the conversion.
    if (Filters->Gamma != 0) {
        Log(Format("Applying gamma %f on image", Filters->Gamma));
        ApplyDibGamma(dib.get(), Filters->Gamma);
    }
    // Ownership moves to Filtered, which frees the block on an exception; keeping it here as well
    // would free it twice.
    return Filtered(dib.release(), *Filters);
}

}  // namespace

void KeepLastImageDib(HGLOBAL Dib, double PixelSize)
{
    ISaveLastImage* keeper = LastImageKeeper();
    if (keeper == nullptr) return;
    const TLockedDib locked(Dib);
    if (locked) keeper->SaveImageWithPixelSize(locked.Dib(), GlobalSize(Dib), PixelSize, Now());
}

HGLOBAL ReadDsdImageFile(const TDsdImageParms& Params, const TPreFiltersCfg* Filters)
{
    switch (Params.Format) {
    case DsdFormatRaw: return ReadRawFile(Params, Filters);
    case DsdFormatBitmap: return ReadBitmapFile(Params, Filters);
    default: return nullptr;
    }
}

TXrayDeviceCategory DsdImageTypeToCategory(int32_t ImageType, int32_t Fallback)
{
    // The fallback counts only for type 0: 0 with fallback 3 gives dtCeph, but 2 with fallback 3
    // stays dtPan.
    if (ImageType == 0 && Fallback > 0) ImageType = Fallback;
    switch (ImageType) {
    case 2: return TXrayDeviceCategory::dtPan;
    case 3: return TXrayDeviceCategory::dtCeph;
    case 4: return TXrayDeviceCategory::dtTomo;
    case 5: return TXrayDeviceCategory::dtOcclusal;
    default: return TXrayDeviceCategory::dtIntraOral;
    }
}

std::string PreFilterCategoryName(uint8_t Category)
{
    static constexpr const char* names[] = {"Intra", "Pan", "Ceph", "Tmj", "Tomo", "Occl", "Col", "Doc"};
    // The top bit is ignored, so 0x82 gives index 2, "Ceph". Indexes past the table give an empty
    // string.
    const uint8_t index = Category & 0x7F;
    return index < std::size(names) ? names[index] : std::string();
}

bool ApplyDibGamma(HGLOBAL Dib, double Gamma)
{
    if (Gamma == 0) return true;
    const TLockedDib locked(Dib);
    TBitmapInfoHeader* info = locked.Info();
    // Zero colours used means a full palette of 256 at 8 bits; a shorter one is refused because
    // the loop below reads 256 entries.
    if (info == nullptr || info->biBitCount != 8 || (info->biClrUsed != 0 && info->biClrUsed != 256)) return false;
    auto* palette = static_cast<TRGBQuad*>(DibGetPalette(locked.Dib()));
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        // Red stands for the grey level. Zero is raised to 1, as a Gamma above 1 makes the
        // exponent negative. With Gamma 0.5, red 64 becomes 128, and 255 reaches 256 and is
        // clamped to 255.
        const double red = palette[i].rgbRed == 0 ? 1 : palette[i].rgbRed;
        table[i] = static_cast<uint8_t>(std::clamp(std::round(std::pow(red / 255.0, 1.0 - Gamma) * 256.0), 0.0, 255.0));
    }
    auto* bits = static_cast<uint8_t*>(DibGetBits(locked.Dib()));
    // The height is negative in a top-down DIB; widening it first keeps abs from overflowing.
    const int64_t count = DibRowBytes(locked.Dib()) * std::abs(static_cast<int64_t>(info->biHeight));
    for (int64_t i = 0; i < count; ++i) bits[i] = table[bits[i]];
    // The pixels now hold grey levels, not indexes into the old palette, which would otherwise be
    // applied a second time.
    DibFillGrayRamp(locked.Dib(), 256);
    return false;
}

}  // namespace orbenta::MxSensDigora
