// What the program's video window needs, served inside the video driver package: its settings
// are the driver's settings record, its role checks ask the host (refused without one), its still
// frames show in the image view, and each frame it stores goes to the host's video acquisition
// manager as image data of the driver.
#pragma once

#include <QSerialPort>

#include <functional>
#include <memory>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "capture/video/VideoForm.h"
#include "plugins/driver_packages/ObDrvAcqVideo/DriverSettingsIni.h"

namespace orbenta::ObDrvAcqVideo {

// The image of Dib (which it frees) handed to Mgr as image data of Driver; false without a
// picture or a manager.
bool HandDibToHost(IVideoAcquisitionMgr* Mgr, IInterface* Driver, HGLOBAL Dib);

class TPackageVideoFormHost : public IVideoFormHost {
public:
    // Persist lets the host store the settings record; Driver is the sender of each image.
    TPackageVideoFormHost(IntfPtr<IPersistentValues> Settings, IntfPtr<IVideoAcquisitionMgr> Mgr, IInterface* Driver,
                          std::function<void()> Persist);
    ~TPackageVideoFormHost() override;

    TCustomIniFile& VideoSettings() override { return ini_; }
    bool IsFunctionAllowed(int32_t Function, bool Silent) override;
    bool InputDateTime(const std::string& Caption, TDateTime& Value) override;
    std::unique_ptr<TPhotoData> NewImageTemplate() override;
    bool StoreNewImage(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Dib) override;
    TDvVideoServices CameraServices() override;
    std::string VideoDeviceFolder() override;
    TVistaCamUsbDevice& VistaCamUsbDevice() override;
    QSerialPort& VistaCamUsbPort() override { return usbPort_; }
    // Frozen and grabbed frames show in the image view.
    std::unique_ptr<IVideoStillView> NewStillView(QWidget* Parent) override;

private:
    TDriverSettingsIni ini_;
    IntfPtr<IVideoAcquisitionMgr> mgr_;
    IInterface* driver_;
    std::unique_ptr<TVistaCamUsbDevice> usbCamera_;
    QSerialPort usbPort_;
};

}  // namespace orbenta::ObDrvAcqVideo
