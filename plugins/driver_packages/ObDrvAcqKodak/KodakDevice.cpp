/*
 * Reads and writes the Kodak devices' settings by name in the driver settings values, chooses
 * image filters from them, and draws the drivers' button images. The getters go through one typed
 * reader that falls back to a default, so a device without stored settings still works. The names
 * are the storage keys: renaming one makes values already saved under it read as the default. The
 * filter choice depends on the device's class as well as on the image type.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"

#include <QPainter>

#include <array>
#include <charconv>
#include <type_traits>

#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// A stored value of another kind is read from its text; a text that is no number of the wanted
// kind reads as the default.
template <class T>
T StoredOr(IPersistentValues* Values, const char* Name, T Default)
{
    // No settings object, no such entry and an entry without a value all give Default.
    if (Values == nullptr) return Default;
    IntfPtr<IPersistentValue> value;
    if (!Values->FindValue(Name, value) || !value) return Default;
    if constexpr (std::is_same_v<T, bool>) {
        if (IntfPtr<IPersistentBoolean> typed = Supports<IPersistentBoolean>(value)) return typed->GetValue();
        // Trimmed and compared in lower case: " True " and "1" give true, while "yes" gives
        // Default.
        const std::string text = AnsiLowerCase(Trim(value->GetAsString()));
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
        return Default;
    } else {
        if (IntfPtr<IPersistentInteger> typed = Supports<IPersistentInteger>(value)) return typed->GetValue();
        const std::string text = Trim(value->GetAsString());
        int32_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be a number that fits. " 42 " gives 42 after the trim; "42x" stops
        // early, "3000000000" overflows 32 bits and "" has no digits, so these three give Default.
        return error == std::errc() && end == text.data() + text.size() && !text.empty() ? number : Default;
    }
}

// A plain pictogram of a device kind: a rounded tile with its short label.
QImage Pictogram(int Size, const char* Label)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x3b, 0x6e, 0xa5));
    painter.setPen(Qt::NoPen);
    // The half-pixel inset keeps the smoothed edge inside the image. The corner radius grows with
    // the size, so the three sizes look alike.
    painter.drawRoundedRect(QRectF(0.5, 0.5, Size - 1.0, Size - 1.0), Size / 6.0, Size / 6.0);
    QFont font = painter.font();
    // Two fifths of the tile in whole pixels: 16 gives 6, 24 gives 9 and 32 gives 12. Below 16 the
    // floor of 6 holds.
    font.setPixelSize(std::max(6, Size * 2 / 5));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(Label));
    return image;
}

}  // namespace

// The temporary settings pointer lives until the end of the full expression, so the raw pointer
// stays valid for the whole StoredOr call.
bool TKodakDevice::ReadBoolean(const char* Name, bool Default) { return StoredOr(GetDriverSettings().get(), Name, Default); }

int32_t TKodakDevice::ReadInteger(const char* Name, int32_t Default)
{
    return StoredOr(GetDriverSettings().get(), Name, Default);
}

void TKodakDevice::WriteBoolean(const char* Name, bool Value)
{
    // Without a settings object the write is dropped silently, and the next read gives the default
    // again.
    if (IntfPtr<IPersistentValues> values = GetDriverSettings()) values->SetBoolean(Name, Value);
}

void TKodakDevice::WriteInteger(const char* Name, int32_t Value)
{
    if (IntfPtr<IPersistentValues> values = GetDriverSettings()) values->SetInteger(Name, Value);
}

// An empty result stands for the default SDK folder, whether nothing was stored or an empty text
// was.
std::string TKodakDevice::GetSdkLocation()
{
    IntfPtr<IPersistentValues> values = GetDriverSettings();
    IntfPtr<IPersistentValue> value;
    if (!values || !values->FindValue("SdkLocation", value) || !value) return {};
    return value->GetAsString();
}

void TKodakDevice::SetSdkLocation(const std::string& Value)
{
    if (IntfPtr<IPersistentValues> values = GetDriverSettings()) values->SetString("SdkLocation", Value);
}

// The defaults in these getters apply to each device whose value was never stored, so changing one
// changes how such devices behave.
int32_t TKodakDevice::GetSdkUsed() { return ReadInteger("SdkUsed", ksTrophyAcquisition); }
void TKodakDevice::SetSdkUsed(int32_t Value) { WriteInteger("SdkUsed", Value); }
// The default 2 is the initialised state: the SDK stays ready after an acquisition unless a lower
// state is stored.
int32_t TKodakDevice::GetStopState() { return ReadInteger("StopState", 2); }
void TKodakDevice::SetStopState(int32_t Value) { WriteInteger("StopState", Value); }
bool TKodakDevice::GetBinningEnabled() { return ReadBoolean("BinningEnabled", true); }
void TKodakDevice::SetBinningEnabled(bool Value) { WriteBoolean("BinningEnabled", Value); }
bool TKodakDevice::GetCcxInstalled() { return ReadBoolean("CcxInstalled", false); }
void TKodakDevice::SetCcxInstalled(bool Value) { WriteBoolean("CcxInstalled", Value); }
bool TKodakDevice::GetFilterEnabled() { return ReadBoolean("FilterEnabled", true); }
void TKodakDevice::SetFilterEnabled(bool Value) { WriteBoolean("FilterEnabled", Value); }
// The default 1 is the second entry of the mode list, "ENDO".
int32_t TKodakDevice::GetFilterMode() { return ReadInteger("FilterMode", 1); }
void TKodakDevice::SetFilterMode(int32_t Value) { WriteInteger("FilterMode", Value); }
bool TKodakDevice::GetSharpnessEnabled() { return ReadBoolean("SharpnessEnabled", false); }
void TKodakDevice::SetSharpnessEnabled(bool Value) { WriteBoolean("SharpnessEnabled", Value); }

bool TKodakPanoCephCt::GetPanoFilterEnabled() { return ReadBoolean("PanoFilterEnabled", true); }
void TKodakPanoCephCt::SetPanoFilterEnabled(bool Value) { WriteBoolean("PanoFilterEnabled", Value); }
// The default 1 is "Best", the second entry of the contrast list.
int32_t TKodakPanoCephCt::GetPanoContrastMode() { return ReadInteger("PanoContrastMode", 1); }
void TKodakPanoCephCt::SetPanoContrastMode(int32_t Value) { WriteInteger("PanoContrastMode", Value); }
bool TKodakPanoCephCt::GetPanoSharpnessEnabled() { return ReadBoolean("PanoSharpnessEnabled", true); }
void TKodakPanoCephCt::SetPanoSharpnessEnabled(bool Value) { WriteBoolean("PanoSharpnessEnabled", Value); }
int32_t TKodakPanoCephCt::GetPanoFilterStrength() { return ReadInteger("PanoFilterStrength", 3); }
void TKodakPanoCephCt::SetPanoFilterStrength(int32_t Value) { WriteInteger("PanoFilterStrength", Value); }
bool TKodakPanoCephCt::GetCephFilterEnabled() { return ReadBoolean("CephFilterEnabled", true); }
void TKodakPanoCephCt::SetCephFilterEnabled(bool Value) { WriteBoolean("CephFilterEnabled", Value); }
int32_t TKodakPanoCephCt::GetCephFilterType() { return ReadInteger("CephFilterType", 3); }
void TKodakPanoCephCt::SetCephFilterType(int32_t Value) { WriteInteger("CephFilterType", Value); }
bool TKodakPanoCephCt::GetSaveAllCtRecordings() { return ReadBoolean("SaveAllCtRecordings", true); }
void TKodakPanoCephCt::SetSaveAllCtRecordings(bool Value) { WriteBoolean("SaveAllCtRecordings", Value); }

// The casts find out which device kind this is; a null pointer means that the device has no
// settings of that kind. A panoramic image on an RVG device, for example, gets contrast mode 1
// with sharpness, because panoCeph is null.
void TKodakDevice::ApplyImageTypeFilters(const TEnableAlgo& Enable, const std::string& TypeId)
{
    auto* rvg = dynamic_cast<TKodakRvg*>(this);
    auto* panoCeph = dynamic_cast<TKodakPanoCephCt*>(this);
    // Up to four characters decide, in either case: "pano_adult" becomes "PANO". A shorter or
    // empty type id is cut without an exception and then matches no four-letter kind. "RVG" has
    // three letters, hence the prefix test below.
    const std::string kind = AnsiUpperCase(TypeId.substr(0, 4));
    if (kind.starts_with("RVG")) {
        if (rvg == nullptr) FilterRvgImage(Enable, TypeId, 1, true);
        else if (rvg->GetFilterEnabled()) FilterRvgImage(Enable, TypeId, rvg->GetFilterMode(), rvg->GetSharpnessEnabled());
    } else if (kind == "PANO") {
        if (panoCeph == nullptr) FilterPanoImage(Enable, TypeId, 1, true);
        else if (panoCeph->GetPanoFilterEnabled())
            FilterPanoImage(Enable, TypeId, panoCeph->GetPanoContrastMode(), panoCeph->GetPanoSharpnessEnabled());
    } else if (kind == "CEPH" && panoCeph != nullptr) {
        FilterCephImage(Enable, TypeId, panoCeph->GetCephFilterEnabled() ? panoCeph->GetCephFilterType() : 3);
    }
}

// Built on the first call and shared afterwards. Drawing the labels needs fonts, so the
// application's QGuiApplication must exist by then.
const TKodakImagesModule& TKodakImagesModule::Instance()
{
    static const TKodakImagesModule module;
    return module;
}

TKodakImagesModule::TKodakImagesModule()
{
    // Indexes below 7 belong to no Kodak driver; they stay empty so that the indexes match.
    static constexpr std::array<const char*, 5> Labels = {"IO", "P", "C", "CT", "Cam"};
    // Labels must keep the order of TIndex: after seven empty images "IO" lands at 7
    // (kiIntraOral), "P" at 8, "C" at 9, "CT" at 10 and "Cam" at 11. A new picture belongs at the
    // end of both.
    for (auto [list, size] : {std::pair{&Images16, 16}, {&Images24, 24}, {&Images32, 32}}) {
        list->assign(kiIntraOral, QImage());
        for (const char* label : Labels) list->push_back(Pictogram(size, label));
    }
}

}  // namespace orbenta::ObDrvAcqKodak
