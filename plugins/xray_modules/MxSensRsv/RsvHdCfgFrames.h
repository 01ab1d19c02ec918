// The settings frames of the configured RSV HD boxes in the device dialog: the wireless box's
// Bluetooth serial port (this machine's /dev/rfcomm<n> ports, shown as "COM<n>"), the retries and
// the information button that reads the box's firmware revision; the USB box's port number,
// retries and SDK. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orbenta::MxSensRsv {

using namespace MxModuleBase;

// The Bluetooth serial ports of Folder ("rfcomm<n>", n 0 to 99) as ("COM<n>", n), in number order.
std::vector<std::pair<std::string, int32_t>> BluetoothSerialPorts(const std::string& Folder = "/dev");

// "Firmware" (language text 1692), a blank and the revision as four hexadecimal digits.
std::string FirmwareLabelText(int32_t Revision);

class TRsvHDWirelessSensorCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TRsvHDWirelessSensorCfgFrame(QWidget* Owner, const std::string& DeviceFolder = "/dev");

    void LoadFromObject() override;
    void SaveToObject() override;

    QComboBox* PortCb;
    QSpinBox* RetriesEdit;
    QPushButton* InfoBtn;
    QLabel* FirmwareLabel;

private:
    void ReadInfo();
};

class TRsvHdUsbCfgFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TRsvHdUsbCfgFrame(QWidget* Owner);

    void LoadFromObject() override;
    void SaveToObject() override;

    QLineEdit* PortEdit;
    QSpinBox* RetriesEdit;
    QLineEdit* SdkPathEdit;
    QPushButton* InfoBtn;
    QLabel* FirmwareLabel;

private:
    void ReadInfo();
};

}  // namespace orbenta::MxSensRsv
