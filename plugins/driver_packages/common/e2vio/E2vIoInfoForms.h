// The two information dialogs of the IO USB sensor: the device record of the search and the
// sensor record of the open sensor with its calibration file. Outside texts are shown as plain text.
#pragma once

#include <QDialog>

#include <string>

#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

class QFormLayout;

namespace orbenta::E2vIo {

class TE2VIoXrayDeviceInfoForm : public QDialog {
public:
    TE2VIoXrayDeviceInfoForm(QWidget* Parent, const std::string& SdkName, const TE2vDeviceInfo& Info);
};

class TE2VIoXraySensorInfoForm : public QDialog {
public:
    TE2VIoXraySensorInfoForm(QWidget* Parent, const std::string& SdkName, const TE2vSensorInfo& Info,
                             const std::string& CalibrationFile);
};

}  // namespace orbenta::E2vIo
