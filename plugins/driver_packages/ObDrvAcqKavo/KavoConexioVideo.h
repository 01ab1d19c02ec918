// The package's one driver: Conexio run like a video driver from its tool button. Starting it
// runs the Conexio transfer dialog, which returns when the images are in; there is no live video
// to stop, freeze or grab.
#pragma once

#include <string>

#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqKavo {

class TKavoConexioVideo : public ObDrvAcqBase::TVideoDriver {
public:
    TKavoConexioVideo(ObDrvAcqBase::TDriverPackage* Package, const ObDrvAcqBase::TButtonImageList& Images16,
                      const ObDrvAcqBase::TButtonImageList& Images20, const ObDrvAcqBase::TButtonImageList& Images32)
        : TVideoDriver(Package), images16_(Images16), images20_(Images20), images32_(Images32)
    {
    }

    std::string GetDescription() override { return "Kavo Conexio"; }
    std::string GetDriverId() override { return "KavoConexio"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    void InitInfo(bool IsFirst) override;

    bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) override;
    bool StopVideo() override { return false; }
    void ToggleLiveFreeze() override {}
    void DoGrab() override {}
    void ToggleRecord() override {}
    void PatientChanged() override {}
    bool IsInUse() override { return false; }

private:
    const ObDrvAcqBase::TButtonImageList& images16_;
    const ObDrvAcqBase::TButtonImageList& images20_;
    const ObDrvAcqBase::TButtonImageList& images32_;
};

}  // namespace orbenta::ObDrvAcqKavo
