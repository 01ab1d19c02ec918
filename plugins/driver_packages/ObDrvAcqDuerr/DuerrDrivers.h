// The drivers of the Duerr package: seven still-image drivers that differ only in identity and
// default device type, and the VistaCam video driver. All of them run their acquisition through
// the library's VistaScan Easy job driver while a wait box is shown.
#pragma once

#include <string>

#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfg.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyFiles.h"
#include "plugins/driver_packages/common/DriverPackage.h"

class QWidget;

namespace orbenta::ObDrvAcqDuerr {

class TVistaScanEasyDriver;

// The acquire-button images of the package: Images 20 x 20, ImagesNew 32 x 24; 0 and 1 intra-oral
// plates, 2 panoramic, 3 cephalometric.
struct TDuerrImagesModule {
    TDuerrImagesModule();
    ObDrvAcqBase::TButtonImageList Images;
    ObDrvAcqBase::TButtonImageList ImagesNew;
};

struct TVistaScanDriverKind {
    const char* Description;
    const char* DriverId;
    const char* DefaultDeviceType;
};

// The identifier string, patient id and names of the job of a patient record.
void SetJobPatient(TVistaScanEasyDriver& Job, IPersistentValues* Patient);

class TImageAcquireDriverVistaScan : public ObDrvAcqBase::TImageAcquireDriver {
public:
    TImageAcquireDriverVistaScan(ObDrvAcqBase::TDriverPackage* Package, const TDuerrImagesModule& Images,
                                 const TVistaScanDriverKind& Kind);

    std::string GetDescription() override { return kind_.Description; }
    std::string GetDriverId() override { return kind_.DriverId; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;

    // The settings as stored, over the driver's defaults.
    TVistaScanCfg LoadCfg();

protected:
    const TDuerrImagesModule& images_;
    TVistaScanDriverKind kind_;
    std::string defaultDeviceType_;

private:
    void ImageArrived(const TVistaScanEasyImageData& Image);

    IAcquisitionMgr* manager_ = nullptr;
};

class TOrbentaVistaScanEasyVideo : public ObDrvAcqBase::TVideoDriver {
public:
    explicit TOrbentaVistaScanEasyVideo(ObDrvAcqBase::TDriverPackage* Package) : TVideoDriver(Package) {}

    std::string GetDescription() override { return "VistaCam (VistaEasy)"; }
    std::string GetDriverId() override { return "VistaCamVistaEasy"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) override;
    bool StopVideo() override { return true; }
    void ToggleLiveFreeze() override {}
    void DoGrab() override {}
    void ToggleRecord() override {}
    void PatientChanged() override {}
    bool IsInUse() override { return false; }

private:
    void ImageArrived(const TVistaScanEasyImageData& Image);

    IVideoAcquisitionMgr* manager_ = nullptr;
};

// The seven image drivers in the package's order (the video driver comes before the last).
const TVistaScanDriverKind* DuerrImageDriverKinds(size_t& Count);

}  // namespace orbenta::ObDrvAcqDuerr
