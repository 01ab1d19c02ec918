/*
 * Joins a serial port with a camera device object and passes the camera calls on to that device
 * with the port as argument. The port lives as long as this object, while the device appears on
 * the first call that needs it.
 */
#include "app/mainwindow/WindowVistaCamUsb.h"

#include <string>

#include "capture/cameras/VistaCamUsbDevice.h"
#include "foundation/settings/O3DbGlb.h"
#include "app/core/StartupGlobals.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

std::unique_ptr<TCustomIniFile> ComputerIni() { return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER); }

}  // namespace

TWindowVistaCamUsb::TWindowVistaCamUsb() { port_.setObjectName("VistaCamComm"); }

TWindowVistaCamUsb::~TWindowVistaCamUsb() = default;

TVistaCamUsbDevice& TWindowVistaCamUsb::Device()
{
    // GdSettings and ObSettingsMgr must exist by the first call; the settings are read just this
    // once.
    if (!device_)
        device_ = std::make_unique<TVistaCamUsbDevice>(GdSettings->VistaCamCameraReply,
                                                       ComputerIni()->ReadString("Video", "DvDeviceDescription", ""));
    return *device_;
}

// The temporary settings object lives until the call has returned, so the port search can use it
// throughout.
bool TWindowVistaCamUsb::Open() { return OpenVistaCamUsbOnLastPort(Device(), port_, *ComputerIni(), false); }

void TWindowVistaCamUsb::Close()
{
    // Without this test Device() could make a device just to close a port that was never opened.
    if (port_.isOpen()) Device().Close(port_);
}

bool TWindowVistaCamUsb::GetPressureParams(TVistaCamPressureParams& Params)
{
    return Device().GetPressureParams(port_, Params);
}

void TWindowVistaCamUsb::SetPressureParams(const TVistaCamPressureParams& Params)
{
    Device().SetPressureParams(port_, Params);
}

void TWindowVistaCamUsb::SetCameraOn(bool On) { Device().SetCameraOn(port_, On, false); }

}  // namespace orbenta
