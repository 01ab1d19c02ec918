// The vendor's intra-oral cameras as a video driver over the Trophy acquisition library: starting
// the video runs one blocking "VL" acquisition, in which the vendor's camera software shows the
// live picture; every picture it reports goes to the host as an intra-oral image and every video
// file into the open patient's folder. The library is let go after each start.
#pragma once

#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/common/DriverPackage.h"

namespace orbenta::ObDrvAcqKodak {

class TKodakVideoTrophyAcq : public ObDrvAcqBase::TVideoDriver {
public:
    explicit TKodakVideoTrophyAcq(ObDrvAcqBase::TDriverPackage* Package) : TVideoDriver(Package) {}

    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    void InitInfo(bool IsFirst) override;
    // The acquisition's answer.
    bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) override;
    bool StopVideo() override;
    void ToggleLiveFreeze() override;
    void DoGrab() override;
    void ToggleRecord() override;
    void PatientChanged() override;
    bool IsInUse() override { return false; }

    std::string GetSdkLocation();
    void SetSdkLocation(const std::string& Value);

private:
    void InstallHandlers(TTrophyAcqDriver& Driver);
    void VideoImageReceived(const std::string& FileName);
    void VideoFileReceived(const std::string& FileName);

    IntfPtr<IVideoAcquisitionMgr> videoMgr_;
};

// The spelling is the package's own.
class TKodakInstalledCameraTropyAcq : public TKodakVideoTrophyAcq {
public:
    using TKodakVideoTrophyAcq::TKodakVideoTrophyAcq;
    std::string GetDescription() override { return "Carestream Camera (Trophy Acq SDK)"; }
    std::string GetDriverId() override { return "KodakCameraInstalledTrophyAcq"; }
};

}  // namespace orbenta::ObDrvAcqKodak
