// The settings of a Duerr image driver in its settings values: one filter record per kind of
// image (intra-oral "I", quick endo "E", panoramic "P", cephalometric "C", occlusal "O"), the
// selected registered device or device type, locking and the clips of the intensity window.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanConvert.h"

namespace orbenta::ObDrvAcqDuerr {

// The scan-mode numbers that name no mode of a list.
inline constexpr int32_t ScanModeChoose = -1;
inline constexpr int32_t ScanModeLastUsed = -2;

struct TVsEasyFilterV4Cfg {
    double Gamma = 0;
    int32_t ScanMode = ScanModeLastUsed;
    bool NoiseFilter = true;
    double NoiseFilterStrength = 1.2;
    bool CustomRotMir = false;
    int32_t Rotation = 0;
    int32_t Mirror = 0;

    void Load(IPersistentValues& Values);
    void Save(IPersistentValues& Values) const;
};

struct TVistaScanCfg {
    explicit TVistaScanCfg(std::string DefaultDeviceType) : VistaScanDeviceType(std::move(DefaultDeviceType)) {}

    TVsEasyFilterV4Cfg Intra;
    TVsEasyFilterV4Cfg Endo;
    TVsEasyFilterV4Cfg Pan;
    TVsEasyFilterV4Cfg Ceph;
    TVsEasyFilterV4Cfg Occl;
    std::string DeviceUid;
    std::string VistaScanDeviceType;
    std::string DeviceName;
    std::string DeviceModeListFn;
    bool VistaScanEnableLocking = false;
    std::string LockName;
    bool VistaScanUseDdConfig = true;
    std::string CustomJobPath;
    std::string CustomImagesPath;
    int32_t MaxCheckTime = 2000;
    double VistaScanBlackClip = 0;
    double VistaScanWhiteClip = 0;

    // A missing key keeps the value the record holds (a stored device type wins over the
    // driver's default).
    void Load(IPersistentValues& Values);
    void Save(IPersistentValues& Values) const;
};

// The scan-mode record and modality code of a host modality ("Intra", "Pan", "Ceph", "Occl",
// "Tomo", any letter case; others as "Intra").
const TVsEasyFilterV4Cfg& FilterRecordOfModality(const TVistaScanCfg& Cfg, const std::string& Modality,
                                                 int32_t& ModalityCode);
// The convert options of an image of ModalityCode (1 intra-oral, 2 and 5 panoramic,
// 3 cephalometric, 4 occlusal; others: no filter, strength 1.0, no custom orientation, gamma 0).
TVistaScanConvertOptions ConvertOptionsOf(const TVistaScanCfg& Cfg, int32_t ModalityCode);

}  // namespace orbenta::ObDrvAcqDuerr
