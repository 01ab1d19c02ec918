/*
 * Builds the two settings frames and moves values between their widgets and the edited sensor
 * instance. LoadFromObject fills the widgets and SaveToObject writes them back. ReadInfo saves
 * first, queries the box, shows the answer and refreshes the firmware label. Each of these casts
 * EditedInstance to its own sensor class and does nothing when the cast fails, so a frame without
 * a matching instance stays inert. The wireless frame offers just the serial ports found at
 * construction, while the USB frame takes the port number as free text.
 */
#include "plugins/xray_modules/MxSensRsv/RsvHdCfgFrames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensRsv/RsvMod.h"

namespace orbenta::MxSensRsv {
namespace {

QString FrameLang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The range also acts on loading, because QSpinBox clamps setValue: a stored count of 0 is shown
// as 1 and a stored 75 as 50, and the next save writes that clamped number back.
QSpinBox* RetriesBox(QWidget* Parent)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName("RetriesEdit");
    box->setRange(1, 50);
    return box;
}

void ShowInfo(bool Done, const std::string& Text)
{
    AppMessageDlg(Text, Done ? TMsgDlgType::mtInformation : TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace

std::vector<std::pair<std::string, int32_t>> BluetoothSerialPorts(const std::string& Folder)
{
    // The folder is probed by name instead of listed, which gives number order without sorting:
    // with rfcomm0 and rfcomm12 present the result is ("COM0", 0), ("COM12", 12). The error_code
    // overload makes a missing or unreadable folder yield an empty list instead of an exception.
    std::vector<std::pair<std::string, int32_t>> ports;
    for (int32_t n = 0; n <= 99; ++n) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(Folder) / ("rfcomm" + std::to_string(n)), error))
            ports.emplace_back(Format("COM%d", n), n);
    }
    return ports;
}

// Padding to four digits keeps the label's form constant: revision 801 is shown as 0321 and 0 as
// 0000.
std::string FirmwareLabelText(int32_t Revision) { return GetLangStr(1692) + " " + Format("%.4x", Revision); }

// ---- wireless ----

TRsvHDWirelessSensorCfgFrame::TRsvHDWirelessSensorCfgFrame(QWidget* Owner, const std::string& DeviceFolder)
    : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("RsvHDWirelessSensorCfgFrame");
    auto* layout = new QFormLayout(this);
    PortCb = new QComboBox(this);
    PortCb->setObjectName("PortCb");
    // The number travels as the item's data, so saving needs no parsing of the "COM<n>" text. The
    // list is filled once, here; a port that appears later is not offered until a new frame is
    // built.
    for (const auto& [name, number] : BluetoothSerialPorts(DeviceFolder))
        PortCb->addItem(QString::fromStdString(name), number);
    layout->addRow(FrameLang(1209) + ":", PortCb);
    RetriesEdit = RetriesBox(this);
    layout->addRow(FrameLang(1691) + ":", RetriesEdit);
    InfoBtn = new QPushButton(FrameLang(1690) + "...", this);
    InfoBtn->setObjectName("InfoBtn");
    FirmwareLabel = new QLabel(this);
    FirmwareLabel->setObjectName("FirmwareLabel");
    // Plain text keeps Qt from guessing that a label text is rich text and interpreting markup in
    // it.
    FirmwareLabel->setTextFormat(Qt::PlainText);
    layout->addRow(InfoBtn, FirmwareLabel);
    connect(InfoBtn, &QPushButton::clicked, this, [this] { ReadInfo(); });
}

void TRsvHDWirelessSensorCfgFrame::LoadFromObject()
{
    auto* sensor = dynamic_cast<TRsvHdWirelessSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // The lookup goes by the visible text, so this format must stay the same as the one
    // BluetoothSerialPorts uses for the item names.
    const std::string port = Format("COM%d", sensor->RsvHdBtCommPort);
    const int index = PortCb->findText(QString::fromStdString(port));
    // An index of -1 clears the selection, so a missing port is not silently replaced by the first
    // one in the list. SaveToObject relies on this.
    PortCb->setCurrentIndex(index);
    if (index < 0)
        AppMessageDlg(Format("The configured sensor box port (%s) does not exist.", port), TMsgDlgType::mtWarning,
                      {TMsgDlgBtn::mbOK}, 0);
    RetriesEdit->setValue(sensor->RsvHdRetries);
    FirmwareLabel->setText(QString::fromStdString(FirmwareLabelText(sensor->FirmwareVersion)));
}

