/*
 * Carries out one still-image acquisition on the shared Trophy driver and stores the settings it
 * depends on. Acquire picks the unit, installs an image handler and starts the driver;
 * SdkImageReceived turns each reported file into an image and passes it to the host's manager;
 * FinishAcquisition takes the handler and the manager away again. The manager member is therefore
 * set only during an acquisition, and image delivery relies on it. Settings are read from the
 * driver settings at each use rather than cached.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcquisitionDevice.h"

#include <cstdio>
#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/CursorStack.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Format.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageLoop.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/KodakWaitForAcqForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcqConfigForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"
#include "plugins/driver_packages/common/SettingsStoragePersistentValues.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

constexpr const char* MappingsSection = "ModalityMappings";
constexpr const char* PresetsName = "presets";

// The library's spacing pair as the processing reads it: row spacing first; empty when unknown.
std::string SpacingText(const TImageInfo& Info)
{
    const TImageInstance& image = Info.Instance.Image;
    // One unusable value discards the pair, as half a spacing could not be processed.
    if (image.FirstPixelSpacing <= 0 || image.SecondPixelSpacing <= 0) return {};
    char text[64];
    // Spacings of 0.5 and 0.25 give "0.5\0.25". Seventeen significant digits are enough to restore
    // a double exactly, and two such numbers with the separator fit in the buffer.
    std::snprintf(text, sizeof text, "%.17g\\%.17g", image.FirstPixelSpacing, image.SecondPixelSpacing);
    return text;
}

}  // namespace

TTrophyAcquisitionDevice::TTrophyAcquisitionDevice(ObDrvAcqBase::TDriverPackage* Package) : TKodakDevice(Package) {}

TTrophyCrDevice::TTrophyCrDevice(ObDrvAcqBase::TDriverPackage* Package) : TTrophyAcquisitionDevice(Package)
{
    // With all three set alike, DefaultSensorType answers "CR" whatever the modality.
    intraSensor_ = panSensor_ = cephSensor_ = "CR";
}

void TTrophyAcquisitionDevice::InitInfo(bool IsFirst)
{
    TKodakDevice::InitInfo(IsFirst);
    // The base class runs on every call, but the modalities are added only on the first, so a
    // repeated call does not add them again.
    if (!IsFirst) return;
    for (const char* modality : {"Intra", "Pan", "Ceph", "Occl", "Tomo"}) AddSupportedModality(modality);
}

bool TTrophyAcquisitionDevice::GetAsyncMode() { return ReadBoolean("AsyncMode", false); }
void TTrophyAcquisitionDevice::SetAsyncMode(bool Value) { WriteBoolean("AsyncMode", Value); }

void TTrophyAcquisitionDevice::LoadModalityMappings(TTrophyModalityMappings& Mappings)
{
    // Declared before the storage that works on its raw pointer, so it is destroyed after it.
    IntfPtr<IPersistentValues> settings = GetDriverSettings();
    if (!settings) {
        // Without settings the caller gets an empty set, not the mappings it passed in.
        Mappings.Clear();
        return;
    }
    ObDrvAcqBase::THvxSettingsStoragePersistentValues storage(settings.get());
    Mappings.LoadMappings(storage, MappingsSection);
}

void TTrophyAcquisitionDevice::SaveModalityMappings(const TTrophyModalityMappings& Mappings)
{
    IntfPtr<IPersistentValues> settings = GetDriverSettings();
    if (!settings) return;
    ObDrvAcqBase::THvxSettingsStoragePersistentValues storage(settings.get());
    Mappings.SaveMappings(storage, MappingsSection);
}

std::vector<std::string> TTrophyAcquisitionDevice::GetPresets()
{
    std::vector<std::string> presets;
    IntfPtr<IPersistentValues> settings = GetDriverSettings();
    IntfPtr<IPersistentValue> found;
    // Settings without a presets entry, or with one that holds no list of values, give an empty
    // result.
    if (!settings || !settings->FindValue(PresetsName, found)) return presets;
    IntfPtr<IPersistentValues> values = Supports<IPersistentValues>(found);
    if (!values) return presets;
    for (int32_t i = 0; i < values->GetCount(); ++i)
        if (IntfPtr<IPersistentValue> value = values->GetItem(i))
            presets.push_back(value->GetName() + "=" + value->GetAsString());
    return presets;
}

void TTrophyAcquisitionDevice::SetPresets(const std::vector<std::string>& Presets)
{
    IntfPtr<IPersistentValues> settings = GetDriverSettings();
    if (!settings) return;
    IntfPtr<IPersistentValues> values = settings->GetValues(PresetsName, true);
    for (const std::string& line : Presets) {
        // Split at the first equals sign: "12=a=b" stores "a=b" under "12". A line with no sign,
        // or with nothing before it, is skipped; "12=" stores an empty value.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        values->SetString(line.substr(0, equals), line.substr(equals + 1));
    }
}

// The comparison is exact, and "Intra", "Occl", "Tomo" or an unknown name all end at the
// intra-oral type.
std::string TTrophyAcquisitionDevice::DefaultSensorType(const std::string& Modality) const
{
    if (Modality == "Pan") return panSensor_;
    if (Modality == "Ceph") return cephSensor_;
    return intraSensor_;
}

bool TTrophyAcquisitionDevice::Configure(TObHandle, TObHandle)
{
    TTrophyAcqConfigForm form(nullptr);
    return form.Execute(*this);
}

// Returns false for a null manager or when no unit is found. An error thrown on the way is shown
// and still returns true. From the try block on, every path has to reach FinishAcquisition, so no
// early return belongs in between.
bool TTrophyAcquisitionDevice::Acquire(TObHandle, TObHandle, IAcquisitionMgr* Mgr)
{
    if (Mgr == nullptr) return false;
    acquisitionMgr_ = IntfPtr<IAcquisitionMgr>(Mgr);
    const std::string modality = Mgr->GetModality();
    bool started = true;
    try {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        TTrophyAcqDriver& driver = SharedTrophyAcqDriver();
        // The driver is shared and the handler captures this device, so the handler must be
        // removed before the device goes away.
        driver.OnImage = [this](TTrophyAcqDriver*, const std::string& FileName, const std::string& AssociatedData,
                                const TImageInfo& ImageInfo) { SdkImageReceived(FileName, AssociatedData, ImageInfo); };
        driver.SdkLocation = GetSdkLocation();
        const IntfPtr<IPersistentValues> patient = Mgr->GetPatient();
        TTrophyModalityMappings mappings;
        LoadModalityMappings(mappings);

        TAcquireImagesParameters parameters;
        parameters.SensorType = DefaultSensorType(modality);
        // A mapping counts only with both ids. One that has a device but no line is ignored whole,
        // its sensor type too, and the search below uses the modality's default type.
        if (const TTrophyModalityMapping* mapping = mappings.FindMapping(modality);
            mapping != nullptr && !mapping->DeviceId.empty() && !mapping->LineId.empty()) {
            if (!mapping->SensorType.empty()) parameters.SensorType = mapping->SensorType;
            parameters.DeviceId = mapping->DeviceId;
            parameters.LineId = mapping->LineId;
        }
        // Skipped when the mapping gave both ids; otherwise the call fills them in from the sensor
        // type.
        if ((parameters.DeviceId.empty() || parameters.LineId.empty()) &&
            !driver.FindDeviceAndLine(parameters.SensorType, parameters.DeviceId, parameters.LineId)) {
            ShowErrorMsg(Format("No device of type '%s' found", parameters.SensorType));
            started = false;
        } else {
            SetRequestPatient(parameters, patient.get());
            const bool async = GetAsyncMode();
            driver.AcquireImages(parameters, async);
            // An asynchronous acquisition goes on after AcquireImages returns, so the wait keeps
            // the handler and the manager in place meanwhile.
            if (async) WaitForAsyncImages();
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    FinishAcquisition();
    return started;
}

void TTrophyAcquisitionDevice::WaitForAsyncImages()
{
    TKodakWaitForAcqForm wait;
    // The result is not needed: however the wait ends, Acquire goes on to FinishAcquisition.
    wait.Execute();
}

void TTrophyAcquisitionDevice::FinishAcquisition()
{
    // Pending messages are handled first, while the handler and the manager are still set, so an
    // image notification waiting in the queue can still be delivered.
    ProcessMessages();
    if (TTrophyAcqDriver* driver = ExistingTrophyAcqDriver()) {
        // Another tool may have stored a state the library driver does not know: left as it is.
        if (const int32_t stopState = GetStopState(); stopState >= tasUnloaded && stopState <= tasInitialized)
            driver->SetStopState(static_cast<uint8_t>(stopState));
        driver->OnImage = nullptr;
    }
    acquisitionMgr_.reset();
}

void TTrophyAcquisitionDevice::SdkImageReceived(const std::string& FileName, const std::string& AssociatedData,
                                                const TImageInfo& ImageInfo)
{
    // An image that arrives after the acquisition was finished has no receiver and is dropped.
    if (!acquisitionMgr_) return;
    const std::vector<std::string> presets = GetPresets();
    const std::string spacing = SpacingText(ImageInfo);
    // The handle returned here belongs to this method. Unknown spacing is passed as null, not as
    // an empty text.
    HGLOBAL dib = ProcessImageFile(FileName, AssociatedData, spacing.empty() ? nullptr : &spacing, &presets);
    if (dib == nullptr) return;
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        image->LoadFromDibHandle(dib);
        // Tagged with the modality the host started: an intra-oral, occlusal or tomographic image
        // stays what it is.
        image->GetImageMeta().SetModality(acquisitionMgr_->GetModality());
        acquisitionMgr_->AddImage(static_cast<IImageAcquireDriver*>(this), image->Values().get());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    // Placed after the try block so that both a delivered image and a caught error release the
    // handle; a return inside the block would leak it.
    GlobalFree(dib);
}

}  // namespace orbenta::ObDrvAcqKodak
