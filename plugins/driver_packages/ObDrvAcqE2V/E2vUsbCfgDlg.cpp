/*
 * Edits the driver's settings on a working copy: ShowConfig opens the settings, LoadSettings fills
 * the controls and the two parameter records, and SaveSettings writes them back on OK. Both tabs
 * share one set of parameter controls, so ShowParameters and ReadParameters move one record at a
 * time between Records and the controls. The controls must therefore be read back before the other
 * tab's record is shown or anything is saved; shownTab_ tells whose record they hold. The device
 * actions first run PrepareDriver, which hands over the folders as typed, then call the shared
 * sensor driver and show its exceptions as messages.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2vUsbCfgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <charconv>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/driver_packages/common/e2vio/E2vIoInfoForms.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"

namespace orbenta::ObDrvAcqE2V {
namespace {

using E2vIo::TE2vIoXrayUsbDriver;
using E2vIo::TE2vValue;

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
QString LangColon(int32_t Id) { return Lang(Id) + ":"; }
QString LangDots(int32_t Id) { return Lang(Id) + "..."; }

// Item 0 is the default text, so a listed value sits one item below its place in E2vValueList: the
// first value is item 1. Callers convert with ChoiceItemOf and ChoiceValueOf instead of using the
// item index as the value.
QComboBox* ChoiceList(QWidget* Parent, const char* Name, TE2vValue Kind)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(Name);
    list->addItem(Lang(139));
    for (const std::string& text : E2vIo::E2vValueList(Kind)) list->addItem(QString::fromStdString(text));
    return list;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    return button;
}

// A row of a control and the fixed text beside it.
QWidget* WithNote(QWidget* Control, const char* Note)
{
    // The row starts without a parent and gets one when the form layout takes it. Adding Control
    // to the row's layout moves it from the dialog into the row, so the dialog still deletes both.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Control);
    layout->addWidget(new QLabel(Note));
    return row;
}

}  // namespace

// Builds the controls and connections; the values come later with LoadSettings. The widgets end up
// as children of the dialog, which deletes them, so the member pointers own nothing.
TE2vUsbCfgDlg::TE2vUsbCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("E2vUsbCfgDlg");
    setWindowTitle("E2V (USB-SDK)");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    layout->addLayout(top);
    CalPathEdit = new QLineEdit(this);
    CalPathEdit->setObjectName("CalPathEdit");
    auto* calButton = Button(this, "SelectCalFilesPathBtn", "...");
    auto* calRow = new QHBoxLayout;
    calRow->addWidget(CalPathEdit);
    calRow->addWidget(calButton);
    top->addRow("Calibration directory:", calRow);
    SdkPathEdit = new QLineEdit(this);
    SdkPathEdit->setObjectName("SdkPathEdit");
    auto* sdkButton = Button(this, "SelectSdkDirBtn", "...");
    auto* sdkRow = new QHBoxLayout;
    sdkRow->addWidget(SdkPathEdit);
    sdkRow->addWidget(sdkButton);
    auto* sdkLabel = new QLabel(Lang(1727), this);
    sdkLabel->setObjectName("SdkPathLabel");
    top->addRow(sdkLabel, sdkRow);
    StopStateComboBox = new QComboBox(this);
    StopStateComboBox->setObjectName("StopStateComboBox");
    StopStateComboBox->addItems({"Unloaded", "Loaded"});
    top->addRow("Driver stop state:", StopStateComboBox);
    WarnIfNotCalibratedCk = new QCheckBox(Lang(28505), this);
    WarnIfNotCalibratedCk->setObjectName("WarnIfNotCalibratedCk");
    top->addRow(WarnIfNotCalibratedCk);

    tbSensorType = new QTabBar(this);
    tbSensorType->setObjectName("tbSensorType");
    // The first tab added becomes current and makes the bar emit currentChanged. The handler is
    // connected further down, so building the tabs does not read the still unfinished parameter
    // controls.
    tbSensorType->addTab("Size #1");
    tbSensorType->addTab("Size #2");
    layout->addWidget(tbSensorType);
    auto* parameters = new QFormLayout;
    layout->addLayout(parameters);
    IntegerModeCb = ChoiceList(this, "IntegerModeCb", TE2vValue::IntegerMode);
    parameters->addRow(LangColon(1657), IntegerModeCb);
    IntegrationTimeEdit = new QLineEdit(this);
    IntegrationTimeEdit->setObjectName("IntegrationTimeEdit");
    // The note is only a label; ReadParameters takes the number from the edit alone.
    parameters->addRow(LangColon(854), WithNote(IntegrationTimeEdit, "(ms) [0 .. 29175]"));
    BinningModeCb = ChoiceList(this, "BinningModeCb", TE2vValue::BinningMode);
    parameters->addRow(LangColon(1305), BinningModeCb);
    TriggerModeCb = ChoiceList(this, "TriggerModeCb", TE2vValue::TriggerMode);
    parameters->addRow(LangColon(1680), TriggerModeCb);
    TriggerLevelCb = ChoiceList(this, "TriggerLevelCb", TE2vValue::TriggerLevel);
    parameters->addRow(LangColon(1728), WithNote(TriggerLevelCb, "(mV)"));
    ChainOffsetSelectionCb = ChoiceList(this, "ChainOffsetSelectionCb", TE2vValue::ChainOffsetSelection);
    parameters->addRow(LangColon(16501), ChainOffsetSelectionCb);
    ManualChainOffsetEdit = new QLineEdit(this);
    ManualChainOffsetEdit->setObjectName("ManualChainOffsetEdit");
    parameters->addRow(LangColon(16502), WithNote(ManualChainOffsetEdit, "(mV) [-250 .. 249]"));
    AutoRearmCb = ChoiceList(this, "AutoRearmCb", TE2vValue::AutoRearm);
    parameters->addRow(LangColon(16503), AutoRearmCb);
    GainCb = ChoiceList(this, "GainCb", TE2vValue::Gain);
    parameters->addRow(LangColon(1420), GainCb);

    auto* actions = new QHBoxLayout;
    layout->addLayout(actions);
    bnDefault = Button(this, "bnDefault", Lang(139));
    LoadFromDriverBtn = Button(this, "LoadFromDriverBtn", Lang(1729));
    CalibrateBtn = Button(this, "CalibrateBtn", LangDots(1186));
    ImportCalibrationBtn = Button(this, "ImportCalibrationBtn", LangDots(1661));
    DeviceInfoBtn = Button(this, "DeviceInfoBtn", LangDots(1288));
    SensorInfoBtn = Button(this, "SensorInfoBtn", LangDots(1289));
    for (QPushButton* button :
         {bnDefault, LoadFromDriverBtn, CalibrateBtn, ImportCalibrationBtn, DeviceInfoBtn, SensorInfoBtn})
        actions->addWidget(button);
    auto* closing = new QHBoxLayout;
    layout->addLayout(closing);
    auto* ok = Button(this, "OKBtn", Lang(118));
    auto* cancel = Button(this, "CancelBtn", Lang(119));
    // Enter in an edit field therefore accepts the dialog.
    ok->setDefault(true);
    closing->addStretch();
    closing->addWidget(ok);
    closing->addWidget(cancel);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(calButton, &QPushButton::clicked, this, [this] { SelectFolder(*CalPathEdit, "Select calibration files directory"); });
    connect(sdkButton, &QPushButton::clicked, this, [this] { SelectFolder(*SdkPathEdit, "Select SDK directory"); });
    connect(tbSensorType, &QTabBar::currentChanged, this, [this](int Index) {
        // The bar has already switched when this signal comes, but shownTab_ still holds the old
        // index, so Current() is the record of the tab being left. Setting shownTab_ first would
        // write the old tab's controls into the new tab's record.
        ReadParameters();  // the tab being left
        shownTab_ = Index;
        ShowParameters();
    });
    connect(bnDefault, &QPushButton::clicked, this, [this] {
        // Resets the record of the shown tab; the other tab and the stored settings keep their
        // values, and Cancel drops the reset.
        Current() = E2vIo::TE2vSensorParameters{};
        ShowParameters();
    });
    connect(LoadFromDriverBtn, &QPushButton::clicked, this, [this] { LoadFromDriver(); });
    connect(CalibrateBtn, &QPushButton::clicked, this, [this] { Calibrate(); });
    connect(ImportCalibrationBtn, &QPushButton::clicked, this, [this] { ImportCalibration(); });
    connect(DeviceInfoBtn, &QPushButton::clicked, this, [this] { DeviceInfo(); });
    connect(SensorInfoBtn, &QPushButton::clicked, this, [this] { SensorInfo(); });
}

TE2vUsbCfgDlg::~TE2vUsbCfgDlg() = default;

// Asks the tab bar, while Current() goes by shownTab_; the two agree once the currentChanged
// handler has run.
bool TE2vUsbCfgDlg::Large() const { return tbSensorType->currentIndex() == 1; }

bool TE2vUsbCfgDlg::ShowConfig(ObDrvAcqBase::TDriver& Driver)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    // The settings object must exist before LoadSettings and SaveSettings, which use it without a
    // check. Each call makes a new one, so the dialog can be shown for another driver.
    settings_ = std::make_unique<TE2VUsbSettings>(Driver.GetDriverSettings());
    LoadSettings();
    const bool ok = exec() == QDialog::Accepted;
    if (ok) SaveSettings();
    // The placement is stored after Cancel too.
    ObDrvAcqBase::StoreFormPlacement(*this);
    return ok;
}

void TE2vUsbCfgDlg::LoadSettings()
{
    CalPathEdit->setText(QString::fromStdString(settings_->GetCalibrationFilesPath()));
    SdkPathEdit->setText(QString::fromStdString(settings_->GetSdkPath()));
    WarnIfNotCalibratedCk->setChecked(settings_->GetWarnIfNotCalibrated());
    Records[0] = settings_->ReadParameters(false);
    Records[1] = settings_->ReadParameters(true);
    // A stored state other than 0 shows as "Loaded"; a stored 3, say, selects item 1 and is saved
    // as 1 on OK.
    StopStateComboBox->setCurrentIndex(settings_->GetStopState() == 0 ? 0 : 1);
    ShowParameters();
}

void TE2vUsbCfgDlg::SaveSettings()
{
    // The shown tab's edits are still only in the controls here. Without this step the record last
    // read or loaded would be stored in their place.
    ReadParameters();
    settings_->SetCalibrationFilesPath(CalPathEdit->text().toStdString());
    settings_->SetSdkPath(SdkPathEdit->text().toStdString());
    settings_->SetWarnIfNotCalibrated(WarnIfNotCalibratedCk->isChecked());
    settings_->WriteParameters(false, Records[0]);
    settings_->WriteParameters(true, Records[1]);
    settings_->SetStopState(StopStateComboBox->currentIndex());
}

QComboBox* TE2vUsbCfgDlg::List(int Index) const
{
    // The positions follow the record's Value(i). The null entries 1 and 6 are the typed numbers
    // that NumberEdit supplies, so each index from 0 to 8 has one control, and Show- and
    // ReadParameters need no table of kinds. Index is not checked.
    QComboBox* lists[E2vIo::SensorParameterCount] = {IntegerModeCb, nullptr,     BinningModeCb,
                                                     TriggerModeCb, TriggerLevelCb, ChainOffsetSelectionCb,
                                                     nullptr,       AutoRearmCb, GainCb};
    return lists[Index];
}

QLineEdit* TE2vUsbCfgDlg::NumberEdit(int Index) const
{
    return Index == 1 ? IntegrationTimeEdit : Index == 6 ? ManualChainOffsetEdit : nullptr;
}

void TE2vUsbCfgDlg::ShowParameters()
{
    const E2vIo::TE2vSensorParameters& record = Current();
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i) {
        const int32_t value = record.Value(i);
        if (QComboBox* list = List(i)) list->setCurrentIndex(E2vIo::ChoiceItemOf(E2vIo::ParameterKind(i), value));
        // -1 means "keep the sensor's own value" and appears as the default text, which
        // ReadParameters turns back into -1.
        if (QLineEdit* edit = NumberEdit(i)) edit->setText(value == -1 ? Lang(139) : QString::number(value));
    }
}

void TE2vUsbCfgDlg::ReadParameters()
{
    E2vIo::TE2vSensorParameters& record = Current();
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i) {
        if (QComboBox* list = List(i)) record.Value(i) = E2vIo::ChoiceValueOf(E2vIo::ParameterKind(i), list->currentIndex());
        if (QLineEdit* edit = NumberEdit(i)) {
            const std::string text = edit->text().trimmed().toStdString();
            int32_t value = -1;
            if (!text.empty() && text != GetLangStr(139)) {
                // The whole text must be a number that fits 32 bits. "250" gives 250; "12a" stops
                // at the letter, "1.5" at the point, and "99999999999" is out of range, so these
                // three fall back to -1 and the edit shows the default text.
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                if (error != std::errc() || end != text.data() + text.size()) {
                    value = -1;
                    edit->setText(Lang(139));
                }
            }
            record.Value(i) = value;
        }
    }
}

void TE2vUsbCfgDlg::PrepareDriver(bool UnloadOnNewSdk)
{
    TE2vIoXrayUsbDriver& sensor = TE2vIoXrayUsbDriver::Shared();
    sensor.CalibrationFilesPath = CalPathEdit->text().toStdString();
    const std::string sdk = SdkPathEdit->text().toStdString();
    // The SDK folder is compared as text. An unchanged folder leaves the shared driver in its
    // present state, so repeated device actions need not load the SDK anew.
    if (sdk != sensor.SdkPath) {
        sensor.SdkPath = sdk;
        if (UnloadOnNewSdk) sensor.DescendTo(E2vIo::exrUnloaded);
    }
}

void TE2vUsbCfgDlg::LoadFromDriver()
{
    try {
        PrepareDriver(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Read into a local record, so a failed or cancelled read leaves the tab's values as they
        // were.
        E2vIo::TE2vSensorParameters read;
        TE2vIoXrayUsbDriver& sensor = TE2vIoXrayUsbDriver::Shared();
        // Taken once, so that the sensor read and the record written below are the same size.
        const bool large = Large();
        const bool done = large ? sensor.ReadLargeSensorParameters(read) : sensor.ReadSmallSensorParameters(read);
        // Restored before the early return; the override cursor applies to the whole application
        // and would otherwise stay.
        QApplication::restoreOverrideCursor();
        if (!done) return;
        Records[large ? 1 : 0] = read;
        ShowParameters();
    } catch (const std::exception& e) {
        // An exception from the read skips the restore above, so it is done here, before the
        // message box opens.
        QApplication::restoreOverrideCursor();
        ShowErrorMsg(e.what());
    }
}

void TE2vUsbCfgDlg::Calibrate()
{
    // Qt does not support exceptions passing through its signal and slot calls, so each action
    // ends them in its own handler.
    try {
        PrepareDriver(true);
        TE2vIoXrayUsbDriver::Shared().Calibrate(this, Large());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TE2vUsbCfgDlg::DeviceInfo()
{
    try {
        PrepareDriver(true);
        TE2vIoXrayUsbDriver& sensor = TE2vIoXrayUsbDriver::Shared();
        E2vIo::TE2vDeviceInfo info;
        if (!sensor.GetDeviceInfo(Large(), info)) return;
        E2vIo::TE2VIoXrayDeviceInfoForm form(this, sensor.GetSdkName(), info);
        form.exec();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TE2vUsbCfgDlg::SensorInfo()
{
    try {
        PrepareDriver(true);
        TE2vIoXrayUsbDriver& sensor = TE2vIoXrayUsbDriver::Shared();
        E2vIo::TE2vSensorInfo info;
        std::string file;
        // False ends the action without a message of its own; errors come as exceptions.
        if (!sensor.GetSensorInfo(Large(), info, file)) return;
        E2vIo::TE2VIoXraySensorInfoForm form(this, sensor.GetSdkName(), info, file);
        form.exec();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TE2vUsbCfgDlg::ImportCalibration()
{
    try {
        // The folders are handed over, but the driver keeps its state even with a new SDK folder.
        PrepareDriver(false);
        TE2vIoXrayUsbDriver::Shared().ImportCalibrationFile(this);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TE2vUsbCfgDlg::SelectFolder(QLineEdit& Edit, const char* Title)
{
    const QString folder = QFileDialog::getExistingDirectory(this, Title, Edit.text());
    // A cancelled dialog returns an empty string, which must not clear the present folder.
    if (!folder.isEmpty()) Edit.setText(folder);
}

}  // namespace orbenta::ObDrvAcqE2V
