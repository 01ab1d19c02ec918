/*
 * Runs an image file through the 2D processing SDK and returns the result as a device-independent
 * bitmap in a global memory block. The steps depend on each other: the image has to be loaded
 * before its type id can be read, and the type id selects both the favourite preset and the
 * filters enabled after it. The SDK's bitmap is copied into a block of its own, so the result
 * outlives the processor. Failures are mostly traced and answered with null.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <malloc.h>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakProcessedBitmap.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"
#include "plugins/driver_packages/ObDrvAcqKodak/Trophy2DSdkDrivers.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

using MxSensKodakHelper::TTrophy2DProcessingSdkDriver;
using MxSensKodakHelper::TTrophyPresetsSdkDriver;

// The image type's value id of the processing SDK.
constexpr int32_t TypeIdValue = 38;

TTrophy2DProcessingSdkDriver& Processing2D() { return MxSensKodakHelper::SharedTrophy2DProcessing(); }
TTrophyPresetsSdkDriver& Presets() { return MxSensKodakHelper::SharedTrophyPresets(); }

// Looks for the first "number=name" line whose trimmed left side equals the type number as text,
// so for type 4 the line "4 =soft" gives "soft" and "04=soft" does not match. The name is returned
// untrimmed. An empty name, from "4=", makes ProcessImageFile skip the favourite presets, whereas
// no match gives the default name.
std::string PresetName(const std::vector<std::string>* Mappings, int32_t TypeNumber)
{
    if (Mappings != nullptr) {
        const std::string wanted = std::to_string(TypeNumber);
        for (const std::string& line : *Mappings)
            if (const size_t equals = line.find('='); equals != std::string::npos && Trim(line.substr(0, equals)) == wanted)
                return line.substr(equals + 1);
    }
    return "acqdefault";
}

// 1000 / spacing (mm) as pixels per metre; 0 for a spacing that gives none.
int32_t PixelsPerMetre(const std::string& Spacing)
{
    char* end = nullptr;
    const std::string text = Trim(Spacing);
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be a number, so "0.02mm" gives 0. Empty text needs its own test
    // because strtod then stops at the end of the string, just as after a full parse.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) return 0;
    const double perMetre = std::round(1000.0 / value);
    // 0.02 mm gives 50000. A spacing as small as 0.0000001 mm would give 10000000000, which does
    // not fit the header field, and so becomes 0.
    return perMetre <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(perMetre) : 0;
}

// The row (vertical) spacing comes first, as in "0.02\0.04".
void SetResolution(HGLOBAL Dib, const std::string& PixelSpacing)
{
    const size_t split = PixelSpacing.find('\\');
    const std::string row = PixelSpacing.substr(0, split);
    // Without a backslash the whole text is the row spacing and the column stays empty, giving 0.
    // The case needs its own branch because npos + 1 wraps to 0 and substr would return the whole
    // text again.
    const std::string column = split == std::string::npos ? std::string() : PixelSpacing.substr(split + 1);
    auto* info = static_cast<TBitmapInfoHeader*>(GlobalLock(Dib));
    if (info == nullptr) return;
    info->biYPelsPerMeter = PixelsPerMetre(row);
    info->biXPelsPerMeter = PixelsPerMetre(column);
    GlobalUnlock(Dib);
}

// The SDK's malloc'ed bitmap as a normalised DIB in a global block; the SDK's block is freed.
// None for a bitmap that does not fit its block.
HGLOBAL NormalisedCopy(void* Bitmap)
{
    // The size check comes before the copy, which has to rely on the sizes in the bitmap's own
    // header.
    if (!ProcessedBitmapFits(Bitmap, malloc_usable_size(Bitmap))) {
        std::free(Bitmap);
        return nullptr;
    }
    size_t size = 0;
    HGLOBAL copy = CopyDibToNewHandle(Bitmap, size);
    std::free(Bitmap);
    if (copy == nullptr) return nullptr;
    HGLOBAL normal = NormalizeDibHandle(copy);
    // Normalising may answer the same handle or another one. The copy is freed only when it is not
    // the result, which also covers a null answer.
    if (normal != copy) GlobalFree(copy);
    return normal;
}

}  // namespace

// The caller owns the returned block. A null PixelSpacing leaves the resolution as the SDK
// delivered it, and null PresetMappings lead to the default preset name.
HGLOBAL TKodakDevice::ProcessImageFile(const std::string& FileName, const std::string& PresetReference,
                                       const std::string* PixelSpacing, const std::vector<std::string>* PresetMappings)
{
    HGLOBAL result = nullptr;
    TTrophy2DProcessingSdkDriver& sdk = Processing2D();
    if (!sdk.Load(true)) {
        KodakTrace("Could not load Trophy Img processing library");
        return nullptr;
    }
    try {
        void* processor = sdk.Create();
        if (processor == nullptr) return nullptr;
        // Destroys the processor on every way out of the try block, early returns and exceptions
        // included.
        struct TDestroy {
            TTrophy2DProcessingSdkDriver& Sdk;
            void* Processor;
            ~TDestroy() { Sdk.Destroy(Processor); }
        } destroy{sdk, processor};
        if (!sdk.LoadImage(processor, FileName)) {
            KodakTrace("Failed to load image in the Kodak image processor");
            return nullptr;
        }
        TTrophyPresetsSdkDriver& presets = Presets();
        // Presets are optional: if their library cannot be loaded, presetState stays empty and the
        // caller's PresetReference is used instead.
        const bool withPresets = presets.Loaded() || presets.Load(false);
        if (withPresets) KodakTrace("Favorites root: " + presets.GetFavoritePresetsRoot());
        // The same value is read twice, as text for the filter tables and as a number for the
        // preset lookup.
        const std::string typeId = sdk.GetStringValue(processor, TypeIdValue);
        int32_t typeNumber = 0;
        sdk.GetIntegerValue(processor, TypeIdValue, typeNumber);
        const std::string presetName = PresetName(PresetMappings, typeNumber);
        std::string presetState;
        if (withPresets && !presetName.empty()) presets.GetFavoritePreset(typeNumber, presetName, presetState);
        // An empty state means that no favourite was found. The PresetReference then takes its
        // place, and if that is empty too, the image gets only the filters of its type.
        if (presetState.empty()) {
            if (!PresetReference.empty()) {
                KodakTrace("Filtering image with TypeID '" + typeId + "' with preset '" + PresetReference + "' ");
                sdk.LoadState(processor, PresetReference);
            }
        } else {
            KodakTrace("Filtering image with TypeID '" + typeId + "' with preset ' " + presetName + "'");
            sdk.SetState(processor, presetState);
        }
        KodakTrace("Filtering image with TypeID=" + typeId);
        // An empty id matches no row of the filter tables, hence the message to the user.
        if (typeId.empty()) ShowErrorMsg("Cannot determine image Type ID: please update the Trophy Processings2D SDK");
        ApplyImageTypeFilters(
            [&](int32_t Step, int32_t Algo, int32_t Enable) { return sdk.EnableAlgo(processor, Step, Algo, Enable) ? 1 : 0; },
            typeId);
        if (void* bitmap = sdk.GetProcessedHBITMAP(processor)) result = NormalisedCopy(bitmap);
        if (result == nullptr) KodakTrace("Failed to process image in the Kodak image processor");
    } catch (const std::exception& e) {
        KodakTrace(std::string("Failed to process image in the Kodak image processor: ") + e.what());
        if (result != nullptr) GlobalFree(result);
        return nullptr;
    }
    // Done last because it writes into the header of the finished copy; a spacing that cannot be
    // read sets its field to 0.
    if (result != nullptr && PixelSpacing != nullptr) SetResolution(result, *PixelSpacing);
    return result;
}

}  // namespace orbenta::ObDrvAcqKodak
