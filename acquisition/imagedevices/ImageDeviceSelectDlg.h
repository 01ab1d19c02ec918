// The device selection dialog: the devices offered, each with its name and kind; OK takes the
// chosen one (double-clicking one does too).
#pragma once

#include <QDialog>
#include <vector>

#include "acquisition/imagedevices/ImageDeviceLayer.h"

class QListWidget;
class QPushButton;

namespace orbenta {

class TImageDeviceSelectDlg : public QDialog {
public:
    TImageDeviceSelectDlg(std::vector<TImageDeviceDescription> Devices, QWidget* Parent);
    // The chosen device's index into the offered ones; -1 when none is chosen.
    int Chosen() const;

    QListWidget* DeviceList;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

// The kind of a device type as the device information names it: "Scanner", "Digital camera",
// "Streaming video", or "Default" for any other type.
std::string DeviceTypeText(int32_t DeviceType);

}  // namespace orbenta
