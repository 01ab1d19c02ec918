// MxSensDuerr: the Duerr imaging program VistaSoft as an X-ray device, reached through VDDS-media.
// An exposure opens the open patient in VistaSoft (links/vdds/VddsAcquisition.h) and every new
// image VistaSoft stores for that patient comes back as an exported file, which is pre-filtered
// and delivered like a sensor image; a tomography exposure asks the host for a CT recording.
//
// Main thread only; the VDDS work runs on the acquisition's thread.
#pragma once

#include <memory>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"
#include "links/vdds/VddsAcquisition.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensDuerr {

using namespace MxModuleBase;

inline constexpr const char* DuerrModuleName = "Duerr";
inline constexpr const char* DuerrVistaSoftDeviceID = "DuerrVistasoft";
inline constexpr const char* DuerrPvsName = "Orbenta_PVS";
inline constexpr const char* DefaultVddsId = "DUERR_DENTAL_VISTASOFT";
inline constexpr int32_t DefaultWaitTimeAfterOpenPatient = 5000;
inline constexpr int32_t DefaultPollInterval = 2000;

// The pre-filter set ("Intra", "Pan", "Ceph") of a VDDS image type number: 3 panoramic, 4
// cephalometric, every other one intra-oral.
std::string VddsTypeModality(int32_t TypeNr);
// The VDDS sex code of the host's sex text: "W" for "v" or "f" in any letter case, else "M".
std::string VddsSexCode(const std::string& Sex);

// The library's one acquisition object, made on first use and freed when the library unloads.
TVddsAcquisiton& DuerrAcquisition();
bool DuerrAcquisitionExists();

// Also offers the host's images command (IXRayLoadImages): VistaSoft's images of the patient in a
// dialog, one of them fetched again on request.
class TDuerrVistaSoftConnection : public TXRayDeviceInfo, public IXRayLoadImages {
public:
    explicit TDuerrVistaSoftConnection(TXRayModule* Module);
    // Stops the acquisition and unbinds it.
    ~TDuerrVistaSoftConnection() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    std::string ClassDeviceID() const override { return DuerrVistaSoftDeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // Prepares the acquisition for the open patient, except for tomography.
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    // Tomography: the host's CT recording for "DuerrVistasoft"; otherwise the acquisition starts
    // again for the open patient.
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;

    // Fills the acquisition from the open patient and the active device and binds its events.
    void PrepareAcquisition();
    // One exported image: read, kept by the host's last-images keeper, pre-filtered and
    // delivered. Raises when the file cannot be read.
    void ImageReceived(const TVddsAcquisitionImgInfo& Image);
    void AcquisitionStateChanged(uint8_t OldState, uint8_t NewState);
    void AcquisitionError(const std::string& Text);
    // The images dialog for the open patient; refused while an acquisition runs. Its failures are
    // shown here: nothing raised crosses into the host.
    void LoadImages() override;

    // Shown on the device button in the error state; cleared when the state is left.
    std::string ErrorText;
};

class TDuerrVistaSoftDevice : public TXRayDeviceInstance {
public:
    TDuerrVistaSoftDevice(TXRayModule* Module, bool ShowError);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    std::string VddsId = DefaultVddsId;
    bool UseVddsNew = true;
    int32_t WaitTimeAfterOpenPatient = DefaultWaitTimeAfterOpenPatient;
    int32_t PollInterval = DefaultPollInterval;
    TPreFiltersCfgList PreFilters;  // "Intra", "Pan", "Ceph"

private:
    void ResetPreFilters();
};

class TDuerrModule : public TXRayModule {
public:
    explicit TDuerrModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return DuerrModuleName; }
    std::string ModuleCode() const override { return "Duerr"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TDuerrModule(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
    // The form or the program closes: the acquisition stops and forgets its handlers.
    void DoInformClosing() override;
    void DoAppClosing() override;
    void DoPatientClosed() override;
};

}  // namespace orbenta::MxSensDuerr
