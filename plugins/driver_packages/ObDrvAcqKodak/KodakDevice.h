// The base of the Kodak still-image devices: the settings every Kodak device shares, kept in the
// driver settings values (a missing or unreadable value gives its default), the three device
// kinds with their own settings, and the container of the button images of the package's drivers.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakImageFilters.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqKodak {

// "SdkUsed": which vendor SDK drives a device.
enum TKodakSdk : int32_t { ksGip = 0, ksTrophyAcquisition = 1 };

class TKodakDevice : public ObDrvAcqBase::TImageAcquireDriver {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDriver, IImageAcquireDriver>(this, iid, obj);
    }

    std::string GetSdkLocation();
    void SetSdkLocation(const std::string& Value);
    int32_t GetSdkUsed();
    void SetSdkUsed(int32_t Value);
    // 0 unloaded, 1 loaded, 2 initialised: how far the SDK driver falls back after an acquisition.
    int32_t GetStopState();
    void SetStopState(int32_t Value);
    bool GetBinningEnabled();
    void SetBinningEnabled(bool Value);
    bool GetCcxInstalled();
    void SetCcxInstalled(bool Value);
    bool GetFilterEnabled();
    void SetFilterEnabled(bool Value);
    // Index into "PARO", "ENDO", "DEJ".
    int32_t GetFilterMode();
    void SetFilterMode(int32_t Value);
    bool GetSharpnessEnabled();
    void SetSharpnessEnabled(bool Value);

    // Enables the filters of TypeId that this device's settings ask for: an RVG device's own RVG
    // settings, a panoramic/ceph device's own panoramic and ceph settings; any other device gets
    // the RVG and panoramic filters of mode 1 with sharpness, and no ceph filter.
    void ApplyImageTypeFilters(const TEnableAlgo& Enable, const std::string& TypeId);

    // Runs a raw image file through the vendor's 2D processing: the preset of its image type
    // (PresetMappings: lines "<numeric type id>=<preset name>", may be null) or PresetReference
    // (a state file, may be empty), this device's filters; the processed image as a packed DIB
    // (8-bit grey or 24-bit) in a global block the caller frees, or none. PixelSpacing (may be
    // null) is the image's "row\column" spacing in millimetres; it gives the DIB's resolution.
    HGLOBAL ProcessImageFile(const std::string& FileName, const std::string& PresetReference,
                             const std::string* PixelSpacing, const std::vector<std::string>* PresetMappings);

protected:
    using TImageAcquireDriver::TImageAcquireDriver;

    bool ReadBoolean(const char* Name, bool Default);
    int32_t ReadInteger(const char* Name, int32_t Default);
    void WriteBoolean(const char* Name, bool Value);
    void WriteInteger(const char* Name, int32_t Value);
};

// The intra-oral RVG sensor.
class TKodakRvg : public TKodakDevice {
protected:
    using TKodakDevice::TKodakDevice;
};

// The panoramic, cephalometric and CT unit.
class TKodakPanoCephCt : public TKodakDevice {
public:
    bool GetPanoFilterEnabled();
    void SetPanoFilterEnabled(bool Value);
    // Index into "Linear", "Best", "High".
    int32_t GetPanoContrastMode();
    void SetPanoContrastMode(int32_t Value);
    bool GetPanoSharpnessEnabled();
    void SetPanoSharpnessEnabled(bool Value);
    // 1 to 10.
    int32_t GetPanoFilterStrength();
    void SetPanoFilterStrength(int32_t Value);
    bool GetCephFilterEnabled();
    void SetCephFilterEnabled(bool Value);
    // Index into "None", "High Pass", "Gradient", "Enhance", "Hr Enhance", "Hs Enhance", "Test",
    // "Sharpen", "BoneDensity", "Edges".
    int32_t GetCephFilterType();
    void SetCephFilterType(int32_t Value);
    bool GetSaveAllCtRecordings();
    void SetSaveAllCtRecordings(bool Value);

    // The acquisition in progress; held only while an acquisition runs.
    IntfPtr<IAcquisitionMgr> AcquisitionMgr;

protected:
    using TKodakDevice::TKodakDevice;
};

// The device that hands acquisitions to the vendor's imaging program.
class TKodakImagingDevice : public TKodakDevice {
public:
    IntfPtr<IAcquisitionMgr> AcquisitionMgr;

protected:
    using TKodakDevice::TKodakDevice;
};

// The button images of the package's drivers, one list per size with the same picture at the
// same index.
class TKodakImagesModule {
public:
    enum TIndex : int32_t { kiIntraOral = 7, kiPanoramic = 8, kiCephalometric = 9, kiCt = 10, kiCamera = 11 };

    static const TKodakImagesModule& Instance();

    ObDrvAcqBase::TButtonImageList Images16;
    ObDrvAcqBase::TButtonImageList Images24;
    ObDrvAcqBase::TButtonImageList Images32;

private:
    TKodakImagesModule();
};

}  // namespace orbenta::ObDrvAcqKodak
