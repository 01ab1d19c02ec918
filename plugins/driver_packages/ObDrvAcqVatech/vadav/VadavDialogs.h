// The dialogs of the VADAV sensors: the acquisition dialog, which climbs the sensor object to a
// processed image, hands it to the acquisition manager and starts the next exposure until the
// manager is done; the list of the connected sensors with the frame of one sensor's data; and the
// driver's configuration dialog. Main thread only.
#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "platform/rtl/DateTime.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSdk.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace orbenta {
class TObImageData;
}

namespace orbenta::ObDrvAcqBase {
class TImageAcquireDriver;
class TImageSequenceControl;
}  // namespace orbenta::ObDrvAcqBase

namespace orbenta::VatechVadav {

// A processed sensor image (Width x Height 15-bit samples, top row first) as the acquisition
// manager takes it: upright, inverted, PixelSize micrometres across and down (none for 0), saved
// at Time.
std::unique_ptr<TObImageData> VadavImageData(const uint16_t* Samples, int32_t Width, int32_t Height, double PixelSize,
                                             TDateTime Time);

// The model tag as the sensor frame shows it: 1 "1.0", 2 "1.5", 3 "2.0", 0 nothing, a negative
// one in decimal, others "0x..".
std::string VadavModelTagText(int32_t Tag);

class TVadavSensorAcqForm : public QDialog {
public:
    explicit TVadavSensorAcqForm(QWidget* Parent);
    ~TVadavSensorAcqForm() override;

    bool Execute(ObDrvAcqBase::TImageAcquireDriver& Driver, IAcquisitionMgr& Mgr);

    QToolButton* CloseBtn;
    ObDrvAcqBase::TImageSequenceControl* ImageSequenceControl;
    QLabel* StatusPanel;
    QTimer CloseTimer;

private:
    void PrepareExposure();
    void StateChanged(int32_t OldState, int32_t NewState);
    void ImageReceived(const uint16_t* Image, int32_t Width, int32_t Height, double PixelSize);

    ObDrvAcqBase::TImageAcquireDriver* driver_ = nullptr;
    IAcquisitionMgr* mgr_ = nullptr;
    TVadavSdk* sdk_ = nullptr;
};

// The data of one sensor.
class TVadavSensorInfoFrame : public QWidget {
public:
    explicit TVadavSensorInfoFrame(QWidget* Parent);

    // Nothing: every field cleared.
    void ShowSensor(const TVadavSensorInfo* Sensor);

    QLabel* PidValue;
    QLabel* StatusValue;
    QLabel* ModelTagValue;
    QLabel* SerialIdValue;
    QLabel* ModelTitleValue;
    QLineEdit* IniNameEdit;
    QLineEdit* DllNameEdit;
    QLineEdit* CalibrationFolderEdit;
};

class TVadavSensorsForm : public QDialog {
public:
    TVadavSensorsForm(QWidget* Parent, TVadavSdk& Sdk);

    void Execute();

    QListWidget* SensorsLb;
    TVadavSensorInfoFrame* InfoFrame;

private:
    TVadavSdk& sdk_;
    TVadavSensorInfoList sensors_;
};

class TVatechVadavDeviceCfgDlg : public QDialog {
public:
    explicit TVatechVadavDeviceCfgDlg(QWidget* Parent);

    bool Execute(IPersistentValues* Values);

    QLineEdit* EnumSdkDirEdit;
    QToolButton* EnumSdkDirBtn;
    QLineEdit* EnumSdkNameEdit;
    QLineEdit* IntfDllPathEdit;
    QToolButton* IntfDllPathBtn;
    QComboBox* IpModeCb;
    QCheckBox* BackupSensorIniCk;
    QPushButton* SensorsBtn;

private:
    void ShowSensors();
};

// Hands the enumerator's folder and name to Sdk: an empty name takes the library's default rule
// (the folder's own enumerator, or "EzSensorEnuM.dll" without a folder).
void SetVadavEnumerator(TVadavSdk& Sdk, const std::string& Folder, const std::string& Name);

}  // namespace orbenta::VatechVadav
