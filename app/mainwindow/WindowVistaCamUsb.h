// The program's USB intra-oral camera on the main window's second serial port ("VistaCamComm"):
// the device settings' button dialog talks to it, and closing the pedal switches it off.
#pragma once

#include <QSerialPort>
#include <memory>

#include "settings_ui/devices/PedalCommandDlgs.h"

namespace orbenta {

class TVistaCamUsbDevice;

class TWindowVistaCamUsb final : public IVistaCamPressureDevice {
public:
    TWindowVistaCamUsb();
    ~TWindowVistaCamUsb() override;

    // The port found is kept as "VistaCamLastComm" of section "Video" of the computer's settings
    // and tried first the next time.
    bool Open() override;
    // Switches the camera off and closes its port, when it is open.
    void Close();
    bool GetPressureParams(TVistaCamPressureParams& Params) override;
    void SetPressureParams(const TVistaCamPressureParams& Params) override;
    void SetCameraOn(bool On) override;

    // Made on first use, from the settings of that time.
    TVistaCamUsbDevice& Device();
    QSerialPort& Port() { return port_; }

private:

    QSerialPort port_;
    std::unique_ptr<TVistaCamUsbDevice> device_;
};

}  // namespace orbenta