void TRsvHDWirelessSensorCfgFrame::SaveToObject()
{
    auto* sensor = dynamic_cast<TRsvHdWirelessSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // With nothing selected the stored port survives: port 5 on a machine that has only rfcomm0 is
    // still 5 after saving.
    if (PortCb->currentIndex() >= 0) sensor->RsvHdBtCommPort = PortCb->currentData().toInt();
    sensor->RsvHdRetries = RetriesEdit->value();
}

void TRsvHDWirelessSensorCfgFrame::ReadInfo()
{
    auto* sensor = dynamic_cast<TRsvHdWirelessSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // Saving first makes the query use the port and retries now on screen, not the ones last
    // loaded.
    SaveToObject();
    std::string text;
    const bool done = sensor->ReadRsvHdInfo(text);
    ShowInfo(done, text);
    // The label is refreshed after a failed read too and then shows whatever revision the sensor
    // holds.
    FirmwareLabel->setText(QString::fromStdString(FirmwareLabelText(sensor->FirmwareVersion)));
}

// ---- USB ----

TRsvHdUsbCfgFrame::TRsvHdUsbCfgFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("RsvHdUsbCfgFrame");
    auto* layout = new QFormLayout(this);
    PortEdit = new QLineEdit(this);
    PortEdit->setObjectName("PortEdit");
    layout->addRow(FrameLang(1209) + ":", PortEdit);
    RetriesEdit = RetriesBox(this);
    layout->addRow(FrameLang(1691) + ":", RetriesEdit);
    SdkPathEdit = new QLineEdit(this);
    SdkPathEdit->setObjectName("SdkPathEdit");
    layout->addRow("SDK path:", SdkPathEdit);
    InfoBtn = new QPushButton(FrameLang(1690) + "...", this);
    InfoBtn->setObjectName("InfoBtn");
    FirmwareLabel = new QLabel(this);
    FirmwareLabel->setObjectName("FirmwareLabel");
    FirmwareLabel->setTextFormat(Qt::PlainText);
    layout->addRow(InfoBtn, FirmwareLabel);
    connect(InfoBtn, &QPushButton::clicked, this, [this] { ReadInfo(); });
}

void TRsvHdUsbCfgFrame::LoadFromObject()
{
    auto* sensor = dynamic_cast<TRsvHdUsbSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // The port is a plain number here, not checked against existing devices as the wireless frame
    // does.
    PortEdit->setText(QString::number(sensor->RsvUsbPortNumber));
    RetriesEdit->setValue(sensor->RsvUsbRetries);
    SdkPathEdit->setText(QString::fromStdString(sensor->RsvSdkPath));
    FirmwareLabel->setText(QString::fromStdString(FirmwareLabelText(sensor->FirmwareVersion)));
}

void TRsvHdUsbCfgFrame::SaveToObject()
{
    auto* sensor = dynamic_cast<TRsvHdUsbSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // Blanks around the number are trimmed, so " 3 " stores 3.
    int32_t port = 0;
    // A text that is no number keeps the stored port.
    if (TryStrToInt(Trim(PortEdit->text().toStdString()), port)) sensor->RsvUsbPortNumber = port;
    sensor->RsvUsbRetries = RetriesEdit->value();
    sensor->RsvSdkPath = SdkPathEdit->text().toStdString();
}

void TRsvHdUsbCfgFrame::ReadInfo()
{
    auto* sensor = dynamic_cast<TRsvHdUsbSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // The port, retries and SDK path on screen must reach the sensor before GetInfo runs, since
    // GetInfo gets nothing but the text to fill.
    SaveToObject();
    std::string text;
    const bool done = sensor->GetInfo(text);
    ShowInfo(done, text);
    FirmwareLabel->setText(QString::fromStdString(FirmwareLabelText(sensor->FirmwareVersion)));
}

}  // namespace orbenta::MxSensRsv
