// The three drivers of the Vatech package: the vendor's acquisition program ("VatechDevice"), the
// VSP plate scanner ("VspScanner") and the TriDent sensor ("TriDentVadav").
#pragma once

#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqVatech/VatechAcqSdk.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqVatech {

// Runs an external program instead of showing an acquisition window of its own. Acquire wires the
// two private handlers to the SDK object as callbacks, so they work on the manager and settings of
// that one acquisition.
class TVatechDeviceDriver : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TVatechDeviceDriver(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Vatech device"; }
    std::string GetDriverId() override { return "VatechDevice"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;

private:
    // Settings are those loaded when Acquire began. TagFile may be empty; then only the image file
    // is asked for a pixel size before the default applies.
    void ImageFound(IAcquisitionMgr& Manager, const TVatechAcqSettings& Settings, const std::string& ImageFile,
                    const std::string& TagFile);
    // Passes the files on as one 3D set and ignores an empty list. Throws when the manager has no
    // 3D interface.
    void CtFilesFound(IAcquisitionMgr& Manager, const std::vector<std::string>& Files);
};

// Keeps no state between acquisitions: each Configure or Acquire call builds its own dialog or
// form.
class TImageAcquireDriverVsp : public ObDrvAcqBase::TImageAcquireDriver {
public:
    explicit TImageAcquireDriverVsp(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Vatech VSP Scanner"; }
    std::string GetDriverId() override { return "VspScanner"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

// Holds the whole behaviour shared by sensors of this SDK, with "Intra" as the modality it
// registers. A derived class supplies the description and driver id.
class TImageAcquireDriverVadavBase : public ObDrvAcqBase::TImageAcquireDriver {
public:
    using TImageAcquireDriver::TImageAcquireDriver;
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

// Adds only its identity; configuring and acquiring run unchanged in the base class, which
// receives this object as the driver.
class TImageAcquireDriverTrident : public TImageAcquireDriverVadavBase {
public:
    explicit TImageAcquireDriverTrident(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverVadavBase(Package) {}

    std::string GetDescription() override { return "TriDent I-View Gold sensor (VADAV SDK)"; }
    std::string GetDriverId() override { return "TriDentVadav"; }
};

// The modality's default pixel size: "Ceph" the ceph one, "Pan", "Tmj" and "Tomo" the pan one,
// any other the intra one.
double VatechDefaultPixelSize(const TVatechAcqSettings& Settings, const std::string& Modality);

}  // namespace orbenta::ObDrvAcqVatech
