// The Kodak package's still-image devices over the Trophy acquisition library: the intra-oral,
// panoramic and cephalometric units ("TrophyAcq") and the CR plate scanners ("KodakTrophyCR").
// An acquisition goes to the unit the device's modality mappings name for the host's modality,
// or else to the first unit of the modality's sensor type; each image the library reports is
// run through the vendor's 2D processing with the device's presets and handed to the host under
// the acquisition's modality.
#pragma once

#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappings.h"

namespace orbenta::ObDrvAcqKodak {

class TTrophyAcquisitionDevice : public TKodakDevice {
public:
    explicit TTrophyAcquisitionDevice(ObDrvAcqBase::TDriverPackage* Package);

    std::string GetDescription() override { return "CareStream Io/Pan/Ceph (Trophy Acquisition)"; }
    std::string GetDriverId() override { return "TrophyAcq"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    // False only when no unit serves the acquisition.
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Mgr) override;
    void InitInfo(bool IsFirst) override;

    bool GetAsyncMode();
    void SetAsyncMode(bool Value);
    // "ModalityMappings" of the driver settings.
    void LoadModalityMappings(TTrophyModalityMappings& Mappings);
    void SaveModalityMappings(const TTrophyModalityMappings& Mappings);
    // The "presets" pairs as "<image type id>=<preset name>" lines; Set replaces them all.
    std::vector<std::string> GetPresets();
    void SetPresets(const std::vector<std::string>& Presets);

    // "IO", "PANO" or "CEPH" (every other modality as "Intra"); "CR" throughout for the CR device.
    std::string DefaultSensorType(const std::string& Modality) const;

protected:
    std::string intraSensor_ = "IO";
    std::string panSensor_ = "PANO";
    std::string cephSensor_ = "CEPH";

private:
    void SdkImageReceived(const std::string& FileName, const std::string& AssociatedData, const TImageInfo& ImageInfo);
    void WaitForAsyncImages();
    void FinishAcquisition();

    IntfPtr<IAcquisitionMgr> acquisitionMgr_;
};

class TTrophyCrDevice : public TTrophyAcquisitionDevice {
public:
    explicit TTrophyCrDevice(ObDrvAcqBase::TDriverPackage* Package);

    std::string GetDescription() override { return "CareStream CR (Trophy Acquisition)"; }
    std::string GetDriverId() override { return "KodakTrophyCR"; }
};

}  // namespace orbenta::ObDrvAcqKodak
