// The five Gendex devices, all driven through the GxPicture control: each driver keeps the
// control's code of its device and acquires through the Gendex dialog. None has settings.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureTables.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqGendex {

// Common base of the device classes below, which add only a device code, a description and an id.
// The Acquire here serves them all, so a change to it reaches every device.
class TImageAcquireDriverGendex : public ObDrvAcqBase::TImageAcquireDriver {
public:
    TImageAcquireDriverGendex(ObDrvAcqBase::TDriverPackage* Package, int32_t DeviceCode)
        : TImageAcquireDriver(Package), deviceCode_(DeviceCode)
    {
    }

    bool CanConfigure() override { return false; }
    // Answers false without touching either handle, in step with CanConfigure.
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    int32_t DeviceCode() const { return deviceCode_; }

private:
    // Fixed at construction. Acquire passes it to the dialog, and it is the same code that
    // TGxPictureDriver compares when an event ends a scan.
    int32_t deviceCode_;
};

// With this code the shared driver goes back to gpsDeviceSelected on the EndNewImageSet event.
class TGendexDenoptix : public TImageAcquireDriverGendex {
public:
    explicit TGendexDenoptix(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverGendex(Package, GxDenOptix) {}
    std::string GetDescription() override { return "Gendex Denoptix"; }
    std::string GetDriverId() override { return "GendexDenoptix"; }
};

// Here the same descent happens on EndingScan instead; EndNewImageSet is only logged for this
// code.
class TGendexQSpeedDenoptix : public TImageAcquireDriverGendex {
public:
    explicit TGendexQSpeedDenoptix(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverGendex(Package, GxQuadSpeedDenOptix) {}
    std::string GetDescription() override { return "Gendex QSpeed Denoptix"; }
    std::string GetDriverId() override { return "GendexQSpeedDenoptix"; }
};

// For this code and the two below, neither end event moves the driver down, so the stop has to be
// asked for through MoveDownTo or follow from a change of device.
class TGendexOrthoralix : public TImageAcquireDriverGendex {
public:
    explicit TGendexOrthoralix(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverGendex(Package, GxOrthoralix) {}
    std::string GetDescription() override { return "Gendex Orthoralix"; }
    std::string GetDriverId() override { return "GendexOrthoralix"; }
};

class TGendexGx700 : public TImageAcquireDriverGendex {
public:
    explicit TGendexGx700(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverGendex(Package, GxGx700) {}
    std::string GetDescription() override { return "Gendex GX-700"; }
    std::string GetDriverId() override { return "GendexGx700"; }
};

class TKavoIxs : public TImageAcquireDriverGendex {
public:
    explicit TKavoIxs(ObDrvAcqBase::TDriverPackage* Package) : TImageAcquireDriverGendex(Package, GxKavoIxs) {}
    std::string GetDescription() override { return "Kavo IXS"; }
    std::string GetDriverId() override { return "KavoIxs"; }
};

}  // namespace orbenta::ObDrvAcqGendex
