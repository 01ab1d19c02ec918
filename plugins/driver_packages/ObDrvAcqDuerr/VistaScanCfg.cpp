/*
 * Moves a driver's settings between memory and the stored values, and picks out of them what one
 * image needs. The five filter records share one set of key names and are kept apart by a branch
 * each, while device, locking, path and clip values sit at the top level. FilterRecordOfModality
 * goes from a modality name to a record and a code, and ConvertOptionsOf goes from that code back
 * to the same record, so the two mappings have to agree. Neither of them hands out the quick endo
 * record.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfg.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqDuerr {

// Each getter receives the field's present value as its fallback, so a fresh record keeps its
// defaults for keys that were not stored; NoiseFilterStrength, for example, stays 1.2.
void TVsEasyFilterV4Cfg::Load(IPersistentValues& Values)
{
    Gamma = Values.GetDouble("VistaScanGamma", Gamma);
    ScanMode = Values.GetInteger("VistaScanScanMode", ScanMode);
    NoiseFilter = Values.GetBoolean("VistaScanNoiseFilter", NoiseFilter);
    NoiseFilterStrength = Values.GetDouble("VistaScanNoiseFilterStrength", NoiseFilterStrength);
    CustomRotMir = Values.GetBoolean("VistaScanCustomRotMir", CustomRotMir);
    Rotation = Values.GetInteger("VistaScanRotation", Rotation);
    Mirror = Values.GetInteger("VistaScanMirror", Mirror);
}

// Writes all seven fields under the names Load reads; with a key renamed in only one of the two,
// that setting would fall back to its default.
void TVsEasyFilterV4Cfg::Save(IPersistentValues& Values) const
{
    Values.SetDouble("VistaScanGamma", Gamma);
    Values.SetInteger("VistaScanScanMode", ScanMode);
    Values.SetBoolean("VistaScanNoiseFilter", NoiseFilter);
    Values.SetDouble("VistaScanNoiseFilterStrength", NoiseFilterStrength);
    Values.SetBoolean("VistaScanCustomRotMir", CustomRotMir);
    Values.SetInteger("VistaScanRotation", Rotation);
    Values.SetInteger("VistaScanMirror", Mirror);
}

void TVistaScanCfg::Load(IPersistentValues& Values)
{
    Intra.Load(*Values.GetValues("I", false));
    Endo.Load(*Values.GetValues("E", false));
    Pan.Load(*Values.GetValues("P", false));
    Ceph.Load(*Values.GetValues("C", false));
    Occl.Load(*Values.GetValues("O", false));
    DeviceUid = Values.GetString("DeviceUid", DeviceUid);
    VistaScanDeviceType = Values.GetString("VistaScanDeviceType", VistaScanDeviceType);
    DeviceName = Values.GetString("DeviceName", DeviceName);
    DeviceModeListFn = Values.GetString("DeviceModeListFn", DeviceModeListFn);
    VistaScanEnableLocking = Values.GetBoolean("VistaScanEnableLocking", VistaScanEnableLocking);
    LockName = Values.GetString("LockName", LockName);
    VistaScanUseDdConfig = Values.GetBoolean("VistaScanUseDdConfig", VistaScanUseDdConfig);
    CustomJobPath = Values.GetString("CustomJobPath", CustomJobPath);
    CustomImagesPath = Values.GetString("CustomImagesPath", CustomImagesPath);
    MaxCheckTime = Values.GetInteger("MaxCheckTIme", MaxCheckTime);
    VistaScanBlackClip = Values.GetDouble("VistaScanBlackClip", VistaScanBlackClip);
    VistaScanWhiteClip = Values.GetDouble("VistaScanWhiteClip", VistaScanWhiteClip);
}

// Defaults are written out as well, so changing a default in the struct does not reach settings
// that were saved once.
void TVistaScanCfg::Save(IPersistentValues& Values) const
{
    Intra.Save(*Values.GetValues("I", false));
    Endo.Save(*Values.GetValues("E", false));
    Pan.Save(*Values.GetValues("P", false));
    Ceph.Save(*Values.GetValues("C", false));
    Occl.Save(*Values.GetValues("O", false));
    Values.SetString("DeviceUid", DeviceUid);
    Values.SetString("VistaScanDeviceType", VistaScanDeviceType);
    Values.SetString("DeviceName", DeviceName);
    Values.SetString("DeviceModeListFn", DeviceModeListFn);
    Values.SetBoolean("VistaScanEnableLocking", VistaScanEnableLocking);
    Values.SetString("LockName", LockName);
    Values.SetBoolean("VistaScanUseDdConfig", VistaScanUseDdConfig);
    Values.SetString("CustomJobPath", CustomJobPath);
    Values.SetString("CustomImagesPath", CustomImagesPath);
    Values.SetInteger("MaxCheckTIme", MaxCheckTime);
    Values.SetDouble("VistaScanBlackClip", VistaScanBlackClip);
    Values.SetDouble("VistaScanWhiteClip", VistaScanWhiteClip);
}

// The result refers into Cfg, so Cfg must outlive it and a temporary must not be passed.
// ModalityCode is written on every path.
const TVsEasyFilterV4Cfg& FilterRecordOfModality(const TVistaScanCfg& Cfg, const std::string& Modality,
                                                 int32_t& ModalityCode)
{
    struct TChoice {
        const char* Modality;
        int32_t Code;
        const TVsEasyFilterV4Cfg* Record;
    };
    // Tomo borrows the panoramic record but keeps its own code: "tomo" gives 5 and Cfg.Pan, and
    // ConvertOptionsOf sends 5 to Cfg.Pan again.
    const TChoice choices[] = {{"Pan", 2, &Cfg.Pan}, {"Ceph", 3, &Cfg.Ceph}, {"Occl", 4, &Cfg.Occl}, {"Tomo", 5, &Cfg.Pan}};
    for (const TChoice& choice : choices) {
        if (!SameText(Modality, choice.Modality)) continue;
        ModalityCode = choice.Code;
        return *choice.Record;
    }
    ModalityCode = 1;
    return Cfg.Intra;
}

TVistaScanConvertOptions ConvertOptionsOf(const TVistaScanCfg& Cfg, int32_t ModalityCode)
{
    TVistaScanConvertOptions options;
    // The clips belong to the driver and not to a record, so they are set ahead of the switch and
    // an unknown code still carries them.
    options.BlackClip = Cfg.VistaScanBlackClip;
    options.WhiteClip = Cfg.VistaScanWhiteClip;
    const TVsEasyFilterV4Cfg* record = nullptr;
    switch (ModalityCode) {
    case 1: record = &Cfg.Intra; break;
    case 2:
    case 5: record = &Cfg.Pan; break;
    case 3: record = &Cfg.Ceph; break;
    case 4: record = &Cfg.Occl; break;
    // Leaving here keeps record from being read while it is null.
    default: return options;
    }
    // ScanMode is not copied, and the mask settings keep the values a new TVistaScanConvertOptions
    // starts with.
    options.NoiseFilter = record->NoiseFilter;
    options.NoiseStrength = record->NoiseFilterStrength;
    options.CustomRotMir = record->CustomRotMir;
    options.Rotation = record->Rotation;
    options.Mirror = record->Mirror;
    options.Gamma = record->Gamma;
    return options;
}

}  // namespace orbenta::ObDrvAcqDuerr
