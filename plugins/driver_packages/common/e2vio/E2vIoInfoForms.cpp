/*
 * Builds two dialogs that show already decoded records and read nothing from the device
 * themselves. Each constructor sets the object name and title, has Frame lay out the form and the
 * close button, and then appends its rows to the form it got back. The contents are fixed at
 * construction; to show newer data a new dialog is needed.
 */
#include "plugins/driver_packages/common/e2vio/E2vIoInfoForms.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/KrLed.h"

namespace orbenta::E2vIo {
namespace {

void AddRow(QFormLayout& Form, const char* Name, const std::string& Value, const char* ObjectName)
{
    auto* label = new QLabel(QString::fromStdString(Value));
    // A label left on automatic detection would render a text that looks like HTML; names that
    // come from the device must appear literally.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(ObjectName);
    // The label is created without a parent; adding it to the form, which already belongs to the
    // dialog's layout, makes it a child of the dialog and so ties its lifetime to it.
    Form.addRow(QString(Name) + ":", label);
}

// The rows' layout and the close button (language text 371).
QFormLayout& Frame(QDialog& Dialog)
{
    auto* layout = new QVBoxLayout(&Dialog);
    auto* form = new QFormLayout;
    // Nested before any row is added, so that the widgets added later find their parent dialog.
    layout->addLayout(form);
    auto* close = new QPushButton(QString::fromStdString(GetLangStr(371)), &Dialog);
    close->setObjectName("CloseBtn");
    QObject::connect(close, &QPushButton::clicked, &Dialog, &QDialog::accept);
    layout->addWidget(close);
    return *form;
}

// Unknown codes stay visible as numbers: for the link speed 0 gives "Full Speed", 1 gives "High
// Speed" and 2 gives "2".
std::string Choice(uint8_t Value, const char* Zero, const char* One)
{
    return Value == 0 ? Zero : Value == 1 ? One : std::to_string(Value);
}

}  // namespace

TE2VIoXrayDeviceInfoForm::TE2VIoXrayDeviceInfoForm(QWidget* Parent, const std::string& SdkName,
                                                   const TE2vDeviceInfo& Info)
    : QDialog(Parent)
{
    setObjectName("E2VIoXrayDeviceInfoForm");
    setWindowTitle(QString::fromStdString(SdkName + " Device Info"));
    QFormLayout& form = Frame(*this);
    AddRow(form, "Device name", Info.DeviceName, "DeviceNameLabel");
    AddRow(form, "Model name", Info.ModelName, "ModelNameLabel");
    AddRow(form, "Link speed", Choice(Info.LinkSpeed, "Full Speed", "High Speed"), "LinkSpeedLabel");
    AddRow(form, "In use", Choice(Info.InUse, "Not Used", "Already Used"), "InUseLabel");
}

TE2VIoXraySensorInfoForm::TE2VIoXraySensorInfoForm(QWidget* Parent, const std::string& SdkName,
                                                   const TE2vSensorInfo& Info, const std::string& CalibrationFile)
    : QDialog(Parent)
{
    setObjectName("E2VIoXraySensorInfoForm");
    setWindowTitle(QString::fromStdString(SdkName + " sensor info"));
    QFormLayout& form = Frame(*this);
    AddRow(form, "Width", std::to_string(Info.Width), "WidthLabel");
    AddRow(form, "Height", std::to_string(Info.Height), "HeightLabel");
    AddRow(form, "Chip number", Info.ChipNumber(), "ChipNumberLabel");
    AddRow(form, "Chip version", Info.ChipVersion(), "ChipVersionLabel");
    AddRow(form, "Client code", Info.ClientCode(), "ClientCodeLabel");
    AddRow(form, "Client variant", Info.ClientVariant(), "ClientVariantLabel");
    AddRow(form, "Serial number", Info.SerialHex(), "SerialNumberLabel");
    AddRow(form, "Identifier", Info.IdentifierHex(), "IdentifierLabel");
    AddRow(form, "Laser unit ID", Info.LaserUnitIdHex(), "LaserUnitIdLabel");
    AddRow(form, "User name", Info.UserName(), "UserNameLabel");
    AddRow(form, "Spare 1", Info.Spare1Hex(), "Spare1Label");
    AddRow(form, "Spare 2", Info.Spare2Hex(), "Spare2Label");
    // A read-only edit in place of a label lets the user scroll through and copy a long path.
    auto* file = new QLineEdit(QString::fromStdString(CalibrationFile), this);
    file->setObjectName("CalibrationFileEdit");
    file->setReadOnly(true);
    form.addRow("Calibration file:", file);
    auto* led = new TKrLed(this);
    led->setObjectName("CalibrationFileLed");
    led->SetLedOnColor(Qt::green);
    led->SetLedOffColor(Qt::red);
    // With the error code overload a failing file lookup throws nothing; it yields false and the
    // lamp shows red.
    std::error_code error;
    // Green means that the path names an existing regular file at this moment; an empty path, a
    // missing file or a directory gives red. The file's contents are not examined.
    led->SetLedState(std::filesystem::is_regular_file(CalibrationFile, error) ? TKrLed::TState::stOn
                                                                             : TKrLed::TState::stOff);
    // The empty row name keeps the lamp in the value column, below the path.
    form.addRow("", led);
}

}  // namespace orbenta::E2vIo
